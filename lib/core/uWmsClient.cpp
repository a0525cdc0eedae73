/*
 * Turns each WMS operation (login, products and their images, orders, order checkings) into an
 * HTTP request against the configured end point and maps the JSON reply through TMapper. The
 * constructor copies the configuration, requires an end point and an api_key, and builds its own
 * logger and HTTP client. After that, each operation builds its address with Url and goes through
 * Get, Post, PostEmpty, Patch, Delete or PostFile into Execute, which logs, sends through Send and
 * turns any non-2xx reply into an exception. ReplyObject, DataObject and DataArray unpack the
 * replies. Login alone bypasses Execute and Send.
 */
#include "lib/core/uWmsClient.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/Formatting.h"
#include "lib/core/SysErrors.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uLoggerImpl.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Raised by Send in place of the network error when the connection itself fails, so callers see
// one fixed text for an unreachable server.
const QString ForaDoAr
    = QStringLiteral("O servidor WMS (Fotos, Separação e Conferência) está fora do ar");
const QString ErroOperacao = QStringLiteral("Ocorreu um erro executando a operação");
const QString EnderecoInvalido = QStringLiteral(
    "Informe um endereço web válido nas configurações do sistema e tente novamente");
const QString RespostaInvalida = QStringLiteral("O servidor WMS não retornou os dados esperados");
// Set on every request built by NewRequest, multipart uploads included, since those replace only
// the headers.
const QByteArray UserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 "
                             "Firefox/12.0";

QString WithoutTrailingSlash(QString url)
{
    if (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// Each name and value of a query percent-encoded; pairs joined by "&".
QString EncodeQuery(const QString &query)
{
    // ";" is treated like "&", and empty pieces such as those in "a=1;;b=2" are dropped. Only the
    // first "=" splits a piece, so "k=a=b" sends "a=b" as the encoded value. A piece with no "="
    // is encoded whole and sent as a bare name.
    QStringList pairs;
    const QStringList pieces = QString(query).replace(u';', u'&').split(u'&', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            pairs << net::PercentEncode(piece);
        else
            pairs << net::PercentEncode(piece.left(equals)) + u'='
                         + net::PercentEncode(piece.mid(equals + 1));
    }
    return pairs.join(u'&');
}

// A value that names one path segment. An empty one would address another
// resource (DELETE "products/" in place of one product), so it is refused.
QString Segment(const QString &value)
{
    // Every identifier placed in a path goes through here, so an empty id fails before any request
    // is sent.
    if (value.isEmpty())
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Identificador não informado na requisição ao servidor WMS"));
    return net::PercentEncode(value);
}

// The error text of an error reply: the generic text unless the reply is JSON
// with a "message", to which the details are added.
QString ErrorText(const net::HttpResponse &response, bool patch, bool detailLineEnds)
{
    // Any body that is not declared as application/json, or is not a JSON object, yields only the
    // generic text; PATCH adds " PATCH" to it.
    const QString generic = patch ? ErroOperacao + QStringLiteral(" PATCH") : ErroOperacao;
    if (response.body.isEmpty() || response.mediaType() != "application/json")
        return generic;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return generic;
    const QJsonObject json = document.object();
    // A missing "message" gives an empty text, so the result may start with the line break added
    // for the details.
    QString text = json.value(QStringLiteral("message")).toVariant().toString();
    const QJsonValue detail = json.value(QStringLiteral("detail"));
    // Each array item is followed by CRLF, the last one included. For a string detail, message
    // "Falhou" with detail "x" gives "Falhou\r\nx" for PATCH or POST and "Falhou\r\nx\r\n" for
    // GET, DELETE and uploads.
    if (detail.isArray()) {
        text += QStringLiteral("\r\n");
        for (const QJsonValue &item : detail.toArray())
            text += item.toVariant().toString() + QStringLiteral("\r\n");
    } else if (detail.isString()) {
        text += QStringLiteral("\r\n") + detail.toString();
        if (detailLineEnds)
            text += QStringLiteral("\r\n");
    }
    return text;
}

// Used only for POST replies (PostEmpty included); other methods raise a plain Exception whatever
// the status.
[[noreturn]] void ThrowPostError(int status, const QString &text)
{
    switch (status) {
    case 422:
        throw EInvalidOperation(text);
    case 400:
        throw EInvalidArgument(text);
    case 401:
    case 403:
        throw uAppCore::ESecurityError(text);
    case 404:
        throw uAppCore::ERecNotFoundError(text);
    default:
        throw Exception(text);
    }
}

} // namespace

// A null configuration leaves the copy empty, so the end point check below raises.
TWmsClient::TWmsClient(const std::shared_ptr<IConfiguration> &configuration,
                       const TWmsClientOptions &options)
    : m_configuration(TConfiguration::Create())
    , m_options(options)
{
    // The logger is created before the checks so that a missing end point can be logged before the
    // exception.
    auto logConfiguration = TConfiguration::Create();
    logConfiguration->SetString(QStringLiteral("appender.FileAppender.FileName"),
                                QStringLiteral("wms.log"));
    logConfiguration->SetString(QStringLiteral("level"), QStringLiteral("ALL"));
    m_logger = TLogger::Create(logConfiguration);

    if (configuration)
        m_configuration->AssignText(*configuration);

    const QString endPoint
        = m_configuration->GetStringDef(QStringLiteral("server.end_point"), QString()).trimmed();
    if (endPoint.isEmpty()) {
        m_logger->Debug(QStringLiteral("Erro: ApiEndPoint não informado"));
        throw uAppCore::EValidationError(EnderecoInvalido);
    }
    // Only emptiness is checked here; the key itself is read again for each request in NewRequest.
    if (m_configuration->GetStringDef(QStringLiteral("server.api_key"), QString()).isEmpty())
        throw uAppCore::EValidationError(QStringLiteral(
            "O token de acesso (api_key), não foi informado. Verifique e tente novamente"));

    m_baseUrl = WithoutTrailingSlash(endPoint);
    // "webserver.ssl.enabled" chose whether a TLS handler was attached; here
    // the end point's scheme decides (https is always verified TLS, http
    // plain), whatever the key says, so switching it off never turns an
    // https end point into a refused one or into plain text to a TLS port.
    m_http = std::make_unique<net::HttpClient>();
}

TWmsClient::~TWmsClient() = default;

// The "?" is always added, so an empty query gives an address ending in "?", e.g.
// "base/api/v1/products?". The path and query are expected to be encoded already.
QString TWmsClient::Url(const QString &path, const QString &encodedQuery) const
{
    return m_baseUrl + u'/' + path + u'?' + encodedQuery;
}

net::HttpRequest TWmsClient::NewRequest(const QByteArray &method, const QString &url) const
{
    net::HttpRequest request;
    request.method = method;
    request.url = url;
    request.userAgent = UserAgent;
    request.connectTimeoutMs = m_options.connectTimeoutMs;
    request.readTimeoutMs = m_options.readTimeoutMs;
    // The header list is replaced as a whole. JSON content type is declared even for GET and
    // DELETE, which carry no body.
    request.headers = {
        {"Content-Type", "application/json"},
        {"x-api-key", m_configuration->GetString(QStringLiteral("server.api_key")).toUtf8()},
    };
    return request;
}

// Only connection failures are translated; any other network error passes through unchanged.
net::HttpResponse TWmsClient::Send(const net::HttpRequest &request)
{
    try {
        return m_http->Perform(request);
    } catch (const net::ENetworkError &e) {
        if (e.isConnectionFailure())
            throw Exception(ForaDoAr);
        throw;
    }
}

QString
TWmsClient::Execute(Kind kind, const QString &url, const QByteArray &body, const QString &fileName)
{
    // An upload is sent as POST but keeps its own kind, so its errors skip ThrowPostError and the
    // POST status mapping.
    QByteArray method;
    switch (kind) {
    case Kind::Get:
        method = "GET";
        m_logger->Debug(QStringLiteral("Realizando requisição GET em: %s"), {url});
        break;
    case Kind::Post:
        method = "POST";
        m_logger->Debug(QStringLiteral("Realizando requisição POST em: %s, conteúdo: %s"),
                        {url, QString::fromUtf8(body)});
        break;
    case Kind::Patch:
        method = "PATCH";
        m_logger->Debug(QStringLiteral("Realizando requisição PATCH em: %s, conteúdo: %s"),
                        {url, QString::fromUtf8(body)});
        break;
    case Kind::Delete:
        method = "DELETE";
        m_logger->Debug(QStringLiteral("Realizando requisição DELETE em: %s"), {url});
        break;
    case Kind::Multipart:
        method = "POST";
        m_logger->Debug(
            QStringLiteral("Realizando requisição Post em: %s, conteúdo: multipart/form-data"),
            {url});
        break;
    }

    net::HttpRequest request = NewRequest(method, url);
    // A body is attached only for POST and PATCH. PostEmpty passes an empty array, so its POST
    // carries no content.
    if (kind == Kind::Post || kind == Kind::Patch)
        request.body = body;
    if (kind == Kind::Multipart) {
        // Only the key: the multipart body brings its own content type.
        request.headers = {
            {"x-api-key", m_configuration->GetString(QStringLiteral("server.api_key")).toUtf8()}};
        request.file = net::HttpFilePart{"file", fileName};
    }
    const net::HttpResponse response = Send(request);

    // Any 2xx reply is returned as UTF-8 text. A 204 gives the empty text, which ReplyObject would
    // refuse.
    if (response.status >= 200 && response.status <= 299)
        return QString::fromUtf8(response.body);

    // Selects the trailing CRLF after a string "detail" in ErrorText.
    const bool lineEnds = kind == Kind::Get || kind == Kind::Delete || kind == Kind::Multipart;
    const QString text = ErrorText(response, kind == Kind::Patch, lineEnds);
    if (kind == Kind::Post)
        ThrowPostError(response.status, text);
    throw Exception(text);
}

QString TWmsClient::Get(const QString &url)
{
    return Execute(Kind::Get, url);
}

QString TWmsClient::Post(const QString &url, const QJsonObject &body)
{
    return Execute(Kind::Post, url, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString TWmsClient::PostEmpty(const QString &url)
{
    return Execute(Kind::Post, url);
}

void TWmsClient::Patch(const QString &url, const QJsonObject &body)
{
    Execute(Kind::Patch, url, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Success returns true. A failure is logged and rethrown, so false is never returned.
bool TWmsClient::Delete(const QString &url)
{
    try {
        Execute(Kind::Delete, url);
        return true;
    } catch (const Exception &e) {
        m_logger->Debug(QStringLiteral("Erro ao executar DELETE: %s"), {e.message()});
        throw;
    }
}

void TWmsClient::PostFile(const QString &url, const QString &fileName)
{
    Execute(Kind::Multipart, url, QByteArray(), fileName);
}

// Text that is not a JSON object, such as an empty reply, raises RespostaInvalida.
QJsonObject TWmsClient::ReplyObject(const QString &reply) const
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    if (!document.isObject())
        throw Exception(RespostaInvalida);
    return document.object();
}

QJsonObject TWmsClient::DataObject(const QString &reply) const
{
    // A reply whose "data" is missing or of another JSON type raises the same error as an
    // unreadable reply.
    const QJsonValue data = ReplyObject(reply).value(QStringLiteral("data"));
    if (!data.isObject())
        throw Exception(RespostaInvalida);
    return data.toObject();
}

QJsonArray TWmsClient::DataArray(const QString &reply) const
{
    const QJsonValue data = ReplyObject(reply).value(QStringLiteral("data"));
    if (!data.isArray())
        throw Exception(RespostaInvalida);
    return data.toArray();
}

TWmsLoginResponse TWmsClient::Login(const TWmsLoginRequest &request)
{
    // The constructor refused a missing end point, and the client's copy of
    // the configuration does not change.
    const QString url = m_baseUrl + QStringLiteral("/api/v1/login");
    // Logged directly because this request does not go through Execute.
    m_logger->Debug(QStringLiteral("Realizando requisição POST em: %s"), {url});

    net::HttpRequest http = NewRequest("POST", url);
    http.body = QJsonDocument(TMapper::LoginRequestToJSON(request)).toJson(QJsonDocument::Compact);
    // The reply body alone is judged, whatever the status.
    const net::HttpResponse response = m_http->Perform(http);

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        throw Exception(
            QStringLiteral("O servidor de atualizações não retornou os dados esperados"));
    const QJsonObject json = document.object();
    const QJsonValue statusCode = json.value(QStringLiteral("statusCode"));
    // A statusCode that is missing, null or zero counts as success.
    if (!statusCode.isUndefined() && !statusCode.isNull() && statusCode.toVariant().toInt() != 0)
        throw Exception(Format(QStringLiteral("Ocorreu um erro tentando realizar operação: "
                                              "\r\nCódigo: %d \r\nMensagem: %s"),
                               {statusCode.toVariant().toInt(),
                                json.value(QStringLiteral("message")).toVariant().toString()}));
    const QJsonValue data = json.value(QStringLiteral("data"));
    // Only an empty array is refused. Any other non-object "data", or a missing one, reaches the
    // mapper as an empty object.
    if (data.isArray() && data.toArray().isEmpty())
        throw Exception(QStringLiteral("A lista de objetos retornou vazio"));
    return TMapper::LoginResponseFromJSON(data.toObject());
}

TWmsCreateProductResponse TWmsClient::CreateProduct(const TWmsCreateProductRequest &request)
{
    const QString reply = Post(Url(QStringLiteral("api/v1/products")),
                               TMapper::CreateProductRequestToJSON(request));
    return TMapper::CreateProductResponseFromJSON(DataObject(reply));
}

void TWmsClient::UpdateProduct(const QString &id, const TWmsUpdateProductRequest &request)
{
    Patch(Url(QStringLiteral("api/v1/products/") + Segment(id)),
          TMapper::UpdateProductRequestToJSON(request));
}

bool TWmsClient::DeleteProduct(const QString &id)
{
    return Delete(Url(QStringLiteral("api/v1/products/") + Segment(id)));
}

TWmsProduct TWmsClient::GetProduct(const QString &id)
{
    return TMapper::ProductFromJSON(
        DataObject(Get(Url(QStringLiteral("api/v1/products/") + Segment(id)))));
}

TWmsProducts TWmsClient::GetProducts()
{
    // Elements that are not objects become empty objects before mapping.
    const QJsonArray data = DataArray(Get(Url(QStringLiteral("api/v1/products"))));
    TWmsProducts products;
    products.reserve(data.size());
    for (const QJsonValue &value : data)
        products.append(TMapper::ProductFromJSON(value.toObject()));
    return products;
}

// The query must already be encoded; it is placed after "?" unchanged.
TWmsProduct TWmsClient::FindProduct(const QString &encodedQuery)
{
    const QJsonValue data = ReplyObject(Get(Url(QStringLiteral("api/v1/products"), encodedQuery)))
                                .value(QStringLiteral("data"));
    // An empty or missing "data" means no match and raises the not-found error instead of
    // RespostaInvalida. Only the first match is returned.
    if (!data.isArray() || data.toArray().isEmpty())
        throw uAppCore::ERecNotFoundError(QStringLiteral("Produto não encontrado"));
    return TMapper::ProductFromJSON(data.toArray().first().toObject());
}

TWmsProduct TWmsClient::FindProductBySku(const QString &sku)
{
    // Only the value is encoded; the name is a fixed literal.
    return FindProduct(QStringLiteral("sku=") + net::PercentEncode(sku));
}

TWmsProduct TWmsClient::FindProductByPartNumber(const QString &partNumber)
{
    return FindProduct(QStringLiteral("partNumber=") + net::PercentEncode(partNumber));
}

TWmsProduct TWmsClient::FindProductByGtin14(const QString &gtin14)
{
    return FindProduct(QStringLiteral("gtin14=") + net::PercentEncode(gtin14));
}

QJsonObject TWmsClient::GetProductImage(
    const QString &id, int index, int width, const QString &format, bool withWidth)
{
    // Format "png" with width 300 gives "format=png&width=300". Without withWidth the width is
    // ignored.
    QString query = QStringLiteral("format=") + net::PercentEncode(format);
    if (withWidth)
        query += QStringLiteral("&width=") + QString::number(width);
    const QString path
        = QStringLiteral("api/v1/products/%1/images/%2").arg(Segment(id), QString::number(index));
    return DataObject(Get(Url(path, query)));
}

QString TWmsClient::CreateOrder(const TWmsCreateOrderRequest &request)
{
    const QString reply
        = Post(Url(QStringLiteral("api/v1/orders")), TMapper::CreateOrderRequestToJSON(request));
    // A reply without "id" gives the empty text rather than an error.
    return DataObject(reply).value(QStringLiteral("id")).toVariant().toString();
}

bool TWmsClient::DeleteOrder(const QString &id)
{
    return Delete(Url(QStringLiteral("api/v1/orders/") + Segment(id)));
}

TWmsGetOrdersResponse TWmsClient::GetOrders()
{
    const QJsonArray data = DataArray(Get(Url(QStringLiteral("api/v1/orders"))));
    TWmsGetOrdersResponse orders;
    orders.reserve(data.size());
    for (const QJsonValue &value : data)
        orders.append(TMapper::OrderFromJSON(value.toObject()));
    return orders;
}

TWmsOrder TWmsClient::GetOrder(const QString &id)
{
    return TMapper::OrderFromJSON(
        DataObject(Get(Url(QStringLiteral("api/v1/orders/") + Segment(id)))));
}

TWmsOrder TWmsClient::GetOrderByNumber(const QString &number)
{
    return TMapper::OrderFromJSON(
        DataObject(Get(Url(QStringLiteral("api/v1/orders/by-number/") + Segment(number)))));
}

void TWmsClient::UpdateOrder(const QString &id, const TWmsUpdateOrderRequest &request)
{
    Patch(Url(QStringLiteral("api/v1/orders/") + Segment(id)),
          TMapper::UpdateOrderRequestToJSON(request));
}

void TWmsClient::UpdateOrderByNumber(const QString &number, const TWmsUpdateOrderRequest &request)
{
    Patch(Url(QStringLiteral("api/v1/orders/by-number/") + Segment(number)),
          TMapper::UpdateOrderRequestToJSON(request));
}

void TWmsClient::LockOrder(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/%1/lock").arg(Segment(id))));
}

void TWmsClient::LockOrderByNumber(const QString &number)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/by-number/%1/lock").arg(Segment(number))));
}

void TWmsClient::UnlockOrder(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/%1/unlock").arg(Segment(id))));
}

void TWmsClient::UnlockOrderByNumber(const QString &number)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/by-number/%1/unlock").arg(Segment(number))));
}

void TWmsClient::CancelOrder(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/%1/cancel").arg(Segment(id))));
}

void TWmsClient::CancelOrderByNumber(const QString &number)
{
    PostEmpty(Url(QStringLiteral("api/v1/orders/by-number/%1/cancel").arg(Segment(number))));
}

TWmsCreateOrderCheckingResponse
TWmsClient::CreateOrderChecking(const TWmsCreateOrderCheckingRequest &request)
{
    const QString reply = Post(Url(QStringLiteral("api/v1/order-checkings")),
                               TMapper::CreateOrderCheckingRequestToJSON(request));
    return TMapper::CreateOrderCheckingResponseFromJSON(DataObject(reply));
}

bool TWmsClient::RemoveOrder(const QString &id)
{
    // Sends the same request as DeleteOrder.
    return Delete(Url(QStringLiteral("api/v1/orders/") + Segment(id)));
}

TWmsGetOrdersCheckingsResponse TWmsClient::GetOrderCheckings(const QString &query)
{
    // The caller's query is raw text; EncodeQuery splits and encodes it.
    const QJsonArray data
        = DataArray(Get(Url(QStringLiteral("api/v1/order-checkings"), EncodeQuery(query))));
    TWmsGetOrdersCheckingsResponse checkings;
    checkings.reserve(data.size());
    for (const QJsonValue &value : data)
        checkings.append(TMapper::OrderCheckingFromJSON(value.toObject()));
    return checkings;
}

TWmsOrderChecking TWmsClient::GetOrderChecking(const QString &id)
{
    return TMapper::OrderCheckingFromJSON(
        DataObject(Get(Url(QStringLiteral("api/v1/order-checkings/") + Segment(id)))));
}

void TWmsClient::StartOrderChecking(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/start").arg(Segment(id))));
}

void TWmsClient::CancelOrderChecking(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/cancel").arg(Segment(id))));
}

void TWmsClient::RestartOrderChecking(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/restart").arg(Segment(id))));
}

void TWmsClient::RestartOrderCheckingItem(const QString &id, const QString &itemId)
{
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/items/%2/restart")
                      .arg(Segment(id), Segment(itemId))));
}

void TWmsClient::CheckOrderCheckingItem(const QString &id, const QString &itemId, double quantity)
{
    // The quantity travels in the query of a body-less POST, formatted by FloatToStr and then
    // encoded.
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/items/%2/check")
                      .arg(Segment(id), Segment(itemId)),
                  QStringLiteral("checkedQuantity=") + net::PercentEncode(FloatToStr(quantity))));
}

void TWmsClient::FinishOrderChecking(const QString &id)
{
    PostEmpty(Url(QStringLiteral("api/v1/order-checkings/%1/finish").arg(Segment(id))));
}

void TWmsClient::UploadProductImages(const QString &id, const QStringList &fileNames)
{
    // Only the first seven names are looked at. A missing file is skipped but keeps its slot: [a,
    // missing, c] uploads a as image 1 and c as image 3.
    for (int position = 0; position < fileNames.size() && position < 7; ++position) {
        if (QFileInfo::exists(fileNames.at(position)))
            UploadProductImage(id, fileNames.at(position), position + 1);
    }
}

void TWmsClient::UploadProductImage(const QString &id, const QString &fileName, int index)
{
    // A file that does not exist is ignored without an error or a request.
    if (!QFileInfo::exists(fileName))
        return;
    PostFile(Url(QStringLiteral("api/v1/products/%1/images/%2")
                     .arg(Segment(id), QString::number(index))),
             fileName);
}

bool TWmsClient::DeleteProductImage(const QString &id, int index)
{
    // Index is taken as given; no range check is made here.
    return Delete(Url(
        QStringLiteral("api/v1/products/%1/images/%2").arg(Segment(id), QString::number(index))));
}

bool TWmsClient::DeleteProductImages(const QString &id)
{
    return Delete(Url(QStringLiteral("api/v1/products/%1/images").arg(Segment(id))));
}

void TWmsClient::RenameProductImage(const QString &id, int from, int to)
{
    // The rename is requested with GET; the reply body is discarded, and only an error status has
    // an effect.
    Get(Url(QStringLiteral("api/v1/products/%1/images/rename/%2/%3")
                .arg(Segment(id), QString::number(from), QString::number(to))));
}
