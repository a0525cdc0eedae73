// Applying a manifest-shaped tree in one go: a master row with 1,000 detail
// rows on four levels (documents, transport units, seals), each new row
// taking its id from a generator and its parent key from the row above.
// Reports rows written per second.

#include "platform/db/ClientDataSet.h"
#include "tests/support/db/ManifestTree.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace platform::db;

namespace {

constexpr int kDocs = 100;
constexpr int kSealsPerUnit = 8; // 100 documents + 100 units + 800 seals

struct Fixture
{
    testsupport::db::TestDatabase tdb{testsupport::db::TestDatabase::Content::Empty};
    std::unique_ptr<testsupport::db::ManifestTree> tree;

    Fixture()
    {
        testsupport::db::ManifestTree::createSchema(tdb);
        tree = std::make_unique<testsupport::db::ManifestTree>(tdb);
        tree->tr.start();
    }
};

void BM_ApplyManifestTree(benchmark::State &state)
{
    Fixture f;
    ClientDataSet master, docs, units, seals;
    master.setProvider(&f.tree->dspDados);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        master.close();
        master.open();
        docs.setDataSetField(master.fieldByName(QStringLiteral("qryDocs")));
        units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnits")));
        seals.setDataSetField(units.fieldByName(QStringLiteral("qrySeals")));
        for (ClientDataSet *cds : {&master, &docs, &units, &seals})
            for (Field *field : cds->fields())
                field->setRequired(false);
        master.append();
        master.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("000000001"));
        for (int d = 0; d < kDocs; ++d) {
            docs.append();
            docs.fieldByName(QStringLiteral("chave"))
                ->setAsString(QStringLiteral("%1").arg(d, 44, 10, QLatin1Char('0')));
            docs.fieldByName(QStringLiteral("valor"))->setAsString(QStringLiteral("10.25"));
            docs.post();
            units.append();
            units.fieldByName(QStringLiteral("cod"))->setAsString(QStringLiteral("U%1").arg(d));
            units.post();
            for (int s = 0; s < kSealsPerUnit; ++s) {
                seals.append();
                seals.fieldByName(QStringLiteral("numero"))
                    ->setAsString(QStringLiteral("S%1").arg(s));
                seals.post();
            }
        }
        master.post();
        rows += master.changeCount() - 1;
        state.ResumeTiming();

        if (master.applyUpdates(0) != 0)
            state.SkipWithError(qPrintable(master.lastApplyErrors().join(QLatin1Char('|'))));

        state.PauseTiming();
        f.tree->tr.rollbackRetaining();
        state.ResumeTiming();
    }
    state.counters["detail_rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyManifestTree)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
