/*
 * Tests the Bematech fiscal-printer driver against a fake vendor library. Each test queues canned
 * replies for named library functions and drives the driver through the IECF interface. It then
 * compares the recorded calls and their formatted arguments, or the parsed results and raised
 * errors, with fixed expectations. Before each test the fixture installs the library and writes a
 * bemafi32.ini the driver accepts. Aberta opens the port and clears the record, so a test sees
 * only its own calls. Comandos drops the status reads that follow every command, and table-driven
 * tests name each row through SCOPED_TRACE.
 */
#include "lib/ecf/uBematechEcfImpl.h"

#include "lib/core/kxFunc.h"
#include "platform/os/IniFile.h"
#include "tests/ecf/EcfDriverFixture.h"

using namespace ecftest;
using ecfvendors::queue;

namespace {

// The two status reads that follow each command. The MFD one is used while extended status is on,
// and the plain one after the printer refuses extended status, as
// APrinterWithoutExtendedStatusIsCheckedWithThePlainStatus shows. Comandos filters calls to both
// out of the record.
const QStringList LeiturasDeStatus{QStringLiteral("Bematech_FI_RetornoImpressoraMFD"),
                                   QStringLiteral("Bematech_FI_RetornoImpressora")};

class BematechTest : public EcfDriverTest
{
protected:
    // Runs before every test. Any test needing another ini or library version overwrites the files
    // afterwards, through the same pasta helper.
    void SetUp() override
    {
        EcfDriverTest::SetUp();
        pasta.installBematech();
        // Impressora=1 is the value the driver keeps without correcting it or warning (see
        // TheMfdPrinterKeyIsCorrectedOnce). Ordinary tests therefore start with no warning message
        // and an unchanged ini.
        pasta.writeFile(QStringLiteral("bemafi32.ini"), "[MFD]\r\nImpressora=1\r\n");
    }

    // Builds the driver without opening the port. Tests use it where the constructor's own work is
    // under test, such as the ini check, the library version check or the library loading.
    static std::shared_ptr<TBematechEcf> Criar() { return TCustomECF::Create<TBematechEcf>(); }

    // A printer with its port open (extended status on) and no calls recorded.
    static std::shared_ptr<TBematechEcf> Aberta()
    {
        auto ecf = Criar();
        ecf->AbrirPorta(QStringLiteral("COM1"));
        // Drops AbrePortaSerial and the extended-status toggle from the record, so expected call
        // lists start at the test's first command.
        Limpar();
        return ecf;
    }

    // The commands, without the status reads that check each of them.
    QStringList Comandos() const { return Chamadas(LeiturasDeStatus); }

    // The next status read answers with these bytes.
    static void Status(int ack, int st1, int st2 = 0, int st3 = 0)
    {
        // Only the MFD status read is fed, so this fits printers whose port was opened with
        // extended status on. Each call queues one reply, which is why a test expecting two checks
        // calls it twice.
        queue("Bematech_FI_RetornoImpressoraMFD", Responde(1, {}, {ack, st1, st2, st3}));
    }
};

// One row of an Executar table: a trace name, an operation run on a freshly opened printer, and
// the commands it must send, status reads excluded.
struct Caso
{
    const char *name;
    std::function<void(IECF &)> operacao;
    QStringList chamadas;
};

// Each case gets its own printer, so state left by one case cannot shape the next one's commands.
// This helper sits outside the fixture, so it clears calls through ecfvendors directly and reads
// the filtered commands through a callback.
void Executar(const std::vector<Caso> &casos, const std::function<QStringList()> &comandos)
{
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        auto ecf = TCustomECF::Create<TBematechEcf>();
        ecf->AbrirPorta(QStringLiteral("COM1"));
        ecfvendors::clearCalls();
        caso.operacao(*ecf);
        // Compared right after each operation, because the next case's clear would wipe this
        // record.
        EXPECT_EQ(comandos(), caso.chamadas);
    }
}

} // namespace

TEST_F(BematechTest, AReceiptGoesToThePrinterInItsOwnFormats)
{
    auto ecf = Aberta();
    queue("Bematech_FI_NumeroCupom", Responde(1, {"000042"}));

    // The 41-character name reaches the printer cut to 30 characters: "Maria da Conceição
    // Albuquerque" is exactly 30 long.
    const QString coo = ecf->AbrirCupom(
        std::make_shared<Cliente>(QStringLiteral("12345678909"),
                                  QStringLiteral("Maria da Conceição Albuquerque Figueiredo"),
                                  QStringLiteral("Rua A, 10")));
    EXPECT_EQ(coo, QStringLiteral("000042"));
    // Every command is followed by the status read that checks it.
    EXPECT_EQ(Chamadas(),
              QStringList({"Bematech_FI_AbreCupomMFD(12345678909|Maria da Conceição Albuquerque|"
                           "Rua A, 10)",
                           "Bematech_FI_RetornoImpressoraMFD(&|&|&|&)",
                           "Bematech_FI_NumeroCupom(      )",
                           "Bematech_FI_RetornoImpressoraMFD(&|&|&|&)"}));

    Limpar();
    // The expected line shows the widths. The code "789" is right-aligned in 13 characters, and
    // the description is padded to 29. The quantity goes with three decimals and a comma (2,500),
    // and prices and amounts with two (10,50; 0,00).
    ecf->VenderItem(QStringLiteral("789"),
                    QStringLiteral("Café torrado"),
                    0,
                    1,
                    2.5,
                    QStringLiteral("KG"),
                    Dinheiro(10.5),
                    0,
                    Dinheiro(0),
                    false);
    // The 15-character code keeps its last 13 characters ("34567890ABCDE"). The description is cut
    // to 29, and the rate text "05" is sent as "S05".
    ecf->VenderItemAliquotaTexto(QStringLiteral("1234567890ABCDE"),
                                 QStringLiteral("Açúcar cristal especial de primeira qualidade"),
                                 4,
                                 QStringLiteral("05"),
                                 1,
                                 QStringLiteral("UN"),
                                 Dinheiro(3.99),
                                 1,
                                 Dinheiro(10),
                                 true);
    // The item number becomes three digits. A percentage of 2.5 is sent in hundredths as four
    // digits: 2.5 becomes 0250.
    ecf->AcrescimoDescontoItem(2, 1, Dinheiro(2.5));
    // Totalisation type 2 becomes "A|$" with the amount in reais (1,00). Type 4 sends nothing at
    // all (see the case table below).
    ecf->TotalizarCupom(2, Dinheiro(1));
    ecf->EfetuarPagamento(QStringLiteral("Dinheiro"), Dinheiro(40), QStringLiteral("troco"));
    // The footer tags are matched regardless of letter case. <B>…</b> and <e>…</E> become the ESC
    // sequences in the expected string, and <c> and </C> become single control bytes. The <s> and
    // </S> tags are dropped while their text "-" stays.
    ecf->FecharCupom(QStringLiteral("<B>Obrigado</b> e volte <e>sempre</E><c>!</C><s>-</S>"));

    EXPECT_EQ(Comandos(),
              QStringList({
                  "Bematech_FI_VendeItem(          789|Café torrado                 |01|F|2,500|2|"
                  "10,50|$|0,00)",
                  "Bematech_FI_VendeItem(34567890ABCDE|Açúcar cristal especial de pr|S05|F|1,000|"
                  "3|3,99|%|10,00)",
                  "Bematech_FI_AcrescimoDescontoItemMFD(002|D|%|0250)",
                  "Bematech_FI_IniciaFechamentoCupom(A|$|1,00)",
                  "Bematech_FI_EfetuaFormaPagamento(Dinheiro|40,00)",
                  QString::fromLatin1("Bematech_FI_TerminaFechamentoCupom(\x1b"
                                      "EObrigado\x1b"
                                      "F e volte \x1bW\x01sempre\x1bW0\x0f!\x12-)"),
              }));
}

// Each row sends one operation and checks the exact argument string. The rows cover the field
// widths, padding, cutting, and which amounts are rounded.
TEST_F(BematechTest, ArgumentsAreFormattedAsThePrinterExpects)
{
    const QDate inicio(2024, 2, 1), fim(2024, 2, 29);
    // 700 characters, long enough to show the cut to 618 in the "relatório cortado" row.
    const QString longo = QString(700, u'x');
    // Rounding differs by command. EfetuarPagamento sends 10.009 as 10,00, while Sangria and
    // AberturaDoDia send 10,01 and 100,01. The Suprimento form name is cut to 16 ("Dinheiro em
    // espé"). A linked voucher of value 0 sends both value and COO empty. Only the known tags are
    // stripped from the gerencial report, <gui> stays, and CRLF is added. The 700-character report
    // arrives as 618 x's with no CRLF.
    Executar(
        {
            {"item cancelado em decimal",
             [](IECF &e) { e.CancelarItem(7); },
             {"Bematech_FI_CancelaItemGenerico(7)"}},
            {"índice do relatório com dois dígitos",
             [](IECF &e) { e.AbrirRelatorioGerencial(3); },
             {"Bematech_FI_AbreRelatorioGerencialMFD(03)"}},
            {"desconto em percentual no item",
             [](IECF &e) { e.AcrescimoDescontoItem(5, 1, Dinheiro(2.5)); },
             {"Bematech_FI_AcrescimoDescontoItemMFD(005|D|%|0250)"}},
            {"desconto em valor no item, oito dígitos",
             [](IECF &e) { e.AcrescimoDescontoItem(5, 0, Dinheiro(10)); },
             {"Bematech_FI_AcrescimoDescontoItemMFD(005|D|$|00001000)"}},
            {"acréscimo de tipo desconhecido vai vazio",
             [](IECF &e) { e.AcrescimoDescontoItem(5, 9, Dinheiro(10)); },
             {"Bematech_FI_AcrescimoDescontoItemMFD(005|||)"}},
            {"totalização de tipo desconhecido não chama a impressora",
             [](IECF &e) { e.TotalizarCupom(4, Dinheiro(1)); },
             {}},
            {"pagamento arredondado aos centavos",
             [](IECF &e) { e.EfetuarPagamento(QStringLiteral("Cartão"), Dinheiro(10.009), {}); },
             {"Bematech_FI_EfetuaFormaPagamento(Cartão|10,00)"}},
            {"sangria sem arredondar",
             [](IECF &e) { e.Sangria(Dinheiro(10.009), QStringLiteral("não vai")); },
             {"Bematech_FI_Sangria(10,01)"}},
            {"suprimento com 16 caracteres da forma",
             [](IECF &e) { e.Suprimento(QStringLiteral("Dinheiro em espécie"), Dinheiro(5)); },
             {"Bematech_FI_Suprimento(5,00|Dinheiro em espé)"}},
            {"vinculado de valor zero vai sem valor e COO",
             [](IECF &e) { e.AbrirComprovanteVinculado(QStringLiteral("Cartão"), 2, 0, "123"); },
             {"Bematech_FI_AbreComprovanteNaoFiscalVinculado(Cartão||)"}},
            {"vinculado com valor",
             [](IECF &e) { e.AbrirComprovanteVinculado(QStringLiteral("Cartão"), 2, 12.5, "123"); },
             {"Bematech_FI_AbreComprovanteNaoFiscalVinculado(Cartão|12,50|123)"}},
            {"relatório sem marcações",
             [](IECF &e) { e.ImprimirRelatorioGerencial(QStringLiteral("<b>A</B> <gui>c</gui>")); },
             {"Bematech_FI_UsaRelatorioGerencialMFD(A <gui>c</gui>\r\n)"}},
            {"relatório cortado em 618 caracteres",
             [&](IECF &e) { e.ImprimirRelatorioGerencial(longo); },
             {"Bematech_FI_UsaRelatorioGerencialMFD(" + QString(618, u'x') + ")"}},
            {"leitura X pela serial",
             [](IECF &e) { e.LeituraX(true); },
             {"Bematech_FI_LeituraXSerial()"}},
            {"leitura X impressa", [](IECF &e) { e.LeituraX(false); }, {"Bematech_FI_LeituraX()"}},
            {"leitura da MF por data completa",
             [&](IECF &e) { e.LeituraMFData(true, false, inicio, fim); },
             {"Bematech_FI_LeituraMemoriaFiscalDataMFD(01/02/2024|29/02/2024|c)"}},
            {"leitura da MF por data simplificada pela serial",
             [&](IECF &e) { e.LeituraMFData(false, true, inicio, fim); },
             {"Bematech_FI_LeituraMemoriaFiscalSerialDataMFD(01/02/2024|29/02/2024|s)"}},
            {"leitura da MF por redução",
             [](IECF &e) { e.LeituraMFReducao("0001", "0010", true, false); },
             {"Bematech_FI_LeituraMemoriaFiscalReducaoMFD(0001|0010|c)"}},
            {"leitura da MF por redução pela serial",
             [](IECF &e) { e.LeituraMFReducao("0001", "0010", false, true); },
             {"Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD(0001|0010|s)"}},
            {"estorno de forma de pagamento",
             [](IECF &e) { e.EstornarFormaPgto("Dinheiro", "Cartão", Dinheiro(3.5)); },
             {"Bematech_FI_EstornoFormasPagamento(Dinheiro|Cartão|3,50)"}},
            {"recebimento não fiscal",
             [](IECF &e) {
                 // The three positional fields go through unchanged and without padding.
                 e.AbrirRecebimento("1", "Ana", "Rua B");
                 // The non-fiscal index 3 is sent as two digits, "03", and 12.5 as 12,50.
                 e.EfetuarRecebimento(3, Dinheiro(12.5));
                 e.IniciarFechamentoRecebimento(1, Dinheiro(5));
                 e.IniciarFechamentoRecebimento(3, Dinheiro(2));
                 // Every argument is forwarded, including the complement and message, which the
                 // plain EfetuaFormaPagamento omits.
                 e.EfetuarPagamentoRecebimento("Dinheiro", Dinheiro(20), "compl", "msg");
                 e.FecharRecebimento("fim");
             },
             {"Bematech_FI_AbreRecebimentoNaoFiscalMFD(1|Ana|Rua B)",
              "Bematech_FI_EfetuaRecebimentoNaoFiscalMFD(03|12,50)",
              "Bematech_FI_IniciaFechamentoRecebimentoNaoFiscalMFD(D|%|0|5,00)",
              "Bematech_FI_IniciaFechamentoRecebimentoNaoFiscalMFD(A|%|2,00|0)",
              "Bematech_FI_EfetuaFormaPagamentoMFD(Dinheiro|20,00|compl|msg)",
              "Bematech_FI_FechaRecebimentoNaoFiscalMFD(fim)"}},
            {"linhas entre cupons",
             [](IECF &e) { e.ProgramarLinhasEntreCupons(5); },
             {"Bematech_FI_LinhasEntreCupons(5)"}},
            {"abertura do dia sem arredondar",
             [](IECF &e) { e.AberturaDoDia(Dinheiro(100.009), "Dinheiro"); },
             {"Bematech_FI_AberturaDoDia(100,01|Dinheiro)"}},
            {"gaveta", [](IECF &e) { e.AbrirGaveta(); }, {"Bematech_FI_AcionaGaveta()"}},
            {"vinculado e segunda via fora do modo TEF",
             [](IECF &e) {
                 // Outside TEF mode the plain UsaComprovanteNaoFiscalVinculado is used. The TEF
                 // variant appears in InTefModeLinkedVoucherTextIsCheckedOnceWithoutRepeating.
                 e.ImprimirComprovanteVinculado("linha");
                 e.SegundaViaComprovanteVinculado();
                 e.FecharComprovanteVinculado();
             },
             {"Bematech_FI_UsaComprovanteNaoFiscalVinculado(linha)",
              "Bematech_FI_SegundaViaNaoFiscalVinculadoMFD()",
              "Bematech_FI_FechaComprovanteNaoFiscalVinculado()"}},
        },
        [this] { return Comandos(); });
}

TEST_F(BematechTest, TheCutterIsUsedOnlyOnPrinterTypesThatHaveOne)
{
    // Each pass queues one answer for the printer-type query. Under these expectations only types
    // 2, 4, 6 and 8 lead to the cutter command.
    for (const int tipo : {1, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(tipo);
        // A fresh printer per type, so a type answer left from one pass cannot affect the next.
        auto ecf = Aberta();
        queue("Bematech_FI_VerificaTipoImpressora", Responde(1, {}, {tipo}));
        ecf->AcionarGuilhotina();
        const bool temGuilhotina = tipo % 2 == 0;
        EXPECT_EQ(Comandos().contains("Bematech_FI_AcionaGuilhotinaMFD(0)"), temGuilhotina);
    }
}

TEST_F(BematechTest, CancellationsReachThePrinter)
{
    auto ecf = Aberta();
    // Three items are sold first, so the driver has a last item number for CancelarUltimoItem.
    for (int i = 0; i < 3; ++i)
        ecf->VenderItem("1", "Item", 0, 1, 1, "UN", Dinheiro(1), 0, Dinheiro(0), false);
    Limpar();
    ecf->CancelarItem(1);
    // Sends item 3. That is the third item sold, and cancelling item 1 just before does not lower
    // the number. No query call appears in the record, so the number comes from the driver's own
    // count.
    ecf->CancelarUltimoItem();
    ecf->CancelarCupom();
    // The seven arguments are joined in order, unchanged.
    ecf->EstornarVinculadoPosterior("1", "2", "3", "4", "5", "6", "7");
    ecf->CancelarRecebimento("cpf", "nome", "endereço");
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_CancelaItemGenerico(1)",
                           "Bematech_FI_CancelaItemGenerico(3)",
                           "Bematech_FI_CancelaCupom()",
                           "Bematech_FI_EstornoNaoFiscalVinculadoPosteriorMFD(1|2|3|4|5|6|7)",
                           "Bematech_FI_CancelaRecebimentoNaoFiscalMFD(cpf|nome|endereço)"}));
}

TEST_F(BematechTest, ZReductionWithAndWithoutSettingTheClock)
{
    auto ecf = Aberta();
    ecf->ReducaoZ();
    // Without a clock the two arguments are <null>. With one they are dd/MM/yy and hh:mm:ss: 5
    // March 2024 14:07:09 becomes 05/03/24|14:07:09.
    ecf->ReducaoZAjustandoRelogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_ReducaoZ(<null>|<null>)",
                           "Bematech_FI_ReducaoZ(05/03/24|14:07:09)"}));
}

namespace {

// The reply of DadosUltimaReducaoMFD: 37 comma-separated fields.
QByteArray RespostaRZ(const QByteArray &movimento)
{
    // Sixteen groups of 14 digits in cents. Only the first two are non-zero, 100000 cents =
    // 1.000,00 and 250 cents = 2,50, so the other 14 groups are zeros.
    QByteArray totais;
    totais += "00000000100000"; // T01: 1.000,00
    totais += "00000000000250"; // 02: 2,50
    totais += QByteArray(14 * 14, '0');
    // Sixteen rates of four digits in hundredths: 1800 is 18.00% and 0500 is 5.00%, followed by 14
    // zero rates.
    QByteArray aliquotas = "1800"
                           "0500"
                           + QByteArray(14 * 4, '0');
    // The field order fixes each getter's value in the next test. "01" is read as the set flag,
    // "0002" as CRO 2 and "0123" as CRZ 123. The non-numeric "xx", "yy" and "zz" fields parse
    // without error, so the driver does not read them as numbers.
    const QList<QByteArray> campos = {
        "01",
        "0002",
        "0123",
        "004567",
        "000089",
        "001234",
        "000010",
        "000003",
        "000007",
        "000004",
        "xx",
        "yy",
        "0005",
        "0006",
        "0008",
        "000000012345678",
        totais,
        "00000000001000", // 17 isentas ICMS 10,00
        "00000000002000", // 18 não incidência ICMS 20,00
        "00000000003000", // 19 substituição ICMS 30,00
        "00000000000100", // 20 isentas ISS 1,00
        "00000000000200", // 21 não incidência ISS 2,00
        "00000000000300", // 22 substituição ISS 3,00
        "00000000000050", // 23 descontos ICMS 0,50
        "00000000000025", // 24 descontos ISS 0,25
        "00000000000010", // 25 acréscimos ICMS 0,10
        "00000000000020", // 26 acréscimos ISS 0,20
        "00000000000500", // 27 cancelamentos ICMS 5,00
        "00000000000000", // 28 cancelamentos ISS
        "zz",
        "00000000005000", // 30 sangrias 50,00
        "00000000010000", // 31 suprimentos 100,00
        "00000000000150", // 32 descontos NF 1,50
        "00000000000075", // 33 acréscimos NF 0,75
        "00000000000000", // 34 cancelamentos NF
        aliquotas,
        movimento,
    };
    // The 37 fields are joined with commas into one reply string, with the movement date last.
    return campos.toList().join(',');
}

} // namespace

TEST_F(BematechTest, TheLastZReductionIsReadFromItsRecord)
{
    auto ecf = Aberta();
    // The record alone does not hold everything checked below. The COO range comes from
    // InicioFimCOOsMFD, and the ISS rate indices from VerificaIndiceAliquotasIss.
    queue("Bematech_FI_DadosUltimaReducaoMFD", Responde(1, {RespostaRZ("050324")}));
    queue("Bematech_FI_InicioFimCOOsMFD", Responde(1, {"004500", "004567"}));
    // Index "02" marks the second rate as ISS, which is why the second totalizer is named S02
    // while the others keep T.
    queue("Bematech_FI_VerificaIndiceAliquotasIss", Responde(1, {"02"}));

    const std::shared_ptr<IDadosUltimaRZ> rz = ecf->ObterDadosUltimaRZ();
    EXPECT_TRUE(rz->GetSinalizadorRZ());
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
    EXPECT_EQ(rz->GetContadorAuxiliar2(), 6);
    EXPECT_EQ(rz->GetContadorAuxiliar1(), 8);
    EXPECT_EQ(rz->GetCOO_INI(), 4500);
    EXPECT_EQ(rz->GetCOO_FIN(), 4567);
    // CER is not in the record, so it stays 0.
    EXPECT_EQ(rz->GetCER(), 0);
    // The 15-digit GT field 000000012345678 is read in cents, giving 123456.78.
    EXPECT_EQ(rz->GetGT(), Dinheiro(123456.78));
    EXPECT_EQ(rz->GetSubstituicaoICMS(), Dinheiro(30));
    EXPECT_EQ(rz->GetDescontosISS(), Dinheiro(0.25));
    EXPECT_EQ(rz->GetSangrias(), Dinheiro(50));
    EXPECT_EQ(rz->GetSuprimentos(), Dinheiro(100));
    EXPECT_EQ(rz->GetAcrescimosNF(), Dinheiro(0.75));
    // The movement date "050324" is read as ddMMyy.
    EXPECT_EQ(rz->GetDataMovimento(), QDate(2024, 3, 5));

    // Sixteen rate totalizers (S for the rates named in the ISS index reply),
    // then twelve fixed ones; the gross sales of the day add all 28.
    const auto totalizadores = rz->GetTotalizadores();
    // 16 rate totalizers plus the 12 fixed ones.
    ASSERT_EQ(totalizadores->Count(), 28);
    const auto t01 = totalizadores->Get(0);
    EXPECT_EQ(t01->GetNome(), QStringLiteral("T01"));
    EXPECT_DOUBLE_EQ(t01->GetAliquota(), 18.0);
    EXPECT_EQ(t01->GetValor(), Dinheiro(1000));
    const auto s02 = totalizadores->Get(1);
    EXPECT_EQ(s02->GetNome(), QStringLiteral("S02"));
    EXPECT_DOUBLE_EQ(s02->GetAliquota(), 5.0);
    EXPECT_EQ(s02->GetValor(), Dinheiro(2.5));
    EXPECT_EQ(totalizadores->Get(15)->GetNome(), QStringLiteral("T16"));
    QStringList fixos;
    for (int i = 16; i < 28; ++i)
        fixos << totalizadores->Get(i)->GetNome();
    EXPECT_EQ(
        fixos,
        QStringList(
            {"F1", "FS1", "I1", "IS1", "N1", "NS1", "DT", "AT", "DS", "AS", "Can-T", "Can-S"}));
    EXPECT_EQ(totalizadores->Find(QStringLiteral("NS1"))->GetValor(), Dinheiro(2));
    EXPECT_EQ(totalizadores->Find(QStringLiteral("Can-T"))->GetValor(), Dinheiro(5));
    // The gross sales add all 28 totalizers, discounts and cancellations included: 1000 + 2.50
    // from the rate groups plus 72.05 from fields 17 to 28 give 1074.55.
    EXPECT_DOUBLE_EQ(rz->GetVendaBrutaDia(), 1074.55);
}

TEST_F(BematechTest, AZReductionWithoutMovementDateIsDatedToday)
{
    auto ecf = Aberta();
    // An all-zero movement date is not parsed as a date; the driver dates the reduction with
    // Agora().
    queue("Bematech_FI_DadosUltimaReducaoMFD", Responde(1, {RespostaRZ("000000")}));
    EXPECT_EQ(ecf->ObterDadosUltimaRZ()->GetDataMovimento(), Agora().date());
}

// Malformed records raise instead of yielding partial or zero values. A short field list or a
// totals field of fewer than 16 groups gives ERangeError, and a non-numeric counter or amount
// gives EConvertError.
TEST_F(BematechTest, ABadZReductionRecordIsAnErrorNotAGuess)
{
    const struct
    {
        const char *name;
        QByteArray resposta;
        const char *erro;
    } casos[] = {
        {"campos a menos", "01,0002,0123", "ERangeError"},
        {"totais mais curtos que 16 grupos",
         RespostaRZ("050324").replace("00000000000250", "0250"),
         "ERangeError"},
        {"contador que não é número",
         RespostaRZ("050324").replace(",0123,", ",01x3,"),
         "EConvertError"},
        {"valor que não é número",
         RespostaRZ("050324").replace("000000012345678", "12.345,67"),
         "EConvertError"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        auto ecf = Aberta();
        queue("Bematech_FI_DadosUltimaReducaoMFD", Responde(1, {caso.resposta}));
        // EXPECT_THROW needs the exception type at compile time, so the table's type name picks
        // one of two branches.
        if (QByteArray(caso.erro) == "ERangeError")
            EXPECT_THROW(ecf->ObterDadosUltimaRZ(), ERangeError);
        else
            EXPECT_THROW(ecf->ObterDadosUltimaRZ(), EConvertError);
    }
}

// Return code 0 and the listed negative codes raise EECFError with the library's message and code
// 0. Code 1, code 2, and -7, which is not in the list, pass.
TEST_F(BematechTest, TheLibrarysErrorCodesBecomeTheirMessages)
{
    const struct
    {
        int codigo;
        const char *mensagem; // nullptr: the code passes
    } casos[] = {
        {0, "Erro de Comunicação com a ECF"},
        {-1, "Erro de Execução na Função"},
        {-2, "Parâmetro Inválido"},
        {-3, "Alíquota não programada"},
        {-4, "O arquivo de inicialização BemaFI32.ini não foi encontrado"},
        {-5, "Erro ao Abrir a Porta de Comunicação"},
        {-6, "Impressora desligada ou desconectada"},
        {-19, "Parâmetro diferentes"},
        {-24, "Forma de pagamento não programada."},
        {1, nullptr},
        {-7, nullptr},
        {2, nullptr},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        // AcionaGaveta takes no arguments, so the gaveta command carries each return code under
        // test.
        queue("Bematech_FI_AcionaGaveta", Responde(caso.codigo));
        if (!caso.mensagem) {
            EXPECT_NO_THROW(ecf->AbrirGaveta());
            continue;
        }
        try {
            ecf->AbrirGaveta();
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
            EXPECT_EQ(e.Codigo(), 0);
        }
    }
}

// The check reads the four status bytes in a fixed order. ACK 0 skips everything, 21 is NAK, and 6
// lets ST1, ST2 and ST3 be examined, in that order, so the first byte with an error decides. In
// ST1 the highest error bit wins and the message carries the whole byte (129 gives "129: Fim de
// Papel"). Bits 6 and 1 of ST1 are not errors. ST2 is checked from bit 7 down. Only ST3 errors
// carry a non-zero Codigo, equal to the byte.
TEST_F(BematechTest, StatusBytesAreDecoded)
{
    const struct
    {
        const char *name;
        int ack, st1, st2, st3;
        const char *mensagem; // nullptr: no error
        int codigo;
    } casos[] = {
        {"ACK 0 não é examinado", 0, 255, 255, 14, nullptr, 0},
        {"NAK", 21, 0, 0, 0, "A Impressora retornou NAK.", 0},
        {"tudo certo", 6, 0, 0, 0, nullptr, 0},
        {"fim de papel", 6, 128, 0, 0, "128: Fim de Papel", 0},
        {"relógio", 6, 32, 0, 0, "32: Erro no relógio da impressora", 0},
        {"impressora em erro", 6, 16, 0, 0, "16: Impressora em erro", 0},
        {"sem ESC", 6, 8, 0, 0, "8: Comando não iniciado com ESC", 0},
        {"comando inexistente", 6, 4, 0, 0, "4: Comando Inexistente", 0},
        {"parâmetros", 6, 1, 0, 0, "1: Nº de Parâmetros Inválidos", 0},
        {"ST1 bits 6 e 1 não são erro", 6, 66, 0, 0, nullptr, 0},
        {"o bit mais alto de ST1 vale", 6, 129, 0, 0, "129: Fim de Papel", 0},
        {"ST1 antes de ST2", 6, 4, 128, 0, "4: Comando Inexistente", 0},
        {"ST2 bit 7", 6, 0, 128, 0, "Tipo de parâmetro do método inválido", 0},
        {"ST2 bit 6", 6, 0, 64, 0, "Memória fiscal cheia", 0},
        {"ST2 bit 5", 6, 0, 32, 0, "Erro na memória RAM", 0},
        {"ST2 bit 4", 6, 0, 16, 0, "Alíquota não programada", 0},
        {"ST2 bit 3", 6, 0, 8, 0, "Capacidade de alíquotas esgotada", 0},
        {"ST2 bits 2 e 1", 6, 0, 6, 0, "Cancelamento não permitido", 0},
        {"ST2 bit 1", 6, 0, 2, 0, "CNPJ/IE não programados", 0},
        {"ST2 bit 0", 6, 0, 1, 0, "Comando não Executado", 0},
        {"ST2 antes de ST3", 6, 0, 1, 14, "Comando não Executado", 0},
        {"ST3 da tabela", 6, 0, 0, 14, "Alíquota não programada", 14},
        {"ST3 primeiro da tabela", 6, 0, 0, 1, "Comando inválido", 1},
        {"ST3 com aspas",
         6,
         0,
         0,
         165,
         "Descrição do primeiro item do Bilhete de passagem diferente de \"TARIFA\"",
         165},
        {"ST3 último da tabela",
         6,
         0,
         0,
         218,
         "Cancelamento de acréscimo/desconto não permitido",
         218},
        {"ST3 desconhecido", 6, 0, 0, 300, "Erro desconhecido (Bematech): 300", 300},
    };
    // One printer serves every row; each row queues exactly the one status reply its gaveta
    // command consumes.
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        Status(caso.ack, caso.st1, caso.st2, caso.st3);
        if (!caso.mensagem) {
            EXPECT_NO_THROW(ecf->AbrirGaveta());
            continue;
        }
        try {
            ecf->AbrirGaveta();
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
            EXPECT_EQ(e.Codigo(), caso.codigo);
        }
    }
}

TEST_F(BematechTest, APrinterWithoutExtendedStatusIsCheckedWithThePlainStatus)
{
    // The printer refuses extended status, so the driver calls the same function again with 0.
    // From then on it checks commands with the three-byte plain status read.
    queue("Bematech_FI_HabilitaDesabilitaRetornoEstendidoMFD", Responde(0));
    auto ecf = Criar();
    ecf->AbrirPorta(QStringLiteral("COM1"));
    EXPECT_EQ(Chamadas(),
              QStringList({"Bematech_FI_AbrePortaSerial()",
                           "Bematech_FI_HabilitaDesabilitaRetornoEstendidoMFD(1)",
                           "Bematech_FI_HabilitaDesabilitaRetornoEstendidoMFD(0)"}));

    Limpar();
    // The plain read takes three bytes (ACK, ST1, ST2); ACK 6 with zeros passes.
    queue("Bematech_FI_RetornoImpressora", Responde(1, {}, {6, 0, 0}));
    ecf->AbrirGaveta();
    EXPECT_EQ(Chamadas(),
              QStringList({"Bematech_FI_AcionaGaveta()", "Bematech_FI_RetornoImpressora(&|&|&)"}));
}

// Opening the port has its own messages. The -5 text here is in lower case, unlike the generic
// table's "Erro ao Abrir a Porta de Comunicação".
TEST_F(BematechTest, OpeningThePortReportsItsOwnFailures)
{
    const struct
    {
        int codigo;
        const char *mensagem;
    } casos[] = {
        {-5, "Erro ao abrir a porta de comunicação"},
        {-4, "O arquivo de inicialização BemaFI32.ini não foi encontrado"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        auto ecf = Criar();
        queue("Bematech_FI_AbrePortaSerial", Responde(caso.codigo));
        try {
            ecf->AbrirPorta(QStringLiteral("COM1"));
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
        }
    }
    auto ecf = Aberta();
    queue("Bematech_FI_FechaPortaSerial", Responde(0));
    // Closing the port raises on return code 0 as well.
    EXPECT_THROW(ecf->FecharPorta(), EECFError);
}

// In interactive mode a failed command is offered for repeating. Three failures answered Yes give
// four calls, and the fourth uses the fake's default reply, which passes.
TEST_F(BematechTest, TheOperatorMayRepeatAFailedCommand)
{
    auto ecf = Aberta();
    ecf->SetInterativo(true);
    for (int i = 0; i < 3; ++i)
        queue("Bematech_FI_AcionaGaveta", Responde(0));
    for (int i = 0; i < 3; ++i)
        ui->queueMessageBoxAnswer(ui::mrYes);

    ecf->AbrirGaveta();
    EXPECT_EQ(ecfvendors::callsTo("Bematech_FI_AcionaGaveta").size(), 4);
    ASSERT_EQ(ui->messageBoxes().size(), 3);
    const testsupport::AskedMessageBox &pergunta = ui->messageBoxes().first();
    EXPECT_EQ(pergunta.caption, QStringLiteral("Erro ECF"));
    EXPECT_EQ(pergunta.icon, ui::MessageIcon::Error);
    EXPECT_EQ(pergunta.buttons, ui::MessageButtons::YesNo);
    // The question names the operation ("Abrir Gaveta") and the library message, joined with CRLF.
    EXPECT_EQ(pergunta.text,
              QStringLiteral("Ocorreu um erro ao tentar Abrir Gaveta:\r\nErro de Comunicação com a "
                             "ECF\r\nDeseja tentar novamente?"));
}

TEST_F(BematechTest, RefusingToRepeatEndsTheCommandSilently)
{
    auto ecf = Aberta();
    ecf->SetInterativo(true);
    queue("Bematech_FI_AcionaGaveta", Responde(0));
    ui->queueMessageBoxAnswer(ui::mrNo);
    // Answering No ends the command with EAbort instead of EECFError, and the command is not sent
    // again.
    EXPECT_THROW(ecf->AbrirGaveta(), EAbort);
    EXPECT_EQ(ecfvendors::callsTo("Bematech_FI_AcionaGaveta").size(), 1);
}

TEST_F(BematechTest, WithoutTheRetryQuestionAFailureRaises)
{
    auto ecf = Aberta();
    queue("Bematech_FI_AcionaGaveta", Responde(0));
    // Non-interactive mode raises straight away and asks nothing.
    EXPECT_THROW(ecf->AbrirGaveta(), EECFError);
    EXPECT_TRUE(ui->messageBoxes().isEmpty());
}

TEST_F(BematechTest, TheRetryQuestionLeavesTefModeFirstEvenWhenThePrinterStaysInError)
{
    auto ecf = Aberta();
    ecf->SetInterativo(true);
    ecf->EntrarModoTEF();
    Limpar();
    // Out of paper: the failed command and the TEF exit both see it; the
    // operator still gets the question about the command.
    Status(6, 128);
    Status(6, 128);
    ui->queueMessageBoxAnswer(ui::mrYes);

    ecf->AbrirGaveta();
    // The driver leaves TEF mode before asking, even though the exit itself reports the paper
    // error. Only the command's question is shown.
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_AcionaGaveta()",
                           "Bematech_FI_FinalizaModoTEF()",
                           "Bematech_FI_AcionaGaveta()"}));
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_TRUE(ui->messageBoxes().first().text.contains(QStringLiteral("128: Fim de Papel")));
}

TEST_F(BematechTest, InTefModeLinkedVoucherTextIsCheckedOnceWithoutRepeating)
{
    auto ecf = Aberta();
    ecf->SetInterativo(true);
    ecf->EntrarModoTEF();
    EXPECT_TRUE(ecf->GetEmModoTEF());
    Limpar();
    // The TEF voucher function fails once. The expected list holds a single call to it followed by
    // FinalizaModoTEF, so even with a Yes queued the text is not sent again in TEF mode.
    queue("Bematech_FI_UsaComprovanteNaoFiscalVinculadoTEF", Responde(0));
    ui->queueMessageBoxAnswer(ui::mrYes);
    ecf->ImprimirComprovanteVinculado(QStringLiteral("via do cliente"));
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_UsaComprovanteNaoFiscalVinculadoTEF(via do cliente)",
                           "Bematech_FI_FinalizaModoTEF()"}));
    // The failure also takes the driver out of TEF mode.
    EXPECT_FALSE(ecf->GetEmModoTEF());

    ecf->EntrarModoTEF();
    Limpar();
    // Leaving TEF mode on request sends only FinalizaModoTEF.
    ecf->SairModoTEF();
    EXPECT_EQ(Comandos(), QStringList({"Bematech_FI_FinalizaModoTEF()"}));
}

// Each fiscal-flag bit maps to one TEcfStatus element. Bits 4 and 6 map to none, and the -1 rows
// expect an empty set.
TEST_F(BematechTest, FiscalFlagsAndStatusBecomeStatusElements)
{
    const struct
    {
        int bit;
        int elemento; // -1: none
    } flags[] = {{0, 2}, {1, 3}, {2, 5}, {3, 4}, {4, -1}, {5, 6}, {6, -1}, {7, 10}};
    auto ecf = Aberta();
    for (const auto &flag : flags) {
        SCOPED_TRACE(flag.bit);
        // One flag byte with only the bit under test set, so each row checks a single mapping.
        queue("Bematech_FI_FlagsFiscais", Responde(1, {}, {1 << flag.bit}));
        TEcfStatus esperado;
        if (flag.elemento >= 0)
            esperado.Include(flag.elemento);
        EXPECT_EQ(ecf->ObterFlagsFiscais(), esperado);
    }

    const struct
    {
        const char *name;
        int ligada; // VerificaImpressoraLigada's result
        int st1;
        int gaveta;
        QByteArray zPendente;
        QList<int> elementos;
    } status[] = {
        {"nada a relatar", 1, 0, 1, "0", {}},
        {"desligada", 2, 0, 1, "0", {1}},
        {"fim de papel", 1, 128, 1, "0", {7}},
        {"ST1 bit 6", 1, 64, 1, "0", {8}},
        {"impressora em erro", 1, 16, 1, "0", {12}},
        {"cupom aberto", 1, 2, 1, "0", {2}},
        {"gaveta aberta", 1, 0, 0, "0", {9}},
        {"redução Z pendente", 1, 0, 1, "1", {11}},
    };
    // ObterStatus makes four reads: printer-on, printer state, drawer and pending Z. Each row
    // queues one reply for each, so every read gets its own answer.
    for (const auto &caso : status) {
        SCOPED_TRACE(caso.name);
        // A result of 2 from the printer-on check is reported as an element rather than raised as
        // an error.
        queue("Bematech_FI_VerificaImpressoraLigada", Responde(caso.ligada));
        // ST1 64 is no error in the command check, yet here it becomes a status element.
        queue("Bematech_FI_VerificaEstadoImpressora", Responde(1, {}, {6, caso.st1, 0}));
        // A drawer byte of 0 is read as open.
        queue("Bematech_FI_VerificaEstadoGaveta", Responde(1, {}, {caso.gaveta}));
        queue("Bematech_FI_VerificaZPendente", Responde(1, {caso.zPendente}));
        TEcfStatus esperado;
        for (const int elemento : caso.elementos)
            esperado.Include(elemento);
        EXPECT_EQ(ecf->ObterStatus(), esperado);
    }
}

TEST_F(BematechTest, TheOpenDocumentComesFromTheExtendedStatus)
{
    const struct
    {
        int estado;
        int flags;
        quint8 tipo;
    } casos[] = {
        {1, 0, tdRecebimento},
        {2, 0, tdComprovanteVinculado},
        {4, 0, tdRelatorioGerencial},
        {3, 0, tdRecebimento},
        {0, 1, tdCupomFiscal},
        {0, 0, tdNenhum},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.estado);
        // State 1 and state 3 both give a receipt, 2 a linked voucher and 4 a gerencial report.
        // State 0 falls back to the fiscal flags, where bit 0 gives a fiscal coupon.
        queue("Bematech_FI_StatusEstendidoMFD", Responde(1, {}, {caso.estado}));
        // A default rather than a queued reply, since the flags are read only when the state is 0,
        // and a queued reply left unused would be consumed by a later row.
        ecfvendors::setDefault("Bematech_FI_FlagsFiscais", Responde(1, {}, {caso.flags}));
        EXPECT_EQ(ecf->ObterTipoDocumento(), caso.tipo);
    }
}

// Each row feeds one library function and checks the string the driver hands back. Counters may be
// trimmed or cut. CRO keeps its last three digits, and the SB version keeps only digits. Amounts
// are read in cents, and dates as ddMMyy with times as hhmmss. The SB date comes from the second
// field of its reply and the user date from the first.
TEST_F(BematechTest, ReadingsComeBackInTheFrameworksForm)
{
    const struct
    {
        const char *name;
        QByteArray funcao;
        QList<QByteArray> resposta;
        std::function<QString(IECF &)> leitura;
        QString esperado;
    } casos[] = {
        {"COO aparado",
         "Bematech_FI_NumeroCupom",
         {" 123  "},
         [](IECF &e) { return e.ObterNumeroCOO(); },
         "123"},
        {"CRZ como escrito",
         "Bematech_FI_NumeroReducoes",
         {"0012"},
         [](IECF &e) { return e.ObterCRZ(); },
         "0012"},
        {"CRO com os três últimos",
         "Bematech_FI_NumeroIntervencoes",
         {"0003"},
         [](IECF &e) { return e.ObterCRO(); },
         "003"},
        {"CCF",
         "Bematech_FI_ContadorCupomFiscalMFD",
         {"000077"},
         [](IECF &e) { return e.ObterCCF().toString(); },
         "000077"},
        {"CDC",
         "Bematech_FI_ContadorComprovantesCreditoMFD",
         {"0005 "},
         [](IECF &e) { return e.ObterCDC().toString(); },
         "0005"},
        {"CRG",
         "Bematech_FI_ContadorRelatoriosGerenciaisMFD",
         {"000009"},
         [](IECF &e) { return e.ObterCRG().toString(); },
         "000009"},
        {"CNF",
         "Bematech_FI_NumeroOperacoesNaoFiscais",
         {"000011"},
         [](IECF &e) { return e.ObterCNF().toString(); },
         "000011"},
        {"número da ECF",
         "Bematech_FI_NumeroCaixa",
         {"001 "},
         [](IECF &e) { return e.ObterNumeroECF(); },
         "001"},
        {"loja",
         "Bematech_FI_NumeroLoja",
         {"0002"},
         [](IECF &e) { return e.ObterNumeroLoja(); },
         "0002"},
        {"usuário",
         "Bematech_FI_NumeroSubstituicoesProprietario",
         {"0001"},
         [](IECF &e) { return e.ObterNumeroUsuario(); },
         "0001"},
        {"série da ECF",
         "Bematech_FI_NumeroSerieMFD",
         {"BE050875600000012345"},
         [](IECF &e) { return e.ObterNumeroSerieECF(); },
         "BE050875600000012345"},
        {"série da MFD",
         "Bematech_FI_NumeroSerieMFD",
         {"BE0508756000000123  "},
         [](IECF &e) { return e.ObterNumeroSerieMFD(); },
         "BE0508756000000123"},
        {"firmware",
         "Bematech_FI_VersaoFirmwareMFD",
         {"010003"},
         [](IECF &e) { return e.ObterVersaoFirmware(); },
         "010003"},
        {"versão do SB só com dígitos",
         "Bematech_FI_VersaoFirmware",
         {"01.00.02"},
         [](IECF &e) { return e.ObterVersaoSB(); },
         "010002"},
        {"marca",
         "Bematech_FI_MarcaModeloTipoImpressoraMFD",
         {"BEMATECH", "MP-4000 TH FI", "ECF-IF"},
         [](IECF &e) { return e.ObterMarca(); },
         "BEMATECH"},
        {"modelo",
         "Bematech_FI_MarcaModeloTipoImpressoraMFD",
         {"BEMATECH", "MP-4000 TH FI ", "ECF-IF"},
         [](IECF &e) { return e.ObterModelo(); },
         "MP-4000 TH FI"},
        {"tipo",
         "Bematech_FI_MarcaModeloTipoImpressoraMFD",
         {"BEMATECH", "MP-4000", "ECF-IF"},
         [](IECF &e) { return e.ObterTipo(); },
         "ECF-IF"},
        {"código nacional do modelo",
         "Bematech_FI_MarcaModeloTipoImpressoraMFD",
         {"BEMATECH", "MP-20 FI II", "ECF-IF"},
         [](IECF &e) { return e.ObterCodigoNacional(); },
         "030502"},
        {"código nacional de outro modelo",
         "Bematech_FI_MarcaModeloTipoImpressoraMFD",
         {"BEMATECH", "MP-20 FI III", "ECF-IF"},
         [](IECF &e) { return e.ObterCodigoNacional(); },
         ""},
        {"MF adicional",
         "Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional",
         {"", "", "A"},
         [](IECF &e) { return e.ObterMFAdicional(); },
         "A"},
        {"GT em centavos",
         "Bematech_FI_GrandeTotal",
         {"000000000000123456"},
         [](IECF &e) { return CurrToStr(e.ObterGT()); },
         "1234,56"},
        {"venda bruta",
         "Bematech_FI_VendaBruta",
         {"000000000000010000"},
         [](IECF &e) { return CurrToStr(e.ObterVendaBruta()); },
         "100"},
        {"subtotal",
         "Bematech_FI_SubTotal",
         {"00000000001999"},
         [](IECF &e) { return CurrToStr(e.ObterSubtotal()); },
         "19,99"},
        {"sangrias",
         "Bematech_FI_VerificaTotalizadoresParciais",
         {"1,2,3,4,5,00000000001500,00000000002500"},
         [](IECF &e) { return CurrToStr(e.ObterTotalSangrias()); },
         "15"},
        {"suprimentos",
         "Bematech_FI_VerificaTotalizadoresParciais",
         {"1,2,3,4,5,00000000001500,00000000002500"},
         [](IECF &e) { return CurrToStr(e.ObterTotalSuprimentos()); },
         "25"},
        {"data e hora",
         "Bematech_FI_DataHoraImpressora",
         {"050324", "140709"},
         [](IECF &e) { return e.ObterDataHora().toString(Qt::ISODate); },
         "2024-03-05T14:07:09"},
        {"data do movimento",
         "Bematech_FI_DataMovimento",
         {"290224"},
         [](IECF &e) { return e.ObterDataMovimento().toString(Qt::ISODate); },
         "2024-02-29"},
        {"data e hora da última RZ",
         "Bematech_FI_DataHoraReducao",
         {"040324", "235901"},
         [](IECF &e) { return e.ObterDataHoraUltimaRZ().toString(Qt::ISODate); },
         "2024-03-04T23:59:01"},
        {"data do SB",
         "Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional",
         {"01/02/2024 10:11:12", "03/04/2023 05:06:07", ""},
         [](IECF &e) { return e.ObterDataSB().toString(Qt::ISODate); },
         "2023-04-03T05:06:07"},
        {"data do SB pelo usuário",
         "Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional",
         {"01/02/2024 10:11:12", "03/04/2023 05:06:07", ""},
         [](IECF &e) { return e.ObterDataSBUsuario().toString(Qt::ISODate); },
         "2024-02-01T10:11:12"},
    };
    // Readings are taken on one printer in table order, one queued reply each.
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        queue(caso.funcao, Responde(1, caso.resposta));
        // CurrToStr drops trailing zero decimals, so 10000 cents read as "100" and 1500 as "15".
        EXPECT_EQ(caso.leitura(*ecf), caso.esperado);
    }
}

TEST_F(BematechTest, TheCooRangeIsZeroWhenThePrinterLeavesItBlank)
{
    auto ecf = Aberta();
    // No reply is queued at first, so the range is read from the fake's default, which leaves both
    // fields blank.
    QString inicial, final;
    ecf->ObterFaixaCOO(inicial, final);
    // Blank fields become six zeros rather than empty strings.
    EXPECT_EQ(inicial, QStringLiteral("000000"));
    EXPECT_EQ(final, QStringLiteral("000000"));
    queue("Bematech_FI_InicioFimCOOsMFD", Responde(1, {"000100", "000200"}));
    ecf->ObterFaixaCOO(inicial, final);
    EXPECT_EQ(inicial, QStringLiteral("000100"));
    EXPECT_EQ(final, QStringLiteral("000200"));
}

// Only 1 means on. Codes -6 and 2 give false without an error, and the others raise. Here -1
// carries "Verifique" in its message, unlike the generic error table.
TEST_F(BematechTest, CheckingWhetherThePrinterIsOnMapsItsCodes)
{
    const struct
    {
        int codigo;
        const char *mensagem; // nullptr: the answer below
        bool ligada;
    } casos[] = {
        {1, nullptr, true},
        {0, "Erro de Comunicação com a ECF", false},
        {-5, "Erro ao Abrir a Porta de Comunicação", false},
        {-4, "O arquivo de inicialização BemaFI32.ini não foi encontrado", false},
        {-1, "Erro de Execução na Função. Verifique", false},
        {-6, nullptr, false},
        {2, nullptr, false},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        queue("Bematech_FI_VerificaImpressoraLigada", Responde(caso.codigo));
        if (!caso.mensagem) {
            EXPECT_EQ(ecf->VerificarLigada(), caso.ligada);
            continue;
        }
        try {
            ecf->VerificarLigada();
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
        }
    }
}

TEST_F(BematechTest, PaymentMethodsAreReadFromFixedWidthRecords)
{
    auto ecf = Aberta();
    // Description 16, two amounts of 14 digits, then the linked-voucher flag.
    const QByteArray dinheiro = "Dinheiro        "
                                "00000000012345"
                                "00000000000100"
                                "0";
    const QByteArray cartao = "Cartao          "
                              "00000000000000"
                              "00000000000001"
                              "1";
    queue("Bematech_FI_VerificaFormasPagamentoMFD", Responde(1, {dinheiro + ',' + cartao}));
    const auto meios = ecf->ObterMeiosPgto();
    ASSERT_EQ(meios->Count(), 2);
    // The description keeps its padding.
    EXPECT_EQ(meios->Get(0)->GetDescricao(), QStringLiteral("Dinheiro        "));
    EXPECT_EQ(meios->Get(0)->GetValor1(), Dinheiro(123.45));
    EXPECT_EQ(meios->Get(0)->GetValor2(), Dinheiro(1));
    EXPECT_FALSE(meios->Get(0)->GetIndicador());
    // 1 cent is read as 0.01.
    EXPECT_EQ(meios->Get(1)->GetValor2(), Dinheiro(0.01));
    EXPECT_TRUE(meios->Get(1)->GetIndicador());

    // A record cut short is refused rather than read past its end.
    queue("Bematech_FI_VerificaFormasPagamentoMFD",
          Responde(1, {dinheiro + ',' + cartao.left(44)}));
    EXPECT_THROW(ecf->ObterMeiosPgto(), ERangeError);
}

TEST_F(BematechTest, TaxRatesAreReadInHundredths)
{
    auto ecf = Aberta();
    // Four-digit rates in hundredths: 1800 gives 18.0. The non-numeric "xxxx" gives 0.
    queue("Bematech_FI_RetornoAliquotas", Responde(1, {"1800,1200,0500,xxxx"}));
    const TDoubleArray aliquotas = ecf->ObterAliquotas();
    // The result always holds 16 entries; slots missing from the reply are 0.
    ASSERT_EQ(aliquotas.size(), 16);
    EXPECT_EQ(aliquotas.mid(0, 5), TDoubleArray({18.0, 12.0, 5.0, 0.0, 0.0}));
    EXPECT_EQ(aliquotas.last(), 0.0);
}

TEST_F(BematechTest, PaymentMethodsAreProgrammedOneByOne)
{
    const TFormasPgtoEcfArray formas{{QStringLiteral("Dinheiro"), false},
                                     {QStringLiteral("Cartão de crédito parcelado"), true}};
    auto ecf = Aberta();
    ecf->ProgramarFormasPgto(formas);
    // Names are padded or cut to 16 ("Cartão de crédit"), and the linked flag is sent as 1 or 0.
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_ProgramaFormaPagamentoMFD(Dinheiro        |0)",
                           "Bematech_FI_ProgramaFormaPagamentoMFD(Cartão de crédit|1)"}));

    // Without interactive programming a failure raises even when commands
    // may be repeated; with it, the operator is asked.
    ecf->SetInterativo(true);
    queue("Bematech_FI_ProgramaFormaPagamentoMFD", Responde(0));
    // SetInterativo alone does not make programming failures repeatable: the error is raised and
    // no question is shown.
    EXPECT_THROW(ecf->ProgramarFormasPgto(formas), EECFError);
    EXPECT_TRUE(ui->messageBoxes().isEmpty());

    ecf->SetProgramacaoInterativa(true);
    queue("Bematech_FI_ProgramaFormaPagamentoMFD", Responde(0));
    ui->queueMessageBoxAnswer(ui::mrYes);
    Limpar();
    ecf->ProgramarFormasPgto(formas);
    // The Dinheiro form fails once and is repeated after Yes, then the card form goes through:
    // three calls.
    EXPECT_EQ(ecfvendors::callsTo("Bematech_FI_ProgramaFormaPagamentoMFD").size(), 3);
    EXPECT_EQ(ui->messageBoxes().size(), 1);
}

// Each MFD file first gets two keys from genkkey, called with two 256-space buffers, and the keys
// are appended to the file command. A blank or empty file name is replaced by a default name in
// the program folder and written back to the argument. Date ranges are marked D and COO ranges C.
TEST_F(BematechTest, MfdFilesAreSignedWithTheLibrarysKeys)
{
    const QDate inicio(2024, 2, 1), fim(2024, 2, 29);
    const QString programa = pasta.path();
    auto ecf = Aberta();

    const struct
    {
        const char *name;
        QString arquivo;
        std::function<void(IECF &, QString &)> gerar;
        QString chamada;
        QString arquivoFinal;
    } casos[] = {
        {"espelho por data",
         QStringLiteral("/tmp/espelho.txt"),
         [&](IECF &e, QString &a) { e.GerarEspelhoMFDData(a, inicio, fim, "3"); },
         "Bematech_FI_EspelhoMFD(/tmp/espelho.txt|01/02/2024|29/02/2024|D|3|K1|K2)",
         "/tmp/espelho.txt"},
        {"espelho por COO com nome padrão",
         QStringLiteral("  "),
         [&](IECF &e, QString &a) { e.GerarEspelhoMFDCOO(a, "000010", "000020", "03"); },
         "Bematech_FI_EspelhoMFD(" + programa + "espelho_mfd.txt|000010|000020|C|3|K1|K2)",
         programa + "espelho_mfd.txt"},
        {"arquivo por data",
         QString(),
         [&](IECF &e, QString &a) { e.GerarArquivoMFDData(a, "1", 1, 0, inicio, fim); },
         "Bematech_FI_ArquivoMFD(" + programa
             + "ato_mfd_data.txt|01/02/2024|29/02/2024|D|01|1|K1|K2|0)",
         programa + "ato_mfd_data.txt"},
        {"arquivo por COO",
         QString(),
         [&](IECF &e, QString &a) { e.GerarArquivoMFDCOO(a, "2", 1, "000010", "000020"); },
         "Bematech_FI_ArquivoMFD(" + programa + "ato_mfd_coo.txt|000010|000020|C|02|1|K1|K2|0)",
         programa + "ato_mfd_coo.txt"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        Limpar();
        // Queued per case, because every file asks for new keys.
        queue("genkkey", Responde(1, {"K1", "K2"}));
        QString arquivo = caso.arquivo;
        caso.gerar(*ecf, arquivo);
        EXPECT_EQ(arquivo, caso.arquivoFinal);
        EXPECT_EQ(Comandos(),
                  QStringList({"genkkey(" + QString(256, u' ') + "|" + QString(256, u' ') + ")",
                               caso.chamada}));
    }

    Limpar();
    // When the key request fails, Exception is raised with its own message and the file command is
    // never sent.
    queue("genkkey", Responde(0));
    QString arquivo;
    try {
        ecf->GerarEspelhoMFDData(arquivo, inicio, fim, "1");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao obter chaves de assinatura"));
    }
    EXPECT_TRUE(ecfvendors::callsTo("Bematech_FI_EspelhoMFD").isEmpty());
}

TEST_F(BematechTest, TheLibraryVersionMustBeAtLeast6116)
{
    const struct
    {
        const char *versao;
        bool aceita;
    } casos[] = {
        {"6.1.1.5", false},
        {"6.1.0.9", false},
        {"5.9.9.9", false},
        {"6.1.1.6", true},
        {"6.2.0.0", true},
        {"7.0.0.0", true},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.versao);
        pasta.installVersion(ecfvendors::Fake::Bemafi32, QString::fromLatin1(caso.versao));
        if (caso.aceita) {
            EXPECT_NO_THROW(Criar());
            continue;
        }
        try {
            Criar();
            ADD_FAILURE() << "accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("A versão da BEMAFI32.DLL não é suportada. Versão mínima "
                                     "suportada: 6.1.1.6"));
        }
        // After a refused version, no library remains loaded.
        EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());
    }
}

// A key of 0, or a missing one, is rewritten to 1 with one warning. Values of 1 and 2 are left
// alone. Each row creates the driver twice, and the single warning shows the second construction
// finds the corrected key.
TEST_F(BematechTest, TheMfdPrinterKeyIsCorrectedOnce)
{
    const struct
    {
        const char *name;
        QByteArray ini;
        bool aviso;
        QString valor;
    } casos[] = {
        {"chave com 0", "[MFD]\nImpressora=0\n", true, "1"},
        {"chave ausente", "[Sistema]\nPorta=COM1\n", true, "1"},
        {"chave com 1", "[MFD]\nImpressora=1\n", false, "1"},
        {"outro valor fica", "[MFD]\nImpressora=2\n", false, "2"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        // Clears the recorded messages, so each row counts only its own warning.
        ui->clearRecord();
        pasta.writeFile(QStringLiteral("bemafi32.ini"), caso.ini);
        auto primeira = Criar();
        auto segunda = Criar();
        const platform::os::IniFile ini(pasta.path() + QStringLiteral("bemafi32.ini"));
        EXPECT_EQ(ini.readString("MFD", "Impressora"), caso.valor);
        ASSERT_EQ(ui->messages().size(), caso.aviso ? 1 : 0);
        if (caso.aviso) {
            EXPECT_EQ(ui->messages().first().kind, ui::MessageKind::Warning);
            EXPECT_EQ(ui->messages().first().caption, QStringLiteral("Aviso"));
            EXPECT_EQ(ui->messages().first().text,
                      QStringLiteral("A chave [MFD]\\Impressora do arquivo bemafi32.ini não está "
                                     "configurada corretamente. O valor será corrigido "
                                     "automaticamente"));
        }
    }
}

TEST_F(BematechTest, AMissingInitialisationFileRefusesThePrinterUntilItExists)
{
    // Without the ini, construction raises EFOpenError naming the full path before any library is
    // loaded.
    QFile::remove(pasta.path() + QStringLiteral("bemafi32.ini"));
    try {
        Criar();
        ADD_FAILURE() << "accepted";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Arquivo ") + pasta.path()
                      + QStringLiteral("bemafi32.ini não encontrado"));
    }
    EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());

    pasta.writeFile(QStringLiteral("bemafi32.ini"), "[MFD]\nImpressora=1\n");
    auto ecf = Criar();
    // Once the file exists, construction loads three libraries.
    EXPECT_EQ(ecfvendors::loadedLibraries().size(), 3);
}

TEST_F(BematechTest, ThePortIsConfiguredInTheInitialisationFile)
{
    auto ecf = Criar();
    // Port and baud rate are written to [Sistema] in the ini. The [MFD] key stays at 1.
    ecf->ConfigurarPorta(QStringLiteral("/dev/ttyS1"), QStringLiteral("115200"));
    const platform::os::IniFile ini(pasta.path() + QStringLiteral("bemafi32.ini"));
    EXPECT_EQ(ini.readString("Sistema", "Porta"), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(ini.readString("Sistema", "BaudRate"), QStringLiteral("115200"));
    EXPECT_EQ(ini.readString("MFD", "Impressora"), QStringLiteral("1"));
}

// Types 0, 1 and 2 always give "/retorno.txt", whatever name is passed. Type 5 keeps the given
// name under "/", and an empty name stays empty.
TEST_F(BematechTest, TheReturnFileLivesAtTheSystemsRoot)
{
    const struct
    {
        quint8 tipo;
        QString recebido;
        QString esperado;
    } casos[] = {
        {0, {}, "/retorno.txt"},
        {1, "x", "/retorno.txt"},
        {2, {}, "/retorno.txt"},
        {5, {}, {}},
        {5, "outro.txt", "/outro.txt"},
    };
    auto ecf = Criar();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.tipo);
        QString arquivo = caso.recebido;
        ecf->ObterArquivoRetorno(caso.tipo, arquivo);
        EXPECT_EQ(arquivo, caso.esperado);
    }
}

TEST_F(BematechTest, OtherCommandsOfTheTable)
{
    auto ecf = Aberta();
    // The argument is not used: DownloadSB is sent with the fixed name DOWNLOAD.SB.
    ecf->BaixarSB(QStringLiteral("ignorado"));
    // No command appears for BaixarMF in the expected list.
    ecf->BaixarMF(QStringLiteral("ignorado"));
    queue("Bematech_FI_VerificaEstadoImpressora", Responde(1, {}, {6, 0, 4}));
    // A third state byte of 4 makes the document not cancellable. The next call gets the fake's
    // default reply and returns true.
    EXPECT_FALSE(ecf->DocumentoCancelavel());
    EXPECT_TRUE(ecf->DocumentoCancelavel());
    // Return code -2 raises even though the reply text says a Z is pending.
    queue("Bematech_FI_VerificaZPendente", Responde(-2, {"1"}));
    EXPECT_THROW(ecf->VerificarRZPendente(), EECFError);
    EXPECT_EQ(Comandos(),
              QStringList({"Bematech_FI_DownloadSB(DOWNLOAD.SB)",
                           "Bematech_FI_VerificaEstadoImpressora(&|&|&)",
                           "Bematech_FI_VerificaEstadoImpressora(&|&|&)",
                           "Bematech_FI_VerificaZPendente()"}));
}
