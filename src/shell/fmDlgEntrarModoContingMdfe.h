#pragma once

// "Entrar em modo de contingência": the reason the operator gives for
// issuing in contingency (upper case, at most 80 characters; may be empty).

#include "src/controls/fmDlgOkCancelHelp.h"

class TkxEdit;
class TkxLabel;

class TfrmDlgEntrarModoContingMdfe : public TfrmDlgOkCancelHelp
{
    Q_OBJECT

public:
    explicit TfrmDlgEntrarModoContingMdfe(QWidget *parent = nullptr);
    ~TfrmDlgEntrarModoContingMdfe() override;

    TkxLabel *Label1 = nullptr;
    TkxEdit *edtJustif = nullptr;

protected:
    // The reason is what the dialog asks for: the focus starts there, not
    // on Ok, which a typed space would press.
    void showEvent(QShowEvent *event) override;
};

// Runs the dialog; true with the reason typed when it closed with Ok.
bool AskContingencyReason(QString &motivo);
