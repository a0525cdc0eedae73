// ctest-labels: gui
// Labels with shadows, the hyper label and the gradient panel.

#include "src/controls/kxCtrls.h"

#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>

#include <gtest/gtest.h>

using ui::rgb;
using ui::TColor;

namespace {

// Grabs the painted widget as RGB32 so pixels compare as opaque QColors.
QImage imageOf(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Scans every pixel and stops at the first match; an empty image gives false.
bool contains(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == color)
                return true;
    return false;
}

struct AutoSizeCase
{
    const char *name;
    int depth;
    TDirection direction;
    TBorderStyle border;
    int offsetX, offsetY;
    QSize expected; // for a text measuring 40 x 13
};

class LabelAutoSize : public testing::TestWithParam<AutoSizeCase>
{
};

// For a 40 by 13 text the shadow depth counts only along its downward or rightward part: DownRight
// adds 2 to both, Down and DownLeft add 3 to the height, Right and UpRight add 3 to the width, Up
// and UpLeft add nothing; offsets add themselves, and bsSingle with depth 1 adds 9 to each
// dimension.
TEST_P(LabelAutoSize, GrowsByOffsetsBorderAndShadow)
{
    const AutoSizeCase &c = GetParam();
    EXPECT_EQ(ui::LabelAutoSize(QSize(40, 13), c.offsetX, c.offsetY, c.depth, c.direction, c.border),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    LabelAutoSize,
    testing::Values(AutoSizeCase{"Plain", 0, drDownRight, bsNone, 0, 0, QSize(40, 13)},
                    AutoSizeCase{"DownRight", 2, drDownRight, bsNone, 0, 0, QSize(42, 15)},
                    AutoSizeCase{"UpLeft", 2, drUpLeft, bsNone, 0, 0, QSize(40, 13)},
                    AutoSizeCase{"Down", 3, drDown, bsNone, 0, 0, QSize(40, 16)},
                    AutoSizeCase{"DownLeft", 3, drDownLeft, bsNone, 0, 0, QSize(40, 16)},
                    AutoSizeCase{"Right", 3, drRight, bsNone, 0, 0, QSize(43, 13)},
                    AutoSizeCase{"UpRight", 3, drUpRight, bsNone, 0, 0, QSize(43, 13)},
                    AutoSizeCase{"Up", 3, drUp, bsNone, 0, 0, QSize(40, 13)},
                    AutoSizeCase{"Offsets", 0, drDownRight, bsNone, 5, 2, QSize(45, 15)},
                    AutoSizeCase{"Border", 1, drDownRight, bsSingle, 0, 0, QSize(49, 22)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShadowOffset, EightDirections)
{
    const QList<QPair<TDirection, QPoint>> table{
        {drUp, {0, -2}},       {drDown, {0, 2}},       {drLeft, {-2, 0}},
        {drRight, {2, 0}},     {drUpLeft, {-2, -2}},   {drUpRight, {2, -2}},
        {drDownLeft, {-2, 2}}, {drDownRight, {2, 2}},
    };
    for (const auto &[direction, offset] : table) {
        SCOPED_TRACE(int(direction));
        // Each direction moves the shadow by the depth along its axes, negative for up and left.
        EXPECT_EQ(ui::ShadowOffset(direction, 2), offset);
    }
}

TEST(Label, AutoSizedWidgetFollowsItsTextAndShadow)
{
    // Both labels share caption and default font, so any difference in size comes from the shadow.
    TkxLabel plain(QStringLiteral("Carregando"), nullptr);
    TkxLabel shadowed(QStringLiteral("Carregando"), nullptr);
    shadowed.SetShadowDepth(2);
    EXPECT_EQ(shadowed.size(), plain.size() + QSize(2, 2));
    shadowed.SetShadowDirection(drUpLeft);
    EXPECT_EQ(shadowed.size(), plain.size());
    // Right alignment keeps the right edge.
    TkxLabel right(QStringLiteral("abc"), nullptr);
    // Growing a right-justified label's caption moves its left edge and keeps its right edge in
    // place.
    right.SetAlignment(taRightJustify);
    right.setGeometry(100, 10, right.width(), right.height());
    const int edge = right.geometry().right();
    right.SetCaption(QStringLiteral("abcdefgh"));
    EXPECT_EQ(right.geometry().right(), edge);
    // An empty caption still measures one line.
    TkxLabel empty(nullptr);
    EXPECT_GT(empty.height(), 0);
}

// The size of a label measured afresh, to compare with one that has been
// through other captions, fonts and widths first.
QSize measuredFresh(const QString &caption, const QFont &font)
{
    // A label that never had another caption or font, so nothing kept from earlier states can
    // affect its size.
    TkxLabel fresh(nullptr);
    fresh.setFont(font);
    fresh.SetCaption(caption);
    return fresh.size();
}

// A word-wrapped label sized to its text wrapped at the given width.
void wrapAt(TkxLabel &label, int width)
{
    label.SetAutoSize(false);
    // The height given here does not last: the wrap test below finds different heights at 300 and
    // 80 once auto size is back on.
    label.resize(width, 10);
    label.SetAutoSize(true);
}

TEST(Label, SizeFollowsEveryChangeOfTextFontAndWrapWidth)
{
    QFont big;
    big.setPixelSize(30);
    QFont bold = big;
    bold.setBold(true);
    TkxLabel label(QStringLiteral("Carregando"), nullptr);
    const QFont normal = label.font();

    // Each step compares the reused label with a fresh one, so a size left from a previous font,
    // shadow or caption shows up as a mismatch.
    label.setFont(big);
    EXPECT_EQ(label.size(), measuredFresh(QStringLiteral("Carregando"), big));
    label.setFont(bold);
    EXPECT_EQ(label.size(), measuredFresh(QStringLiteral("Carregando"), bold));
    // Depth 2 in the default direction adds 2 to each dimension, as in the auto size cases.
    label.SetShadowDepth(2);
    EXPECT_EQ(label.size(), measuredFresh(QStringLiteral("Carregando"), bold) + QSize(2, 2));
    label.SetShadowDepth(0);
    label.SetFontAndCaption(normal, QStringLiteral("Cadastros"));
    EXPECT_EQ(label.size(), measuredFresh(QStringLiteral("Cadastros"), normal));
    label.SetFontAndCaption(normal, QStringLiteral("Emissão"));
    EXPECT_EQ(label.size(), measuredFresh(QStringLiteral("Emissão"), normal));
    // sizeHint agrees with the size the label has taken.
    EXPECT_EQ(label.sizeHint(), label.size());

    // A wrapped text is as tall as the width it wraps in makes it.
    const QString longo = QStringLiteral("Suporte técnico: segunda a sexta, das 8h às 18h");
    // Builds a new wrapped label in the same steps as wrapped below, for comparison at a given
    // width.
    const auto fresh = [&longo](int width) {
        TkxLabel label(nullptr);
        label.SetAutoSize(false);
        label.SetWordWrap(true);
        label.SetCaption(longo);
        wrapAt(label, width);
        return label.size();
    };
    TkxLabel wrapped(nullptr);
    wrapped.SetAutoSize(false);
    wrapped.SetWordWrap(true);
    wrapped.SetCaption(longo);
    wrapAt(wrapped, 300);
    EXPECT_EQ(wrapped.size(), fresh(300));
    // Narrowing from 300 to 80 must rewrap: the reused label matches a fresh one at 80 and is
    // taller than one at 300.
    wrapAt(wrapped, 80);
    EXPECT_EQ(wrapped.size(), fresh(80));
    EXPECT_GT(wrapped.height(), fresh(300).height());
}

TEST(Label, MeasuredOnShowHasItsSizeWhenShownAlignedOrAsked)
{
    QFont font;
    font.setPixelSize(26);
    font.setBold(true);
    const QSize esperado = measuredFresh(QStringLiteral("MDF-e"), font);

    QWidget host;
    host.resize(200, 300);
    // Three measure-on-show labels in a host not yet shown: one only asked for its sizeHint, one
    // told to AdjustBounds, one aligned to the bottom.
    auto *aoMostrar = new TkxLabel(&host);
    aoMostrar->SetMeasureOnShow(true);
    aoMostrar->SetFontAndCaption(font, QStringLiteral("MDF-e"));
    EXPECT_EQ(aoMostrar->sizeHint(), esperado);
    auto *pedido = new TkxLabel(&host);
    pedido->SetMeasureOnShow(true);
    pedido->SetFontAndCaption(font, QStringLiteral("MDF-e"));
    // AdjustBounds applies the measured size at once, before the host is shown.
    pedido->AdjustBounds();
    EXPECT_EQ(pedido->size(), esperado);
    // The aligning code reads the height at once.
    auto *rodape = new TkxLabel(&host);
    rodape->SetMeasureOnShow(true);
    rodape->SetFontAndCaption(font, QStringLiteral("MDF-e"));
    rodape->SetAlign(ui::TAlign::alBottom);
    // Aligned to the bottom of the 200 by 300 host, it spans the full width and sits its measured
    // height above the bottom, before any show.
    EXPECT_EQ(rodape->geometry(), QRect(0, 300 - esperado.height(), 200, esperado.height()));

    host.show();
    EXPECT_EQ(aoMostrar->size(), esperado);
    EXPECT_EQ(rodape->geometry(), QRect(0, 300 - esperado.height(), 200, esperado.height()));
    // Shown, it follows its caption at once.
    aoMostrar->SetCaption(QStringLiteral("Cadastros"));
    const QSize cadastros = measuredFresh(QStringLiteral("Cadastros"), font);
    EXPECT_EQ(aoMostrar->size(), cadastros);
    // Hidden again, it measures when it shows again.
    host.hide();
    aoMostrar->SetCaption(QStringLiteral("MDF-e"));
    host.show();
    EXPECT_EQ(aoMostrar->size(), esperado);
}

TEST(Label, ADisabledLabelPaintsOnlyItsDisabledColour)
{
    QWidget host;
    host.resize(300, 80);
    auto *label = new TkxLabel(QStringLiteral("MMM"), &host);
    QFont font = label->font();
    font.setPixelSize(40);
    font.setBold(true);
    label->setFont(font);
    // White background, black text and a red shadow of depth 3 on large bold text, so text and
    // shadow both leave pixels of their exact colours.
    label->SetColor(0xFFFFFF);
    label->SetFontColor(0);
    label->SetShadowColor(rgb(255, 0, 0));
    label->SetShadowDepth(3);
    host.show();

    QImage image = imageOf(*label);
    EXPECT_TRUE(contains(image, QColor(255, 0, 0)));
    EXPECT_TRUE(contains(image, QColor(0, 0, 0)));

    // Disabled, the red shadow is gone and the grey 192,192,192 appears.
    label->setEnabled(false);
    image = imageOf(*label);
    EXPECT_FALSE(contains(image, QColor(255, 0, 0)));
    EXPECT_TRUE(contains(image, QColor(192, 192, 192)));
    testsupport::gui::saveScreenshot(&host, QStringLiteral("kxLabel_disabled"));
}

TEST(Label, BorderAndLayout)
{
    QWidget host;
    auto *label = new TkxLabel(QStringLiteral("x"), &host);
    label->SetBorderStyle(bsSingle);
    label->SetAutoSize(false);
    label->setGeometry(0, 0, 60, 40);
    label->SetColor(0xFFFFFF);
    host.show();
    const QImage image = imageOf(*label);
    // In column 10 of the 60 by 40 label, rows 0 and 1 at the top and rows 39 and 38 at the bottom
    // are the two lines of the single border on each side.
    EXPECT_EQ(QColor(image.pixel(10, 0)).rgb(), ui::toQColor(ui::clBtnShadow).rgb());
    EXPECT_EQ(QColor(image.pixel(10, 1)).rgb(), ui::toQColor(ui::cl3DDkShadow).rgb());
    EXPECT_EQ(QColor(image.pixel(10, 39)).rgb(), ui::toQColor(ui::cl3DLight).rgb());
    EXPECT_EQ(QColor(image.pixel(10, 38)).rgb(), ui::toQColor(ui::clBtnHighlight).rgb());
}

TEST(HyperLabel, LeavingRestoresTheFontSavedOnEnter)
{
    QWidget host;
    auto *link = new TkxHyperLabel(QStringLiteral("Consultar não Encerrados"), &host);
    link->SetFontColor(rgb(0, 0, 0));
    QStringList events;
    // The callbacks record the order of enter and leave.
    link->OnMouseEnter = [&](QObject *) { events << "enter"; };
    link->OnMouseLeave = [&](QObject *) { events << "leave"; };
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    // Enter underlines the link and sets its font colour to blue.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->FontColor(), rgb(0, 0, 255));
    // A change made while the mouse is over the link is lost on leaving.
    QFont bold = link->font();
    bold.setBold(true);
    link->setFont(bold);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    // Leaving restores the font saved on enter, dropping the bold set while hovering, and the
    // black font colour.
    EXPECT_FALSE(link->font().underline());
    EXPECT_FALSE(link->font().bold());
    EXPECT_EQ(link->FontColor(), rgb(0, 0, 0));
    EXPECT_EQ(events, (QStringList{"enter", "leave"}));

    // Disabled, the cursor goes back to an arrow and an enter no longer underlines.
    link->setEnabled(false);
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_FALSE(link->font().underline());
}

TEST(GradientPanel, BandsCoverTheLengthExactly)
{
    // 150 pixels in 64 steps is about 2.34 per step, so strips are 2 or 3 wide, each starting
    // where the last ended and together ending at 150, colour A first and colour B last.
    const auto strips = ui::GradientPanelStrips(150, 64, 0xFF0000, 0);
    ASSERT_EQ(strips.size(), 64u);
    int covered = 0;
    for (const auto &strip : strips) {
        SCOPED_TRACE(strip.from);
        EXPECT_EQ(strip.from, covered);
        EXPECT_TRUE(strip.to - strip.from == 2 || strip.to - strip.from == 3);
        covered = strip.to;
    }
    EXPECT_EQ(covered, 150);
    EXPECT_EQ(strips.front().color, TColor(0xFF0000));
    EXPECT_EQ(strips.back().color, TColor(0));

    // Step counts of 1 or less, negative included, give one strip over the whole length in colour
    // A.
    for (int steps : {-3, 0, 1}) {
        SCOPED_TRACE(steps);
        const auto one = ui::GradientPanelStrips(80, steps, 0x00FF00, 0);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].from, 0);
        EXPECT_EQ(one[0].to, 80);
        EXPECT_EQ(one[0].color, TColor(0x00FF00));
    }
}

TEST(GradientPanel, PaintsFromColourAToColourB)
{
    // A default panel is 150 by 80 and runs top to bottom: blue in the top row, black in the
    // bottom row.
    TkxGradient gradient;
    EXPECT_EQ(gradient.size(), QSize(150, 80));
    QImage image = imageOf(gradient);
    EXPECT_EQ(QColor(image.pixel(75, 0)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(75, 79)), QColor(0, 0, 0));
    gradient.SetOrientation(goHorizontal);
    // One step leaves a single strip in colour A, so even the rightmost column is blue.
    gradient.SetSteps(1);
    image = imageOf(gradient);
    EXPECT_EQ(QColor(image.pixel(149, 40)), QColor(0, 0, 255));
}

} // namespace
