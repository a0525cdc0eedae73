#pragma once

// The e-mail dialog: the user writes one message (recipient, subject, text,
// one optional attachment) and sends it with the SMTP settings the caller
// gives. The configuration dialog opens it so that the user can test the
// settings of an e-mail account:
//
//     TSMTPData dados = ...;   // as typed in the account's group
//     EnviarEmail(dados);
//
// OK checks the recipient and the attachment, then sends under the status
// window; it closes the dialog only when the message went out. A refused
// check or a failed sending is shown and the dialog stays open with
// everything typed.

#include "lib/core/uSendMail.h"
#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace Ui {
class frmDlgEnviarEmail;
}

class TfrmDlgEnviarEmail : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    // Keeps a copy of the settings; recipient, subject, message and
    // attachment start empty.
    TfrmDlgEnviarEmail(QWidget *AOwner, const TSMTPData &Dados);
    TfrmDlgEnviarEmail(QWidget *AOwner,
                       const TSMTPData &Dados,
                       const QString &Mensagem,
                       const QString &Assunto,
                       const QString &Destinatario);
    ~TfrmDlgEnviarEmail() override;

    const TSMTPData &Dados() const { return m_dados; }

    // The open-file dialog; on OK its file goes to edtAnexo.
    void spdSelecionarArquivoClick();
    // Opens the attachment with the program the system associates with it.
    void spdVisualizarArquivoClick();
    // Checks, sends, closes with OK.
    void btnOkClick();

    QLabel *lblDestinatario = nullptr;
    QLineEdit *edtDestinatario = nullptr;
    QLabel *lblAssunto = nullptr;
    QLineEdit *edtAssunto = nullptr;
    QLabel *lblMensagem = nullptr;
    QPlainTextEdit *memMensagem = nullptr;
    QLabel *lblAnexo = nullptr;
    QLineEdit *edtAnexo = nullptr;
    QToolButton *spdSelecionarArquivo = nullptr;
    QToolButton *spdVisualizarArquivo = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::frmDlgEnviarEmail> m_ui;
    TSMTPData m_dados;
};

// Creates the dialog with the settings, shows it modally and frees it.
void EnviarEmail(const TSMTPData &Dados);
