/*
 * Drives the NF-e 4.00 exchanges with the tax authority's web services: status, situation,
 * receipt, registry and GTIN queries; lot sending, either asynchronous with receipt polling or
 * synchronous; number-range voiding; and the correction, cancellation and EPEC events. Each
 * request is built as an XML tree and passed through PrepararDocumento, and is signed where the
 * request needs it. It is saved under the XML folder with a timestamped name when saving is on,
 * sent through a newly created state or national service object, and its reply is saved and parsed
 * with CarregarXmlNFe. The anonymous-namespace helpers read replies into TnfeRetornoEnvio or
 * TnfeRetornoEvento records, and status codes an operation does not expect become exceptions.
 * Asynchronous sending needs Enviar first, then ConsultarReciboAguardando or
 * ConsultarReciboResultado with the returned nRec.
 */
#include "src/fiscal/uNFeControlador.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/fiscalcom/NfeWebService.h"
#include "platform/fiscalcom/SoapClient.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/fiscal/uMDFeControlador.h"

#include <QDir>
#include <QThread>

#include <libxml/tree.h>

namespace fx = platform::fiscalcom::xml;
using platform::fiscalcom::DocumentFamily;
using platform::fiscalcom::XmlDocument;

namespace {

using uControlador::CarimboTempo;
using uControlador::Raiz;
using uControlador::SomenteDigitos;
using uControlador::TextoFilho;

// Namespace written as xmlns on every request root built here, including the enviNFe and envEvento
// envelopes that are assembled as text.
const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Version put in the versao attribute of status, situation, receipt, registry and voiding requests
// and passed to their calls; the enviNFe envelope writes "4.00" literally, so changing this
// constant does not change it.
const QString kVersao = QStringLiteral("4.00");
// Version for event roots, detEvento, verEvento, and the GTIN and download requests and their
// calls; the envEvento envelope writes "1.00" literally.
const QString kVersaoEvento = QStringLiteral("1.00");
// Declaration prepended to the enviNFe and envEvento envelopes, which are joined as text rather
// than built as trees.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
// Fixed text written into xCondUso of every correction letter; it is signed with the event, so any
// change to it changes what is signed and sent.
const QString kCondicoesUso = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

// Serialises the element and its subtree through fx::serialiseElement and decodes the UTF-8 bytes;
// the reply records keep protocol and event elements as this text.
QString elemento(xmlNode *node)
{
    return QString::fromUtf8(fx::serialiseElement(node));
}

// The reply's protNFe read into the record; false when it is not there.
bool lerProtocolo(xmlNode *root, TnfeRetornoEnvio &retorno)
{
    // Both are direct-child lookups, so protNFe must sit right under the reply root and infProt
    // right under protNFe.
    xmlNode *prot = fx::firstChildElement(root, "protNFe");
    xmlNode *inf = fx::firstChildElement(prot, "infProt");
    if (!inf)
        return false;
    retorno.cStat = TextoFilho(inf, "cStat");
    retorno.xMotivo = TextoFilho(inf, "xMotivo");
    retorno.nProt = TextoFilho(inf, "nProt");
    // A missing or non-numeric tpAmb becomes 0 rather than raising.
    retorno.tpAmb = StrToIntDef(TextoFilho(inf, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(inf, "verAplic");
    // The record keeps the whole protNFe element, not only infProt.
    retorno.xml = elemento(prot);
    return true;
}

bool autorizado(const QString &cStat)
{
    // Only these two infProt codes make the sending and polling methods return true; every other
    // code gives false, without an exception.
    return cStat == QLatin1String("100") || cStat == QLatin1String("150");
}

// The root's answer to a refused event lot, into either reply record.
template<typename Retorno>
void lerRecusa(xmlNode *root, Retorno &retorno)
{
    // These fields come straight from the root, because a refused lot is read without retEvento;
    // nProt and xml are left for the caller to clear or keep.
    retorno.cStat = TextoFilho(root, "cStat");
    retorno.xMotivo = TextoFilho(root, "xMotivo");
    retorno.tpAmb = StrToIntDef(TextoFilho(root, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(root, "verAplic");
}

// The retEvento/infEvento of an event reply into either reply record; false
// when the reply lacks it.
template<typename Retorno>
bool lerRetornoEvento(xmlNode *root, Retorno &retorno)
{
    // Only the first retEvento directly under the root is read, so a lot holding several events
    // reports just the first.
    xmlNode *ret = fx::firstChildElement(root, "retEvento");
    xmlNode *inf = fx::firstChildElement(ret, "infEvento");
    if (!inf)
        return false;
    retorno.cStat = TextoFilho(inf, "cStat");
    retorno.xMotivo = TextoFilho(inf, "xMotivo");
    retorno.tpAmb = StrToIntDef(TextoFilho(inf, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(inf, "verAplic");
    retorno.nProt = TextoFilho(inf, "nProt");
    // The record's xml is the whole retEvento element.
    retorno.xml = elemento(ret);
    return true;
}

// Root codes with which the authority refuses an event lot outright.
bool recusaDoLote(const QString &cStat)
{
    // Empty or non-numeric text becomes -1 and is never a refusal. Example: "573" falls in 572 to
    // 580 and is a refusal, while "495" and "500" are not.
    const int code = StrToIntDef(cStat, -1);
    return (code >= 489 && code <= 494) || code == 501 || (code >= 572 && code <= 580)
           || code == 587 || code == 588;
}

QString valor(const QVariantMap &dados, const QString &nome)
{
    // A missing key and a key holding a null QVariant both give an empty string, so absent EPEC
    // fields are written as empty elements instead of failing here.
    const QVariant v = dados.value(nome);
    return v.isNull() ? QString() : v.toString();
}

bool presente(const QVariantMap &dados, const QString &nome)
{
    // Tells a key set to null apart from a real value; only the optional dest elements of EPEC use
    // it.
    return dados.contains(nome) && !dados.value(nome).isNull();
}

QString decimal(const QVariantMap &dados, const QString &nome)
{
    // Always two places in the invariant format, so 1234.5 is written "1234.50" and a missing or
    // non-numeric value is written "0.00".
    return FormatFloat(
        QStringLiteral("0.00"), dados.value(nome).toDouble(), FormatSettings::invariant());
}

} // namespace

// Stores the environment, certificate and folder settings that every later request uses; m_uf
// gives the cUF codes of queries and of the correction and EPEC events, while m_ufServico selects
// the state service and the cancellation's cOrgao.
TNFe_Controlador400::TNFe_Controlador400(quint8 tpAmb,
                                         const QString &pastaSchemas,
                                         const QString &uf,
                                         const QString &ufServico,
                                         const QString &numSerieCertificado,
                                         int repositorioCertificado,
                                         platform::fiscalcom::ComponentSettings settings)
    : m_tpAmb(tpAmb)
    , m_numSerie(numSerieCertificado)
    , m_pastaSchemas(pastaSchemas)
    , m_uf(uf)
    , m_ufServico(ufServico)
    , m_repositorio(repositorioCertificado)
    , m_settings(std::move(settings))
{
    VincularComponenteFiscalInterface();
}

TNFe_Controlador400::~TNFe_Controlador400() = default;

bool TNFe_Controlador400::SelecionarCertificado(QString &numSerie, int repositorio)
{
    // Delegates to the shared helper; numSerie is passed by reference, and the controller's own
    // m_numSerie is not changed here.
    return uControlador::SelecionarCertificado(numSerie, repositorio);
}

void TNFe_Controlador400::SetGravarXml(bool value)
{
    m_gravarXml = value;
}

bool TNFe_Controlador400::GetGravarXml() const
{
    return m_gravarXml;
}

void TNFe_Controlador400::SetPastaXml(const QString &value)
{
    m_pastaXml = value;
}

QString TNFe_Controlador400::GetPastaXml() const
{
    return m_pastaXml;
}

void TNFe_Controlador400::GravarArquivoXml(const QString &fileName, const QString &content)
{
    // Every request and reply save goes through this method, so turning m_gravarXml off stops all
    // of them; uControlador::CaminhoArquivoXml joins the name to m_pastaXml.
    if (!m_gravarXml)
        return;
    TXMLUtils::SaveStringToFile(content, uControlador::CaminhoArquivoXml(m_pastaXml, fileName));
}

void TNFe_Controlador400::GravarRespostaXml(const QString &fileName, const QString &content)
{
    // Used for texts saved after the authority has answered; the write goes through
    // uControlador::GravarSemInterromper instead of calling GravarArquivoXml directly.
    uControlador::GravarSemInterromper([&] { GravarArquivoXml(fileName, content); });
}

std::unique_ptr<platform::fiscalcom::NfeStateWebService> TNFe_Controlador400::ObterWebService()
{
    // A new service object is made for each call and is released with the caller's temporary. The
    // service is chosen by m_ufServico, while cUF comes from m_uf.
    return platform::fiscalcom::NfeWebServiceFactory(m_settings)
        .createWebService(5, m_tpAmb, m_ufServico, CodigoUFNFe(m_uf), m_numSerie, m_repositorio);
}

std::unique_ptr<platform::fiscalcom::NfeNationalWebService>
TNFe_Controlador400::ObterWebServiceNacional(int layout)
{
    // The layout is an argument: DownloadNFe asks for 3, and the other callers use the method's
    // default.
    return platform::fiscalcom::NfeWebServiceFactory(m_settings)
        .createWebServiceNacional(layout, m_tpAmb, CodigoUFNFe(m_uf), m_numSerie, m_repositorio);
}

void TNFe_Controlador400::Aguardar(int milissegundos)
{
    // Negative waits are clamped to zero, so Aguardar(-5) returns at once; the calling thread is
    // blocked for the whole wait.
    QThread::msleep(ulong(qMax(0, milissegundos)));
}

std::unique_ptr<XmlDocument> TNFe_Controlador400::PrepararDocumento(const QString &xml,
                                                                    bool pastaAntes)
{
    // Loads the text as an NF-e document with the schema folder; pastaAntes is passed on to the
    // shared helper, and the signing and validating callers pass true.
    return uControlador::PrepararDocumento(
        DocumentFamily::Nfe, 5, m_settings, m_pastaSchemas, xml, pastaAntes);
}

QString TNFe_Controlador400::PrepararConsulta(const QString &nomeRaiz,
                                              const QString &versao,
                                              const std::function<void(TTagNode *)> &filhos)
{
    // Every simple query follows this path: root with versao, then xmlns, then the callback's
    // children. The text is then loaded and written out again by PrepararDocumento, so what is
    // saved and sent is that document's output, not the builder's.
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("utf-8"), nomeRaiz);
    builder.Root()->AddAttribute(QStringLiteral("versao"), versao);
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), kNamespace);
    filhos(builder.Root());
    return QString::fromUtf8(PrepararDocumento(builder.GetXml(true))->xml());
}

TXmlDocument TNFe_Controlador400::ConsultarStatusServico()
{
    const QString pedido
        = PrepararConsulta(QStringLiteral("consStatServ"), kVersao, [&](TTagNode *r) {
              r->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
              r->AddChild(QStringLiteral("cUF"))->SetText(CodigoUFNFe(m_uf), true);
              r->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("STATUS"), true);
          });
    // Request and reply are saved with separate timestamps, so their file names can differ by more
    // than the suffix.
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-ped-sta.xml"), pedido);
    const QString resposta
        = QString::fromUtf8(ObterWebService()->consStatServ(kVersao, pedido.toUtf8()));
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-sta.xml"), resposta);
    // Parsed with no status check; callers read cStat from the returned document.
    return CarregarXmlNFe(resposta);
}

TXmlDocument TNFe_Controlador400::ConsultarSituacao(const QString &chave)
{
    const QString pedido
        = PrepararConsulta(QStringLiteral("consSitNFe"), kVersao, [&](TTagNode *r) {
              r->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
              r->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("CONSULTAR"), true);
              r->AddChild(QStringLiteral("chNFe"))->SetText(chave, true);
          });
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ped-sit.xml"), {CarimboTempo(), chave}), pedido);
    const QString resposta
        = QString::fromUtf8(ObterWebService()->consSit(kVersao, pedido.toUtf8()));
    GravarArquivoXml(Format(QStringLiteral("%s-%s-sit.xml"), {CarimboTempo(), chave}), resposta);
    return CarregarXmlNFe(resposta);
}

TXmlDocument TNFe_Controlador400::ConsultarRecibo(const QString &nRec)
{
    // Left-pads the receipt number with zeros and keeps the last 15 characters: "123" becomes
    // "000000000000123", and a 17-character value loses its first two characters. File names still
    // use the unpadded nRec.
    const QString recibo = (QStringLiteral("000000000000000") + nRec).right(15);
    const QString pedido
        = PrepararConsulta(QStringLiteral("consReciNFe"), kVersao, [&](TTagNode *r) {
              r->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
              r->AddChild(QStringLiteral("nRec"))->SetText(recibo, true);
          });
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ped-rec.xml"), {CarimboTempo(), nRec}), pedido);
    const QString resposta
        = QString::fromUtf8(ObterWebService()->consReci(kVersao, pedido.toUtf8()));
    GravarArquivoXml(Format(QStringLiteral("%s-%s-rec.xml"), {CarimboTempo(), nRec}), resposta);
    return CarregarXmlNFe(resposta);
}

TXmlDocument TNFe_Controlador400::ConsultarCadastro(const QString &cnpjCpf)
{
    // infCons holds the service name, m_uf and the CPF or CNPJ element that
    // uControlador::AdicionarCpfCnpj chooses.
    const QString pedido = PrepararConsulta(QStringLiteral("ConsCad"), kVersao, [&](TTagNode *r) {
        TTagNode *inf = r->AddChild(QStringLiteral("infCons"));
        inf->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("CONS-CAD"), true);
        inf->AddChild(QStringLiteral("UF"))->SetText(m_uf, true);
        uControlador::AdicionarCpfCnpj(inf, cnpjCpf);
    });
    // Digits only: a CNPJ typed with its slash would name a sub-folder.
    const QString documento = SomenteDigitos(cnpjCpf);
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ped-cad.xml"), {CarimboTempo(), documento}),
                     pedido);
    // The request root carries kVersao, but "3.10" is the version argument passed to consCad.
    const QString resposta
        = QString::fromUtf8(ObterWebService()->consCad(QStringLiteral("3.10"), pedido.toUtf8()));
    GravarArquivoXml(Format(QStringLiteral("%s-%s-cad.xml"), {CarimboTempo(), documento}),
                     resposta);
    return CarregarXmlNFe(resposta);
}

TXmlDocument TNFe_Controlador400::ConsultarGTIN(const QString &gtin)
{
    const QString pedido
        = PrepararConsulta(QStringLiteral("consGTIN"), kVersaoEvento, [&](TTagNode *r) {
              r->AddChild(QStringLiteral("GTIN"))->SetText(gtin, true);
          });
    GravarArquivoXml(Format(QStringLiteral("%s-%s-env-cons-gtin.xml"), {CarimboTempo(), gtin}),
                     pedido);
    const QString resposta
        = QString::fromUtf8(ObterWebServiceNacional()->consGtin(kVersaoEvento, pedido.toUtf8()));
    GravarArquivoXml(Format(QStringLiteral("%s-%s-ret-cons-gtin.xml"), {CarimboTempo(), gtin}),
                     resposta);
    return CarregarXmlNFe(resposta);
}

QString TNFe_Controlador400::AssinarXml(const QString &xml)
{
    auto documento = PrepararDocumento(xml, true);
    // infNFe is signed with the controller's certificate; the signed text is saved as a pre-send
    // copy even if sending fails later.
    documento->sign(QStringLiteral("infNFe"), m_numSerie, m_repositorio);
    const QString assinado = QString::fromUtf8(documento->xml());
    GravarArquivoXml(Format(QStringLiteral("%s-pre-nfe.xml"), {CarimboTempo()}), assinado);
    return assinado;
}

bool TNFe_Controlador400::ValidarXml(const QString &xml)
{
    // Loads and validates a new document on each call, and nothing from the check is kept.
    return PrepararDocumento(xml, true)->isValid();
}

QString TNFe_Controlador400::MontarEnviNFe(XmlDocument &documento, int lote, const QString &indSinc)
{
    // Built as text around the signed NFe text that TXMLUtils::ExtractNFeXml returns, so the
    // signed part is not rebuilt. idLote is zero-padded to 15 digits: lote 42 gives
    // "000000000000042".
    return kDeclaracao + QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNamespace)
           + QStringLiteral("<idLote>%1</idLote>").arg(Format(QStringLiteral("%.15d"), {lote}))
           + QStringLiteral("<indSinc>%1</indSinc>").arg(indSinc)
           + TXMLUtils::ExtractNFeXml(QString::fromUtf8(documento.xml()))
           + QStringLiteral("</enviNFe>");
}

QString TNFe_Controlador400::EnviarLote(int lote, const QString &xml)
{
    // %15.15d zero-fills the lot to 15 digits, the same as the idLote in the envelope.
    GravarArquivoXml(Format(QStringLiteral("%s-%15.15d-env-lot.xml"), {CarimboTempo(), lote}), xml);
    const QString resposta = QString::fromUtf8(ObterWebService()->recepcao(kVersao, xml.toUtf8()));
    GravarRespostaXml(Format(QStringLiteral("%s-%15.15d-lot.xml"), {CarimboTempo(), lote}),
                      resposta);
    // Checked after saving, so an empty or non-XML reply is still on disk. The '<' test uses the
    // untrimmed text, so a reply that begins with a space or a line break is refused even if XML
    // follows.
    if (resposta.trimmed().isEmpty() || !resposta.startsWith(QLatin1Char('<')))
        throw ENfeRespostaInvalida(resposta);
    return resposta;
}

void TNFe_Controlador400::Enviar(const QString &chave, int lote, QString &xml, QString &nRec)
{
    // xml is in/out: it is replaced by the signed NFe before anything is sent, and the caller
    // keeps that signed text even if sending throws.
    xml = AssinarXml(xml);
    GravarArquivoXml(Format(QStringLiteral("%s-%s-nfe.xml"), {CarimboTempo(), chave}), xml);
    // Reloaded without pastaAntes; its content is then replaced by the envelope, so the document
    // object produces the lot text that is sent.
    auto documento = PrepararDocumento(xml);
    // The receipt polling that follows needs an asynchronous lot.
    documento->load(MontarEnviNFe(*documento, lote, QStringLiteral("0")));
    const QString resposta = EnviarLote(lote, QString::fromUtf8(documento->xml()));
    const TXmlDocument dom = CarregarXmlNFe(resposta);
    xmlNode *root = Raiz(dom);
    const QString cStat = TextoFilho(root, "cStat");
    // Any root cStat other than 103 becomes the exception for that code, which carries the signed
    // NFe rather than the reply.
    if (cStat != QLatin1String("103")) {
        throw ENfeException::CreatePorCodigo(
            StrToInt(cStat), StrToIntDef(TextoFilho(root, "tpAmb"), 0), xml);
    }
    // The receipt number read from infRec; pass it next to ConsultarReciboAguardando or
    // ConsultarReciboResultado.
    nRec = TextoFilho(fx::firstChildElement(root, "infRec"), "nRec");
}

bool TNFe_Controlador400::ConsultarReciboAguardando(const QString &nRec,
                                                    int intervalo,
                                                    TnfeRetornoEnvio &retorno,
                                                    int tentativas)
{
    // A fixed 500 ms pause before the first query, whatever intervalo is.
    Aguardar(500);
    // At most tentativas queries. A wait follows each non-final answer, including the last one, so
    // tentativas 3 and intervalo 2000 can block for 500 + 3 × 2000 ms plus query time. With
    // tentativas of 0 or less, the timeout is raised right after the first pause.
    for (int tentativa = 0; tentativa < tentativas; ++tentativa) {
        const TXmlDocument dom = ConsultarRecibo(nRec);
        xmlNode *root = Raiz(dom);
        const QString cStat = TextoFilho(root, "cStat");
        const int code = StrToIntDef(cStat, -1);
        // On 104 the result comes from protNFe: the infProt code decides true or false, and a
        // reply without protNFe raises ENfeRespostaInvalida.
        if (cStat == QLatin1String("104")) {
            if (!lerProtocolo(root, retorno))
                throw ENfeRespostaInvalida(QString::fromUtf8(fx::serialiseElement(root)));
            return autorizado(retorno.cStat);
        }
        // 106, 201 to 299 and 401 to 999 end the polling with false. 107 to 200, 300, 400 and
        // non-numeric text (-1) are asked again. Example: 225 ends the polling, while 105 waits
        // and asks again.
        if (code == 106 || (code > 200 && code < 300) || (code > 400 && code <= 999)) {
            retorno.cStat = cStat;
            retorno.xMotivo = TextoFilho(root, "xMotivo");
            retorno.tpAmb = StrToIntDef(TextoFilho(root, "tpAmb"), 0);
            retorno.verAplic = TextoFilho(root, "verAplic");
            // Cleared so that a record reused from an earlier call does not keep an old protocol
            // after a final rejection.
            retorno.nProt.clear();
            retorno.xml.clear();
            return false;
        }
        Aguardar(intervalo);
    }
    throw ENfeTimeOutException(
        QStringLiteral("Estouro do limite de tempo aguardando o resultado do processamento"));
}

bool TNFe_Controlador400::ConsultarReciboResultado(const QString &nRec,
                                                   int intervalo,
                                                   QString &xml,
                                                   QString &nProt,
                                                   QString &cStat,
                                                   int tentativas)
{
    TnfeRetornoEnvio retorno;
    // The three outputs are written only after the call returns, so on an exception they keep
    // their earlier values.
    const bool result = ConsultarReciboAguardando(nRec, intervalo, retorno, tentativas);
    xml = retorno.xml;
    nProt = retorno.nProt;
    cStat = retorno.cStat;
    return result;
}

bool TNFe_Controlador400::EnviarSincrono(const QString &chave,
                                         int lote,
                                         TnfeRetornoEnvio &retorno,
                                         QString &xml)
{
    // As in Enviar, xml becomes the signed NFe, and exceptions carry that text.
    xml = AssinarXml(xml);
    GravarArquivoXml(Format(QStringLiteral("%s-%s-nfe.xml"), {CarimboTempo(), chave}), xml);
    std::unique_ptr<XmlDocument> documento;
    try {
        documento = PrepararDocumento(xml);
        // Uses MontarEnviNFe's default indSinc, unlike Enviar's explicit "0", and the whole lot is
        // validated before sending.
        documento->load(MontarEnviNFe(*documento, lote));
        QString erro;
        if (!documento->validate(erro)) {
            throw EnfeValidationError(QStringLiteral("Erro de validação do Lote: %s"),
                                      QString::fromUtf8(documento->xml()),
                                      {erro});
        }
    } catch (const EnfeCoreError &) {
        // EnfeCoreError passes through unchanged, and any other std::exception from loading or
        // validating becomes EnfeCoreError with its what() text, all before anything is sent.
        throw;
    } catch (const std::exception &e) {
        throw EnfeCoreError(QString::fromUtf8(e.what()));
    }
    const QString resposta = EnviarLote(lote, QString::fromUtf8(documento->xml()));
    const TXmlDocument dom = CarregarXmlNFe(resposta);
    xmlNode *root = Raiz(dom);
    const QString cStat = TextoFilho(root, "cStat");
    // The root must answer 104 and carry protNFe; any other code becomes an exception with the
    // root's xMotivo.
    if (cStat != QLatin1String("104")) {
        throw ENfeException::CreateCodigo(StrToInt(cStat),
                                          TextoFilho(root, "xMotivo"),
                                          StrToIntDef(TextoFilho(root, "tpAmb"), 0),
                                          xml);
    }
    if (!lerProtocolo(root, retorno))
        throw ENfeRespostaInvalida(resposta);
    return autorizado(retorno.cStat);
}

void TNFe_Controlador400::Inutilizar(int cUF,
                                     const QString &cnpj,
                                     const QString &modelo,
                                     int serie,
                                     int numeroInicial,
                                     int numeroFinal,
                                     int ano,
                                     const QString &justificativa,
                                     QString &xmlEnvio,
                                     QString &xmlRetorno)
{
    // The CNPJ digits are used in Id, CNPJ and the file names. anoCurto keeps the last two digits:
    // ano 123 gives 23, and ano 7 is written "07".
    const QString digitos = SomenteDigitos(cnpj);
    const int anoCurto = ano % 100;
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("inutNFe"));
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), kNamespace);
    builder.Root()->AddAttribute(QStringLiteral("versao"), kVersao);
    TTagNode *inf = builder.Root()->AddChild(QStringLiteral("infInut"));
    // Id is ID, cUF in two digits, the two-digit year, the CNPJ digits, the model as given, serie
    // in three digits and the first and last numbers in nine digits each. For example, serie 1 and
    // numeroInicial 10 are written "001" and "000000010".
    inf->AddAttribute(QStringLiteral("Id"),
                      Format(QStringLiteral("ID%.2d%s%s%s%.3d%.9d%.9d"),
                             {cUF,
                              Format(QStringLiteral("%.2d"), {anoCurto}),
                              digitos,
                              modelo,
                              serie,
                              numeroInicial,
                              numeroFinal}));
    inf->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    inf->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("INUTILIZAR"), true);
    inf->AddChild(QStringLiteral("cUF"))->SetText(Format(QStringLiteral("%.2d"), {cUF}), true);
    inf->AddChild(QStringLiteral("ano"))->SetText(Format(QStringLiteral("%.2d"), {anoCurto}), true);
    inf->AddChild(QStringLiteral("CNPJ"))->SetText(digitos, true);
    inf->AddChild(QStringLiteral("mod"))->SetText(modelo, true);
    inf->AddChild(QStringLiteral("serie"))->SetText(QString::number(serie), true);
    inf->AddChild(QStringLiteral("nNFIni"))->SetText(QString::number(numeroInicial), true);
    inf->AddChild(QStringLiteral("nNFFin"))->SetText(QString::number(numeroFinal), true);
    inf->AddChild(QStringLiteral("xJust"))->SetText(TratarTextoXmlNFe(justificativa, true), false);

    auto documento = PrepararDocumento(builder.GetXml(true));
    // infInut is signed, and xmlEnvio is set before sending, so the caller has the signed request
    // even if transmission fails.
    documento->sign(QStringLiteral("infInut"), m_numSerie, m_repositorio);
    xmlEnvio = QString::fromUtf8(documento->xml());
    // The file names use the full year with %.4d, not the two-digit year of Id, and the model as a
    // number, so a non-numeric model gives 0 in the name.
    const QVariantList nomeArgs{CarimboTempo(),
                                m_uf,
                                ano,
                                digitos,
                                StrToIntDef(modelo, 0),
                                serie,
                                numeroInicial,
                                numeroFinal};
    GravarArquivoXml(Format(QStringLiteral("%s-%s%.4d%s%.2d%.3d%9.9d%9.9d-ped-inu.xml"), nomeArgs),
                     xmlEnvio);
    xmlRetorno = QString::fromUtf8(ObterWebService()->inutilizacao(kVersao, documento->xml()));
    QVariantList retornoArgs = nomeArgs;
    // The reply file reuses the same name fields with a new timestamp.
    retornoArgs[0] = CarimboTempo();
    GravarRespostaXml(Format(QStringLiteral("%s-%s%.4d%s%.2d%.3d%9.9d%9.9d-inu.xml"), retornoArgs),
                      xmlRetorno);
    const TXmlDocument dom = CarregarXmlNFe(xmlRetorno);
    // infInut must sit directly under the reply root. Only cStat 102 returns normally, and any
    // other code raises with the signed request as its text.
    xmlNode *infInut = fx::firstChildElement(Raiz(dom), "infInut");
    if (!infInut)
        throw ENfeRespostaInvalida(xmlRetorno);
    const QString cStat = TextoFilho(infInut, "cStat");
    if (cStat == QLatin1String("102"))
        return;
    throw ENfeException::CreatePorCodigo(
        StrToInt(cStat), StrToIntDef(TextoFilho(infInut, "tpAmb"), 0), xmlEnvio);
}

QString
TNFe_Controlador400::TransmitirEvento(const Evento &evento, QString &assinado, QString &envelope)
{
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("evento"));
    builder.Root()->AddAttribute(QStringLiteral("xmlns"), kNamespace);
    builder.Root()->AddAttribute(QStringLiteral("versao"), kVersaoEvento);
    TTagNode *inf = builder.Root()->AddChild(QStringLiteral("infEvento"));
    // Id is ID, tpEvento, the key and a two-digit sequence: nSeqEvento 3 ends the Id with "03".
    inf->AddAttribute(QStringLiteral("Id"),
                      QStringLiteral("ID") + evento.tpEvento + evento.chave
                          + Format(QStringLiteral("%.2d"), {evento.nSeqEvento}));
    inf->AddChild(QStringLiteral("cOrgao"))->SetText(evento.cOrgao, true);
    inf->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
    uControlador::AdicionarCpfCnpj(inf, evento.cnpjCpf);
    inf->AddChild(QStringLiteral("chNFe"))->SetText(evento.chave, true);
    // The event time is taken when the tree is built, before signing and sending.
    inf->AddChild(QStringLiteral("dhEvento"))->SetText(DataHoraAtualComFusoNFe(), true);
    inf->AddChild(QStringLiteral("tpEvento"))->SetText(evento.tpEvento, true);
    inf->AddChild(QStringLiteral("nSeqEvento"))->SetText(QString::number(evento.nSeqEvento), true);
    inf->AddChild(QStringLiteral("verEvento"))->SetText(kVersaoEvento, true);
    TTagNode *det = inf->AddChild(QStringLiteral("detEvento"));
    det->AddAttribute(QStringLiteral("versao"), kVersaoEvento);
    // The caller's callback fills detEvento after its versao attribute is set.
    evento.detalhe(det);

    auto documento = PrepararDocumento(builder.GetXml(true));
    // Only infEvento is signed; assinado gets the signed evento without the envelope.
    documento->sign(QStringLiteral("infEvento"), m_numSerie, m_repositorio);
    assinado = QString::fromUtf8(documento->xml());
    // The signed evento goes into the lot exactly as signed.
    envelope = kDeclaracao
               + QStringLiteral("<envEvento versao=\"1.00\" xmlns=\"%1\">").arg(kNamespace)
               + QStringLiteral("<idLote>%1</idLote>")
                     .arg(Format(QStringLiteral("%.15d"), {evento.lote}))
               + QString::fromUtf8(platform::fiscalcom::withoutDeclaration(documento->xml()))
               + QStringLiteral("</envEvento>");
    // Each caller's pattern takes timestamp, key and lot; the three patterns used here print the
    // lot as %5.5d right after the key, so lot 7 gives "00007".
    GravarArquivoXml(Format(evento.arquivoEnvio, {CarimboTempo(), evento.chave, evento.lote}),
                     envelope);
    const QByteArray enviado = envelope.toUtf8();
    const QString resposta
        = QString::fromUtf8(evento.tipo == TipoEvento::Epec
                                ? ObterWebServiceNacional()->recepcaoEpec(kVersaoEvento, enviado)
                                : ObterWebService()->recepcaoEvento(kVersaoEvento, enviado));
    GravarRespostaXml(Format(evento.arquivoRetorno, {CarimboTempo(), evento.chave, evento.lote}),
                      resposta);
    // The raw reply is returned unparsed, and each event method makes its own status checks.
    return resposta;
}

TXmlDocument TNFe_Controlador400::CartaCorrecao(const QString &chave,
                                                const QString &cnpjCpf,
                                                const QString &correcao,
                                                int nSeqEvento,
                                                int lote,
                                                TnfeRetornoEvento &retorno,
                                                QString &envelope)
{
    // cOrgao comes from m_uf here, while Cancelar uses m_ufServico.
    Evento evento{TipoEvento::CartaCorrecao,
                  QStringLiteral("110110"),
                  chave,
                  cnpjCpf,
                  CodigoUFNFe(m_uf),
                  nSeqEvento,
                  lote,
                  QStringLiteral("%s-%s%5.5d-env-evt-cc.xml"),
                  QStringLiteral("%s-%s%5.5d-ret-evt-cc.xml"),
                  [&](TTagNode *det) {
                      det->AddChild(QStringLiteral("descEvento"))
                          ->SetText(QStringLiteral("Carta de Correcao"), true);
                      det->AddChild(QStringLiteral("xCorrecao"))
                          ->SetText(TratarTextoXmlNFe(correcao, true), false);
                      det->AddChild(QStringLiteral("xCondUso"))->SetText(kCondicoesUso, true);
                  }};
    QString assinado;
    const QString resposta = TransmitirEvento(evento, assinado, envelope);
    const TXmlDocument dom = CarregarXmlNFe(resposta);
    xmlNode *root = Raiz(dom);
    const QString cStat = TextoFilho(root, "cStat");
    // A lot refusal fills retorno from the root, clears nProt and xml, and raises with xMotivo and
    // the whole reply.
    if (recusaDoLote(cStat)) {
        lerRecusa(root, retorno);
        retorno.nProt.clear();
        retorno.xml.clear();
        throw ENfeException::Create(retorno.xMotivo, resposta);
    }
    // A root code that is neither a lot refusal nor 128 returns the parsed reply without raising
    // and leaves retorno untouched, so the caller must read cStat from the returned document.
    if (cStat != QLatin1String("128"))
        return dom;
    if (!lerRetornoEvento(root, retorno))
        throw ENfeRespostaInvalida(resposta);
    // Only 135 and 136 from infEvento pass; the user then sees xMotivo before the document is
    // returned.
    if (retorno.cStat != QLatin1String("135") && retorno.cStat != QLatin1String("136"))
        throw ENfeException::Create(retorno.xMotivo, resposta);
    ui::userInterface().showMessage(
        ui::MessageKind::Information, uControlador::TituloMensagens(), retorno.xMotivo);
    return dom;
}

TXmlDocument TNFe_Controlador400::Cancelar(const QString &chave,
                                           const QString &cnpjCpf,
                                           const QString &protocolo,
                                           const QString &justificativa,
                                           int lote,
                                           bool mostrarMensagem,
                                           QString &xmlEvento,
                                           QString &resposta,
                                           QString &nProt)
{
    // Cancellation always sends sequence 1.
    Evento evento{TipoEvento::Cancelamento,
                  QStringLiteral("110111"),
                  chave,
                  cnpjCpf,
                  CodigoUFNFe(m_ufServico),
                  1,
                  lote,
                  QStringLiteral("%s-%s%5.5d-env-evt-canc.xml"),
                  QStringLiteral("%s-%s%5.5d-ret-evt-canc.xml"),
                  [&](TTagNode *det) {
                      det->AddChild(QStringLiteral("descEvento"))
                          ->SetText(QStringLiteral("Cancelamento"), true);
                      det->AddChild(QStringLiteral("nProt"))->SetText(protocolo, true);
                      det->AddChild(QStringLiteral("xJust"))
                          ->SetText(TratarTextoXmlNFe(justificativa, true), false);
                  }};
    QString envelope;
    QString assinado;
    const QString texto = TransmitirEvento(evento, assinado, envelope);
    const TXmlDocument dom = CarregarXmlNFe(texto);
    xmlNode *root = Raiz(dom);
    // Any root code other than 128 raises here, lot refusal codes included, and no record is
    // filled.
    if (TextoFilho(root, "cStat") != QLatin1String("128"))
        throw ENfeException::Create(TextoFilho(root, "xMotivo"), texto);
    xmlNode *inf = fx::firstChildElement(fx::firstChildElement(root, "retEvento"), "infEvento");
    if (!inf)
        throw ENfeRespostaInvalida(texto);
    const QString cStat = TextoFilho(inf, "cStat");
    const QString xMotivo = TextoFilho(inf, "xMotivo");
    // 155 is accepted here as well as the two codes the other events accept.
    if (cStat != QLatin1String("135") && cStat != QLatin1String("136")
        && cStat != QLatin1String("155"))
        throw ENfeException::Create(xMotivo, texto);
    if (mostrarMensagem)
        ui::userInterface().showMessage(
            ui::MessageKind::Information, uControlador::TituloMensagens(), xMotivo);
    // The outputs are assigned only after every check passes, so on an exception nProt, resposta
    // and xmlEvento keep what the caller had.
    nProt = TextoFilho(inf, "nProt");
    resposta = texto;
    xmlEvento = assinado;
    return dom;
}

TXmlDocument
TNFe_Controlador400::EnviarEPEC(int lote, const QVariantMap &dados, TnfeRetornoEnvio &retorno)
{
    const QString chave = valor(dados, QStringLiteral("chave_acesso"));
    // cOrgao is the fixed "91" rather than a state code, and the sequence is always 1.
    Evento evento{
        TipoEvento::Epec,
        QStringLiteral("110140"),
        chave,
        valor(dados, QStringLiteral("cpf_cnpj_emitente")),
        QStringLiteral("91"),
        1,
        lote,
        QStringLiteral("%s-%s%5.5d-env-epec.xml"),
        QStringLiteral("%s-%s%5.5d-ret-epec.xml"),
        [&](TTagNode *det) {
            det->AddChild(QStringLiteral("descEvento"))->SetText(QStringLiteral("EPEC"), true);
            det->AddChild(QStringLiteral("cOrgaoAutor"))->SetText(CodigoUFNFe(m_uf), true);
            det->AddChild(QStringLiteral("tpAutor"))->SetText(QStringLiteral("1"), true);
            det->AddChild(QStringLiteral("verAplic"))->SetText(QStringLiteral("1.0"), true);
            const QDateTime emissao = dados.value(QStringLiteral("dt_emissao")).toDateTime();
            // 0.02 is subtracted from the TDateTime value before formatting, so the dhEmi sent is
            // that many of the type's units earlier than dt_emissao.
            det->AddChild(QStringLiteral("dhEmi"))
                ->SetText(DataHoraComFusoNFe(DateTimeToTDateTime(emissao) - 0.02), true);
            det->AddChild(QStringLiteral("tpNF"))
                ->SetText(valor(dados, QStringLiteral("tp_nf")), true);
            det->AddChild(QStringLiteral("IE"))->SetText(valor(dados, QStringLiteral("ie")), true);
            TTagNode *dest = det->AddChild(QStringLiteral("dest"));
            if (presente(dados, QStringLiteral("dest_uf")))
                dest->AddChild(QStringLiteral("UF"))
                    ->SetText(valor(dados, QStringLiteral("dest_uf")), true);
            // With no dest_cpf_cnpj, idEstrangeiro is written even when dest_id_estrangeiro is
            // also missing, as an empty element.
            if (presente(dados, QStringLiteral("dest_cpf_cnpj")))
                uControlador::AdicionarCpfCnpj(dest, valor(dados, QStringLiteral("dest_cpf_cnpj")));
            else
                dest->AddChild(QStringLiteral("idEstrangeiro"))
                    ->SetText(valor(dados, QStringLiteral("dest_id_estrangeiro")), true);
            if (presente(dados, QStringLiteral("dest_ie")))
                dest->AddChild(QStringLiteral("IE"))
                    ->SetText(valor(dados, QStringLiteral("dest_ie")), true);
            // The totals go through decimal, so a missing total is sent as "0.00".
            det->AddChild(QStringLiteral("vNF"))
                ->SetText(decimal(dados, QStringLiteral("vr_nf")), true);
            det->AddChild(QStringLiteral("vICMS"))
                ->SetText(decimal(dados, QStringLiteral("vr_icms")), true);
            det->AddChild(QStringLiteral("vST"))
                ->SetText(decimal(dados, QStringLiteral("vr_icms_st")), true);
        }};
    QString envelope;
    QString assinado;
    const QString resposta = TransmitirEvento(evento, assinado, envelope);
    const TXmlDocument dom = CarregarXmlNFe(resposta);
    xmlNode *root = Raiz(dom);
    const QString cStat = TextoFilho(root, "cStat");
    if (recusaDoLote(cStat)) {
        // On a lot refusal, retorno gets the root fields and the whole reply, and its nProt and
        // xml are not cleared here.
        lerRecusa(root, retorno);
        retorno.resposta = resposta;
        throw ENfeException::Create(retorno.xMotivo, resposta);
    }
    if (cStat != QLatin1String("128"))
        throw ENfeException::Create(TextoFilho(root, "xMotivo"), resposta);
    if (!lerRetornoEvento(root, retorno))
        throw ENfeRespostaInvalida(resposta);
    // Set before the code check below, so a rejected event still leaves the reply in the record
    // when it raises.
    retorno.resposta = resposta;
    if (retorno.cStat != QLatin1String("135") && retorno.cStat != QLatin1String("136"))
        throw ENfeException::Create(retorno.xMotivo, resposta);
    ui::userInterface().showMessage(
        ui::MessageKind::Information, uControlador::TituloMensagens(), retorno.xMotivo);
    return dom;
}

TXmlDocument TNFe_Controlador400::DownloadNFe(const QString &cnpj,
                                              const QString &chave,
                                              TnfeDadosDownload &dados)
{
    const QString pedido
        = PrepararConsulta(QStringLiteral("downloadNFe"), kVersaoEvento, [&](TTagNode *r) {
              r->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_tpAmb), true);
              r->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("DOWNLOAD NFE"), true);
              // The CNPJ is reduced to its digits; the request goes to the national service with
              // layout 3.
              r->AddChild(QStringLiteral("CNPJ"))->SetText(SomenteDigitos(cnpj), true);
              r->AddChild(QStringLiteral("chNFe"))->SetText(chave, true);
          });
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-ped-dl.xml"), pedido);
    const QString resposta
        = QString::fromUtf8(ObterWebServiceNacional(3)->download(kVersaoEvento, pedido.toUtf8()));
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-dl.xml"), resposta);
    const TXmlDocument dom = CarregarXmlNFe(resposta);
    xmlNode *root = Raiz(dom);
    // Two status levels: 139 at the root, then 140 in retNFe; a failure at either level raises
    // with that level's xMotivo.
    if (TextoFilho(root, "cStat") != QLatin1String("139"))
        throw ENfeException::Create(TextoFilho(root, "xMotivo"), resposta);
    xmlNode *retNFe = fx::firstChildElement(root, "retNFe");
    if (!retNFe)
        throw ENfeRespostaInvalida(resposta);
    if (TextoFilho(retNFe, "cStat") != QLatin1String("140"))
        throw ENfeException::Create(TextoFilho(retNFe, "xMotivo"), resposta);
    // procNFe and nfeProc are direct-child lookups; nfeProc is kept whole in dados.xml and also
    // saved as its own file.
    xmlNode *proc = fx::firstChildElement(fx::firstChildElement(retNFe, "procNFe"), "nfeProc");
    if (!proc)
        throw ENfeRespostaInvalida(resposta);
    dados.xml = elemento(proc);
    GravarArquivoXml(CarimboTempo() + QStringLiteral("-ProcNFe.xml"), dados.xml);

    // infNFe is searched below nfeProc with fx::findElement, and ide, emit and dest are read as
    // its direct children.
    xmlNode *inf = fx::findElement(proc, "infNFe");
    xmlNode *ide = fx::firstChildElement(inf, "ide");
    xmlNode *emitente = fx::firstChildElement(inf, "emit");
    xmlNode *dest = fx::firstChildElement(inf, "dest");
    // nNF is zero-padded to nine digits: "123" gives "000000123", and a missing or non-numeric
    // value gives "000000000".
    dados.nNF = Format(QStringLiteral("%.9d"), {StrToIntDef(TextoFilho(ide, "nNF"), 0)});
    // The key is Id without its first three characters: an Id "XYZ0123" yields "0123".
    dados.chave = fx::attribute(inf, "Id").mid(3);
    dados.emitCNPJ = TextoFilho(emitente, "CNPJ");
    dados.emitxNome = TextoFilho(emitente, "xNome");
    // Only the CNPJ element is read for emitter and recipient, so a party with no CNPJ element
    // gets an empty field.
    dados.destCNPJ = TextoFilho(dest, "CNPJ");
    dados.destxNome = TextoFilho(dest, "xNome");
    dados.tpAmb = TextoFilho(ide, "tpAmb");
    dados.tpNF = TextoFilho(ide, "tpNF");
    dados.mod = TextoFilho(ide, "mod");
    const QString dhEmi = TextoFilho(ide, "dhEmi");
    const QString dhSaiEnt = TextoFilho(ide, "dhSaiEnt");
    // Empty dates become null QVariants instead of being converted.
    dados.dhEmi = dhEmi.isEmpty() ? QVariant() : VarToDataHoraNFe(dhEmi);
    dados.dhSaiEnt = dhSaiEnt.isEmpty() ? QVariant() : VarToDataHoraNFe(dhSaiEnt);
    return dom;
}
