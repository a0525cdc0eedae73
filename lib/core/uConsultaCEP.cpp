/*
 * Looks up a postal code over HTTP and turns the service's JSON answer into a TCepInfo. The
 * service settings live in one function-local TCepServico behind a mutex, so a look-up reads a
 * snapshot while SetCepServico may replace them from another thread.
 */
#include "lib/core/uConsultaCEP.h"

#include "lib/core/CurlHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &ServicoLock()
{
    static QMutex lock;
    return lock;
}

TCepServico &Servico()
{
    static TCepServico servico;
    return servico;
}

// Accepts the service's "erro" flag however it is typed: true, "TRUE" or 1 count as set; absent,
// null or an object count as not set.
bool IsTrue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isString())
        return value.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    if (value.isDouble())
        return value.toDouble() != 0.0;
    return false;
}

} // namespace

TCepServico CepServico()
{
    QMutexLocker locker(&ServicoLock());
    // Returns a copy, so one request keeps consistent settings even if they change meanwhile.
    return Servico();
}

void SetCepServico(const TCepServico &servico)
{
    QMutexLocker locker(&ServicoLock());
    Servico() = servico;
}

std::shared_ptr<ICepInfo> ConsultarCEP(const QString &cep)
{
    // Offline the register simply finds no address: no error to the user.
    if (!net::IsConnected())
        return nullptr;

    const TCepServico servico = CepServico();
    QString base = servico.baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);

    net::HttpRequest request;
    request.url = base + QStringLiteral("/ws/") + net::PercentEncode(cep) + QStringLiteral("/json");
    request.headers = {{"Accept", "application/vnd.discogs.v2.plaintext+json"},
                       {"Content-Type", "application/json"},
                       {"Content-Encoding", "utf-8"},
                       {"Accept-Charset", "utf-8"}};
    request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    request.followRedirects = true;
    request.connectTimeoutMs = servico.connectTimeoutMs;
    request.readTimeoutMs = servico.readTimeoutMs;

    net::HttpClient client;
    const net::HttpResponse response = client.Perform(request);
    if (response.status >= 400)
        throw net::EHttpProtocolError(
            response.status, QString::fromUtf8(response.statusLine), response.body);
    // Redirects are already followed, so any other status below 400 means no usable answer.
    if (response.status != 200)
        return nullptr;

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return nullptr;
    const QJsonObject json = document.object();
    if (IsTrue(json.value(QStringLiteral("erro"))))
        return nullptr;

    auto info = std::make_shared<TCepInfo>();
    info->SetCEP(cep);
    // toVariant().toString() turns a missing member into an empty text and a numeric member into
    // text.
    info->SetLogradouro(json.value(QStringLiteral("logradouro")).toVariant().toString());
    info->SetBairro(json.value(QStringLiteral("bairro")).toVariant().toString());
    info->SetLocalidade(json.value(QStringLiteral("localidade")).toVariant().toString());
    info->SetUF(json.value(QStringLiteral("uf")).toVariant().toString());
    info->SetIBGE(json.value(QStringLiteral("ibge")).toVariant().toString());
    info->SetComplemento(json.value(QStringLiteral("complemento")).toVariant().toString());
    return info;
}
