#pragma once

// What the Bematech and Elgin drivers share. The Elgin library follows the
// Bematech one call for call under its own names, so both drivers run the
// same operations, each over its own function table (Api), and override
// where their printers differ: how the status bytes are read, the library's
// own error codes and texts, and a number of readings and files.
//
// Every printer command is one vendor call followed by a check of its result
// code and of the printer's status bytes. With ConfirmarNovaTentativa the
// operator is asked whether to repeat a failed command; otherwise, and when
// the answer is No, the command ends with an error (or a silent abort).

#include "lib/ecf/uCustomEcf.h"

#include <functional>
#include <span>

template<class Api>
class TEcfBematechBase : public TCustomECF
{
public:
    explicit TEcfBematechBase(CreationToken token)
        : TCustomECF(token)
    {}

protected:
    virtual const Api &A() const = 0;

    // --- checks ------------------------------------------------------------
    // True when the operator asked to repeat the vendor call.
    bool TratarRetorno(const QString &acao, qint32 codigo);
    // The same checks without the retry question.
    void ValidarRetorno(qint32 codigo);
    // Raises for the library's own error codes: those both libraries share,
    // then the vendor's own (MensagensRetorno).
    void AnalisarRetorno(qint32 codigo);
    struct TMensagemRetorno
    {
        qint32 Codigo;
        const char16_t *Mensagem;
    };
    virtual std::span<const TMensagemRetorno> MensagensRetorno() const = 0;
    // Reads the status bytes and raises for a refused command or error bits.
    void LerStatusImpressora();
    // Sets FACK, FST1, FST2 and FST3 from the printer.
    virtual void LerBytesStatus() = 0;
    void AnalisarST1(qint32 valor);
    virtual void AnalisarST2(qint32 valor);
    void AnalisarST3(qint32 valor);
    // A check of the library's own before the result code; Elgin's reports
    // the library's error text.
    virtual void VerificarErroBiblioteca() {}
    // Makes the call, checks it and makes it again while the operator asks to.
    void Executar(const QString &acao, const std::function<int()> &chamada);
    // The call checked once: a Yes to the retry question does not repeat it.
    void ExecutarUmaVez(const QString &acao, const std::function<int()> &chamada);

    // --- where the vendors differ -------------------------------------------
    // "O arquivo de inicialização ... não foi encontrado"
    virtual QString MensagemIniNaoEncontrado() const = 0;
    // AbrirPorta's debug lines around enabling the extended status.
    virtual bool RegistrarRetornoEstendido() const = 0;
    virtual QString DescricaoItem(const QString &descricao) const = 0;
    // The closing message as the printer takes it (markup converted or removed).
    virtual QString MensagemFechamento(const QString &mensagem) const = 0;
    virtual QString TextoRelatorio(const QString &texto) const = 0;
    // The linked-voucher text printed in TEF mode.
    virtual int ImprimirVinculadoTEF(const QByteArray &texto) = 0;
    // DadosUltimaReducaoMFD's amount field: strict, or lenient where the
    // vendor's reply may hold no number.
    virtual Currency ValorCampoRZ(const QStringList &campos, int indice) const;
    // The three texts of MarcaModeloTipoImpressoraMFD.
    QString LerMarcaModeloTipo(int qual, bool aparar);
    // A fiscal-memory reading between two dates or reductions, complete
    // ("c") or simplified ("s").
    using LeituraMF = int (*)(const char *, const char *, const char *);
    void LerMemoriaFiscal(const QString &acao,
                          LeituraMF Api::*funcao,
                          const QString &inicio,
                          const QString &fim,
                          bool completa);
    // A reading into a buffer of `tamanho` blanks, trimmed.
    using LeituraTexto = int (*)(char *);
    QString LerAparado(const QString &acao, LeituraTexto Api::*funcao, int tamanho);

    // --- operations ------------------------------------------------------------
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
    QString DoObterMarca() override;
    QString DoObterTipo() override;
    QString DoObterNumeroCOO() override;
    QString DoObterNumeroECF() override;
    QString DoObterNumeroLoja() override;
    QString DoObterNumeroUsuario() override;
    QVariant DoObterCCF() override;
    QVariant DoObterCDC() override;
    QVariant DoObterCRG() override;
    QVariant DoObterCNF() override;
    QString DoObterCRZ() override;
    QString DoObterCRO() override;
    Currency DoObterGT() override;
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
    QString DoObterVersaoSB() override;
    std::shared_ptr<IMeiosPgto> DoObterMeiosPgto() override;
    void DoObterFaixaCOO(QString &cooInicial, QString &cooFinal) override;
    quint8 DoObterTipoDocumento() override;
    bool DoDocumentoCancelavel() override;
    void DoAbrirGaveta() override;
    bool DoVerificarGaveta() override;
    bool DoSuportaGuilhotina() override;
    void DoAcionarGuilhotina() override;
    void DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas) override;
    void DoProgramarLinhasEntreCupons(qint32 linhas) override;
    void DoAberturaDoDia(Currency valor, const QString &formaPgto) override;
    void DoBaixarMF(const QString &arquivo) override;

    // The acknowledge byte (6 acknowledged, 21 refused), status bytes 1 and 2
    // and the extended status code of the last status read.
    qint32 FACK = 0;
    qint32 FST1 = 0;
    qint32 FST2 = 0;
    qint32 FST3 = 0;
    // Extended status reporting is on; set by AbrirPorta.
    bool FRetornoEstendido = false;

private:
    void VenderItemComTributo(const QString &codigo,
                              const QString &descricao,
                              const QString &tributo,
                              double quantidade,
                              Currency precoUnitario,
                              quint8 tipoDesconto,
                              Currency desconto,
                              bool precoTresCasas);
    Currency LerTotalizadorParcial(int item);
};
