// ctest-labels: db
// What a connection keeps between writes: the provider's statements per
// table and column shape, the primary keys, the message layout of a
// statement, and generator values drawn in blocks. Each must write exactly
// what a fresh statement would, whatever shape comes next, after an error
// and after the connection was closed and opened again.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/Decimal.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/ManifestTree.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// One database serves the whole suite: it is created with the manifest schema before the first
// test and dropped after the last, while each test builds its own ManifestTree over it.
std::unique_ptr<TestDatabase> g_db;

class KeptStatements : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        g_db = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        testsupport::db::ManifestTree::createSchema(*g_db);
    }
    static void TearDownTestSuite() { g_db.reset(); }

protected:
    // Each test gets a fresh tree with its transaction started, so open() and apply() can run at
    // once.
    void SetUp() override
    {
        tree = std::make_unique<testsupport::db::ManifestTree>(*g_db);
        cds.setProvider(&tree->dspDados);
        tree->tr.start();
    }

    // Reopens the master set on one row_id (-1 when a row is to be appended) and rebinds the
    // nested sets: docs under the master, units under docs, seals under units.
    void open(const QVariant &id)
    {
        cds.close();
        tree->qryDados.paramByName(QStringLiteral("row_id")).setValue(id);
        cds.open();
        docs.setDataSetField(cds.fieldByName(QStringLiteral("qryDocs")));
        units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnits")));
        seals.setDataSetField(units.fieldByName(QStringLiteral("qrySeals")));
        // Clearing the required flag lets a step post a row with only the columns it sets, so
        // nulls reach the provider.
        for (ClientDataSet *set : {&cds, &docs, &units, &seals})
            for (Field *f : set->fields())
                f->setRequired(false);
    }

    // Applies and commits; the errors of the apply, empty when none.
    QString apply()
    {
        // Errors are read from lastApplyErrors rather than caught. The retaining commit or
        // rollback keeps the transaction open for the next step and undoes a failed apply.
        cds.applyUpdates(0);
        const QString errors = cds.lastApplyErrors().join(QLatin1Char('|'));
        if (errors.isEmpty())
            tree->tr.commitRetaining();
        else
            tree->tr.rollbackRetaining();
        return errors;
    }

    // Reads the row through g_db's own connection, so only committed writes show. The three
    // columns are joined by '/', with '-' for a null and "(none)" when no row has the id.
    static QString master(int id)
    {
        const auto rows = g_db->select(
            QStringLiteral("select documento, obs, valor from tm where row_id = ?"), {id});
        if (rows.isEmpty())
            return QStringLiteral("(none)");
        QStringList cells;
        for (const QVariant &v : rows.first())
            cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        return cells.join(QLatin1Char('/'));
    }

    void set(const char *field, const QVariant &value)
    {
        Field *f = cds.fieldByName(QLatin1String(field));
        // A null value clears the field so the column is written as null; any other value goes in
        // as text, through the field's own parsing.
        if (value.isNull())
            f->clear();
        else
            f->setAsString(value.toString());
    }

    std::unique_ptr<testsupport::db::ManifestTree> tree;
    ClientDataSet cds, docs, units, seals;
};

// Takes one master row through an insert, updates of different column sets, nulls, a lock error, a
// write conflict, a reconnect and a delete. After each apply the stored row must match exactly
// what that step meant.
TEST_F(KeptStatements, EachShapeWritesWhatItsRowSaysAcrossErrorsAndReconnects)
{
    // Zero until the first step's insert is applied; it is then read from the client row and used
    // by every later step.
    int id = 0;
    // This second connection and its transaction hold the row locked in the failing step.
    const std::unique_ptr<Database> other = g_db->connect();
    Transaction holder(other.get());
    // Each step edits the master row and applies; the row as stored after it.
    const struct
    {
        const char *name;
        std::function<void()> edit;
        QString stored;
        // Set when the apply must report an error; the stored row must then equal the previous
        // step's.
        bool fails = false;
    } steps[] = {
        {"insert, two columns null",
         [&] {
             open(-1);
             cds.append();
             set("documento", QStringLiteral("000000001"));
             cds.post();
         },
         QStringLiteral("000000001/-/-")},
        {"update of one column", [&] { open(id); cds.edit(); set("obs", QStringLiteral("um")); cds.post(); },
         QStringLiteral("000000001/um/-")},
        {"update of another column",
         [&] { open(id); cds.edit(); set("valor", QStringLiteral("12.50")); cds.post(); },
         QStringLiteral("000000001/um/12.50")},
        {"update of two columns",
         [&] {
             open(id);
             cds.edit();
             set("obs", QStringLiteral("dois"));
             set("documento", QStringLiteral("000000002"));
             cds.post();
         },
         QStringLiteral("000000002/dois/12.50")},
        {"a row another transaction holds fails",
         [&] {
             open(id);
             // Updating the row through the other connection locks it until holder rolls back in
             // the next step, so this step's apply fails.
             holder.start();
             Statement lock(*other, &holder);
             lock.setSql(QStringLiteral("update tm set valor = valor where row_id = :id"));
             lock.param(QStringLiteral("id")).setValue(id);
             lock.execute();
             cds.edit();
             set("documento", QStringLiteral("000000009"));
             cds.post();
         },
         QStringLiteral("000000002/dois/12.50"), true},
        {"the same shape right after the error",
         [&] {
             // Releases the lock, then repeats the same one-column shape that has just failed.
             holder.rollback();
             open(id);
             cds.edit();
             set("documento", QStringLiteral("000000003"));
             cds.post();
         },
         QStringLiteral("000000003/dois/12.50")},
        {"a column set to null",
         [&] { open(id); cds.edit(); set("obs", QVariant()); cds.post(); },
         QStringLiteral("000000003/-/12.50")},
        {"a column changed from null (found with is null)",
         [&] { open(id); cds.edit(); set("obs", QStringLiteral("tres")); cds.post(); },
         QStringLiteral("000000003/tres/12.50")},
        {"a row changed elsewhere is not overwritten",
         [&] {
             open(id);
             // Changes obs after the row was read, so the apply must refuse to overwrite it and
             // 'fora' stays.
             g_db->execute(QStringLiteral("update tm set obs = 'fora' where row_id = ?"), {id});
             cds.edit();
             set("obs", QStringLiteral("quatro"));
             cds.post();
         },
         QStringLiteral("000000003/fora/12.50"), true},
        {"after the connection was closed and opened",
         [&] {
             // The transaction is started again after the reconnect, before the row is read.
             tree->db->close();
             tree->db->open();
             tree->tr.start();
             open(id);
             cds.edit();
             set("obs", QStringLiteral("cinco"));
             cds.post();
         },
         QStringLiteral("000000003/cinco/12.50")},
        {"delete", [&] { open(id); cds.deleteRecord(); }, QStringLiteral("(none)")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        const QString errors = apply();
        EXPECT_EQ(errors.isEmpty(), !step.fails) << qPrintable(errors);
        // Only the first step leaves id at zero; the inserted row's id is taken after its apply.
        if (id == 0)
            id = cds.fieldByName(QStringLiteral("row_id"))->asInteger();
        EXPECT_EQ(master(id), step.stored);
    }
}

// Three documents, each with one unit and two seals, draw three document ids and six seal ids. The
// master brings its own id (900, then 901) and draws none. The values come in row order, and the
// next draw from another connection follows right after them.
TEST_F(KeptStatements, GeneratorValuesComeInBlocksInRowOrder)
{
    auto generator = [](const char *name) {
        return g_db->scalar(QStringLiteral("select gen_id(%1, 0) from rdb$database")
                                .arg(QLatin1String(name)))
            .toLongLong();
    };
    // The second round repeats the first with the statements the provider has kept.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 docsBefore = generator("td_idgen");
        const qint64 sealsBefore = generator("ts_idgen");
        const qint64 masterBefore = generator("tm_idgen");
        open(-1);
        cds.append();
        // A master row that brings its own id draws nothing.
        cds.fieldByName(QStringLiteral("row_id"))->setAsInteger(int(900 + round));
        set("documento", QStringLiteral("000000010"));
        for (int d = 0; d < 3; ++d) {
            docs.append();
            docs.fieldByName(QStringLiteral("chave"))->setAsString(QStringLiteral("K%1").arg(d));
            docs.post();
            units.append();
            units.fieldByName(QStringLiteral("cod"))->setAsString(QStringLiteral("U%1").arg(d));
            units.post();
            for (int s = 0; s < 2; ++s) {
                seals.append();
                seals.fieldByName(QStringLiteral("numero"))->setAsString(QStringLiteral("S%1").arg(s));
                seals.post();
            }
        }
        cds.post();
        // The apply must succeed before any generator is read.
        ASSERT_EQ(apply(), QString());
        // Another connection draws in between: its values are not reused.
        const qint64 elsewhere
            = g_db->scalar(QStringLiteral("select gen_id(td_idgen, 1) from rdb$database")).toLongLong();

        EXPECT_EQ(generator("tm_idgen"), masterBefore);
        // With sealsBefore at 10, the seals get 11 to 16 and the generator stands at 16.
        EXPECT_EQ(generator("ts_idgen"), sealsBefore + 6);
        const auto ids = g_db->select(
            QStringLiteral("select d.row_id, s.row_id from td d join tu u on u.td_row_id = d.row_id"
                           " join ts s on s.tu_row_id = u.row_id where d.tm_row_id = ?"
                           " order by d.chave, s.numero"),
            {900 + round});
        ASSERT_EQ(ids.size(), 6);
        // Rows are ordered by document key, then seal number, so row i belongs to document i/2.
        // For example, i = 3 is the second seal of K1: document docsBefore + 2, seal sealsBefore +
        // 4.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(ids[i][0].toLongLong(), docsBefore + 1 + i / 2) << "document of seal " << i;
            EXPECT_EQ(ids[i][1].toLongLong(), sealsBefore + 1 + i) << "seal " << i;
        }
        // The other connection gets docsBefore + 4, so the apply drew only the three document ids
        // it used.
        EXPECT_EQ(elsewhere, docsBefore + 4);
    }

    // Outside an apply each call draws one value; a name that is not a plain
    // identifier never reaches the statement text.
    const qint64 before = generator("ts_idgen");
    // Each call draws once, giving +1 and then +2; the upper-case name reaches the same generator.
    EXPECT_EQ(tree->dspDados.generatorValue(QStringLiteral("ts_idgen")).toLongLong(), before + 1);
    EXPECT_EQ(tree->dspDados.generatorValue(QStringLiteral("TS_IDGEN")).toLongLong(), before + 2);
    // Empty text, text that would extend the statement, a leading digit and a space are each
    // refused with DataSetError.
    for (const char *bad : {"", "ts_idgen, 10) from rdb$database --", "1abc", "a b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(tree->dspDados.generatorValue(QLatin1String(bad)), DataSetError);
    }
}

// Moves the provider's queries to a second connection and back. Each insert must land in the
// connection the queries are on at the time, and ids must keep growing.
TEST_F(KeptStatements, AProviderMovedToAnotherConnectionWritesThroughIt)
{
    // The client set and each query are closed before their database and transaction are swapped.
    auto moveTo = [&](Database *database, Transaction *transaction) {
        cds.close();
        for (QueryDataSet *query :
             {&tree->qryDados, &tree->qryDocs, &tree->qryUnits, &tree->qrySeals}) {
            query->close();
            query->setDatabase(database);
            query->setTransaction(transaction);
        }
    };
    // Inserts whose master draws its id: the insert text and the generator's
    // statement are both kept by the provider after the first apply.
    auto insert = [&](const char *documento) {
        open(-1);
        cds.append();
        set("documento", QLatin1String(documento));
        cds.post();
        cds.applyUpdates(0);
        EXPECT_EQ(cds.lastApplyErrors().join(QLatin1Char('|')), QString());
        return cds.fieldByName(QStringLiteral("row_id"))->asInteger();
    };
    const int first = insert("000000020");
    tree->tr.commitRetaining();

    auto moved = g_db->connect();
    Transaction movedTr(moved.get());
    // The next insert runs on the moved connection, with the insert text and generator statement
    // the provider kept from the first apply.
    moveTo(moved.get(), &movedTr);
    movedTr.start();
    const int second = insert("000000021");
    // Written in the other connection's transaction, not yet committed.
    EXPECT_EQ(master(second), QStringLiteral("(none)"));
    movedTr.commit();
    EXPECT_EQ(master(second), QStringLiteral("000000021/-/-"));

    // Back on the first connection, after the other one is gone.
    moveTo(tree->db.get(), &tree->tr);
    // The moved connection is destroyed before the third insert, which must then work through the
    // first connection alone.
    moved.reset();
    const int third = insert("000000022");
    tree->tr.commitRetaining();
    EXPECT_EQ(master(third), QStringLiteral("000000022/-/-"));
    EXPECT_EQ(master(first), QStringLiteral("000000020/-/-"));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

// Runs one Statement over rows whose values differ in type, length and nullness; each row must be
// stored as given, the number column printed to two places.
TEST_F(KeptStatements, AStatementRunAgainWithOtherValueTypesWritesEachAsGiven)
{
    Database &db = *tree->db;
    Statement insert(db, &tree->tr);
    insert.setSql(QStringLiteral("insert into tm (row_id, documento, obs, valor) values "
                                 "(:id, :documento, :obs, :valor)"));
    const struct
    {
        const char *name;
        QVariant documento, obs, valor;
        QString stored;
    } rows[] = {
        {"short texts", QStringLiteral("1"), QStringLiteral("a"),
         QVariant::fromValue(Decimal(125, 2)), QStringLiteral("1/a/1.25")},
        {"longer texts", QStringLiteral("123456789"), QString(40, QLatin1Char('x')),
         QVariant::fromValue(Decimal(1, 0)), QStringLiteral("123456789/") + QString(40, QLatin1Char('x')) + QStringLiteral("/1.00")},
        {"nulls", QStringLiteral("2"), QVariant(), QVariant(), QStringLiteral("2/-/-")},
        {"numbers for texts, text for a number", 3, 4, QStringLiteral("7.25"),
         QStringLiteral("3/4/7.25")},
        {"empty text", QString(QLatin1String("")), QStringLiteral("b"), 8,
         QStringLiteral("/b/8.00")},
        {"accented text", QStringLiteral("ação"), QStringLiteral("çã"), QVariant(),
         QStringLiteral("ação/çã/-")},
    };
    // Each row gets the next id, starting at 5001.
    int id = 5000;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        insert.param(QStringLiteral("id")).setValue(++id);
        insert.param(QStringLiteral("documento")).setValue(row.documento);
        insert.param(QStringLiteral("obs")).setValue(row.obs);
        insert.param(QStringLiteral("valor")).setValue(row.valor);
        insert.execute();
        tree->tr.commitRetaining();
        EXPECT_EQ(master(id), row.stored);
    }
    // Too long for the column: refused, and the statement goes on working.
    insert.param(QStringLiteral("id")).setValue(++id);
    // Ten characters do not fit documento, where nine did; the same statement must then accept a
    // fitting value.
    insert.param(QStringLiteral("documento")).setValue(QString(10, QLatin1Char('9')));
    EXPECT_ANY_THROW(insert.execute());
    insert.param(QStringLiteral("documento")).setValue(QStringLiteral("9"));
    // obs is set to null, since the expected row shows '-' there. valor still holds the null given
    // for the last row.
    insert.param(QStringLiteral("obs")).setValue(QVariant());
    insert.execute();
    tree->tr.commitRetaining();
    EXPECT_EQ(master(id), QStringLiteral("9/-/-"));
}

} // namespace
