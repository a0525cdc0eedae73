/*
 * Builds the e-mail dialog from its designer form, checks the recipient and the attachment on OK,
 * and sends one message with the SMTP settings copied at construction. The two-argument
 * constructor delegates with an empty message, subject and recipient. The OK button carries no
 * modal result of its own, so btnOkClick decides the closing. A throw from a check or from
 * SendMail skips SetModalResult(mrOk), and only a return from SendMail reaches it. EnviarEmail
 * creates the dialog and shows it modally.
 */
#include "src/registers/fmDlgEnviarEmail.h"

#include "ui_fmDlgEnviarEmail.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uValidador.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/registers/FileDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>
#include <QUrl>

TfrmDlgEnviarEmail::TfrmDlgEnviarEmail(QWidget *AOwner, const TSMTPData &Dados)
    : TfrmDlgEnviarEmail(AOwner, Dados, QString(), QString(), QString())
{}

TfrmDlgEnviarEmail::TfrmDlgEnviarEmail(QWidget *AOwner,
                                       const TSMTPData &Dados,
                                       const QString &Mensagem,
                                       const QString &Assunto,
                                       const QString &Destinatario)
    : TfrmDlgOkCancelHelpApp(AOwner)
    , m_ui(std::make_unique<Ui::frmDlgEnviarEmail>())
    , m_dados(Dados)
{
    // The public control pointers are copied from the generated form so that the handlers and
    // callers reach the controls without going through m_ui.
    m_ui->setupUi(this);
    lblDestinatario = m_ui->lblDestinatario;
    edtDestinatario = m_ui->edtDestinatario;
    lblAssunto = m_ui->lblAssunto;
    edtAssunto = m_ui->edtAssunto;
    lblMensagem = m_ui->lblMensagem;
    memMensagem = m_ui->memMensagem;
    lblAnexo = m_ui->lblAnexo;
    edtAnexo = m_ui->edtAnexo;
    spdSelecionarArquivo = m_ui->spdSelecionarArquivo;
    spdVisualizarArquivo = m_ui->spdVisualizarArquivo;

    edtDestinatario->setText(Destinatario);
    edtAssunto->setText(Assunto);
    memMensagem->setPlainText(Mensagem);
    edtAnexo->clear();
    // The attachment field gets the button-face colour as its background.
    QPalette cinza = edtAnexo->palette();
    cinza.setColor(QPalette::Base, ui::toQColor(ui::clBtnFace));
    edtAnexo->setPalette(cinza);
    spdVisualizarArquivo->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    btnOk->SetCaption(QStringLiteral("OK"));
    // mrNone stops a click on OK from closing the dialog by itself; only btnOkClick closes it,
    // with mrOk, after sending.
    btnOk->SetModalResult(ui::mrNone);
    btnAjuda->setVisible(false);

    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
    connect(spdSelecionarArquivo, &QToolButton::clicked, this, ui::guarded([this] {
                spdSelecionarArquivoClick();
            }));
    connect(spdVisualizarArquivo, &QToolButton::clicked, this, ui::guarded([this] {
                spdVisualizarArquivoClick();
            }));
}

TfrmDlgEnviarEmail::~TfrmDlgEnviarEmail() = default;

void TfrmDlgEnviarEmail::resizeEvent(QResizeEvent *event)
{
    TfrmDlgOkCancelHelpApp::resizeEvent(event);
    // Without Help, OK and Cancel keep to the right edge.
    btnCancela->move(btnAjuda->pos());
    // OK sits 5 pixels left of where Help stands. For example, with Help at x=400 and OK 75 pixels
    // wide, OK moves to x=320.
    btnOk->move(btnAjuda->x() - btnOk->width() - 5, btnAjuda->y());
}

void TfrmDlgEnviarEmail::spdSelecionarArquivoClick()
{
    QFileDialog dlgOpenAnexo(this);
    SetUpFileDialog(dlgOpenAnexo, QStringLiteral("dlgOpenAnexo"), false);
    // The field changes only when the dialog is accepted with at least one file chosen, and the
    // first chosen file is taken.
    if (ui::execModal(dlgOpenAnexo) == QDialog::Accepted && !dlgOpenAnexo.selectedFiles().isEmpty())
        edtAnexo->setText(dlgOpenAnexo.selectedFiles().constFirst());
}

void TfrmDlgEnviarEmail::spdVisualizarArquivoClick()
{
    const QString arquivo = edtAnexo->text();
    // An empty path, a folder or a missing file is refused before anything is opened.
    if (!QFileInfo(arquivo).isFile())
        throw uAppCore::EValidationError(QStringLiteral(
            "Impossível realizar operação. Informe um arquivo válido e tente novamente"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath()));
}

void TfrmDlgEnviarEmail::btnOkClick()
{
    if (!TValidador::EmailValido(edtDestinatario->text()))
        throw uAppCore::EValidationError(
            QStringLiteral("Informe um email válido e tente novamente"));
    const QString anexo = edtAnexo->text();
    // An empty attachment is allowed; a non-empty one must name an existing file.
    if (!anexo.isEmpty() && !QFileInfo(anexo).isFile())
        throw uAppCore::EValidationError(QStringLiteral(
            "O arquivo de anexo não existe ou é inválido. Verifique e tente novamente"));

    {
        // The wait cursor and the status window live only for this block, so they end when
        // SendMail returns or throws, before the dialog closes.
        ui::WaitCursorScope ampulheta;
        ui::StatusWindowOptions opcoes;
        opcoes.message = QStringLiteral("Aguarde. Enviando e-mail...");
        const std::unique_ptr<ui::IStatusWindow> status
            = ui::userInterface().showStatusWindow(opcoes);
        // The list is either empty or holds the one attachment.
        QStringList anexos;
        if (!anexo.isEmpty() && QFileInfo(anexo).isFile())
            anexos << anexo;
        SendMail(m_dados,
                 edtDestinatario->text(),
                 edtAssunto->text(),
                 memMensagem->toPlainText(),
                 anexos,
                 true);
    }
    SetModalResult(ui::mrOk);
}

void EnviarEmail(const TSMTPData &Dados)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, Dados);
    dialog->ShowModal();
}
