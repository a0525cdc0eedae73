#pragma once

// What code below the user interface needs of the user: message boxes, the
// wait cursor, the modeless status window and simple prompts. The shell
// registers a Qt implementation at start-up; tests register a scripted one.
// Without a registration a headless default is used: it writes errors and
// warnings to the standard error stream, shows nothing, answers "No" to
// questions and cancels prompts.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ui {

enum class MessageKind { Information, Warning, Error, Question };

// A modeless window that shows a message (and optionally a progress bar and an
// interrupt button) while a long operation runs.
class IStatusWindow
{
public:
    virtual ~IStatusWindow() = default;
    virtual void setMessage(const QString &message) = 0;
    virtual void setProgress(int position) = 0;
};

struct StatusWindowOptions
{
    QString message;
    bool showProgress = false;
    int maximum = 100;
    std::function<void()> onInterrupt; // empty: no interrupt button
};

class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // A modal box with the given caption and icon and an OK button.
    virtual void showMessage(MessageKind kind, const QString &caption, const QString &text) = 0;
    // A modal Yes/No box; true only when the user answers Yes.
    virtual bool confirm(const QString &caption, const QString &text) = 0;

    // Wait cursor on or back to the default cursor (not to the one before).
    virtual void setWaitCursor(bool on) = 0;

    virtual std::unique_ptr<IStatusWindow> showStatusWindow(const StatusWindowOptions &options) = 0;

    // Asks for a text (echo hidden when secret); nullopt when cancelled.
    virtual std::optional<QString>
    askText(const QString &caption, const QString &prompt, bool secret) = 0;
    // Lets the user pick one of the rows (each row's columns joined by tabs);
    // returns the chosen index, nullopt when cancelled.
    virtual std::optional<int>
    chooseRow(const QString &caption, const QStringList &headers, const QStringList &rows) = 0;

    // Gives the event loop a turn so that windows repaint during long work.
    virtual void processEvents() = 0;

    // Keyboard and mouse input to the program is swallowed while blocked (a
    // card payment runs on its terminal meanwhile). Reached through
    // InputBlockScope; the headless default has no input to block.
    virtual void setInputBlocked(bool blocked) { (void)blocked; }
};

IUserInterface &userInterface();
// Replaces the process-wide implementation; nullptr restores the headless default.
void setUserInterface(std::shared_ptr<IUserInterface> implementation);

// Shows the wait cursor for a scope and always sets the default cursor back.
class WaitCursorScope
{
public:
    WaitCursorScope() { userInterface().setWaitCursor(true); }
    ~WaitCursorScope() { userInterface().setWaitCursor(false); }
    WaitCursorScope(const WaitCursorScope &) = delete;
    WaitCursorScope &operator=(const WaitCursorScope &) = delete;
};

// Blocks the user's input for its lifetime. Scopes nest: input comes back when
// the last one ends, also when its owner ends through an error.
class InputBlockScope
{
public:
    InputBlockScope();
    ~InputBlockScope();
    InputBlockScope(const InputBlockScope &) = delete;
    InputBlockScope &operator=(const InputBlockScope &) = delete;
};

} // namespace ui
