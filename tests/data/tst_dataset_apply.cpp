// ctest-labels: db
// A four-level master/detail tree read through one provider into nested
// client data sets, edited in memory and written back in one apply.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/db/ManifestTree.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// The database shared by the suite. It is created in SetUpTestSuite and destroyed in
// TearDownTestSuite, and Module and the helpers reach it only through this pointer, so they work
// only while the suite runs.
std::unique_ptr<TestDatabase> g_db;

// The shape of a register module over the tree, with nested client data
// sets over its provider.
struct Module : testsupport::db::ManifestTree
{
    // One client data set per level. Only cdsDados has a provider; the other three are bound to
    // the nested data set fields of the level above each time the master opens.
    ClientDataSet cdsDados, cdsDocs, cdsUnits, cdsSeals;
    // Counts reconcile-error callbacks across applies.
    int reconciled = 0;

    Module()
        : ManifestTree(*g_db)
    {
        cdsDados.setObjectName(QStringLiteral("cdsDados"));
        cdsDados.setProvider(&dspDados);
        // Runs after every open, so each detail set is bound to the nested field of the packet
        // just opened. Clearing required also lets rows with empty keys post on the client.
        cdsDados.afterOpen = [this](DataSet &) {
            cdsDocs.setDataSetField(cdsDados.fieldByName(QStringLiteral("qryDocs")));
            cdsUnits.setDataSetField(cdsDocs.fieldByName(QStringLiteral("qryUnits")));
            cdsSeals.setDataSetField(cdsUnits.fieldByName(QStringLiteral("qrySeals")));
            // The server fills keys and parent keys: nothing is required here.
            for (ClientDataSet *cds : {&cdsDados, &cdsDocs, &cdsUnits, &cdsSeals})
                for (Field *f : cds->fields())
                    f->setRequired(false);
        };
        // Every apply error is counted and answered with Abort, so an apply stops at its first
        // failing row.
        cdsDados.onReconcileError
            = [this](ClientDataSet &, const UpdateError &, UpdateKind, ReconcileAction &action) {
                  ++reconciled;
                  action = ReconcileAction::Abort;
              };
    }

    // Reopens the master for one row_id. Callers pass -1 to open an empty packet to append into.
    void find(const QVariant &key)
    {
        cdsDados.close();
        qryDados.paramByName(QStringLiteral("row_id")).setValue(key);
        cdsDados.open();
    }

    // Appends one document with its units and seals. Each spec is "unit:seal:seal...", so "U2:S3"
    // gives unit U2 with seal S3, and "U3" gives a unit with no seals.
    void addDoc(const QString &chave, const QStringList &unitsAndSeals)
    {
        cdsDocs.append();
        // A row_id local to the packet, one more than the current count. The apply replaces it
        // with the id the server assigns, as the first test checks.
        cdsDocs.fieldByName(QStringLiteral("row_id"))->setAsInteger(cdsDocs.recordCount() + 1);
        cdsDocs.fieldByName(QStringLiteral("chave"))->setAsString(chave);
        cdsDocs.post();
        for (const QString &spec : unitsAndSeals) {
            const QStringList parts = spec.split(QLatin1Char(':'));
            // Units go under the document just posted, because cdsUnits follows the current record
            // of cdsDocs. Seals likewise go under the unit just posted.
            cdsUnits.append();
            cdsUnits.fieldByName(QStringLiteral("cod"))->setAsString(parts.at(0));
            cdsUnits.post();
            for (const QString &seal : parts.mid(1)) {
                cdsSeals.append();
                cdsSeals.fieldByName(QStringLiteral("numero"))->setAsString(seal);
                cdsSeals.post();
            }
        }
    }

    // Inserts a manifest with two documents and returns its id.
    int insertManifest()
    {
        find(-1);
        cdsDados.append();
        cdsDados.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("000000001"));
        cdsDados.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("primeiro"));
        cdsDados.fieldByName(QStringLiteral("valor"))->setAsString(QStringLiteral("1234.56"));
        addDoc(QStringLiteral("K1"), {QStringLiteral("U1:S1:S2")});
        addDoc(QStringLiteral("K2"), {QStringLiteral("U2:S3"), QStringLiteral("U3")});
        cdsDados.post();
        // Passes 0 as the error limit and gets back the number of errors.
        const int errors = cdsDados.applyUpdates(0);
        EXPECT_EQ(errors, 0) << cdsDados.lastApplyErrors().join(QLatin1Char('|')).toStdString();
        tr.commitRetaining();
        // Reads the id the server assigned, merged back into the client row by the apply.
        return cdsDados.fieldByName(QStringLiteral("row_id"))->asInteger();
    }
};

// Every document, unit and seal of a master, left-joined so that a document without units or a
// unit without seals still shows up with nulls. The order makes comparisons stable.
QList<QVariantList> tree(int masterId)
{
    return g_db->select(QStringLiteral("select d.chave, u.cod, s.numero from td d"
                                       " left join tu u on u.td_row_id = d.row_id"
                                       " left join ts s on s.tu_row_id = u.row_id"
                                       " where d.tm_row_id = ? order by d.chave, u.cod, s.numero"),
                        {masterId});
}

// Joins each row's cells with '/', writing a null as '-'. For example, {K2, U3, null} gives
// "K2/U3/-".
QStringList flat(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const auto &r : rows) {
        QStringList cells;
        for (const auto &v : r)
            cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        out << cells.join(QLatin1Char('/'));
    }
    return out;
}

class ApplyTree : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // One empty database with the tree schema serves every test of the suite. Each test
        // inserts its own manifest and works by that manifest's id.
        g_db = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        testsupport::db::ManifestTree::createSchema(*g_db);
    }
    static void TearDownTestSuite() { g_db.reset(); }
};

TEST_F(ApplyTree, InsertEditAndDeleteAFourLevelTreeInOneApply)
{
    Module m;
    const int id = m.insertManifest();
    EXPECT_GT(id, 0);
    // K1 has U1 with seals S1 and S2. K2 has U2 with S3, and U3 with no seals.
    EXPECT_EQ(flat(tree(id)), (QStringList{"K1/U1/S1", "K1/U1/S2", "K2/U2/S3", "K2/U3/-"}));
    EXPECT_EQ(m.cdsDados.changeCount(), 0);
    // Ids drawn by the hooks came back to the client rows.
    m.cdsDocs.first();
    EXPECT_EQ(m.cdsDocs.fieldByName(QStringLiteral("tm_row_id"))->asInteger(), id);
    const int doc1 = m.cdsDocs.fieldByName(QStringLiteral("row_id"))->asInteger();
    EXPECT_EQ(
        g_db->scalar(QStringLiteral("select chave from td where row_id = ?"), {doc1}).toString(),
        QStringLiteral("K1"));

    // Reload and change every level at once.
    m.find(id);
    // Stored from "1234.56" and read as currency: 12345600, that is 1234.56 × 10000.
    EXPECT_EQ(m.cdsDados.fieldByName(QStringLiteral("valor"))->asCurrency(), 12345600);
    m.cdsDados.edit();
    m.cdsDados.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("alterado"));
    m.cdsDocs.first();
    m.cdsUnits.first();
    m.cdsUnits.edit();
    m.cdsUnits.fieldByName(QStringLiteral("cod"))->setAsString(QStringLiteral("U1b"));
    m.cdsUnits.post();
    m.cdsSeals.last();
    // Removes the last seal of U1. The result below shows S1 kept and S2 gone.
    m.cdsSeals.deleteRecord();
    m.cdsDocs.last();
    m.cdsUnits.last();
    // Values go in field order. The seal lands under U3, the current unit of the last document.
    m.cdsSeals.appendRecord({0, 0, QStringLiteral("S4")});
    m.cdsDados.post();
    // Master, unit and seal changes are all written by this one apply.
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0)
        << m.cdsDados.lastApplyErrors().join(QLatin1Char('|')).toStdString();
    m.tr.commitRetaining();
    EXPECT_EQ(flat(tree(id)), (QStringList{"K1/U1b/S1", "K2/U2/S3", "K2/U3/S4"}));
    EXPECT_EQ(g_db->scalar(QStringLiteral("select obs from tm where row_id = ?"), {id}).toString(),
              QStringLiteral("alterado"));

    // Deleting the master takes every row below it, children first.
    m.find(id);
    // Deleting the master with its details still loaded. The single apply removes every row below
    // it as well.
    m.cdsDados.deleteRecord();
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0)
        << m.cdsDados.lastApplyErrors().join(QLatin1Char('|')).toStdString();
    m.tr.commitRetaining();
    EXPECT_EQ(
        g_db->scalar(QStringLiteral("select count(*) from tm where row_id = ?"), {id}).toInt(), 0);
    EXPECT_TRUE(tree(id).isEmpty());
    // Every seal left in the table still has its unit, so no orphans remain.
    EXPECT_EQ(g_db->scalar(QStringLiteral("select count(*) from ts")).toInt(),
              g_db->scalar(QStringLiteral(
                               "select count(*) from ts s join tu u on u.row_id = s.tu_row_id"))
                  .toInt());
}

TEST_F(ApplyTree, ARowChangedElsewhereFailsTheApplyWithNothingWritten)
{
    Module m;
    const int id = m.insertManifest();
    m.find(id);
    m.cdsDocs.first();
    const int doc1 = m.cdsDocs.fieldByName(QStringLiteral("row_id"))->asInteger();
    // Committed elsewhere: the stored chave of doc1 no longer matches the original value the
    // client holds.
    g_db->execute(QStringLiteral("update td set chave = 'OUTRO' where row_id = ?"), {doc1});

    m.cdsDados.edit();
    m.cdsDados.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("nao grava"));
    m.cdsDocs.edit();
    m.cdsDocs.fieldByName(QStringLiteral("chave"))->setAsString(QStringLiteral("K1-novo"));
    m.cdsDocs.post();
    m.cdsDocs.last();
    m.cdsUnits.first();
    // Adds seal S9 to the same pending apply.
    m.cdsSeals.appendRecord({0, 0, QStringLiteral("S9")});
    m.cdsDados.post();
    const int pending = m.cdsDados.changeCount();

    // The modify of doc1 finds no row. One error reaches the reconcile handler, which aborts.
    // Nothing of the apply is written: neither the master obs nor S9.
    EXPECT_EQ(m.cdsDados.applyUpdates(0), 1);
    EXPECT_EQ(m.reconciled, 1);
    EXPECT_TRUE(
        m.cdsDados.lastApplyErrors().value(0).contains(QStringLiteral("changed by another user")));
    m.tr.commitRetaining();
    EXPECT_EQ(g_db->scalar(QStringLiteral("select obs from tm where row_id = ?"), {id}).toString(),
              QStringLiteral("primeiro"));
    EXPECT_EQ(g_db->scalar(QStringLiteral("select count(*) from ts where numero = 'S9'")).toInt(),
              0);
    // The change log is unchanged, with as many entries as before the apply.
    EXPECT_EQ(m.cdsDados.changeCount(), pending);
}

// The apply binds generated parameters; the refusal of a character the
// database cannot hold must still name the field the user typed it into.
TEST_F(ApplyTree, TextOutsideLatin1NamesTheFieldAndWritesNothing)
{
    Module m;
    const int id = m.insertManifest();
    m.find(id);
    m.cdsDados.edit();
    m.cdsDados.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("000000002"));
    m.cdsDados.post();
    m.cdsDocs.first();
    m.cdsDocs.edit();
    // The euro sign has no Latin-1 code, which the database's character set needs.
    m.cdsDocs.fieldByName(QStringLiteral("nota"))->setAsString(QString::fromUtf8("R$ 10 ou 2 €"));
    m.cdsDocs.post();

    // One error. The message names the column in upper-case quotes and the code point, and the
    // master's documento change is not written either.
    EXPECT_EQ(m.cdsDados.applyUpdates(0), 1);
    const QString error = m.cdsDados.lastApplyErrors().value(0);
    EXPECT_TRUE(error.contains(QStringLiteral("\"NOTA\""))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("U+20AC"))) << error.toStdString();
    m.tr.commitRetaining();
    EXPECT_EQ(
        g_db->scalar(QStringLiteral("select documento from tm where row_id = ?"), {id}).toString(),
        QStringLiteral("000000001"));
}

// A master query of several rows: every master row carries its own
// details in the packet, not those of the row the detail query read first.
TEST_F(ApplyTree, EveryMasterRowGetsItsOwnDetails)
{
    Module m;
    const int first = m.insertManifest();
    const int second = m.insertManifest();
    // The query returns two master rows, both opened into the same packet.
    m.qryDados.setSqlText(QStringLiteral("select m.*, m.row_id mdfe_id from tm m"
                                         " where m.row_id in (:a, :b) order by m.row_id"));
    m.qryDados.paramByName(QStringLiteral("a")).setValue(first);
    m.qryDados.paramByName(QStringLiteral("b")).setValue(second);
    m.cdsDados.close();
    m.cdsDados.open();
    ASSERT_EQ(m.cdsDados.recordCount(), 2);
    for (int id : {first, second}) {
        SCOPED_TRACE(id);
        // After locate moves to a master, the document set must hold exactly that master's two
        // documents.
        ASSERT_TRUE(m.cdsDados.locate(QStringLiteral("row_id"), id));
        EXPECT_EQ(m.cdsDocs.recordCount(), 2);
        for (m.cdsDocs.first(); !m.cdsDocs.eof(); m.cdsDocs.next())
            EXPECT_EQ(m.cdsDocs.fieldByName(QStringLiteral("tm_row_id"))->asInteger(), id);
    }
}

// A detail query shows the rows of the master's active record; a new master
// record has none yet.
TEST_F(ApplyTree, DetailQueryFollowsItsMasterIntoInsert)
{
    Module m;
    const int id = m.insertManifest();
    // Closed to change the parameter. Cached updates keep the insert below in memory.
    m.qryDados.close();
    m.qryDados.paramByName(QStringLiteral("row_id")).setValue(id);
    m.qryDados.setCachedUpdates(true);
    m.qryDados.open();
    m.qryDocs.open();
    EXPECT_EQ(m.qryDocs.recordCount(), 2);
    // A new master record has no key yet, so the detail query shows no rows.
    m.qryDados.insert();
    EXPECT_TRUE(m.qryDocs.isEmpty());
    // Cancel returns to the stored record, and the detail query shows its two documents again.
    m.qryDados.cancel();
    EXPECT_EQ(m.qryDocs.recordCount(), 2);
}

// A step that fails after the transaction itself has ended (as when the
// connection drops) reports its own error, not the failed taking back.
TEST_F(ApplyTree, AFailureAfterTheTransactionEndedKeepsItsOwnError)
{
    // A local type no library code throws, so EXPECT_THROW can only match the hook's own throw.
    struct HookFailure
    {
    };
    Module m;
    m.find(-1);
    m.cdsDados.append();
    m.cdsDados.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("000000009"));
    m.cdsDados.post();
    // The hook ends the transaction and then throws. The apply must pass HookFailure on rather
    // than an error from its own failed rollback.
    m.dspDados.beforeUpdateRecord
        = [&](DataSetProvider &, DataSet *, ClientDataSet &, UpdateKind, bool &) {
              m.tr.rollback();
              throw HookFailure();
          };
    EXPECT_THROW(m.cdsDados.applyUpdates(0), HookFailure);
    // The insert stays pending in the change log.
    EXPECT_EQ(m.cdsDados.changeCount(), 1);
}

// The rows an apply wrote stay pending until its transaction commits them:
// a rollback instead gives the client its change log back as it was (keys
// and parent keys unassigned, deletions pending), so the next apply writes
// all of it again; a commit makes the merge final.
TEST_F(ApplyTree, RowsOfAnApplyThatIsNotCommittedArePendingAgain)
{
    Module m;
    m.find(-1);
    m.cdsDados.append();
    m.cdsDados.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("000000077"));
    m.addDoc(QStringLiteral("R1"), {QStringLiteral("V1:T1")});
    m.addDoc(QStringLiteral("R2"), {QStringLiteral("V2")});
    m.cdsDados.post();
    const int pending = m.cdsDados.changeCount();
    // Collects row_id/tm_row_id of each document, to compare the keys before the apply with those
    // after a rollback.
    auto keys = [&] {
        QStringList out;
        m.cdsDocs.first();
        for (; !m.cdsDocs.eof(); m.cdsDocs.next())
            out << m.cdsDocs.fieldByName(QStringLiteral("row_id"))->asString() + QLatin1Char('/')
                       + m.cdsDocs.fieldByName(QStringLiteral("tm_row_id"))->asString();
        return out;
    };
    const QStringList keysBefore = keys();
    auto stored = [] {
        return g_db->scalar(QStringLiteral("select count(*) from tm where documento = '000000077'"))
            .toInt();
    };

    // After a successful apply, the change log is empty and the master has its server row_id.
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0);
    EXPECT_EQ(m.cdsDados.changeCount(), 0);
    EXPECT_FALSE(m.cdsDados.fieldByName(QStringLiteral("row_id"))->isNull());
    // Rolling back the transaction rolls back the merge too: the change log, the null row_id and
    // the document keys are as before the apply.
    m.tr.rollbackRetaining();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(m.cdsDados.changeCount(), pending);
    EXPECT_TRUE(m.cdsDados.fieldByName(QStringLiteral("row_id"))->isNull());
    EXPECT_EQ(keys(), keysBefore);

    // The second apply writes the whole tree again, and only once.
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0);
    m.tr.commitRetaining();
    const int id = m.cdsDados.fieldByName(QStringLiteral("row_id"))->asInteger();
    EXPECT_EQ(flat(tree(id)), (QStringList{"R1/V1/T1", "R2/V2/-"}));
    // Committed: a later rollback of the same transaction takes nothing back.
    m.tr.rollbackRetaining();
    EXPECT_EQ(m.cdsDados.changeCount(), 0);

    // Changes and deletions alike.
    m.find(id);
    m.cdsDados.edit();
    m.cdsDados.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("segundo"));
    m.cdsDocs.first();
    m.cdsUnits.first();
    m.cdsSeals.first();
    m.cdsSeals.deleteRecord();
    m.cdsDados.post();
    // Two changes are pending: the obs edit and a seal deletion.
    const int changes = m.cdsDados.changeCount();
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0);
    m.tr.rollbackRetaining();
    // The rollback brings back both entries, and the client still shows the edited value.
    EXPECT_EQ(m.cdsDados.changeCount(), changes);
    EXPECT_EQ(m.cdsDados.fieldByName(QStringLiteral("obs"))->asString(), QStringLiteral("segundo"));
    ASSERT_EQ(m.cdsDados.applyUpdates(0), 0);
    m.tr.commitRetaining();
    EXPECT_EQ(flat(tree(id)), (QStringList{"R1/V1/-", "R2/V2/-"}));
    EXPECT_EQ(g_db->scalar(QStringLiteral("select obs from tm where row_id = ?"), {id}).toString(),
              QStringLiteral("segundo"));
}

// Names the test suffix, the update mode applied to deletes, and the expected error count, which
// also equals the number of rows left.
struct DeleteModeCase
{
    const char *name;
    UpdateMode deleteMode;
    int errors;
};

class DeleteCondition : public ApplyTree, public ::testing::WithParamInterface<DeleteModeCase>
{
};

// Another user changed a column that is not part of the key: a delete by
// key still finds the row, a delete that checks every column does not.
TEST_P(DeleteCondition, UsesTheKeyOnly)
{
    const DeleteModeCase &c = GetParam();
    Module m;
    const int id = m.insertManifest();
    // The module's hook is copied into the capture and called first. The mode is switched only
    // when the record being applied is a delete.
    m.dspDados.beforeUpdateRecord = [&, hook = m.dspDados.beforeUpdateRecord](DataSetProvider &p,
                                                                              DataSet *source,
                                                                              ClientDataSet &delta,
                                                                              UpdateKind kind,
                                                                              bool &applied) {
        hook(p, source, delta, kind, applied);
        if (kind == UpdateKind::Delete)
            p.setUpdateMode(c.deleteMode);
    };
    m.find(id);
    m.cdsDocs.last();
    const int doc2 = m.cdsDocs.fieldByName(QStringLiteral("row_id"))->asInteger();
    // nota is not a key column. Changing it elsewhere leaves the key unchanged.
    g_db->execute(QStringLiteral("update td set nota = 'mexido' where row_id = ?"), {doc2});
    m.cdsSeals.first();
    m.cdsDocs.deleteRecord();
    // KeyOnly deletes the document: 0 errors, 0 rows. With AllColumns, the changed nota matches
    // nothing: 1 error, and the row stays.
    EXPECT_EQ(m.cdsDados.applyUpdates(0), c.errors);
    m.tr.commitRetaining();
    EXPECT_EQ(
        g_db->scalar(QStringLiteral("select count(*) from td where row_id = ?"), {doc2}).toInt(),
        c.errors);
}

INSTANTIATE_TEST_SUITE_P(Provider,
                         DeleteCondition,
                         ::testing::Values(DeleteModeCase{"KeyOnly", UpdateMode::WhereKeyOnly, 0},
                                           DeleteModeCase{"AllColumns", UpdateMode::WhereAll, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ApplyTree, GeneratedStatementsNameTheRightColumns)
{
    Module m;
    const int id = m.insertManifest();
    m.find(id);
    m.cdsDocs.first();
    ClientDataSet delta;
    // A separate client data set over a copy of the documents' data, so editing it leaves the
    // module's sets alone.
    delta.setData(m.cdsDocs.data());
    delta.first();
    delta.edit();
    delta.fieldByName(QStringLiteral("nota"))->setAsString(QStringLiteral("n"));
    delta.fieldByName(QStringLiteral("doc_row_id"))->setAsInteger(999); // an alias of row_id
    delta.post();
    // WhereChanged adds the key and the old value of each changed column. nota was null, so the
    // condition is "NOTA is null". The alias doc_row_id appears nowhere.
    m.dspDados.setUpdateMode(UpdateMode::WhereChanged);
    auto upd = m.dspDados.generateStatement(
        UpdateKind::Modify, QStringLiteral("TD"), delta, {QStringLiteral("ROW_ID")});
    EXPECT_EQ(upd.sql,
              QStringLiteral("update TD set NOTA = :p1 where ROW_ID = :p2 and NOTA is null"));
    m.dspDados.setUpdateMode(UpdateMode::WhereKeyOnly);
    auto del = m.dspDados.generateStatement(
        UpdateKind::Delete, QStringLiteral("TD"), delta, {QStringLiteral("ROW_ID")});
    EXPECT_EQ(del.sql, QStringLiteral("delete from TD where ROW_ID = :p1"));
    // WhereKeyOnly uses only the key, bound to its original value, not to the 999 written through
    // the alias.
    EXPECT_EQ(del.values, QVariantList{m.cdsDocs.fieldByName(QStringLiteral("row_id"))->value()});
}

TEST_F(ApplyTree, NestedPacketFromTheDatabaseSurvivesAFile)
{
    QTemporaryDir dir;
    Module m;
    const int id = m.insertManifest();
    m.find(id);
    m.cdsDados.saveToFile(dir.filePath(QStringLiteral("mdfe.dat")));
    ClientDataSet copy, docs, units;
    copy.loadFromFile(dir.filePath(QStringLiteral("mdfe.dat")));
    docs.setDataSetField(copy.fieldByName(QStringLiteral("qryDocs")));
    units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnits")));
    // After the file round trip, the field definitions and the packet bytes are identical.
    EXPECT_EQ(copy.fieldDefs(), m.cdsDados.fieldDefs());
    EXPECT_EQ(copy.data().toBytes(), m.cdsDados.data().toBytes());
    docs.last();
    // The last document, K2, holds two units, so the nested levels survived the file.
    EXPECT_EQ(units.recordCount(), 2);
    // The currency field is displayed with a comma as decimal separator.
    EXPECT_EQ(copy.fieldByName(QStringLiteral("valor"))->displayText(), QStringLiteral("1234,56"));
}

// Cached updates of a plain query, written through its update object and
// committed retaining by the database-level apply.
TEST_F(ApplyTree, CachedUpdatesThroughTheUpdateObject)
{
    Module m;
    const int id = m.insertManifest();
    QueryDataSet q;
    q.setDatabase(m.db.get());
    q.setTransaction(&m.tr);
    q.setSqlText(QStringLiteral("select * from td where tm_row_id = :m order by row_id"));
    q.paramByName(QStringLiteral("m")).setValue(id);
    UpdateSql upd;
    upd.modifySql = QStringLiteral("update td set nota = :nota where row_id = :OLD_row_id and nota "
                                   "is not distinct from :OLD_nota");
    upd.deleteSql = QStringLiteral("delete from td where row_id = :OLD_row_id");
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("nota"))->setAsString(QStringLiteral("cache"));
    q.post();
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(g_db->scalar(QStringLiteral("select count(*) from td where nota = 'cache'")).toInt(),
              0);
    // Writes the cached changes of the listed queries in m.tr and then commits retaining.
    applyCachedUpdates(m.tr, {&q});
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(g_db->scalar(QStringLiteral("select count(*) from td where nota = 'cache'")).toInt(),
              1);

    // A row changed meanwhile: the update reaches nothing, the work is
    // rolled back and the change stays cached.
    q.first();
    g_db->execute(QStringLiteral("update td set nota = 'outro' where row_id = ?"),
                  {q.fieldByName(QStringLiteral("row_id"))->value()});
    q.edit();
    q.fieldByName(QStringLiteral("nota"))->setAsString(QStringLiteral("perdido"));
    q.post();
    // The update reaches no row and raises RecordChangedError. The change stays pending for a
    // later apply.
    EXPECT_THROW(applyCachedUpdates(m.tr, {&q}), RecordChangedError);
    EXPECT_TRUE(q.updatesPending());
}

// A module makes its update object before the query it serves, so the
// object goes first, as its child or as a local: the query is left with
// none, and its own end touches nothing of it.
TEST(UpdateObject, GoneBeforeItsQueryLeavesTheQueryWithout)
{
    QObject module;
    auto *upd = new UpdateSql(&module);
    auto *q = new QueryDataSet(&module);
    q->setUpdateObject(upd);
    ASSERT_EQ(upd->dataSet(), q);
    // Deleting the update object clears the query's reference to it.
    delete upd;
    EXPECT_EQ(q->updateObject(), nullptr);

    QObject other;
    auto *first = new UpdateSql(&other);
    (new QueryDataSet(&other))->setUpdateObject(first);
    // other's end: its children in the order they were made.
}

// A query's own apply that fails on a later row takes back what it wrote
// before it, so the rows still cached are written once when it is retried.
TEST_F(ApplyTree, FailedCachedApplyLeavesNothingHalfWritten)
{
    Module m;
    const int id = m.insertManifest();
    QueryDataSet q;
    q.setDatabase(m.db.get());
    q.setTransaction(&m.tr);
    q.setSqlText(QStringLiteral("select * from td where tm_row_id = :m order by row_id"));
    q.paramByName(QStringLiteral("m")).setValue(id);
    UpdateSql upd;
    upd.insertSql = QStringLiteral("insert into td (row_id, tm_row_id, chave) values (:row_id, "
                                   ":tm_row_id, :chave)");
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    q.open();
    q.first();
    const int taken = q.fieldByName(QStringLiteral("row_id"))->asInteger();
    // The first row uses the free key 9001. The next one reuses an existing key and fails on
    // apply.
    q.appendRecord({9001, id, QStringLiteral("NOVA1")});
    q.appendRecord({taken, id, QStringLiteral("NOVA2")}); // the key is taken
    EXPECT_THROW(q.applyUpdates(), Exception);
    EXPECT_TRUE(q.updatesPending());

    // Counts inside m.tr, so rows written by this transaction and not yet committed are counted
    // too.
    auto countInTransaction = [&](const QString &chave) {
        Statement st(*m.db, &m.tr);
        st.setSql(QStringLiteral("select count(*) from td where chave = :chave"));
        st.param(QStringLiteral("chave")).setValue(chave);
        st.execute();
        return st.value(0).toInt();
    };
    // 0: the failed apply also took back NOVA1, which was written before the failing row.
    EXPECT_EQ(countInTransaction(QStringLiteral("NOVA1")), 0);

    q.last();
    q.edit();
    // With the key changed to 9002, the retry writes both cached rows, each exactly once.
    q.fieldByName(QStringLiteral("row_id"))->setAsInteger(9002);
    q.post();
    q.applyUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(countInTransaction(QStringLiteral("NOVA1")), 1);
    EXPECT_EQ(countInTransaction(QStringLiteral("NOVA2")), 1);
    // Rolled back so none of this test's rows stay for the rest of the suite.
    m.tr.rollbackRetaining();
}

} // namespace
