#include "src/fiscal/uMDFeProxy.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/ComponentSettings.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeGuarda.h"

#include <QDir>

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

// Settles a send whose reply was lost, invalid or "duplicate" by the
// situation of the key: true when the authority holds it as authorised with
// the digest of a kept signing of it, retorno and xmlAutorizado then filled
// from the situation's protocol. Nothing is touched otherwise.
bool RecuperarAutorizacao(IMDFeControlador &controlador,
                          const QString &chave,
                          const QString &xmlEnviado,
                          TmdfeRetornoEnvio &retorno,
                          QString *xmlAutorizado)
{
    TXmlDocument situacao;
    try {
        situacao = controlador.ConsultarSituacao(chave);
    } catch (const std::exception &e) {
        const auto *exception = dynamic_cast<const Exception *>(&e);
        GetLogger()->Warn(
            QStringLiteral("Consulta da situação do MDF-e %s após o envio falhou: %s"),
            {chave, exception ? exception->message() : QString::fromLocal8Bit(e.what())});
        return false;
    }
    xmlNode *root = uControlador::Raiz(situacao);
    xmlNode *prot = platform::fiscalcom::xml::firstChildElement(root, "protMDFe");
    xmlNode *infProt = platform::fiscalcom::xml::firstChildElement(prot, "infProt");
    using uControlador::TextoFilho;
    if (TextoFilho(root, "cStat") != QLatin1String("100") || !infProt
        || TextoFilho(infProt, "chMDFe") != chave
        || TextoFilho(infProt, "cStat") != QLatin1String("100"))
        return false;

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
        return false;
    }

    retorno.tpAmb = StrToIntDef(TextoFilho(infProt, "tpAmb"), 0);
    retorno.verAplic = TextoFilho(infProt, "verAplic");
    retorno.nProt = TextoFilho(infProt, "nProt");
    retorno.cStat = TextoFilho(infProt, "cStat");
    retorno.xMotivo = TextoFilho(infProt, "xMotivo");
    retorno.xml = QString::fromUtf8(platform::fiscalcom::xml::serialiseElement(prot));
    if (xmlAutorizado)
        *xmlAutorizado = *autorizado;
    GetLogger()->Info(QStringLiteral("Envio do MDF-e %s confirmado pela consulta da situação: "
                                     "autorizado com o protocolo %s"),
                      {chave, retorno.nProt});
    return true;
}

} // namespace

int TMDFeProxy::SendMDFe(const TMDFe &document, int &lote, QString &xml, TmdfeRetornoEnvio &retorno)
{
    TConfig &config = ConfigMDFe();
    const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(config);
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
    GuardarMDFeAssinado(chave, xml);
    lote = NextLot(1);
    // The outcome of a send without a valid reply is unknown: the authority
    // may hold the manifest as authorised. Only its situation settles it.
    auto recuperar = [&] {
        return RecuperarAutorizacao(*controlador, chave, xml, retorno, xmlAutorizado);
    };
    bool autorizado = false;
    try {
        autorizado = controlador->EnviarMDFe(chave, lote, xml, retorno);
        if (!autorizado && retorno.cStat == QLatin1String("204"))
            autorizado = recuperar();
    } catch (const platform::fiscalcom::ComponentError &) {
        if (!recuperar())
            throw;
        autorizado = true;
    } catch (const EMDFeRespostaInvalida &) {
        if (!recuperar())
            throw;
        autorizado = true;
    } catch (const EMDFeException &e) {
        if (e.Codigo() != 204 || !recuperar())
            throw;
        autorizado = true;
    }
    status->setMessage(QStringLiteral("Lote enviado. Aguardando autorização"));
    return autorizado ? 0 : -1;
}
