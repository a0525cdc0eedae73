// ctest-labels: gui
// The value combo box: items shown, values stored, both ways.

#include "src/controls/kxDBCtrls.h"

#include "lib/core/ui/ModalRunner.h"
#include "src/controls/fmDlgOkCancelHelp.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// The table holds three rows whose tipo values are "2", "9" and null. The combo maps items A, B
// and C to values 1, 2 and 3 on that field, and a second widget exists only to take focus away
// from the combo.
class ValueCombo : public testing::Test
{
protected:
    void SetUp() override
    {
        table.createDataSet({FieldDef::of("tipo", FieldType::String, 2)});
        table.appendRecord({"2"});
        table.appendRecord({"9"});
        table.appendRecord({QVariant()});
        // The appended rows are merged before any test runs, and the cursor is put on the first
        // row. There, "2" maps to item B at index 1.
        table.mergeChangeLog();
        table.first();
        source.setDataSet(&table);
        auto *layout = new QVBoxLayout(&form);
        combo = new TkxDbValueCombobox(&form);
        combo->SetItems({"A", "B", "C"});
        combo->SetValues({"1", "2", "3"});
        combo->SetDataSource(&source);
        combo->SetDataField("tipo");
        other = new QLineEdit(&form);
        layout->addWidget(combo);
        layout->addWidget(other);
        // Key clicks and focus changes need an active, shown window, so the test stops here if the
        // form cannot be shown that way.
        ASSERT_TRUE(testsupport::gui::showActive(&form));
    }
    QString field() const { return table.fieldByName("tipo")->asString(); }

    // Members are destroyed in reverse order, so the form and the combo it owns go before the data
    // source and table the combo is bound to.
    ClientDataSet table;
    DataSource source;
    QWidget form;
    TkxDbValueCombobox *combo = nullptr;
    QLineEdit *other = nullptr;
};

// Stepping the cursor re-reads the field. "9" is not among the values and null matches nothing, so
// both give index -1 and empty text. Reordering the values remaps the same stored "2" to the first
// item, A.
TEST_F(ValueCombo, ShowsTheItemOfTheStoredValue)
{
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    EXPECT_EQ(combo->currentIndex(), 1);
    table.next(); // 9 is no value
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_EQ(combo->currentIndex(), -1);
    table.next(); // null
    EXPECT_EQ(combo->currentText(), QString());
    table.first();
    combo->SetValues({"2", "1", "3"});
    EXPECT_EQ(combo->currentText(), QStringLiteral("A"));
}

TEST_F(ValueCombo, ChoosingAnItemWritesItsValue)
{
    // Each pass ends by storing "2" again and posting, so the second style starts from B just like
    // the first.
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(int(style));
        combo->SetStyle(style);
        table.first();
        combo->setFocus();
        // Down moves from B to C. It must both show C and put the table into Edit, before any
        // post.
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(table.state(), DataSetState::Edit);
        EXPECT_EQ(combo->currentText(), QStringLiteral("C"));
        table.post();
        EXPECT_EQ(field(), QStringLiteral("3"));
        table.edit();
        table.fieldByName("tipo")->setAsString("2");
        table.post();
    }
}

// In drop-down style, text that matches no item is written as the empty string when focus leaves.
// Cancel discards that edit before the second half.
TEST_F(ValueCombo, TypedTextOrAMissingValueSavesTheEmptyText)
{
    combo->SetStyle(csDropDown);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Z");
    EXPECT_EQ(table.state(), DataSetState::Edit);
    other->setFocus();
    EXPECT_EQ(field(), QString());
    table.cancel();

    // Values shorter than Items: the last item has no value to store.
    combo->SetStyle(csDropDownList);
    // With two values for three items, choosing C has no value at index 2, so the post stores
    // empty text.
    combo->SetValues({"1", "2"});
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("C"));
    table.post();
    EXPECT_EQ(field(), QString());
}

// Escape must undo the pending choice, so after the post the field still holds "2".
TEST_F(ValueCombo, EscapeRestoresAndAReadOnlyDataSetKeepsItsValue)
{
    combo->SetStyle(csDropDownList);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("C"));
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    table.post();
    EXPECT_EQ(field(), QStringLiteral("2"));

    // With the data set read-only, neither the key nor showPopup may open the list or start an
    // edit.
    table.setReadOnly(true);
    QTest::keyClick(combo, Qt::Key_Down);
    combo->showPopup();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    EXPECT_EQ(table.state(), DataSetState::Browse);
    // A choice made anyway (by code) is undone and never written.
    combo->setCurrentIndex(0);
    // The signal is emitted by hand to imitate a user choice reaching the combo's handler while
    // the data set cannot be edited.
    emit combo->activated(0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    EXPECT_EQ(field(), QStringLiteral("2"));
}

// The combo is moved into an OK/Cancel dialog to check that Esc is taken by the combo rather than
// closing the dialog with mrCancel.
TEST_F(ValueCombo, EscapeInADialogUndoesTheChoiceAndKeepsTheDialogOpen)
{
    TfrmDlgOkCancelHelp dialog;
    combo->setParent(&dialog);
    combo->move(10, 10);
    combo->SetStyle(csDropDownList);
    ASSERT_TRUE(testsupport::gui::showActive(&dialog));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), QStringLiteral("C"));

    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), int(ui::mrCancel));
    // A second Esc is the combo's too: the choice stays undone, the dialog open.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    table.post();
    EXPECT_EQ(field(), QStringLiteral("2"));
    // Reparenting back keeps the stack-allocated dialog from deleting the combo when it is
    // destroyed, since the fixture still points at it.
    combo->setParent(&form);
}

// Q_OBJECT gives this local class its own meta-object class name, TDBCtrlGrid. That name is the
// only thing setting it apart from a plain QWidget parent.
class TDBCtrlGrid : public QWidget
{
    Q_OBJECT
};

TEST(ValueComboStyles, SimpleCannotSitInAReplicatingGrid)
{
    TDBCtrlGrid grid;
    TkxDbValueCombobox combo(&grid);
    try {
        combo.SetStyle(csSimple);
        ADD_FAILURE() << "no error";
    } catch (const DataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Control cannot be used in a DBCtrlGrid"));
    }
    // Without a parent, csSimple is accepted and makes the combo editable.
    TkxDbValueCombobox free;
    EXPECT_NO_THROW(free.SetStyle(csSimple));
    EXPECT_TRUE(free.isEditable());
}

} // namespace

#include "tst_valuecombo.moc"
