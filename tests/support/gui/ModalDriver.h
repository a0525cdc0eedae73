#pragma once

// Drives modal dialogs in widget tests without blocking. While a
// ModalDriverScope lives, every dialog the code under test runs through
// ui::execModal (lib/core/ui/ModalRunner.h) is shown, handed to the next
// queued script, and its result returned once the script is done; a dialog
// the script left open is rejected (cancelled). Without a queued script the
// dialog is rejected at once.
//
//     testsupport::gui::ModalDriverScope driver;
//     driver->queue([](QDialog &d) {
//         d.findChild<TkxButton *>("btnOk")->Click();
//     });
//     EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
//     EXPECT_EQ(driver->shown().size(), 1);

#include "lib/core/ui/ModalRunner.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace testsupport::gui {

struct ShownDialog
{
    QString objectName;
    QString windowTitle;
    ui::ModalKind kind;
    int result;
};

class ModalDriver : public ui::IModalRunner
{
public:
    using Script = std::function<void(QDialog &dialog)>;

    void queue(Script script);
    // Message boxes run in their own modal loop, as the program runs them,
    // instead of taking a script: for a real-window test that answers them
    // through the X server (RealMessageBoxes). Off by default.
    void setMessagesRunModal(bool on) { m_messagesRunModal = on; }
    const QList<ShownDialog> &shown() const { return m_shown; }
    int run(QDialog &dialog, ui::ModalKind kind) override;

private:
    QList<Script> m_scripts;
    QList<ShownDialog> m_shown;
    bool m_messagesRunModal = false;
};

class ModalDriverScope
{
public:
    ModalDriverScope();
    ~ModalDriverScope();
    ModalDriverScope(const ModalDriverScope &) = delete;
    ModalDriverScope &operator=(const ModalDriverScope &) = delete;

    ModalDriver *operator->() const { return m_driver.get(); }
    ModalDriver &operator*() const { return *m_driver; }

private:
    std::shared_ptr<ModalDriver> m_driver;
};

// Shows the window and makes it the active one, so that focus and key
// delivery work as for a user; false when it did not become active.
bool showActive(QWidget *window);

} // namespace testsupport::gui
