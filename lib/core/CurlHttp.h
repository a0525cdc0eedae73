#pragma once

// The HTTP transport of the core library's web clients, over libcurl. TLS
// peers are always verified, against the system's trust store or the CA
// bundle set with net::SetCaBundle (the station setting).

#include "lib/core/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace net {

// The CA bundle (PEM file) that TLS peers are verified against; empty: the
// system's store.
void SetCaBundle(const QString &path);
QString CaBundle();

// Whether the computer has a network connection (IsConnectedToInternet); the
// mail sender and the postal-code look-up ask it before connecting. A probe
// replaces the answer (tests); null restores it.
bool IsConnected();
void SetConnectionProbe(std::function<bool()> probe);

// A transfer that failed below HTTP: no route, refused, reset, time-out, TLS.
class ENetworkError : public Exception
{
public:
    enum Kind { Connection, Timeout, Tls, Other };

    ENetworkError(Kind kind, int curlCode, const QString &message)
        : Exception(message)
        , m_kind(kind)
        , m_curlCode(curlCode)
    {}

    Kind kind() const { return m_kind; }
    int curlCode() const { return m_curlCode; }
    // No connection could be made or kept (the server is out of reach).
    bool isConnectionFailure() const { return m_kind == Connection; }

private:
    Kind m_kind;
    int m_curlCode;
};

// An error status (400 and above) where the caller wants it raised.
class EHttpProtocolError : public Exception
{
public:
    EHttpProtocolError(int status, const QString &message, QByteArray body)
        : Exception(message)
        , m_status(status)
        , m_body(std::move(body))
    {}
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

struct HttpFilePart
{
    QByteArray field;
    QString path;
};

struct HttpRequest
{
    QByteArray method = "GET";
    QString url; // already encoded
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    std::optional<HttpFilePart> file; // multipart/form-data with one file
    QByteArray userAgent;
    int connectTimeoutMs = 0; // 0: libcurl's default
    int readTimeoutMs = 0;    // 0: wait for ever; otherwise the longest silence allowed
    bool followRedirects = false;
    bool plainHttpOnly = false; // refuse any scheme but http
};

struct HttpResponse
{
    int status = 0;
    QByteArray statusLine; // "HTTP/1.1 404 Not Found"
    QByteArray contentType;
    qint64 contentLength = -1; // -1: not announced
    QByteArray body;

    // The content type without its parameters ("application/json").
    QByteArray mediaType() const;
};

// One libcurl handle, reused for every request (connections and cookies are
// kept for its lifetime). Used by one thread at a time.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Any HTTP status comes back as a response; failures below HTTP raise
    // ENetworkError.
    HttpResponse Perform(const HttpRequest &request);

private:
    void *m_handle;
};

// Percent-encodes every character outside the unreserved set of RFC 3986,
// and the dots of a value made of dots only, so that a value can go into a
// path segment or a query and stays there.
QString PercentEncode(const QString &value);

namespace detail {
// Process-wide libcurl start-up, once.
void EnsureCurlInitialised();
// Peer and host verification with the configured CA bundle.
void ApplyTls(void *curlHandle);
// The exception for a failed transfer.
ENetworkError ErrorFor(int curlCode, const char *errorBuffer);
} // namespace detail

} // namespace net
