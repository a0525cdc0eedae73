// The data grid over a client data set of 100,000 rows of ten columns:
// filling the data set alone, filling it and opening it in a grid (the
// grid must add no pass over the rows), painting one page and scrolling
// one page down. Runs offscreen.

#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

using namespace platform::db;

namespace {

// The number of rows fill produces, and also the bound BM_ScrollPageDown wraps at.
constexpr int kRows = 100000;

FieldDefs tenColumns()
{
    return {FieldDef::of(QStringLiteral("id"), FieldType::Integer),
            FieldDef::of(QStringLiteral("placa"), FieldType::String, 8),
            FieldDef::of(QStringLiteral("proprietario"), FieldType::String, 40),
            FieldDef::of(QStringLiteral("tara"), FieldType::Integer),
            FieldDef::of(QStringLiteral("capacidade"), FieldType::Float),
            FieldDef::of(QStringLiteral("uf"), FieldType::String, 2),
            FieldDef::of(QStringLiteral("renavam"), FieldType::String, 11),
            FieldDef::of(QStringLiteral("emissao"), FieldType::Date),
            FieldDef::of(QStringLiteral("valor"), FieldType::Float),
            FieldDef::of(QStringLiteral("ativo"), FieldType::String, 1)};
}

// The rows arrive as one packet, as a provider hands over a query's result.
void fill(ClientDataSet &ds)
{
    DataPacket packet;
    packet.defs = tenColumns();
    // Reserved so the 100,000 appends do not reallocate while the packet is being filled.
    packet.rows->rows.reserve(kRows);
    const QDate base(2024, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        auto row = std::make_shared<Row>();
        row->id = Row::nextId();
        // The values follow the column order of tenColumns. For i = 12345: placa is "ABC2345"
        // (12345 % 10000, padded to four digits), tara is 7645 (7000 + 12345 % 900) and capacidade
        // is 16.5 (12.5 + 12345 % 7).
        row->values = {i,
                       QStringLiteral("ABC%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                       QStringLiteral("Transportadora número %1").arg(i),
                       7000 + i % 900,
                       12.5 + i % 7,
                       QStringLiteral("SP"),
                       QStringLiteral("%1").arg(i, 11),
                       base.addDays(i % 365),
                       double(i % 1000) + 0.25,
                       i % 2 ? QStringLiteral("T") : QStringLiteral("F")};
        packet.rows->rows.push_back(std::move(row));
    }
    ds.setData(packet);
    // Puts the cursor on the first row, which the scroll benchmark's record-number arithmetic
    // starts from.
    ds.first();
}

struct Shown
{
    ClientDataSet data;
    DataSource source;
    // Declared after data and source, so it is destroyed before both; the grid is never left
    // pointing at a source that is already gone.
    std::unique_ptr<TXDBGrid> grid;
    QImage canvas;

    Shown()
    {
        fill(data);
        source.setDataSet(&data);
        grid = std::make_unique<TXDBGrid>();
        grid->resize(900, 600);
        grid->SetDataSource(&source);
        grid->show();
        // Lets the show and its layout take effect first, so the viewport has its final size when
        // the canvas is sized to it.
        QApplication::processEvents();
        canvas = QImage(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        QPainter p(&canvas);
        // Renders the viewport into the off-screen image, which is one page of rows.
        grid->viewport()->render(&p);
    }
};

void BM_FillDataSet(benchmark::State &state)
{
    for (auto _ : state) {
        ClientDataSet ds;
        fill(ds);
        benchmark::DoNotOptimize(ds.recordCount());
    }
}
// Fixed at five iterations, because each iteration builds all 100,000 rows.
BENCHMARK(BM_FillDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillAndOpenInGrid(benchmark::State &state)
{
    for (auto _ : state) {
        ClientDataSet ds;
        DataSource source;
        TXDBGrid grid;
        grid.resize(900, 600);
        fill(ds);
        source.setDataSet(&ds);
        grid.SetDataSource(&source);
        benchmark::DoNotOptimize(grid.DataRowCount());
    }
}
BENCHMARK(BM_FillAndOpenInGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaintPage(benchmark::State &state)
{
    Shown shown;
    for (auto _ : state)
        shown.paint();
    // Records how many data rows one page shows.
    state.counters["rows"] = shown.grid->DataRowCount();
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_ScrollPageDown(benchmark::State &state)
{
    Shown shown;
    const int page = shown.grid->DataRowCount();
    for (auto _ : state) {
        // Wraps to the first row before a move would reach kRows. For a page of 30 rows, record
        // 99,975 plus 30 is at least 100,000, so the cursor goes back to the first row before
        // moving.
        if (shown.data.recNo() + page >= kRows)
            shown.data.first();
        shown.data.moveBy(page);
        shown.paint();
    }
}
BENCHMARK(BM_ScrollPageDown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, because that is when the platform plugin is
    // chosen; a platform already given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
