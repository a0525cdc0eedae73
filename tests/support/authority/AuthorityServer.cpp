#include "tests/support/authority/AuthorityServer.h"

#include "platform/fiscalcom/SoapClient.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "tests/support/authority/AuthorityInternal.h"

#include <QDir>
#include <QFile>

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#ifndef MDFE_SOURCE_ROOT
// With an empty root, the default schema folders become "/schemas" and "/schemas/nfe" unless
// MDFE_SOURCE_DIR is set at run time.
#define MDFE_SOURCE_ROOT ""
#endif

namespace authority {

namespace fx = platform::fiscalcom::xml;
using namespace internal;

namespace {

// One endpoint. service drives logging, scripting and dispatch, and wsdl is the namespace of both
// the data element and the reply element. wsdl joined with operation gives the expected SOAP
// action. nfe selects the nfeDadosMsg/nfeResultMsg element names.
struct Route
{
    QString service;
    QString wsdl;      // service namespace
    QString operation;
    bool nfe;
};

const QList<QPair<QString, Route>> &routes()
{
    static const QList<QPair<QString, Route>> table = [] {
        const QString m = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/");
        const QString n = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
        QList<QPair<QString, Route>> t;
        auto mdfe = [&](const QString &name, const char *op) {
            // MDF-e paths repeat the service name. For example, StatusServico gives
            // /ws/MDFeStatusServico/MDFeStatusServico.asmx, namespace m + "MDFeStatusServico" and
            // action m + "MDFeStatusServico/mdfeStatusServicoMDF".
            t.append({QStringLiteral("/ws/%1/%1.asmx").arg(name),
                      {name, m + name, QString::fromLatin1(op), false}});
        };
        mdfe(service::StatusServico, "mdfeStatusServicoMDF");
        mdfe(service::RecepcaoSinc, "mdfeRecepcao");
        mdfe(service::RecepcaoEvento, "mdfeRecepcaoEvento");
        mdfe(service::Consulta, "mdfeConsultaMDF");
        mdfe(service::ConsNaoEnc, "mdfeConsNaoEnc");
        auto nfe = [&](const char *path, const QString &name, const char *wsdl, const char *op) {
            t.append({QString::fromLatin1(path),
                      {name, n + QString::fromLatin1(wsdl), QString::fromLatin1(op), true}});
        };
        nfe("/ws/NfeStatusServico/NfeStatusServico4.asmx", service::NfeStatus, "NFeStatusServico4", "nfeStatusServicoNF");
        nfe("/ws/NfeAutorizacao/NFeAutorizacao4.asmx", service::NfeAutorizacao, "NFeAutorizacao4", "nfeAutorizacaoLote");
        nfe("/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx", service::NfeRetAutorizacao, "NFeRetAutorizacao4", "nfeRetAutorizacaoLote");
        nfe("/ws/NfeConsulta/NfeConsulta4.asmx", service::NfeConsulta, "NFeConsultaProtocolo4", "nfeConsultaNF");
        nfe("/ws/nfeinutilizacao/nfeinutilizacao4.asmx", service::NfeInutilizacao, "NFeInutilizacao4", "nfeInutilizacaoNF");
        nfe("/ws/cadconsultacadastro/cadconsultacadastro4.asmx", service::NfeCadastro, "CadConsultaCadastro4", "consultaCadastro");
        nfe("/ws/recepcaoevento/recepcaoevento4.asmx", service::NfeEvento, "NFeRecepcaoEvento4", "nfeRecepcaoEvento");
        // This entry shares namespace and operation with the event entry above; only the path and
        // the service name, which picks the handling, differ.
        nfe("/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", service::NfeEpec, "NFeRecepcaoEvento4", "nfeRecepcaoEvento");
        nfe("/NfeDownloadNF/NfeDownloadNF.asmx", service::NfeDownload, "NfeDownloadNF", "nfeDownloadNF");
        nfe("/ws/ccgConsGTIN/ccgConsGTIN.asmx", service::NfeGtin, "ccgConsGTIN", "ccgConsGTIN");
        return t;
    }();
    return table;
}

// HTTP 500 callers send this Fault with the Receiver code; escaping keeps any markup characters of
// the reason as text.
QByteArray soapFault(const QString &reason)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                          "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value>"
                          "</soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">%1</soap:Text>"
                          "</soap:Reason></soap:Fault></soap:Body></soap:Envelope>")
        .arg(escape(reason))
        .toUtf8();
}

QByteArray soapReply(const Route &route, const QByteArray &document)
{
    // NF-e replies always use nfeResultMsg, while MDF-e replies append Result to the operation,
    // e.g. mdfeRecepcaoResult.
    const QString result = route.nfe ? QStringLiteral("nfeResultMsg")
                                     : route.operation + QStringLiteral("Result");
    // The document is spliced in as raw bytes, unescaped, so the envelope is well-formed only if
    // the document is.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><"
           + result.toUtf8() + " xmlns=\"" + route.wsdl.toUtf8() + "\">" + document + "</"
           + result.toUtf8() + "></soap:Body></soap:Envelope>";
}

// The raw bytes between the start tag and the end tag of the data element:
// checked as received, before any parser normalises them.
QByteArray rawContent(const QByteArray &body, const QByteArray &element)
{
    const int open = body.indexOf("<" + element);
    if (open < 0)
        return {};
    const int start = body.indexOf('>', open);
    // First start tag but last end tag, so a nested element of the same name stays inside the
    // result. For <mdfeDadosMsg xmlns="x"><a/></mdfeDadosMsg> this yields <a/>.
    const int end = body.lastIndexOf("</" + element);
    // A missing '>' or an end tag before the start tag gives an empty array, as a missing start
    // tag does above.
    if (start < 0 || end < start)
        return {};
    return body.mid(start + 1, end - start - 1);
}

} // namespace

QString sourceDir()
{
    const QByteArray env = qgetenv("MDFE_SOURCE_DIR");
    // The environment variable wins over the compiled-in root; its bytes are decoded with the
    // local 8-bit codec.
    return env.isEmpty() ? QString::fromUtf8(MDFE_SOURCE_ROOT) : QString::fromLocal8Bit(env);
}

struct AuthorityServer::Private
{
    Settings settings;
    State state;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Guards failures, replies, log and stopping; state is guarded by its own mutex.
    std::mutex scriptMutex;
    // Wakes handlers waiting in holdBack once stop sets stopping.
    std::condition_variable stopCv;
    bool stopping = false;
    // Kept in queue order; an empty service name matches any service.
    QList<QPair<QString, Failure>> failures;
    QList<QPair<QString, QByteArray>> replies;
    QList<ReceivedRequest> log;

    // Removes and returns the oldest failure that names this service or no service, so each is
    // used once. Example: with (Http500, any) queued before (Timeout, StatusServico), a
    // StatusServico request takes Http500 and leaves Timeout for the next one.
    std::optional<Failure> takeFailure(const QString &service)
    {
        std::lock_guard lock(scriptMutex);
        for (int i = 0; i < failures.size(); ++i) {
            if (failures[i].first.isEmpty() || failures[i].first == service)
                return failures.takeAt(i).second;
        }
        return std::nullopt;
    }

    // Unlike failures, replies need an exact service name; the oldest match is removed.
    std::optional<QByteArray> takeReply(const QString &service)
    {
        std::lock_guard lock(scriptMutex);
        for (int i = 0; i < replies.size(); ++i) {
            if (replies[i].first == service)
                return replies.takeAt(i).second;
        }
        return std::nullopt;
    }

    void handle(const Route &route, const httplib::Request &request, httplib::Response &response);
};

void AuthorityServer::Private::handle(const Route &route, const httplib::Request &request,
                                      httplib::Response &response)
{
    const QByteArray body = QByteArray::fromStdString(request.body);
    const QString contentType = QString::fromStdString(request.get_header_value("Content-Type"));
    ReceivedRequest received;
    received.service = route.service;
    received.envelope = body;
    // The SOAP 1.2 action travels as a Content-Type parameter. 8 is the length of action=" so from
    // points at the first character of the value.
    const int actionAt = contentType.indexOf(QLatin1String("action=\""));
    if (actionAt >= 0) {
        const int from = actionAt + 8;
        received.soapAction = contentType.mid(from, contentType.indexOf(QLatin1Char('"'), from) - from);
    }

    // Taken before any check, so a queued failure is used up even by a request the checks below
    // would reject.
    const std::optional<Failure> failure = takeFailure(route.service);
    // Every path logs exactly once. Paths that return before message is set log an empty message.
    auto logRequest = [&] {
        std::lock_guard lock(scriptMutex);
        log << received;
    };

    // wait_for releases scriptMutex while waiting, so other handlers and stop can go on. It
    // returns after timeoutDelayMs, or as soon as stopping is set, and the answer is 503 either
    // way.
    auto holdBack = [&] {
        std::unique_lock lock(scriptMutex);
        stopCv.wait_for(lock, std::chrono::milliseconds(settings.timeoutDelayMs),
                        [this] { return stopping; });
        response.status = 503;
    };
    // Headers that promise a whole reply; the connection ends before it.
    auto cutOff = [&](size_t size) {
        response.set_content_provider(size,
                                      "application/soap+xml; charset=utf-8",
                                      [](size_t, size_t, httplib::DataSink &) { return false; });
    };
    // The failures from here to NotXml answer without running any service, so no state changes.
    if (failure == Failure::Timeout) {
        logRequest();
        holdBack();
        return;
    }
    if (failure == Failure::DropBeforeProcessing) {
        logRequest();
        cutOff(1024);
        return;
    }
    if (failure == Failure::Http500) {
        logRequest();
        response.status = 500;
        response.set_content("Internal Server Error", "text/plain");
        return;
    }
    if (failure == Failure::SoapFault) {
        logRequest();
        response.status = 500;
        response.set_content(soapFault(QStringLiteral("Erro interno no servidor")).toStdString(),
                             "application/soap+xml; charset=utf-8");
        return;
    }
    if (failure == Failure::HtmlBody) {
        logRequest();
        response.set_content("<!DOCTYPE html><html><body><h1>Servi&ccedil;o indispon&iacute;vel"
                             "</h1></body></html>",
                             "text/html");
        return;
    }
    if (failure == Failure::NotXml) {
        logRequest();
        response.set_content("Servico temporariamente indisponivel", "text/plain");
        return;
    }

    // The action must equal namespace + '/' + operation. Another action or content type gets a
    // SOAP fault with HTTP 500, before the body is parsed.
    if (!contentType.startsWith(QLatin1String("application/soap+xml"))
        || received.soapAction != route.wsdl + QLatin1Char('/') + route.operation) {
        logRequest();
        response.status = 500;
        response.set_content(soapFault(QStringLiteral("Ação SOAP inválida: %1").arg(received.soapAction))
                                 .toStdString(),
                             "application/soap+xml; charset=utf-8");
        return;
    }

    QString parseError;
    fx::DocPtr envelope = fx::parse(body, &parseError);
    // root may be null here, and the lookups are chained without checks, so a parse error, a
    // missing Body and a missing data element all end at the one check below.
    xmlNode *root = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
    xmlNode *soapBody = fx::firstChildElement(root, "Body", "http://www.w3.org/2003/05/soap-envelope");
    const QByteArray dataName = route.nfe ? "nfeDadosMsg" : "mdfeDadosMsg";
    xmlNode *data = fx::firstChildElement(soapBody, dataName.constData(), route.wsdl.toUtf8().constData());
    if (!data) {
        logRequest();
        response.status = 500;
        response.set_content(soapFault(QStringLiteral("Envelope SOAP inválido")).toStdString(),
                             "application/soap+xml; charset=utf-8");
        return;
    }
    // "43" is used when the header carries no cUF. The value goes to the services and into the
    // decompression rejection.
    QString cUF = QStringLiteral("43");
    if (xmlNode *header = fx::firstChildElement(root, "Header")) {
        if (xmlNode *cab = fx::firstChildElement(header))
            if (xmlNode *uf = fx::firstChildElement(cab, "cUF"))
                cUF = fx::text(uf);
    }

    // Raw bytes, so the services see the message exactly as sent, whitespace and prefixes
    // included.
    QByteArray message = rawContent(body, dataName);
    bool decodeFailed = false;
    // Only this service sends its message as gzip in Base64. A decoding error keeps the raw
    // content and leads to the rejection below, unless a reply is queued.
    if (route.service == service::RecepcaoSinc) {
        try {
            message = platform::fiscalcom::gunzipBase64(fx::text(data).toUtf8());
        } catch (const std::exception &) {
            decodeFailed = true;
        }
    }
    received.message = message;
    logRequest();

    QByteArray document;
    // A queued reply wins over both the decode rejection and the services; no service code runs,
    // so no state changes.
    if (std::optional<QByteArray> scripted = takeReply(route.service)) {
        document = *scripted;
    } else if (decodeFailed) {
        document = QStringLiteral("<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                                  "versao=\"3.00\">%1%2%3%4%5</retMDFe>")
                       .arg(el(QStringLiteral("tpAmb"), QStringLiteral("2")), el(QStringLiteral("cUF"), cUF),
                            el(QStringLiteral("verAplic"), QStringLiteral("RS-STANDIN")),
                            el(QStringLiteral("cStat"), QStringLiteral("244")),
                            el(QStringLiteral("xMotivo"),
                               QStringLiteral("Rejeição: Falha na descompactação da área de dados")))
                       .toUtf8();
    } else {
        // Bundles the settings, the shared state and the request's cUF for the service functions.
        const Context ctx{settings, state, cUF};
        document = route.nfe ? nfeService(ctx, route.service, message)
                             : mdfeService(ctx, route.service, message);
    }

    // Any failure still pending here passes the document through spoilReply, including the three
    // handled just after.
    if (failure)
        document = spoilReply(*failure, document);
    const std::string reply = soapReply(route, document).toStdString();
    // Content-Length promises the full reply that was built. The client gets a cut connection
    // after the state has already changed.
    if (failure == Failure::DropAfterProcessing) {
        cutOff(reply.size());
        return;
    }
    if (failure == Failure::HoldAfterProcessing) {
        holdBack();
        return;
    }
    if (failure == Failure::UnavailableAfterProcessing) {
        response.status = 503;
        response.set_content("Service Unavailable", "text/plain");
        return;
    }
    response.set_content(reply, "application/soap+xml; charset=utf-8");
}

// Empty schema folders default to subfolders of sourceDir; all other settings are kept as given.
AuthorityServer::AuthorityServer(Settings settings)
    : d(std::make_unique<Private>())
{
    if (settings.mdfeSchemaFolder.isEmpty())
        settings.mdfeSchemaFolder = sourceDir() + QStringLiteral("/schemas");
    if (settings.nfeSchemaFolder.isEmpty())
        settings.nfeSchemaFolder = sourceDir() + QStringLiteral("/schemas/nfe");
    d->settings = std::move(settings);
}

AuthorityServer::~AuthorityServer()
{
    stop();
}

void AuthorityServer::start()
{
    const Settings &s = d->settings;
    const std::string certPath = QFile::encodeName(s.serverCertificatePem).toStdString();
    const std::string keyPath = QFile::encodeName(s.serverKeyPem).toStdString();
    const std::string caPath = QFile::encodeName(s.trustedCaPem).toStdString();
    // The callback loads the certificate chain, the key and the CA used to verify clients, then
    // makes a peer certificate mandatory. A false return leaves the server invalid, which the
    // check below turns into an exception.
    d->server = std::make_unique<httplib::SSLServer>([=](SSL_CTX &ctx) {
        if (SSL_CTX_use_certificate_chain_file(&ctx, certPath.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(&ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_load_verify_locations(&ctx, caPath.c_str(), nullptr) != 1)
            return false;
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        return true;
    });
    if (!d->server->is_valid())
        throw std::runtime_error("stand-in: TLS set-up failed");
    // Each connection serves a single request; reads time out after 10 seconds.
    d->server->set_keep_alive_max_count(1);
    d->server->set_read_timeout(10, 0);
    for (const auto &[path, route] : routes()) {
        const Route r = route;
        // The route is copied into the closure, and the handler reaches d. The server therefore
        // has to stop before d goes, which the destructor ensures through stop.
        d->server->Post(path.toStdString(), [this, r](const httplib::Request &req, httplib::Response &res) {
            d->handle(r, req, res);
        });
    }
    // Only 404s get a body; other statuses keep what the handler set.
    d->server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status == 404)
            res.set_content("<html><body>404 - Not Found</body></html>", "text/html");
    });
    // A positive port binds exactly that port, and 0 lets the system pick. bind_to_any_port
    // returns -1 on failure, which the check below catches.
    if (s.port > 0) {
        if (!d->server->bind_to_port("127.0.0.1", s.port))
            throw std::runtime_error("stand-in: cannot bind port");
        d->port = s.port;
    } else {
        d->port = d->server->bind_to_any_port("127.0.0.1");
    }
    if (d->port <= 0)
        throw std::runtime_error("stand-in: cannot bind");
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // Waits up to about 2000 × 1 ms for the listener to run, so requests sent right after start
    // are accepted. It does not throw if the listener never starts.
    for (int i = 0; i < 2000 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AuthorityServer::stop()
{
    // Also covers stop before start and the destructor's call after an explicit stop.
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->scriptMutex);
        // Set before notify, under the mutex, so every holdBack wait ends at once and join does
        // not wait out timeoutDelayMs.
        d->stopping = true;
    }
    d->stopCv.notify_all();
    d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
    std::lock_guard lock(d->scriptMutex);
    // Cleared so that a later start can hold replies back again.
    d->stopping = false;
}

int AuthorityServer::port() const
{
    return d->port;
}

QString AuthorityServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port);
}

void AuthorityServer::queueFailure(Failure failure, const QString &serviceName)
{
    std::lock_guard lock(d->scriptMutex);
    d->failures.append({serviceName, failure});
}

void AuthorityServer::queueReply(const QString &serviceName, const QByteArray &replyDocument)
{
    std::lock_guard lock(d->scriptMutex);
    d->replies.append({serviceName, replyDocument});
}

void AuthorityServer::setStatusCode(int cStat)
{
    // Handler threads read state concurrently, so writes take state.mutex.
    std::lock_guard lock(d->state.mutex);
    d->state.statusCode = cStat;
}

void AuthorityServer::setPendingReceiptPolls(int count)
{
    std::lock_guard lock(d->state.mutex);
    d->state.pendingPolls = count;
}

std::optional<ManifestRecord> AuthorityServer::manifest(const QString &key) const
{
    std::lock_guard lock(d->state.mutex);
    auto it = d->state.manifests.constFind(key);
    if (it == d->state.manifests.constEnd())
        return std::nullopt;
    // Returned by value under the lock, so callers never reach into state that handlers change.
    return *it;
}

void AuthorityServer::setManifest(const QString &key, const ManifestRecord &record)
{
    std::lock_guard lock(d->state.mutex);
    d->state.manifests.insert(key, record);
}

std::optional<NfeRecord> AuthorityServer::nfe(const QString &key) const
{
    std::lock_guard lock(d->state.mutex);
    auto it = d->state.nfes.constFind(key);
    if (it == d->state.nfes.constEnd())
        return std::nullopt;
    return *it;
}

// Each entry pairs a series with the first and last numbers of a voided range.
QList<QPair<QString, QPair<int, int>>> AuthorityServer::voidedRanges() const
{
    std::lock_guard lock(d->state.mutex);
    return d->state.voided;
}

QList<ReceivedRequest> AuthorityServer::requests() const
{
    std::lock_guard lock(d->scriptMutex);
    // A copy in arrival order; requests rejected by the checks or failures are included.
    return d->log;
}

void AuthorityServer::clearRequests()
{
    std::lock_guard lock(d->scriptMutex);
    d->log.clear();
}

} // namespace authority
