/*
 * Paints two-colour linear gradients for grid controls and holds the settings of one gradient.
 * GradientsEnabled, GradientAvailable, the active flag and the theme state together decide,
 * through IsGradientActive, whether a gradient is in effect. Setters and AssignIfChanged call
 * OnChange only when a value really changes, while Assign copies without notifying. PaintBehind
 * keeps the inner pixels that differ from the transparent colour, lets DrawGradient fill the rect,
 * then draws those pixels back on top. DrawGradient picks the end colour and then does a solid
 * fill, a hot-track frame or a FillGradient call.
 */
#include "src/grid/XFSGraph.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>

namespace {
// Process-wide switch, read by IsGradientActive through GradientsEnabled.
bool g_gradientsEnabled = true;
} // namespace

bool GradientsEnabled()
{
    return g_gradientsEnabled;
}

void SetGradientsEnabled(bool enabled)
{
    g_gradientsEnabled = enabled;
}

bool GradientAvailable()
{
    return true;
}

bool IsVistaOrLater()
{
    return true;
}

void FillGradient(TCanvas &canvas, TColor c1, TColor c2, TXFGradientDirection direction,
                  const QRect &rect)
{
    if (!GradientAvailable() || rect.isEmpty())
        return;
    // The stop point lies one pixel past right() or bottom() because QRect edges are inclusive: a
    // 10-pixel-wide rect at x=0 has right() 9, so the gradient ends at x=10 and the last column
    // gets the full end colour.
    QLinearGradient g(rect.topLeft(), direction == gdHorizontal
                                          ? QPointF(rect.right() + 1, rect.top())
                                          : QPointF(rect.left(), rect.bottom() + 1));
    g.setColorAt(0, canvas.Resolve(c1));
    g.setColorAt(1, canvas.Resolve(c2));
    canvas.Painter().fillRect(rect, g);
}

TXFGradient::TXFGradient() = default;
TXFGradient::~TXFGradient() = default;

// Each generated setter returns early on an equal value, so OnChange fires only on a real change.
#define XFS_SETTER(Name, member)                                                                   \
    void TXFGradient::Set##Name(decltype(member) v)                                               \
    {                                                                                              \
        if (member == v)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        GradientChanged();                                                                         \
    }

XFS_SETTER(Active, m_active)
XFS_SETTER(Direction, m_direction)
XFS_SETTER(Options, m_options)
XFS_SETTER(SwapColors, m_swapColors)
XFS_SETTER(StartColor, m_startColor)
XFS_SETTER(EndColor, m_endColor)
XFS_SETTER(HotColor, m_hotColor)
XFS_SETTER(AlternateEndColor, m_alternateEndColor)
#undef XFS_SETTER

void TXFGradient::Assign(const TXFGradient &s)
{
    m_active = s.m_active;
    m_direction = s.m_direction;
    m_options = s.m_options;
    m_swapColors = s.m_swapColors;
    m_startColor = s.m_startColor;
    m_endColor = s.m_endColor;
    m_hotColor = s.m_hotColor;
    m_alternateEndColor = s.m_alternateEndColor;
}

void TXFGradient::GradientChanged()
{
    if (OnChange)
        OnChange();
}

bool TXFGradient::AssignIfChanged(const TXFGradient *s)
{
    if (!s)
        return false;
    // If any of the eight fields differs, every field is copied and listeners are notified once.
    if (m_active == s->m_active && m_direction == s->m_direction && m_options == s->m_options
        && m_swapColors == s->m_swapColors && m_startColor == s->m_startColor
        && m_endColor == s->m_endColor && m_hotColor == s->m_hotColor
        && m_alternateEndColor == s->m_alternateEndColor)
        return false;
    Assign(*s);
    GradientChanged();
    return true;
}

TColor TXFGradient::DefaultHotColor() const
{
    return TColor(0xEFD3C6);
}

void TXFGradient::DrawGradient(TCanvas &canvas, const QRect &rect, bool pressed, bool hot,
                               TColor defaultEnd)
{
    QRect r = rect;
    // Hot matters only when at least one of the three hot options is set.
    const bool hotInEffect = hot
                             && (m_options.Contains(goHotButton) || m_options.Contains(goHotTrack)
                                 || m_options.Contains(goHotColor));
    TColor e;
    // clDefault falls back to DefaultHotColor when the hot colour is used, and to the caller's
    // defaultEnd otherwise.
    if (hotInEffect && m_options.Contains(goHotColor))
        e = m_hotColor == clDefault ? DefaultHotColor() : m_hotColor;
    else
        e = m_endColor == clDefault ? defaultEnd : m_endColor;
    const TBrush saved = canvas.Brush;
    // Hot tracking fills the whole rect 50 luma darker, then shrinks it by one pixel per side, so
    // a one-pixel frame remains. A pressed state darkens the inner colour by 25. Without
    // goHotButton the inner rect is filled solid here.
    if (hotInEffect && m_options.Contains(goHotTrack)) {
        canvas.Brush.Color = ColorAdjustLuma(e, -50);
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(r);
        if (pressed)
            e = ColorAdjustLuma(e, -25);
        r.adjust(1, 1, -1, -1);
        if (!m_options.Contains(goHotButton)) {
            canvas.Brush.Color = e;
            canvas.FillRect(r);
            canvas.Brush = saved;
            return;
        }
    }
    if (m_options.Contains(goGradient) || (hotInEffect && m_options.Contains(goHotButton))) {
        const TColor b = ColorAdjustLuma(e, -25);
        const bool mirrored = canvas.RightToLeft && m_direction == gdHorizontal;
        // Three conditions are combined with XOR. For example, with goGradient only, not hot and
        // no swap, the result is false, so the fill runs from the start colour to the darkened end
        // colour. A hot button without goGradient also gives false, because its two true terms
        // cancel.
        const bool swap = ((hotInEffect && m_options.Contains(goHotButton)) != m_swapColors)
                          != (!m_options.Contains(goGradient)
                              || (hotInEffect && m_options.Contains(goHotTrack)));
        // Right-to-left horizontal painting reverses the direction once more.
        if (swap != mirrored)
            FillGradient(canvas, b, m_startColor, m_direction, r);
        else
            FillGradient(canvas, m_startColor, b, m_direction, r);
        return;
    }
    canvas.Brush.Color = e;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(r);
    canvas.Brush = saved;
}

void TXFGradient::PaintBehind(TCanvas &canvas, const QRect &rect, bool framed, bool pressed,
                              bool hot, int inner, int outer, TColor transparent)
{
    // The outer margin trims the painted rect; c is the content area inside the inner margin. When
    // framed, a pressed or hot-tracked state grows the rect one pixel at the bottom-right, and an
    // unpressed or hot-tracked state grows it one pixel at the top-left.
    QRect r = rect.adjusted(outer, outer, -outer, -outer);
    const QRect c = r.adjusted(inner, inner, -inner, -inner);
    if (framed) {
        const bool hotTrack = hot && m_options.Contains(goHotTrack);
        if (pressed || hotTrack)
            r.adjust(0, 0, 1, 1);
        if (!pressed || hotTrack)
            r.adjust(-1, -1, 0, 0);
    }
    if (c.isEmpty())
        return;
    // Only a device whose pixels can be read back keeps what was drawn in
    // another colour than the transparent one; the grid paints its
    // gradients before the content, so there nothing is lost.
    auto *image = dynamic_cast<QImage *>(canvas.Painter().device());
    if (!image) {
        DrawGradient(canvas, r, pressed, hot, transparent);
        return;
    }
    // Pixels are copied in device coordinates. Those whose RGB, ignoring alpha, equals the
    // transparent colour become fully transparent, so the gradient shows through when the copy is
    // drawn back.
    const QRect devRect = canvas.Painter().transform().mapRect(c);
    QImage saved = image->copy(devRect).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = canvas.Resolve(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < saved.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(saved.scanLine(y));
        for (int x = 0; x < saved.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    DrawGradient(canvas, r, pressed, hot, transparent);
    canvas.Painter().drawImage(c.topLeft(), saved);
}

void TXFGradient::PaintBehindAlternate(TCanvas &canvas, const QRect &rect, bool framed,
                                       bool pressed, bool hot, int inner, int outer,
                                       TColor transparent)
{
    // The alternate end colour stands in for the end colour only during this call; it is restored
    // on both the normal and the exception path.
    const TColor saved = m_endColor;
    m_endColor = m_alternateEndColor;
    try {
        PaintBehind(canvas, rect, framed, pressed, hot, inner, outer, transparent);
    } catch (...) {
        m_endColor = saved;
        throw;
    }
    m_endColor = saved;
}

bool TXFGradient::IsGradientActive(bool force) const
{
    // force skips the theme check, so a gradient can be painted even while themes are active.
    return GradientsEnabled() && GradientAvailable() && m_active && (force || !ThemesActive());
}

TXFGradientButton::TXFGradientButton()
{
    // Buttons start with gradient plus hot-button options, set without calling OnChange.
    setOptionsSilently(TXFGradientOptions{goGradient, goHotButton});
}
