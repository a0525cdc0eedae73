// ctest-labels: gui
// The search dialogs' grid: its look, the columns it is given, the title
// clicks it reports and the layout it writes and reads back.

#include "src/search/SearchGrid.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGrids.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using platform::db::FieldDef;
using platform::db::FieldType;

// Two rows of three fields (codigo, placa, uf) bound through a DataSource to a search grid in a
// 400 by 200 window, so each test starts from the same three columns.
struct Rows
{
    platform::db::ClientDataSet dataSet;
    platform::db::DataSource source;
    QWidget window;
    QWidget *grid;

    Rows()
    {
        dataSet.createDataSet({FieldDef::of(QStringLiteral("codigo"), FieldType::Integer),
                               FieldDef::of(QStringLiteral("placa"), FieldType::String, 7),
                               FieldDef::of(QStringLiteral("uf"), FieldType::String, 2)});
        dataSet.appendRecord({1, QStringLiteral("ABC1234"), QStringLiteral("CE")});
        dataSet.appendRecord({2, QStringLiteral("XYZ9A87"), QStringLiteral("SP")});
        source.setDataSet(&dataSet);
        window.resize(400, 200);
        grid = searchgrid::Criar(&window, &source);
        grid->setGeometry(0, 0, 400, 200);
        // Only placa gets a width (90); codigo and uf take whatever width DefinirColunas gives
        // them when none is passed.
        searchgrid::DefinirColunas(grid,
                                   {{QStringLiteral("codigo"), QStringLiteral("Código")},
                                    {QStringLiteral("placa"), QStringLiteral("Placa"), 90},
                                    {QStringLiteral("uf"), QStringLiteral("UF")}});
        // Shown, with events processed, so that CellRect works on laid-out geometry; the hit test
        // below asserts that the first cell is not empty.
        window.show();
        QApplication::processEvents();
    }
};

TEST(SearchGrid, IsTheDataGridWithTheSearchLook)
{
    Rows rows;
    auto *grid = qobject_cast<TXDBGrid *>(rows.grid);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(rows.grid->inherits("TXCustomDBGrid")) << "Enter keeps its meaning in it";
    EXPECT_EQ(grid->Color(), 14540253);
    EXPECT_EQ(grid->TitleFont().Color(), 2105376);
    EXPECT_TRUE(grid->Options().Contains(dgTitles));
    EXPECT_TRUE(grid->Options().Contains(dgIndicator));
    EXPECT_FALSE(grid->Options().Contains(dgEditing));
    EXPECT_EQ(grid->Columns().Count(), 3);
    // Items is zero-based, so 1 is the second column given, placa.
    EXPECT_EQ(grid->Columns().Items(1)->Title()->Caption(), QStringLiteral("Placa"));
}

TEST(SearchGrid, ReportsTitleClicksWithTheColumn)
{
    Rows rows;
    std::vector<TColunaGrade> clicks;
    // Each click is reported as a TColunaGrade carrying the column's field name and caption.
    searchgrid::SetOnTitleClick(rows.grid, [&](const TColunaGrade &c) { clicks.push_back(c); });
    auto *grid = qobject_cast<TXDBGrid *>(rows.grid);
    ASSERT_TRUE(grid->OnTitleClick);
    // The handler is called directly with the third column (uf), with no mouse involved, so only
    // the mapping from column to TColunaGrade is tested.
    grid->OnTitleClick(grid->Columns().Items(2));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].FieldName, QStringLiteral("uf"));
    EXPECT_EQ(clicks[0].Caption, QStringLiteral("UF"));
    // An empty function clears the grid's handler.
    searchgrid::SetOnTitleClick(rows.grid, {});
    EXPECT_FALSE(grid->OnTitleClick);
}

TEST(SearchGrid, TellsDataRowsFromTitlesAndEmptySpace)
{
    Rows rows;
    auto *grid = qobject_cast<TXDBGrid *>(rows.grid);
    // Data column 0 and row 0 are converted to raw grid coordinates, which also count the
    // indicator column and the title row.
    const QRect first = grid->CellRect(grid->DataToRawColumn(0), grid->DataToRawRow(0));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(searchgrid::LinhaDeDadosEm(rows.grid, first.center()));
    // y = 2 lies in the title row.
    EXPECT_FALSE(searchgrid::LinhaDeDadosEm(rows.grid, QPoint(first.center().x(), 2)));
    // Two rows end well above y = 190 in a 200-pixel grid, so that point is empty space.
    EXPECT_FALSE(searchgrid::LinhaDeDadosEm(rows.grid, QPoint(first.center().x(), 190)))
        << "below the last row";
}

TEST(SearchGrid, LayoutRoundTripAndRefusals)
{
    Rows rows;
    QList<TColunaGrade> colunas = searchgrid::Colunas(rows.grid);
    // The order codigo, placa, uf becomes uf, codigo, placa. So index 0 is uf (width 44), index 1
    // is codigo (new caption) and index 2 is placa (hidden), which is what the checks on the other
    // grid expect.
    colunas.move(2, 0);
    colunas[0].Width = 44;
    colunas[2].Visible = false;
    colunas[1].Caption = QStringLiteral("Placa do veículo");
    searchgrid::DefinirColunas(rows.grid, colunas);
    const QByteArray layout = searchgrid::SalvarLayout(rows.grid);

    Rows other;
    QString motivo;
    ASSERT_TRUE(searchgrid::CarregarLayout(other.grid, layout, motivo)) << motivo.toStdString();
    const QList<TColunaGrade> lidas = searchgrid::Colunas(other.grid);
    EXPECT_EQ(lidas.at(0).FieldName, QStringLiteral("uf"));
    EXPECT_EQ(lidas.at(0).Width, 44);
    EXPECT_EQ(lidas.at(1).Caption, QStringLiteral("Placa do veículo"));
    EXPECT_FALSE(lidas.at(2).Visible);

    // The refused layouts are: not JSON, another format number, a field missing (uf), an unknown
    // field in its place (renavam), and a negative width.
    const QList<QByteArray> refused = {
        QByteArray("garbage"),
        QByteArray(R"({"formato": 2, "colunas": []})"),
        QByteArray(R"({"formato": 1, "colunas": [{"campo": "codigo"}, {"campo": "placa"}]})"),
        QByteArray(R"({"formato": 1, "colunas": [{"campo": "codigo"}, {"campo": "placa"},
                       {"campo": "renavam"}]})"),
        QByteArray(R"({"formato": 1, "colunas": [{"campo": "codigo", "largura": -9},
                       {"campo": "placa"}, {"campo": "uf"}]})"),
    };
    for (const QByteArray &bytes : refused) {
        SCOPED_TRACE(bytes.toStdString());
        // Each refused layout goes to a fresh grid, so a layout applied only in part would show up
        // in the comparison at the end.
        Rows fresh;
        const QList<TColunaGrade> before = searchgrid::Colunas(fresh.grid);
        EXPECT_FALSE(searchgrid::CarregarLayout(fresh.grid, bytes, motivo));
        EXPECT_FALSE(motivo.isEmpty());
        EXPECT_EQ(searchgrid::Colunas(fresh.grid), before);
    }
}

} // namespace
