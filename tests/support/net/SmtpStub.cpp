/*
 * Runs a loopback SMTP server. The constructor loads a TLS context when one is needed, binds a
 * port the kernel picks and starts one thread running serve, which accepts one connection at a
 * time and passes it to handle. handle drives the SMTP dialogue over a Connection, fills an
 * SmtpSession and records it; m_open counts sessions between accept and the end of handle so
 * sessions() can wait on m_ended for them. The destructor sets m_stopping, which the accept loop
 * and each Connection's reads check every 100 ms. parseMime and its helpers split a received
 * message into parts and list what is wrong with its structure instead of failing.
 */
#include "tests/support/net/SmtpStub.h"

#include "tests/support/net/TestPki.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace testsupport::net {
namespace {

// One client connection, plain or TLS, read line by line.
class Connection
{
public:
    // Owns the socket, closed in the destructor, and holds the stub's stopping flag by reference
    // so every read gives up once the stub is being destroyed.
    Connection(int fd, const std::atomic<bool> &stopping)
        : m_fd(fd)
        , m_stopping(stopping)
    {}
    ~Connection()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_fd);
    }

    // Upgrades the same socket in place; from then on write and fill go through m_ssl, and bytes
    // already in m_buffer stay there.
    bool startTls(SSL_CTX *context)
    {
        m_ssl = SSL_new(context);
        SSL_set_fd(m_ssl, m_fd);
        return SSL_accept(m_ssl) == 1;
    }

    // MSG_NOSIGNAL keeps a write to a peer that has already gone from raising SIGPIPE and ending
    // the test process.
    void write(const QByteArray &data)
    {
        if (m_ssl)
            SSL_write(m_ssl, data.constData(), static_cast<int>(data.size()));
        else
            ::send(m_fd, data.constData(), data.size(), MSG_NOSIGNAL);
    }
    void reply(const QByteArray &line) { write(line + "\r\n"); }

    // A line without its CR LF; false when the peer closed or the stub stops.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            // With "EHLO a\r\nMAIL" buffered, the line is "EHLO a" and "MAIL" waits in the buffer
            // until more bytes complete it.
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end >= 0) {
                line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                return true;
            }
            if (!fill())
                return false;
        }
    }

    // Waits until the peer closes or the stub stops, reading nothing.
    void idle()
    {
        // Keeps the connection open without ever answering, so a client waits for a greeting until
        // it gives up or the stub stops.
        while (fill()) {
        }
    }

private:
    bool fill()
    {
        char chunk[4096];
        for (;;) {
            if (m_stopping)
                return false;
            // OpenSSL may already hold decrypted bytes read from the socket; polling then would
            // wait for new socket data that may never come, so the poll is skipped while
            // SSL_pending reports any.
            if (!(m_ssl && SSL_pending(m_ssl) > 0)) {
                pollfd p{m_fd, POLLIN, 0};
                // The 100 ms time-out makes the loop look at m_stopping at least that often; a
                // time-out just goes round again.
                const int ready = ::poll(&p, 1, 100);
                if (ready == 0)
                    continue;
                if (ready < 0)
                    return false;
            }
            const int n = m_ssl ? SSL_read(m_ssl, chunk, sizeof(chunk))
                                : static_cast<int>(::recv(m_fd, chunk, sizeof(chunk), 0));
            // Zero means the peer closed and a negative value an error; either ends the caller's
            // loop.
            if (n <= 0)
                return false;
            m_buffer.append(chunk, n);
            return true;
        }
    }

    int m_fd;
    SSL *m_ssl = nullptr;
    QByteArray m_buffer;
    const std::atomic<bool> &m_stopping;
};

// Takes the address after the colon of MAIL FROM or RCPT TO: "MAIL FROM:<a@b> SIZE=10" gives
// "a@b". A line without a colon keeps its whole text, since mid(0) is the full line.
QString afterColon(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    const qsizetype space = value.indexOf(u' '); // SIZE= and other parameters
    if (space > 0)
        value = value.left(space);
    if (value.startsWith(u'<') && value.endsWith(u'>'))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

SmtpStub::SmtpStub()
    : SmtpStub(Options{})
{}

SmtpStub::SmtpStub(Options options)
    : m_options(std::move(options))
{
    // StartTls and ImplicitTls both need the context; a certificate or key that does not load
    // throws before any socket is made.
    if (m_options.security != Plain) {
        const TestPki &pki = testPki();
        SSL_CTX *context = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(
                context, QFile::encodeName(pki.serverCertificate).constData(), SSL_FILETYPE_PEM)
                != 1
            || SSL_CTX_use_PrivateKey_file(
                   context, QFile::encodeName(pki.serverKey).constData(), SSL_FILETYPE_PEM)
                   != 1)
            throw std::runtime_error("SmtpStub: cannot load the test certificate");
        m_tlsContext = context;
    }

    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left 0 so the kernel picks one, read back after bind.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listenFd, 8) != 0)
        throw std::runtime_error("SmtpStub: cannot listen on a loopback port");
    socklen_t length = sizeof(address);
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, after m_port and the listening socket are ready.
    m_thread = std::thread([this] { serve(); });
}

SmtpStub::~SmtpStub()
{
    // m_stopping is set first so serve and any open Connection notice within one poll period; the
    // thread is joined before the listening socket is closed so serve never polls a closed
    // descriptor.
    m_stopping = true;
    ::shutdown(m_listenFd, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listenFd);
    if (m_tlsContext)
        SSL_CTX_free(static_cast<SSL_CTX *>(m_tlsContext));
}

QList<SmtpSession> SmtpStub::sessions() const
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The wait releases the lock so the serve thread can record; after 5 seconds the sessions
    // recorded so far are returned even if one is still open.
    m_ended.wait_for(guard, std::chrono::seconds(5), [this] { return m_open == 0; });
    return m_sessions;
}

void SmtpStub::record(const SmtpSession &session)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sessions.append(session);
}

void SmtpStub::serve()
{
    // Only this thread handles connections, so a second client is not answered until the first
    // session ends.
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Counted before handle so a sessions() call during the dialogue waits for it; the
            // decrement comes after handle has recorded, and the notify follows outside the lock.
            ++m_open;
        }
        handle(fd);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            --m_open;
        }
        m_ended.notify_all();
    }
}

void SmtpStub::handle(int fd)
{
    Connection connection(fd, m_stopping);
    SmtpSession session;
    // Null under Plain; it is only used on the TLS paths, which Plain never takes.
    SSL_CTX *context = static_cast<SSL_CTX *>(m_tlsContext);

    // Implicit TLS shakes hands before any SMTP byte; a failed handshake returns without recording
    // a session.
    if (m_options.security == ImplicitTls) {
        if (!connection.startTls(context))
            return;
        session.implicitTls = true;
    }
    // In silent mode the accepted connection is never greeted and never recorded.
    if (!m_options.greet) {
        connection.idle();
        return;
    }
    connection.reply("220 stub ESMTP pronto");

    const bool tlsNow = session.implicitTls;
    bool inTls = tlsNow;
    QByteArray line;
    while (connection.readLine(line)) {
        // The verb is the text before the first space, upper-cased: "ehlo client" gives "EHLO",
        // and "QUIT" with no space is taken whole.
        const QByteArray verb
            = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper();
        if (verb == "EHLO" || verb == "HELO") {
            // Both verbs have four letters, so mid(5) skips the verb and one space: "EHLO
            // client.local" gives "client.local".
            session.ehlo = QString::fromUtf8(line.mid(5)).trimmed();
            if (verb == "HELO") {
                connection.reply("250 stub");
                continue;
            }
            // Lines starting "250-" continue the reply and "250 " ends it; STARTTLS is offered
            // only before the upgrade.
            connection.reply("250-stub");
            if (m_options.security == StartTls && !inTls)
                connection.reply("250-STARTTLS");
            if (m_options.offerAuth)
                connection.reply("250-AUTH PLAIN LOGIN");
            connection.reply("250 8BITMIME");
        } else if (verb == "STARTTLS" && m_options.security == StartTls && !inTls) {
            connection.reply("220 pronto para TLS");
            // A failed handshake ends the dialogue; the session is still recorded with what it
            // had.
            if (!connection.startTls(context))
                break;
            inTls = true;
            session.startTls = true;
        } else if (verb == "AUTH" && m_options.offerAuth) {
            // "AUTH PLAIN <base64>" carries its response as the third word; without it the stub
            // sends an empty 334 challenge and reads the response on the next line.
            const QList<QByteArray> words = line.split(' ');
            const QByteArray mechanism = words.value(1).toUpper();
            session.authMechanism = QString::fromLatin1(mechanism);
            QString user;
            QString password;
            if (mechanism == "PLAIN") {
                QByteArray response = words.value(2);
                if (response.isEmpty()) {
                    connection.reply("334 ");
                    if (!connection.readLine(response))
                        break;
                }
                // A PLAIN response decodes to authorisation identity, NUL, user, NUL, password:
                // "\0usuario\0senha" splits into "", "usuario" and "senha", so fields 1 and 2 are
                // used.
                const QList<QByteArray> fields = QByteArray::fromBase64(response).split('\0');
                user = QString::fromUtf8(fields.value(1));
                password = QString::fromUtf8(fields.value(2));
            } else if (mechanism == "LOGIN") {
                QByteArray response = words.value(2);
                if (response.isEmpty()) {
                    // The first LOGIN challenge is sent only when AUTH LOGIN carried no initial
                    // user; the second is always sent.
                    connection.reply("334 VXNlcm5hbWU6");
                    if (!connection.readLine(response))
                        break;
                }
                user = QString::fromUtf8(QByteArray::fromBase64(response));
                connection.reply("334 UGFzc3dvcmQ6");
                if (!connection.readLine(response))
                    break;
                password = QString::fromUtf8(QByteArray::fromBase64(response));
            } else {
                connection.reply("504 mecanismo desconhecido");
                continue;
            }
            session.user = user;
            session.password = password;
            // Wrong credentials are kept in the session too and answered 535; with offerAuth, MAIL
            // is then refused with 530.
            session.authenticated = user == m_options.user && password == m_options.password;
            connection.reply(session.authenticated ? "235 autenticado"
                                                   : "535 credenciais recusadas");
        } else if (verb == "MAIL") {
            // With offerAuth false, MAIL is accepted without any authentication.
            if (m_options.offerAuth && !session.authenticated) {
                connection.reply("530 autenticação exigida");
                continue;
            }
            // A later MAIL overwrites mailFrom, while recipients keep accumulating across
            // transactions, RSET included.
            session.mailFrom = afterColon(line);
            connection.reply("250 OK");
        } else if (verb == "RCPT") {
            const QString recipient = afterColon(line);
            // The check uses the address with angle brackets removed and parameters cut, so
            // entries in rejectRecipients are bare addresses.
            if (m_options.rejectRecipients.contains(recipient)) {
                connection.reply("550 destinatário desconhecido");
                continue;
            }
            session.recipients << recipient;
            connection.reply("250 OK");
        } else if (verb == "DATA") {
            connection.reply("354 envie a mensagem");
            QByteArray data;
            bool complete = false;
            // Each line is stored with CR LF put back, so the last line of data always ends in CR
            // LF; a later DATA replaces the earlier message.
            while (connection.readLine(line)) {
                if (line == ".") {
                    complete = true;
                    break;
                }
                // A client doubles the dot that starts a line; a lone one
                // here means the client did not, and the line loses it.
                if (line.startsWith('.'))
                    line.remove(0, 1);
                data += line + "\r\n";
            }
            // A connection lost before the lone dot ends the dialogue; the session is recorded
            // without this message.
            if (!complete)
                break;
            session.data = data;
            connection.reply("250 mensagem aceita");
        } else if (verb == "QUIT") {
            session.quit = true;
            connection.reply("221 até logo");
            // A peer that closes without QUIT also ends the loop, leaving quit false.
            break;
        } else if (verb == "RSET" || verb == "NOOP") {
            connection.reply("250 OK");
        } else {
            connection.reply("502 comando não implementado");
        }
    }
    // Every exit from the loop reaches here, so only the two early returns above leave a session
    // unrecorded.
    record(session);
}

// --- MIME ----------------------------------------------------------------

namespace {

struct HeaderBlock
{
    QMap<QString, QString> headers;
    QByteArray body;
};

// Headers run up to the first blank line and the rest is the body; without a blank line all the
// text is headers and the body is empty. Names are lower-cased, a repeated header keeps its last
// value, and lines with no name before a colon are skipped.
HeaderBlock splitHeaders(const QByteArray &text)
{
    HeaderBlock block;
    qsizetype end = text.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? text : text.left(end);
    block.body = end < 0 ? QByteArray() : text.mid(end + 4);
    QString current;
    for (const QByteArray &raw : head.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A line starting with a space or tab continues the previous header: "Subject: a" then "
        // b" gives "a b".
        if ((line.startsWith(' ') || line.startsWith('\t')) && !current.isEmpty()) {
            block.headers[current] += u' ' + QString::fromUtf8(line).trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        current = QString::fromUtf8(line.left(colon)).trimmed().toLower();
        block.headers[current] = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return block;
}

QString mediaType(const QString &contentType)
{
    // "Text/Plain; charset=utf-8" gives "text/plain"; an absent header gives an empty string.
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

} // namespace

QString headerParameter(const QString &headerValue, const QString &parameter)
{
    // The leading semicolon keeps the media type itself from matching; a quoted value is captured
    // without quotes in group 2, a bare one runs to the next semicolon or space in group 1.
    const QRegularExpression pattern(QStringLiteral(R"re(;\s*%1\s*=\s*("([^"]*)"|[^;\s]+))re")
                                         .arg(QRegularExpression::escape(parameter)),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(headerValue);
    if (!match.hasMatch())
        return QString();
    // Group 2 is null when the unquoted form matched, so `attachment; name="a.pdf"` and
    // `attachment; name=a.pdf` both give "a.pdf".
    return match.captured(2).isNull() ? match.captured(1) : match.captured(2);
}

QString decodeHeader(const QString &value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));
    QString result;
    qsizetype last = 0;
    auto it = word.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString between = value.mid(last, match.capturedStart() - last);
        // Text made only of white space between two encoded words is dropped, so adjacent words
        // join; text before the first word is always kept.
        if (!(last > 0 && between.trimmed().isEmpty()))
            result += between;
        QByteArray bytes;
        if (match.captured(2).compare(u"B", Qt::CaseInsensitive) == 0) {
            bytes = QByteArray::fromBase64(match.captured(3).toLatin1());
        } else {
            // In the Q form underscores stand for spaces and "=XX" for bytes:
            // "=?utf-8?Q?S=C3=A9?=" gives "Sé". A charset QStringDecoder does not know falls back
            // to Latin-1.
            QByteArray q = match.captured(3).toLatin1().replace('_', ' ');
            bytes = QByteArray::fromPercentEncoding(q, '=');
        }
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        result += decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
        last = match.capturedEnd();
    }
    result += value.mid(last);
    return result;
}

MimeMessage parseMime(const QByteArray &message)
{
    MimeMessage mime;
    for (qsizetype i = 0; i < message.size(); ++i) {
        // Only the first LF without a CR before it is reported, with its byte offset.
        if (message.at(i) == '\n' && (i == 0 || message.at(i - 1) != '\r')) {
            mime.problems << QStringLiteral("bare LF at byte %1").arg(i);
            break;
        }
    }
    for (const QByteArray &line : message.split('\n')) {
        // Splitting on LF leaves the CR on each line, so 999 bytes are 998 characters and their
        // CR; only the first long line is reported.
        if (line.size() > 999) {
            mime.problems << QStringLiteral("line longer than 998 characters");
            break;
        }
    }

    const HeaderBlock top = splitHeaders(message);
    mime.headers = top.headers;
    mime.contentType = mediaType(top.headers.value("content-type"));
    if (top.headers.value("mime-version") != QStringLiteral("1.0"))
        mime.problems << QStringLiteral("no MIME-Version: 1.0");
    // A message that is not multipart returns here with its headers and no parts.
    if (!mime.contentType.startsWith(QStringLiteral("multipart/"))) {
        mime.problems << QStringLiteral("not multipart: %1").arg(mime.contentType);
        return mime;
    }
    const QString boundary = headerParameter(top.headers.value("content-type"), "boundary");
    if (boundary.isEmpty()) {
        mime.problems << QStringLiteral("multipart without boundary");
        return mime;
    }

    const QByteArray open = "--" + boundary.toUtf8();
    // Prefixing CR LF lets a boundary at the very start of the body match the same delimiter as
    // the ones after a line break; boundary "b" gives the delimiter "\r\n--b".
    const QByteArray body = "\r\n" + top.body;
    const QByteArray delimiter = "\r\n" + open;
    qsizetype position = body.indexOf(delimiter);
    if (position < 0) {
        mime.problems << QStringLiteral("boundary never opens a part");
        return mime;
    }
    bool closed = false;
    while (position >= 0) {
        qsizetype after = position + delimiter.size();
        // Two dashes right after the delimiter mark the closing boundary.
        if (body.mid(after, 2) == "--") {
            closed = true;
            break;
        }
        // Anything after the delimiter on its line is skipped up to that line's CR LF.
        const qsizetype lineEnd = body.indexOf("\r\n", after);
        if (lineEnd < 0)
            break;
        // The CR LF before the next delimiter belongs to the delimiter, so the part's text stops
        // before it.
        const qsizetype next = body.indexOf(delimiter, lineEnd);
        if (next < 0)
            break;
        const HeaderBlock block = splitHeaders(body.mid(lineEnd + 2, next - lineEnd - 2));
        MimePart part;
        part.headers = block.headers;
        part.contentType = mediaType(block.headers.value("content-type"));
        if (part.contentType.isEmpty())
            mime.problems << QStringLiteral("part %1 without Content-Type").arg(mime.parts.size());
        const QString encoding = block.headers.value("content-transfer-encoding").toLower();
        if (encoding == QStringLiteral("base64")) {
            QByteArray compact = block.body;
            // Line breaks are removed first because the aborting decoder would reject them as
            // characters outside base64.
            compact.replace("\r\n", "");
            const auto decoded
                = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            // A part whose base64 fails is still appended, with whatever the decoder returned.
            if (!decoded)
                mime.problems << QStringLiteral("part %1: bad base64").arg(mime.parts.size());
            part.body = decoded.decoded;
        } else if (encoding == QStringLiteral("quoted-printable")) {
            QByteArray text = block.body;
            // Soft line breaks "=\r\n" are removed before "=XX" sequences are decoded.
            text.replace("=\r\n", "");
            part.body = QByteArray::fromPercentEncoding(text, '=');
        } else {
            part.body = block.body;
        }
        mime.parts.append(part);
        position = next;
    }
    // Reached without the closing boundary also when a delimiter line or the next delimiter is
    // missing, ending the loop early.
    if (!closed)
        mime.problems << QStringLiteral("multipart not closed with --%1--").arg(boundary);
    return mime;
}

} // namespace testsupport::net
