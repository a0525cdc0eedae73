/*
 * The headless user interface and the process-wide holder that userInterface() reads. The holder
 * is a function-local shared_ptr, filled with the headless default on first use and replaced
 * through setUserInterface. InputBlockScope keeps one shared nesting count, so only the outermost
 * scope switches input blocking on and off on the current implementation.
 */
#include "lib/core/UserInterface.h"

#include <cstdio>

namespace ui {
namespace {

// Returned by showStatusWindow; it discards every message and position.
class HeadlessStatusWindow final : public IStatusWindow
{
public:
    void setMessage(const QString &) override {}
    void setProgress(int) override {}
};

class HeadlessUserInterface final : public IUserInterface
{
public:
    // Nobody can see a box here: errors and warnings still reach the standard
    // error stream, so that a program without windows loses no report.
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override
    {
        // Information and Question texts are dropped; only errors and warnings produce an output
        // line.
        if (kind != MessageKind::Error && kind != MessageKind::Warning)
            return;
        const QByteArray line
            = (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
        std::fputs(line.constData(), stderr);
    }
    // Answers "No", so code that asks before acting goes the cautious way.
    bool confirm(const QString &, const QString &) override { return false; }
    void setWaitCursor(bool) override {}
    std::unique_ptr<IStatusWindow> showStatusWindow(const StatusWindowOptions &) override
    {
        return std::make_unique<HeadlessStatusWindow>();
    }
    // Behaves like a cancelled prompt.
    std::optional<QString> askText(const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    std::optional<int> chooseRow(const QString &, const QStringList &, const QStringList &) override
    {
        return std::nullopt;
    }
    void processEvents() override {}
};

// One counter shared by every InputBlockScope, whichever implementation is current.
int &inputBlocks()
{
    static int count = 0;
    return count;
}

std::shared_ptr<IUserInterface> &current()
{
    static std::shared_ptr<IUserInterface> instance = std::make_shared<HeadlessUserInterface>();
    return instance;
}

} // namespace

// The returned reference is to whatever implementation is current; a later setUserInterface drops
// the holder's ownership of it.
IUserInterface &userInterface()
{
    return *current();
}

void setUserInterface(std::shared_ptr<IUserInterface> implementation)
{
    current()
        = implementation ? std::move(implementation) : std::make_shared<HeadlessUserInterface>();
}

// The count is raised only after setInputBlocked returns, so a throwing call leaves the count as
// it was, and no destructor runs for the unfinished scope.
InputBlockScope::InputBlockScope()
{
    if (inputBlocks() == 0)
        userInterface().setInputBlocked(true);
    ++inputBlocks();
}

InputBlockScope::~InputBlockScope()
{
    // Inner scopes only lower the count; the scope that brings it to zero unblocks.
    if (--inputBlocks() > 0)
        return;
    // Input must come back even when the user interface reports a failure.
    try {
        // A destructor must not throw, so any failure is swallowed here.
        userInterface().setInputBlocked(false);
    } catch (...) {
    }
}

} // namespace ui
