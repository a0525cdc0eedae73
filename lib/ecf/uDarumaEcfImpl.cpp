/*
 * Drives a fiscal printer (ECF) through the vendor's shared library. TDarumaEcf implements
 * TCustomECF's Do* operations by converting Qt strings to 8-bit text and calling entry points in a
 * DarumaApi table. One process-wide EstadoDaruma holds the library and that table for every
 * instance; each instance binds in AfterConstruction and unbinds in BeforeDestruction, and A() is
 * only usable in between. Most commands go through Executar, which re-sends the call for as long
 * as TratarRetorno gets the user's consent to retry, while ValidarRetorno checks once and throws.
 * Readings use numbered information indexes into fixed-size buffers, and report files the library
 * writes are moved out of its report folder.
 */
#include "lib/ecf/uDarumaEcfImpl.h"

#include "lib/core/UserInterface.h"
#include "lib/core/kxFunc.h"
#include "lib/ecf/uEcfDriverUtils.h"
#include "platform/vendor/DarumaApi.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace EcfDriver;
using platform::vendor::DarumaApi;
using platform::vendor::VendorLibrary;

namespace {

// Process-wide binding state shared by every TDarumaEcf, reached only through Estado().
struct EstadoDaruma
{
    // Count of bound instances, kept by AdquirirVinculo and LiberarVinculo; the library is shared
    // by all of them.
    qint32 instancias = 0;
    // Owns the loaded vendor library; the pointers in `api` point into it.
    std::unique_ptr<VendorLibrary> daruma;
    // Table of the library's entry points, filled by bindEntryPoints in CarregarBiblioteca.
    DarumaApi api;

    // Empties the table before unloading the library, so no entry point is left pointing into
    // unloaded code.
    void Limpar()
    {
        api = DarumaApi{};
        daruma.reset();
    }
};

// A function-local static, built on first use, so every instance and every call sees the same
// state.
EstadoDaruma &Estado()
{
    static EstadoDaruma estado;
    return estado;
}

// The library's codes of an adjustment: discount or surcharge ("D", "A") in
// value or percent ("$", "%"); empty for an unknown kind.
QByteArray CodigoAjuste(quint8 tipo)
{
    // Index is the adjustment kind: 0 and 1 are discounts and 2 and 3 are surcharges, which
    // DoAcrescimoDescontoItem relies on with `tipo <= 1`. For example, kind 3 gives "A%".
    static const char *const codigos[] = {"D$", "D%", "A$", "A%"};
    return tipo < 4 ? QByteArray(codigos[tipo]) : QByteArray();
}

// Shared action label for the fiscal and the non-fiscal payment, so both show the same text in the
// retry question.
const QString AcaoPagamento = QStringLiteral("Efetuar Pgto");

// Copies the file and makes sure it is on disk before the source goes: a
// move between file systems. On failure `erro` is the system's error number.
bool CopiarGravando(const QString &origem, const QString &destino, int &erro)
{
    // Data is written to a sibling ".tmp" file and renamed onto `destino`, so `destino` never
    // holds a partial copy.
    const QString temporario = destino + QStringLiteral(".tmp");
    // Every failure path goes through here: a zero errno is turned into EIO so the caller always
    // gets a non-zero code, and the partial temporary file is deleted.
    const auto falhou = [&](int codigo) {
        erro = codigo ? codigo : EIO;
        QFile::remove(temporario);
        return false;
    };
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return falhou(errno);
    QFile saida(temporario);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return falhou(errno);
    // The copy is done in 64 KiB blocks. An empty block with a device error counts as a read
    // failure, and a short write counts as a write failure.
    while (!entrada.atEnd()) {
        const QByteArray bloco = entrada.read(1 << 16);
        if ((bloco.isEmpty() && entrada.error() != QFileDevice::NoError)
            || saida.write(bloco) != bloco.size())
            return falhou(errno);
    }
    // The data is flushed from Qt's buffer and synced to disk before the rename, so the file is
    // not announced until it is stored.
    if (!saida.flush() || ::fsync(saida.handle()) != 0)
        return falhou(errno);
    saida.close();
    // The source is unlinked only after the rename has succeeded, so on any failure the original
    // file stays in place.
    if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(destino).constData())
        != 0)
        return falhou(errno);
    ::unlink(QFile::encodeName(origem).constData());
    return true;
}

} // namespace

// The constructor only forwards the token; the library is bound later, in AfterConstruction.
TDarumaEcf::TDarumaEcf(CreationToken token)
    : TCustomECF(token)
{}

TDarumaEcf::~TDarumaEcf() = default;

// The base class is set up first and the library is bound after it, which is the reverse of
// BeforeDestruction.
void TDarumaEcf::AfterConstruction()
{
    TCustomECF::AfterConstruction();
    CarregarBiblioteca();
}

// The library is released before the base class is torn down, mirroring AfterConstruction.
void TDarumaEcf::BeforeDestruction()
{
    LiberarBiblioteca();
    TCustomECF::BeforeDestruction();
}

// The lambda passed to AdquirirVinculo loads the library from PastasBibliotecas() and binds every
// listed entry point, checking each one through TCustomECF::VerificarFuncao. `m_vinculado` records
// whether this instance holds a binding.
void TDarumaEcf::CarregarBiblioteca()
{
    AdquirirVinculo(Estado(), m_vinculado, [](EstadoDaruma &estado) {
        estado.daruma = VendorLibrary::load(QString::fromLatin1(platform::vendor::darumaLibrary),
                                            PastasBibliotecas());
        platform::vendor::bindEntryPoints(*estado.daruma,
                                          estado.api,
                                          platform::vendor::darumaEntryPoints(),
                                          &TCustomECF::VerificarFuncao);
    });
}

// Gives back this instance's binding, which is tracked in `m_vinculado`.
void TDarumaEcf::LiberarBiblioteca()
{
    LiberarVinculo(Estado(), m_vinculado);
}

// Every command reaches the library through this table, so it is only meaningful while the library
// is bound.
const DarumaApi &TDarumaEcf::A() const
{
    return Estado().api;
}

// --- checks -----------------------------------------------------------------------

bool TDarumaEcf::PerguntarRepeticao(const QString &acao, const QString &texto, qint32 codigo)
{
    // Returns true to mean "send the command again" and never returns false. It throws EECFError
    // when retrying is not allowed, and EAbort when the user declines.
    if (!ConfirmarNovaTentativa())
        throw EECFError(codigo, texto);
    const QString pergunta
        = Format(QStringLiteral("Ocorreu um erro ao tentar %s:\r\n%s\r\nDeseja tentar novamente?"),
                 {acao, texto});
    if (PerguntarNovaTentativa(pergunta))
        return true;
    throw EAbort();
}

// Decides the result of one library call; true makes Executar repeat it. A negative code other
// than -1 and -12 is explained by the library itself. Otherwise the outcome comes from the status
// of the last command: a powered-off printer or a device error leads to the retry question, and a
// warning is only shown. For example, a return of -1 skips the first branch and is judged by
// rStatusUltimoCmdInt alone.
bool TDarumaEcf::TratarRetorno(const QString &acao, qint32 codigo)
{
    if (codigo < 0 && codigo != -1 && codigo != -12) {
        QByteArray texto = Zeros(300);
        A().eInterpretarRetorno(codigo, texto.data());
        return PerguntarRepeticao(acao, Aparar(LerTexto(texto)), codigo);
    }

    // erro and aviso are filled before the power check, but they are only used afterwards, for the
    // warning and the error.
    int erro = 0, aviso = 0;
    A().rStatusUltimoCmdInt(&erro, &aviso);
    // A printer that is off is asked about before any error is looked at, because its status is
    // then meaningless.
    if (!DoVerificarLigada()) {
        if (!ConfirmarNovaTentativa())
            throw EECFError(codigo, QStringLiteral("Impressora Desligada"));
        if (PerguntarNovaTentativa(
                QStringLiteral("A impressora fiscal está desligada. Deseja tentar novamente?")))
            return true;
        throw EAbort();
    }
    // Warning codes of 0 and 1 are never shown. In TEF mode no dialog appears at all.
    if (GetExibirAvisos() && !GetEmModoTEF() && aviso > 1) {
        // A warning never stops the command.
        QByteArray texto = Zeros(300);
        A().eInterpretarAviso(aviso, texto.data());
        ui::userInterface().showMessage(
            ui::MessageKind::Warning,
            QStringLiteral("Aviso ECF"),
            Format(
                QStringLiteral(
                    "Atenção! Foi retornado este aviso da Impressora Fiscal ao tentar %s: \"%s\""),
                {acao, Aparar(LerTexto(texto))}));
    }
    // No device error means the command went through, and Executar stops.
    if (erro == 0)
        return false;
    // TEF mode is left before asking, presumably so the keyboard lock set by IniciarModoTEF does
    // not stand in the way of the question.
    SairModoTEF();
    QByteArray texto = Zeros(300);
    A().eInterpretarErro(erro, texto.data());
    return PerguntarRepeticao(acao, Aparar(LerTexto(texto)), codigo);
}

// Checks once and never retries. `codigo` is used only as the number of the thrown EECFError;
// whether the command failed is judged from rStatusUltimoCmdInt.
void TDarumaEcf::ValidarRetorno(qint32 codigo)
{
    int erro = 0, aviso = 0;
    A().rStatusUltimoCmdInt(&erro, &aviso);
    if (erro == 0)
        return;
    SairModoTEF();
    QByteArray texto = Zeros(200);
    A().eInterpretarErro(erro, texto.data());
    throw EECFError(codigo, LerTexto(texto));
}

// `chamada` is called again on each pass, so a retry sends the same command anew. Its captured
// buffers must outlive this loop, which holds in every caller because they are locals of the
// caller.
void TDarumaEcf::Executar(const QString &acao, const std::function<int()> &chamada)
{
    while (TratarRetorno(acao, chamada())) {
    }
}

// `buffer` is taken by value at the size the caller chose, and the library writes the reply into
// it. For example, LerInformacao("26", Zeros(6), ...) returns the six-character COO.
QString TDarumaEcf::LerInformacao(const QString &indice, QByteArray buffer, const QString &acao)
{
    const QByteArray numero = Texto8(indice);
    Executar(acao, [&] { return A().rRetornarInformacao(numero.constData(), buffer.data()); });
    return LerTexto(buffer);
}

// Reads the library's configured report folder. The result is not checked with TratarRetorno, so a
// failed read yields whatever text the buffer holds.
QString TDarumaEcf::PastaRelatorios()
{
    QByteArray pasta = Zeros(300);
    A().regRetornaValorChave("START", "LocalArquivosRelatorios", pasta.data());
    return Aparar(LerTexto(pasta));
}

// The source is in the library's report folder and the target is in the executable folder. A plain
// rename is tried first; only EXDEV, which means the two are on different file systems, falls back
// to CopiarGravando. Any other failure, or a failed copy, throws EOSError with the system error
// text. On success the target path is returned.
QString TDarumaEcf::MoverArquivoRelatorio(const QString &origem, const QString &destino)
{
    const QString fonte = ComDelimitador(PastaRelatorios()) + origem;
    const QString alvo = GetExeFolder() + destino;
    int erro = 0;
    bool movido
        = ::rename(QFile::encodeName(fonte).constData(), QFile::encodeName(alvo).constData()) == 0;
    if (!movido) {
        erro = errno;
        if (erro == EXDEV)
            movido = CopiarGravando(fonte, alvo, erro);
    }
    if (!movido)
        throw EOSError(Format(QStringLiteral("Ocorreu o seguinte erro tentando mover o arquivo "
                                             "\"%s\" para \"%s\": %s"),
                              {fonte, alvo, QString::fromLocal8Bit(std::strerror(erro))}),
                       erro);
    return alvo;
}

// --- operations ---------------------------------------------------------------------

void TDarumaEcf::DoAbrirPorta(const QString &porta)
{
    // Opening the port only writes the library's configuration: truncation ("T") as the rounding
    // mode, then the serial port. No connection is made here.
    const QByteArray numero = Texto8(porta);
    A().regAlterarValor_Daruma("ECF/ArredondarTruncar", "T");
    A().regAlterarValor_Daruma("ECF/PortaSerial", numero.constData());
}

// Nothing to do here, because the library itself manages the connection.
void TDarumaEcf::DoFecharPorta() {}

QString TDarumaEcf::DoAbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor)
{
    // Without a consumer, all three fields are sent empty. The name is cut to 30 characters.
    const QString cpf = consumidor ? consumidor->GetCpf() : QString();
    const QString nome = consumidor ? consumidor->GetNome().left(30) : QString();
    const QString endereco = consumidor ? consumidor->GetEndereco() : QString();
    Debug(QStringLiteral("[DARUMA] Abrir Cupom. Dados Consumidor: CPF: %s; NOME: %s; END=%s;"),
          {cpf, nome, endereco});
    const QByteArray texto1 = Texto8(cpf), texto2 = Texto8(nome), texto3 = Texto8(endereco);
    Executar(QStringLiteral("Abrir o Cupom Fiscal"), [&] {
        return A().iCFAbrir(texto1.constData(), texto2.constData(), texto3.constData());
    });
    // The COO of the receipt that was just opened is read back afterwards and returned.
    return ObterNumeroCOO();
}

void TDarumaEcf::VenderItemComTributo(const QString &codigo,
                                      const QString &descricao,
                                      const QString &tributo,
                                      double quantidade,
                                      const QString &unidade,
                                      Currency precoUnitario,
                                      quint8 tipoDesconto,
                                      Currency desconto)
{
    // Fields are padded to fixed widths: the code is right-aligned in 14, the description is
    // left-aligned in 29 and the unit in 2. The quantity has three decimals in Brazilian format;
    // for example, 2.5 gives "2,500".
    VerificarPrecoUnitario(precoUnitario);
    const QString codigoItem = TString::PadLeftBlanks(codigo, 14);
    const QString descricaoItem = TString::PadRightBlanks(descricao, 29);
    const QString unidadeItem = TString::PadRightBlanks(unidade, 2);
    const QString qtde
        = FormatFloat(QStringLiteral("0.000"), quantidade, FormatSettings::brazilian());
    const QString preco = Valor(precoUnitario.toDouble());
    const QString valorDesconto = Valor(desconto.toDouble());
    Debug(QStringLiteral("[DARUMA] Registrando item na ECF: COD=%s; DES=%s; TT=%s; QTD=%s; "
                         "UND=%s; VR=%s; DV=%s"),
          {codigoItem, descricaoItem, tributo, qtde, unidadeItem, preco, valorDesconto});
    // The 8-bit copies live in this array so their pointers stay valid across every retry made by
    // Executar. The order matches the arguments of iCFVender, with the description sent last.
    const QByteArray t[7] = {Texto8(tributo),
                             Texto8(qtde),
                             Texto8(preco),
                             CodigoAjuste(tipoDesconto),
                             Texto8(valorDesconto),
                             Texto8(codigoItem),
                             Texto8(unidadeItem)};
    const QByteArray textoDescricao = Texto8(descricaoItem);
    Executar(QStringLiteral("Vender Item"), [&] {
        return A().iCFVender(t[0].constData(),
                             t[1].constData(),
                             t[2].constData(),
                             t[3].constData(),
                             t[4].constData(),
                             t[5].constData(),
                             t[6].constData(),
                             textoDescricao.constData());
    });
}

void TDarumaEcf::DoVenderItem(const QString &codigo,
                              const QString &descricao,
                              quint8 tipoTributo,
                              qint32 aliquota,
                              double quantidade,
                              const QString &unidade,
                              Currency precoUnitario,
                              quint8 tipoDesconto,
                              Currency desconto,
                              bool)
{
    // A numeric rate is made two digits wide before the tax code is built; for example, 7 becomes
    // "07". The trailing flag is ignored.
    VenderItemComTributo(codigo,
                         descricao,
                         CodigoTributo(tipoTributo, Format(QStringLiteral("%.2d"), {aliquota})),
                         quantidade,
                         unidade,
                         precoUnitario,
                         tipoDesconto,
                         desconto);
}

void TDarumaEcf::DoVenderItemAliquotaTexto(const QString &codigo,
                                           const QString &descricao,
                                           quint8 tipoTributo,
                                           const QString &aliquota,
                                           double quantidade,
                                           const QString &unidade,
                                           Currency precoUnitario,
                                           quint8 tipoDesconto,
                                           Currency desconto,
                                           bool)
{
    // The rate text is passed to CodigoTributo unchanged. The trailing flag is ignored.
    VenderItemComTributo(codigo,
                         descricao,
                         CodigoTributo(tipoTributo, aliquota),
                         quantidade,
                         unidade,
                         precoUnitario,
                         tipoDesconto,
                         desconto);
}

void TDarumaEcf::DoCancelarItem(qint32 numero)
{
    // The item number is sent in plain decimal, with no padding.
    const QByteArray item = QByteArray::number(numero);
    Executar(QStringLiteral("Cancelar o item"),
             [&] { return A().iCFCancelarItem(item.constData()); });
}

void TDarumaEcf::DoCancelarCupom()
{
    Debug(QStringLiteral("[DARUMA] Cancelando cupom"));
    Executar(QStringLiteral("Cancelar o cupom"), [&] { return A().iCFCancelar(); });
}

void TDarumaEcf::DoEstornarVinculadoPosterior(const QString &,
                                              const QString &,
                                              const QString &,
                                              const QString &texto4,
                                              const QString &texto5,
                                              const QString &texto6,
                                              const QString &texto7)
{
    // Only the last four texts are sent; the first three parameters are ignored.
    const QByteArray t4 = Texto8(texto4), t5 = Texto8(texto5), t6 = Texto8(texto6),
                     t7 = Texto8(texto7);
    Executar(QStringLiteral("Estorno de cupom nao fiscal vinculado posterior"), [&] {
        return A().iCCDEstornar(t4.constData(), t5.constData(), t6.constData(), t7.constData());
    });
}

void TDarumaEcf::DoAcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor)
{
    // An unknown adjustment kind returns without calling the library and without raising an error.
    const QByteArray codigo = CodigoAjuste(tipo);
    if (codigo.isEmpty())
        return;
    // Checked like every other command: a refused adjustment must not pass
    // for a granted one.
    const QByteArray numero = Texto8(Format(QStringLiteral("%.3d"), {item}));
    // The item is three digits wide, so item 5 becomes "005". Kinds 0 and 1 go to the discount
    // command and kinds 2 and 3 to the surcharge command.
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    Executar(QStringLiteral("Aplicar acresc/desconto no item"), [&] {
        return tipo <= 1 ? A().iCFLancarDescontoItem(
                   numero.constData(), codigo.constData(), quantia.constData())
                         : A().iCFLancarAcrescimoItem(
                             numero.constData(), codigo.constData(), quantia.constData());
    });
}

void TDarumaEcf::DoEfetuarPagamento(const QString &formaPgto, Currency valor, const QString &)
{
    // The amount goes through ValorArredondado, whereas items, cash withdrawals and cash supplies
    // use Valor. The third parameter is ignored.
    const QString quantia = ValorArredondado(valor.toDouble());
    Debug(QStringLiteral("[DARUMA] Efetuando pagamento. FP=%s; VR=%s"), {formaPgto, quantia});
    const QByteArray forma = Texto8(formaPgto), texto = Texto8(quantia);
    Executar(AcaoPagamento, [&] {
        return A().iCFEfetuarPagamentoFormatado(forma.constData(), texto.constData());
    });
}

void TDarumaEcf::DoTotalizarCupom(quint8 tipo, Currency valor)
{
    // An unknown adjustment kind returns without totalling the receipt.
    const QByteArray codigo = CodigoAjuste(tipo);
    if (codigo.isEmpty())
        return;
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Totalizar o Cupom"),
             [&] { return A().iCFTotalizarCupom(codigo.constData(), quantia.constData()); });
}

void TDarumaEcf::DoFecharCupom(const QString &mensagem)
{
    Debug(QStringLiteral("[DARUMA] Fechando Cupom"));
    const QByteArray texto = Texto8(mensagem);
    // The first argument is always "0"; only the closing message varies.
    Executar(QStringLiteral("Fechar o Cupom"),
             [&] { return A().iCFEncerrar("0", texto.constData()); });
}

void TDarumaEcf::DoEstornarFormaPgto(const QString &formaOrigem,
                                     const QString &formaDestino,
                                     Currency valor)
{
    const QByteArray origem = Texto8(formaOrigem), destino = Texto8(formaDestino);
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Estornando Pgto"), [&] {
        // The fourth argument of the refund is always null.
        return A().iEstornarPagamento(
            origem.constData(), destino.constData(), quantia.constData(), nullptr);
    });
}

void TDarumaEcf::DoLeituraX(bool viaSerial)
{
    // The serial variant (rLeituraX) and the printed variant (iLeituraX) are separate library
    // calls.
    if (viaSerial)
        Executar(QStringLiteral("Efetuar Leitura X Via Serial"), [&] { return A().rLeituraX(); });
    else
        Executar(QStringLiteral("Efetuar Leitura X"), [&] { return A().iLeituraX(); });
}

void TDarumaEcf::DoReducaoZ()
{
    // The clock is read once, so the date and time sent describe the same instant.
    const QDateTime agora = Agora();
    const QByteArray data = Texto8(FormatarDataHora(agora, QStringLiteral("ddmmyy")));
    const QByteArray hora = Texto8(FormatarDataHora(agora, QStringLiteral("hhnnss")));
    Executar(QStringLiteral("Fazer a Redução Z"),
             [&] { return A().iReducaoZ(data.constData(), hora.constData()); });
}

// This sends the same command as DoReducaoZ, but with the caller's date and time instead of the
// current clock.
void TDarumaEcf::DoReducaoZAjustandoRelogio(const QDateTime &dataHora)
{
    const QByteArray data = Texto8(FormatarDataHora(dataHora, QStringLiteral("ddmmyy")));
    const QByteArray hora = Texto8(FormatarDataHora(dataHora, QStringLiteral("hhnnss")));
    Executar(QStringLiteral("Fazer a Redução Z com ajuste do relógio"),
             [&] { return A().iReducaoZ(data.constData(), hora.constData()); });
}

void TDarumaEcf::DoLeituraMFData(bool completa,
                                 bool viaSerial,
                                 const QDate &dataInicial,
                                 const QDate &dataFinal)
{
    // The full-or-simple choice is written to the library configuration before the reading,
    // because the reading commands take no such argument.
    A().regAlterarValor_Daruma("ECF\\LMFCompleta", completa ? "1" : "0");
    // Both dates are formatted with slashes. The serial and printed variants take the same pair of
    // limits.
    const QByteArray inicio = Texto8(FormatarData(dataInicial, QStringLiteral("dd/mm/yyyy")));
    const QByteArray fim = Texto8(FormatarData(dataFinal, QStringLiteral("dd/mm/yyyy")));
    if (viaSerial)
        Executar(QStringLiteral("Efetuar Leitura MF por Data Via Serial"),
                 [&] { return A().iMFLerSerial(inicio.constData(), fim.constData()); });
    else
        Executar(QStringLiteral("Efetuar Leitura MF por Data"),
                 [&] { return A().iMFLer(inicio.constData(), fim.constData()); });
}

void TDarumaEcf::DoLeituraMFReducao(const QString &reducaoInicial,
                                    const QString &reducaoFinal,
                                    bool completa,
                                    bool viaSerial)
{
    A().regAlterarValor_Daruma("ECF\\LMFCompleta", completa ? "1" : "0");
    // The reduction numbers go to the same iMFLer and iMFLerSerial calls as the dates do,
    // unformatted.
    const QByteArray inicial = Texto8(reducaoInicial), final = Texto8(reducaoFinal);
    if (viaSerial)
        Executar(QStringLiteral("Efetuar Leitura MF por Redução Via Serial"),
                 [&] { return A().iMFLerSerial(inicial.constData(), final.constData()); });
    else
        Executar(QStringLiteral("Efetuar Leitura MF por Redução"),
                 [&] { return A().iMFLer(inicial.constData(), final.constData()); });
}

void TDarumaEcf::DoSangria(Currency valor, const QString &observacao)
{
    // The note is cut to 619 characters; the same limit is used for supplies and report text.
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    const QByteArray texto = Texto8(observacao.left(619));
    Executar(QStringLiteral("Fazer Sangria"),
             [&] { return A().iSangria(quantia.constData(), texto.constData()); });
}

void TDarumaEcf::DoSuprimento(const QString &formaPgto, Currency valor)
{
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    // The payment method name is the text argument of the supply, cut to 619 characters.
    const QByteArray texto = Texto8(formaPgto.left(619));
    Executar(QStringLiteral("Fazer Suprimento"),
             [&] { return A().iSuprimento(quantia.constData(), texto.constData()); });
}

void TDarumaEcf::DoAbrirRelatorioGerencial(qint32 indice)
{
    // The report index is two digits wide; for example, 3 becomes "03".
    const QByteArray numero = Texto8(Format(QStringLiteral("%.2d"), {indice}));
    Executar(QStringLiteral("Abrir Relatório Gerencial"),
             [&] { return A().iRGAbrir(numero.constData()); });
}

void TDarumaEcf::DoImprimirRelatorioGerencial(const QString &bloco)
{
    // Only the first 619 characters of the block are printed.
    const QByteArray texto = Texto8(bloco.left(619));
    Executar(QStringLiteral("Imprimir o Relatório Gerencial"),
             [&] { return A().iRGImprimirTexto(texto.constData()); });
}

void TDarumaEcf::DoFecharRelatorioGerencial()
{
    Debug(QStringLiteral("[DARUMA] Fechando Relatório Gerencial"));
    Executar(QStringLiteral("Fechar o Relatório Gerencial"), [&] { return A().iRGFechar(); });
}

void TDarumaEcf::DoAbrirComprovanteVinculado(const QString &formaPgto,
                                             qint32 numeroParcelas,
                                             double valor,
                                             const QString &coo)
{
    Debug(QStringLiteral("[DARUMA] Abrir Comprovante Não-Fiscal Vinculado. FP = %s; NP = %d; "
                         "VR = %.2n; COO = %s"),
          {formaPgto, numeroParcelas, valor, coo});
    const QByteArray forma = Texto8(formaPgto);
    // The instalment count is two digits wide. The amount uses Valor on the raw double.
    const QByteArray parcelas = Texto8(Format(QStringLiteral("%.2d"), {numeroParcelas}));
    const QByteArray numero = Texto8(coo);
    const QByteArray quantia = Texto8(Valor(valor));
    Executar(QStringLiteral("Abrir Comprovante Não-Fiscal Vinculado"), [&] {
        return A().iCCDAbrirSimplificado(
            forma.constData(), parcelas.constData(), numero.constData(), quantia.constData());
    });
}

void TDarumaEcf::DoImprimirComprovanteVinculado(const QString &texto)
{
    Debug(QStringLiteral("[DARUMA] Imprimindo Comprovante NF. Texto = %s"), {texto});
    const QByteArray linhas = Texto8(texto);
    Executar(QStringLiteral("Imprimir Comprovante Não-Fiscal Vinculado"),
             [&] { return A().iCCDImprimirTexto(linhas.constData()); });
}

void TDarumaEcf::DoFecharComprovanteVinculado()
{
    Debug(QStringLiteral("[DARUMA] Fechando Comprovante Não-Fiscal Vinculado"));
    Executar(QStringLiteral("Fechar Comprovante Não-Fiscal Vinculado"),
             [&] { return A().iCCDFechar(); });
}

void TDarumaEcf::DoSegundaViaComprovanteVinculado()
{
    // Asks the printer for a second copy of the linked receipt.
    Executar(QStringLiteral("Imprimir 2ª Via Comprovante Não-Fiscal Vinculado"),
             [&] { return A().iCCDSegundaVia(); });
}

void TDarumaEcf::DoAbrirRecebimento(const QString &cpf,
                                    const QString &nome,
                                    const QString &endereco)
{
    // The consumer fields are sent as given, without the 30-character cut that DoAbrirCupom
    // applies to the name.
    const QByteArray texto1 = Texto8(cpf), texto2 = Texto8(nome), texto3 = Texto8(endereco);
    Executar(QStringLiteral("Abre Recebimento Não-Fiscal MFD"), [&] {
        return A().iCNFAbrir(texto1.constData(), texto2.constData(), texto3.constData());
    });
}

void TDarumaEcf::DoEfetuarRecebimento(qint32 indice, Currency valor)
{
    // The totalizer index is two digits wide, and the amount is rounded.
    const QString totalizador = Format(QStringLiteral("%.2d"), {indice});
    const QString quantia = ValorArredondado(valor.toDouble());
    Debug(QStringLiteral("[DARUMA] Efetuando Recebimento Não-Fiscal MFD. IND = %s; VR = %s"),
          {totalizador, quantia});
    const QByteArray texto1 = Texto8(totalizador), texto2 = Texto8(quantia);
    Executar(QStringLiteral("Efetua Recebimento Não-Fiscal MFD"),
             [&] { return A().iCNFReceberSemDesc(texto1.constData(), texto2.constData()); });
}

void TDarumaEcf::DoIniciarFechamentoRecebimento(quint8 tipo, Currency valor)
{
    Debug(QStringLiteral("[DARUMA] Iniciando Fechamento de Recebimento Não-Fiscal"));
    // An unknown adjustment kind returns, and the receipt is left without a total.
    const QByteArray codigo = CodigoAjuste(tipo);
    if (codigo.isEmpty())
        return;
    // A non-fiscal receipt is totalled by its own command, as every other
    // step of it has one.
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Inicia Fechamento Recebimento"),
             [&] { return A().iCNFTotalizarComprovante(codigo.constData(), quantia.constData()); });
}

void TDarumaEcf::DoEfetuarPagamentoRecebimento(const QString &formaPgto,
                                               Currency valor,
                                               const QString &,
                                               const QString &mensagem)
{
    // The fourth parameter is printed as the payment message; the third parameter is ignored.
    const QString quantia = ValorArredondado(valor.toDouble());
    Debug(QStringLiteral("[DARUMA] Efetuando pagamento. FP=%s; VR=%s; MSG=%s"),
          {formaPgto, quantia, mensagem});
    const QByteArray forma = Texto8(formaPgto), texto = Texto8(quantia), msg = Texto8(mensagem);
    Executar(AcaoPagamento, [&] {
        return A().iCNFEfetuarPagamento(forma.constData(), texto.constData(), msg.constData());
    });
}

void TDarumaEcf::DoFecharRecebimento(const QString &mensagem)
{
    Debug(QStringLiteral("[DARUMA] Fechando Recebimento"));
    const QByteArray texto = Texto8(mensagem);
    Executar(QStringLiteral("Fecha Recebimento Não-Fiscal MFD"),
             [&] { return A().iCNFEncerrar(texto.constData()); });
}

// All three parameters are ignored, since the library's cancel command takes none.
void TDarumaEcf::DoCancelarRecebimento(const QString &, const QString &, const QString &)
{
    Debug(QStringLiteral("[DARUMA] Cancelando Recebimento Não-Fiscal"));
    Executar(QStringLiteral("Cancela Recebimento Não-Fiscal MFD"),
             [&] { return A().iCNFCancelar(); });
}

QDateTime TDarumaEcf::DoObterDataSBUsuario()
{
    // Only the first 14 characters are shaped by the date-time mask before parsing.
    const QString texto
        = LerInformacao(QStringLiteral("93"), Zeros(14), QStringLiteral("Obter o usuário do ECF"));
    return LerDataHora(AplicarMascara(QStringLiteral("99/99/9999 99:99:99;0; "), texto.left(14)));
}

QDateTime TDarumaEcf::DoObterDataSB()
{
    const QString texto = LerInformacao(
        QStringLiteral("85"), Zeros(14), QStringLiteral("Obter a data do SW Basico da ECF"));
    return LerDataHora(AplicarMascara(QStringLiteral("99/99/9999 99:99:99;0; "), texto));
}

QString TDarumaEcf::DoObterMFAdicional()
{
    // Index 78 holds the serial number in characters 1 to 20, as DoObterNumeroSerieECF reads it.
    // Character 21, counted from 1, is taken here.
    return Caractere(LerInformacao(QStringLiteral("78"),
                                   Zeros(21),
                                   QStringLiteral("Obter a MF Adicional da ECF")),
                     21);
}

QString TDarumaEcf::DoObterMarca()
{
    return Aparar(
        LerInformacao(QStringLiteral("80"), Zeros(20), QStringLiteral("Obter a marca do ECF")));
}

QString TDarumaEcf::DoObterModelo()
{
    return Aparar(
        LerInformacao(QStringLiteral("81"), Zeros(20), QStringLiteral("Obter o modelo da ECF")));
}

QString TDarumaEcf::DoObterTipo()
{
    // Readings differ only in index, buffer size and action label; the label is what the retry
    // question shows.
    return Aparar(
        LerInformacao(QStringLiteral("79"), Zeros(7), QStringLiteral("Obter o tipo da ECF")));
}

QString TDarumaEcf::DoObterNumeroCOO()
{
    return LerInformacao(QStringLiteral("26"), Zeros(6), QStringLiteral("Obter o numero do cupom"));
}

QString TDarumaEcf::DoObterNumeroSerieECF()
{
    return Aparar(
        LerInformacao(QStringLiteral("78"), Zeros(21), QStringLiteral("Obter o num série da ECF"))
            .left(20));
}

QString TDarumaEcf::DoObterNumeroSerieMFD()
{
    return Aparar(LerInformacao(
        QStringLiteral("77"), Zeros(20), QStringLiteral("Obter o número de série da MFD")));
}

QString TDarumaEcf::DoObterNumeroECF()
{
    return Aparar(
        LerInformacao(QStringLiteral("107"), Zeros(21), QStringLiteral("Obter o número da ECF")));
}

QString TDarumaEcf::DoObterNumeroLoja()
{
    return Aparar(
        LerInformacao(QStringLiteral("129"), Zeros(21), QStringLiteral("Obter o número da Loja")));
}

QString TDarumaEcf::DoObterVersaoFirmware()
{
    // The same reading as the MFD's serial number.
    return Aparar(LerInformacao(
        QStringLiteral("77"), Zeros(20), QStringLiteral("Obter o número da versão do Firmware")));
}

QString TDarumaEcf::DoObterNumeroUsuario()
{
    // The three-character user number is widened to five; for example, "001" becomes "00001".
    return QStringLiteral("00")
           + LerInformacao(
               QStringLiteral("94"), Zeros(3), QStringLiteral("Obter o número do usuário"));
}

QString TDarumaEcf::DoObterCodigoNacional()
{
    return Aparar(LerInformacao(QStringLiteral("82"),
                                Zeros(6),
                                QStringLiteral("Ler o codigo nacional de identificação do ECF")));
}

QVariant TDarumaEcf::DoObterCCF()
{
    return LerInformacao(QStringLiteral("30"), Zeros(6), QStringLiteral("Obter o CCF"));
}

QVariant TDarumaEcf::DoObterCDC()
{
    return LerInformacao(QStringLiteral("45"), Zeros(4), QStringLiteral("Obter o CDC"));
}

QVariant TDarumaEcf::DoObterCRG()
{
    return LerInformacao(QStringLiteral("33"), Zeros(6), QStringLiteral("Obter o GRG"));
}

QVariant TDarumaEcf::DoObterCNF()
{
    return LerInformacao(QStringLiteral("28"), Zeros(6), QStringLiteral("Obter o GNF"));
}

QString TDarumaEcf::DoObterCRZ()
{
    return LerInformacao(QStringLiteral("24"), Zeros(4), QStringLiteral("Obter o CRZ"));
}

QString TDarumaEcf::DoObterCRO()
{
    return Aparar(LerInformacao(QStringLiteral("23"), Zeros(3), QStringLiteral("Obter o CRO")));
}

Currency TDarumaEcf::DoObterGT()
{
    // Index 1 is read into 18 characters and converted with CentavosOuZero.
    return CentavosOuZero(
        LerInformacao(QStringLiteral("1"), Zeros(18), QStringLiteral("Obter o GT")));
}

bool TDarumaEcf::DoVerificarRZPendente()
{
    QByteArray pendente = Zeros(1);
    Executar(QStringLiteral("Verificar se a RZ está pendente"),
             [&] { return A().rVerificarReducaoZ(pendente.data()); });
    // Only a reply of exactly "1" counts as pending.
    return LerTexto(pendente) == QLatin1String("1");
}

QDateTime TDarumaEcf::DoObterDataHora()
{
    // The 8-character date and the 6-character time are joined into 14 characters before the mask
    // is applied.
    QByteArray data = Zeros(8), hora = Zeros(6);
    Executar(QStringLiteral("Obter a data/hora da ECF"),
             [&] { return A().rDataHoraImpressora(data.data(), hora.data()); });
    return LerDataHora(
        AplicarMascara(QStringLiteral("00/00/0000 00:00:00;0;_"), LerTexto(data) + LerTexto(hora)));
}

QDate TDarumaEcf::DoObterDataMovimento()
{
    return LerData(AplicarMascara(QStringLiteral("00/00/0000;0; "),
                                  LerInformacao(QStringLiteral("70"),
                                                Zeros(8),
                                                QStringLiteral("Obter a Data do Movimento"))));
}

// The printer counts as on unless the final result is -6. When the first check returns 1, a status
// read is made as well, and its return code replaces the first one. Every other code counts as on.
bool TDarumaEcf::DoVerificarLigada()
{
    int resultado = A().rVerificarImpressoraLigada();
    if (resultado == 1) {
        QByteArray status = Zeros(14);
        resultado = A().rStatusImpressora(status.data());
    }
    return resultado != -6;
}

TEcfStatus TDarumaEcf::DoObterStatus()
{
    // Element 1 marks a printer that is off; it is added to the fiscal flags.
    TEcfStatus status = ObterFlagsFiscais();
    if (!DoVerificarLigada())
        status.Include(1);
    return status;
}

TEcfStatus TDarumaEcf::DoObterFlagsFiscais()
{
    // A row of "0" and "1": each position counted from 1 stands for an element.
    QByteArray binario = Zeros(18);
    // The return code is not checked here. A failed read leaves the buffer as it was, so no flag
    // matches.
    A().rStatusImpressoraBinario(binario.data());
    const QString bits = LerTexto(binario);
    static const struct
    {
        int posicao;
        int elemento;
    } mapa[] = {{1, 0}, {2, 10}, {5, 4}, {6, 11}, {7, 8}, {8, 7}, {9, 9}, {11, 1}, {12, 2}};
    TEcfStatus status;
    for (const auto &item : mapa) {
        if (Caractere(bits, item.posicao) == u'1')
            status.Include(item.elemento);
    }
    // The current-document reading at index 57 adds element 3 when it is exactly "3".
    QByteArray cupom = Zeros(1);
    A().rRetornarInformacao("57", cupom.data());
    if (LerTexto(cupom) == QLatin1String("3"))
        status.Include(3);
    return status;
}

std::shared_ptr<IDadosUltimaRZ> TDarumaEcf::DoObterDadosUltimaRZ()
{
    Debug(QStringLiteral("[DARUMA] Lendo Dados da ultima RZ..."));
    // The record arrives as ';'-separated fields in a 1300-size buffer. The same buffer is reused
    // for the COO range, and both reads throw if the last command failed.
    QByteArray resposta = Zeros(1300);
    ValidarRetorno(A().rRetornarDadosReducaoZ(resposta.data()));
    const QString texto = Aparar(LerTexto(resposta));
    Debug(QStringLiteral("[DARUMA] Lendo Dados da ultima RZ... Informação obtida: %s"), {texto});
    const QStringList campos = texto.split(u';');

    ValidarRetorno(A().rRetornarInformacao("21", resposta.data()));
    // The first six characters are the final COO and the next six are the initial COO, as in
    // DoObterFaixaCOO.
    const QString coos = LerTexto(resposta);

    Debug(QStringLiteral("[DARUMA] Lendo Dados da ultima RZ... Decodificando a informação obtida"));
    auto dados = std::make_shared<TDadosUltimaRZ>();
    // At least 44 fields are required before any of them is indexed; the highest index used is 43.
    ExigirCampos(campos, 44);
    const auto inteiro = [&](int indice) {
        return StrToInt(Aparar(campos.at(indice)));
    };
    const auto valor = [&](int indice) {
        return CentavosOuZero(campos.at(indice));
    };
    // Adds two fields in scaled units, which keeps the sum exact; for example, the exempt ICMS
    // total is fields 12 and 13 together.
    const auto soma = [&](int a, int b) {
        return Currency::fromScaled(valor(a).scaled + valor(b).scaled);
    };
    dados->SetCOO_FIN(StrToIntDef(coos.mid(0, 6), 0));
    dados->SetCOO_INI(StrToIntDef(coos.mid(6, 6), 0));
    dados->SetSinalizadorRZ(false);
    dados->SetCRO(inteiro(27));
    dados->SetCRZ(inteiro(28));
    dados->SetCOO(inteiro(30));
    dados->SetGNF(inteiro(31));
    dados->SetCCF(inteiro(32));
    dados->SetGRG(inteiro(34));
    dados->SetCFD(inteiro(35));
    dados->SetContadorAuxiliar3(inteiro(37));
    dados->SetCFC(inteiro(39));
    dados->SetCDC(inteiro(43));
    dados->SetContadorAuxiliar1(0);
    dados->SetContadorAuxiliar2(0);
    dados->SetGT(valor(1));
    // Gross sales of the day are field 1 minus field 2, computed in scaled units and then turned
    // into a double.
    dados->SetVendaBrutaDia(Currency::fromScaled(valor(1).scaled - valor(2).scaled).toDouble());
    dados->SetIsentasICMS(soma(12, 13));
    dados->SetNaoIncidenciaICMS(soma(14, 15));
    dados->SetSubstituicaoICMS(soma(10, 11));
    dados->SetIsentasISS(soma(18, 19));
    dados->SetNaoIncidenciaISS(soma(20, 21));
    dados->SetSubstituicaoISS(soma(16, 17));
    dados->SetDescontosICMS(valor(3));
    dados->SetDescontosISS(valor(4));
    dados->SetAcrescimosICMS(valor(7));
    dados->SetAcrescimosISS(valor(8));
    dados->SetCancelamentosICMS(valor(5));
    dados->SetCancelamentosISS(valor(6));
    // Cash withdrawals and supplies are not in the record; each comes from its own reading.
    dados->SetSangrias(DoObterTotalSangrias());
    dados->SetSuprimentos(DoObterTotalSuprimentos());
    dados->SetDescontosNF(valor(23));
    dados->SetAcrescimosNF(valor(25));
    dados->SetCancelamentosNF(valor(24));

    const std::shared_ptr<ITotalizadores> totalizadores = dados->GetTotalizadores();
    const auto adicionar = [&](const QString &nome, double aliquota, Currency quantia) {
        auto totalizador = std::make_shared<TTotalizador>();
        totalizador->SetNome(nome);
        totalizador->SetAliquota(aliquota);
        totalizador->SetValor(quantia);
        totalizadores->Add(totalizador);
    };

    Debug(QStringLiteral("[DARUMA] Obtendo informações sobre as alíquotas"));
    // Field 26: sixteen groups of a kind flag ("1" goods, otherwise services)
    // and four digits of the rate; field 9: the sixteen totals, 14 digits each.
    for (int i = 1; i <= 16; ++i) {
        // For rate i, the kind flag is the character at grupo + 1 and the rate is the next four
        // digits. For example, i = 3 gives grupo 10: the flag is at 11 and the rate at 12 to 15,
        // so "1800" means 18.00. A '1' flag names it "T03".
        const int grupo = 5 * (i - 1);
        const double aliquota = StrToIntDef(Trecho(campos.at(26), grupo + 2, 4), 0) / 100.0;
        // Rates of zero are skipped, so only programmed rates become totalizers.
        if (qAbs(aliquota) <= 0.0001)
            continue;
        const QChar tipo = Caractere(campos.at(26), grupo + 1) == u'1' ? u'T' : u'S';
        // The rate's total is taken from field 9 at 14 * (i - 1) + 1; for i = 3 that is position
        // 29.
        adicionar(tipo + Format(QStringLiteral("%.2d"), {i}),
                  aliquota,
                  CentavosOuZero(Trecho(campos.at(9), 14 * (i - 1) + 1, 14)));
    }

    Debug(QStringLiteral("[DARUMA] Obtendo informações sobre os totalizadores"));
    static const struct
    {
        const char *nome;
        int campo;
    } fixos[] = {{"F1", 10},
                 {"F2", 11},
                 {"FS1", 16},
                 {"FS2", 17},
                 {"I1", 12},
                 {"I2", 13},
                 {"IS1", 18},
                 {"IS2", 19},
                 {"N1", 14},
                 {"N2", 15},
                 {"NS1", 20},
                 {"NS2", 21},
                 {"DT", 3},
                 {"AT", 7},
                 {"DS", 4},
                 {"AS", 8},
                 {"Can-T", 5},
                 {"Can-S", 6}};
    // Fixed totalizers carry a rate of 0 and take their value straight from the listed field.
    for (const auto &fixo : fixos)
        adicionar(QString::fromLatin1(fixo.nome), 0, valor(fixo.campo));

    // A movement date of all zeros is replaced with today's date.
    const QString movimento = Aparar(campos.at(0));
    dados->SetDataMovimento(
        movimento == QLatin1String("00000000")
            ? Agora().date()
            : LerData(AplicarMascara(QStringLiteral("00/00/0000;0; "), movimento)));
    return dados;
}

QDateTime TDarumaEcf::DoObterDataHoraUltimaRZ()
{
    // The 14-character reply at index 73 is shaped by the mask before parsing.
    return LerDataHora(AplicarMascara(
        QStringLiteral("00/00/0000 00:00:00;0 "),
        LerInformacao(
            QStringLiteral("73"), Zeros(14), QStringLiteral("Obter a Data/Hora da ultima RZ"))));
}

Currency TDarumaEcf::DoObterVendaBruta()
{
    Debug(QStringLiteral("[DARUMA] Obtendo o Vr Venda Bruta"));
    const QString texto = Aparar(
        LerInformacao(QStringLiteral("2"), Zeros(18), QStringLiteral("Obter o Vr Venda Bruta")));
    Debug(QStringLiteral("[DARUMA] Obtendo o Vr Venda Bruta. Informação Lida: %s"), {texto});
    // Index 2 is subtracted from the grand total in scaled units; the difference is what is
    // returned as gross sales.
    return Currency::fromScaled(ObterGT().scaled - CentavosOuZero(texto).scaled);
}

Currency TDarumaEcf::DoObterTotalSangrias()
{
    Debug(QStringLiteral("[DARUMA] Obtendo valor das sangrias"));
    // Read through ValidarRetorno, so a failure throws at once instead of offering a retry.
    QByteArray resposta = DigitosZero(13);
    ValidarRetorno(A().rRetornarInformacao("8", resposta.data()));
    const QString texto = Aparar(LerTexto(resposta));
    Debug(QStringLiteral("[DARUMA] Obtendo valor das sangrias. Informação lida: %s"), {texto});
    return CentavosOuZero(texto);
}

Currency TDarumaEcf::DoObterTotalSuprimentos()
{
    Debug(QStringLiteral("[DARUMA] Obtendo valor dos suprimentos"));
    QByteArray resposta = DigitosZero(247);
    ValidarRetorno(A().rRetornarInformacao("9", resposta.data()));
    // Index 9 fills a 247-size buffer, and only its first 13 characters are used as the amount.
    const QString texto = Aparar(LerTexto(resposta)).left(13);
    Debug(QStringLiteral("[DARUMA] Obtendo valor dos suprimentos. Informação lida: %s"), {texto});
    return CentavosOuZero(texto);
}

Currency TDarumaEcf::DoObterSubtotal()
{
    Debug(QStringLiteral("[DARUMA] Lendo o Valor do cupom"));
    QByteArray subtotal = Zeros(12);
    Executar(QStringLiteral("Ler o Subtotal do cupom"),
             [&] { return A().rCFSubTotal(subtotal.data()); });
    // A retry re-reads into the same buffer, so only the last reply is converted.
    return CentavosOuZero(LerTexto(subtotal));
}

// Nothing is done here; the parameter is ignored.
void TDarumaEcf::DoBaixarSB(const QString &) {}

QString TDarumaEcf::DoObterVersaoSB()
{
    return Aparar(
        LerInformacao(QStringLiteral("83"), Zeros(6), QStringLiteral("Ler a versão do SB")));
}

std::shared_ptr<IMeiosPgto> TDarumaEcf::DoObterMeiosPgto()
{
    QByteArray resposta = Zeros(331);
    Executar(QStringLiteral("Ler meios de pagamento da ECF"),
             [&] { return A().rLerMeiosPagto(resposta.data()); });
    const QString texto = Aparar(LerTexto(resposta));
    auto lista = std::make_shared<TMeiosPgto>();
    // An empty reply gives an empty list rather than one entry with a blank name.
    if (texto.isEmpty())
        return lista;
    // Each name separated by ';' becomes one method, cut to 16 characters and flagged as enabled.
    for (const QString &nome : texto.split(u';')) {
        auto meio = std::make_shared<TMeioPgto>();
        meio->SetDescricao(nome.left(16));
        meio->SetIndicador(true);
        lista->Add(meio);
    }
    return lista;
}

void TDarumaEcf::DoObterFaixaCOO(QString &cooInicial, QString &cooFinal)
{
    Debug(QStringLiteral("[DARUMA] Lendo o COO Inicial e Final"));
    // The layout matches the COO read in DoObterDadosUltimaRZ: the final COO comes first, then the
    // initial COO, six characters each.
    const QString texto = LerInformacao(
        QStringLiteral("21"), Zeros(67), QStringLiteral("Obter o COO Inicial e Final"));
    cooFinal = texto.mid(0, 6);
    cooInicial = texto.mid(6, 6);
}

TDoubleArray TDarumaEcf::DoObterAliquotas()
{
    QByteArray resposta = Zeros(150);
    ValidarRetorno(A().rLerAliquotas(resposta.data()));
    TDoubleArray aliquotas;
    // For each ';' piece, characters 2 to 5 are the rate in hundredths, so "T1800" gives 18.0. A
    // piece that does not parse is skipped.
    for (const QString &peca : LerTexto(resposta).split(u';')) {
        int valor = 0;
        if (TryStrToInt(peca.mid(1, 4), valor))
            aliquotas << valor / 100.0;
    }
    return aliquotas;
}

quint8 TDarumaEcf::DoObterTipoDocumento()
{
    const QString tipo = Aparar(LerInformacao(
        QStringLiteral("56"), Zeros(2), QStringLiteral("Ler o tipo de documento atual")));
    // Only a single digit from 1 to 4 is taken as a document type; anything else, including an
    // empty reply, gives tdNenhum.
    if (tipo.size() == 1 && tipo.at(0) >= u'1' && tipo.at(0) <= u'4')
        return quint8(tipo.at(0).unicode() - u'0');
    return tdNenhum;
}

bool TDarumaEcf::DoDocumentoCancelavel()
{
    // Any reply other than "0", including an empty one, counts as cancelable.
    return Aparar(LerInformacao(QStringLiteral("46"),
                                Zeros(2),
                                QStringLiteral("Verificar se o documento é cancelável")))
           != QLatin1String("0");
}

void TDarumaEcf::DoAbrirGaveta()
{
    Executar(QStringLiteral("Abrir Gaveta"), [&] { return A().eAbrirGaveta(); });
}

bool TDarumaEcf::DoVerificarGaveta()
{
    int estado = 0;
    Executar(QStringLiteral("Verificar o estado da gaveta"),
             [&] { return A().rStatusGaveta(&estado); });
    // The drawer counts as open only when the state reads 1.
    return estado == 1;
}

bool TDarumaEcf::DoSuportaGuilhotina()
{
    // Only an exact "1" at index 113 means the printer has a cutter.
    return Aparar(
               LerInformacao(QStringLiteral("113"), Zeros(6), QStringLiteral("Obtendo informação")))
           == QLatin1String("1");
}

void TDarumaEcf::DoAcionarGuilhotina()
{
    Debug(QStringLiteral("[DARUMA] Acionando Guilhotina"));
    // The cutter is always triggered with the argument "1".
    Executar(QStringLiteral("Acionar a Guilhotina"), [&] { return A().eAcionarGuilhotina("1"); });
}

void TDarumaEcf::DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas)
{
    QStringList nomes;
    for (const TFormasPgtoEcf &forma : formas)
        nomes << forma.Descricao;
    // The method names are joined with '|', and the same separator is passed to the library so it
    // can split them.
    const QByteArray texto = Texto8(nomes.join(u'|'));
    Executar(QStringLiteral("Cadastrar Forma de Pgto"),
             [&] { return A().confCadastrar("FPGTO", texto.constData(), "|"); });
}

// Nothing is done here; the parameter is ignored.
void TDarumaEcf::DoProgramarLinhasEntreCupons(qint32) {}

void TDarumaEcf::DoAberturaDoDia(Currency valor, const QString &formaPgto)
{
    // The day starts with a printed X reading. A supply follows only when the amount is above
    // 0.0001, so a zero amount prints no supply.
    LeituraX(false);
    if (valor.toDouble() > 0.0001)
        Suprimento(formaPgto, valor);
}

void TDarumaEcf::IniciarModoTEF()
{
    // The base class enters TEF mode first, and then the printer keyboard is locked;
    // FinalizarModoTEF undoes these steps in the reverse order.
    TCustomECF::IniciarModoTEF();
    Debug(QStringLiteral("[DARUMA] Entrando no modo TEF..."));
    A().eTEF_TravarTeclado(1);
}

void TDarumaEcf::FinalizarModoTEF()
{
    Debug(QStringLiteral("[DARUMA] Saindo do modo TEF..."));
    // The keyboard is unlocked before the base class leaves TEF mode.
    A().eTEF_TravarTeclado(0);
    TCustomECF::FinalizarModoTEF();
}

void TDarumaEcf::DoGerarEspelhoMFDData(QString &arquivo,
                                       const QDate &dataInicial,
                                       const QDate &dataFinal,
                                       const QString &)
{
    // Mode "1" selects a date range given as ddmmyy. The mirror file is then moved to the
    // executable folder and its new path is returned.
    const QByteArray inicio = Texto8(FormatarData(dataInicial, QStringLiteral("ddmmyy")));
    const QByteArray fim = Texto8(FormatarData(dataFinal, QStringLiteral("ddmmyy")));
    Executar(QStringLiteral("Gerar Espelho MFD por Data"),
             [&] { return A().rGerarEspelhoMFD("1", inicio.constData(), fim.constData()); });
    arquivo = MoverArquivoRelatorio(QStringLiteral("espelho_mfd.txt"),
                                    QStringLiteral("espelho_mfd.txt"));
}

void TDarumaEcf::DoGerarEspelhoMFDCOO(QString &arquivo,
                                      const QString &cooInicial,
                                      const QString &cooFinal,
                                      const QString &)
{
    // Mode "2" selects a COO range. Unlike the date variant, the file is not moved; it is reported
    // where it lies, in the library's report folder (return type 3).
    const QByteArray inicial = Texto8(cooInicial), final = Texto8(cooFinal);
    Executar(QStringLiteral("Gerar Espelho MFD por COO"),
             [&] { return A().rGerarEspelhoMFD("2", inicial.constData(), final.constData()); });
    DoObterArquivoRetorno(3, arquivo);
}

void TDarumaEcf::DoGerarArquivoMFDData(QString &arquivo,
                                       const QString &,
                                       quint8 opcao1,
                                       quint8,
                                       const QDate &dataInicial,
                                       const QDate &dataFinal)
{
    static const struct
    {
        const char *memoria;
        const char16_t *acao;
    } relatorios[] = {
        {"MF", u"Gerar Arquivo MF por Data"},
        {"MFD", u"Gerar Arquivo MFD por Data"},
        {"TDM", u"Gerar Arquivo TDM por Data"},
    };
    // opcao1 picks MF, MFD or TDM. Any value above 2 returns without touching `arquivo`.
    if (opcao1 > 2)
        return;
    const QByteArray inicio = Texto8(FormatarData(dataInicial, QStringLiteral("ddmmyyyy")));
    const QByteArray fim = Texto8(FormatarData(dataFinal, QStringLiteral("ddmmyyyy")));
    Executar(QString::fromUtf16(relatorios[opcao1].acao), [&] {
        return A().rGerarRelatorio(
            relatorios[opcao1].memoria, "DATAM", inicio.constData(), fim.constData());
    });
    // File types 4 to 6 line up with the three reports. For example, opcao1 = 1 gives type 5,
    // which is "ato_mfd_data.txt".
    DoObterArquivoRetorno(quint8(4 + opcao1), arquivo);
}

void TDarumaEcf::DoGerarArquivoMFDCOO(QString &arquivo,
                                      const QString &,
                                      quint8 opcao,
                                      const QString &cooInicial,
                                      const QString &cooFinal)
{
    const QByteArray inicial = Texto8(cooInicial), final = Texto8(cooFinal);
    // Option 0 reads the fiscal memory by CRZ and option 1 reads the MFD by COO. In both cases the
    // library's output is renamed to a .bin file in the executable folder. Any other option does
    // nothing and leaves `arquivo` unchanged.
    if (opcao == 0) {
        Executar(QStringLiteral("Gerar Arquivo MF por CRZ"), [&] {
            return A().rGerarRelatorio("MF", "CRZ", inicial.constData(), final.constData());
        });
        arquivo
            = MoverArquivoRelatorio(QStringLiteral("daruma.mf"), QStringLiteral("ato_mf_coo.bin"));
    } else if (opcao == 1) {
        Executar(QStringLiteral("Gerar Arquivo MFD por COO"), [&] {
            return A().rGerarRelatorio("MFD", "COO", inicial.constData(), final.constData());
        });
        arquivo = MoverArquivoRelatorio(QStringLiteral("daruma.mfd"),
                                        QStringLiteral("ato_mfd_coo.bin"));
    }
}

void TDarumaEcf::DoBaixarMF(const QString &arquivo)
{
    // The target path is encoded with Caminho8 rather than Texto8, because it names a file.
    const QByteArray destino = Caminho8(arquivo);
    Executar(QStringLiteral("Fazer o download do arquivo MF"),
             [&] { return A().rEfetuarDownloadMF(destino.constData()); });
}

// Nothing is done here; the list is ignored.
void TDarumaEcf::DoGerarIdentificacaoPAFECF(const QStringList &) {}

void TDarumaEcf::DoObterArquivoRetorno(quint8 tipo, QString &arquivo)
{
    static const char *const nomes[] = {"leiturax.ser",
                                        "retorno.txt",
                                        "retorno.txt",
                                        "espelho_mfd.txt",
                                        "ato_mf_data.txt",
                                        "ato_mfd_data.txt",
                                        "ato_tdm_data.txt"};
    const QString pasta = PastaRelatorios();
    // A type beyond the seven names keeps the caller's `arquivo`, and a non-empty name is then put
    // inside the report folder. An empty name stays empty.
    if (tipo < std::size(nomes))
        arquivo = QString::fromLatin1(nomes[tipo]);
    if (!arquivo.isEmpty())
        arquivo = ComDelimitador(pasta) + arquivo;
}

void TDarumaEcf::DoConfigurarPorta(const QString &porta, const QString &velocidade)
{
    // Only the library configuration is written: first the port, then the speed.
    const QByteArray numero = Texto8(porta), taxa = Texto8(velocidade);
    A().regAlterarValor_Daruma("ECF/PortaSerial", numero.constData());
    A().regAlterarValor_Daruma("ECF/Velocidade", taxa.constData());
}
