#pragma once

// Reads and overwrites the company's last batch ("lote") number of NF-e,
// MDF-e or NFC-e transmissions. The main window opens it fixed on MDF-e:
//
//     ShowBatchNumberingDialog(QStringLiteral("58"));

#include "src/controls/fmDlgOkCancelHelpApp.h"

class QComboBox;
class QLabel;
class TkxEdit;

class TfrmDlgAlterarNumeracaoLote : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    enum Modelo { NFe = 0, MDFe = 1, NFCe = 2 };

    explicit TfrmDlgAlterarNumeracaoLote(QWidget *parent = nullptr);
    ~TfrmDlgAlterarNumeracaoLote() override;

    // Loads the counter of the model chosen and names it in the label.
    void cboModeloChange();
    void btnOkClick();
    void Somar(int passo);

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    QLabel *lblModelo = nullptr;
    QComboBox *cboModelo = nullptr;
    QLabel *lblUltNumLote = nullptr;
    TkxEdit *edtUltNumLote = nullptr;
    TkxButton *btnAdicionar = nullptr;
    TkxButton *btnSubtrair = nullptr;
};

// Item 0 for "55", 1 for "58", 2 for "65" (another code: 0); the model can
// be changed only when the code is blank. Shows the dialog modally.
void ShowBatchNumberingDialog(const QString &codigoModelo);
