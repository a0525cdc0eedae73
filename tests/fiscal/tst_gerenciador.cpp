// ctest-labels: db
// The MDF-e status manager against the authority stand-in: the status
// query, its report, the contingency check and the reachability check.

#include "lib/core/uAppCore.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/fiscalcom/ComponentSettings.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/raw_ping.h"
#include "src/fiscal/uGerenciadorMDFe.h"
#include "src/fiscal/uMDFeProxy.h"
#include "tests/support/mdfesvc/ServicosFixture.h"
#include "tests/support/logging/CapturingAppender.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

#include <libxml/tree.h>

using mdfesvc::ConfiguracaoMDFe;
namespace svc = authority::service;

namespace {

using testsupport::CapturingAppender;

const QString kSemContato = QStringLiteral(
    "Não foi possível contatar o serviço remoto. Verifique sua conexão com a internet.");

// Builds a status reply as UTF-8 by wrapping the given child elements in retConsStatServMDFe. A
// null versao leaves the versao attribute out entirely, which the third report case relies on. An
// empty but non-null string would still write versao="". For example,
// statusReply("<cStat>107</cStat>") yields the element with versao="3.00" and that single child.
QByteArray statusReply(const QString &children, const QString &versao = QStringLiteral("3.00"))
{
    // %1 sits just after the xmlns attribute, so the optional versao attribute lands inside the
    // opening tag, and %2 supplies the children.
    return QStringLiteral("<retConsStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"%1>%2"
                          "</retConsStatServMDFe>")
        .arg(versao.isNull() ? QString() : QStringLiteral(" versao=\"%1\"").arg(versao), children)
        .toUtf8();
}

// Each test gets its own manager on top of the ServicosTest fixture. That fixture provides
// server(), ui, configurar() and env(), which the tests use to steer the replies and inspect what
// the user was shown.
class GerenciadorTest : public mdfesvc::ServicosTest
{
protected:
    // Built afresh for every test, so no state in the manager carries over from one test to the
    // next.
    TGerenciadorMDFe gerenciador;
};

// Only cStat 107 and 113 count as operating. 1070 checks that the code is compared as a whole
// number, not by its digits.
TEST_F(GerenciadorTest, OperatingCodesAreExactly107And113)
{
    struct Case
    {
        int cStat;
        bool operando;
    } cases[] = {{107, true}, {113, true}, {108, false}, {109, false}, {1070, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cStat);
        // Clearing the record makes the size check below count only this case's status window and
        // cursor changes.
        ui->clearRecord();
        server().setStatusCode(c.cStat);
        TXmlDocument retorno;
        EXPECT_EQ(gerenciador.ObterStatusServico(retorno), c.operando);
        // The reply document is filled whether or not the service is operating.
        ASSERT_TRUE(retorno);
        ASSERT_EQ(ui->statusWindows().size(), 1);
        EXPECT_EQ(ui->statusWindows().first()->options.message,
                  QStringLiteral("Verificando status do WebService da SEFAZ"));
        EXPECT_FALSE(ui->statusWindows().first()->open);
        // The wait cursor went on and then off exactly once per query.
        EXPECT_EQ(ui->waitCursorChanges(), (QList<bool>{true, false}));
    }
}

TEST_F(GerenciadorTest, StationFileAddressesReachTheController)
{
    // The component's own settings point nowhere; the station file names the
    // stand-in, so only a controller that reads the station file gets through.
    const platform::fiscalcom::ComponentSettings antes = platform::fiscalcom::componentSettings();
    platform::fiscalcom::ComponentSettings mortas = antes;
    mortas.mdfeUrlBase = QStringLiteral("https://127.0.0.1:9");
    platform::fiscalcom::setComponentSettings(mortas);
    TLocalConfig &local = GetLocalConfig();
    // The station value is padded with spaces, so the call only succeeds if those spaces do not
    // spoil the address.
    local.WriteString(QStringLiteral("WebServices.UrlMDFe"),
                      QStringLiteral(" %1 ").arg(antes.mdfeUrlBase));

    server().setStatusCode(107);
    TXmlDocument retorno;
    const bool operando = gerenciador.ObterStatusServico(retorno);

    // Both settings are put back before the checks, so the call after them and any later test use
    // the usual address.
    local.WriteString(QStringLiteral("WebServices.UrlMDFe"), QString());
    platform::fiscalcom::setComponentSettings(antes);
    EXPECT_TRUE(operando);
    EXPECT_TRUE(ui->messages().isEmpty());

    // A blank key keeps the component's address.
    EXPECT_TRUE(gerenciador.ObterStatusServico(retorno));
}

TEST_F(GerenciadorTest, ReportOfAnOperatingServiceLineByLine)
{
    // The children shared by the first two cases. cUF 43 is rendered in the report as "RS - RIO
    // GRANDE DO SUL", and dhRecbto is printed as dd/MM/yyyy hh:mm:ss with its offset dropped.
    const QString comum
        = QStringLiteral("<tpAmb>2</tpAmb><verAplic>RS20240301</verAplic><cStat>107</cStat>"
                         "<xMotivo>Serviço em Operação</xMotivo><cUF>43</cUF>"
                         "<dhRecbto>2024-03-05T14:07:12-03:00</dhRecbto><tMed>1</tMed>");
    // The seven lines common to the first two cases. The send time 14:07:09 is labelled local time
    // and is not taken from the reply, whose dhRecbto is 14:07:12.
    const QString cabecalho
        = QStringLiteral("A verificação do status dos WebServices da SEFAZ retornou o seguinte:\r\n"
                         "Descrição: Serviço em Operação\r\n"
                         "Versão: 3.00\r\n"
                         "Ambiente: 2\r\n"
                         "Versão Aplic.: RS20240301\r\n"
                         "UF Resposta: RS - RIO GRANDE DO SUL\r\n"
                         "Data/Hora Envio.: 05/03/2024 14:07:09 (Hora local)\r\n");
    struct Case
    {
        const char *name;
        QByteArray reply;
        QString expected;
    } cases[] = {
        {"TenLinesWithoutReturnTime",
         statusReply(comum + QStringLiteral("<xObs>Nada</xObs>")),
         cabecalho
             + QStringLiteral("Data/Hora Rec.: 05/03/2024 14:07:12 (Hora Servidor SEFAZ)\r\n"
                              "Tempo Resposta: 1s\r\n"
                              "Observação: Nada\r\n")},
        {"ElevenLinesWithReturnTime",
         statusReply(comum
                     + QStringLiteral("<dhRetorno>2024-03-05T18:30:00-03:00</dhRetorno>"
                                      "<xObs>Retorno previsto</xObs>")),
         cabecalho
             + QStringLiteral("Data/Hora Rec.: 05/03/2024 14:07:12 (Hora Servidor SEFAZ)\r\n"
                              "Data/Hora Ret.:05/03/2024 18:30:00 (Hora Servidor SEFAZ)\r\n"
                              "Tempo Resposta: 1s\r\n"
                              "Observação: Retorno previsto\r\n")},
        {"NoReceiptTimeNoVersionUnknownState",
         statusReply(QStringLiteral("<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>113</cStat>"
                                    "<xMotivo>Em operação</xMotivo><cUF>77</cUF><tMed>3</tMed>"),
                     QString()),
         QStringLiteral("A verificação do status dos WebServices da SEFAZ retornou o seguinte:\r\n"
                        "Descrição: Em operação\r\n"
                        "Versão: \r\n"
                        "Ambiente: 2\r\n"
                        "Versão Aplic.: X\r\n"
                        "UF Resposta:  - \r\n"
                        "Data/Hora Envio.: 05/03/2024 14:07:09 (Hora local)\r\n"
                        "Data/Hora Rec.:  (Hora Servidor SEFAZ)\r\n"
                        "Tempo Resposta: 3s\r\n"
                        "Observação: \r\n")},
    };
    // In the third case the missing dhRecbto, versao and xObs leave their values blank. The
    // unknown cUF 77 yields an empty code and name around the " - ". Each tMed is printed with an
    // "s" suffix.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The queued body is the reply to the status service, so the manager parses exactly the
        // XML built above.
        server().queueReply(svc::StatusServico, c.reply);
        QString relatorio;
        EXPECT_TRUE(gerenciador.ConsultarStatusServico(relatorio));
        EXPECT_EQ(relatorio.toStdString(), c.expected.toStdString());
    }
}

// For a stopped service the report holds just the reason text, with no header, and no message box
// is shown.
TEST_F(GerenciadorTest, ServiceNotOperatingReportsTheReasonAlone)
{
    server().setStatusCode(108);
    QString relatorio;
    EXPECT_FALSE(gerenciador.ConsultarStatusServico(relatorio));
    EXPECT_EQ(relatorio, QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)"));
    EXPECT_TRUE(ui->messages().isEmpty());
}

// A component failure (HTTP 500 here) does not throw. The report becomes kSemContato and the user
// sees one box in Portuguese that does not mention HTTP.
TEST_F(GerenciadorTest, ComponentFailureIsShownAndReportedAsNoContact)
{
    server().queueFailure(authority::Failure::Http500, svc::StatusServico);
    QString relatorio;
    EXPECT_FALSE(gerenciador.ConsultarStatusServico(relatorio));
    EXPECT_EQ(relatorio, kSemContato);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_TRUE(ui->messages()[0].text.contains(QStringLiteral("não atendeu o pedido")))
        << qPrintable(ui->messages()[0].text);
    EXPECT_FALSE(ui->messages()[0].text.contains(QStringLiteral("HTTP")));
    // Window and cursor were gone before the box came up.
    ASSERT_EQ(ui->statusWindows().size(), 1);
    EXPECT_FALSE(ui->statusWindows().first()->open);
    EXPECT_FALSE(ui->waitCursor());
}

TEST_F(GerenciadorTest, CertificateHintOnlyWhenTheCertificateIsTheCause)
{
    const QString dica = QStringLiteral("\r\nVerifique se o Certificado Digital é válido.");
    TLocalConfig &local = GetLocalConfig();
    const platform::fiscalcom::ComponentSettings antes = platform::fiscalcom::componentSettings();
    // A fresh logger with a capturing appender lets the test search the log lines written during
    // the failed call. The ResetLogger further down discards it again.
    ResetLogger();
    auto appender = std::make_shared<CapturingAppender>();
    GetLogger()->GetAppenders().Add(appender);

    // Nothing listens at the address: the network is the cause, and the
    // clerk is told so in Portuguese; libcurl's own text goes to the log.
    local.WriteString(QStringLiteral("WebServices.UrlMDFe"), QStringLiteral("https://127.0.0.1:9"));
    TXmlDocument retorno;
    EXPECT_FALSE(gerenciador.ObterStatusServico(retorno));
    local.WriteString(QStringLiteral("WebServices.UrlMDFe"), QString());
    ASSERT_EQ(ui->messages().size(), 1);
    const QString recusada = ui->messages()[0].text;
    EXPECT_TRUE(recusada.contains(QStringLiteral("recusou a conexão"))) << qPrintable(recusada);
    EXPECT_TRUE(recusada.contains(QStringLiteral("entre em modo de contingência")));
    EXPECT_FALSE(recusada.contains(QStringLiteral("Certificado Digital"))) << qPrintable(recusada);
    EXPECT_FALSE(recusada.contains(QStringLiteral("Couldn't connect")));
    const QString log = appender->lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("127.0.0.1:9"))) << qPrintable(log);
    // Code 7 is libcurl's connect-failure code, which appears only in the log and not in the box.
    EXPECT_TRUE(log.contains(QStringLiteral("(código 7)"))) << qPrintable(log);

    // The certificate cannot be found in its store: now the hint fits.
    ui->clearRecord();
    platform::fiscalcom::ComponentSettings semCertificado = antes;
    // An empty store folder makes the certificate lookup fail, which is the one cause that earns
    // the hint.
    semCertificado.userStoreFolder = env().path() + QStringLiteral("/repositorio-vazio");
    QDir().mkpath(semCertificado.userStoreFolder);
    local.WriteString(QStringLiteral("Certificados.PastaUsuario"), semCertificado.userStoreFolder);
    platform::fiscalcom::setComponentSettings(semCertificado);
    EXPECT_FALSE(gerenciador.ObterStatusServico(retorno));
    // Puts the station file back on the fixture's user store before the assertions.
    local.WriteString(QStringLiteral("Certificados.PastaUsuario"), env().userStore());
    platform::fiscalcom::setComponentSettings(antes);
    ResetLogger();
    ASSERT_EQ(ui->messages().size(), 1);
    // The hint is appended at the very end of the box text.
    EXPECT_TRUE(ui->messages()[0].text.endsWith(dica)) << qPrintable(ui->messages()[0].text);
}

// A configuration error (a blank folder) propagates as EValidationError and leaves the report
// untouched. The status window is still closed and the cursor restored when the call throws.
TEST_F(GerenciadorTest, OtherFailuresReachTheCallerWithTheWindowClosed)
{
    configurar(ConfiguracaoMDFe().Pasta(QStringLiteral(" ")));
    QString relatorio = QStringLiteral("antes");
    EXPECT_THROW(gerenciador.ConsultarStatusServico(relatorio), uAppCore::EValidationError);
    EXPECT_EQ(relatorio, QStringLiteral("antes"));
    EXPECT_TRUE(ui->messages().isEmpty());
    ASSERT_EQ(ui->statusWindows().size(), 1);
    EXPECT_FALSE(ui->statusWindows().first()->open);
    EXPECT_FALSE(ui->waitCursor());
}

// One row of the contingency table: the status code the server returns, the configured mode, and
// the expected validation message.
struct ContingencyCase
{
    const char *name;
    int cStat;
    int modo;
    QString message; // empty: nothing raised
};

// Lets gtest print a parameter by its name instead of as raw bytes in failure output.
void PrintTo(const ContingencyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContingencyCheck : public GerenciadorTest,
                         public ::testing::WithParamInterface<ContingencyCase>
{
};

// With 107 or 113, modes 0 and 1 pass and any other mode raises the return-to-normal message. With
// 108 or 109, mode 0 and mode 1 each raise their own message and any other mode passes.
TEST_P(ContingencyCheck, AgreesWithTheServiceStatus)
{
    server().setStatusCode(GetParam().cStat);
    // The mode is configured after the status code and before the check, so the single
    // ValidarModoContingencia call sees both.
    configurar(ConfiguracaoMDFe().Modo(GetParam().modo));
    if (GetParam().message.isEmpty()) {
        EXPECT_NO_THROW(gerenciador.ValidarModoContingencia());
        return;
    }
    try {
        gerenciador.ValidarModoContingencia();
        FAIL() << "no exception";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

// These texts break lines with a bare \r, not \r\n like the status report.
const QString kOperandoEmContingencia = QStringLiteral(
    "ATENÇÃO! O WebService da sefaz está operando normalmente, \rmas o sistema está em modo de "
    "contingência.\rRetorne ao modo de operação normal.");
const QString kParadoModoNormal = QStringLiteral(
    "ATENÇÃO! O WebService da sefaz não está operando. \rA emissão de notas fiscais eletrônicas "
    "durante esse período deve ser feita em modo de contingência");
const QString kParadoModoUm = QStringLiteral(
    "ATENÇÃO! O WebService da sefaz não está operando. \rTente retornar ao modo de operação normal "
    "e se isso não resolver entre em modo de contingência FS-DA");

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ContingencyCheck,
    ::testing::Values(ContingencyCase{"OperatingNormal", 107, 0, {}},
                      ContingencyCase{"OperatingModeOne", 107, 1, {}},
                      ContingencyCase{"OperatingOtherMode", 113, 2, kOperandoEmContingencia},
                      ContingencyCase{"StoppedNormal", 108, 0, kParadoModoNormal},
                      ContingencyCase{"StoppedModeOne", 109, 1, kParadoModoUm},
                      ContingencyCase{"StoppedOtherMode", 108, 9, {}},
                      // Taken as a byte: 256 is mode 0.
                      ContingencyCase{"StoppedModeWrapsToZero", 108, 256, kParadoModoNormal}),
    [](const ::testing::TestParamInfo<ContingencyCase> &info) { return info.param.name; });

// EPingNaoPermitido is caught before Exception so that a refused ICMP socket is not confused with
// an unreachable host. An unresolvable name must fail with the unreachable-server message before
// any echo is attempted.
TEST_F(GerenciadorTest, ServerCheckByEcho)
{
    try {
        EXPECT_TRUE(gerenciador.VerificarServidor(QStringLiteral("127.0.0.1")));
    } catch (const EPingNaoPermitido &e) {
        // Either kind of ICMP socket does: a skip only where both are refused.
        GTEST_SKIP() << "both ICMP datagram and raw sockets refused: " << e.message().toStdString();
    }
    try {
        gerenciador.VerificarServidor(QStringLiteral("servidor.invalid"));
        FAIL() << "no exception";
    } catch (const EPingNaoPermitido &) {
        FAIL() << "an unresolvable name needs no echo";
    } catch (const Exception &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Não foi possível criar o Serviço de Autorização de Crédido porque "
                           "o servidor servidor.invalid está inacessível"));
    }
}

TEST_F(GerenciadorTest, ServerCheckWhereIcmpIsForbiddenSaysSo)
{
    // With both socket kinds disallowed, the check must throw EPingNaoPermitido rather than call
    // the host unreachable. EXPECT_THROW does not abort the test, so the line that re-allows both
    // kinds still runs.
    raw_ping::PermitirTipos(false, false);
    EXPECT_THROW(gerenciador.VerificarServidor(QStringLiteral("127.0.0.1")), EPingNaoPermitido);
    raw_ping::PermitirTipos(true, true);
}

// Repeated calls return the same shared instance. After SetGerenciadorMDFe(nullptr) the next call
// builds a new TGerenciadorMDFe, which stays installed once the test ends.
TEST(GerenciadorGlobal, OneManagerForTheProcessReplaceableInTests)
{
    const std::shared_ptr<IGerenciadorMDFe> primeiro = GerenciadorMDFe();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(GerenciadorMDFe(), primeiro);
    SetGerenciadorMDFe(nullptr);
    const std::shared_ptr<IGerenciadorMDFe> segundo = GerenciadorMDFe();
    EXPECT_NE(segundo, primeiro);
    EXPECT_TRUE(std::dynamic_pointer_cast<TGerenciadorMDFe>(segundo));
}

} // namespace
