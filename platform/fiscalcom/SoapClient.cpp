/*
 * Sends SOAP 1.2 requests over HTTPS with libcurl, optionally presenting a client certificate, and
 * turns what comes back into either the reply document or a ComponentError. Each error carries a
 * message meant for the clerk and a detail holding the technical facts. call builds the envelope,
 * post performs the transfer and classifies HTTP and transport failures, and unwrapSoapReply
 * checks the envelope and extracts the element in the expected namespace. A process-wide
 * TransferPoll, installed through setTransferPoll, lets the caller stop a transfer while it runs.
 * gzipBase64 and gunzipBase64 pack and unpack content as gzip carried in Base64.
 */
#include "platform/fiscalcom/SoapClient.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <memory>

namespace platform::fiscalcom {

namespace {

const char *const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char *const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
// 64 MiB, or 67,108,864 bytes; the same cap bounds decompressed output in gunzipBase64.
constexpr qsizetype kMaxResponse = 64 * 1024 * 1024;

struct Received
{
    QByteArray body;
    bool tooLarge = false;
};

// libcurl write callback. Returning fewer bytes than offered makes libcurl abort with a write
// error; tooLarge records why, so post can report the size instead of a transport failure.
size_t receive(char *data, size_t size, size_t count, void *user)
{
    auto *received = static_cast<Received *>(user);
    const size_t bytes = size * count;
    // With 64 MiB minus 100 bytes already stored, a 16 KiB chunk crosses the cap and the whole
    // transfer stops.
    if (received->body.size() + qsizetype(bytes) > kMaxResponse) {
        received->tooLarge = true;
        return 0;
    }
    received->body.append(data, qsizetype(bytes));
    return bytes;
}

TransferPoll &installedPoll()
{
    static TransferPoll poll;
    return poll;
}

// The poll copied for one transfer, plus the reason it gave for stopping, which post throws as the
// error.
struct PollState
{
    TransferPoll poll;
    std::optional<QString> reason;
};

// libcurl progress callback; a non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
int pollTransfer(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *state = static_cast<PollState *>(user);
    try {
        state->reason = state->poll();
    } catch (...) {
        // Nothing may unwind through libcurl; a failing poll stops the transfer.
        state->reason = QStringLiteral("Falha ao verificar a interrupção da comunicação");
    }
    return state->reason ? 1 : 0;
}

// Called by libcurl with OpenSSL's context before the handshake: it installs the certificate and
// key, checks that they match and adds the issuers. Any failure becomes CURLE_SSL_CERTPROBLEM,
// which transportFailure reports as a certificate that could not be used.
CURLcode installClientCertificate(CURL *, void *sslContext, void *user)
{
    auto *credential = static_cast<const Credential *>(user);
    auto *ctx = static_cast<SSL_CTX *>(sslContext);
    if (SSL_CTX_use_certificate(ctx, credential->certificate()) != 1
        || SSL_CTX_use_PrivateKey(ctx, credential->privateKey()) != 1
        || SSL_CTX_check_private_key(ctx) != 1)
        return CURLE_SSL_CERTPROBLEM;
    // A server that knows only the root still accepts a holder whose issuer
    // is an intermediate: the file's issuers go along.
    for (X509 *issuer : credential->chain())
        if (SSL_CTX_add1_chain_cert(ctx, issuer) != 1)
            return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// The TLS alerts (in OpenSSL's words, lower case) with which a server turns
// down the client certificate: unknown issuer, bad or expired certificate,
// none sent, or a signature it could not check with that certificate.
bool certificateAlert(const QString &text)
{
    // Both parts are required: "tlsv1 alert unknown ca" matches, while "certificate verify failed"
    // does not, because it has no "alert".
    if (!text.contains(QLatin1String("alert")))
        return false;
    for (const char *alert : {"certificate", "unknown ca", "access denied", "decrypt error"})
        if (text.contains(QLatin1String(alert)))
            return true;
    return false;
}

bool isSoapEnvelopeNs(const QString &ns)
{
    return ns == QLatin1String(kSoap12) || ns == QLatin1String(kSoap11);
}

QString faultReason(xmlNode *fault)
{
    // SOAP 1.2: Reason/Text; SOAP 1.1: faultstring.
    if (xmlNode *reason = xml::firstChildElement(fault, "Reason"))
        return xml::text(xml::firstChildElement(reason, "Text")).trimmed();
    return xml::text(xml::firstChildElement(fault, "faultstring")).trimmed();
}

bool looksLikeHtml(const QByteArray &body)
{
    // Only the first 512 bytes are inspected, lower-cased; the contains test also catches a page
    // whose html tag comes after a comment or other preamble.
    const QByteArray head = body.left(512).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") || head.contains("<html");
}

// The service as the clerk knows it: by its host, never its address.
QString hostOf(const QString &url)
{
    // A URL that parses without a host yields "sem endereço" instead of an empty name in the
    // message.
    const QString host = QUrl(url).host();
    return host.isEmpty() ? QStringLiteral("sem endereço") : host;
}

const QString &tenteNovamente()
{
    static const QString text
        = QStringLiteral("Tente novamente em alguns instantes; se a falha continuar, verifique a "
                         "conexão com a internet ou entre em modo de contingência.");
    return text;
}

// The service answered, but not with a reply to the request: it is failing
// on its side, and the connection is not what to check.
const QString &tenteEmMinutos()
{
    static const QString text = QStringLiteral(
        "Tente novamente em alguns minutos; se a falha continuar, entre em modo de contingência.");
    return text;
}

// An answer that is no reply to the request: what reached the clerk is that
// the service did not serve it; the address and what came back (status
// code, SOAP fault, parser message) go to the log through the detail.
ComponentError semResposta(const QString &fact, const QString &url, const QString &detail)
{
    // fact must hold %1, which is filled with the host; detail is prefixed with the full URL.
    return ComponentError(fact.arg(hostOf(url)),
                          tenteEmMinutos(),
                          FailureCause::Other,
                          url + QStringLiteral(": ") + detail);
}

// The start of a body that is not the reply, for the log.
QString inicioDoCorpo(const QByteArray &body)
{
    // A 300-byte body gives its first 200 bytes with runs of whitespace collapsed, followed by
    // "...".
    constexpr qsizetype kMostrado = 200;
    QString text = QString::fromUtf8(body.left(kMostrado)).simplified();
    if (body.size() > kMostrado)
        text += QStringLiteral("...");
    return text;
}

// What the transfer and the TLS 1.2 probe share: the address, the server's
// verification and the client certificate.
void setConnection(CURL *handle,
                   const QByteArray &url,
                   const QByteArray &caBundle,
                   const Credential *credential,
                   long connectTimeoutSeconds,
                   char *errorBuffer)
{
    // Only https is allowed. NOSIGNAL keeps libcurl from using signals for its timeouts, which
    // matters when transfers run outside the main thread.
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Peer verification is always on; host level 2 requires the certificate name to match the
    // host.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty bundle leaves libcurl's default trust store in use.
    if (!caBundle.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle.constData());
    if (credential) {
        // The credential goes to the callback as a raw pointer, so it must outlive
        // curl_easy_perform; post passes the pointer owned by m_credential.
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, installClientCertificate);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, credential);
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    // libcurl writes its message into this buffer, so it must stay valid until the handle is
    // cleaned up.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
}

} // namespace

TransferPoll setTransferPoll(TransferPoll poll)
{
    // The previous poll is returned so the caller can put it back.
    TransferPoll previous = std::move(installedPoll());
    installedPoll() = std::move(poll);
    return previous;
}

SoapClient::SoapClient(std::shared_ptr<const Credential> credential, ComponentSettings settings)
    : m_credential(std::move(credential))
    , m_settings(std::move(settings))
{}

QByteArray SoapClient::post(const QString &url, const QString &action, const QByteArray &body) const
{
    initialiseLibraries();
    // A configured bundle that is not a file is reported before any connection is tried.
    if (!m_settings.caBundle.isEmpty() && !QFileInfo(m_settings.caBundle).isFile()) {
        throw ComponentError(QStringLiteral("Arquivo de certificados confiáveis não encontrado: %1")
                                 .arg(m_settings.caBundle));
    }
    CURL *curl = curl_easy_init();
    if (!curl)
        throw ComponentError(QStringLiteral("Falha ao iniciar a comunicação com o serviço"));

    const QByteArray urlBytes = url.toUtf8();
    // SOAP 1.2 carries the action as a parameter of the Content-Type, not in a separate SOAPAction
    // header.
    const QByteArray contentType
        = QStringLiteral("Content-Type: application/soap+xml; charset=utf-8; "
                         "action=\"%1\"")
              .arg(action)
              .toUtf8();
    const QByteArray caBundle = QFile::encodeName(m_settings.caBundle);
    curl_slist *headers = curl_slist_append(nullptr, contentType.constData());
    // An empty Expect header stops libcurl from sending "Expect: 100-continue" and waiting for the
    // server before it sends the body.
    headers = curl_slist_append(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Received received;

    setConnection(curl,
                  urlBytes,
                  caBundle,
                  m_credential.get(),
                  long(m_settings.connectTimeoutSeconds),
                  errorBuffer);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS; body is the caller's reference and lives through the
    // perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // Copied per transfer. The progress callback is enabled only when a poll is installed, since
    // NOPROGRESS must be 0 for it to be called.
    PollState poll{installedPoll(), std::nullopt};
    if (poll.poll) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, pollTransfer);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &poll);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Read before cleanup; it stays 0 when no HTTP response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    // Checked first, because a transfer the write callback cut short also ends with a libcurl
    // error code.
    if (received.tooLarge) {
        throw semResposta(QStringLiteral("A resposta do serviço da SEFAZ (%1) excede o tamanho "
                                         "aceito."),
                          url,
                          QStringLiteral("resposta com mais de %1 bytes").arg(kMaxResponse));
    }
    // A poll that stopped the transfer reports its own reason; any other failure code goes through
    // the classification below.
    if (rc == CURLE_ABORTED_BY_CALLBACK && poll.reason)
        throw ComponentError(*poll.reason);
    if (rc != CURLE_OK) {
        // The error buffer names the specific failure; the generic text for the code is the
        // fallback.
        QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                        : QString::fromUtf8(curl_easy_strerror(rc));
        CURLcode code = rc;
        // Over TLS 1.3 a server that refuses the client certificate says so
        // after the handshake and the transfer just breaks. A handshake over
        // TLS 1.2, where the refusal is part of it, tells the two apart.
        const bool quebrou
            = rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING;
        // The probe runs only when a client certificate was presented, because only then can a
        // refusal explain the break.
        if (quebrou && m_credential) {
            char probeError[CURL_ERROR_SIZE] = {};
            if (CURL *probe = curl_easy_init()) {
                setConnection(probe,
                              urlBytes,
                              caBundle,
                              m_credential.get(),
                              long(m_settings.connectTimeoutSeconds),
                              probeError);
                // CONNECT_ONLY makes the probe stop after the handshake without sending any
                // request.
                curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
                curl_easy_setopt(probe,
                                 CURLOPT_SSLVERSION,
                                 long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
                const CURLcode probed = curl_easy_perform(probe);
                curl_easy_cleanup(probe);
                const QString probeText = QString::fromUtf8(probeError).toLower();
                // Only a handshake failure whose text names a certificate alert changes the code.
                // The probe text is also appended to detail, so transportFailure finds the alert
                // there too.
                if (probed == CURLE_SSL_CONNECT_ERROR && certificateAlert(probeText)) {
                    code = CURLE_SSL_CONNECT_ERROR;
                }
                if (probeError[0])
                    detail += QStringLiteral(" / TLS 1.2: ") + QString::fromUtf8(probeError);
            }
        }
        // For example, a receive error plus a probe reporting "tlsv1 alert unknown ca" becomes
        // code 35 and is reported as a refused certificate.
        throw transportFailure(int(code), detail, url);
    }
    // Any status other than 200 is a failure, including other 2xx codes such as 202.
    if (status != 200) {
        QString detail = QStringLiteral("respondeu com o código HTTP %1").arg(status);
        xmlNode *fault = nullptr;
        // The body is parsed only to look for a SOAP fault; if it does not parse, the start of the
        // raw text goes into the detail instead.
        xml::DocPtr doc = xml::parse(received.body, nullptr);
        if (doc)
            fault = xml::firstChildElement(
                xml::firstChildElement(xmlDocGetRootElement(doc.get()), "Body"), "Fault");
        if (fault)
            detail += QStringLiteral(", falha SOAP: %1").arg(faultReason(fault));
        else if (!received.body.trimmed().isEmpty())
            detail += QStringLiteral(": %1").arg(inicioDoCorpo(received.body));
        // A 5xx is the service failing; the request may or may not have been
        // acted on, which only the caller can settle.
        throw semResposta(status >= 500 && status < 600
                              ? QStringLiteral("O serviço da SEFAZ (%1) está com falha ou "
                                               "sobrecarregado e não atendeu o pedido.")
                              : QStringLiteral("O serviço da SEFAZ (%1) não atendeu o pedido."),
                          url,
                          detail);
    }
    // The raw body is returned; checking the envelope is left to unwrapSoapReply.
    return received.body;
}

// Maps a libcurl code to a cause, a clerk-facing message and advice; original keeps the URL, the
// numeric code and the libcurl text for the log.
ComponentError transportFailure(int curlCode, const QString &detail, const QString &url)
{
    const QString host = hostOf(url);
    const QString original
        = QStringLiteral("%1 (código %2): %3").arg(url).arg(curlCode).arg(detail);
    const QString verifiqueConexao
        = QStringLiteral("Verifique a conexão com a internet e tente novamente; se a falha "
                         "continuar, entre em modo de contingência.");
    const auto falha = [&](FailureCause cause, const QString &what, const QString &todo) {
        return ComponentError(what, todo, cause, original);
    };
    // OpenSSL names the TLS alert the server sent: a refused client
    // certificate arrives as one of these, at the handshake (TLS 1.2) or at
    // the first read after it (TLS 1.3).
    const QString lower = detail.toLower();
    // Computed once before the switch; only the handshake, send and receive cases use it.
    const bool alertaCertificado = certificateAlert(lower);
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return falha(
            FailureCause::NameNotFound,
            QStringLiteral("O endereço do serviço da SEFAZ (%1) não foi encontrado.").arg(host),
            verifiqueConexao);
    case CURLE_COULDNT_CONNECT:
        return falha(FailureCause::ConnectionRefused,
                     QStringLiteral("O serviço da SEFAZ (%1) recusou a conexão ou está fora do "
                                    "ar.")
                         .arg(host),
                     verifiqueConexao);
    case CURLE_OPERATION_TIMEDOUT:
        return falha(FailureCause::TimedOut,
                     QStringLiteral("Tempo esgotado aguardando o serviço da SEFAZ (%1): ele não "
                                    "respondeu no prazo.")
                         .arg(host),
                     tenteNovamente());
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
        return falha(FailureCause::ServerNotTrusted,
                     QStringLiteral("O certificado do servidor da SEFAZ (%1) não é confiável: "
                                    "não foi possível confirmar que o serviço é mesmo o da "
                                    "SEFAZ.")
                         .arg(host),
                     QStringLiteral("Confira a data e a hora deste computador e peça ao suporte "
                                    "que verifique os certificados confiáveis da estação "
                                    "(WebServices.ArquivoCA); depois tente novamente."));
    case CURLE_SSL_CERTPROBLEM:
        return falha(FailureCause::Certificate,
                     QStringLiteral("O Certificado Digital não pôde ser usado na conexão com a "
                                    "SEFAZ."),
                     QStringLiteral("Verifique se o Certificado Digital é válido e está "
                                    "instalado corretamente."));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // A certificate alert takes precedence over the generic reading of these three codes.
        if (alertaCertificado) {
            return falha(
                FailureCause::CertificateRefused,
                QStringLiteral("O servidor da SEFAZ (%1) recusou o Certificado Digital.").arg(host),
                QStringLiteral("Verifique se o Certificado Digital é válido (dentro da "
                               "validade, emitido por uma autoridade reconhecida) e se "
                               "é o certificado configurado para a empresa."));
        }
        // A handshake failure without an alert means no secure channel; send and receive errors
        // fall through and are reported as an interrupted connection.
        if (curlCode == CURLE_SSL_CONNECT_ERROR) {
            return falha(FailureCause::NoAnswer,
                         QStringLiteral("Não foi possível estabelecer a conexão segura com o "
                                        "serviço da SEFAZ (%1).")
                             .arg(host),
                         tenteNovamente());
        }
        [[fallthrough]];
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return falha(FailureCause::NoAnswer,
                     QStringLiteral("Falha na comunicação com o serviço da SEFAZ (%1): a conexão "
                                    "foi interrompida sem resposta.")
                         .arg(host),
                     tenteNovamente());
    // Every code not listed, such as a write error, gets the generic message.
    default:
        return falha(FailureCause::Other,
                     QStringLiteral("Falha na comunicação com o serviço da SEFAZ (%1).").arg(host),
                     tenteNovamente());
    }
}

QByteArray SoapClient::call(const QString &url,
                            const QString &serviceNamespace,
                            const QString &operation,
                            const QByteArray &header,
                            const QString &dataElement,
                            const QByteArray &content,
                            const char *documentNamespace) const
{
    // The envelope is assembled by concatenation, so header and content must already be
    // well-formed XML; dataElement and serviceNamespace are inserted as given.
    QByteArray envelope = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">");
    if (!header.isEmpty())
        envelope += "<soap12:Header>" + header + "</soap12:Header>";
    const QByteArray element = dataElement.toUtf8();
    envelope += "<soap12:Body><" + element + " xmlns=\"" + serviceNamespace.toUtf8() + "\">"
                + content + "</" + element + "></soap12:Body></soap12:Envelope>";
    // For example, namespace "urn:svc" and operation "op" give the action "urn:svc/op".
    const QString action = serviceNamespace + QLatin1Char('/') + operation;
    return unwrapSoapReply(post(url, action, envelope), documentNamespace, url);
}

// cabecMsg("hdr", "urn:svc", "35", "1.00") yields <hdr
// xmlns="urn:svc"><cUF>35</cUF><versaoDados>1.00</versaoDados></hdr>, with the values inserted as
// given.
QByteArray cabecMsg(const char *element, const QString &serviceNamespace, const QString &cUF,
                    const QString &version)
{
    return QByteArray("<") + element + " xmlns=\"" + serviceNamespace.toUtf8() + "\"><cUF>"
           + cUF.toUtf8() + "</cUF><versaoDados>" + version.toUtf8() + "</versaoDados></"
           + element + ">";
}

// Returns how many bytes to skip: leading blanks, the declaration and the blanks after it. It
// returns 0 when no complete declaration lies within the first 200 bytes. For two spaces, <?xml
// version="1.0"?> and a newline, that is 2 + 21 + 1 = 24, which points at the first element.
qsizetype declarationLength(QByteArrayView xml)
{
    // Only the first 200 bytes are looked at: a declaration is never longer.
    const QByteArrayView head = xml.first(std::min<qsizetype>(xml.size(), 200));
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    qsizetype i = 0;
    while (i < head.size() && blank(head[i]))
        ++i;
    if (!head.sliced(i).startsWith("<?xml"))
        return 0;
    // The search starts at i + 5 so that the '?' of "<?xml" is not taken as the closing one.
    const qsizetype question = head.indexOf('?', i + 5);
    if (question < 0 || question + 1 >= head.size() || head[question + 1] != '>')
        return 0;
    i = question + 2;
    while (i < head.size() && blank(head[i]))
        ++i;
    return i;
}

QByteArray withoutDeclaration(const QByteArray &xml)
{
    const qsizetype start = declarationLength(xml);
    // Without a declaration the input is returned unchanged.
    return start == 0 ? xml : xml.mid(start);
}

QByteArray
unwrapSoapReply(const QByteArray &response, const char *documentNamespace, const QString &url)
{
    const QString ilegivel
        = QStringLiteral("A resposta do serviço da SEFAZ (%1) não pôde ser lida.");
    // The checks run from the cheapest to the deepest, and each reports through semResposta with
    // its own detail.
    if (response.trimmed().isEmpty()) {
        throw semResposta(QStringLiteral("O serviço da SEFAZ (%1) não enviou resposta."),
                          url,
                          QStringLiteral("resposta vazia"));
    }
    if (looksLikeHtml(response)) {
        throw semResposta(
            QStringLiteral("O serviço da SEFAZ (%1) respondeu com uma página da "
                           "internet em vez da resposta do serviço."),
            url,
            QStringLiteral("página HTML em vez de XML: %1").arg(inicioDoCorpo(response)));
    }
    QString parseError;
    xml::DocPtr doc = xml::parse(response, &parseError);
    if (!doc) {
        throw semResposta(ilegivel,
                          url,
                          QStringLiteral("a resposta não é XML (%1): %2")
                              .arg(parseError, inicioDoCorpo(response)));
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (xml::localName(root) != QLatin1String("Envelope")
        || !isSoapEnvelopeNs(xml::namespaceUri(root)))
        throw semResposta(ilegivel, url, QStringLiteral("a resposta não é SOAP"));
    // Body must share the Envelope's namespace, so a SOAP 1.1 envelope around a 1.2 body is
    // rejected.
    xmlNode *body
        = xml::firstChildElement(root, "Body", reinterpret_cast<const char *>(root->ns->href));
    if (!body)
        throw semResposta(ilegivel, url, QStringLiteral("a resposta não tem corpo SOAP"));
    if (xmlNode *fault = xml::firstChildElement(body, "Fault")) {
        throw semResposta(QStringLiteral("O serviço da SEFAZ (%1) está com falha e não atendeu "
                                         "o pedido."),
                          url,
                          QStringLiteral("falha SOAP: %1").arg(faultReason(fault)));
    }
    // result is the first element in Body. The reply is its first child in documentNamespace;
    // failing that, the first match found anywhere below result.
    xmlNode *result = xml::firstChildElement(body);
    xmlNode *reply = result ? xml::firstChildElement(result, nullptr, documentNamespace) : nullptr;
    if (!reply && result)
        reply = xml::findElement(result, nullptr, documentNamespace);
    if (!reply)
        throw semResposta(
            ilegivel, url, QStringLiteral("a resposta não traz o documento de retorno"));
    // A reply without cStat is thrown as ReplyWithoutStatus together with the serialised reply, so
    // the caller still receives what came back.
    if (!xml::findElement(reply, "cStat")) {
        throw ReplyWithoutStatus(
            QStringLiteral("A resposta do serviço da SEFAZ (%1) não traz o código de status.")
                .arg(hostOf(url)),
            tenteEmMinutos(),
            url + QStringLiteral(": a resposta não traz o código de status (cStat)"),
            xml::serialiseElement(reply));
    }
    return xml::serialiseElement(reply);
}

namespace {

// One compressor per thread: setting one up costs more than compressing a
// typical manifest. libdeflate's fastest level packs a large manifest
// smaller than zlib at its default level, a typical one within a few per
// cent, in a third of the time; the authority reads any gzip.
constexpr int kGzipLevel = 1;

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *compressor) const
    {
        libdeflate_free_compressor(compressor);
    }
};

} // namespace

QByteArray gzipBase64(QByteArrayView bytes)
{
    // thread_local: each thread allocates its compressor once and frees it when the thread ends.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kGzipLevel));
    if (!compressor)
        throw ComponentError(QStringLiteral("Falha ao compactar o documento"));
    // The buffer has the library's worst-case size, so written is 0 only when compression itself
    // fails.
    QByteArray out(qsizetype(libdeflate_gzip_compress_bound(compressor.get(), size_t(bytes.size()))),
                   Qt::Uninitialized);
    const size_t written = libdeflate_gzip_compress(compressor.get(), bytes.constData(),
                                                    size_t(bytes.size()), out.data(),
                                                    size_t(out.size()));
    if (written == 0)
        throw ComponentError(QStringLiteral("Falha ao compactar o documento"));
    // Standard Base64 with padding and no line breaks, as QByteArray's, in
    // one pass of the crypto library's encoder.
    QByteArray text(qsizetype(4 * ((written + 2) / 3)), Qt::Uninitialized);
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                       reinterpret_cast<const unsigned char *>(out.constData()),
                                       int(written));
    // Cuts the buffer to the length the encoder reports.
    text.truncate(length);
    return text;
}

QByteArray gunzipBase64(const QByteArray &base64)
{
    // Surrounding whitespace is trimmed; any invalid character inside aborts the decoding and is
    // reported.
    const auto decoded
        = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ComponentError(QStringLiteral("Conteúdo compactado inválido (Base64)"));
    const QByteArray &packed = *decoded;
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of a zlib one.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw ComponentError(QStringLiteral("Falha ao descompactar o documento"));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Runs while inflate makes progress. Z_STREAM_END is the only success; truncated input ends
    // with Z_BUF_ERROR and is reported as invalid gzip.
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // Output beyond 64 MiB is stopped by forcing an error code, so it is reported as invalid
        // content.
        if (out.size() > kMaxResponse)
            rc = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END)
        throw ComponentError(QStringLiteral("Conteúdo compactado inválido (gzip)"));
    return out;
}

} // namespace platform::fiscalcom
