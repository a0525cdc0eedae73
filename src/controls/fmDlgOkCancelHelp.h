#pragma once

// The dialog with Ok, Cancel and Help buttons: white background, the three
// gradient buttons (75 x 25, 5 pixels apart) at the bottom right.
//  - btnOk "Ok": modal result mrOk;
//  - btnCancela "Cancela": the Cancel button (Esc), modal result mrCancel;
//  - btnAjuda "Ajuda": the page of HelpContext, when a dialog gives one.
// Ctrl+Enter (with or without other modifiers) clicks btnOk, then the
// generic key handling runs with the same key.

#include "src/controls/fmDlgGeneric.h"

class TkxButton;

class TfrmDlgOkCancelHelp : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmDlgOkCancelHelp(QWidget *parent = nullptr);
    ~TfrmDlgOkCancelHelp() override;

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    TkxButton *btnOk = nullptr;
    TkxButton *btnCancela = nullptr;
    TkxButton *btnAjuda = nullptr;
    // The page btnAjuda opens through the help system (fmAjuda.h); 0: the
    // button is the dialog's own (no handler here).
    int HelpContext = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
};
