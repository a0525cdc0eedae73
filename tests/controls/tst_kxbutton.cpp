// ctest-labels: gui
// The gradient push button: the gradient fill, what it paints in each state,
// and how a click reaches the dialog's modal result.

#include "src/controls/kxButton.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/fmDlgOkCancelHelp.h"
#include "src/controls/kxGraphUtil.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using ui::rgb;
using ui::TColor;

namespace {

constexpr TColor kStart = 16645629; // 253, 253, 253
constexpr TColor kEnd = 14666957;   // 205, 204, 223

// Grabs what the widget paints and converts it to RGB32, so each pixel reads back as an opaque
// colour comparable with QColor.
QImage imageOf(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// --- FillGradientRect --------------------------------------------------------------------------

TEST(FillGradientRect, AButtonFaceHasEightBandsOfTwoRowsAndALastRowInTheEndColour)
{
    // Rect 4,4 to 71,21 is 67 by 17 pixels, and 25 / 3 is 8 steps in integer division; 17 rows
    // over 8 bands gives 2 rows each, 16 rows in all, leaving row 20 as a one-row remainder.
    const auto bands = ui::GradientBands(RectLTRB(4, 4, 71, 21), kStart, kEnd, 0, 25 / 3);
    ASSERT_EQ(bands.size(), 9u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bands[i].rect, QRect(4, 4 + 2 * i, 67, 2));
    }
    EXPECT_EQ(bands[0].color, kStart);
    // The last band reaches the end colour exactly: its offset is MulDiv(7, diff, 7), the whole
    // difference, as the colours spread over 7 intervals between 8 bands.
    EXPECT_EQ(bands[7].color, kEnd);
    EXPECT_EQ(bands[8].rect, QRect(4, 20, 67, 1));
    // The remainder row also takes the end colour. In the band-3 check below, green falls by 49
    // and gives exactly 21 as red does after rounding, while blue falls by 30: MulDiv(3, -30, 7) =
    // -12.86, rounded to -13.
    EXPECT_EQ(bands[8].color, kEnd);
    // Band 3 of 8: 253 + MulDiv(3, -48, 7) = 253 - 21 (-20.57 rounded).
    EXPECT_EQ(bands[3].color, rgb(253 - 21, 253 - 21, 253 - 13));
}

// One case per direction code: the rect and colour expected of the first band and of the leftover
// strip.
struct DirectionCase
{
    const char *name;
    quint8 direction;
    QRect first;     // first band
    TColor firstColor;
    QRect remainder; // the strip left over
    TColor remainderColor;
};

class GradientDirection : public testing::TestWithParam<DirectionCase>
{
};

// Directions 0 and 1 band by rows and 2 and 3 by columns; in 1 and 3 the bands still start at the
// top or left but the colours run from end to start, so the leftover strip takes the start colour.
TEST_P(GradientDirection, PlacesTheColoursAndTheRemainder)
{
    const DirectionCase &c = GetParam();
    // 10 x 7 pixels in 3 bands: bands of 2 (vertical) or 3 (horizontal).
    const auto bands = ui::GradientBands(QRect(0, 0, 10, 7), rgb(0, 0, 0), rgb(90, 90, 90),
                                         c.direction, 3);
    ASSERT_GE(bands.size(), 3u);
    EXPECT_EQ(bands.front().rect, c.first);
    EXPECT_EQ(bands.front().color, c.firstColor);
    EXPECT_EQ(bands.back().rect, c.remainder);
    EXPECT_EQ(bands.back().color, c.remainderColor);
}

// The last argument turns each case's name field into its test name.
INSTANTIATE_TEST_SUITE_P(
    Directions,
    GradientDirection,
    testing::Values(
        DirectionCase{"TopDown", 0, QRect(0, 0, 10, 2), rgb(0, 0, 0), QRect(0, 6, 10, 1),
                      rgb(90, 90, 90)},
        DirectionCase{"BottomUp", 1, QRect(0, 0, 10, 2), rgb(90, 90, 90), QRect(0, 6, 10, 1),
                      rgb(0, 0, 0)},
        DirectionCase{"LeftRight", 2, QRect(0, 0, 3, 7), rgb(0, 0, 0), QRect(9, 0, 1, 7),
                      rgb(90, 90, 90)},
        DirectionCase{"RightLeft", 3, QRect(0, 0, 3, 7), rgb(90, 90, 90), QRect(9, 0, 1, 7),
                      rgb(0, 0, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FillGradientRect, DegenerateInputs)
{
    // Zero width gives no bands, one step gives a single band in the start colour, and 200 steps
    // over 4 rows are capped at one band per row.
    EXPECT_TRUE(ui::GradientBands(QRect(0, 0, 0, 5), kStart, kEnd, 0, 8).empty());
    const auto flat = ui::GradientBands(QRect(0, 0, 5, 5), kStart, kEnd, 0, 1);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].color, kStart);
    // More steps than rows: one band per row.
    EXPECT_EQ(ui::GradientBands(QRect(0, 0, 5, 4), kStart, kEnd, 0, 200).size(), 4u);
    // MulDiv rounds halves away from zero, -2.5 to -3 and 2.5 to 3, and gives -1 for a zero
    // divisor.
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// --- painting ----------------------------------------------------------------------------------

class ButtonPainting : public testing::Test
{
protected:
    // The host is shown before any grab; the button sits at 10,10 inside it.
    void SetUp() override
    {
        host.resize(200, 80);
        button = new TkxButton(QStringLiteral("&Ok"), &host);
        button->move(10, 10);
        host.show();
    }

    QWidget host;
    TkxButton *button = nullptr;
};

TEST_F(ButtonPainting, FaceBordersAndHotFrame)
{
    // In column 37, row 0 is outside the border, row 1 is the border, row 2 is just inside it and
    // row 22 is near the bottom edge.
    QImage image = imageOf(*button);
    // Face rows (x = 10 keeps clear of the caption) from the start to the end colour.
    EXPECT_EQ(at(image, 10, 4), ui::toQColor(kStart));
    EXPECT_EQ(at(image, 10, 20), ui::toQColor(kEnd));
    // Border and outer corner.
    EXPECT_EQ(at(image, 37, 1), QColor(0, 60, 116));
    EXPECT_EQ(at(image, 37, 0), QColor(211, 211, 211));
    EXPECT_EQ(at(image, 37, 2), QColor(206, 231, 255));
    EXPECT_EQ(at(image, 37, 22), QColor(105, 130, 238));

    // Making the button default changes the row-1 border colour.
    button->SetDefault(true);
    image = imageOf(*button);
    EXPECT_EQ(at(image, 37, 1), QColor(255, 60, 0));

    // A synthetic enter event makes the button hot without moving the real mouse; the hot frame is
    // then sampled at row 3.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_TRUE(button->IsHot());
    image = imageOf(*button);
    EXPECT_EQ(at(image, 10, 3), QColor(248, 179, 48));
    testsupport::gui::saveScreenshot(&host, QStringLiteral("kxButton_hot_default"));
}

TEST_F(ButtonPainting, PressedAndHotTurnsTheFaceUpsideDown)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(button, &enter);
    // Space presses the button from the keyboard; pressed while hot, the face at row 4 shows the
    // end colour where it normally shows the start colour.
    QTest::keyPress(button, Qt::Key_Space);
    ASSERT_TRUE(button->IsPressed());
    const QImage image = imageOf(*button);
    EXPECT_EQ(at(image, 10, 4), ui::toQColor(kEnd));
    QTest::keyRelease(button, Qt::Key_Space);
}

TEST_F(ButtonPainting, ADisabledDefaultButtonHasNoDefaultBorder)
{
    // With both set, disabled wins: row 1 takes a disabled border in place of the default one and
    // the face at 10,10 a flat colour.
    button->SetDefault(true);
    button->setEnabled(false);
    const QImage image = imageOf(*button);
    EXPECT_EQ(at(image, 37, 1), QColor(196, 195, 191));
    EXPECT_EQ(at(image, 10, 10), QColor(241, 241, 237));
}

TEST_F(ButtonPainting, TheAcceleratorLetterIsUnderlined)
{
    const QImage image = imageOf(*button);
    const QFontMetrics fm(button->font());
    // The caption "Ok", ampersand removed, is centred in a 75 by 25 face; y is one pixel below the
    // baseline, where the underline is looked for.
    const int x = (75 - fm.horizontalAdvance(QStringLiteral("Ok"))) / 2;
    const int y = (25 - fm.height()) / 2 + fm.ascent() + 1;
    const int width = fm.horizontalAdvance(QLatin1Char('O'));
    int dark = 0;
    for (int i = 0; i < width; ++i)
        dark += at(image, x + i, y).lightness() < 100 ? 1 : 0;
    // Every pixel across the O's advance must be dark, so the underline spans the whole letter.
    EXPECT_EQ(dark, width);
    // Nothing under the k.
    EXPECT_GT(at(image, x + width + 2, y).lightness(), 150);
}

// --- clicks ------------------------------------------------------------------------------------

TEST(ButtonClick, AModalResultClosesTheDialogAndARaisingHandlerDoesNot)
{
    // messageBoxes() lists the message boxes raised under this scope; it is read at the end.
    testsupport::ScriptedUserInterfaceScope ui;
    testsupport::gui::ModalDriverScope driver;
    TfrmDlgOkCancelHelp dialog;
    bool fail = true;
    // The first click's handler throws; fail is cleared inside the queued function so the second
    // click goes through.
    QObject::connect(dialog.btnOk, &TkxButton::clicked, [&] {
        if (fail)
            throw Exception(QStringLiteral("Informe o código"));
    });
    driver->queue([&](QDialog &) {
        dialog.btnOk->Click();
        // The exception leaves the dialog open with no modal result; it surfaces as the single
        // message box checked after ShowModal.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.ModalResult(), ui::mrNone);
        // The pending result was cleared: nothing closes it later either.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isVisible());
        fail = false;
        // This click closes the dialog, and ShowModal returns mrOk.
        dialog.btnOk->Click();
    });
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text, QStringLiteral("Informe o código"));
}

TEST(ButtonClick, KeysAndMouse)
{
    testsupport::ScriptedUserInterfaceScope ui;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *ok = new TkxButton(QStringLiteral("&Ok"), &window);
    auto *cancel = new TkxButton(QStringLiteral("Cancela"), &window);
    layout->addWidget(edit);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    QStringList clicks;
    QObject::connect(ok, &TkxButton::clicked, [&] { clicks << "ok"; });
    QObject::connect(cancel, &TkxButton::clicked, [&] { clicks << "cancel"; });
    // The window must become active so the key events below reach the focused edit.
    ASSERT_TRUE(testsupport::gui::showActive(&window));
    edit->setFocus();

    // All four keys go to the edit, not the buttons: Return and Alt+O reach ok, Escape reaches
    // cancel and Shift+Escape reaches neither, giving three clicks.
    QTest::keyClick(edit, Qt::Key_Return); // the default button
    QTest::keyClick(edit, Qt::Key_Escape); // the cancel button
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier); // modifiers: nothing
    QTest::keyClick(edit, Qt::Key_O, Qt::AltModifier); // accelerator
    EXPECT_EQ(clicks, (QStringList{"ok", "cancel", "ok"}));

    // Space: pressed, the mouse leaves, released: still a click.
    clicks.clear();
    cancel->setFocus();
    QTest::keyPress(cancel, Qt::Key_Space);
    // A Leave between press and release does not cancel a press made with Space.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cancel, &leave);
    QTest::keyRelease(cancel, Qt::Key_Space);
    EXPECT_EQ(clicks, QStringList{"cancel"});

    // A release outside the button is no click.
    clicks.clear();
    // Pressed inside and released at x = 200, outside the button: no click; the full click at 5,5
    // that follows is the only one counted, and it gives ok the focus.
    QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, QStringList{"ok"});
    EXPECT_TRUE(ok->hasFocus());

    // A disabled default button ignores Return from the edit.
    ok->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, QStringList{"ok"});
}

TEST(ButtonClick, FollowsItsAction)
{
    QWidget window;
    auto *button = new TkxButton(&window);
    QAction action(QStringLiteral("&Encerrar"));
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    // SetAction copies the action's text into the caption, Click triggers the action once, and
    // disabling the action disables the button.
    button->SetAction(&action);
    EXPECT_EQ(button->Caption(), QStringLiteral("&Encerrar"));
    button->Click();
    EXPECT_EQ(triggered, 1);
    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

} // namespace
