#pragma once

// A loopback HTTP or HTTPS server for tests. Routes are httplib handlers the
// test adds; every request that arrives is recorded before it is routed.
//
//     testsupport::net::HttpStub stub;                       // plain HTTP
//     stub.server().Get("/ws/01001000/json", [](auto &, auto &res) {
//         res.set_content(R"({"logradouro":"Praça da Sé"})", "application/json");
//     });
//     stub.start();
//     ... stub.baseUrl() ... stub.requests()[0].path ...

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>

namespace testsupport::net {

struct RecordedFile
{
    QString field;
    QString filename;
    QString contentType;
    QByteArray content;
};

struct RecordedRequest
{
    QString method;
    QString path;   // decoded, as routed
    QString target; // as sent, still percent-encoded, query included
    QMap<QString, QString> query;
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
    QList<RecordedFile> files;
};

class HttpStub
{
public:
    // With tls the server speaks HTTPS with the certificate of testPki().
    explicit HttpStub(bool tls = false);
    ~HttpStub();
    HttpStub(const HttpStub &) = delete;
    HttpStub &operator=(const HttpStub &) = delete;

    // Add routes before start().
    httplib::Server &server() { return *m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://localhost:<port>".
    QString baseUrl() const;

    QList<RecordedRequest> requests() const;
    void clearRequests();

private:
    bool m_tls;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    QList<RecordedRequest> m_requests;
};

// A loopback port on which nothing listens (for refused connections).
int unusedPort();

} // namespace testsupport::net
