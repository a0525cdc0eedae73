// The client data set's change log, save points and nested details, and
// saving a whole nested data set to a file and back.

#include "platform/db/ClientDataSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace platform::db;

namespace {

FieldDefs tripDefs()
{
    // The tree is built from the innermost level outwards, because each level's list of children
    // holds complete field definitions and must be finished before it is placed in its parent.
    FieldDef seal = FieldDef::of(QStringLiteral("numero_lacre"), FieldType::String, 20);
    FieldDef unitSeals = FieldDef::of(QStringLiteral("qryLacres"), FieldType::DataSet);
    unitSeals.children = {FieldDef::of(QStringLiteral("row_id"), FieldType::Integer), seal};
    FieldDef units = FieldDef::of(QStringLiteral("qryUnidades"), FieldType::DataSet);
    units.children = {FieldDef::of(QStringLiteral("row_id"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("cod_identificacao"), FieldType::String, 20),
                      unitSeals};
    FieldDef docs = FieldDef::of(QStringLiteral("qryDocs"), FieldType::DataSet);
    // Judging by the loading tests, the BCD size is the scale, so "valor" keeps two decimal
    // places.
    docs.children = {FieldDef::of(QStringLiteral("row_id"), FieldType::Integer),
                     FieldDef::of(QStringLiteral("chave"), FieldType::String, 44),
                     FieldDef::of(QStringLiteral("valor"), FieldType::BCD, 2),
                     units};
    // There are four levels: a master row holds documents, each document holds units, and each
    // unit holds seals. Every level starts with an integer "row_id".
    return {FieldDef::of(QStringLiteral("row_id"), FieldType::Integer),
            FieldDef::of(QStringLiteral("documento"), FieldType::String, 9),
            FieldDef::of(QStringLiteral("dh"), FieldType::DateTime),
            docs};
}

// A manifest-like tree: master, documents, units, seals.
struct Tree
{
    // Only the master is created with a structure. The other three sets show the nested rows of
    // the field they are bound to.
    ClientDataSet master, docs, units, seals;

    // The master's fields must exist before bind() can look up "qryDocs".
    Tree()
    {
        master.setObjectName(QStringLiteral("cdsDados"));
        docs.setObjectName(QStringLiteral("cdsDocs"));
        master.createDataSet(tripDefs());
        bind();
    }
    // The binding goes top-down, since each detail reads its field from the set bound just before
    // it. It is kept separate so that a set loaded from a file can be bound again.
    void bind()
    {
        docs.setDataSetField(master.fieldByName(QStringLiteral("qryDocs")));
        units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnidades")));
        seals.setDataSetField(units.fieldByName(QStringLiteral("qryLacres")));
    }
    // `id` is used as the day of May, so it must be from 1 to 31. Each document gets exactly one
    // unit and one seal. They are appended while that document is current, so they land in its
    // nested lists.
    void addManifest(int id, int docCount)
    {
        master.append();
        master.fieldByName(QStringLiteral("row_id"))->setAsInteger(id);
        master.fieldByName(QStringLiteral("documento"))
            ->setAsString(QString::number(id).rightJustified(9, QLatin1Char('0')));
        master.fieldByName(QStringLiteral("dh"))
            ->setAsDateTime(QDateTime(QDate(2024, 5, id), QTime(8, 30)));
        for (int d = 1; d <= docCount; ++d) {
            // Only the first fields of each level are given. For d = 1 the value text "1.25"
            // becomes the BCD value that later tests read as the old value.
            docs.appendRecord(
                {d, QStringLiteral("chave-%1-%2").arg(id).arg(d), QStringLiteral("%1.25").arg(d)});
            units.appendRecord({1, QStringLiteral("UNIT%1").arg(d)});
            seals.appendRecord({1, QStringLiteral("L%1").arg(d)});
        }
        // The master row is posted only after all of its details, so everything goes in as one new
        // master row.
        master.post();
    }
};

TEST(ChangeLog, StatusesOriginalsAndCount)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("id"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("name"), FieldType::String, 10)});
    for (int i = 1; i <= 3; ++i)
        ds.appendRecord({i, QStringLiteral("n%1").arg(i)});
    // Each appended row counts as one change until the log is merged.
    EXPECT_EQ(ds.changeCount(), 3);
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);

    Field *name = ds.fieldByName(QStringLiteral("name"));
    ds.first();
    ds.edit();
    name->setAsString(QStringLiteral("a"));
    ds.post();
    ds.edit();
    name->setAsString(QStringLiteral("b"));
    // Two edits of the same row make a single change. The old value is still the text from before
    // the first edit, "n1", not "a".
    ds.post();
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(name->oldValue().toString(), QStringLiteral("n1"));
    EXPECT_EQ(ds.changeCount(), 1);

    ds.next();
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.changeCount(), 2);

    ds.append();
    ds.fieldByName(QStringLiteral("id"))->setAsInteger(9);
    ds.post();
    EXPECT_EQ(ds.changeCount(), 3);
    ds.deleteRecord(); // an inserted row that is deleted leaves no trace
    EXPECT_EQ(ds.changeCount(), 2);

    // cancelUpdates undoes the edit and the deletion together, bringing back all three rows and
    // their first texts.
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.recordCount(), 3);
    ds.first();
    EXPECT_EQ(name->asString(), QStringLiteral("n1"));
}

// Undoing the inserted row the cursor stands on frees it; the cursor must
// move to a row that still exists (run under valgrind to see a stale read).
TEST(ChangeLog, UndoingTheInsertedRowUnderTheCursor)
{
    // Each way takes the save point, although only setSavePoint uses it. The other two undo the
    // whole log, which here holds only the inserted row.
    const std::vector<std::pair<const char *, std::function<void(ClientDataSet &, int)>>> ways{
        {"revertRecord",
         [](ClientDataSet &ds, int) {
             ds.revertRecord();
         }},
        {"cancelUpdates",
         [](ClientDataSet &ds, int) {
             ds.cancelUpdates();
         }},
        {"setSavePoint",
         [](ClientDataSet &ds, int sp) {
             ds.setSavePoint(sp);
         }},
    };
    for (const auto &[name, undo] : ways) {
        SCOPED_TRACE(name);
        ClientDataSet ds;
        ds.createDataSet({FieldDef::of(QStringLiteral("id"), FieldType::Integer),
                          FieldDef::of(QStringLiteral("name"), FieldType::String, 10)});
        ds.appendRecord({1, QStringLiteral("one")});
        ds.appendRecord({2, QStringLiteral("two")});
        // After the merge the two rows are the baseline. The save point is taken before the only
        // change.
        ds.mergeChangeLog();
        const int sp = ds.savePoint();
        ds.appendRecord({3, QStringLiteral("three")});
        // appendRecord leaves the cursor on the new row, so the undo removes the row under it.
        ASSERT_EQ(ds.fieldByName(QStringLiteral("id"))->asInteger(), 3);

        undo(ds, sp);

        EXPECT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.changeCount(), 0);
        // This stops here rather than reading fields through a cursor that has no row.
        ASSERT_NE(ds.currentRow(), nullptr);
        const int id = ds.fieldByName(QStringLiteral("id"))->asInteger();
        // Either remaining row is accepted. Only a live row is required.
        EXPECT_TRUE(id == 1 || id == 2) << id;
    }
}

TEST(ChangeLog, SavePointUndoesLaterChangesOnly)
{
    Tree t;
    t.addManifest(1, 2);
    t.master.mergeChangeLog();
    t.master.first();
    t.docs.first();
    t.docs.edit();
    t.docs.fieldByName(QStringLiteral("chave"))->setAsString(QStringLiteral("kept"));
    t.docs.post();
    const int sp = t.master.savePoint();
    t.docs.deleteRecord();
    t.master.edit();
    t.master.fieldByName(QStringLiteral("documento"))->setAsString(QStringLiteral("X"));
    t.master.post();
    // The edit of the document came before the save point. The deletion and the master edit came
    // after it.
    EXPECT_EQ(t.master.changeCount(), 2);

    // Returning to the save point restores the deleted document and the old "documento", but keeps
    // the "kept" edit.
    t.master.setSavePoint(sp);
    EXPECT_EQ(t.master.changeCount(), 1);
    EXPECT_EQ(t.master.fieldByName(QStringLiteral("documento"))->asString(),
              QStringLiteral("000000001"));
    EXPECT_EQ(t.docs.recordCount(), 2);
    t.docs.first();
    EXPECT_EQ(t.docs.fieldByName(QStringLiteral("chave"))->asString(), QStringLiteral("kept"));
}

TEST(NestedDetails, FollowTheMasterRow)
{
    Tree t;
    t.addManifest(1, 2);
    t.addManifest(2, 3);
    t.master.first();
    EXPECT_EQ(t.docs.recordCount(), 2);
    t.master.next();
    EXPECT_EQ(t.docs.recordCount(), 3);
    // Moving to the last document moves units and seals to that document's own rows, "UNIT3" and
    // "L3".
    t.docs.last();
    EXPECT_EQ(t.units.fieldByName(QStringLiteral("cod_identificacao"))->asString(),
              QStringLiteral("UNIT3"));
    EXPECT_EQ(t.seals.fieldByName(QStringLiteral("numero_lacre"))->asString(),
              QStringLiteral("L3"));
    // Two master rows plus five documents, each with one unit and one seal, give 2 + 5 × 3 = 17
    // logged inserts.
    EXPECT_EQ(t.master.changeCount(), 2 + 5 * 3);
    EXPECT_EQ(t.docs.masterDataSet(), &t.master);
    // The root is found from the seals, two levels below the master.
    EXPECT_EQ(t.seals.rootDataSet(), &t.master);
}

TEST(NestedDetails, EditingADetailPutsTheMasterInEdit)
{
    Tree t;
    t.addManifest(1, 1);
    t.master.mergeChangeLog();
    t.docs.append();
    // Starting a detail insert alone puts the master row into Edit.
    EXPECT_EQ(t.master.state(), DataSetState::Edit);
    t.docs.fieldByName(QStringLiteral("chave"))->setAsString(QStringLiteral("nova"));
    t.docs.post();
    EXPECT_TRUE(t.master.modified());
    // Scrolling the master posts it and keeps the detail row.
    t.master.first();
    EXPECT_EQ(t.master.state(), DataSetState::Browse);
    EXPECT_EQ(t.docs.recordCount(), 2);
    EXPECT_EQ(t.master.changeCount(), 1);
}

// A change two levels down keeps every level above it modified, so posting
// the master keeps it instead of cancelling the untouched middle levels.
TEST(NestedDetails, AGrandchildChangeSurvivesTheMastersPost)
{
    Tree t;
    t.addManifest(1, 1);
    t.master.mergeChangeLog();
    t.units.first();
    // units.first() places the new seal under the existing unit. Appending it pushes both levels
    // above into Edit.
    t.seals.appendRecord({2, QStringLiteral("L-nova")});
    EXPECT_EQ(t.units.state(), DataSetState::Edit);
    EXPECT_EQ(t.docs.state(), DataSetState::Edit);
    t.master.post();
    EXPECT_EQ(t.master.changeCount(), 1);
    EXPECT_EQ(t.seals.recordCount(), 2);
}

TEST(NestedDetails, CancellingTheMasterUndoesItsDetails)
{
    Tree t;
    t.addManifest(1, 1);
    t.addManifest(2, 1);
    t.master.mergeChangeLog();
    t.master.first();
    t.docs.append();
    t.docs.fieldByName(QStringLiteral("chave"))->setAsString(QStringLiteral("a"));
    t.docs.post();
    t.docs.first();
    t.docs.deleteRecord();
    EXPECT_EQ(t.docs.recordCount(), 1);
    // Cancelling the master drops the new document and brings back the deleted one, which again
    // shows "chave-1-1".
    t.master.cancel();
    EXPECT_EQ(t.master.changeCount(), 0);
    EXPECT_EQ(t.docs.recordCount(), 1);
    EXPECT_EQ(t.docs.fieldByName(QStringLiteral("chave"))->asString(), QStringLiteral("chave-1-1"));

    // A new master row takes its details with it when it is cancelled.
    t.master.append();
    t.docs.appendRecord({7, QStringLiteral("x"), 1});
    t.units.appendRecord({7, QStringLiteral("u")});
    // The cancelled master row takes its document and unit with it. With the log empty again, the
    // save point reads 0.
    t.master.cancel();
    EXPECT_EQ(t.master.recordCount(), 2);
    EXPECT_EQ(t.master.changeCount(), 0);
    EXPECT_EQ(t.master.savePoint(), 0);
}

TEST(NestedDetails, DeleteAllRowsEmptiesOnlyTheCurrentMastersList)
{
    Tree t;
    t.addManifest(1, 3);
    t.addManifest(2, 2);
    t.master.mergeChangeLog();
    t.master.first();
    // Only the three documents of the first master row are deleted, one change each. The second
    // row's two documents stay.
    t.docs.deleteAllRows();
    EXPECT_TRUE(t.docs.isEmpty());
    t.master.next();
    EXPECT_EQ(t.docs.recordCount(), 2);
    EXPECT_EQ(t.master.changeCount(), 3);
}

TEST(SaveToFile, NestedDataSetLoadsBackEqual)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mdfe.dat"));
    Tree t;
    t.addManifest(1, 2);
    t.addManifest(2, 1);
    t.master.mergeChangeLog();
    t.master.first();
    t.docs.edit(); // pending edits are posted by the save
    t.docs.fieldByName(QStringLiteral("valor"))->setAsString(QStringLiteral("99.99"));
    t.master.saveToFile(path);
    // The packet is read after the save, so it includes the posted edit.
    const DataPacket saved = t.master.data();

    Tree loaded;
    loaded.master.loadFromFile(path);
    // The details are bound again against the fields the master holds once it is loaded.
    loaded.bind();
    const DataPacket back = loaded.master.data();
    EXPECT_EQ(back.defs, saved.defs);
    ASSERT_EQ(back.rows->rows.size(), saved.rows->rows.size());
    for (size_t i = 0; i < saved.rows->rows.size(); ++i)
        EXPECT_EQ(back.rows->rows[i]->values, saved.rows->rows[i]->values);
    // The change log travels in the file: the edited value is still a pending change after
    // loading.
    EXPECT_EQ(loaded.master.changeCount(), 1);
    loaded.master.first();
    loaded.docs.first();
    // The currency value is in ten-thousandths, so 99.99 reads as 999900. The old value is still d
    // = 1's 1.25.
    EXPECT_EQ(loaded.docs.fieldByName(QStringLiteral("valor"))->asCurrency(), 999900);
    EXPECT_EQ(loaded.docs.fieldByName(QStringLiteral("valor"))->oldValue().toDouble(), 1.25);
    loaded.units.first();
    EXPECT_EQ(loaded.seals.fieldByName(QStringLiteral("numero_lacre"))->asString(),
              QStringLiteral("L1"));
    EXPECT_EQ(loaded.master.fieldByName(QStringLiteral("dh"))->asDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
}

TEST(SaveToFile, BadFilesAreRefused)
{
    QTemporaryDir dir;
    ClientDataSet ds;
    // Both a missing file and one that is not a packet throw. The set stays inactive.
    EXPECT_THROW(ds.loadFromFile(dir.filePath(QStringLiteral("missing.dat"))), DataSetError);
    const QString junk = dir.filePath(QStringLiteral("junk.dat"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a packet at all");
    f.close();
    EXPECT_THROW(ds.loadFromFile(junk), DataSetError);
    EXPECT_FALSE(ds.active());
}

TEST(Navigation, CursorBookmarksLocateAndIndex)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("uf"), FieldType::String, 2),
                      FieldDef::of(QStringLiteral("nome"), FieldType::String, 20)});
    // An empty set is at both bof and eof.
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    const char *rows[][2] = {{"SP", "São Paulo"}, {"CE", "Ceará"}, {"PI", "Piauí"}};
    for (auto &r : rows)
        ds.appendRecord({QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});
    ds.first();
    EXPECT_TRUE(ds.bof());
    // prior() on the first row stays on record 1.
    ds.prior();
    EXPECT_EQ(ds.recNo(), 1);
    ds.last();
    EXPECT_TRUE(ds.eof());
    const QByteArray pi = ds.bookmark();

    // Indexing on "uf" reorders the rows as CE, PI, SP but keeps the cursor on PI.
    ds.setIndexFieldNames(QStringLiteral("uf"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("uf"))->asString(),
              QStringLiteral("PI")); // cursor kept
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("uf"))->asString(), QStringLiteral("CE"));
    // A negative result means that, in the index order, CE comes before PI.
    EXPECT_LT(ds.compareBookmarks(ds.bookmark(), pi), 0);
    // The new "AL" row sorts to the front, so the index follows appended rows.
    ds.appendRecord({QStringLiteral("AL"), QStringLiteral("Alagoas")});
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("uf"))->asString(), QStringLiteral("AL"));

    EXPECT_TRUE(
        ds.locate(QStringLiteral("nome"), QStringLiteral("pia"), CaseInsensitive | PartialKey));
    EXPECT_EQ(ds.bookmark(), pi);
    EXPECT_FALSE(ds.locate(QStringLiteral("nome"), QStringLiteral("pia")));
    EXPECT_EQ(ds.bookmark(), pi);
    ds.first();
    ds.gotoBookmark(pi);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("uf"))->asString(), QStringLiteral("PI"));
    EXPECT_TRUE(ds.findKey({QStringLiteral("SP")}));
    // In the order AL, CE, PI, SP, "SP" is record 4.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.findKey({QStringLiteral("ZZ")}));
    const QByteArray sp = ds.bookmark();
    // Deleting SP makes its bookmark invalid, so going to it throws. An unknown index field also
    // throws.
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(sp));
    EXPECT_THROW(ds.gotoBookmark(sp), DataSetError);
    EXPECT_THROW(ds.setIndexFieldNames(QStringLiteral("nope")), DataSetError);
}

} // namespace

namespace {

// The provider and the merge find a tree's rows by id: in a list by place
// when the ids are close together, by a sorted search when they are spread.
TEST(RowIndexTest, FindsEveryRowByIdWhetherIdsAreCloseOrSpread)
{
    struct Case
    {
        const char *name;
        std::vector<quint64> ids;
    };
    // The Spread case includes an id beyond 32 bits, and One covers a single id. Each row's value
    // is its position plus 100.
    const Case cases[] = {
        {"Sequence", {7, 8, 9, 10, 11}},
        {"Shuffled", {12, 3, 9, 4, 30}},
        {"Spread", {5, 1'000'000, 42, 9'000'000'000ULL, 77}},
        {"One", {123}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowIndex<int> index;
        index.reserve(c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            index.add(c.ids[i], int(i) + 100);
        // finish() is called after all adds and before any find.
        index.finish();
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const int *found = index.find(c.ids[i]);
            ASSERT_NE(found, nullptr) << c.ids[i];
            EXPECT_EQ(*found, int(i) + 100);
        }
        // An absent id is checked only when the case does not hold it. The list includes 0 and an
        // id larger than any case's largest.
        for (quint64 absent : {quint64(0), quint64(2), quint64(6), quint64(13), quint64(999'999),
                               quint64(10'000'000'000ULL)}) {
            if (std::find(c.ids.begin(), c.ids.end(), absent) == c.ids.end()) {
                EXPECT_EQ(index.find(absent), nullptr) << absent;
            }
        }
    }
    // An empty index that is finished finds nothing.
    RowIndex<int> empty;
    empty.finish();
    EXPECT_EQ(empty.find(1), nullptr);
}

} // namespace
