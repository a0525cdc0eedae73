#pragma once

// The inclusion of a driver in an issued manifest at the authority. The
// emission form opens it for its current manifest:
//
//     TfrmDlgIncCondutor::Execute(chave);
//
// Execute requires the deletion right on "INC_CONDUT_MDFE" (ESecurityPolicyError
// "Acesso negado" otherwise). Leaving the CPF shows a valid one under its
// mask and fills name and phone from the driver register; F3 in the CPF or
// the search button picks a driver from it (consultation right on
// "CONDUTOR_VEIC"), the CPF shown under its mask. Ok has the event services
// register the driver (a new driver row under the manifest's road modal with
// the event's time, protocol and reply), then empties the fields for
// another driver; "Fechar" closes.

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QGroupBox;
class QLabel;
class QToolButton;
class TkxEdit;

namespace Ui {
class frmDlgIncCondutor;
}

class TfrmDlgIncCondutor : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgIncCondutor(QWidget *parent = nullptr);
    ~TfrmDlgIncCondutor() override;

    // Checks the right, shows and keeps the key, shows the dialog modally.
    static void Execute(const QString &chave);

    void SetChave(const QString &chave);
    void edtCPFExit();
    void spdFindClick();
    void btnOkClick();
    void ClearFields();

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    QLabel *lblMensagem = nullptr;
    QGroupBox *grpConfiguracoes = nullptr;
    QLabel *lblChaveAcesso = nullptr;
    QLabel *lblAmbiente = nullptr;
    QLabel *lblPastaSchemas = nullptr;
    QLabel *lblUF_SEFAZ = nullptr;
    QLabel *lblNumSerieCert = nullptr;
    TkxEdit *edtCPF = nullptr;
    QToolButton *spdFind = nullptr;
    TkxEdit *edtNome = nullptr;
    TkxEdit *edtFone = nullptr;
    QLabel *lblObrigatorio = nullptr;

protected:
    void FormCreate() override;
    // The CPF is what the dialog asks for first: the focus starts there,
    // as after each driver added, not on Ok.
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::frmDlgIncCondutor> m_ui;
    QString m_chave;
};
