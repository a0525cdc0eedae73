// ctest-labels: gui
// The grid's keyboard and editing, driven by key events on a grid over a
// client data set: opening and closing the editor, writing the typed text,
// appending, inserting and deleting records, cancelling an untouched new
// record, Escape, Tab, check boxes and a value the field refuses.

#include "GridFixture.h"

#include "lib/core/uValidador.h"
#include "src/controls/KeyPreview.h"
#include "src/grid/XDBGridErrors.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <functional>

#include <QLineEdit>
#include <QWheelEvent>

using namespace gridtest;

namespace {

// A GridWindow with the form's columns, bound to the fixture's source and focused, so that the
// key() and type() calls of each test go to a grid that already shows records; six records unless
// a test asks for another count.
struct EditGrid : GridWindow
{
    // Columns are added before SetDataSource, and focus() comes last, after the grid is bound.
    explicit EditGrid(int rows = 6)
        : GridWindow(rows)
    {
        addFormColumns(*grid);
        grid->SetDataSource(&source);
        focus();
    }
    // Makes a data column current (0-based, in Columns order).
    void goTo(int dataCol, int recNo)
    {
        // recNo counts from 1: with four records, goTo(..., 4) is the last one, which the append
        // test relies on. The data column goes through DataToRawColumn because the grid's own
        // columns count the leading fixed column as well; data column 1 (placa) is raw column 2,
        // as the mouse tests' clicks at raw column 2 show.
        dataSet.setRecNo(recNo);
        grid->GoToColumn(grid->DataToRawColumn(dataCol), 0);
    }
    // Reads the field of whatever record is current, so a test can compare values before and after
    // moving.
    QString text(const char *name) { return field(name)->asString(); }
};

// Data column indices in Columns order; the Tab and arrow tests also use columns 0 and 4 by
// number.
constexpr int kPlaca = 1;
constexpr int kProprietario = 2;
constexpr int kTara = 3;
constexpr int kAtivo = 5;

} // namespace

TEST(GridKeys, F2EnterAndTypingOpenTheEditorAndEnterWritesTheText)
{
    EditGrid w;
    w.goTo(kPlaca, 2);
    const QString before = w.text("placa");

    // F2 only shows the editor with the field's current text; the data set stays in Browse until
    // something is typed.
    w.key(Qt::Key_F2);
    ASSERT_TRUE(w.editorShown());
    EXPECT_EQ(w.editor()->text(), before);
    EXPECT_EQ(QApplication::focusWidget(), w.editor()) << "the editor takes the focus";
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse) << "showing is not editing";

    // Return toggles the editor: the first closes it and gives the focus back to the grid, the
    // second opens it again.
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.editorShown()) << "Enter closes an open editor";
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.editorShown()) << "and opens a closed one";
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.editorShown());

    // A typed character opens the editor and replaces the text.
    w.type(QStringLiteral("QWE1A23"));
    ASSERT_TRUE(w.editorShown());
    EXPECT_EQ(w.editor()->text(), QStringLiteral("QWE1A23"));
    screenshot(w.window, QStringLiteral("grid-editing"));
    // The first typed character puts the record in Edit, but the field keeps its old value until
    // Enter writes the editor's text.
    EXPECT_EQ(w.dataSet.state(), DataSetState::Edit);
    EXPECT_EQ(w.text("placa"), before) << "the field takes the text on Enter";
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(w.text("placa"), QStringLiteral("QWE1A23"));
    // Down moves to record 3, which posts record 2; going back to record 2 confirms that the
    // posted value stayed.
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse) << "leaving the record posts it";
    w.dataSet.setRecNo(2);
    EXPECT_EQ(w.text("placa"), QStringLiteral("QWE1A23"));
}

TEST(GridKeys, TheEditorTakesOnlyWhatTheFieldTakes)
{
    EditGrid w;
    // An integer column refuses letters; the text limit is the field's size.
    w.goTo(kTara, 1);
    // The x is dropped as it is typed, so "12x3" becomes "123".
    w.type(QStringLiteral("12x3"));
    ASSERT_TRUE(w.editorShown());
    EXPECT_EQ(w.editor()->text(), QStringLiteral("123"));
    // Delete, which some platforms send with the DEL character, is no typing.
    w.key(Qt::Key_Home);
    // The event is built by hand so that it carries the DEL character as its text. After Home the
    // cursor is before the 1, so Delete turns "123" into "23".
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(w.editor(), &del);
    EXPECT_EQ(w.editor()->text(), QStringLiteral("23"));
    // The first Escape drops the cell's text, the second cancels the record's edit (see the Escape
    // test), so the next part starts in Browse.
    w.key(Qt::Key_Escape);
    w.key(Qt::Key_Escape);

    w.goTo(kPlaca, 1);
    // Ten letters are typed, and only the first eight fit the field's size.
    w.type(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(w.editor()->text(), QStringLiteral("ABCDEFGH")) << "placa has 8 characters";
    w.key(Qt::Key_Escape);
    w.key(Qt::Key_Escape);

    // A column marked ReadOnly shows its text but never accepts an edit.
    w.grid->Columns().Items(kProprietario)->SetReadOnly(true);
    w.goTo(kProprietario, 1);
    const QString owner = w.text("proprietario");
    w.type(QStringLiteral("xyz"));
    // Either no editor opens or the one that opens still shows the owner; the typed "xyz" must not
    // show up in either case.
    EXPECT_EQ(w.editorShown() ? w.editor()->text() : owner, owner);
    // Delete and Backspace must not start an edit on the read-only column either.
    w.key(Qt::Key_Delete);
    w.key(Qt::Key_Backspace);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
    EXPECT_EQ(w.text("proprietario"), owner);

    // A read-only grid accepts nothing either.
    w.key(Qt::Key_Escape);
    // This time no column is read-only; the whole grid is set read-only instead.
    w.grid->SetReadOnly(true);
    w.goTo(kPlaca, 1);
    w.type(QStringLiteral("Z"));
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
}

// Whatever makes a cell read-only (its column, its field, the data set or
// the grid), the cell opens no editor: none that shows a mask's blanks as
// if waiting for the plate, none that swallows the keys.
TEST(GridKeys, AReadOnlyCellOpensNoEditor)
{
    // One row for each place a read-only flag can live, each applied to a fresh grid in the loop
    // below.
    const struct
    {
        const char *name;
        std::function<void(EditGrid &)> readOnly;
    } cases[] = {
        {"column",
         [](EditGrid &w) {
             w.grid->Columns().Items(kPlaca)->SetReadOnly(true);
         }},
        {"field",
         [](EditGrid &w) {
             w.field("placa")->setReadOnly(true);
         }},
        {"data set",
         [](EditGrid &w) {
             w.dataSet.setReadOnly(true);
         }},
        {"grid",
         [](EditGrid &w) {
             w.grid->SetReadOnly(true);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditGrid w;
        // A mask is set so that an editor, if one opened, would show the mask's blanks; the case
        // checks that none opens at all.
        w.field("placa")->setEditMask(QStringLiteral(">LLL0A00;1;_"));
        c.readOnly(w);
        w.goTo(kPlaca, 2);
        const QString before = w.text("placa");
        w.key(Qt::Key_F2);
        EXPECT_FALSE(w.editorShown()) << "F2";
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.editorShown()) << "Enter";
        // A click on the current cell would open the editor on a writable grid (see the mouse
        // tests).
        w.click(w.grid->Col(), w.grid->Row());
        EXPECT_FALSE(w.editorShown()) << "a click on the current cell";
        w.type(QStringLiteral("XYZ1234"));
        EXPECT_FALSE(w.editorShown()) << "typing";
        // The keys typed must stay with the grid: no hidden editor may take the focus.
        EXPECT_EQ(QApplication::focusWidget(), w.grid) << "the keys stay with the grid";
        EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
        EXPECT_EQ(w.text("placa"), before);
    }
}

// A read-only cell whose column has a button keeps it: the editor shows the
// value as it is, read-only and without a mask's blanks, and the button
// (or Ctrl+Enter) still runs what fills the cell.
TEST(GridKeys, AReadOnlyCellWithAButtonKeepsTheButtonOnly)
{
    EditGrid w;
    w.field("placa")->setEditMask(QStringLiteral(">LLL0A00;1;_"));
    TXColumn *placa = w.grid->Columns().Items(kPlaca);
    placa->SetReadOnly(true);
    // The ellipsis button is what keeps this read-only cell editable enough to show an editor.
    placa->SetButtonStyle(cbsEllipsis);
    int clicks = 0;
    // Counts the button's clicks; Ctrl+Enter must raise this once.
    w.grid->OnEditButtonClick = [&](TXCustomDBGrid *) {
        ++clicks;
    };
    w.goTo(kPlaca, 2);
    const QString before = w.text("placa");
    // Unlike the plain read-only cases, F2 does open an editor here, but a read-only one with no
    // input mask.
    w.key(Qt::Key_F2);
    ASSERT_TRUE(w.editorShown());
    EXPECT_TRUE(w.editor()->isReadOnly());
    EXPECT_EQ(w.editor()->inputMask(), QString());
    EXPECT_EQ(w.editor()->text(), before);
    // A typed letter changes neither the editor's text nor the record's state.
    w.type(QStringLiteral("Q"));
    EXPECT_EQ(w.editor()->text(), before);
    w.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);

    // The same column writable again shows its mask for typing.
    w.key(Qt::Key_Escape);
    // Moving to another column and back, then F2, opens the editor again on the now writable cell,
    // and it must now carry the field's mask.
    placa->SetReadOnly(false);
    w.goTo(kProprietario, 2);
    w.goTo(kPlaca, 2);
    w.key(Qt::Key_F2);
    ASSERT_TRUE(w.editorShown());
    EXPECT_FALSE(w.editor()->isReadOnly());
    EXPECT_FALSE(w.editor()->inputMask().isEmpty());
}

TEST(GridKeys, DownOnTheLastRecordAppendsAndUpCancelsTheUntouchedRecord)
{
    // Four records, so record 4 is the last one and row(4) is the fifth data row, where the
    // appended record goes.
    EditGrid w(4);
    w.goTo(kPlaca, 4);
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Insert) << "a new record after the last";
    EXPECT_EQ(w.grid->Row(), w.row(4)) << "shown in its own row";
    // A second Down on the untouched new record appends nothing more.
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Insert) << "no second record while untouched";
    // Up cancels the untouched record: the count goes back to 4 and record 4 is current again.
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
    EXPECT_EQ(w.dataSet.recordCount(), 4);
    EXPECT_EQ(w.dataSet.recNo(), 4);

    // A touched record is kept: typing and Down post it and append the next.
    w.key(Qt::Key_Down);
    w.type(QStringLiteral("NEW1"));
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.dataSet.recordCount(), 5);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Insert);
    // Escape cancels only the second, untouched record; the posted one remains, so there are still
    // five.
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.dataSet.recordCount(), 5);

    // Without inserts, Down on the last record does nothing.
    w.grid->SetOptions(w.grid->Options() | TXDBGridOptions{dgAllowInsertOff});
    // last() puts the current record back on the fifth one before Down is tried.
    w.dataSet.last();
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
    EXPECT_EQ(w.dataSet.recordCount(), 5);
}

TEST(GridKeys, AnUntouchedNewRecordIsCancelledByEachOfItsTriggers)
{
    struct Case
    {
        const char *name;
        std::function<void(EditGrid &)> trigger;
    };
    // Each trigger leaves an untouched inserted record; each one must cancel it and bring the
    // count back to six.
    const Case cases[] = {
        {"Up",
         [](EditGrid &w) {
             w.key(Qt::Key_Up);
         }},
        {"Down",
         [](EditGrid &w) {
             w.key(Qt::Key_Down);
         }},
        {"Escape",
         [](EditGrid &w) {
             w.key(Qt::Key_Escape);
         }},
        {"wheel",
         [](EditGrid &w) {
             w.wheel(-1);
         }},
        {"click on another row",
         [](EditGrid &w) {
             // Raw column 2 on the first data row is another row than the inserted one at row(2).
             w.click(2, w.row(0));
         }},
        {"focus leaves the grid",
         [](EditGrid &w) {
             w.focusElsewhere();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditGrid w(6);
        w.goTo(kPlaca, 3);
        // Insert at record 3 places the new record in the current row, row(2), counting data rows
        // from 0.
        w.key(Qt::Key_Insert);
        ASSERT_EQ(w.dataSet.state(), DataSetState::Insert);
        ASSERT_EQ(w.grid->Row(), w.row(2)) << "the new record takes the current row";
        c.trigger(w);
        EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
        EXPECT_EQ(w.dataSet.recordCount(), 6);
    }
    // A touched record survives the same wheel: it is posted first.
    EditGrid w(6);
    w.goTo(kPlaca, 3);
    w.key(Qt::Key_Insert);
    w.type(QStringLiteral("KEEP1"));
    w.key(Qt::Key_Return);
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recordCount(), 7);
}

TEST(GridKeys, EscapeDiscardsTheCellFirstAndThenTheRecord)
{
    EditGrid w;
    w.goTo(kPlaca, 2);
    const QString plate = w.text("placa");
    const QString owner = w.text("proprietario");
    w.type(QStringLiteral("AAA1111"));
    // Tab writes the plate into the record, which stays in Edit, and the owner's text is then
    // typed into a new cell editor.
    w.key(Qt::Key_Tab); // writes the plate, goes to the owner
    EXPECT_EQ(w.text("placa"), QStringLiteral("AAA1111"));
    w.type(QStringLiteral("Outro dono"));

    // The first Escape drops only the owner's text in the editor; the record's edit, with the new
    // plate, goes on.
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(w.dataSet.state(), DataSetState::Edit) << "the record's edit goes on";
    EXPECT_EQ(w.text("proprietario"), owner) << "the cell's text is dropped";
    EXPECT_EQ(w.text("placa"), QStringLiteral("AAA1111"));

    // The second Escape cancels the whole record, so the plate goes back to its value before the
    // edit.
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
    EXPECT_EQ(w.text("placa"), plate) << "the second Escape drops the record's edit";
}

TEST(GridKeys, InsertAddsARecordAtTheCurrentRow)
{
    EditGrid w(5);
    w.goTo(kPlaca, 3);
    // Insert at record 3, then typing and Up, which leaves the touched record and posts it: six
    // records.
    w.key(Qt::Key_Insert);
    w.type(QStringLiteral("INS0001"));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.dataSet.recordCount(), 6);
    // The new record took position 3, so the old third record is now the fourth.
    w.dataSet.setRecNo(3);
    EXPECT_EQ(w.text("placa"), QStringLiteral("INS0001")) << "inserted before the old third";

    // With inserting off, Insert leaves the data set in Browse.
    w.grid->SetOptions(w.grid->Options() | TXDBGridOptions{dgAllowInsertOff});
    w.key(Qt::Key_Insert);
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
}

TEST(GridKeys, CtrlDeleteDeletesAfterTheConfirmation)
{
    struct Case
    {
        const char *name;
        TXDBGridOptions add;
        TXDBGridOptions remove;
        int selected; // rows selected before the key (multi-selection on)
        // answers is the reply queued for the single message box; with -1 no box may be asked at
        // all.
        int answers;  // -1: not asked; 0 Cancel; 1 OK
        const char *question;
        int remaining;
    };
    // Six records each time: a confirmed delete leaves 5, two selected rows leave 4, a refusal or
    // deleting off leaves 6, and without dgConfirmDelete the record goes with no question.
    const Case cases[] = {
        {"confirmed", {}, {}, 0, 1, "Delete record?", 5},
        {"refused", {}, {}, 0, 0, "Delete record?", 6},
        {"two selected", {dgMultiSelect}, {}, 2, 1, "Delete all selected records?", 4},
        {"one selected", {dgMultiSelect}, {}, 1, 1, "Delete record?", 5},
        {"no confirmation", {}, {dgConfirmDelete}, 0, -1, "", 5},
        {"deleting off", {dgAllowDeleteOff}, {}, 0, -1, "", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scope scripts the message box answers, and it is made before the grid so that the
        // queued answer is there when Ctrl+Delete asks.
        testsupport::ScriptedUserInterfaceScope ui;
        if (c.answers >= 0)
            ui->queueMessageBoxAnswer(c.answers == 1 ? ui::mrOk : ui::mrCancel);
        EditGrid w(6);
        // The case's flags are added and then removed, so "no confirmation" clears dgConfirmDelete
        // from the default options.
        w.grid->SetOptions((w.grid->Options() | c.add) - c.remove);
        for (int i = 0; i < c.selected; ++i) {
            // Selects records 2 and then 4 (2 + 2 * i); with one selection only record 2 is
            // marked.
            w.dataSet.setRecNo(2 + 2 * i);
            w.grid->SelectedRows().SetCurrentRowSelected(true);
        }
        // The current record is 3, which is not among the selected ones; with selections the count
        // still drops by the number selected.
        w.dataSet.setRecNo(3);
        w.key(Qt::Key_Delete, Qt::ControlModifier);
        // The question must come as a message box with OK and Cancel, not through the confirmation
        // call.
        EXPECT_TRUE(ui->confirmations().isEmpty());
        if (c.answers < 0) {
            EXPECT_TRUE(ui->messageBoxes().isEmpty());
        } else {
            ASSERT_EQ(ui->messageBoxes().size(), 1);
            const testsupport::AskedMessageBox &box = ui->messageBoxes()[0];
            EXPECT_EQ(box.text, QString::fromLatin1(c.question));
            EXPECT_EQ(box.caption, QStringLiteral("Confirm"));
            EXPECT_EQ(box.buttons, ui::MessageButtons::OkCancel);
            EXPECT_EQ(box.icon, ui::MessageIcon::Question);
        }
        EXPECT_EQ(w.dataSet.recordCount(), c.remaining);
    }
}

TEST(GridKeys, TabMovesAcrossTheColumnsAndWrapsToTheNextRecord)
{
    EditGrid w(4);
    TXCustomDBGrid &g = *w.grid;
    // One fixed data column (data column 0), which Tab skips when it wraps to the next record.
    g.SetFixedCols(1);
    g.Columns().Items(kTara)->SetReadOnly(true);
    w.goTo(kPlaca, 2);
    // From placa (1): Tab goes to 2, then to 4, past the read-only column 3, then to 5, and next
    // to record 3 at column 1; Shift+Tab goes back to record 2 at column 5.
    w.key(Qt::Key_Tab);
    EXPECT_EQ(g.GetSelectedIndex(), kProprietario);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(g.GetSelectedIndex(), 4) << "the read-only column has no tab stop";
    w.key(Qt::Key_Tab);
    EXPECT_EQ(g.GetSelectedIndex(), kAtivo);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.dataSet.recNo(), 3) << "past the last column comes the next record";
    EXPECT_EQ(g.GetSelectedIndex(), kPlaca) << "at its first column that is not frozen";
    w.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(w.dataSet.recNo(), 2);
    EXPECT_EQ(g.GetSelectedIndex(), kAtivo);

    // Tab in the editor writes the cell and moves on.
    w.goTo(kPlaca, 1);
    // Typing opens the editor; Tab writes its text into the field before it moves to the owner
    // column.
    w.type(QStringLiteral("TAB0001"));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.text("placa"), QStringLiteral("TAB0001"));
    EXPECT_EQ(g.GetSelectedIndex(), kProprietario);
}

TEST(GridKeys, ArrowsHomeEndAndRightToLeft)
{
    // Thirty records, more than one page, so PageDown and Ctrl+End have room to move.
    EditGrid w(30);
    TXCustomDBGrid &g = *w.grid;
    w.goTo(kPlaca, 5);
    w.key(Qt::Key_Right);
    EXPECT_EQ(g.GetSelectedIndex(), kProprietario);
    w.key(Qt::Key_End);
    EXPECT_EQ(g.GetSelectedIndex(), kAtivo);
    w.key(Qt::Key_Home);
    EXPECT_EQ(g.GetSelectedIndex(), 0);
    // PageDown moves by as many records as the grid shows data rows, from 5 to 5 +
    // VisibleDataRows().
    w.key(Qt::Key_PageDown);
    EXPECT_EQ(w.dataSet.recNo(), 5 + g.VisibleDataRows());
    w.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.dataSet.recNo(), 30);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.dataSet.recNo(), 1);
    // After Ctrl+Home the first visible row is record 1, so the last visible row is the record
    // numbered by the link's buffered recordCount().
    w.key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w.dataSet.recNo(), g.DataLink().recordCount()) << "the last visible row";
    w.key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedIndex(), kAtivo);

    // Right to left turns the arrows around: Left now goes from placa to the owner column.
    g.SetBiDiMode(bdRightToLeft);
    w.goTo(kPlaca, 1);
    w.key(Qt::Key_Left);
    EXPECT_EQ(g.GetSelectedIndex(), kProprietario) << "Left goes on to the next column";
}

TEST(GridKeys, CheckBoxColumnsToggleWithSpaceAndOpenNoEditor)
{
    EditGrid w(4);
    TXColumn *active = w.grid->Columns().Items(kAtivo);
    active->SetCheckBox(true);
    // The values are given as "T;F"; record 1 starts at T, and each toggle flips the field between
    // T and F.
    active->SetCheckBoxValues(QStringLiteral("T;F"));
    w.goTo(kAtivo, 1);
    ASSERT_EQ(w.text("ativo"), QStringLiteral("T"));
    // A check box column opens no editor on F2.
    w.key(Qt::Key_F2);
    EXPECT_FALSE(w.editorShown());
    // Space flips T to F and Return flips it back to T, with no editor shown in between.
    w.key(Qt::Key_Space);
    EXPECT_EQ(w.text("ativo"), QStringLiteral("F"));
    EXPECT_FALSE(w.editorShown());
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.text("ativo"), QStringLiteral("T")) << "Enter toggles too";

    // A custom toggle leaves the box to the application.
    active->SetCheckBoxToggle(ctCustomToggle);
    w.key(Qt::Key_Space);
    EXPECT_EQ(w.text("ativo"), QStringLiteral("T"));
}

TEST(GridKeys, ARefusedValueKeepsTheEditorWithTheTypedTextAndTheFocus)
{
    struct Case
    {
        const char *name;
        std::function<void(EditGrid &)> leave;
    };
    // Each way of leaving the cell must run the field's check and be stopped by it.
    const Case cases[] = {
        {"Enter",
         [](EditGrid &w) {
             w.key(Qt::Key_Return);
         }},
        {"Down",
         [](EditGrid &w) {
             w.key(Qt::Key_Down);
         }},
        {"Tab",
         [](EditGrid &w) {
             w.key(Qt::Key_Tab);
         }},
        {"click on another row",
         [](EditGrid &w) {
             w.click(2, w.row(3));
         }},
        {"focus leaves the grid",
         [](EditGrid &w) {
             w.focusElsewhere();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedUserInterfaceScope ui;
        EditGrid w;
        // The field's check refuses values outside 0 to 999, raising the error whose text the test
        // expects.
        w.field("tara")->onValidate = [](Field &f) {
            TValidadorCamposMDFe::ValidarFaixa999(
                TCampoValidado::DoValor(f.displayName(), f.value()));
        };
        w.goTo(kTara, 2);
        // 5000 lies outside the range, so every leave below must fail with exactly one error
        // message.
        w.type(QStringLiteral("5000"));
        c.leave(w);

        ASSERT_EQ(ui->messages().size(), 1);
        EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(ui->messages()[0].text, QStringLiteral("Informe um valor entre 0 e 999"));
        // After the refusal the editor stays open with the typed 5000 and the focus, on record 2
        // and the tara column.
        ASSERT_TRUE(w.editorShown());
        EXPECT_EQ(w.editor()->text(), QStringLiteral("5000"));
        EXPECT_EQ(QApplication::focusWidget(), w.editor());
        EXPECT_EQ(w.dataSet.recNo(), 2) << "the record stays";
        EXPECT_EQ(w.grid->GetSelectedIndex(), kTara);

        // Corrected, the same key goes through.
        w.editor()->selectAll();
        w.type(QStringLiteral("500"));
        w.key(Qt::Key_Return);
        EXPECT_EQ(w.field("tara")->asInteger(), 500);
        EXPECT_EQ(ui->messages().size(), 1);
    }
}

TEST(GridKeys, AFormsKeyPreviewTakesTheCellEditorForTheGrid)
{
    EditGrid w;
    ui::KeyPreview preview(&w.window);
    // The Tab/Enter setting is turned on for this test only.
    ui::KeyPreview::setTabEnterSetting([] { return true; });
    struct Restore
    {
        // The destructor clears the setting at the end of the test, also when an assertion returns
        // early, so that later tests do not see it.
        ~Restore() { ui::KeyPreview::setTabEnterSetting({}); }
    } restore;
    QList<QWidget *> seenDown;
    QList<QWidget *> seenPress;
    // The dialogs' rule: Enter moves on unless the focused control keeps it.
    preview.onKeyDown = [&](QWidget *focused, int &key, Qt::KeyboardModifiers) {
        seenDown.append(focused);
        if (ui::KeyPreview::isEnterKey(key) && ui::KeyPreview::moveFocusOnEnter(focused))
            key = 0;
    };
    preview.onKeyPress = [&](QWidget *focused, QChar &) { seenPress.append(focused); };
    // A second control at the bottom of the window, where Enter could have moved the focus if the
    // grid did not keep it.
    auto *next = new QLineEdit(&w.window);
    next->setGeometry(0, w.window.height() - 20, 80, 20);
    next->show();
    w.goTo(kPlaca, 2);

    w.type(QStringLiteral("XYZ"));
    ASSERT_TRUE(w.editorShown());
    ASSERT_EQ(QApplication::focusWidget(), w.editor());
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.editorShown()) << "Enter reached the grid";
    EXPECT_EQ(w.text("placa"), QStringLiteral("XYZ"));
    EXPECT_EQ(QApplication::focusWidget(), w.grid) << "the focus stays in the grid";
    // Three typed letters and Return make four key downs and four key presses, and each one names
    // the grid, not its cell editor.
    ASSERT_EQ(seenDown.size(), 4);
    ASSERT_EQ(seenPress.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seenDown[i], w.grid);
        EXPECT_EQ(seenPress[i], w.grid);
    }
    // Any other control is itself.
    next->setFocus();
    // Lets the focus change reach the line edit before the key is sent.
    QApplication::processEvents();
    w.key(Qt::Key_A);
    EXPECT_EQ(seenDown.last(), next);
}
