/*
 * Maps each MDF-e service to its web-service name and SOAP operation and builds its URL from the
 * environment and the settings. Requests go out through the one SoapClient that MdfeWebService
 * owns. The factory checks layout, environment and UF, loads the credential by serial from the
 * chosen store, and only then makes the service. Reception sends the manifest gzipped and
 * Base64-encoded, while the other services send their XML without its declaration. Every request
 * goes through call, which adds the mdfeCabecMsg header.
 */
#include "platform/fiscalcom/MdfeWebService.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SoapClient.h"
#include "platform/fiscalcom/XmlSupport.h"

namespace platform::fiscalcom {

namespace {

const char *const kMdfeNamespace = "http://www.portalfiscal.inf.br/mdfe";
const char *const kWsdlBase = "http://www.portalfiscal.inf.br/mdfe/wsdl/";

// name gives both the URL path and the end of the WSDL namespace; operation is the SOAP operation.
struct ServiceEntry
{
    const char *name;
    const char *operation;
};

ServiceEntry entry(MdfeService service)
{
    switch (service) {
    case MdfeService::StatusServico:
        return {"MDFeStatusServico", "mdfeStatusServicoMDF"};
    case MdfeService::RecepcaoSinc:
        return {"MDFeRecepcaoSinc", "mdfeRecepcao"};
    case MdfeService::RecepcaoEvento:
        return {"MDFeRecepcaoEvento", "mdfeRecepcaoEvento"};
    case MdfeService::Consulta:
        return {"MDFeConsulta", "mdfeConsultaMDF"};
    case MdfeService::ConsNaoEnc:
        return {"MDFeConsNaoEnc", "mdfeConsNaoEnc"};
    }
    return {"", ""};
}

// The MDFe element of the text: itself, or the one inside an enviMDFe.
QByteArray manifestOf(const QByteArray &xml)
{
    // The signed text the controller has just validated need not be parsed
    // once more to be found an MDFe.
    if (const auto root = xml::rememberedRoot(xml); root && *root == "MDFe")
        return withoutDeclaration(xml);
    // Otherwise the text is parsed: an MDFe root is returned whole without its declaration, an
    // MDFe child in the MDF-e namespace is serialised alone, and anything else raises
    // ComponentError.
    QString error;
    xml::DocPtr doc = xml::parse(xml, &error);
    if (!doc)
        throw ComponentError(QStringLiteral("XML do MDF-e inválido: %1").arg(error));
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (xml::localName(root) == QLatin1String("MDFe"))
        return withoutDeclaration(xml);
    if (xmlNode *mdfe = xml::firstChildElement(root, "MDFe", kMdfeNamespace))
        return xml::serialiseElement(mdfe);
    throw ComponentError(QStringLiteral("O documento enviado não contém um MDF-e"));
}

} // namespace

QByteArray mdfeSendContent(const QByteArray &xml)
{
    // The signed text just validated is packed where it lies, not copied.
    if (const auto root = xml::rememberedRoot(xml); root && *root == "MDFe")
        return gzipBase64(QByteArrayView(xml).sliced(declarationLength(xml)));
    return gzipBase64(manifestOf(xml));
}

QString mdfeServiceUrl(MdfeService service, int tpAmb, const ComponentSettings &settings)
{
    // tpAmb is checked before a host is picked, so a value of 3 raises instead of falling through
    // to homologation.
    checkEnvironment(tpAmb);
    // When the setting is blank or all spaces, tpAmb chooses the authority's production or
    // homologation host.
    QString base = settings.mdfeUrlBase.trimmed();
    if (base.isEmpty()) {
        base = tpAmb == 1 ? QStringLiteral("https://mdfe.svrs.rs.gov.br")
                          : QStringLiteral("https://mdfe-homologacao.svrs.rs.gov.br");
    }
    // Trailing slashes are dropped so the path joins cleanly: a base ending in '/' with
    // RecepcaoSinc gives base/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString name = QString::fromLatin1(entry(service).name);
    return QStringLiteral("%1/ws/%2/%2.asmx").arg(base, name);
}

MdfeWebService::MdfeWebService(int tpAmb, QString cUF,
                               std::shared_ptr<const Credential> credential,
                               ComponentSettings settings)
    : m_tpAmb(tpAmb)
    , m_cUF(std::move(cUF))
    , m_settings(std::move(settings))
    , m_client(std::make_unique<SoapClient>(std::move(credential), m_settings))
{}

MdfeWebService::~MdfeWebService() = default;

QByteArray MdfeWebService::call(MdfeService service, const QString &version,
                                const QByteArray &content)
{
    const ServiceEntry e = entry(service);
    // The base followed by the service name, for example MDFeConsulta for Consulta, serves as both
    // the SOAP namespace and the header's namespace.
    const QString ns = QString::fromLatin1(kWsdlBase) + QString::fromLatin1(e.name);
    // The URL is rebuilt on each call from the stored tpAmb and settings, and the content goes in
    // as mdfeDadosMsg under the MDF-e namespace.
    return m_client->call(mdfeServiceUrl(service, m_tpAmb, m_settings), ns,
                          QString::fromLatin1(e.operation),
                          cabecMsg("mdfeCabecMsg", ns, m_cUF, version),
                          QStringLiteral("mdfeDadosMsg"), content, kMdfeNamespace);
}

QByteArray MdfeWebService::recepcao(const QString &version, const QByteArray &xml)
{
    return call(MdfeService::RecepcaoSinc, version, mdfeSendContent(xml));
}

QByteArray MdfeWebService::recepcaoEvento(const QString &version, const QByteArray &xml)
{
    return call(MdfeService::RecepcaoEvento, version, withoutDeclaration(xml));
}

QByteArray MdfeWebService::consSit(const QString &version, const QByteArray &xml)
{
    return call(MdfeService::Consulta, version, withoutDeclaration(xml));
}

QByteArray MdfeWebService::consStatServ(const QString &version, const QByteArray &xml)
{
    return call(MdfeService::StatusServico, version, withoutDeclaration(xml));
}

QByteArray MdfeWebService::consNaoEnc(const QString &version, const QByteArray &xml)
{
    return call(MdfeService::ConsNaoEnc, version, withoutDeclaration(xml));
}

MdfeWebServiceFactory::MdfeWebServiceFactory(ComponentSettings settings)
    : m_settings(std::move(settings))
{}

std::unique_ptr<MdfeWebService> MdfeWebServiceFactory::createWebService(int layout, int tpAmb,
                                                                        const QString &cUF,
                                                                        const QString &serial,
                                                                        int storeCode) const
{
    // Any layout other than 3 is refused before anything else is checked.
    if (layout != 3)
        throw ComponentError(QStringLiteral("Versão de layout MDF-e não suportada: %1").arg(layout));
    checkEnvironment(tpAmb);
    // The trimmed length must be exactly 2, so ' 43 ' passes and is stored as '43'.
    if (cUF.trimmed().size() != 2)
        throw ComponentError(QStringLiteral("Código da UF inválido: %1").arg(cUF));
    // The store code is resolved first, and codes other than 1 or 2 raise. find then raises when
    // the serial is absent, so no service is ever made without a credential.
    auto credential = CertificateStore::fromCode(storeCode, m_settings).find(serial);
    return std::make_unique<MdfeWebService>(tpAmb, cUF.trimmed(), std::move(credential),
                                            m_settings);
}

} // namespace platform::fiscalcom
