/*
 * Implements edit buttons painted straight onto an owner widget, and a list that manages them
 * through an event filter on that owner. Mouse and key events reach the list's filter, which
 * passes them to RouteMouse and KeyDown; these update each button through MouseState and
 * ApplyState. A state change calls Paint without a painter, which only schedules an owner update.
 * The owner's paint event, caught by the filter, then paints every button with a real painter
 * through PaintTo. Each button reports changes to its list through Notify and ButtonChanged, and
 * BeginUpdate/EndUpdate suppress repaints while nested. The list streams as a count followed by
 * one head, fixed record, caption and hint per button.
 */
#include "src/controls/DCEditButton.h"

#include "src/controls/DCImageList.h"
#include "src/controls/DCMarkup.h"
#include "src/controls/DCResources.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Fixed size of a button's binary record. WriteData always writes this many bytes. ReadData
// instead trusts the size stored in the head, and fields past a shorter record read as zero
// through get.
constexpr quint32 kRecordSize = 30;

// Registers the link cursor once per process; the function-local static runs its lambda on the
// first call only.
void registerLinkCursor()
{
    static const bool done = [] {
        RegisterScreenCursor(crDCLinkSelect, LoadCursorResource(QStringLiteral("DC_LINKSELECT")));
        return true;
    }();
    Q_UNUSED(done);
}

// Compares the resolved colour, so a system colour counts as light grey when the palette maps it
// to that value.
bool isLightGrey(TColor c)
{
    return ColorToRGB(c) == 0xC0C0C0;
}

// The dithered brush of pressed flat buttons.
QBrush patternBrush(TColor a, TColor b)
{
    return CheckerBrush(ToQColor(a), ToQColor(b));
}

// Little-endian helpers of the streamed form.
template<typename T>
void put(QByteArray &out, T value)
{
    // Converts to little-endian first, so the stream layout does not depend on the host's byte
    // order.
    T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

template<typename T>
T get(const QByteArray &in, int offset)
{
    // An offset outside the buffer yields zero rather than reading past its end. This lets a
    // truncated record load with the missing fields cleared.
    if (offset < 0 || offset + int(sizeof(T)) > in.size())
        return T(0);
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(in.constData() + offset));
}

// False on a negative size or a short read; on a short read `out` still holds the bytes that
// arrived.
bool readExactly(QIODevice &stream, QByteArray &out, qint64 size)
{
    if (size < 0)
        return false;
    out = stream.read(size);
    return out.size() == size;
}

// Latin-1 bytes plus a NUL. The stored lengths count that terminator, and characters outside
// Latin-1 do not survive the round trip.
QByteArray zeroTerminated(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    bytes.append('\0');
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- button --

TDCEditButton::TDCEditButton(QWidget *owner)
    : m_owner(owner)
{
    // Without an owner the button keeps a default-constructed font and, as Paint and Invalidate
    // require an owner, never paints.
    registerLinkCursor();
    if (owner)
        m_font = owner->font();
}

TDCEditButton::~TDCEditButton()
{
    // Tells the list so it drops its hot and focus pointers and removes the button. The list's own
    // deletions clear m_list first, so this callback is skipped then.
    if (m_list)
        m_list->ButtonChanged(this, bcDestroyed);
}

// Index 0..3 gives left, top, width and height; any other index gives 0. The width is the live
// one, so a hidden button reports 0.
int TDCEditButton::GetBound(int index) const
{
    switch (index) {
    case 0: return m_left;
    case 1: return m_top;
    case 2: return m_width;
    case 3: return m_height;
    default: return 0;
    }
}

void TDCEditButton::SetBound(int index, int value)
{
    qint16 *field = nullptr;
    switch (index) {
    case 0: field = &m_left; break;
    case 1: field = &m_top; break;
    case 2: field = &m_width; break;
    case 3: field = &m_height; break;
    default: return;
    }
    // Values are truncated to 16 bits; for example 70000 is stored as 4464.
    const qint16 v = qint16(value);
    if (*field == v)
        return;
    // The old area is invalidated before the field changes and Notify repaints the new one, so
    // both the vacated and the occupied area get redrawn.
    Invalidate();
    *field = v;
    Notify(bcBounds);
}

// While hidden, m_width is held at 0 and the real width lives in m_storedWidth.
int TDCEditButton::GetWidth() const
{
    return Visible() ? m_width : m_storedWidth;
}

// The stored width always follows the new value, so showing the button later restores it; the live
// width changes only while visible.
void TDCEditButton::SetWidth(int value)
{
    if (Visible())
        m_width = qint16(value);
    m_storedWidth = qint16(value);
    Notify(bcBounds);
}

QRect TDCEditButton::BoundsRect() const
{
    return QRect(m_left, m_top, m_width, m_height);
}

// Half-open test: x in [left, left+width), y in [top, top+height). OnHitTest runs only for a hit
// and may clear it through its reference argument, which sits between x and y.
bool TDCEditButton::HitTest(int x, int y) const
{
    bool hit = GetVisible() && x >= m_left && x < m_left + m_width && y >= m_top
               && y < m_top + m_height;
    if (hit && OnHitTest)
        OnHitTest(const_cast<TDCEditButton *>(this), x, hit, y);
    return hit;
}

void TDCEditButton::SetVisible(bool value)
{
    if (Visible() == value)
        return;
    // Visibility is a flag bit; the width swap below keeps hidden buttons at zero width, which
    // also makes HitTest and Invalidate skip them.
    m_flags = SetBit(m_flags, bfVisible, value);
    if (value) {
        m_width = m_storedWidth;
    } else {
        // The old area is repainted here with the stored width, because Invalidate below sees
        // m_width as 0 and does nothing.
        m_storedWidth = m_width;
        if (m_owner)
            m_owner->update(QRect(m_left, m_top, m_storedWidth, m_height));
        m_width = 0;
    }
    Invalidate();
    Notify(bcVisible);
}

void TDCEditButton::SetEnabled(bool value)
{
    if (Enabled() == value)
        return;
    m_flags = SetBit(m_flags, bfEnabled, value);
    Notify(bcEnabled);
}

// The visible and enabled bits go through their setters for the width swap and notification; every
// other bit is set silently, without a repaint.
void TDCEditButton::SetFlag(int bit, bool value)
{
    if (bit == bfVisible) {
        SetVisible(value);
        return;
    }
    if (bit == bfEnabled) {
        SetEnabled(value);
        return;
    }
    m_flags = SetBit(m_flags, bit, value);
}

void TDCEditButton::SetOptions(quint16 value)
{
    // XOR gives the bits that changed. Only markup and transparency changes have side effects: a
    // re-measure and a repaint.
    const quint16 changed = m_options ^ value;
    m_options = value;
    if (changed & boMarkupCaption)
        MeasureCaption();
    if (changed & boTransparent)
        Changed();
}

bool TDCEditButton::SetState(int state)
{
    bool repainted = false;
    return ApplyState(state, repainted);
}

bool TDCEditButton::ApplyState(int state, bool &repainted)
{
    repainted = false;
    // OnStateChange runs on every call, even when the state stays the same.
    if (OnStateChange)
        OnStateChange(this, state);
    // A toggle-keeping button loses its latched down bit whenever any state other than bsDown is
    // applied.
    if (GetFlag(bfToggleKeeps) && state != bsDown)
        m_flags = SetBit(m_flags, bfDown, false);
    if (state == m_state)
        return true;
    const int old = m_state;
    m_state = state;
    // Entering or leaving bsDown always repaints. Up/hot changes repaint only for styles other
    // than 0, or when hot tracking is on.
    if (old == bsDown || state == bsDown)
        repainted = StateChanged(old, state);
    else if (m_style != 0 || GetFlag(bfTrackHot))
        repainted = StateChanged(old, state);
    return true;
}

// Style 5 marks the button as a list item, which makes the list repaint it on owner focus changes.
// There is no early exit, so setting the same style still repaints.
void TDCEditButton::SetStyle(int value)
{
    m_style = quint8(value);
    if (value == 5)
        m_options |= boListItem;
    else
        m_options &= ~boListItem;
    Changed();
}

void TDCEditButton::SetLayout(int value)
{
    if (m_layout == value)
        return;
    m_layout = quint8(value);
    Changed();
}

void TDCEditButton::SetColor(TColor value)
{
    if (m_color == value)
        return;
    m_color = value;
    Changed();
}

void TDCEditButton::SetFont(const QFont &value)
{
    m_font = value;
    MeasureCaption();
    Notify(bcFont);
}

void TDCEditButton::SetCaption(const QString &value)
{
    m_caption = value;
    MeasureCaption();
    Changed();
}

// Any non-const access marks the glyph as owned, even one that only reads it.
QImage &TDCEditButton::Glyph()
{
    m_flags = SetBit(m_flags, bfOwnsGlyph, true);
    return m_glyph;
}

// A failed load keeps the previous glyph but still repaints.
void TDCEditButton::LoadGlyph(const QString &resourceName)
{
    QImage bitmap;
    if (LoadBitmapResource(resourceName, bitmap))
        Glyph() = bitmap;
    Changed();
}

TDCImageList *TDCEditButton::Images() const
{
    return m_images;
}

// Re-measured because the wrap width subtracts the image width and markup captions are rendered
// with the image list.
void TDCEditButton::SetImages(TDCImageList *value)
{
    m_images = value;
    MeasureCaption();
    Notify(bcImages);
}

void TDCEditButton::SetImageIndex(int value)
{
    m_imageIndex = value;
    Changed();
}

// Only records the list pointer; positions, names and defaults are applied by the list's
// AddButton.
void TDCEditButton::SetOwnerInterface(IDCEditButtons *list)
{
    m_list = list;
}

// Without a list the button schedules its own repaint; with one, the list decides (see
// ButtonChanged).
void TDCEditButton::Notify(int reason)
{
    if (m_list)
        m_list->ButtonChanged(this, reason);
    else
        Paint(nullptr, QRegion(), false);
}

void TDCEditButton::Changed()
{
    Notify(bcChanged);
}

// Does nothing without an owner or for a zero-sized button, for example a hidden one.
void TDCEditButton::Invalidate() const
{
    if (m_owner && m_width > 0 && m_height > 0)
        m_owner->update(BoundsRect());
}

// Design mode is read from the owner's dynamic property "dcDesigning"; a missing property counts
// as false.
bool TDCEditButton::Designing() const
{
    return m_owner && m_owner->property("dcDesigning").toBool();
}

bool TDCEditButton::GetVisible() const
{
    return Visible();
}

void TDCEditButton::ResetLatches()
{
    m_flags = SetBit(m_flags, bfPressedInside, false);
    m_flags = SetBit(m_flags, bfDown, false);
}

// Always returns true. No repaint happens with boNoStateRepaint, while the list's update lock is
// held, or when the button is hidden. Otherwise Paint without a painter schedules an owner update.
bool TDCEditButton::StateChanged(int oldState, int newState)
{
    Q_UNUSED(oldState);
    Q_UNUSED(newState);
    if (m_options & boNoStateRepaint)
        return true;
    if (m_list && (m_list->GetUpdateLock() > 0 || !GetVisible()))
        return true;
    Paint(nullptr, QRegion(), false);
    return true;
}

// Returns whether the last applied state change led to a repaint. A separator (caption "-") or a
// hidden button is forced up. A disabled button shows only up or hot and never clicks.
bool TDCEditButton::MouseState(int x, int y, bool isMove, bool buttonDown)
{
    bool repainted = false;
    if (m_caption == QLatin1String("-") || !GetVisible()) {
        ApplyState(bsUp, repainted);
        return false;
    }
    const bool inside = HitTest(x, y);
    if (!Enabled()) {
        ApplyState(inside ? bsHot : bsUp, repainted);
        return repainted;
    }
    const bool release = !isMove && !buttonDown;
    const bool latched = GetFlag(bfPressedInside);
    bool click = false;

    // Kind 0, a push button: pressing inside latches bfPressedInside and shows bsDown. Moving with
    // the button held keeps it down only while latched. Releasing inside goes hot and may click.
    if (m_kind == 0) {
        if (!inside) {
            ApplyState(bsUp, repainted);
        } else if (isMove) {
            // Re-entering with the mouse still held over a latched button shows it down again, so
            // dragging out and back behaves like one press.
            if (buttonDown && latched) {
                ApplyState(bsDown, repainted);
            } else {
                m_flags = SetBit(m_flags, bfPressedInside, false);
                ApplyState(bsHot, repainted);
            }
        } else if (buttonDown) {
            m_flags = SetBit(m_flags, bfPressedInside, true);
            ApplyState(bsDown, repainted);
        } else {
            // A click needs a latch, or ToggleAllowed, and a real state change. For example a
            // release after a latched press goes bsDown to bsHot and clicks, but a release while
            // already hot does not.
            const int old = m_state;
            ApplyState(bsHot, repainted);
            click = (latched || ToggleAllowed()) && m_state != old;
        }
    } else if (GetFlag(bfToggleKeeps)) {
        // Toggle-keeping buttons: bfDown holds the toggled state across mouse moves, and a latched
        // release flips it.
        const bool down = GetFlag(bfDown);
        if (inside) {
            if (isMove) {
                if ((buttonDown && latched) || down) {
                    ApplyState(bsDown, repainted);
                } else {
                    m_flags = SetBit(m_flags, bfPressedInside, false);
                    ApplyState(buttonDown ? bsUp : bsHot, repainted);
                }
            } else if (buttonDown) {
                m_flags = SetBit(m_flags, bfPressedInside, true);
                ApplyState(bsDown, repainted);
            } else if (latched) {
                // Flips the toggled state, then applies the matching look. The down bit is flipped
                // back if the state did not take.
                m_flags ^= 1u << bfDown;
                const bool nowDown = GetFlag(bfDown);
                const int wanted = nowDown ? bsDown : bsHot;
                ApplyState(wanted, repainted);
                if (m_state == wanted) {
                    if (nowDown)
                        m_flags = SetBit(m_flags, bfDown, true);
                    click = true;
                } else {
                    m_flags ^= 1u << bfDown;
                }
            } else {
                ApplyState(down ? bsDown : bsHot, repainted);
            }
        } else {
            // Outside the button a toggled-down button stays down; an untoggled one shows hot only
            // while a latched drag is in progress.
            ApplyState(down ? bsDown : ((isMove && latched) ? bsHot : bsUp), repainted);
        }
    } else {
        // Other kinds toggle on the press itself. While down they ignore hovering and leaving.
        if (!inside) {
            if (m_state != bsDown)
                ApplyState(bsUp, repainted);
        } else if (!buttonDown) {
            if (m_state != bsDown)
                ApplyState(bsHot, repainted);
        } else if (!isMove) {
            // Maps up to down, down to hot, and hot to down. For example two presses go bsUp to
            // bsDown and then to bsHot, each one clicking.
            const int wanted = m_state == bsUp ? bsDown : (m_state == bsDown ? bsHot : bsDown);
            ApplyState(wanted, repainted);
            click = m_state == wanted;
        }
    }
    // Cleared only after the branches above have read the latch, so a release still counts as the
    // end of a latched press.
    if (release)
        m_flags = SetBit(m_flags, bfPressedInside, false);
    if (click)
        Click();
    return repainted;
}

// The list's focus moves to the clicked button before OnClick runs.
void TDCEditButton::Click()
{
    if (m_list && m_list->GetFocusedButton() != this)
        m_list->FocusButton(this);
    if (OnClick)
        OnClick(this);
}

// A down button shifts its glyph by one pixel down-right, except styles 3, 5, 6, 7 and 8.
QPoint TDCEditButton::GetGlyphOffset() const
{
    if (m_state != bsDown)
        return QPoint(0, 0);
    switch (m_style) {
    case 3:
    case 5:
    case 6:
    case 7:
    case 8: return QPoint(0, 0);
    default: return QPoint(1, 1);
    }
}

// Style 4 kind-0 captions never shift; otherwise the caption follows the glyph offset.
QPoint TDCEditButton::GetCaptionOffset() const
{
    if (m_style == 4 && m_kind == 0)
        return QPoint(0, 0);
    return GetGlyphOffset();
}

// An own glyph takes precedence over the image list. With a list, only index -1 gives an empty
// size.
QSize TDCEditButton::GlyphSize() const
{
    if (m_glyph.isNull() && m_images)
        return m_imageIndex == -1 ? QSize(0, 0) : QSize(m_images->Width(), m_images->Height());
    return m_glyph.isNull() ? QSize(0, 0) : m_glyph.size();
}

// Lays out glyph and caption inside the button with 3-pixel margins, and a 3-pixel gap only when
// both are present. Layout 0 puts the glyph left, 1 right, 2 centres both as a group, 3 puts the
// glyph above the caption, and any other value below it.
void TDCEditButton::CalcLayout(QRect &glyphRect, QRect &captionRect) const
{
    const QSize g = GlyphSize();
    const int gw = g.width();
    const int gh = g.height();
    const bool showCaption = GetFlag(bfShowCaption) && !m_caption.isEmpty();
    const int cw = showCaption ? m_captionWidth : 0;
    const int ch = showCaption ? m_captionHeight : 0;
    const int gap = (cw != 0 && gw != 0) ? 3 : 0;
    const int w = m_width;
    const int h = m_height;
    int gx = 3;
    int gy = 3;
    // Rectangles as (left, top, right, bottom).
    int cl = 0, ct = 0, cr = 0, cb = 0;
    switch (m_layout) {
    case 0:
        gx = 3;
        gy = (h - gh) / 2;
        cl = gx + gw + gap;
        ct = 0;
        cr = cl + cw;
        cb = h;
        break;
    case 1:
        gx = w - gw - 3;
        gy = (h - gh) / 2;
        if (gw == 0) {
            cl = std::max(3 + gap, w - cw - 3);
            cr = w - 3;
        } else {
            // The caption sits left of the glyph.
            cr = gx - gap;
            cl = std::max(3, cr - cw);
        }
        ct = 0;
        cb = h;
        break;
    case 2:
        // A group centred when it fits. For example w=80, gw=16, cw=40, gap=3: 16+40+3+6=65<80, so
        // gx=(80-65)/2+3=10, and the caption spans 29..77.
        gx = (gw + cw + gap + 6 < w) ? (w - gw - cw - gap - 6) / 2 + 3 : 3;
        gy = (h - gh) / 2;
        cl = gx + gw + gap;
        ct = 0;
        cr = w - 3;
        cb = h;
        break;
    case 3:
        gx = (w - gw - 6) / 2 + 3;
        gy = (h - gh - ch - gap - 6) / 2 + 3;
        cl = 3;
        ct = gy + gh + gap;
        cr = w - 3;
        cb = h;
        break;
    default:
        gx = (w - gw - 6) / 2 + 3;
        gy = (h - gh - ch - gap - 6) / 2 + 3 + ch + gap;
        cl = 3;
        ct = 0;
        cr = w - 3;
        cb = gy - gap;
        break;
    }
    // A missing glyph sits at the margin with zero size, so DrawGlyph's fallback fill covers
    // nothing.
    glyphRect = (gw == 0 && gh == 0) ? QRect(3, 3, 0, 0) : QRect(gx, gy, gw, gh);
    // Horizontal layouts centre the caption vertically and vertical ones centre it horizontally.
    // For example h=22 and ch=14 give ct=4 and cb=18.
    if (m_layout <= 2) {
        if (cb - ct > ch) {
            ct = ct + (cb - ct - ch) / 2;
            cb = ct + ch;
        }
    } else if (cr - cl > cw) {
        cl = cl + (cr - cl - cw) / 2;
        cr = cl + cw;
    }
    // Moved by (1, 1) and grown by 1 on every side.
    captionRect = QRect(cl, ct, cr + 2 - cl, cb + 2 - ct);
}

// Without a painter the bounds, narrowed to `clipRegion`, are only scheduled for an owner update.
// With one, the list's clip region applies unless `direct`, and nothing is drawn when the bounds
// fall outside the painter's clip. Negative sizes return early; zero sizes draw nothing.
void TDCEditButton::Paint(QPainter *dc, const QRegion &clipRegion, bool direct)
{
    if (!GetVisible() || !m_owner || m_width < 0 || m_height < 0)
        return;
    if (!dc) {
        // Painting happens in the owner's paint pass.
        QRegion area(BoundsRect());
        if (!clipRegion.isEmpty())
            area &= clipRegion;
        m_owner->update(area);
        return;
    }
    dc->save();
    if (!direct) {
        QRegion clip = m_list ? m_list->GetClipRegion() : QRegion(m_owner->rect());
        if (!clipRegion.isEmpty())
            clip &= clipRegion;
        dc->setClipRegion(clip, Qt::IntersectClip);
    }
    const QRect bounds = BoundsRect();
    const bool visibleOnDc = !dc->hasClipping() || dc->clipRegion().intersects(bounds);
    if (visibleOnDc && m_width > 0 && m_height > 0) {
        // Widgets are double-buffered, so the off-screen path is only taken
        // for owners painting straight on screen.
        const bool buffered = !direct && (m_options & boBuffered)
                              && m_owner->testAttribute(Qt::WA_PaintOnScreen);
        // The buffered path draws at origin (0,0) onto a white image and blits it; the unbuffered
        // path draws in place at the button's position.
        if (!buffered) {
            dc->setFont(m_font);
            PaintTo(*dc, bounds.topLeft(), direct);
        } else {
            QImage image(m_width, m_height, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter bp(&image);
            bp.setFont(m_font);
            PaintTo(bp, QPoint(0, 0), direct);
            bp.end();
            dc->drawImage(bounds.topLeft(), image);
        }
    }
    dc->restore();
}

void TDCEditButton::PaintTo(QPainter &canvas, const QPoint &origin, bool direct)
{
    QRect glyphRect;
    QRect captionRect;
    CalcLayout(glyphRect, captionRect);
    glyphRect.translate(origin);
    captionRect.translate(origin);
    m_paintOrigin = origin;
    const QRect rect(origin, QSize(m_width, m_height));
    // Chooses the brush first, because the background fill and DrawGlyph's empty-glyph fill both
    // paint with it.
    PrepareBackground(canvas, rect, m_state);
    // Transparent buttons skip the fill only when drawn directly; otherwise FillBackground draws
    // the list's saved background.
    if (!((m_options & boTransparent) && direct))
        FillBackground(canvas, rect);
    DrawFrame(canvas, rect);
    // Separators draw no glyph, but their frame and caption are still drawn.
    if (m_caption != QLatin1String("-"))
        DrawGlyph(canvas, glyphRect);
    if (GetFlag(bfShowCaption))
        DrawCaption(canvas, captionRect);
}

// Sets the brush the background is filled with. Style 3 and style 4 kind 1 dither white with
// button face in certain states. Styles 7 and 8 use a fixed down colour, and m_hotColor when hot.
// A disabled button with look 1 gets a light dither.
void TDCEditButton::PrepareBackground(QPainter &canvas, const QRect &rect, int state)
{
    Q_UNUSED(rect);
    const TColor c = ColorToRGB(m_color);
    const TColor face = ColorToRGB(clBtnFace);
    QBrush brush(ToQColor(c));
    if (Enabled()) {
        if (m_style == 3 && state == bsUp) {
            if (Designing() && c == 0xFFFFFF)
                brush = patternBrush(clWhite, clBtnFace);
        } else if (m_style == 3) {
            if (c == 0xFFFFFF || ((m_options & boWhiteFlat) && (c == 0xC0C0C0 || c == face)))
                brush = patternBrush(clWhite, clBtnFace);
        } else if (m_style == 4 && m_kind == 1 && state == bsDown) {
            if (c == face)
                brush = patternBrush(clWhite, clBtnFace);
        } else if (m_style == 7 || m_style == 8) {
            if (state == bsDown)
                brush = QBrush(ToQColor(0xB59285));
            else if (state == bsHot)
                brush = QBrush(ToQColor(m_hotColor));
        }
    } else if (m_disabledLook == 1) {
        // The disabled dither is skipped for style 6, and for an up button without hot tracking.
        if (!(m_style == 6 || (state == bsUp && !GetFlag(bfTrackHot))))
            brush = patternBrush(0xE6E6E6, clBtnFace);
    }
    canvas.setBrush(brush);
}

void TDCEditButton::FillBackground(QPainter &canvas, const QRect &rect)
{
    // Transparent buttons in a list take their background from the list's saved picture; all
    // others fill with the prepared brush.
    if ((m_options & boTransparent) && m_list) {
        m_list->DrawBackground(rect, this, canvas);
        return;
    }
    canvas.fillRect(rect, canvas.brush());
}

// The owner's dynamic "Color" property is read as a packed TColor when present. Otherwise its
// palette's window colour is converted.
TColor TDCEditButton::OwnerColor() const
{
    if (!m_owner)
        return clWindow;
    const QVariant color = m_owner->property("Color");
    if (color.isValid())
        return TColor(color.toUInt());
    return ToTColor(m_owner->palette().color(QPalette::Window));
}

void TDCEditButton::DrawFrame(QPainter &canvas, const QRect &rect)
{
    // A disabled button's frame is drawn as if up, so only the design and enabled checks below
    // vary it.
    const int state = Enabled() ? m_state : bsUp;
    const bool design = Designing();
    const bool trackHot = GetFlag(bfTrackHot);
    const QColor shadow = ToQColor(clBtnShadow);
    const bool lightGrey = isLightGrey(m_color);
    const bool grey808080 = ColorToRGB(m_color) == 0x808080;

    auto style0Hot = [&] {
        DrawEdge(canvas, rect, BDR_RAISEDOUTER, BF_RECT);
        DrawEdge(canvas, rect.adjusted(1, 1, -1, -1), BDR_RAISEDINNER, BF_RECT);
    };
    auto style3Hot = [&] {
        DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_TOPLEFT);
        DrawEdge(canvas, rect, grey808080 ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_BOTTOMRIGHT);
    };
    // Styles 5 and 6, and any unlisted style, draw no frame. Style 4 draws one only for kind 1 or
    // glyph-less buttons, because otherwise DrawGlyph frames the glyph itself.
    switch (m_style) {
    case 0:
        // Down gives a one-pixel shadow outline. The branch after the hot one is reached only for
        // a disabled button outside design mode.
        if (state == bsDown) {
            FrameRect(canvas, rect, shadow);
        } else if (state == bsHot || design || Enabled()) {
            style0Hot();
        } else {
            DrawEdge(canvas, rect, BDR_RAISEDOUTER, BF_TOPLEFT);
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
            const QRect in = rect.adjusted(1, 1, -1, -1);
            DrawEdge(canvas, in, BDR_RAISEDINNER, BF_TOPLEFT);
            DrawEdge(canvas, in, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
        }
        break;
    case 1:
    case 2:
        if (state == bsDown) {
            DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
        } else if (state == bsHot) {
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
        } else if (design) {
            if (m_style == 1 || Enabled())
                DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
            else
                FrameRect(canvas, rect, ToQColor(clWindow));
        } else if (trackHot) {
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
        } else if (m_style == 2 && !m_owner) {
            FrameRect(canvas, rect, ToQColor(clWindow));
        }
        break;
    case 3:
        if (state == bsDown) {
            DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
            DrawEdge(canvas, rect, grey808080 ? BDR_SUNKENINNER : BDR_SUNKENOUTER, BF_TOPLEFT);
        } else if (state == bsHot || trackHot || design) {
            style3Hot();
        }
        break;
    case 4:
        if ((m_kind == 1 || GlyphSize().isEmpty()) && state == bsDown) {
            if (lightGrey) {
                DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
            } else {
                DrawEdge(canvas, rect, BDR_SUNKENINNER, BF_TOPLEFT);
                DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
            }
        } else if ((m_kind == 1 || GlyphSize().isEmpty()) && state == bsHot) {
            if (lightGrey) {
                DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
            } else {
                DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_TOPLEFT);
                DrawEdge(canvas, rect, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
            }
        }
        break;
    // Styles 7 and 8 outline a hot or down button only with boHotFrame. Idle style 7 gets a shadow
    // outline with boShadowHotFrame; idle style 8 gets an outline outside design mode when hot
    // tracking or boHotFrame is on.
    case 7:
    case 8:
        if (state == bsDown || state == bsHot) {
            if (m_options & boHotFrame)
                FrameRect(canvas, rect, ToQColor(0x6A0A24));
        } else if (m_style == 7) {
            if (m_options & boShadowHotFrame)
                FrameRect(canvas, rect, shadow);
        } else if (!design && (trackHot || (m_options & boHotFrame))) {
            if (m_options & boShadowHotFrame)
                FrameRect(canvas, rect, shadow);
            else
                FrameRect(canvas, rect, ToQColor(OwnerColor()));
        }
        break;
    default:
        break;
    }
}

// The own glyph comes first, then the image list's bitmap for a non-negative index, with
// `background` passed to the list. Otherwise a null image.
QImage TDCEditButton::GlyphBitmap(TColor background) const
{
    if (!m_glyph.isNull())
        return m_glyph;
    if (m_images && m_imageIndex >= 0) {
        QImage bitmap;
        m_images->GetBitmap(m_imageIndex, bitmap, background);
        return bitmap;
    }
    return QImage();
}

void TDCEditButton::DrawGlyph(QPainter &canvas, const QRect &rectIn)
{
    const QRect rect = rectIn.translated(GetGlyphOffset());
    const bool enabled = Enabled();
    const QSize size = GlyphSize();
    const bool hasGlyph = !size.isEmpty();
    const TColor key = clFuchsia;

    // Disabled glyphs (unless look 2) and pressed style-5 glyphs use the disabled rendering chosen
    // by m_disabledLook.
    if (hasGlyph && ((!enabled && m_disabledLook != 2) || (m_style == 5 && m_state == bsDown))) {
        const QImage glyph = GlyphBitmap(key);
        const TColor transparent = TransparentColorOf(glyph);
        switch (m_disabledLook) {
        // Look 0 clips to the glyph's non-key pixels and fills them with shadow colour, leaving a
        // flat silhouette.
        case 0: {
            // The glyph's shape, painted in the button shadow colour.
            const QRegion shape = BitmapToRegion(glyph, transparent);
            canvas.save();
            canvas.setClipRegion(shape.translated(rect.topLeft()), Qt::IntersectClip);
            canvas.fillRect(rect, ToQColor(clBtnShadow));
            canvas.restore();
            break;
        }
        case 3: {
            QImage faded;
            // Each non-key pixel becomes Blend(m_color, pixel, 100), keeping about 100/256 of the
            // glyph. For example colour channel 192 and pixel channel 0 give (192·155)>>8 = 116.
            BlendBitmaps(glyph, nullptr, faded, 100, transparent, m_color);
            DrawTransparent(canvas, faded, rect, transparent, true);
            break;
        }
        default: {
            QImage grey;
            ApplyBitmapEffect(glyph, grey, beGrey, clWhite);
            DrawTransparent(canvas, grey, rect, TransparentColorOf(grey), true);
            break;
        }
        }
    } else if (hasGlyph && enabled && (m_style == 7 || m_style == 8)) {
        // Styles 7 and 8 work on a copy one pixel larger on each side, filled with fuchsia.
        // Drawing keyed by clWhite then uses the bottom-left pixel, which lies in this margin that
        // the glyph itself never covers.
        QImage work(size.width() + 2, size.height() + 2, QImage::Format_RGB32);
        work.fill(ToQColor(clFuchsia));
        {
            QPainter wp(&work);
            if (m_glyph.isNull() && m_images)
                m_images->Draw(wp, 1, 1, m_imageIndex);
            else
                DrawBitmapAt(wp, m_glyph, QRect(QPoint(1, 1), size), true, false);
        }
        // Style 8 fades an idle glyph towards fuchsia at k=170 and shadows a hot one. Style 7
        // inverts a pressed glyph only with boInvertDownGlyph.
        if (m_style == 8 && m_state == bsUp)
            BlendBitmaps(work, nullptr, work, 170, m_color, clFuchsia);
        else if (m_style == 8 && m_state == bsHot)
            ApplyBitmapEffect(work, work, beShadow, clWhite);
        else if (m_style == 7 && m_state == bsDown && (m_options & boInvertDownGlyph))
            ApplyBitmapEffect(work, work, beInvert, clWhite);
        // Drawn at natural size with the rectangle grown by the margin, so the glyph lands on
        // `rect`.
        DrawTransparent(canvas, work, rect.adjusted(-1, -1, 1, 1), clWhite, false);
    } else if (m_glyph.isNull() && m_images && m_imageIndex >= 0) {
        m_images->Draw(canvas, rect.left(), rect.top(), m_imageIndex);
    } else if (!m_glyph.isNull()) {
        DrawBitmapAt(canvas, m_glyph, rect, true, true);
    } else if (rect.width() > 0 && rect.height() > 0) {
        canvas.fillRect(rect, canvas.brush());
    }

    // Style 4 frames the glyph area two pixels out instead of the whole button (see DrawFrame),
    // sunken when down and raised when hot, or when idle in design mode.
    if (m_style == 4 && (m_kind == 1 || !hasGlyph)) {
        const QRect frame = rect.adjusted(-2, -2, 2, 2);
        const bool lightGrey = isLightGrey(m_color);
        if (m_state == bsDown) {
            if (lightGrey) {
                DrawEdge(canvas, frame, BDR_SUNKENOUTER, BF_RECT);
            } else {
                DrawEdge(canvas, frame, BDR_SUNKENINNER, BF_TOPLEFT);
                DrawEdge(canvas, frame, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
            }
        } else if (m_state == bsHot || (m_state == bsUp && Designing())) {
            if (lightGrey) {
                DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT);
            } else {
                DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_TOPLEFT);
                DrawEdge(canvas, frame, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
            }
        }
    }
    // A pressed style-5 glyph gets a hatched overlay drawn over the rendering above.
    if (m_style == 5 && m_state == bsDown && hasGlyph) {
        QImage hatched;
        ApplyBitmapEffect(GlyphBitmap(key), hatched, beHatch, clWhite);
        DrawTransparent(canvas, hatched, rect, clWhite, true);
    }
}

// Sets the caption pen, and for some states the brush. A pressed style-5 item fills its caption
// box and gets a dotted frame, highlighted only while the owner has its window's focus.
void TDCEditButton::PrepareCaptionColours(QPainter &canvas, const QRect &rect, int state)
{
    canvas.setPen(ToQColor(m_fontColor));
    if (m_style == 5 && state == bsDown) {
        QWidget *form = m_owner ? m_owner->window() : nullptr;
        const bool active = form && form->focusWidget() == m_owner.data();
        canvas.setBrush(ToQColor(active ? clHighlight : clBtnFace));
        if (active)
            canvas.setPen(ToQColor(clHighlightText));
        canvas.fillRect(rect, canvas.brush());
        DrawDottedFrame(canvas, rect.adjusted(0, 0, 0, -2), BrushColor(canvas));
    } else if ((m_style == 7 || m_style == 8) && (state == bsDown || state == bsHot)) {
        // Light backgrounds, where each channel is at least 0x90, get window text; darker ones get
        // highlight text. For example 0xC0C0C0 gives window text and 0x808080 highlight text.
        const TColor c = ColorToRGB(state == bsDown ? TColor(0xB59285) : m_hotColor);
        const bool light = (c & 0xFF) >= 0x90 && ((c >> 8) & 0xFF) >= 0x90 && ((c >> 16) & 0xFF) >= 0x90;
        canvas.setPen(ToQColor(light ? clWindowText : clHighlightText));
    }
}

void TDCEditButton::DrawCaption(QPainter &canvas, const QRect &rectIn)
{
    if (m_caption.isEmpty())
        return;
    QRect rect = rectIn.translated(GetCaptionOffset());
    // Clamps the caption so it ends at the button's right edge; m_paintOrigin was set by PaintTo
    // for this paint.
    const int limit = m_paintOrigin.x() + m_width;
    if (rect.left() + rect.width() > limit)
        rect.setWidth(limit - rect.left());
    unsigned format = (GetFlag(bfWordWrap) ? DT_WORDBREAK : 0u) | DT_END_ELLIPSIS;
    // Layouts 2 and above centre the text horizontally.
    if (m_layout >= 2)
        format |= DT_CENTER;
    canvas.save();
    canvas.setFont(m_font);
    PrepareCaptionColours(canvas, rect, m_state);
    // Markup is used only without word wrap, matching how MeasureCaption measured the caption.
    const bool markup = !GetFlag(bfWordWrap) && (m_options & boMarkupCaption);
    auto drawAt = [&](const QRect &r) {
        if (markup) {
            QSize size;
            RenderMarkup(canvas, m_caption, r, size, m_images, format, true);
        } else {
            QRect rr = r;
            DrawText(canvas, m_caption, rr, format);
        }
    };
    // Look 0 embosses the caption: a window-coloured copy one pixel down-right, then
    // shadow-coloured text on top. Looks other than 2 use shadow text alone, and look 2 keeps the
    // normal colours.
    if (!Enabled() && m_disabledLook == 0) {
        canvas.setPen(ToQColor(clWindow));
        drawAt(rect.translated(1, 1));
        canvas.setPen(ToQColor(clBtnShadow));
        drawAt(rect);
    } else if (!Enabled() && m_disabledLook != 2) {
        canvas.setPen(ToQColor(clBtnShadow));
        drawAt(rect);
    } else {
        drawAt(rect);
    }
    canvas.restore();
}

// Stores the caption's extent for CalcLayout. Every setter that changes font, caption, images or
// the markup option calls it.
void TDCEditButton::MeasureCaption()
{
    if (m_caption.isEmpty()) {
        m_captionWidth = 0;
        m_captionHeight = 0;
        return;
    }
    // A 1×1 image gives a painter with the font's metrics without touching the owner.
    QImage measuring(1, 1, QImage::Format_RGB32);
    QPainter p(&measuring);
    p.setFont(m_font);
    const bool wrap = GetFlag(bfWordWrap);
    // Effectively unlimited width; a quarter of INT_MAX leaves headroom for the coordinate
    // arithmetic in measuring.
    int width = INT_MAX / 4;
    // A wrapped caption measures against the inner width. For example width 80 with 16-pixel
    // images gives 80-6-16 = 58.
    if (wrap) {
        width = m_width - 6;
        if (m_imageIndex >= 0 && m_images)
            width -= m_images->Width();
    }
    if (wrap || !(m_options & boMarkupCaption)) {
        // At least one pixel wide, so a button narrower than its margins still measures.
        QRect r(0, 0, std::max(1, width), INT_MAX / 4);
        DrawText(p, m_caption, r, (wrap ? DT_WORDBREAK : 0u) | DT_CALCRECT);
        m_captionWidth = r.width();
        m_captionHeight = r.height();
    } else {
        QSize size;
        RenderMarkup(p, m_caption, QRect(0, 0, width, INT_MAX / 4), size, m_images,
                     DT_END_ELLIPSIS, false);
        m_captionWidth = size.width();
        m_captionHeight = size.height();
    }
}

// Writes an 8-byte head (record size, then caption and hint lengths with their NUL), the 30-byte
// record and the two texts in one write. An empty hint has length 0, and record bytes 1, 9, 25 and
// 27 stay zero.
void TDCEditButton::WriteData(QIODevice &stream) const
{
    const QByteArray caption = zeroTerminated(m_caption);
    const QByteArray hint = m_hint.isEmpty() ? QByteArray() : zeroTerminated(m_hint);
    QByteArray out;
    put<quint32>(out, kRecordSize);
    put<quint16>(out, quint16(caption.size()));
    put<quint16>(out, quint16(hint.size()));
    QByteArray record(int(kRecordSize), '\0');
    auto at = [&](int offset, auto value) {
        auto le = qToLittleEndian(value);
        memcpy(record.data() + offset, &le, sizeof(le));
    };
    at(0, quint8(m_layout));
    at(2, quint32(m_commandValue));
    at(6, quint16(m_style));
    at(8, quint8(m_kind));
    at(10, qint16(m_top));
    at(12, qint16(m_left));
    at(14, qint16(m_height));
    // GetWidth keeps a hidden button's real width in the stream; the visible flag itself is not
    // stored.
    at(16, qint16(GetWidth()));
    at(18, qint32(m_imageIndex));
    at(22, quint8(GetFlag(bfEnabled)));
    at(23, quint8(GetFlag(bfInList)));
    at(24, quint8(m_anchorKind));
    at(26, quint8(m_disabledLook));
    at(28, quint8(GetFlag(bfWindowRelative)));
    at(29, quint8(GetFlag(bfStreamed9)));
    out.append(record);
    out.append(caption);
    out.append(hint);
    stream.write(out);
}

// Reads one button written by WriteData. A short head or record returns with every field
// unchanged. A longer record than expected is read whole and its extra bytes ignored. Fields are
// set directly, so nothing is notified or repainted.
void TDCEditButton::ReadData(QIODevice &stream)
{
    QByteArray head;
    if (!readExactly(stream, head, 8))
        return;
    const quint32 recordSize = get<quint32>(head, 0);
    const quint16 captionLength = get<quint16>(head, 4);
    const quint16 hintLength = get<quint16>(head, 6);
    QByteArray record;
    if (!readExactly(stream, record, recordSize))
        return;
    m_commandValue = get<quint32>(record, 2);
    m_imageIndex = get<qint32>(record, 18);
    m_flags = SetBit(m_flags, bfEnabled, get<quint8>(record, 22) != 0);
    m_top = get<qint16>(record, 10);
    m_left = get<qint16>(record, 12);
    const qint16 width = get<qint16>(record, 16);
    m_storedWidth = width;
    // Visibility comes from the button's current flag, since the stream does not carry it.
    m_width = Visible() ? width : 0;
    m_height = get<qint16>(record, 14);
    m_layout = get<quint8>(record, 0);
    const quint16 style = get<quint16>(record, 6);
    // Stored styles above 6 are read back as 1.
    m_style = quint8(style > 6 ? 1 : style);
    m_kind = get<quint8>(record, 8);
    m_flags = SetBit(m_flags, bfInList, get<quint8>(record, 23) != 0);
    m_anchorKind = get<quint8>(record, 24);
    m_disabledLook = get<quint8>(record, 26);
    m_flags = SetBit(m_flags, bfWindowRelative, get<quint8>(record, 28) != 0);
    m_flags = SetBit(m_flags, bfStreamed9, get<quint8>(record, 29) != 0);
    QByteArray text;
    // The text is cut at its first NUL. A missing or short text leaves the caption empty.
    if (captionLength > 0 && readExactly(stream, text, captionLength))
        m_caption = QString::fromLatin1(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
    else
        m_caption.clear();
    // Measured before the hint is read; the hint does not affect layout.
    MeasureCaption();
    if (hintLength > 0 && readExactly(stream, text, hintLength))
        m_hint = QString::fromLatin1(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
    else
        m_hint.clear();
}

// ------------------------------------------------------------------ list --

TDCEditButtons::TDCEditButtons(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

TDCEditButtons::~TDCEditButtons()
{
    // Set first so Changed and the event filter ignore everything during teardown.
    MarkDestroying();
    Unhook();
    // Copied and cleared first, and each button is detached before deletion, so no destructor
    // calls back into a half-destroyed list.
    const auto buttons = m_buttons;
    m_buttons.clear();
    for (TDCEditButton *b : buttons) {
        b->m_list = nullptr;
        delete b;
    }
}

void TDCEditButtons::MarkDestroying()
{
    m_destroying = true;
}

TDCEditButton *TDCEditButtons::AddButton()
{
    return AddButton(new TDCEditButton(m_owner));
}

TDCEditButton *TDCEditButtons::AddButton(TDCEditButton *button)
{
    m_buttons.append(button);
    button->SetOwnerInterface(this);
    // The position is the new index, and the name gets it appended; for example a button named
    // "Btn" added third becomes "Btn2".
    button->m_position = int(m_buttons.size()) - 1;
    button->m_name = QStringLiteral("%1%2").arg(button->m_name).arg(button->m_position);
    button->m_flags = SetBit(button->m_flags, bfInList, true);
    button->m_anchorKind = quint8(m_defaultAnchor);
    // Bit 0 of the creation flags sets window-relative buttons. Images and colour are assigned
    // directly, without re-measuring.
    button->m_flags = SetBit(button->m_flags, bfWindowRelative, m_creationFlags & 1);
    button->m_images = m_images;
    button->m_color = m_defaultColor;
    Changed();
    return button;
}

void TDCEditButtons::Clear()
{
    // The list is emptied and the hot and focus pointers are reset before any deletion. Each
    // button's area is invalidated so it is repainted without it.
    const auto buttons = m_buttons;
    m_buttons.clear();
    m_hotButton = nullptr;
    m_focusedButton = nullptr;
    for (TDCEditButton *b : buttons) {
        b->m_list = nullptr;
        b->Invalidate();
        delete b;
    }
    Changed();
}

// Case-insensitive; the first match wins.
TDCEditButton *TDCEditButtons::FindByName(const QString &name) const
{
    for (TDCEditButton *b : m_buttons) {
        if (b->Name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

void TDCEditButtons::BeginUpdate()
{
    ++m_updateLock;
}

void TDCEditButtons::EndUpdate()
{
    // Nested calls count; only the outermost EndUpdate repaints, and only for a visible owner. An
    // unmatched EndUpdate is ignored.
    if (m_updateLock > 0 && --m_updateLock == 0 && m_owner && m_owner->isVisible())
        PaintAll();
}

bool TDCEditButtons::IsButtonVisible(const TDCEditButton *button) const
{
    return button && button->GetVisible();
}

TDCEditButton *TDCEditButtons::GetButton(int index) const
{
    return (index >= 0 && index < m_buttons.size()) ? m_buttons.at(index) : nullptr;
}

int TDCEditButtons::GetCount() const
{
    return int(m_buttons.size());
}

// Union of visible bounds; a null rectangle when no button is visible.
QRect TDCEditButtons::GetButtonsRect() const
{
    QRect r;
    for (TDCEditButton *b : m_buttons) {
        if (b->GetVisible())
            r = r.united(b->BoundsRect());
    }
    return r;
}

// Starts from the owner's whole rectangle; OnGetClipRegion may change it.
QRegion TDCEditButtons::GetClipRegion() const
{
    QRegion region = m_owner ? QRegion(m_owner->rect()) : QRegion();
    if (OnGetClipRegion)
        OnGetClipRegion(const_cast<TDCEditButtons *>(this), region);
    return region;
}

void TDCEditButtons::PaintAll()
{
    PaintButtons(0, nullptr, QRegion());
}

void TDCEditButtons::MoveButton(int from, int to)
{
    if (from < 0 || from >= m_buttons.size() || to < 0 || to >= m_buttons.size())
        return;
    // After the move every position is renumbered; names keep the suffix they got when added.
    m_buttons.move(from, to);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->m_position = i;
    Changed();
}

void TDCEditButtons::ButtonChanged(TDCEditButton *button, int reason)
{
    // A destroyed button is forgotten: focus and hot pointers are cleared and it leaves the list.
    // Every other reason just repaints, unless updates are locked.
    if (reason == bcDestroyed) {
        if (m_focusedButton == button)
            m_focusedButton = nullptr;
        if (m_hotButton == button)
            m_hotButton = nullptr;
        m_buttons.removeAll(button);
        return;
    }
    if (m_updateLock == 0)
        button->Paint(nullptr, QRegion(), false);
}

void TDCEditButtons::OwnerMoved(int dx, int dy)
{
    for (TDCEditButton *b : m_buttons) {
        int l = b->m_left, t = b->m_top, w = b->m_width, h = b->m_height;
        // Anchor kinds decide how a button follows the owner's size change: moving, stretching, or
        // both. Kinds 9 and 10 use half the delta, where integer division truncates: dx=11 moves
        // by 5 and dx=-11 by -5.
        switch (b->m_anchorKind) {
        case 1: l += dx; break;
        case 2: t += dy; break;
        case 3: l += dx; t += dy; break;
        case 4: w += dx; break;
        case 5: t += dy; w += dx; break;
        case 6: h += dy; break;
        case 7: l += dx; h += dy; break;
        case 8: w += dx; h += dy; break;
        case 9: l += dx / 2; break;
        case 10: l += dx; t += dy / 2; break;
        default: break;
        }
        b->m_left = qint16(l);
        b->m_top = qint16(t);
        b->m_width = qint16(w);
        b->m_height = qint16(h);
        // Bit 1 (value 2) of the creation flags repaints each button after moving it.
        if (m_creationFlags & 2)
            b->Paint(nullptr, QRegion(), false);
    }
}

void TDCEditButtons::DrawBackground(const QRect &rect, TDCEditButton *button, QPainter &canvas)
{
    Q_UNUSED(button);
    // Copies the saved owner picture at the same coordinates as the target; without a saved
    // picture it fills with the painter's brush.
    if (m_background.isNull())
        canvas.fillRect(rect, canvas.brush());
    else
        canvas.drawImage(rect, m_background, rect);
}

void TDCEditButtons::SetHotButton(TDCEditButton *button)
{
    m_hotButton = button;
}

void TDCEditButtons::SetButton(int index, TDCEditButton *button)
{
    if (index < 0 || index >= m_buttons.size() || !button)
        return;
    TDCEditButton *old = m_buttons.at(index);
    if (old == button)
        return;
    m_buttons[index] = button;
    button->SetOwnerInterface(this);
    button->m_position = index;
    // The old button is detached before deletion, so its destructor does not call ButtonChanged.
    old->m_list = nullptr;
    delete old;
    Changed();
}

void TDCEditButtons::FocusButton(TDCEditButton *button)
{
    m_focusedButton = button;
}

void TDCEditButtons::Changed()
{
    // OnChange is suppressed while the list is being destroyed.
    if (!m_destroying && OnChange)
        OnChange(this);
}

TDCImageList *TDCEditButtons::Images() const
{
    return m_images;
}

void TDCEditButtons::SetImages(TDCImageList *value)
{
    m_images = value;
    // Goes through each button's setter, so each one re-measures and notifies.
    for (TDCEditButton *b : m_buttons)
        b->SetImages(value);
}

void TDCEditButtons::SetStateBit(int bit, bool value)
{
    m_stateWord = SetBit(m_stateWord, bit, value);
}

// Installs the event filter once. The hooked state lives in the list's state word, which
// eventFilter checks before handling anything.
void TDCEditButtons::Hook()
{
    if (!m_owner || Hooked())
        return;
    m_owner->installEventFilter(this);
    SetStateBit(lsNotHooked, false);
}

void TDCEditButtons::Unhook()
{
    if (!Hooked())
        return;
    if (m_owner)
        m_owner->removeEventFilter(this);
    SetStateBit(lsNotHooked, true);
}

bool TDCEditButtons::Designing() const
{
    return m_owner && m_owner->property("dcDesigning").toBool();
}

bool TDCEditButtons::HasTransparentButtons() const
{
    for (TDCEditButton *b : m_buttons) {
        if (b->Options() & boTransparent)
            return true;
    }
    return false;
}

void TDCEditButtons::SaveBackground()
{
    if (!m_owner || !HasTransparentButtons())
        return;
    // Only needed when some button is transparent. The image starts in the window colour, so
    // unpainted areas match the owner.
    m_background = QImage(m_owner->size(), QImage::Format_RGB32);
    m_background.fill(m_owner->palette().color(QPalette::Window));
    // Renders the owner's own painting and background without children. Any paint event this sends
    // through the filter finds m_inPaint set and goes straight to the owner.
    m_owner->render(&m_background, QPoint(), QRegion(), QWidget::DrawWindowBackground);
}

void TDCEditButtons::PaintButtons(int which, QPainter *dc, const QRegion &clipRegion)
{
    if (!m_owner || m_updateLock != 0)
        return;
    // Saved and restored, so nested paint passes leave the outer canvas in place.
    QPainter *previous = m_canvas;
    m_canvas = dc;
    for (TDCEditButton *b : m_buttons) {
        if (!b->GetVisible())
            continue;
        const bool transparent = b->Options() & boTransparent;
        // `which` 0 paints all, 1 only transparent and 2 only opaque buttons; hidden ones and
        // locked lists are skipped.
        if (which == 1 && !transparent)
            continue;
        if (which == 2 && transparent)
            continue;
        b->Paint(dc, clipRegion, false);
    }
    m_canvas = previous;
}

void TDCEditButtons::ExcludeButtons(QPainter &dc) const
{
    QRegion region;
    for (TDCEditButton *b : m_buttons) {
        // Only opaque buttons are cut out of the clip; transparent ones need the owner's painting
        // beneath them.
        if (b->GetVisible() && !(b->Options() & boTransparent))
            region += b->BoundsRect();
    }
    ExcludeClipRegion(dc, region);
}

bool TDCEditButtons::RouteMouse(const QPoint &globalPos, bool isMove)
{
    // Mouse routing is off with no owner, no buttons, or in design mode.
    if (!m_owner || m_buttons.isEmpty() || Designing())
        return false;
    TDCEditButton *previousHot = m_hotButton;
    m_hotButton = nullptr;
    TDCEditButton *latched = nullptr;
    // A button holding a press latch captures the mouse: only it gets MouseState until the release
    // clears the latch.
    for (TDCEditButton *b : m_buttons) {
        if (b->GetFlag(bfPressedInside)) {
            latched = b;
            break;
        }
    }
    const bool pressed = GetStateBit(lsMousePressed);
    const QPoint pt = m_owner->mapFromGlobal(globalPos);
    bool repainted = false;
    // Iterates a copy, because a click handler reached through MouseState may change the list.
    const auto buttons = m_buttons;
    for (TDCEditButton *b : buttons) {
        if (latched && b != latched)
            continue;
        if (!m_hotButton && b->HitTest(pt.x(), pt.y())) {
            m_hotButton = b;
            // Only a press, not a move or release, moves the focus to the hit button.
            if (!isMove && pressed)
                m_focusedButton = b;
        }
        // Each call overwrites `repainted`, so it holds the result of the last button handled.
        repainted = b->MouseState(pt.x(), pt.y(), isMove, pressed);
    }
    // OnHotChange receives 0 for the new hot button, and 1 for the old one only when nothing is
    // hot now.
    if (m_hotButton != previousHot) {
        if (m_hotButton && m_hotButton->OnHotChange)
            m_hotButton->OnHotChange(m_hotButton, 0);
        if (!m_hotButton && previousHot && previousHot->OnHotChange)
            previousHot->OnHotChange(previousHot, 1);
    }
    // True only when some button is hot and the last button handled repainted.
    return repainted && m_hotButton;
}

void TDCEditButtons::MoveHot(int step)
{
    const int count = int(m_buttons.size());
    if (count == 0)
        return;
    // Without a hot button the search starts before the first button (step 1) or after the last
    // (step -1).
    int i = (m_hotButton ? m_hotButton->Position() : (step > 0 ? -1 : count)) + step;
    // Wrapped once into the list; the search then stops at its end.
    if (i < 0)
        i = count - 1;
    else if (i >= count)
        i = 0;
    // Stops at the first focusable, visible, non-separator button; enabled is not checked. For
    // example with 4 buttons, hot at 1 and step 1, only 2 and 3 are tried, and when neither
    // qualifies the hot button stays.
    for (; i >= 0 && i < count; i += step) {
        TDCEditButton *b = m_buttons.at(i);
        if ((b->Options() & boFocusable) && b->GetVisible() && b->Caption() != QLatin1String("-")) {
            if (b == m_hotButton)
                return;
            if (m_hotButton)
                m_hotButton->SetState(bsUp);
            m_hotButton = b;
            b->SetState(bsHot);
            return;
        }
    }
}

void TDCEditButtons::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Keyboard mode makes the next mouse move repaint the hot button (see eventFilter).
    SetStateBit(lsKeyboardMode, true);
    switch (key) {
    case Qt::Key_Tab:
        MoveHot((modifiers & Qt::ShiftModifier) ? -1 : 1);
        break;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        MoveHot(-1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        MoveHot(1);
        break;
    case Qt::Key_Home:
        // Home restarts the search from the first button after dropping the current hot one.
        if (m_hotButton)
            m_hotButton->SetState(bsUp);
        m_hotButton = nullptr;
        MoveHot(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks the hot button only when it is enabled; keys other than those handled here
        // are ignored.
        if (m_hotButton && m_hotButton->Enabled())
            m_hotButton->Click();
        break;
    default:
        break;
    }
}

bool TDCEditButtons::eventFilter(QObject *watched, QEvent *event)
{
    // Handles only the owner's events while hooked and not tearing down. It consumes only paint
    // events (creation flag bit 2, value 4) and left-button events over a button.
    if (m_destroying || !m_owner || watched != m_owner.data() || !Hooked())
        return false;
    switch (event->type()) {
    // The owner is going away, so the filter removes itself.
    case QEvent::Destroy:
        Unhook();
        return false;
    // Pressed list items use focus-dependent colours (PrepareCaptionColours), so they repaint on
    // focus changes.
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        for (TDCEditButton *b : m_buttons) {
            if (b->Options() & boListItem)
                b->Paint(nullptr, QRegion(), false);
        }
        return false;
    case QEvent::Paint: {
        if (!(m_creationFlags & 4) || m_inPaint)
            return false;
        auto *paint = static_cast<QPaintEvent *>(event);
        // The guard makes the nested event below, and any paint the background capture sends,
        // reach the owner directly.
        m_inPaint = true;
        // The owner paints itself first through its virtual event handler. Returning true
        // afterwards keeps Qt from painting it a second time.
        static_cast<QObject *>(m_owner.data())->event(event);
        SaveBackground();
        {
            QPainter p(m_owner);
            // Buttons are drawn over the owner's painting, clipped to the event's region.
            PaintButtons(0, &p, paint->region());
        }
        m_inPaint = false;
        return true;
    }
    case QEvent::Resize: {
        auto *resize = static_cast<QResizeEvent *>(event);
        // The first resize, with no valid old size, moves nothing; later ones pass the size change
        // to OwnerMoved.
        if (resize->oldSize().isValid() && resize->oldSize() != resize->size())
            OwnerMoved(resize->size().width() - resize->oldSize().width(),
                       resize->size().height() - resize->oldSize().height());
        return false;
    }
    // Schedules a repaint of every button, which the next paint event carries out.
    case QEvent::Show:
        PaintAll();
        return false;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Leaving keyboard mode repaints the hot button so its look follows the mouse again.
        if (GetStateBit(lsKeyboardMode)) {
            SetStateBit(lsKeyboardMode, false);
            if (m_hotButton)
                m_hotButton->Paint(nullptr, QRegion(), false);
        }
        // The first enabled button under the mouse takes over the cursor.
        if (!Designing()) {
            const QPoint pt = mouse->position().toPoint();
            for (TDCEditButton *b : m_buttons) {
                if (b->Enabled() && b->HitTest(pt.x(), pt.y())) {
                    b->SetCursorHandled();
                    break;
                }
            }
        }
        RouteMouse(mouse->globalPosition().toPoint(), true);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button is handled; other buttons pass to the owner untouched.
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // In design mode presses go to the owner, but releases are still processed so the pressed
        // bit is cleared.
        if (!release && Designing())
            return false;
        const QPoint pt = mouse->position().toPoint();
        bool over = false;
        for (TDCEditButton *b : m_buttons)
            over = over || b->HitTest(pt.x(), pt.y());
        // A release always clears the pressed bit; a press sets it only over a button.
        if (release)
            SetStateBit(lsMousePressed, false);
        else if (over)
            SetStateBit(lsMousePressed, true);
        // Outside every button the owner keeps the event, and the routing still lets buttons drop
        // their down and hot looks.
        if (!over) {
            RouteMouse(mouse->globalPosition().toPoint(), false);
            return false;
        }
        // The owner sees the event first, then the buttons.
        static_cast<QObject *>(m_owner.data())->event(event);
        RouteMouse(mouse->globalPosition().toPoint(), false);
        return true;
    }
    case QEvent::KeyPress:
        // Keys are handled only with lsKeyboard set, and are never consumed.
        if (GetStateBit(lsKeyboard)) {
            auto *key = static_cast<QKeyEvent *>(event);
            KeyDown(key->key(), key->modifiers());
        }
        return false;
    default:
        return false;
    }
}

void TDCEditButtons::WriteData(QIODevice &stream) const
{
    QByteArray count;
    // A 32-bit little-endian count, followed by one WriteData block per button.
    put<quint32>(count, quint32(m_buttons.size()));
    stream.write(count);
    for (TDCEditButton *b : m_buttons)
        b->WriteData(stream);
}

void TDCEditButtons::ReadData(QIODevice &stream)
{
    // Cleared first, so a missing count leaves the list empty.
    Clear();
    QByteArray count;
    if (!readExactly(stream, count, 4))
        return;
    const quint32 n = get<quint32>(count, 0);
    // Stops early at the end of the stream. Each AddButton applies the list's defaults and raises
    // OnChange before the record overwrites the streamed fields.
    for (quint32 i = 0; i < n && !stream.atEnd(); ++i) {
        TDCEditButton *b = AddButton();
        b->ReadData(stream);
    }
}

QByteArray TDCEditButtons::Data() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteData(buffer);
    return bytes;
}

void TDCEditButtons::SetData(const QByteArray &data)
{
    // QBuffer needs a non-const byte array, so the data is copied.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ReadData(buffer);
}

bool TDCEditButtons::ShouldWriteData(const TDCEditButtons *ancestor) const
{
    if (!ancestor)
        return !m_buttons.isEmpty();
    // Only the count, the captions and the image indices are compared; differences in bounds or
    // style alone do not cause a write.
    if (ancestor->GetCount() != GetCount())
        return true;
    for (int i = 0; i < GetCount(); ++i) {
        const TDCEditButton *mine = m_buttons.at(i);
        const TDCEditButton *theirs = ancestor->GetButton(i);
        if (mine->Caption() != theirs->Caption() || mine->ImageIndex() != theirs->ImageIndex())
            return true;
    }
    return false;
}
