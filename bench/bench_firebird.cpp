// Costs of the Firebird client layer on the embedded engine: a prepared
// ten-column insert run 10,000 times in one transaction, and an attach plus
// detach of a database.

#include "platform/db/Database.h"
#include "platform/db/Decimal.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace platform::db;

namespace {

using testsupport::db::TestDatabase;

// Built once, on the first call from either benchmark: an empty database holding only the item
// table, which both benchmarks share for the whole run.
const TestDatabase &benchDatabase()
{
    static const std::unique_ptr<TestDatabase> db = [] {
        auto created = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        created->execute(
            QStringLiteral("create table item (id integer not null primary key, codigo varchar(20),"
                           " descricao varchar(60), unidade char(2), quantidade numeric(15,4),"
                           " valor numeric(15,2), peso double precision, emissao date,"
                           " registro timestamp, ativo char(1))"));
        return created;
    }();
    return *db;
}

void BM_Insert10000RowsPrepared(benchmark::State &state)
{
    // Each run of the benchmark opens its own connection to the shared database, and it is kept
    // for all of that run's iterations.
    const std::unique_ptr<Database> connection = benchDatabase().connect();
    Database &db = *connection;
    Transaction tr(&db);
    // The same Firebird transaction parameters the other benchmarks use: read committed with
    // record versions, and an immediate error on a lock conflict instead of a wait.
    tr.setParams({"read_committed", "rec_version", "nowait"});
    // Fixed date and timestamp, so every row and iteration binds the same values and only the
    // row-dependent columns vary.
    const QDate day(2025, 1, 31);
    const QDateTime stamp(day, QTime(10, 30));
    for (auto _ : state) {
        tr.start();
        // Created and prepared inside the loop, so each iteration's time includes one prepare
        // followed by 10,000 executes of the same statement.
        Statement st(db, &tr);
        st.setSql("insert into item (id, codigo, descricao, unidade, quantidade, valor, peso,"
                  " emissao, registro, ativo) values (:id, :codigo, :descricao, :unidade,"
                  " :quantidade, :valor, :peso, :emissao, :registro, :ativo)");
        st.prepare();
        for (int i = 0; i < 10000; ++i) {
            st.param("id").setAsInteger(i);
            st.param("codigo").setAsString(QString::number(100000 + i));
            st.param("descricao").setAsString(QStringLiteral("Descrição do item %1").arg(i));
            st.param("unidade").setAsString("UN");
            // Unscaled value and scale, with 64-bit products: for i = 2 the value is 2500 at scale
            // 4, that is 0.2500.
            st.param("quantidade").setAsDecimal(Decimal(i * 1250LL, 4));
            st.param("valor").setAsDecimal(Decimal(i * 99LL, 2));
            st.param("peso").setAsDouble(i * 0.5);
            st.param("emissao").setAsDate(day);
            st.param("registro").setAsDateTime(stamp);
            st.param("ativo").setAsBoolean(i % 2 == 0);
            st.execute();
        }
        // Rolled back so every iteration inserts the same keys.
        tr.rollback();
    }
    // Reported as 10,000 rows per iteration, so the report also gives rows per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Insert10000RowsPrepared)->Unit(benchmark::kMillisecond);

void BM_AttachDetachEmbedded(benchmark::State &state)
{
    // Each iteration opens a new attachment to the shared database and detaches it at once.
    for (auto _ : state)
        benchDatabase().connect()->close();
}
BENCHMARK(BM_AttachDetachEmbedded)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Initialize removes the flags it recognizes; anything left over ends the program with exit
    // code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
