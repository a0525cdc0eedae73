/*
 * Checks the SEFAZ MDF-e status service and a host's reachability, and keeps the process-wide
 * manager instance. ObterStatusServico re-reads the settings, asks the controller for the status
 * reply while a status window is shown, and counts cStat 107 or 113 as operating;
 * ConsultarStatusServico turns that into a report through MontarRelatorio, and
 * ValidarModoContingencia compares it with the configured emission mode. GerenciadorMDFe creates
 * the default manager on first use and SetGerenciadorMDFe replaces it, both under one mutex.
 */
#include "src/fiscal/uGerenciadorMDFe.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uUFs.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/dmConfig.h"
#include "src/fiscal/raw_ping.h"
#include "src/fiscal/uMDFeProxy.h"

#include <libxml/tree.h>

#include <mutex>

namespace fx = platform::fiscalcom::xml;

namespace {

// Line break placed after each line of the report.
const QString kQuebra = QStringLiteral("\r\n");

using uControlador::Raiz;

// Text of the named child of the reply's root element.
QString filho(const TXmlDocument &doc, const char *name)
{
    return uControlador::TextoFilho(Raiz(doc), name);
}

// A date-time of the reply in the user's form; empty when the reply has
// none, the text itself when it is not a date-time.
QString dataHoraServidor(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    try {
        // A text that does not parse as a date-time raises EConvertError, caught below so the
        // report shows the raw text instead.
        const QDateTime value = TDateTimeToDateTime(StrToDataHora(text));
        return DateToStr(value) + QLatin1Char(' ') + TimeToStr(value);
    } catch (const EConvertError &) {
        return text;
    }
}

// Guards g_gerenciador for both GerenciadorMDFe and SetGerenciadorMDFe.
std::mutex g_mutex;
std::shared_ptr<IGerenciadorMDFe> g_gerenciador;

} // namespace

bool TGerenciadorMDFe::VerificarServidor(const QString &host)
{
    // A host that does not answer raises instead of returning false, so the method never returns
    // false; EPingNaoPermitido from PingHost passes through unchanged.
    if (PingHost(host))
        return true;
    throw Exception(Format(QStringLiteral("Não foi possível criar o Serviço de Autorização de "
                                          "Crédido porque o servidor %s está inacessível"),
                           {host}));
}

void TGerenciadorMDFe::ValidarModoContingencia()
{
    TXmlDocument retorno;
    const bool operando = ObterStatusServico(retorno);
    const quint8 modo = quint8(ConfigMDFe().GetModoEmissaoMdfe());
    if (operando) {
        // With the service operating, any mode above 1 counts as contingency and is refused.
        if (modo > 1)
            throw uAppCore::EValidationError(
                QStringLiteral("ATENÇÃO! O WebService da sefaz está operando normalmente, \rmas o "
                               "sistema está em modo de contingência.\rRetorne ao modo de operação "
                               "normal."));
        return;
    }
    // With the service down, modes 0 and 1 raise, each with its own advice; any mode above 1
    // passes.
    if (modo == 0)
        throw uAppCore::EValidationError(
            QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \rA emissão de notas "
                           "fiscais eletrônicas durante esse período deve ser feita em modo de "
                           "contingência"));
    if (modo == 1)
        throw uAppCore::EValidationError(
            QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \rTente retornar ao "
                           "modo de operação normal e se isso não resolver entre em modo de "
                           "contingência FS-DA"));
}

bool TGerenciadorMDFe::ConsultarStatusServico(QString &relatorio)
{
    // Taken before the request, so the report's send time is the local moment the query started.
    const QDateTime envio = TRelogioFiscal::Agora();
    TXmlDocument retorno;
    const bool operando = ObterStatusServico(retorno);
    // Operating gives the full report; a reply that is not operating gives its xMotivo; no reply
    // at all, after the component failed, gives the connection hint.
    if (operando)
        relatorio = MontarRelatorio(retorno, envio);
    else if (retorno)
        relatorio = filho(retorno, "xMotivo");
    else
        relatorio = QStringLiteral("Não foi possível contatar o serviço remoto. Verifique sua "
                                   "conexão com a internet.");
    return operando;
}

bool TGerenciadorMDFe::ObterStatusServico(TXmlDocument &retorno)
{
    TConfig &config = ConfigMDFe();
    config.RefreshRow();

    try {
        ui::WaitCursorScope cursor;
        ui::StatusWindowOptions options;
        options.message = QStringLiteral("Verificando status do WebService da SEFAZ");
        const std::unique_ptr<ui::IStatusWindow> status
            = ui::userInterface().showStatusWindow(options);
        retorno = CreateControladorMDFe(config)->ConsultarStatusServico();
        const QString cStat = filho(retorno, "cStat");
        // Any other code returns false with the reply still held in retorno for the caller.
        return cStat == QLatin1String("107") || cStat == QLatin1String("113");
    } catch (const platform::fiscalcom::ComponentError &e) {
        // The window and the wait cursor are gone by now. The certificate
        // hint would send the clerk after the wrong cause when the network
        // or the server failed.
        QString mensagem = e.message();
        if (e.certificateIsCause())
            mensagem += QStringLiteral("\r\nVerifique se o Certificado Digital é válido.");
        ui::userInterface().showMessage(
            ui::MessageKind::Information, uControlador::TituloMensagens(), mensagem);
        // The controller raised before the assignment, so retorno was never set and the caller
        // sees no reply.
        return false;
    }
}

QString TGerenciadorMDFe::MontarRelatorio(const TXmlDocument &retorno, const QDateTime &envio)
{
    TUFRec uf;
    bool codigoValido = false;
    // A cUF that is not a number, or not a known IBGE code, leaves the UF line as " - ".
    const int cUF = filho(retorno, "cUF").trimmed().toInt(&codigoValido);
    QString ufTexto = QStringLiteral(" - ");
    if (codigoValido && TUFs::ObterPorCodigoIBGE(cUF, uf))
        ufTexto = uf.UF + QStringLiteral(" - ") + uf.Nome;

    QStringList linhas;
    linhas << QStringLiteral(
        "A verificação do status dos WebServices da SEFAZ retornou o seguinte:")
           << QStringLiteral("Descrição: ") + filho(retorno, "xMotivo")
           << QStringLiteral("Versão: ") + fx::attribute(Raiz(retorno), "versao")
           << QStringLiteral("Ambiente: ") + filho(retorno, "tpAmb")
           << QStringLiteral("Versão Aplic.: ") + filho(retorno, "verAplic")
           << QStringLiteral("UF Resposta: ") + ufTexto
           << QStringLiteral("Data/Hora Envio.: ") + DateToStr(envio) + QLatin1Char(' ')
                  + TimeToStr(envio) + QStringLiteral(" (Hora local)")
           << QStringLiteral("Data/Hora Rec.: ") + dataHoraServidor(filho(retorno, "dhRecbto"))
                  + QStringLiteral(" (Hora Servidor SEFAZ)");
    const QString dhRetorno = filho(retorno, "dhRetorno");
    // The return-time line appears only when the reply carries dhRetorno.
    if (!dhRetorno.isEmpty())
        linhas << QStringLiteral("Data/Hora Ret.:") + dataHoraServidor(dhRetorno)
                      + QStringLiteral(" (Hora Servidor SEFAZ)");
    linhas << QStringLiteral("Tempo Resposta: ") + filho(retorno, "tMed") + QStringLiteral("s")
           << QStringLiteral("Observação: ") + filho(retorno, "xObs");

    QString relatorio;
    for (const QString &linha : linhas)
        relatorio += linha + kQuebra;
    return relatorio;
}

std::shared_ptr<IGerenciadorMDFe> GerenciadorMDFe()
{
    std::lock_guard lock(g_mutex);
    // Created only when no manager is held, so one set earlier through SetGerenciadorMDFe is kept.
    if (!g_gerenciador)
        g_gerenciador = std::make_shared<TGerenciadorMDFe>();
    return g_gerenciador;
}

// Passing null makes the next GerenciadorMDFe call create a fresh default; holders of the previous
// pointer keep it alive.
void SetGerenciadorMDFe(std::shared_ptr<IGerenciadorMDFe> gerenciador)
{
    std::lock_guard lock(g_mutex);
    g_gerenciador = std::move(gerenciador);
}
