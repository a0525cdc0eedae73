/*
 * Drives Elgin fiscal printers through the vendor library, which lives in one process-wide
 * EstadoElgin and is reached only through A(). The library is bound through AdquirirVinculo when
 * the object is constructed and released in BeforeDestruction. Each query fills a byte buffer
 * through an entry point run by Executar and turns the text into the value the base driver
 * expects; counters go through LerNumero, which pads them to a fixed number of digits. The MFD
 * mirrors first download the memory into download.mfd in the executable's folder and then have the
 * library convert that file. Entering TEF mode takes an input block that leaving the mode or
 * destroying the printer gives back.
 */
#include "lib/ecf/uElginEcfImpl.h"

#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/ecf/uEcfBematechStatus.h"
#include "lib/ecf/uEcfDriverUtils.h"
#include "platform/os/IniFile.h"
#include "platform/vendor/ElginApi.h"

using namespace EcfDriver;
using platform::vendor::ElginApi;
using platform::vendor::VendorLibrary;

namespace {

// Library state shared by every TElginEcf in the process and reached through Estado(), so the
// loaded library and its table of bound entry points are not kept per printer object.
struct EstadoElgin
{
    qint32 instancias = 0;
    std::unique_ptr<VendorLibrary> elgin;
    ElginApi api;

    // The entry points are cleared before the library is dropped, so no bound entry point outlives
    // the library it came from.
    void Limpar()
    {
        api = ElginApi{};
        elgin.reset();
    }
};

// A function-local static, built on first use and then shared by all printer objects.
EstadoElgin &Estado()
{
    static EstadoElgin estado;
    return estado;
}

// A name the caller gave is left alone; an empty or blank one such as "  " becomes the
// executable's folder followed by padrao. The caller's string changes in place, so the caller
// learns the name that was used.
void NomePadrao(QString &arquivo, const QString &padrao)
{
    if (arquivo.trimmed().isEmpty())
        arquivo = GetExeFolder() + padrao;
}

// The library downloads the memory into this file before converting it.
QByteArray ArquivoDownload()
{
    return Caminho8(GetExeFolder() + QStringLiteral("download.mfd"));
}

} // namespace

TElginEcf::TElginEcf(CreationToken token)
    : TEcfBematechBase(token)
{}

TElginEcf::~TElginEcf() = default;

// The vendor library is loaded only after the base class has finished its own setup.
void TElginEcf::AfterConstruction()
{
    TEcfBematechBase::AfterConstruction();
    CarregarBiblioteca();
}

// The input block goes first, so the user's input comes back even if the printer is destroyed
// while still in TEF mode; then the library link is given back before the base part is torn down.
void TElginEcf::BeforeDestruction()
{
    m_bloqueioEntrada.reset();
    LiberarBiblioteca();
    TEcfBematechBase::BeforeDestruction();
}

void TElginEcf::CarregarBiblioteca()
{
    // AdquirirVinculo is given the shared state, this object's m_vinculado flag and a loader. The
    // loader opens the Elgin library from the folders PastasBibliotecas lists and binds the listed
    // entry points into the shared api, with TCustomECF::VerificarFuncao passed along for each
    // one.
    AdquirirVinculo(Estado(), m_vinculado, [](EstadoElgin &estado) {
        estado.elgin = VendorLibrary::load(QString::fromLatin1(platform::vendor::elginLibrary),
                                           PastasBibliotecas());
        platform::vendor::bindEntryPoints(*estado.elgin,
                                          estado.api,
                                          platform::vendor::elginEntryPoints(),
                                          &TCustomECF::VerificarFuncao);
    });
}

void TElginEcf::LiberarBiblioteca()
{
    // Gives back the link CarregarBiblioteca took, using the same shared state and m_vinculado
    // flag.
    LiberarVinculo(Estado(), m_vinculado);
}

// Every Elgin call in this file goes through this table of entry points in the shared state.
const ElginApi &TElginEcf::A() const
{
    return Estado().api;
}

auto TElginEcf::MensagensRetorno() const -> std::span<const TMensagemRetorno>
{
    // Texts for two of this library's return codes, handed to the base driver.
    static const TMensagemRetorno mensagens[] = {
        {-24, u"Forma de pagamento não programada"},
        {-50, u"Número de série inválido"},
    };
    return mensagens;
}

void TElginEcf::LerBytesStatus()
{
    // With the extended return on, the MFD call also fills the third status byte FST3; otherwise
    // only ACK, ST1 and ST2 are read.
    if (FRetornoEstendido)
        A().VerificaEstadoImpressoraMFD(&FACK, &FST1, &FST2, &FST3);
    else
        A().VerificaEstadoImpressora(&FACK, &FST1, &FST2);
}

// Any non-empty text from MensagemST2 is raised as an error; an empty one means there is nothing
// to report.
void TElginEcf::AnalisarST2(qint32 valor)
{
    // Bit 0 is no error on these printers.
    const QString mensagem = MensagemST2(valor, 1);
    if (!mensagem.isEmpty())
        throw EECFError(mensagem);
}

void TElginEcf::VerificarErroBiblioteca()
{
    // RetornoImpressora writes the library's own message into a 250-character buffer; only a
    // positive code raises EECFError, so zero and negative codes pass silently.
    int erro = 0;
    QByteArray texto = Brancos(250);
    A().RetornoImpressora(&erro, texto.data());
    if (erro > 0)
        throw EECFError(erro, Aparar(LerTexto(texto)));
}

QString TElginEcf::MensagemIniNaoEncontrado() const
{
    return QStringLiteral("O arquivo de inicialização Elgin.ini não foi encontrado");
}

// Removes the tag pairs <b>, <s>, <e> and <c>; TextoRelatorio below also removes <gui>.
QString TElginEcf::MensagemFechamento(const QString &mensagem) const
{
    return SemMarcacoes(mensagem, {"<b>", "</b>", "<s>", "</s>", "<e>", "</e>", "<c>", "</c>"});
}

QString TElginEcf::TextoRelatorio(const QString &texto) const
{
    return SemMarcacoes(
        texto, {"<b>", "</b>", "<s>", "</s>", "<e>", "</e>", "<c>", "</c>", "<gui>", "</gui>"});
}

int TElginEcf::ImprimirVinculadoTEF(const QByteArray &texto)
{
    // The text goes straight to the library's linked non-fiscal receipt call and its return code
    // comes back unchanged.
    return A().UsaComprovanteNaoFiscalVinculado(texto.constData());
}

Currency TElginEcf::ValorCampoRZ(const QStringList &campos, int indice) const
{
    // The library leaves the discounts, surcharges, cancellations and the
    // non-fiscal totals without a number at times.
    if ((indice >= 24 && indice <= 28) || (indice >= 30 && indice <= 34))
        return CentavosOuZero(Campo(campos, indice));
    return TEcfBematechBase::ValorCampoRZ(campos, indice);
}

void TElginEcf::DoEstornarVinculadoPosterior(const QString &,
                                             const QString &,
                                             const QString &,
                                             const QString &,
                                             const QString &,
                                             const QString &,
                                             const QString &)
{
    // Not supported for this brand; the call goes to ErroAbstrato.
    ErroAbstrato();
}

void TElginEcf::DoLeituraMFData(bool completa,
                                bool viaSerial,
                                const QDate &dataInicial,
                                const QDate &dataFinal)
{
    // Both dates use the pattern dd/mm/yy; only the entry point differs between the serial and the
    // printed reading.
    const QString inicio = FormatarData(dataInicial, QStringLiteral("dd/mm/yy"));
    const QString fim = FormatarData(dataFinal, QStringLiteral("dd/mm/yy"));
    if (viaSerial)
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Data Via Serial"),
                         &ElginApi::LeituraMemoriaFiscalSerialData,
                         inicio,
                         fim,
                         completa);
    else
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Data"),
                         &ElginApi::LeituraMemoriaFiscalData,
                         inicio,
                         fim,
                         completa);
}

void TElginEcf::DoLeituraMFReducao(const QString &reducaoInicial,
                                   const QString &reducaoFinal,
                                   bool completa,
                                   bool viaSerial)
{
    // The reduction numbers go to the library as the caller wrote them; viaSerial picks the serial
    // entry point.
    if (viaSerial)
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Redução Via Serial"),
                         &ElginApi::LeituraMemoriaFiscalSerialReducao,
                         reducaoInicial,
                         reducaoFinal,
                         completa);
    else
        LerMemoriaFiscal(QStringLiteral("Efetuar Leitura MF por Redução"),
                         &ElginApi::LeituraMemoriaFiscalReducao,
                         reducaoInicial,
                         reducaoFinal,
                         completa);
}

QDateTime TElginEcf::DoObterDataSBUsuario()
{
    // Both buffers hold six characters; only the date is read and masked into the 99/99/99 shape
    // before LerDataHora parses it.
    QByteArray data = Brancos(6), hora = Brancos(6);
    Executar(QStringLiteral("Obter a Data da modifição do Software Básico feita pelo usuário"),
             [&] { return A().DataHoraSoftwareBasico(data.data(), hora.data()); });
    return LerDataHora(AplicarMascara(QStringLiteral("99/99/99;0; "), LerTexto(data)));
}

QDateTime TElginEcf::DoObterDataSB()
{
    // Twenty-character buffers; date and time are joined and masked as 00/00/00 00:00:00 before
    // LerDataHora parses them.
    QByteArray data = Brancos(20), hora = Brancos(20);
    Executar(QStringLiteral("Obter a Data do Software Básico"),
             [&] { return A().DataHoraSoftwareBasico(data.data(), hora.data()); });
    return LerDataHora(
        AplicarMascara(QStringLiteral("00/00/00 00:00:00;0 "), LerTexto(data) + LerTexto(hora)));
}

QString TElginEcf::DoObterMFAdicional()
{
    // The serial number is read into 21 zeroed bytes and then passed to Caractere with a length of
    // 21.
    QByteArray serie = Zeros(21);
    Executar(QStringLiteral("Obter o MF Adicional"), [&] { return A().NumeroSerie(serie.data()); });
    return Caractere(LerTexto(serie), 21);
}

QString TElginEcf::DoObterMarca()
{
    return LerMarcaModeloTipo(0, true);
}

QString TElginEcf::DoObterModelo()
{
    QByteArray modelo = Zeros(20);
    Executar(QStringLiteral("Obter o marca ECF"),
             [&] { return A().ModeloImpressora(modelo.data()); });
    return Aparar(LerTexto(modelo));
}

QString TElginEcf::DoObterTipo()
{
    return LerMarcaModeloTipo(2, false);
}

// Example: a buffer holding " 42 " is trimmed, read as 42 and written with %.*d and six digits as
// 000042. The buffer is taken by value, so each call fills its own copy.
QString TElginEcf::LerNumero(const QString &acao,
                             LeituraTexto ElginApi::*funcao,
                             QByteArray buffer,
                             int digitos)
{
    Executar(acao, [&] { return (A().*funcao)(buffer.data()); });
    return Format(QStringLiteral("%.*d"), {digitos, StrToInt(Aparar(LerTexto(buffer)))});
}

QString TElginEcf::DoObterNumeroCOO()
{
    return LerNumero(
        QStringLiteral("Obter o numero do cupom"), &ElginApi::NumeroCupom, Brancos(6), 6);
}

QString TElginEcf::DoObterNumeroSerieECF()
{
    QByteArray serie = Zeros(21);
    Executar(QStringLiteral("Obter o num série da ECF"),
             [&] { return A().NumeroSerie(serie.data()); });
    return Aparar(LerTexto(serie).left(20));
}

QString TElginEcf::DoObterNumeroSerieMFD()
{
    return LerAparado(
        QStringLiteral("Obter o número de série da MFD"), &ElginApi::NumeroSerieMemoriaMFD, 20);
}

QString TElginEcf::DoObterVersaoFirmware()
{
    return LerAparado(
        QStringLiteral("Obter o número da versão do Firmware"), &ElginApi::VersaoFirmware, 20);
}

QString TElginEcf::DoObterCodigoNacional()
{
    return LerNumero(QStringLiteral("Obter o Codigo Nacional de Ident"),
                     &ElginApi::LeCodigoNacionalIdentificacaoECF,
                     Brancos(6),
                     6);
}

QVariant TElginEcf::DoObterCCF()
{
    return LerNumero(
        QStringLiteral("Obter o CCF"), &ElginApi::ContadorCupomFiscalMFD, Brancos(6), 6);
}

QVariant TElginEcf::DoObterCDC()
{
    return LerNumero(
        QStringLiteral("Obter o CDC"), &ElginApi::ContadorComprovantesCreditoMFD, Brancos(5), 4);
}

QVariant TElginEcf::DoObterCRG()
{
    return LerNumero(
        QStringLiteral("Obter o GRG"), &ElginApi::ContadorRelatoriosGerenciaisMFD, Brancos(7), 6);
}

QVariant TElginEcf::DoObterCNF()
{
    return LerNumero(
        QStringLiteral("Obter o GNF"), &ElginApi::NumeroOperacoesNaoFiscais, Brancos(7), 6);
}

QString TElginEcf::DoObterCRZ()
{
    return LerNumero(QStringLiteral("Obter o CRZ"), &ElginApi::NumeroReducoes, Zeros(4), 4);
}

QString TElginEcf::DoObterCRO()
{
    return LerNumero(QStringLiteral("Obter o CRO"), &ElginApi::NumeroIntervencoes, Brancos(4), 4);
}

bool TElginEcf::DoVerificarRZPendente()
{
    // Only a state of exactly 1 counts as a pending Z reduction; any other value reads as none
    // pending.
    int estado = 0;
    Executar(QStringLiteral("Verificar Z Pendente"),
             [&] { return A().VerificaZPendente(&estado); });
    return estado == 1;
}

// Does nothing for this brand.
void TElginEcf::DoBaixarSB(const QString &) {}

TDoubleArray TElginEcf::DoObterAliquotas()
{
    // ValidarRetorno checks the library's code before the reply is read.
    QByteArray resposta = Brancos(80);
    ValidarRetorno(A().VerificaAliquotasICMS(resposta.data()));
    const QString aliquotas = LerTexto(resposta);
    TDoubleArray resultado;
    // The 80-character reply is read in five-character slots: slot i, for i from 1 to 15, starts
    // at 5 * i and its four characters are taken as hundredths. Example: a slot reading "1800"
    // gives 18.0, and a blank or unreadable slot gives 0. Offset 0 to 4 is never read.
    for (int i = 1; i <= 15; ++i)
        resultado << StrToIntDef(Aparar(aliquotas.mid(5 * i, 4)), 0) / 100.0;
    // A sixteenth entry of 0.0 closes the array.
    resultado << 0.0;
    return resultado;
}

void TElginEcf::IniciarModoTEF()
{
    TEcfBematechBase::IniciarModoTEF();
    // A second start while a block is held keeps the first block instead of taking another.
    if (!m_bloqueioEntrada)
        m_bloqueioEntrada = std::make_unique<ui::InputBlockScope>();
}

void TElginEcf::FinalizarModoTEF()
{
    // The block is dropped before the base leaves TEF mode, the reverse order of IniciarModoTEF.
    m_bloqueioEntrada.reset();
    TEcfBematechBase::FinalizarModoTEF();
}

// Two steps that must run in this order: DownloadMFD copies the memory for the range into
// download.mfd, then FormatoDadosMFD converts that file into the text at destino. Both get the
// range as ddmmyy and mode "1". A blank arquivo becomes espelho_mfd.txt in the executable's
// folder.
void TElginEcf::DoGerarEspelhoMFDData(QString &arquivo,
                                      const QDate &dataInicial,
                                      const QDate &dataFinal,
                                      const QString &)
{
    const QByteArray download = ArquivoDownload();
    NomePadrao(arquivo, QStringLiteral("espelho_mfd.txt"));
    const QByteArray destino = Caminho8(arquivo);
    const QByteArray inicio = Texto8(FormatarData(dataInicial, QStringLiteral("ddmmyy")));
    const QByteArray fim = Texto8(FormatarData(dataFinal, QStringLiteral("ddmmyy")));
    Executar(QStringLiteral("Fazer download MFD por Data"), [&] {
        return A().DownloadMFD(
            download.constData(), "1", inicio.constData(), fim.constData(), nullptr);
    });
    Executar(QStringLiteral("Gerar Espelho MFD por Data"), [&] {
        return A().FormatoDadosMFD(download.constData(),
                                   destino.constData(),
                                   "0",
                                   "1",
                                   inicio.constData(),
                                   fim.constData(),
                                   nullptr);
    });
}

// The same two steps as the mirror by date, but with mode "2", the COO range as given and the user
// number parsed from usuario.
void TElginEcf::DoGerarEspelhoMFDCOO(QString &arquivo,
                                     const QString &cooInicial,
                                     const QString &cooFinal,
                                     const QString &usuario)
{
    const QByteArray download = ArquivoDownload();
    NomePadrao(arquivo, QStringLiteral("espelho_mfd.txt"));
    const QByteArray destino = Caminho8(arquivo);
    const QByteArray numeroUsuario = QByteArray::number(StrToInt(usuario));
    const QByteArray inicial = Texto8(cooInicial), final = Texto8(cooFinal);
    Executar(QStringLiteral("Fazer download MFD por COO"), [&] {
        return A().DownloadMFD(download.constData(),
                               "2",
                               inicial.constData(),
                               final.constData(),
                               numeroUsuario.constData());
    });
    Executar(QStringLiteral("Gerar Espelho MFD por COO"), [&] {
        return A().FormatoDadosMFD(download.constData(),
                                   destino.constData(),
                                   "0",
                                   "2",
                                   inicial.constData(),
                                   final.constData(),
                                   numeroUsuario.constData());
    });
}

void TElginEcf::DoGerarArquivoMFDData(QString &arquivo,
                                      const QString &,
                                      quint8,
                                      quint8,
                                      const QDate &dataInicial,
                                      const QDate &dataFinal)
{
    // The RFD file is made in one library call, with the range as yyyymmdd and type 1; a blank
    // arquivo becomes ato_mfd_data.txt.
    NomePadrao(arquivo, QStringLiteral("ato_mfd_data.txt"));
    const QByteArray destino = Caminho8(arquivo);
    const QByteArray inicio = Texto8(FormatarData(dataInicial, QStringLiteral("yyyymmdd")));
    const QByteArray fim = Texto8(FormatarData(dataFinal, QStringLiteral("yyyymmdd")));
    Executar(QStringLiteral("Gerando RFD"), [&] {
        return A().GeraRFDBinario(inicio.constData(), fim.constData(), 1, 0, destino.constData());
    });
}

void TElginEcf::DoGerarArquivoMFDCOO(
    QString &arquivo, const QString &, quint8, const QString &cooInicial, const QString &cooFinal)
{
    // The same call as by date, with type 2 and the COO range as given; a blank arquivo becomes
    // ato_mfd_coo.txt.
    NomePadrao(arquivo, QStringLiteral("ato_mfd_coo.txt"));
    const QByteArray destino = Caminho8(arquivo);
    const QByteArray inicial = Texto8(cooInicial), final = Texto8(cooFinal);
    Executar(QStringLiteral("Gerando RFD"), [&] {
        return A().GeraRFDBinario(
            inicial.constData(), final.constData(), 2, 0, destino.constData());
    });
}

// Does nothing for this brand.
void TElginEcf::DoGerarIdentificacaoPAFECF(const QStringList &) {}

// Example: tipo 0 or 1 gives impressao.txt and tipo 2 gives download.txt, each placed under
// PastaArquivosRetorno(). For any other tipo the caller's arquivo is kept and, if it is not empty,
// that folder is put in front of it.
void TElginEcf::DoObterArquivoRetorno(quint8 tipo, QString &arquivo)
{
    if (tipo <= 1)
        arquivo = QStringLiteral("impressao.txt");
    else if (tipo == 2)
        arquivo = QStringLiteral("download.txt");
    if (!arquivo.isEmpty())
        arquivo = PastaArquivosRetorno() + arquivo;
}

// Port and speed go into the Sistema section of elgin.ini at the path ObterArquivoIni gives;
// nothing is sent to the printer here.
void TElginEcf::DoConfigurarPorta(const QString &porta, const QString &velocidade)
{
    platform::os::IniFile ini(ObterArquivoIni(QStringLiteral("elgin.ini")));
    ini.writeString(QStringLiteral("Sistema"), QStringLiteral("Porta"), porta);
    ini.writeString(QStringLiteral("Sistema"), QStringLiteral("BAUD"), velocidade);
}
