#include "src/fiscal/uServicosMDFe.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <libxml/tree.h>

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

// The registration of an event of that type for the key as the situation
// reply shows it (the last one, when several): the reply record an accepted
// event would have filled, its xml being the procEventoMDFe element.
std::optional<TmdfeRetornoEnvio>
eventoRegistrado(const Situacao &situacao, const QString &chave, const QString &tpEvento)
{
    using uControlador::TextoFilho;
    std::optional<TmdfeRetornoEnvio> encontrado;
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
        TmdfeRetornoEnvio retorno;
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
        encontrado = retorno;
    }
    return encontrado;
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
                           const TCancelarMDFeParams &params,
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
    consulta.ParamByName(QStringLiteral("justificativa_canc")).setAsString(params.justificativa);
    consulta.ParamByName(QStringLiteral("chave_acesso")).setAsString(params.chave);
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

} // namespace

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

void TServicosMDFe::IncludeDriver(const TIncluirCondutorParams &params)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    emTransacaoPadrao([&](platform::db::Transaction &transacao) {
        // The manifest by its key first, then its modal by the parent key: a
        // join may be planned to read every modal row when the statistics
        // are stale.
        consulta->GetSQL().SetText(QStringLiteral(
            "select mr.row_id from mdfe_modal_rodoviario mr where mr.mdfe_row_id = "
            "(select first 1 m.row_id from mdfe m where m.chave_acesso = :chave_acesso)"));
        consulta->ParamByName(QStringLiteral("chave_acesso")).setAsString(params.chave);
        consulta->Open();
        const int modalRodoviario = consulta->IsEmpty() ? 0 : consulta->Fields().at(0)->asInteger();
        consulta->Close();
        if (modalRodoviario < 1)
            throw uAppCore::EValidationError(QStringLiteral(
                "Modal rodoviário não localizado para o MDF-e, impossível continuar"));

        // The event would refuse it anyway, but only after a situation query
        // and a batch number spent for nothing.
        CpfCondutor(params.cpf);

        const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
        if (situacaoNaSefaz(*controlador, params.chave).cStat == 101)
            throw uAppCore::EValidationError(kCanceladaNaSefaz);

        const int lote = TMDFeProxy::NextLot(1);
        TmdfeRetornoEnvio retorno;
        controlador->IncluirCondutor(
            params.chave, EmpresaMDFe().GetCgc(), params.nome, params.cpf, lote, retorno);

        QString erroArquivo;
        const QString arquivo = guardarRetorno(*controlador, params.chave, retorno, erroArquivo);
        registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [&] {
            IConsultaPtr insercao = ConsultaFactory()->NewConsulta();
            insercao->GetSQL().SetText(QStringLiteral(
                "insert into mdfe_modal_rodo_condutor  (row_id, nome, cpf, fone, dh_reg_evento, "
                "num_protocolo, xml_aut, mdfe_modal_rodo_row_id)  values  "
                "(gen_id(mdfe_modal_rodo_condutor_idgen,1), :nome, :cpf, :fone, :dh_reg_evento, "
                ":num_protocolo, :xml_aut, :mdfe_modal_rodo_row_id) "));
            insercao->ParamByName(QStringLiteral("nome")).setAsString(params.nome);
            insercao->ParamByName(QStringLiteral("cpf")).setAsString(params.cpf);
            insercao->ParamByName(QStringLiteral("fone")).setAsString(params.fone);
            insercao->ParamByName(QStringLiteral("dh_reg_evento"))
                .setAsDateTime(TDateTimeToDateTime(retorno.dhRegEvento));
            insercao->ParamByName(QStringLiteral("num_protocolo")).setAsString(retorno.nProt);
            // The reply is kept byte for byte (UTF-8), as every document.
            insercao->ParamByName(QStringLiteral("xml_aut")).setAsBytes(retorno.xml.toUtf8());
            insercao->ParamByName(QStringLiteral("mdfe_modal_rodo_row_id"))
                .setAsInteger(modalRodoviario);
            insercao->Execute();
            if (insercao->RowsAffected() == 0)
                throw uAppCore::EValidationError(
                    QStringLiteral("Não foi possível atualizar o banco de dados, entre em contato "
                                   "com a Quelbrix."));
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

        const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
        const Situacao situacao = situacaoNaSefaz(*controlador, params.chave);
        if (situacao.cStat == 101)
            throw uAppCore::EValidationError(kCanceladaNaSefaz);
        if (situacao.cStat == 132
            && (!existeLocal || statusLocal(*consulta, params.chave) != QLatin1String("F"))) {
            if (const auto registrado
                = eventoRegistrado(situacao, params.chave, QStringLiteral("110112"))) {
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
        controlador->EncerrarMDFe(params.chave,
                                  EmpresaMDFe().GetCgc(),
                                  params.uf,
                                  params.codigoMunicipio,
                                  params.protocolo,
                                  lote,
                                  retorno);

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

        const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
        const Situacao situacao = situacaoNaSefaz(*controlador, params.chave);
        if (situacao.cStat == 101) {
            const auto registrado
                = statusLocal(*consulta, params.chave) != QLatin1String("C")
                      ? eventoRegistrado(situacao, params.chave, QStringLiteral("110111"))
                      : std::nullopt;
            if (!registrado)
                throw uAppCore::EValidationError(
                    QStringLiteral("MDF-e cancelado na SEFAZ, impossível continuar"));
            registrarEventoExistente(
                transacao,
                *controlador,
                params.chave,
                *registrado,
                QStringLiteral("cancelamento"),
                [&] { atualizarCancelamento(*consulta, params, *registrado); });
            return;
        }

        const int lote = TMDFeProxy::NextLot(1);
        TmdfeRetornoEnvio retorno;
        controlador->CancelarMDFe(params.chave,
                                  EmpresaMDFe().GetCgc(),
                                  params.justificativa,
                                  params.protocolo,
                                  lote,
                                  retorno);

        QString erroArquivo;
        const QString arquivo = guardarRetorno(*controlador, params.chave, retorno, erroArquivo);
        registrarLocalmente(transacao, retorno, arquivo, erroArquivo, [&] {
            atualizarCancelamento(*consulta, params, retorno);
        });
    });
}
