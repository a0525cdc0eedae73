/*
 * Wraps each driver-specific Do* virtual in a public method that adds debug logging around the
 * call and, for most printing operations, a ui::WaitCursorScope kept for the whole call. It also
 * keeps per-receipt bookkeeping: the count of items sold, the set of cancelled item numbers,
 * whether the consumer was identified, and whether notices are shown. AfterConstruction builds the
 * logger from the configuration held at that moment, and BeforeDestruction drops the
 * configuration; RunBeforeDestruction runs the latter without letting anything escape. AbrirCupom
 * must come before the sales so the item numbers line up with the printer's. FecharCupom and
 * CancelarCupom end the receipt and reset its state.
 */
#include "lib/ecf/uCustomEcf.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/ecf/uEcfDriverUtils.h"

#include <QRegularExpression>

namespace {

// Ends every line sent in a relatório gerencial block. In log messages it also separates the
// header from printed text.
const QString CRLF = QStringLiteral("\r\n");

// Fixed "True"/"False" words for log messages, the same whatever the locale.
QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Wraps a Currency in a QVariant so it can go into the argument list of a formatted log message.
QVariant Money(Currency value)
{
    return QVariant::fromValue(value);
}

// FormatDateTime takes a QDateTime, so a plain date is given a 00:00 time before it is formatted.
QDateTime AtMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The error of an operation no driver implements.
MDFE_DECLARE_EXCEPTION(EAbstractError, Exception);

} // namespace

// The constructor sets nothing itself; the working values of the flags and counters are assigned
// in AfterConstruction.
TCustomECF::TCustomECF(CreationToken) {}

TCustomECF::~TCustomECF() = default;

// Puts the object in its idle state: notices shown, no items, not interactive, not in TEF mode.
// Debug checks m_logger for null, so if no logger is made, logging goes quiet and nothing fails.
void TCustomECF::AfterConstruction()
{
    m_logger = NewLogger(m_configuracao);
    m_exibirAvisos = true;
    m_qtdeItens = 0;
    m_interativo = false;
    m_programacaoInterativa = false;
    m_emModoTEF = false;
}

void TCustomECF::BeforeDestruction()
{
    // Only the configuration is released here; m_logger is kept, so RunBeforeDestruction can still
    // log a failure of this step or of an override.
    m_configuracao.reset();
}

// A noexcept wrapper around the virtual BeforeDestruction, overrides included. A std::exception is
// logged when a logger exists and then swallowed. A failure while logging, or an exception of any
// other type, is swallowed silently, so releasing the driver never throws.
void TCustomECF::RunBeforeDestruction() noexcept
{
    try {
        BeforeDestruction();
    } catch (const std::exception &e) {
        if (m_logger) {
            try {
                m_logger->Error(QStringLiteral("[ECF] Falha ao liberar o driver: ")
                                + QString::fromUtf8(e.what()));
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

// Replaces the shared configuration; the argument is taken by value and moved in, so the caller's
// copy keeps its own reference.
void TCustomECF::SetConfiguracao(std::shared_ptr<IConfiguration> configuracao)
{
    m_configuracao = std::move(configuracao);
}

// Turns a null function address into an Exception naming the function. Any non-null pointer
// passes, whatever it points to.
void TCustomECF::VerificarFuncao(const void *ponteiro, const QString &nome)
{
    if (!ponteiro)
        throw Exception(Format(QStringLiteral("Impossivel carregar função %s"), {nome}));
}

// Both Debug overloads do nothing when there is no logger, so callers never need to check.
void TCustomECF::Debug(const QString &mensagem) const
{
    if (m_logger)
        m_logger->Debug(mensagem);
}

void TCustomECF::Debug(const QString &formato, const QVariantList &argumentos) const
{
    if (m_logger)
        m_logger->Debug(formato, argumentos);
}

// Called when a receipt opens, is cancelled or is closed. This way CancelarUltimoItem only ever
// sees items of the current receipt.
void TCustomECF::ReiniciarCupom()
{
    m_qtdeItens = 0;
    m_itensCancelados.clear();
}

// Logs `inicio`, calls the reader through a pointer to member, then logs `sucesso`. A pointer to a
// virtual member still dispatches to the override. If the reader throws, the success line is never
// written and the exception reaches the caller.
template<class T>
T TCustomECF::Ler(const QString &inicio, T (TCustomECF::*leitura)(), const QString &sucesso)
{
    Debug(inicio);
    T valor = (this->*leitura)();
    Debug(sucesso);
    return valor;
}

// Like Ler, but `sucesso` is a format: the value read is turned into text through QVariant and
// logged in place of its %s. For example, a COO of "000123" is logged as Número do COO obtido com
// sucesso: "000123".
template<class T>
T TCustomECF::LerContador(const QString &inicio, T (TCustomECF::*leitura)(), const QString &sucesso)
{
    Debug(inicio);
    T valor = (this->*leitura)();
    Debug(sucesso, {QVariant(valor).toString()});
    return valor;
}

// The three brand queries ask m_classe, not a virtual of this object.
qint32 TCustomECF::GetMarcaId() const
{
    return m_classe->MarcaId();
}

QString TCustomECF::GetNomeMarca() const
{
    return m_classe->NomeMarca();
}

QString TCustomECF::GetNomeFabricante() const
{
    return m_classe->NomeFabricante();
}

// AbrirPorta and FecharPorta log before and after. A failing Do* call skips the success line.
void TCustomECF::AbrirPorta(const QString &porta)
{
    Debug(QStringLiteral("[ECF] Abrindo porta serial ") + porta);
    DoAbrirPorta(porta);
    Debug(QStringLiteral("[ECF] Porta serial aberta com sucesso"));
}

void TCustomECF::FecharPorta()
{
    Debug(QStringLiteral("[ECF] Fechando porta serial"));
    DoFecharPorta();
    Debug(QStringLiteral("[ECF] Porta serial fechada com sucesso"));
}

// The consumer counts as identified only when one is given and its name is not blank after
// trimming, so a name of "  " does not count. That flag is set before the printer is asked. The
// rest of the state changes only after DoAbrirCupom returns the COO.
QString TCustomECF::AbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor)
{
    const ui::WaitCursorScope cursor;
    m_consumidorIdentificado = consumidor && !consumidor->GetNome().trimmed().isEmpty();
    const QString coo = DoAbrirCupom(consumidor);
    // The current notice setting is saved and notices are turned off while the receipt is open.
    // FecharCupom puts the saved value back.
    m_exibirAvisosSalvo = m_exibirAvisos;
    m_exibirAvisos = false;
    ReiniciarCupom();
    return coo;
}

// Both sell operations: one item more in the receipt once the printer took it.
void TCustomECF::RegistrarVenda(const std::function<void()> &venda)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Vendendo item"));
    // The count rises only after the printer accepted the item. If the third sale throws,
    // m_qtdeItens stays at 2, matching the printer's own numbering.
    venda();
    ++m_qtdeItens;
    Debug(QStringLiteral("[ECF] Item vendido com sucesso"));
}

// Each argument goes unchanged to DoVenderItem. The lambda captures by reference and runs before
// RegistrarVenda returns.
void TCustomECF::VenderItem(const QString &codigo,
                            const QString &descricao,
                            quint8 tipoTributo,
                            qint32 aliquota,
                            double quantidade,
                            const QString &unidade,
                            Currency precoUnitario,
                            quint8 tipoDesconto,
                            Currency desconto,
                            bool precoTresCasas)
{
    RegistrarVenda([&] {
        DoVenderItem(codigo,
                     descricao,
                     tipoTributo,
                     aliquota,
                     quantidade,
                     unidade,
                     precoUnitario,
                     tipoDesconto,
                     desconto,
                     precoTresCasas);
    });
}

// Same as VenderItem, but the rate is passed as text to DoVenderItemAliquotaTexto; the item count
// is kept the same way.
void TCustomECF::VenderItemAliquotaTexto(const QString &codigo,
                                         const QString &descricao,
                                         quint8 tipoTributo,
                                         const QString &aliquota,
                                         double quantidade,
                                         const QString &unidade,
                                         Currency precoUnitario,
                                         quint8 tipoDesconto,
                                         Currency desconto,
                                         bool precoTresCasas)
{
    RegistrarVenda([&] {
        DoVenderItemAliquotaTexto(codigo,
                                  descricao,
                                  tipoTributo,
                                  aliquota,
                                  quantidade,
                                  unidade,
                                  precoUnitario,
                                  tipoDesconto,
                                  desconto,
                                  precoTresCasas);
    });
}

// The number is recorded as cancelled only after the printer accepted it. It is not checked
// against m_qtdeItens, and a repeated number is held once in the set.
void TCustomECF::CancelarItem(qint32 numero)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Cancelando item %.3d"), {numero});
    DoCancelarItem(numero);
    m_itensCancelados.insert(numero);
    Debug(QStringLiteral("[ECF] Item cancelando com sucesso"));
}

void TCustomECF::CancelarUltimoItem()
{
    // The last item still standing: items keep their numbers in the printer,
    // so a cancelled item is skipped rather than counted off.
    qint32 numero = m_qtdeItens;
    // For example, with 5 items of which 5 and 4 are cancelled, numero goes 5, 4, 3, and item 3 is
    // cancelled.
    while (numero > 0 && m_itensCancelados.contains(numero))
        --numero;
    // With no items, or with every item cancelled, numero reaches 0. The error is raised before
    // the printer is touched.
    if (numero <= 0)
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Não há item a cancelar no cupom"));

    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Cancelando o ultimo item: %.3d"), {numero});
    DoCancelarItem(numero);
    m_itensCancelados.insert(numero);
    Debug(QStringLiteral("[ECF] Item cancelando com sucesso"));
}

// Notices are turned back on outright, not restored from the saved value as FecharCupom does. Then
// the item bookkeeping is cleared.
void TCustomECF::CancelarCupom()
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Cancelando cupom..."));
    DoCancelarCupom();
    m_exibirAvisos = true;
    ReiniciarCupom();
    Debug(QStringLiteral("[ECF] Cupom cancelado com sucesso"));
}

// Passes straight to the driver under the wait cursor, with no logging.
void TCustomECF::EstornarVinculadoPosterior(const QString &texto1,
                                            const QString &texto2,
                                            const QString &texto3,
                                            const QString &texto4,
                                            const QString &texto5,
                                            const QString &texto6,
                                            const QString &texto7)
{
    const ui::WaitCursorScope cursor;
    DoEstornarVinculadoPosterior(texto1, texto2, texto3, texto4, texto5, texto6, texto7);
}

void TCustomECF::AcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Aplicando desconto/acrescimo unitário"));
    DoAcrescimoDescontoItem(item, tipo, valor);
    Debug(QStringLiteral("[ECF] Desconto/acrescimo unitário aplicado com sucesso"));
}

// The value is logged through Money so the %.2n placeholder gets a Currency.
void TCustomECF::EfetuarPagamento(const QString &formaPgto,
                                  Currency valor,
                                  const QString &descricaoAdicional)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando pagamento. FP = \"%s\"; VR = %.2n; DA = \"%s\""),
          {formaPgto, Money(valor), descricaoAdicional});
    DoEfetuarPagamento(formaPgto, valor, descricaoAdicional);
    Debug(QStringLiteral("[ECF] Pagamento efetuado com sucesso"));
}

void TCustomECF::TotalizarCupom(quint8 tipo, Currency valor)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Totalizando cupom"));
    DoTotalizarCupom(tipo, valor);
    Debug(QStringLiteral("[ECF] Cupom totalizado com sucesso"));
}

// After the printer closes the receipt, the notice setting saved by AbrirCupom comes back. The
// item bookkeeping and the consumer flag are cleared for the next receipt.
void TCustomECF::FecharCupom(const QString &mensagem)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Fechando cupom fiscal. MP = \"%s\""), {mensagem});
    DoFecharCupom(mensagem);
    m_exibirAvisos = m_exibirAvisosSalvo;
    ReiniciarCupom();
    m_consumidorIdentificado = false;
    Debug(QStringLiteral("[ECF] Cupom fiscal fechado com sucesso"));
}

void TCustomECF::EstornarFormaPgto(const QString &formaOrigem,
                                   const QString &formaDestino,
                                   Currency valor)
{
    DoEstornarFormaPgto(formaOrigem, formaDestino, valor);
}

// The flag is logged as True/False through BoolText.
void TCustomECF::LeituraX(bool viaSerial)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando Leitura X. ViaSerial = %s"), {BoolText(viaSerial)});
    DoLeituraX(viaSerial);
    Debug(QStringLiteral("[ECF] Leitura X efetuada com sucesso"));
}

void TCustomECF::ReducaoZ()
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando RZ"));
    DoReducaoZ();
    Debug(QStringLiteral("[ECF] RZ efetuada com sucesso"));
}

void TCustomECF::ReducaoZAjustandoRelogio(const QDateTime &dataHora)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando RZ com ajuste do relógio"));
    DoReducaoZAjustandoRelogio(dataHora);
    Debug(QStringLiteral("[ECF] RZ com ajuste do relógio efetuada com sucesso"));
}

void TCustomECF::LeituraMFData(bool completa,
                               bool viaSerial,
                               const QDate &dataInicial,
                               const QDate &dataFinal)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Carregando/Imprimindo Leitura da MF por data"));
    DoLeituraMFData(completa, viaSerial, dataInicial, dataFinal);
    Debug(QStringLiteral("[ECF] Leitura da MF por data carregada/impressa com sucesso"));
}

void TCustomECF::LeituraMFReducao(const QString &reducaoInicial,
                                  const QString &reducaoFinal,
                                  bool completa,
                                  bool viaSerial)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando Leitura MF Redução"));
    DoLeituraMFReducao(reducaoInicial, reducaoFinal, completa, viaSerial);
    Debug(QStringLiteral("[ECF] Leitura MF Redução PAF-ECF efetuada com sucesso"));
}

void TCustomECF::Sangria(Currency valor, const QString &observacao)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando sangria. Valor = %.2n; Obs = \"%s\""),
          {Money(valor), observacao});
    DoSangria(valor, observacao);
    Debug(QStringLiteral("[ECF] Sangria efetuada com sucesso"));
}

void TCustomECF::Suprimento(const QString &formaPgto, Currency valor)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Efetuando suprimento. FP = \"%s\"; Valor = %.2n"),
          {formaPgto, Money(valor)});
    DoSuprimento(formaPgto, valor);
    Debug(QStringLiteral("[ECF] Suprimento efetuado com sucesso"));
}

// A negative index is rejected before any logging or printer call; index 0 is accepted.
void TCustomECF::AbrirRelatorioGerencial(qint32 indice)
{
    if (indice < 0)
        throw uAppCore::EArgumentoInvalido(
            Format(QStringLiteral("Índice do Rel. Gerencial inválido (%d)"), {indice}));

    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Abrindo relatório gerencial. IND = %.2d"), {indice});
    DoAbrirRelatorioGerencial(indice);
    Debug(QStringLiteral("[ECF] Relatório gerencial aberto com sucesso"));
}

// Splits the text on any line-break style and rewrites every line with CRLF. It sends the lines in
// blocks of at most five, one driver call per block.
void TCustomECF::ImprimirRelatorioGerencial(const QString &texto)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Imprimindo relatório gerencial") + CRLF + texto);

    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    // For example, "a\nb\r\nc\rd\ne\nf\n" splits into a, b, c, d, e, f and "". Once the last empty
    // entry is dropped there are six lines, so two calls follow: "a\r\nb\r\nc\r\nd\r\ne\r\n", then
    // "f\r\n".
    QStringList linhas = texto.split(quebra);
    // A final line break ends the last line; it does not start an empty one.
    if (!linhas.isEmpty() && linhas.constLast().isEmpty())
        linhas.removeLast();

    QString bloco;
    int linhasNoBloco = 0;
    for (const QString &linha : std::as_const(linhas)) {
        bloco += linha + CRLF;
        if (++linhasNoBloco == 5) {
            DoImprimirRelatorioGerencial(bloco);
            bloco.clear();
            linhasNoBloco = 0;
        }
    }
    // Sends the last partial block. A count that is an exact multiple of five leaves nothing here.
    if (linhasNoBloco > 0)
        DoImprimirRelatorioGerencial(bloco);

    Debug(QStringLiteral("[ECF] Relatório gerencial impresso com sucesso"));
}

void TCustomECF::FecharRelatorioGerencial()
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Fechando relatório gerencial"));
    DoFecharRelatorioGerencial();
    Debug(QStringLiteral("[ECF] Relatório gerencial fechado com sucesso"));
}

// No wait cursor here. The value is a double, not a Currency, and goes straight into the log
// arguments.
void TCustomECF::AbrirComprovanteVinculado(const QString &formaPgto,
                                           qint32 numeroParcelas,
                                           double valor,
                                           const QString &coo)
{
    Debug(QStringLiteral(
              "[ECF] Abrindo comprovante NF vinculado. FP = \"%s\"; NP = %d; VR = %.2n; COO = %s"),
          {formaPgto, numeroParcelas, valor, coo});
    DoAbrirComprovanteVinculado(formaPgto, numeroParcelas, valor, coo);
    Debug(QStringLiteral("[ECF] Comprovante aberto com sucesso"));
}

void TCustomECF::ImprimirComprovanteVinculado(const QString &texto)
{
    // Plain text, never a format: the printed text may hold percent signs.
    Debug(QStringLiteral("[ECF] Imprimindo comprovante não fiscal vinculado") + CRLF + texto);
    DoImprimirComprovanteVinculado(texto);
    Debug(QStringLiteral("[ECF] Comprovante impresso com sucesso"));
}

void TCustomECF::FecharComprovanteVinculado()
{
    Debug(QStringLiteral("[ECF] Fechando comprovante NF vinculado"));
    DoFecharComprovanteVinculado();
    Debug(QStringLiteral("[ECF] Comprovante fechado com sucesso"));
}

// Only the start is logged; there is no success line.
void TCustomECF::SegundaViaComprovanteVinculado()
{
    Debug(QStringLiteral("[ECF] Imprimindo segunda via do comprovante não fiscal vinculado..."));
    DoSegundaViaComprovanteVinculado();
}

// Forwards to DoReservado, whose own version below fails unless a driver overrides it.
void TCustomECF::Reservado(const QString &texto1,
                           const QString &texto2,
                           qint32 valor1,
                           qint32 valor2)
{
    DoReservado(texto1, texto2, valor1, valor2);
}

// The default for a driver that does not implement this operation.
void TCustomECF::DoReservado(const QString &, const QString &, qint32, qint32)
{
    ErroAbstrato();
}

// Throws the file-local EAbstractError, so callers can tell an unimplemented operation from a
// printer failure.
void TCustomECF::ErroAbstrato()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// The recebimento operations forward to the driver. Only IniciarFechamentoRecebimento adds logging
// and the wait cursor.
void TCustomECF::AbrirRecebimento(const QString &cpf, const QString &nome, const QString &endereco)
{
    DoAbrirRecebimento(cpf, nome, endereco);
}

void TCustomECF::EfetuarRecebimento(qint32 indice, Currency valor)
{
    DoEfetuarRecebimento(indice, valor);
}

void TCustomECF::IniciarFechamentoRecebimento(quint8 tipo, Currency valor)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Inicializando o fechamento do recebimento"));
    DoIniciarFechamentoRecebimento(tipo, valor);
    Debug(QStringLiteral("[ECF] Fechamento do recebimento concluido com sucesso"));
}

void TCustomECF::EfetuarPagamentoRecebimento(const QString &formaPgto,
                                             Currency valor,
                                             const QString &complemento,
                                             const QString &mensagem)
{
    DoEfetuarPagamentoRecebimento(formaPgto, valor, complemento, mensagem);
}

void TCustomECF::FecharRecebimento(const QString &mensagem)
{
    DoFecharRecebimento(mensagem);
}

void TCustomECF::CancelarRecebimento(const QString &cpf,
                                     const QString &nome,
                                     const QString &endereco)
{
    DoCancelarRecebimento(cpf, nome, endereco);
}

// Both software-date readers go through Ler, so only the start and the success are logged, never
// the date read.
QDateTime TCustomECF::ObterDataSBUsuario()
{
    return Ler(QStringLiteral("[ECF] Obtendo a data da mudança do software básico pelo usuário"),
               &TCustomECF::DoObterDataSBUsuario,
               QStringLiteral(
                   "[ECF] Data da mudança do software básico pelo usuário obtida com sucesso."));
}

QDateTime TCustomECF::ObterDataSB()
{
    return Ler(QStringLiteral("[ECF] Obtendo a data do software básico"),
               &TCustomECF::DoObterDataSB,
               QStringLiteral("[ECF] Data do software básico obtida com sucesso."));
}

QString TCustomECF::ObterMFAdicional()
{
    // The text readers pass the driver's answer through EcfDriver::Aparar. This happens after Ler
    // has logged success, so the log line does not show the value.
    return EcfDriver::Aparar(Ler(QStringLiteral("[ECF] Obtendo a MF Adicional"),
                                 &TCustomECF::DoObterMFAdicional,
                                 QStringLiteral("[ECF] MF Adicional obtido com sucesso.")));
}

QString TCustomECF::ObterMarca()
{
    return EcfDriver::Aparar(Ler(QStringLiteral("Obtendo a marca do Ecf"),
                                 &TCustomECF::DoObterMarca,
                                 QStringLiteral("Marca do Ecf obtido com sucesso.")));
}

QString TCustomECF::ObterModelo()
{
    return EcfDriver::Aparar(Ler(QStringLiteral("Obtendo a modelo do Ecf"),
                                 &TCustomECF::DoObterModelo,
                                 QStringLiteral("Modelo do Ecf obtido com sucesso.")));
}

QString TCustomECF::ObterTipo()
{
    return EcfDriver::Aparar(Ler(QStringLiteral("[ECF] Obtendo o tipo do Ecf"),
                                 &TCustomECF::DoObterTipo,
                                 QStringLiteral("[ECF] Tipo do Ecf obtido com sucesso.")));
}

// The counter and number readers below log the value read through LerContador, which converts it
// with QVariant.
QString TCustomECF::ObterNumeroCOO()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do COO"),
                       &TCustomECF::DoObterNumeroCOO,
                       QStringLiteral("[ECF] Número do COO obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterNumeroSerieECF()
{
    return LerContador(QStringLiteral("[ECF] Obtendo número de série ECF"),
                       &TCustomECF::DoObterNumeroSerieECF,
                       QStringLiteral("[ECF] Número de série ECF obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterNumeroSerieMFD()
{
    return LerContador(QStringLiteral("[ECF] Obtendo número de série MFD"),
                       &TCustomECF::DoObterNumeroSerieMFD,
                       QStringLiteral("[ECF] Número de série MFD obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterNumeroECF()
{
    return LerContador(QStringLiteral("[ECF] Obtendo número da ECF"),
                       &TCustomECF::DoObterNumeroECF,
                       QStringLiteral("[ECF] Número da ECF obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterNumeroLoja()
{
    return LerContador(QStringLiteral("[ECF] Obtendo número da loja"),
                       &TCustomECF::DoObterNumeroLoja,
                       QStringLiteral("[ECF] Número da loja obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterVersaoFirmware()
{
    return LerContador(
        QStringLiteral("[ECF] Obtendo número da versão do Firmware"),
        &TCustomECF::DoObterVersaoFirmware,
        QStringLiteral("[ECF] Número da versão do Firmware obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterNumeroUsuario()
{
    return LerContador(QStringLiteral("[ECF] Obtendo número do usuário"),
                       &TCustomECF::DoObterNumeroUsuario,
                       QStringLiteral("[ECF] Número da usuário obtido com sucesso: \"%s\""));
}

// Forwards to the driver without any logging.
QString TCustomECF::ObterCodigoNacional()
{
    return DoObterCodigoNacional();
}

// CCF, CDC, CRG and CNF come back as a QVariant, so the driver decides the value's type.
// LerContador still logs it as text.
QVariant TCustomECF::ObterCCF()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CCF"),
                       &TCustomECF::DoObterCCF,
                       QStringLiteral("[ECF] Número do CCF obtido com sucesso: \"%s\""));
}

QVariant TCustomECF::ObterCDC()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CDC"),
                       &TCustomECF::DoObterCDC,
                       QStringLiteral("[ECF] Número do CDC obtido com sucesso: \"%s\""));
}

QVariant TCustomECF::ObterCRG()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CRG"),
                       &TCustomECF::DoObterCRG,
                       QStringLiteral("[ECF] Número do CRG obtido com sucesso: \"%s\""));
}

QVariant TCustomECF::ObterCNF()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CNF"),
                       &TCustomECF::DoObterCNF,
                       QStringLiteral("[ECF] Número do CNF obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterCRZ()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CRZ"),
                       &TCustomECF::DoObterCRZ,
                       QStringLiteral("[ECF] Número do CRZ obtido com sucesso: \"%s\""));
}

QString TCustomECF::ObterCRO()
{
    return LerContador(QStringLiteral("[ECF] Obtendo o número do CRO"),
                       &TCustomECF::DoObterCRO,
                       QStringLiteral("[ECF] Número do CRO obtido com sucesso: \"%s\""));
}

// Written out in full rather than through LerContador because a Currency is logged through Money
// with %.2n.
Currency TCustomECF::ObterGT()
{
    Debug(QStringLiteral("[ECF] Obtendo GT"));
    const Currency valor = DoObterGT();
    Debug(QStringLiteral("[ECF] GT obtido com sucesso: \"%.2n\""), {Money(valor)});
    return valor;
}

// Logs the driver's answer as True/False, then returns it unchanged.
bool TCustomECF::VerificarRZPendente()
{
    Debug(QStringLiteral("[ECF] Verificando RZ pendente"));
    const bool pendente = DoVerificarRZPendente();
    Debug(QStringLiteral("[ECF] Verificação RZ pendente efetuada com sucesso. Pendente = %s"),
          {BoolText(pendente)});
    return pendente;
}

// Logs the value read using the given FormatDateTime pattern, then returns the driver's value
// unchanged.
QDateTime TCustomECF::ObterDataHora()
{
    Debug(QStringLiteral("[ECF] Obtendo Data/Hora do ECF"));
    const QDateTime valor = DoObterDataHora();
    Debug(QStringLiteral("[ECF] Data/Hora do ECF obtido com sucesso: \"%s\""),
          {FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), valor)});
    return valor;
}

// A date has no time part, so it is padded to midnight before being formatted for the log.
QDate TCustomECF::ObterDataMovimento()
{
    Debug(QStringLiteral("[ECF] Obtendo Data/Hora do ECF"));
    const QDate valor = DoObterDataMovimento();
    Debug(QStringLiteral("[ECF] Data/Hora do ECF obtido com sucesso: \"%s\""),
          {FormatDateTime(QStringLiteral("dd/mm/yyyy"), AtMidnight(valor))});
    return valor;
}

bool TCustomECF::VerificarLigada()
{
    Debug(QStringLiteral("[ECF] Verificando se ECF está ligada"));
    const bool ligada = DoVerificarLigada();
    Debug(QStringLiteral("[ECF] Verificação se ECF está ligada realizada com sucesso. Ligada = %s"),
          {BoolText(ligada)});
    return ligada;
}

// Status and fiscal flags both come back as a TEcfStatus through Ler. The value itself is not
// logged.
TEcfStatus TCustomECF::ObterStatus()
{
    return Ler(QStringLiteral("[ECF] Obtendo status ECF"),
               &TCustomECF::DoObterStatus,
               QStringLiteral("[ECF] Status ECF obtido com sucesso"));
}

TEcfStatus TCustomECF::ObterFlagsFiscais()
{
    return Ler(QStringLiteral("[ECF] Obtendo flags fiscais"),
               &TCustomECF::DoObterFlagsFiscais,
               QStringLiteral("[ECF] Flags fiscais obtidos com sucesso"));
}

// The readers and actions below forward to the driver with no logging or wait cursor.
std::shared_ptr<IDadosUltimaRZ> TCustomECF::ObterDadosUltimaRZ()
{
    return DoObterDadosUltimaRZ();
}

QDateTime TCustomECF::ObterDataHoraUltimaRZ()
{
    return DoObterDataHoraUltimaRZ();
}

Currency TCustomECF::ObterVendaBruta()
{
    return DoObterVendaBruta();
}

Currency TCustomECF::ObterTotalSangrias()
{
    return DoObterTotalSangrias();
}

Currency TCustomECF::ObterTotalSuprimentos()
{
    return DoObterTotalSuprimentos();
}

Currency TCustomECF::ObterSubtotal()
{
    return DoObterSubtotal();
}

void TCustomECF::BaixarSB(const QString &arquivo)
{
    DoBaixarSB(arquivo);
}

QString TCustomECF::ObterVersaoSB()
{
    return DoObterVersaoSB();
}

std::shared_ptr<IMeiosPgto> TCustomECF::ObterMeiosPgto()
{
    return DoObterMeiosPgto();
}

void TCustomECF::ObterFaixaCOO(QString &cooInicial, QString &cooFinal)
{
    DoObterFaixaCOO(cooInicial, cooFinal);
}

TDoubleArray TCustomECF::ObterAliquotas()
{
    return DoObterAliquotas();
}

quint8 TCustomECF::ObterTipoDocumento()
{
    return DoObterTipoDocumento();
}

bool TCustomECF::DocumentoCancelavel()
{
    return DoDocumentoCancelavel();
}

// Logs before and after the driver opens the drawer.
void TCustomECF::AbrirGaveta()
{
    Debug(QStringLiteral("[ECF] Abrindo gaveta"));
    DoAbrirGaveta();
    Debug(QStringLiteral("[ECF] Gaveta aberta com sucesso"));
}

// Returns the driver's answer on whether the drawer is open, unchanged.
bool TCustomECF::VerificarGaveta()
{
    Debug(QStringLiteral("[ECF] Abrindo gaveta"));
    const bool aberta = DoVerificarGaveta();
    Debug(QStringLiteral("[ECF] Gaveta aberta com sucesso"));
    return aberta;
}

bool TCustomECF::SuportaGuilhotina()
{
    return DoSuportaGuilhotina();
}

// Asks the driver first. Without a cutter it returns quietly: no error, no log, no call to
// DoAcionarGuilhotina.
void TCustomECF::AcionarGuilhotina()
{
    if (!DoSuportaGuilhotina())
        return;
    Debug(QStringLiteral("[ECF] Acionando guilhotina..."));
    DoAcionarGuilhotina();
    Debug(QStringLiteral("[ECF] Guilhotina acionada com sucesso"));
}

// Logs and shows the wait cursor around the driver's programming of the payment methods.
void TCustomECF::ProgramarFormasPgto(const TFormasPgtoEcfArray &formas)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Programando formas de pgto"));
    DoProgramarFormasPgto(formas);
    Debug(QStringLiteral("[ECF] Formas de pgto programadas com sucesso"));
}

void TCustomECF::ProgramarLinhasEntreCupons(qint32 linhas)
{
    DoProgramarLinhasEntreCupons(linhas);
}

// Keeps the wait cursor during the call but writes no log lines.
void TCustomECF::AberturaDoDia(Currency valor, const QString &formaPgto)
{
    const ui::WaitCursorScope cursor;
    DoAberturaDoDia(valor, formaPgto);
}

// Goes through the virtual IniciarModoTEF, so a driver's override runs in place of the base
// version below.
void TCustomECF::EntrarModoTEF()
{
    Debug(QStringLiteral("[ECF] Entrando no modo TEF..."));
    IniciarModoTEF();
    Debug(QStringLiteral("[ECF] Entrada no modo TEF efetuada com sucesso"));
}

void TCustomECF::SairModoTEF()
{
    Debug(QStringLiteral("[ECF] Saindo do modo TEF..."));
    FinalizarModoTEF();
    Debug(QStringLiteral("[ECF] Saída do modo TEF efetuada com sucesso"));
}

// The base versions only set or clear the flag.
void TCustomECF::IniciarModoTEF()
{
    m_emModoTEF = true;
}

void TCustomECF::FinalizarModoTEF()
{
    m_emModoTEF = false;
}

// `arquivo` is passed by reference because the driver may replace it with the file actually
// written. The value logged here is the one before that change.
void TCustomECF::GerarEspelhoMFDData(QString &arquivo,
                                     const QDate &dataInicial,
                                     const QDate &dataFinal,
                                     const QString &usuario)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral(
              "[ECF] Gerando espelho MFD por Data. ARQ=%s; COO_INI=%s; COO_FIN=%s; USU=%s"),
          {arquivo,
           FormatDateTime(QStringLiteral("ddddd"), AtMidnight(dataInicial)),
           FormatDateTime(QStringLiteral("ddddd"), AtMidnight(dataFinal)),
           usuario});
    DoGerarEspelhoMFDData(arquivo, dataInicial, dataFinal, usuario);
    Debug(QStringLiteral("[ECF] Espelho MFD gerado com sucesso"));
}

// Logs the range and user as given, then lets the driver write the mirror file, which may also
// change `arquivo`.
void TCustomECF::GerarEspelhoMFDCOO(QString &arquivo,
                                    const QString &cooInicial,
                                    const QString &cooFinal,
                                    const QString &usuario)
{
    const ui::WaitCursorScope cursor;
    Debug(
        QStringLiteral("[ECF] Gerando espelho MFD por COO. ARQ=%s; COO_INI=%s; COO_FIN=%s; USU=%s"),
        {arquivo, cooInicial, cooFinal, usuario});
    DoGerarEspelhoMFDCOO(arquivo, cooInicial, cooFinal, usuario);
    Debug(QStringLiteral("[ECF] Espelho MFD gerado com sucesso"));
}

// The option and date arguments go to the driver unchanged; only the start and the success are
// logged.
void TCustomECF::GerarArquivoMFDData(QString &arquivo,
                                     const QString &usuario,
                                     quint8 opcao1,
                                     quint8 opcao2,
                                     const QDate &dataInicial,
                                     const QDate &dataFinal)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Gerando arquivo MFD por data"));
    DoGerarArquivoMFDData(arquivo, usuario, opcao1, opcao2, dataInicial, dataFinal);
    Debug(QStringLiteral("[ECF] Arquivo MFD gerado com sucesso"));
}

// Same as GerarArquivoMFDData, with a COO range and a single option.
void TCustomECF::GerarArquivoMFDCOO(QString &arquivo,
                                    const QString &usuario,
                                    quint8 opcao,
                                    const QString &cooInicial,
                                    const QString &cooFinal)
{
    const ui::WaitCursorScope cursor;
    Debug(QStringLiteral("[ECF] Gerando arquivo MFD por COO"));
    DoGerarArquivoMFDCOO(arquivo, usuario, opcao, cooInicial, cooFinal);
    Debug(QStringLiteral("[ECF] Arquivo MFD gerado com sucesso"));
}

// BaixarMF and ObterArquivoRetorno forward to the driver; the latter may fill `arquivo`.
void TCustomECF::BaixarMF(const QString &arquivo)
{
    DoBaixarMF(arquivo);
}

void TCustomECF::ObterArquivoRetorno(quint8 tipo, QString &arquivo)
{
    DoObterArquivoRetorno(tipo, arquivo);
}

// Asks the printer which document is still open and ends it through the public methods, so this
// object's bookkeeping is updated as well. A receipt is closed with an empty message. A
// recebimento is cancelled with blank data rather than closed. A type not listed is logged but
// left as it is.
void TCustomECF::FecharDocumentoAnterior()
{
    const quint8 tipo = DoObterTipoDocumento();
    // With nothing open, the method returns before anything is logged.
    if (tipo == tdNenhum)
        return;

    Debug(QStringLiteral("[ECF] Fechando documento anterior..."));
    switch (tipo) {
    case tdCupomFiscal:
        FecharCupom(QString());
        break;
    case tdRecebimento:
        CancelarRecebimento(QString(), QString(), QString());
        break;
    case tdComprovanteVinculado:
        FecharComprovanteVinculado();
        break;
    case tdRelatorioGerencial:
        FecharRelatorioGerencial();
        break;
    default:
        break;
    }
    Debug(QStringLiteral("[ECF] Documento anterior fechado com sucesso"));
}

// Forwards the port and speed text to the driver with no logging.
void TCustomECF::ConfigurarPorta(const QString &porta, const QString &velocidade)
{
    DoConfigurarPorta(porta, velocidade);
}
