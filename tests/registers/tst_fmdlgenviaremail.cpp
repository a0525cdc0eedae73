// ctest-labels: gui
// The e-mail dialog against the loopback SMTP server: a message with its
// attachment, the checks that send nothing (recipient, attachment gone from
// disk), a refused sending that keeps the dialog open with what was typed,
// Cancel, and the attachment buttons.

#include "src/registers/fmDlgEnviarEmail.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/kxButton.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/net/SmtpStub.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;
using testsupport::net::SmtpStub;

namespace {

// Receives the URLs the dialog asks the system to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // The constructor routes every "file" URL that QDesktopServices is asked to open to this
    // object's open slot, so no program is launched. The destructor removes the handler so it does
    // not outlive the recorder.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Holds each URL in the order it arrived. The attachment test compares this to a one-element
    // list, so a second open, or none, fails it.
    QList<QUrl> urls;

public slots:
    // Qt calls this slot by the name "open" given to setUrlHandler, so renaming it here without
    // changing that string means it is never called.
    void open(const QUrl &url) { urls << url; }
};

class EmailDialogTest : public ::testing::Test
{
protected:
    // Replaces the connection probe with one that always answers true. The destructor resets it to
    // nullptr so later tests in the same process do not inherit it.
    EmailDialogTest()
    {
        net::SetConnectionProbe([] { return true; });
    }
    ~EmailDialogTest() override { net::SetConnectionProbe(nullptr); }

    // Points the dialog at the loopback stub on whatever port it bound, with sender address and
    // friendly name. No credentials are set.
    static TSMTPData Settings(const SmtpStub &server)
    {
        TSMTPData dados;
        dados.SmtpServer = QStringLiteral("127.0.0.1");
        dados.SmtpServerPort = server.port();
        dados.Email = QStringLiteral("emissor@transportadora.com.br");
        dados.NomeAmigavel = QStringLiteral("Transportadora");
        return dados;
    }

    // Writes the file into this fixture's temporary directory, which is deleted with the fixture.
    // EXPECT_TRUE is used because ASSERT cannot appear in a function that returns a value. The
    // QFile closes when it leaves scope, so the content is on disk before the dialog reads it.
    QString Arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString caminho = QDir(temp.path()).filePath(nome);
        QFile arquivo(caminho);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(conteudo);
        return caminho;
    }

    // Fills the dialog and presses OK; the dialog's result.
    int Enviar(TfrmDlgEnviarEmail &dialog,
               const QString &destinatario,
               const QString &anexo,
               const std::function<void()> &antesDoOk = {})
    {
        // The script runs once the dialog is shown modally. After the click, processEvents lets
        // the OK handling finish. If the dialog is still visible, OK was refused or failed, and
        // the flag records that for the refusal and failure tests.
        driver->queue([&, destinatario, anexo, antesDoOk](QDialog &) {
            dialog.edtDestinatario->setText(destinatario);
            dialog.edtAssunto->setText(QStringLiteral("Teste de configuração"));
            dialog.memMensagem->setPlainText(QStringLiteral("Mensagem de teste"));
            dialog.edtAnexo->setText(anexo);
            if (antesDoOk)
                antesDoOk();
            dialog.btnOk->Click();
            QCoreApplication::processEvents();
            if (dialog.isVisible())
                dialogStayedOpen = true;
        });
        return dialog.ShowModal();
    }

    // Declared first, so it is destroyed last, after the user-interface and modal-driver scopes.
    QTemporaryDir temp;
    testsupport::ScriptedUserInterfaceScope ui;
    ModalDriverScope driver;
    // Only Enviar's script sets this; it stays false when OK closes the dialog.
    bool dialogStayedOpen = false;
};

// The recipient is given in upper case to check that it reaches the server unchanged.
TEST_F(EmailDialogTest, SendsTheMessageWithItsAttachmentAndCloses)
{
    SmtpStub server;
    const QString anexo = Arquivo("rel_config_sistema.txt", "PARÂMETROS DO SISTEMA\r\n");
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, Settings(server));
    EXPECT_EQ(dialog->windowTitle(), "Enviar Email");
    EXPECT_EQ(dialog->btnOk->Caption(), "OK");
    EXPECT_TRUE(dialog->edtAnexo->isReadOnly());
    EXPECT_EQ(dialog->edtAnexo->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Enviar(*dialog, QStringLiteral("DESTINO@CLIENTE.COM.BR"), anexo), ui::mrOk);

    const auto sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].recipients, QStringList({"DESTINO@CLIENTE.COM.BR"}));
    const auto mime = testsupport::net::parseMime(sessions[0].data);
    EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
    EXPECT_EQ(testsupport::net::decodeHeader(mime.headers.value("subject")),
              "Teste de configuração");
    // Exactly two parts: the typed text first, then the attachment, whose bytes, CRLF included,
    // must match the file exactly.
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_EQ(QString::fromUtf8(mime.parts[0].body), "Mensagem de teste");
    EXPECT_EQ(testsupport::net::headerParameter(mime.parts[1].headers.value("content-disposition"),
                                                "filename"),
              "rel_config_sistema.txt");
    EXPECT_EQ(mime.parts[1].body, QByteArray("PARÂMETROS DO SISTEMA\r\n"));

    // Under the status window, which is gone afterwards, and the wait cursor.
    ASSERT_EQ(ui->statusWindows().size(), 1);
    EXPECT_EQ(ui->statusWindows()[0]->options.message, "Aguarde. Enviando e-mail...");
    // The status window is opened without a progress bar or an interrupt handler, and must be
    // closed again by the time ShowModal returns.
    EXPECT_FALSE(ui->statusWindows()[0]->options.showProgress);
    EXPECT_FALSE(ui->statusWindows()[0]->options.onInterrupt);
    EXPECT_FALSE(ui->statusWindows()[0]->open);
    EXPECT_FALSE(ui->waitCursor());
    EXPECT_EQ(ui->messageTexts(), QStringList({"Email enviado com sucesso"}));
}

TEST_F(EmailDialogTest, AMessageWithoutAttachmentHasOnlyItsText)
{
    SmtpStub server;
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, Settings(server));
    // An empty attachment field sends no attachment part, so the MIME message has one part, the
    // text.
    EXPECT_EQ(Enviar(*dialog, QStringLiteral("destino@cliente.com.br"), QString()), ui::mrOk);
    const auto sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(testsupport::net::parseMime(sessions[0].data).parts.size(), 1);
}

// The name becomes the instance suffix through the name generator, so it must use letters, digits
// and underscores only. When anexoApagado is set, the file is deleted just before OK.
struct RefusedCase
{
    const char *name;
    const char *destinatario;
    bool anexoApagado;
    const char *mensagem;
};

class EmailDialogRefusal : public EmailDialogTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(EmailDialogRefusal, ShowsWhyAndSendsNothing)
{
    // Every case starts with an existing attachment, so the two recipient cases fail on the
    // recipient alone; for example, "destino@" has no domain.
    const RefusedCase &c = GetParam();
    SmtpStub server;
    const QString anexo = Arquivo("anexo.pdf", "%PDF-1.4");
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, Settings(server));
    // The file was chosen and then removed from disk before OK.
    const int resultado = Enviar(*dialog, QString::fromUtf8(c.destinatario), anexo, [&] {
        if (c.anexoApagado)
            QFile::remove(anexo);
    });
    EXPECT_EQ(resultado, ui::mrCancel);
    EXPECT_TRUE(dialogStayedOpen);
    EXPECT_TRUE(server.sessions().isEmpty());
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes()[0].text, QString::fromUtf8(c.mensagem));
    // No status window was opened, so these checks reject the input before any sending starts.
    EXPECT_TRUE(ui->statusWindows().isEmpty());
    // What was typed is still there.
    EXPECT_EQ(dialog->edtDestinatario->text(), QString::fromUtf8(c.destinatario));
    EXPECT_EQ(dialog->memMensagem->toPlainText(), "Mensagem de teste");
}

// Instances are named like Checks/EmailDialogRefusal.ShowsWhyAndSendsNothing/recipientEmpty.
INSTANTIATE_TEST_SUITE_P(
    Checks,
    EmailDialogRefusal,
    ::testing::Values(
        RefusedCase{"recipientEmpty", "", false, "Informe um email válido e tente novamente"},
        RefusedCase{"recipientWithoutDomain",
                    "destino@",
                    false,
                    "Informe um email válido e tente novamente"},
        RefusedCase{"attachmentDeleted",
                    "destino@cliente.com.br",
                    true,
                    "O arquivo de anexo não existe ou é inválido. Verifique e tente novamente"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmailDialogTest, AFailedSendingIsShownAndTheDialogStaysOpen)
{
    SmtpStub::Options opcoes;
    // The stub refuses this recipient, so sending fails after the status window has opened.
    opcoes.rejectRecipients = QStringList({"destino@cliente.com.br"});
    SmtpStub server(opcoes);
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, Settings(server));
    EXPECT_EQ(Enviar(*dialog, QStringLiteral("destino@cliente.com.br"), QString()), ui::mrCancel);
    EXPECT_TRUE(dialogStayedOpen);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes()[0].icon, ui::MessageIcon::Error);
    // The status window and the cursor are put back also then.
    ASSERT_EQ(ui->statusWindows().size(), 1);
    EXPECT_FALSE(ui->statusWindows()[0]->open);
    EXPECT_FALSE(ui->waitCursor());
    // The subject typed by Enviar's script survives the failure.
    EXPECT_EQ(dialog->edtAssunto->text(), "Teste de configuração");
}

TEST_F(EmailDialogTest, CancelClosesWithoutSending)
{
    SmtpStub server;
    // EnviarEmail creates and shows the dialog itself, so the script only receives a QDialog and
    // casts it. The screenshot is taken before Cancel closes the dialog.
    driver->queue([](QDialog &d) {
        auto &dialog = dynamic_cast<TfrmDlgEnviarEmail &>(d);
        dialog.edtDestinatario->setText(QStringLiteral("destino@cliente.com.br"));
        testsupport::gui::saveScreenshot(&dialog, QStringLiteral("fmDlgEnviarEmail"));
        dialog.btnCancela->Click();
        QCoreApplication::processEvents();
    });
    EnviarEmail(Settings(server));
    // The driver records each dialog it handled with its result; exactly one was shown here.
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(driver->shown()[0].result, ui::mrCancel);
    EXPECT_TRUE(server.sessions().isEmpty());
}

TEST_F(EmailDialogTest, TheAttachmentButtonsChooseAndOpenTheFile)
{
    UrlRecorder sistema;
    const QString anexo = Arquivo("nota.xml", "<x/>");
    // Empty settings are enough because this test never sends.
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgEnviarEmail>(nullptr, TSMTPData());
    driver->queue([&](QDialog &) {
        // Nothing chosen yet: nothing to open.
        dialog->spdVisualizarArquivo->click();
        ASSERT_EQ(ui->messageBoxes().size(), 1);
        EXPECT_EQ(ui->messageBoxes()[0].text,
                  "Impossível realizar operação. Informe um arquivo válido e tente novamente");
        EXPECT_TRUE(sistema.urls.isEmpty());

        // This is queued before the click below because that click opens the file dialog modally.
        // The nested script then handles it, checking by object name that it is the attachment
        // chooser.
        driver->queue([&](QDialog &d) {
            EXPECT_EQ(d.objectName(), "dlgOpenAnexo");
            dynamic_cast<QFileDialog &>(d).selectFile(anexo);
            d.accept();
        });
        dialog->spdSelecionarArquivo->click();
        EXPECT_EQ(dialog->edtAnexo->text(), anexo);
        // Choosing a file must not change the button's caption.
        EXPECT_EQ(dialog->spdSelecionarArquivo->text(), ". . .");

        dialog->spdVisualizarArquivo->click();
        // Viewing now opens exactly the chosen file, as a local-file URL.
        EXPECT_EQ(sistema.urls, QList<QUrl>({QUrl::fromLocalFile(anexo)}));
    });
    // The result is not checked; the assertions run inside the script while the dialog is shown.
    dialog->ShowModal();
}

} // namespace

#include "tst_fmdlgenviaremail.moc"
