/*
 * Resolves the address of each NF-e web service and sends requests to it through a SOAP client. A
 * table maps each service to its WSDL name, operation, path and whether it takes the nfeCabecMsg
 * header. nfeServiceUrl picks the host from one of three places: the settings' base address, the
 * national hosts, or the state's authoriser, with a path table of its own for SP.
 * NfeWebService::call joins both for one request, and the state and national subclasses only
 * choose the service. The factory checks the layout and the environment, and for state services
 * that the state resolves, before it loads the certificate by serial from the chosen store.
 */
#include "platform/fiscalcom/NfeWebService.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SoapClient.h"

#include <QStringList>

namespace platform::fiscalcom {

namespace {

const char *const kNfeNamespace = "http://www.portalfiscal.inf.br/nfe";
const char *const kWsdlBase = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// One row of the service table; every field points at a string literal, so an entry can be copied
// and returned by value freely.
struct ServiceEntry
{
    const char *wsdl;      // service name in the namespace
    const char *operation;
    const char *svrsPath;  // path under the SVRS-style hosts and under the base override
    bool header;           // older services take the nfeCabecMsg header
};

// Download is the only row that sets the header flag. A value outside the enum falls to the empty
// row, which would give an empty namespace, operation and path.
ServiceEntry entry(NfeService service)
{
    switch (service) {
    case NfeService::StatusServico:
        return {"NFeStatusServico4", "nfeStatusServicoNF", "/ws/NfeStatusServico/NfeStatusServico4.asmx", false};
    case NfeService::Autorizacao:
        return {"NFeAutorizacao4", "nfeAutorizacaoLote", "/ws/NfeAutorizacao/NFeAutorizacao4.asmx", false};
    case NfeService::RetAutorizacao:
        return {"NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx", false};
    case NfeService::ConsultaProtocolo:
        return {"NFeConsultaProtocolo4", "nfeConsultaNF", "/ws/NfeConsulta/NfeConsulta4.asmx", false};
    case NfeService::Inutilizacao:
        return {"NFeInutilizacao4", "nfeInutilizacaoNF", "/ws/nfeinutilizacao/nfeinutilizacao4.asmx", false};
    case NfeService::ConsultaCadastro:
        return {"CadConsultaCadastro4", "consultaCadastro", "/ws/cadconsultacadastro/cadconsultacadastro4.asmx", false};
    case NfeService::RecepcaoEvento:
        return {"NFeRecepcaoEvento4", "nfeRecepcaoEvento", "/ws/recepcaoevento/recepcaoevento4.asmx", false};
    case NfeService::RecepcaoEpec:
        return {"NFeRecepcaoEvento4", "nfeRecepcaoEvento", "/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", false};
    case NfeService::Download:
        return {"NfeDownloadNF", "nfeDownloadNF", "/NfeDownloadNF/NfeDownloadNF.asmx", true};
    case NfeService::ConsultaGtin:
        return {"ccgConsGTIN", "ccgConsGTIN", "/ws/ccgConsGTIN/ccgConsGTIN.asmx", false};
    }
    return {"", "", "", false};
}

// These three are answered by national hosts whatever the state, so nfeServiceUrl resolves them
// before it reads the state letters; the "AN" held by the national object never reaches the state
// branches through them.
bool isNational(NfeService service)
{
    return service == NfeService::RecepcaoEpec || service == NfeService::Download
           || service == NfeService::ConsultaGtin;
}

// States served by the virtual authoriser of Rio Grande do Sul.
const QStringList &svrsStates()
{
    static const QStringList states = {QStringLiteral("AC"), QStringLiteral("AL"),
                                       QStringLiteral("AP"), QStringLiteral("CE"),
                                       QStringLiteral("DF"), QStringLiteral("ES"),
                                       QStringLiteral("PA"), QStringLiteral("PB"),
                                       QStringLiteral("PI"), QStringLiteral("RJ"),
                                       QStringLiteral("RN"), QStringLiteral("RO"),
                                       QStringLiteral("RR"), QStringLiteral("SC"),
                                       QStringLiteral("SE"), QStringLiteral("TO")};
    return states;
}

// SP names its endpoints differently from the shared path column. The national services get an
// empty path here, but nfeServiceUrl returns for them before it reaches the SP branch.
QString spPath(NfeService service)
{
    switch (service) {
    case NfeService::StatusServico:
        return QStringLiteral("/ws/nfestatusservico4.asmx");
    case NfeService::Autorizacao:
        return QStringLiteral("/ws/nfeautorizacao4.asmx");
    case NfeService::RetAutorizacao:
        return QStringLiteral("/ws/nferetautorizacao4.asmx");
    case NfeService::ConsultaProtocolo:
        return QStringLiteral("/ws/nfeconsultaprotocolo4.asmx");
    case NfeService::Inutilizacao:
        return QStringLiteral("/ws/nfeinutilizacao4.asmx");
    case NfeService::ConsultaCadastro:
        return QStringLiteral("/ws/cadconsultacadastro4.asmx");
    case NfeService::RecepcaoEvento:
        return QStringLiteral("/ws/nferecepcaoevento4.asmx");
    default:
        return {};
    }
}

} // namespace

QString nfeServiceUrl(NfeService service, const QString &uf, int tpAmb,
                      const ComponentSettings &settings)
{
    // An invalid tpAmb raises here before any address is built; after it, only tpAmb 1 picks the
    // production hosts and any other value the homologation ones.
    checkEnvironment(tpAmb);
    const ServiceEntry e = entry(service);
    // Trailing slashes are chopped because every path starts with one: a base ending in "/svc//"
    // joins as "/svc/ws/...". When a base is set, every service of every state is served under it,
    // so no state is rejected.
    QString base = settings.nfeUrlBase.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty())
        return base + QString::fromLatin1(e.svrsPath);
    const bool production = tpAmb == 1;

    // The GTIN query has one host for both environments; EPEC and the download switch host with
    // tpAmb.
    if (isNational(service)) {
        if (service == NfeService::ConsultaGtin)
            return QStringLiteral("https://dfe-servico.svrs.rs.gov.br") + QString::fromLatin1(e.svrsPath);
        return (production ? QStringLiteral("https://www.nfe.fazenda.gov.br")
                           : QStringLiteral("https://hom1.nfe.fazenda.gov.br"))
               + QString::fromLatin1(e.svrsPath);
    }

    // Letters are compared trimmed and upper-cased, so " rs " takes the RS branch; the error below
    // still shows uf as it was given.
    const QString state = uf.trimmed().toUpper();
    if (state == QLatin1String("SP")) {
        return (production ? QStringLiteral("https://nfe.fazenda.sp.gov.br")
                           : QStringLiteral("https://homologacao.nfe.fazenda.sp.gov.br"))
               + spPath(service);
    }
    // In RS and in the SVRS states the taxpayer register has a host of its own, the same for both
    // environments.
    if (state == QLatin1String("RS")) {
        if (service == NfeService::ConsultaCadastro)
            return QStringLiteral("https://cad.sefazrs.rs.gov.br") + QString::fromLatin1(e.svrsPath);
        return (production ? QStringLiteral("https://nfe.sefazrs.rs.gov.br")
                           : QStringLiteral("https://nfe-homologacao.sefazrs.rs.gov.br"))
               + QString::fromLatin1(e.svrsPath);
    }
    if (svrsStates().contains(state)) {
        if (service == NfeService::ConsultaCadastro)
            return QStringLiteral("https://cad.svrs.rs.gov.br") + QString::fromLatin1(e.svrsPath);
        return (production ? QStringLiteral("https://nfe.svrs.rs.gov.br")
                           : QStringLiteral("https://nfe-homologacao.svrs.rs.gov.br"))
               + QString::fromLatin1(e.svrsPath);
    }
    throw ComponentError(
        QStringLiteral("Endereço do serviço de NF-e não cadastrado para a UF %1").arg(uf));
}

// m_client is built from m_settings, not from settings, which has already been moved from. This
// works only because m_settings is declared before m_client and is therefore initialised first;
// reordering those members would hand the client a moved-from value.
NfeWebService::NfeWebService(QString uf, int tpAmb, QString cUF,
                             std::shared_ptr<const Credential> credential,
                             ComponentSettings settings)
    : m_uf(std::move(uf))
    , m_tpAmb(tpAmb)
    , m_cUF(std::move(cUF))
    , m_settings(std::move(settings))
    , m_client(std::make_unique<SoapClient>(std::move(credential), m_settings))
{}

NfeWebService::~NfeWebService() = default;

// The namespace is the WSDL base plus the service's WSDL name, and the header is built only when
// the table asks for it. The version reaches the request only through that header, so for every
// service but Download it changes nothing here. The address is resolved again on each call from
// the stored state, environment and settings. The XML, after withoutDeclaration, becomes the
// nfeDadosMsg body.
QByteArray NfeWebService::call(NfeService service, const QString &version, const QByteArray &xml)
{
    const ServiceEntry e = entry(service);
    const QString ns = QString::fromLatin1(kWsdlBase) + QString::fromLatin1(e.wsdl);
    const QByteArray header
        = e.header ? cabecMsg("nfeCabecMsg", ns, m_cUF, version) : QByteArray();
    return m_client->call(nfeServiceUrl(service, m_uf, m_tpAmb, m_settings), ns,
                          QString::fromLatin1(e.operation), header,
                          QStringLiteral("nfeDadosMsg"), withoutDeclaration(xml), kNfeNamespace);
}

// Each state operation only names its service; the address, namespace and operation name all come
// from call and its tables.
QByteArray NfeStateWebService::consStatServ(const QString &version, const QByteArray &xml)
{
    return call(NfeService::StatusServico, version, xml);
}

QByteArray NfeStateWebService::recepcao(const QString &version, const QByteArray &xml)
{
    return call(NfeService::Autorizacao, version, xml);
}

QByteArray NfeStateWebService::consReci(const QString &version, const QByteArray &xml)
{
    return call(NfeService::RetAutorizacao, version, xml);
}

QByteArray NfeStateWebService::consSit(const QString &version, const QByteArray &xml)
{
    return call(NfeService::ConsultaProtocolo, version, xml);
}

QByteArray NfeStateWebService::inutilizacao(const QString &version, const QByteArray &xml)
{
    return call(NfeService::Inutilizacao, version, xml);
}

QByteArray NfeStateWebService::consCad(const QString &version, const QByteArray &xml)
{
    return call(NfeService::ConsultaCadastro, version, xml);
}

QByteArray NfeStateWebService::recepcaoEvento(const QString &version, const QByteArray &xml)
{
    return call(NfeService::RecepcaoEvento, version, xml);
}

// The national operations use the same call. The object from createWebServiceNacional holds "AN"
// as its state, which nfeServiceUrl never reads for these three services.
QByteArray NfeNationalWebService::recepcaoEpec(const QString &version, const QByteArray &xml)
{
    return call(NfeService::RecepcaoEpec, version, xml);
}

QByteArray NfeNationalWebService::download(const QString &version, const QByteArray &xml)
{
    return call(NfeService::Download, version, xml);
}

QByteArray NfeNationalWebService::consGtin(const QString &version, const QByteArray &xml)
{
    return call(NfeService::ConsultaGtin, version, xml);
}

NfeWebServiceFactory::NfeWebServiceFactory(ComponentSettings settings)
    : m_settings(std::move(settings))
{}

std::unique_ptr<NfeStateWebService> NfeWebServiceFactory::createWebService(
    int layout, int tpAmb, const QString &serviceUf, const QString &cUF, const QString &serial,
    int storeCode) const
{
    // State services accept layout 5 only; any other value raises before the environment is
    // checked.
    if (layout != 5)
        throw ComponentError(QStringLiteral("Versão de layout NF-e não suportada: %1").arg(layout));
    checkEnvironment(tpAmb);
    // Fails early for a state without an authoriser in the table.
    nfeServiceUrl(NfeService::StatusServico, serviceUf, tpAmb, m_settings);
    // The address check above runs before the certificate lookup, so an unknown state fails
    // without touching the store; with a base address in the settings, that check passes for any
    // state.
    auto credential = CertificateStore::fromCode(storeCode, m_settings).find(serial);
    return std::make_unique<NfeStateWebService>(serviceUf, tpAmb, cUF, std::move(credential),
                                                m_settings);
}

std::unique_ptr<NfeNationalWebService> NfeWebServiceFactory::createWebServiceNacional(
    int layout, int tpAmb, const QString &cUF, const QString &serial, int storeCode) const
{
    // Layout 3 is accepted here as well. No state address is resolved, because the national
    // services do not depend on the state.
    if (layout != 5 && layout != 3)
        throw ComponentError(QStringLiteral("Versão de layout NF-e não suportada: %1").arg(layout));
    checkEnvironment(tpAmb);
    auto credential = CertificateStore::fromCode(storeCode, m_settings).find(serial);
    return std::make_unique<NfeNationalWebService>(QStringLiteral("AN"), tpAmb, cUF,
                                                   std::move(credential), m_settings);
}

} // namespace platform::fiscalcom
