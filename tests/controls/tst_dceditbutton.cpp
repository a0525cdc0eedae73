// ctest-labels: gui
#include "src/controls/DCEditButton.h"
#include "src/controls/DCResources.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A 6 × 6 glyph: magenta (transparent) with a black pixel at (2, 2).
QImage dotGlyph()
{
    // Magenta is the transparent colour, so drawing leaves everything but the single black pixel
    // showing the button background.
    QImage glyph(6, 6, QImage::Format_RGB32);
    glyph.fill(ColorToPixel(clFuchsia));
    glyph.setPixel(2, 2, ColorToPixel(clBlack));
    return glyph;
}

// Builds one button on a 200 × 100 owner. Bounds 0 and 1 (left and top) are 10, the width is 30
// and bound 3 (height) is 20, so the owner point (15, 15) lies inside the button and (100, 80)
// outside; OnClick counts the clicks.
struct ButtonFixture
{
    ButtonFixture()
    {
        owner.resize(200, 100);
        button = std::make_unique<TDCEditButton>(&owner);
        button->SetBound(0, 10);
        button->SetBound(1, 10);
        button->SetWidth(30);
        button->SetBound(3, 20);
        button->SetColor(clBtnFace);
        button->Glyph() = dotGlyph();
        button->OnClick = [this](TDCEditButton *) { ++clicks; };
    }

    // Mouse input in the owner's coordinates.
    bool Move(int x, int y, bool down = false) { return button->MouseState(x, y, true, down); }
    // MouseState's third argument marks a move and its fourth a held mouse button; Move with down
    // set models a drag.
    bool Press(int x, int y) { return button->MouseState(x, y, false, true); }
    bool Release(int x, int y) { return button->MouseState(x, y, false, false); }

    QImage Render()
    {
        // The image is the button's size and PaintTo draws at (0, 0), so image pixels are relative
        // to the button.
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        button->PaintTo(p, QPoint(0, 0), false);
        return image;
    }

    QWidget owner;
    std::unique_ptr<TDCEditButton> button;
    int clicks = 0;
};

TColor at(const QImage &image, int x, int y)
{
    return PixelToColor(image.pixel(x, y));
}

} // namespace

TEST(DCEditButton, StandardPushButtonShowsNoHoverAndClicksOnReleaseInside)
{
    ButtonFixture f;
    EXPECT_FALSE(f.Move(15, 15));
    EXPECT_EQ(f.button->State(), bsHot);
    EXPECT_TRUE(f.Press(15, 15));
    EXPECT_EQ(f.button->State(), bsDown);
    const QImage down = f.Render();
    // When down, the frame is drawn in clBtnShadow, checked here at opposite corners.
    EXPECT_EQ(at(down, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(at(down, 29, 19), ColorToRGB(clBtnShadow));
    // Layout 2 centres the 6 × 6 glyph at (12, 7); down moves it by one.
    EXPECT_EQ(at(down, 15, 10), clBlack);
    EXPECT_TRUE(f.Release(15, 15));
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(f.button->State(), bsHot);
    const QImage up = f.Render();
    // Released, the dot is back at (12 + 2, 7 + 2).
    EXPECT_EQ(at(up, 14, 9), clBlack);
    // (15, 10) is then plain button face.
    EXPECT_EQ(at(up, 15, 10), ColorToRGB(clBtnFace));

    // Pressed, dragged out and released outside: no click.
    f.Press(15, 15);
    f.Move(100, 80, true);
    // Held and dragged out, the button shows bsUp; back inside it goes down again, because the
    // press is still latched.
    EXPECT_EQ(f.button->State(), bsUp);
    f.Move(15, 15, true);
    EXPECT_EQ(f.button->State(), bsDown); // still latched
    f.Move(100, 80, true);
    // The release outside ends the latch without a click.
    f.Release(100, 80);
    EXPECT_EQ(f.clicks, 1);
    // A release without a press inside does not click either.
    f.Move(15, 15);
    f.Release(15, 15);
    EXPECT_EQ(f.clicks, 1);
}

TEST(DCEditButton, HiddenSeparatorAndDisabledButtonsNeverClick)
{
    ButtonFixture f;
    f.button->SetVisible(false);
    // While hidden, bound 2 reads 0 but GetWidth still gives the stored 30.
    EXPECT_EQ(f.button->GetBound(2), 0);
    EXPECT_EQ(f.button->GetWidth(), 30);
    EXPECT_FALSE(f.button->HitTest(15, 15));
    f.button->SetWidth(40); // only the stored width while hidden
    EXPECT_EQ(f.button->GetBound(2), 0);
    f.Press(15, 15);
    f.Release(15, 15);
    EXPECT_EQ(f.clicks, 0);
    f.button->SetVisible(true);
    // Showing the button again brings back the width set while it was hidden.
    EXPECT_EQ(f.button->GetBound(2), 40);

    f.button->SetCaption(QStringLiteral("-"));
    // Caption "-" with style 1 makes a separator, which never turns hot or down.
    f.button->SetStyle(1);
    f.Move(15, 15);
    EXPECT_EQ(f.button->State(), bsUp);
    f.Press(15, 15);
    EXPECT_EQ(f.button->State(), bsUp);
    f.Release(15, 15);
    EXPECT_EQ(f.clicks, 0);

    f.button->SetCaption(QString());
    f.button->SetEnabled(false);
    f.Move(15, 15);
    // A disabled button still turns hot on hover but does not click; moving away returns it to up.
    EXPECT_EQ(f.button->State(), bsHot);
    f.Press(15, 15);
    f.Release(15, 15);
    EXPECT_EQ(f.clicks, 0);
    f.Move(150, 15);
    EXPECT_EQ(f.button->State(), bsUp);
}

TEST(DCEditButton, ToggleButtonsKeepOrCycleTheirPosition)
{
    ButtonFixture keeps;
    keeps.button->SetKind(1);
    // Kind 1 is a toggle; with bfToggleKeeps the first click leaves it down with bfDown set.
    keeps.button->SetFlag(bfToggleKeeps, true);
    keeps.Press(15, 15);
    keeps.Release(15, 15);
    EXPECT_EQ(keeps.clicks, 1);
    EXPECT_EQ(keeps.button->State(), bsDown);
    EXPECT_TRUE(keeps.button->GetFlag(bfDown));
    keeps.Move(100, 80);
    EXPECT_EQ(keeps.button->State(), bsDown); // stays down outside
    keeps.Press(15, 15);
    keeps.Release(15, 15);
    EXPECT_EQ(keeps.clicks, 2);
    // The second click releases it to hot and clears bfDown.
    EXPECT_EQ(keeps.button->State(), bsHot);
    EXPECT_FALSE(keeps.button->GetFlag(bfDown));

    ButtonFixture cycles;
    cycles.button->SetKind(1);
    // Without bfToggleKeeps, each press moves to the next state in down, hot, down, and every
    // release clicks.
    const int expected[] = {bsDown, bsHot, bsDown};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        cycles.Press(15, 15);
        EXPECT_EQ(cycles.button->State(), expected[i]);
        cycles.Release(15, 15);
        EXPECT_EQ(cycles.clicks, i + 1);
    }

    // The state-change event may refuse a state.
    ButtonFixture vetoed;
    // The handler gets the state by reference and may rewrite it; here down is turned into hot.
    vetoed.button->OnStateChange = [](TDCEditButton *, int &state) {
        if (state == bsDown)
            state = bsHot;
    };
    vetoed.Press(15, 15);
    EXPECT_EQ(vetoed.button->State(), bsHot);
}

TEST(DCEditButton, LayoutsPlaceGlyphAndCaption)
{
    ButtonFixture f;
    // Repeats the fixture's 30 × 20 size, because the layout numbers below depend on it.
    f.button->SetBound(3, 20);
    f.button->SetWidth(30);
    struct Row
    {
        int layout;
        QPoint glyph;
    };
    // A 6 × 6 glyph in 30 × 20: layout 0 puts it 3 from the left, layout 1 at 30 − 6 − 3 = 21, and
    // layouts 2 to 4 centre it at (30 − 6) / 2 = 12; all use y (20 − 6) / 2 = 7.
    const Row glyphOnly[] = {
        {0, QPoint(3, 7)}, {1, QPoint(21, 7)}, {2, QPoint(12, 7)}, {3, QPoint(12, 7)}, {4, QPoint(12, 7)},
    };
    for (const Row &r : glyphOnly) {
        SCOPED_TRACE(r.layout);
        f.button->SetLayout(r.layout);
        QRect glyph, caption;
        f.button->CalcLayout(glyph, caption);
        EXPECT_EQ(glyph, QRect(r.glyph, QSize(6, 6)));
    }

    f.button->SetWidth(120);
    f.button->SetCaption(QStringLiteral("Texto"));
    // CaptionSize depends on the font, so the caption checks use the measured width c.
    const QSize c = f.button->CaptionSize();
    ASSERT_GT(c.width(), 0);
    QRect glyph, caption;
    f.button->SetLayout(0);
    f.button->CalcLayout(glyph, caption);
    EXPECT_EQ(glyph.topLeft(), QPoint(3, 7));
    // From the glyph's right plus the gap, moved by one and grown by one.
    EXPECT_EQ(caption.left(), 3 + 6 + 3);
    EXPECT_EQ(caption.width(), c.width() + 2);
    f.button->SetLayout(2);
    f.button->CalcLayout(glyph, caption);
    // Layout 2 centres the glyph, the 3-pixel gap and the caption together. With c = 30 this gives
    // (120 − 6 − 30 − 3 − 6) / 2 + 3 = 40.
    EXPECT_EQ(glyph.left(), (120 - 6 - c.width() - 3 - 6) / 2 + 3);
    EXPECT_EQ(caption.left(), glyph.left() + 6 + 3);
    f.button->SetLayout(1);
    f.button->CalcLayout(glyph, caption);
    // Layout 1 puts the glyph at the right margin, 120 − 6 − 3 = 111, with the caption to its
    // left.
    EXPECT_EQ(glyph.left(), 120 - 6 - 3);
    EXPECT_LE(caption.left() + caption.width(), glyph.left());
    EXPECT_GT(caption.width(), c.width());
}

TEST(DCEditButton, StylesDrawTheirFramesAndBackgrounds)
{
    ButtonFixture f;
    f.button->SetStyle(7);
    f.button->SetOptions(f.button->Options() | boHotFrame);
    f.button->SetHotColor(0x123456);
    f.Move(15, 15);
    QImage hot = f.Render();
    // The frame corner and the hot fill are checked as exact colours; the frame differs from the
    // hot colour.
    EXPECT_EQ(at(hot, 0, 0), TColor(0x6A0A24));
    EXPECT_EQ(at(hot, 5, 5), TColor(0x123456));
    f.Press(15, 15);
    // Pressing changes the fill from the hot colour to another colour.
    EXPECT_EQ(at(f.Render(), 5, 5), TColor(0xB59285));
    EXPECT_EQ(at(f.Render(), 14, 9), clBlack); // track styles do not shift the glyph

    ButtonFixture flat;
    flat.button->SetStyle(3);
    flat.button->SetColor(clWhite);
    flat.Move(15, 15);
    const QImage pattern = flat.Render();
    // Hot on white: the white and button-face pattern.
    EXPECT_NE(at(pattern, 5, 5), at(pattern, 6, 5));
    flat.button->SetColor(clBlue);
    EXPECT_EQ(at(flat.Render(), 5, 5), clBlue);
}

TEST(DCEditButtons, NamesAnchorsAndKeyboardNavigation)
{
    QWidget owner;
    owner.resize(300, 100);
    TDCEditButtons list(&owner);
    // The default anchor is given to each button added after it is set.
    list.SetDefaultAnchor(3);
    TDCEditButton *a = list.AddButton();
    TDCEditButton *b = list.AddButton();
    // Added buttons are named Button followed by their index.
    EXPECT_EQ(a->Name(), QStringLiteral("Button0"));
    EXPECT_EQ(b->Name(), QStringLiteral("Button1"));
    EXPECT_TRUE(a->GetFlag(bfInList));
    EXPECT_EQ(a->AnchorKind(), 3);
    b->SetName(QStringLiteral("$Close$"));
    // FindByName ignores case.
    EXPECT_EQ(list.FindByName(QStringLiteral("$CLOSE$")), b);
    EXPECT_EQ(list.FindByName(QStringLiteral("nothing")), nullptr);
    // Moving index 1 to index 0 reorders the list and updates each button's Position.
    list.MoveButton(1, 0);
    EXPECT_EQ(list.GetButton(0), b);
    EXPECT_EQ(b->Position(), 0);

    struct Anchor
    {
        int kind;
        QRect after;
    };
    // Bounds (10, 20, 30, 40), owner grown by (7, 5).
    const Anchor anchors[] = {
        {0, QRect(10, 20, 30, 40)}, {1, QRect(17, 20, 30, 40)}, {2, QRect(10, 25, 30, 40)},
        {3, QRect(17, 25, 30, 40)}, {4, QRect(10, 20, 37, 40)}, {5, QRect(10, 25, 37, 40)},
        {6, QRect(10, 20, 30, 45)}, {7, QRect(17, 20, 30, 45)}, {8, QRect(10, 20, 37, 45)},
        {9, QRect(13, 20, 30, 40)}, {10, QRect(17, 22, 30, 40)},
    };
    // With the owner grown by (7, 5): kind 1 moves the left edge by 7, kind 2 moves the top by 5
    // and kind 3 moves both; kind 4 widens by 7 and kind 6 grows the height by 5; kind 9 moves the
    // left edge by 3, and kind 10 moves it by 7 and the top by 2.
    for (const Anchor &an : anchors) {
        SCOPED_TRACE(an.kind);
        a->SetBound(0, 10);
        a->SetBound(1, 20);
        a->SetBound(2, 30);
        a->SetBound(3, 40);
        a->SetAnchorKind(an.kind);
        // OwnerMoved takes the owner's change in size, not a new size.
        list.OwnerMoved(7, 5);
        EXPECT_EQ(a->BoundsRect(), an.after);
    }

    // Keyboard: only focusable, visible buttons other than separators.
    list.Clear();
    QList<TDCEditButton *> buttons;
    for (int i = 0; i < 5; ++i)
        buttons.append(list.AddButton());
    // Button 1 becomes a separator and button 3 loses boFocusable, so keyboard navigation skips
    // both.
    buttons.at(1)->SetCaption(QStringLiteral("-"));
    buttons.at(3)->SetOptions(buttons.at(3)->Options() & ~boFocusable);
    int clicked = -1;
    for (int i = 0; i < 5; ++i)
        buttons.at(i)->OnClick = [&clicked, i](TDCEditButton *) { clicked = i; };
    // Keyboard handling needs both lsKeyboard and Hook, which makes the list act on key presses
    // sent to the owner.
    list.SetStateBit(lsKeyboard, true);
    list.Hook();
    owner.show();
    auto hot = [&] { return list.GetHotButton(); };
    QTest::keyClick(&owner, Qt::Key_Home);
    EXPECT_EQ(hot(), buttons.at(0));
    QTest::keyClick(&owner, Qt::Key_Down);
    EXPECT_EQ(hot(), buttons.at(2));
    QTest::keyClick(&owner, Qt::Key_Down);
    EXPECT_EQ(hot(), buttons.at(4));
    // Moving on returns the button that was hot to up.
    EXPECT_EQ(buttons.at(2)->State(), bsUp);
    EXPECT_EQ(buttons.at(4)->State(), bsHot);
    // Past the end the search wraps once to the start.
    QTest::keyClick(&owner, Qt::Key_Down);
    EXPECT_EQ(hot(), buttons.at(0));
    QTest::keyClick(&owner, Qt::Key_Up);
    // Up from the first button wraps to the last one that can be reached.
    EXPECT_EQ(hot(), buttons.at(4));
    QTest::keyClick(&owner, Qt::Key_Return);
    // Return clicks the hot button.
    EXPECT_EQ(clicked, 4);
}

TEST(DCEditButtons, HookedListRoutesMouseClicksAndHotChanges)
{
    QWidget owner;
    owner.resize(200, 60);
    TDCEditButtons list(&owner);
    list.Hook();
    TDCEditButton *button = list.AddButton();
    // The button sits at (20, 10) with size 40 × 20, so (30, 20) is inside it and (150, 20)
    // outside.
    button->SetBound(0, 20);
    button->SetBound(1, 10);
    button->SetWidth(40);
    button->SetBound(3, 20);
    int clicks = 0;
    QList<int> hotChanges;
    button->OnClick = [&](TDCEditButton *) { ++clicks; };
    button->OnHotChange = [&](TDCEditButton *, int leaving) { hotChanges.append(leaving); };
    // Mouse tracking lets plain moves reach the owner without a mouse button held.
    owner.setMouseTracking(true);
    owner.show();
    QTest::mouseMove(&owner, QPoint(30, 20));
    QTest::mouseMove(&owner, QPoint(150, 20));
    // Entering reports leaving 0 and leaving reports 1.
    EXPECT_EQ(hotChanges, (QList<int>{0, 1}));
    QTest::mouseClick(&owner, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicks, 1);
    // A click also gives the button keyboard focus within the list.
    EXPECT_EQ(list.GetFocusedButton(), button);
    QTest::mouseClick(&owner, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
    EXPECT_EQ(clicks, 1);
    // After Unhook the owner's mouse clicks no longer reach the buttons.
    list.Unhook();
    QTest::mouseClick(&owner, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicks, 1);
}

TEST(DCEditButtons, StreamedButtonsReadBackTheSame)
{
    QWidget owner;
    TDCEditButtons list(&owner);
    struct Sample
    {
        int style;
        const char *caption;
        const char *hint;
        int anchor;
    };
    const Sample samples[] = {{3, "Fechar", "Fecha a aba", 1}, {7, "Trilha", "", 4}, {8, "Ação", "", 10}};
    for (const Sample &s : samples) {
        TDCEditButton *b = list.AddButton();
        b->SetStyle(s.style);
        b->SetCaption(QString::fromUtf8(s.caption));
        b->SetHint(QString::fromUtf8(s.hint));
        b->SetAnchorKind(s.anchor);
        b->SetBound(0, 5 + s.style);
        b->SetBound(1, -3);
        b->SetWidth(16 + s.style);
        b->SetBound(3, 18);
        // The command value and the image index are derived from the style, so each record
        // differs.
        b->SetCommandValue(0xBC00 + quint32(s.style));
        b->SetImageIndex(s.style - 4);
        b->SetLayout(s.style % 5);
        b->SetKind(s.style == 3 ? 1 : 0);
        b->SetDisabledLook(s.style % 4);
    }
    list.GetButton(1)->SetEnabled(false);
    list.GetButton(2)->SetVisible(false);
    const QByteArray data = list.Data();

    // The count, then the first record's header and fields.
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData()), 3u);
    // Each record starts with a 32-bit value, 30 here, which matches the caption starting 30 bytes
    // after offset 12. Two 16-bit lengths for the caption and the hint follow, each counting the
    // terminating zero.
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 4), 30u);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 8), quint16(7));   // "Fechar" + zero
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 10), quint16(12)); // hint + zero
    // The command value sits 2 bytes into the fields that start at offset 12.
    EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 12 + 2), 0xBC03u);
    EXPECT_EQ(QByteArray(data.constData() + 12 + 30, 7), QByteArray("Fechar\0", 7));
    // The second record starts at 12 + 30 + 7 + 12 = 61; its hint length at 61 + 6 is 0, because
    // its hint is empty.
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 12 + 30 + 7 + 12 + 6), quint16(0));

    QWidget other;
    TDCEditButtons copy(&other);
    copy.SetData(data);
    ASSERT_EQ(copy.GetCount(), 3);
    // Styles 7 and 8 read back as 1 while style 3 is kept; every other field must match the
    // source.
    const int expectedStyle[] = {3, 1, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDCEditButton *a = list.GetButton(i);
        const TDCEditButton *b = copy.GetButton(i);
        EXPECT_EQ(b->Caption(), a->Caption());
        EXPECT_EQ(b->Hint(), a->Hint());
        EXPECT_EQ(b->Style(), expectedStyle[i]);
        EXPECT_EQ(b->AnchorKind(), a->AnchorKind());
        EXPECT_EQ(b->Left(), a->Left());
        EXPECT_EQ(b->Top(), a->Top());
        EXPECT_EQ(b->GetWidth(), a->GetWidth());
        EXPECT_EQ(b->Height(), a->Height());
        EXPECT_EQ(b->CommandValue(), a->CommandValue());
        EXPECT_EQ(b->ImageIndex(), a->ImageIndex());
        EXPECT_EQ(b->Layout(), a->Layout());
        EXPECT_EQ(b->Kind(), a->Kind());
        EXPECT_EQ(b->DisabledLook(), a->DisabledLook());
        EXPECT_EQ(b->Enabled(), a->Enabled());
        EXPECT_EQ(b->GetFlag(bfInList), a->GetFlag(bfInList));
    }
    // A truncated stream stops without harm.
    TDCEditButtons partial(&other);
    // 20 bytes end inside the first record, so at most one button can come of them.
    partial.SetData(data.left(20));
    EXPECT_LE(partial.GetCount(), 1);

    // With no reference, data is written when the list has buttons; an empty list writes none.
    EXPECT_TRUE(list.ShouldWriteData(nullptr));
    EXPECT_FALSE(TDCEditButtons(&other).ShouldWriteData(nullptr));
    // Against an equal list nothing is written; a changed caption or a cleared reference makes the
    // lists differ again.
    EXPECT_FALSE(list.ShouldWriteData(&copy));
    copy.GetButton(2)->SetCaption(QStringLiteral("Outra"));
    EXPECT_TRUE(list.ShouldWriteData(&copy));
    copy.Clear();
    EXPECT_TRUE(list.ShouldWriteData(&copy));
}
