/*
 * Draws and runs a push button. Mouse release, Space release, Enter, Esc, the caption's
 * accelerator and a filter on the window for Default and Cancel all lead to Click. Click stores
 * ModalResult on the window, emits clicked, triggers the linked action and closes a visible
 * QDialog whose stored result is nonzero. m_hot, m_pressed and m_mouseDown hold the hover and
 * press state that the paint code reads. ParentChange re-runs watchWindow, so the window filter
 * follows the button when it moves to another window.
 */
#include "src/controls/kxButton.h"

#include "src/controls/ErrorHandling.h"
#include "src/controls/kxGraphUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace {

const QColor kLightGrey(211, 211, 211);
const QColor kDefaultBorder(255, 60, 0);
const QColor kBorder(0, 60, 116);
const QColor kBevelTop(206, 231, 255);
const QColor kBevelBottom(105, 130, 238);
const QColor kBevelFrame(188, 212, 246);
const QColor kNearWhite(0xF7, 0xF7, 0xF7); // 16250871
const QColor kHotFrame(248, 179, 48);
const QColor kDisabledFace(241, 241, 237);
const QColor kDisabledBorder(196, 195, 191);
const QColor kDisabledText(161, 161, 146);

// Outline (and fill, with a brush) of the platform's rectangle l, t, r, b:
// right and bottom exclusive.
QRect outline(int left, int top, int right, int bottom)
{
    // With a 1-pixel pen, drawRect covers width+1 pixels, so outline(0, 0, 75, 25) becomes
    // QRect(0,0,74,24) and fills pixels 0..74 by 0..24.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

void roundRect(QPainter &p, int l, int t, int r, int b, int corner, const QColor &pen,
               const QBrush &brush = Qt::NoBrush)
{
    p.setPen(QPen(pen, 1));
    p.setBrush(brush);
    // corner is a diameter and Qt takes radii, hence the halving.
    p.drawRoundedRect(outline(l, t, r, b), corner / 2.0, corner / 2.0);
}

// A line from (x1, y1) to (x2, y2) without its end point, as the platform
// draws lines (horizontal or vertical only).
void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &color)
{
    p.setPen(QPen(color, 1));
    // dx and dy are unit steps toward the end, and the end is pulled back one pixel: line(p, 3, 2,
    // 72, 2) draws x 3..71.
    const int dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
    const int dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
    // A zero-length line draws nothing.
    if (dx == 0 && dy == 0)
        return;
    p.drawLine(x1, y1, x2 - dx, y2 - dy);
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

Qt::KeyboardModifiers significant(Qt::KeyboardModifiers mods)
{
    // Keypad and group-switch flags are dropped so they don't stop Esc from counting as
    // unmodified.
    return mods & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

} // namespace

TkxButton::TkxButton(QWidget *parent)
    : QWidget(parent)
{
    init();
}

TkxButton::TkxButton(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    init();
    SetCaption(caption);
}

TkxButton::~TkxButton() = default;

void TkxButton::init()
{
    resize(75, 25);
    setFocusPolicy(Qt::StrongFocus);
    // The hot state comes from enterEvent and leaveEvent, not from hover events.
    setAttribute(Qt::WA_Hover, false);
    setAutoFillBackground(true);
    // A parentless button is its own window, and watchWindow then installs no filter.
    watchWindow();
}

void TkxButton::SetCaption(const QString &caption)
{
    // The early return keeps the same accelerator from being released and grabbed again.
    if (caption == m_caption)
        return;
    m_caption = caption;
    updateShortcut();
    update();
}

void TkxButton::SetDefault(bool value)
{
    m_default = value;
    update();
}

void TkxButton::SetGradientStartColor(ui::TColor color)
{
    if (color == m_startColor)
        return;
    m_startColor = color;
    update();
}

void TkxButton::SetGradientEndColor(ui::TColor color)
{
    if (color == m_endColor)
        return;
    m_endColor = color;
    update();
}

void TkxButton::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    // A transparent button skips both the auto-filled background and the light grey fill in
    // paintEnabled.
    setAutoFillBackground(!transparent);
    update();
}

void TkxButton::SetAction(QAction *action)
{
    // Only the previous action's connections to this button are dropped.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::changed, this, &TkxButton::syncFromAction);
        syncFromAction();
    }
}

void TkxButton::syncFromAction()
{
    if (!m_action)
        return;
    SetCaption(m_action->text());
    setEnabled(m_action->isEnabled());
    setToolTip(m_action->toolTip());
    // A parentless widget made visible would open as its own window, so visibility is copied only
    // inside a parent.
    if (parentWidget())
        setVisible(m_action->isVisible());
}

bool TkxButton::CanFocus() const
{
    return isVisible() && isEnabled() && window()->isEnabled();
}

void TkxButton::Click()
{
    // QPointer turns null if a handler destroys the window or the button, and the checks below
    // rely on that.
    QPointer<QWidget> form = window();
    QPointer<TkxButton> self = this;
    if (form)
        form->setProperty("ModalResult", m_modalResult);
    try {
        emit clicked();
        if (self && m_action)
            m_action->trigger();
    } catch (...) {
        // After an exception the stored result is cleared, so a later close doesn't reuse it.
        if (form)
            form->setProperty("ModalResult", int(0));
        ui::handleException();
        return;
    }
    auto *dialog = qobject_cast<QDialog *>(form.data());
    // A plain window, or a dialog already hidden by a handler, only gets the property.
    if (!dialog || !dialog->isVisible())
        return;
    const int result = dialog->property("ModalResult").toInt();
    if (result != 0)
        dialog->done(result);
}

// --- keys of the window: Default and Cancel ------------------------------------------

void TkxButton::watchWindow()
{
    QWidget *win = window();
    // An unchanged window returns early, so repeated parent changes don't install the filter
    // twice.
    if (win == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = win;
    if (win && win != this)
        win->installEventFilter(this);
}

bool TkxButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watchedWindow || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // A key reaches the window when the focused control did not take it.
    auto *key = static_cast<QKeyEvent *>(event);
    // For the Default button, Enter counts with any modifiers; Esc for Cancel counts only without
    // significant ones.
    const bool enter = isEnter(key->key()) && m_default;
    const bool escape = key->key() == Qt::Key_Escape && m_cancel
                        && significant(key->modifiers()) == Qt::NoModifier;
    // A hidden or disabled button lets the key pass on. Accepting and returning true stops the
    // window from handling it again.
    if ((enter || escape) && CanFocus()) {
        key->accept();
        Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TkxButton::updateShortcut()
{
    // The old accelerator is released first, so a caption change doesn't leave it active.
    if (m_shortcutId) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    // The mnemonic comes from the '&' in the caption: "Ca&ncelar" gives Alt+N.
    const QKeySequence mnemonic = QKeySequence::mnemonic(m_caption);
    if (!mnemonic.isEmpty())
        m_shortcutId = grabShortcut(mnemonic);
}

bool TkxButton::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        // A matching shortcut is consumed even when CanFocus refuses the click.
        if (shortcut->shortcutId() == m_shortcutId) {
            if (CanFocus())
                Click();
            return true;
        }
    }
    // A new parent can mean a new window, so the window filter is moved.
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

// --- mouse and keys of the button --------------------------------------------------------

void TkxButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QWidget::enterEvent(event);
}

void TkxButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QWidget::leaveEvent(event);
}

void TkxButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!hasFocus()) {
        m_focusing = true;
        setFocus(Qt::MouseFocusReason);
        m_focusing = false;
        // The control that had the focus kept it (its exit check failed):
        // the click is dropped.
        if (!hasFocus())
            return;
    }
    // m_mouseDown records that the press began on this button; only then does a release click.
    m_mouseDown = true;
    m_pressed = true;
    update();
}

void TkxButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click counts as a press, so the second click of a fast pair still clicks on
    // release.
    mousePressEvent(event);
}

void TkxButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_mouseDown = false;
    m_pressed = false;
    update();
    // Releasing outside the button ends the press without a click.
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TkxButton::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = significant(event->modifiers());
    // Space only shows the pressed look; the click waits for the release, and repeats are ignored.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_pressed = true;
        m_hot = true;
        update();
        return;
    }
    // Enter on the focused button clicks whether or not it is the Default button.
    if (isEnter(event->key()) && CanFocus()) {
        Click();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_cancel && mods == Qt::NoModifier && CanFocus()) {
        Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TkxButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        const bool wasPressed = m_pressed;
        m_pressed = false;
        m_hot = false;
        update();
        // If focus left between press and release, focusOutEvent cleared m_pressed and no click
        // follows.
        if (wasPressed)
            Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TkxButton::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void TkxButton::focusOutEvent(QFocusEvent *event)
{
    // Losing focus cancels any pending mouse or Space press.
    m_mouseDown = false;
    m_pressed = false;
    update();
    QWidget::focusOutEvent(event);
}

void TkxButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TkxButton::moveEvent(QMoveEvent *event)
{
    update();
    QWidget::moveEvent(event);
}

// --- painting ----------------------------------------------------------------------------------

void TkxButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Antialiasing off keeps the 1-pixel lines on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (isEnabled())
        paintEnabled(painter);
    else
        paintDisabled(painter);
}

void TkxButton::paintEnabled(QPainter &p)
{
    const int w = width();
    const int h = height();
    if (!m_transparent)
        roundRect(p, 0, 0, w, h, 3, kLightGrey, kLightGrey);
    roundRect(p, 1, 1, w - 1, h - 1, 5, m_default ? kDefaultBorder : kBorder);

    // The gradient arguments switch only when the button is pressed with the pointer over it. They
    // clamp to quint8: height 25 gives 12 when pressed, 8 otherwise.
    const bool upsideDown = m_pressed && m_hot;
    FillGradientRect(p, RectLTRB(4, 4, w - 4, h - 4), m_startColor, m_endColor,
                     upsideDown ? 1 : 0, quint8(std::clamp(upsideDown ? h / 2 : h / 3, 0, 255)));

    line(p, 3, 2, w - 3, 2, kBevelTop);
    line(p, 3, h - 3, w - 3, h - 3, kBevelBottom);
    p.setPen(QPen(kBevelFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline(2, 3, w - 2, h - 3));
    line(p, 3, 4, 3, h - 4, kNearWhite);
    line(p, w - 4, 4, w - 4, h - 4, kNearWhite);
    line(p, 3, h - 1, w - 3, h - 1, kNearWhite);
    // This edge is drawn upward, so the end pull-back stops it at y 3.
    line(p, w - 1, h - 4, w - 1, 2, kNearWhite);

    if (m_hot)
        roundRect(p, 3, 3, w - 3, h - 3, 2, kHotFrame);

    paintCaption(p, palette().color(QPalette::ButtonText));

    if (hasFocus()) {
        // The platform's focus rectangle: a dotted frame that inverts.
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(kNearWhite, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(outline(4, 4, w - 4, h - 4));
        p.restore();
    }
}

void TkxButton::paintDisabled(QPainter &p)
{
    roundRect(p, 1, 1, width() - 1, height() - 1, 5, kDisabledBorder, kDisabledFace);
    paintCaption(p, kDisabledText);
}

void TkxButton::paintCaption(QPainter &p, const QColor &color)
{
    // The first '&' is removed from the drawn text, and the character after it is underlined:
    // "Ca&ncelar" draws "Cancelar" with 'n' underlined.
    const int amp = m_caption.indexOf(QLatin1Char('&'));
    QString text = m_caption;
    if (amp >= 0)
        text.remove(amp, 1);
    const QFontMetrics fm(font());
    // When pressed, the text moves one pixel right and down.
    const int shift = m_pressed ? 1 : 0;
    const int x = (width() - fm.horizontalAdvance(text)) / 2 + shift;
    const int y = (height() - fm.height()) / 2 + shift;
    p.save();
    // Clipping keeps the caption inside the bevel.
    p.setClipRect(RectLTRB(4, 4, width() - 4, height() - 4));
    p.setFont(font());
    p.setPen(color);
    p.drawText(x, y + fm.ascent(), text);
    // A trailing '&' has no character after it, so nothing is underlined.
    if (amp >= 0 && amp < text.size()) {
        const int from = x + fm.horizontalAdvance(text.left(amp));
        const int charWidth = fm.horizontalAdvance(text.at(amp));
        // The underline sits one pixel below the baseline, across the width of the accelerator
        // character.
        const int underline = y + fm.ascent() + 1;
        p.drawLine(from, underline, from + charWidth - 1, underline);
    }
    p.restore();
}
