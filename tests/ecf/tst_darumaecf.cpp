/*
 * Exercises the Daruma fiscal printer driver against a fake vendor library that the fixture
 * installs, recording every vendor call with its arguments and answering from replies queued per
 * function name. Each test builds a driver through Criar, queues replies with queue and Responde,
 * calls the driver, then compares the recorded calls and the driver's "[DARUMA]" log lines with
 * expected lists. Comandos drops the three status checks that follow each command, so most
 * expected lists hold only the commands themselves. Error, repeat and warning behaviour is driven
 * by the status reply that Ultimo queues and by answers queued on the ui recorder. Report-file
 * tests also check where files end up on disk.
 */
#include "lib/ecf/uDarumaEcfImpl.h"

#include "tests/ecf/EcfDriverFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace ecftest;
using ecfvendors::queue;

namespace {

// The checks that follow every command: the last command's status, and
// whether the printer is on.
const QStringList Verificacoes{QStringLiteral("rStatusUltimoCmdInt_ECF_Daruma"),
                               QStringLiteral("rVerificarImpressoraLigada_ECF_Daruma"),
                               QStringLiteral("rStatusImpressora_ECF_Daruma")};

// A Daruma printer whose log lines the test can read.
class DarumaRegistrada : public TDarumaEcf
{
public:
    // Installing the capture configuration in the constructor means log lines from the first
    // command on reach CapturedLog, which LinhasDaruma filters.
    explicit DarumaRegistrada(CreationToken token)
        : TDarumaEcf(token)
    {
        SetConfiguracao(CaptureConfiguration());
    }
};

class DarumaTest : public EcfDriverTest
{
protected:
    // The base setup runs first so that pasta exists before the Daruma fake is installed into it;
    // any driver created afterwards talks to that fake.
    void SetUp() override
    {
        EcfDriverTest::SetUp();
        pasta.install(ecfvendors::Fake::Daruma);
    }

    // Whatever creation sent or logged is discarded here, so each test's expectations start from
    // an empty call record and an empty log. Tests that need a second fresh start within one
    // driver call Limpar themselves.
    static std::shared_ptr<DarumaRegistrada> Criar()
    {
        auto ecf = TCustomECF::Create<DarumaRegistrada>();
        Limpar();
        CapturedLog().clear();
        return ecf;
    }

    // Without this filter every command in an expected list would be followed by the status
    // checks.
    QStringList Comandos() const { return Chamadas(Verificacoes); }

    // The next check of a command finds this error and warning.
    static void Ultimo(int erro, int aviso)
    {
        // The reply returns 1 and fills the two integer out-arguments with erro and aviso, in that
        // order. Only the next status check consumes it; later checks get whatever else is queued
        // or the default.
        queue("rStatusUltimoCmdInt_ECF_Daruma", Responde(1, {}, {erro, aviso}));
    }

    // Log lines of the driver itself.
    static QStringList LinhasDaruma()
    {
        // Other captured messages, such as those of the fixture or the base driver, are left out
        // by the prefix test.
        QStringList linhas;
        for (const QString &linha : CapturedMessages()) {
            if (linha.startsWith(QLatin1String("[DARUMA]")))
                linhas << linha;
        }
        return linhas;
    }
};

// The reply of rRetornarDadosReducaoZ: ";"-separated fields.
QByteArray RespostaRZ(const QByteArray &movimento)
{
    // Unset fields stay at fourteen zeros, which the expectations read as zero. Field 0 is the
    // movement date as day, month, year: "05032024" gives 5 March 2024, while "00000000" makes the
    // driver fall back to the fixture clock.
    QList<QByteArray> campos(44, "00000000000000");
    campos[0] = movimento;
    // The value is in cents: 123456 gives 1.234,56, the GT the test expects.
    campos[1] = "00000000123456"; // GT 1.234,56
    campos[2] = "00000000023456"; // 234,56
    campos[3] = "00000000000050"; // descontos ICMS
    campos[4] = "00000000000025"; // descontos ISS
    campos[5] = "00000000000300"; // cancelamentos ICMS
    // The test expects 0,30 as ISS cancellations from this field, and 3,00 from field 5 as the
    // Can-T totalizer.
    campos[6] = "00000000000030";
    campos[7] = "00000000000010"; // acréscimos ICMS
    campos[8] = "00000000000020";
    // Sixteen totals of 14 digits: the first 1.000,00, the third 20,00.
    campos[9] = "00000000100000"
                "00000000000000"
                "00000000002000"
                + QByteArray(13 * 14, '0');
    // Fields 10 to 21 feed the fixed totalizers. The expectations read substitution as F1 + F2 =
    // 1,00 + 2,00 = 3,00, exemption as I1 + I2 = 3,00 + 4,00 = 7,00, ISS exemption as 9,00 + 10,00
    // = 19,00 from fields 18 and 19, and FS2 as 8,00 from field 17.
    campos[10] = "00000000000100"; // F1
    campos[11] = "00000000000200"; // F2
    campos[12] = "00000000000300"; // I1
    campos[13] = "00000000000400"; // I2
    // A field that is no number counts as zero, so non-incidence is 0 + 6,00 from field 15 = 6,00,
    // as the test asserts.
    campos[14] = "xx";             // N1, not a number
    campos[15] = "00000000000600";
    campos[16] = "00000000000700";
    campos[17] = "00000000000800";
    campos[18] = "00000000000900";
    campos[19] = "00000000001000";
    campos[20] = "00000000001100";
    campos[21] = "00000000001200";
    // Fields 23, 24 and 25 become the non-fiscal discounts, cancellations and increases: 1,50,
    // 1,75 and 0,75.
    campos[23] = "00000000000150";
    campos[24] = "00000000000175";
    campos[25] = "00000000000075";
    // Rate groups: goods at 18 %, no rate, services at 5 %, then nothing.
    campos[26] = "11800"
                 "00000"
                 "00500"
                 + QByteArray(13 * 5, '0');
    // The counters are read by plain integer conversion: CRO 2, CRZ 123, and below COO 4567, GNF
    // 89, CCF 1234, GRG 10, CFD 3, auxiliary counter 3 7, CFC 4 and CDC 5.
    campos[27] = "0002";
    campos[28] = "0123";
    campos[30] = "004567";
    campos[31] = "000089";
    campos[32] = "001234";
    campos[34] = "000010";
    campos[35] = "000003";
    campos[37] = "000007";
    campos[39] = "000004";
    campos[43] = "0005";
    // Fields are joined in index order, so field 22 and the other unset ones still hold their
    // place.
    return campos.toList().join(';');
}

} // namespace

// One open receipt from opening to closing, checking the exact argument strings the driver builds
// and what it logs along the way.
TEST_F(DarumaTest, AReceiptGoesToThePrinterInItsOwnFormats)
{
    // The COO returned by AbrirCupom comes from the information reading at index 26 that follows
    // the open, answered by the reply queued here.
    auto ecf = Criar();
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"000042"}));
    EXPECT_EQ(ecf->AbrirCupom(std::make_shared<Cliente>(
                  QStringLiteral("12345678909"),
                  QStringLiteral("Maria da Conceição Albuquerque Figueiredo"),
                  QStringLiteral("Rua A, 10"))),
              QStringLiteral("000042"));
    // The expected strings show the fixed widths: the code right-aligned to 14 characters ("789"
    // gets 11 spaces), the description left-aligned to 29, the unit cut or padded to 2 ("KGS" to
    // "KG", "U" to "U "), quantity with three decimals and money with two, both with a comma.
    ecf->VenderItem(QStringLiteral("789"),
                    QStringLiteral("Café torrado"),
                    0,
                    1,
                    2.5,
                    QStringLiteral("KGS"),
                    Dinheiro(10.5),
                    0,
                    Dinheiro(1),
                    true);
    // The 15-character code keeps only its last 14 characters, "23456789012345".
    ecf->VenderItemAliquotaTexto(QStringLiteral("123456789012345"),
                                 QStringLiteral("Açúcar"),
                                 3,
                                 QStringLiteral("T18"),
                                 1,
                                 QStringLiteral("U"),
                                 Dinheiro(3.99),
                                 3,
                                 Dinheiro(0.5),
                                 false);
    // The item number goes out padded to three digits. Type 1 gives D%, type 3 gives A%, type 0
    // gives D$, and type 4 sends nothing, as other tests here show.
    ecf->AcrescimoDescontoItem(2, 1, Dinheiro(2.5));
    // Type 2 becomes A$ and 1.009 goes out as "1,00".
    ecf->TotalizarCupom(2, Dinheiro(1.009));
    // The third argument is not sent; the recorded call carries only the method name and the
    // value.
    ecf->EfetuarPagamento(QStringLiteral("Dinheiro"), Dinheiro(40), QStringLiteral("troco"));
    // The closing text goes to the printer with its markup untouched, after a leading "0"
    // argument.
    ecf->FecharCupom(QStringLiteral("<b>Obrigado</b>"));

    // The customer name is cut to 30 characters, "Maria da Conceição Albuquerque", before being
    // sent.
    EXPECT_EQ(Comandos(),
              QStringList({
                  "iCFAbrir_ECF_Daruma(12345678909|Maria da Conceição Albuquerque|Rua A, 10)",
                  "rRetornarInformacao_ECF_Daruma(26|)",
                  "iCFVender_ECF_Daruma(01|2,500|10,50|D$|1,00|           789|KG|Café torrado    "
                  "             )",
                  "iCFVender_ECF_Daruma(FF|1,000|3,99|A%|0,50|23456789012345|U |Açúcar           "
                  "            )",
                  "iCFLancarDescontoItem_ECF_Daruma(002|D%|2,50)",
                  "iCFTotalizarCupom_ECF_Daruma(A$|1,00)",
                  "iCFEfetuarPagamentoFormatado_ECF_Daruma(Dinheiro|40,00)",
                  "iCFEncerrar_ECF_Daruma(0|<b>Obrigado</b>)",
              }));
    // Only the open, the two items, the payment and the close log a line. The item lines repeat
    // the padded code, description and unit exactly as sent.
    EXPECT_EQ(LinhasDaruma(),
              QStringList({
                  "[DARUMA] Abrir Cupom. Dados Consumidor: CPF: 12345678909; NOME: Maria da "
                  "Conceição Albuquerque; END=Rua A, 10;",
                  "[DARUMA] Registrando item na ECF: COD=           789; DES=Café torrado        "
                  "         ; TT=01; QTD=2,500; UND=KG; VR=10,50; DV=1,00",
                  "[DARUMA] Registrando item na ECF: COD=23456789012345; DES=Açúcar              "
                  "         ; TT=FF; QTD=1,000; UND=U ; VR=3,99; DV=0,50",
                  "[DARUMA] Efetuando pagamento. FP=Dinheiro; VR=40,00",
                  "[DARUMA] Fechando Cupom",
              }));
}

// A table of single operations, each on a fresh driver, pairing a call with the exact vendor
// commands it must produce. An empty list means the operation sends nothing to the library.
TEST_F(DarumaTest, ArgumentsAreFormattedAsThePrinterExpects)
{
    // The dates only feed the MF reading by date; their expected form is day/month/year with
    // slashes.
    const QDate inicio(2024, 2, 1), fim(2024, 2, 29);
    // Each case holds a label for SCOPED_TRACE, the operation run through the IECF interface, and
    // the commands Comandos must return afterwards.
    const struct
    {
        const char *name;
        std::function<void(IECF &)> operacao;
        QStringList chamadas;
    } casos[] = {
        {"item cancelado", [](IECF &e) { e.CancelarItem(7); }, {"iCFCancelarItem_ECF_Daruma(7)"}},
        {"acréscimo no item",
         [](IECF &e) { e.AcrescimoDescontoItem(1, 3, Dinheiro(1.5)); },
         {"iCFLancarAcrescimoItem_ECF_Daruma(001|A%|1,50)"}},
        {"ajuste de tipo desconhecido",
         [](IECF &e) { e.AcrescimoDescontoItem(1, 4, Dinheiro(1)); },
         {}},
        {"estorno de pagamento",
         [](IECF &e) { e.EstornarFormaPgto("Dinheiro", "Cartão", Dinheiro(3.5)); },
         {"iEstornarPagamento_ECF_Daruma(Dinheiro|Cartão|3,50|<null>)"}},
        {"leitura X", [](IECF &e) { e.LeituraX(false); }, {"iLeituraX_ECF_Daruma()"}},
        {"leitura X pela serial", [](IECF &e) { e.LeituraX(true); }, {"rLeituraX_ECF_Daruma()"}},
        {"leitura da MF completa por data",
         [&](IECF &e) { e.LeituraMFData(true, false, inicio, fim); },
         {"regAlterarValor_Daruma(ECF\\LMFCompleta|1)",
          "iMFLer_ECF_Daruma(01/02/2024|29/02/2024)"}},
        {"leitura da MF simplificada por redução pela serial",
         [](IECF &e) { e.LeituraMFReducao("0001", "0002", false, true); },
         {"regAlterarValor_Daruma(ECF\\LMFCompleta|0)", "iMFLerSerial_ECF_Daruma(0001|0002)"}},
        {"sangria com observação de até 619",
         [](IECF &e) { e.Sangria(Dinheiro(10.009), QString(700, u'o')); },
         {"iSangria_ECF_Daruma(10,01|" + QString(619, u'o') + ")"}},
        {"suprimento",
         [](IECF &e) { e.Suprimento("Dinheiro", Dinheiro(5)); },
         {"iSuprimento_ECF_Daruma(5,00|Dinheiro)"}},
        {"relatório gerencial com marcações",
         [](IECF &e) {
             // The report index goes out padded to two digits, and the printed text gets "\r\n"
             // appended.
             e.AbrirRelatorioGerencial(3);
             e.ImprimirRelatorioGerencial("<b>A</b>");
             e.FecharRelatorioGerencial();
         },
         {"iRGAbrir_ECF_Daruma(03)",
          "iRGImprimirTexto_ECF_Daruma(<b>A</b>\r\n)",
          "iRGFechar_ECF_Daruma()"}},
        {"comprovante vinculado",
         [](IECF &e) {
             // The value 12.344 goes out as "12,34", the index as "03", and the COO as the third
             // argument, before the value.
             e.AbrirComprovanteVinculado("Cartão", 3, 12.344, "000123");
             e.ImprimirComprovanteVinculado("100%");
             e.SegundaViaComprovanteVinculado();
             e.FecharComprovanteVinculado();
         },
         {"iCCDAbrirSimplificado_ECF_Daruma(Cartão|03|000123|12,34)",
          "iCCDImprimirTexto_ECF_Daruma(100%)",
          "iCCDSegundaVia_ECF_Daruma()",
          "iCCDFechar_ECF_Daruma()"}},
        {"recebimento não fiscal",
         [](IECF &e) {
             // Closing type 3 sends an A% total, while type 7 sends nothing. The payment's third
             // argument is dropped and its fourth becomes the message.
             e.AbrirRecebimento("1", "Ana", "Rua B");
             e.EfetuarRecebimento(2, Dinheiro(12.5));
             e.IniciarFechamentoRecebimento(3, Dinheiro(5));
             e.IniciarFechamentoRecebimento(7, Dinheiro(5));
             e.EfetuarPagamentoRecebimento("Dinheiro", Dinheiro(20), "não vai", "msg");
             e.FecharRecebimento("fim");
         },
         {"iCNFAbrir_ECF_Daruma(1|Ana|Rua B)",
          "iCNFReceberSemDesc_ECF_Daruma(02|12,50)",
          "iCNFTotalizarComprovante_ECF_Daruma(A%|5,00)",
          "iCNFEfetuarPagamento_ECF_Daruma(Dinheiro|20,00|msg)",
          "iCNFEncerrar_ECF_Daruma(fim)"}},
        {"guilhotina",
         [](IECF &e) {
             // The cutter answer is read from information index 113 first, and only "1" lets the
             // cut command go out.
             queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"1"}));
             e.AcionarGuilhotina();
         },
         {"rRetornarInformacao_ECF_Daruma(113|)", "eAcionarGuilhotina_ECF_Daruma(1)"}},
        {"sem guilhotina",
         [](IECF &e) {
             queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0"}));
             e.AcionarGuilhotina();
         },
         {"rRetornarInformacao_ECF_Daruma(113|)"}},
        {"gaveta", [](IECF &e) { e.AbrirGaveta(); }, {"eAbrirGaveta_ECF_Daruma()"}},
        {"linhas entre cupons não vão", [](IECF &e) { e.ProgramarLinhasEntreCupons(3); }, {}},
        {"formas de pagamento numa chamada, separadas por barras",
         [](IECF &e) {
             // All names travel in one call, joined by "|", with a final "|" argument. The
             // arguments are checked as Latin-1 bytes, not UTF-8, because "Cartão de crédito"
             // would differ in the two encodings.
             e.ProgramarFormasPgto({{"Dinheiro", false}, {"Cartão de crédito parcelado", true}});
             EXPECT_EQ(ecfvendors::callsTo("confCadastrar_ECF_Daruma").value(0).args,
                       QList<QByteArray>(
                           {"FPGTO",
                            QStringLiteral("Dinheiro|Cartão de crédito parcelado").toLatin1(),
                            "|"}));
         },
         {"confCadastrar_ECF_Daruma(FPGTO|Dinheiro|Cartão de crédito parcelado||)"}},
        {"abertura do dia sem valor é só a leitura X",
         [](IECF &e) { e.AberturaDoDia(Dinheiro(0), "Dinheiro"); },
         {"iLeituraX_ECF_Daruma()"}},
        {"abertura do dia com suprimento",
         [](IECF &e) { e.AberturaDoDia(Dinheiro(10), "Dinheiro"); },
         {"iLeituraX_ECF_Daruma()", "iSuprimento_ECF_Daruma(10,00|Dinheiro)"}},
        {"porta",
         [](IECF &e) {
             // Opening writes the rounding setting before the port; closing sends nothing;
             // configuring writes the port, then the speed.
             e.AbrirPorta("COM3");
             e.FecharPorta();
             e.ConfigurarPorta("COM4", "9600");
         },
         {"regAlterarValor_Daruma(ECF/ArredondarTruncar|T)",
          "regAlterarValor_Daruma(ECF/PortaSerial|COM3)",
          "regAlterarValor_Daruma(ECF/PortaSerial|COM4)",
          "regAlterarValor_Daruma(ECF/Velocidade|9600)"}},
        {"download da MF",
         [](IECF &e) { e.BaixarMF("/tmp/mf.bin"); },
         {"rEfetuarDownloadMF_ECF_Daruma(/tmp/mf.bin)"}},
        {"modo TEF trava o teclado da biblioteca",
         [](IECF &e) {
             // Entering and leaving TEF mode lock and unlock the library's keyboard with 1 and 0.
             e.EntrarModoTEF();
             e.SairModoTEF();
         },
         {"eTEF_TravarTeclado_ECF_Daruma(1)", "eTEF_TravarTeclado_ECF_Daruma(0)"}},
    };
    // Each case gets its own driver from Criar, so one case's recorded calls or state cannot reach
    // the next.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        auto ecf = Criar();
        caso.operacao(*ecf);
        EXPECT_EQ(Comandos(), caso.chamadas);
    }
}

// Cancellations that depend on earlier state, and the arguments the printer does not take.
TEST_F(DarumaTest, CancellationsReachThePrinter)
{
    auto ecf = Criar();
    // These two items make "2" the last item number, which CancelarUltimoItem then sends.
    ecf->VenderItem("1", "Item", 0, 1, 1, "UN", Dinheiro(1), 0, Dinheiro(0), false);
    ecf->VenderItem("2", "Item", 0, 1, 1, "UN", Dinheiro(1), 0, Dinheiro(0), false);
    // The two sales are cleared from the record so that only the cancellations are compared.
    Limpar();
    ecf->CancelarUltimoItem();
    ecf->CancelarCupom();
    // Only the last four of the seven arguments reach iCCDEstornar.
    ecf->EstornarVinculadoPosterior("1", "2", "3", "4", "5", "6", "7");
    // None of the three customer arguments are sent; the cancel command takes none.
    ecf->CancelarRecebimento("cpf", "nome", "endereço");
    EXPECT_EQ(Comandos(),
              QStringList({"iCFCancelarItem_ECF_Daruma(2)",
                           "iCFCancelar_ECF_Daruma()",
                           "iCCDEstornar_ECF_Daruma(4|5|6|7)",
                           "iCNFCancelar_ECF_Daruma()"}));
    EXPECT_TRUE(LinhasDaruma().contains(QStringLiteral("[DARUMA] Cancelando cupom")));
    EXPECT_TRUE(
        LinhasDaruma().contains(QStringLiteral("[DARUMA] Cancelando Recebimento Não-Fiscal")));
}

// Without an argument the reduction takes its date and time from the fixture clock, sent as ddMMyy
// and hhmmss. The argument form sends 31 Dec 2023 23:58:01 as "311223|235801".
TEST_F(DarumaTest, TheZReductionCarriesTheDateAndTime)
{
    auto ecf = Criar();
    ecf->ReducaoZ();
    ecf->ReducaoZAjustandoRelogio(QDateTime(QDate(2023, 12, 31), QTime(23, 58, 1)));
    EXPECT_EQ(Comandos(),
              QStringList(
                  {"iReducaoZ_ECF_Daruma(050324|140709)", "iReducaoZ_ECF_Daruma(311223|235801)"}));
}

// The fields of RespostaRZ, plus three information readings, fill the Z reduction record. The
// three queued information replies are consumed in the order the driver reads them.
TEST_F(DarumaTest, TheLastZReductionIsReadFromItsFields)
{
    auto ecf = Criar();
    queue("rRetornarDadosReducaoZ_ECF_Daruma", Responde(1, {RespostaRZ("05032024")}));
    // The first six digits are the final COO, 4567, and the next six the initial one, 4500.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"004567004500"}));
    // Thirteen digits in cents: "0000000005000" gives 50,00 in sangrias, and the next reply 100,00
    // in supplies.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0000000005000"})); // sangrias
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0000000010000"})); // suprimentos

    const auto rz = ecf->ObterDadosUltimaRZ();
    EXPECT_FALSE(rz->GetSinalizadorRZ());
    EXPECT_EQ(rz->GetCOO_FIN(), 4567);
    EXPECT_EQ(rz->GetCOO_INI(), 4500);
    EXPECT_EQ(rz->GetCRO(), 2);
    EXPECT_EQ(rz->GetCRZ(), 123);
    EXPECT_EQ(rz->GetCOO(), 4567);
    EXPECT_EQ(rz->GetGNF(), 89);
    EXPECT_EQ(rz->GetCCF(), 1234);
    EXPECT_EQ(rz->GetGRG(), 10);
    EXPECT_EQ(rz->GetCFD(), 3);
    EXPECT_EQ(rz->GetContadorAuxiliar3(), 7);
    EXPECT_EQ(rz->GetCFC(), 4);
    EXPECT_EQ(rz->GetCDC(), 5);
    EXPECT_EQ(rz->GetGT(), Dinheiro(1234.56));
    EXPECT_DOUBLE_EQ(rz->GetVendaBrutaDia(), 1000.0);
    EXPECT_EQ(rz->GetSubstituicaoICMS(), Dinheiro(3));
    EXPECT_EQ(rz->GetIsentasICMS(), Dinheiro(7));
    EXPECT_EQ(rz->GetNaoIncidenciaICMS(), Dinheiro(6)); // the first part is no number
    EXPECT_EQ(rz->GetIsentasISS(), Dinheiro(19));
    EXPECT_EQ(rz->GetCancelamentosISS(), Dinheiro(0.3));
    EXPECT_EQ(rz->GetDescontosNF(), Dinheiro(1.5));
    EXPECT_EQ(rz->GetCancelamentosNF(), Dinheiro(1.75));
    EXPECT_EQ(rz->GetAcrescimosNF(), Dinheiro(0.75));
    EXPECT_EQ(rz->GetSangrias(), Dinheiro(50));
    EXPECT_EQ(rz->GetSuprimentos(), Dinheiro(100));
    EXPECT_EQ(rz->GetDataMovimento(), QDate(2024, 3, 5));

    // Rates of zero give no totalizer.
    const auto totalizadores = rz->GetTotalizadores();
    // Of the sixteen rate groups only two have a non-zero rate, so two rate totalizers come before
    // the 18 fixed ones.
    ASSERT_EQ(totalizadores->Count(), 2 + 18);
    // Names come from the group's letter and its position: the first group is T01, the third S03,
    // at 18 % and 5 %, holding 1.000,00 and 20,00 from field 9.
    EXPECT_EQ(totalizadores->Get(0)->GetNome(), QStringLiteral("T01"));
    EXPECT_DOUBLE_EQ(totalizadores->Get(0)->GetAliquota(), 18.0);
    EXPECT_EQ(totalizadores->Get(0)->GetValor(), Dinheiro(1000));
    EXPECT_EQ(totalizadores->Get(1)->GetNome(), QStringLiteral("S03"));
    EXPECT_DOUBLE_EQ(totalizadores->Get(1)->GetAliquota(), 5.0);
    EXPECT_EQ(totalizadores->Get(1)->GetValor(), Dinheiro(20));
    QStringList fixos;
    for (int i = 2; i < totalizadores->Count(); ++i)
        fixos << totalizadores->Get(i)->GetNome();
    EXPECT_EQ(fixos,
              QStringList({"F1",
                           "F2",
                           "FS1",
                           "FS2",
                           "I1",
                           "I2",
                           "IS1",
                           "IS2",
                           "N1",
                           "N2",
                           "NS1",
                           "NS2",
                           "DT",
                           "AT",
                           "DS",
                           "AS",
                           "Can-T",
                           "Can-S"}));
    EXPECT_EQ(totalizadores->Find(QStringLiteral("FS2"))->GetValor(), Dinheiro(8));
    EXPECT_EQ(totalizadores->Find(QStringLiteral("Can-T"))->GetValor(), Dinheiro(3));
}

// A zero date falls back to the fixture clock's date. A reply with only four fields raises
// ERangeError instead of reading past the end.
TEST_F(DarumaTest, ZReductionDataWithoutDateOrWithTooFewFields)
{
    auto ecf = Criar();
    queue("rRetornarDadosReducaoZ_ECF_Daruma", Responde(1, {RespostaRZ("00000000")}));
    EXPECT_EQ(ecf->ObterDadosUltimaRZ()->GetDataMovimento(), Agora().date());

    queue("rRetornarDadosReducaoZ_ECF_Daruma", Responde(1, {"05032024;1;2;3"}));
    EXPECT_THROW(ecf->ObterDadosUltimaRZ(), ERangeError);
}

// How the command's return code, the last-command status and the printer-on check combine into
// passing, a library-interpreted error, or the printer-off error.
TEST_F(DarumaTest, TheLibraryInterpretsItsOwnErrors)
{
    const struct
    {
        const char *name;
        int codigo;
        int erro;
        int ligada;
        // A null message means the command must pass without throwing.
        const char *mensagem; // nullptr: passes
        // True when the error makes the driver leave TEF mode before interpreting it.
        bool saiuDoTEF;
        QStringList chamadas;
    } casos[] = {
        {"-1 sem erro passa",
         -1,
         0,
         1,
         nullptr,
         false,
         {"eAbrirGaveta_ECF_Daruma()",
          "rStatusUltimoCmdInt_ECF_Daruma(&|&)",
          "rVerificarImpressoraLigada_ECF_Daruma()",
          "rStatusImpressora_ECF_Daruma()"}},
        {"-12 com erro é interpretado",
         -12,
         7,
         1,
         "Erro sete",
         true,
         {"eAbrirGaveta_ECF_Daruma()",
          "rStatusUltimoCmdInt_ECF_Daruma(&|&)",
          "rVerificarImpressoraLigada_ECF_Daruma()",
          "rStatusImpressora_ECF_Daruma()",
          "eTEF_TravarTeclado_ECF_Daruma(0)",
          "eInterpretarErro_ECF_Daruma(7|)"}},
        {"código negativo é o próprio erro",
         -3,
         0,
         1,
         "Retorno menos três",
         false,
         {"eAbrirGaveta_ECF_Daruma()", "eInterpretarRetorno_ECF_Daruma(-3|)"}},
        {"impressora desligada",
         1,
         0,
         -6,
         "Impressora Desligada",
         false,
         {"eAbrirGaveta_ECF_Daruma()",
          "rStatusUltimoCmdInt_ECF_Daruma(&|&)",
          "rVerificarImpressoraLigada_ECF_Daruma()"}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        // Resetting the fake drops replies an earlier case queued but never consumed, such as the
        // interpretation replies.
        ecfvendors::reset();
        auto ecf = Criar();
        // TEF mode is entered before Limpar so its own command stays out of the expected calls
        // while the mode can still be left.
        ecf->EntrarModoTEF();
        Limpar();
        queue("eAbrirGaveta_ECF_Daruma", Responde(caso.codigo));
        Ultimo(caso.erro, 0);
        queue("rVerificarImpressoraLigada_ECF_Daruma", Responde(caso.ligada));
        // Both interpretation replies are always queued; only the case's path consumes one. The
        // padded text shows that the error message is trimmed.
        queue("eInterpretarErro_ECF_Daruma", Responde(1, {"  Erro sete  "}));
        queue("eInterpretarRetorno_ECF_Daruma",
              Responde(1, {QStringLiteral("Retorno menos três").toLatin1()}));
        if (caso.mensagem) {
            try {
                ecf->AbrirGaveta();
                ADD_FAILURE() << "no error";
            } catch (const EECFError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
                // The exception carries the command's own return code, not the status error.
                EXPECT_EQ(e.Codigo(), caso.codigo);
            }
        } else {
            EXPECT_NO_THROW(ecf->AbrirGaveta());
        }
        // The raw Chamadas keeps the status checks here, showing how far each path got: an error
        // code of -3 skips them, and a printer that is off stops before rStatusImpressora. The
        // out-arguments are recorded as "&".
        EXPECT_EQ(Chamadas(), caso.chamadas);
        EXPECT_EQ(ecf->GetEmModoTEF(), !caso.saiuDoTEF);
    }
}

// With Interativo set, a failed command asks the operator and repeats on Yes, and a No ends in
// EAbort.
TEST_F(DarumaTest, TheOperatorMayRepeatAFailedCommand)
{
    auto ecf = Criar();
    ecf->SetInterativo(true);
    // Three failures, each answered Yes. The fourth attempt finds no queued error, so it passes:
    // four sends and three boxes.
    for (int i = 0; i < 3; ++i) {
        Ultimo(5, 0);
        ui->queueMessageBoxAnswer(ui::mrYes);
    }
    queue("eInterpretarErro_ECF_Daruma", Responde(1, {"Gaveta travada"}));
    ecf->AbrirGaveta();
    EXPECT_EQ(ecfvendors::callsTo("eAbrirGaveta_ECF_Daruma").size(), 4);
    ASSERT_EQ(ui->messageBoxes().size(), 3);
    EXPECT_EQ(ui->messageBoxes().first().caption, QStringLiteral("Erro ECF"));
    EXPECT_EQ(ui->messageBoxes().first().icon, ui::MessageIcon::Error);
    EXPECT_EQ(ui->messageBoxes().first().text,
              QStringLiteral("Ocorreu um erro ao tentar Abrir Gaveta:\r\nGaveta travada\r\nDeseja "
                             "tentar novamente?"));

    // On No the driver raises EAbort instead of the interpreted error.
    Ultimo(5, 0);
    ui->queueMessageBoxAnswer(ui::mrNo);
    EXPECT_THROW(ecf->AbrirGaveta(), EAbort);
}

// A printer that is off is offered again through a box; Yes repeats the command once.
TEST_F(DarumaTest, APrinterThatIsOffMayBeTriedAgain)
{
    auto ecf = Criar();
    ecf->SetInterativo(true);
    queue("rVerificarImpressoraLigada_ECF_Daruma", Responde(-6));
    ui->queueMessageBoxAnswer(ui::mrYes);
    ecf->AbrirGaveta();
    EXPECT_EQ(ecfvendors::callsTo("eAbrirGaveta_ECF_Daruma").size(), 2);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text,
              QStringLiteral("A impressora fiscal está desligada. Deseja tentar novamente?"));

    queue("rVerificarImpressoraLigada_ECF_Daruma", Responde(-6));
    ui->queueMessageBoxAnswer(ui::mrNo);
    EXPECT_THROW(ecf->AbrirGaveta(), EAbort);
}

// A status warning becomes a message only when ExibirAvisos is on, no TEF transaction runs and no
// receipt is open. Warning code 1 is never shown.
TEST_F(DarumaTest, WarningsAreShownOnlyWhenTheOperatorCanSeeThem)
{
    const struct
    {
        const char *name;
        int aviso;
        bool tef;
        bool cupomAberto;
        bool mostra;
        // The two defaults let the first four cases give only name, warning, TEF, open receipt and
        // the expected result.
        bool interativo = false;
        bool exibirAvisos = true;
    } casos[] = {
        {"aviso 2", 2, false, false, true},
        {"aviso 1", 1, false, false, false},
        {"em modo TEF", 2, true, false, false},
        {"com cupom aberto", 2, false, true, false},
        // The switch is ExibirAvisos, not the repeat question's Interativo:
        // an interactive station sees no box per item of an open receipt.
        {"interativo com cupom aberto", 2, false, true, false, true},
        {"interativo sem cupom", 2, false, false, true, true},
        {"avisos desligados pelo chamador", 2, false, false, false, false, false},
        {"avisos desligados, interativo", 2, false, false, false, true, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        ecfvendors::reset();
        auto ecf = Criar();
        ecf->SetInterativo(caso.interativo);
        ecf->SetExibirAvisos(caso.exibirAvisos);
        if (caso.tef)
            ecf->EntrarModoTEF();
        if (caso.cupomAberto)
            ecf->AbrirCupom(nullptr);
        // Boxes raised while setting up, such as by AbrirCupom, are cleared so that only the
        // warning of the gate command counts.
        ui->clearRecord();
        Ultimo(0, caso.aviso);
        // The padded text is trimmed before it is quoted in the message.
        queue("eInterpretarAviso_ECF_Daruma", Responde(1, {" Pouco papel "}));
        EXPECT_NO_THROW(ecf->AbrirGaveta());
        ASSERT_EQ(ui->messages().size(), caso.mostra ? 1 : 0);
        if (caso.mostra) {
            EXPECT_EQ(ui->messages().first().kind, ui::MessageKind::Warning);
            EXPECT_EQ(ui->messages().first().caption, QStringLiteral("Aviso ECF"));
            EXPECT_EQ(ui->messages().first().text,
                      QStringLiteral("Atenção! Foi retornado este aviso da Impressora Fiscal ao "
                                     "tentar Abrir Gaveta: \"Pouco papel\""));
        }
    }
}

// An error from a reading keeps the interpreted message untrimmed, " Falha ", with code 1, not the
// status error 9. It leaves TEF mode and skips the printer-on check.
TEST_F(DarumaTest, CheckedReadingsRaiseTheInterpretedErrorAsWritten)
{
    auto ecf = Criar();
    ecf->EntrarModoTEF();
    Ultimo(9, 0);
    queue("eInterpretarErro_ECF_Daruma", Responde(1, {" Falha "}));
    try {
        ecf->ObterAliquotas();
        ADD_FAILURE() << "no error";
    } catch (const EECFError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(" Falha "));
        EXPECT_EQ(e.Codigo(), 1);
    }
    EXPECT_FALSE(ecf->GetEmModoTEF());
    EXPECT_TRUE(ecfvendors::callsTo("rVerificarImpressoraLigada_ECF_Daruma").isEmpty());
}

// Each position of the binary status reply, counted from 1, maps to one TEcfStatus element, and
// positions 3, 4 and 10 map to none. Setting one position at a time checks each mapping on its
// own.
TEST_F(DarumaTest, FiscalFlagsComeFromTheBinaryStatus)
{
    const struct
    {
        int posicao;
        int elemento;
    } posicoes[] = {{1, 0},
                    {2, 10},
                    {5, 4},
                    {6, 11},
                    {7, 8},
                    {8, 7},
                    {9, 9},
                    {11, 1},
                    {12, 2},
                    {3, -1},
                    {4, -1},
                    {10, -1}};
    auto ecf = Criar();
    for (const auto &caso : posicoes) {
        SCOPED_TRACE(caso.posicao);
        // Eighteen '0' characters with a single '1' at the case's position.
        QByteArray bits(18, '0');
        bits[caso.posicao - 1] = '1';
        queue("rStatusImpressoraBinario_ECF_Daruma", Responde(1, {bits}));
        TEcfStatus esperado;
        if (caso.elemento >= 0)
            esperado.Include(caso.elemento);
        EXPECT_EQ(ecf->ObterFlagsFiscais(), esperado);
    }

    // Positions 1 and 12 give elements 0 and 2. Element 3 is expected together with the
    // information reading queued after the status.
    queue("rStatusImpressoraBinario_ECF_Daruma", Responde(1, {"100000000001000000"}));
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"3"}));
    TEcfStatus esperado;
    esperado.Include(0);
    esperado.Include(2);
    esperado.Include(3);
    EXPECT_EQ(ecf->ObterFlagsFiscais(), esperado);

    // Off: element 1 joins the flags.
    queue("rStatusImpressoraBinario_ECF_Daruma", Responde(1, {"000000000000"}));
    queue("rVerificarImpressoraLigada_ECF_Daruma", Responde(-6));
    TEcfStatus desligada;
    desligada.Include(1);
    EXPECT_EQ(ecf->ObterStatus(), desligada);

    queue("rStatusImpressoraBinario_ECF_Daruma", Responde(1, {"10000000000"}));
    EXPECT_THROW(ecf->ObterFlagsFiscais(), ERangeError);
}

// The printer counts as off only when either check returns -6; a 0 from the power check still
// counts as on.
TEST_F(DarumaTest, CheckingWhetherThePrinterIsOn)
{
    const struct
    {
        int ligada;
        int status;
        bool esperado;
    } casos[] = {{1, 1, true}, {1, -6, false}, {-6, 1, false}, {0, 1, true}};
    auto ecf = Criar();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.ligada);
        queue("rVerificarImpressoraLigada_ECF_Daruma", Responde(caso.ligada));
        queue("rStatusImpressora_ECF_Daruma", Responde(caso.status));
        EXPECT_EQ(ecf->VerificarLigada(), caso.esperado);
    }
}

// The vendor writes into the buffer the driver allocated, zero-filled, at
// the length documented for the reading. A reply longer than that is a
// fault the test sees, cut to the buffer, never written past it.
TEST_F(DarumaTest, AReplyLongerThanTheDriversBufferIsCutAndReported)
{
    // The CRZ reading keeps four characters, so "001234567890" becomes "0012", while a reply of
    // exactly four is no overflow. The date reply keeps its eight characters, "05032024".
    auto ecf = Criar();
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"001234567890"}));
    EXPECT_EQ(ecf->ObterCRZ(), QStringLiteral("0012"));
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0007"}));
    EXPECT_EQ(ecf->ObterCRZ(), QStringLiteral("0007"));
    queue("rDataHoraImpressora_ECF_Daruma", Responde(1, {"05032024ZZZZ", "140709"}));
    EXPECT_EQ(ecf->ObterDataHora(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The fake lists each function whose reply overflowed, in call order; the reset clears that
    // list and the call record.
    EXPECT_EQ(ecfvendors::overflows(),
              (QStringList{QStringLiteral("rRetornarInformacao_ECF_Daruma"),
                           QStringLiteral("rDataHoraImpressora_ECF_Daruma")}));
    ecfvendors::reset();
}

// Readings that go through rRetornarInformacao: each case checks both the index sent, as the first
// recorded command, and how the reply is trimmed, cut, padded or converted.
TEST_F(DarumaTest, ReadingsGoThroughTheInformationIndices)
{
    const struct
    {
        const char *name;
        QByteArray resposta;
        std::function<QString(IECF &)> leitura;
        QString chamada;
        QString esperado;
    } casos[] = {
        {"GT", "000000000123456", [](IECF &e) { return CurrToStr(e.ObterGT()); }, "1|", "1234,56"},
        {"GT que não é número", "abc", [](IECF &e) { return CurrToStr(e.ObterGT()); }, "1|", "0"},
        {"COO", "000123", [](IECF &e) { return e.ObterNumeroCOO(); }, "26|", "000123"},
        {"CRZ", "0012", [](IECF &e) { return e.ObterCRZ(); }, "24|", "0012"},
        {"CRO aparado", " 3 ", [](IECF &e) { return e.ObterCRO(); }, "23|", "3"},
        {"CNF", "000011", [](IECF &e) { return e.ObterCNF().toString(); }, "28|", "000011"},
        {"CCF", "000077", [](IECF &e) { return e.ObterCCF().toString(); }, "30|", "000077"},
        {"CRG", "000009", [](IECF &e) { return e.ObterCRG().toString(); }, "33|", "000009"},
        {"CDC", "0005", [](IECF &e) { return e.ObterCDC().toString(); }, "45|", "0005"},
        {"marca",
         "DARUMA AUTOMACAO   ",
         [](IECF &e) { return e.ObterMarca(); },
         "80|",
         "DARUMA AUTOMACAO"},
        {"modelo", "FS700 ", [](IECF &e) { return e.ObterModelo(); }, "81|", "FS700"},
        {"tipo", "ECF-IF", [](IECF &e) { return e.ObterTipo(); }, "79|", "ECF-IF"},
        {"série da ECF",
         "DR0909BR000000123456A",
         [](IECF &e) { return e.ObterNumeroSerieECF(); },
         "78|",
         "DR0909BR000000123456"},
        {"MF adicional",
         "DR0909BR000000123456A",
         [](IECF &e) { return e.ObterMFAdicional(); },
         "78|",
         "A"},
        {"série da MFD",
         "DR0909BR000000123456",
         [](IECF &e) { return e.ObterNumeroSerieMFD(); },
         "77|",
         "DR0909BR000000123456"},
        {"firmware pela mesma leitura",
         "01.02.03",
         [](IECF &e) { return e.ObterVersaoFirmware(); },
         "77|",
         "01.02.03"},
        {"número da ECF", "001", [](IECF &e) { return e.ObterNumeroECF(); }, "107|", "001"},
        {"loja", "0002", [](IECF &e) { return e.ObterNumeroLoja(); }, "129|", "0002"},
        {"usuário", "1", [](IECF &e) { return e.ObterNumeroUsuario(); }, "94|", "001"},
        {"código nacional",
         "071102",
         [](IECF &e) { return e.ObterCodigoNacional(); },
         "82|",
         "071102"},
        {"versão do SB", "010300", [](IECF &e) { return e.ObterVersaoSB(); }, "83|", "010300"},
        {"data do movimento",
         "29022024",
         [](IECF &e) { return e.ObterDataMovimento().toString(Qt::ISODate); },
         "70|",
         "2024-02-29"},
        {"data e hora da última RZ",
         "04032024235901",
         [](IECF &e) { return e.ObterDataHoraUltimaRZ().toString(Qt::ISODate); },
         "73|",
         "2024-03-04T23:59:01"},
        {"data do SB",
         "03042023050607",
         [](IECF &e) { return e.ObterDataSB().toString(Qt::ISODate); },
         "85|",
         "2023-04-03T05:06:07"},
        {"data do SB pelo usuário",
         "01022024101112",
         [](IECF &e) { return e.ObterDataSBUsuario().toString(Qt::ISODate); },
         "93|",
         "2024-02-01T10:11:12"},
        {"documento aberto",
         "2",
         [](IECF &e) { return QString::number(e.ObterTipoDocumento()); },
         "56|",
         "2"},
        {"documento desconhecido",
         "9",
         [](IECF &e) { return QString::number(e.ObterTipoDocumento()); },
         "56|",
         "0"},
        {"cancelável",
         "1",
         [](IECF &e) { return QString::number(e.DocumentoCancelavel()); },
         "46|",
         "1"},
        {"não cancelável",
         " 0",
         [](IECF &e) { return QString::number(e.DocumentoCancelavel()); },
         "46|",
         "0"},
    };
    // One driver serves every case. Limpar before each case makes the first recorded command that
    // case's reading.
    auto ecf = Criar();
    // GT is in cents; a reply that is no number reads as 0. The ECF serial keeps the first 20
    // characters and the MF addition is the 21st. The user "1" is padded to "001". Dates come as
    // ddMMyyyy, date-times as ddMMyyyyhhmmss. Document type 9 reads as 0, and " 0" is trimmed
    // before converting.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        Limpar();
        queue("rRetornarInformacao_ECF_Daruma", Responde(1, {caso.resposta}));
        EXPECT_EQ(caso.leitura(*ecf), caso.esperado);
        EXPECT_EQ(Comandos().value(0), "rRetornarInformacao_ECF_Daruma(" + caso.chamada + ")");
    }
}

TEST_F(DarumaTest, OtherReadings)
{
    auto ecf = Criar();
    queue("rDataHoraImpressora_ECF_Daruma", Responde(1, {"05032024", "140709"}));
    // The printer's date and time are those of the fixture clock, 5 March 2024 14:07:09.
    EXPECT_EQ(ecf->ObterDataHora(), Agora());

    queue("rVerificarReducaoZ_ECF_Daruma", Responde(1, {"1"}));
    EXPECT_TRUE(ecf->VerificarRZPendente());
    // With no reply left in the queue, the second check reads false.
    EXPECT_FALSE(ecf->VerificarRZPendente());

    queue("rStatusGaveta_ECF_Daruma", Responde(1, {}, {1}));
    EXPECT_TRUE(ecf->VerificarGaveta());

    // The subtotal is in cents: "1999" gives 19,99.
    queue("rCFSubTotal_ECF_Daruma", Responde(1, {"1999"}));
    EXPECT_EQ(ecf->ObterSubtotal(), Dinheiro(19.99));

    QString inicial, final;
    // The same split as in the Z reduction: the first six digits are the final COO, the next six
    // the initial one.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"000200000100"}));
    ecf->ObterFaixaCOO(inicial, final);
    EXPECT_EQ(final, QStringLiteral("000200"));
    EXPECT_EQ(inicial, QStringLiteral("000100"));

    // Gross sales: the grand total less what index 2 gives.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {" 000000010000 "}));
    // The first reply is trimmed and gives 100,00, the second the GT 1.234,56: 1.234,56 − 100,00 =
    // 1.134,56.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"000000000123456"}));
    EXPECT_EQ(ecf->ObterVendaBruta(), Dinheiro(1134.56));

    CapturedLog().clear();
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0000000001500"}));
    EXPECT_EQ(ecf->ObterTotalSangrias(), Dinheiro(15));
    // Only the first 13 digits count, so the trailing "123456" is ignored and the log shows the
    // reading already cut.
    queue("rRetornarInformacao_ECF_Daruma", Responde(1, {"0000000002500123456"}));
    EXPECT_EQ(ecf->ObterTotalSuprimentos(), Dinheiro(25));
    EXPECT_EQ(LinhasDaruma(),
              QStringList({"[DARUMA] Obtendo valor das sangrias",
                           "[DARUMA] Obtendo valor das sangrias. Informação lida: 0000000001500",
                           "[DARUMA] Obtendo valor dos suprimentos",
                           "[DARUMA] Obtendo valor dos suprimentos. Informação lida: "
                           "0000000002500"}));
    // The reading buffers of both totals come filled with the digit 0.
    const auto leituras = ecfvendors::callsTo("rRetornarInformacao_ECF_Daruma");
    EXPECT_EQ(leituras.at(leituras.size() - 2).args.at(1), QByteArray(13, '0'));
    EXPECT_EQ(leituras.last().args.at(1), QByteArray(247, '0'));
}

// A rate whose digits are no number is dropped, so three entries give two rates.
TEST_F(DarumaTest, TaxRatesAndPaymentMethodsAreSplitAtSemicolons)
{
    auto ecf = Criar();
    queue("rLerAliquotas_ECF_Daruma", Responde(1, {"T1800;Sxxxx;S0500"}));
    EXPECT_EQ(ecf->ObterAliquotas(), TDoubleArray({18.0, 5.0}));

    // The list is trimmed and split at ";". Each description is cut to 16 characters, "Cartão de
    // crédit".
    queue("rLerMeiosPagto_ECF_Daruma",
          Responde(1, {QStringLiteral(" Dinheiro;Cartão de crédito parcelado ").toLatin1()}));
    const auto meios = ecf->ObterMeiosPgto();
    ASSERT_EQ(meios->Count(), 2);
    EXPECT_EQ(meios->Get(0)->GetDescricao(), QStringLiteral("Dinheiro"));
    EXPECT_EQ(meios->Get(1)->GetDescricao(), QStringLiteral("Cartão de crédit"));
    EXPECT_TRUE(meios->Get(1)->GetIndicador());
    EXPECT_EQ(meios->Get(1)->GetValor1(), Dinheiro(0));
}

// The library's report folder comes from regRetornaValorChave. Each report type has a fixed file
// name there, and some reports are moved next to the program.
TEST_F(DarumaTest, ReportFilesAreFoundInAndMovedOutOfTheLibrarysFolder)
{
    const QString relatorios = pasta.path() + QStringLiteral("relatorios");
    ASSERT_TRUE(QDir().mkpath(relatorios));
    // A default reply answers every folder lookup, however many the driver makes.
    ecfvendors::setDefault("regRetornaValorChave", Responde(1, {relatorios.toUtf8()}));
    auto ecf = Criar();

    const struct
    {
        quint8 tipo;
        const char *nome;
    } tipos[] = {{0, "leiturax.ser"},
                 {1, "retorno.txt"},
                 {2, "retorno.txt"},
                 {3, "espelho_mfd.txt"},
                 {4, "ato_mf_data.txt"},
                 {5, "ato_mfd_data.txt"},
                 {6, "ato_tdm_data.txt"}};
    for (const auto &tipo : tipos) {
        SCOPED_TRACE(tipo.tipo);
        QString arquivo;
        ecf->ObterArquivoRetorno(tipo.tipo, arquivo);
        EXPECT_EQ(arquivo, relatorios + u'/' + QString::fromLatin1(tipo.nome));
    }
    // Type 7 has no file, and the output stays empty.
    QString outro;
    ecf->ObterArquivoRetorno(7, outro);
    EXPECT_TRUE(outro.isEmpty());

    Limpar();
    QString arquivo;
    // Type 2 reads the TDM by date, with the dates sent as ddMMyyyy. The folder is looked up after
    // each report is made.
    ecf->GerarArquivoMFDData(arquivo, "1", 2, 0, QDate(2024, 2, 1), QDate(2024, 2, 29));
    EXPECT_EQ(arquivo, relatorios + QStringLiteral("/ato_tdm_data.txt"));
    ecf->GerarEspelhoMFDCOO(arquivo, "000010", "000020", "1");
    EXPECT_EQ(arquivo, relatorios + QStringLiteral("/espelho_mfd.txt"));
    EXPECT_EQ(Comandos(),
              QStringList({"rGerarRelatorio_ECF_Daruma(TDM|DATAM|01022024|29022024)",
                           "regRetornaValorChave(START|LocalArquivosRelatorios|)",
                           "rGerarEspelhoMFD_ECF_Daruma(2|000010|000020)",
                           "regRetornaValorChave(START|LocalArquivosRelatorios|)"}));

    // Files made by the library are moved beside the program, replacing
    // an older one.
    pasta.writeFile(QStringLiteral("relatorios/daruma.mfd"), "novo");
    pasta.writeFile(QStringLiteral("ato_mfd_coo.bin"), "antigo");
    // Type 1 by COO moves "daruma.mfd" from the library's folder to "ato_mfd_coo.bin" beside the
    // program, replacing the file already there.
    ecf->GerarArquivoMFDCOO(arquivo, "1", 1, "000010", "000020");
    EXPECT_EQ(arquivo, pasta.path() + QStringLiteral("ato_mfd_coo.bin"));
    EXPECT_EQ(pasta.readFile(QStringLiteral("ato_mfd_coo.bin")), QByteArray("novo"));
    EXPECT_FALSE(QFile::exists(relatorios + QStringLiteral("/daruma.mfd")));

    pasta.writeFile(QStringLiteral("relatorios/espelho_mfd.txt"), "espelho");
    // The mirror by date sends the dates as ddMMyy, and its file is also moved beside the program.
    ecf->GerarEspelhoMFDData(arquivo, QDate(2024, 2, 1), QDate(2024, 2, 29), "1");
    EXPECT_EQ(arquivo, pasta.path() + QStringLiteral("espelho_mfd.txt"));
    EXPECT_EQ(ecfvendors::callsTo("rGerarEspelhoMFD_ECF_Daruma").last().args,
              QList<QByteArray>({"1", "010224", "290224"}));

    // Nothing to move: the system's error, with its code.
    QString semArquivo = QStringLiteral("fica");
    try {
        // Type 0 looks for "daruma.mf", which no step created, so the move fails with ENOENT. The
        // message names both paths and the system's own text for the code.
        ecf->GerarArquivoMFDCOO(semArquivo, "1", 0, "0001", "0002");
        ADD_FAILURE() << "no error";
    } catch (const EcfDriver::EOSError &e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ocorreu o seguinte erro tentando mover o arquivo \"") + relatorios
                      + QStringLiteral("/daruma.mf\" para \"") + pasta.path()
                      + QStringLiteral("ato_mf_coo.bin\": ")
                      + QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    EXPECT_EQ(semArquivo, QStringLiteral("fica"));
}

// A refused adjustment is sent, then TEF mode is left, then the error is interpreted, and the
// interpreted text is raised.
TEST_F(DarumaTest, ARefusedItemAdjustmentIsReported)
{
    auto ecf = Criar();
    Ultimo(41, 0);
    queue("eInterpretarErro_ECF_Daruma", Responde(1, {"Desconto maior que o item"}));
    try {
        ecf->AcrescimoDescontoItem(1, 0, Dinheiro(10));
        ADD_FAILURE() << "no error";
    } catch (const EECFError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desconto maior que o item"));
    }
    EXPECT_EQ(Comandos(),
              QStringList({"iCFLancarDescontoItem_ECF_Daruma(001|D$|10,00)",
                           "eTEF_TravarTeclado_ECF_Daruma(0)",
                           "eInterpretarErro_ECF_Daruma(41|)"}));
}

// A report file on another file system cannot simply be renamed; the test checks that its full
// content arrives, the source is removed and no ".tmp" file is left behind.
TEST_F(DarumaTest, AReportFileIsCopiedWhenItLivesOnAnotherFileSystem)
{
    QTemporaryDir outroDisco(QStringLiteral("/dev/shm/mdfe-relatorios-XXXXXX"));
    // Where /dev/shm cannot hold a temporary folder, the test is skipped instead of failing.
    if (!outroDisco.isValid())
        GTEST_SKIP() << "no second file system to move from";
    // Where /dev/shm shares the destination's file system, the move is a
    // rename and the copy is never tried.
    struct stat origemDoDisco {}, destinoDoDisco {};
    ASSERT_EQ(::stat(QFile::encodeName(outroDisco.path()).constData(), &origemDoDisco), 0);
    ASSERT_EQ(::stat(QFile::encodeName(pasta.path()).constData(), &destinoDoDisco), 0);
    if (origemDoDisco.st_dev == destinoDoDisco.st_dev)
        GTEST_SKIP() << "no second file system to move from: /dev/shm is on the file system of "
                     << pasta.path().toStdString();
    // The library's folder now points at the other file system, so "daruma.mf" is looked up there.
    ecfvendors::setDefault("regRetornaValorChave", Responde(1, {outroDisco.path().toUtf8()}));
    QFile origem(outroDisco.path() + QStringLiteral("/daruma.mf"));
    ASSERT_TRUE(origem.open(QIODevice::WriteOnly));
    // 200000 bytes, enough that the whole content must come across and not just a first part.
    origem.write(QByteArray(200000, 'm'));
    origem.close();
    // An older destination file must be replaced by the copied content.
    pasta.writeFile(QStringLiteral("ato_mf_coo.bin"), "antigo");

    auto ecf = Criar();
    QString arquivo;
    ecf->GerarArquivoMFDCOO(arquivo, "1", 0, "0001", "0002");
    EXPECT_EQ(arquivo, pasta.path() + QStringLiteral("ato_mf_coo.bin"));
    EXPECT_EQ(pasta.readFile(QStringLiteral("ato_mf_coo.bin")), QByteArray(200000, 'm'));
    EXPECT_FALSE(origem.exists());
    // No ".tmp" file may remain next to the destination after the copy.
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".tmp")));
}
