#include "src/fiscal/uServicosMDFe.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uCpfCnpj.h"
#include "src/data/uDesfazer.h"
#include "src/fiscal/uEventosPendentes.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace fx = platform::fiscalcom::xml;

namespace {

const QString kCanceladaNaSefaz = QStringLiteral("MDF-e cancelada na SEFAZ, impossível continuar");
const QString kFalhaAtualizacao = QStringLiteral(
    "Não foi possivel atualizar o banco de dados local, entre em contato com a Quelbrix");

// The common frame: everything in the connection's default transaction,
// which the body ends with commit-retaining; any failure rolls it back with
// retaining and is raised again.
void emTransacaoPadrao(const std::function<void(platform::db::Transaction &)> &corpo)
{
    platform::db::Transaction &transacao = *ConexaoMDFe().GetTransaction();
    try {
        corpo(transacao);
    } catch (...) {
        try {
            if (transacao.inTransaction())
                transacao.rollbackRetaining();
        } catch (...) {
            // The failure that brought us here is what the user must see.
        }
        throw;
    }
}

int contarManifestos(IConsulta &consulta, const QString &chave)
{
    consulta.GetSQL().SetText(
        QStringLiteral("select count(*) from mdfe where chave_acesso = :chave_acesso"));
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta.Open();
    const int count = consulta.IsEmpty() ? 0 : consulta.Fields().at(0)->asInteger();
    consulta.Close();
    return count;
}

// The situation check: the situation reply and its cStat.
struct Situacao
{
    TXmlDocument documento;
    int cStat = 0;
};

Situacao situacaoNaSefaz(IMDFeControlador &controlador, const QString &chave)
{
    Situacao situacao;
    situacao.documento = controlador.ConsultarSituacao(chave);
    xmlNode *root = uControlador::Raiz(situacao.documento);
    situacao.cStat = uControlador::CStatResposta(
        root, root ? QString::fromUtf8(fx::serialiseElement(root)) : QString());
    return situacao;
}

// ---- transport failures, as an event's box says them ---------------------------------------
//
// The transport says what failed and advises for a send, whose way out is
// contingency; an event has none. These keep what failed and say what
// became of the event and what the clerk can do about it.

using platform::fiscalcom::ComponentError;
using platform::fiscalcom::FailureCause;

// The transport's advice when a certificate (the station's or the server's)
// is the cause: it holds for any request. Empty otherwise.
QString conselhoDeCertificado(const ComponentError &e)
{
    return e.certificateIsCause() || e.cause() == FailureCause::ServerNotTrusted ? e.advice()
                                                                                 : QString();
}

QString conselhoParaEvento(const ComponentError &e)
{
    if (const QString certificado = conselhoDeCertificado(e); !certificado.isEmpty())
        return certificado;
    if (e.cause() == FailureCause::NameNotFound || e.cause() == FailureCause::ConnectionRefused)
        return QStringLiteral("Verifique a conexão com a internet e tente novamente em alguns "
                              "minutos.");
    return QStringLiteral("Tente novamente em alguns minutos.");
}

// Rewords a transport failure of the event's request (desfecho: what
// became of the event) and raises it again; any other failure is raised as
// it is.
[[noreturn]] void
relancarParaEvento(const std::exception_ptr &erro, const QString &desfecho, bool comConselho)
{
    try {
        std::rethrow_exception(erro);
    } catch (ComponentError &e) {
        if (!e.fact().isEmpty()) {
            QString texto = e.fact() + QLatin1Char(' ') + desfecho;
            const QString conselho = comConselho ? conselhoParaEvento(e) : conselhoDeCertificado(e);
            if (!conselho.isEmpty())
                texto += QLatin1Char(' ') + conselho;
            e.setMessage(texto);
        }
        throw;
    }
}

// The situation of the key before an event is sent: a failure says that
// nothing was sent.
Situacao situacaoAntesDoEvento(IMDFeControlador &controlador, const QString &chave)
{
    try {
        return situacaoNaSefaz(controlador, chave);
    } catch (const ComponentError &) {
        relancarParaEvento(
            std::current_exception(), QStringLiteral("Nada foi enviado à SEFAZ."), true);
    }
}

// Why the situation query could not settle the marks, for the box that says
// so and gives its own advice.
QString motivoSemSituacao(const std::exception_ptr &erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const ComponentError &e) {
        if (!e.fact().isEmpty()) {
            const QString conselho = conselhoDeCertificado(e);
            return conselho.isEmpty() ? e.fact() : e.fact() + QLatin1Char(' ') + conselho;
        }
    } catch (...) {
    }
    return TCustomTask::MessageOf(erro);
}

// An event of the key as the situation reply shows it registered: the
// reply record an accepted event would have filled (its xml being the
// procEventoMDFe element), its sequence number and, for a driver inclusion,
// the driver's CPF.
struct Registro
{
    TmdfeRetornoEnvio retorno;
    int nSeqEvento = 0;
    QString cpfCondutor;
};

// The sequence number of a registered event: the registration's, else the
// request's as the authority holds it; 0 when neither says.
int sequenciaRegistrada(xmlNode *infRegistro, xmlNode *infPedido)
{
    using uControlador::TextoFilho;
    const int registrada = StrToIntDef(TextoFilho(infRegistro, "nSeqEvento"), 0);
    return registrada > 0 ? registrada : StrToIntDef(TextoFilho(infPedido, "nSeqEvento"), 0);
}

// The registrations of events of that type for the key, in the reply's order.
QList<Registro>
eventosRegistrados(const Situacao &situacao, const QString &chave, const QString &tpEvento)
{
    using uControlador::TextoFilho;
    QList<Registro> registros;
    xmlNode *root = uControlador::Raiz(situacao.documento);
    for (xmlNode *proc = root ? root->children : nullptr; proc; proc = proc->next) {
        if (proc->type != XML_ELEMENT_NODE
            || fx::localName(proc) != QLatin1String("procEventoMDFe"))
            continue;
        xmlNode *inf = fx::firstChildElement(fx::findElement(proc, "retEventoMDFe"), "infEvento");
        const QString cStat = TextoFilho(inf, "cStat");
        if (!inf || TextoFilho(inf, "tpEvento") != tpEvento || TextoFilho(inf, "chMDFe") != chave
            || (cStat != QLatin1String("135") && cStat != QLatin1String("136"))
            || TextoFilho(inf, "nProt").isEmpty())
            continue;
        Registro registro;
        TmdfeRetornoEnvio &retorno = registro.retorno;
        retorno.tpAmb = StrToIntDef(TextoFilho(inf, "tpAmb"), 0);
        retorno.verAplic = TextoFilho(inf, "verAplic");
        retorno.chMDFe = chave;
        const QString dhRegEvento = TextoFilho(inf, "dhRegEvento");
        retorno.dhRegEvento = dhRegEvento.trimmed().isEmpty()
                                  ? 0
                                  : DateTimeToTDateTime(DataHoraLocalDaAutoridade(dhRegEvento));
        retorno.nProt = TextoFilho(inf, "nProt");
        retorno.cStat = cStat;
        retorno.xMotivo = TextoFilho(inf, "xMotivo");
        retorno.xml = QString::fromUtf8(fx::serialiseElement(proc));
        // The request as the authority holds it names the driver.
        xmlNode *evento = fx::findElement(proc, "eventoMDFe");
        registro.nSeqEvento = sequenciaRegistrada(inf, fx::firstChildElement(evento, "infEvento"));
        registro.cpfCondutor
            = TextoFilho(fx::findElement(fx::findElement(evento, "detEvento"), "condutor"), "CPF");
        registros << registro;
    }
    return registros;
}

// The registration of an event of that type for the key (the last one,
// when several).
std::optional<TmdfeRetornoEnvio>
eventoRegistrado(const Situacao &situacao, const QString &chave, const QString &tpEvento)
{
    const QList<Registro> registros = eventosRegistrados(situacao, chave, tpEvento);
    if (registros.isEmpty())
        return std::nullopt;
    return registros.last().retorno;
}

QString statusLocal(IConsulta &consulta, const QString &chave)
{
    consulta.GetSQL().SetText(
        QStringLiteral("select status from mdfe where chave_acesso = :chave_acesso"));
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta.Open();
    const QString status = consulta.IsEmpty() ? QString() : consulta.Fields().at(0)->asString();
    consulta.Close();
    return status;
}

void atualizarEncerramento(IConsulta &consulta,
                           const QString &chave,
                           const TmdfeRetornoEnvio &retorno)
{
    consulta.GetSQL().SetText(
        QStringLiteral("update mdfe set  status = :status,  dh_encerramento = :dh_encerramento,  "
                       "num_protocolo_encer = :num_protocolo_encer  where chave_acesso  = "
                       ":chave_acesso "));
    consulta.ParamByName(QStringLiteral("status")).setAsString(QStringLiteral("F"));
    consulta.ParamByName(QStringLiteral("dh_encerramento"))
        .setAsDateTime(TDateTimeToDateTime(retorno.dhRegEvento));
    consulta.ParamByName(QStringLiteral("num_protocolo_encer")).setAsString(retorno.nProt);
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta.Execute();
    if (consulta.RowsAffected() == 0)
        throw uAppCore::EValidationError(kFalhaAtualizacao);
}

void atualizarCancelamento(IConsulta &consulta,
                           const QString &chave,
                           const QString &justificativa,
                           const TmdfeRetornoEnvio &retorno)
{
    consulta.GetSQL().SetText(
        QStringLiteral("update mdfe set  status = :status,  dh_cancelamento = :dh_cancelamento,  "
                       "num_protocolo_canc = :num_protocolo_canc,  justificativa_canc = "
                       ":justificativa_canc  where chave_acesso  = :chave_acesso "));
    consulta.ParamByName(QStringLiteral("status")).setAsString(QStringLiteral("C"));
    consulta.ParamByName(QStringLiteral("dh_cancelamento"))
        .setAsDateTime(TDateTimeToDateTime(retorno.dhRegEvento));
    consulta.ParamByName(QStringLiteral("num_protocolo_canc")).setAsString(retorno.nProt);
    consulta.ParamByName(QStringLiteral("justificativa_canc")).setAsString(justificativa);
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta.Execute();
    if (consulta.RowsAffected() == 0)
        throw uAppCore::EValidationError(kFalhaAtualizacao);
}

// Where the kept reply is, for a notice: the file, or why it could not be kept.
QString avisoArquivo(const QString &arquivo, const QString &erroArquivo)
{
    return arquivo.isEmpty()
               ? QStringLiteral("\r\nNão foi possível guardar o retorno da SEFAZ: ") + erroArquivo
               : QStringLiteral("\r\nO retorno da SEFAZ foi guardado em: ") + arquivo;
}

// Keeps the accepted reply in a file before anything local can fail: in the
// first folder of these that takes it (communication files, when they are
// saved; then the folder of accepted replies; then the user's own). The path,
// or empty with the reasons in erro when no folder took it.
QString guardarRetorno(const IMDFeControlador &controlador,
                       const QString &chave,
                       const TmdfeRetornoEnvio &retorno,
                       QString &erro)
{
    const QString caminho
        = GuardarRetornoAceito(controlador.GetGravarXml() ? controlador.GetPastaXml() : QString(),
                               chave,
                               retorno.nProt,
                               QStringLiteral("evento-aceito"),
                               retorno.xml,
                               erro);
    if (caminho.isEmpty())
        GetLogger()->Error(QStringLiteral("Retorno do evento aceito pela SEFAZ (protocolo %s) não "
                                          "foi guardado: %s"),
                           {retorno.nProt, erro});
    return caminho;
}

// Runs the local recording of an accepted event and its commit; a failure
// becomes EMDFeEventoRegistrado naming the protocol and the kept reply.
void registrarLocalmente(platform::db::Transaction &transacao,
                         const TmdfeRetornoEnvio &retorno,
                         const QString &arquivo,
                         const QString &erroArquivo,
                         const std::function<void()> &atualizar)
{
    try {
        atualizar();
        transacao.commitRetaining();
    } catch (const std::exception &e) {
        const auto *exception = dynamic_cast<const Exception *>(&e);
        QString motivo = exception ? exception->message() : QString::fromLocal8Bit(e.what());
        if (arquivo.isEmpty())
            motivo += QStringLiteral("\r\nNão foi possível guardar o retorno da SEFAZ: ")
                      + erroArquivo;
        throw EMDFeEventoRegistrado(retorno.nProt, arquivo, motivo);
    }
}

// An event the authority already holds (its reply to us was lost): the
// situation's registration is kept and recorded as the event's own reply
// would have been, and the user told so.
void registrarEventoExistente(platform::db::Transaction &transacao,
                              const IMDFeControlador &controlador,
                              const QString &chave,
                              const TmdfeRetornoEnvio &retorno,
                              const QString &evento,
                              const std::function<void()> &atualizar)
{
    QString erroArquivo;
    const QString arquivo = guardarRetorno(controlador, chave, retorno, erroArquivo);
    registrarLocalmente(transacao, retorno, arquivo, erroArquivo, atualizar);
    ui::userInterface().showMessage(
        ui::MessageKind::Information,
        uControlador::TituloMensagens(),
        QStringLiteral("O %1 do MDF-e já estava registrado na SEFAZ com o protocolo %2. O banco "
                       "de dados local foi atualizado.")
                .arg(evento, retorno.nProt)
            + avisoArquivo(arquivo, erroArquivo));
}

// ---- drivers ------------------------------------------------------------------------------

// The road-modal row of the manifest with the key; raises when it has none.
int modalRodoviario(IConsulta &consulta, const QString &chave)
{
    // The manifest by its key first, then its modal by the parent key: a
    // join may be planned to read every modal row when the statistics are
    // stale.
    consulta.GetSQL().SetText(QStringLiteral(
        "select mr.row_id from mdfe_modal_rodoviario mr where mr.mdfe_row_id = "
        "(select first 1 m.row_id from mdfe m where m.chave_acesso = :chave_acesso)"));
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta.Open();
    const int modal = consulta.IsEmpty() ? 0 : consulta.Fields().at(0)->asInteger();
    consulta.Close();
    if (modal < 1)
        throw uAppCore::EValidationError(
            QStringLiteral("Modal rodoviário não localizado para o MDF-e, impossível continuar"));
    return modal;
}

// A driver the road modal holds from an inclusion event, as its kept reply
// (the event's own, or the registration the situation showed) tells it.
struct InclusaoGravada
{
    QString protocolo;
    QString chave;      // empty when the reply is missing or does not say
    int nSeqEvento = 0; // 0 likewise
};

QList<InclusaoGravada> inclusoesGravadas(IConsulta &consulta, int modal)
{
    consulta.GetSQL().SetText(
        QStringLiteral("select num_protocolo, xml_aut from mdfe_modal_rodo_condutor where "
                       "mdfe_modal_rodo_row_id = :modal and num_protocolo is not null"));
    consulta.ParamByName(QStringLiteral("modal")).setAsInteger(modal);
    consulta.Open();
    QList<InclusaoGravada> inclusoes;
    for (; !consulta.Eof(); consulta.Next()) {
        InclusaoGravada inclusao;
        inclusao.protocolo = consulta.Fields().at(0)->asString().trimmed();
        const QByteArray xml = consulta.Fields().at(1)->asBytes();
        const fx::DocPtr documento = xml.isEmpty() ? nullptr : fx::parse(xml, nullptr);
        if (xmlNode *root = documento ? xmlDocGetRootElement(documento.get()) : nullptr) {
            xmlNode *inf
                = fx::firstChildElement(fx::findElement(root, "retEventoMDFe"), "infEvento");
            inclusao.chave = uControlador::TextoFilho(inf, "chMDFe");
            inclusao.nSeqEvento = sequenciaRegistrada(
                inf, fx::firstChildElement(fx::findElement(root, "eventoMDFe"), "infEvento"));
        }
        inclusoes << inclusao;
    }
    consulta.Close();
    return inclusoes;
}

// The sequence number of the key's next driver inclusion: one more than the
// highest of the inclusions the authority holds, as the situation lists them
// and as this database recorded them (one the situation lacks counts too).
// Each inclusion took a number of its own, so the highest is never below
// their count, even when their replies do not say it.
int proximaSequenciaInclusao(IConsulta &consulta,
                             int modal,
                             const Situacao &situacao,
                             const QString &chave)
{
    int maior = 0;
    QSet<QString> protocolos;
    for (const Registro &registro :
         eventosRegistrados(situacao, chave, tpevento::InclusaoCondutor)) {
        maior = std::max(maior, registro.nSeqEvento);
        protocolos.insert(registro.retorno.nProt);
    }
    for (const InclusaoGravada &inclusao : inclusoesGravadas(consulta, modal)) {
        // Each counted once; a row pasted from another manifest holds an
        // inclusion of that manifest.
        if (protocolos.contains(inclusao.protocolo)
            || (!inclusao.chave.isEmpty() && inclusao.chave != chave))
            continue;
        maior = std::max(maior, inclusao.nSeqEvento);
        protocolos.insert(inclusao.protocolo);
    }
    return std::max(maior, int(protocolos.size())) + 1;
}

// The name under which the road modal already lists the driver with the CPF
// (11 digits): in the manifest's own list or added by an earlier inclusion.
std::optional<QString> condutorListado(IConsulta &consulta, int modal, const QString &cpf)
{
    consulta.GetSQL().SetText(
        QStringLiteral("select first 1 nome from mdfe_modal_rodo_condutor where "
                       "mdfe_modal_rodo_row_id = :modal and cpf = :cpf order by row_id"));
    consulta.ParamByName(QStringLiteral("modal")).setAsInteger(modal);
    consulta.ParamByName(QStringLiteral("cpf")).setAsString(cpf);
    consulta.Open();
    std::optional<QString> nome;
    if (!consulta.IsEmpty())
        nome = consulta.Fields().at(0)->asString().trimmed();
    consulta.Close();
    return nome;
}

void inserirCondutor(int modal,
                     const QString &nome,
                     const QString &cpf,
                     const QString &fone,
                     const TmdfeRetornoEnvio &retorno)
{
    IConsultaPtr insercao = ConsultaFactory()->NewConsulta();
    insercao->GetSQL().SetText(QStringLiteral(
        "insert into mdfe_modal_rodo_condutor  (row_id, nome, cpf, fone, dh_reg_evento, "
        "num_protocolo, xml_aut, mdfe_modal_rodo_row_id)  values  "
        "(gen_id(mdfe_modal_rodo_condutor_idgen,1), :nome, :cpf, :fone, :dh_reg_evento, "
        ":num_protocolo, :xml_aut, :mdfe_modal_rodo_row_id) "));
    insercao->ParamByName(QStringLiteral("nome")).setAsString(nome);
    insercao->ParamByName(QStringLiteral("cpf")).setAsString(cpf);
    insercao->ParamByName(QStringLiteral("fone")).setAsString(fone);
    insercao->ParamByName(QStringLiteral("dh_reg_evento"))
        .setAsDateTime(TDateTimeToDateTime(retorno.dhRegEvento));
    insercao->ParamByName(QStringLiteral("num_protocolo")).setAsString(retorno.nProt);
    // The reply is kept byte for byte (UTF-8), as every document.
    insercao->ParamByName(QStringLiteral("xml_aut")).setAsBytes(retorno.xml.toUtf8());
    insercao->ParamByName(QStringLiteral("mdfe_modal_rodo_row_id")).setAsInteger(modal);
    insercao->Execute();
    if (insercao->RowsAffected() == 0)
        throw uAppCore::EValidationError(
            QStringLiteral("Não foi possível atualizar o banco de dados, entre em contato "
                           "com a Quelbrix."));
}

// ---- events whose outcome is unknown ------------------------------------------------------

// "cancelamento pedido em 05/03/2024 14:07", "inclusão de condutor pedida em ...".
QString pedidoEm(const TEventoPendente &evento)
{
    return NomeDoEvento(evento.tpEvento)
           + (evento.tpEvento == tpevento::InclusaoCondutor ? QStringLiteral(" pedida em ")
                                                            : QStringLiteral(" pedido em "))
           + evento.dhPedido.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// One after the other.
QString pedidosEm(const QList<TEventoPendente> &eventos)
{
    QStringList textos;
    for (const TEventoPendente &evento : eventos)
        textos << pedidoEm(evento);
    return textos.join(QStringLiteral("; "));
}

// Holds the marks in the default transaction (see RemoverEventoPendente):
// a mark another station holds is an event still on its way.
void travarPendentes(IConsulta &consulta, const QList<TEventoPendente> &eventos)
{
    for (const TEventoPendente &evento : eventos) {
        try {
            RemoverEventoPendente(consulta, evento.rowId);
        } catch (const platform::db::DbError &e) {
            if (e.category() != platform::db::DbError::Category::LockConflict
                && e.category() != platform::db::DbError::Category::Deadlock)
                throw;
            throw uAppCore::EValidationError(
                QStringLiteral("Um evento deste MDF-e (%1) está sendo enviado à SEFAZ por outra "
                               "estação neste momento. Aguarde a resposta e tente novamente.")
                    .arg(pedidoEm(evento)));
        }
    }
}

// The situation that settles the marks: one whose answer tells what the
// authority holds of the manifest and its events.
Situacao situacaoParaResolver(IMDFeControlador &controlador,
                              const QString &chave,
                              const QList<TEventoPendente> &eventos)
{
    Situacao situacao;
    try {
        situacao = situacaoNaSefaz(controlador, chave);
    } catch (const std::exception &) {
        throw EMDFeEventoPendente(pedidosEm(eventos), motivoSemSituacao(std::current_exception()));
    }
    xmlNode *root = uControlador::Raiz(situacao.documento);
    switch (situacao.cStat) {
    case 100: // authorised, cancelled, closed: with every event registered
    case 101:
    case 132: {
        // Only the manifest's own answer says which of its events exist.
        xmlNode *infProt
            = fx::firstChildElement(fx::firstChildElement(root, "protMDFe"), "infProt");
        if (uControlador::TextoFilho(infProt, "chMDFe") == chave)
            return situacao;
        throw EMDFeEventoPendente(pedidosEm(eventos),
                                  QStringLiteral("a resposta da consulta não é deste MDF-e"));
    }
    case 217: // the manifest is unknown there: so is any event of it
        return situacao;
    default:
        throw EMDFeEventoPendente(pedidosEm(eventos),
                                  QStringLiteral("%1 - %2")
                                      .arg(situacao.cStat)
                                      .arg(uControlador::TextoFilho(root, "xMotivo")));
    }
}

// Records, as each event's own success would have, the marked events the
// situation shows registered, and says of the others that they were not;
// the marks go (travarPendentes removed them in this transaction), all in one
// commit. The authority's registration is kept in a file before anything
// local; a local failure after that raises EMDFeEventoRegistrado.
QList<TEventoResolvido> registrarPendentes(platform::db::Transaction &transacao,
                                           IConsulta &consulta,
                                           const IMDFeControlador &controlador,
                                           const QString &chave,
                                           const Situacao &situacao,
                                           const QList<TEventoPendente> &eventos)
{
    struct Guardado
    {
        QString protocolo;
        QString arquivo;
        QString erro;
    };
    std::optional<Guardado> gravando;
    auto guardar = [&](const TmdfeRetornoEnvio &retorno) {
        Guardado guardado{retorno.nProt, {}, {}};
        guardado.arquivo = guardarRetorno(controlador, chave, retorno, guardado.erro);
        gravando = guardado;
        return avisoArquivo(guardado.arquivo, guardado.erro);
    };
    const QString atualizado = QStringLiteral(" O banco de dados local foi atualizado.");

    QList<TEventoResolvido> resolvidos;
    try {
        for (const TEventoPendente &evento : eventos) {
            TEventoResolvido resolvido;
            resolvido.evento = evento;
            const QString nome = NomeDoEvento(evento.tpEvento);
            if (evento.tpEvento == tpevento::InclusaoCondutor) {
                const int modal = modalRodoviario(consulta, chave);
                QStringList gravados;
                for (const InclusaoGravada &inclusao : inclusoesGravadas(consulta, modal))
                    gravados << inclusao.protocolo;
                std::optional<Registro> achado;
                for (const Registro &registro :
                     eventosRegistrados(situacao, chave, evento.tpEvento))
                    if (!achado && registro.cpfCondutor == uControlador::SomenteDigitos(evento.cpf)
                        && !gravados.contains(registro.retorno.nProt))
                        achado = registro;
                if (achado) {
                    const QString aviso = guardar(achado->retorno);
                    inserirCondutor(modal, evento.nome, evento.cpf, evento.fone, achado->retorno);
                    resolvido.registrado = true;
                    resolvido.protocolo = achado->retorno.nProt;
                    resolvido.mensagem = QStringLiteral("A inclusão do condutor %1 (CPF %2) já "
                                                        "estava registrada na SEFAZ com o "
                                                        "protocolo %3.")
                                             .arg(evento.nome, evento.cpf, resolvido.protocolo)
                                         + atualizado + aviso;
                } else {
                    resolvido.mensagem
                        = QStringLiteral("A inclusão do condutor %1 (CPF %2) "
                                         "pedida em %3 não foi registrada na "
                                         "SEFAZ: ela pode ser pedida novamente.")
                              .arg(evento.nome,
                                   evento.cpf,
                                   evento.dhPedido.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
                }
            } else if (evento.tpEvento == tpevento::Cancelamento
                       || evento.tpEvento == tpevento::Encerramento) {
                const bool cancelamento = evento.tpEvento == tpevento::Cancelamento;
                if (const auto registrado = eventoRegistrado(situacao, chave, evento.tpEvento)) {
                    resolvido.registrado = true;
                    resolvido.protocolo = registrado->nProt;
                    resolvido.mensagem
                        = QStringLiteral("O %1 do MDF-e já estava registrado na SEFAZ com o "
                                         "protocolo %2.")
                              .arg(nome, registrado->nProt);
                    // Recorded already (by an earlier try that met it there).
                    if (statusLocal(consulta, chave)
                        != (cancelamento ? QLatin1String("C") : QLatin1String("F"))) {
                        const QString aviso = guardar(*registrado);
                        if (cancelamento)
                            atualizarCancelamento(
                                consulta, chave, evento.justificativa, *registrado);
                        else
                            atualizarEncerramento(consulta, chave, *registrado);
                        resolvido.mensagem += atualizado + aviso;
                    }
                } else {
                    resolvido.mensagem
                        = QStringLiteral("O %1 do MDF-e, pedido em %2, não foi registrado na "
                                         "SEFAZ: ele pode ser pedido novamente.")
                              .arg(nome,
                                   evento.dhPedido.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
                }
            } else {
                continue; // not an event this system sends: nothing to record
            }
            GetLogger()->Info(QStringLiteral("MDF-e %s: %s sem resposta resolvido pela consulta "
                                             "da situação: %s"),
                              {chave,
                               nome,
                               resolvido.registrado ? QStringLiteral("registrado com o protocolo ")
                                                          + resolvido.protocolo
                                                    : QStringLiteral("não registrado")});
            resolvidos << resolvido;
        }
        transacao.commitRetaining();
    } catch (const std::exception &e) {
        if (!gravando)
            throw;
        QString motivo = TCustomTask::MessageOf(std::current_exception());
        if (gravando->arquivo.isEmpty())
            motivo += QStringLiteral("\r\nNão foi possível guardar o retorno da SEFAZ: ")
                      + gravando->erro;
        throw EMDFeEventoRegistrado(gravando->protocolo, gravando->arquivo, motivo);
    }
    return resolvidos;
}

// Before an event is sent: the key's marks held (travarPendentes), the
// situation of the key at the authority, and the marks, if any, settled from
// it (situacaoParaResolver) with the clerk told what was found.
struct AntesDoEvento
{
    std::shared_ptr<IMDFeControlador> controlador;
    Situacao situacao;
    // The events of the marks, as settled.
    QList<TEventoResolvido> resolvidos;
};

AntesDoEvento
antesDoEvento(platform::db::Transaction &transacao, IConsulta &consulta, const QString &chave)
{
    const QList<TEventoPendente> eventos = EventosPendentes(chave);
    travarPendentes(consulta, eventos);
    AntesDoEvento antes;
    antes.controlador = CreateControladorMDFe(ConfigMDFe());
    if (eventos.isEmpty()) {
        antes.situacao = situacaoAntesDoEvento(*antes.controlador, chave);
        return antes;
    }
    antes.situacao = situacaoParaResolver(*antes.controlador, chave, eventos);
    antes.resolvidos = registrarPendentes(
        transacao, consulta, *antes.controlador, chave, antes.situacao, eventos);
    if (!antes.resolvidos.isEmpty())
        ui::userInterface().showMessage(ui::MessageKind::Information,
                                        uControlador::TituloMensagens(),
                                        TServicosMDFe::TextoResolvidos(antes.resolvidos));
    return antes;
}

// Whether the request is the one a settled mark already registered.
bool jaRegistrado(const QList<TEventoResolvido> &resolvidos,
                  const QString &tpEvento,
                  const QString &cpf = {})
{
    for (const TEventoResolvido &resolvido : resolvidos)
        if (resolvido.registrado && resolvido.evento.tpEvento == tpEvento
            && (tpEvento != tpevento::InclusaoCondutor
                || uControlador::SomenteDigitos(resolvido.evento.cpf)
                       == uControlador::SomenteDigitos(cpf)))
            return true;
    return false;
}

// Whether a failure of an event's send shows the event was not registered:
// refused by the authority (or by the schema here), or a request that never
// left or never reached it. Any other failure (a reply lost, cut off or not
// ours) leaves the outcome unknown.
bool naoRegistrado(const std::exception_ptr &erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const platform::fiscalcom::ComponentError &e) {
        return NuncaChegouAAutoridade(e);
    } catch (const EMDFeXmlError &) {
        return true;
    } catch (const EFCreateError &) {
        return true; // the request's copy, written before it goes
    } catch (const uAppCore::EValidationError &) {
        return true; // an argument refused before the request was made
    } catch (...) {
        return false;
    }
}

// Sends the event under its mark: written and committed before the request
// goes out, then held (deleted, not committed) in the default transaction,
// whose commit with the event's recording removes it. A failure that shows
// the event was not registered removes it too; any other leaves it for the
// situation query to settle.
void enviarMarcado(platform::db::Transaction &transacao,
                   IConsulta &consulta,
                   TEventoPendente evento,
                   const std::function<void()> &enviar)
{
    evento.dhPedido = TRelogioFiscal::Agora();
    evento.rowId = MarcarEventoPendente(evento);
    try {
        RemoverEventoPendente(consulta, evento.rowId);
        enviar();
    } catch (...) {
        if (naoRegistrado(std::current_exception())) {
            DesfazerSemEncobrir([&] {
                transacao.rollbackRetaining();
                RemoverEventoPendente(consulta, evento.rowId);
                transacao.commitRetaining();
            });
            relancarParaEvento(std::current_exception(),
                               QStringLiteral("O evento não foi registrado na SEFAZ."),
                               true);
        }
        GetLogger()->Warn(QStringLiteral("MDF-e %s: %s sem resposta da SEFAZ; fica pendente "
                                         "até a consulta da situação"),
                          {evento.chave, NomeDoEvento(evento.tpEvento)});
        relancarParaEvento(std::current_exception(),
                           QStringLiteral("O evento pode já ter sido registrado na SEFAZ: antes "
                                          "de qualquer outro evento deste MDF-e, o programa "
                                          "consultará a situação dele na SEFAZ."),
                           false);
    }
}

} // namespace

EMDFeEventoPendente::EMDFeEventoPendente(const QString &eventos, const QString &motivo)
    : Exception(QStringLiteral("Um evento deste MDF-e ficou sem resposta da SEFAZ (%1), e a "
                               "consulta da situação não confirmou se ele foi registrado: %2\r\n"
                               "Nenhum evento deste MDF-e é enviado antes dessa confirmação. "
                               "Tente novamente quando o serviço da SEFAZ responder.")
                    .arg(eventos, motivo))
{}

EMDFeEventoRegistrado::EMDFeEventoRegistrado(const QString &protocolo,
                                             const QString &arquivoRetorno,
                                             const QString &motivo)
    : Exception(
        arquivoRetorno.isEmpty()
            ? QStringLiteral("O evento foi registrado na SEFAZ com o protocolo %1, mas não foi "
                             "possível atualizar o banco de dados local:\r\n%2")
                  .arg(protocolo, motivo)
            : QStringLiteral("O evento foi registrado na SEFAZ com o protocolo %1, mas não foi "
                             "possível atualizar o banco de dados local:\r\n%2\r\nO retorno da "
                             "SEFAZ foi guardado em: %3")
                  .arg(protocolo, motivo, arquivoRetorno))
    , m_protocolo(protocolo)
    , m_arquivoRetorno(arquivoRetorno)
{}

QString TServicosMDFe::PastaRetornosAceitos()
{
    TConnection *connection = Connection();
    if (connection && connection->GetDatabase()) {
        const QString caminho
            = platform::db::Database::resolveName(connection->GetDatabase()->databaseName());
        // A path of this machine; "host:path" names a file on a server.
        if (QFileInfo(caminho).isAbsolute())
            return AddTrailingBackslash(QFileInfo(caminho).absolutePath())
                   + QStringLiteral("retornos-aceitos-mdfe");
    }
    return PastaRetornosAceitosUsuario();
}

QString TServicosMDFe::PastaRetornosAceitosUsuario()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/mdfe/retornos-aceitos-mdfe");
}

QString TServicosMDFe::TextoResolvidos(const QList<TEventoResolvido> &resolvidos)
{
    QStringList textos;
    for (const TEventoResolvido &resolvido : resolvidos)
        textos << resolvido.mensagem;
    return textos.join(QStringLiteral("\r\n\r\n"));
}

QList<TEventoResolvido> TServicosMDFe::ResolverEventosPendentes(const QString &chave)
{
    QList<TEventoResolvido> resolvidos;
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    emTransacaoPadrao([&](platform::db::Transaction &transacao) {
        const QList<TEventoPendente> eventos = EventosPendentes(chave);
        if (eventos.isEmpty())
            return;
        travarPendentes(*consulta, eventos);
        const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
        const Situacao situacao = situacaoParaResolver(*controlador, chave, eventos);
        resolvidos
            = registrarPendentes(transacao, *consulta, *controlador, chave, situacao, eventos);
    });
    return resolvidos;
}

void TServicosMDFe::IncludeDriver(const TIncluirCondutorParams &params)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    emTransacaoPadrao([&](platform::db::Transaction &transacao) {
        const int modal = modalRodoviario(*consulta, params.chave);

        // The event would refuse it anyway, but only after a situation query
        // and a batch number spent for nothing.
        const QString cpf = CpfCondutor(params.cpf);
        // Another inclusion of the same driver would list them twice.
        if (const std::optional<QString> listado = condutorListado(*consulta, modal, cpf))
            throw uAppCore::EValidationError(
                QStringLiteral("O condutor %1 (CPF %2) já consta neste MDF-e. Nada foi enviado "
                               "à SEFAZ.")
                    .arg(*listado, DocumentoComMascara(cpf)));

        const AntesDoEvento antes = antesDoEvento(transacao, *consulta, params.chave);
        const std::shared_ptr<IMDFeControlador> &controlador = antes.controlador;
        const Situacao &situacao = antes.situacao;
        const QList<TEventoResolvido> &resolvidos = antes.resolvidos;
        if (jaRegistrado(resolvidos, tpevento::InclusaoCondutor, cpf))
            return;
        if (situacao.cStat == 101)
            throw uAppCore::EValidationError(kCanceladaNaSefaz);
        // Counted after the marks were settled: an inclusion whose reply was
        // lost has its number too.
        const int nSeqEvento = proximaSequenciaInclusao(*consulta, modal, situacao, params.chave);
        if (nSeqEvento > kSeqEventoMaximo)
            throw uAppCore::EValidationError(
                QStringLiteral("A SEFAZ aceita até %1 inclusões de condutor por MDF-e, e este "
                               "MDF-e já chegou a esse limite. Nada foi enviado à SEFAZ.")
                    .arg(kSeqEventoMaximo));

        const int lote = TMDFeProxy::NextLot(1);
        TmdfeRetornoEnvio retorno;
        TEventoPendente evento;
        evento.chave = params.chave;
        evento.tpEvento = tpevento::InclusaoCondutor;
        evento.nome = params.nome;
        evento.cpf = cpf;
        evento.fone = params.fone;
        enviarMarcado(transacao, *consulta, evento, [&] {
            controlador->IncluirCondutor(
                params.chave, EmpresaMDFe().GetCgc(), params.nome, cpf, nSeqEvento, lote, retorno);
        });

        QString erroArquivo;
        const QString arquivo = guardarRetorno(*controlador, params.chave, retorno, erroArquivo);
        registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [&] {
            inserirCondutor(modal, params.nome, cpf, params.fone, retorno);
        });
    });
}

void TServicosMDFe::CloseManifest(const TEncerrarMDFeParams &params)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    emTransacaoPadrao([&](platform::db::Transaction &transacao) {
        const bool existeLocal = contarManifestos(*consulta, params.chave) > 0;
        if (!existeLocal
            && !ui::userInterface().confirm(
                QStringLiteral("Encerrar MDF-e"),
                QStringLiteral("O MDF-e referente a essa chave de acesso não foi localizado no "
                               "banco de dados local, deseja continuar mesmo assim?")))
            throw uAppCore::EValidationError(QStringLiteral("Operação cancelada pelo usuário"));
        // As with the driver's CPF: refused here, before a batch is spent.
        ValidarLocalEncerramento(params.uf, params.codigoMunicipio);

        const AntesDoEvento antes = antesDoEvento(transacao, *consulta, params.chave);
        const std::shared_ptr<IMDFeControlador> &controlador = antes.controlador;
        const Situacao &situacao = antes.situacao;
        const QList<TEventoResolvido> &resolvidos = antes.resolvidos;
        if (jaRegistrado(resolvidos, tpevento::Encerramento))
            return;
        if (situacao.cStat == 101)
            throw uAppCore::EValidationError(kCanceladaNaSefaz);
        if (situacao.cStat == 132
            && (!existeLocal || statusLocal(*consulta, params.chave) != QLatin1String("F"))) {
            if (const auto registrado
                = eventoRegistrado(situacao, params.chave, tpevento::Encerramento)) {
                if (existeLocal) {
                    registrarEventoExistente(
                        transacao,
                        *controlador,
                        params.chave,
                        *registrado,
                        QStringLiteral("encerramento"),
                        [&] { atualizarEncerramento(*consulta, params.chave, *registrado); });
                    return;
                }
                QString erroArquivo;
                const QString arquivo
                    = guardarRetorno(*controlador, params.chave, *registrado, erroArquivo);
                registrarLocalmente(transacao, *registrado, arquivo, erroArquivo, [] {});
                ui::userInterface().showMessage(
                    ui::MessageKind::Information,
                    uControlador::TituloMensagens(),
                    QStringLiteral("O encerramento do MDF-e já estava registrado na SEFAZ com o "
                                   "protocolo %1. O MDF-e não consta no banco de dados local.")
                            .arg(registrado->nProt)
                        + avisoArquivo(arquivo, erroArquivo));
                return;
            }
        }

        const int lote = TMDFeProxy::NextLot(1);
        TmdfeRetornoEnvio retorno;
        auto encerrar = [&] {
            controlador->EncerrarMDFe(params.chave,
                                      EmpresaMDFe().GetCgc(),
                                      params.uf,
                                      params.codigoMunicipio,
                                      params.protocolo,
                                      lote,
                                      retorno);
        };
        // A manifest this database lacks has no row to show a mark on: an
        // earlier try is met in the situation, as above.
        if (existeLocal) {
            TEventoPendente evento;
            evento.chave = params.chave;
            evento.tpEvento = tpevento::Encerramento;
            enviarMarcado(transacao, *consulta, evento, encerrar);
        } else {
            encerrar();
        }

        QString erroArquivo;
        const QString arquivo = guardarRetorno(*controlador, params.chave, retorno, erroArquivo);
        if (!existeLocal) {
            // Nothing local to update: the closing stands at the authority.
            registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [] {});
            const QString aviso = QStringLiteral("O encerramento foi registrado na SEFAZ com o "
                                                 "protocolo %1. O MDF-e não consta no banco de "
                                                 "dados local.")
                                      .arg(retorno.nProt)
                                  + avisoArquivo(arquivo, erroArquivo);
            ui::userInterface().showMessage(
                ui::MessageKind::Information, uControlador::TituloMensagens(), aviso);
            return;
        }
        registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [&] {
            atualizarEncerramento(*consulta, params.chave, retorno);
        });
    });
}

void TServicosMDFe::CancelManifest(const TCancelarMDFeParams &params)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    emTransacaoPadrao([&](platform::db::Transaction &transacao) {
        if (contarManifestos(*consulta, params.chave) == 0)
            throw uAppCore::EValidationError(
                QStringLiteral("MDF-e não encontrado, impossível continuar"));

        const AntesDoEvento antes = antesDoEvento(transacao, *consulta, params.chave);
        const std::shared_ptr<IMDFeControlador> &controlador = antes.controlador;
        const Situacao &situacao = antes.situacao;
        const QList<TEventoResolvido> &resolvidos = antes.resolvidos;
        if (jaRegistrado(resolvidos, tpevento::Cancelamento))
            return;
        if (situacao.cStat == 101) {
            const auto registrado
                = statusLocal(*consulta, params.chave) != QLatin1String("C")
                      ? eventoRegistrado(situacao, params.chave, tpevento::Cancelamento)
                      : std::nullopt;
            if (!registrado)
                throw uAppCore::EValidationError(
                    QStringLiteral("MDF-e cancelado na SEFAZ, impossível continuar"));
            registrarEventoExistente(transacao,
                                     *controlador,
                                     params.chave,
                                     *registrado,
                                     QStringLiteral("cancelamento"),
                                     [&] {
                                         atualizarCancelamento(*consulta,
                                                               params.chave,
                                                               params.justificativa,
                                                               *registrado);
                                     });
            return;
        }

        const int lote = TMDFeProxy::NextLot(1);
        TmdfeRetornoEnvio retorno;
        TEventoPendente evento;
        evento.chave = params.chave;
        evento.tpEvento = tpevento::Cancelamento;
        evento.justificativa = params.justificativa;
        enviarMarcado(transacao, *consulta, evento, [&] {
            controlador->CancelarMDFe(params.chave,
                                      EmpresaMDFe().GetCgc(),
                                      params.justificativa,
                                      params.protocolo,
                                      lote,
                                      retorno);
        });

        QString erroArquivo;
        const QString arquivo = guardarRetorno(*controlador, params.chave, retorno, erroArquivo);
        registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [&] {
            atualizarCancelamento(*consulta, params.chave, params.justificativa, retorno);
        });
    });
}
