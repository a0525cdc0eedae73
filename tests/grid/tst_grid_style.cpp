// ctest-labels: gui
// The gradient painter's colour order (swapped colours, hot buttons, a
// right-to-left canvas) and the scroll-bar settings' colour and style rules,
// which reach the grid's bars and the lists of its editor.

#include "GridFixture.h"

#include "src/grid/XFSGraph.h"
#include "src/grid/XGraphics.h"
#include "src/grid/XGridStyle.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace gridtest;

namespace {

// kStart is white and light. kEnd has a lightness below the 200 threshold used by light(), so each
// end of a gradient between them tests differently.
constexpr TColor kStart = RGBColor(255, 255, 255);
constexpr TColor kEnd = RGBColor(40, 80, 160);

// Paints the gradient into a 100 x 100 image; the colours of the two ends
// along its direction (left and right, or top and bottom).
struct Ends
{
    QColor first;
    QColor last;
};

// The image is filled black first, so any pixel the gradient misses never reads as light. Samples
// are taken one pixel inside each end, along the gradient's direction.
Ends paint(TXFGradient &gradient, bool rightToLeft, bool hot = false)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    TCanvas canvas(painter, QPalette());
    canvas.RightToLeft = rightToLeft;
    gradient.DrawGradient(canvas, image.rect(), false, hot, kEnd);
    painter.end();
    const bool across = gradient.Direction() == gdHorizontal;
    return {image.pixelColor(across ? QPoint(1, 50) : QPoint(50, 1)),
            image.pixelColor(across ? QPoint(98, 50) : QPoint(50, 98))};
}

// A lightness threshold of 200 separates white from kEnd.
bool light(const QColor &c)
{
    return c.lightness() > 200;
}

} // namespace

TEST(GridGradient, SwapHotButtonsAndMirroringDecideWhichEndIsLight)
{
    struct Case
    {
        const char *name;
        TXFGradientDirection direction;
        bool swap;
        bool hot;
        bool rightToLeft;
        bool firstLight; // the start colour at the left or top
    };
    const Case cases[] = {
        {"plain, across", gdHorizontal, false, false, false, true},
        {"plain, down", gdVertical, false, false, false, true},
        {"swapped", gdHorizontal, true, false, false, false},
        {"hot button swaps", gdVertical, false, true, false, false},
        {"hot and swapped swap back", gdVertical, true, true, false, true},
        {"right to left mirrors across", gdHorizontal, false, false, true, false},
        {"right to left leaves down alone", gdVertical, false, false, true, true},
        {"swapped and mirrored", gdHorizontal, true, false, true, true},
    };
    // Worked cases: hot and swap each reverse the ends, so together they cancel. Right-to-left
    // mirrors only the horizontal direction, so swapped and mirrored across ends up like plain.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TXFGradientButton gradient;
        gradient.SetStartColor(kStart);
        gradient.SetDirection(c.direction);
        gradient.SetSwapColors(c.swap);
        const Ends ends = paint(gradient, c.rightToLeft, c.hot);
        EXPECT_EQ(light(ends.first), c.firstLight) << ends.first.name().toStdString();
        // Also checks that the far end is the opposite one, so a gradient painted in a single
        // colour fails.
        EXPECT_NE(light(ends.last), c.firstLight) << ends.last.name().toStdString();
    }
}

TEST(GridGradient, TheGridsScrollPropColourAndStyleRules)
{
    const bool themed = ThemesActive();
    SetThemesActive(false); // flat bars, whose colour the settings give
    {
        GridWindow w(30);
        addFormColumns(*w.grid);
        w.grid->Columns().Items(4)->SetPickList({QStringLiteral("SP"), QStringLiteral("MG")});
        w.grid->SetDataSource(&w.source);
        w.focus();
        ASSERT_TRUE(w.grid->UsesFlatScrollBars());
        TXScrollProp &sp = w.grid->ScrollProp();
        // Out of the box the settings follow the parent, with clBtnHighlight as the colour.
        EXPECT_TRUE(sp.ParentColor());
        EXPECT_EQ(sp.Color(), clBtnHighlight);

        // The editor's list exists before the colour changes.
        w.grid->GoToColumn(w.grid->DataToRawColumn(4), 0);
        w.key(Qt::Key_Return);
        ASSERT_TRUE(w.editorShown());
        QListWidget *list = w.editor()->PickListBox();

        // Setting an explicit colour clears ParentColor and is pushed both to the grid's bars and
        // to the editor list's bar.
        sp.SetColor(clRed);
        EXPECT_FALSE(sp.ParentColor());
        const QColor red = ColorToQColor(clRed, w.grid->palette());
        EXPECT_EQ(w.grid->verticalScrollBar()->palette().color(QPalette::Window), red);
        EXPECT_EQ(list->verticalScrollBar()->palette().color(QPalette::Window), red)
            << "the editor's list follows the grid's bars";
        // Following the parent again brings back clBtnHighlight on the bars.
        sp.SetParentColor(true);
        EXPECT_EQ(sp.Color(), clBtnHighlight);
        EXPECT_EQ(w.grid->verticalScrollBar()->palette().color(QPalette::Window),
                  ColorToQColor(clBtnHighlight, w.grid->palette()));

        // Setting a style clears ParentStyle. The style is carried to the list's bar through the
        // flatStyle property.
        sp.SetStyle(ssHotTrack);
        EXPECT_FALSE(sp.ParentStyle());
        EXPECT_EQ(list->verticalScrollBar()->property("flatStyle").toInt(), int(ssHotTrack));
        struct Case
        {
            TFixedStyle fixed;
            TScrollBarStyle style;
        };
        // Each fixed style maps to a scroll-bar style: fsSoft to regular, fsGreat to flat, fsMild
        // to hot track, and fsDefault to regular.
        for (const Case &c : {Case{fsSoft, ssRegular}, Case{fsGreat, ssFlat}, Case{fsMild, ssHotTrack},
                              Case{fsDefault, ssRegular}}) {
            SCOPED_TRACE(int(c.fixed));
            // ParentStyle is switched off and back on around the fixed-style change, so that
            // Style() is derived again from the new fixed style.
            sp.SetParentStyle(false);
            w.grid->SetFixedStyle(c.fixed);
            sp.SetParentStyle(true);
            EXPECT_EQ(sp.Style(), c.style);
        }
    }
    SetThemesActive(themed);
}
