// Storing a manifest-shaped tree through the data-set provider, next to the
// same rows written by prepared statements: a master row with documents,
// one transport unit per document and eight seals per unit (ten detail rows
// per document), each new row taking its id from its table's generator and
// its parent key from the row above. Trees of 50, 1,000 and 10,000 detail
// rows; every iteration's work is rolled back.
//
// The reference is the least a program must do for the same rows: one
// prepared insert per table, kept for the run, each row taking its
// generator value in the same round trip ("returning"). The ratios are
// printed at the end; pin the program to one core (taskset -c N) on a
// shared machine.

#include "bench/RatioReport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Decimal.h"
#include "tests/support/db/ManifestTree.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace platform::db;

namespace {

constexpr int kSealsPerUnit = 8;
constexpr int kRowsPerDocument = 2 + kSealsPerUnit;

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

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

QString key(int d)
{
    return QStringLiteral("%1").arg(d, 44, 10, QLatin1Char('0'));
}

void ProviderApply(benchmark::State &state)
{
    Fixture &f = fixture();
    const int documents = int(state.range(0)) / kRowsPerDocument;
    ClientDataSet master, docs, units, seals;
    master.setProvider(&f.tree->dspDados);
    benchratio::Counted counted(state, benchratio::nameOf("ProviderApply", "rows", state));
    for (auto _ : state) {
        counted.pause();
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
        for (int d = 0; d < documents; ++d) {
            docs.append();
            docs.fieldByName(QStringLiteral("chave"))->setAsString(key(d));
            docs.fieldByName(QStringLiteral("valor"))->setAsString(QStringLiteral("10.25"));
            docs.post();
            units.append();
            units.fieldByName(QStringLiteral("cod"))->setAsString(QStringLiteral("U%1").arg(d));
            units.post();
            for (int s = 0; s < kSealsPerUnit; ++s) {
                seals.append();
                seals.fieldByName(QStringLiteral("numero"))->setAsString(QStringLiteral("S%1").arg(s));
                seals.post();
            }
        }
        master.post();
        counted.resume();

        if (master.applyUpdates(0) != 0)
            state.SkipWithError(qPrintable(master.lastApplyErrors().join(QLatin1Char('|'))));

        counted.pause();
        f.tree->tr.rollbackRetaining();
        counted.resume();
    }
    state.counters["detail_rows"] = double(documents * kRowsPerDocument);
}

void PreparedInserts(benchmark::State &state)
{
    Fixture &f = fixture();
    Database &db = *f.tree->db;
    Transaction &tr = f.tree->tr;
    const int documents = int(state.range(0)) / kRowsPerDocument;
    Statement tm(db, &tr), td(db, &tr), tu(db, &tr), ts(db, &tr);
    tm.setSql(QStringLiteral("insert into tm (row_id, documento) values (gen_id(tm_idgen, 1), "
                             ":documento) returning row_id"));
    td.setSql(QStringLiteral("insert into td (row_id, tm_row_id, chave, valor) values "
                             "(gen_id(td_idgen, 1), :parent, :chave, :valor) returning row_id"));
    tu.setSql(QStringLiteral("insert into tu (row_id, td_row_id, cod) values "
                             "(gen_id(tu_idgen, 1), :parent, :cod) returning row_id"));
    ts.setSql(QStringLiteral("insert into ts (row_id, tu_row_id, numero) values "
                             "(gen_id(ts_idgen, 1), :parent, :numero)"));
    benchratio::Counted counted(state, benchratio::nameOf("PreparedInserts", "rows", state));
    for (auto _ : state) {
        tm.param(QStringLiteral("documento")).setAsString(QStringLiteral("000000001"));
        tm.execute();
        const QVariant master = tm.value(0);
        for (int d = 0; d < documents; ++d) {
            td.param(QStringLiteral("parent")).setValue(master);
            td.param(QStringLiteral("chave")).setAsString(key(d));
            td.param(QStringLiteral("valor")).setAsDecimal(Decimal(1025, 2));
            td.execute();
            tu.param(QStringLiteral("parent")).setValue(td.value(0));
            tu.param(QStringLiteral("cod")).setAsString(QStringLiteral("U%1").arg(d));
            tu.execute();
            const QVariant unit = tu.value(0);
            for (int s = 0; s < kSealsPerUnit; ++s) {
                ts.param(QStringLiteral("parent")).setValue(unit);
                ts.param(QStringLiteral("numero")).setAsString(QStringLiteral("S%1").arg(s));
                ts.execute();
            }
        }
        counted.pause();
        tr.rollbackRetaining();
        counted.resume();
    }
    state.counters["detail_rows"] = double(documents * kRowsPerDocument);
}

BENCHMARK(ProviderApply)->Arg(50)->Arg(1000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);
BENCHMARK(PreparedInserts)->Arg(50)->Arg(1000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rc = benchratio::run(argc, argv,
                           {{"provider apply / prepared inserts, 50-row manifest tree",
                             "ProviderApply/rows:50", "PreparedInserts/rows:50", 1.15},
                            {"provider apply / prepared inserts, 1,000 detail rows",
                             "ProviderApply/rows:1000", "PreparedInserts/rows:1000", 1.05},
                            {"provider apply / prepared inserts, 10,000 detail rows",
                             "ProviderApply/rows:10000", "PreparedInserts/rows:10000", 1.05}});
    g_fixture.reset();
    return rc;
}
