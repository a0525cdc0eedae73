#pragma once

// The situation of one MDF-e at the authority, given its access key. The
// main window opens it:
//
//     ShowMdfeStatusDialog();
//
// "Consultar" prints the reply's environment, code and reason, and for an
// authorised, cancelled or denied manifest the protocol's date and number.
// F2 in the key field opens the access-key generator.

#include "src/controls/fmDlgGeneric.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class TPanel;
class TShape;
class TkxButton;
class TkxEdit;
class TkxGradient;
class TkxLabel;

namespace Ui {
class frmDlgConStatusMDFe;
}

class TfrmDlgConStatusMDFe : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmDlgConStatusMDFe(QWidget *parent = nullptr);
    ~TfrmDlgConStatusMDFe() override;

    void Limpar();
    void btnConsultarClick();
    void edtChaveAcessoKeyDown(int &key);

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    TShape *shpQuadroBranco = nullptr;
    TkxLabel *lblCancMDFe = nullptr;
    TPanel *pnlTop = nullptr;
    TkxGradient *graLateral = nullptr;
    QLabel *lblMensagem = nullptr;
    TkxEdit *edtChaveAcesso = nullptr;
    TkxButton *btnConsultar = nullptr;
    QPlainTextEdit *memResultado = nullptr;
    QGroupBox *grpConfiguracoes = nullptr;
    QLabel *lblAmbiente = nullptr;
    QLabel *lblPastaSchemas = nullptr;
    QLabel *lblUF_SEFAZ = nullptr;
    QLabel *lblNumSerieCert = nullptr;
    TkxButton *btnFechar = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::frmDlgConStatusMDFe> m_ui;
};

// Creates the dialog without owner and shows it modally.
void ShowMdfeStatusDialog();
