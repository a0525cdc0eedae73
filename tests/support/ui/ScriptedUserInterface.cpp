/*
 * Records every call the code under test makes on the user interface and answers questions from
 * queues the test fills. Each question takes the first queued answer of its kind, or a default
 * when that queue is empty, and each call appends one entry to its own record list. The interface
 * keeps a shared record for each status window, and the window object it returns writes into that
 * same record, so the record outlives the window and shows whether the owner closed it.
 */
#include "tests/support/ui/ScriptedUserInterface.h"

namespace testsupport {
namespace {

// Holds the same record as the interface's list; its setters only append, so the test sees every
// message and position in call order.
class ScriptedStatusWindow final : public ui::IStatusWindow
{
public:
    explicit ScriptedStatusWindow(std::shared_ptr<StatusWindowRecord> record)
        : m_record(std::move(record))
    {}
    // Destroying the window is the only thing that marks its record closed.
    ~ScriptedStatusWindow() override { m_record->open = false; }

    void setMessage(const QString &message) override { m_record->messages.append(message); }
    void setProgress(int position) override { m_record->positions.append(position); }

private:
    std::shared_ptr<StatusWindowRecord> m_record;
};

} // namespace

bool StatusWindowRecord::interrupt() const
{
    // Without a callback nothing is called, and false tells the test that the window offered no
    // interruption.
    if (!options.onInterrupt)
        return false;
    options.onInterrupt();
    return true;
}

void ScriptedUserInterface::queueConfirmation(bool answer)
{
    m_confirmQueue.append(answer);
}

void ScriptedUserInterface::setDefaultConfirmation(bool answer)
{
    m_defaultConfirmation = answer;
}

void ScriptedUserInterface::queueText(std::optional<QString> answer)
{
    m_textQueue.append(std::move(answer));
}

void ScriptedUserInterface::queueRow(std::optional<int> answer)
{
    m_rowQueue.append(answer);
}

void ScriptedUserInterface::queueMessageBoxAnswer(int answer)
{
    m_boxQueue.append(answer);
}

QList<ShownMessage> ScriptedUserInterface::messagesOf(ui::MessageKind kind) const
{
    QList<ShownMessage> result;
    for (const ShownMessage &message : m_messages) {
        if (message.kind == kind)
            result.append(message);
    }
    return result;
}

QStringList ScriptedUserInterface::messageTexts() const
{
    QStringList result;
    for (const ShownMessage &message : m_messages)
        result.append(message.text);
    return result;
}

// Queues and the default confirmation are kept, so answers scripted before a step still apply
// after the record is cleared.
void ScriptedUserInterface::clearRecord()
{
    m_messages.clear();
    m_confirmations.clear();
    m_texts.clear();
    m_rows.clear();
    m_boxes.clear();
    m_statusWindows.clear();
    m_waitCursor.clear();
    m_processEvents = 0;
    m_inputBlocked.clear();
}

void ScriptedUserInterface::showMessage(ui::MessageKind kind,
                                        const QString &caption,
                                        const QString &text)
{
    m_messages.append({kind, caption, text});
}

bool ScriptedUserInterface::confirm(const QString &caption, const QString &text)
{
    // Answers are taken first-in, first-out: queueing two and asking three times gives both, then
    // the default.
    const bool answer
        = m_confirmQueue.isEmpty() ? m_defaultConfirmation : m_confirmQueue.takeFirst();
    m_confirmations.append({caption, text, answer});
    return answer;
}

void ScriptedUserInterface::setWaitCursor(bool on)
{
    m_waitCursor.append(on);
}

std::unique_ptr<ui::IStatusWindow>
ScriptedUserInterface::showStatusWindow(const ui::StatusWindowOptions &options)
{
    auto record = std::make_shared<StatusWindowRecord>();
    record->options = options;
    m_statusWindows.append(record);
    return std::make_unique<ScriptedStatusWindow>(record);
}

std::optional<QString>
ScriptedUserInterface::askText(const QString &caption, const QString &prompt, bool secret)
{
    // An empty queue answers nullopt, the same as the user cancelling.
    std::optional<QString> answer = m_textQueue.isEmpty() ? std::nullopt : m_textQueue.takeFirst();
    m_texts.append({caption, prompt, secret, answer});
    return answer;
}

std::optional<int> ScriptedUserInterface::chooseRow(const QString &caption,
                                                    const QStringList &headers,
                                                    const QStringList &rows)
{
    std::optional<int> answer = m_rowQueue.isEmpty() ? std::nullopt : m_rowQueue.takeFirst();
    m_rows.append({caption, headers, rows, answer});
    return answer;
}

void ScriptedUserInterface::processEvents()
{
    ++m_processEvents;
}

void ScriptedUserInterface::setInputBlocked(bool blocked)
{
    m_inputBlocked.append(blocked);
}

int ScriptedUserInterface::messageBox(const QString &text,
                                      const QString &caption,
                                      ui::MessageButtons buttons,
                                      ui::MessageIcon icon)
{
    // A queued answer wins whatever the buttons; otherwise the answer is the one Esc would give,
    // so a YesNo box answers mrNo and an OkCancel box mrCancel.
    int answer = ui::mrOk;
    if (!m_boxQueue.isEmpty()) {
        answer = m_boxQueue.takeFirst();
    } else {
        switch (buttons) {
        case ui::MessageButtons::Ok:
            answer = ui::mrOk;
            break;
        case ui::MessageButtons::YesNo:
            answer = ui::mrNo;
            break;
        case ui::MessageButtons::AbortRetryIgnore:
            answer = ui::mrAbort;
            break;
        case ui::MessageButtons::OkCancel:
        case ui::MessageButtons::YesNoCancel:
        case ui::MessageButtons::RetryCancel:
            answer = ui::mrCancel;
            break;
        }
    }
    m_boxes.append({text, caption, buttons, icon, answer});
    return answer;
}

int ScriptedUserInterface::messageBoxWithDefault(const QString &text,
                                                 const QString &caption,
                                                 ui::MessageButtons buttons,
                                                 ui::MessageIcon icon,
                                                 int defaultResult)
{
    const int answer = messageBox(text, caption, buttons, icon);
    // last() is the entry messageBox appended just above, so the default is stored with the box it
    // belongs to.
    m_boxes.last().defaultResult = defaultResult;
    return answer;
}

ScriptedUserInterfaceScope::ScriptedUserInterfaceScope()
    : m_ui(std::make_shared<ScriptedUserInterface>())
{
    ui::setUserInterface(m_ui);
}

ScriptedUserInterfaceScope::~ScriptedUserInterfaceScope()
{
    // Passing nullptr means an interface registered before this scope is not put back when the
    // scope ends.
    ui::setUserInterface(nullptr);
}

} // namespace testsupport
