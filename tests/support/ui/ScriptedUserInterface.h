#pragma once

// A ui::IUserInterface for tests. It shows nothing: it records every message,
// confirmation, prompt, row choice, status window and wait-cursor change, and
// answers questions from queues the test fills beforehand.
//
// Typical use:
//
//     testsupport::ScriptedUserInterfaceScope ui;   // registers, restores on exit
//     ui->queueConfirmation(true);                  // next ConfirmarSimNao answers Yes
//     codeUnderTest();
//     ASSERT_EQ(ui->messages().size(), 1);
//     EXPECT_EQ(ui->messages()[0].caption, "Aviso");
//
// An empty queue gives the default answer: No for confirmations (changeable
// with setDefaultConfirmation), cancel for prompts and row choices, and for
// general message boxes (ui::messageBox, lib/core/ui/MessageBoxes.h) the
// answer of Esc: Cancel where the box has it, else No, else its only button.

#include "lib/core/UserInterface.h"
#include "lib/core/ui/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

struct ShownMessage
{
    ui::MessageKind kind;
    QString caption;
    QString text;
};

struct AskedConfirmation
{
    QString caption;
    QString text;
    bool answer; // what the script answered
};

struct AskedText
{
    QString caption;
    QString prompt;
    bool secret;
    std::optional<QString> answer;
};

struct AskedRow
{
    QString caption;
    QStringList headers;
    QStringList rows;
    std::optional<int> answer;
};

struct AskedMessageBox
{
    QString text;
    QString caption;
    ui::MessageButtons buttons;
    ui::MessageIcon icon;
    int answer;                      // a ui::ModalResult
    int defaultResult = ui::mrNone;  // the result of the default button, when one was named
};

// Everything that happened to one status window. It stays in the record after
// the window was closed.
struct StatusWindowRecord
{
    ui::StatusWindowOptions options;
    QStringList messages; // every setMessage, in order
    QList<int> positions; // every setProgress, in order
    bool open = true;     // false once the owner destroyed the window

    // Presses "Interromper": calls the options' callback; false without one.
    bool interrupt() const;
};

class ScriptedUserInterface : public ui::IUserInterface, public ui::IMessageBoxes
{
public:
    // --- script ---------------------------------------------------------
    void queueConfirmation(bool answer);
    void setDefaultConfirmation(bool answer);
    void queueText(std::optional<QString> answer);
    void queueRow(std::optional<int> answer);
    // The next general message box answers with this ui::ModalResult.
    void queueMessageBoxAnswer(int answer);

    // --- record ---------------------------------------------------------
    const QList<ShownMessage> &messages() const { return m_messages; }
    const QList<AskedConfirmation> &confirmations() const { return m_confirmations; }
    const QList<AskedText> &textPrompts() const { return m_texts; }
    const QList<AskedRow> &rowChoices() const { return m_rows; }
    const QList<AskedMessageBox> &messageBoxes() const { return m_boxes; }
    const QList<std::shared_ptr<StatusWindowRecord>> &statusWindows() const
    {
        return m_statusWindows;
    }
    // Every setWaitCursor argument in order; waitCursor() is the last one
    // (false when never set).
    const QList<bool> &waitCursorChanges() const { return m_waitCursor; }
    bool waitCursor() const { return !m_waitCursor.isEmpty() && m_waitCursor.last(); }
    int processEventsCalls() const { return m_processEvents; }
    // Every setInputBlocked argument in order; inputBlocked() is the last one.
    const QList<bool> &inputBlockChanges() const { return m_inputBlocked; }
    bool inputBlocked() const { return !m_inputBlocked.isEmpty() && m_inputBlocked.last(); }

    // Messages of one kind only, or only their texts.
    QList<ShownMessage> messagesOf(ui::MessageKind kind) const;
    QStringList messageTexts() const;

    // Forgets the record (not the queued answers).
    void clearRecord();

    // --- ui::IUserInterface ---------------------------------------------
    void showMessage(ui::MessageKind kind, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    void setWaitCursor(bool on) override;
    std::unique_ptr<ui::IStatusWindow>
    showStatusWindow(const ui::StatusWindowOptions &options) override;
    std::optional<QString>
    askText(const QString &caption, const QString &prompt, bool secret) override;
    std::optional<int>
    chooseRow(const QString &caption, const QStringList &headers, const QStringList &rows) override;
    void processEvents() override;
    void setInputBlocked(bool blocked) override;
    int messageBox(const QString &text,
                   const QString &caption,
                   ui::MessageButtons buttons,
                   ui::MessageIcon icon) override;
    int messageBoxWithDefault(const QString &text,
                              const QString &caption,
                              ui::MessageButtons buttons,
                              ui::MessageIcon icon,
                              int defaultResult) override;

private:
    QList<bool> m_confirmQueue;
    bool m_defaultConfirmation = false;
    QList<std::optional<QString>> m_textQueue;
    QList<std::optional<int>> m_rowQueue;
    QList<int> m_boxQueue;

    QList<ShownMessage> m_messages;
    QList<AskedConfirmation> m_confirmations;
    QList<AskedText> m_texts;
    QList<AskedRow> m_rows;
    QList<AskedMessageBox> m_boxes;
    QList<std::shared_ptr<StatusWindowRecord>> m_statusWindows;
    QList<bool> m_waitCursor;
    int m_processEvents = 0;
    QList<bool> m_inputBlocked;
};

// Registers a fresh ScriptedUserInterface for its lifetime and puts the
// headless default back afterwards. Use it like a pointer.
class ScriptedUserInterfaceScope
{
public:
    ScriptedUserInterfaceScope();
    ~ScriptedUserInterfaceScope();
    ScriptedUserInterfaceScope(const ScriptedUserInterfaceScope &) = delete;
    ScriptedUserInterfaceScope &operator=(const ScriptedUserInterfaceScope &) = delete;

    ScriptedUserInterface *operator->() const { return m_ui.get(); }
    ScriptedUserInterface &operator*() const { return *m_ui; }
    std::shared_ptr<ScriptedUserInterface> get() const { return m_ui; }

private:
    std::shared_ptr<ScriptedUserInterface> m_ui;
};

} // namespace testsupport
