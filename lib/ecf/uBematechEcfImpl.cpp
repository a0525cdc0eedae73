/*
 * Drives Bematech fiscal printers through the vendor's BEMAFI32, sign and MFD2 libraries, whose
 * entry points are bound into one BematechApi that every TBematechEcf shares. AfterConstruction
 * loads and binds the libraries through AdquirirVinculo, and BeforeDestruction releases them
 * through LiberarVinculo; both work on the process-wide state from Estado() and the instance's
 * m_vinculado. Each Do... operation converts its texts to 8-bit buffers, makes one call through
 * A(), and hands the result to Executar or ValidarRetorno. Settings the vendor library reads live
 * in bemafi32.ini, which this code edits directly.
 */
#include "lib/ecf/uBematechEcfImpl.h"

#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/ecf/uEcfDriverUtils.h"
#include "platform/os/IniFile.h"
#include "platform/vendor/BematechApi.h"

#include <QHash>

using namespace EcfDriver;
using platform::vendor::BematechApi;
using platform::vendor::VendorLibrary;

namespace {

// State shared by all driver instances in the process: the loaded libraries, the table of bound
// entry points, and an instance count kept for the acquire and release helpers.
struct EstadoBematech
{
    qint32 instancias = 0;
    std::unique_ptr<VendorLibrary> bemafi32;
    std::unique_ptr<VendorLibrary> signBema;
    std::unique_ptr<VendorLibrary> bemaMfd2;
    BematechApi api;

    // Clears the entry point table before unloading, so no bound pointer is left into an unloaded
    // library. The libraries are then freed in the reverse of their load order.
    void Limpar()
    {
        api = BematechApi{};
        bemaMfd2.reset();
        signBema.reset();
        bemafi32.reset();
    }
};

// A function-local static, so the state is built on first use and is the same object for every
// instance.
EstadoBematech &Estado()
{
    static EstadoBematech estado;
    return estado;
}

// Loads one vendor library from the folders PastasBibliotecas lists and binds the entry points of
// its table into api, passing each check to TCustomECF::VerificarFuncao. The returned library must
// outlive every use of the pointers it filled in.
std::unique_ptr<VendorLibrary>
CarregarEVincular(const char *arquivo,
                  BematechApi &api,
                  std::span<const platform::vendor::EntryPoint<BematechApi>> pontos)
{
    auto biblioteca = VendorLibrary::load(QString::fromLatin1(arquivo), PastasBibliotecas());
    platform::vendor::bindEntryPoints(*biblioteca, api, pontos, &TCustomECF::VerificarFuncao);
    return biblioteca;
}

// BEMAFI32 versions below this one make loading fail with a validation error, before any library
// is loaded.
constexpr platform::vendor::FileVersion VersaoMinima{6, 1, 1, 6};

// National identification code of each printer model.
const QHash<QString, QString> &CodigosNacionais()
{
    // Lookup is by exact model text, so letter case and inner spacing must match what the printer
    // reports.
    static const QHash<QString, QString> codigos{
        {QStringLiteral("ECF-IF MP-20 FI"), QStringLiteral("030202")},
        {QStringLiteral("Kit ECF-IF FM-20 FI"), QStringLiteral("030101")},
        {QStringLiteral("MP-20 FI"), QStringLiteral("030201")},
        {QStringLiteral("MP-20 FI DUAL"), QStringLiteral("030301")},
        {QStringLiteral("MP-20 FI DUAL R"), QStringLiteral("030401")},
        {QStringLiteral("MP-20 FI II"), QStringLiteral("030502")},
        {QStringLiteral("MP-20 FI II R"), QStringLiteral("030601")},
        {QStringLiteral("MP-20 FI R"), QStringLiteral("030701")},
        {QStringLiteral("MP-2000 TH FI"), QStringLiteral("030801")},
        {QStringLiteral("MP-2100 TH FI"), QStringLiteral("030901")},
        {QStringLiteral("MP-25 FI"), QStringLiteral("031001")},
        {QStringLiteral("MP-30 FI"), QStringLiteral("031101")},
        {QStringLiteral("MP-3000 TH FI"), QStringLiteral("031901")},
        {QStringLiteral("MP-40 FI"), QStringLiteral("031201")},
        {QStringLiteral("MP-40 FI II"), QStringLiteral("031302")},
        {QStringLiteral("MP-40 FI II R"), QStringLiteral("031401")},
        {QStringLiteral("MP-45 FI"), QStringLiteral("031501")},
        {QStringLiteral("MP-50 FI"), QStringLiteral("031602")},
        {QStringLiteral("MP-6000 TH FI"), QStringLiteral("031701")},
        {QStringLiteral("MP-6100 TH FI"), QStringLiteral("031801")},
    };
    return codigos;
}

} // namespace

TBematechEcf::TBematechEcf(CreationToken token)
    : TEcfBematechBase(token)
{}

TBematechEcf::~TBematechEcf() = default;

void TBematechEcf::AfterConstruction()
{
    TEcfBematechBase::AfterConstruction();
    CarregarBiblioteca();
}

void TBematechEcf::BeforeDestruction()
{
    LiberarBiblioteca();
    TEcfBematechBase::BeforeDestruction();
}

// The lambda receives the shared state. Its order matters: version check, then the ini repair,
// then BEMAFI32. SignBema and BemaMfd2 are loaded together, and only while SignBema is not loaded
// yet, so an already loaded pair is never loaded twice.
void TBematechEcf::CarregarBiblioteca()
{
    AdquirirVinculo(Estado(), m_vinculado, [](EstadoBematech &estado) {
        const QString biblioteca = QString::fromLatin1(platform::vendor::bemafi32Library);
        if (platform::vendor::libraryVersion(biblioteca, PastasBibliotecas()) < VersaoMinima)
            throw uAppCore::EValidationError(
                QStringLiteral("A versão da BEMAFI32.DLL não é suportada. Versão mínima "
                               "suportada: %d.%d.%d.%d"),
                {VersaoMinima.major, VersaoMinima.minor, VersaoMinima.release, VersaoMinima.build});

        platform::os::IniFile ini(ObterArquivoIni(QStringLiteral("bemafi32.ini")));
        // A missing key reads as "0" and is treated like a stored "0": the user is warned and the
        // key is rewritten to "1" before the library is loaded.
        if (ini.readString(QStringLiteral("MFD"), QStringLiteral("Impressora"), QStringLiteral("0"))
            == QLatin1String("0")) {
            ui::userInterface().showMessage(
                ui::MessageKind::Warning,
                QStringLiteral("Aviso"),
                QStringLiteral("A chave [MFD]\\Impressora do arquivo bemafi32.ini não está "
                               "configurada corretamente. O valor será corrigido automaticamente"));
            ini.writeString(
                QStringLiteral("MFD"), QStringLiteral("Impressora"), QStringLiteral("1"));
        }

        estado.bemafi32 = CarregarEVincular(
            platform::vendor::bemafi32Library, estado.api, platform::vendor::bematechEntryPoints());
        if (!estado.signBema) {
            estado.signBema = CarregarEVincular(platform::vendor::signBemaLibrary,
                                                estado.api,
                                                platform::vendor::signBemaEntryPoints());
            estado.bemaMfd2 = CarregarEVincular(platform::vendor::bemaMfd2Library,
                                                estado.api,
                                                platform::vendor::bemaMfd2EntryPoints());
        }
    });
}

void TBematechEcf::LiberarBiblioteca()
{
    LiberarVinculo(Estado(), m_vinculado);
}

const BematechApi &TBematechEcf::A() const
{
    return Estado().api;
}

// Driver-specific messages for two negative return codes.
auto TBematechEcf::MensagensRetorno() const -> std::span<const TMensagemRetorno>
{
    static const TMensagemRetorno mensagens[] = {
        {-19, u"Parâmetro diferentes"},
        {-24, u"Forma de pagamento não programada."},
    };
    return mensagens;
}

// Only the extended variant fills FST3; with FRetornoEstendido off, FST3 keeps its earlier value.
void TBematechEcf::LerBytesStatus()
{
    // The result of the status call itself tells nothing more.
    if (FRetornoEstendido)
        A().RetornoImpressoraMFD(&FACK, &FST1, &FST2, &FST3);
    else
        A().RetornoImpressora(&FACK, &FST1, &FST2);
}

QString TBematechEcf::MensagemIniNaoEncontrado() const
{
    return QStringLiteral("O arquivo de inicialização BemaFI32.ini não foi encontrado");
}

// Item descriptions are blank-padded on the right to 29 characters.
QString TBematechEcf::DescricaoItem(const QString &descricao) const
{
    return TString::PadRightBlanks(descricao, 29);
}

QString TBematechEcf::MensagemFechamento(const QString &mensagem) const
{
    // The printer's own codes for bold, expanded and condensed print. Expanded
    // print ends with the character "0": a zero byte would end the text there.
    static const std::pair<QLatin1String, QLatin1String> codigos[] = {
        {QLatin1String("<b>"),
         QLatin1String("\x1b"
                       "E")},
        {QLatin1String("</b>"),
         QLatin1String("\x1b"
                       "F")},
        {QLatin1String("<s>"), QLatin1String("")},
        {QLatin1String("</s>"), QLatin1String("")},
        {QLatin1String("<e>"),
         QLatin1String("\x1b"
                       "W\x01")},
        {QLatin1String("</e>"),
         QLatin1String("\x1b"
                       "W0")},
        {QLatin1String("<c>"), QLatin1String("\x0f")},
        {QLatin1String("</c>"), QLatin1String("\x12")},
    };
    // Replacement ignores letter case. For example, "<B>Obrigado</b>" becomes the bold-on code,
    // "Obrigado", then the bold-off code. The <s> tags are removed.
    QString texto = mensagem;
    for (const auto &[marcacao, codigo] : codigos)
        texto.replace(marcacao, codigo, Qt::CaseInsensitive);
    return texto;
}

// Reports get no printer codes: the same eight tags are removed, not converted.
QString TBematechEcf::TextoRelatorio(const QString &texto) const
{
    return SemMarcacoes(texto, {"<b>", "</b>", "<s>", "</s>", "<e>", "</e>", "<c>", "</c>"});
}

// Returns the raw library result unchecked. The text is passed as a zero-terminated 8-bit buffer.
int TBematechEcf::ImprimirVinculadoTEF(const QByteArray &texto)
{
    return A().UsaComprovanteNaoFiscalVinculadoTEF(texto.constData());
}

void TBematechEcf::DoEstornarVinculadoPosterior(const QString &texto1,
                                                const QString &texto2,
                                                const QString &texto3,
                                                const QString &texto4,
                                                const QString &texto5,
                                                const QString &texto6,
                                                const QString &texto7)
{
    // All seven texts are converted before the lambda, so their buffers stay valid for the whole
    // call.
    const QByteArray t[7] = {Texto8(texto1),
                             Texto8(texto2),
                             Texto8(texto3),
                             Texto8(texto4),
                             Texto8(texto5),
                             Texto8(texto6),
                             Texto8(texto7)};
    Executar(QStringLiteral("Estorno de cupom nao fiscal vinculado posterior"), [&] {
        return A().EstornoNaoFiscalVinculadoPosteriorMFD(t[0].constData(),
                                                         t[1].constData(),
                                                         t[2].constData(),
                                                         t[3].constData(),
                                                         t[4].constData(),
                                                         t[5].constData(),
                                                         t[6].constData());
    });
}

void TBematechEcf::DoLeituraMFData(bool completa,
                                   bool viaSerial,
                                   const QDate &dataInicial,
                                   const QDate &dataFinal)
{
    // Both dates use the same format, then the serial flag picks the output variant, either serial
    // transfer or printed reading.
    const QString inicio = FormatarData(dataInicial, QStringLiteral("dd/mm/yyyy"));
    const QString fim = FormatarData(dataFinal, QStringLiteral("dd/mm/yyyy"));
    if (viaSerial)
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Data Via Serial"),
                         &BematechApi::LeituraMemoriaFiscalSerialDataMFD,
                         inicio,
                         fim,
                         completa);
    else
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Data"),
                         &BematechApi::LeituraMemoriaFiscalDataMFD,
                         inicio,
                         fim,
                         completa);
}

void TBematechEcf::DoLeituraMFReducao(const QString &reducaoInicial,
                                      const QString &reducaoFinal,
                                      bool completa,
                                      bool viaSerial)
{
    // Reduction numbers go to the library as given; the serial flag picks between the serial and
    // the printed variant.
    if (viaSerial)
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Redução Via Serial"),
                         &BematechApi::LeituraMemoriaFiscalSerialReducaoMFD,
                         reducaoInicial,
                         reducaoFinal,
                         completa);
    else
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Redução"),
                         &BematechApi::LeituraMemoriaFiscalReducaoMFD,
                         reducaoInicial,
                         reducaoFinal,
                         completa);
}

// qual must be 0, 1 or 2. It picks the action name and which of the three buffers is returned. One
// library call fills all three: two 21-character date buffers and a 2-character memory field. The
// returned text is trimmed.
QString TBematechEcf::LerDataGravacaoSB(int qual)
{
    static const QString acoes[3] = {
        QStringLiteral("Obter a Data da modifição do Software Básico feita pelo usuário"),
        QStringLiteral("Obter a Data do Software Básico"),
        QStringLiteral("Obter o MF Adicional"),
    };
    // The additional-memory reading gets its buffers unfilled.
    QByteArray textos[3] = {Brancos(21), Brancos(21), Brancos(2)};
    if (qual == 2)
        textos[0] = Zeros(21), textos[1] = Zeros(21), textos[2] = Zeros(2);
    // Runs the call under the action name of the value asked for, even though the other two
    // buffers are filled as well.
    Executar(acoes[qual], [&] {
        return A().DataHoraGravacaoUsuarioSWBasicoMFAdicional(
            textos[0].data(), textos[1].data(), textos[2].data());
    });
    return Aparar(LerTexto(textos[qual]));
}

// Index 0 is the date of the user's basic software change, parsed as a date and time.
QDateTime TBematechEcf::DoObterDataSBUsuario()
{
    return LerDataHora(LerDataGravacaoSB(0));
}

QDateTime TBematechEcf::DoObterDataSB()
{
    return LerDataHora(LerDataGravacaoSB(1));
}

QString TBematechEcf::DoObterMFAdicional()
{
    return LerDataGravacaoSB(2);
}

// The model text read here is also the key for the national code lookup.
QString TBematechEcf::DoObterModelo()
{
    return LerMarcaModeloTipo(1, true);
}

QString TBematechEcf::DoObterNumeroSerieECF()
{
    return LerAparado(QStringLiteral("Obter o num série da ECF"), &BematechApi::NumeroSerieMFD, 20);
}

QString TBematechEcf::DoObterNumeroSerieMFD()
{
    return LerAparado(
        QStringLiteral("Obter o número de série da MFD"), &BematechApi::NumeroSerieMFD, 20);
}

QString TBematechEcf::DoObterVersaoFirmware()
{
    return LerAparado(QStringLiteral("Obter o número da versão do Firmware"),
                      &BematechApi::VersaoFirmwareMFD,
                      20);
}

// value() gives an empty string for an unknown model. The model is trimmed before the lookup.
QString TBematechEcf::DoObterCodigoNacional()
{
    // A model not in the table has no code.
    return CodigosNacionais().value(Aparar(DoObterModelo()));
}

// A one-byte buffer receives the flag. A result of 1 means the call succeeded, and a flag of "1"
// means a Z reduction is pending. Any other result goes to ValidarRetorno, and false is returned
// if that does not throw.
bool TBematechEcf::DoVerificarRZPendente()
{
    QByteArray estado = Zeros(1);
    const int resultado = A().VerificaZPendente(estado.data());
    if (resultado == 1)
        return LerTexto(estado) == QLatin1String("1");
    ValidarRetorno(resultado);
    return false;
}

void TBematechEcf::DoBaixarSB(const QString &)
{
    Executar(QStringLiteral("DownloadSB"), [&] { return A().DownloadSB("DOWNLOAD.SB"); });
}

// The 80-byte reply holds 16 rates of four digits each, five characters apart. Each rate is in
// hundredths, so "1800" at offset 0 gives 18.0. A field that is not a number gives 0.
TDoubleArray TBematechEcf::DoObterAliquotas()
{
    QByteArray resposta = Zeros(80);
    ValidarRetorno(A().RetornoAliquotas(resposta.data()));
    const QString aliquotas = LerTexto(resposta);
    TDoubleArray resultado;
    // Rate i is read from characters 5*i to 5*i+3; rate 2, for example, comes from characters 10
    // to 13.
    for (int i = 0; i < 16; ++i)
        resultado << StrToIntDef(Aparar(aliquotas.mid(5 * i, 4)), 0) / 100.0;
    return resultado;
}

// The base enters TEF mode before the device does; FinalizarModoTEF undoes the two in the reverse
// order.
void TBematechEcf::IniciarModoTEF()
{
    TEcfBematechBase::IniciarModoTEF();
    ValidarRetorno(A().IniciaModoTEF());
}

void TBematechEcf::FinalizarModoTEF()
{
    ValidarRetorno(A().FinalizaModoTEF());
    TEcfBematechBase::FinalizarModoTEF();
}

// Both keys come back in 256-character blank-filled buffers. A library result of 0 is a failure
// and throws before either output is changed.
void TBematechEcf::ObterChavesAssinatura(QByteArray &chave1, QByteArray &chave2)
{
    QByteArray primeira = Brancos(256), segunda = Brancos(256);
    if (A().genkkey(primeira.data(), segunda.data()) == 0)
        throw Exception(QStringLiteral("Erro ao obter chaves de assinatura"));
    chave1 = Texto8(LerTexto(primeira));
    chave2 = Texto8(LerTexto(segunda));
}

// Gets the signing keys first, so a key failure throws before the file name is touched. A blank
// name is replaced by the program folder plus the default name, and the caller sees that change
// through the reference. The user number is zero-padded to at least digitosUsuario digits: with 2
// digits, "5" becomes "05".
TBematechEcf::TArquivoMFD TBematechEcf::PrepararArquivoMFD(QString &arquivo,
                                                           const QString &padrao,
                                                           const QString &usuario,
                                                           int digitosUsuario)
{
    TArquivoMFD preparo;
    ObterChavesAssinatura(preparo.chave1, preparo.chave2);
    if (arquivo.trimmed().isEmpty())
        arquivo = GetExeFolder() + padrao;
    preparo.destino = Caminho8(arquivo);
    preparo.usuario = Texto8(Format(QStringLiteral("%.*d"), {digitosUsuario, StrToInt(usuario)}));
    return preparo;
}

// The tipo letter tells the library how to read inicio and fim: "D" for dates, "C" for COO
// numbers.
void TBematechEcf::GerarEspelho(const TArquivoMFD &preparo,
                                const QByteArray &inicio,
                                const QByteArray &fim,
                                const char *tipo,
                                const QString &acao)
{
    Executar(acao, [&] {
        return A().EspelhoMFD(preparo.destino.constData(),
                              inicio.constData(),
                              fim.constData(),
                              tipo,
                              preparo.usuario.constData(),
                              preparo.chave1.constData(),
                              preparo.chave2.constData());
    });
}

// Like GerarEspelho, but it also passes the two numeric options, each placed where the library
// expects it among the arguments.
void TBematechEcf::GerarArquivo(const TArquivoMFD &preparo,
                                const QByteArray &inicio,
                                const QByteArray &fim,
                                const char *tipo,
                                int opcao1,
                                int opcao2,
                                const QString &acao)
{
    Executar(acao, [&] {
        return A().ArquivoMFD(preparo.destino.constData(),
                              inicio.constData(),
                              fim.constData(),
                              tipo,
                              preparo.usuario.constData(),
                              opcao1,
                              preparo.chave1.constData(),
                              preparo.chave2.constData(),
                              opcao2);
    });
}

// Mirror files use a one-digit user number; the default name is used when arquivo is blank.
void TBematechEcf::DoGerarEspelhoMFDData(QString &arquivo,
                                         const QDate &dataInicial,
                                         const QDate &dataFinal,
                                         const QString &usuario)
{
    const TArquivoMFD preparo
        = PrepararArquivoMFD(arquivo, QStringLiteral("espelho_mfd.txt"), usuario, 1);
    GerarEspelho(preparo,
                 Texto8(FormatarData(dataInicial, QStringLiteral("dd/mm/yyyy"))),
                 Texto8(FormatarData(dataFinal, QStringLiteral("dd/mm/yyyy"))),
                 "D",
                 QStringLiteral("Gerar Espelho MFD por Data"));
}

void TBematechEcf::DoGerarEspelhoMFDCOO(QString &arquivo,
                                        const QString &cooInicial,
                                        const QString &cooFinal,
                                        const QString &usuario)
{
    const TArquivoMFD preparo
        = PrepararArquivoMFD(arquivo, QStringLiteral("espelho_mfd.txt"), usuario, 1);
    GerarEspelho(preparo,
                 Texto8(cooInicial),
                 Texto8(cooFinal),
                 "C",
                 QStringLiteral("Gerar Espelho MFD por COO"));
}

// Files for the legal act use a two-digit user number. Each option byte is narrowed to 0 or 1.
void TBematechEcf::DoGerarArquivoMFDData(QString &arquivo,
                                         const QString &usuario,
                                         quint8 opcao1,
                                         quint8 opcao2,
                                         const QDate &dataInicial,
                                         const QDate &dataFinal)
{
    const TArquivoMFD preparo
        = PrepararArquivoMFD(arquivo, QStringLiteral("ato_mfd_data.txt"), usuario, 2);
    GerarArquivo(preparo,
                 Texto8(FormatarData(dataInicial, QStringLiteral("dd/mm/yyyy"))),
                 Texto8(FormatarData(dataFinal, QStringLiteral("dd/mm/yyyy"))),
                 "D",
                 opcao1 ? 1 : 0,
                 opcao2 ? 1 : 0,
                 QStringLiteral("Gerar Arquivo MFD por Data"));
}

// The COO form has only one option; the second is always sent as 0.
void TBematechEcf::DoGerarArquivoMFDCOO(QString &arquivo,
                                        const QString &usuario,
                                        quint8 opcao,
                                        const QString &cooInicial,
                                        const QString &cooFinal)
{
    const TArquivoMFD preparo
        = PrepararArquivoMFD(arquivo, QStringLiteral("ato_mfd_coo.txt"), usuario, 2);
    GerarArquivo(preparo,
                 Texto8(cooInicial),
                 Texto8(cooFinal),
                 "C",
                 opcao ? 1 : 0,
                 0,
                 QStringLiteral("Gerar Arquivo MFD por COO"));
}

// Exactly 14 fields are sent: missing list entries become empty strings, and entries past the 14th
// are not used.
void TBematechEcf::DoGerarIdentificacaoPAFECF(const QStringList &textos)
{
    QByteArray t[14];
    for (int i = 0; i < 14; ++i)
        t[i] = Texto8(textos.value(i));
    Executar(QStringLiteral("Gerar Arquivo de Identificação PAF-ECF"), [&] {
        return A().IdentificacaoPAFECF(t[0].constData(),
                                       t[1].constData(),
                                       t[2].constData(),
                                       t[3].constData(),
                                       t[4].constData(),
                                       t[5].constData(),
                                       t[6].constData(),
                                       t[7].constData(),
                                       t[8].constData(),
                                       t[9].constData(),
                                       t[10].constData(),
                                       t[11].constData(),
                                       t[12].constData(),
                                       t[13].constData());
    });
}

// Types 0 to 2 always use "retorno.txt"; other types keep the name the caller gave. A non-empty
// name is prefixed with the return files folder, and an empty one stays empty.
void TBematechEcf::DoObterArquivoRetorno(quint8 tipo, QString &arquivo)
{
    if (tipo <= 2)
        arquivo = QStringLiteral("retorno.txt");
    if (!arquivo.isEmpty())
        arquivo = PastaArquivosRetorno() + arquivo;
}

// Writes the port and baud rate into the [Sistema] section of bemafi32.ini as given, without
// checking them.
void TBematechEcf::DoConfigurarPorta(const QString &porta, const QString &velocidade)
{
    platform::os::IniFile ini(ObterArquivoIni(QStringLiteral("bemafi32.ini")));
    ini.writeString(QStringLiteral("Sistema"), QStringLiteral("Porta"), porta);
    ini.writeString(QStringLiteral("Sistema"), QStringLiteral("BaudRate"), velocidade);
}
