#pragma once

// The keyboard conventions of the program's windows. A KeyPreview sees every
// key pressed in its window (the window and all its children) before the
// focused control does, as the platform's "key preview" of a form:
//  - onKeyDown runs for every key with the key code (Qt::Key) and the
//    modifiers (the focused control is the control the receiver is part
//    of: a grid for its cell editor); setting the key to 0 swallows it, so the control never
//    sees it;
//  - onKeyPress runs for keys that type a character (Enter is '\r', Esc
//    0x1B, Backspace 0x08, Ctrl+letter its control code); setting the
//    character to 0 swallows the key, another character is typed instead;
//  - shortcuts registered with addShortcut run when the key comes with
//    exactly the given modifiers (keypad and group-switch state ignored) and
//    no mouse button is held; a shortcut that runs swallows the key.
// Errors of the handlers go to the application's error handler.
//
// Enter as Tab: moveFocusOnEnter() is the rule every window applies — when
// the setting says Enter replaces Tab (TConfig.IsTabEnter, read on every
// key) and the focused control keeps no meaning for Enter (not a multi-line
// memo, not a grid or inside one), focus moves to the next control in tab
// order and the key is swallowed.

#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace ui {

class KeyPreview : public QObject
{
    Q_OBJECT

public:
    using KeyDownHandler
        = std::function<void(QWidget *focused, int &key, Qt::KeyboardModifiers modifiers)>;
    using KeyPressHandler = std::function<void(QWidget *focused, QChar &key)>;

    // Watches window and its children for as long as both live.
    explicit KeyPreview(QWidget *window);
    ~KeyPreview() override;

    QWidget *window() const { return m_window; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    KeyDownHandler onKeyDown;
    KeyPressHandler onKeyPress;
    void addShortcut(int key, Qt::KeyboardModifiers modifiers, std::function<void()> action);

    // --- the conventions, for handlers and tests ----------------------------
    static bool isEnterKey(int key);
    // The modifiers that count for exact matching.
    static Qt::KeyboardModifiers significant(Qt::KeyboardModifiers modifiers);
    // A multi-line memo, a grid, or a control inside a grid (its editor).
    static bool keepsEnter(const QWidget *focused);
    // Moves the focus to the next control of focused's form (its window, or
    // its document window in a multiple-document frame) that takes the focus
    // with Tab (enabled, visible), wrapping around; false when there is none.
    static bool focusNext(QWidget *focused);
    // When the setting is on and focused does not keep Enter: focusNext and
    // true (the caller swallows the key).
    static bool moveFocusOnEnter(QWidget *focused);

    // Where the Enter-as-Tab setting comes from: by default the process-wide
    // settings row (false while there is none). Tests set their own; an
    // empty function restores the default.
    static void setTabEnterSetting(std::function<bool()> setting);
    static bool tabEnterSetting();

    // Marks a control that keeps Enter for itself as grids do (a grid class
    // that is no QAbstractItemView calls it on itself).
    static void setKeepsEnter(QWidget *control, bool keeps = true);
    // Marks part as a piece of owner (a grid's cell editor): the handlers
    // get owner as the focused control when part has the focus.
    static void setPartOf(QWidget *part, QWidget *owner);
    // The control focused stands for: its owner when it is a part.
    static QWidget *controlOf(QWidget *focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QWidget *receiver, QKeyEvent *event);

    struct Shortcut
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> action;
    };
    QWidget *m_window;
    bool m_enabled = true;
    std::vector<Shortcut> m_shortcuts;
};

// The character a key event types as the platform numbers it: Enter 13,
// Esc 27, Backspace 8, Tab 9, Ctrl+A..Ctrl+Z 1..26, otherwise the first
// character of the event's text; 0 for keys that type nothing.
QChar keyChar(const QKeyEvent &event);

} // namespace ui
