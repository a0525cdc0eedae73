/*
 * Sends HTTP requests through libcurl. Two process-wide settings live in mutex-guarded function
 * statics: the CA bundle path, which ApplyTls reads on each Perform and ErrorFor reads on failure,
 * and an optional connectivity probe used by IsConnected. An HttpClient owns one easy handle.
 * Perform resets the handle, sets the request's options, and lets WriteBody and ReadHeader fill
 * one Transfer during curl_easy_perform. It then returns the collected response or throws the
 * ENetworkError built by ErrorFor. EnsureCurlInitialised must run before the first curl_easy_init,
 * and the constructor calls it first.
 */
#include "lib/core/CurlHttp.h"

#include "lib/core/kxFunc.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace net {
namespace {

// Guards CaBundlePath. The setter and the getter both take it, so a Perform on another thread
// never reads a half-written QString.
QMutex &CaBundleLock()
{
    static QMutex lock;
    return lock;
}

QString &CaBundlePath()
{
    static QString path;
    return path;
}

QMutex &ProbeLock()
{
    static QMutex lock;
    return lock;
}

// An empty function means no probe is set. It is read and written only under ProbeLock.
std::function<bool()> &Probe()
{
    static std::function<bool()> probe;
    return probe;
}

// The single user pointer given to both callbacks, so header lines and body bytes land in the same
// response.
struct Transfer
{
    HttpResponse response;
};

// libcurl hands over size*count bytes. Returning that full count tells libcurl the chunk was
// taken; any other count makes it abort the transfer with an error.
size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    transfer->response.body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Called once per header line, including the status line and the blank line that ends the headers.
// trimmed() removes the CR LF, and the blank line then has no colon and is ignored.
size_t ReadHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    HttpResponse &response = transfer->response;
    if (line.startsWith("HTTP/")) {
        // A new response (after a redirect or a 100 Continue): forget the last one.
        response.statusLine = line;
        response.contentType.clear();
        response.contentLength = -1;
        response.body.clear();
        return size * count;
    }
    // A colon at position 0 means there is no header name, so the line is skipped like one without
    // a colon.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return size * count;
    // Names are compared in lower case, so "Content-Type" and "content-type" both match.
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-type") {
        response.contentType = value;
    } else if (name == "content-length") {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A value that is not a number, such as "abc", leaves -1, the same as no header at all.
        response.contentLength = ok ? length : -1;
    }
    return size * count;
}

// Owns the curl_slist and frees it when Perform returns. libcurl copies each appended line, so the
// QByteArray temporaries may die at once.
class Headers
{
public:
    ~Headers() { curl_slist_free_all(m_list); }
    void append(const QByteArray &line) { m_list = curl_slist_append(m_list, line.constData()); }
    curl_slist *list() const { return m_list; }

private:
    curl_slist *m_list = nullptr;
};

} // namespace

void SetCaBundle(const QString &path)
{
    QMutexLocker locker(&CaBundleLock());
    CaBundlePath() = path;
}

QString CaBundle()
{
    QMutexLocker locker(&CaBundleLock());
    return CaBundlePath();
}

bool IsConnected()
{
    // The probe is copied under the lock and called outside it. A slow probe then does not hold
    // SetConnectionProbe back, and a probe that calls SetConnectionProbe does not deadlock on the
    // non-recursive mutex.
    std::function<bool()> probe;
    {
        QMutexLocker locker(&ProbeLock());
        probe = Probe();
    }
    return probe ? probe() : IsConnectedToInternet();
}

void SetConnectionProbe(std::function<bool()> probe)
{
    QMutexLocker locker(&ProbeLock());
    Probe() = std::move(probe);
}

QByteArray HttpResponse::mediaType() const
{
    // "text/html; charset=utf-8" gives "text/html". A value with no semicolon is only trimmed, and
    // an empty one stays empty.
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed();
}

QString PercentEncode(const QString &value)
{
    // "." and ".." are path steps, which libcurl and servers resolve: written
    // encoded, such a value stays a name inside its segment.
    if (!value.isEmpty() && value.count(u'.') == value.size())
        return QStringLiteral("%2E").repeated(value.size());
    // Only letters, digits and "-._~" stay as they are: "a b/c" becomes "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

namespace detail {

void EnsureCurlInitialised()
{
    static std::once_flag once;
    // call_once runs curl_global_init exactly once, even when several clients are built at the
    // same time on different threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyTls(void *curlHandle)
{
    CURL *curl = static_cast<CURL *>(curlHandle);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // A value of 2 requires the certificate to name the host being contacted. TLS 1.2 is the
    // lowest version accepted.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QByteArray bundle = QFile::encodeName(CaBundle());
    // libcurl copies string options, so the local bundle buffer may end with this function. An
    // empty path leaves libcurl's default store.
    if (!bundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.constData());
}

ENetworkError ErrorFor(int curlCode, const char *errorBuffer)
{
    const auto code = static_cast<CURLcode>(curlCode);
    QString message = QString::fromUtf8(curl_easy_strerror(code));
    // libcurl's generic text for the code comes first, then the detail libcurl wrote into the
    // error buffer, if any.
    if (errorBuffer && errorBuffer[0] != '\0')
        message += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);

    // A configured CA bundle that is not there is named, so the user can mend the setting.
    const QString bundle = CaBundle();
    // The message is replaced only when a path is configured and is not a regular file. A bundle
    // that exists but is broken keeps libcurl's own message.
    if (code == CURLE_SSL_CACERT_BADFILE && !bundle.isEmpty() && !QFileInfo(bundle).isFile())
        message
            = QStringLiteral("Arquivo de certificados confiáveis não encontrado: %1").arg(bundle);

    // Codes not listed below, for example a write error, stay Other.
    ENetworkError::Kind kind = ENetworkError::Other;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        kind = ENetworkError::Connection;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        kind = ENetworkError::Timeout;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
        kind = ENetworkError::Tls;
        break;
    default:
        break;
    }
    return ENetworkError(kind, curlCode, message);
}

} // namespace detail

HttpClient::HttpClient()
{
    detail::EnsureCurlInitialised();
    // The global initialisation must come before the first easy handle. A null handle throws, so
    // m_handle is never null after construction.
    m_handle = curl_easy_init();
    if (!m_handle)
        throw Exception(QStringLiteral("Não foi possível iniciar o cliente HTTP"));
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(static_cast<CURL *>(m_handle));
}

HttpResponse HttpClient::Perform(const HttpRequest &request)
{
    CURL *curl = static_cast<CURL *>(m_handle);
    // Reset keeps the connections and the cookies, drops the last request's options.
    curl_easy_reset(curl);

    Transfer transfer;
    // libcurl writes into this buffer during the transfer. The option is cleared again after
    // perform, because the buffer dies with this call while the handle lives on.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with other threads
    // running.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An empty file name turns the cookie engine on without reading a file, so cookies received
    // are kept on the handle and sent with later requests.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    detail::ApplyTls(curl);

    // The same list binds the first URL and every redirect target, so a plain-HTTP-only request
    // cannot be redirected to https.
    const char *protocols = request.plainHttpOnly ? "http" : "http,https";
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);

    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(
            curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // The silence is rounded up to whole seconds: 1500 ms becomes 2 seconds below 1 byte per
    // second.
    if (request.readTimeoutMs > 0) {
        // A read time-out is a silence: less than one byte a second for that long.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(
            curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.readTimeoutMs + 999) / 1000));
    }
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());

    Headers headers;
    for (const auto &[name, value] : request.headers)
        headers.append(name + ": " + value);
    // An empty "Expect:" header removes the "Expect: 100-continue" that libcurl would add to
    // larger posts, so the body is sent without waiting for the server.
    headers.append("Expect:");

    curl_mime *mime = nullptr;
    // A file wins over a body when both are set. The MIME part reads the file during perform and
    // is freed just after it.
    if (request.file) {
        mime = curl_mime_init(curl);
        curl_mimepart *part = curl_mime_addpart(mime);
        curl_mime_name(part, request.file->field.constData());
        const QByteArray path = QFile::encodeName(request.file->path);
        curl_mime_filedata(part, path.constData());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (request.body) {
        curl_easy_setopt(
            curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        // POSTFIELDS does not copy the data, so it points into request.body, which lives for the
        // whole call.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->constData());
    }
    // GET is forced even if a body was set. POST is already implied by POSTFIELDS or MIMEPOST, and
    // a POST with neither sends an empty body. Any other verb, such as "PUT", goes out as a custom
    // request and keeps the body set above.
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        if (!request.file && !request.body) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    // The list stays owned by headers, which lives until this function returns, after perform.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list());

    const CURLcode code = curl_easy_perform(curl);
    if (mime)
        curl_mime_free(mime);
    // Any failure code below HTTP throws here. An HTTP error status does not throw; it comes back
    // in the response.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK)
        throw detail::ErrorFor(code, errorBuffer);

    long status = 0;
    // After redirects this is the status of the last response, matching the headers and body that
    // ReadHeader kept.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return transfer.response;
}

} // namespace net
