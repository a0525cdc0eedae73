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
};

// Runs the dialog; true with the reason typed when it closed with Ok.
bool AskContingencyReason(QString &motivo);
