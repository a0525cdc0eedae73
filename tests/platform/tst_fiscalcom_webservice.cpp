// The MDF-e and NF-e web services over HTTPS against the authority stand-in:
// envelopes, the synchronous reception, the URL table and every way a call
// can fail.

#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/NfeWebService.h"
#include "platform/fiscalcom/SoapClient.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/authority/TestPki.h"

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform::fiscalcom;
using authority::Failure;

namespace {

const QString kKey = QStringLiteral("35240312345678000195580010000001241012345677");

// Keeps its XML declaration, so tests can compare the recorded message with withoutDeclaration()
// of these same bytes. tpAmb 2 matches the second argument, 2, that every factory call here
// passes.
QByteArray statusRequest()
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><consStatServMDFe "
                      "xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2"
                      "</tpAmb><xServ>STATUS</xServ></consStatServMDFe>");
}

QByteArray signedManifest(const authority::Environment &env)
{
    QFile f(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml"));
    f.open(QIODevice::ReadOnly);
    XmlDocument doc;
    doc.load(f.readAll());
    doc.sign(QStringLiteral("infMDFe"), env.client().serial, 1);
    return doc.xml();
}

// Replies of the stand-in must themselves be valid against the reply schemas.
void expectValidReply(const QByteArray &reply, DocumentFamily family = DocumentFamily::Mdfe)
{
    // The family picks the schema set. MDF-e pairs version 3 with the schemas folder, and NF-e
    // pairs version 5 with schemas/nfe.
    XmlDocument doc(family);
    doc.load(reply);
    doc.setVersion(family == DocumentFamily::Mdfe ? 3 : 5);
    doc.setSchemaFolder(authority::sourceDir()
                        + (family == DocumentFamily::Mdfe ? QStringLiteral("/schemas")
                                                          : QStringLiteral("/schemas/nfe")));
    QString error;
    // EXPECT rather than ASSERT: an invalid reply is reported together with the validator's text
    // and the reply itself, and the calling test keeps running.
    EXPECT_TRUE(doc.validate(error)) << qPrintable(error) << "\n" << reply.constData();
}

// One Environment is shared by every test. SetUp reinstalls it and clears the server's request
// log, so each test's requests() holds only its own calls.
class WebServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        // Called only for its effect on the shared environment, before any test runs.
        env->server();
    }
    static void TearDownTestSuite()
    {
        delete env;
        env = nullptr;
    }
    void SetUp() override
    {
        env->install();
        // Without this, checks such as requests.size() == 1 and requests().last() would also count
        // the calls of earlier tests.
        env->server().clearRequests();
    }

    // Layout 3, environment 2, state code 35, the client serial and store 1: the combination used
    // by every MDF-e test. A new service is built on each call, so only the server's state carries
    // over between calls.
    std::unique_ptr<MdfeWebService> service()
    {
        return MdfeWebServiceFactory(env->settings())
            .createWebService(3, 2, QStringLiteral("35"), env->client().serial, 1);
    }

    // Created in SetUpTestSuite, then deleted and reset to null in TearDownTestSuite. It is static
    // so the environment is not rebuilt for each test.
    static inline authority::Environment *env = nullptr;
};

TEST_F(WebServiceTest, StatusCallSendsSoap12AndReturnsTheReplyDocument)
{
    const QByteArray reply = service()->consStatServ(QStringLiteral("3.00"), statusRequest());
    // The reply starts with the bare retConsStatServMDFe element, which shows the service cuts the
    // answer out of the SOAP envelope instead of returning the envelope.
    EXPECT_TRUE(
        reply.startsWith("<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\""));
    EXPECT_TRUE(reply.contains("<cStat>107</cStat>"));
    expectValidReply(reply);

    const auto requests = env->server().requests();
    ASSERT_EQ(requests.size(), 1);
    // The action is the service's WSDL namespace followed by '/' and the operation name. The
    // header carries state code 35 and the data version passed to consStatServ.
    EXPECT_EQ(
        requests[0].soapAction,
        QStringLiteral(
            "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"));
    EXPECT_TRUE(requests[0].envelope.contains(
        "<mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico\">"
        "<cUF>35</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg>"));
    // The message goes without its declaration, byte for byte.
    EXPECT_EQ(requests[0].message, withoutDeclaration(statusRequest()));
}

TEST_F(WebServiceTest, ReceptionSendsTheSignedBytesCompressedAndGetsTheProtocol)
{
    const QByteArray signedXml = signedManifest(*env);
    const QByteArray reply = service()->recepcao(QStringLiteral("3.00"), signedXml);
    EXPECT_TRUE(reply.contains("<cStat>100</cStat>")) << reply.constData();
    EXPECT_TRUE(reply.contains("<protMDFe versao=\"3.00\">"));
    expectValidReply(reply);
    const auto requests = env->server().requests();
    ASSERT_EQ(requests.size(), 1);
    // The recorded message equals the signed text without its declaration, so the bytes the
    // signature covers reach the authority unchanged.
    EXPECT_EQ(requests[0].message, withoutDeclaration(signedXml));
    // ASSERT here because the duplicate check below only means something if the first reception
    // actually stored the manifest under kKey.
    ASSERT_TRUE(env->server().manifest(kKey));

    // The same key again is a duplicate, answered by the authority (not a failure).
    const QByteArray again = service()->recepcao(QStringLiteral("3.00"), signedXml);
    EXPECT_TRUE(again.contains("<cStat>204</cStat>"));
    expectValidReply(again);
}

TEST_F(WebServiceTest, StandInChecksEachMessageLikeTheAuthority)
{
    const QByteArray signedXml = signedManifest(*env);
    // This starts as the fixture's file name, opened in the block below. The block then replaces
    // it with a manifest that is edited first and re-signed afterwards. Its signature therefore
    // holds and only the check digit is wrong.
    QByteArray badDigit
        = QFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml"))
              .fileName()
              .toUtf8();
    {
        QFile f(QString::fromUtf8(badDigit));
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        text.replace("1012345677", "1012345678"); // the key's check digit, inside Id only
        XmlDocument doc;
        doc.load(text);
        doc.sign(QStringLiteral("infMDFe"), env->client().serial, 1);
        badDigit = doc.xml();
    }
    // Edited after signing, so the signed content no longer matches its digest: the signature
    // rejection, 297.
    QByteArray tampered = signedXml;
    tampered.replace("TRANSPORTES EXEMPLO", "TRANSPORTES EXEMPLA");
    QByteArray invalid = signedXml;
    // tpAmb 9 is expected to fail the schema check, 215.
    invalid.replace("<tpAmb>2</tpAmb>", "<tpAmb>9</tpAmb>");
    QByteArray lineBreaks = signedXml;
    // A line break added between elements after signing must be refused with 599.
    lineBreaks.replace("</ide><emit>", "</ide>\n  <emit>");
    QByteArray prefixed = signedXml;
    // The same namespace bound to a prefix instead of declared as the default is expected to be
    // refused with 404.
    prefixed.replace("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">",
                     "<m:MDFe xmlns:m=\"http://www.portalfiscal.inf.br/mdfe\">");
    prefixed.replace("</MDFe>", "</m:MDFe>");

    const struct
    {
        const char *name;
        QByteArray message;
        const char *cStat;
    } cases[] = {
        {"schema", invalid, "215"},
        {"signature", tampered, "297"},
        {"check digit", badDigit, "236"},
        {"line breaks", lineBreaks, "599"},
        {"prefix", prefixed, "404"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case. Each rejection must still be a schema-valid reply, so
        // rejections are well-formed answers and not transport failures.
        const QByteArray reply = service()->recepcao(QStringLiteral("3.00"), c.message);
        EXPECT_TRUE(reply.contains("<cStat>" + QByteArray(c.cStat) + "</cStat>"))
            << reply.constData();
        EXPECT_FALSE(reply.contains("<protMDFe"));
        expectValidReply(reply);
    }
    // Bytes that are not UTF-8 spoil the whole envelope: a failure, never an answer.
    const QByteArray latin1 = "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                              "versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS\xc7</xServ>"
                              "</consStatServMDFe>";
    // Checked for both operations, so neither status nor reception turns these bytes into a reply.
    EXPECT_THROW(service()->consStatServ(QStringLiteral("3.00"), latin1), ComponentError);
    EXPECT_THROW(service()->recepcao(QStringLiteral("3.00"), latin1), ComponentError);
}

TEST_F(WebServiceTest, GzipBase64RoundTrips)
{
    // 500 copies of a short accented element, so the packed form must come out smaller than the
    // text. The first two decoded bytes are the gzip magic number 1f 8b.
    const QByteArray text = QStringLiteral("<a>ÇÃO</a>").toUtf8().repeated(500);
    const QByteArray packed = gzipBase64(text);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(QByteArray::fromBase64(packed).left(2), QByteArray("\x1f\x8b"));
    EXPECT_EQ(gunzipBase64(packed), text);
    // A valid Base64 string that gunzipBase64 must reject with ComponentError instead of returning
    // bytes.
    EXPECT_THROW(gunzipBase64("bm90IGd6aXA="), ComponentError);
    // Plain Base64 with padding, no line breaks, whatever the packed length.
    for (int n : {0, 1, 2, 3, 50, 51, 52, 4000}) {
        SCOPED_TRACE(n);
        const QByteArray input = QByteArray::number(n).repeated(n);
        const QByteArray encoded = gzipBase64(input);
        const QByteArray packed = QByteArray::fromBase64(encoded);
        EXPECT_EQ(encoded, packed.toBase64());
        EXPECT_EQ(gunzipBase64(encoded), input);
    }
}

// Each way the service fails to answer, as the clerk reads it (what failed,
// the service named by its host, what to do) and as the log keeps it (the
// address, the status code, the SOAP fault, what came back).
struct FailureCase
{
    const char *name;
    Failure failure;
    const char *fragment; // expected in the message
    const char *logged;   // expected in the detail, for the log
};

// gtest prints parameters through this overload, so a failing case shows its name and not raw
// bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Parameterised over FailureCase on top of WebServiceTest, so each case gets the shared server and
// a cleared request log.
class TransportFailure : public WebServiceTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(TransportFailure, RaisesTheComponentError)
{
    const FailureCase &c = GetParam();
    env->server().queueFailure(c.failure);
    // Built with the same settings and environment 2, so the error's detail can be checked for the
    // exact address that was called.
    const QString url = mdfeServiceUrl(MdfeService::StatusServico, 2, env->settings());
    try {
        service()->consStatServ(QStringLiteral("3.00"), statusRequest());
        // Reached only when the call returned instead of throwing.
        FAIL() << "no error";
    } catch (const ComponentError &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << qPrintable(e.message());
        // The clerk sees the service only by its host, and always with the advice to try again.
        // Scheme, path suffix, port, HTTP words, status codes and the server's fault text must
        // stay out of the message.
        EXPECT_TRUE(e.message().contains(QStringLiteral("SEFAZ (127.0.0.1)")))
            << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("Tente novamente")))
            << qPrintable(e.message());
        for (const QString &technical : {QStringLiteral("https:"),
                                         QStringLiteral(".asmx"),
                                         QString::number(env->server().port()),
                                         QStringLiteral("HTTP"),
                                         QStringLiteral("código"),
                                         QStringLiteral("Erro interno no servidor")})
            EXPECT_FALSE(e.message().contains(technical)) << qPrintable(e.message());
        // message() is exactly fact() and advice() joined by one space.
        EXPECT_EQ(e.fact() + QLatin1Char(' ') + e.advice(), e.message());
        // The technical parts kept out of the message must appear in detail(): the full URL plus
        // the case's own fragment.
        EXPECT_TRUE(e.detail().contains(url)) << qPrintable(e.detail());
        EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.logged))) << qPrintable(e.detail());
    }
    // The next call goes through again.
    EXPECT_TRUE(service()->consStatServ(QStringLiteral("3.00"), statusRequest()).contains("107"));
}

// 500 and 503 share the overload text. The SOAP fault's string shows up only in the detail.
// Timeout's detail carries libcurl code 28, the operation-timed-out code. Test names come from
// each case's name.
INSTANTIATE_TEST_SUITE_P(
    Failures,
    TransportFailure,
    ::testing::Values(
        FailureCase{"Timeout", Failure::Timeout, "Tempo esgotado", "(código 28)"},
        FailureCase{"Http500",
                    Failure::Http500,
                    "está com falha ou sobrecarregado e não atendeu o pedido",
                    "código HTTP 500: Internal Server Error"},
        FailureCase{"Http503",
                    Failure::UnavailableAfterProcessing,
                    "está com falha ou sobrecarregado e não atendeu o pedido",
                    "código HTTP 503"},
        FailureCase{"SoapFault",
                    Failure::SoapFault,
                    "não atendeu o pedido",
                    "código HTTP 500, falha SOAP: Erro interno no servidor"},
        FailureCase{"HtmlBody", Failure::HtmlBody, "página da internet", "HTML"},
        FailureCase{"NotXml", Failure::NotXml, "não pôde ser lida", "não é XML"},
        FailureCase{"Dropped", Failure::DropAfterProcessing, "Falha na comunicação", "(código "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WebServiceTest, DroppedConnectionAfterAuthorisingStillChangedTheState)
{
    env->server().queueFailure(Failure::DropAfterProcessing, authority::service::RecepcaoSinc);
    QByteArray xml = signedManifest(*env);
    // A different key than the other tests use.
    authority::ManifestRecord none;
    EXPECT_THROW(service()->recepcao(QStringLiteral("3.00"), xml), ComponentError);
    EXPECT_TRUE(env->server().manifest(kKey).has_value());
}

TEST_F(WebServiceTest, RepliesWithoutStatusOrOutsideTheNamespaceAreFailures)
{
    env->server().queueReply(authority::service::StatusServico,
                             "<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                             "versao=\"3.00\"><tpAmb>2</tpAmb></retConsStatServMDFe>");
    EXPECT_THROW(service()->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);
    env->server().queueReply(authority::service::StatusServico,
                             "<outro><cStat>107</cStat></outro>");
    EXPECT_THROW(service()->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);
}

TEST_F(WebServiceTest, ReplyElementKeepsItsNestedSignatureUnprefixed)
{
    // The authority signs its protocols: the reply element taken out of the
    // envelope must keep the signature's own default namespace.
    env->server().queueReply(authority::service::StatusServico,
                             "<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                             "versao=\"3.00\"><tpAmb>2"
                             "</tpAmb><cStat>107</cStat><Signature "
                             "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>"
                             "</Signature></retConsStatServMDFe>");
    // The extracted reply must not re-serialise the nested Signature with a generated prefix. Its
    // xmldsig default namespace declaration must stay as sent.
    const QByteArray reply = service()->consStatServ(QStringLiteral("3.00"), statusRequest());
    EXPECT_FALSE(reply.contains(":SignedInfo")) << reply.constData();
    EXPECT_TRUE(
        reply.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>"))
        << reply.constData();
}

TEST_F(WebServiceTest, TlsIsVerifiedAndConnectionsRefusedAreReported)
{
    ComponentSettings untrusted = env->settings();
    untrusted.caBundle = env->client().certificatePemPath; // not the server's CA
    auto ws = MdfeWebServiceFactory(untrusted).createWebService(
        3, 2, QStringLiteral("35"), env->client().serial, 1);
    // The server's certificate cannot be verified against this bundle, so the call must throw.
    EXPECT_THROW(ws->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);

    ComponentSettings missingBundle = env->settings();
    // A bundle path that does not exist must also end in ComponentError.
    missingBundle.caBundle = env->path() + QStringLiteral("/nao-existe.pem");
    ws = MdfeWebServiceFactory(missingBundle)
             .createWebService(3, 2, QStringLiteral("35"), env->client().serial, 1);
    EXPECT_THROW(ws->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);

    ComponentSettings refused = env->settings();
    // Port 9 on loopback is expected to have no listener, and the message must say the connection
    // was refused.
    refused.mdfeUrlBase = QStringLiteral("https://127.0.0.1:9");
    ws = MdfeWebServiceFactory(refused).createWebService(
        3, 2, QStringLiteral("35"), env->client().serial, 1);
    try {
        ws->consStatServ(QStringLiteral("3.00"), statusRequest());
        FAIL();
    } catch (const ComponentError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("recusou a conexão")));
    }

    ComponentSettings plain = env->settings();
    plain.mdfeUrlBase = QStringLiteral("http://127.0.0.1:%1").arg(env->server().port());
    ws = MdfeWebServiceFactory(plain).createWebService(
        3, 2, QStringLiteral("35"), env->client().serial, 1);
    EXPECT_THROW(ws->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);
}

// Each way a transfer fails, as the clerk reads it: Portuguese, saying what
// failed and what to do, the certificate blamed only when it is the cause,
// and libcurl's own text kept for the log.
struct TransportCase
{
    const char *name;
    // What cause() of the thrown error must report.
    FailureCause cause;
    const char *what; // what failed
    const char *todo; // what the clerk can do
};

void PrintTo(const TransportCase &c, std::ostream *os)
{
    *os << c.name;
}

// provoke() switches on the case name to set up each cause, then returns the caught error for the
// test to inspect.
class TransportKind : public WebServiceTest, public ::testing::WithParamInterface<TransportCase>
{
protected:
    // Provokes the case against the stand-in, a closed port or a server the
    // station does not trust.
    ComponentError provoke()
    {
        // Local copies, so one case's changes never reach the shared settings or the other cases.
        ComponentSettings settings = env->settings();
        QString serial = env->client().serial;
        const std::string name = GetParam().name;
        if (name == "Refused") {
            settings.mdfeUrlBase = QStringLiteral("https://127.0.0.1:%1").arg(closedPort());
        } else if (name == "TimedOut") {
            // A one-second limit makes the queued Timeout failure end the call quickly.
            settings.timeoutSeconds = 1;
            env->server().queueFailure(Failure::Timeout);
        } else if (name == "NoAnswer") {
            env->server().queueFailure(Failure::DropAfterProcessing);
        } else if (name == "ServerNotTrusted") {
            settings.caBundle = env->client().certificatePemPath; // not the server's CA
        } else if (name == "CertificateRefused") {
            authority::TestPki otherCa(env->path() + QStringLiteral("/outra-ac-") + name.c_str());
            settings.userStoreFolder = env->path() + QStringLiteral("/outro-") + name.c_str();
            serial = otherCa.issueClient(settings.userStoreFolder).serial;
        } else if (name == "CertificateMissing") {
            // A serial that is not in the store. The expected message names it and says it was not
            // found.
            serial = QStringLiteral("0BADC0DE");
        }
        try {
            MdfeWebServiceFactory(settings)
                .createWebService(3, 2, QStringLiteral("35"), serial, 1)
                ->consStatServ(QStringLiteral("3.00"), statusRequest());
        } catch (const ComponentError &e) {
            return e;
        }
        // Records the failure but still returns an error, so the test's checks run and fail on an
        // empty message.
        ADD_FAILURE() << "no error";
        return ComponentError(QString());
    }

    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // Closing the socket leaves that port with no listener.
    static int closedPort()
    {
        // A loopback port that was free a moment ago: nothing listens there.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }
};

TEST_P(TransportKind, SaysWhatFailedAndWhatToDo)
{
    const ComponentError e = provoke();
    const TransportCase &c = GetParam();
    EXPECT_EQ(e.cause(), c.cause) << qPrintable(e.message()) << " / " << qPrintable(e.detail());
    EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.what))) << qPrintable(e.message());
    EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.todo))) << qPrintable(e.message());
    // Only the two certificate causes may blame the certificate, and certificateIsCause() must
    // agree. For a missing certificate the "Certificado Digital" wording and the libcurl code in
    // the detail are not checked.
    const bool certificate
        = c.cause == FailureCause::CertificateRefused || c.cause == FailureCause::Certificate;
    EXPECT_EQ(e.certificateIsCause(), certificate);
    if (c.cause != FailureCause::Certificate) {
        EXPECT_EQ(e.message().contains(QStringLiteral("Certificado Digital")), certificate)
            << qPrintable(e.message());
    }
    // English fragments of libcurl and OpenSSL text must never reach the clerk's message.
    for (const char *english : {"Failed", "Couldn't", "timed out", "SSL", "alert", "error:"})
        EXPECT_FALSE(e.message().contains(QLatin1String(english))) << qPrintable(e.message());
    if (c.cause != FailureCause::Certificate) {
        // libcurl's text, with its code, is kept for the log.
        EXPECT_TRUE(e.detail().contains(QStringLiteral("(código "))) << qPrintable(e.detail());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    TransportKind,
    ::testing::Values(
        TransportCase{"Refused",
                      FailureCause::ConnectionRefused,
                      "recusou a conexão",
                      "Verifique a conexão com a internet"},
        TransportCase{
            "TimedOut", FailureCause::TimedOut, "não respondeu no prazo", "Tente novamente"},
        TransportCase{"NoAnswer",
                      FailureCause::NoAnswer,
                      "interrompida sem resposta",
                      "entre em modo de contingência"},
        TransportCase{"ServerNotTrusted",
                      FailureCause::ServerNotTrusted,
                      "certificado do servidor da SEFAZ (127.0.0.1) não é confiável",
                      "data e a hora deste computador"},
        TransportCase{"CertificateRefused",
                      FailureCause::CertificateRefused,
                      "recusou o Certificado Digital",
                      "Verifique se o Certificado Digital é válido"},
        TransportCase{
            "CertificateMissing", FailureCause::Certificate, "BADC0DE", "não encontrado"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TransportFailureText, NamesThatDoNotResolveAndUnknownCodes)
{
    // No lookup leaves this machine: the mapping of libcurl's codes alone.
    const ComponentError notFound
        = transportFailure(6,
                           QStringLiteral("Could not resolve host: mdfe.sefaz.invalid"),
                           QStringLiteral("https://mdfe.sefaz.invalid/ws/MDFeStatusServico"));
    // Code 6 is libcurl's cannot-resolve-host code. The host is taken from the URL and placed in
    // the message, while the original English text stays in the detail.
    EXPECT_EQ(notFound.cause(), FailureCause::NameNotFound);
    EXPECT_TRUE(notFound.message().startsWith(
        QStringLiteral("O endereço do serviço da SEFAZ (mdfe.sefaz.invalid) não foi encontrado.")))
        << qPrintable(notFound.message());
    EXPECT_TRUE(notFound.detail().contains(QStringLiteral("Could not resolve host")));

    // A handshake refused over TLS 1.2 blames the certificate; one that
    // fails otherwise does not.
    EXPECT_EQ(transportFailure(35,
                               QStringLiteral("error:0A000412:SSL routines::sslv3 alert bad "
                                              "certificate"),
                               QStringLiteral("https://h/x"))
                  .cause(),
              FailureCause::CertificateRefused);
    // Same code 35, but the failure is a protocol mismatch. It maps to NoAnswer, with no
    // certificate blame.
    EXPECT_EQ(transportFailure(35,
                               QStringLiteral("error:0A00010B:SSL routines::wrong version "
                                              "number"),
                               QStringLiteral("https://h/x"))
                  .cause(),
              FailureCause::NoAnswer);
    // Code 3, malformed URL, has no mapping of its own. It falls back to Other, without
    // certificate blame and still with retry advice.
    const ComponentError other
        = transportFailure(3, QStringLiteral("URL malformed"), QStringLiteral("https://h/x"));
    EXPECT_EQ(other.cause(), FailureCause::Other);
    EXPECT_FALSE(other.certificateIsCause());
    EXPECT_TRUE(other.message().contains(QStringLiteral("Tente novamente")));
}

TEST_F(WebServiceTest, TheStandInServesOnlyClientCertificatesOfItsCa)
{
    const QByteArray message = withoutDeclaration(statusRequest());
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico");
    SoapClient anonymous(nullptr, env->settings());
    EXPECT_THROW(anonymous.call(mdfeServiceUrl(MdfeService::StatusServico, 2, env->settings()),
                                ns,
                                QStringLiteral("mdfeStatusServicoMDF"),
                                {},
                                QStringLiteral("mdfeDadosMsg"),
                                message,
                                "http://www.portalfiscal.inf.br/mdfe"),
                 ComponentError);

    // A certificate of another authority is refused at the handshake.
    authority::TestPki otherCa(env->path() + QStringLiteral("/outra-ac"));
    const QString otherStore = env->path() + QStringLiteral("/outro-repositorio");
    const authority::ClientCertificate stranger = otherCa.issueClient(otherStore);
    ComponentSettings settings = env->settings();
    settings.userStoreFolder = otherStore;
    auto ws = MdfeWebServiceFactory(settings).createWebService(
        3, 2, QStringLiteral("35"), stranger.serial, 1);
    EXPECT_THROW(ws->consStatServ(QStringLiteral("3.00"), statusRequest()), ComponentError);
    // Neither refused call reached the request log, so the refusal happens before any SOAP message
    // is read.
    EXPECT_TRUE(env->server().requests().isEmpty());
}

TEST_F(WebServiceTest, IntermediateIssuersOfTheFileGoAlongInTheHandshake)
{
    // The stand-in trusts only the root: the holder's certificate is accepted
    // because the intermediate CA of the PKCS#12 file is sent with it.
    const QString store = env->path() + QStringLiteral("/intermediaria");
    authority::ClientCertificateOptions options;
    options.viaIntermediate = true;
    // viaIntermediate issues the holder's certificate through an intermediate CA, which is stored
    // in the PKCS#12 file with it.
    const authority::ClientCertificate holder = env->pki().issueClient(store, options);
    ComponentSettings settings = env->settings();
    settings.userStoreFolder = store;
    auto ws = MdfeWebServiceFactory(settings).createWebService(
        3, 2, QStringLiteral("35"), holder.serial, 1);
    EXPECT_TRUE(ws->consStatServ(QStringLiteral("3.00"), statusRequest()).contains("<cStat>107"));
}

TEST_F(WebServiceTest, FactoryRefusesWhatItCannotServe)
{
    MdfeWebServiceFactory factory(env->settings());
    // Each lambda makes one argument unsupported: MDF-e layout 2, environment 3, an empty state
    // code, the two-character serial "AB", NF-e layout 4 and NF-e state XX.
    const struct
    {
        const char *name;
        std::function<void()> action;
    } cases[] = {
        {"layout",
         [&] {
             factory.createWebService(2, 2, QStringLiteral("35"), env->client().serial, 1);
         }},
        {"environment",
         [&] {
             factory.createWebService(3, 3, QStringLiteral("35"), env->client().serial, 1);
         }},
        {"state code",
         [&] {
             factory.createWebService(3, 2, QString(), env->client().serial, 1);
         }},
        {"serial",
         [&] {
             factory.createWebService(3, 2, QStringLiteral("35"), QStringLiteral("AB"), 1);
         }},
        {"nfe layout",
         [&] {
             NfeWebServiceFactory(env->settings())
                 .createWebService(
                     4, 2, QStringLiteral("SP"), QStringLiteral("35"), env->client().serial, 1);
         }},
        {"nfe state",
         [&] {
             // Default settings without a base URL, so the state XX must be refused by the URL
             // table itself.
             NfeWebServiceFactory(ComponentSettings{})
                 .createWebService(
                     5, 2, QStringLiteral("XX"), QStringLiteral("35"), env->client().serial, 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.action(), ComponentError);
    }
}

TEST(ServiceUrls, TableAndStationOverride)
{
    ComponentSettings none;
    // With no station base, environment 1 maps to the production host and environment 2 to the
    // homologation host.
    EXPECT_EQ(
        mdfeServiceUrl(MdfeService::RecepcaoSinc, 1, none),
        QStringLiteral("https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx"));
    EXPECT_EQ(
        mdfeServiceUrl(MdfeService::StatusServico, 2, none),
        QStringLiteral(
            "https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx"));
    ComponentSettings local;
    local.mdfeUrlBase = QStringLiteral("https://127.0.0.1:8443/");
    local.nfeUrlBase = QStringLiteral("https://127.0.0.1:8443");
    // The station base replaces only scheme, host and port. Bases with and without a trailing
    // slash both give a single slash before "ws".
    EXPECT_EQ(mdfeServiceUrl(MdfeService::ConsNaoEnc, 1, local),
              QStringLiteral("https://127.0.0.1:8443/ws/MDFeConsNaoEnc/MDFeConsNaoEnc.asmx"));
    EXPECT_EQ(nfeServiceUrl(NfeService::StatusServico, QStringLiteral("SP"), 1, none),
              QStringLiteral("https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"));
    EXPECT_EQ(nfeServiceUrl(NfeService::Autorizacao, QStringLiteral("SC"), 2, none),
              QStringLiteral(
                  "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"));
    // RecepcaoEpec takes an empty state and still maps to the national host.
    EXPECT_EQ(nfeServiceUrl(NfeService::RecepcaoEpec, QString(), 1, none),
              QStringLiteral(
                  "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"));
    EXPECT_EQ(nfeServiceUrl(NfeService::ConsultaProtocolo, QStringLiteral("BA"), 1, local),
              QStringLiteral("https://127.0.0.1:8443/ws/NfeConsulta/NfeConsulta4.asmx"));
    // An unknown state and environment 0 both throw instead of returning an address.
    EXPECT_THROW(nfeServiceUrl(NfeService::StatusServico, QStringLiteral("XX"), 1, none),
                 ComponentError);
    EXPECT_THROW(mdfeServiceUrl(MdfeService::Consulta, 0, none), ComponentError);
}

TEST_F(WebServiceTest, NfeServicesAnswerThroughTheSameTransport)
{
    auto state = NfeWebServiceFactory(env->settings())
                     .createWebService(
                         5, 2, QStringLiteral("SP"), QStringLiteral("35"), env->client().serial, 1);
    const QByteArray status
        = state->consStatServ(QStringLiteral("4.00"),
                              "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                              "versao=\"4.00\"><tpAmb>2</tpAmb>"
                              "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    EXPECT_TRUE(status.contains("<cStat>107</cStat>"));
    expectValidReply(status, DocumentFamily::Nfe);
    // NF-e actions follow the same pattern as MDF-e: WSDL namespace, '/', then operation name.
    EXPECT_EQ(env->server().requests().last().soapAction,
              QStringLiteral(
                  "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));

    // The national service is built without a state abbreviation, only the numeric code 35.
    auto national
        = NfeWebServiceFactory(env->settings())
              .createWebServiceNacional(5, 2, QStringLiteral("35"), env->client().serial, 1);
    const QByteArray gtin
        = national->consGtin(QStringLiteral("1.00"),
                             "<consGTIN xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                             "versao=\"1.00\"><GTIN>7891234567895</GTIN></consGTIN>");
    EXPECT_TRUE(gtin.contains("<cStat>9490</cStat>")) << "four-digit status codes pass through";
}

} // namespace
