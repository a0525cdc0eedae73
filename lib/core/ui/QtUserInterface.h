#pragma once

// The Qt Widgets implementation of ui::IUserInterface: message boxes owned by
// the window they answer (ownerWindow below), the wait cursor as the
// application's override cursor, a small modeless status window, a text
// prompt and a row picker. The shell registers it at start-up:
//
//     ui::setUserInterface(std::make_shared<ui::QtUserInterface>());
//
// (the controls library derives ui::ControlsUserInterface from it, whose
// status window is the program's own; the shell registers that one). Every
// box and prompt runs through the modal runner (lib/core/ui/ModalRunner.h).
//
// Message boxes, prompts, the row picker and the wait cursor may be asked for
// from a worker thread: the user-interface thread shows them while the worker
// waits. The status window belongs to the user-interface thread.

#include "lib/core/UserInterface.h"
#include "lib/core/ui/MessageBoxes.h"

class QWidget;

namespace ui {

// The window that a box, prompt or dialog shown now answers: the active
// window; while none is active, the modal dialog that runs (the window
// manager passes the activation back to it only some time after a box
// closes), else a splash the program shows (one the window manager never
// activates). Null when the program shows none of these. A box owned by it
// is transient for it: the window manager keeps the box over it, and Qt
// centres the box there.
QWidget *ownerWindow();
// Makes a window that belongs to owner stay on top when owner does: a
// window manager keeps a window over the one it is transient for only
// within that one's layer, and a window that stays on top (the splash)
// would hide it. Before the window is shown; a window that stays on top of
// its own accord is left so.
void stayOnTopWithOwner(QWidget &window, const QWidget *owner);

class QtUserInterface : public IUserInterface, public IMessageBoxes
{
public:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    void setWaitCursor(bool on) override;
    std::unique_ptr<IStatusWindow> showStatusWindow(const StatusWindowOptions &options) override;
    std::optional<QString>
    askText(const QString &caption, const QString &prompt, bool secret) override;
    std::optional<int>
    chooseRow(const QString &caption, const QStringList &headers, const QStringList &rows) override;
    void processEvents() override;
    void setInputBlocked(bool blocked) override;

    // Buttons in Portuguese ("Sim", "Não", "Cancelar", ...); the first button
    // is the default one, Cancel (or No without Cancel) answers Esc.
    int messageBox(const QString &text,
                   const QString &caption,
                   MessageButtons buttons,
                   MessageIcon icon) override;
    int messageBoxWithDefault(const QString &text,
                              const QString &caption,
                              MessageButtons buttons,
                              MessageIcon icon,
                              int defaultResult) override;

private:
    static std::optional<QString>
    askTextHere(const QString &caption, const QString &prompt, bool secret);
    static std::optional<int>
    chooseRowHere(const QString &caption, const QStringList &headers, const QStringList &rows);
};

} // namespace ui
