/*
 * Paints the labels and gradient panel declared in kxCtrls.h, keeping their geometry and band
 * arithmetic in free functions under ui. A label setter stores its property, calls boundsChanged()
 * when the text's size may change, and calls update() when the look changes. boundsChanged()
 * either resizes the widget through AdjustBounds() at once or marks it pending until the Show
 * event. Painting measures through a cache of the last laid-out text, draws the shadow pass first
 * and then the text on top.
 */
#include "src/controls/kxCtrls.h"

#include "src/controls/kxGraphUtil.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

// Offset of the shadow pass from the text, depth pixels along each axis the direction names;
// diagonals move on both axes.
QPoint ShadowOffset(TDirection direction, int depth)
{
    switch (direction) {
    case drUp:
        return {0, -depth};
    case drDown:
        return {0, depth};
    case drLeft:
        return {-depth, 0};
    case drRight:
        return {depth, 0};
    case drUpLeft:
        return {-depth, -depth};
    case drUpRight:
        return {depth, -depth};
    case drDownLeft:
        return {-depth, depth};
    case drDownRight:
        return {depth, depth};
    }
    // Reached only for a value outside the enum: no offset.
    return {};
}

// Only shadows toward the right or bottom enlarge the label; ones toward the top or left are drawn
// at negative coordinates and clipped. Example: measured 40x13 with a single border becomes 48x21,
// offsets 2 and 1 give 50x22, and depth 3 down-right gives 53x25.
QSize LabelAutoSize(QSize measured,
                    int offsetX,
                    int offsetY,
                    int shadowDepth,
                    TDirection direction,
                    TBorderStyle border)
{
    // Room for the 2-pixel sunken frame on each side, matching the inset in paintEvent.
    if (border == bsSingle)
        measured += QSize(8, 8);
    QSize size(measured.width() + offsetX, measured.height() + offsetY);
    switch (direction) {
    case drDown:
    case drDownLeft:
        size.rheight() += shadowDepth;
        break;
    case drRight:
    case drUpRight:
        size.rwidth() += shadowDepth;
        break;
    case drDownRight:
        size += QSize(shadowDepth, shadowDepth);
        break;
    case drUp:
    case drLeft:
    case drUpLeft:
        break;
    }
    return size;
}

// Splits length into steps bands whose bounds are rounded, so neighbours share an edge and the
// bands cover 0..length with no gap. Example: length 10, 4 steps, band 2.5 gives 0-2, 2-5, 5-8,
// 8-10.
std::vector<TGradientStrip> GradientPanelStrips(int length, int steps, TColor colorA, TColor colorB)
{
    std::vector<TGradientStrip> strips;
    const QColor a = toQColor(colorA);
    const QColor b = toQColor(colorB);
    if (steps < 2) {
        // One colour: the interpolation would divide by steps - 1.
        strips.push_back({0, length, rgb(a.red(), a.green(), a.blue())});
        return strips;
    }
    // Channel differences may be negative when colour B is darker; MulDiv scales them by
    // i/(steps-1), so strip 0 gets colour A and the last strip gets colour B.
    const int dr = b.red() - a.red();
    const int dg = b.green() - a.green();
    const int db = b.blue() - a.blue();
    const double band = double(length) / steps;
    for (int i = 0; i < steps; ++i) {
        // Round to nearest, ties to even, as the platform's Round does.
        const int from = int(std::nearbyint(i * band));
        const int to = int(std::nearbyint((i + 1) * band));
        strips.push_back({from, to,
                          rgb(a.red() + MulDiv(i, dr, steps - 1),
                              a.green() + MulDiv(i, dg, steps - 1),
                              a.blue() + MulDiv(i, db, steps - 1))});
    }
    return strips;
}

} // namespace ui

// --- TkxCustomLabel ----------------------------------------------------------------------

TkxCustomLabel::TkxCustomLabel(QWidget *parent)
    : QWidget(parent)
{
    // Hover events are off; enter and leave still arrive through enterEvent and leaveEvent.
    setAttribute(Qt::WA_Hover, false);
}

TkxCustomLabel::~TkxCustomLabel() = default;

void TkxCustomLabel::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateShortcut();
    boundsChanged();
    update();
}

// The caption is stored before setFont so that the FontChange it may send measures the new
// caption. When the font is equal no FontChange arrives, and the new caption is measured below.
void TkxCustomLabel::SetFontAndCaption(const QFont &font, const QString &caption)
{
    const bool newCaption = caption != m_caption;
    m_caption = caption;
    if (newCaption)
        updateShortcut();
    // A font that changes sends FontChange, which adjusts the bounds to the
    // caption already in place; adjusting again then measures nothing.
    setFont(font);
    if (newCaption) {
        boundsChanged();
        update();
    }
}

void TkxCustomLabel::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    boundsChanged();
    update();
}

// Unlike the caption and border setters, the offset, shadow and other setters below do not compare
// with the old value and always repaint.
void TkxCustomLabel::SetOffsetX(quint16 offset)
{
    m_offsetX = offset;
    boundsChanged();
    update();
}

void TkxCustomLabel::SetOffsetY(quint16 offset)
{
    m_offsetY = offset;
    boundsChanged();
    update();
}

void TkxCustomLabel::SetShadowColor(ui::TColor color)
{
    m_shadowColor = color;
    update();
}

void TkxCustomLabel::SetShadowDepth(quint16 depth)
{
    m_shadowDepth = depth;
    boundsChanged();
    update();
}

void TkxCustomLabel::SetShadowDirection(TDirection direction)
{
    m_shadowDirection = direction;
    boundsChanged();
    update();
}

void TkxCustomLabel::SetDisabledColor(ui::TColor color)
{
    m_disabledColor = color;
    update();
}

void TkxCustomLabel::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

// Turning AutoSize off only clears any pending bounds: AdjustBounds() leaves the geometry as it
// is.
void TkxCustomLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    boundsChanged();
}

void TkxCustomLabel::SetShowAccelChar(bool show)
{
    m_showAccelChar = show;
    updateShortcut();
    boundsChanged();
    update();
}

void TkxCustomLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void TkxCustomLabel::SetLayout(TTextLayout layout)
{
    m_layout = layout;
    update();
}

void TkxCustomLabel::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    boundsChanged();
    update();
}

ui::TColor TkxCustomLabel::Color() const
{
    // Until SetColor is called the background follows the palette's Window colour.
    return m_colorSet ? m_color : ui::fromQColor(palette().color(QPalette::Window));
}

void TkxCustomLabel::SetColor(ui::TColor color)
{
    m_colorSet = true;
    m_color = color;
    update();
}

ui::TColor TkxCustomLabel::FontColor() const
{
    return ui::fromQColor(palette().color(QPalette::WindowText));
}

void TkxCustomLabel::SetFontColor(ui::TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ui::toQColor(color));
    setPalette(p);
    update();
}

void TkxCustomLabel::SetFocusControl(QWidget *control)
{
    m_focusControl = control;
    updateShortcut();
}

// Keeps at most one shortcut registered: the old one is released before a new mnemonic is grabbed,
// and none is grabbed without a focus control, with accelerators hidden, or when the caption has
// no mnemonic.
void TkxCustomLabel::updateShortcut()
{
    if (m_shortcutId) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    const QKeySequence mnemonic = QKeySequence::mnemonic(m_caption);
    if (!mnemonic.isEmpty())
        m_shortcutId = grabShortcut(mnemonic);
}

bool TkxCustomLabel::event(QEvent *event)
{
    // The shortcut is consumed even when the focus control is disabled or hidden; it then only
    // gets no focus.
    if (event->type() == QEvent::Shortcut && m_focusControl
        && static_cast<QShortcutEvent *>(event)->shortcutId() == m_shortcutId) {
        if (m_focusControl->isEnabled() && m_focusControl->isVisible())
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // Before it paints and before anything reads where a visible label lies.
    if (event->type() == QEvent::Show && m_boundsPending)
        AdjustBounds();
    return QWidget::event(event);
}

// AlignTop is always set, since vertical placement for tlCenter and tlBottom is done by
// translating the rectangle in paintEvent.
int TkxCustomLabel::textFlags(bool wordBreak) const
{
    int flags = Qt::TextExpandTabs | Qt::AlignTop;
    if (wordBreak)
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    switch (m_alignment) {
    case taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    return flags;
}

QString TkxCustomLabel::drawnText(bool measuring) const
{
    // An empty text still measures one line.
    if (measuring
        && (m_caption.isEmpty() || (m_showAccelChar && m_caption == QLatin1String("&"))))
        return m_caption + QLatin1Char(' ');
    return m_caption;
}

// Results are cached on font, text, flags and wrap width, so repeated size questions and paints
// reuse one boundingRect call. Without word wrap the width is 1 << 20, so the text never breaks.
QRect TkxCustomLabel::measure(const QRect &within) const
{
    // Left and top alignment: where the area lies does not change the size
    // of the text in it, only its width does (when the text wraps).
    const int width = m_wordWrap ? std::max(within.width(), 1) : 1 << 20;
    // Horizontal alignment is stripped: it moves text within the area but does not change its
    // measured size, so it stays out of the cache key.
    const int flags = textFlags(m_wordWrap) & ~Qt::AlignRight & ~Qt::AlignHCenter;
    const QString text = drawnText(true);
    const QFont &current = font();
    if (!m_measured.valid || m_measured.width != width || m_measured.flags != flags
        || m_measured.text != text || m_measured.font != current) {
        const QFontMetrics fm(current);
        const QRect bounds = fm.boundingRect(QRect(0, 0, width, 1 << 20), flags, text);
        m_measured = {current, text, flags, width, bounds.size(), true};
    }
    return QRect(within.topLeft(), m_measured.size);
}

QSize TkxCustomLabel::autoSizeFor() const
{
    // Measures at the current width, so a wrapping label keeps its width and only its height
    // follows the text.
    return ui::LabelAutoSize(measure(QRect(0, 0, width(), height())).size(), m_offsetX, m_offsetY,
                             m_shadowDepth, m_shadowDirection, m_borderStyle);
}

QSize TkxCustomLabel::sizeHint() const
{
    return autoSizeFor();
}

void TkxCustomLabel::boundsChanged()
{
    // Deferred only while all three hold; the Show handler in event() then calls AdjustBounds()
    // once.
    if (m_measureOnShow && m_autoSize && !isVisible()) {
        m_boundsPending = true;
        return;
    }
    AdjustBounds();
}

void TkxCustomLabel::SetAlign(ui::TAlign align)
{
    if (m_boundsPending)
        AdjustBounds();
    ui::SetAlign(this, align);
}

void TkxCustomLabel::AdjustBounds()
{
    // Cleared first, so a pending request ends even when AutoSize is off.
    m_boundsPending = false;
    if (!m_autoSize)
        return;
    const QSize size = autoSizeFor();
    if (size == this->size())
        return;
    QRect geometry = this->geometry();
    // A right-justified left-to-right label grows or shrinks leftward. Example: x 10 and width 50
    // (right edge 59) with a new width of 30 moves x to 30.
    if (m_alignment == taRightJustify && layoutDirection() == Qt::LeftToRight) {
        const int right = geometry.right();
        geometry.setSize(size);
        geometry.moveRight(right);
    } else {
        geometry.setSize(size);
    }
    setGeometry(geometry);
    updateGeometry();
}

void TkxCustomLabel::drawText(QPainter &painter, const QRect &rect, bool shadow)
{
    // Exposed through DrawingShadow() only while this pass draws.
    m_drawingShadow = shadow;
    QColor color = shadow ? ui::toQColor(m_shadowColor) : palette().color(QPalette::WindowText);
    // Both passes use the disabled colour when the label is disabled.
    if (!isEnabled())
        color = ui::toQColor(m_disabledColor);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect, textFlags(m_wordWrap), drawnText(false));
    m_drawingShadow = false;
}

void TkxCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    if (!m_transparent)
        painter.fillRect(r, ui::toQColor(Color()));
    if (m_borderStyle == bsSingle) {
        // A sunken border: two one-pixel 3-D frames.
        const auto frame = [&](const QRect &f, ui::TColor topLeft, ui::TColor bottomRight) {
            painter.setPen(ui::toQColor(topLeft));
            painter.drawLine(f.left(), f.top(), f.right(), f.top());
            painter.drawLine(f.left(), f.top(), f.left(), f.bottom());
            painter.setPen(ui::toQColor(bottomRight));
            painter.drawLine(f.left(), f.bottom(), f.right(), f.bottom());
            painter.drawLine(f.right(), f.top(), f.right(), f.bottom());
        };
        frame(r, ui::clBtnShadow, ui::cl3DLight);
        frame(r.adjusted(1, 1, -1, -1), ui::cl3DDkShadow, ui::clBtnHighlight);
        // Text is inset inside the two frames.
        r.adjust(2, 2, -2, -2);
    }
    if (m_layout != tlTop) {
        const QRect calc = measure(r);
        const int calcBottom = calc.top() + calc.height();
        // Vertical placement is taken from the full height, not the inset rectangle. Example:
        // height 40 and text 13 high starting at 2 gives calcBottom 15, dy 25 for tlBottom and 12
        // for centre.
        const int dy = m_layout == tlBottom ? height() - calcBottom : (height() - calcBottom) / 2;
        r.translate(0, dy);
    }
    r.translate(m_offsetX, m_offsetY);
    // Shadow first so the text paints over it.
    drawText(painter, r.translated(ui::ShadowOffset(m_shadowDirection, m_shadowDepth)), true);
    drawText(painter, r, false);
}

void TkxCustomLabel::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TkxCustomLabel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TkxCustomLabel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TkxCustomLabel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}

void TkxCustomLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A press released outside the label is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TkxCustomLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void TkxCustomLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Also sent when only the screen's resolution changed the font.
        m_measured.valid = false;
        boundsChanged();
        update();
    } else if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        update();
    }
}

// --- TkxLabel --------------------------------------------------------------------------------

TkxLabel::TkxLabel(QWidget *parent)
    : TkxCustomLabel(parent)
{}

TkxLabel::TkxLabel(const QString &caption, QWidget *parent)
    : TkxCustomLabel(parent)
{
    SetCaption(caption);
}

// --- TkxHyperLabel ------------------------------------------------------------------------

TkxHyperLabel::TkxHyperLabel(QWidget *parent)
    : TkxLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

TkxHyperLabel::TkxHyperLabel(const QString &caption, QWidget *parent)
    : TkxHyperLabel(parent)
{
    SetCaption(caption);
}

void TkxHyperLabel::MouseEnter()
{
    // Saved even while disabled, so MouseLeave always restores what was there before entering.
    m_savedFont = font();
    m_savedColor = FontColor();
    m_saved = true;
    if (isEnabled()) {
        SetFontColor(m_selectedColor);
        QFont underlined = font();
        underlined.setUnderline(true);
        // Changing the font sends FontChange, so an auto-sized label is re-measured with the
        // underline.
        setFont(underlined);
    }
    TkxLabel::MouseEnter();
}

void TkxHyperLabel::MouseLeave()
{
    TkxLabel::MouseLeave();
    // Without a matching enter there is nothing to restore.
    if (!m_saved)
        return;
    setFont(m_savedFont);
    SetFontColor(m_savedColor);
    m_saved = false;
}

void TkxHyperLabel::changeEvent(QEvent *event)
{
    TkxLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// --- TkxGradient ----------------------------------------------------------------------------

TkxGradient::TkxGradient(QWidget *parent)
    : QWidget(parent)
{
    // Same default size as sizeHint.
    resize(150, 80);
}

void TkxGradient::SetColorA(ui::TColor color)
{
    if (color == m_colorA)
        return;
    m_colorA = color;
    update();
}

void TkxGradient::SetColorB(ui::TColor color)
{
    if (color == m_colorB)
        return;
    m_colorB = color;
    update();
}

void TkxGradient::SetSteps(int steps)
{
    if (steps == m_steps)
        return;
    m_steps = steps;
    update();
}

void TkxGradient::SetOrientation(TGradientOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    update();
}

void TkxGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool vertical = m_orientation == goVertical;
    const int length = vertical ? height() : width();
    // Strips run along the height when vertical and along the width otherwise, each spanning the
    // full other dimension.
    for (const ui::TGradientStrip &strip :
         ui::GradientPanelStrips(length, m_steps, m_colorA, m_colorB)) {
        const QRect band = vertical ? QRect(0, strip.from, width(), strip.to - strip.from)
                                    : QRect(strip.from, 0, strip.to - strip.from, height());
        painter.fillRect(band, ui::toQColor(strip.color));
    }
}
