#pragma once

// "Personalização de Clientes": the customer whose specific behaviour the
// suite follows (TABPARAM.cod_cliente is the item's index; 0 "Padrao" is
// none). The dialog stores nothing: its caller does.

#include "src/controls/fmDlgOkCancelHelpApp.h"

class QComboBox;
class TkxLabel;

class TfrmDlgEscolhaCliente : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgEscolhaCliente(QWidget *parent = nullptr);
    ~TfrmDlgEscolhaCliente() override;

    TkxLabel *Label1 = nullptr;
    QComboBox *cboCliente = nullptr;

protected:
    // Selects the stored customer code.
    void FormCreate() override;
};

// The 42 items: "Padrao" and the customers with specific behaviour.
QStringList ClientesPersonalizados();

// Shows the chooser on item index; on Ok index becomes the item chosen and
// the result is true; otherwise index stays as it was.
bool ChooseCustomerPersonalization(int &index);
