/*
 * Drives the Elgin driver against a fake Elgin library that records each call and answers from
 * queued replies, checking the exact text of each recorded call. Aberta gives a printer with its
 * port open and the trace cleared; queue sets the next answer of a named vendor function; Responde
 * builds an answer from a result code, output strings and output integers. The tests cover how
 * receipt, cancellation and Z commands are formatted, how result codes, the library's error text
 * and status bytes become EECFError messages, and the operator's retry question. They also cover
 * how TEF mode blocks input, how counters, tax rates and Z data are parsed, how MFD files are
 * produced, and how the library's ini settings are written.
 */
#include "lib/ecf/uElginEcfImpl.h"

#include "platform/os/IniFile.h"
#include "tests/ecf/EcfDriverFixture.h"

using namespace ecftest;
using ecfvendors::queue;

namespace {

// The checks that follow every command: the library's own error, then the
// status bytes.
const QStringList Verificacoes{QStringLiteral("Elgin_RetornoImpressora"),
                               QStringLiteral("Elgin_VerificaEstadoImpressoraMFD"),
                               QStringLiteral("Elgin_VerificaEstadoImpressora")};

class ElginTest : public EcfDriverTest
{
protected:
    void SetUp() override
    {
        EcfDriverTest::SetUp();
        // Every test here needs the Elgin fake installed before any printer is made.
        pasta.install(ecfvendors::Fake::Elgin);
    }

    static std::shared_ptr<TElginEcf> Criar() { return TCustomECF::Create<TElginEcf>(); }

    // A printer with its port open (extended status on) and no calls recorded.
    static std::shared_ptr<TElginEcf> Aberta()
    {
        auto ecf = Criar();
        ecf->AbrirPorta(QStringLiteral("COM1"));
        // The port opening's own calls are dropped, so traces start at the test's first command.
        Limpar();
        return ecf;
    }

    // The recorded calls without the three check calls, leaving only the commands themselves.
    QStringList Comandos() const { return Chamadas(Verificacoes); }

    static void Status(int ack, int st1, int st2 = 0, int st3 = 0)
    {
        // Result 1 with no strings and four integers for the extended status call:
        // acknowledgement, then ST1, ST2 and ST3.
        queue("Elgin_VerificaEstadoImpressoraMFD", Responde(1, {}, {ack, st1, st2, st3}));
    }
};

} // namespace

TEST_F(ElginTest, AReceiptFollowsTheBematechCommandsWithoutMarkup)
{
    auto ecf = Aberta();
    // The number comes back padded with spaces; it is trimmed and zero-filled to six digits,
    // giving 000042.
    queue("Elgin_NumeroCupom", Responde(1, {" 42 "}));
    EXPECT_EQ(ecf->AbrirCupom(std::make_shared<Cliente>("123", "Ana", "Rua A")),
              QStringLiteral("000042"));
    // The item code is right-aligned to 13 characters and amounts use a comma with fixed decimals:
    // quantity 2 becomes 2,000, price 10.5 becomes 10,50.
    ecf->VenderItem("789", "Café", 0, 1, 2, "UN", Dinheiro(10.5), 1, Dinheiro(10), false);
    // Item 1 is zero-filled to three digits and the amount 1.00 is sent in cents, zero-filled to
    // eight: 00000100.
    ecf->AcrescimoDescontoItem(1, 2, Dinheiro(1));
    // Total adjustments are sent as D with the amount in currency form, here 1,00.
    ecf->TotalizarCupom(0, Dinheiro(1));
    ecf->EfetuarPagamento("Dinheiro", Dinheiro(20), "troco");
    // The bold tags, in either letter case, are stripped, while <gui>...</gui> is passed on
    // untouched.
    ecf->FecharCupom(QStringLiteral("<B>Obrigado</b> <gui>volte</gui>"));
    EXPECT_EQ(Comandos(),
              QStringList({
                  "Elgin_AbreCupomMFD(123|Ana|Rua A)",
                  "Elgin_NumeroCupom(      )",
                  "Elgin_VendeItem(          789|Café|01|F|2,000|2|10,50|%|10,00)",
                  "Elgin_AcrescimoDescontoItemMFD(001|A|$|00000100)",
                  "Elgin_IniciaFechamentoCupom(D|$|1,00)",
                  "Elgin_EfetuaFormaPagamento(Dinheiro|20,00)",
                  "Elgin_TerminaFechamentoCupom(Obrigado <gui>volte</gui>)",
              }));
    // Each command is checked by the library's error, then the status bytes.
    EXPECT_EQ(Chamadas().mid(0, 3),
              QStringList({"Elgin_AbreCupomMFD(123|Ana|Rua A)",
                           "Elgin_RetornoImpressora(&|" + QString(250, u' ') + ")",
                           "Elgin_VerificaEstadoImpressoraMFD(&|&|&|&)"}));
}

TEST_F(ElginTest, CancellationsAndTheZReduction)
{
    auto ecf = Aberta();
    // Each cancellation maps to one Elgin call; CancelarRecebimento passes its three texts
    // straight through.
    ecf->CancelarItem(3);
    ecf->CancelarCupom();
    ecf->CancelarRecebimento("a", "b", "c");
    ecf->ReducaoZ();
    // With a date, ReducaoZ gets dd/MM/yy and HH:mm:ss, e.g. 05/03/24|14:07:09; without one, both
    // arguments are null.
    ecf->ReducaoZAjustandoRelogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(Comandos(),
              QStringList({"Elgin_CancelaItemGenerico(3)",
                           "Elgin_CancelaCupom()",
                           "Elgin_CancelaRecebimentoNaoFiscalMFD(a|b|c)",
                           "Elgin_ReducaoZ(<null>|<null>)",
                           "Elgin_ReducaoZ(05/03/24|14:07:09)"}));
    try {
        // The Elgin driver gives this operation no body: the call throws Exception with the text
        // Abstract Error.
        ecf->EstornarVinculadoPosterior("1", "2", "3", "4", "5", "6", "7");
        ADD_FAILURE() << "implemented";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Abstract Error"));
    }
}

TEST_F(ElginTest, TheLibrarysErrorCodesBecomeTheirMessages)
{
    const struct
    {
        int codigo;
        // Code 1 is success, and -19, absent from the table, also passes without an error.
        const char *mensagem; // nullptr: passes
    } casos[] = {
        {0, "Erro de Comunicação com a ECF"},
        {-1, "Erro de Execução na Função"},
        {-2, "Parâmetro Inválido"},
        {-3, "Alíquota não programada"},
        {-4, "O arquivo de inicialização Elgin.ini não foi encontrado"},
        {-5, "Erro ao Abrir a Porta de Comunicação"},
        {-6, "Impressora desligada ou desconectada"},
        {-24, "Forma de pagamento não programada"},
        {-50, "Número de série inválido"},
        {-19, nullptr},
        {1, nullptr},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        // AbrirGaveta issues Elgin_AcionaGaveta, so its queued result code drives the case.
        queue("Elgin_AcionaGaveta", Responde(caso.codigo));
        if (!caso.mensagem) {
            EXPECT_NO_THROW(ecf->AbrirGaveta());
            continue;
        }
        try {
            ecf->AbrirGaveta();
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
        }
    }
}

TEST_F(ElginTest, TheLibrarysOwnErrorTextComesFirst)
{
    auto ecf = Aberta();
    // Reported with the library's code even though the result code would
    // have been an error of its own.
    queue("Elgin_AcionaGaveta", Responde(0));
    // The text is trimmed and the integer output 12 becomes the error's Codigo.
    queue("Elgin_RetornoImpressora", Responde(1, {"  Tampa aberta  "}, {12}));
    try {
        ecf->AbrirGaveta();
        ADD_FAILURE() << "no error";
    } catch (const EECFError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tampa aberta"));
        EXPECT_EQ(e.Codigo(), 12);
    }

    // It goes to the retry question like any other failure.
    ecf->SetInterativo(true);
    queue("Elgin_RetornoImpressora", Responde(1, {"Tampa aberta"}, {12}));
    // Answering Yes repeats the command once; the second AcionaGaveta gets no queued reply and
    // succeeds.
    ui->queueMessageBoxAnswer(ui::mrYes);
    Limpar();
    ecf->AbrirGaveta();
    EXPECT_EQ(ecfvendors::callsTo("Elgin_AcionaGaveta").size(), 2);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    // The question joins the operation name, the library's text and the retry prompt with CRLF
    // line breaks.
    EXPECT_EQ(
        ui->messageBoxes().first().text,
        QStringLiteral(
            "Ocorreu um erro ao tentar Abrir Gaveta:\r\nTampa aberta\r\nDeseja tentar novamente?"));

    // Checks without the question do not ask the library for its text.
    Limpar();
    ecf->ObterAliquotas();
    EXPECT_TRUE(ecfvendors::callsTo("Elgin_RetornoImpressora").isEmpty());
}

TEST_F(ElginTest, StatusBytesAreDecodedAsBematechsSaveForST2Bit0)
{
    const struct
    {
        const char *name;
        // ST1 and ST2 are bit fields, while ST3 is a code looked up in a table.
        int st1, st2, st3;
        const char *mensagem;
        int codigo;
    } casos[] = {
        {"fim de papel", 128, 0, 0, "128: Fim de Papel", 0},
        {"ST2 bit 0 não é erro", 0, 1, 0, nullptr, 0},
        {"ST2 bits 1 e 0", 0, 3, 0, "CNPJ/IE não programados", 0},
        {"ST2 bit 7", 0, 128, 0, "Tipo de parâmetro do método inválido", 0},
        {"ST3 da tabela", 0, 0, 14, "Alíquota não programada", 14},
        {"ST3 desconhecido", 0, 0, 300, "Erro desconhecido (Elgin): 300", 300},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        // Acknowledgement 6 lets the status bytes be read; each case sets ST1, ST2 and ST3.
        Status(6, caso.st1, caso.st2, caso.st3);
        if (!caso.mensagem) {
            EXPECT_NO_THROW(ecf->AbrirGaveta());
            continue;
        }
        try {
            ecf->AbrirGaveta();
            ADD_FAILURE() << "no error";
        } catch (const EECFError &e) {
            // ST2 value 3 has bits 1 and 0 set, but only bit 1 yields a message, since bit 0 alone
            // passes.
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
            // Errors found in ST1 or ST2 carry code 0; ST3 errors carry the ST3 value itself, e.g.
            // 14 or 300.
            EXPECT_EQ(e.Codigo(), caso.codigo);
        }
    }

    // Without extended status the plain status call is made and ST3 is not read.
    queue("Elgin_HabilitaDesabilitaRetornoEstendidoMFD", Responde(-2));
    auto simples = Criar();
    simples->AbrirPorta(QStringLiteral("COM1"));
    Limpar();
    // The plain status call returns only three integers: acknowledgement, ST1 and ST2.
    queue("Elgin_VerificaEstadoImpressora", Responde(1, {}, {6, 0, 0}));
    simples->AbrirGaveta();
    EXPECT_EQ(Chamadas(),
              QStringList({"Elgin_AcionaGaveta()",
                           "Elgin_RetornoImpressora(&|" + QString(250, u' ') + ")",
                           "Elgin_VerificaEstadoImpressora(&|&|&)"}));
}

TEST_F(ElginTest, TheOperatorMayRepeatAFailedCommand)
{
    auto ecf = Aberta();
    ecf->SetInterativo(true);
    // Three failures each answered Yes give three questions; the fourth try has no queued reply
    // and succeeds, so four calls are recorded.
    for (int i = 0; i < 3; ++i) {
        queue("Elgin_AcionaGaveta", Responde(-1));
        ui->queueMessageBoxAnswer(ui::mrYes);
    }
    ecf->AbrirGaveta();
    EXPECT_EQ(ecfvendors::callsTo("Elgin_AcionaGaveta").size(), 4);
    EXPECT_EQ(ui->messageBoxes().size(), 3);

    queue("Elgin_AcionaGaveta", Responde(-6));
    ui->queueMessageBoxAnswer(ui::mrNo);
    // When the operator answers No, the driver throws EAbort instead of the EECFError.
    EXPECT_THROW(ecf->AbrirGaveta(), EAbort);
}

TEST_F(ElginTest, TefModeBlocksTheOperatorsInputUntilItEnds)
{
    auto ecf = Aberta();
    ecf->EntrarModoTEF();
    EXPECT_TRUE(ui->inputBlocked());
    EXPECT_TRUE(ecf->GetEmModoTEF());
    // A second EntrarModoTEF while already in TEF mode records no further block change, so the
    // list holds only one true and one false.
    ecf->EntrarModoTEF();
    ecf->SairModoTEF();
    EXPECT_EQ(ui->inputBlockChanges(), QList<bool>({true, false}));
    EXPECT_FALSE(ecf->GetEmModoTEF());

    // Linked-voucher text in TEF mode goes through the plain call, once.
    ecf->SetInterativo(true);
    ecf->EntrarModoTEF();
    queue("Elgin_UsaComprovanteNaoFiscalVinculado", Responde(0));
    ui->queueMessageBoxAnswer(ui::mrYes);
    ecf->ImprimirComprovanteVinculado(QStringLiteral("via"));
    // The question was answered Yes, yet the voucher call is not repeated.
    EXPECT_EQ(ecfvendors::callsTo("Elgin_UsaComprovanteNaoFiscalVinculado").size(), 1);
    // The retry question left TEF mode first, and with it the input block.
    EXPECT_FALSE(ecf->GetEmModoTEF());
    EXPECT_FALSE(ui->inputBlocked());
}

TEST_F(ElginTest, InputComesBackWhenAPrinterInTefModeGoes)
{
    auto ecf = Aberta();
    ecf->EntrarModoTEF();
    ASSERT_TRUE(ui->inputBlocked());
    // Destroying the printer while in TEF mode must give the input back.
    ecf.reset();
    EXPECT_FALSE(ui->inputBlocked());
}

TEST_F(ElginTest, CountersComeBackAsNumbers)
{
    const struct
    {
        const char *name;
        QByteArray funcao;
        QByteArray resposta;
        std::function<QString(IECF &)> leitura;
        QString esperado;
    } casos[] = {
        {"COO", "Elgin_NumeroCupom", " 123 ", [](IECF &e) { return e.ObterNumeroCOO(); }, "000123"},
        {"CCF",
         "Elgin_ContadorCupomFiscalMFD",
         "77",
         [](IECF &e) { return e.ObterCCF().toString(); },
         "000077"},
        {"CDC",
         "Elgin_ContadorComprovantesCreditoMFD",
         "5",
         [](IECF &e) { return e.ObterCDC().toString(); },
         "0005"},
        {"CRG",
         "Elgin_ContadorRelatoriosGerenciaisMFD",
         "9",
         [](IECF &e) { return e.ObterCRG().toString(); },
         "000009"},
        {"CNF",
         "Elgin_NumeroOperacoesNaoFiscais",
         "11",
         [](IECF &e) { return e.ObterCNF().toString(); },
         "000011"},
        {"CRZ", "Elgin_NumeroReducoes", "12", [](IECF &e) { return e.ObterCRZ(); }, "0012"},
        {"CRO inteiro",
         "Elgin_NumeroIntervencoes",
         " 103",
         [](IECF &e) { return e.ObterCRO(); },
         "0103"},
        {"código nacional",
         "Elgin_LeCodigoNacionalIdentificacaoECF",
         "71102",
         [](IECF &e) { return e.ObterCodigoNacional(); },
         "071102"},
        {"série da ECF",
         "Elgin_NumeroSerie",
         "EL0909BR000000123456A",
         [](IECF &e) { return e.ObterNumeroSerieECF(); },
         "EL0909BR000000123456"},
        {"MF adicional",
         "Elgin_NumeroSerie",
         "EL0909BR000000123456A",
         [](IECF &e) { return e.ObterMFAdicional(); },
         "A"},
        {"série da MFD",
         "Elgin_NumeroSerieMemoriaMFD",
         "EL0909BR0000001234  ",
         [](IECF &e) { return e.ObterNumeroSerieMFD(); },
         "EL0909BR0000001234"},
        {"firmware",
         "Elgin_VersaoFirmware",
         "01.02.03",
         [](IECF &e) { return e.ObterVersaoFirmware(); },
         "01.02.03"},
        {"modelo",
         "Elgin_ModeloImpressora",
         " FIT ONE ",
         [](IECF &e) { return e.ObterModelo(); },
         "FIT ONE"},
        {"data do SB pelo usuário",
         "Elgin_DataHoraSoftwareBasico",
         "010224",
         [](IECF &e) { return e.ObterDataSBUsuario().toString(Qt::ISODate); },
         "2024-02-01T00:00:00"},
    };
    auto ecf = Aberta();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        queue(caso.funcao, Responde(1, {caso.resposta}));
        EXPECT_EQ(caso.leitura(*ecf), caso.esperado);
    }

    // Date and time come as two outputs, ddMMyy and hhmmss: 030423 and 050607 give 3 April 2023 at
    // 05:06:07.
    queue("Elgin_DataHoraSoftwareBasico", Responde(1, {"030423", "050607"}));
    EXPECT_EQ(ecf->ObterDataSB(), QDateTime(QDate(2023, 4, 3), QTime(5, 6, 7)));
    // Integer output 1 means a Z reduction is pending.
    queue("Elgin_VerificaZPendente", Responde(1, {}, {1}));
    EXPECT_TRUE(ecf->VerificarRZPendente());

    // A counter that is not wholly numeric throws EConvertError instead of being padded.
    queue("Elgin_NumeroCupom", Responde(1, {"12a"}));
    EXPECT_THROW(ecf->ObterNumeroCOO(), EConvertError);
    // A serial number without its 21st character has no additional memory
    // letter to read.
    queue("Elgin_NumeroSerie", Responde(1, {"EL0909BR000000123456"}));
    EXPECT_THROW(ecf->ObterMFAdicional(), ERangeError);
}

TEST_F(ElginTest, TaxRatesStartAtTheSixthCharacter)
{
    auto ecf = Aberta();
    // The first four-digit field is skipped; 1800 becomes 18.0, 1200 becomes 12.0, the unreadable
    // xxxx becomes 0.0 and 0700 becomes 7.0.
    queue("Elgin_VerificaAliquotasICMS", Responde(1, {"0000,1800,1200,xxxx,0700"}));
    const TDoubleArray aliquotas = ecf->ObterAliquotas();
    // The result always has 16 rates, with the ones not returned left at 0.0.
    ASSERT_EQ(aliquotas.size(), 16);
    EXPECT_EQ(aliquotas.mid(0, 5), TDoubleArray({18.0, 12.0, 0.0, 7.0, 0.0}));
    EXPECT_EQ(aliquotas.last(), 0.0);
}

TEST_F(ElginTest, SomeZReductionAmountsMayBeBlank)
{
    // The Bematech layout; fields 24 to 28 and 30 to 34 may hold no number.
    QList<QByteArray> campos(37, "0");
    // Field 16 is 16 blocks of 14 digits and field 35 is 16 blocks of 4 digits, all zero here.
    campos[16] = QByteArray(16 * 14, '0');
    campos[35] = QByteArray(16 * 4, '0');
    campos[36] = "050324";
    // A field of spaces and an empty field are both read as zero.
    campos[24] = "  ";
    campos[30] = "";
    // The grand total has two implied decimals, so 000000000123456 becomes 1234.56.
    campos[15] = "000000000123456";
    auto ecf = Aberta();
    queue("Elgin_DadosUltimaReducaoMFD", Responde(1, {campos.toList().join(',')}));
    const auto rz = ecf->ObterDadosUltimaRZ();
    EXPECT_EQ(rz->GetDescontosISS(), Dinheiro(0));
    EXPECT_EQ(rz->GetSangrias(), Dinheiro(0));
    EXPECT_EQ(rz->GetGT(), Dinheiro(1234.56));
    EXPECT_EQ(rz->GetTotalizadores()->Count(), 28);

    // Field 23 lies outside the blocks allowed to be blank, so text there must fail the
    // conversion.
    campos[23] = "xx";
    queue("Elgin_DadosUltimaReducaoMFD", Responde(1, {campos.toList().join(',')}));
    EXPECT_THROW(ecf->ObterDadosUltimaRZ(), EConvertError);
}

TEST_F(ElginTest, MfdFilesAreDownloadedAndConvertedByTheLibrary)
{
    // The folder path already ends with its separator, as the file names are appended to it
    // directly.
    const QString programa = pasta.path();
    const QDate inicio(2024, 2, 1), fim(2024, 2, 29);
    auto ecf = Aberta();

    QString arquivo;
    // An empty file name is replaced by espelho_mfd.txt in the program folder and written back to
    // the argument.
    ecf->GerarEspelhoMFDData(arquivo, inicio, fim, "7");
    EXPECT_EQ(arquivo, programa + "espelho_mfd.txt");
    ecf->GerarEspelhoMFDCOO(arquivo, "000010", "000020", "03");
    QString data;
    ecf->GerarArquivoMFDData(data, "1", 1, 1, inicio, fim);
    EXPECT_EQ(data, programa + "ato_mfd_data.txt");
    QString coo = QStringLiteral("/tmp/ato.txt");
    // A given file name is kept and used as the output path.
    ecf->GerarArquivoMFDCOO(coo, "1", 1, "000010", "000020");
    EXPECT_EQ(coo, QStringLiteral("/tmp/ato.txt"));

    const QString download = programa + "download.mfd";
    // Each mirror is a download to download.mfd followed by a conversion; date ranges use type 1
    // with ddMMyy dates, COO ranges type 2 with 03 sent as 3, and the RFD calls take yyyyMMdd
    // dates.
    EXPECT_EQ(Comandos(),
              QStringList({
                  "Elgin_DownloadMFD(" + download + "|1|010224|290224|<null>)",
                  "Elgin_FormatoDadosMFD(" + download + "|" + programa
                      + "espelho_mfd.txt|0|1|010224|290224|<null>)",
                  "Elgin_DownloadMFD(" + download + "|2|000010|000020|3)",
                  "Elgin_FormatoDadosMFD(" + download + "|" + programa
                      + "espelho_mfd.txt|0|2|000010|000020|3)",
                  "Elgin_GeraRFDBinario(20240201|20240229|1|0|" + programa + "ato_mfd_data.txt)",
                  "Elgin_GeraRFDBinario(000010|000020|2|0|/tmp/ato.txt)",
              }));
}

TEST_F(ElginTest, FilesAndSettingsOfTheLibrary)
{
    auto ecf = Aberta();
    const struct
    {
        quint8 tipo;
        QString esperado;
    } casos[] = {{0, "/impressao.txt"}, {1, "/impressao.txt"}, {2, "/download.txt"}, {3, ""}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.tipo);
        QString arquivo;
        ecf->ObterArquivoRetorno(caso.tipo, arquivo);
        EXPECT_EQ(arquivo, caso.esperado);
    }

    // The section must exist in elgin.ini so that ConfigurarPorta writes Porta and BAUD under it.
    pasta.writeFile(QStringLiteral("elgin.ini"), "[Sistema]\n");
    ecf->ConfigurarPorta(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("9600"));
    const platform::os::IniFile ini(pasta.path() + QStringLiteral("elgin.ini"));
    EXPECT_EQ(ini.readString("Sistema", "Porta"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ini.readString("Sistema", "BAUD"), QStringLiteral("9600"));

    Limpar();
    // BaixarSB records no Elgin command at all, since only the two readings appear below.
    ecf->BaixarSB(QStringLiteral("x"));
    // The boolean options set the last argument: true gives c, and false in LeituraMFReducao gives
    // s.
    ecf->LeituraMFData(true, true, QDate(2024, 2, 1), QDate(2024, 2, 29));
    ecf->LeituraMFReducao("0001", "0002", false, false);
    EXPECT_EQ(Comandos(),
              QStringList({"Elgin_LeituraMemoriaFiscalSerialData(01/02/24|29/02/24|c)",
                           "Elgin_LeituraMemoriaFiscalReducao(0001|0002|s)"}));

    // An error code on opening the port is reported like that of any other command, through the
    // same code table.
    queue("Elgin_AbrePortaSerial", Responde(-4));
    try {
        ecf->AbrirPorta(QStringLiteral("COM1"));
        ADD_FAILURE() << "no error";
    } catch (const EECFError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O arquivo de inicialização Elgin.ini não foi encontrado"));
    }
}
