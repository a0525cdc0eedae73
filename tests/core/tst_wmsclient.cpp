/*
 * Tests for TWmsClient, the HTTP client for the warehouse API, run against a local HttpStub
 * server. WmsServer sends every GET, POST, PATCH and DELETE to one responder the test swaps in.
 * The stub records each request so its method, target, body, headers and uploaded files can be
 * checked. The fixture moves the current folder to a temporary one, because the client writes
 * wms.log there, and it saves and restores the process-wide CA bundle that the TLS test changes.
 * Together the tests fix the URL building and percent-encoding, the mapping from error replies to
 * exception classes and messages, time-outs, login, image upload and TLS verification.
 */
#include "lib/core/uWmsClient.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/SysErrors.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "tests/support/net/HttpStub.h"
#include "tests/support/net/TestPki.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

using testsupport::net::HttpStub;

// Lets googletest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using testsupport::net::RecordedRequest;

namespace {

// Defaults to a 200 JSON reply with an empty data object, which the operations that return nothing
// accept.
struct Reply
{
    int status = 200;
    std::string body = R"({"data":{}})";
    std::string contentType = "application/json";
};

// A warehouse server: every method and path answered by the test's responder.
class WmsServer
{
public:
    explicit WmsServer(bool tls = false)
        : m_stub(tls)
    {
        // The handler runs on the stub's server thread, so the responder is read under m_lock. If
        // no responder has been set, the default Reply is sent.
        auto handler = [this](const httplib::Request &req, httplib::Response &res) {
            Reply reply;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_responder)
                    reply = m_responder(QString::fromStdString(req.method),
                                        QString::fromStdString(req.path));
            }
            res.status = reply.status;
            // An empty body sets no content, so replies such as 204 go out with no body and no
            // content type.
            if (!reply.body.empty())
                res.set_content(reply.body, reply.contentType.c_str());
        };
        m_stub.server().Get(".*", handler);
        m_stub.server().Post(".*", handler);
        m_stub.server().Patch(".*", handler);
        m_stub.server().Delete(".*", handler);
        m_stub.start();
    }

    void respond(std::function<Reply(const QString &method, const QString &path)> responder)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_responder = std::move(responder);
    }
    // The reply is copied into the lambda, so later changes to the caller's Reply do not affect
    // the server.
    void respondAlways(Reply reply)
    {
        respond([reply](const QString &, const QString &) { return reply; });
    }

    HttpStub &stub() { return m_stub; }
    QList<RecordedRequest> requests() const { return m_stub.requests(); }

private:
    HttpStub m_stub;
    std::mutex m_lock;
    std::function<Reply(const QString &, const QString &)> m_responder;
};

// A null end point or key leaves that setting out entirely, which is how the construction test
// produces missing configuration. The default key is the value every header check expects.
std::shared_ptr<IConfiguration> Config(const QString &endPoint,
                                       const QString &apiKey = QStringLiteral("chave-123"))
{
    auto configuration = TConfiguration::Create();
    if (!endPoint.isNull())
        configuration->SetString(QStringLiteral("server.end_point"), endPoint);
    if (!apiKey.isNull())
        configuration->SetString(QStringLiteral("server.api_key"), apiKey);
    return configuration;
}

const char *ProductJson = R"({"id":"p1","createdAt":"2025-01-01T00:00:00Z",)"
                          R"("updatedAt":"2025-01-01T00:00:00Z","sku":"S1","name":"Prod"})";
const char *OrderJson = R"({"id":"o1","orderNumber":"10","createdAt":"2025-01-01T00:00:00Z",)"
                        R"("updatedAt":"2025-01-01T00:00:00Z","orderDate":"2025-01-01T00:00:00Z"})";

// Wraps an object in the data envelope the client reads its results from.
std::string Data(const char *json)
{
    return std::string(R"({"data":)") + json + "}";
}

QString ReadFile(const QString &path)
{
    // A missing file gives a null QString, so a check that the log contains some text fails
    // instead of throwing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

class WmsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client writes wms.log into the current folder.
        ASSERT_TRUE(m_folder.isValid());
        m_savedFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        // Saved because tests call net::SetCaBundle, which changes a process-wide setting;
        // TearDown puts it back for the tests that follow.
        m_savedCa = net::CaBundle();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_savedFolder);
        net::SetCaBundle(m_savedCa);
    }

    QString Log() const { return ReadFile(QDir(m_folder.path()).filePath("wms.log")); }
    QString FilePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

    QTemporaryDir m_folder;

private:
    QString m_savedFolder;
    QString m_savedCa;
};

// body is compared as text, so its key order and spacing must match what the client sends exactly.
struct RequestCase
{
    const char *name;
    std::function<void(IWmsClient &)> call;
    Reply reply;
    const char *method;
    const char *target;
    const char *body; // compact JSON, or "" for none
};

} // namespace

TEST_F(WmsClientTest, ConstructionNeedsEndPointAndKey)
{
    // The end point is checked before the key, and the failure is also written to wms.log in the
    // current folder.
    try {
        TWmsClient client(Config(QString()));
        ADD_FAILURE() << "missing end point accepted";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Informe um endereço web válido nas configurações do sistema e "
                                 "tente novamente"));
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("Erro: ApiEndPoint não informado")));

    try {
        TWmsClient client(Config(QStringLiteral("http://127.0.0.1:1"), QString()));
        ADD_FAILURE() << "missing API key accepted";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O token de acesso (api_key), não foi informado. Verifique e "
                                 "tente novamente"));
    }
}

TEST_F(WmsClientTest, EveryOperationSendsItsRequest)
{
    WmsServer server;
    TWmsClient client(Config(server.stub().baseUrl()));

    TWmsUpdateProductRequest update;
    update.name = QStringLiteral("Novo");
    const TWmsUpdateOrderRequest updateOrder{
        QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("V"), QStringLiteral("E"), {}};

    // Every target ends in "?" even with no query, so the client always adds the separator. JSON
    // bodies list keys alphabetically and include empty strings for fields left unset.
    const std::vector<RequestCase> cases = {
        {"CreateProduct",
         [](IWmsClient &c) {
             EXPECT_EQ(c.CreateProduct({QStringLiteral("S1"), QStringLiteral("Prod"), {}, {}}).id,
                       QStringLiteral("p1"));
         },
         {200, Data(ProductJson)},
         "POST",
         "/api/v1/products?",
         R"({"gtin14":"","name":"Prod","partNumber":"","sku":"S1"})"},
        {"UpdateProduct",
         [&](IWmsClient &c) { c.UpdateProduct(QStringLiteral("p1"), update); },
         {204, ""},
         "PATCH",
         "/api/v1/products/p1?",
         R"({"name":"Novo"})"},
        {"DeleteProduct",
         [](IWmsClient &c) { EXPECT_TRUE(c.DeleteProduct(QStringLiteral("p1"))); },
         {204, ""},
         "DELETE",
         "/api/v1/products/p1?",
         ""},
        {"GetProduct",
         [](IWmsClient &c) {
             EXPECT_EQ(c.GetProduct(QStringLiteral("p1")).sku, QStringLiteral("S1"));
         },
         {200, Data(ProductJson)},
         "GET",
         "/api/v1/products/p1?",
         ""},
        {"GetProducts",
         [](IWmsClient &c) { EXPECT_EQ(c.GetProducts().size(), 2); },
         {200, std::string(R"({"data":[)") + ProductJson + "," + ProductJson + "]}"},
         "GET",
         "/api/v1/products?",
         ""},
        {"FindProductBySku",
         [](IWmsClient &c) {
             EXPECT_EQ(c.FindProductBySku(QStringLiteral("S1")).id, QStringLiteral("p1"));
         },
         {200, std::string(R"({"data":[)") + ProductJson + "]}"},
         "GET",
         "/api/v1/products?sku=S1",
         ""},
        {"FindProductByPartNumber",
         [](IWmsClient &c) { c.FindProductByPartNumber(QStringLiteral("PN")); },
         {200, std::string(R"({"data":[)") + ProductJson + "]}"},
         "GET",
         "/api/v1/products?partNumber=PN",
         ""},
        {"FindProductByGtin14",
         [](IWmsClient &c) { c.FindProductByGtin14(QStringLiteral("0789")); },
         {200, std::string(R"({"data":[)") + ProductJson + "]}"},
         "GET",
         "/api/v1/products?gtin14=0789",
         ""},
        {"GetProductImage thumbnail",
         [](IWmsClient &c) {
             const QJsonObject data
                 = c.GetProductImage(QStringLiteral("p1"), 3, 100, QStringLiteral("jpg"), true);
             EXPECT_EQ(data.value("index").toInt(), 3);
         },
         {200, R"({"data":{"index":3,"data":"AAAA"}})"},
         "GET",
         "/api/v1/products/p1/images/3?format=jpg&width=100",
         ""},
        {"GetProductImage without width",
         [](IWmsClient &c) {
             c.GetProductImage(QStringLiteral("p1"), 1, 100, QStringLiteral("jpg"), false);
         },
         {200, R"({"data":{"index":1,"data":"AAAA"}})"},
         "GET",
         "/api/v1/products/p1/images/1?format=jpg",
         ""},
        {"CreateOrder",
         [](IWmsClient &c) {
             TWmsCreateOrderRequest order;
             order.orderNumber = QStringLiteral("10");
             order.orderDate = QDateTime(QDate(2025, 1, 5), QTime(8, 3, 4));
             EXPECT_EQ(c.CreateOrder(order), QStringLiteral("o9"));
         },
         {201, R"({"data":{"id":"o9"}})"},
         "POST",
         "/api/v1/orders?",
         R"({"customerExternalId":"","customerName":"","deliveryType":"","items":[],)"
         R"("orderDate":"2025-01-05 08:03:04","orderNumber":"10","sellerName":""})"},
        {"DeleteOrder",
         [](IWmsClient &c) { c.DeleteOrder(QStringLiteral("o1")); },
         {204, ""},
         "DELETE",
         "/api/v1/orders/o1?",
         ""},
        {"GetOrders",
         [](IWmsClient &c) { EXPECT_EQ(c.GetOrders().size(), 1); },
         {200, std::string(R"({"data":[)") + OrderJson + "]}"},
         "GET",
         "/api/v1/orders?",
         ""},
        {"GetOrder",
         [](IWmsClient &c) { c.GetOrder(QStringLiteral("o1")); },
         {200, Data(OrderJson)},
         "GET",
         "/api/v1/orders/o1?",
         ""},
        {"GetOrderByNumber",
         [](IWmsClient &c) {
             EXPECT_EQ(c.GetOrderByNumber(QStringLiteral("10")).orderNumber, QStringLiteral("10"));
         },
         {200, Data(OrderJson)},
         "GET",
         "/api/v1/orders/by-number/10?",
         ""},
        {"UpdateOrder",
         [&](IWmsClient &c) { c.UpdateOrder(QStringLiteral("o1"), updateOrder); },
         {200, ""},
         "PATCH",
         "/api/v1/orders/o1?",
         R"({"customerExternalId":"C","customerName":"N","deliveryType":"E",)"
         R"("itemsChanges":[],"sellerName":"V"})"},
        {"UpdateOrderByNumber",
         [&](IWmsClient &c) { c.UpdateOrderByNumber(QStringLiteral("10"), updateOrder); },
         {200, ""},
         "PATCH",
         "/api/v1/orders/by-number/10?",
         R"({"customerExternalId":"C","customerName":"N","deliveryType":"E",)"
         R"("itemsChanges":[],"sellerName":"V"})"},
        {"LockOrder",
         [](IWmsClient &c) { c.LockOrder(QStringLiteral("o1")); },
         {204, ""},
         "POST",
         "/api/v1/orders/o1/lock?",
         ""},
        {"LockOrderByNumber",
         [](IWmsClient &c) { c.LockOrderByNumber(QStringLiteral("10")); },
         {204, ""},
         "POST",
         "/api/v1/orders/by-number/10/lock?",
         ""},
        {"UnlockOrder",
         [](IWmsClient &c) { c.UnlockOrder(QStringLiteral("o1")); },
         {204, ""},
         "POST",
         "/api/v1/orders/o1/unlock?",
         ""},
        {"UnlockOrderByNumber",
         [](IWmsClient &c) { c.UnlockOrderByNumber(QStringLiteral("10")); },
         {204, ""},
         "POST",
         "/api/v1/orders/by-number/10/unlock?",
         ""},
        {"CancelOrder",
         [](IWmsClient &c) { c.CancelOrder(QStringLiteral("o1")); },
         {204, ""},
         "POST",
         "/api/v1/orders/o1/cancel?",
         ""},
        {"CancelOrderByNumber",
         [](IWmsClient &c) { c.CancelOrderByNumber(QStringLiteral("10")); },
         {204, ""},
         "POST",
         "/api/v1/orders/by-number/10/cancel?",
         ""},
        {"CreateOrderChecking",
         [](IWmsClient &c) {
             EXPECT_EQ(c.CreateOrderChecking({QStringLiteral("10"), QStringLiteral("FULL"), {}}).id,
                       QStringLiteral("c1"));
         },
         {201, R"({"data":{"id":"c1"}})"},
         "POST",
         "/api/v1/order-checkings?",
         R"({"items":[],"orderCheckingType":"FULL","orderNumber":"10"})"},
        {"RemoveOrder",
         [](IWmsClient &c) { EXPECT_TRUE(c.RemoveOrder(QStringLiteral("o1"))); },
         {204, ""},
         "DELETE",
         "/api/v1/orders/o1?",
         ""},
        {"GetOrderCheckings",
         [](IWmsClient &c) {
             // The filter text uses ";" between pairs, and each ";" becomes "&" in the query
             // string.
             EXPECT_TRUE(c.GetOrderCheckings(QStringLiteral("status=OPEN;page=2")).isEmpty());
         },
         {200, R"({"data":[]})"},
         "GET",
         "/api/v1/order-checkings?status=OPEN&page=2",
         ""},
        {"GetOrderChecking",
         [](IWmsClient &c) { c.GetOrderChecking(QStringLiteral("c1")); },
         {200,
          std::string(R"({"data":{"id":"c1","createdAt":"2025-01-01T00:00:00Z",)")
              + R"("updatedAt":"2025-01-01T00:00:00Z","order":)" + OrderJson + "}}"},
         "GET",
         "/api/v1/order-checkings/c1?",
         ""},
        {"StartOrderChecking",
         [](IWmsClient &c) { c.StartOrderChecking(QStringLiteral("c1")); },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/start?",
         ""},
        {"CancelOrderChecking",
         [](IWmsClient &c) { c.CancelOrderChecking(QStringLiteral("c1")); },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/cancel?",
         ""},
        {"RestartOrderChecking",
         [](IWmsClient &c) { c.RestartOrderChecking(QStringLiteral("c1")); },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/restart?",
         ""},
        {"RestartOrderCheckingItem",
         [](IWmsClient &c) {
             c.RestartOrderCheckingItem(QStringLiteral("c1"), QStringLiteral("i2"));
         },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/items/i2/restart?",
         ""},
        {"CheckOrderCheckingItem",
         [](IWmsClient &c) {
             // The quantity 1.5 is sent as "1,5", with a comma as the decimal separator, and the
             // comma is percent-encoded as %2C.
             c.CheckOrderCheckingItem(QStringLiteral("c1"), QStringLiteral("i2"), 1.5);
         },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/items/i2/check?checkedQuantity=1%2C5",
         ""},
        {"FinishOrderChecking",
         [](IWmsClient &c) { c.FinishOrderChecking(QStringLiteral("c1")); },
         {204, ""},
         "POST",
         "/api/v1/order-checkings/c1/finish?",
         ""},
        {"DeleteProductImage",
         [](IWmsClient &c) { c.DeleteProductImage(QStringLiteral("p1"), 4); },
         {204, ""},
         "DELETE",
         "/api/v1/products/p1/images/4?",
         ""},
        {"DeleteProductImages",
         [](IWmsClient &c) { c.DeleteProductImages(QStringLiteral("p1")); },
         {204, ""},
         "DELETE",
         "/api/v1/products/p1/images?",
         ""},
        {"RenameProductImage",
         [](IWmsClient &c) { c.RenameProductImage(QStringLiteral("p1"), 2, 5); },
         {200, ""},
         "GET",
         "/api/v1/products/p1/images/rename/2/5?",
         ""},
    };

    // Requests are cleared and a fresh reply is set before each call, so exactly one recorded
    // request belongs to that case. Every request carries the API key, a JSON content type and a
    // fixed user-agent header.
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.stub().clearRequests();
        server.respondAlways(c.reply);
        c.call(client);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1);
        const RecordedRequest &request = requests[0];
        EXPECT_EQ(request.method, QString::fromUtf8(c.method));
        EXPECT_EQ(request.target, QString::fromUtf8(c.target));
        EXPECT_EQ(QString::fromUtf8(request.body), QString::fromUtf8(c.body));
        EXPECT_EQ(request.headers.value("x-api-key"), QStringLiteral("chave-123"));
        EXPECT_EQ(request.headers.value("content-type"), QStringLiteral("application/json"));
        EXPECT_EQ(request.headers.value("user-agent"),
                  QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 "
                                 "Firefox/12.0"));
    }
}

TEST_F(WmsClientTest, EndPointsWithAndWithoutTrailingSlash)
{
    WmsServer server;
    server.respondAlways({200, R"({"data":[]})"});
    const QString base = server.stub().baseUrl();
    struct Case
    {
        QString endPoint;
        const char *target;
    } cases[] = {
        {base, "/api/v1/products?"},
        {base + u'/', "/api/v1/products?"},
        {base + QStringLiteral("//"), "//api/v1/products?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endPoint.toStdString());
        server.stub().clearRequests();
        TWmsClient client(Config(c.endPoint));
        client.GetProducts();
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].target, QString::fromUtf8(c.target));
    }
}

TEST_F(WmsClientTest, ValuesArePercentEncoded)
{
    WmsServer server;
    server.respond([](const QString &, const QString &path) {
        if (path.contains(QStringLiteral("order-checkings")))
            return Reply{200, R"({"data":[]})"};
        return Reply{200, std::string(R"({"data":[)") + ProductJson + "]}"};
    });
    TWmsClient client(Config(server.stub().baseUrl()));

    // The sku travels as a single query value even though it contains &, ;, = and a space. Path
    // ids are fully encoded, so "/" becomes %2F and "%" becomes %25.
    client.FindProductBySku(QStringLiteral("A&B;C=D ç"));
    client.DeleteProductImage(QStringLiteral("../x/%2"), 1);
    client.GetOrderCheckings(QStringLiteral("customer=Zé & Cia;status=OPEN"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].query.value("sku"), QStringLiteral("A&B;C=D ç"));
    EXPECT_EQ(requests[0].query.size(), 1);
    EXPECT_EQ(requests[1].target, QStringLiteral("/api/v1/products/..%2Fx%2F%252/images/1?"));
    // In the filter, "&" is not encoded inside a value, so the server splits the pair there and
    // reads customer back as "Zé ".
    EXPECT_EQ(requests[2].query.value("customer"), QStringLiteral("Zé "));
    EXPECT_EQ(requests[2].query.value("status"), QStringLiteral("OPEN"));

    // Dot steps stay names, and an empty id addresses nothing at all.
    server.stub().clearRequests();
    server.respondAlways({204, ""});
    client.DeleteProduct(QStringLiteral(".."));
    client.CancelOrder(QStringLiteral("."));
    ASSERT_EQ(server.requests().size(), 2);
    // Dots are encoded as %2E so "." and ".." are not treated as path steps and collapsed.
    EXPECT_EQ(server.requests()[0].target, QStringLiteral("/api/v1/products/%2E%2E?"));
    EXPECT_EQ(server.requests()[1].target, QStringLiteral("/api/v1/orders/%2E/cancel?"));

    server.stub().clearRequests();
    const std::function<void()> emptyIds[] = {
        [&] { client.DeleteProduct(QString()); },
        [&] { client.DeleteProductImages(QString()); },
        [&] { client.GetOrderByNumber(QString()); },
        [&] { client.RestartOrderCheckingItem(QStringLiteral("c1"), QString()); },
    };
    // An empty id raises EArgumentoInvalido before anything is sent, so the server sees no
    // requests afterwards.
    for (const auto &call : emptyIds) {
        try {
            call();
            ADD_FAILURE() << "empty id accepted";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Identificador não informado na requisição ao servidor WMS"));
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WmsClientTest, EmptyListsAndMissingProducts)
{
    WmsServer server;
    TWmsClient client(Config(server.stub().baseUrl()));

    server.respondAlways({200, R"({"data":[]})"});
    EXPECT_TRUE(client.GetProducts().isEmpty());
    EXPECT_TRUE(client.GetOrders().isEmpty());

    // An empty array, an empty data object and a reply with no data key all end in
    // ERecNotFoundError from FindProductBySku.
    for (const char *body : {R"({"data":[]})", R"({"data":{}})", R"({})"}) {
        SCOPED_TRACE(body);
        server.respondAlways({200, body});
        try {
            client.FindProductBySku(QStringLiteral("nada"));
            ADD_FAILURE() << "a product was found";
        } catch (const uAppCore::ERecNotFoundError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Produto não encontrado"));
        }
    }
}

TEST_F(WmsClientTest, ErrorRepliesBecomeErrors)
{
    WmsServer server;
    TWmsClient client(Config(server.stub().baseUrl()));
    const TWmsCreateProductRequest product{QStringLiteral("S"), {}, {}, {}};
    auto post = [&] {
        client.CreateProduct(product);
    };
    auto get = [&] {
        client.GetProduct(QStringLiteral("p1"));
    };
    auto patch = [&] {
        client.UpdateProduct(QStringLiteral("p1"), {});
    };
    auto del = [&] {
        client.DeleteProduct(QStringLiteral("p1"));
    };

    // Base means the exception is none of the four checked subclasses.
    enum Class { Base, InvalidOperation, InvalidArgument, Security, NotFound };
    struct Case
    {
        const char *name;
        std::function<void()> call;
        Reply reply;
        Class expectedClass;
        QString message;
    } cases[] = {
        {"POST 422 with details",
         post,
         {422, R"({"message":"X","detail":["A","B"]})"},
         InvalidOperation,
         QStringLiteral("X\r\nA\r\nB\r\n")},
        {"POST 400", post, {400, R"({"message":"campo"})"}, InvalidArgument, "campo"},
        {"POST 401", post, {401, R"({"message":"chave"})"}, Security, "chave"},
        {"POST 403", post, {403, R"({"message":"proibido"})"}, Security, "proibido"},
        {"POST 404 html",
         post,
         {404, "<html>nada</html>", "text/html"},
         NotFound,
         QStringLiteral("Ocorreu um erro executando a operação")},
        {"POST 500 detail text",
         post,
         {500, R"({"message":"M","detail":"D"})"},
         Base,
         QStringLiteral("M\r\nD")},
        {"GET 500 message only", get, {500, R"({"message":"falhou"})"}, Base, "falhou"},
        {"GET 500 detail text",
         get,
         {500, R"({"message":"M","detail":"D"})"},
         Base,
         QStringLiteral("M\r\nD\r\n")},
        {"GET 404 json", get, {404, R"({"message":"sem produto"})"}, Base, "sem produto"},
        {"GET 500 broken json",
         get,
         {500, R"({"message":)"},
         Base,
         QStringLiteral("Ocorreu um erro executando a operação")},
        {"GET 500 json with charset",
         get,
         {500, R"({"message":"M"})", "application/json; charset=utf-8"},
         Base,
         "M"},
        {"PATCH 500 without content",
         patch,
         {500, ""},
         Base,
         QStringLiteral("Ocorreu um erro executando a operação PATCH")},
        {"PATCH 500 detail text",
         patch,
         {500, R"({"message":"M","detail":"D"})"},
         Base,
         QStringLiteral("M\r\nD")},
        {"DELETE 500 detail text",
         del,
         {500, R"({"message":"M","detail":"D"})"},
         Base,
         QStringLiteral("M\r\nD\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.respondAlways(c.reply);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
            // Each flag is true only if the caught exception derives from that class. Comparing
            // all four flags confirms it is exactly the expected class and no other.
            const bool invalidOperation = dynamic_cast<const EInvalidOperation *>(&e);
            const bool invalidArgument = dynamic_cast<const EInvalidArgument *>(&e);
            const bool security = dynamic_cast<const uAppCore::ESecurityError *>(&e);
            const bool notFound = dynamic_cast<const uAppCore::ERecNotFoundError *>(&e);
            EXPECT_EQ(invalidOperation, c.expectedClass == InvalidOperation);
            EXPECT_EQ(invalidArgument, c.expectedClass == InvalidArgument);
            EXPECT_EQ(security, c.expectedClass == Security);
            EXPECT_EQ(notFound, c.expectedClass == NotFound);
        }
    }
    // The DELETE failure is also written to wms.log with the same message.
    EXPECT_TRUE(Log().contains(QStringLiteral("Erro ao executar DELETE: M\r\nD\r\n")));
}

TEST_F(WmsClientTest, SuccessfulRepliesWithoutTheExpectedJson)
{
    WmsServer server;
    TWmsClient client(Config(server.stub().baseUrl()));
    // A 200 reply that is empty, not JSON, has data that is not an object, or is a top-level array
    // all give the same error from GetProduct.
    for (const char *body : {"", "not json", R"({"data":"texto"})", R"([1,2])"}) {
        SCOPED_TRACE(body);
        server.respondAlways({200, body});
        try {
            client.GetProduct(QStringLiteral("p1"));
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("O servidor WMS não retornou os dados esperados"));
        }
    }
}

TEST_F(WmsClientTest, UnreachableServerAndTimeOut)
{
    {
        // Nothing listens on the unused port, so the connection is refused and the client reports
        // the server as down.
        TWmsClient client(
            Config(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::net::unusedPort())));
        try {
            client.GetProducts();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("O servidor WMS (Fotos, Separação e Conferência) está fora do ar"));
        }
    }
    {
        HttpStub silent;
        silent.server().Get(".*", [](const httplib::Request &, httplib::Response &res) {
            // The handler sleeps 2.5 s against a 1000 ms read timeout, so the client gives up
            // first and raises a Timeout network error.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            res.set_content("{}", "application/json");
        });
        silent.start();
        TWmsClientOptions options;
        options.readTimeoutMs = 1000;
        TWmsClient client(Config(silent.baseUrl()), options);
        try {
            client.GetProducts();
            ADD_FAILURE() << "no time-out";
        } catch (const net::ENetworkError &e) {
            EXPECT_EQ(e.kind(), net::ENetworkError::Timeout) << e.message().toStdString();
        }
    }
}

TEST_F(WmsClientTest, Login)
{
    WmsServer server;
    // The trailing slash on the end point is trimmed here too, and unlike the other operations the
    // login target has no "?".
    TWmsClient client(Config(server.stub().baseUrl() + u'/'));
    const TWmsLoginRequest credentials{QStringLiteral("ana"), QStringLiteral("segredo")};

    // A status of 500 still yields tokens, because Login reads the reply body without looking at
    // the status.
    server.respondAlways({500, R"({"data":{"token":"t1","refreshToken":"r1"}})"});
    const TWmsLoginResponse login = client.Login(credentials);
    EXPECT_EQ(login.token, QStringLiteral("t1")); // the status is not looked at
    EXPECT_EQ(login.refreshToken, QStringLiteral("r1"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, QStringLiteral("POST"));
    EXPECT_EQ(server.requests()[0].target, QStringLiteral("/api/v1/login"));
    EXPECT_EQ(QString::fromUtf8(server.requests()[0].body),
              QStringLiteral(R"({"login":"ana","password":"segredo"})"));

    struct Case
    {
        const char *body;
        QString message;
    } cases[] = {
        {"sem json", QStringLiteral("O servidor de atualizações não retornou os dados esperados")},
        {R"({"statusCode":401,"message":"Credenciais"})",
         QStringLiteral("Ocorreu um erro tentando realizar operação: \r\nCódigo: 401 "
                        "\r\nMensagem: Credenciais")},
        {R"({"statusCode":0,"data":[]})", QStringLiteral("A lista de objetos retornou vazio")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        server.respondAlways({200, c.body});
        try {
            client.Login(credentials);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("Realizando requisição POST em: ")
                               + server.stub().baseUrl() + QStringLiteral("/api/v1/login")));
}

TEST_F(WmsClientTest, UploadsTheFirstSevenExistingImages)
{
    WmsServer server;
    server.respondAlways({201, ""});
    TWmsClient client(Config(server.stub().baseUrl()));

    QStringList names;
    // Nine names are made, but the third file (index 2) is never created.
    for (int i = 0; i < 9; ++i) {
        const QString name = FilePath(QStringLiteral("foto%1.jpg").arg(i));
        if (i != 2) { // the third file is missing
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("JPEG") + QByteArray::number(i));
        }
        names << name;
    }
    client.UploadProductImages(QStringLiteral("p1"), names);

    const auto requests = server.requests();
    // Only positions 0 to 6 are considered, and the missing one is skipped. Images are numbered
    // position plus one, so 1, 2, 4, 5, 6 and 7 are sent, each with the content of file number
    // image minus one.
    ASSERT_EQ(requests.size(), 6); // positions 0..6 less the missing one
    const int expectedImages[] = {1, 2, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const RecordedRequest &request = requests[i];
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.target,
                  QStringLiteral("/api/v1/products/p1/images/%1?").arg(expectedImages[i]));
        // Each image goes as multipart form data with a single part in the "file" field, still
        // carrying the API key.
        EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data"));
        EXPECT_EQ(request.headers.value("x-api-key"), QStringLiteral("chave-123"));
        ASSERT_EQ(request.files.size(), 1);
        EXPECT_EQ(request.files[0].field, QStringLiteral("file"));
        EXPECT_EQ(request.files[0].content,
                  QByteArray("JPEG") + QByteArray::number(expectedImages[i] - 1));
    }

    server.stub().clearRequests();
    // A file that does not exist is skipped without any request.
    client.UploadProductImage(QStringLiteral("p1"), FilePath(QStringLiteral("nenhuma.jpg")), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    server.respondAlways({500, R"({"message":"M","detail":"D"})"});
    try {
        client.UploadProductImage(QStringLiteral("p1"), names[0], 1);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("M\r\nD\r\n"));
    }
}

TEST_F(WmsClientTest, RequestsAreTracedIntoTheLog)
{
    WmsServer server;
    server.respondAlways({200, R"({"data":[]})"});
    TWmsClient client(Config(server.stub().baseUrl()));
    client.GetProducts();
    client.LockOrder(QStringLiteral("o1"));
    const QString log = Log();
    // Each request is logged with its method and full URL. A POST line also has ", conteúdo: "
    // followed by its body, which is empty here.
    EXPECT_TRUE(log.contains(QStringLiteral("Realizando requisição GET em: ")
                             + server.stub().baseUrl() + QStringLiteral("/api/v1/products?")));
    EXPECT_TRUE(log.contains(QStringLiteral("Realizando requisição POST em: ")
                             + server.stub().baseUrl()
                             + QStringLiteral("/api/v1/orders/o1/lock?, conteúdo: ")));
}

TEST_F(WmsClientTest, TlsIsVerifiedAndCanBeSwitchedOff)
{
    WmsServer https(true);
    https.respondAlways({200, R"({"data":[]})"});

    // An empty CA bundle trusts nothing, so the stub's certificate fails with a Tls error.
    net::SetCaBundle(QString());
    {
        TWmsClient client(Config(https.stub().baseUrl()));
        try {
            client.GetProducts();
            ADD_FAILURE() << "untrusted certificate accepted";
        } catch (const net::ENetworkError &e) {
            EXPECT_EQ(e.kind(), net::ENetworkError::Tls) << e.message().toStdString();
        }
    }
    net::SetCaBundle(testsupport::net::testPki().caCertificate);
    {
        TWmsClient client(Config(https.stub().baseUrl()));
        EXPECT_TRUE(client.GetProducts().isEmpty());
    }

    // With TLS switched off the end point's scheme still decides: https
    // stays verified TLS, http stays plain.
    auto configuration = Config(https.stub().baseUrl());
    // With webserver.ssl.enabled set to False, an https end point still verifies: it works with
    // the test CA and fails once the bundle is cleared.
    configuration->SetString(QStringLiteral("webserver.ssl.enabled"), QStringLiteral("False"));
    {
        TWmsClient client(configuration);
        EXPECT_TRUE(client.GetProducts().isEmpty());
    }
    net::SetCaBundle(QString());
    {
        TWmsClient client(configuration);
        EXPECT_THROW(client.GetProducts(), net::ENetworkError);
    }
    net::SetCaBundle(testsupport::net::testPki().caCertificate);
    WmsServer http;
    http.respondAlways({200, R"({"data":[]})"});
    // Switching the end point to http gives a plain connection.
    configuration->SetString(QStringLiteral("server.end_point"), http.stub().baseUrl());
    TWmsClient plain(configuration);
    EXPECT_TRUE(plain.GetProducts().isEmpty());
}
