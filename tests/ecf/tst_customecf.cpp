/*
 * Tests the behaviour that TCustomECF adds around a fiscal-printer driver, using FakeEcf as that
 * driver. FakeEcf records each driver call it receives in calls, throws on the one call named in
 * failOn, and gives fixed answers. Each test starts from SetUp's fresh printer, an emptied
 * captured log and a cleared cursor record from the scripted user interface, so every log line,
 * driver call and wait-cursor switch checked belongs to that test or table row alone. The large
 * table test checks, for each public operation, the forwarded arguments, the two debug lines and
 * the wait cursor. The remaining tests cover failure handling, receipt state, item counting,
 * report splitting and small helpers.
 */
#include "lib/ecf/uCustomEcf.h"

#include "lib/core/uAppCore.h"
#include "tests/ecf/FakeEcf.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

using namespace ecftest;

namespace {

// Builds a Currency from a double so the tables can write prices as plain numbers; the expected
// driver strings show these values as ten-thousandths with a c suffix, so Money(5.99) appears as
// 59900c and Money(0.5) as 5000c.
Currency Money(double value)
{
    return Currency::fromDouble(value);
}

// Fixture holding one FakeEcf made through TCustomECF::Create and a scripted user-interface scope
// whose wait-cursor state and history the tests read.
class CustomEcfTest : public ::testing::Test
{
protected:
    // Builds the printer before clearing the log and the cursor record, so anything construction
    // itself logs or records is dropped and each test or row starts with empty records.
    void SetUp() override
    {
        // Assigning replaces the fixture's shared pointer, so a Reset between table rows also lets
        // go of the previous row's printer.
        ecf = TCustomECF::Create<FakeEcf>();
        CapturedLog().clear();
        ui->clearRecord();
    }

    // A fresh printer, log and cursor record.
    void Reset() { SetUp(); }

    // Reached through its arrow operator for the cursor state, its recorded on/off changes and
    // clearing that record.
    testsupport::ScriptedUserInterfaceScope ui;
    // Held as the concrete FakeEcf so tests can reach the fake's calls, failOn and canned answers,
    // while table rows use it only through IECF.
    std::shared_ptr<FakeEcf> ecf;
};

// One row of the operation table, run on its own fresh printer by the loop at the end of the table
// test.
struct LoggedCase
{
    const char *name;
    // The operation as a caller would invoke it through the IECF interface, including any checks
    // on its return value.
    std::function<void(IECF &)> call;
    // Expected driver calls in order, as FakeEcf records them: the driver method name with the
    // arguments joined by commas inside parentheses.
    QStringList calls;
    // Exact debug messages in order; an empty list means the operation must log nothing at all.
    QStringList lines;
    // When true the cursor must go on and then off exactly once around the driver call; when false
    // it must not change at all.
    bool waitCursor;
};

// Turns UTF-8 literals into a QStringList so expected calls and messages with accented text
// compare correctly against QString output.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

// Every operation: the driver call it makes with the caller's arguments, its
// two debug lines and whether the wait cursor is on while the driver runs.
TEST_F(CustomEcfTest, OperationsLogAroundTheDriverCall)
{
    // Dates around the leap day: the driver receives them in ISO form, while the logs show
    // day/month/year, as the GerarEspelhoMFDData row expects.
    const QDate d1(2024, 2, 1);
    const QDate d2(2024, 2, 29);
    // One second before midnight on the leap day, so both the date and the full time must reach
    // the driver string unchanged.
    const QDateTime dh(QDate(2024, 2, 29), QTime(23, 59, 58));
    // Rows with an empty lines list are operations that log nothing, yet each must still make
    // exactly the driver calls listed.
    const std::vector<LoggedCase> cases = {
        {"AbrirPorta",
         [](IECF &e) { e.AbrirPorta(QStringLiteral("/dev/ttyS0")); },
         L({"DoAbrirPorta(/dev/ttyS0)"}),
         L({"[ECF] Abrindo porta serial /dev/ttyS0", "[ECF] Porta serial aberta com sucesso"}),
         false},
        {"FecharPorta",
         [](IECF &e) { e.FecharPorta(); },
         L({"DoFecharPorta()"}),
         L({"[ECF] Fechando porta serial", "[ECF] Porta serial fechada com sucesso"}),
         false},
        {"AbrirCupom",
         [](IECF &e) {
             // The receipt number comes back from the driver unchanged; opening a receipt logs no
             // debug lines, and only the wait cursor switches.
             EXPECT_EQ(e.AbrirCupom(std::make_shared<Consumidor>(QStringLiteral("Ana"))),
                       QStringLiteral("000042"));
         },
         L({"DoAbrirCupom(Ana)"}),
         {},
         true},
        {"VenderItem",
         [](IECF &e) {
             // Arguments reach the driver in their given order: price 5.99 appears as 59900c,
             // discount 0.5 as 5000c, and the final false is the three-decimal price flag.
             e.VenderItem(QStringLiteral("001"),
                          QStringLiteral("Arroz"),
                          0,
                          1,
                          2.5,
                          QStringLiteral("KG"),
                          Money(5.99),
                          1,
                          Money(0.5),
                          false);
         },
         L({"DoVenderItem(001,Arroz,0,1,2.5,KG,59900c,1,5000c,false)"}),
         L({"[ECF] Vendendo item", "[ECF] Item vendido com sucesso"}),
         true},
        {"VenderItemAliquotaTexto",
         [](IECF &e) {
             // Tax rate given as text instead of a number; the accented description checks that
             // UTF-8 text survives to the driver string.
             e.VenderItemAliquotaTexto(QStringLiteral("002"),
                                       QStringLiteral("Feijão"),
                                       4,
                                       QStringLiteral("S01"),
                                       1,
                                       QStringLiteral("UN"),
                                       Money(10),
                                       0,
                                       Money(0),
                                       false);
         },
         L({"DoVenderItemAliquotaTexto(002,Feijão,4,S01,1,UN,100000c,0,0c,false)"}),
         L({"[ECF] Vendendo item", "[ECF] Item vendido com sucesso"}),
         true},
        {"CancelarItem",
         [](IECF &e) { e.CancelarItem(7); },
         L({"DoCancelarItem(7)"}),
         L({"[ECF] Cancelando item 007", "[ECF] Item cancelando com sucesso"}),
         true},
        {"CancelarCupom",
         [](IECF &e) { e.CancelarCupom(); },
         L({"DoCancelarCupom()"}),
         L({"[ECF] Cancelando cupom...", "[ECF] Cupom cancelado com sucesso"}),
         true},
        {"EstornarVinculadoPosterior",
         [](IECF &e) {
             // Seven distinct letters make the expected string show that each argument keeps its
             // position.
             e.EstornarVinculadoPosterior(QStringLiteral("a"),
                                          QStringLiteral("b"),
                                          QStringLiteral("c"),
                                          QStringLiteral("d"),
                                          QStringLiteral("e"),
                                          QStringLiteral("f"),
                                          QStringLiteral("g"));
         },
         L({"DoEstornarVinculadoPosterior(a,b,c,d,e,f,g)"}),
         {},
         true},
        {"AcrescimoDescontoItem",
         [](IECF &e) { e.AcrescimoDescontoItem(5, 1, Money(2.5)); },
         L({"DoAcrescimoDescontoItem(5,1,25000c)"}),
         L({"[ECF] Aplicando desconto/acrescimo unitário",
            "[ECF] Desconto/acrescimo unitário aplicado com sucesso"}),
         true},
        {"EfetuarPagamento",
         [](IECF &e) {
             // The log shows the value in Brazilian format, 1.234,50, with a dot for thousands and
             // a comma for decimals, while the driver gets 12345000c.
             e.EfetuarPagamento(QStringLiteral("Dinheiro"), Money(1234.5), QStringLiteral("troco"));
         },
         L({"DoEfetuarPagamento(Dinheiro,12345000c,troco)"}),
         L({"[ECF] Efetuando pagamento. FP = \"Dinheiro\"; VR = 1.234,50; DA = \"troco\"",
            "[ECF] Pagamento efetuado com sucesso"}),
         true},
        {"TotalizarCupom",
         [](IECF &e) { e.TotalizarCupom(2, Money(1)); },
         L({"DoTotalizarCupom(2,10000c)"}),
         L({"[ECF] Totalizando cupom", "[ECF] Cupom totalizado com sucesso"}),
         true},
        {"FecharCupom",
         [](IECF &e) { e.FecharCupom(QStringLiteral("Volte sempre")); },
         L({"DoFecharCupom(Volte sempre)"}),
         L({"[ECF] Fechando cupom fiscal. MP = \"Volte sempre\"",
            "[ECF] Cupom fiscal fechado com sucesso"}),
         true},
        {"EstornarFormaPgto",
         [](IECF &e) {
             // Only the driver call is checked; this operation logs nothing and leaves the cursor
             // alone.
             e.EstornarFormaPgto(QStringLiteral("Dinheiro"), QStringLiteral("Cartao"), Money(3));
         },
         L({"DoEstornarFormaPgto(Dinheiro,Cartao,30000c)"}),
         {},
         false},
        {"LeituraX serial",
         [](IECF &e) { e.LeituraX(true); },
         L({"DoLeituraX(true)"}),
         L({"[ECF] Efetuando Leitura X. ViaSerial = True", "[ECF] Leitura X efetuada com sucesso"}),
         true},
        {"LeituraX impressa",
         [](IECF &e) { e.LeituraX(false); },
         L({"DoLeituraX(false)"}),
         L({"[ECF] Efetuando Leitura X. ViaSerial = False",
            "[ECF] Leitura X efetuada com sucesso"}),
         true},
        {"ReducaoZ",
         [](IECF &e) { e.ReducaoZ(); },
         L({"DoReducaoZ()"}),
         L({"[ECF] Efetuando RZ", "[ECF] RZ efetuada com sucesso"}),
         true},
        {"ReducaoZAjustandoRelogio",
         [dh](IECF &e) { e.ReducaoZAjustandoRelogio(dh); },
         L({"DoReducaoZAjustandoRelogio(2024-02-29T23:59:58)"}),
         L({"[ECF] Efetuando RZ com ajuste do relógio",
            "[ECF] RZ com ajuste do relógio efetuada com sucesso"}),
         true},
        {"LeituraMFData",
         [d1, d2](IECF &e) { e.LeituraMFData(true, false, d1, d2); },
         L({"DoLeituraMFData(true,false,2024-02-01,2024-02-29)"}),
         L({"[ECF] Carregando/Imprimindo Leitura da MF por data",
            "[ECF] Leitura da MF por data carregada/impressa com sucesso"}),
         true},
        {"LeituraMFReducao",
         [](IECF &e) {
             // Reduction range bounds are texts, so their leading zeros reach the driver
             // unchanged.
             e.LeituraMFReducao(QStringLiteral("0001"), QStringLiteral("0009"), false, true);
         },
         L({"DoLeituraMFReducao(0001,0009,false,true)"}),
         L({"[ECF] Efetuando Leitura MF Redução",
            "[ECF] Leitura MF Redução PAF-ECF efetuada com sucesso"}),
         true},
        {"Sangria",
         [](IECF &e) { e.Sangria(Money(50), QStringLiteral("malote")); },
         L({"DoSangria(500000c,malote)"}),
         L({"[ECF] Efetuando sangria. Valor = 50,00; Obs = \"malote\"",
            "[ECF] Sangria efetuada com sucesso"}),
         true},
        {"Suprimento",
         [](IECF &e) { e.Suprimento(QStringLiteral("Dinheiro"), Money(100)); },
         L({"DoSuprimento(Dinheiro,1000000c)"}),
         L({"[ECF] Efetuando suprimento. FP = \"Dinheiro\"; Valor = 100,00",
            "[ECF] Suprimento efetuado com sucesso"}),
         true},
        {"AbrirRelatorioGerencial",
         [](IECF &e) { e.AbrirRelatorioGerencial(3); },
         L({"DoAbrirRelatorioGerencial(3)"}),
         L({"[ECF] Abrindo relatório gerencial. IND = 03",
            "[ECF] Relatório gerencial aberto com sucesso"}),
         true},
        {"FecharRelatorioGerencial",
         [](IECF &e) { e.FecharRelatorioGerencial(); },
         L({"DoFecharRelatorioGerencial()"}),
         L({"[ECF] Fechando relatório gerencial", "[ECF] Relatório gerencial fechado com sucesso"}),
         true},
        {"AbrirComprovanteVinculado",
         [](IECF &e) {
             // The value 150 is passed as a plain number but logged as 150,00, and the COO text
             // keeps its leading zeros in both the log and the driver call.
             e.AbrirComprovanteVinculado(
                 QStringLiteral("Cartao"), 2, 150, QStringLiteral("000042"));
         },
         L({"DoAbrirComprovanteVinculado(Cartao,2,150,000042)"}),
         L({"[ECF] Abrindo comprovante NF vinculado. FP = \"Cartao\"; NP = 2; VR = 150,00; COO = "
            "000042",
            "[ECF] Comprovante aberto com sucesso"}),
         false},
        {"ImprimirComprovanteVinculado",
         [](IECF &e) { e.ImprimirComprovanteVinculado(QStringLiteral("100% pago %d %s")); },
         L({"DoImprimirComprovanteVinculado(100% pago %d %s)"}),
         L({"[ECF] Imprimindo comprovante não fiscal vinculado\r\n100% pago %d %s",
            "[ECF] Comprovante impresso com sucesso"}),
         false},
        {"FecharComprovanteVinculado",
         [](IECF &e) { e.FecharComprovanteVinculado(); },
         L({"DoFecharComprovanteVinculado()"}),
         L({"[ECF] Fechando comprovante NF vinculado", "[ECF] Comprovante fechado com sucesso"}),
         false},
        {"SegundaViaComprovanteVinculado",
         [](IECF &e) { e.SegundaViaComprovanteVinculado(); },
         L({"DoSegundaViaComprovanteVinculado()"}),
         L({"[ECF] Imprimindo segunda via do comprovante não fiscal vinculado..."}),
         false},
        {"AbrirRecebimento",
         [](IECF &e) {
             // Receipt-of-payment operations in this table log nothing and leave the cursor
             // unchanged; only argument order is checked.
             e.AbrirRecebimento(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
         },
         L({"DoAbrirRecebimento(1,2,3)"}),
         {},
         false},
        {"EfetuarRecebimento",
         [](IECF &e) { e.EfetuarRecebimento(2, Money(9.99)); },
         L({"DoEfetuarRecebimento(2,99900c)"}),
         {},
         false},
        {"IniciarFechamentoRecebimento",
         [](IECF &e) { e.IniciarFechamentoRecebimento(3, Money(10)); },
         L({"DoIniciarFechamentoRecebimento(3,100000c)"}),
         L({"[ECF] Inicializando o fechamento do recebimento",
            "[ECF] Fechamento do recebimento concluido com sucesso"}),
         true},
        {"EfetuarPagamentoRecebimento",
         [](IECF &e) {
             // Four arguments reach the driver in order, with no log line and no cursor change.
             e.EfetuarPagamentoRecebimento(
                 QStringLiteral("Dinheiro"), Money(1), QStringLiteral("c"), QStringLiteral("m"));
         },
         L({"DoEfetuarPagamentoRecebimento(Dinheiro,10000c,c,m)"}),
         {},
         false},
        {"FecharRecebimento",
         [](IECF &e) { e.FecharRecebimento(QStringLiteral("obrigado")); },
         L({"DoFecharRecebimento(obrigado)"}),
         {},
         false},
        {"CancelarRecebimento",
         [](IECF &e) {
             // The three texts pass through as given; the ClosingTheDocumentLeftOpen test shows
             // this call also being made with three empty texts.
             e.CancelarRecebimento(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
         },
         L({"DoCancelarRecebimento(1,2,3)"}),
         {},
         false},
        {"ObterDataSBUsuario",
         [](IECF &e) { e.ObterDataSBUsuario(); },
         L({"DoObterDataSBUsuario()"}),
         L({"[ECF] Obtendo a data da mudança do software básico pelo usuário",
            "[ECF] Data da mudança do software básico pelo usuário obtida com sucesso."}),
         false},
        {"ObterDataSB",
         [](IECF &e) { e.ObterDataSB(); },
         L({"DoObterDataSB()"}),
         L({"[ECF] Obtendo a data do software básico",
            "[ECF] Data do software básico obtida com sucesso."}),
         false},
        {"ObterMFAdicional",
         [](IECF &e) { e.ObterMFAdicional(); },
         L({"DoObterMFAdicional()"}),
         L({"[ECF] Obtendo a MF Adicional", "[ECF] MF Adicional obtido com sucesso."}),
         false},
        {"ObterMarca",
         [](IECF &e) { e.ObterMarca(); },
         L({"DoObterMarca()"}),
         L({"Obtendo a marca do Ecf", "Marca do Ecf obtido com sucesso."}),
         false},
        {"ObterModelo",
         [](IECF &e) { e.ObterModelo(); },
         L({"DoObterModelo()"}),
         L({"Obtendo a modelo do Ecf", "Modelo do Ecf obtido com sucesso."}),
         false},
        {"ObterTipo",
         [](IECF &e) { e.ObterTipo(); },
         L({"DoObterTipo()"}),
         L({"[ECF] Obtendo o tipo do Ecf", "[ECF] Tipo do Ecf obtido com sucesso."}),
         false},
        {"ObterNumeroCOO",
         [](IECF &e) { e.ObterNumeroCOO(); },
         L({"DoObterNumeroCOO()"}),
         L({"[ECF] Obtendo o número do COO", "[ECF] Número do COO obtido com sucesso: \"texto\""}),
         false},
        {"ObterNumeroSerieECF",
         [](IECF &e) { e.ObterNumeroSerieECF(); },
         L({"DoObterNumeroSerieECF()"}),
         L({"[ECF] Obtendo número de série ECF",
            "[ECF] Número de série ECF obtido com sucesso: \"texto\""}),
         false},
        {"ObterNumeroSerieMFD",
         [](IECF &e) { e.ObterNumeroSerieMFD(); },
         L({"DoObterNumeroSerieMFD()"}),
         L({"[ECF] Obtendo número de série MFD",
            "[ECF] Número de série MFD obtido com sucesso: \"texto\""}),
         false},
        {"ObterNumeroECF",
         [](IECF &e) { e.ObterNumeroECF(); },
         L({"DoObterNumeroECF()"}),
         L({"[ECF] Obtendo número da ECF", "[ECF] Número da ECF obtido com sucesso: \"texto\""}),
         false},
        {"ObterNumeroLoja",
         [](IECF &e) { e.ObterNumeroLoja(); },
         L({"DoObterNumeroLoja()"}),
         L({"[ECF] Obtendo número da loja", "[ECF] Número da loja obtido com sucesso: \"texto\""}),
         false},
        {"ObterVersaoFirmware",
         [](IECF &e) { e.ObterVersaoFirmware(); },
         L({"DoObterVersaoFirmware()"}),
         L({"[ECF] Obtendo número da versão do Firmware",
            "[ECF] Número da versão do Firmware obtido com sucesso: \"texto\""}),
         false},
        {"ObterNumeroUsuario",
         [](IECF &e) { e.ObterNumeroUsuario(); },
         L({"DoObterNumeroUsuario()"}),
         L({"[ECF] Obtendo número do usuário",
            "[ECF] Número da usuário obtido com sucesso: \"texto\""}),
         false},
        {"ObterCodigoNacional",
         [](IECF &e) { e.ObterCodigoNacional(); },
         L({"DoObterCodigoNacional()"}),
         {},
         false},
        {"ObterCCF",
         [](IECF &e) { e.ObterCCF(); },
         L({"DoObterCCF()"}),
         L({"[ECF] Obtendo o número do CCF", "[ECF] Número do CCF obtido com sucesso: \"000123\""}),
         false},
        {"ObterCDC",
         [](IECF &e) { e.ObterCDC(); },
         L({"DoObterCDC()"}),
         L({"[ECF] Obtendo o número do CDC", "[ECF] Número do CDC obtido com sucesso: \"000123\""}),
         false},
        {"ObterCRG",
         [](IECF &e) { e.ObterCRG(); },
         L({"DoObterCRG()"}),
         L({"[ECF] Obtendo o número do CRG", "[ECF] Número do CRG obtido com sucesso: \"000123\""}),
         false},
        {"ObterCNF",
         [](IECF &e) { e.ObterCNF(); },
         L({"DoObterCNF()"}),
         L({"[ECF] Obtendo o número do CNF", "[ECF] Número do CNF obtido com sucesso: \"000123\""}),
         false},
        {"ObterCRZ",
         [](IECF &e) { e.ObterCRZ(); },
         L({"DoObterCRZ()"}),
         L({"[ECF] Obtendo o número do CRZ", "[ECF] Número do CRZ obtido com sucesso: \"texto\""}),
         false},
        {"ObterCRO",
         [](IECF &e) { e.ObterCRO(); },
         L({"DoObterCRO()"}),
         L({"[ECF] Obtendo o número do CRO", "[ECF] Número do CRO obtido com sucesso: \"texto\""}),
         false},
        {"ObterGT",
         [](IECF &e) { EXPECT_EQ(e.ObterGT(), Money(1234.5)); },
         L({"DoObterGT()"}),
         L({"[ECF] Obtendo GT", "[ECF] GT obtido com sucesso: \"1.234,50\""}),
         false},
        {"VerificarRZPendente",
         [](IECF &e) { EXPECT_TRUE(e.VerificarRZPendente()); },
         L({"DoVerificarRZPendente()"}),
         L({"[ECF] Verificando RZ pendente",
            "[ECF] Verificação RZ pendente efetuada com sucesso. Pendente = True"}),
         false},
        {"ObterDataHora",
         [](IECF &e) { e.ObterDataHora(); },
         L({"DoObterDataHora()"}),
         L({"[ECF] Obtendo Data/Hora do ECF",
            "[ECF] Data/Hora do ECF obtido com sucesso: \"05/03/2024 14:07:09\""}),
         false},
        {"ObterDataMovimento",
         [](IECF &e) { EXPECT_EQ(e.ObterDataMovimento(), QDate(2024, 3, 5)); },
         L({"DoObterDataMovimento()"}),
         L({"[ECF] Obtendo Data/Hora do ECF",
            "[ECF] Data/Hora do ECF obtido com sucesso: \"05/03/2024\""}),
         false},
        {"VerificarLigada",
         [](IECF &e) { EXPECT_TRUE(e.VerificarLigada()); },
         L({"DoVerificarLigada()"}),
         L({"[ECF] Verificando se ECF está ligada",
            "[ECF] Verificação se ECF está ligada realizada com sucesso. Ligada = True"}),
         false},
        {"ObterStatus",
         [](IECF &e) { e.ObterStatus(); },
         L({"DoObterStatus()"}),
         L({"[ECF] Obtendo status ECF", "[ECF] Status ECF obtido com sucesso"}),
         false},
        {"ObterFlagsFiscais",
         [](IECF &e) { e.ObterFlagsFiscais(); },
         L({"DoObterFlagsFiscais()"}),
         L({"[ECF] Obtendo flags fiscais", "[ECF] Flags fiscais obtidos com sucesso"}),
         false},
        {"ObterDadosUltimaRZ",
         [](IECF &e) { EXPECT_NE(e.ObterDadosUltimaRZ(), nullptr); },
         L({"DoObterDadosUltimaRZ()"}),
         {},
         false},
        {"ObterDataHoraUltimaRZ",
         [](IECF &e) { e.ObterDataHoraUltimaRZ(); },
         L({"DoObterDataHoraUltimaRZ()"}),
         {},
         false},
        {"ObterVendaBruta",
         [](IECF &e) { e.ObterVendaBruta(); },
         L({"DoObterVendaBruta()"}),
         {},
         false},
        {"ObterTotalSangrias",
         [](IECF &e) { e.ObterTotalSangrias(); },
         L({"DoObterTotalSangrias()"}),
         {},
         false},
        {"ObterTotalSuprimentos",
         [](IECF &e) { e.ObterTotalSuprimentos(); },
         L({"DoObterTotalSuprimentos()"}),
         {},
         false},
        {"ObterSubtotal", [](IECF &e) { e.ObterSubtotal(); }, L({"DoObterSubtotal()"}), {}, false},
        {"BaixarSB",
         [](IECF &e) { e.BaixarSB(QStringLiteral("sb.bin")); },
         L({"DoBaixarSB(sb.bin)"}),
         {},
         false},
        {"ObterVersaoSB", [](IECF &e) { e.ObterVersaoSB(); }, L({"DoObterVersaoSB()"}), {}, false},
        {"ObterMeiosPgto",
         [](IECF &e) { EXPECT_NE(e.ObterMeiosPgto(), nullptr); },
         L({"DoObterMeiosPgto()"}),
         {},
         false},
        {"ObterFaixaCOO",
         [](IECF &e) {
             // ObterFaixaCOO fills two output strings rather than returning a value; joined with a
             // dash, the fake's range reads 000001-000009.
             QString inicial, final;
             e.ObterFaixaCOO(inicial, final);
             EXPECT_EQ(inicial + u'-' + final, QStringLiteral("000001-000009"));
         },
         L({"DoObterFaixaCOO()"}),
         {},
         false},
        {"ObterAliquotas",
         [](IECF &e) {
             // The rates come back as a TDoubleArray compared element by element, so both their
             // values and their order matter.
             EXPECT_EQ(e.ObterAliquotas(), (TDoubleArray{18.0, 7.0}));
         },
         L({"DoObterAliquotas()"}),
         {},
         false},
        {"ObterTipoDocumento",
         [](IECF &e) { e.ObterTipoDocumento(); },
         L({"DoObterTipoDocumento()"}),
         {},
         false},
        {"DocumentoCancelavel",
         [](IECF &e) { e.DocumentoCancelavel(); },
         L({"DoDocumentoCancelavel()"}),
         {},
         false},
        {"AbrirGaveta",
         [](IECF &e) { e.AbrirGaveta(); },
         L({"DoAbrirGaveta()"}),
         L({"[ECF] Abrindo gaveta", "[ECF] Gaveta aberta com sucesso"}),
         false},
        {"VerificarGaveta",
         [](IECF &e) { e.VerificarGaveta(); },
         L({"DoVerificarGaveta()"}),
         L({"[ECF] Abrindo gaveta", "[ECF] Gaveta aberta com sucesso"}),
         false},
        {"SuportaGuilhotina",
         [](IECF &e) { EXPECT_TRUE(e.SuportaGuilhotina()); },
         L({"DoSuportaGuilhotina()"}),
         {},
         false},
        {"AcionarGuilhotina",
         [](IECF &e) { e.AcionarGuilhotina(); },
         L({"DoSuportaGuilhotina()", "DoAcionarGuilhotina()"}),
         L({"[ECF] Acionando guilhotina...", "[ECF] Guilhotina acionada com sucesso"}),
         false},
        {"ProgramarFormasPgto",
         [](IECF &e) {
             // Each payment form carries a flag; in the expected driver string false shows as a
             // trailing dash, true as an asterisk, and forms are joined by a bar.
             e.ProgramarFormasPgto(
                 {{QStringLiteral("Dinheiro"), false}, {QStringLiteral("Cartao"), true}});
         },
         L({"DoProgramarFormasPgto(Dinheiro-|Cartao*)"}),
         L({"[ECF] Programando formas de pgto", "[ECF] Formas de pgto programadas com sucesso"}),
         true},
        {"ProgramarLinhasEntreCupons",
         [](IECF &e) { e.ProgramarLinhasEntreCupons(8); },
         L({"DoProgramarLinhasEntreCupons(8)"}),
         {},
         false},
        {"AberturaDoDia",
         [](IECF &e) { e.AberturaDoDia(Money(20), QStringLiteral("Dinheiro")); },
         L({"DoAberturaDoDia(200000c,Dinheiro)"}),
         {},
         true},
        {"EntrarModoTEF",
         [](IECF &e) { e.EntrarModoTEF(); },
         L({"IniciarModoTEF()"}),
         L({"[ECF] Entrando no modo TEF...", "[ECF] Entrada no modo TEF efetuada com sucesso"}),
         false},
        {"SairModoTEF",
         [](IECF &e) { e.SairModoTEF(); },
         L({"FinalizarModoTEF()"}),
         L({"[ECF] Saindo do modo TEF...", "[ECF] Saída do modo TEF efetuada com sucesso"}),
         false},
        {"GerarEspelhoMFDData",
         [d1, d2](IECF &e) {
             // The log shows the two dates as 01/02/2024 and 29/02/2024, while the driver call
             // receives the same dates in ISO form.
             QString arquivo = QStringLiteral("espelho.txt");
             e.GerarEspelhoMFDData(arquivo, d1, d2, QStringLiteral("USR"));
         },
         L({"DoGerarEspelhoMFDData(espelho.txt,2024-02-01,2024-02-29,USR)"}),
         L({"[ECF] Gerando espelho MFD por Data. ARQ=espelho.txt; COO_INI=01/02/2024; "
            "COO_FIN=29/02/2024; USU=USR",
            "[ECF] Espelho MFD gerado com sucesso"}),
         true},
        {"GerarEspelhoMFDCOO",
         [](IECF &e) {
             // Here the range is given as COO texts, so they reach both the log and the driver
             // exactly as written.
             QString arquivo = QStringLiteral("espelho.txt");
             e.GerarEspelhoMFDCOO(
                 arquivo, QStringLiteral("000010"), QStringLiteral("000020"), QStringLiteral("U"));
         },
         L({"DoGerarEspelhoMFDCOO(espelho.txt,000010,000020,U)"}),
         L({"[ECF] Gerando espelho MFD por COO. ARQ=espelho.txt; COO_INI=000010; "
            "COO_FIN=000020; USU=U",
            "[ECF] Espelho MFD gerado com sucesso"}),
         true},
        {"GerarArquivoMFDData",
         [d1, d2](IECF &e) {
             // The two numbers between the user and the dates pass to the driver untouched; only
             // the two generic log lines are expected.
             QString arquivo = QStringLiteral("mfd.txt");
             e.GerarArquivoMFDData(arquivo, QStringLiteral("U"), 1, 2, d1, d2);
         },
         L({"DoGerarArquivoMFDData(mfd.txt,U,1,2,2024-02-01,2024-02-29)"}),
         L({"[ECF] Gerando arquivo MFD por data", "[ECF] Arquivo MFD gerado com sucesso"}),
         true},
        {"GerarArquivoMFDCOO",
         [](IECF &e) {
             // The COO bounds are texts and the number before them is passed as is; the log lines
             // carry none of the arguments.
             QString arquivo = QStringLiteral("mfd.txt");
             e.GerarArquivoMFDCOO(
                 arquivo, QStringLiteral("U"), 3, QStringLiteral("1"), QStringLiteral("2"));
         },
         L({"DoGerarArquivoMFDCOO(mfd.txt,U,3,1,2)"}),
         L({"[ECF] Gerando arquivo MFD por COO", "[ECF] Arquivo MFD gerado com sucesso"}),
         true},
        {"BaixarMF",
         [](IECF &e) { e.BaixarMF(QStringLiteral("mf.bin")); },
         L({"DoBaixarMF(mf.bin)"}),
         {},
         false},
        {"ObterArquivoRetorno",
         [](IECF &e) {
             // The fake writes a return file name only for index 1, so index 5 must leave the
             // caller's string as it was. Both recorded driver calls show the value held before
             // the call, antes, because the recording happens before the string is filled.
             QString arquivo = QStringLiteral("antes");
             e.ObterArquivoRetorno(5, arquivo);
             EXPECT_EQ(arquivo, QStringLiteral("antes"));
             e.ObterArquivoRetorno(1, arquivo);
             EXPECT_EQ(arquivo, QStringLiteral("retorno.txt"));
         },
         L({"DoObterArquivoRetorno(5,antes)", "DoObterArquivoRetorno(1,antes)"}),
         {},
         false},
        {"ConfigurarPorta",
         [](IECF &e) { e.ConfigurarPorta(QStringLiteral("COM2"), QStringLiteral("9600")); },
         L({"DoConfigurarPorta(COM2,9600)"}),
         {},
         false},
    };

    // Each row gets a fresh printer through Reset, so the calls, log and cursor history checked
    // below come only from that row.
    for (const LoggedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // One sample per driver call made during the row; AcionarGuilhotina, for example, makes
        // two.
        QList<bool> cursorDuringCall;
        // The fake runs onCall as each driver call happens, so sampling here shows the cursor
        // during the driver call rather than before or after it.
        ecf->onCall = [&](const QString &) {
            cursorDuringCall << ui->waitCursor();
        };

        // Called through the IECF reference, so the row exercises the public entry point that
        // callers use.
        c.call(*ecf);

        EXPECT_EQ(ecf->calls, c.calls);
        EXPECT_EQ(CapturedMessages(), c.lines);
        // Every captured line must be at Debug level; the streamed message names the offending
        // line if one is not.
        for (const LogLine &line : CapturedLog())
            EXPECT_EQ(line.level, LogLevel::Debug) << line.message.toStdString();
        // With a wait cursor, the record must be exactly on then off, and the first sample taken
        // inside the driver must show it on. value(0) gives false on an empty list, so a row whose
        // driver call never ran also fails here.
        if (c.waitCursor) {
            EXPECT_EQ(ui->waitCursorChanges(), (QList<bool>{true, false}));
            EXPECT_TRUE(cursorDuringCall.value(0));
        } else {
            EXPECT_TRUE(ui->waitCursorChanges().isEmpty());
        }
    }
}

// When the driver throws, only the operation's first log line remains, the success line never
// appears, the error reaches the caller with its code kept, and the wait cursor ends off even for
// operations that turn it on.
TEST_F(CustomEcfTest, FailingDriverOperationEndsWithoutSuccessLineAndWithDefaultCursor)
{
    // operacao names the driver call to fail, in the same name form the fake records.
    struct Case
    {
        const char *operacao;
        std::function<void(IECF &)> call;
        QStringList lines;
    } cases[] = {
        {"DoAbrirPorta",
         [](IECF &e) { e.AbrirPorta(QStringLiteral("x")); },
         L({"[ECF] Abrindo porta serial x"})},
        {"DoReducaoZ", [](IECF &e) { e.ReducaoZ(); }, L({"[ECF] Efetuando RZ"})},
        {"DoObterNumeroCOO",
         [](IECF &e) { e.ObterNumeroCOO(); },
         L({"[ECF] Obtendo o número do COO"})},
        {"DoImprimirRelatorioGerencial",
         [](IECF &e) { e.ImprimirRelatorioGerencial(QStringLiteral("a\nb")); },
         L({"[ECF] Imprimindo relatório gerencial\r\na\nb"})},
    };
    // Each case fails a different driver call on a fresh printer, covering an operation with a
    // cursor, one without, a query and a multi-line report.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operacao);
        Reset();
        // failOn makes the fake throw EECFError when the named driver call runs; the code checked
        // below is the one the fake raises.
        ecf->failOn = QString::fromUtf8(c.operacao);
        // Reaching ADD_FAILURE means the operation swallowed the driver's exception instead of
        // passing it on.
        try {
            c.call(*ecf);
            ADD_FAILURE() << "the driver's error did not reach the caller";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.Codigo(), 7);
        }
        EXPECT_EQ(CapturedMessages(), c.lines);
        // ReducaoZ turns the cursor on before calling the driver, so this check shows the cursor
        // is restored even when the driver throws.
        EXPECT_FALSE(ui->waitCursor());
    }
}

// Defaults right after Create: warnings shown, no items, interactive modes off, not in TEF mode,
// no consumer and no event handler.
TEST_F(CustomEcfTest, StateAfterConstruction)
{
    EXPECT_TRUE(ecf->GetExibirAvisos());
    EXPECT_EQ(ecf->GetQtdeItens(), 0);
    EXPECT_FALSE(ecf->GetInterativo());
    EXPECT_FALSE(ecf->GetProgramacaoInterativa());
    EXPECT_FALSE(ecf->GetEmModoTEF());
    EXPECT_FALSE(ecf->GetConsumidorIdentificado());
    // GetEvento returns a callable; an empty one converts to false.
    EXPECT_FALSE(static_cast<bool>(ecf->GetEvento()));
    // Brand id and names come from the concrete driver class, not from TCustomECF itself.
    EXPECT_EQ(ecf->GetMarcaId(), 99);
    EXPECT_EQ(ecf->GetNomeMarca(), QStringLiteral("Fake"));
    EXPECT_EQ(ecf->GetNomeFabricante(), QStringLiteral("Fabricante Fake"));

    // A second class built through the same Create reports its own brand values, showing these
    // values belong to each class and are not shared defaults.
    auto outra = TCustomECF::Create<OtherFakeEcf>();
    EXPECT_EQ(outra->GetMarcaId(), 4);
    EXPECT_EQ(outra->GetNomeMarca(), QStringLiteral("Outra"));
}

// Setters store the flags and the confirmation helpers follow them; of everything here, only the
// TEF switch reaches the driver.
TEST_F(CustomEcfTest, FlagsAreKeptAndReachTheDriverNames)
{
    ecf->SetInterativo(true);
    EXPECT_TRUE(ecf->GetInterativo());
    // confirmarNovaTentativa follows the interactive flag, while confirmarProgramacao is still
    // false with only that flag on.
    EXPECT_TRUE(ecf->confirmarNovaTentativa());
    EXPECT_FALSE(ecf->confirmarProgramacao());

    // With the programming flag now on as well, confirmarProgramacao turns true.
    ecf->SetProgramacaoInterativa(true);
    EXPECT_TRUE(ecf->GetProgramacaoInterativa());
    EXPECT_TRUE(ecf->confirmarProgramacao());

    ecf->SetExibirAvisos(false);
    EXPECT_FALSE(ecf->GetExibirAvisos());

    int fired = 0;
    // The stored handler is returned as given, so calling it once runs the test's counter once.
    ecf->SetEvento([&] { ++fired; });
    ecf->GetEvento()();
    EXPECT_EQ(fired, 1);

    // Entering and leaving TEF mode flips GetEmModoTEF and makes the IniciarModoTEF and
    // FinalizarModoTEF driver calls, which have no Do prefix.
    ecf->EntrarModoTEF();
    EXPECT_TRUE(ecf->GetEmModoTEF());
    ecf->SairModoTEF();
    EXPECT_FALSE(ecf->GetEmModoTEF());

    // Nothing of the above talks to the printer but the TEF switch.
    EXPECT_EQ(ecf->calls, L({"IniciarModoTEF()", "FinalizarModoTEF()"}));
}

// AbrirCupom sets GetConsumidorIdentificado from the consumer's name. Blank, empty or a null
// consumer give false; any name with non-space text gives true, even with spaces around it, and
// the generic CONSUMIDOR label counts as a name too.
TEST_F(CustomEcfTest, ConsumerIdentifiedByNonBlankName)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<IDadosConsumidor> consumidor;
        bool identificado;
    } cases[] = {
        {"blank", std::make_shared<Consumidor>(QStringLiteral("   ")), false},
        {"empty", std::make_shared<Consumidor>(QString()), false},
        {"none", nullptr, false},
        {"named", std::make_shared<Consumidor>(QStringLiteral(" Ana ")), true},
        {"generic", std::make_shared<Consumidor>(QStringLiteral("CONSUMIDOR")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // A null consumer pointer is accepted without an exception and leaves the receipt without
        // an identified consumer.
        ecf->AbrirCupom(c.consumidor);
        EXPECT_EQ(ecf->GetConsumidorIdentificado(), c.identificado);
    }
}

// Follows the warnings flag, item count and consumer flag through one receipt that is closed and
// one that is cancelled, for both starting values of the warnings flag.
TEST_F(CustomEcfTest, ReceiptStateThroughCloseAndCancel)
{
    const auto ana = std::make_shared<Consumidor>(QStringLiteral("Ana"));
    // Sells one plain item; only its effect on the item count matters here.
    auto vender = [this] {
        ecf->VenderItem(QStringLiteral("1"),
                        QStringLiteral("x"),
                        0,
                        0,
                        1,
                        QStringLiteral("UN"),
                        Money(1),
                        0,
                        Money(0),
                        false);
    };

    // Both starting values are needed to tell restoring the old flag from forcing it on: closing
    // restores the old value, cancelling forces it on.
    for (bool avisosAntes : {true, false}) {
        SCOPED_TRACE(avisosAntes ? "warnings on before" : "warnings off before");

        // Closing restores the warnings flag and forgets the consumer.
        Reset();
        ecf->SetExibirAvisos(avisosAntes);
        ecf->AbrirCupom(ana);
        // Opening a receipt turns warnings off and starts the item count at zero, whatever the
        // flag was before.
        EXPECT_FALSE(ecf->GetExibirAvisos());
        EXPECT_EQ(ecf->GetQtdeItens(), 0);
        vender();
        vender();
        EXPECT_EQ(ecf->GetQtdeItens(), 2);
        // FecharCupom puts back the warnings value from before AbrirCupom, resets the count to 0
        // and clears the consumer flag.
        ecf->FecharCupom(QString());
        EXPECT_EQ(ecf->GetExibirAvisos(), avisosAntes);
        EXPECT_EQ(ecf->GetQtdeItens(), 0);
        EXPECT_FALSE(ecf->GetConsumidorIdentificado());

        // Cancelling turns the warnings on whatever they were, and keeps the consumer.
        Reset();
        ecf->SetExibirAvisos(avisosAntes);
        ecf->AbrirCupom(ana);
        vender();
        ecf->CancelarCupom();
        EXPECT_TRUE(ecf->GetExibirAvisos());
        // The count drops to 0 after cancelling, even though one item was sold.
        EXPECT_EQ(ecf->GetQtdeItens(), 0);
        EXPECT_TRUE(ecf->GetConsumidorIdentificado());
    }
}

// A driver exception must leave the receipt state untouched: the item count, the warnings flag,
// the consumer flag and the cursor.
TEST_F(CustomEcfTest, FailedDriverCallsLeaveTheReceiptAsItWas)
{
    ecf->AbrirCupom(std::make_shared<Consumidor>(QStringLiteral("Ana")));
    ecf->VenderItem(QStringLiteral("1"),
                    QStringLiteral("x"),
                    0,
                    0,
                    1,
                    QStringLiteral("UN"),
                    Money(1),
                    0,
                    Money(0),
                    false);
    // Drops the cursor record left by the successful opening and sale, so only the failing calls'
    // effects remain.
    ui->clearRecord();

    ecf->failOn = QStringLiteral("DoVenderItem");
    EXPECT_THROW(ecf->VenderItem(QStringLiteral("2"),
                                 QStringLiteral("y"),
                                 0,
                                 0,
                                 1,
                                 QStringLiteral("UN"),
                                 Money(1),
                                 0,
                                 Money(0),
                                 false),
                 EECFError);
    // The failed sale is not counted; the count stays at the one item sold before.
    EXPECT_EQ(ecf->GetQtdeItens(), 1);

    ecf->failOn = QStringLiteral("DoFecharCupom");
    EXPECT_THROW(ecf->FecharCupom(QStringLiteral("m")), EECFError);
    // A failed close keeps warnings off as AbrirCupom left them and keeps the item and the
    // consumer, while the wait cursor still ends off.
    EXPECT_FALSE(ecf->GetExibirAvisos());
    EXPECT_EQ(ecf->GetQtdeItens(), 1);
    EXPECT_TRUE(ecf->GetConsumidorIdentificado());
    EXPECT_FALSE(ui->waitCursor());

    ecf->failOn = QStringLiteral("DoCancelarCupom");
    // A failed cancel neither forces warnings on nor resets the count, unlike a successful one.
    EXPECT_THROW(ecf->CancelarCupom(), EECFError);
    EXPECT_FALSE(ecf->GetExibirAvisos());
    EXPECT_EQ(ecf->GetQtdeItens(), 1);
}

// The last argument of both sale calls must reach the driver as its final field. This is checked
// for true and false with a price that has three decimals.
TEST_F(CustomEcfTest, ThreeDecimalPriceFlagReachesTheDriver)
{
    for (bool tresCasas : {true, false}) {
        SCOPED_TRACE(tresCasas);
        Reset();
        ecf->VenderItem(QStringLiteral("1"),
                        QStringLiteral("x"),
                        0,
                        0,
                        1,
                        QStringLiteral("UN"),
                        Money(1.234),
                        0,
                        Money(0),
                        tresCasas);
        ecf->VenderItemAliquotaTexto(QStringLiteral("1"),
                                     QStringLiteral("x"),
                                     0,
                                     QStringLiteral("T01"),
                                     1,
                                     QStringLiteral("UN"),
                                     Money(1.234),
                                     0,
                                     Money(0),
                                     tresCasas);
        const QString flag = tresCasas ? QStringLiteral("true") : QStringLiteral("false");
        // ASSERT ends this round before the indexing below if either sale was not forwarded.
        ASSERT_EQ(ecf->calls.size(), 2);
        // Only the end of each call string is compared, so how the price is formatted does not
        // affect this test.
        EXPECT_TRUE(ecf->calls[0].endsWith(u',' + flag + u')')) << ecf->calls[0].toStdString();
        EXPECT_TRUE(ecf->calls[1].endsWith(u',' + flag + u')')) << ecf->calls[1].toStdString();
    }
}

// CancelarUltimoItem picks the highest item number that was sold and not yet cancelled.
// GetQtdeItens keeps counting items sold, not items still standing.
TEST_F(CustomEcfTest, CancellingTheLastItemNamesTheLastItemStillStanding)
{
    // An empty consumer name is enough to open the receipt here.
    ecf->AbrirCupom(std::make_shared<Consumidor>(QString()));
    for (int i = 0; i < 3; ++i)
        ecf->VenderItem(QStringLiteral("1"),
                        QStringLiteral("x"),
                        0,
                        0,
                        1,
                        QStringLiteral("UN"),
                        Money(1),
                        0,
                        Money(0),
                        false);
    // Clears the sale records so only the cancel calls and their lines are compared.
    ecf->calls.clear();
    CapturedLog().clear();

    ecf->CancelarUltimoItem();
    // Cancelling does not lower the count; it stays at the 3 items sold.
    EXPECT_EQ(ecf->GetQtdeItens(), 3);
    ecf->CancelarUltimoItem();
    // Item 3 goes first, then 2, because 3 is already cancelled; the log pads the number to three
    // digits.
    EXPECT_EQ(ecf->calls, L({"DoCancelarItem(3)", "DoCancelarItem(2)"}));
    EXPECT_EQ(CapturedMessages(),
              L({"[ECF] Cancelando o ultimo item: 003",
                 "[ECF] Item cancelando com sucesso",
                 "[ECF] Cancelando o ultimo item: 002",
                 "[ECF] Item cancelando com sucesso"}));

    // An item cancelled by number is skipped too; a failed cancel is not counted.
    ecf->VenderItem(QStringLiteral("1"),
                    QStringLiteral("x"),
                    0,
                    0,
                    1,
                    QStringLiteral("UN"),
                    Money(1),
                    0,
                    Money(0),
                    false);
    ecf->calls.clear();
    // Item 4, just sold, is cancelled by number, so the next last-item cancel must skip it. With 3
    // and 2 already gone, that cancel targets item 1.
    ecf->CancelarItem(4);
    ecf->failOn = QStringLiteral("DoCancelarItem");
    // This attempt at item 1 fails, so item 1 is not marked cancelled and the retry below targets
    // it again.
    EXPECT_THROW(ecf->CancelarUltimoItem(), EECFError);
    ecf->failOn.clear();
    ecf->CancelarUltimoItem();
    // The failed call is still in the record, which is why item 1 is listed twice.
    EXPECT_EQ(ecf->calls, L({"DoCancelarItem(4)", "DoCancelarItem(1)", "DoCancelarItem(1)"}));

    // Nothing left to cancel: refused before anything is logged or sent.
    ecf->calls.clear();
    CapturedLog().clear();
    // With every item cancelled, the operation throws EOperacaoInvalida before any log line or
    // driver call.
    EXPECT_THROW(ecf->CancelarUltimoItem(), uAppCore::EOperacaoInvalida);
    EXPECT_TRUE(ecf->calls.isEmpty());
    EXPECT_TRUE(CapturedLog().isEmpty());

    // A new receipt starts counting afresh.
    ecf->AbrirCupom(nullptr);
    ecf->VenderItem(QStringLiteral("1"),
                    QStringLiteral("x"),
                    0,
                    0,
                    1,
                    QStringLiteral("UN"),
                    Money(1),
                    0,
                    Money(0),
                    false);
    ecf->calls.clear();
    ecf->CancelarUltimoItem();
    EXPECT_EQ(ecf->calls, L({"DoCancelarItem(1)"}));
}

// A negative report index is rejected with EArgumentoInvalido before any log line, driver call or
// cursor change.
TEST_F(CustomEcfTest, NegativeManagementReportIndexIsRefusedBeforeAnything)
{
    try {
        ecf->AbrirRelatorioGerencial(-1);
        ADD_FAILURE() << "negative index accepted";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        // The message quotes the rejected value.
        EXPECT_EQ(e.message(), QStringLiteral("Índice do Rel. Gerencial inválido (-1)"));
    }
    EXPECT_TRUE(ecf->calls.isEmpty());
    EXPECT_TRUE(CapturedLog().isEmpty());
    EXPECT_TRUE(ui->waitCursorChanges().isEmpty());

    // Zero is accepted, and the log pads it to two digits.
    ecf->AbrirRelatorioGerencial(0);
    EXPECT_EQ(CapturedMessages().value(0),
              QStringLiteral("[ECF] Abrindo relatório gerencial. IND = 00"));
}

// ImprimirRelatorioGerencial splits its text into lines on CR, LF or CRLF and ends every line with
// CRLF. It sends the lines to the driver in blocks of at most five; empty text makes no driver
// call but still logs both lines.
TEST_F(CustomEcfTest, ManagementReportGoesOutInBlocksOfFiveLines)
{
    // Builds the lines linha 1 to linha N joined by the given break, with no break after the last
    // line.
    auto numbered = [](int count, const QString &lineBreak) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QStringLiteral("linha %1").arg(i);
        return lines.join(lineBreak);
    };
    // Builds the expected driver calls: one per inclusive range, with every line ending in CRLF,
    // the last line of each block included.
    auto blocks = [](std::initializer_list<std::pair<int, int>> ranges) {
        QStringList calls;
        for (auto [first, last] : ranges) {
            QString block;
            for (int i = first; i <= last; ++i)
                block += QStringLiteral("linha %1\r\n").arg(i);
            calls << QStringLiteral("DoImprimirRelatorioGerencial(") + block + u')';
        }
        return calls;
    };
    struct Case
    {
        const char *name;
        QString texto;
        QStringList calls;
    } cases[] = {
        {"empty", QString(), {}},
        {"one line", QStringLiteral("linha 1"), blocks({{1, 1}})},
        {"five lines", numbered(5, QStringLiteral("\r\n")), blocks({{1, 5}})},
        {"six lines", numbered(6, QStringLiteral("\n")), blocks({{1, 5}, {6, 6}})},
        {"ten lines", numbered(10, QStringLiteral("\r")), blocks({{1, 5}, {6, 10}})},
        {"twelve lines", numbered(12, QStringLiteral("\r\n")), blocks({{1, 5}, {6, 10}, {11, 12}})},
        {"final break adds no line",
         numbered(5, QStringLiteral("\n")) + QStringLiteral("\n"),
         blocks({{1, 5}})},
        {"mixed breaks",
         QStringLiteral("linha 1\rlinha 2\nlinha 3\r\nlinha 4\r\n"),
         blocks({{1, 4}})},
        {"empty line inside",
         QStringLiteral("a\n\nb"),
         L({"DoImprimirRelatorioGerencial(a\r\n\r\nb\r\n)"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The first log line carries the text exactly as passed, before any splitting or break
        // conversion.
        ecf->ImprimirRelatorioGerencial(c.texto);
        EXPECT_EQ(ecf->calls, c.calls);
        EXPECT_EQ(CapturedMessages(),
                  QStringList({QStringLiteral("[ECF] Imprimindo relatório gerencial\r\n") + c.texto,
                               QStringLiteral("[ECF] Relatório gerencial impresso com sucesso")}));
    }
}

// When the driver reports no cutter, AcionarGuilhotina asks once and stops: no cut call and no log
// line.
TEST_F(CustomEcfTest, CutterWithoutSupportDoesNothing)
{
    ecf->temGuilhotina = false;
    ecf->AcionarGuilhotina();
    EXPECT_EQ(ecf->calls, L({"DoSuportaGuilhotina()"}));
    EXPECT_TRUE(CapturedLog().isEmpty());
}

// FecharDocumentoAnterior asks the driver which document is open and closes it by type. A fiscal
// receipt goes through FecharCupom with an empty message, a payment receipt is cancelled with
// three empty texts, and a linked voucher or management report uses its own close. No document
// means no log, and a type outside these only logs the two framing lines.
TEST_F(CustomEcfTest, ClosingTheDocumentLeftOpen)
{
    struct Case
    {
        // quint8 lets the table hold the named document types and a value outside them alike.
        quint8 tipo;
        QStringList calls;
        QStringList lines;
    } cases[] = {
        {tdNenhum, L({"DoObterTipoDocumento()"}), {}},
        {tdCupomFiscal,
         L({"DoObterTipoDocumento()", "DoFecharCupom()"}),
         L({"[ECF] Fechando documento anterior...",
            "[ECF] Fechando cupom fiscal. MP = \"\"",
            "[ECF] Cupom fiscal fechado com sucesso",
            "[ECF] Documento anterior fechado com sucesso"})},
        {tdRecebimento,
         L({"DoObterTipoDocumento()", "DoCancelarRecebimento(,,)"}),
         L({"[ECF] Fechando documento anterior...",
            "[ECF] Documento anterior fechado com sucesso"})},
        {tdComprovanteVinculado,
         L({"DoObterTipoDocumento()", "DoFecharComprovanteVinculado()"}),
         L({"[ECF] Fechando documento anterior...",
            "[ECF] Fechando comprovante NF vinculado",
            "[ECF] Comprovante fechado com sucesso",
            "[ECF] Documento anterior fechado com sucesso"})},
        {tdRelatorioGerencial,
         L({"DoObterTipoDocumento()", "DoFecharRelatorioGerencial()"}),
         L({"[ECF] Fechando documento anterior...",
            "[ECF] Fechando relatório gerencial",
            "[ECF] Relatório gerencial fechado com sucesso",
            "[ECF] Documento anterior fechado com sucesso"})},
        {7,
         L({"DoObterTipoDocumento()"}),
         L({"[ECF] Fechando documento anterior...",
            "[ECF] Documento anterior fechado com sucesso"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tipo);
        Reset();
        // tipoDocumento is the answer the fake gives when asked which document is open.
        ecf->tipoDocumento = c.tipo;
        ecf->FecharDocumentoAnterior();
        EXPECT_EQ(ecf->calls, c.calls);
        EXPECT_EQ(CapturedMessages(), c.lines);
    }

    // A fiscal receipt closed this way goes through the whole receipt step.
    Reset();
    // On a fresh printer warnings start on, so the receipt-close step restoring them shows here as
    // true, and the consumer is forgotten as with a normal close.
    ecf->AbrirCupom(std::make_shared<Consumidor>(QStringLiteral("Ana")));
    ecf->tipoDocumento = tdCupomFiscal;
    ecf->FecharDocumentoAnterior();
    EXPECT_TRUE(ecf->GetExibirAvisos());
    EXPECT_FALSE(ecf->GetConsumidorIdentificado());
}

// ObterMarca, ObterModelo, ObterTipo and ObterMFAdicional strip the surrounding blanks, tab, line
// break and NUL from the driver's text. Counters such as ObterNumeroCOO return the text untouched.
TEST_F(CustomEcfTest, PrinterTextsAreTrimmedWhereTheyShouldBe)
{
    // Leading spaces and a tab, a trailing CRLF and a NUL character, so the stripping must cover
    // control characters as well as spaces.
    ecf->texto = QStringLiteral(" \t IMPRESSORA X1\r\n") + QChar(0);
    EXPECT_EQ(ecf->ObterMarca(), QStringLiteral("IMPRESSORA X1"));
    EXPECT_EQ(ecf->ObterModelo(), QStringLiteral("IMPRESSORA X1"));
    EXPECT_EQ(ecf->ObterTipo(), QStringLiteral("IMPRESSORA X1"));
    EXPECT_EQ(ecf->ObterMFAdicional(), QStringLiteral("IMPRESSORA X1"));
    EXPECT_EQ(ecf->ObterNumeroCOO(), ecf->texto); // counters come back as the printer gave them
}

// VerificarFuncao throws Exception naming the entry point when given a null pointer, and accepts a
// non-null one. Reservado throws without calling the driver.
TEST_F(CustomEcfTest, EntryPointCheckAndTheUnimplementedOperation)
{
    try {
        TCustomECF::VerificarFuncao(nullptr, QStringLiteral("Vendor_AbreCupom"));
        ADD_FAILURE() << "missing entry point accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossivel carregar função Vendor_AbreCupom"));
    }
    int entry = 0;
    // The address of an int holding zero passes, so only the pointer being non-null matters, not
    // what it points to.
    EXPECT_NO_THROW(TCustomECF::VerificarFuncao(&entry, QStringLiteral("x")));

    EXPECT_THROW(ecf->Reservado(QStringLiteral("a"), QStringLiteral("b"), 1, 2), Exception);
    EXPECT_TRUE(ecf->calls.isEmpty());
}

// gerarIdentificacaoPAFECF hands all fourteen texts to one driver call in the given order;
// distinct numbers make any reordering or loss visible.
TEST_F(CustomEcfTest, IdentificationFileTextsPassThroughInOrder)
{
    QStringList textos;
    for (int i = 1; i <= 14; ++i)
        textos << QString::number(i);
    ecf->gerarIdentificacaoPAFECF(textos);
    EXPECT_EQ(ecf->calls, L({"DoGerarIdentificacaoPAFECF(1|2|3|4|5|6|7|8|9|10|11|12|13|14)"}));
}

// The driver's configuration is given to the logger and must be released with the printer; the
// weak pointer expires once the fixture drops its pointer.
TEST_F(CustomEcfTest, ConfigurationIsHandedToTheLoggerAndReleased)
{
    // configuracaoEntregue exposes the configuration the fake handed over. It is held weakly so
    // the test itself does not keep it alive.
    std::weak_ptr<IConfiguration> configuracao = ecf->configuracaoEntregue();
    ASSERT_FALSE(configuracao.expired());
    // The capture appender only exists because the driver's configuration reached the logger.
    ecf->AbrirPorta(QStringLiteral("p"));
    // Exactly the two AbrirPorta lines, the opening and the success message, reach the capture.
    EXPECT_EQ(CapturedLog().size(), 2);
    // Dropping the fixture's pointer destroys the printer, and after it no owner of the
    // configuration remains.
    ecf.reset();
    EXPECT_TRUE(configuracao.expired());
}
