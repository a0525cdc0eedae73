#pragma once

// A stand-in of the tax authority for tests and manual runs: an HTTPS server
// on 127.0.0.1 (random port) that requires a client certificate issued by the
// test CA and answers the MDF-e services and the NF-e services the controllers
// use. It checks every message as the authority does (UTF-8, no prefixes, no
// line breaks between tags, namespace, schema, signature, check digit), keeps
// the state of each access key and answers with the authority's codes.
// Failures and replies can be scripted per service.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace authority {

// Service names as they appear in the services' addresses.
namespace service {
inline const QString StatusServico = QStringLiteral("MDFeStatusServico");
inline const QString RecepcaoSinc = QStringLiteral("MDFeRecepcaoSinc");
inline const QString RecepcaoEvento = QStringLiteral("MDFeRecepcaoEvento");
inline const QString Consulta = QStringLiteral("MDFeConsulta");
inline const QString ConsNaoEnc = QStringLiteral("MDFeConsNaoEnc");
inline const QString NfeStatus = QStringLiteral("NFeStatusServico4");
inline const QString NfeAutorizacao = QStringLiteral("NFeAutorizacao4");
inline const QString NfeRetAutorizacao = QStringLiteral("NFeRetAutorizacao4");
inline const QString NfeConsulta = QStringLiteral("NFeConsultaProtocolo4");
inline const QString NfeInutilizacao = QStringLiteral("NFeInutilizacao4");
inline const QString NfeCadastro = QStringLiteral("CadConsultaCadastro4");
inline const QString NfeEvento = QStringLiteral("NFeRecepcaoEvento4");
inline const QString NfeEpec = QStringLiteral("NFeRecepcaoEpec");
inline const QString NfeDownload = QStringLiteral("NfeDownloadNF");
inline const QString NfeGtin = QStringLiteral("ccgConsGTIN");
} // namespace service

enum class Failure {
    Timeout,             // answers only after the configured delay
    Http500,             // HTTP 500 with a plain text body
    SoapFault,           // HTTP 500 with a SOAP 1.2 Fault
    HtmlBody,            // HTTP 200 with an HTML page
    NotXml,              // HTTP 200 with a body that is not XML
    DropAfterProcessing, // processes the request (state changes) and cuts the connection
    // Cuts the connection without processing the request, as if it had never
    // reached the authority (it is still logged as received).
    DropBeforeProcessing,
    // Processes the request (state changes) and holds its reply back for the
    // configured delay, then answers HTTP 503: a reply that never comes.
    HoldAfterProcessing,
    // Processes the request (state changes) and answers HTTP 503 at once: a
    // service failing after it acted, as far as the client can tell.
    UnavailableAfterProcessing,
    // Each processes the request (state changes) and then spoils its reply:
    ReplyForAnotherKey,       // every chMDFe names another (valid) key
    ReplyForAnotherEventType, // every tpEvento names another event
    ReplyWithoutCStat,        // the reply's own cStat is left out (a protocol's stays)
};

struct ReceivedRequest
{
    QString service;
    QString soapAction;
    QByteArray envelope; // the HTTP body as received
    QByteArray message;  // the message: mdfeDadosMsg content (decompressed for the sync reception)
};

enum class ManifestStatus { Authorised, Cancelled, Closed };

// An event registered for a manifest, as the situation query returns it.
struct EventRecord
{
    QString type;         // tpEvento
    int sequence = 0;     // nSeqEvento
    QString protocol;     // nProt
    QString registeredAt; // dhRegEvento as written in the reply
    QByteArray request;   // the signed eventoMDFe as received
    QByteArray reply;     // the retEventoMDFe that registered it
};

struct ManifestRecord
{
    ManifestStatus status = ManifestStatus::Authorised;
    QString protocol;
    QString emitterDocument; // CNPJ or CPF digits of the issuer
    QDateTime authorisedAt;
    QString digestValue; // of the authorised document; empty for records set by hand
    QStringList driverCpfs;
    QString eventProtocol; // of the last registered event
    QList<EventRecord> events;
};

struct NfeRecord
{
    bool cancelled = false;
    QString protocol;
    QByteArray signedNfe; // the NFe element as received
    QByteArray protNfe;
};

struct Settings
{
    QString mdfeSchemaFolder; // default: <source>/schemas
    QString nfeSchemaFolder;  // default: <source>/schemas/nfe
    QString trustedCaPem;     // client certificates and signatures must chain to it
    QString serverCertificatePem;
    QString serverKeyPem;
    int timeoutDelayMs = 3000;
    int port = 0; // 0: any free port
};

class AuthorityServer
{
public:
    explicit AuthorityServer(Settings settings);
    ~AuthorityServer();
    AuthorityServer(const AuthorityServer &) = delete;
    AuthorityServer &operator=(const AuthorityServer &) = delete;

    // Binds and serves on a thread of its own; raises std::runtime_error on failure.
    void start();
    void stop();
    int port() const;
    QString baseUrl() const; // "https://127.0.0.1:<port>"

    // Scripting. A failure or reply queued for a service (empty: any service)
    // is used by the next request of that service, once.
    void queueFailure(Failure failure, const QString &serviceName = {});
    void queueReply(const QString &serviceName, const QByteArray &replyDocument);
    void setStatusCode(int cStat); // status service answer, 107 by default
    // Receipt queries answer "105" this many times before the result.
    void setPendingReceiptPolls(int count);

    // State.
    std::optional<ManifestRecord> manifest(const QString &key) const;
    void setManifest(const QString &key, const ManifestRecord &record);
    std::optional<NfeRecord> nfe(const QString &key) const;
    QList<QPair<QString, QPair<int, int>>> voidedRanges() const; // "series" -> (first, last)

    QList<ReceivedRequest> requests() const;
    void clearRequests();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Default schema folders of the source tree (MDFE_SOURCE_DIR, else the
// compiled-in source folder).
QString sourceDir();

} // namespace authority
