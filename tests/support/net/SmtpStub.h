#pragma once

// A loopback SMTP server for tests. It speaks plain SMTP, STARTTLS or TLS
// from the first byte (with the certificate of testPki()), offers AUTH PLAIN
// and LOGIN when told to, records every session and checks the MIME structure
// of the messages it receives.
//
//     testsupport::net::SmtpStub smtp({.security = SmtpStub::StartTls});
//     ... send to 127.0.0.1:smtp.port() ...
//     ASSERT_EQ(smtp.sessions().size(), 1);
//     const auto mime = testsupport::net::parseMime(smtp.sessions()[0].data);
//     EXPECT_TRUE(mime.problems.isEmpty());

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport::net {

struct SmtpSession
{
    bool implicitTls = false;
    bool startTls = false; // switched to TLS with STARTTLS
    QString ehlo;
    QString authMechanism; // "PLAIN", "LOGIN" or empty
    QString user;
    QString password;
    bool authenticated = false;
    QString mailFrom;
    QStringList recipients;
    QByteArray data; // the message as sent after DATA, dot-stuffing undone
    bool quit = false;
};

class SmtpStub
{
public:
    enum Security { Plain, StartTls, ImplicitTls };

    struct Options
    {
        Security security = Plain;
        bool offerAuth = false; // advertise AUTH PLAIN LOGIN and require it for MAIL
        QString user = QStringLiteral("usuario");
        QString password = QStringLiteral("senha");
        bool greet = true;            // false: accept and stay silent (time-outs)
        QStringList rejectRecipients; // answered 550
    };

    explicit SmtpStub(Options options);
    SmtpStub();
    ~SmtpStub();
    SmtpStub(const SmtpStub &) = delete;
    SmtpStub &operator=(const SmtpStub &) = delete;

    int port() const { return m_port; }
    // The sessions ended so far. A client may return as soon as it has read
    // the reply to QUIT, before this side has written its record, so a
    // session still open is waited for (up to a few seconds).
    QList<SmtpSession> sessions() const;

private:
    void serve();
    void handle(int fd);
    void record(const SmtpSession &session);

    Options m_options;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_ended;
    int m_open = 0; // sessions accepted and not yet recorded
    QList<SmtpSession> m_sessions;
    void *m_tlsContext = nullptr;
};

struct MimePart
{
    QMap<QString, QString> headers; // names in lower case, values unfolded
    QString contentType;            // media type in lower case, no parameters
    QByteArray body;                // decoded from its transfer encoding
};

struct MimeMessage
{
    QMap<QString, QString> headers;
    QString contentType;
    QList<MimePart> parts;
    // What is wrong with the message's structure; empty for a sound message.
    QStringList problems;
};

// Parses a message as received after DATA and checks its structure: CR LF
// line ends, lines of at most 998 characters, MIME-Version, a multipart body
// whose boundary opens each part and closes the last, a content type on each
// part, and base64 bodies that decode.
MimeMessage parseMime(const QByteArray &message);

// The value of a header parameter ("name" of "attachment; name=\"a.pdf\"").
QString headerParameter(const QString &headerValue, const QString &parameter);
// An RFC 2047 encoded word ("=?utf-8?B?...?=") decoded; other text unchanged.
QString decodeHeader(const QString &value);

} // namespace testsupport::net
