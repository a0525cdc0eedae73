// ctest-labels: gui
// The edit control as the user meets it: typing, the forms it shows while
// focused and not, leaving it, its typed values and edit groups.

#include "src/controls/CustomEdit.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/fmDlgOkCancelHelp.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The form holds the edit and a plain line edit. Moving focus to the plain one is how the tests
// make the edit lose focus.
class EditForm : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form);
        edit = new TkxEdit(&form);
        other = new QLineEdit(&form);
        layout->addWidget(edit);
        layout->addWidget(other);
        // Focus changes only reach an active window. If it cannot be shown active, the test stops
        // here.
        ASSERT_TRUE(testsupport::gui::showActive(&form));
        // Every test starts with focus outside the edit, so the first enter() is a real focus
        // gain.
        leave();
    }
    void enter() { edit->setFocus(Qt::TabFocusReason); }
    void leave() { other->setFocus(Qt::TabFocusReason); }

    QWidget form;
    TkxEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(EditForm, AFloatWithTwoDecimalsRefusesTheThirdAndJumpsToTheDecimals)
{
    edit->SetEditStyle(esFloat);
    edit->SetDecimalPlaces(2);
    enter();
    // Cleared after entering, so the keys below are typed into an empty edit that already has
    // focus.
    edit->clear();
    QTest::keyClicks(edit, "1,234");
    EXPECT_EQ(edit->text(), QStringLiteral("1,23"));
    // With the cursor moved before "1", typing the separator again adds no second comma. It
    // selects the decimals after the existing one.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Comma);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("23"));
    EXPECT_EQ(edit->text(), QStringLiteral("1,23"));
    // The thousands separator types the decimal separator.
    edit->clear();
    // The thousands key "." is typed as ",", so "7.5" appears as "7,5".
    QTest::keyClicks(edit, "7.5");
    EXPECT_EQ(edit->text(), QStringLiteral("7,5"));
    EXPECT_EQ(edit->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(EditForm, ShowsTheDisplayFormWhenLeftAndTheEditingFormWhenEntered)
{
    edit->SetEditStyle(esInteger);
    edit->SetDecimalPlaces(3);
    // With 3 decimal places an integer shows zero-padded to three digits while unfocused. Entering
    // shows the bare value, already selected.
    edit->SetAsInteger(7);
    EXPECT_EQ(edit->text(), QStringLiteral("007"));
    enter();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("7"));
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("007"));
    EXPECT_EQ(edit->GetAsInteger(), 7);

    edit->SetDecimalPlaces(0);
    // The style is set after the 0 decimals, and the currency style still reports 2 places.
    edit->SetEditStyle(esCurrency);
    EXPECT_EQ(edit->DecimalPlaces(), 2);
    edit->SetAsFloat(1234.5);
    // The display form adds the symbol and the thousands dot and pads to 2 decimals: 1234.5
    // becomes "R$ 1.234,50".
    EXPECT_EQ(edit->text(), QStringLiteral("R$ 1.234,50"));
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 1234.5);
    edit->SetDisplaySymbol(false);
    EXPECT_EQ(edit->text(), QStringLiteral("1.234,50"));
    edit->SetAsFloat(-2.75);
    // -2.75 read as an integer gives -2, truncated toward zero rather than rounded.
    EXPECT_EQ(edit->GetAsInteger(), -2);
}

TEST_F(EditForm, PercentageSetAndGetAreInverse)
{
    edit->SetEditStyle(esPercentage);
    edit->SetDecimalPlaces(2);
    // Reading the text "12,50%" yields hundredths, 0.125. Writing 0.125 produces the same text.
    // SetAsFloat(12.5) still reads back as 12.5, so set and get undo each other for any value.
    edit->setText("12,50%");
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 0.125);
    edit->SetAsFloat(0.125);
    EXPECT_EQ(edit->text(), QStringLiteral("12,50%"));
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 0.125);
    edit->SetAsFloat(12.5);
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 12.5);
}

TEST_F(EditForm, ADateIsCompletedAndWrittenWithItsFormat)
{
    const int year = QDate::currentDate().year();
    // The clock pins "today" to 10 March. A lone "3" typed is completed with that month and the
    // year, then written as dd/mm/yyyy.
    edit->SetClock([year] { return QDate(year, 3, 10); });
    edit->SetEditStyle(esDateTime);
    enter();
    QTest::keyClicks(edit, "3");
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("03/03/%1").arg(year));
    EXPECT_EQ(edit->GetAsDateTime().date(), QDate(year, 3, 3));

    // An impossible date stays as typed while nothing complains.
    enter();
    // setText skips the key filter, so an impossible date can be put in. Leaving keeps it
    // untouched, and only reading it as a date throws.
    edit->setText("31/02/2024");
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("31/02/2024"));
    EXPECT_THROW(edit->GetAsDateTime(), EConvertError);
}

TEST_F(EditForm, AFailingExitKeepsTheFocusAndNamesABadDate)
{
    // While the scope lives, message boxes are recorded instead of shown; they are read back
    // through ui->messageBoxes().
    testsupport::ScriptedUserInterfaceScope ui;
    edit->SetEditStyle(esDateTime);
    // The exit handler reads the date, so a bad date throws during the exit. The edit then keeps
    // the focus and shows "Data inválida" with the caption "Erro" and an Ok button.
    edit->OnExit = [this](QObject *) { edit->GetAsDateTime(); };
    enter();
    edit->setText("31/02/2024");
    leave();
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes()[0].text, QStringLiteral("Data inválida"));
    EXPECT_EQ(ui->messageBoxes()[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(ui->messageBoxes()[0].buttons, ui::MessageButtons::Ok);

    // Any other error of the exit event goes to the error handler.
    edit->OnExit = [](QObject *) { throw Exception(QStringLiteral("Placa já cadastrada")); };
    edit->SetEditStyle(esGeneral);
    edit->setText("ABC1234");
    leave();
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(ui->messageBoxes().size(), 2);
    EXPECT_EQ(ui->messageBoxes()[1].text, QStringLiteral("Placa já cadastrada"));
    // Cleared so the throwing handler does not run again on a later exit.
    edit->OnExit = nullptr;
}

TEST_F(EditForm, NamesAreCapitalisedOnExitAndKeysFiltered)
{
    // Without foNumeric the digit "2" is refused, while letters and blanks pass. On exit the words
    // are recased: "JOSE DA SILVA " becomes "Jose da Silva ".
    edit->SetOptions(foAlpha | foChar | foCaptalizeFirst);
    enter();
    QTest::keyClicks(edit, "JOSE DA SILVA 2");
    EXPECT_EQ(edit->text(), QStringLiteral("JOSE DA SILVA "));
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("Jose da Silva "));

    QStringList seen;
    // The handler receives the key by reference. Setting it to QChar(0) drops the key and any
    // other value replaces it. "seen" shows the handler hears every key, including the "x" it
    // refuses.
    edit->OnKeyPress = [&](QObject *, QChar &key) {
        seen << QString(key);
        if (key == QLatin1Char('x'))
            key = QChar(0);
        else
            key = key.toUpper();
    };
    enter();
    edit->clear();
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
    EXPECT_EQ(seen, (QStringList{"a", "x", "b"}));
}

TEST_F(EditForm, UpperCaseEntryAndHiddenText)
{
    edit->SetCharCase(ecUpperCase);
    enter();
    edit->clear();
    QTest::keyClicks(edit, "ab");
    // Sent with explicit event text so the edit receives the character "ç", which the upper-case
    // setting turns into "Ç".
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Ccedilla, QStringLiteral("ç"), Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("ABÇ"));
    // A password character switches the echo mode to Password. A null QChar switches it back to
    // Normal.
    edit->SetPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->SetPasswordChar(QChar());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
}

TEST(EditValues, EmptyTextAndConversionErrors)
{
    TkxEdit edit;
    edit.setText("   ");
    // Blanks alone count as empty. Empty text throws when read as a date but reads as 0 as a
    // float.
    EXPECT_TRUE(edit.IsEmpty());
    edit.setText("");
    EXPECT_THROW(edit.GetAsDateTime(), EConvertError);
    EXPECT_DOUBLE_EQ(edit.GetAsFloat(), 0);
    TNumEdit number;
    // TNumEdit starts as a float with 2 decimals, so 3.14159 shows as "3,14".
    EXPECT_EQ(number.EditStyle(), esFloat);
    EXPECT_EQ(number.Decimals(), 2);
    number.SetAsFloat(3.14159);
    EXPECT_EQ(number.text(), QStringLiteral("3,14"));
}

TEST(EditGroups, EditsOfOneGroupLookAlike)
{
    QWidget form;
    auto *a = new TkxEdit(&form);
    auto *b = new TkxEdit(&form);
    auto *c = new TkxEdit(&form);
    // a and b share group 1 and c is alone in group 2. A font or frame change on one member of a
    // group reaches the other, and c stays as it was.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    c->SetGroupIndex(2);
    QFont font = a->font();
    font.setPixelSize(21);
    a->setFont(font);
    EXPECT_EQ(b->font().pixelSize(), 21);
    EXPECT_NE(c->font().pixelSize(), 21);
    b->SetCtl3D(false);
    EXPECT_FALSE(a->hasFrame());
    EXPECT_TRUE(c->hasFrame());
}

TEST(EditInDialog, CtrlEnterReachesTheDialogsOk)
{
    testsupport::gui::ModalDriverScope driver;
    TfrmDlgOkCancelHelp dialog;
    auto *value = new TNumEdit(&dialog);
    value->setGeometry(10, 10, 100, 20);
    // The queued step runs while the dialog is modal. Ctrl+Return pressed inside the numeric edit
    // must reach the dialog and close it with mrOk.
    driver->queue([&](QDialog &) {
        value->setFocus();
        QTest::keyClick(value, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
}

} // namespace
