// Applying a manifest-shaped tree in one go: a master row with 1,000 detail
// rows on four levels (documents, transport units, seals), each new row
// taking its id from a generator and its parent key from the row above.
// Reports rows written per second.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace platform::db;

namespace {

constexpr int kDocs = 100;
constexpr int kSealsPerUnit = 8; // 100 documents + 100 units + 800 seals

struct Fixture
{
    testsupport::db::TestDatabase tdb{testsupport::db::TestDatabase::Content::Empty};
    std::unique_ptr<Database> db;
    Transaction tr;
    QueryDataSet qm, qd, qu, qs;
    DataSource dm, dd, du;
    DataSetProvider provider;
    std::unique_ptr<Statement> gen[4];

    Fixture()
    {
        for (const char *ddl :
             {"create table tm (row_id integer not null primary key, documento varchar(9), obs "
              "varchar(40))",
              "create table td (row_id integer not null primary key, tm_row_id integer not null"
              " references tm(row_id), chave varchar(44), valor numeric(15,2))",
              "create table tu (row_id integer not null primary key, td_row_id integer not null"
              " references td(row_id), cod varchar(20))",
              "create table ts (row_id integer not null primary key, tu_row_id integer not null"
              " references tu(row_id), numero varchar(20))",
              "create generator g0",
              "create generator g1",
              "create generator g2",
              "create generator g3"})
            tdb.execute(QString::fromLatin1(ddl));
        db = tdb.connect();
        tr.setDefaultDatabase(db.get());
        tr.setParams({"read_committed", "rec_version", "nowait"});
        tr.start();
        const char *sql[] = {"select m.*, m.row_id m_id from tm m where m.row_id = -1",
                             "select d.*, d.row_id d_id from td d where d.tm_row_id = :m_id",
                             "select u.*, u.row_id u_id from tu u where u.td_row_id = :d_id",
                             "select s.* from ts s where s.tu_row_id = :u_id"};
        QueryDataSet *qs_[] = {&qm, &qd, &qu, &qs};
        const char *names[] = {"qm", "qd", "qu", "qs"};
        for (int i = 0; i < 4; ++i) {
            qs_[i]->setObjectName(QLatin1String(names[i]));
            qs_[i]->setDatabase(db.get());
            qs_[i]->setTransaction(&tr);
            qs_[i]->setSqlText(QString::fromLatin1(sql[i]));
            gen[i] = std::make_unique<Statement>(*db, &tr);
            gen[i]->setSql(QStringLiteral("select gen_id(g%1, 1) from rdb$database").arg(i));
        }
        dm.setDataSet(&qm);
        dd.setDataSet(&qd);
        du.setDataSet(&qu);
        qd.setDataSource(&dm);
        qu.setDataSource(&dd);
        qs.setDataSource(&du);
        provider.setDataSet(&qm);
        provider.beforeUpdateRecord = [this](DataSetProvider &p,
                                             DataSet *source,
                                             ClientDataSet &delta,
                                             UpdateKind kind,
                                             bool &) {
            p.setUpdateMode(kind == UpdateKind::Delete ? UpdateMode::WhereKeyOnly
                                                       : UpdateMode::WhereChanged);
            if (kind != UpdateKind::Insert)
                return;
            const int level = source->objectName() == QLatin1String("qm")   ? 0
                              : source->objectName() == QLatin1String("qd") ? 1
                              : source->objectName() == QLatin1String("qu") ? 2
                                                                            : 3;
            gen[level]->execute();
            delta.fieldByName(QStringLiteral("row_id"))->setNewValue(gen[level]->value(0));
            static const char *parentKey[] = {nullptr, "tm_row_id", "td_row_id", "tu_row_id"};
            if (level > 0)
                delta.fieldByName(QLatin1String(parentKey[level]))
                    ->setNewValue(
                        delta.masterDataSet()->fieldByName(QStringLiteral("row_id"))->value());
        };
    }
};

void BM_ApplyManifestTree(benchmark::State &state)
{
    Fixture f;
    ClientDataSet master, docs, units, seals;
    master.setProvider(&f.provider);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        master.close();
        master.open();
        docs.setDataSetField(master.fieldByName(QStringLiteral("qd")));
        units.setDataSetField(docs.fieldByName(QStringLiteral("qu")));
        seals.setDataSetField(units.fieldByName(QStringLiteral("qs")));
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
        f.tr.rollbackRetaining();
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
