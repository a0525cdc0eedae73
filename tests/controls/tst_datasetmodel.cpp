// ctest-labels: gui db
// The table model over data sets: model rules (QAbstractItemModelTester)
// over a query on an embedded database and over a client data set with
// nested details, the current record kept in step with a view, and rows
// read from memory only.

#include "src/controls/DataSetTableModel.h"

#include "lib/core/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QAbstractItemModelTester>
#include <QTableView>

#include <gtest/gtest.h>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// Returns the display texts of one column, from top to bottom.
QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

// The table is created and filled once per suite. Each test gets its own connection, transaction
// and query on that database.
class QueryModel : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        database = new TestDatabase(TestDatabase::Content::Empty);
        database->execute("create table veiculos_teste (codigo integer not null primary key, "
                          "placa varchar(7), tara numeric(15,2), cadastro date)");
        // Row 3 has no tare or date, so null cells can be checked to show as empty texts.
        const QList<QVariantList> rows{
            {1, "ABC1D23", 1500.5, QDate(2024, 1, 2)},
            {2, "XYZ9K87", 12000, QDate(2024, 3, 4)},
            {3, "MNO4P56", QVariant(), QVariant()},
            {4, "QRS7T89", 8.25, QDate(2025, 12, 31)},
        };
        for (const QVariantList &row : rows)
            database->execute("insert into veiculos_teste values (?, ?, ?, ?)", row);
    }
    static void TearDownTestSuite()
    {
        delete database;
        database = nullptr;
    }

protected:
    // The query is prepared but not opened, so each test decides when it becomes active.
    void SetUp() override
    {
        connection = database->connect();
        transaction = std::make_unique<Transaction>(connection.get());
        query.setDatabase(connection.get());
        query.setTransaction(transaction.get());
        query.setSqlText(QStringLiteral("select * from veiculos_teste order by codigo"));
    }
    // The query is closed first, then the transaction and the connection it runs on are dropped,
    // in that order.
    void TearDown() override
    {
        query.close();
        transaction.reset();
        connection.reset();
    }

    static inline TestDatabase *database = nullptr;
    std::unique_ptr<Database> connection;
    std::unique_ptr<Transaction> transaction;
    QueryDataSet query;
};

TEST_F(QueryModel, ShowsEveryRecordThroughTheFieldsTexts)
{
    ui::DataSetTableModel model;
    // The fatal tester checks every signal and answer of the model and aborts on the first broken
    // rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDataSet(&query);
    // Attached to a closed query, the model has no rows. Opening the query fills it without any
    // further call.
    EXPECT_EQ(model.rowCount(), 0);
    query.open();
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("PLACA"));
    EXPECT_EQ(column(model, 1),
              (QStringList{"ABC1D23", "XYZ9K87", "MNO4P56", "QRS7T89"}));
    // Numbers use the decimal comma and no trailing zeros: 1500.5 shows "1500,5" and 12000 shows
    // "12000". Nulls show "".
    EXPECT_EQ(column(model, 2), (QStringList{"1500,5", "12000", "", "8,25"}));
    EXPECT_EQ(column(model, 3), (QStringList{"02/01/2024", "04/03/2024", "", "31/12/2025"}));
    // Row 2 is the null tare, and it is still right-aligned.
    EXPECT_EQ(model.data(model.index(2, 2), Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignRight,
              Qt::AlignRight);
    // Reading other rows leaves the cursor where it was.
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(model.currentRow(), 0);
    // Without an update object the query cannot be edited in the grid.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // The list sets both which columns exist and their order, so column 1 is now codigo and row 3
    // reads "4".
    model.setFieldNames({QStringLiteral("placa"), QStringLiteral("codigo")});
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("4"));

    // Closing leaves no rows and no columns. Reopening brings the rows back.
    query.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    query.open();
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(QueryModel, ReadsRowsFromMemoryOnly)
{
    ui::DataSetTableModel model;
    model.setDataSet(&query);
    query.open();
    // With the connection gone, every cell still reads from the fetched rows.
    transaction->commit();
    connection->close();
    ASSERT_TRUE(query.active());
    EXPECT_EQ(column(model, 1), (QStringList{"ABC1D23", "XYZ9K87", "MNO4P56", "QRS7T89"}));
}

TEST_F(QueryModel, TheViewAndTheCursorMoveTogether)
{
    ui::DataSetTableModel model;
    model.setDataSet(&query);
    query.open();
    QTableView view;
    view.setModel(&model);
    // Attaching ties the view's current index to the cursor in both directions.
    model.attachView(&view);
    EXPECT_EQ(view.currentIndex().row(), 0);

    view.setCurrentIndex(model.index(2, 1));
    // View row 2 is record 3, so the placa field now reads that record.
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_EQ(query.fieldByName("placa")->asString(), QStringLiteral("MNO4P56"));

    query.last();
    EXPECT_EQ(view.currentIndex().row(), 3);
    // Moving the cursor changes the row but keeps the column the view had, 1.
    EXPECT_EQ(view.currentIndex().column(), 1);
    query.first();
    EXPECT_EQ(view.currentIndex().row(), 0);
}

// --- a client data set with nested details ---------------------------------------------------

FieldDefs manifestDefs()
{
    // A nested data-set field whose children are the detail fields, a 44-character key and a BCD
    // value.
    FieldDef docs = FieldDef::of(QStringLiteral("qryDocs"), FieldType::DataSet);
    docs.children = {FieldDef::of(QStringLiteral("chave"), FieldType::String, 44),
                     FieldDef::of(QStringLiteral("valor"), FieldType::BCD, 2)};
    return {FieldDef::of(QStringLiteral("row_id"), FieldType::Integer),
            FieldDef::of(QStringLiteral("documento"), FieldType::String, 9), docs};
}

// Master record n carries n details, 1+2+3 = 6 in all. Detail d of record n has key "chave n.d"
// and value d*10.
struct Manifests
{
    ClientDataSet master;
    ClientDataSet docs;

    Manifests()
    {
        master.createDataSet(manifestDefs());
        // Bound to the master's nested field, docs shows only the current master record's details.
        docs.setDataSetField(master.fieldByName(QStringLiteral("qryDocs")));
        for (int id = 1; id <= 3; ++id) {
            master.append();
            master.fieldByName("row_id")->setAsInteger(id);
            // Document numbers are zero-padded to 9 characters: 1 becomes "000000001".
            master.fieldByName("documento")->setAsString(QString::number(id).rightJustified(9, '0'));
            for (int d = 1; d <= id; ++d) {
                docs.append();
                docs.fieldByName("chave")->setAsString(QStringLiteral("chave %1.%2").arg(id).arg(d));
                docs.fieldByName("valor")->setAsString(QString::number(d * 10));
                docs.post();
            }
            master.post();
        }
        master.mergeChangeLog();
        master.first();
    }
};

TEST(NestedModel, DetailRowsFollowTheMaster)
{
    Manifests data;
    ui::DataSetTableModel masterModel;
    ui::DataSetTableModel docsModel;
    QAbstractItemModelTester masterTester(&masterModel,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester docsTester(&docsModel,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    masterModel.setDataSet(&data.master);
    docsModel.setDataSet(&data.docs);

    EXPECT_EQ(masterModel.rowCount(), 3);
    // The nested field shows "(DATASET)" and cannot be edited.
    EXPECT_EQ(masterModel.data(masterModel.index(0, 2)).toString(), QStringLiteral("(DATASET)"));
    EXPECT_FALSE(masterModel.flags(masterModel.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(column(docsModel, 0), QStringList{"chave 1.1"});

    // Setting the model's row moves the master cursor to row_id 3. The detail model then lists its
    // three documents.
    masterModel.setCurrentRow(2);
    EXPECT_EQ(data.master.fieldByName("row_id")->asInteger(), 3);
    EXPECT_EQ(column(docsModel, 0), (QStringList{"chave 3.1", "chave 3.2", "chave 3.3"}));
    EXPECT_EQ(column(docsModel, 1), (QStringList{"10", "20", "30"}));
}

// A record being inserted takes a row of its own between the others; every
// other row keeps showing its record, at the master and in its details.
TEST(NestedModel, ARecordInsertedBetweenOthersLeavesTheOtherRowsAsTheyWere)
{
    Manifests data;
    ui::DataSetTableModel masterModel;
    ui::DataSetTableModel docsModel;
    QAbstractItemModelTester masterTester(&masterModel,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester docsTester(&docsModel,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    masterModel.setDataSet(&data.master);
    masterModel.setFieldNames({QStringLiteral("documento")});
    docsModel.setDataSet(&data.docs);
    docsModel.setFieldNames({QStringLiteral("chave")});

    data.master.setRecNo(3);
    data.docs.setRecNo(2);
    // With docs on record 2, insert places a blank row at index 1, before that record, and the
    // model's current row follows it. The other rows keep their texts.
    data.docs.insert();
    EXPECT_EQ(docsModel.currentRow(), 1);
    EXPECT_EQ(column(docsModel, 0), (QStringList{"chave 3.1", "", "chave 3.2", "chave 3.3"}));
    data.docs.cancel();
    EXPECT_EQ(column(docsModel, 0), (QStringList{"chave 3.1", "chave 3.2", "chave 3.3"}));

    data.master.setRecNo(2);
    // A master record inserted before record 2 shows no details. Cancelling returns to record 2,
    // and its two details come back.
    data.master.insert();
    EXPECT_EQ(column(masterModel, 0), (QStringList{"000000001", "", "000000002", "000000003"}));
    EXPECT_EQ(column(docsModel, 0), QStringList{}) << "a new manifest has no documents";
    data.master.cancel();
    EXPECT_EQ(column(masterModel, 0), (QStringList{"000000001", "000000002", "000000003"}));
    EXPECT_EQ(column(docsModel, 0), (QStringList{"chave 2.1", "chave 2.2"}));
}

// A model goes as its owner's child (a combo's list), when the owner is no
// longer itself: leaving its data set on the way out is heard by no one,
// and its view learns of the end from destroyed() alone.
TEST(NestedModel, AModelGoingAwayAnnouncesNothingButItsEnd)
{
    Manifests data;
    // Deleted directly while attached to a view. The test records every reset and current-row
    // signal emitted during the deletion.
    auto *model = new ui::DataSetTableModel;
    model->setDataSet(&data.docs);
    QTableView view;
    view.setModel(model);
    model->attachView(&view);
    ASSERT_EQ(view.model()->rowCount(), 1);
    QStringList heard;
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] { heard << "reset"; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { heard << "reset"; });
    QObject::connect(model, &ui::DataSetTableModel::currentRowChanged,
                     [&] { heard << "row"; });
    QObject::connect(model, &QObject::destroyed, [&] { heard << "destroyed"; });
    delete model;
    EXPECT_EQ(heard, QStringList{"destroyed"});
}

TEST(NestedModel, EditInsertPostCancelAndDeleteUnderTheTester)
{
    // Captures the error box that the refused value later raises.
    testsupport::ScriptedUserInterfaceScope ui;
    Manifests data;
    ui::DataSetTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDataSet(&data.docs);
    // The last master record has three details, so the model starts with 3 rows.
    data.master.last();
    ASSERT_EQ(model.rowCount(), 3);

    // Editing a cell moves to its row and writes through the field's text.
    ASSERT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    // Writing "12,5" to row 1 moves the cursor there and puts docs in Edit. The display and edit
    // roles both read the field's text back.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("12,5")));
    EXPECT_EQ(data.docs.state(), DataSetState::Edit);
    EXPECT_EQ(model.currentRow(), 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("12,5"));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole).toString(), QStringLiteral("12,5"));
    data.docs.post();
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("12,5"));

    // A record being inserted is a row of its own until it is posted or dropped.
    data.docs.insert();
    // The inserted record adds a fourth row, which becomes the current row. Cancelling removes the
    // row, while append followed by post keeps it.
    ASSERT_EQ(model.rowCount(), 4);
    const int inserted = model.currentRow();
    data.docs.fieldByName("chave")->setAsString(QStringLiteral("nova"));
    EXPECT_EQ(model.data(model.index(inserted, 0)).toString(), QStringLiteral("nova"));
    data.docs.cancel();
    EXPECT_EQ(model.rowCount(), 3);
    data.docs.append();
    data.docs.fieldByName("chave")->setAsString(QStringLiteral("nova"));
    data.docs.post();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(column(model, 0).contains(QStringLiteral("nova")));

    // A value the field refuses leaves the cell as it was and is reported.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("abc")));
    EXPECT_EQ(ui->messageBoxes().size(), 1);
    data.docs.cancel();

    data.docs.first();
    data.docs.deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    // Once the data set is read-only, no cell is flagged editable.
    data.docs.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

} // namespace
