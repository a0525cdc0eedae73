/*
 * Implements the key preview as an application-wide event filter. It picks out key presses aimed
 * at the watched window and runs the window's handlers before the control sees the key. handleKey
 * tries onKeyDown, then the registered shortcuts, then onKeyPress, and stops at the first one that
 * swallows the key. A replaced character is sent again to the receiver with the filter switched
 * off. Static helpers carry the Enter-as-Tab rule: markings live as dynamic properties on widgets,
 * the focus walk follows the focus chain within the form, and the setting comes from a replaceable
 * source or the configuration row.
 */
#include "src/controls/KeyPreview.h"

#include "src/controls/ErrorHandling.h"
#include "src/data/dmConfig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace ui {
namespace {

// Written by setKeepsEnter and read by keepsEnter.
const char *const kKeepsEnterProperty = "mdfeKeepsEnter";
// Written by setPartOf and read by controlOf.
const char *const kPartOfProperty = "mdfePartOf";

// Empty means the configuration row is consulted instead.
std::function<bool()> &tabEnterSource()
{
    static std::function<bool()> source;
    return source;
}

bool settingsRowSaysTabEnter()
{
    // With no configuration loaded, Enter keeps its normal meaning.
    TConfig *config = Config();
    if (!config)
        return false;
    try {
        return config->IsTabEnter();
    } catch (...) {
        // A settings row that cannot be read leaves Enter alone.
        return false;
    }
}

// The form a control belongs to: its window, or the document window of a
// multiple-document frame it sits in.
QWidget *formOf(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        // The widget whose parent is the sub-window is the form's content. The frame window is not
        // used as the scope.
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    }
    return control;
}

} // namespace

QChar keyChar(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter, Esc, Backspace and Tab are checked before the Ctrl test, so Ctrl+Enter still
        // gives 13.
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
        return QChar(9);
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Ctrl+C gives Key_C - Key_A + 1 = 3. With Alt also held, the key falls through to the event's
    // text.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event.key() >= Qt::Key_A
        && event.key() <= Qt::Key_Z)
        return QChar(event.key() - Qt::Key_A + 1);
    const QString text = event.text();
    // Keys that type nothing, such as function keys or Shift alone, give 0.
    return text.isEmpty() ? QChar(0) : text.at(0);
}

KeyPreview::KeyPreview(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The filter is installed on the whole application, not on the window, so it sees the key at
    // the focused child before that child handles it.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void KeyPreview::addShortcut(int key, Qt::KeyboardModifiers modifiers, std::function<void()> action)
{
    // Modifiers are stored reduced, so comparing them with significant(mods) in handleKey ignores
    // the keypad flag. For example, keypad Enter matches a shortcut registered for Enter.
    m_shortcuts.push_back({key, significant(modifiers), std::move(action)});
}

bool KeyPreview::isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

Qt::KeyboardModifiers KeyPreview::significant(Qt::KeyboardModifiers modifiers)
{
    return modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

// The walk stops at the first window, so a grid in the window that opened a dialog does not make
// the dialog keep Enter. The grid class is matched by its name through inherits().
bool KeyPreview::keepsEnter(const QWidget *focused)
{
    for (const QWidget *w = focused; w; w = w->parentWidget()) {
        if (qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))
            return true;
        if (qobject_cast<const QAbstractItemView *>(w) || w->inherits("TXCustomDBGrid")
            || w->property(kKeepsEnterProperty).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void KeyPreview::setKeepsEnter(QWidget *control, bool keeps)
{
    control->setProperty(kKeepsEnterProperty, keeps);
}

void KeyPreview::setPartOf(QWidget *part, QWidget *owner)
{
    // Stored as a QPointer, so a deleted owner reads as null and controlOf falls back to the part
    // itself.
    part->setProperty(kPartOfProperty, QVariant::fromValue(QPointer<QObject>(owner)));
}

QWidget *KeyPreview::controlOf(QWidget *focused)
{
    if (!focused)
        return nullptr;
    const QPointer<QObject> owner = focused->property(kPartOfProperty).value<QPointer<QObject>>();
    if (auto *widget = qobject_cast<QWidget *>(owner.data()))
        return widget;
    return focused;
}

bool KeyPreview::focusNext(QWidget *focused)
{
    if (!focused)
        return false;
    QWidget *scope = formOf(focused);
    // The focus chain wraps past the last control to the first. The walk ends with false when it
    // comes back round to focused.
    QWidget *w = focused->nextInFocusChain();
    // The chain is circular; bound the walk in case a widget was removed.
    for (int guard = 0; w && w != focused && guard < 100000; ++guard, w = w->nextInFocusChain()) {
        // Widgets outside the form are skipped. So are widgets with a focus proxy, because the
        // proxy takes the focus in their place.
        if (!scope->isAncestorOf(w) || w->focusProxy())
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(scope))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool KeyPreview::moveFocusOnEnter(QWidget *focused)
{
    if (!focused || keepsEnter(focused) || !tabEnterSetting())
        return false;
    // True even when no next control exists, so Enter is swallowed whenever the rule applies.
    focusNext(focused);
    return true;
}

void KeyPreview::setTabEnterSetting(std::function<bool()> setting)
{
    tabEnterSource() = std::move(setting);
}

bool KeyPreview::tabEnterSetting()
{
    const std::function<bool()> &source = tabEnterSource();
    return source ? source() : settingsRowSaysTabEnter();
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    // m_enabled is also false while handleKey re-sends a replaced key, so that event is not
    // previewed a second time.
    if (!m_enabled || event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    // The filter sees every object's events; only those for the window or its descendants go on.
    if (receiver != m_window && !m_window->isAncestorOf(receiver))
        return false;
    // A key the focused control ignores travels up to its parents; only its
    // first delivery is previewed.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != receiver)
        return false;
    // With nothing focused, only the delivery to the window itself is handled.
    if (!focus && receiver != m_window)
        return false;
    return handleKey(receiver, static_cast<QKeyEvent *>(event));
}

bool KeyPreview::handleKey(QWidget *receiver, QKeyEvent *event)
{
    // A handler may delete the receiver, for example by closing the form. target then reads null,
    // and the key is swallowed rather than delivered.
    QPointer<QWidget> target = receiver;
    QWidget *focused = controlOf(receiver);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const auto swallow = [event] {
        event->accept();
        return true;
    };
    if (onKeyDown) {
        int key = event->key();
        // The key is passed by reference so the handler can set it to 0. An exception is reported
        // by runGuarded, and the key then keeps whatever value it had.
        runGuarded([&] { onKeyDown(focused, key, mods); });
        if (key == 0)
            return swallow();
    }
    if (!target)
        return swallow();
    for (const Shortcut &shortcut : m_shortcuts) {
        // A shortcut never fires while a mouse button is held.
        if (shortcut.key == event->key() && significant(mods) == shortcut.modifiers
            && QGuiApplication::mouseButtons() == Qt::NoButton) {
            // The key is swallowed whether the action completes or throws.
            runGuarded(shortcut.action);
            return swallow();
        }
    }
    const QChar typed = keyChar(*event);
    // Keys with no character (keyChar gives 0) never reach onKeyPress.
    if (onKeyPress && !typed.isNull()) {
        QChar key = typed;
        runGuarded([&] { onKeyPress(focused, key); });
        if (key.isNull() || !target)
            return swallow();
        if (key != typed) {
            // The copy keeps the key code, modifiers, auto-repeat flag and count, and only its
            // text changes. For example, 'a' replaced by 'A' reaches the control as the same key
            // typing "A".
            QKeyEvent replaced(QEvent::KeyPress, event->key(), mods, QString(key),
                               event->isAutoRepeat(), ushort(event->count()));
            m_enabled = false;
            QCoreApplication::sendEvent(target, &replaced);
            m_enabled = true;
            return swallow();
        }
    }
    // Not handled here, so Qt delivers the key to the control as usual.
    return false;
}

} // namespace ui
