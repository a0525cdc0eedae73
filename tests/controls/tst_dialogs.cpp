// ctest-labels: gui
// The dialog bases, the keyboard conventions of the key preview and the
// general message box.

#include "src/controls/fmDlgGeneric.h"
#include "src/controls/fmDlgOkCancelHelp.h"
#include "src/controls/fmDlgOkCancelHelpApp.h"

#include "lib/core/kxFunc.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalRunner.h"
#include "lib/core/ui/QtUserInterface.h"
#include "platform/os/Executable.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;

namespace {

// A dialog with two edits, a memo and a grid, in this tab order.
class FormDialog : public TfrmDlgOkCancelHelp
{
public:
    // The widgets are created in the order the tests tab through them, since Qt builds the default
    // focus chain from sibling creation order: first, second, memo, grid, after the buttons the
    // base already made.
    FormDialog()
    {
        first = new QLineEdit(this);
        first->setGeometry(10, 10, 100, 20);
        second = new QLineEdit(this);
        second->setGeometry(10, 40, 100, 20);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(10, 70, 200, 60);
        grid = new QTableView(this);
        grid->setGeometry(220, 10, 190, 120);
        // Two rows and two columns, so that model.index(0, 0) is a valid cell for the grid test to
        // select.
        model.setRowCount(2);
        model.setColumnCount(2);
        grid->setModel(&model);
    }
    QLineEdit *first;
    QLineEdit *second;
    QPlainTextEdit *memo;
    QTableView *grid;
    // The grid only borrows this model through setModel; the model is a plain member, not a child
    // widget.
    QStandardItemModel model;
};

// Holds the Enter-as-Tab setting for one scope, so that no test leaks its choice into the next.
class TabEnterSetting
{
public:
    explicit TabEnterSetting(bool on)
    {
        // The lambda captures the flag by value, so the callback keeps answering the same way
        // after the constructor returns.
        ui::KeyPreview::setTabEnterSetting([on] { return on; });
    }
    // Installs an empty function, which removes the callback this object set.
    ~TabEnterSetting() { ui::KeyPreview::setTabEnterSetting({}); }
};

// Runs the same dialog once with the setting on and once off. Return moves focus from an edit only
// when it is on, while a memo and a grid keep Return for themselves either way.
TEST(EnterAsTab, MovesFocusOnlyWithTheSettingAndNotInMemosOrGrids)
{
    ModalDriverScope driver;
    for (bool setting : {true, false}) {
        SCOPED_TRACE(setting);
        // Declared before the dialog in the loop body, so the setting is destroyed after the
        // dialog and stays in force for its whole modal run.
        TabEnterSetting tabEnter(setting);
        FormDialog dialog;
        driver->queue([&](QDialog &) {
            dialog.first->setFocus();
            QTest::keyClick(dialog.first, Qt::Key_Return);
            EXPECT_EQ(dialog.second->hasFocus(), setting);
            EXPECT_EQ(dialog.first->hasFocus(), !setting);

            // Any modifier qualifies.
            dialog.first->setFocus();
            // The keypad Enter key with Shift must behave like plain Return, so both keys and any
            // modifier other than Ctrl take the same path.
            QTest::keyClick(dialog.first, Qt::Key_Enter, Qt::ShiftModifier);
            EXPECT_EQ(dialog.second->hasFocus(), setting);

            dialog.memo->setFocus();
            QTest::keyClicks(dialog.memo, QStringLiteral("a"));
            QTest::keyClick(dialog.memo, Qt::Key_Return);
            QTest::keyClicks(dialog.memo, QStringLiteral("b"));
            EXPECT_TRUE(dialog.memo->hasFocus());
            // The text "a\nb" shows that Return became a line break in the memo instead of moving
            // focus.
            EXPECT_EQ(dialog.memo->toPlainText(), QStringLiteral("a\nb"));

            dialog.grid->setFocus();
            dialog.grid->setCurrentIndex(dialog.model.index(0, 0));
            QTest::keyClick(dialog.grid, Qt::Key_Return);
            // Return on a selected cell may open an editor inside the view, so focus on any
            // descendant of the grid also counts as staying.
            EXPECT_TRUE(dialog.grid->hasFocus() || dialog.grid->isAncestorOf(QApplication::focusWidget()));
        });
        dialog.ShowModal();
    }
}

// With second disabled, Return from first must land on memo. From the Help button, the last
// control in the chain, focusNext must wrap to first.
TEST(EnterAsTab, FocusSkipsDisabledAndHiddenControlsAndWraps)
{
    TabEnterSetting tabEnter(true);
    ModalDriverScope driver;
    FormDialog dialog;
    dialog.second->setEnabled(false);
    driver->queue([&](QDialog &) {
        dialog.first->setFocus();
        QTest::keyClick(dialog.first, Qt::Key_Return);
        EXPECT_TRUE(dialog.memo->hasFocus());
        // focusNext reports true when it moved focus.
        EXPECT_TRUE(ui::KeyPreview::focusNext(dialog.btnAjuda));
        EXPECT_TRUE(dialog.first->hasFocus());
    });
    dialog.ShowModal();
}

TEST(OkCancelDialog, CtrlEnterClicksOk)
{
    // The setting is off so that plain Return moves nothing, and the only effect left to observe
    // is the Ctrl shortcut.
    TabEnterSetting tabEnter(false);
    ModalDriverScope driver;
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        FormDialog dialog;
        driver->queue([&](QDialog &) {
            dialog.first->setFocus();
            QTest::keyClick(dialog.first, Qt::Key_Return, mods);
        });
        // Both Ctrl+Return and Ctrl+Shift+Return must end the modal run with mrOk.
        EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
    }
    // Enter alone does not, nor does Ctrl+Enter on a disabled Ok.
    FormDialog dialog;
    // With Ok disabled, neither Return nor Ctrl+Return may close the dialog: it is still visible
    // after both keys, and the run ends with mrCancel.
    dialog.btnOk->setEnabled(false);
    driver->queue([&](QDialog &) {
        dialog.first->setFocus();
        QTest::keyClick(dialog.first, Qt::Key_Return);
        QTest::keyClick(dialog.first, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
}

// Escape on the Ok/Cancel dialog ends it with mrCancel. A generic dialog ignores Escape, so the
// callback has to close it itself, and that close also yields mrCancel.
TEST(OkCancelDialog, EscapeCancelsButNotAGenericDialog)
{
    ModalDriverScope driver;
    FormDialog dialog;
    driver->queue([&](QDialog &) {
        dialog.first->setFocus();
        QTest::keyClick(dialog.first, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
    // The driver records each modal run, and the last record must carry the same result that
    // ShowModal returned.
    EXPECT_EQ(driver->shown().last().result, ui::mrCancel);

    TfrmDlgGeneric generic;
    // Parented to the dialog, so the edit is deleted along with it.
    auto *edit = new QLineEdit(&generic);
    driver->queue([&](QDialog &) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(generic.isVisible());
        generic.close();
    });
    EXPECT_EQ(generic.ShowModal(), ui::mrCancel);
}

// Buttons are 75x25, with a 6-pixel step between them and an 8-pixel margin at the bottom right.
// QRect::right() is x + width - 1, hence the extra 1: in a 500-wide dialog the Help button ends at
// pixel 491, leaving columns 492 to 499 free.
TEST(OkCancelDialog, ButtonsSitAtTheBottomRight)
{
    TfrmDlgOkCancelHelp dialog;
    dialog.resize(500, 300);
    dialog.show();
    for (TkxButton *b : {dialog.btnOk, dialog.btnCancela, dialog.btnAjuda})
        EXPECT_EQ(b->size(), QSize(75, 25));
    EXPECT_EQ(dialog.btnCancela->x() - dialog.btnOk->geometry().right(), 6);
    EXPECT_EQ(dialog.btnAjuda->x() - dialog.btnCancela->geometry().right(), 6);
    EXPECT_EQ(dialog.btnAjuda->geometry().bottom(), 300 - 8 - 1);
    EXPECT_EQ(dialog.btnAjuda->geometry().right(), 500 - 8 - 1);
    EXPECT_EQ(dialog.btnOk->ModalResult(), ui::mrOk);
    EXPECT_TRUE(dialog.btnCancela->Cancel());
    EXPECT_EQ(dialog.btnCancela->Caption(), QStringLiteral("Cancela"));
    EXPECT_EQ(dialog.btnAjuda->Caption(), QStringLiteral("Ajuda"));
}

// Counts how many times FormCreate runs, to prove that the banner is filled exactly once.
class CountingDialog : public TfrmDlgOkCancelHelpApp
{
public:
    int created = 0;

protected:
    void FormCreate() override
    {
        // The base runs first, so the banner is already filled when the count goes up.
        TfrmDlgOkCancelHelpApp::FormCreate();
        ++created;
    }
};

TEST(BannerDialog, IsFilledAfterConstructionOnce)
{
    EXPECT_EQ(BannerProductText(QStringLiteral("3.0.0.1")), QStringLiteral("Pradelo    3.0.0.1"));
    const QString expected
        = BannerProductText(GetFileVersionText(platform::os::executablePath()));

    // Create fills the dialog at construction, so the count is already 1 and the label already
    // holds the banner text.
    auto made = TfrmDlgGeneric::Create<CountingDialog>();
    EXPECT_EQ(made->created, 1);
    EXPECT_EQ(made->lblProductName->Caption(), expected);

    ModalDriverScope driver;
    CountingDialog shown;
    // A dialog built directly has not run FormCreate yet: the label is empty until the first
    // ShowModal.
    EXPECT_TRUE(shown.lblProductName->Caption().isEmpty());
    shown.setWindowTitle(QStringLiteral("Listagem dos MDFe's não encerrados"));
    driver->queue([&](QDialog &) {
        EXPECT_EQ(shown.lblProductName->Caption(), expected);
        // The banner shape spans the whole dialog width at the top and is 42 pixels high.
        EXPECT_EQ(shown.shpMain->geometry(), QRect(0, 0, shown.width(), 42));
        testsupport::gui::saveScreenshot(&shown, QStringLiteral("fmDlgOkCancelHelpApp"));
    });
    shown.ShowModal();
    // A second ShowModal must not run FormCreate again, as the count of 1 below proves.
    shown.ShowModal();
    EXPECT_EQ(shown.created, 1);
}

// A shortcut fires only when the modifiers match exactly, so any extra Shift or Alt skips it. Keys
// that match no shortcut still reach the focused edit.
TEST(KeyPreviewShortcuts, MatchModifiersExactly)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    ui::KeyPreview preview(&window);
    QStringList ran;
    preview.addShortcut(Qt::Key_G, Qt::ControlModifier, [&] { ran << "ctrl+g"; });
    preview.addShortcut(Qt::Key_F9, Qt::NoModifier, [&] { ran << "f9"; });
    ASSERT_TRUE(testsupport::gui::showActive(&window));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_F9);
    QTest::keyClick(edit, Qt::Key_F9, Qt::ShiftModifier);
    // Of the five clicks, only Ctrl+G and plain F9 may run a shortcut.
    EXPECT_EQ(ran, (QStringList{"ctrl+g", "f9"}));
    edit->clear();
    QTest::keyClick(edit, Qt::Key_G);
    EXPECT_EQ(edit->text(), QStringLiteral("g"));
}

// onKeyDown swallows a key when it sets the key to 0, and onKeyPress replaces the typed character.
// For "ax" plus ç, the x is dropped and the rest is upper-cased, giving "AÇ".
TEST(KeyPreviewHandlers, SwallowOrReplaceKeys)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    ui::KeyPreview preview(&window);
    preview.onKeyDown = [](QWidget *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_X)
            key = 0;
    };
    preview.onKeyPress = [](QWidget *, QChar &key) { key = key.toUpper(); };
    ASSERT_TRUE(testsupport::gui::showActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ax"));
    // The text "ç" is sent explicitly, so that the press handler sees a non-ASCII character to
    // upper-case.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Ccedilla, QStringLiteral("ç"), Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("AÇ"));
}

// --- the general message box ------------------------------------------------------------

struct BoxCase
{
    const char *name;
    ui::MessageButtons buttons;
    // The first entry must be the box's default button. Only the first entry's position is
    // checked; the set is compared after sorting.
    QStringList texts;   // in order
    // Null means no button is clicked, and the case expects whatever answer Esc would give.
    const char *press;   // text of the button to press; null: none (Esc)
    int answer;
};

class QtMessageBox : public testing::TestWithParam<BoxCase>
{
};

// The box must have the given title, the warning icon, the first listed caption as its default,
// and exactly the listed captions. It must return the answer of the pressed button.
TEST_P(QtMessageBox, ShowsPortugueseButtonsAndAnswers)
{
    const BoxCase &c = GetParam();
    ModalDriverScope driver;
    ui::QtUserInterface qt;
    QStringList seen;
    driver->queue([&](QDialog &dialog) {
        // The cast relies on messageBox showing a QMessageBox, which is also why the recorded kind
        // must be Message.
        auto &box = static_cast<QMessageBox &>(dialog);
        for (QAbstractButton *b : box.buttons())
            seen << b->text();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Fechar"));
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.defaultButton()->text(), c.texts.first());
        if (c.press) {
            for (QAbstractButton *b : box.buttons())
                if (b->text() == QString::fromUtf8(c.press))
                    b->click();
        }
    });
    const int answer = qt.messageBox(QStringLiteral("Há dados ainda não gravados. Quer gravá-los "
                                                    "agora?"),
                                     QStringLiteral("Fechar"), c.buttons, ui::MessageIcon::Warning);
    EXPECT_EQ(answer, c.answer);
    // Both lists are sorted, so the comparison checks the set of captions, not the order buttons()
    // returns.
    seen.sort();
    QStringList expected = c.texts;
    expected.sort();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(driver->shown().first().kind, ui::ModalKind::Message);
}

// Each case's name becomes the test name suffix, so names must stay plain identifiers for gtest.
INSTANTIATE_TEST_SUITE_P(
    Buttons,
    QtMessageBox,
    testing::Values(
        BoxCase{"YesNoCancelYes", ui::MessageButtons::YesNoCancel, {"Sim", "Não", "Cancelar"}, "Sim",
                ui::mrYes},
        BoxCase{"YesNoCancelNo", ui::MessageButtons::YesNoCancel, {"Sim", "Não", "Cancelar"}, "Não",
                ui::mrNo},
        BoxCase{"YesNoCancelEsc", ui::MessageButtons::YesNoCancel, {"Sim", "Não", "Cancelar"},
                nullptr, ui::mrCancel},
        BoxCase{"YesNoEsc", ui::MessageButtons::YesNo, {"Sim", "Não"}, nullptr, ui::mrNo},
        BoxCase{"OkCancel", ui::MessageButtons::OkCancel, {"OK", "Cancelar"}, "OK", ui::mrOk},
        BoxCase{"OkOnly", ui::MessageButtons::Ok, {"OK"}, nullptr, ui::mrOk},
        BoxCase{"RetryCancel", ui::MessageButtons::RetryCancel, {"Repetir", "Cancelar"}, "Repetir",
                ui::mrRetry},
        BoxCase{"AbortRetryIgnore", ui::MessageButtons::AbortRetryIgnore,
                {"Anular", "Repetir", "Ignorar"}, "Ignorar", ui::mrIgnore}),
    [](const auto &info) { return std::string(info.param.name); });

// Without an interface, each box answers the cautious way: Cancel for Yes/No/Cancel, No for
// Yes/No, and Ok when Ok is the only button.
TEST(MessageBoxDispatch, AnInterfaceWithoutBoxesNeverDecidesForTheUser)
{
    ui::setUserInterface(nullptr); // the headless default
    EXPECT_EQ(ui::messageBox("?", "Fechar", ui::MessageButtons::YesNoCancel), ui::mrCancel);
    EXPECT_EQ(ui::messageBox("?", "Sair", ui::MessageButtons::YesNo), ui::mrNo);
    EXPECT_EQ(ui::messageBox("ok", "Aviso", ui::MessageButtons::Ok), ui::mrOk);
}

TEST(MessageBoxes, StillShowAfterATerminationRequest)
{
    ModalDriverScope driver;
    ui::QtUserInterface qt;
    // Termination is process-wide. It is reset before the assertions, so a failing ASSERT cannot
    // leave it set for later tests.
    ui::requestTermination();
    driver->queue([](QDialog &dialog) {
        static_cast<QMessageBox &>(dialog).button(QMessageBox::Ok)->click();
    });
    qt.showMessage(ui::MessageKind::Error, QStringLiteral("Erro"), QStringLiteral("Falhou"));
    ui::resetTermination();
    // Exactly one box, the error, was shown despite the request.
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(driver->shown().first().windowTitle, QStringLiteral("Erro"));
}

// The program asked from outside to end (a signal) asks nothing more: no box
// is shown, each answers as its Esc would, and so do the prompts.
TEST(MessageBoxes, NoneShowsAfterAQuietTerminationRequest)
{
    ModalDriverScope driver;
    ui::QtUserInterface qt;
    ui::requestTermination(ui::Termination::Quiet);
    // A later request of the start-up kind does not make it loud again.
    ui::requestTermination();
    // The expected answers match what Esc gives in the box cases above, Retry/Cancel included,
    // which answers Cancel.
    const struct
    {
        const char *name;
        ui::MessageButtons buttons;
        int answer;
    } casos[] = {
        {"the close question", ui::MessageButtons::YesNoCancel, ui::mrCancel},
        {"the exit question", ui::MessageButtons::YesNo, ui::mrNo},
        {"a warning", ui::MessageButtons::Ok, ui::mrOk},
        {"a retry", ui::MessageButtons::RetryCancel, ui::mrCancel},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        EXPECT_EQ(qt.messageBox(QStringLiteral("?"),
                                QStringLiteral("Fechar"),
                                caso.buttons,
                                ui::MessageIcon::Question),
                  caso.answer);
    }
    // After the loop, an error message, a confirmation and a text prompt must not show either. The
    // confirmation and the prompt must both come back false.
    qt.showMessage(ui::MessageKind::Error, QStringLiteral("Erro"), QStringLiteral("Falhou"));
    EXPECT_FALSE(qt.confirm(QStringLiteral("Sair do Sistema"),
                            QStringLiteral("Tem certeza que quer sair do sistema?")));
    EXPECT_FALSE(qt.askText(QStringLiteral("Certificado Digital"), QStringLiteral("Senha:"), true));
    // Reset before the last check, so the quiet state does not outlive this test even if the check
    // fails.
    ui::resetTermination();
    // gtest builds the streamed message only on failure, so first() is read only when some box was
    // shown after all.
    EXPECT_TRUE(driver->shown().isEmpty()) << driver->shown().first().windowTitle.toStdString();
}

} // namespace
