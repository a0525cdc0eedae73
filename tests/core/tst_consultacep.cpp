/*
 * Tests for ConsultarCEP, the postal-code look-up, against a local HTTP stub. The fixture saves
 * the service settings and the CA bundle in SetUp, forces the connection probe to report online,
 * and restores all three in TearDown. UseStub points the service at a stub, and Reply registers a
 * handler that answers every /ws/<code>/json path with a fixed body. ConsultarCEP returns an
 * address or nullptr when the reply holds none, and lets HTTP errors, transport failures,
 * time-outs and TLS failures reach the caller as exceptions.
 */
#include "lib/core/uConsultaCEP.h"

#include "lib/core/CurlHttp.h"
#include "tests/support/net/HttpStub.h"
#include "tests/support/net/TestPki.h"

#include <gtest/gtest.h>

#include <thread>

using testsupport::net::HttpStub;

namespace {

// Points the look-up at a stub for one test and puts the default back after.
class ConsultaCepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = CepServico();
        m_savedCa = net::CaBundle();
        // The stubs are on loopback: the look-up must not depend on this
        // machine's own network.
        net::SetConnectionProbe([] { return true; });
    }
    void TearDown() override
    {
        net::SetConnectionProbe(nullptr);
        SetCepServico(m_saved);
        net::SetCaBundle(m_savedCa);
    }

    // The read time-out defaults to 30000 ms; only the time-out test passes a shorter one.
    void UseStub(const HttpStub &stub, int readTimeoutMs = 30000)
    {
        TCepServico servico;
        servico.baseUrl = stub.baseUrl();
        servico.readTimeoutMs = readTimeoutMs;
        SetCepServico(servico);
    }

    static void Reply(HttpStub &stub,
                      const std::string &body,
                      int status = 200,
                      const char *contentType = "application/json; charset=utf-8")
    {
        // The handler captures by value because it runs on the stub's server thread after Reply
        // has returned; the pattern matches any code in the path.
        stub.server().Get(R"(/ws/.*/json)", [=](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(body, contentType);
        });
    }

private:
    // Service settings and CA bundle as they were before the test, put back in TearDown.
    TCepServico m_saved;
    QString m_savedCa;
};

} // namespace

TEST_F(ConsultaCepTest, KnownCodeFillsTheAddress)
{
    HttpStub stub;
    Reply(stub,
          R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar",)"
          R"("bairro":"Sé","localidade":"São Paulo","uf":"SP","ibge":"3550308"})");
    stub.start();
    UseStub(stub);

    for (const QString &cep : {QStringLiteral("01001000"), QStringLiteral("01001-000")}) {
        SCOPED_TRACE(cep.toStdString());
        const auto info = ConsultarCEP(cep);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCEP(), cep); // as asked, not as the service writes it
        EXPECT_EQ(info->GetLogradouro(), QStringLiteral("Praça da Sé"));
        EXPECT_EQ(info->GetComplemento(), QStringLiteral("lado ímpar"));
        EXPECT_EQ(info->GetBairro(), QStringLiteral("Sé"));
        EXPECT_EQ(info->GetLocalidade(), QStringLiteral("São Paulo"));
        EXPECT_EQ(info->GetUF(), QStringLiteral("SP"));
        EXPECT_EQ(info->GetIBGE(), QStringLiteral("3550308"));
    }

    // Two look-ups make two requests, so answers are not cached; the path carries the code as
    // passed, without the dash.
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QStringLiteral("GET"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/ws/01001000/json"));
    EXPECT_EQ(requests[0].headers.value("user-agent"),
              QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(requests[0].headers.value("accept"),
              QStringLiteral("application/vnd.discogs.v2.plaintext+json"));
}

TEST_F(ConsultaCepTest, RepliesThatGiveNoAddress)
{
    struct Case
    {
        const char *name;
        std::string body;
        int status;
    } cases[] = {
        {"erro true", R"({"erro": true})", 200},
        {"erro as text", R"({"erro": "true"})", 200},
        {"not json", "<html>manutenção</html>", 200},
        {"broken json", R"({"logradouro": "Rua)", 200},
        {"json but no object", R"(["a"])", 200},
        {"no content", "", 204},
    };
    // Each case gets its own stub. An "erro" flag given as a boolean or as text, a body that is
    // not JSON, truncated JSON, a JSON array and an empty 204 reply all give nullptr without
    // throwing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpStub stub;
        Reply(stub, c.body, c.status);
        stub.start();
        UseStub(stub);
        EXPECT_EQ(ConsultarCEP(QStringLiteral("99999999")), nullptr);
    }
}

// With the probe reporting offline the look-up returns nullptr before any request reaches the
// stub.
TEST_F(ConsultaCepTest, OfflineGivesNoAddressWithoutAsking)
{
    HttpStub stub;
    Reply(stub, R"({"logradouro":"Rua A"})");
    stub.start();
    UseStub(stub);
    net::SetConnectionProbe([] { return false; });
    EXPECT_EQ(ConsultarCEP(QStringLiteral("12345678")), nullptr);
    EXPECT_TRUE(stub.requests().isEmpty());
}

// An empty string, a null and an absent member all give an empty text.
TEST_F(ConsultaCepTest, EmptyMembersGiveEmptyTexts)
{
    HttpStub stub;
    Reply(stub, R"({"logradouro":"Rua A","complemento":"","bairro":null})");
    stub.start();
    UseStub(stub);
    const auto info = ConsultarCEP(QStringLiteral("12345678"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetComplemento(), QString());
    EXPECT_EQ(info->GetBairro(), QString());
    EXPECT_EQ(info->GetUF(), QString());
}

// The code is percent-encoded as one path segment: '/', '?', '=' and '#' are escaped, and a bare
// ".." becomes "%2E%2E" so that it cannot act as a dot segment, while ".." inside a longer segment
// stays plain.
TEST_F(ConsultaCepTest, TheCodeIsPercentEncodedIntoThePath)
{
    HttpStub stub;
    Reply(stub, R"({"erro": true})");
    stub.start();
    UseStub(stub);
    ConsultarCEP(QStringLiteral("../admin?x=1#y"));
    ConsultarCEP(QStringLiteral(".."));
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].target, QStringLiteral("/ws/..%2Fadmin%3Fx%3D1%23y/json"));
    EXPECT_EQ(requests[1].target, QStringLiteral("/ws/%2E%2E/json"));
}

// A 404 reply throws EHttpProtocolError carrying the status and the status line, whereas a port
// with nothing listening throws ENetworkError flagged as a connection failure.
TEST_F(ConsultaCepTest, ErrorStatusesAndTransportFailuresReachTheCaller)
{
    {
        HttpStub stub;
        Reply(stub, "not found", 404, "text/plain");
        stub.start();
        UseStub(stub);
        try {
            ConsultarCEP(QStringLiteral("00000000"));
            ADD_FAILURE() << "404 gave no error";
        } catch (const net::EHttpProtocolError &e) {
            EXPECT_EQ(e.status(), 404);
            EXPECT_EQ(e.message(), QStringLiteral("HTTP/1.1 404 Not Found"));
        }
    }
    {
        TCepServico servico;
        servico.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::net::unusedPort());
        SetCepServico(servico);
        try {
            ConsultarCEP(QStringLiteral("00000000"));
            ADD_FAILURE() << "refused connection gave no error";
        } catch (const net::ENetworkError &e) {
            EXPECT_TRUE(e.isConnectionFailure()) << e.message().toStdString();
        }
    }
}

// The handler waits 2500 ms against a 1000 ms read time-out, so the look-up must fail with the
// Timeout kind.
TEST_F(ConsultaCepTest, SilentServerTimesOut)
{
    HttpStub stub;
    stub.server().Get(R"(/ws/.*/json)", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("{}", "application/json");
    });
    stub.start();
    UseStub(stub, 1000);
    try {
        ConsultarCEP(QStringLiteral("01001000"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::ENetworkError &e) {
        EXPECT_EQ(e.kind(), net::ENetworkError::Timeout) << e.message().toStdString();
    }
}

// As the Tls error kinds below show, the stub built with true serves TLS; verification depends on
// the configured CA bundle.
TEST_F(ConsultaCepTest, TlsPeerIsVerified)
{
    HttpStub stub(true);
    Reply(stub, R"({"uf":"RJ"})");
    stub.start();
    UseStub(stub);

    // A server certificate that nothing trusts is refused...
    net::SetCaBundle(QString());
    try {
        ConsultarCEP(QStringLiteral("20000000"));
        ADD_FAILURE() << "untrusted certificate accepted";
    } catch (const net::ENetworkError &e) {
        EXPECT_EQ(e.kind(), net::ENetworkError::Tls) << e.message().toStdString();
    }
    EXPECT_TRUE(stub.requests().isEmpty());

    // A configured bundle that is not there is named in the error.
    const QString missing = QStringLiteral("/nao-existe/ca-mdfe.pem");
    net::SetCaBundle(missing);
    try {
        ConsultarCEP(QStringLiteral("20000000"));
        ADD_FAILURE() << "missing CA bundle accepted";
    } catch (const net::ENetworkError &e) {
        EXPECT_EQ(e.kind(), net::ENetworkError::Tls);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Arquivo de certificados confiáveis não encontrado: ") + missing);
    }

    // ...and accepted once its CA is the configured bundle.
    net::SetCaBundle(testsupport::net::testPki().caCertificate);
    const auto info = ConsultarCEP(QStringLiteral("20000000"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUF(), QStringLiteral("RJ"));
}
