#include "src/fiscal/uMDFeProxy.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/ComponentSettings.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeGuarda.h"

#include <QDir>
#include <QRegularExpression>

#include <libxml/tree.h>

#include <optional>

TConnection &ConexaoMDFe()
{
    TConnection *connection = Connection();
    if (!connection)
        throw Exception(QStringLiteral("Não há conexão com o banco de dados"));
    return *connection;
}

TEmpresas &EmpresaMDFe()
{
    TEmpresas *empresas = Empresas();
    if (!empresas)
        throw Exception(QStringLiteral("A empresa atual não foi carregada"));
    return *empresas;
}

TConfig &ConfigMDFe()
{
    TConfig *config = Config();
    if (!config)
        throw Exception(QStringLiteral("As configurações do sistema não foram carregadas"));
    return *config;
}

std::shared_ptr<IMDFeControlador> CreateControladorMDFe(TConfig &config)
{
    config.RefreshRow();

    const bool gravarXml = config.IsGravarXmlWs();
    // Blanks around the folder are a typing slip, not part of the name.
    const QString pastaXml = config.GetPastaXmlWsMdfe().trimmed();
    if (gravarXml && (pastaXml.isEmpty() || !QDir(pastaXml).exists()))
        throw uAppCore::EValidationError(
            QStringLiteral("A pasta de armazenamento dos XMLs de comunicação do MDF-e com a SEFAZ "
                           "é inválida. Verifique nas configurações e tente novamente"));

    const quint8 ambiente = config.GetAmbienteMdfe();
    ValidarAmbienteMDFe(ambiente);

    const TLocalConfig &local = GetLocalConfig();
    // The station file's certificate stores, service addresses and trusted
    // roots take effect with every controller made, so an edit of the
    // station settings needs no restart.
    auto controlador = std::make_shared<TMDFe_Controlador103>(
        ambiente,
        local.GetMdfePastaSchemas(),
        EmpresaMDFe().GetUf(),
        local.GetNumSerieCert(),
        local.GetCertificadoCurrentUser(),
        ConfiguracaoComponenteFiscal(local, platform::fiscalcom::componentSettings()));
    controlador->SetGravarXml(gravarXml);
    controlador->SetPastaXml(pastaXml);
    return controlador;
}

namespace {

QString mensagemDe(const std::exception &e)
{
    const auto *exception = dynamic_cast<const Exception *>(&e);
    return exception ? exception->message() : QString::fromLocal8Bit(e.what());
}

// What the authority holds of one key, as the situation query tells it.
struct Situacao
{
    enum class Tipo {
        Autorizado,   // authorised with the digest of a signing kept here
        Desconhecido, // 217: the authority never authorised that key
        Indefinido,   // the query failed, or answered anything else
    };
    Tipo tipo = Tipo::Indefinido;
    TAutorizacaoRecuperada autorizacao;
    QString detalhe; // why it is undefined, for the user
};

// The situation of the key. An authorisation counts only when its protocol
// names the key and quotes the digest of a signing of it kept here (or of
// xmlEnviado, the one just sent): the document it authorised is then known.
Situacao
SituacaoDaChave(IMDFeControlador &controlador, const QString &chave, const QString &xmlEnviado = {})
{
    Situacao resultado;
    TXmlDocument situacao;
    try {
        situacao = controlador.ConsultarSituacao(chave);
    } catch (const std::exception &e) {
        resultado.detalhe = mensagemDe(e);
        GetLogger()->Warn(QStringLiteral("Consulta da situação do MDF-e %s falhou: %s"),
                          {chave, resultado.detalhe});
        return resultado;
    }
    using uControlador::TextoFilho;
    xmlNode *root = uControlador::Raiz(situacao);
    const QString cStat = TextoFilho(root, "cStat");
    if (cStat == QLatin1String("217")) {
        resultado.tipo = Situacao::Tipo::Desconhecido;
        return resultado;
    }
    xmlNode *prot = platform::fiscalcom::xml::firstChildElement(root, "protMDFe");
    xmlNode *infProt = platform::fiscalcom::xml::firstChildElement(prot, "infProt");
    if (cStat != QLatin1String("100") || !infProt || TextoFilho(infProt, "chMDFe") != chave
        || TextoFilho(infProt, "cStat") != QLatin1String("100")) {
        resultado.detalhe = cStat.isEmpty()
                                ? QStringLiteral("a resposta não traz o código de status")
                                : QStringLiteral("%1 - %2").arg(cStat, TextoFilho(root, "xMotivo"));
        return resultado;
    }

    const QString digVal = TextoFilho(infProt, "digVal").trimmed();
    std::optional<QString> autorizado;
    if (!digVal.isEmpty() && DigestValueMDFe(xmlEnviado) == digVal)
        autorizado = xmlEnviado;
    else
        autorizado = MDFeAssinadoGuardado(chave, digVal);
    if (!autorizado) {
        GetLogger()->Warn(QStringLiteral("MDF-e %s autorizado na SEFAZ (protocolo %s), mas nenhum "
                                         "documento guardado tem o digest %s"),
                          {chave, TextoFilho(infProt, "nProt"), digVal});
        resultado.detalhe
            = QStringLiteral("autorizado com o protocolo %1, mas o documento autorizado não está "
                             "guardado nesta estação")
                  .arg(TextoFilho(infProt, "nProt"));
        return resultado;
    }

    TmdfeRetornoEnvio &retorno = resultado.autorizacao.retorno;
    retorno.tpAmb = StrToIntDef(TextoFilho(infProt, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(infProt, "verAplic");
    retorno.nProt = TextoFilho(infProt, "nProt");
    retorno.cStat = TextoFilho(infProt, "cStat");
    retorno.xMotivo = TextoFilho(infProt, "xMotivo");
    retorno.xml = QString::fromUtf8(platform::fiscalcom::xml::serialiseElement(prot));
    resultado.autorizacao.chave = chave;
    resultado.autorizacao.xml = *autorizado;
    resultado.tipo = Situacao::Tipo::Autorizado;
    GetLogger()->Info(QStringLiteral("MDF-e %s autorizado com o protocolo %s, confirmado pela "
                                     "consulta da situação"),
                      {chave, retorno.nProt});
    return resultado;
}

// Settles a send whose reply was lost, invalid or "duplicate" by the
// situation of the key: true when the authority holds it as authorised with
// the digest of a kept signing of it, retorno and xmlAutorizado then filled
// from the situation's protocol. A key the authority does not know settles
// the signing just kept as not authorised. Nothing else is touched.
bool RecuperarAutorizacao(IMDFeControlador &controlador,
                          const QString &chave,
                          const QString &xmlEnviado,
                          const QString &arquivoGuardado,
                          TmdfeRetornoEnvio &retorno,
                          QString *xmlAutorizado)
{
    const Situacao situacao = SituacaoDaChave(controlador, chave, xmlEnviado);
    if (situacao.tipo == Situacao::Tipo::Desconhecido && !arquivoGuardado.isEmpty())
        MarcarMDFeNaoAutorizado(arquivoGuardado);
    if (situacao.tipo != Situacao::Tipo::Autorizado)
        return false;
    retorno = situacao.autorizacao.retorno;
    if (xmlAutorizado)
        *xmlAutorizado = situacao.autorizacao.xml;
    return true;
}

// The key a 539 refusal names ("Duplicidade de MDF-e, com diferença na Chave
// de Acesso [chMDFe:...]"): the authorised key of the same number.
QString ChaveDaDuplicidade(const QString &mensagem, const QString &propria)
{
    static const QRegularExpression nomeada(QStringLiteral("chMDFe\\s*[:=]?\\s*([0-9A-Z]{44})"));
    const QRegularExpressionMatch m = nomeada.match(mensagem);
    if (m.hasMatch())
        return m.captured(1);
    static const QRegularExpression qualquer(QStringLiteral("(?<![0-9])([0-9]{44})(?![0-9])"));
    for (auto it = qualquer.globalMatch(mensagem); it.hasNext();) {
        const QString chave = it.next().captured(1);
        if (chave != propria)
            return chave;
    }
    return {};
}

} // namespace

EMDFeEnvioPendente::EMDFeEnvioPendente(const QString &chave, const QString &motivo)
    : EMDFeCoreError(QStringLiteral("Um envio anterior deste MDF-e (chave %1) pode ter sido "
                                    "autorizado pela SEFAZ e a sua situação não pôde ser "
                                    "confirmada: %2\r\nNada foi assinado nem enviado. Tente "
                                    "novamente quando o serviço da SEFAZ responder, ou emita o "
                                    "MDF-e em contingência.")
                         .arg(chave, motivo))
    , m_chave(chave)
{}

QList<TMDFeAssinado> MDFeAssinadosPendentes(const QString &identidade)
{
    QList<TMDFeAssinado> pendentes = MDFeAssinadosDoManifesto(identidade);
    TConnection *conexao = Connection();
    if (pendentes.isEmpty() || !conexao || !conexao->GetDatabase())
        return pendentes;
    // A key the local database holds as issued was settled when it was
    // stored: every other signing of that key met "duplicate".
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral(
        "select count(*) from mdfe where chave_acesso = :chave_acesso and status in ('E', "
        "'F', 'C')"));
    QList<TMDFeAssinado> restantes;
    for (const TMDFeAssinado &assinado : std::as_const(pendentes)) {
        consulta->ParamByName(QStringLiteral("chave_acesso")).setAsString(assinado.chave);
        consulta->Open();
        const bool emitido = !consulta->IsEmpty() && consulta->Fields().at(0)->asInteger() > 0;
        consulta->Close();
        if (!emitido)
            restantes << assinado;
    }
    return restantes;
}

std::optional<TAutorizacaoRecuperada> ResolverMDFeAssinados(IMDFeControlador &controlador,
                                                            const QString &identidade)
{
    const QList<TMDFeAssinado> pendentes = MDFeAssinadosPendentes(identidade);
    QStringList chaves;
    for (const TMDFeAssinado &assinado : pendentes)
        if (!chaves.contains(assinado.chave))
            chaves << assinado.chave;
    for (const QString &chave : std::as_const(chaves)) {
        const Situacao situacao = SituacaoDaChave(controlador, chave);
        switch (situacao.tipo) {
        case Situacao::Tipo::Autorizado:
            return situacao.autorizacao;
        case Situacao::Tipo::Desconhecido:
            for (const TMDFeAssinado &assinado : pendentes)
                if (assinado.chave == chave)
                    MarcarMDFeNaoAutorizado(assinado.arquivo);
            GetLogger()->Info(
                QStringLiteral("MDF-e %s não consta na SEFAZ: o envio guardado está resolvido"),
                {chave});
            break;
        case Situacao::Tipo::Indefinido:
            throw EMDFeEnvioPendente(chave, situacao.detalhe);
        }
    }
    return std::nullopt;
}

bool NuncaChegouAAutoridade(const platform::fiscalcom::ComponentError &e)
{
    using platform::fiscalcom::FailureCause;
    switch (e.cause()) {
    case FailureCause::NameNotFound:
    case FailureCause::ConnectionRefused:
    case FailureCause::ServerNotTrusted:
    case FailureCause::Certificate:
        return true;
    default:
        return false;
    }
}

int TMDFeProxy::SendMDFe(const TMDFe &document, int &lote, QString &xml, TmdfeRetornoEnvio &retorno)
{
    TConfig &config = ConfigMDFe();
    const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(config);
    // A manifest keeps one key until the authority has refused it: an
    // earlier signing whose outcome is unknown is settled before anything
    // new is signed. Contingency gives the manifest a key of its own and
    // sends nothing: it is the way out while the authority cannot answer.
    if (quint8(config.GetModoEmissaoMdfe()) == 0
        && !MDFeAssinadosPendentes(IdentidadeMDFe(document.infMDFe.ID)).isEmpty()) {
        ui::WaitCursorScope cursor;
        ui::StatusWindowOptions options;
        options.message = QStringLiteral("Aguarde... Consultando a situação do envio anterior na "
                                         "SEFAZ");
        const std::unique_ptr<ui::IStatusWindow> status
            = ui::userInterface().showStatusWindow(options);
        if (const auto recuperada
            = ResolverMDFeAssinados(*controlador, IdentidadeMDFe(document.infMDFe.ID))) {
            xml = recuperada->xml;
            retorno = recuperada->retorno;
            return 0;
        }
    }
    xml = controlador->AssinarMDFe(document);
    for (int modal = 0; modal <= 3; ++modal)
        controlador->ValidarModal(QString::fromUtf8(document.ObterXmlModal(xml, modal)));

    if (quint8(config.GetModoEmissaoMdfe()) != 0)
        return 1;
    const QString assinado = xml;
    return SendLot(document.infMDFe.ID, assinado, lote, retorno, &xml);
}

int TMDFeProxy::NextLot(int increment)
{
    TConnection &connection = ConexaoMDFe();
    platform::db::Transaction transaction(connection.GetDatabase());
    transaction.setParams({QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    // A transaction left active by an exception must not commit on the way out.
    transaction.setDefaultAction(platform::db::Transaction::Action::Rollback);
    transaction.start();
    try {
        TSequencias sequencias(connection.GetDatabase(), &transaction);
        const int lote = sequencias.NextMDFeLot(EmpresaMDFe().GetCodigo(), increment);
        transaction.commit();
        return lote;
    } catch (...) {
        if (transaction.inTransaction()) {
            try {
                transaction.rollback();
            } catch (...) {
                // The original failure is what the caller must see.
            }
        }
        throw;
    }
}

int TMDFeProxy::SendLot(const QString &chave,
                        const QString &xml,
                        int &lote,
                        TmdfeRetornoEnvio &retorno,
                        QString *xmlAutorizado)
{
    ui::WaitCursorScope cursor;
    ui::StatusWindowOptions options;
    options.message = QStringLiteral("Aguarde... Contatando WebService da SEFAZ");
    // Declared after the cursor: the window closes first, then the cursor
    // goes back to the default.
    const std::unique_ptr<ui::IStatusWindow> status = ui::userInterface().showStatusWindow(options);

    const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
    const QString guardado = GuardarMDFeAssinado(chave, xml);
    // A signing the authority refused, or never saw, is settled: it can no
    // longer be authorised and must not hold the manifest back.
    auto naoAutorizado = [&] {
        if (!guardado.isEmpty())
            MarcarMDFeNaoAutorizado(guardado);
    };
    try {
        lote = NextLot(1);
    } catch (...) {
        naoAutorizado();
        throw;
    }
    // The outcome of a send without a valid reply is unknown: the authority
    // may hold the manifest as authorised. Only its situation settles it.
    auto recuperar = [&](const QString &chaveAutorizada) {
        return RecuperarAutorizacao(*controlador,
                                    chaveAutorizada,
                                    xml,
                                    chaveAutorizada == chave ? guardado : QString(),
                                    retorno,
                                    xmlAutorizado);
    };
    bool autorizado = false;
    try {
        autorizado = controlador->EnviarMDFe(chave, lote, xml, retorno);
        if (!autorizado && retorno.cStat == QLatin1String("204"))
            autorizado = recuperar(chave);
        else if (!autorizado)
            naoAutorizado();
    } catch (const platform::fiscalcom::ComponentError &e) {
        if (NuncaChegouAAutoridade(e)) {
            naoAutorizado();
            throw;
        }
        if (!recuperar(chave))
            throw;
        autorizado = true;
    } catch (const EMDFeRespostaInvalida &) {
        if (!recuperar(chave))
            throw;
        autorizado = true;
    } catch (const EMDFeException &e) {
        if (e.Codigo() == 204) {
            if (!recuperar(chave))
                throw;
        } else if (e.Codigo() == 539) {
            // Another key of this number is authorised: when it is a signing
            // kept here, that authorisation is the result.
            naoAutorizado();
            const QString outra = ChaveDaDuplicidade(e.message(), chave);
            if (outra.isEmpty() || !recuperar(outra))
                throw;
        } else {
            naoAutorizado();
            throw;
        }
        autorizado = true;
    } catch (const EMDFeValidationError &) {
        // Refused by the schema here: nothing reached the authority.
        naoAutorizado();
        throw;
    } catch (const EFCreateError &) {
        // A communication file that cannot be written stops the send before
        // it goes (the reply's copy never raises).
        naoAutorizado();
        throw;
    }
    status->setMessage(QStringLiteral("Lote enviado. Aguardando autorização"));
    return autorizado ? 0 : -1;
}
