// ctest-labels: db
// How much a data set reads: a provider reads each detail query once per row
// of its master, and a query that fetches on demand reads its rows as the
// cursor, a bound grid or a search reaches them.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/ManifestTree.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

#include <climits>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// Measures how many rows a data set reads. One database, shared by the whole suite, is seeded once
// in SetUpTestSuite with a four-level tree (one manifest, three documents, six units, twelve
// seals) and with a table holding the numbers 1 to kLinhas. The provider test counts afterOpen
// calls per query name, to show that each detail query opens once per row of its master on every
// open. The other tests open a Consulta, which is a read-only ordered select on that table, and
// check that recordCount grows only as far as the cursor, a search, a bound DataLink window or an
// index needs.
constexpr int kLinhas = 1000;

// Shared by every test in the suite. Tests only read it or roll back, so the seeded rows stay as
// SetUpTestSuite left them.
std::unique_ptr<TestDatabase> g_db;

class Leitura : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        g_db = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        testsupport::db::ManifestTree::createSchema(*g_db);
        // One manifest with three documents, two units per document and
        // two seals per unit.
        g_db->execute(QStringLiteral("insert into tm (row_id, documento) values (1, '000000001')"));
        // These counters run across all documents, so unit row_ids go 1..6 and seal row_ids go
        // 1..12. Each seal uses the current value of unidade, which is the unit inserted just
        // before its inner loop.
        int unidade = 0;
        int lacre = 0;
        for (int d = 1; d <= 3; ++d) {
            // Each document's chave is its number left-padded with '0' to 44 characters, so d = 3
            // gives 43 zeros followed by 3.
            g_db->execute(QStringLiteral("insert into td (row_id, tm_row_id, chave) values (?, 1, ?)"),
                          {d, QStringLiteral("%1").arg(d, 44, 10, QLatin1Char('0'))});
            for (int u = 0; u < 2; ++u) {
                g_db->execute(QStringLiteral("insert into tu (row_id, td_row_id) values (?, ?)"),
                              {++unidade, d});
                for (int s = 0; s < 2; ++s)
                    g_db->execute(
                        QStringLiteral("insert into ts (row_id, tu_row_id) values (?, ?)"),
                        {++lacre, unidade});
            }
        }
        // The numbers table is filled by one execute block that loops i from 1 to kLinhas. Row r
        // of "order by n" therefore holds n = r, and the position checks through atual() rely on
        // that.
        g_db->execute(QStringLiteral("create table numeros (n integer not null primary key)"));
        g_db->execute(QStringLiteral("execute block as declare i integer = 1; begin "
                                     "while (i <= %1) do begin insert into numeros values (:i); "
                                     "i = i + 1; end end")
                          .arg(kLinhas));
    }
    static void TearDownTestSuite() { g_db.reset(); }
};

// Opens the tree twice through a ClientDataSet. Each query's open count must equal the number of
// rows at the level above it: 1 manifest gives 1, 3 documents give 3, 6 units give 6.
TEST_F(Leitura, ProviderReadsEachDetailOncePerRowOfItsMaster)
{
    testsupport::db::ManifestTree tree(*g_db);
    QMap<QString, int> aberturas;
    // Counts are keyed by objectName, so the whole map can be compared with umaVezPorLinhaMae in
    // one check.
    for (QueryDataSet *q : {&tree.qryDados, &tree.qryDocs, &tree.qryUnits, &tree.qrySeals})
        q->afterOpen = [&aberturas](DataSet &ds) { ++aberturas[ds.objectName()]; };
    // Selects the manifest seeded with row_id 1.
    tree.qryDados.paramByName(QStringLiteral("row_id")).setValue(1);
    ClientDataSet cds;
    cds.setProvider(&tree.dspDados);

    const QMap<QString, int> umaVezPorLinhaMae{
        {QStringLiteral("qryDados"), 1},
        {QStringLiteral("qryDocs"), 1},  // one manifest
        {QStringLiteral("qryUnits"), 3}, // three documents
        {QStringLiteral("qrySeals"), 6}, // six units
    };
    cds.open();
    EXPECT_EQ(aberturas, umaVezPorLinhaMae) << "the first open";
    ClientDataSet docs, units, seals;
    // Each nested ClientDataSet reads its level from the dataset field of the level above, that
    // is, from the packet already fetched, and not from the queries.
    docs.setDataSetField(cds.fieldByName(QStringLiteral("qryDocs")));
    units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnits")));
    seals.setDataSetField(units.fieldByName(QStringLiteral("qrySeals")));
    EXPECT_EQ(docs.recordCount(), 3);
    // Moving to the last unit switches seals to that unit's two seals. This shows the packet
    // carries the deepest level too.
    units.last();
    EXPECT_EQ(seals.recordCount(), 2) << "the packet holds every level";

    // The counts are cleared first, so the next comparison sees only what the second open reads.
    aberturas.clear();
    cds.close();
    cds.open();
    EXPECT_EQ(aberturas, umaVezPorLinhaMae) << "a second open reads no more";
    // Once the provider is done, each detail query must be closed again rather than left open on
    // the last master row's children.
    for (QueryDataSet *q : {&tree.qryDocs, &tree.qryUnits, &tree.qrySeals})
        EXPECT_FALSE(q->active()) << q->objectName().toStdString()
                                  << " left showing another master row's children";
    // Rolling back ends the tree's transaction, so the shared database is unchanged for later
    // tests.
    tree.tr.rollback();
}

// Each Consulta has its own connection, transaction and query on the shared database. Members are
// constructed in declaration order, so db exists before tr is built on it; they are destroyed in
// reverse order, so the query goes before its transaction and connection.
struct Consulta
{
    std::unique_ptr<Database> db = g_db->connect();
    Transaction tr{db.get()};
    QueryDataSet query;

    explicit Consulta(bool sobDemanda)
    {
        // A read-committed, read-only transaction with record versions that reports a lock
        // conflict at once instead of waiting.
        tr.setParams({QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"),
                      QStringLiteral("nowait"),
                      QStringLiteral("read")});
        query.setDatabase(db.get());
        query.setTransaction(&tr);
        query.setSqlText(QStringLiteral("select n from numeros order by n"));
        // This must be set before open(). With false, the open reads every row. With true, it
        // reads one packet of kFetchPacket rows and fetches more as they are reached.
        query.setFetchOnDemand(sobDemanda);
        query.open();
    }
    // Value of n on the current row. Because the table holds 1..kLinhas in order, this equals
    // recNo().
    int atual() const { return query.fieldByName(QStringLiteral("n"))->asInteger(); }
};

TEST_F(Leitura, OnDemandReadsWhatTheCursorReaches)
{
    Consulta todas(false);
    EXPECT_EQ(todas.query.recordCount(), kLinhas) << "the default reads every row";

    Consulta c(true);
    // Right after open, only the first packet has been read.
    EXPECT_EQ(c.query.recordCount(), QueryDataSet::kFetchPacket);
    EXPECT_EQ(c.atual(), 1);

    // moveBy returns the number of rows actually moved. From row 1, a move of 150 lands on row
    // 151. The count must cover row 151 but must not yet reach kLinhas.
    EXPECT_EQ(c.query.moveBy(150), 150);
    EXPECT_EQ(c.atual(), 151);
    EXPECT_EQ(c.query.recNo(), 151);
    EXPECT_GE(c.query.recordCount(), 151);
    EXPECT_LT(c.query.recordCount(), kLinhas);

    int passos = 0;
    // Walking with next() from the first row must fetch the remaining packets and see each n
    // exactly once, in the statement's order.
    for (c.query.first(); !c.query.eof(); c.query.next())
        EXPECT_EQ(c.atual(), ++passos);
    EXPECT_EQ(passos, kLinhas) << "next() walks to the end, in the statement's order";

    Consulta ultima(true);
    // last() has to fetch every remaining row, so afterwards the count is kLinhas and the data set
    // is at eof.
    ultima.query.last();
    EXPECT_EQ(ultima.atual(), kLinhas);
    EXPECT_EQ(ultima.query.recordCount(), kLinhas);
    EXPECT_TRUE(ultima.query.eof());

    Consulta busca(true);
    // locate and lookup fetch forward until they find the value. A search for kLinhas + 1 must
    // reach the end before it can answer false.
    EXPECT_TRUE(busca.query.locate(QStringLiteral("n"), 900));
    EXPECT_EQ(busca.atual(), 900);
    EXPECT_EQ(busca.query.lookup(QStringLiteral("n"), 950, QStringLiteral("n")).toInt(), 950);
    EXPECT_FALSE(busca.query.locate(QStringLiteral("n"), kLinhas + 1));

    Consulta posicao(true);
    // setRecNo fetches as far as the requested row, just as moveBy does.
    posicao.query.setRecNo(640);
    EXPECT_EQ(posicao.atual(), 640);

    // A distance of any size stops at the end it points to, from any row
    // (the grid counts its rows by moving the largest distance both ways).
    for (const bool sobDemanda : {true, false}) {
        SCOPED_TRACE(sobDemanda ? "on demand" : "every row read");
        Consulta longe(sobDemanda);
        longe.query.setRecNo(3);
        // From row 3, a move of INT_MAX stops on the last row and reports kLinhas - 3 = 997 rows
        // moved. Moving INT_MIN from row 3 likewise stops on row 1 and reports -2.
        EXPECT_EQ(longe.query.moveBy(INT_MAX), kLinhas - 3);
        EXPECT_EQ(longe.atual(), kLinhas);
        EXPECT_TRUE(longe.query.eof());
        longe.query.setRecNo(3);
        EXPECT_EQ(longe.query.moveBy(INT_MIN), -2);
        EXPECT_EQ(longe.atual(), 1);
        EXPECT_TRUE(longe.query.bof());
    }

    Consulta ordenada(true);
    // Ordering by an index needs every row, so setting one reads the rest: the count reaches
    // kLinhas.
    ordenada.query.setIndexFieldNames(QStringLiteral("n"));
    EXPECT_EQ(ordenada.query.recordCount(), kLinhas) << "an index orders every row";
}

// A DataLink whose window holds kFetchPacket + 40 buffers must see that many rows. This forces a
// fetch beyond the first packet, while the data set's own cursor stays on row 1.
TEST_F(Leitura, OnDemandFillsTheWindowOfABoundGrid)
{
    Consulta c(true);
    DataSource source;
    source.setDataSet(&c.query);
    DataLink link;
    link.setDataSource(&source);
    link.setBufferCount(QueryDataSet::kFetchPacket + 40);
    EXPECT_EQ(link.recordCount(), QueryDataSet::kFetchPacket + 40);
    EXPECT_EQ(c.atual(), 1) << "filling the window does not move the cursor";
    link.setDataSource(nullptr);
}

TEST_F(Leitura, OnDemandQueryReopensFromTheStart)
{
    Consulta c(true);
    // refresh re-runs the statement and must return to row 300, fetching again as far as that row.
    // Closing and reopening instead starts over with one packet on row 1.
    c.query.setRecNo(300);
    c.query.refresh();
    EXPECT_EQ(c.atual(), 300) << "refresh keeps the place";
    c.query.close();
    c.query.open();
    EXPECT_EQ(c.query.recordCount(), QueryDataSet::kFetchPacket);
    EXPECT_EQ(c.atual(), 1);
}

} // namespace
