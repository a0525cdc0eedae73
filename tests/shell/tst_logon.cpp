// ctest-labels: db gui
// The logon dialog over a started program: three attempts, exact password,
// unknown and inactive operators, the attachment row, the password change
// stored scrambled, the reminder by e-mail, the placeholder and the access
// code of the customer chooser.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/kxFunc.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/registers/dmCEPs.h"
#include "src/registers/dmClientes.h"
#include "src/registers/dmContas.h"
#include "src/registers/dmFornecedores.h"
#include "src/shell/fmDlgAlterarSenha.h"
#include "src/shell/fmDlgEscolhaCliente.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmDlgPesquisaUsuario.h"
#include "src/shell/uImagem.h"
#include "src/shell/uJanelaRecortada.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SearchDialog.h"
#include "tests/support/net/SmtpStub.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRegion>
#include <QTest>
#include <QToolButton>

using programa::ProgramaTest;
using testsupport::gui::ModalDriverScope;

namespace {

// Exact text of the wrong-password warning; several tests compare the recorded message boxes with
// it, so any change of wording in the dialog has to be made here too.
const QString kSenhaInvalida = QStringLiteral(
    "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e "
    "tente novamente");

// Each test gets a started program whose first data module is up; the helpers drive the logon
// dialog the way a clerk would, through focus changes and button clicks.
class Logon : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        // On a failed start the texts of the boxes raised so far are printed, and the test stops
        // before any dialog is driven.
        ASSERT_TRUE(iniciarDm1()) << textosDeCaixas().join('\n').toStdString();
    }

    // Types the code and leaves the field, as the operator does.
    static void informarCodigo(TfrmDlgLogon &d, const QString &codigo)
    {
        // Focus goes to the code field first so that moving it to the password afterwards counts
        // as leaving the field; the tests rely on that exit to fill the operator's name.
        d.edtCodigo->setFocus();
        d.edtCodigo->setText(codigo);
        d.edtSenha->setFocus();
    }
    // One logon attempt. Focus reaches the password field before the text is set, because entering
    // that field empties it (see the placeholder test), which would wipe a password typed earlier.
    static void tentar(TfrmDlgLogon &d, const QString &senha)
    {
        d.edtSenha->setFocus();
        d.edtSenha->setText(senha);
        d.btnOk->Click();
    }
    // Reads one column of this connection's row in mon_attachments, found through
    // MonAttachmentId(). A null column gives an empty string, which the tests use to mean that no
    // operator was recorded. The column name is pasted into the SQL, so only the literal names
    // used in this file go there.
    QString colunaDaConexao(const char *coluna)
    {
        return banco()
            .scalar(QStringLiteral("select %1 from mon_attachments where mon_attachment_id = ?")
                        .arg(QLatin1String(coluna)),
                    {MonAttachmentId()})
            .toString();
    }
};

// The first try differs only in letter case and is refused. The second, exact password is
// accepted.
TEST_F(Logon, TheRightPasswordLogsTheOperatorOnAndRecordsHim)
{
    // Each queued handler drives the next modal dialog while ExecutarLogon waits inside it. A
    // handler that returns with its dialog still open leaves that dialog to be cancelled.
    ModalDriverScope driver;
    driver->queue([this](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Acesso ao Sistema"));
        EXPECT_EQ(QApplication::focusWidget(), d.edtCodigo);
        informarCodigo(d, QStringLiteral("1"));
        EXPECT_EQ(d.edtNomeUsuario->text(), QStringLiteral("ADMINISTRADOR"));
        EXPECT_EQ(QApplication::focusWidget(), d.edtSenha);
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgLogon"));
        tentar(d, QStringLiteral("ADMIN")); // another case is another password
        EXPECT_TRUE(d.isVisible());
        // Tentativa is the number of the attempt about to be made: 1 before any try, 2 after one
        // refusal.
        EXPECT_EQ(d.Tentativa(), 2);
        tentar(d, QStringLiteral("admin"));
        EXPECT_FALSE(d.isVisible());
    });

    EXPECT_TRUE(ExecutarLogon());

    // Exactly one box in total: the refusal raises the warning, and the successful logon adds
    // none.
    EXPECT_EQ(textosDeCaixas(), QStringList{kSenhaInvalida});
    EXPECT_EQ(ui().messageBoxes().first().caption, QStringLiteral("Aviso"));
    EXPECT_EQ(ui().messageBoxes().first().icon, ui::MessageIcon::Warning);
    EXPECT_EQ(Usuarios()->GetCodigo().toInt(), 1);
    EXPECT_TRUE(Usuarios()->Permissoes().PodeAcessar(QStringLiteral("VEICULOS")));
    // The log writes the code padded to three digits, so code 1 appears as 001 before the name.
    EXPECT_TRUE(log().contains(QStringLiteral("INFO Sucesso de logon: usuário 001-ADMINISTRADOR")));
    // After a successful logon the connection's monitoring row carries the operator's name,
    // company and code. The other tests read this same column as empty to show that no one was
    // recorded.
    EXPECT_EQ(colunaDaConexao("mon_username"), QStringLiteral("ADMINISTRADOR"));
    EXPECT_EQ(colunaDaConexao("cod_empresa"), QStringLiteral("1"));
    EXPECT_EQ(colunaDaConexao("cod_usuario"), QStringLiteral("1"));
}


// The mask comes from the title strip and the panel (or theme 1's picture)
// alone: the controls on them must leave it as the whole dialog rendered
// would.
TEST_F(Logon, MaskIsTheWholeDialogsInEitherTheme)
{
    // The theme is written to tabparam and the configuration reloaded before the dialog is
    // created, so each dialog is built under the theme being tested.
    for (int tema : {0, 1}) {
        SCOPED_TRACE(tema);
        banco().execute(QStringLiteral("update tabparam set tema_sistema = ?"), {tema});
        Config()->Reload();
        auto d = TfrmDlgGeneric::Create<TfrmDlgLogon>();
        d->show();
        QCoreApplication::processEvents();
        // Only theme 1 shows the background picture.
        EXPECT_EQ(d->imgFundo->isVisible(), tema == 1);
        const QRegion mascara = d->mask();
        ASSERT_FALSE(mascara.isEmpty());
        // The mask is cleared first, so that MascaraDaJanela derives the expected region from the
        // full rendering and not from the window already clipped by the mask under test.
        d->clearMask();
        EXPECT_EQ(mascara, MascaraDaJanela(d.get(), QColor::fromRgb(kCorTransparenteLogon)));
        d->hide();
    }
    // Puts the theme back to 0 so that later tests see the default look.
    banco().execute(QStringLiteral("update tabparam set tema_sistema = 0"));
}

TEST_F(Logon, ThreeWrongPasswordsEndTheLogon)
{
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("1"));
        // The third password differs only by a trailing space; it is still refused, so the
        // comparison is exact.
        for (const char *senha : {"x", "adm", "admin "}) {
            EXPECT_TRUE(d.isVisible());
            tentar(d, QString::fromLatin1(senha));
        }
        // After the third refusal the dialog has closed without any further click.
        EXPECT_FALSE(d.isVisible());
    });

    EXPECT_FALSE(ExecutarLogon());

    // The clerk is told why the program ends, after the third refusal.
    EXPECT_EQ(textosDeCaixas(),
              QStringList(3, kSenhaInvalida)
                  << QStringLiteral("Número de tentativas esgotadas. O sistema será encerrado."));
    // Three refusals but only two INFO lines: the third is logged as the WARN line below instead.
    EXPECT_EQ(log().filter(QStringLiteral("INFO Falha de logon: Senha inválida")).size(), 2);
    EXPECT_TRUE(
        log().contains(QStringLiteral("WARN Falha de logon: Número de tentativas esgotadas")));
    EXPECT_TRUE(colunaDaConexao("mon_username").isEmpty());
    ASSERT_EQ(driver->shown().size(), 1);
    // Exhausting the attempts closes the logon as cancelled, and no other dialog opens.
    EXPECT_EQ(driver->shown().first().result, ui::mrCancel);
}

// Codes beyond the operators' column (a small integer) and beyond 64 bits
// name nobody, like any unknown code: no database error, no conversion
// error, and the field keeps what was typed.
TEST_F(Logon, CodesOutOfRangeAreUnknownOperators)
{
    // 40000 is above and -40000 below the operators' column range. The last value does not fit in
    // 64 bits.
    for (const QString &codigo : {QStringLiteral("40000"),
                                  QStringLiteral("-40000"),
                                  QStringLiteral("12345678901234567890")}) {
        SCOPED_TRACE(codigo.toStdString());
        // The record is cleared on each pass so the box count below covers this code only.
        ui().clearRecord();
        ModalDriverScope driver;
        driver->queue([&codigo](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgLogon &>(dialog);
            informarCodigo(d, codigo);
            EXPECT_EQ(d.edtCodigo->text(), codigo);
            EXPECT_TRUE(d.edtNomeUsuario->text().isEmpty());
            d.edtSenha->setText(QStringLiteral("admin"));
            d.btnOk->Click();
            // After Ok the dialog stays open and the typed code is kept, not cleared or
            // reformatted.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.edtCodigo->text(), codigo);
        });

        EXPECT_FALSE(ExecutarLogon());

        // Two boxes per code: one when the field is left and one when Ok is pressed.
        EXPECT_EQ(textosDeCaixas(), QStringList(2, QStringLiteral("Usuario não cadastrado")));
    }
    // Checked once after all codes: no code on any pass produced an error line in the log.
    EXPECT_TRUE(log().filter(QStringLiteral("ERROR ")).isEmpty())
        << log().filter(QStringLiteral("ERROR ")).join('\n').toStdString();
}

TEST_F(Logon, AnUnknownCodeIsRefusedAlsoByOk)
{
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("77"));
        EXPECT_TRUE(d.edtNomeUsuario->text().isEmpty());
        // An unknown code sends focus back to the code field.
        EXPECT_EQ(QApplication::focusWidget(), d.edtCodigo);
        // Ok without leaving the field looks the code up again.
        d.edtCodigo->setText(QStringLiteral("78"));
        d.edtSenha->setText(QStringLiteral("admin"));
        d.btnOk->Click();
        EXPECT_TRUE(d.isVisible());
        // A refusal for an unknown code uses up no attempt, so the counter stays at 1, unlike a
        // wrong password.
        EXPECT_EQ(d.Tentativa(), 1);
    });

    EXPECT_FALSE(ExecutarLogon());

    EXPECT_EQ(textosDeCaixas(), QStringList(2, QStringLiteral("Usuario não cadastrado")));
    // The unknown-code box is informational and is logged as INFO Aviso, not as a logon failure.
    EXPECT_EQ(ui().messageBoxes().first().icon, ui::MessageIcon::Information);
    EXPECT_EQ(log().filter(QStringLiteral("INFO Aviso: Usuario não cadastrado")).size(), 2);
}

TEST_F(Logon, AnInactiveOperatorIsDeniedAccess)
{
    // ScrambleText gives bytes; fromLatin1 turns each byte into one character, matching the
    // toLatin1 used where stored passwords are read back below.
    banco().execute(
        QStringLiteral(
            "insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, inativo, tipo) "
            "values (20, 'INATIVO', ?, '1', 'T', 'U')"),
        {QString::fromLatin1(ScrambleText(QStringLiteral("abc")))});
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("20"));
        // An inactive operator's name is still shown. The refusal comes with the box, and focus
        // returns to the code field.
        EXPECT_EQ(d.edtNomeUsuario->text(), QStringLiteral("INATIVO"));
        EXPECT_EQ(QApplication::focusWidget(), d.edtCodigo);
        d.edtSenha->setText(QStringLiteral("abc"));
        d.btnOk->Click();
        // The correct password does not help: the dialog stays open.
        EXPECT_TRUE(d.isVisible());
    });

    EXPECT_FALSE(ExecutarLogon());
    // Operator 20 is removed before the checks, so a failing expectation does not leave it for
    // later tests.
    banco().execute(QStringLiteral("delete from usuarios where acodusuario = 20"));

    // One box on leaving the field and one on Ok, both with the error icon.
    EXPECT_EQ(textosDeCaixas(), QStringList(2, QStringLiteral("Acesso negado")));
    EXPECT_EQ(ui().messageBoxes().first().icon, ui::MessageIcon::Error);
}

TEST_F(Logon, PasswordFieldShowsItsPlaceholderWhileEmpty)
{
    auto d = TfrmDlgGeneric::Create<TfrmDlgLogon>();
    // While the field is empty it shows the placeholder as grey text in normal echo, and
    // SenhaDigitada reports nothing typed.
    EXPECT_EQ(d->edtSenha->text(), kSenhaPlaceholder);
    EXPECT_EQ(d->edtSenha->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d->edtSenha->palette().color(QPalette::Text), QColor(128, 128, 128));
    EXPECT_TRUE(d->SenhaDigitada().isEmpty());

    // Entering the field clears the placeholder, switches to password echo and makes Ok the
    // default button.
    d->edtSenhaEnter();
    EXPECT_TRUE(d->edtSenha->text().isEmpty());
    EXPECT_EQ(d->edtSenha->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d->btnOk->Default());
    // Once in password mode, text equal to the placeholder counts as a real password and is
    // returned as typed.
    d->edtSenha->setText(QStringLiteral("Digite a senha aqui"));
    EXPECT_EQ(d->SenhaDigitada(), kSenhaPlaceholder);
    // On leaving, a field holding only blanks counts as empty: the placeholder returns and Ok
    // stops being the default.
    d->edtSenha->setText(QStringLiteral("   "));
    d->edtSenhaExit();
    EXPECT_EQ(d->edtSenha->text(), kSenhaPlaceholder);
    EXPECT_FALSE(d->btnOk->Default());
}

TEST_F(Logon, LinksShowFromVersionEightOrForCustomerFour)
{
    // With customer code 0 the links stay hidden. Customer 4 shows them even below version 8.
    for (const auto &[codigo, visiveis] : {std::pair{0, false}, std::pair{4, true}}) {
        SCOPED_TRACE(codigo);
        banco().execute(QStringLiteral("update tabparam set cod_cliente = ?"), {codigo});
        Config()->Reload();
        auto d = TfrmDlgGeneric::Create<TfrmDlgLogon>();
        // This build's major version is below 8.
        EXPECT_EQ(d->hypAlterarSenha->isVisibleTo(d.get()), visiveis);
        EXPECT_EQ(d->hypEsqueciSenha->isVisibleTo(d.get()), visiveis);
        // The change link stays disabled until an operator has been identified; it is enabled in
        // the next test after the code is given.
        EXPECT_FALSE(d->hypAlterarSenha->isEnabled());
    }
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 0"));
}

TEST_F(Logon, ChangedPasswordIsStoredScrambled)
{
    // Customer 4 makes the change link available (see the previous test).
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 4"));
    Config()->Reload();
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("1"));
        ASSERT_TRUE(d.hypAlterarSenha->isEnabled());
        // The change-password dialog opens inside this click and is driven by the second handler.
        // The logon itself is then left open and ends cancelled, hence the false below.
        QTest::mouseClick(d.hypAlterarSenha, Qt::LeftButton);
    });
    driver->queue([](QDialog &dialog) {
        auto &s = static_cast<TfrmDlgAlterarSenha &>(dialog);
        EXPECT_TRUE(s.edtSenhaAnterior->isEnabled());
        s.edtSenhaAnterior->setText(QStringLiteral("admin"));
        s.edtNovaSenha->setText(QStringLiteral("Nova#2"));
        s.edtConfirmeSenha->setText(QStringLiteral("Nova#2"));
        s.btnOk->Click();
    });

    EXPECT_FALSE(ExecutarLogon());

    // A successful change raises no box at all.
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    const QString gravada
        = banco()
              .scalar(QStringLiteral("select asenha from usuarios where acodusuario = 1"))
              .toString();
    // The stored value equals ScrambleText of the new password, read back byte for byte through
    // Latin-1, and it is not the plain text.
    EXPECT_EQ(gravada.toLatin1(), ScrambleText(QStringLiteral("Nova#2")));
    EXPECT_NE(gravada, QStringLiteral("Nova#2"));
    // Restores admin as operator 1's password, which the other tests log on with.
    banco().execute(QStringLiteral("update usuarios set asenha = ? where acodusuario = 1"),
                    {QString::fromLatin1(ScrambleText(QStringLiteral("admin")))});
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 0"));
}

TEST_F(Logon, TooLongNewPasswordIsRefusedInTheDialog)
{
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 4"));
    Config()->Reload();
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("1"));
        QTest::mouseClick(d.hypAlterarSenha, Qt::LeftButton);
    });
    driver->queue([this](QDialog &dialog) {
        auto &s = static_cast<TfrmDlgAlterarSenha &>(dialog);
        s.edtSenhaAnterior->setText(QStringLiteral("admin"));
        // Eleven characters, one over the limit.
        s.edtNovaSenha->setText(QStringLiteral("12345678901"));
        s.edtConfirmeSenha->setText(QStringLiteral("12345678901"));
        s.btnOk->Click();
        // Refused while the dialog is open, the typed texts still there.
        EXPECT_TRUE(s.isVisible());
        // The refusal comes while the change dialog is still open, so it is the only message
        // recorded so far.
        EXPECT_EQ(ui().messageTexts(),
                  QStringList{QStringLiteral("A senha pode ter no máximo 10 caracteres")});
        EXPECT_EQ(s.edtSenhaAnterior->text(), QStringLiteral("admin"));
        // Exactly ten characters is accepted, and the dialog closes.
        s.edtNovaSenha->setText(QStringLiteral("1234567890"));
        s.edtConfirmeSenha->setText(QStringLiteral("1234567890"));
        s.btnOk->Click();
        EXPECT_FALSE(s.isVisible());
    });

    EXPECT_FALSE(ExecutarLogon());

    // Still one message: the accepted change added none.
    EXPECT_EQ(ui().messageTexts().size(), 1) << ui().messageTexts().join('\n').toStdString();
    EXPECT_EQ(banco()
                  .scalar(QStringLiteral("select asenha from usuarios where acodusuario = 1"))
                  .toString()
                  .toLatin1(),
              ScrambleText(QStringLiteral("1234567890")));
    banco().execute(QStringLiteral("update usuarios set asenha = ? where acodusuario = 1"),
                    {QString::fromLatin1(ScrambleText(QStringLiteral("admin")))});
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 0"));
}

// Drives ExecutarAlteracaoSenha directly, with old password "velha", its out parameter and a limit
// of 10. A refused case keeps the dialog open until the handler returns, so the call returns false
// and leaves the out value unchanged.
TEST_F(Logon, PasswordChangeChecksTheOldPasswordAndTheConfirmation)
{
    const struct
    {
        const char *nome;
        bool verificar;
        const char *anterior;
        const char *nova;
        const char *confirmacao;
        const char *aviso; // nullptr: accepted
    } casos[] = {
        {"Aceita", true, "velha", "nova", "nova", nullptr},
        {"AnteriorErrada", true, "Velha", "nova", "nova", "Senha anterior não confere"},
        {"SemConfirmacao",
         true,
         "velha",
         "nova",
         "Nova",
         "A senha não foi confirmada exatamente. Por favor, assegure-se de que a nova senha e a "
         "confirmação são exatamente iguais"},
        {"SemVerificar", false, "", "nova", "nova", nullptr},
        {"VaziaAceita", true, "velha", "", "", nullptr},
        {"DezCaracteres", true, "velha", "abcdefghij", "abcdefghij", nullptr},
        {"OnzeCaracteres",
         true,
         "velha",
         "abcdefghijk",
         "abcdefghijk",
         "A senha pode ter no máximo 10 caracteres"},
        {"ForaDoLatin1",
         true,
         "velha",
         "senha\xe2\x82\xac",
         "senha\xe2\x82\xac",
         "O caractere \"\xe2\x82\xac\" não pode ser gravado numa senha"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ui().clearRecord();
        ModalDriverScope driver;
        driver->queue([&caso](QDialog &dialog) {
            auto &s = static_cast<TfrmDlgAlterarSenha &>(dialog);
            EXPECT_EQ(s.edtSenhaAnterior->isEnabled(), caso.verificar);
            // The old password is built from Latin-1 and the new ones from UTF-8, so the
            // multi-byte sequence in the last case becomes one character outside Latin-1.
            s.edtSenhaAnterior->setText(QString::fromLatin1(caso.anterior));
            s.edtNovaSenha->setText(QString::fromUtf8(caso.nova));
            s.edtConfirmeSenha->setText(QString::fromUtf8(caso.confirmacao));
            s.btnOk->Click();
            // A case that raises a warning leaves the dialog open; an accepted case closes it.
            EXPECT_EQ(s.isVisible(), caso.aviso != nullptr);
        });
        QString nova = QStringLiteral("inalterada");
        // Ten is the length limit passed in, which the DezCaracteres and OnzeCaracteres cases
        // check from both sides.
        EXPECT_EQ(ExecutarAlteracaoSenha(caso.verificar, QStringLiteral("velha"), nova, 10),
                  caso.aviso == nullptr);
        if (caso.aviso) {
            EXPECT_EQ(ui().messageTexts(), QStringList{QString::fromUtf8(caso.aviso)});
            EXPECT_EQ(ui().messages().first().caption, QStringLiteral("Aviso"));
            // On refusal the out parameter keeps its earlier value.
            EXPECT_EQ(nova, QStringLiteral("inalterada"));
        } else {
            EXPECT_EQ(nova, QString::fromUtf8(caso.nova));
        }
    }
}

TEST_F(Logon, ReminderGoesToTheOperatorsAddress)
{
    testsupport::net::SmtpStub smtp;
    // The probe reports a connection, so the sending path is taken. It is reset after the logon so
    // later tests are not affected.
    net::SetConnectionProbe([] { return true; });
    // The general mail server is pointed at the local stub's port, and customer 4 shows the
    // reminder link.
    banco().execute(
        QStringLiteral("update tabparam set cod_cliente = 4, smtpserver_geral = '127.0.0.1', "
                       "smtpserverport_geral = ?, email_geral = 'sistema@empresa.com.br'"),
        {smtp.port()});
    Config()->Reload();
    ModalDriverScope driver;
    driver->queue([this](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        informarCodigo(d, QStringLiteral("1"));
        // Operator 1 has no address yet, so this click only raises the first box.
        QTest::mouseClick(d.hypEsqueciSenha, Qt::LeftButton); // no address yet
        banco().execute(QStringLiteral(
            "update usuarios set aemail = 'admin@empresa.com.br' where acodusuario = 1"));
        // The code is given again after the update, so the operator's new address is read.
        informarCodigo(d, QStringLiteral("1"));
        // Answers are queued before each click because the confirmation box is modal. The first is
        // cancelled, and the second is confirmed and sends.
        ui().queueMessageBoxAnswer(ui::mrCancel);
        QTest::mouseClick(d.hypEsqueciSenha, Qt::LeftButton);
        ui().queueMessageBoxAnswer(ui::mrOk);
        QTest::mouseClick(d.hypEsqueciSenha, Qt::LeftButton);
    });

    EXPECT_FALSE(ExecutarLogon());
    net::SetConnectionProbe({});
    banco().execute(QStringLiteral("update usuarios set aemail = null where acodusuario = 1"));
    banco().execute(QStringLiteral(
        "update tabparam set cod_cliente = 0, smtpserver_geral = null, email_geral = null"));

    const QStringList textos = textosDeCaixas();
    ASSERT_GE(textos.size(), 3);
    EXPECT_EQ(textos[0],
              QStringLiteral("Desculpe, você não tem um email cadastrado. Dirija-se ao "
                             "Administrador e solicite a alteração de senha"));
    EXPECT_EQ(ui().messageBoxes()[0].caption, QStringLiteral("Esqueci a minha senha"));
    // The second box is the confirmation, with Ok and Cancel.
    EXPECT_EQ(ui().messageBoxes()[1].buttons, ui::MessageButtons::OkCancel);
    const auto sessoes = smtp.sessions();
    // One session only: the cancelled confirmation sent nothing.
    ASSERT_EQ(sessoes.size(), 1);
    EXPECT_EQ(sessoes[0].recipients, QStringList{QStringLiteral("admin@empresa.com.br")});
    const auto mime = testsupport::net::parseMime(sessoes[0].data);
    // The subject travels encoded (RFC 2047, base64).
    const QString assunto = mime.headers.value(QStringLiteral("subject"));
    ASSERT_TRUE(assunto.startsWith(QStringLiteral("=?"))) << assunto.toStdString();
    // In an encoded word such as =?charset?B?payload?=, splitting on '?' puts the payload in
    // section 3 (sections 0 to 2 are "=", the charset and "B"), and that payload is decoded from
    // base64.
    EXPECT_EQ(QString::fromUtf8(
                  QByteArray::fromBase64(assunto.section(QLatin1Char('?'), 3, 3).toLatin1())),
              QStringLiteral("Solicitação de lembrete de senha"));
    ASSERT_FALSE(mime.parts.isEmpty());
    // The reminder carries the current password in the body.
    EXPECT_TRUE(QString::fromUtf8(mime.parts[0].body)
                    .contains(QStringLiteral("A senha solicitada é: admin")));
}

TEST_F(Logon, AccessCodeOpensTheCustomerChooser)
{
    ModalDriverScope driver;
    driver->queue([&driver](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        // Each character goes through FormKeyPress as if typed on the dialog.
        auto digitar = [&d](const QString &texto) {
            for (QChar c : texto)
                d.FormKeyPress(c);
        };
        digitar(QStringLiteral("xpixNOd")); // the whole buffer must match
        digitar(QStringLiteral("PIXNOD"));
        // Neither text opened the chooser, even though the second one alone matches.
        EXPECT_EQ(driver->shown().size(), 0);
        // Esc (27) empties the collected keys. Without it the earlier characters would still come
        // before the code.
        d.FormKeyPress(QChar(27));
        // Case does not matter, and the dash is left out of the buffer.
        digitar(QStringLiteral("pix-NOd")); // other characters leave the buffer
        // The chooser opened and closed inside FormKeyPress, driven by the second handler, so it
        // is already recorded.
        EXPECT_EQ(driver->shown().size(), 1);
    });
    driver->queue([](QDialog &dialog) {
        auto &c = static_cast<TfrmDlgEscolhaCliente &>(dialog);
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Personalização de Clientes"));
        EXPECT_EQ(c.cboCliente->count(), 42);
        // It opens on index 0 because cod_cliente is 0.
        EXPECT_EQ(c.cboCliente->currentIndex(), 0);
        EXPECT_EQ(c.cboCliente->itemText(0), QStringLiteral("Padrao"));
        c.cboCliente->setCurrentIndex(5);
        c.btnOk->Click();
    });

    EXPECT_FALSE(ExecutarLogon());

    // Picking index 5 stores customer code 5 both in tabparam and in the reloaded configuration.
    EXPECT_EQ(banco().scalar(QStringLiteral("select cod_cliente from tabparam")).toInt(), 5);
    EXPECT_EQ(Config()->GetCodCliente(), 5);
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 0"));
}

TEST_F(Logon, CancelledChooserLeavesTheIndex)
{
    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &c = static_cast<TfrmDlgEscolhaCliente &>(dialog);
        // The chooser opens on the index passed in.
        EXPECT_EQ(c.cboCliente->currentIndex(), 5);
        // The handler returns without Ok, so the chooser is cancelled despite the new selection.
        c.cboCliente->setCurrentIndex(7);
    });
    int indice = 5;
    EXPECT_FALSE(ChooseCustomerPersonalization(indice));
    // A cancelled chooser returns false and leaves the caller's index unchanged.
    EXPECT_EQ(indice, 5);
}

// Every way out but OK: nothing is looked up on the way (an unknown code
// left towards Cancel raises no box), nobody is logged on, nothing recorded.
TEST_F(Logon, EveryWayOutButOkLeavesWithoutLookingUpOrLoggingOn)
{
    const struct
    {
        const char *nome;
        std::function<void(TfrmDlgLogon &)> sair;
    } casos[] = {
        {"clique em Cancela",
         [](TfrmDlgLogon &d) {
             QTest::mouseClick(d.btnCancela, Qt::LeftButton);
         }},
        {"Esc no código", [](TfrmDlgLogon &d) { QTest::keyClick(d.edtCodigo, Qt::Key_Escape); }},
        {"botão de fechar", [](TfrmDlgLogon &d) { QTest::mouseClick(d.spdFechar, Qt::LeftButton); }},
        {"fechar a janela", [](TfrmDlgLogon &d) { d.close(); }},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ui().clearRecord();
        // Only log lines written after this point are checked, because the log accumulates over
        // the passes.
        const qsizetype antes = log().size();
        ModalDriverScope driver;
        bool fechou = false;
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgLogon &>(dialog);
            d.edtCodigo->setFocus();
            // keyClicks types 77 into the field, an unknown code, so a lookup on the way out would
            // show up as a box.
            QTest::keyClicks(d.edtCodigo, QStringLiteral("77"));
            caso.sair(d);
            // Lets the close take effect before visibility is read.
            QApplication::processEvents();
            fechou = !d.isVisible();
        });

        EXPECT_FALSE(ExecutarLogon());

        EXPECT_TRUE(fechou);
        ASSERT_EQ(driver->shown().size(), 1);
        // Every way out ends the logon as cancelled.
        EXPECT_EQ(driver->shown().first().result, ui::mrCancel);
        EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
        EXPECT_TRUE(log().mid(antes).filter(QStringLiteral("Usuario não cadastrado")).isEmpty());
        // Both the success and failure lines contain "logon", so this filter catches either.
        EXPECT_TRUE(log().mid(antes).filter(QStringLiteral("logon")).isEmpty())
            << log().mid(antes).join('\n').toStdString();
        EXPECT_TRUE(colunaDaConexao("mon_username").isEmpty());
    }
}

// F3 in the code field and the search button open the operator search over
// active operators only; the chosen one fills code and name, and leaving the
// field then looks him up. F3 elsewhere or with a modifier opens nothing.
TEST_F(Logon, TheSearchFillsCodeAndNameWithActiveOperatorsOnly)
{
    // One active operator, one inactive operator and one active row of type 'G'. Only the first
    // may appear in the search.
    for (const char *linha : {"(21, 'ZULMIRA ATIVA', '1', 'F', 'U')",
                              "(22, 'ZULEIDE INATIVA', '1', 'T', 'U')",
                              "(23, 'ZULUS GRUPO', '1', 'F', 'G')"})
        banco().execute(QStringLiteral("insert into usuarios (acodusuario, anomeusuario, "
                                       "acodempresa, inativo, tipo) values ")
                        + QLatin1String(linha));
    // The destructor deletes the rows even when an ASSERT ends the test early.
    struct Restaurar
    {
        ~Restaurar()
        {
            banco().execute(
                QStringLiteral("delete from usuarios where acodusuario in (21, 22, 23)"));
        }
    } restaurar;
    const struct
    {
        const char *nome;
        std::function<void(TfrmDlgLogon &)> pesquisar;
    } casos[] = {
        {"F3 no código", [](TfrmDlgLogon &d) { QTest::keyClick(d.edtCodigo, Qt::Key_F3); }},
        {"botão de pesquisa",
         [](TfrmDlgLogon &d) { QTest::mouseClick(d.spdFindUsuario, Qt::LeftButton); }},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ui().clearRecord();
        ModalDriverScope driver;
        QStringList listados;
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgLogon &>(dialog);
            d.edtCodigo->setFocus();
            // Neither a modified F3 nor F3 in the password searches.
            QTest::keyClick(d.edtCodigo, Qt::Key_F3, Qt::ShiftModifier);
            QTest::keyClick(d.edtCodigo, Qt::Key_F3, Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), d.edtCodigo);
            // The search dialog runs inside this call and is driven by the second handler.
            caso.pesquisar(d);
            // The closed search hands activation back to the logon.
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_EQ(d.edtCodigo->text(), QStringLiteral("21"));
            EXPECT_EQ(d.edtNomeUsuario->text(), QStringLiteral("ZULMIRA ATIVA"));
            // Leaving the field looks the chosen operator up.
            d.edtSenha->setFocus();
            EXPECT_EQ(QApplication::focusWidget(), d.edtSenha);
            // An enabled change link shows that the operator was identified when the field was
            // left.
            EXPECT_TRUE(d.hypAlterarSenha->isEnabled());
            // F3 in the password field must open nothing; the count of two dialogs below checks
            // it.
            QTest::keyClick(d.edtSenha, Qt::Key_F3);
        });
        driver->queue([&](QDialog &dialog) {
            auto *pesquisa = dynamic_cast<TfrmDlgPesquisaUsuario *>(&dialog);
            ASSERT_NE(pesquisa, nullptr) << dialog.metaObject()->className();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pesquisa Usuario"));
            testsupport::gui::pesquisar(*pesquisa, 1, QStringLiteral("ZUL"));
            listados = testsupport::gui::colunaDoResultado(*pesquisa, QStringLiteral("anomeusuario"));
            pesquisa->btnOk->Click();
        });

        EXPECT_FALSE(ExecutarLogon());

        // The inactive row and the type 'G' row were left out of the results.
        EXPECT_EQ(listados, QStringList{QStringLiteral("ZULMIRA ATIVA")});
        // The logon and one search: the modified F3s and the F3 in the
        // password opened nothing.
        ASSERT_EQ(driver->shown().size(), 2);
        // Recorded as each closes: the search first.
        EXPECT_EQ(driver->shown().at(0).result, ui::mrOk);
        EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    }
}

TEST_F(Logon, TerminationRequestedCancelsTheLogon)
{
    ModalDriverScope driver;
    // Termination is requested before the call, so ExecutarLogon returns false without showing any
    // dialog.
    ui::requestTermination();
    EXPECT_FALSE(ExecutarLogon());
    EXPECT_TRUE(driver->shown().isEmpty());
}

// The program's own entry up to its logon window: the start-up has made the
// suite's registers by then, whatever the operator does in the window.
class EntradaAteOLogon : public ProgramaTest
{
};

// Runs the program's start-up with the default logon step, with the message loop replaced by a
// function that only marks that it ran.
TEST_F(EntradaAteOLogon, TheSuitesRegistersExistBeforeTheLogonWindowShows)
{
    ModalDriverScope driver;
    bool logonMostrado = false;
    // The handler checks the registers while the logon window is up, that is, after the start-up
    // has created them.
    driver->queue([&](QDialog &dialog) {
        logonMostrado = qobject_cast<TfrmDlgLogon *>(&dialog) != nullptr;
        EXPECT_NE(Contas(), nullptr);
        EXPECT_NE(CEPS(), nullptr);
        EXPECT_NE(Fornecedores(), nullptr);
        EXPECT_NE(Clientes(), nullptr);
        // Left open: the logon is cancelled and the program ends.
    });
    TPassosPrograma passos = passosSemJanelas(TPassosPrograma::Padrao().Logon);
    bool laco = false;
    passos.LacoDeMensagens = [&] {
        laco = true;
        return 0;
    };

    // The program still ends with exit code 0 after the cancelled logon.
    EXPECT_EQ(ExecutarPrograma(passos), 0);

    EXPECT_TRUE(logonMostrado) << textosDeCaixas().join('\n').toStdString();
    // The message-loop step still runs after the logon is cancelled, though initialisation is not
    // marked successful.
    EXPECT_TRUE(laco);
    EXPECT_FALSE(InicializacaoOk());
    EXPECT_EQ(driver->shown().size(), 1);
}

} // namespace
