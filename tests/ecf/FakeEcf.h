/*
 * Gives the printer-driver tests a TCustomECF in which each driver operation goes through Rec. Rec
 * appends "Name(arg,arg,...)" to calls, runs onCall, and throws EECFError when the name equals
 * failOn. Query operations then return whichever reply field the test set, through Reply.
 * Arguments become text through the Arg overloads, so every argument type that Rec receives needs
 * one. Each FakeEcf points its logger at CaptureAppender, which appends to the process-wide
 * CapturedLog list until someone clears it. OtherFakeEcf changes only the brand identity, and
 * Consumidor is a consumer with a fixed CPF and address.
 */
#pragma once

// A printer driver for tests: it records every driver operation the base
// calls (name and arguments), answers from fields the test sets, and raises
// EECFError from the operation named in failOn.

#include "lib/ecf/uCustomEcf.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"

#include <QStringList>

#include <functional>
#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ecftest {

// One captured log event: its level and its message text.
struct LogLine
{
    TLogLevel level;
    QString message;
};

// Every event written by a printer's logger in the current test.
inline QList<LogLine> &CapturedLog()
{
    // A function-local static, so every printer in the process appends to the same list.
    static QList<LogLine> lines;
    return lines;
}

// The captured messages alone, in the order they were logged, for comparing against expected text.
inline QStringList CapturedMessages()
{
    QStringList messages;
    for (const LogLine &line : CapturedLog())
        messages << line.message;
    return messages;
}

// An appender that keeps every event it receives. Configure and SetThreshold do nothing, so only
// the configuration's level decides what reaches it.
class CaptureAppender : public IAppender
{
public:
    void Configure(IConfiguration &) override {}
    void Append(const ILoggingEvent &event) override
    {
        CapturedLog().append({event.GetLevel(), event.GetMessage()});
    }
    void SetThreshold(TLogLevel) override {}
};

// The printer's logger configuration: everything, into CaptureAppender only.
inline std::shared_ptr<IConfiguration> CaptureConfiguration()
{
    // Registration runs once per process through the static initializer. The lookup first avoids
    // registering the name again if it is already known.
    static const bool registered = [] {
        if (!FindAppenderClass(QStringLiteral("EcfCaptureAppender")))
            RegisterAppender(QStringLiteral("EcfCaptureAppender"),
                             [] { return std::make_shared<CaptureAppender>(); });
        return true;
    }();
    (void)registered;
    // Each call returns a new configuration object; only the registration is shared.
    auto configuration = std::make_shared<TConfiguration>();
    // "ALL" lets every level through to the appender.
    configuration->SetString(QStringLiteral("level"), QStringLiteral("ALL"));
    configuration->SetString(QStringLiteral("appender"), QStringLiteral("EcfCaptureAppender"));
    return configuration;
}

// The Arg overloads give Rec one text per argument; the overload is chosen by the argument's
// declared type.
inline QString Arg(const QString &text)
{
    return text;
}
inline QString Arg(const char *text)
{
    return QString::fromUtf8(text);
}
inline QString Arg(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString Arg(qint32 value)
{
    return QString::number(value);
}
// Written as a decimal number, so a type code of 3 is recorded as "3".
inline QString Arg(quint8 value)
{
    return QString::number(value);
}
inline QString Arg(double value)
{
    // Uses QString::number's default format, so 1.5 gives "1.5" and 2.0 gives "2".
    return QString::number(value);
}
inline QString Arg(Currency value)
{
    // The raw scaled integer with a "c" suffix. For example, valor's 12345000 is recorded as
    // "12345000c", with no decimal point to round.
    return QString::number(value.scaled) + QStringLiteral("c");
}
inline QString Arg(const QDate &value)
{
    // ISO form, for example 2024-03-05.
    return value.toString(Qt::ISODate);
}
inline QString Arg(const QDateTime &value)
{
    // ISO form without a zone, for example 2024-03-05T14:07:09 for dataHora.
    return value.toString(Qt::ISODate);
}

class FakeEcf : public TCustomECF
{
public:
    // The logger is set up at construction, so every event this printer logs ends up in
    // CapturedLog.
    explicit FakeEcf(CreationToken token)
        : TCustomECF(token)
    {
        SetConfiguracao(CaptureConfiguration());
    }

    // Static brand identity: id 99, brand name and maker name.
    static qint32 MarcaId() { return 99; }
    static QString NomeMarca() { return QStringLiteral("Fake"); }
    static QString NomeFabricante() { return QStringLiteral("Fabricante Fake"); }

    // What the driver received, one entry per driver operation.
    QStringList calls;
    // The driver operation (e.g. "DoFecharCupom") that raises EECFError.
    QString failOn;
    // Called inside every driver operation, e.g. to look at the cursor.
    std::function<void(const QString &operacao)> onCall;

    // Replies.
    QString texto = QStringLiteral("texto");
    // The reply for the counters CCF, CDC, CRG and CNF.
    QVariant variante = QStringLiteral("000123");
    Currency valor = Currency::fromScaled(12345000); // 1.234,50
    bool booleano = true;
    // The same moment as the fixture's clock.
    QDateTime dataHora = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QDate data = QDate(2024, 3, 5);
    // Default-constructed until a test fills in the flags it needs.
    TEcfStatus status;
    // The document type that DoObterTipoDocumento reports; it starts as tdNenhum.
    quint8 tipoDocumento = tdNenhum;
    // The answer DoSuportaGuilhotina gives; it is separate from booleano so a test can change one
    // without the other.
    bool temGuilhotina = true;
    // Empty unless set. The four file-generating operations write it into their out parameter.
    QString arquivoRetornado;

    // Public wrappers that let tests reach protected members of the base class directly.
    std::shared_ptr<IConfiguration> configuracaoEntregue() const { return Configuracao(); }
    bool confirmarNovaTentativa() const { return ConfirmarNovaTentativa(); }
    bool confirmarProgramacao() const { return ConfirmarProgramacao(); }
    void gerarIdentificacaoPAFECF(const QStringList &textos) { DoGerarIdentificacaoPAFECF(textos); }

protected:
    // Records the call first, then runs onCall, then checks failOn. A failing operation therefore
    // still appears in calls, and onCall still sees it. For example, DoAcrescimoDescontoItem(2, 1,
    // fromScaled(50000)) records "DoAcrescimoDescontoItem(2,1,50000c)".
    template<class... Args>
    void Rec(const char *operacao, const Args &...args)
    {
        const QString nome = QString::fromUtf8(operacao);
        QStringList lista{Arg(args)...};
        calls << nome + u'(' + lista.join(u',') + u')';
        if (onCall)
            onCall(nome);
        // An empty failOn never matches, because every operation name is non-empty. The code 7 and
        // the "falha em <name>" text identify the fake failure.
        if (failOn == nome)
            throw EECFError(7, QStringLiteral("falha em ") + nome);
    }

    void DoAbrirPorta(const QString &porta) override { Rec("DoAbrirPorta", porta); }
    void DoFecharPorta() override { Rec("DoFecharPorta"); }
    // A null consumer is recorded as "<null>". The returned number is always "000042".
    QString DoAbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor) override
    {
        Rec("DoAbrirCupom", consumidor ? consumidor->GetNome() : QStringLiteral("<null>"));
        return QStringLiteral("000042");
    }
    void DoVenderItem(const QString &codigo,
                      const QString &descricao,
                      quint8 tipoTributo,
                      qint32 aliquota,
                      double quantidade,
                      const QString &unidade,
                      Currency precoUnitario,
                      quint8 tipoDesconto,
                      Currency desconto,
                      bool precoTresCasas) override
    {
        // All ten arguments are recorded in the order they were declared, so the tests can check
        // each one the base passed.
        Rec("DoVenderItem",
            codigo,
            descricao,
            tipoTributo,
            aliquota,
            quantidade,
            unidade,
            precoUnitario,
            tipoDesconto,
            desconto,
            precoTresCasas);
    }
    void DoVenderItemAliquotaTexto(const QString &codigo,
                                   const QString &descricao,
                                   quint8 tipoTributo,
                                   const QString &aliquota,
                                   double quantidade,
                                   const QString &unidade,
                                   Currency precoUnitario,
                                   quint8 tipoDesconto,
                                   Currency desconto,
                                   bool precoTresCasas) override
    {
        Rec("DoVenderItemAliquotaTexto",
            codigo,
            descricao,
            tipoTributo,
            aliquota,
            quantidade,
            unidade,
            precoUnitario,
            tipoDesconto,
            desconto,
            precoTresCasas);
    }
    void DoCancelarItem(qint32 numero) override { Rec("DoCancelarItem", numero); }
    void DoCancelarCupom() override { Rec("DoCancelarCupom"); }
    void DoEstornarVinculadoPosterior(const QString &t1,
                                      const QString &t2,
                                      const QString &t3,
                                      const QString &t4,
                                      const QString &t5,
                                      const QString &t6,
                                      const QString &t7) override
    {
        // The seven text lines are recorded as seven arguments, empty ones included.
        Rec("DoEstornarVinculadoPosterior", t1, t2, t3, t4, t5, t6, t7);
    }
    void DoAcrescimoDescontoItem(qint32 item, quint8 tipo, Currency v) override
    {
        Rec("DoAcrescimoDescontoItem", item, tipo, v);
    }
    void DoEfetuarPagamento(const QString &forma, Currency v, const QString &descricao) override
    {
        Rec("DoEfetuarPagamento", forma, v, descricao);
    }
    void DoTotalizarCupom(quint8 tipo, Currency v) override { Rec("DoTotalizarCupom", tipo, v); }
    void DoFecharCupom(const QString &mensagem) override { Rec("DoFecharCupom", mensagem); }
    void DoEstornarFormaPgto(const QString &origem, const QString &destino, Currency v) override
    {
        Rec("DoEstornarFormaPgto", origem, destino, v);
    }
    void DoLeituraX(bool viaSerial) override { Rec("DoLeituraX", viaSerial); }
    void DoReducaoZ() override { Rec("DoReducaoZ"); }
    void DoReducaoZAjustandoRelogio(const QDateTime &dh) override
    {
        Rec("DoReducaoZAjustandoRelogio", dh);
    }
    void
    DoLeituraMFData(bool completa, bool viaSerial, const QDate &inicio, const QDate &fim) override
    {
        Rec("DoLeituraMFData", completa, viaSerial, inicio, fim);
    }
    void DoLeituraMFReducao(const QString &inicio,
                            const QString &fim,
                            bool completa,
                            bool viaSerial) override
    {
        Rec("DoLeituraMFReducao", inicio, fim, completa, viaSerial);
    }
    void DoSangria(Currency v, const QString &obs) override { Rec("DoSangria", v, obs); }
    void DoSuprimento(const QString &forma, Currency v) override { Rec("DoSuprimento", forma, v); }
    void DoAbrirRelatorioGerencial(qint32 indice) override
    {
        Rec("DoAbrirRelatorioGerencial", indice);
    }
    void DoImprimirRelatorioGerencial(const QString &bloco) override
    {
        Rec("DoImprimirRelatorioGerencial", bloco);
    }
    void DoFecharRelatorioGerencial() override { Rec("DoFecharRelatorioGerencial"); }
    void DoAbrirComprovanteVinculado(const QString &forma,
                                     qint32 parcelas,
                                     double v,
                                     const QString &coo) override
    {
        Rec("DoAbrirComprovanteVinculado", forma, parcelas, v, coo);
    }
    void DoImprimirComprovanteVinculado(const QString &t) override
    {
        Rec("DoImprimirComprovanteVinculado", t);
    }
    void DoFecharComprovanteVinculado() override { Rec("DoFecharComprovanteVinculado"); }
    void DoSegundaViaComprovanteVinculado() override { Rec("DoSegundaViaComprovanteVinculado"); }
    void DoAbrirRecebimento(const QString &cpf, const QString &nome, const QString &end) override
    {
        Rec("DoAbrirRecebimento", cpf, nome, end);
    }
    void DoEfetuarRecebimento(qint32 indice, Currency v) override
    {
        Rec("DoEfetuarRecebimento", indice, v);
    }
    void DoIniciarFechamentoRecebimento(quint8 tipo, Currency v) override
    {
        Rec("DoIniciarFechamentoRecebimento", tipo, v);
    }
    void DoEfetuarPagamentoRecebimento(const QString &forma,
                                       Currency v,
                                       const QString &complemento,
                                       const QString &mensagem) override
    {
        Rec("DoEfetuarPagamentoRecebimento", forma, v, complemento, mensagem);
    }
    void DoFecharRecebimento(const QString &mensagem) override
    {
        Rec("DoFecharRecebimento", mensagem);
    }
    void DoCancelarRecebimento(const QString &cpf, const QString &nome, const QString &end) override
    {
        Rec("DoCancelarRecebimento", cpf, nome, end);
    }
    // Each getter records its call through Reply and returns the field's value at the moment of
    // the call, so a test can change the answer between calls.
    QDateTime DoObterDataSBUsuario() override { return Reply("DoObterDataSBUsuario", dataHora); }
    QDateTime DoObterDataSB() override { return Reply("DoObterDataSB", dataHora); }
    QString DoObterMFAdicional() override { return Reply("DoObterMFAdicional", texto); }
    QString DoObterMarca() override { return Reply("DoObterMarca", texto); }
    QString DoObterModelo() override { return Reply("DoObterModelo", texto); }
    QString DoObterTipo() override { return Reply("DoObterTipo", texto); }
    QString DoObterNumeroCOO() override { return Reply("DoObterNumeroCOO", texto); }
    QString DoObterNumeroSerieECF() override { return Reply("DoObterNumeroSerieECF", texto); }
    QString DoObterNumeroSerieMFD() override { return Reply("DoObterNumeroSerieMFD", texto); }
    QString DoObterNumeroECF() override { return Reply("DoObterNumeroECF", texto); }
    QString DoObterNumeroLoja() override { return Reply("DoObterNumeroLoja", texto); }
    QString DoObterVersaoFirmware() override { return Reply("DoObterVersaoFirmware", texto); }
    QString DoObterNumeroUsuario() override { return Reply("DoObterNumeroUsuario", texto); }
    QString DoObterCodigoNacional() override { return Reply("DoObterCodigoNacional", texto); }
    QVariant DoObterCCF() override { return Reply("DoObterCCF", variante); }
    QVariant DoObterCDC() override { return Reply("DoObterCDC", variante); }
    QVariant DoObterCRG() override { return Reply("DoObterCRG", variante); }
    QVariant DoObterCNF() override { return Reply("DoObterCNF", variante); }
    QString DoObterCRZ() override { return Reply("DoObterCRZ", texto); }
    QString DoObterCRO() override { return Reply("DoObterCRO", texto); }
    Currency DoObterGT() override { return Reply("DoObterGT", valor); }
    bool DoVerificarRZPendente() override { return Reply("DoVerificarRZPendente", booleano); }
    QDateTime DoObterDataHora() override { return Reply("DoObterDataHora", dataHora); }
    QDate DoObterDataMovimento() override { return Reply("DoObterDataMovimento", data); }
    bool DoVerificarLigada() override { return Reply("DoVerificarLigada", booleano); }
    TEcfStatus DoObterStatus() override { return Reply("DoObterStatus", status); }
    TEcfStatus DoObterFlagsFiscais() override { return Reply("DoObterFlagsFiscais", status); }
    // A new, default object on each call; no field of the fake changes it.
    std::shared_ptr<IDadosUltimaRZ> DoObterDadosUltimaRZ() override
    {
        Rec("DoObterDadosUltimaRZ");
        return std::make_shared<TDadosUltimaRZ>();
    }
    QDateTime DoObterDataHoraUltimaRZ() override
    {
        return Reply("DoObterDataHoraUltimaRZ", dataHora);
    }
    Currency DoObterVendaBruta() override { return Reply("DoObterVendaBruta", valor); }
    Currency DoObterTotalSangrias() override { return Reply("DoObterTotalSangrias", valor); }
    Currency DoObterTotalSuprimentos() override { return Reply("DoObterTotalSuprimentos", valor); }
    Currency DoObterSubtotal() override { return Reply("DoObterSubtotal", valor); }
    void DoBaixarSB(const QString &arquivo) override { Rec("DoBaixarSB", arquivo); }
    QString DoObterVersaoSB() override { return Reply("DoObterVersaoSB", texto); }
    std::shared_ptr<IMeiosPgto> DoObterMeiosPgto() override
    {
        Rec("DoObterMeiosPgto");
        return std::make_shared<TMeiosPgto>();
    }
    // The out parameters always get the fixed range 000001 to 000009.
    void DoObterFaixaCOO(QString &inicial, QString &final) override
    {
        Rec("DoObterFaixaCOO");
        inicial = QStringLiteral("000001");
        final = QStringLiteral("000009");
    }
    TDoubleArray DoObterAliquotas() override
    {
        // Always two rates, 18 and 7, in that order.
        Rec("DoObterAliquotas");
        return {18.0, 7.0};
    }
    quint8 DoObterTipoDocumento() override { return Reply("DoObterTipoDocumento", tipoDocumento); }
    bool DoDocumentoCancelavel() override { return Reply("DoDocumentoCancelavel", booleano); }
    void DoAbrirGaveta() override { Rec("DoAbrirGaveta"); }
    bool DoVerificarGaveta() override { return Reply("DoVerificarGaveta", booleano); }
    bool DoSuportaGuilhotina() override { return Reply("DoSuportaGuilhotina", temGuilhotina); }
    void DoAcionarGuilhotina() override { Rec("DoAcionarGuilhotina"); }
    void DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas) override
    {
        // Each payment form becomes its description plus '*' when Vinculado is set and '-'
        // otherwise, joined with '|'. For example, Dinheiro (not linked) and Cartao (linked) give
        // "Dinheiro-|Cartao*", recorded as one argument.
        QStringList nomes;
        for (const TFormasPgtoEcf &forma : formas)
            nomes << forma.Descricao + (forma.Vinculado ? u'*' : u'-');
        Rec("DoProgramarFormasPgto", nomes.join(u'|'));
    }
    void DoProgramarLinhasEntreCupons(qint32 linhas) override
    {
        Rec("DoProgramarLinhasEntreCupons", linhas);
    }
    void DoAberturaDoDia(Currency v, const QString &forma) override
    {
        Rec("DoAberturaDoDia", v, forma);
    }
    void DoGerarEspelhoMFDData(QString &arquivo,
                               const QDate &inicio,
                               const QDate &fim,
                               const QString &usuario) override
    {
        // Records the file name the base passed in, then replaces it with arquivoRetornado. The
        // same holds for the three operations below.
        Rec("DoGerarEspelhoMFDData", arquivo, inicio, fim, usuario);
        arquivo = arquivoRetornado;
    }
    void DoGerarEspelhoMFDCOO(QString &arquivo,
                              const QString &inicio,
                              const QString &fim,
                              const QString &usuario) override
    {
        Rec("DoGerarEspelhoMFDCOO", arquivo, inicio, fim, usuario);
        arquivo = arquivoRetornado;
    }
    void DoGerarArquivoMFDData(QString &arquivo,
                               const QString &usuario,
                               quint8 opcao1,
                               quint8 opcao2,
                               const QDate &inicio,
                               const QDate &fim) override
    {
        Rec("DoGerarArquivoMFDData", arquivo, usuario, opcao1, opcao2, inicio, fim);
        arquivo = arquivoRetornado;
    }
    void DoGerarArquivoMFDCOO(QString &arquivo,
                              const QString &usuario,
                              quint8 opcao,
                              const QString &inicio,
                              const QString &fim) override
    {
        Rec("DoGerarArquivoMFDCOO", arquivo, usuario, opcao, inicio, fim);
        arquivo = arquivoRetornado;
    }
    void DoBaixarMF(const QString &arquivo) override { Rec("DoBaixarMF", arquivo); }
    void DoGerarIdentificacaoPAFECF(const QStringList &textos) override
    {
        // The texts are joined with '|' so they stay one argument in the comma-separated record.
        Rec("DoGerarIdentificacaoPAFECF", textos.join(u'|'));
    }
    void DoObterArquivoRetorno(quint8 tipo, QString &arquivo) override
    {
        // Records the name passed in. For types up to 2 it returns "retorno.txt"; for any other
        // type the name is left as given.
        Rec("DoObterArquivoRetorno", tipo, arquivo);
        if (tipo <= 2)
            arquivo = QStringLiteral("retorno.txt");
    }
    void DoConfigurarPorta(const QString &porta, const QString &velocidade) override
    {
        Rec("DoConfigurarPorta", porta, velocidade);
    }
    void IniciarModoTEF() override
    {
        // Records the call before the base runs. If failOn names this operation, Rec throws and
        // the base is never called; the same holds for FinalizarModoTEF.
        Rec("IniciarModoTEF");
        TCustomECF::IniciarModoTEF();
    }
    void FinalizarModoTEF() override
    {
        Rec("FinalizarModoTEF");
        TCustomECF::FinalizarModoTEF();
    }

private:
    template<class T>
    T Reply(const char *operacao, const T &resposta)
    {
        // The shared path of the getters: record the call, which may throw, then return the reply.
        Rec(operacao);
        return resposta;
    }
};

// Another brand, for the registry.
class OtherFakeEcf : public FakeEcf
{
public:
    // Everything except the brand statics comes from FakeEcf, including the recording and the log
    // capture.
    explicit OtherFakeEcf(CreationToken token)
        : FakeEcf(token)
    {}
    // These statics hide FakeEcf's, giving the registry a second brand with id 4.
    static qint32 MarcaId() { return 4; }
    static QString NomeMarca() { return QStringLiteral("Outra"); }
    static QString NomeFabricante() { return QStringLiteral("Outro Fabricante"); }
};

// A consumer with only the name set by the test.
struct Consumidor : IDadosConsumidor
{
    explicit Consumidor(QString nome)
        : nome(std::move(nome))
    {}
    QString GetNome() const override { return nome; }
    // CPF and address are fixed, so only the name differs between test consumers.
    QString GetCpf() const override { return QStringLiteral("12345678909"); }
    QString GetEndereco() const override { return QStringLiteral("Rua A, 1"); }
    QString nome;
};

} // namespace ecftest
