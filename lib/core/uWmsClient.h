/*
 * Declares the operations the rest of the program uses to talk to the warehouse server, and one
 * implementation of them, TWmsClient. IWmsClient is a pure interface, and its calls take and
 * return the records of uWmsMapper.h. TWmsClient holds the base URL, the configuration, an HTTP
 * client it owns, transport options and a logger. Its private side splits the work into URL
 * building, request creation and sending, plus a small helper for each HTTP verb and an Execute
 * that takes a Kind. ReplyObject, DataObject and DataArray read JSON from a reply held as text,
 * the same type Get and Post return.
 */
#pragma once

// Client of the warehouse-management (WMS) server's JSON REST interface:
// products and their images, orders and order checkings. The end point and
// API key come from the configuration; every request is traced into "wms.log"
// in the current folder.

#include "lib/core/uWmsMapper.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

// Forward declarations keep the HTTP and logging headers out of every file that includes this one.
// Members below only point to these types, and HttpRequest and HttpResponse appear by value only
// in declarations, which do not need the full types.
class IConfiguration;
class ILogger;
namespace net {
class HttpClient;
struct HttpRequest;
struct HttpResponse;
} // namespace net

// Every member is pure virtual, so code written against IWmsClient accepts TWmsClient or any other
// implementation without change.
class IWmsClient
{
public:
    // Virtual so that deleting a TWmsClient through an IWmsClient pointer, or a smart pointer to
    // one, runs the derived destructor and releases its members.
    virtual ~IWmsClient() = default;

    virtual TWmsLoginResponse Login(const TWmsLoginRequest &request) = 0;
    virtual TWmsCreateProductResponse CreateProduct(const TWmsCreateProductRequest &request) = 0;
    virtual void UpdateProduct(const QString &id, const TWmsUpdateProductRequest &request) = 0;
    virtual bool DeleteProduct(const QString &id) = 0;
    virtual TWmsProduct GetProduct(const QString &id) = 0;
    virtual TWmsProducts GetProducts() = 0;
    // The first product found; core ERecNotFoundError "Produto não encontrado" when none is.
    virtual TWmsProduct FindProductBySku(const QString &sku) = 0;
    virtual TWmsProduct FindProductByPartNumber(const QString &partNumber) = 0;
    virtual TWmsProduct FindProductByGtin14(const QString &gtin14) = 0;
    // The reply's "data" object: {"index": n, "data": "<base64 picture>"}.
    virtual QJsonObject
    GetProductImage(const QString &id, int index, int width, const QString &format, bool withWidth)
        = 0;
    // The new order's id.
    virtual QString CreateOrder(const TWmsCreateOrderRequest &request) = 0;
    virtual bool DeleteOrder(const QString &id) = 0;
    virtual TWmsGetOrdersResponse GetOrders() = 0;
    virtual TWmsOrder GetOrder(const QString &id) = 0;
    // From here through CancelOrderByNumber, each order operation comes in two forms: one
    // addressing the order by id and one by its order number.
    virtual TWmsOrder GetOrderByNumber(const QString &number) = 0;
    virtual void UpdateOrder(const QString &id, const TWmsUpdateOrderRequest &request) = 0;
    virtual void UpdateOrderByNumber(const QString &number, const TWmsUpdateOrderRequest &request)
        = 0;
    virtual void LockOrder(const QString &id) = 0;
    virtual void LockOrderByNumber(const QString &number) = 0;
    virtual void UnlockOrder(const QString &id) = 0;
    virtual void UnlockOrderByNumber(const QString &number) = 0;
    virtual void CancelOrder(const QString &id) = 0;
    virtual void CancelOrderByNumber(const QString &number) = 0;
    virtual TWmsCreateOrderCheckingResponse
    CreateOrderChecking(const TWmsCreateOrderCheckingRequest &request)
        = 0;
    virtual bool RemoveOrder(const QString &id) = 0;
    // query: "name=value" pairs separated by "&" or ";".
    virtual TWmsGetOrdersCheckingsResponse GetOrderCheckings(const QString &query) = 0;
    virtual TWmsOrderChecking GetOrderChecking(const QString &id) = 0;
    virtual void StartOrderChecking(const QString &id) = 0;
    virtual void CancelOrderChecking(const QString &id) = 0;
    virtual void RestartOrderChecking(const QString &id) = 0;
    virtual void RestartOrderCheckingItem(const QString &id, const QString &itemId) = 0;
    // quantity is a double, matching the fractional quantity and checkedQuantity of
    // TWmsOrderCheckingItem.
    virtual void CheckOrderCheckingItem(const QString &id, const QString &itemId, double quantity)
        = 0;
    virtual void FinishOrderChecking(const QString &id) = 0;
    // Uploads the files among the first seven names that exist, as images 1 to 7.
    virtual void UploadProductImages(const QString &id, const QStringList &fileNames) = 0;
    virtual void UploadProductImage(const QString &id, const QString &fileName, int index) = 0;
    virtual bool DeleteProductImage(const QString &id, int index) = 0;
    virtual bool DeleteProductImages(const QString &id) = 0;
    virtual void RenameProductImage(const QString &id, int from, int to) = 0;
};

// Transport limits. The server is expected to answer; only the connection
// has a time limit unless a read time-out is given.
struct TWmsClientOptions
{
    // Milliseconds. The default allows three seconds to establish a connection.
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 0;
};

// final, so no class can derive from it and its overrides cannot be replaced further down.
class TWmsClient final : public IWmsClient
{
public:
    // Keys: "server.end_point" and "server.api_key" (both required; a missing
    // one raises the core EValidationError). The end point's scheme decides
    // the transport (https: verified TLS; http: plain), also when
    // "webserver.ssl.enabled" is false.
    explicit TWmsClient(const std::shared_ptr<IConfiguration> &configuration,
                        const TWmsClientOptions &options = {});
    // Declared here and defined out of line because m_http is a unique_ptr to the forward-declared
    // net::HttpClient. The destructor must be compiled where that type is complete, or deleting it
    // would not compile.
    ~TWmsClient() override;

    TWmsLoginResponse Login(const TWmsLoginRequest &request) override;
    TWmsCreateProductResponse CreateProduct(const TWmsCreateProductRequest &request) override;
    void UpdateProduct(const QString &id, const TWmsUpdateProductRequest &request) override;
    bool DeleteProduct(const QString &id) override;
    TWmsProduct GetProduct(const QString &id) override;
    TWmsProducts GetProducts() override;
    TWmsProduct FindProductBySku(const QString &sku) override;
    TWmsProduct FindProductByPartNumber(const QString &partNumber) override;
    TWmsProduct FindProductByGtin14(const QString &gtin14) override;
    QJsonObject GetProductImage(
        const QString &id, int index, int width, const QString &format, bool withWidth) override;
    QString CreateOrder(const TWmsCreateOrderRequest &request) override;
    bool DeleteOrder(const QString &id) override;
    TWmsGetOrdersResponse GetOrders() override;
    TWmsOrder GetOrder(const QString &id) override;
    TWmsOrder GetOrderByNumber(const QString &number) override;
    void UpdateOrder(const QString &id, const TWmsUpdateOrderRequest &request) override;
    void UpdateOrderByNumber(const QString &number, const TWmsUpdateOrderRequest &request) override;
    void LockOrder(const QString &id) override;
    void LockOrderByNumber(const QString &number) override;
    void UnlockOrder(const QString &id) override;
    void UnlockOrderByNumber(const QString &number) override;
    void CancelOrder(const QString &id) override;
    void CancelOrderByNumber(const QString &number) override;
    TWmsCreateOrderCheckingResponse
    CreateOrderChecking(const TWmsCreateOrderCheckingRequest &request) override;
    bool RemoveOrder(const QString &id) override;
    TWmsGetOrdersCheckingsResponse GetOrderCheckings(const QString &query) override;
    TWmsOrderChecking GetOrderChecking(const QString &id) override;
    void StartOrderChecking(const QString &id) override;
    void CancelOrderChecking(const QString &id) override;
    void RestartOrderChecking(const QString &id) override;
    void RestartOrderCheckingItem(const QString &id, const QString &itemId) override;
    void CheckOrderCheckingItem(const QString &id, const QString &itemId, double quantity) override;
    void FinishOrderChecking(const QString &id) override;
    void UploadProductImages(const QString &id, const QStringList &fileNames) override;
    void UploadProductImage(const QString &id, const QString &fileName, int index) override;
    bool DeleteProductImage(const QString &id, int index) override;
    bool DeleteProductImages(const QString &id) override;
    void RenameProductImage(const QString &id, int from, int to) override;

    // Returns a copy of m_baseUrl, so callers can read the base URL but cannot change the client's
    // own value through it.
    QString BaseUrl() const { return m_baseUrl; }

private:
    // The kinds Execute can send: the four HTTP verbs and Multipart. Because Execute's body and
    // fileName default to empty, a Get or Delete call needs only a kind and a URL.
    enum class Kind { Get, Post, Patch, Delete, Multipart };

    QString Url(const QString &path, const QString &encodedQuery = QString()) const;
    net::HttpRequest NewRequest(const QByteArray &method, const QString &url) const;
    net::HttpResponse Send(const net::HttpRequest &request);
    // A single entry point taking the kind, the full URL from Url, and either a serialised body or
    // a file name. It returns text, the form the reply readers below take.
    QString Execute(Kind kind,
                    const QString &url,
                    const QByteArray &body = QByteArray(),
                    const QString &fileName = QString());
    QString Get(const QString &url);
    QString Post(const QString &url, const QJsonObject &body);
    QString PostEmpty(const QString &url);
    void Patch(const QString &url, const QJsonObject &body);
    bool Delete(const QString &url);
    void PostFile(const QString &url, const QString &fileName);

    QJsonObject ReplyObject(const QString &reply) const;
    QJsonObject DataObject(const QString &reply) const;
    QJsonArray DataArray(const QString &reply) const;
    // Takes a query already in URL form. By contrast, the public FindProductBySku,
    // FindProductByPartNumber and FindProductByGtin14 each take one plain value.
    TWmsProduct FindProduct(const QString &encodedQuery);

    QString m_baseUrl;
    // The configuration and logger are shared pointers that other owners may also hold, while
    // m_http is owned by this client alone and dies with it.
    std::shared_ptr<IConfiguration> m_configuration;
    std::unique_ptr<net::HttpClient> m_http;
    // A copy of the options given at construction, so later changes to the caller's struct do not
    // reach this client.
    TWmsClientOptions m_options;
    std::shared_ptr<ILogger> m_logger;
};
