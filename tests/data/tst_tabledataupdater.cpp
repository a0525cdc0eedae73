// ctest-labels: db
// The statements the table data updater writes for one cached change, and
// running them against a real database.

#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "src/data/uTableDataUpdater.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// A row as read (ACODEMPRESA 1, NOME "a", OBS null, USUARIO "u", UPDATED 1)
// and changed by `change`.
struct StatementCase
{
    // Tests for TTableDataUpdater. The parameterised cases feed BuildStatement one fixed row with
    // one cached change and compare the statement text it writes. Another test shows that a change
    // without key fields is refused for both modify and delete. A database test hooks UpdateRecord
    // into a QueryDataSet with cached updates and applies an update and an insert, checking the
    // rows written. It then checks that an update or a delete of a row that has since gone raises
    // RecordChangedError and leaves the updates pending.
    const char *name;
    UpdateKind kind;
    // Comma-separated field names, matched as whole names. A change only to these fields writes no
    // statement.
    QString excluded;
    // The key fields, given as one name or as a list.
    QVariant keys;
    std::function<void(DataSet &)> change;
    QString expected;
};

class UpdaterStatement : public ::testing::TestWithParam<StatementCase>
{
};

TEST_P(UpdaterStatement, WritesTheExpectedText)
{
    const StatementCase &c = GetParam();
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("ACODEMPRESA"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("NOME"), FieldType::String, 20),
                      FieldDef::of(QStringLiteral("OBS"), FieldType::String, 20),
                      FieldDef::of(QStringLiteral("USUARIO"), FieldType::String, 10),
                      FieldDef::of(QStringLiteral("UPDATED"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("FOTO"), FieldType::Blob)});
    ds.appendRecord({1, QStringLiteral("a"), QVariant(), QStringLiteral("u"), 1});
    // For modify and delete, merging the change log makes the appended row the original, so the
    // old values are 1, "a", null, "u", 1. For an insert it stays a new record.
    if (c.kind != UpdateKind::Insert)
        ds.mergeChangeLog();
    ds.edit();
    c.change(ds);
    ds.post();
    EXPECT_EQ(TTableDataUpdater::BuildStatement(
                  QStringLiteral("EMPRESA"), ds, c.excluded, c.keys, c.kind),
              c.expected);
}

void set(DataSet &ds, const char *field, const QVariant &v)
{
    ds.fieldByName(QLatin1String(field))->setValue(v);
}

// The expected texts use CRLF line breaks. Where clauses hold the key and the old values of
// changed fields, and a null old value becomes IS NULL. NOME, being a key in the list case, gets
// no second condition, and FOTO gets none there. Inserts list only the non-null fields, including
// the excluded UPDATED.
const StatementCase statementCases[] = {
    {"OnlyExcludedChanged",
     UpdateKind::Modify,
     "UPDATED",
     QStringLiteral("ACODEMPRESA"),
     [](DataSet &ds) { set(ds, "UPDATED", 2); },
     QString()},
    // USUARIO contains no excluded name as a whole: it is written.
    {"ExclusionByWholeName",
     UpdateKind::Modify,
     "ACODUSUARIO,UPDATED",
     QStringLiteral("ACODEMPRESA"),
     [](DataSet &ds) {
         set(ds, "USUARIO", "v");
         set(ds, "UPDATED", 2);
     },
     "update EMPRESA set\r\nUSUARIO = :USUARIO\r\nwhere\r\n ACODEMPRESA = :OLD_ACODEMPRESA\r\n"
     " and USUARIO = :OLD_USUARIO\r\n and UPDATED = :OLD_UPDATED\r\n"},
    {"OldNullUsesIsNull",
     UpdateKind::Modify,
     "UPDATED",
     QStringLiteral("ACODEMPRESA"),
     [](DataSet &ds) {
         set(ds, "NOME", "b");
         set(ds, "OBS", "x");
     },
     "update EMPRESA set\r\nNOME = :NOME\r\n,OBS = :OBS\r\nwhere\r\n ACODEMPRESA = "
     ":OLD_ACODEMPRESA\r\n"
     " and NOME = :OLD_NOME\r\n and OBS IS NULL\r\n"},
    {"ArrayKeysNoSecondCondition",
     UpdateKind::Modify,
     "",
     QVariantList{"ACODEMPRESA", "NOME"},
     [](DataSet &ds) {
         set(ds, "NOME", "b");
         set(ds, "FOTO", QByteArray("img"));
     },
     "update EMPRESA set\r\nNOME = :NOME\r\n,FOTO = :FOTO\r\nwhere\r\n ACODEMPRESA = "
     ":OLD_ACODEMPRESA\r\n"
     " and NOME = :OLD_NOME\r\n"},
    {"DeleteByKeyAndChanged",
     UpdateKind::Delete,
     "",
     QStringLiteral("ACODEMPRESA"),
     [](DataSet &) {},
     "delete from EMPRESA where\r\n ACODEMPRESA = :OLD_ACODEMPRESA\r\n"},
    {"InsertNonNullOnly",
     UpdateKind::Insert,
     "UPDATED",
     QStringLiteral("ACODEMPRESA"),
     [](DataSet &) {},
     "insert into EMPRESA (ACODEMPRESA\r\n,NOME\r\n,USUARIO\r\n,UPDATED\r\n) values (\r\n"
     ":ACODEMPRESA\r\n,:NOME\r\n,:USUARIO\r\n,:UPDATED\r\n)\r\n"},
};

INSTANTIATE_TEST_SUITE_P(TTableDataUpdater,
                         UpdaterStatement,
                         ::testing::ValuesIn(statementCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A change that names no key field is refused before any text is run.
TEST(TTableDataUpdater, RefusesAChangeWithoutKeyFields)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("ACODEMPRESA"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("NOME"), FieldType::String, 20)});
    ds.appendRecord({1, QStringLiteral("a")});
    ds.mergeChangeLog();
    ds.edit();
    ds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("b"));
    ds.post();
    // A null keys value, an empty string and an empty list all count as naming no key.
    for (const QVariant &keys : {QVariant(), QVariant(QString()), QVariant(QVariantList{})}) {
        for (UpdateKind kind : {UpdateKind::Modify, UpdateKind::Delete}) {
            SCOPED_TRACE(int(kind));
            try {
                TTableDataUpdater::BuildStatement(QStringLiteral("EMPRESA"), ds, {}, keys, kind);
                ADD_FAILURE() << "a statement without key conditions was built";
            } catch (const DataSetError &e) {
                // The refusal is a DataSetError whose message names the table.
                EXPECT_TRUE(e.message().contains(QStringLiteral("EMPRESA")));
            }
        }
    }
}

TEST(TTableDataUpdaterDb, WritesThroughTheUpdateHookAndReportsConflicts)
{
    testsupport::db::TestDatabase tdb(testsupport::db::TestDatabase::Content::Empty);
    tdb.execute(QStringLiteral("create table empresa (acodempresa integer not null primary key,"
                               " nome varchar(20), updated integer)"));
    tdb.execute(QStringLiteral("insert into empresa values (1, 'a', 1)"));
    auto db = tdb.connect();
    Transaction tr(db.get());
    // nowait makes a conflicting write fail at once instead of waiting.
    tr.setParams({QStringLiteral("read_committed"),
                  QStringLiteral("rec_version"),
                  QStringLiteral("nowait")});
    QueryDataSet q;
    q.setDatabase(db.get());
    q.setTransaction(&tr);
    q.setSqlText(QStringLiteral("select * from empresa order by acodempresa"));
    q.setCachedUpdates(true);
    // Each cached change is written by UpdateRecord, with UPDATED excluded and ACODEMPRESA as the
    // key.
    q.onUpdateRecord = [](QueryDataSet &ds, UpdateKind kind, UpdateAction &action) {
        TTableDataUpdater::UpdateRecord(QStringLiteral("EMPRESA"),
                                        ds,
                                        QStringLiteral("UPDATED"),
                                        QStringLiteral("ACODEMPRESA"),
                                        action,
                                        kind);
    };
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("b"));
    q.fieldByName(QStringLiteral("UPDATED"))->setAsInteger(7);
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("ACODEMPRESA"))->setAsInteger(2);
    q.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("nova"));
    q.post();
    q.applyUpdates();
    tr.commit();
    // Row 1 keeps UPDATED 1 even though 7 was posted, because the excluded field is not written.
    // The inserted row 2 has a null UPDATED.
    EXPECT_EQ(
        tdb.select(QStringLiteral("select acodempresa, nome, updated from empresa order by 1")),
        (QList<QVariantList>{{1, QStringLiteral("b"), 1},
                             {2, QStringLiteral("nova"), QVariant()}}));

    // The row is gone by the time the change is written: a clear conflict,
    // not a silent success.
    q.close();
    q.open();
    q.first();
    // The row is deleted from outside the dataset, after it was read.
    tdb.execute(QStringLiteral("delete from empresa where acodempresa = 1"));
    q.edit();
    q.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("c"));
    q.post();
    // The update matches no row, so it raises and the change stays pending.
    EXPECT_THROW(q.applyUpdates(), RecordChangedError);
    EXPECT_TRUE(q.updatesPending());

    // Likewise a delete of a row that is gone.
    q.cancelUpdates();
    q.last();
    tdb.execute(QStringLiteral("delete from empresa where acodempresa = 2"));
    q.deleteRecord();
    try {
        q.applyUpdates();
        ADD_FAILURE() << "no error";
    } catch (const RecordChangedError &e) {
        // The error reports a delete as its kind.
        EXPECT_EQ(e.kind(), UpdateKind::Delete);
    }
    EXPECT_TRUE(q.updatesPending());
}

} // namespace
