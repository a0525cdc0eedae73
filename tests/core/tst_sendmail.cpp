/*
 * Tests SendMail against a local SMTP stub that records each session, checking the envelope, the
 * MIME structure of the sent data, the TLS start mode, authentication and the errors raised. The
 * fixture makes the connection probe report online and installs the test CA so the stub's
 * certificate verifies, then restores both in TearDown. Each test points settings at the stub's
 * port, calls SendMail, parses the recorded DATA with parseMime and compares headers and parts.
 * The scripted UI records the messages SendMail shows, so tests can check that a success notice
 * appears only when asked for and never after a failure.
 */
#include "lib/core/uSendMail.h"

#include "lib/core/CurlHttp.h"
#include "tests/support/net/HttpStub.h"
#include "tests/support/net/SmtpStub.h"
#include "tests/support/net/TestPki.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using testsupport::net::decodeHeader;
using testsupport::net::headerParameter;
using testsupport::net::MimeMessage;
using testsupport::net::parseMime;
using testsupport::net::SmtpSession;
using testsupport::net::SmtpStub;

// Lets gtest print QString values as quoted text in failure messages instead of as raw object
// bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Only security and whether AUTH is offered are set; every other option keeps the stub's default.
SmtpStub::Options Server(SmtpStub::Security security, bool offerAuth = false)
{
    SmtpStub::Options options;
    options.security = security;
    options.offerAuth = offerAuth;
    return options;
}

class SendMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // File writes into this folder, so a test must not run without it; ASSERT in SetUp stops
        // the test.
        ASSERT_TRUE(m_folder.isValid());
        // With the probe reporting online, SendMail goes on to reach the stub; the offline case in
        // RefusalsBeforeConnecting replaces it.
        net::SetConnectionProbe([] { return true; });
        // The previous bundle is kept so TearDown can restore it even after a test such as
        // UntrustedServerCertificateIsRefused swaps it.
        m_savedCa = net::CaBundle();
        net::SetCaBundle(testsupport::net::testPki().caCertificate);
    }
    void TearDown() override
    {
        // Clears the probe set in SetUp so it does not reach tests outside this fixture.
        net::SetConnectionProbe(nullptr);
        net::SetCaBundle(m_savedCa);
    }

    // TLS and authentication fields keep TSMTPData's defaults here; tests that need them set
    // UsaSSL, Criptografia or RequerAutenticacao themselves. Usuario and Senha are the credentials
    // the Authentication test expects the stub to see.
    static TSMTPData Settings(const SmtpStub &stub)
    {
        TSMTPData data;
        data.SmtpServer = QStringLiteral("localhost");
        data.SmtpServerPort = stub.port();
        data.Email = QStringLiteral("emissor@transportadora.com.br");
        data.NomeAmigavel = QStringLiteral("Transportes São João");
        data.Usuario = QStringLiteral("usuario");
        data.Senha = QStringLiteral("senha");
        return data;
    }

    // Returns the full path even if opening fails; the failure is only recorded, so a later
    // SendMail would meet a missing file. The QFile closes when it goes out of scope, so the
    // content is on disk before SendMail reads it.
    QString File(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(m_folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Three-second limits make a stalled session fail the test instead of hanging it.
    static TSendMailOptions Quick()
    {
        TSendMailOptions options;
        options.connectTimeoutMs = 3000;
        options.readTimeoutMs = 3000;
        return options;
    }

    // Collects what SendMail shows through the user interface during one test; ui->messages()
    // lists it in order.
    testsupport::ScriptedUserInterfaceScope ui;
    QTemporaryDir m_folder;

private:
    QString m_savedCa;
};

} // namespace

// Checks a full message: HTML body plus two attachments, envelope, encoded headers, and the
// success notice.
TEST_F(SendMailTest, HtmlMailWithAttachmentsIsMultipartMixed)
{
    SmtpStub stub;
    // A PDF-like text payload of several thousand bytes; it must come back byte for byte after
    // transfer encoding.
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(5000, 'x') + "\n%%EOF";
    // Binary bytes followed by 300 zero bytes, so this part cannot travel as plain text.
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(300, '\0');
    const QStringList attachments
        = {File(QStringLiteral("damdfe.pdf"), pdf), File(QStringLiteral("logo.png"), png)};
    // Non-ASCII characters exercise the UTF-8 charset, and the line starting with a dot must
    // survive SMTP's end-of-data marker.
    const QString html = QStringLiteral("<html><body><p>Manifesto nº 123 — emitido.</p>\n"
                                        ".linha que começa com ponto\n</body></html>");

    // The trailing true asks for the success message checked at the end.
    SendMail(Settings(stub),
             QStringLiteral("Ana <ana@cliente.com.br>, fiscal@cliente.com.br"),
             QStringLiteral("MDF-e autorizado: ação concluída"),
             html,
             attachments,
             true,
             Quick());

    // The default stub offers no TLS and, with UsaSSL left unset, the session must stay in the
    // clear.
    const auto sessions = stub.sessions();
    ASSERT_EQ(sessions.size(), 1);
    const SmtpSession &session = sessions[0];
    EXPECT_FALSE(session.implicitTls);
    EXPECT_FALSE(session.startTls);
    EXPECT_TRUE(session.quit);
    EXPECT_FALSE(session.ehlo.isEmpty());
    EXPECT_EQ(session.mailFrom, QStringLiteral("emissor@transportadora.com.br"));
    // The envelope takes only the bare addresses, dropping the display name "Ana".
    EXPECT_EQ(session.recipients,
              (QStringList{QStringLiteral("ana@cliente.com.br"),
                           QStringLiteral("fiscal@cliente.com.br")}));
    // RequerAutenticacao is not set, so no AUTH command is expected.
    EXPECT_TRUE(session.authMechanism.isEmpty());

    const MimeMessage mime = parseMime(session.data);
    EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
    EXPECT_EQ(mime.contentType, QStringLiteral("multipart/mixed"));
    EXPECT_FALSE(mime.headers.contains(QStringLiteral("x-library")));
    // Subject and sender name contain accents, so they are compared after decoding; the To value
    // is plain ASCII and is compared raw.
    EXPECT_EQ(decodeHeader(mime.headers.value("subject")),
              QStringLiteral("MDF-e autorizado: ação concluída"));
    EXPECT_EQ(decodeHeader(mime.headers.value("from")),
              QStringLiteral("Transportes São João <emissor@transportadora.com.br>"));
    EXPECT_EQ(mime.headers.value("to"),
              QStringLiteral("Ana <ana@cliente.com.br>, fiscal@cliente.com.br"));
    EXPECT_FALSE(mime.headers.value("date").isEmpty());

    // One part for the HTML body, then one per attachment in list order.
    ASSERT_EQ(mime.parts.size(), 3);
    EXPECT_EQ(mime.parts[0].contentType, QStringLiteral("text/html"));
    EXPECT_EQ(headerParameter(mime.parts[0].headers.value("content-type"), "charset"),
              QStringLiteral("utf-8"));
    // The body must round-trip exactly, including the dot-led line.
    EXPECT_EQ(QString::fromUtf8(mime.parts[0].body), html);

    // Content IDs are numbered from zero in attachment order: damdfe.pdf gets AnexoNro0, logo.png
    // AnexoNro1.
    struct Expected
    {
        const char *type;
        const char *name;
        QByteArray content;
        const char *contentId;
    } expected[] = {
        {"application/pdf", "damdfe.pdf", pdf, "<AnexoNro0>"},
        {"image/png", "logo.png", png, "<AnexoNro1>"},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto &part = mime.parts[i + 1];
        EXPECT_EQ(part.contentType, QString::fromUtf8(expected[i].type));
        EXPECT_EQ(part.headers.value("content-id"), QString::fromUtf8(expected[i].contentId));
        EXPECT_EQ(headerParameter(part.headers.value("content-disposition"), "filename"),
                  QString::fromUtf8(expected[i].name));
        EXPECT_TRUE(part.headers.value("content-disposition").startsWith("attachment"));
        EXPECT_EQ(part.body, expected[i].content);
    }

    // Exactly one Information message with the fixed caption and text.
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Information);
    EXPECT_EQ(ui->messages()[0].caption, QStringLiteral("Enviar email"));
    EXPECT_EQ(ui->messages()[0].text, QStringLiteral("Email enviado com sucesso"));
}

// Checks that each attachment's content type follows its extension and that numbering and file
// names hold.
TEST_F(SendMailTest, AttachmentTypesByExactExtension)
{
    SmtpStub stub;
    struct Case
    {
        const char *name;
        const char *type;
    } cases[] = {
        {"foto.jpg", "image/jpeg"},
        {"nota.pdf", "application/pdf"},
        {"logo.png", "image/png"},
        {"NOTA.PDF", nullptr}, // not the program's own mapping: the MIME database decides
        {"dados.zzqq", "application/octet-stream"},
        {"leia-me.txt", "text/plain"},
        {"Relatório Março.pdf", "application/pdf"},
    };
    QStringList files;
    for (const Case &c : cases)
        files << File(QString::fromUtf8(c.name), "conteudo");
    // The false argument sends without the success message, checked at the end.
    SendMail(Settings(stub),
             QStringLiteral("a@b.c"),
             QStringLiteral("x"),
             QStringLiteral("y"),
             files,
             false,
             Quick());

    ASSERT_EQ(stub.sessions().size(), 1);
    const MimeMessage mime = parseMime(stub.sessions()[0].data);
    EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
    // One HTML part plus one part per case, in the same order.
    ASSERT_EQ(mime.parts.size(), 1 + int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto &part = mime.parts[i + 1];
        if (cases[i].type)
            EXPECT_EQ(part.contentType, QString::fromUtf8(cases[i].type));
        else
            EXPECT_FALSE(part.contentType.isEmpty());
        // The content ID index equals the attachment's position in the list.
        EXPECT_EQ(part.headers.value("content-id"), QStringLiteral("<AnexoNro%1>").arg(i));
        EXPECT_EQ(part.body, QByteArray("conteudo"));
    }
    // The last case has a non-ASCII file name, which is expected in the filename* parameter as
    // utf-8'' followed by percent-encoded bytes.
    const QString disposition = mime.parts.last().headers.value("content-disposition");
    // Drops the seven-character utf-8'' prefix, then percent-decodes the rest back to the original
    // name.
    EXPECT_EQ(QUrl::fromPercentEncoding(headerParameter(disposition, "filename*")
                                            .mid(QStringLiteral("utf-8''").size())
                                            .toLatin1()),
              QStringLiteral("Relatório Março.pdf"));
    EXPECT_TRUE(ui->messages().isEmpty()); // showSuccess false sends silently
}

// Checks that a mail with no attachments is still multipart/mixed and holds only the HTML part.
TEST_F(SendMailTest, MailWithoutAttachments)
{
    SmtpStub stub;
    SendMail(Settings(stub),
             QStringLiteral("a@b.c"),
             QStringLiteral("Assunto"),
             QStringLiteral("<b>oi</b>"),
             {},
             false,
             Quick());
    // A list holding only spaces must be treated like an empty list, with no file lookup and no
    // error.
    SendMail(Settings(stub),
             QStringLiteral("a@b.c"),
             QStringLiteral("Assunto"),
             QStringLiteral("<b>oi</b>"),
             {QStringLiteral("  ")},
             false,
             Quick());
    ASSERT_EQ(stub.sessions().size(), 2);
    for (const SmtpSession &session : stub.sessions()) {
        const MimeMessage mime = parseMime(session.data);
        EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
        EXPECT_EQ(mime.contentType, QStringLiteral("multipart/mixed"));
        // ASSERT stops this iteration before indexing parts[0] on a malformed message.
        ASSERT_EQ(mime.parts.size(), 1);
        EXPECT_EQ(mime.parts[0].body, QByteArray("<b>oi</b>"));
    }
}

// A list read from text may hold blank lines: they name no file.
TEST_F(SendMailTest, BlankAttachmentEntriesArePassedOver)
{
    // The blank entries before and after the PDF must not become parts or raise open errors.
    SmtpStub stub;
    const QString pdf = File(QStringLiteral("damdfe.pdf"), "%PDF");
    SendMail(Settings(stub),
             QStringLiteral("a@b.c"),
             QStringLiteral("Assunto"),
             QStringLiteral("<b>oi</b>"),
             {QString(), pdf, QStringLiteral(" ")},
             false,
             Quick());
    ASSERT_EQ(stub.sessions().size(), 1);
    const MimeMessage mime = parseMime(stub.sessions()[0].data);
    EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_EQ(mime.parts[1].body, QByteArray("%PDF"));
    // Numbering follows the position in the given list, blanks included: the PDF sits at index 1,
    // so its ID is AnexoNro1, not AnexoNro0.
    EXPECT_EQ(mime.parts[1].headers.value("content-id"), QStringLiteral("<AnexoNro1>"));
}

// Blank recipients or a blank server make SendMail return quietly: no exception, no session and no
// message, even with the success notice requested.
TEST_F(SendMailTest, NothingHappensWithoutRecipientsOrServer)
{
    SmtpStub stub;
    TSMTPData settings = Settings(stub);
    SendMail(settings,
             QStringLiteral("   "),
             QStringLiteral("x"),
             QStringLiteral("y"),
             {},
             true,
             Quick());
    // The recipients are valid again, so only the blank server can stop this second call.
    settings.SmtpServer = QStringLiteral("  ");
    SendMail(settings,
             QStringLiteral("a@b.c"),
             QStringLiteral("x"),
             QStringLiteral("y"),
             {},
             true,
             Quick());
    EXPECT_TRUE(stub.sessions().isEmpty());
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Each case must throw before any connection is opened, so no session is recorded at all.
TEST_F(SendMailTest, RefusalsBeforeConnecting)
{
    SmtpStub stub;
    struct Case
    {
        const char *name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"offline",
         [&] {
             net::SetConnectionProbe([] { return false; });
             SendMail(Settings(stub),
                      QStringLiteral("a@b.c"),
                      QStringLiteral("x"),
                      QStringLiteral("y"),
                      {},
                      true,
                      Quick());
         },
         QStringLiteral("Não conectado à internet")},
        {"port out of range",
         [&] {
             TSMTPData settings = Settings(stub);
             // Above the largest TCP port, 65535, so it is refused with "Range check error".
             settings.SmtpServerPort = 70000;
             SendMail(settings,
                      QStringLiteral("a@b.c"),
                      QStringLiteral("x"),
                      QStringLiteral("y"),
                      {},
                      true,
                      Quick());
         },
         QStringLiteral("Range check error")},
        {"missing attachment",
         [&] {
             // A file that was never written is expected to raise EFOpenError; its message text is
             // not fixed, so the case leaves the message null and the type is checked instead.
             SendMail(Settings(stub),
                      QStringLiteral("a@b.c"),
                      QStringLiteral("x"),
                      QStringLiteral("y"),
                      {QDir(m_folder.path()).filePath(QStringLiteral("sumiu.pdf"))},
                      true,
                      Quick());
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The probe is reset for every case so the offline case does not leak into the ones after
        // it.
        net::SetConnectionProbe([] { return true; });
        try {
            c.call();
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // A null message means "check the exception type"; any other value must equal the
            // message.
            if (!c.message.isNull())
                EXPECT_EQ(e.message(), c.message);
            else
                EXPECT_NE(dynamic_cast<const EFOpenError *>(&e), nullptr)
                    << e.message().toStdString();
        }
    }
    EXPECT_TRUE(stub.sessions().isEmpty());
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Pairs what the stub offers with UsaSSL and Criptografia and checks which TLS start the session
// saw.
TEST_F(SendMailTest, TlsModes)
{
    struct Case
    {
        const char *name;
        SmtpStub::Security server;
        bool usaSsl;
        TSMTPCriptografia criptografia;
        bool implicitTls;
        bool startTls;
    } cases[] = {
        {"no TLS", SmtpStub::Plain, false, TSMTPCriptografia::Automatica, false, false},
        {"no TLS even when SSL is chosen",
         SmtpStub::Plain,
         false,
         TSMTPCriptografia::SSL,
         false,
         false},
        {"automatic on another port",
         SmtpStub::StartTls,
         true,
         TSMTPCriptografia::Automatica,
         false,
         true},
        {"SSL", SmtpStub::ImplicitTls, true, TSMTPCriptografia::SSL, true, false},
        {"TLS", SmtpStub::StartTls, true, TSMTPCriptografia::TLS, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpStub stub(Server(c.server));
        TSMTPData settings = Settings(stub);
        settings.UsaSSL = c.usaSsl;
        settings.Criptografia = c.criptografia;
        SendMail(settings,
                 QStringLiteral("a@b.c"),
                 QStringLiteral("x"),
                 QStringLiteral("y"),
                 {},
                 false,
                 Quick());
        ASSERT_EQ(stub.sessions().size(), 1);
        EXPECT_EQ(stub.sessions()[0].implicitTls, c.implicitTls);
        EXPECT_EQ(stub.sessions()[0].startTls, c.startTls);
        EXPECT_FALSE(stub.sessions()[0].data.isEmpty());
    }
}

// Checks InicioTls without a server. UsaSSL false gives Nenhum on any port. SSL gives Imediato on
// any port, even 2465. TLS gives StartTls even on 465. Automatica gives Imediato only on 465 and
// StartTls on 587 and 25.
TEST_F(SendMailTest, TlsStartIsChosenByModeThenByPort)
{
    struct Case
    {
        bool usaSsl;
        TSMTPCriptografia criptografia;
        qint32 port;
        TSMTPInicioTls expected;
    } cases[] = {
        {false, TSMTPCriptografia::Automatica, 465, TSMTPInicioTls::Nenhum},
        {false, TSMTPCriptografia::TLS, 587, TSMTPInicioTls::Nenhum},
        {true, TSMTPCriptografia::Automatica, 465, TSMTPInicioTls::Imediato},
        {true, TSMTPCriptografia::Automatica, 587, TSMTPInicioTls::StartTls},
        {true, TSMTPCriptografia::Automatica, 25, TSMTPInicioTls::StartTls},
        {true, TSMTPCriptografia::SSL, 465, TSMTPInicioTls::Imediato},
        {true, TSMTPCriptografia::SSL, 2465, TSMTPInicioTls::Imediato},
        {true, TSMTPCriptografia::TLS, 587, TSMTPInicioTls::StartTls},
        {true, TSMTPCriptografia::TLS, 465, TSMTPInicioTls::StartTls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        TSMTPData settings;
        settings.UsaSSL = c.usaSsl;
        settings.Criptografia = c.criptografia;
        settings.SmtpServerPort = c.port;
        EXPECT_EQ(InicioTls(settings), c.expected);
    }
}

TEST_F(SendMailTest, UntrustedServerCertificateIsRefused)
{
    // Both TLS forms must fail the certificate check in the same way.
    for (auto security : {SmtpStub::StartTls, SmtpStub::ImplicitTls}) {
        SCOPED_TRACE(int(security));
        SmtpStub stub(Server(security));
        net::SetCaBundle(QString()); // the test CA is not in the system store
        TSMTPData settings = Settings(stub);
        settings.UsaSSL = true;
        settings.Criptografia
            = security == SmtpStub::ImplicitTls ? TSMTPCriptografia::SSL : TSMTPCriptografia::TLS;
        try {
            SendMail(settings,
                     QStringLiteral("a@b.c"),
                     QStringLiteral("x"),
                     QStringLiteral("y"),
                     {},
                     true,
                     Quick());
            ADD_FAILURE() << "untrusted certificate accepted";
        } catch (const net::ENetworkError &e) {
            // The failure must be of kind Tls, not a generic network error.
            EXPECT_EQ(e.kind(), net::ENetworkError::Tls) << e.message().toStdString();
        }
        const auto sessions = stub.sessions();
        // A session may exist, but no message data may have been sent.
        for (const SmtpSession &session : sessions)
            EXPECT_TRUE(session.data.isEmpty());
        EXPECT_TRUE(ui->messages().isEmpty());
    }
    // A server that offers no STARTTLS is not written to in the clear when TLS was asked for.
    SmtpStub plain;
    // The test CA is trusted again, so a failure here can only come from the missing STARTTLS
    // offer.
    net::SetCaBundle(testsupport::net::testPki().caCertificate);
    TSMTPData settings = Settings(plain);
    settings.UsaSSL = true;
    settings.Criptografia = TSMTPCriptografia::TLS;
    EXPECT_THROW(SendMail(settings,
                          QStringLiteral("a@b.c"),
                          QStringLiteral("x"),
                          QStringLiteral("y"),
                          {},
                          true,
                          Quick()),
                 net::ENetworkError);
    for (const SmtpSession &session : plain.sessions())
        EXPECT_TRUE(session.data.isEmpty());
}

TEST_F(SendMailTest, Authentication)
{
    // The stub offers STARTTLS and AUTH; the first send uses the correct credentials.
    SmtpStub stub(Server(SmtpStub::StartTls, true));
    TSMTPData settings = Settings(stub);
    settings.UsaSSL = true;
    settings.RequerAutenticacao = true;
    SendMail(settings,
             QStringLiteral("a@b.c"),
             QStringLiteral("x"),
             QStringLiteral("y"),
             {},
             false,
             Quick());
    ASSERT_EQ(stub.sessions().size(), 1);
    EXPECT_TRUE(stub.sessions()[0].startTls);
    EXPECT_TRUE(stub.sessions()[0].authenticated);
    // The stub must have seen the user name from Usuario.
    EXPECT_EQ(stub.sessions()[0].user, QStringLiteral("usuario"));
    EXPECT_FALSE(stub.sessions()[0].data.isEmpty());

    struct Case
    {
        const char *name;
        bool requer;
        const char *senha;
    } failures[] = {
        {"wrong password", true, "errada"},
        {"no authentication on a server that requires it", false, "senha"},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        // A fresh stub with the same options for each failure, so its recorded sessions hold only
        // that case.
        SmtpStub strict(Server(SmtpStub::StartTls, true));
        TSMTPData s = Settings(strict);
        s.UsaSSL = true;
        s.RequerAutenticacao = c.requer;
        s.Senha = QString::fromUtf8(c.senha);
        // Both a rejected password and a skipped login must throw, and no message data may reach
        // the server.
        EXPECT_THROW(SendMail(s,
                              QStringLiteral("a@b.c"),
                              QStringLiteral("x"),
                              QStringLiteral("y"),
                              {},
                              true,
                              Quick()),
                     net::ENetworkError);
        for (const SmtpSession &session : strict.sessions())
            EXPECT_TRUE(session.data.isEmpty());
    }
    // Only the first send succeeded, and it did not ask for a message, so none may appear.
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(SendMailTest, ServerErrorsAndTimeOutsReachTheCaller)
{
    {
        SmtpStub::Options options = Server(SmtpStub::Plain);
        // The stub refuses this recipient, and the refusal must reach the caller as ENetworkError.
        options.rejectRecipients = {QStringLiteral("ninguem@b.c")};
        SmtpStub stub(options);
        EXPECT_THROW(SendMail(Settings(stub),
                              QStringLiteral("ninguem@b.c"),
                              QStringLiteral("x"),
                              QStringLiteral("y"),
                              {},
                              true,
                              Quick()),
                     net::ENetworkError);
    }
    {
        SmtpStub::Options silentServer = Server(SmtpStub::Plain);
        // The stub accepts the connection but never sends its greeting.
        silentServer.greet = false;
        SmtpStub silent(silentServer);
        TSendMailOptions quick;
        // Only the connect limit is shortened, and the missing greeting must surface as a Timeout
        // error.
        quick.connectTimeoutMs = 700;
        try {
            SendMail(Settings(silent),
                     QStringLiteral("a@b.c"),
                     QStringLiteral("x"),
                     QStringLiteral("y"),
                     {},
                     true,
                     quick);
            ADD_FAILURE() << "no time-out";
        } catch (const net::ENetworkError &e) {
            EXPECT_EQ(e.kind(), net::ENetworkError::Timeout) << e.message().toStdString();
        }
    }
    {
        TSMTPData settings;
        settings.SmtpServer = QStringLiteral("127.0.0.1");
        // Nothing listens on this port, so the connection is refused and must be reported as a
        // connection failure.
        settings.SmtpServerPort = testsupport::net::unusedPort();
        settings.Email = QStringLiteral("a@b.c");
        try {
            SendMail(settings,
                     QStringLiteral("a@b.c"),
                     QStringLiteral("x"),
                     QStringLiteral("y"),
                     {},
                     true,
                     Quick());
            ADD_FAILURE() << "refused connection gave no error";
        } catch (const net::ENetworkError &e) {
            EXPECT_TRUE(e.isConnectionFailure()) << e.message().toStdString();
        }
    }
    // None of the failed sends may show a success message.
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Texts from forms and records go into headers and the envelope: a line break
// in them must not start a header of its own, and a name outside ASCII is
// encoded without hiding the address behind it.
TEST_F(SendMailTest, HeaderValuesStayOnTheirOwnLine)
{
    struct Case
    {
        const char *name;
        // Envelope holds the expected RCPT addresses; to is the expected decoded To header with
        // quotes ignored.
        QString recipients;
        QString subject;
        QString senderName;
        QStringList envelope;
        QString to; // decoded
    } cases[] = {
        {"line break in the subject",
         QStringLiteral("a@b.c"),
         QStringLiteral("Aviso\r\nBcc: intruso@x.com"),
         QStringLiteral("Emissor"),
         {QStringLiteral("a@b.c")},
         QStringLiteral("a@b.c")},
        {"line break in the sender name",
         QStringLiteral("a@b.c"),
         QStringLiteral("Aviso"),
         QStringLiteral("Emissor\nBcc: intruso@x.com"),
         {QStringLiteral("a@b.c")},
         QStringLiteral("a@b.c")},
        {"line break in the recipients",
         QStringLiteral("Ana <a@b.c>\r\nBcc: intruso@x.com"),
         QStringLiteral("Aviso"),
         QStringLiteral("Emissor"),
         {QStringLiteral("a@b.c")},
         QStringLiteral("Ana <a@b.c>  Bcc: intruso@x.com")},
        {"accented display names",
         QStringLiteral("José da Silva <jose@b.c>, \"Conceição\" <ceicao@b.c>, fiscal@b.c"),
         QStringLiteral("Aviso"),
         QStringLiteral("Emissor"),
         {QStringLiteral("jose@b.c"), QStringLiteral("ceicao@b.c"), QStringLiteral("fiscal@b.c")},
         QStringLiteral("\"José da Silva\" <jose@b.c>, \"Conceição\" <ceicao@b.c>, fiscal@b.c")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpStub stub;
        TSMTPData settings = Settings(stub);
        settings.NomeAmigavel = c.senderName;
        SendMail(settings, c.recipients, c.subject, QStringLiteral("<p>x</p>"), {}, false, Quick());

        ASSERT_EQ(stub.sessions().size(), 1);
        const SmtpSession &session = stub.sessions()[0];
        EXPECT_EQ(session.recipients, c.envelope);
        const MimeMessage mime = parseMime(session.data);
        EXPECT_TRUE(mime.problems.isEmpty()) << mime.problems.join("; ").toStdString();
        // No line break in any field may produce a Bcc header.
        EXPECT_FALSE(mime.headers.contains(QStringLiteral("bcc")));
        // The raw header must show angle brackets exactly when the expected value does, proving
        // the address was not hidden inside an encoded word.
        EXPECT_EQ(mime.headers.value("to").contains(u'<'), c.to.contains(u'<'));
        QString to = decodeHeader(mime.headers.value("to"));
        // Removes the quote before an encoded word, then all quotes on both sides, so quoted and
        // unquoted forms of the same name compare equal.
        to.replace(QStringLiteral("\"=?"), QStringLiteral("=?")); // quotes of an encoded name
        EXPECT_EQ(to.remove(u'"'), QString(c.to).remove(u'"'));
        // Decoded Subject and From must not contain a line break.
        EXPECT_FALSE(decodeHeader(mime.headers.value("subject")).contains(u'\n'));
        EXPECT_FALSE(decodeHeader(mime.headers.value("from")).contains(u'\n'));
    }
}
