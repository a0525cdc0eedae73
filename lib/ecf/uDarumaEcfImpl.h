/*
 * Declares the Daruma driver as a TCustomECF subclass whose protected Do* methods override the
 * base class's virtual hooks, one per fiscal operation or reading. Vendor functions are reached
 * through A(), a const reference to the vendor function table. A failure comes back from each
 * vendor function as an integer code: Executar takes an action label plus a callable that returns
 * that code, TratarRetorno and ValidarRetorno judge the code, and PerguntarRepeticao puts the
 * retry question to the operator. The other private helpers serve readings, report files and item
 * sales. m_vinculado is the only data member declared here.
 */
#pragma once

// The Daruma fiscal-printer driver, over the vendor's library
// (platform/vendor/DarumaApi.h). Most readings go through the library's one
// information entry point with numeric indices, the library interprets its
// own error and warning codes, settings go into the library's key store and
// report files are moved out of the library's report folder.

#include "lib/ecf/uCustomEcf.h"

#include <functional>

namespace platform::vendor {
// This is only a forward declaration, so including this header does not pull in the vendor header;
// A() returns a reference, which needs no complete type.
struct DarumaApi;
}

class TDarumaEcf : public TCustomECF
{
public:
    // Explicit, so a CreationToken can never turn into a driver by implicit conversion.
    explicit TDarumaEcf(CreationToken token);
    ~TDarumaEcf() override;

    // These are static, so the brand id and names can be read without constructing a driver.
    static qint32 MarcaId() { return 13; }
    static QString NomeMarca() { return QStringLiteral("Daruma"); }
    static QString NomeFabricante() { return QStringLiteral("Daruma"); }

protected:
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // True when the operator asked to repeat the vendor call.
    bool TratarRetorno(const QString &acao, qint32 codigo);
    // It takes only the code, with no action label, so unlike TratarRetorno it has nothing to name
    // in a retry question.
    void ValidarRetorno(qint32 codigo);

    void DoAbrirPorta(const QString &porta) override;
    void DoFecharPorta() override;
    QString DoAbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor) override;
    void DoVenderItem(const QString &codigo,
                      const QString &descricao,
                      quint8 tipoTributo,
                      qint32 aliquota,
                      double quantidade,
                      const QString &unidade,
                      Currency precoUnitario,
                      quint8 tipoDesconto,
                      Currency desconto,
                      bool precoTresCasas) override;
    // This matches DoVenderItem except that the rate arrives as text instead of an integer. Both
    // hooks carry unidade, which the private VenderItemComTributo also receives.
    void DoVenderItemAliquotaTexto(const QString &codigo,
                                   const QString &descricao,
                                   quint8 tipoTributo,
                                   const QString &aliquota,
                                   double quantidade,
                                   const QString &unidade,
                                   Currency precoUnitario,
                                   quint8 tipoDesconto,
                                   Currency desconto,
                                   bool precoTresCasas) override;
    void DoCancelarItem(qint32 numero) override;
    void DoCancelarCupom() override;
    void DoEstornarVinculadoPosterior(const QString &texto1,
                                      const QString &texto2,
                                      const QString &texto3,
                                      const QString &texto4,
                                      const QString &texto5,
                                      const QString &texto6,
                                      const QString &texto7) override;
    void DoAcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor) override;
    void DoEfetuarPagamento(const QString &formaPgto,
                            Currency valor,
                            const QString &descricaoAdicional) override;
    void DoTotalizarCupom(quint8 tipo, Currency valor) override;
    void DoFecharCupom(const QString &mensagem) override;
    void DoEstornarFormaPgto(const QString &formaOrigem,
                             const QString &formaDestino,
                             Currency valor) override;
    void DoLeituraX(bool viaSerial) override;
    void DoReducaoZ() override;
    void DoReducaoZAjustandoRelogio(const QDateTime &dataHora) override;
    void DoLeituraMFData(bool completa,
                         bool viaSerial,
                         const QDate &dataInicial,
                         const QDate &dataFinal) override;
    void DoLeituraMFReducao(const QString &reducaoInicial,
                            const QString &reducaoFinal,
                            bool completa,
                            bool viaSerial) override;
    void DoSangria(Currency valor, const QString &observacao) override;
    void DoSuprimento(const QString &formaPgto, Currency valor) override;
    void DoAbrirRelatorioGerencial(qint32 indice) override;
    void DoImprimirRelatorioGerencial(const QString &bloco) override;
    void DoFecharRelatorioGerencial() override;
    void DoAbrirComprovanteVinculado(const QString &formaPgto,
                                     qint32 numeroParcelas,
                                     double valor,
                                     const QString &coo) override;
    void DoImprimirComprovanteVinculado(const QString &texto) override;
    void DoFecharComprovanteVinculado() override;
    void DoSegundaViaComprovanteVinculado() override;
    void
    DoAbrirRecebimento(const QString &cpf, const QString &nome, const QString &endereco) override;
    void DoEfetuarRecebimento(qint32 indice, Currency valor) override;
    void DoIniciarFechamentoRecebimento(quint8 tipo, Currency valor) override;
    void DoEfetuarPagamentoRecebimento(const QString &formaPgto,
                                       Currency valor,
                                       const QString &complemento,
                                       const QString &mensagem) override;
    void DoFecharRecebimento(const QString &mensagem) override;
    void DoCancelarRecebimento(const QString &cpf,
                               const QString &nome,
                               const QString &endereco) override;
    QDateTime DoObterDataSBUsuario() override;
    QDateTime DoObterDataSB() override;
    QString DoObterMFAdicional() override;
    QString DoObterMarca() override;
    QString DoObterModelo() override;
    QString DoObterTipo() override;
    QString DoObterNumeroCOO() override;
    QString DoObterNumeroSerieECF() override;
    QString DoObterNumeroSerieMFD() override;
    QString DoObterNumeroECF() override;
    QString DoObterNumeroLoja() override;
    QString DoObterVersaoFirmware() override;
    QString DoObterNumeroUsuario() override;
    QString DoObterCodigoNacional() override;
    QVariant DoObterCCF() override;
    QVariant DoObterCDC() override;
    QVariant DoObterCRG() override;
    QVariant DoObterCNF() override;
    QString DoObterCRZ() override;
    QString DoObterCRO() override;
    Currency DoObterGT() override;
    bool DoVerificarRZPendente() override;
    QDateTime DoObterDataHora() override;
    QDate DoObterDataMovimento() override;
    bool DoVerificarLigada() override;
    TEcfStatus DoObterStatus() override;
    TEcfStatus DoObterFlagsFiscais() override;
    std::shared_ptr<IDadosUltimaRZ> DoObterDadosUltimaRZ() override;
    QDateTime DoObterDataHoraUltimaRZ() override;
    Currency DoObterVendaBruta() override;
    Currency DoObterTotalSangrias() override;
    Currency DoObterTotalSuprimentos() override;
    Currency DoObterSubtotal() override;
    void DoBaixarSB(const QString &arquivo) override;
    QString DoObterVersaoSB() override;
    std::shared_ptr<IMeiosPgto> DoObterMeiosPgto() override;
    void DoObterFaixaCOO(QString &cooInicial, QString &cooFinal) override;
    TDoubleArray DoObterAliquotas() override;
    quint8 DoObterTipoDocumento() override;
    bool DoDocumentoCancelavel() override;
    void DoAbrirGaveta() override;
    bool DoVerificarGaveta() override;
    bool DoSuportaGuilhotina() override;
    void DoAcionarGuilhotina() override;
    void DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas) override;
    void DoProgramarLinhasEntreCupons(qint32 linhas) override;
    void DoAberturaDoDia(Currency valor, const QString &formaPgto) override;
    // IniciarModoTEF and FinalizarModoTEF override base members that lack the Do prefix the other
    // hooks use.
    void IniciarModoTEF() override;
    void FinalizarModoTEF() override;
    // The report-generating overrides take arquivo by non-const reference, so they can hand the
    // final path back to the caller; MoverArquivoRelatorio returns a new path for that purpose.
    void DoGerarEspelhoMFDData(QString &arquivo,
                               const QDate &dataInicial,
                               const QDate &dataFinal,
                               const QString &usuario) override;
    void DoGerarEspelhoMFDCOO(QString &arquivo,
                              const QString &cooInicial,
                              const QString &cooFinal,
                              const QString &usuario) override;
    void DoGerarArquivoMFDData(QString &arquivo,
                               const QString &usuario,
                               quint8 opcao1,
                               quint8 opcao2,
                               const QDate &dataInicial,
                               const QDate &dataFinal) override;
    void DoGerarArquivoMFDCOO(QString &arquivo,
                              const QString &usuario,
                              quint8 opcao,
                              const QString &cooInicial,
                              const QString &cooFinal) override;
    void DoBaixarMF(const QString &arquivo) override;
    void DoGerarIdentificacaoPAFECF(const QStringList &textos) override;
    // arquivo is an out parameter here as well, filled with the path of the return file chosen by
    // tipo.
    void DoObterArquivoRetorno(quint8 tipo, QString &arquivo) override;
    void DoConfigurarPorta(const QString &porta, const QString &velocidade) override;

private:
    // Returns a const reference, so callers can only call through the vendor table and never own,
    // copy into or replace it.
    const platform::vendor::DarumaApi &A() const;
    void CarregarBiblioteca();
    void LiberarBiblioteca();

    // Takes the vendor call as std::function<int()>. A caller therefore wraps each call in a
    // lambda that captures its buffers and returns the raw code.
    void Executar(const QString &acao, const std::function<int()> &chamada);
    // Asks to repeat after a failure described by `texto`; Yes gives true, No
    // ends the operation silently. Without ConfirmarNovaTentativa it raises.
    bool PerguntarRepeticao(const QString &acao, const QString &texto, qint32 codigo);
    // One reading of the information entry point into `buffer`, with retry.
    QString LerInformacao(const QString &indice, QByteArray buffer, const QString &acao);
    QString PastaRelatorios();
    // Moves a report file out of the library's report folder into the
    // executable's folder; returns the new path.
    QString MoverArquivoRelatorio(const QString &origem, const QString &destino);
    // Unlike the public sale hooks, it takes the tax code as one ready-made text and has no
    // precoTresCasas parameter. Both public overloads arrive with a rate that has to become such a
    // text first.
    void VenderItemComTributo(const QString &codigo,
                              const QString &descricao,
                              const QString &tributo,
                              double quantidade,
                              const QString &unidade,
                              Currency precoUnitario,
                              quint8 tipoDesconto,
                              Currency desconto);

    // The in-class initialiser gives every driver instance this flag as false before any
    // constructor body runs.
    bool m_vinculado = false;
};
