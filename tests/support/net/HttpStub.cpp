/*
 * Runs an httplib server on a loopback port in a background thread and keeps a copy of each
 * request it has routed. The constructor picks the plain or TLS server and installs a post-routing
 * handler that appends to a list under a mutex. start binds, listens on its own thread and waits
 * until the loop runs; stop ends it and joins. requests() and clearRequests() take the same lock
 * from the test's thread. unusedPort gets a port from the kernel and closes the socket again.
 */
#include "tests/support/net/HttpStub.h"

#include "tests/support/net/TestPki.h"

#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport::net {

HttpStub::HttpStub(bool tls)
    : m_tls(tls)
{
    if (tls) {
        const TestPki &pki = testPki();
        // The TLS server is built from the test PKI's certificate and key files; encodeName turns
        // each path into the local 8-bit form that httplib's C-string constructor takes.
        m_server = std::make_unique<httplib::SSLServer>(
            QFile::encodeName(pki.serverCertificate).constData(),
            QFile::encodeName(pki.serverKey).constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // After routing: by then the body and the uploaded files have been read.
    m_server->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        RecordedRequest record;
        record.method = QString::fromStdString(req.method);
        record.path = QString::fromStdString(req.path);
        record.target = QString::fromStdString(req.target);
        for (const auto &[name, value] : req.params)
            record.query.insert(QString::fromStdString(name), QString::fromStdString(value));
        for (const auto &[name, value] : req.headers)
            record.headers.insert(QString::fromStdString(name).toLower(),
                                  QString::fromStdString(value));
        record.body = QByteArray::fromStdString(req.body);
        for (const auto &[field, file] : req.files)
            record.files.append({QString::fromStdString(field),
                                 QString::fromStdString(file.filename),
                                 QString::fromStdString(file.content_type),
                                 QByteArray::fromStdString(file.content)});
        // The handler runs on the server's threads while the test reads with requests() or clears
        // the list on its own thread, so both sides take m_lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.append(record);
    });
}

HttpStub::~HttpStub()
{
    stop();
}

void HttpStub::start()
{
    // Binding apart from listening lets start know the port before it returns, so baseUrl() is
    // right as soon as start() is; a failed bind throws instead of leaving port 0.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("HttpStub: cannot bind a loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Without this wait a client that connects right after start() could race the listen loop
    // starting on the other thread.
    while (!m_server->is_running())
        std::this_thread::yield();
}

void HttpStub::stop()
{
    // The thread is joinable only after start() and before the first stop(), so stop() before
    // start(), or again from the destructor, does nothing.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString HttpStub::baseUrl() const
{
    // The TLS form names localhost while the plain one names the bare address; both reach the port
    // bound on 127.0.0.1.
    return (m_tls ? QStringLiteral("https://localhost:") : QStringLiteral("http://127.0.0.1:"))
           + QString::number(m_port);
}

QList<RecordedRequest> HttpStub::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void HttpStub::clearRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

int unusedPort()
{
    // Port 0 asks the kernel for any free loopback port, and getsockname reads back the one it
    // chose.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd); // bound but never listened: connections are refused
    return port;
}

} // namespace testsupport::net
