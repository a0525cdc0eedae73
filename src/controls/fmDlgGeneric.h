#pragma once

// The bare dialog of the program: caption "frmDlgGeneric" (every dialog sets
// its own), client 428 x 255, button-face background, Tahoma 11 pixels (the
// DejaVu fonts stand in where Tahoma is missing), centred on the screen, key
// preview on with Enter moving to the next control (KeyPreview.h).
//
// Lifecycle, as the forms of the platform have it:
//  - construct, then FinishCreation() runs AfterConstruction() once, which
//    runs FormCreate(); Create<T>(...) does both. A dialog shown without it
//    finishes its creation when it is first shown.
//  - ShowModal() runs it through the modal runner (lib/core/ui/ModalRunner.h)
//    and returns the modal result: mrOk, mrCancel, ... Closing the window
//    gives mrCancel; Esc does nothing unless a Cancel button takes it.
//  - ModalResult is the pending result: setting it to anything but mrNone
//    closes the dialog once the current event has been handled (a TkxButton
//    closes it as soon as its click handlers return).
//
// Derived dialogs place their controls by geometry (a .ui file without a top
// layout works) and extend FormCreate / FormKeyDown by calling the base.

#include "src/controls/ControlTypes.h"

#include <QDialog>

#include <memory>

class QFont;

namespace ui {
class KeyPreview;
}

class TfrmDlgGeneric : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)

public:
    explicit TfrmDlgGeneric(QWidget *parent = nullptr);
    ~TfrmDlgGeneric() override;

    template<class T, class... Args>
    static std::unique_ptr<T> Create(Args &&...args)
    {
        auto dialog = std::make_unique<T>(std::forward<Args>(args)...);
        dialog->FinishCreation();
        return dialog;
    }
    // Runs AfterConstruction once.
    void FinishCreation();

    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // Closes the dialog now when a modal result is pending.
    Q_INVOKABLE void CheckModalResult();

    bool KeyPreview() const;
    void SetKeyPreview(bool on);
    ui::KeyPreview *keyPreview() const { return m_keyPreview; }

    // A dialog's border holds the size it is shown with: the window manager
    // offers no resizing and no maximising, and draws no grip strip at its
    // foot. A sizeable one (a viewer) lets the user resize and maximise it.
    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool on) { m_sizeable = on; }

    void done(int result) override;
    void reject() override;
    // A dialog made without a parent is still shown for the window it
    // answers (ui::ownerWindow): transient for it, so that the window manager
    // keeps it over that window.
    void setVisible(bool visible) override;

    // The window's own key handler (sender: the dialog; the focused control
    // is focusWidget()): Enter as Tab (see KeyPreview.h). Runs before the
    // focused control sees the key; key = 0 swallows it.
    virtual void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);

protected:
    // Runs FormCreate; descendants that override it call the base first.
    virtual void AfterConstruction();
    // The creation handler: empty here, run by descendants as inherited.
    virtual void FormCreate();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void centrarNaTela();

    ui::KeyPreview *m_keyPreview = nullptr;
    int m_modalResult = 0;
    bool m_created = false;
    bool m_positioned = false;
    bool m_sizeable = false;
};

// The font of the program's forms: Tahoma (DejaVu Sans where it is missing)
// of the given pixel height.
QFont FormFont(int pixelHeight, bool bold = false);
