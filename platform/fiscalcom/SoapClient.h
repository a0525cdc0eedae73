#pragma once

// SOAP 1.2 over HTTPS with client authentication, as the authority's services
// require. Every failure to get a usable answer (refused connection, time-out,
// TLS failure, HTTP status other than 200, SOAP fault, HTML or other non-XML
// body, a reply without cStat) raises ComponentError: never an empty reply.
// Its message, for the clerk, names the service by its host and says what
// to do; the address, the HTTP status, a SOAP fault and the library's own
// text are in its detail, for the log.

#include "platform/fiscalcom/ComponentSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::fiscalcom {

// Asked now and then while a transfer runs (from libcurl's progress callback,
// on the thread that runs the transfer, at least about once a second). A
// text answer stops the transfer at once, which then raises ComponentError
// with that text; no answer lets it go on. The user interface installs one
// that keeps the status window painting and lets its "Interromper" button
// be pressed. The poll must not raise.
using TransferPoll = std::function<std::optional<QString>()>;
// An empty poll removes it. Returns the poll that was installed.
TransferPoll setTransferPoll(TransferPoll poll);

class Credential;
class ComponentError;

class SoapClient
{
public:
    SoapClient(std::shared_ptr<const Credential> credential, ComponentSettings settings);

    // Posts a SOAP 1.2 envelope whose body is <dataElement xmlns=serviceNs>
    // content </dataElement> (and, when header is not empty, whose header is
    // that text) and returns the reply document: the first element in the
    // document namespace inside the body's result element.
    QByteArray call(const QString &url, const QString &serviceNamespace, const QString &operation,
                    const QByteArray &header, const QString &dataElement,
                    const QByteArray &content, const char *documentNamespace) const;

    // The raw HTTPS exchange: the response body, raising on transport errors
    // and on an HTTP status other than 200.
    QByteArray post(const QString &url, const QString &action, const QByteArray &body) const;

private:
    std::shared_ptr<const Credential> m_credential;
    ComponentSettings m_settings;
};

// What the clerk reads when a transfer fails: in Portuguese, what failed and
// what can be done, chosen from libcurl's result code (curlCode) and, for
// TLS failures, its error text (detail), which the error keeps for the log.
ComponentError transportFailure(int curlCode, const QString &detail, const QString &url);

// The SOAP header of the authority's older services: <element xmlns=ns>
// holding cUF and versaoDados.
QByteArray cabecMsg(const char *element, const QString &serviceNamespace, const QString &cUF,
                    const QString &version);

// The request text without its XML declaration (the envelope carries one).
QByteArray withoutDeclaration(const QByteArray &xml);
// Where the text after the declaration (and the blanks that follow it)
// begins: 0 when there is no declaration.
qsizetype declarationLength(QByteArrayView xml);

// Takes the reply document out of a SOAP answer; raises ComponentError as
// described above.
QByteArray unwrapSoapReply(const QByteArray &response, const char *documentNamespace,
                           const QString &url);

// gzip (RFC 1952) of the bytes, then Base64: the synchronous reception's form.
QByteArray gzipBase64(QByteArrayView bytes);
// The reverse, for whoever has to read such a message; raises ComponentError.
QByteArray gunzipBase64(const QByteArray &base64);

} // namespace platform::fiscalcom
