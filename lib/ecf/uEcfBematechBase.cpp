/*
 * Holds the driver logic shared by the Bematech and Elgin function tables; the template is
 * instantiated for exactly those two at the end of the file. Each vendor call returns an integer
 * code. Executar loops through TratarRetorno, which checks the library error, maps the code with
 * AnalisarRetorno, then reads the ACK and ST1 to ST3 status bytes into FACK and FST1 to FST3 and
 * analyses them. When retries are allowed, the operator's answer decides between repeating the
 * call and aborting. Inputs go out as 8-bit text, and readings come back in preallocated zero- or
 * blank-filled buffers. DoAbrirPorta sets FRetornoEstendido, which later status checks consult.
 */
#include "lib/ecf/uEcfBematechBase.h"

#include "lib/core/kxFunc.h"
#include "lib/ecf/uEcfBematechStatus.h"
#include "lib/ecf/uEcfDriverUtils.h"
#include "platform/vendor/BematechApi.h"
#include "platform/vendor/ElginApi.h"

using namespace EcfDriver;

namespace {

// Shared labels: AcaoObterMarca serves every LerMarcaModeloTipo reading, and AcaoVinculado is used
// by both the TEF and the normal branch of DoImprimirComprovanteVinculado.
const QString AcaoObterMarca = QStringLiteral("Obter o marca ECF");
const QString AcaoVinculado = QStringLiteral("Imprimir Comprovante Não-Fiscal Vinculado");

// Kind and mode of an adjustment: 0 discount in value, 1 discount in percent,
// 2 surcharge in value, 3 surcharge in percent.
bool Ajuste(quint8 tipo, QByteArray &natureza, QByteArray &modo)
{
    // Any other tipo returns false without assigning anything, so natureza and modo keep whatever
    // the caller passed in. DoTotalizarCupom and DoIniciarFechamentoRecebimento then skip their
    // vendor call entirely.
    switch (tipo) {
    case 0:
        natureza = "D", modo = "$";
        return true;
    case 1:
        natureza = "D", modo = "%";
        return true;
    case 2:
        natureza = "A", modo = "$";
        return true;
    case 3:
        natureza = "A", modo = "%";
        return true;
    default:
        return false;
    }
}

} // namespace

// --- checks -------------------------------------------------------------------

template<class Api>
bool TEcfBematechBase<Api>::TratarRetorno(const QString &acao, qint32 codigo)
{
    // The order is library error first, then the returned code, then the status bytes. Each step
    // can throw EECFError, so the status bytes are read only when the code itself passed.
    const auto verificar = [&] {
        VerificarErroBiblioteca();
        AnalisarRetorno(codigo);
        LerStatusImpressora();
    };
    // Without confirmation, any EECFError reaches the caller unchanged. A false return means
    // Executar makes the call exactly once.
    if (!ConfirmarNovaTentativa()) {
        verificar();
        return false;
    }
    // A clean check returns false, which ends Executar's loop after one successful call.
    try {
        verificar();
        return false;
    } catch (const EECFError &erro) {
        // Leaving TEF mode asks the printer again and meets the same error;
        // that must not keep the operator from the question.
        try {
            SairModoTEF();
        } catch (const EECFError &falha) {
            Debug(QStringLiteral("[ECF] Falha ao sair do modo TEF: ") + falha.message());
        }
        const QString pergunta = Format(
            QStringLiteral("Ocorreu um erro ao tentar %s:\r\n%s\r\nDeseja tentar novamente?"),
            {acao, erro.message()});
        // A Yes returns true and Executar invokes the vendor call again with the same captured
        // buffers. A No throws EAbort in place of the original EECFError.
        if (PerguntarNovaTentativa(pergunta))
            return true;
        throw EAbort();
    }
}

// This is the non-retrying check for calls made exactly once. It is TratarRetorno's inner check
// without VerificarErroBiblioteca and without any question to the operator.
template<class Api>
void TEcfBematechBase<Api>::ValidarRetorno(qint32 codigo)
{
    AnalisarRetorno(codigo);
    LerStatusImpressora();
}

// Code 0 and codes -1 to -6 have fixed messages. Any other code is looked up in MensagensRetorno,
// where the first entry with a matching Codigo throws. A code found in neither place returns
// normally and counts as success.
template<class Api>
void TEcfBematechBase<Api>::AnalisarRetorno(qint32 codigo)
{
    switch (codigo) {
    case 0:
        throw EECFError(QStringLiteral("Erro de Comunicação com a ECF"));
    case -1:
        throw EECFError(QStringLiteral("Erro de Execução na Função"));
    case -2:
        throw EECFError(QStringLiteral("Parâmetro Inválido"));
    case -3:
        throw EECFError(QStringLiteral("Alíquota não programada"));
    case -4:
        throw EECFError(MensagemIniNaoEncontrado());
    case -5:
        throw EECFError(QStringLiteral("Erro ao Abrir a Porta de Comunicação"));
    case -6:
        throw EECFError(QStringLiteral("Impressora desligada ou desconectada"));
    default:
        break;
    }
    for (const TMensagemRetorno &mensagem : MensagensRetorno()) {
        if (mensagem.Codigo == codigo)
            throw EECFError(QString::fromUtf16(mensagem.Mensagem));
    }
}

// The four fields are zeroed first, so if LerBytesStatus leaves FACK unset it stays 0. That
// matches neither 21 nor 6, and the method returns without raising stale errors from an earlier
// read.
template<class Api>
void TEcfBematechBase<Api>::LerStatusImpressora()
{
    FACK = 0;
    FST1 = 0;
    FST2 = 0;
    FST3 = 0;
    LerBytesStatus();
    if (FACK == 21)
        throw EECFError(QStringLiteral("A Impressora retornou NAK."));
    // Only an ACK byte of 6 goes on to ST1 and ST2 analysis; every other value apart from 21
    // returns silently.
    if (FACK != 6)
        return;
    AnalisarST1(FST1);
    AnalisarST2(FST2);
    // ST3 is analysed only when DoAbrirPorta managed to enable the extended return; otherwise the
    // ST3 byte is never looked at.
    if (FRetornoEstendido)
        AnalisarST3(FST3);
}

template<class Api>
void TEcfBematechBase<Api>::AnalisarST1(qint32 valor)
{
    // An empty message means no error bit was set in the byte, so nothing is thrown.
    const QString mensagem = MensagemST1(valor);
    if (!mensagem.isEmpty())
        throw EECFError(mensagem);
}

template<class Api>
void TEcfBematechBase<Api>::AnalisarST2(qint32 valor)
{
    const QString mensagem = MensagemST2(valor, 0);
    if (!mensagem.isEmpty())
        throw EECFError(mensagem);
}

template<class Api>
void TEcfBematechBase<Api>::AnalisarST3(qint32 valor)
{
    // Zero means no extended error. A known value throws with the record's own code and message.
    // An unknown value throws with that value and a text naming the brand, so the operator still
    // sees the number.
    if (valor == 0)
        return;
    if (const TBematechErrRec *registro = ProcurarErroEstendido(valor))
        throw EECFError(registro->Codigo, QString::fromUtf8(registro->Mensagem));
    throw EECFError(valor,
                    Format(QStringLiteral("Erro desconhecido (%s): %d"), {GetNomeMarca(), valor}));
}

// The loop body is empty because all the work happens in the condition. Each pass calls chamada
// afresh, so buffers captured by reference are reused and overwritten on every retry.
template<class Api>
void TEcfBematechBase<Api>::Executar(const QString &acao, const std::function<int()> &chamada)
{
    while (TratarRetorno(acao, chamada())) {
    }
}

// TratarRetorno's result is discarded, so an operator's Yes ends the operation without repeating
// the call. TEF printing and the flag readings use this path.
template<class Api>
void TEcfBematechBase<Api>::ExecutarUmaVez(const QString &acao, const std::function<int()> &chamada)
{
    TratarRetorno(acao, chamada());
}

template<class Api>
Currency TEcfBematechBase<Api>::ValorCampoRZ(const QStringList &campos, int indice) const
{
    // Campo picks the comma-separated field by index, and Centavos reads its digits as an amount
    // in cents.
    return Centavos(Campo(campos, indice));
}

template<class Api>
QString TEcfBematechBase<Api>::LerMarcaModeloTipo(int qual, bool aparar)
{
    // One vendor call fills all three buffers, and qual picks one: 0 for brand (15 bytes), 1 for
    // model (20), 2 for type (7). qual must stay within 0 to 2, because the array has no bounds
    // check.
    QByteArray textos[3] = {Zeros(15), Zeros(20), Zeros(7)};
    Executar(AcaoObterMarca, [&] {
        return A().MarcaModeloTipoImpressoraMFD(
            textos[0].data(), textos[1].data(), textos[2].data());
    });
    const QString texto = LerTexto(textos[qual]);
    return aparar ? Aparar(texto) : texto;
}

template<class Api>
void TEcfBematechBase<Api>::LerMemoriaFiscal(const QString &acao,
                                             LeituraMF Api::*funcao,
                                             const QString &inicio,
                                             const QString &fim,
                                             bool completa)
{
    // The converted texts live in locals because the lambda passes only constData pointers, and
    // those pointers must stay valid across every retry.
    const QByteArray de = Texto8(inicio), ate = Texto8(fim);
    // Sends "c" for a complete reading and "s" for any other; the member-function pointer lets one
    // helper serve every vendor reading with this signature.
    const char *modo = completa ? "c" : "s";
    Executar(acao, [&] { return (A().*funcao)(de.constData(), ate.constData(), modo); });
}

template<class Api>
QString
TEcfBematechBase<Api>::LerAparado(const QString &acao, LeituraTexto Api::*funcao, int tamanho)
{
    // The buffer is pre-filled with tamanho blanks and the vendor writes into it in place. The
    // result is trimmed, so padding never reaches callers.
    QByteArray buffer = Brancos(tamanho);
    Executar(acao, [&] { return (A().*funcao)(buffer.data()); });
    return Aparar(LerTexto(buffer));
}

// --- operations -----------------------------------------------------------------

template<class Api>
void TEcfBematechBase<Api>::DoAbrirPorta(const QString &)
{
    // The port is the one configured in the library's initialisation file.
    const int resultado = A().AbrePortaSerial();
    // Codes -5 and -4 are checked here directly instead of through AnalisarRetorno, so every other
    // return value of AbrePortaSerial lets the method go on.
    if (resultado == -5)
        throw EECFError(QStringLiteral("Erro ao abrir a porta de comunicação"));
    if (resultado == -4)
        throw EECFError(MensagemIniNaoEncontrado());

    if (RegistrarRetornoEstendido())
        Debug(QStringLiteral("[ECF] Habilitando retorno extendido"));
    try {
        // Only the enabling call's code is analysed; the status query's own result is discarded.
        // FRetornoEstendido is set before any later LerStatusImpressora reads it.
        AnalisarRetorno(A().HabilitaDesabilitaRetornoEstendidoMFD("1"));
        int ack = 0, st1 = 0, st2 = 0;
        A().VerificaEstadoImpressora(&ack, &st1, &st2);
        FRetornoEstendido = true;
    } catch (const EECFError &) {
        // A printer without extended status works with the plain one.
        A().HabilitaDesabilitaRetornoEstendidoMFD("0");
        FRetornoEstendido = false;
    }
    if (RegistrarRetornoEstendido())
        Debug(QStringLiteral("[ECF] Retorno extendido habilitado com sucesso"));
}

template<class Api>
void TEcfBematechBase<Api>::DoFecharPorta()
{
    // Only a return of 1 counts as success. Closing has no retry, so any other code throws at
    // once.
    if (A().FechaPortaSerial() != 1)
        throw EECFError(QStringLiteral("Erro tentando liberar a porta"));
}

template<class Api>
QString TEcfBematechBase<Api>::DoAbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor)
{
    // A null consumidor sends empty texts for all three fields. The name is cut to 30 characters
    // before conversion.
    const QByteArray cpf = Texto8(consumidor ? consumidor->GetCpf() : QString());
    const QByteArray nome = Texto8(consumidor ? consumidor->GetNome().left(30) : QString());
    const QByteArray endereco = Texto8(consumidor ? consumidor->GetEndereco() : QString());
    Executar(QStringLiteral("Abrir o Cupom Fiscal"), [&] {
        return A().AbreCupomMFD(cpf.constData(), nome.constData(), endereco.constData());
    });
    // The COO is read after opening, so the caller gets the number of the coupon just opened.
    return ObterNumeroCOO();
}

template<class Api>
void TEcfBematechBase<Api>::VenderItemComTributo(const QString &codigo,
                                                 const QString &descricao,
                                                 const QString &tributo,
                                                 double quantidade,
                                                 Currency precoUnitario,
                                                 quint8 tipoDesconto,
                                                 Currency desconto,
                                                 bool precoTresCasas)
{
    // The price is checked before any text is built or sent to the printer.
    VerificarPrecoUnitario(precoUnitario);
    const QByteArray codigoItem = Texto8(TString::PadLeftBlanks(codigo, 13));
    const QByteArray descricaoItem = Texto8(DescricaoItem(descricao));
    const QByteArray codigoTributo = Texto8(tributo);
    // Quantity always carries three decimals in Brazilian format, so 1.5 becomes "1,500".
    const QByteArray qtde
        = Texto8(FormatFloat(QStringLiteral("0.000"), quantidade, FormatSettings::brazilian()));
    const QByteArray preco = Texto8(Valor(precoUnitario.toDouble()));
    // tipoDesconto 1 means a percentage discount; every other value means an amount.
    const char *tipo = tipoDesconto == 1 ? "%" : "$";
    const QByteArray valorDesconto = Texto8(Valor(desconto.toDouble()));
    Executar(QStringLiteral("Vender Item"), [&] {
        // The vendor call receives the fixed "F" and a decimal count of 3 or 2 for the price. The
        // unit passed to the public hooks is dropped, because those hooks leave it unnamed.
        return A().VendeItem(codigoItem.constData(),
                             descricaoItem.constData(),
                             codigoTributo.constData(),
                             "F",
                             qtde.constData(),
                             precoTresCasas ? 3 : 2,
                             preco.constData(),
                             tipo,
                             valorDesconto.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoVenderItem(const QString &codigo,
                                         const QString &descricao,
                                         quint8 tipoTributo,
                                         qint32 aliquota,
                                         double quantidade,
                                         const QString &,
                                         Currency precoUnitario,
                                         quint8 tipoDesconto,
                                         Currency desconto,
                                         bool precoTresCasas)
{
    VenderItemComTributo(codigo,
                         descricao,
                         CodigoTributo(tipoTributo, Format(QStringLiteral("%.2d"), {aliquota})),
                         quantidade,
                         precoUnitario,
                         tipoDesconto,
                         desconto,
                         precoTresCasas);
}

template<class Api>
void TEcfBematechBase<Api>::DoVenderItemAliquotaTexto(const QString &codigo,
                                                      const QString &descricao,
                                                      quint8 tipoTributo,
                                                      const QString &aliquota,
                                                      double quantidade,
                                                      const QString &,
                                                      Currency precoUnitario,
                                                      quint8 tipoDesconto,
                                                      Currency desconto,
                                                      bool precoTresCasas)
{
    VenderItemComTributo(codigo,
                         descricao,
                         CodigoTributo(tipoTributo, aliquota),
                         quantidade,
                         precoUnitario,
                         tipoDesconto,
                         desconto,
                         precoTresCasas);
}

template<class Api>
void TEcfBematechBase<Api>::DoCancelarItem(qint32 numero)
{
    // The item number goes out as plain decimal text, unlike DoAcrescimoDescontoItem, which pads
    // it to three digits.
    const QByteArray item = QByteArray::number(numero);
    Executar(QStringLiteral("Cancelar o item"),
             [&] { return A().CancelaItemGenerico(item.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoCancelarCupom()
{
    Executar(QStringLiteral("Cancelar o cupom"), [&] { return A().CancelaCupom(); });
}

template<class Api>
void TEcfBematechBase<Api>::DoAcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor)
{
    QByteArray natureza, modo, quantia;
    if (Ajuste(tipo, natureza, modo)) {
        // The amount in hundredths without a separator: eight digits for a
        // value, four for a percentage.
        const QString digitos = modo == "$" ? QStringLiteral("00000000") : QStringLiteral("0000");
        // With tipo 0 and 12.34, 1234 formats to "00001234". With tipo 1 and 5.5, 550 formats to
        // "0550".
        quantia = Texto8(FormatFloat(digitos, valor.toDouble() * 100, FormatSettings::brazilian()));
    }
    // The item is zero-padded to three digits, so 7 becomes "007".
    const QByteArray numero = Texto8(Format(QStringLiteral("%.3d"), {item}));
    Executar(QStringLiteral("Aplicar acresc/desconto no item"), [&] {
        return A().AcrescimoDescontoItemMFD(
            numero.constData(), natureza.constData(), modo.constData(), quantia.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoEfetuarPagamento(const QString &formaPgto,
                                               Currency valor,
                                               const QString &)
{
    const QByteArray forma = Texto8(formaPgto);
    // descricaoAdicional is ignored. The amount goes through ValorArredondado, whereas the item
    // price and supplies use Valor.
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Efetuar Pgto"),
             [&] { return A().EfetuaFormaPagamento(forma.constData(), quantia.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoTotalizarCupom(quint8 tipo, Currency valor)
{
    QByteArray natureza, modo;
    // An unknown tipo skips the vendor call entirely, so no totalisation is sent and nothing is
    // thrown.
    if (!Ajuste(tipo, natureza, modo))
        return;
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Totalizar o Cupom"), [&] {
        return A().IniciaFechamentoCupom(
            natureza.constData(), modo.constData(), quantia.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoFecharCupom(const QString &mensagem)
{
    const QByteArray texto = Texto8(MensagemFechamento(mensagem));
    Executar(QStringLiteral("Fechar o Cupom"),
             [&] { return A().TerminaFechamentoCupom(texto.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoEstornarFormaPgto(const QString &formaOrigem,
                                                const QString &formaDestino,
                                                Currency valor)
{
    const QByteArray origem = Texto8(formaOrigem);
    const QByteArray destino = Texto8(formaDestino);
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Estornar Forma de Pgto"), [&] {
        return A().EstornoFormasPagamento(
            origem.constData(), destino.constData(), quantia.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoLeituraX(bool viaSerial)
{
    if (viaSerial)
        Executar(QStringLiteral("Efetuar Leitura X Via Serial"),
                 [&] { return A().LeituraXSerial(); });
    else
        Executar(QStringLiteral("Efetuar Leitura X"), [&] { return A().LeituraX(); });
}

template<class Api>
void TEcfBematechBase<Api>::DoReducaoZ()
{
    // Null date and time ask for a plain reduction; DoReducaoZAjustandoRelogio passes formatted
    // texts through the same vendor function.
    Executar(QStringLiteral("Fazer a Redução Z"), [&] { return A().ReducaoZ(nullptr, nullptr); });
}

template<class Api>
void TEcfBematechBase<Api>::DoReducaoZAjustandoRelogio(const QDateTime &dataHora)
{
    const QByteArray data = Texto8(FormatarDataHora(dataHora, QStringLiteral("dd/mm/yy")));
    const QByteArray hora = Texto8(FormatarDataHora(dataHora, QStringLiteral("hh:nn:ss")));
    Executar(QStringLiteral("Fazer a Redução Z com ajuste do relógio"),
             [&] { return A().ReducaoZ(data.constData(), hora.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoSangria(Currency valor, const QString &)
{
    // The observation text is ignored; the amount uses Valor without rounding.
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    Executar(QStringLiteral("Fazer Sangria"), [&] { return A().Sangria(quantia.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoSuprimento(const QString &formaPgto, Currency valor)
{
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    // The payment form is cut to 16 characters before it is sent.
    const QByteArray forma = Texto8(formaPgto.left(16));
    Executar(QStringLiteral("Fazer Suprimento"),
             [&] { return A().Suprimento(quantia.constData(), forma.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoAbrirRelatorioGerencial(qint32 indice)
{
    // The report index is zero-padded to two digits, so 3 becomes "03".
    const QByteArray numero = Texto8(Format(QStringLiteral("%.2d"), {indice}));
    Executar(QStringLiteral("Abrir Relatório Gerencial"),
             [&] { return A().AbreRelatorioGerencialMFD(numero.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoImprimirRelatorioGerencial(const QString &bloco)
{
    // The block is cut to 618 characters after TextoRelatorio, so longer text is dropped rather
    // than split across calls.
    const QByteArray texto = Texto8(TextoRelatorio(bloco).left(618));
    Executar(QStringLiteral("Imprimir o Relatório Gerencial"),
             [&] { return A().UsaRelatorioGerencialMFD(texto.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoFecharRelatorioGerencial()
{
    Executar(QStringLiteral("Fechar o Relatório Gerencial"),
             [&] { return A().FechaRelatorioGerencial(); });
}

template<class Api>
void TEcfBematechBase<Api>::DoAbrirComprovanteVinculado(const QString &formaPgto,
                                                        qint32,
                                                        double valor,
                                                        const QString &coo)
{
    const QByteArray forma = Texto8(formaPgto);
    QByteArray quantia, numero;
    // A value whose magnitude is at most 0.0001 counts as zero. quantia and numero then stay
    // empty, and the voucher opens with only the payment form. numeroParcelas is ignored.
    if (qAbs(valor) > 0.0001) {
        quantia = Texto8(ValorArredondado(valor));
        numero = Texto8(coo);
    }
    Executar(QStringLiteral("Abrir Comprovante Não-Fiscal Vinculado"), [&] {
        return A().AbreComprovanteNaoFiscalVinculado(
            forma.constData(), quantia.constData(), numero.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoImprimirComprovanteVinculado(const QString &texto)
{
    const QByteArray linhas = Texto8(texto);
    // In TEF mode the print goes through ImprimirVinculadoTEF with a single attempt; otherwise the
    // vendor call retries through Executar.
    if (GetEmModoTEF())
        ExecutarUmaVez(AcaoVinculado, [&] { return ImprimirVinculadoTEF(linhas); });
    else
        Executar(AcaoVinculado,
                 [&] { return A().UsaComprovanteNaoFiscalVinculado(linhas.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoFecharComprovanteVinculado()
{
    Executar(QStringLiteral("Fechar Comprovante Não-Fiscal Vinculado"),
             [&] { return A().FechaComprovanteNaoFiscalVinculado(); });
}

template<class Api>
void TEcfBematechBase<Api>::DoSegundaViaComprovanteVinculado()
{
    const QString acao = QStringLiteral("Imprimir 2ª Via Comprovante Não-Fiscal Vinculado");
    const auto chamada = [&] {
        return A().SegundaViaNaoFiscalVinculadoMFD();
    };
    // The same TEF rule applies here: one attempt in TEF mode, otherwise the retry loop.
    if (GetEmModoTEF())
        ExecutarUmaVez(acao, chamada);
    else
        Executar(acao, chamada);
}

template<class Api>
void TEcfBematechBase<Api>::DoAbrirRecebimento(const QString &cpf,
                                               const QString &nome,
                                               const QString &endereco)
{
    const QByteArray texto1 = Texto8(cpf), texto2 = Texto8(nome), texto3 = Texto8(endereco);
    Executar(QStringLiteral("Abre Recebimento Não-Fiscal MFD"), [&] {
        return A().AbreRecebimentoNaoFiscalMFD(
            texto1.constData(), texto2.constData(), texto3.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoEfetuarRecebimento(qint32 indice, Currency valor)
{
    const QByteArray totalizador = Texto8(Format(QStringLiteral("%.2d"), {indice}));
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    Executar(QStringLiteral("Efetua Recebimento Não-Fiscal MFD"), [&] {
        return A().EfetuaRecebimentoNaoFiscalMFD(totalizador.constData(), quantia.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoIniciarFechamentoRecebimento(quint8 tipo, Currency valor)
{
    QByteArray natureza, modo;
    // An unknown tipo skips the call entirely.
    if (!Ajuste(tipo, natureza, modo))
        return;
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    const bool acrescimo = natureza == "A";
    // Only one slot carries the amount, and the other gets "0". For tipo 2 and 10.00 the surcharge
    // slot holds the rounded amount and the discount slot holds "0".
    const QByteArray valorAcrescimo = acrescimo ? quantia : QByteArray("0");
    const QByteArray valorDesconto = acrescimo ? QByteArray("0") : quantia;
    Executar(QStringLiteral("Inicia Fechamento Recebimento"), [&] {
        return A().IniciaFechamentoRecebimentoNaoFiscalMFD(natureza.constData(),
                                                           modo.constData(),
                                                           valorAcrescimo.constData(),
                                                           valorDesconto.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoEfetuarPagamentoRecebimento(const QString &formaPgto,
                                                          Currency valor,
                                                          const QString &complemento,
                                                          const QString &mensagem)
{
    const QByteArray forma = Texto8(formaPgto);
    const QByteArray quantia = Texto8(ValorArredondado(valor.toDouble()));
    const QByteArray texto1 = Texto8(complemento), texto2 = Texto8(mensagem);
    Executar(QStringLiteral("Efetuar Pgto MFD"), [&] {
        return A().EfetuaFormaPagamentoMFD(
            forma.constData(), quantia.constData(), texto1.constData(), texto2.constData());
    });
}

template<class Api>
void TEcfBematechBase<Api>::DoFecharRecebimento(const QString &mensagem)
{
    const QByteArray texto = Texto8(mensagem);
    Executar(QStringLiteral("Fecha Recebimento Não-Fiscal MFD"),
             [&] { return A().FechaRecebimentoNaoFiscalMFD(texto.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoCancelarRecebimento(const QString &cpf,
                                                  const QString &nome,
                                                  const QString &endereco)
{
    const QByteArray texto1 = Texto8(cpf), texto2 = Texto8(nome), texto3 = Texto8(endereco);
    Executar(QStringLiteral("Cancela Recebimento Não-Fiscal MFD"), [&] {
        return A().CancelaRecebimentoNaoFiscalMFD(
            texto1.constData(), texto2.constData(), texto3.constData());
    });
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterMarca()
{
    // The brand comes back untrimmed, while DoObterTipo trims the type; both come from the same
    // three-buffer call.
    return LerMarcaModeloTipo(0, false);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterTipo()
{
    return LerMarcaModeloTipo(2, true);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterNumeroCOO()
{
    return LerAparado(QStringLiteral("Obter o numero do cupom"), &Api::NumeroCupom, 6);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterNumeroECF()
{
    return LerAparado(QStringLiteral("Obter o número da ECF"), &Api::NumeroCaixa, 4);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterNumeroLoja()
{
    return LerAparado(QStringLiteral("Obter o número da Loja"), &Api::NumeroLoja, 4);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterNumeroUsuario()
{
    return LerAparado(
        QStringLiteral("Obter o número do usuário"), &Api::NumeroSubstituicoesProprietario, 4);
}

template<class Api>
QVariant TEcfBematechBase<Api>::DoObterCCF()
{
    return LerAparado(QStringLiteral("Obter o CCF"), &Api::ContadorCupomFiscalMFD, 6);
}

template<class Api>
QVariant TEcfBematechBase<Api>::DoObterCDC()
{
    return LerAparado(QStringLiteral("Obter o CDC"), &Api::ContadorComprovantesCreditoMFD, 5);
}

template<class Api>
QVariant TEcfBematechBase<Api>::DoObterCRG()
{
    return LerAparado(QStringLiteral("Obter o GRG"), &Api::ContadorRelatoriosGerenciaisMFD, 7);
}

template<class Api>
QVariant TEcfBematechBase<Api>::DoObterCNF()
{
    return LerAparado(QStringLiteral("Obter o GNF"), &Api::NumeroOperacoesNaoFiscais, 7);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterCRZ()
{
    // The buffer is zero-filled and returned as written, without trimming. This differs from
    // DoObterCRO, which pads with blanks and trims.
    QByteArray buffer = Zeros(4);
    Executar(QStringLiteral("Obter o CRZ"), [&] { return A().NumeroReducoes(buffer.data()); });
    return TextoComoEscrito(buffer);
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterCRO()
{
    QByteArray buffer = Brancos(4);
    Executar(QStringLiteral("Obter o CRO"), [&] { return A().NumeroIntervencoes(buffer.data()); });
    // Only the last three characters are kept, so "0012" yields "012".
    return Aparar(TString::RightStr(LerTexto(buffer), 3));
}

template<class Api>
Currency TEcfBematechBase<Api>::DoObterGT()
{
    QByteArray buffer = Brancos(18);
    Executar(QStringLiteral("Obter o GT"), [&] { return A().GrandeTotal(buffer.data()); });
    return Centavos(LerTexto(buffer));
}

template<class Api>
QDateTime TEcfBematechBase<Api>::DoObterDataHora()
{
    QByteArray data = Brancos(6), hora = Brancos(6);
    Executar(QStringLiteral("Obter a data/hora da ECF"),
             [&] { return A().DataHoraImpressora(data.data(), hora.data()); });
    // Six date digits plus six time digits are joined into twelve, and the mask inserts the
    // separators before LerDataHora parses them.
    return LerDataHora(
        AplicarMascara(QStringLiteral("00/00/00 00:00:00;0;_"), LerTexto(data) + LerTexto(hora)));
}

template<class Api>
QDate TEcfBematechBase<Api>::DoObterDataMovimento()
{
    QByteArray data = Brancos(6);
    Executar(QStringLiteral("Obter a Data do Movimento"),
             [&] { return A().DataMovimento(data.data()); });
    return LerData(AplicarMascara(QStringLiteral("00/00/00;0;_"), LerTexto(data)));
}

template<class Api>
bool TEcfBematechBase<Api>::DoVerificarLigada()
{
    // This is called directly, with no retry and no status bytes. 1 gives true; codes 0, -5, -4
    // and -1 throw; any other code gives false.
    switch (A().VerificaImpressoraLigada()) {
    case 1:
        return true;
    case 0:
        throw EECFError(QStringLiteral("Erro de Comunicação com a ECF"));
    case -5:
        throw EECFError(QStringLiteral("Erro ao Abrir a Porta de Comunicação"));
    case -4:
        throw EECFError(MensagemIniNaoEncontrado());
    case -1:
        throw EECFError(QStringLiteral("Erro de Execução na Função. Verifique"));
    default:
        return false;
    }
}

template<class Api>
TEcfStatus TEcfBematechBase<Api>::DoObterStatus()
{
    // The status starts from the fiscal flags. Elements are then added in this order: 1 when the
    // printer is off, the ST1 elements, 9 from the drawer check and 11 when a reduction is
    // pending.
    TEcfStatus status = ObterFlagsFiscais();
    if (!DoVerificarLigada())
        status.Include(1);
    int ack = 0, st1 = 0, st2 = 0;
    // The state query's code goes through AnalisarRetorno alone, with no retry and no status-byte
    // read.
    AnalisarRetorno(A().VerificaEstadoImpressora(&ack, &st1, &st2));
    status += ElementosST1(st1);
    if (DoVerificarGaveta())
        status.Include(9);
    if (DoVerificarRZPendente())
        status.Include(11);
    return status;
}

template<class Api>
TEcfStatus TEcfBematechBase<Api>::DoObterFlagsFiscais()
{
    int flags = 0;
    // A single attempt is made, so an operator's Yes does not repeat the flag reading.
    ExecutarUmaVez(QStringLiteral("Obter Flags Fiscais"), [&] { return A().FlagsFiscais(&flags); });
    return ElementosFlagsFiscais(flags);
}

template<class Api>
std::shared_ptr<IDadosUltimaRZ> TEcfBematechBase<Api>::DoObterDadosUltimaRZ()
{
    // Every vendor call here is made once and validated with ValidarRetorno, with no retry. The
    // reply is one comma-separated text.
    QByteArray resposta = Zeros(1278);
    ValidarRetorno(A().DadosUltimaReducaoMFD(resposta.data()));
    const QStringList campos = LerTexto(resposta).split(u',');
    QByteArray cooInicial = Brancos(7), cooFinal = Brancos(7);
    ValidarRetorno(A().InicioFimCOOsMFD(cooInicial.data(), cooFinal.data()));

    // At least 37 fields are required before any indexing, because the highest field used is 36;
    // fields 10, 11 and 29 are not read.
    ExigirCampos(campos, 37);
    const auto inteiro = [&](int indice) {
        return StrToInt(Aparar(campos.at(indice)));
    };
    const auto valor = [&](int indice) {
        return ValorCampoRZ(campos, indice);
    };

    auto dados = std::make_shared<TDadosUltimaRZ>();
    // The flag is set only when field 0 is exactly "01".
    dados->SetSinalizadorRZ(campos.at(0) == QLatin1String("01"));
    dados->SetCRO(inteiro(1));
    dados->SetCRZ(inteiro(2));
    dados->SetCOO(inteiro(3));
    dados->SetGNF(inteiro(4));
    dados->SetCCF(inteiro(5));
    dados->SetGRG(inteiro(6));
    dados->SetCFD(inteiro(7));
    dados->SetContadorAuxiliar3(inteiro(8));
    dados->SetCFC(inteiro(9));
    dados->SetCDC(inteiro(12));
    dados->SetContadorAuxiliar2(inteiro(13));
    dados->SetContadorAuxiliar1(inteiro(14));
    // A blank or non-numeric COO falls back to 0 through StrToIntDef, while counters from the
    // reply use StrToInt.
    dados->SetCOO_INI(StrToIntDef(Aparar(LerTexto(cooInicial)), 0));
    dados->SetCOO_FIN(StrToIntDef(Aparar(LerTexto(cooFinal)), 0));
    dados->SetGT(valor(15));
    dados->SetIsentasICMS(valor(17));
    dados->SetNaoIncidenciaICMS(valor(18));
    dados->SetSubstituicaoICMS(valor(19));
    dados->SetIsentasISS(valor(20));
    dados->SetNaoIncidenciaISS(valor(21));
    dados->SetSubstituicaoISS(valor(22));
    dados->SetDescontosICMS(valor(23));
    dados->SetDescontosISS(valor(24));
    dados->SetAcrescimosICMS(valor(25));
    dados->SetAcrescimosISS(valor(26));
    dados->SetCancelamentosICMS(valor(27));
    dados->SetCancelamentosISS(valor(28));
    dados->SetSangrias(valor(30));
    dados->SetSuprimentos(valor(31));
    dados->SetDescontosNF(valor(32));
    dados->SetAcrescimosNF(valor(33));
    dados->SetCancelamentosNF(valor(34));

    QByteArray indicesIss = Zeros(48);
    ValidarRetorno(A().VerificaIndiceAliquotasIss(indicesIss.data()));
    const QString iss = LerTexto(indicesIss);

    const std::shared_ptr<ITotalizadores> totalizadores = dados->GetTotalizadores();
    const auto adicionar = [&](const QString &nome, double aliquota, Currency quantia) {
        auto totalizador = std::make_shared<TTotalizador>();
        totalizador->SetNome(nome);
        totalizador->SetAliquota(aliquota);
        totalizador->SetValor(quantia);
        totalizadores->Add(totalizador);
    };
    // Sixteen rate slots are read. Each name is S or T plus the two-digit index, depending on
    // whether the ISS index text contains that number. The rate comes from field 35 in 4-character
    // hundredths and the value from field 16 in 14-character cents. For i=3 the name ends in "03",
    // the rate is read at position 9 of field 35 ("1800" gives 18.0), and the value at position 29
    // of field 16.
    for (int i = 1; i <= 16; ++i) {
        const QString numero = Format(QStringLiteral("%.2d"), {i});
        const QString nome = (iss.contains(numero) ? u'S' : u'T') + numero;
        adicionar(nome,
                  StrToInt(Trecho(campos.at(35), 4 * (i - 1) + 1, 4)) / 100.0,
                  Centavos(Trecho(campos.at(16), 14 * (i - 1) + 1, 14)));
    }
    // Twelve fixed totalisers follow the sixteen rates, giving 28 in all, each taking its value
    // from the fields already stored.
    adicionar(QStringLiteral("F1"), 0, dados->GetSubstituicaoICMS());
    adicionar(QStringLiteral("FS1"), 0, dados->GetSubstituicaoISS());
    adicionar(QStringLiteral("I1"), 0, dados->GetIsentasICMS());
    adicionar(QStringLiteral("IS1"), 0, dados->GetIsentasISS());
    adicionar(QStringLiteral("N1"), 0, dados->GetNaoIncidenciaICMS());
    adicionar(QStringLiteral("NS1"), 0, dados->GetNaoIncidenciaISS());
    adicionar(QStringLiteral("DT"), 0, dados->GetDescontosICMS());
    adicionar(QStringLiteral("AT"), 0, dados->GetAcrescimosICMS());
    adicionar(QStringLiteral("DS"), 0, dados->GetDescontosISS());
    adicionar(QStringLiteral("AS"), 0, dados->GetAcrescimosISS());
    adicionar(QStringLiteral("Can-T"), 0, dados->GetCancelamentosICMS());
    adicionar(QStringLiteral("Can-S"), 0, dados->GetCancelamentosISS());

    // Summing the scaled integers of all 28 totalisers avoids adding rounded doubles. Discounts,
    // surcharges and cancellations are added with whatever sign they were read with.
    qint64 vendaBruta = 0;
    for (qint32 i = 0; i < totalizadores->Count(); ++i)
        vendaBruta += totalizadores->Get(i)->GetValor().scaled;
    dados->SetVendaBrutaDia(Currency::fromScaled(vendaBruta).toDouble());

    // A movement date of "000000" means none was recorded, so today's date from Agora is used
    // instead.
    const QString movimento = Aparar(campos.at(36));
    dados->SetDataMovimento(
        movimento == QLatin1String("000000")
            ? Agora().date()
            : LerData(AplicarMascara(QStringLiteral("00/00/00;0; "), movimento)));
    return dados;
}

template<class Api>
QDateTime TEcfBematechBase<Api>::DoObterDataHoraUltimaRZ()
{
    QByteArray data = Brancos(6), hora = Brancos(6);
    Executar(QStringLiteral("Obter a Data/Hora da ultima RZ"),
             [&] { return A().DataHoraReducao(data.data(), hora.data()); });
    return LerDataHora(
        AplicarMascara(QStringLiteral("00/00/00 00:00:00;0 "), LerTexto(data) + LerTexto(hora)));
}

template<class Api>
Currency TEcfBematechBase<Api>::DoObterVendaBruta()
{
    QByteArray buffer = Zeros(18);
    Executar(QStringLiteral("Obter o Vr Venda Bruta"),
             [&] { return A().VendaBruta(buffer.data()); });
    return Centavos(LerTexto(buffer));
}

template<class Api>
Currency TEcfBematechBase<Api>::LerTotalizadorParcial(int item)
{
    // The whole 446-byte list of partial totals is read on each call with a single validated
    // attempt; item picks the comma-separated field.
    QByteArray buffer = Zeros(446);
    ValidarRetorno(A().VerificaTotalizadoresParciais(buffer.data()));
    return Centavos(Campo(LerTexto(buffer).split(u','), item));
}

template<class Api>
Currency TEcfBematechBase<Api>::DoObterTotalSangrias()
{
    // Field 5 holds the withdrawals and field 6 the supplies, both read as cents.
    return LerTotalizadorParcial(5);
}

template<class Api>
Currency TEcfBematechBase<Api>::DoObterTotalSuprimentos()
{
    return LerTotalizadorParcial(6);
}

template<class Api>
Currency TEcfBematechBase<Api>::DoObterSubtotal()
{
    QByteArray buffer = Zeros(15);
    Executar(QStringLiteral("Ler o Subtotal do cupom"),
             [&] { return A().SubTotal(buffer.data()); });
    return Centavos(LerTexto(buffer));
}

template<class Api>
QString TEcfBematechBase<Api>::DoObterVersaoSB()
{
    QByteArray buffer = Zeros(8);
    Executar(QStringLiteral("Ler a versão SB"), [&] { return A().VersaoFirmware(buffer.data()); });
    // The trimmed version text is filtered by the digit range '0' to '9' before it is returned.
    return TString::FilterChars(Aparar(LerTexto(buffer)), TString::CharRange(u'0', u'9'), true);
}

template<class Api>
std::shared_ptr<IMeiosPgto> TEcfBematechBase<Api>::DoObterMeiosPgto()
{
    // Twenty records of 45 characters, comma-separated: the description (16),
    // two amounts in cents (14 each) and the linked-voucher flag ("1").
    QByteArray resposta = Zeros(919);
    A().VerificaFormasPagamentoMFD(resposta.data());
    auto lista = std::make_shared<TMeiosPgto>();
    for (const QString &registro : LerTexto(resposta).split(u',')) {
        auto meio = std::make_shared<TMeioPgto>();
        // Positions are 1-based: description 1 to 16, amounts 17 to 30 and 31 to 44, flag at 45.
        meio->SetDescricao(Trecho(registro, 1, 16));
        meio->SetValor1(Centavos(Trecho(registro, 17, 14)));
        meio->SetValor2(Centavos(Trecho(registro, 31, 14)));
        meio->SetIndicador(Caractere(registro, 45) == u'1');
        lista->Add(meio);
    }
    return lista;
}

template<class Api>
void TEcfBematechBase<Api>::DoObterFaixaCOO(QString &cooInicial, QString &cooFinal)
{
    QByteArray inicial = Brancos(6), final = Brancos(6);
    Executar(QStringLiteral("Obter o COO Inicial e Final"),
             [&] { return A().InicioFimCOOsMFD(inicial.data(), final.data()); });
    // A buffer that is blank after trimming yields "000000"; any other buffer is returned as
    // written, untrimmed.
    const auto numero = [](const QByteArray &buffer) {
        return Aparar(TextoComoEscrito(buffer)).isEmpty() ? QStringLiteral("000000")
                                                          : TextoComoEscrito(buffer);
    };
    cooInicial = numero(inicial);
    cooFinal = numero(final);
}

template<class Api>
quint8 TEcfBematechBase<Api>::DoObterTipoDocumento()
{
    int estado = 0;
    // This makes a single attempt and reuses the flags label. Bits 0, 1 and 2 are tested in that
    // order, and the first one set decides the type.
    ExecutarUmaVez(QStringLiteral("Obter Flags Fiscais"),
                   [&] { return A().StatusEstendidoMFD(&estado); });
    if (IsBitSet(quint32(estado), 0))
        return tdRecebimento;
    if (IsBitSet(quint32(estado), 1))
        return tdComprovanteVinculado;
    if (IsBitSet(quint32(estado), 2))
        return tdRelatorioGerencial;
    // With none of the three bits set, element 2 of the fiscal flags means an open fiscal coupon;
    // otherwise there is no document.
    return ObterFlagsFiscais().Contains(2) ? tdCupomFiscal : tdNenhum;
}

template<class Api>
bool TEcfBematechBase<Api>::DoDocumentoCancelavel()
{
    int ack = 0, st1 = 0, st2 = 0;
    Executar(QStringLiteral("Verificar se o documento é cancelável"),
             [&] { return A().VerificaEstadoImpressora(&ack, &st1, &st2); });
    // The document counts as cancelable only while bit 2 of ST2 is clear.
    return !IsBitSet(quint32(st2), 2);
}

template<class Api>
void TEcfBematechBase<Api>::DoAbrirGaveta()
{
    Executar(QStringLiteral("Abrir Gaveta"), [&] { return A().AcionaGaveta(); });
}

template<class Api>
bool TEcfBematechBase<Api>::DoVerificarGaveta()
{
    int estado = 0;
    Executar(QStringLiteral("Verificar o estado da gaveta"),
             [&] { return A().VerificaEstadoGaveta(&estado); });
    // Returns true only when the reported drawer state is 0.
    return estado == 0;
}

template<class Api>
bool TEcfBematechBase<Api>::DoSuportaGuilhotina()
{
    int tipo = 0;
    Executar(QStringLiteral("Verificar tipo de Impressora"),
             [&] { return A().VerificaTipoImpressora(&tipo); });
    // Only types 2, 4, 6 and 8 report a guillotine.
    return tipo == 2 || tipo == 4 || tipo == 6 || tipo == 8;
}

template<class Api>
void TEcfBematechBase<Api>::DoAcionarGuilhotina()
{
    Executar(QStringLiteral("Acionar a Guilhotina"), [&] { return A().AcionaGuilhotinaMFD(0); });
}

template<class Api>
void TEcfBematechBase<Api>::DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas)
{
    for (const TFormasPgtoEcf &forma : formas) {
        // %-16.16s left-aligns the description and both pads and cuts it to exactly 16 characters.
        const QByteArray nome = Texto8(Format(QStringLiteral("%-16.16s"), {forma.Descricao}));
        const char *vinculado = forma.Vinculado ? "1" : "0";
        const auto chamada = [&] {
            return A().ProgramaFormaPagamentoMFD(nome.constData(), vinculado);
        };
        // ConfirmarProgramacao chooses between the retry loop and a single validated call. The
        // forms are sent in array order, and the first failure that is not retried stops the rest.
        if (ConfirmarProgramacao())
            Executar(QStringLiteral("Programar Formas de Pgto"), chamada);
        else
            ValidarRetorno(chamada());
    }
}

template<class Api>
void TEcfBematechBase<Api>::DoProgramarLinhasEntreCupons(qint32 linhas)
{
    Executar(QStringLiteral("Programar linhas entre cupons"),
             [&] { return A().LinhasEntreCupons(linhas); });
}

template<class Api>
void TEcfBematechBase<Api>::DoAberturaDoDia(Currency valor, const QString &formaPgto)
{
    // Opening the day uses Valor without rounding, like supplies and withdrawals.
    const QByteArray quantia = Texto8(Valor(valor.toDouble()));
    const QByteArray forma = Texto8(formaPgto);
    Executar(QStringLiteral("Realizar a Abertura do Dia"),
             [&] { return A().AberturaDoDia(quantia.constData(), forma.constData()); });
}

template<class Api>
void TEcfBematechBase<Api>::DoBaixarMF(const QString &)
{}

// Explicit instantiation compiles every member defined in this file for these two function tables.
// Another Api type would need its own line here to link.
template class TEcfBematechBase<platform::vendor::BematechApi>;
template class TEcfBematechBase<platform::vendor::ElginApi>;
