/*
 * Runs the MDF-e exchanges with the authority through the fiscal component: signing a manifest,
 * checking it against the schemas, sending the batch, querying status, situation and unclosed
 * manifests, and sending the cancel, close and driver-inclusion events. Each exchange builds the
 * request XML and loads it into an XmlDocument with its schema folder and version. It saves
 * request and reply files when enabled and calls a web service made fresh from m_settings. It then
 * checks cStat and the echoed key in the reply. A signed document is kept in m_ultimoAssinado so
 * that EnviarMDFe can reuse it, and m_loteEmEnvio lets EnviarLote send the bytes already
 * serialised.
 */
#include "src/fiscal/uMDFeControlador.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/fiscalcom/CertificatePicker.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/Prompts.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "platform/os/EndSignals.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/fiscal/uMDFeXml.h"

#include <QDir>

#include <libxml/tree.h>

#include <utility>

namespace fx = platform::fiscalcom::xml;
using platform::fiscalcom::DocumentFamily;
using platform::fiscalcom::XmlDocument;

namespace {

using uControlador::AdicionarCpfCnpj;
using uControlador::CarimboTempo;
using uControlador::Raiz;
using uControlador::SomenteDigitos;
using uControlador::TextoFilho;

// The version passed to every service call and written as the versao attribute of every request
// built here.
const QString kVersao = QStringLiteral("3.00");

// Passes the fiscal component's password prompts, certificate choices and notices to the
// application's user interface; VincularComponenteFiscalInterface installs it.
class UserInterfacePrompter final : public platform::fiscalcom::IPrompter
{
public:
    std::optional<QString> askSecret(const QString &caption, const QString &prompt) override
    {
        std::optional<QString> resposta = ui::userInterface().askText(caption, prompt, true);
        // An empty answer during a shutdown is logged with its caption and prompt, so that the log
        // shows the dialog was closed by the shutdown.
        if (!resposta && platform::os::endSignal() != 0)
            GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: o pedido de "
                                             "senha \"%1\" (%2) foi fechado sem resposta")
                                  .arg(caption, prompt));
        return resposta;
    }
    std::optional<int>
    chooseRow(const QString &caption, const QStringList &headers, const QStringList &rows) override
    {
        return ui::userInterface().chooseRow(caption, headers, rows);
    }
    void inform(const QString &caption, const QString &text) override
    {
        ui::userInterface().showMessage(ui::MessageKind::Information, caption, text);
    }
};

// One call to the authority. A transport failure reaches the clerk in plain
// Portuguese; the library's own text is kept in the log for whoever has to
// find the cause.
template<typename Chamada>
QByteArray pelaRede(Chamada chamada)
{
    try {
        return chamada();
    } catch (const platform::fiscalcom::ReplyWithoutStatus &) {
        // This clause comes before the ComponentError one so that such a reply is passed on
        // without being logged as a transport failure.
        throw; // a reply after all: its reader logs it
    } catch (const platform::fiscalcom::ComponentError &e) {
        // The failure is logged only when the component gives a detail; the exception is rethrown
        // unchanged either way.
        if (!e.detail().isEmpty())
            GetLogger()->Error(QStringLiteral("Falha de comunicação com a SEFAZ: %1 [%2]")
                                   .arg(e.detail(), e.message()));
        throw;
    }
}

// The schema's refusal as the clerk reads it: the field and what it must
// hold, in the message format of the validation error; the validator's own
// text stays in the log.
EMDFeValidationError RecusaDoSchema(const QString &erro, const QString &xml)
{
    GetLogger()->Error(QStringLiteral("Erro de validação do Lote (schema): %1").arg(erro));
    // Returned, not thrown, so that each caller throws it. The clerk's text comes from
    // MensagemDoSchema, built from the raw error and the document, and the document travels with
    // the exception.
    return EMDFeValidationError::CreateFmt(
        QStringLiteral("Erro de validação do Lote: %s"), {MensagemDoSchema(erro, xml)}, xml);
}

// Enter on construction, Exit on destruction: the trace stays balanced when a
// step in between raises.
class Rastro
{
public:
    // Declared as a local, this keeps Enter and Exit paired on any exit from the scope, exceptions
    // included.
    explicit Rastro(const QString &name) { GetLogger()->Enter(name); }
    ~Rastro() { GetLogger()->Exit(); }
    Rastro(const Rastro &) = delete;
    Rastro &operator=(const Rastro &) = delete;
};

// The reply of a service as text. One without any cStat is still the
// authority's document: it is returned, so that it is kept with the other
// communication files and refused by the reader as an invalid reply
// (EMDFeRespostaInvalida), like any other reply that cannot be read.
template<typename Chamada>
QString respostaDoServico(Chamada chamada)
{
    try {
        return QString::fromUtf8(pelaRede(std::move(chamada)));
    } catch (const platform::fiscalcom::ReplyWithoutStatus &e) {
        // Only this kind of failure becomes text here; every other ComponentError leaves through
        // pelaRede after being logged.
        GetLogger()->Warn(e.detail());
        return QString::fromUtf8(e.reply());
    }
}

TDateTime dataHoraResposta(const QString &text)
{
    // A blank or all-space value gives 0, the model's unset date. Any other value is read as the
    // authority's local time and converted.
    if (text.trimmed().isEmpty())
        return 0;
    return DateTimeToTDateTime(DataHoraLocalDaAutoridade(text));
}

} // namespace

QString CpfCondutor(const QString &cpf)
{
    const QString digitos = SomenteDigitos(cpf);
    // Only the digits count, and there must be exactly 11: "123.456.789-09" gives "12345678909",
    // and "1234" raises with the value as it was typed.
    if (digitos.size() != 11) {
        throw uAppCore::EValidationError(
            QStringLiteral("CPF do condutor inválido: %1. Informe os 11 dígitos do CPF").arg(cpf));
    }
    return digitos;
}

void ValidarLocalEncerramento(const QString &uf, const QString &codigoMunicipio)
{
    if (CodigoUF(uf).isEmpty()) {
        throw uAppCore::EValidationError(
            QStringLiteral("UF de encerramento inválida: %1. Informe a sigla da UF").arg(uf));
    }
    // The code must be exactly 7 characters, all digits: "1234567" passes, while "123456" and
    // "12a4567" raise EValidationError.
    if (codigoMunicipio.size() != 7 || SomenteDigitos(codigoMunicipio) != codigoMunicipio) {
        throw uAppCore::EValidationError(
            QStringLiteral("Código do município de encerramento inválido: %1. Informe os 7 "
                           "dígitos do código do IBGE")
                .arg(codigoMunicipio));
    }
}

void VincularComponenteFiscalInterface()
{
    // Called by the constructor and by SelecionarCertificado, so the component's prompts reach the
    // user interface on both paths.
    platform::fiscalcom::setPrompter(std::make_shared<UserInterfacePrompter>());
}

platform::fiscalcom::ComponentSettings
ConfiguracaoComponenteFiscal(const TLocalConfig &local, platform::fiscalcom::ComponentSettings base)
{
    platform::fiscalcom::ComponentSettings settings = std::move(base);
    // Blanks around a folder or address are typing slips; a blank key keeps
    // what the base says (for the defaults: the authority's own hosts and
    // the system's trusted roots).
    auto ou = [](const QString &value, const QString &padrao) {
        // For example "  /certs  " gives "/certs", while "   " keeps the base value.
        const QString limpo = value.trimmed();
        return limpo.isEmpty() ? padrao : limpo;
    };
    settings.userStoreFolder = ou(local.GetPastaCertificadosUsuario(), settings.userStoreFolder);
    settings.machineStoreFolder
        = ou(local.GetPastaCertificadosMaquina(), settings.machineStoreFolder);
    settings.mdfeUrlBase = ou(local.GetUrlWebServicesMDFe(), settings.mdfeUrlBase);
    settings.nfeUrlBase = ou(local.GetUrlWebServicesNFe(), settings.nfeUrlBase);
    settings.caBundle = ou(local.GetArquivoCA(), settings.caBundle);
    return settings;
}

void AplicarConfiguracaoComponenteFiscal(const TLocalConfig &local)
{
    // The one-argument call takes the base from the default argument of
    // ConfiguracaoComponenteFiscal.
    platform::fiscalcom::setComponentSettings(ConfiguracaoComponenteFiscal(local));
}

TMDFe_Controlador102::TMDFe_Controlador102(quint8 tpAmb,
                                           const QString &pastaSchemas,
                                           const QString &uf,
                                           const QString &numSerieCertificado,
                                           int repositorioCertificado,
                                           platform::fiscalcom::ComponentSettings settings)
{
    // The checks run in this order and raise EMDFeCoreError before any field is set. Serial number
    // and UF are trimmed only for the test and are stored as given.
    if (pastaSchemas.isEmpty() || !QDir(pastaSchemas).exists())
        throw EMDFeCoreError(QStringLiteral("Pasta de Schemas inválida"));
    if (numSerieCertificado.trimmed().isEmpty())
        throw EMDFeCoreError(QStringLiteral("Número de Série do certificado não definido"));
    if (uf.trimmed().isEmpty())
        throw EMDFeCoreError(QStringLiteral("UF do Emitente inválida"));
    // The component's availability and version are checked before the controller is usable. A
    // non-empty reason is shown to the user, with the required versions when the version is
    // refused.
    const QString unavailable = platform::fiscalcom::unavailableReason();
    if (!unavailable.isEmpty()) {
        throw EMDFeCoreError(
            QStringLiteral(
                "Erro: Componente fiscal não disponível: %1. Verifique e tente novamente")
                .arg(unavailable));
    }
    const QString unsupported = platform::fiscalcom::unsupportedReason();
    if (!unsupported.isEmpty()) {
        throw EMDFeCoreError(QStringLiteral("Versão do componente fiscal não suportada (%1). Por "
                                            "favor atualize-a para versão %2 ou superior")
                                 .arg(unsupported, platform::fiscalcom::requiredVersions()));
    }
    m_tpAmb = tpAmb;
    m_pastaSchemas = pastaSchemas;
    m_uf = uf;
    m_numSerie = numSerieCertificado;
    m_repositorio = repositorioCertificado;
    m_settings = std::move(settings);
    // The prompter is bound last, so only a controller that passed every check installs it.
    VincularComponenteFiscalInterface();
}

TMDFe_Controlador102::~TMDFe_Controlador102() = default;

std::unique_ptr<XmlDocument> TMDFe_Controlador102::PrepararDocumento(const QString &xml,
                                                                     bool pastaAntes)
{
    // pastaAntes picks whether the schema folder is set before or after the version (see
    // uControlador::PrepararDocumento).
    return uControlador::PrepararDocumento(
        DocumentFamily::Mdfe, 3, m_settings, m_pastaSchemas, xml, pastaAntes);
}

QString TMDFe_Controlador102::MontarEnviMDFe(XmlDocument &documento, int lote)
{
    // idLote is padded to 15 digits, so lot 42 is written as "000000000000042". The manifest
    // element is cut from the document's text and put after it, under a single declaration.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
           + QStringLiteral("<enviMDFe xmlns=\"%1\" versao=\"3.00\">")
                 .arg(QLatin1String(MDFeXml::Namespace))
           + QStringLiteral("<idLote>%1</idLote>").arg(Format(QStringLiteral("%.15d"), {lote}))
           + ObterXmlMDFe(documento) + QStringLiteral("</enviMDFe>");
}

QString TMDFe_Controlador102::ObterXmlMDFe(XmlDocument &documento)
{
    return TXMLUtils::ExtractMDFeXml(QString::fromUtf8(documento.xml()));
}

bool TMDFe_Controlador102::SelecionarCertificado(QString &numSerie, int repositorio)
{
    return uControlador::SelecionarCertificado(numSerie, repositorio);
}

bool TMDFe_Controlador102::UFVazia() const
{
    return m_uf.isEmpty();
}

void TMDFe_Controlador102::SetGravarXml(bool value)
{
    m_gravarXml = value;
}

bool TMDFe_Controlador102::GetGravarXml() const
{
    return m_gravarXml;
}

void TMDFe_Controlador102::SetPastaXml(const QString &value)
{
    m_pastaXml = value;
}

QString TMDFe_Controlador102::GetPastaXml() const
{
    return m_pastaXml;
}

void TMDFe_Controlador102::GravarArquivoXml(const QString &fileName, const QString &content)
{
    // The path is built and traced even when saving is off; only the write itself depends on
    // m_gravarXml.
    const QString path = uControlador::CaminhoArquivoXml(m_pastaXml, fileName);
    Rastro rastro(Format(QStringLiteral("Chamada de função: TMDFe_Controlador102.GravarArquivoXml. "
                                        "FileName: %s"),
                         {path}));
    if (m_gravarXml)
        TXMLUtils::SaveStringToFile(content, path);
}

bool TMDFe_Controlador102::ArquivoXmlNomeado() const
{
    // Callers use this to skip building timestamped names when neither saving nor stack tracing is
    // on. GravarArquivoXml itself still writes only when m_gravarXml is set.
    return m_gravarXml || GetLogger()->GetStackTraceEnabled();
}

void TMDFe_Controlador102::GravarRespostaXml(const QString &fileName, const QString &content)
{
    // A reply already received must not be lost because its file could not be created. An
    // EFCreateError is logged and swallowed, and every other exception passes on.
    uControlador::GravarSemInterromper([&] { GravarArquivoXml(fileName, content); });
}

std::unique_ptr<platform::fiscalcom::MdfeWebService> TMDFe_Controlador102::ObterWebService()
{
    // A new service per call, for layout 3, with the controller's environment, the numeric code of
    // its UF and its certificate.
    return platform::fiscalcom::MdfeWebServiceFactory(m_settings)
        .createWebService(3, m_tpAmb, CodigoUF(m_uf), m_numSerie, m_repositorio);
}

QString TMDFe_Controlador102::AssinarXml(const QString &xml)
{
    // Text input is parsed with the schema folder set before the version.
    return AssinarDocumento(PrepararDocumento(xml, true));
}

QString TMDFe_Controlador102::AssinarDocumento(std::unique_ptr<XmlDocument> documento)
{
    // Signs the infMDFe element with the configured certificate. The signed text is saved as
    // "<stamp>-pre-mdfe.xml" when naming is on.
    documento->sign(QStringLiteral("infMDFe"), m_numSerie, m_repositorio);
    const QString assinado = QString::fromUtf8(documento->xml());
    if (ArquivoXmlNomeado())
        GravarArquivoXml(Format(QStringLiteral("%s-pre-mdfe.xml"), {CarimboTempo()}), assinado);
    // The document's ownership moves here together with its text, so that EnviarMDFe can send this
    // tree instead of parsing the text again.
    m_ultimoAssinado = {assinado, std::move(documento)};
    return assinado;
}

QString TMDFe_Controlador102::AssinarMDFe(const TMDFe &document)
{
    // The document goes to the signer as the tree it is built in, not as a
    // text written out to be read back: written straight into libxml2's
    // tree where the layout can, else through the builder's tree; a
    // document that only the parser can settle goes as text, as every
    // document did.
    fx::DocPtr arvore(document.MontarDocumento());
    QByteArray declaracao = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    // The fallbacks run in order: libxml2 tree from MontarDocumento, then the builder's tree, then
    // the builder's text, then GerarXml's text. Only the tree paths reach adopt below.
    if (!arvore) {
        std::unique_ptr<TXmlBuilder> montado = document.MontarXml();
        if (!montado)
            return AssinarXml(document.GerarXml());
        arvore.reset(montado->BuildDocument());
        if (!arvore)
            return AssinarXml(montado->GetXml(true));
        // A builder tree takes its declaration from the builder's own version and encoding. A
        // direct libxml2 tree keeps the fixed UTF-8 1.0 declaration.
        declaracao = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>")
                         .arg(montado->Version(), montado->Encoding())
                         .toUtf8();
    }
    auto documento = std::make_unique<XmlDocument>(DocumentFamily::Mdfe, m_settings);
    // arvore's ownership moves to the XmlDocument, which is then set up like PrepararDocumento
    // with pastaAntes true: folder first, then version.
    documento->adopt(std::move(arvore), declaracao);
    documento->setSchemaFolder(m_pastaSchemas);
    documento->setVersion(3);
    return AssinarDocumento(std::move(documento));
}

bool TMDFe_Controlador102::ValidarXml(const QString &xml)
{
    // Reports validity as a bool instead of raising, unlike ValidarModal and EnviarMDFe.
    return PrepararDocumento(xml, true)->isValid();
}

void TMDFe_Controlador102::ValidarModal(const QString &xmlModal)
{
    // An empty or all-space modal text has nothing to check and returns without error. Otherwise
    // the text is parsed with the default pastaAntes and a schema refusal is raised.
    if (xmlModal.trimmed().isEmpty())
        return;
    auto documento = PrepararDocumento(xmlModal);
    QString erro;
    if (!documento->validate(erro))
        throw RecusaDoSchema(erro, QString::fromUtf8(documento->xml()));
}

QString TMDFe_Controlador102::EnviarLote(int lote, const QString &xml)
{
    if (ArquivoXmlNomeado())
        GravarArquivoXml(Format(QStringLiteral("%s-%15.15d-env-lot.xml"), {CarimboTempo(), lote}),
                         xml);
    // isSharedWith tests shared string data, not equal content. Only the very QString set by
    // EnviarMDFe reuses its stored bytes; any other text is encoded to UTF-8 again.
    const QByteArray bytes
        = m_loteEmEnvio.texto.isSharedWith(xml) ? m_loteEmEnvio.bytes : xml.toUtf8();
    const QString resposta
        = respostaDoServico([&] { return ObterWebService()->recepcao(kVersao, bytes); });
    if (ArquivoXmlNomeado())
        GravarRespostaXml(Format(QStringLiteral("%s-%15.15d-lot.xml"), {CarimboTempo(), lote}),
                          resposta);
    // The reply is tested untrimmed, so one with leading spaces before "<" is refused like a blank
    // one.
    if (resposta.trimmed().isEmpty() || !resposta.startsWith(QLatin1Char('<')))
        throw EMDFeRespostaInvalida(resposta);
    return resposta;
}

bool TMDFe_Controlador102::EnviarMDFe(const QString &chave,
                                      int lote,
                                      const QString &xml,
                                      TmdfeRetornoEnvio &retorno)
{
    if (ArquivoXmlNomeado())
        GravarArquivoXml(Format(QStringLiteral("%s-%s-mdfe.xml"), {CarimboTempo(), chave}), xml);
    // The document this controller has just signed is that text already
    // parsed: it is validated and sent as it is, not read again.
    auto assinado = std::exchange(m_ultimoAssinado, {});
    // Reuse needs the exact signed text; any other text, even one signing the same manifest, is
    // parsed again.
    const bool jaLido = assinado.documento && assinado.texto == xml;
    auto documento = jaLido ? std::move(assinado.documento) : PrepararDocumento(xml);
    QString erro;
    if (!documento->validate(erro))
        throw RecusaDoSchema(erro, QString::fromUtf8(documento->xml()));
    // For a document parsed again, the text sent is its serialisation, which can differ from xml.
    const QString texto = jaLido ? xml : QString::fromUtf8(documento->xml());
    m_loteEmEnvio = {texto, documento->xml()};
    // Esquecer clears m_loteEmEnvio on every exit, so the stored bytes never outlive this send.
    struct Esquecer
    {
        LoteEmEnvio &lote;
        ~Esquecer() { lote = {}; }
    } esquecer{m_loteEmEnvio};
    const QString resposta = EnviarLote(lote, texto);
    const TXmlDocument dom = CarregarXml(resposta);
    xmlNode *root = Raiz(dom);
    const int cStat = uControlador::CStatResposta(root, resposta);
    // Any batch cStat other than 100 raises with the reply's xMotivo and tpAmb, where an absent or
    // non-numeric tpAmb gives 0. The signed xml is carried, not the reply.
    if (cStat != 100) {
        throw EMDFeException::CreateCodigo(
            cStat, TextoFilho(root, "xMotivo"), StrToIntDef(TextoFilho(root, "tpAmb"), 0), xml);
    }
    xmlNode *prot = fx::firstChildElement(root, "protMDFe");
    xmlNode *infProt = fx::firstChildElement(prot, "infProt");
    // A protocol of another manifest must never be stored as this one's.
    if (!infProt || TextoFilho(infProt, "chMDFe") != chave)
        throw EMDFeRespostaInvalida(resposta);
    // A non-numeric protocol cStat raises here. Any numeric one fills retorno, and only 100 gives
    // true.
    const int cStatProt = uControlador::CStatResposta(infProt, resposta);
    retorno.tpAmb = StrToIntDef(TextoFilho(infProt, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(infProt, "verAplic");
    retorno.nProt = TextoFilho(infProt, "nProt");
    retorno.cStat = TextoFilho(infProt, "cStat");
    retorno.xMotivo = TextoFilho(infProt, "xMotivo");
    // retorno.xml holds only the protMDFe element as text, not the whole reply.
    retorno.xml = QString::fromUtf8(fx::serialiseElement(prot));
    return cStatProt == 100;
}

bool TMDFe_Controlador102::Enviar(const TMDFe &document,
                                  int lote,
                                  QString &xml,
                                  TmdfeRetornoEnvio &retorno)
{
    // xml receives the exact signed text, which is what lets EnviarMDFe reuse the signed tree held
    // in m_ultimoAssinado.
    xml = AssinarMDFe(document);
    return EnviarMDFe(document.infMDFe.ID, lote, xml, retorno);
}

TXmlDocument TMDFe_Controlador102::ConsultarStatusServico()
{
    TXmlBuilder builder(
        QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consStatServMDFe"));
    builder.Root()->AddAttribute(QStringLiteral("versao"), kVersao);
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), QLatin1String(MDFeXml::Namespace));
    builder.Root()->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    builder.Root()->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("STATUS"), true);

    auto documento = PrepararDocumento(builder.GetXml(true));
    const QString pedido = QString::fromUtf8(documento->xml());
    // Saved through GravarArquivoXml on every call; nothing is written unless m_gravarXml is set.
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-ped-sta.xml"), pedido);
    // pelaRede is called directly here, so a reply without any cStat leaves as ReplyWithoutStatus
    // instead of being returned as text.
    const QString resposta = QString::fromUtf8(
        pelaRede([&] { return ObterWebService()->consStatServ(kVersao, documento->xml()); }));
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-sta.xml"), resposta);
    // The reply is returned parsed and its cStat is not checked; the caller reads it.
    return CarregarXml(resposta);
}

TXmlDocument TMDFe_Controlador102::ConsultarSituacao(const QString &chave)
{
    TXmlBuilder builder(
        QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consSitMDFe"));
    builder.Root()->AddAttribute(QStringLiteral("versao"), kVersao);
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), QLatin1String(MDFeXml::Namespace));
    builder.Root()->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    builder.Root()->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("CONSULTAR"), true);
    builder.Root()->AddChild(QStringLiteral("chMDFe"))->SetText(chave, true);

    auto documento = PrepararDocumento(builder.GetXml(true));
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ped-mdfe-sit.xml"), {CarimboTempo(), chave}),
                     QString::fromUtf8(documento->xml()));
    // A reply without cStat is returned and saved like any other; as with the status query,
    // nothing here checks cStat.
    const QString resposta
        = respostaDoServico([&] { return ObterWebService()->consSit(kVersao, documento->xml()); });
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ret-mdfe-sit.xml"), {CarimboTempo(), chave}),
                     resposta);
    return CarregarXml(resposta);
}

void TMDFe_Controlador102::RegistrarNaoEncerrados(EtapaNaoEncerrados etapa, const QString &texto)
{
    // This layout traces only the schema preparation: Enter with the request text at Preparo, Exit
    // at AposPreparo. Every other step is ignored.
    if (etapa == EtapaNaoEncerrados::Preparo)
        GetLogger()->Enter(Format(QStringLiteral("Validar XML: %s"), {texto}));
    else if (etapa == EtapaNaoEncerrados::AposPreparo)
        GetLogger()->Exit();
}

void TMDFe_Controlador103::RegistrarNaoEncerrados(EtapaNaoEncerrados etapa, const QString &texto)
{
    // This layout traces the whole query and the call instead. Inicio and Chamada open a level;
    // AposChamada and Fim close one, so the nested pairs match. Preparo and AposPreparo are
    // ignored.
    switch (etapa) {
    case EtapaNaoEncerrados::Inicio:
        GetLogger()->Enter(Format(QStringLiteral("Chamada de função: TMDFe_Controlador103."
                                                 "ConsultarNaoEncerrados: CPFCNPJ: %s"),
                                  {texto}));
        break;
    case EtapaNaoEncerrados::Chamada:
        GetLogger()->Enter(
            Format(QStringLiteral("Chamada de função: WebService.ConsNaoEnc. XML: %s"), {texto}));
        break;
    case EtapaNaoEncerrados::AposChamada:
    case EtapaNaoEncerrados::Fim:
        GetLogger()->Exit();
        break;
    default:
        break;
    }
}

TXmlDocument TMDFe_Controlador102::ConsultarNaoEncerrados(const QString &cnpjCpf)
{
    RegistrarNaoEncerrados(EtapaNaoEncerrados::Inicio, cnpjCpf);
    // The trace's last Exit runs on every way out, like the first Enter.
    struct Fim
    {
        TMDFe_Controlador102 *self;
        ~Fim() { self->RegistrarNaoEncerrados(EtapaNaoEncerrados::Fim, {}); }
    } fim{this};

    TXmlBuilder builder(
        QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consMDFeNaoEnc"));
    builder.Root()->AddAttribute(QStringLiteral("versao"), kVersao);
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), QLatin1String(MDFeXml::Namespace));
    builder.Root()->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    builder.Root()
        ->AddChild(QStringLiteral("xServ"))
        ->SetText(QStringLiteral("CONSULTAR NÃO ENCERRADOS"), true);
    // A document of the wrong length raises here, after Inicio; the destructor of fim still closes
    // the trace.
    AdicionarCpfCnpj(builder.Root(), cnpjCpf);
    const QString pedido = builder.GetXml(true);

    RegistrarNaoEncerrados(EtapaNaoEncerrados::Preparo, pedido);
    std::unique_ptr<XmlDocument> documento;
    try {
        documento = PrepararDocumento(pedido);
    } catch (...) {
        // AposPreparo runs on both paths, so the level opened by Preparo closes even when parsing
        // fails.
        RegistrarNaoEncerrados(EtapaNaoEncerrados::AposPreparo, {});
        throw;
    }
    RegistrarNaoEncerrados(EtapaNaoEncerrados::AposPreparo, {});

    GravarArquivoXml(Format(QStringLiteral("%s-env-cons-nao_encer.xml"), {CarimboTempo()}),
                     QString::fromUtf8(documento->xml()));
    RegistrarNaoEncerrados(EtapaNaoEncerrados::Chamada, QString::fromUtf8(documento->xml()));
    QString resposta;
    try {
        resposta = QString::fromUtf8(
            pelaRede([&] { return ObterWebService()->consNaoEnc(kVersao, documento->xml()); }));
    } catch (...) {
        // The same pairing for the call: AposChamada runs whether the service answers or raises.
        RegistrarNaoEncerrados(EtapaNaoEncerrados::AposChamada, {});
        throw;
    }
    RegistrarNaoEncerrados(EtapaNaoEncerrados::AposChamada, {});
    GravarArquivoXml(Format(QStringLiteral("%s-ret-cons-nao_encer.xml"), {CarimboTempo()}),
                     resposta);

    const TXmlDocument dom = CarregarXml(resposta);
    xmlNode *principal = nullptr;
    // Scans the document's top-level nodes by local name, so a namespace prefix does not matter;
    // if several match, the last one is taken.
    for (xmlNode *n = dom->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && fx::localName(n) == QLatin1String("retConsMDFeNaoEnc"))
            principal = n;
    }
    if (!principal) {
        throw uAppCore::EValidationError(
            QStringLiteral("Não foi possível obter o node principal do XML de retorno da função"));
    }
    const int cStat = uControlador::CStatResposta(principal, resposta);
    // Codes 111 and 112 return the parsed reply. Any other code raises with xMotivo and tpAmb,
    // carrying the reply.
    if (cStat == 111 || cStat == 112)
        return dom;
    throw EMDFeException::CreateCodigo(cStat,
                                       TextoFilho(principal, "xMotivo"),
                                       StrToIntDef(TextoFilho(principal, "tpAmb"), 0),
                                       resposta);
}

TXmlDocument TMDFe_Controlador102::EnviarEvento(const QString &tpEvento,
                                                int nSeqEvento,
                                                const QString &chave,
                                                const QString &cnpjCpf,
                                                const std::function<void(TTagNode *)> &grupo,
                                                const QString &arquivoEnvio,
                                                const QString &arquivoRetorno,
                                                int lote,
                                                TmdfeRetornoEnvio &retorno)
{
    // The range is checked before anything is built or signed.
    if (nSeqEvento < 1 || nSeqEvento > kSeqEventoMaximo)
        throw uAppCore::EValidationError(
            QStringLiteral("Número de sequência do evento inválido: %1. A SEFAZ aceita de 1 a %2")
                .arg(nSeqEvento)
                .arg(kSeqEventoMaximo));
    TXmlBuilder builder(
        QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("eventoMDFe"));
    TTagNode *root = builder.Root();
    root->AddAttribute(QStringLiteral("xmlns"), QLatin1String(MDFeXml::Namespace));
    root->AddAttribute(QStringLiteral("versao"), kVersao);
    TTagNode *inf = root->AddChild(QStringLiteral("infEvento"));
    // The Id joins "ID", the event type, the key and the sequence padded to two digits: type
    // "110111" with sequence 1 gives "ID110111" + key + "01".
    inf->AddAttribute(QStringLiteral("Id"),
                      QStringLiteral("ID") + tpEvento + chave
                          + QStringLiteral("%1").arg(nSeqEvento, 2, 10, QLatin1Char('0')));
    // cOrgao is the numeric code of the controller's UF, not the UF of the event's content.
    inf->AddChild(QStringLiteral("cOrgao"))->SetText(CodigoUF(m_uf), true);
    inf->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    AdicionarCpfCnpj(inf, cnpjCpf);
    inf->AddChild(QStringLiteral("chMDFe"))->SetText(chave, true);
    inf->AddChild(QStringLiteral("dhEvento"))
        ->SetText(DataHoraComFuso(DateTimeToTDateTime(TRelogioFiscal::Agora())), true);
    inf->AddChild(QStringLiteral("tpEvento"))->SetText(tpEvento, true);
    inf->AddChild(QStringLiteral("nSeqEvento"))->SetText(QString::number(nSeqEvento), true);
    TTagNode *det = inf->AddChild(QStringLiteral("detEvento"));
    det->AddAttribute(QStringLiteral("versaoEvento"), kVersao);
    // The caller's callback adds the group of its own event type inside detEvento.
    grupo(det);

    auto documento = PrepararDocumento(builder.GetXml(true));
    // Only infEvento is signed, with the controller's certificate.
    documento->sign(QStringLiteral("infEvento"), m_numSerie, m_repositorio);
    const QString assinado = QString::fromUtf8(documento->xml());
    // The name patterns receive stamp, key and lot, so "%s-%s%5.5d-…" with lot 7 ends the key with
    // "00007".
    GravarArquivoXml(Format(arquivoEnvio, {CarimboTempo(), chave, lote}), assinado);
    const QString resposta = respostaDoServico(
        [&] { return ObterWebService()->recepcaoEvento(kVersao, documento->xml()); });
    // Saved through GravarRespostaXml, so a failed write cannot lose the record of an event that
    // may already be registered.
    GravarRespostaXml(Format(arquivoRetorno, {CarimboTempo(), chave, lote}), resposta);

    const TXmlDocument dom = CarregarXml(resposta);
    xmlNode *infEvento = fx::firstChildElement(Raiz(dom), "infEvento");
    if (!infEvento)
        throw EMDFeRespostaInvalida(resposta);
    const int codigo = uControlador::CStatResposta(infEvento, resposta);
    const QString cStat = TextoFilho(infEvento, "cStat");
    const QString xMotivo = TextoFilho(infEvento, "xMotivo");
    // Only 135 and 136 count as registered.
    const bool registrado = codigo == 135 || codigo == 136;
    // A reply about another manifest or event must not settle this one; a
    // registration must say what it registered.
    for (const auto &[elemento, pedido] :
         {std::pair{"chMDFe", chave}, std::pair{"tpEvento", tpEvento}}) {
        xmlNode *valor = fx::firstChildElement(infEvento, elemento);
        // An element that is present must equal the request. An absent one is tolerated only for a
        // refusal, which then raises with its xMotivo below, while a registration without chMDFe
        // or tpEvento raises EMDFeRespostaInvalida.
        if (valor ? fx::text(valor) != pedido : registrado)
            throw EMDFeRespostaInvalida(resposta);
    }
    // Nor one about another event of the type (a driver's inclusion among several).
    if (xmlNode *seq = fx::firstChildElement(infEvento, "nSeqEvento");
        seq && StrToIntDef(fx::text(seq), 0) != nSeqEvento)
        throw EMDFeRespostaInvalida(resposta);
    if (!registrado)
        throw EMDFeException::Create(xMotivo, resposta);

    retorno.tpAmb = StrToIntDef(TextoFilho(infEvento, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(infEvento, "verAplic");
    retorno.chMDFe = chave;
    // Stays 0 when the reply has no dhRegEvento.
    retorno.dhRegEvento = dataHoraResposta(TextoFilho(infEvento, "dhRegEvento"));
    retorno.nProt = TextoFilho(infEvento, "nProt");
    retorno.cStat = cStat;
    retorno.xMotivo = xMotivo;
    retorno.Signature = TextoFilho(infEvento, "Signature");
    retorno.xml = resposta;
    // The user sees the authority's xMotivo only after every check has passed and retorno is
    // filled.
    ui::userInterface().showMessage(
        ui::MessageKind::Information, uControlador::TituloMensagens(), xMotivo);
    return dom;
}

TXmlDocument TMDFe_Controlador102::CancelarMDFe(const QString &chave,
                                                const QString &cnpjCpf,
                                                const QString &justificativa,
                                                const QString &protocolo,
                                                int lote,
                                                TmdfeRetornoEnvio &retorno)
{
    return EnviarEvento(
        QStringLiteral("110111"),
        1, // a manifest is cancelled once
        chave,
        cnpjCpf,
        [&](TTagNode *det) {
            TTagNode *grupo = det->AddChild(QStringLiteral("evCancMDFe"));
            grupo->AddChild(QStringLiteral("descEvento"))
                ->SetText(QStringLiteral("Cancelamento"), true);
            grupo->AddChild(QStringLiteral("nProt"))->SetText(protocolo, true);
            // The justification is sent trimmed.
            grupo->AddChild(QStringLiteral("xJust"))->SetText(justificativa.trimmed(), true);
        },
        QStringLiteral("%s-%s%5.5d-env-canc-mdfe.xml"),
        QStringLiteral("%s-%s%5.5d-ret-canc-mdfe.xml"),
        lote,
        retorno);
}

TXmlDocument TMDFe_Controlador102::EncerrarMDFe(const QString &chave,
                                                const QString &cnpjCpf,
                                                const QString &ufEncerramento,
                                                const QString &codigoMunicipio,
                                                const QString &protocolo,
                                                int lote,
                                                TmdfeRetornoEnvio &retorno)
{
    // A bad UF or municipality raises before any event is built, signed or sent.
    ValidarLocalEncerramento(ufEncerramento, codigoMunicipio);
    return EnviarEvento(
        QStringLiteral("110112"),
        1, // a manifest is closed once
        chave,
        cnpjCpf,
        [&](TTagNode *det) {
            TTagNode *grupo = det->AddChild(QStringLiteral("evEncMDFe"));
            grupo->AddChild(QStringLiteral("descEvento"))
                ->SetText(QStringLiteral("Encerramento"), true);
            grupo->AddChild(QStringLiteral("nProt"))->SetText(protocolo, true);
            // The closing date is today's date on the fiscal clock, written as yyyy-MM-dd.
            grupo->AddChild(QStringLiteral("dtEnc"))
                ->SetText(TRelogioFiscal::Agora().date().toString(QStringLiteral("yyyy-MM-dd")),
                          true);
            grupo->AddChild(QStringLiteral("cUF"))->SetText(CodigoUF(ufEncerramento), true);
            grupo->AddChild(QStringLiteral("cMun"))->SetText(codigoMunicipio, true);
        },
        QStringLiteral("%s-%s%5.5d-env-evt-encer.xml"),
        QStringLiteral("%s-%s%5.5d-ret-evt-encer.xml"),
        lote,
        retorno);
}

TXmlDocument TMDFe_Controlador102::IncluirCondutor(const QString &chave,
                                                   const QString &cnpjCpf,
                                                   const QString &nomeCondutor,
                                                   const QString &cpfCondutor,
                                                   int nSeqEvento,
                                                   int lote,
                                                   TmdfeRetornoEnvio &retorno)
{
    // The driver's CPF is checked and reduced to digits before signing, so a bad CPF never reaches
    // the authority. The caller supplies nSeqEvento so that several inclusions on one manifest
    // each get their own number.
    const QString cpf = CpfCondutor(cpfCondutor);
    return EnviarEvento(
        QStringLiteral("110114"),
        nSeqEvento,
        chave,
        cnpjCpf,
        [&](TTagNode *det) {
            TTagNode *grupo = det->AddChild(QStringLiteral("evIncCondutorMDFe"));
            grupo->AddChild(QStringLiteral("descEvento"))
                ->SetText(QStringLiteral("Inclusao Condutor"), true);
            TTagNode *condutor = grupo->AddChild(QStringLiteral("condutor"));
            condutor->AddChild(QStringLiteral("xNome"))->SetText(nomeCondutor, true);
            condutor->AddChild(QStringLiteral("CPF"))->SetText(cpf, true);
        },
        QStringLiteral("%s-%s%5.5d-env-evt-inc-condutor.xml"),
        QStringLiteral("%s-%s%5.5d-ret-evt-inc-condutor.xml"),
        lote,
        retorno);
}

namespace uControlador {

QString TextoFilho(xmlNode *parent, const char *name)
{
    // The text of the first child element with that name.
    return fx::text(fx::firstChildElement(parent, name));
}

xmlNode *Raiz(const TXmlDocument &doc)
{
    // An empty document gives a null root instead of a call into libxml2.
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

int CStatResposta(_xmlNode *parent, const QString &resposta)
{
    const QString cStat = TextoFilho(parent, "cStat");
    // The cStat must be non-empty, all digits and within int. "10a", "" or a digit string too long
    // for int raise EMDFeRespostaInvalida with the whole reply.
    bool ok = !cStat.isEmpty() && SomenteDigitos(cStat) == cStat;
    const int codigo = ok ? cStat.toInt(&ok) : 0;
    if (!ok)
        throw EMDFeRespostaInvalida(resposta);
    return codigo;
}

QString SomenteDigitos(const QString &text)
{
    return FiltrarCaracteres(text, DigitosSet(), false);
}

void AdicionarCpfCnpj(TTagNode *parent, const QString &cnpjCpf)
{
    const QString digits = CpfCnpjSemPontuacao(cnpjCpf);
    // Length decides the element: 14 digits write CNPJ, 11 write CPF, and any other length raises
    // with the value as given.
    if (digits.size() == 14)
        parent->AddChild(QStringLiteral("CNPJ"))->SetText(digits, true);
    else if (digits.size() == 11)
        parent->AddChild(QStringLiteral("CPF"))->SetText(digits, true);
    else
        throw uAppCore::EValidationError(
            QStringLiteral("CPF/CNPJ inválido: %1. Informe 11 dígitos (CPF) ou 14 dígitos (CNPJ)")
                .arg(cnpjCpf));
}

QString CaminhoArquivoXml(const QString &pasta, const QString &nome)
{
    QString path = pasta;
    // Joins with a single "/": "xml" and "a.xml" give "xml/a.xml". An empty folder leaves the bare
    // name, relative to the working directory.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + nome;
}

QString CarimboTempo()
{
    // Year, month and day, a "T", then hours, minutes, seconds and milliseconds from the fiscal
    // clock; names that start with it sort by time.
    return FormatDateTime(QStringLiteral("yyyymmdd'T'hhnnsszzz"), TRelogioFiscal::Agora());
}

const QString &TituloMensagens()
{
    // Built once on first use and shared by every caller.
    static const QString titulo = QStringLiteral("MDF-e - Emissão de Documentos Fiscais");
    return titulo;
}

std::unique_ptr<XmlDocument>
PrepararDocumento(DocumentFamily familia,
                  int versao,
                  const platform::fiscalcom::ComponentSettings &settings,
                  const QString &pastaSchemas,
                  const QString &xml,
                  bool pastaAntes)
{
    auto documento = std::make_unique<XmlDocument>(familia, settings);
    documento->load(xml);
    // Loads first, then sets folder and version in the chosen order; pastaAntes true puts the
    // folder first.
    if (pastaAntes) {
        documento->setSchemaFolder(pastaSchemas);
        documento->setVersion(versao);
    } else {
        documento->setVersion(versao);
        documento->setSchemaFolder(pastaSchemas);
    }
    return documento;
}

void GravarSemInterromper(const std::function<void()> &gravar)
{
    try {
        gravar();
    } catch (const EFCreateError &e) {
        // Only a file-creation failure is logged and swallowed; any other exception reaches the
        // caller.
        GetLogger()->Error(e.message());
    }
}

bool SelecionarCertificado(QString &numSerie, int repositorio)
{
    // Binds the prompter first so that the picker's prompts reach the user interface. The picker
    // uses the component's global settings, not a controller's m_settings.
    VincularComponenteFiscalInterface();
    const platform::fiscalcom::ComponentSettings settings = platform::fiscalcom::componentSettings();
    platform::fiscalcom::CertificatePicker picker(settings);
    picker.setEmptyStoreMessage(MensagemRepositorioVazio(repositorio, settings));
    return picker.select(numSerie, repositorio);
}

QString MensagemRepositorioVazio(int repositorio,
                                 const platform::fiscalcom::ComponentSettings &settings)
{
    // Only 1 selects the user's store; any other value names the machine's store and its folder in
    // the message.
    const bool usuario = repositorio == 1;
    return QStringLiteral(
               "Nenhum certificado digital encontrado no repositório %1\r\n\r\n"
               "Repositório do usuário: %2 (chave PastaUsuario da seção Certificados)\r\n"
               "Repositório da máquina: %3 (chave PastaMaquina da seção Certificados)\r\n\r\n"
               "Está em uso o repositório %4. A chave CertificadoCurrentUser da seção NFe do "
               "arquivo de configurações da estação (pd_config.ini) escolhe o repositório: 1 "
               "para o do usuário, 0 (o padrão) para o da máquina.")
        .arg(usuario ? settings.userStoreFolder : settings.machineStoreFolder,
             settings.userStoreFolder,
             settings.machineStoreFolder,
             usuario ? QStringLiteral("do usuário") : QStringLiteral("da máquina"));
}

} // namespace uControlador
