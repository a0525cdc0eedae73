#pragma once

// Input as a clerk gives it, for the real-window tests (label x11): keys,
// text, clicks and the wheel go through the X server (xdotool), so the
// program meets them the way it meets a keyboard and a mouse, with the
// window manager's focus and activation in between. Each call returns once
// the events have been delivered and handled.
//
//     namespace real = testsupport::gui::real;
//     real::activate(&form);
//     real::click(edit);
//     real::type("AB12345");
//     real::key("Tab");
//     EXPECT_TRUE(real::waitFor([&] { return box.isVisible(); }));

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>

class QWidget;

namespace testsupport::gui::real {

// True on the xcb platform with xdotool at hand.
bool available();

// Shows the window if needed, raises and activates it through the window
// manager and waits until Qt reports it active.
bool activate(QWidget *window, int timeoutMs = 5000);
// Types the text as key presses (xdotool type).
void type(const QString &text);
// Presses a key or chord in xdotool's names: "Tab", "Return", "ctrl+s", "alt+Down".
void key(const QString &keys);
// Moves the pointer to pos (widget coordinates; the centre when omitted) and clicks.
void click(QWidget *widget, QPoint pos = QPoint(-1, -1), int button = 1);
void doubleClick(QWidget *widget, QPoint pos = QPoint(-1, -1));
// Turns the wheel over pos: positive notches away from the user (up), negative down.
void wheel(QWidget *widget, QPoint pos, int notches);
// Runs xdotool with these arguments and handles what it caused.
bool xdotool(const QStringList &arguments);

// A shown window as the X server and the window manager have it.
struct WindowFacts
{
    WId id = 0;
    // Its WM_TRANSIENT_FOR: the window it belongs to; 0 when it names none.
    WId transientFor = 0;
    // Where it lies on the screen, its frame left out.
    QRect geometry;
    // The window manager's client windows, from the bottom to the top.
    QList<WId> stacking;
};
// Read through xprop and xdotool; an id of 0 when the window has none.
WindowFacts windowFacts(QWidget *window);

// A window's icon as the window manager reads it (_NET_WM_ICON, of any
// program), at one of the sizes it gives, in ARGB32; null when it gives
// no icon of that size.
QImage windowManagerIcon(WId window, int size = 16);

// Handles events for at least ms milliseconds. Never enough to assert that
// something did not happen: use waitForIdle for that.
void settle(int ms = 80);
// Handles events until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
// Handles events until the window manager's frame around a shown window is
// known: taller than the window, with its title bar above it. Its size and
// the window's place inside it arrive apart, so a frame read between the two
// shows the title bar's height at its foot. False when it did not come in
// time.
bool waitForFrame(QWidget *window, int timeoutMs = 5000);
// Handles events until the program is idle: what the X server had for it
// has arrived (a round trip), and for quietMs no event but timer ticks and
// paints was delivered and no window appeared. A box that comes late, a
// queued call or a reply arriving restarts the quiet period, so an
// assertion that something did not happen holds after it. False (with the
// last activity seen on stderr) when the program was not idle within
// timeoutMs.
bool waitForIdle(int quietMs = 300, int timeoutMs = 15000);

} // namespace testsupport::gui::real
