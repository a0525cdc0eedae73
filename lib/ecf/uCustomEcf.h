/*
 * Declares the interface callers use to drive a fiscal printer, IECF, and the abstract base
 * TCustomECF that implements it. TCustomECF also declares the registration record,
 * TEcfDriverClass, that each driver class yields. A call enters TCustomECF's public override,
 * which keeps a few private flags and receipt counters and hands the device work to a pure Do...
 * operation of the concrete driver. Printer objects can only be made through
 * TCustomECF::Create<Driver>, which the private CreationToken enforces. Create stores the driver's
 * class record, runs AfterConstruction and installs a deleter that runs BeforeDestruction before
 * delete. EcfDriverClass<Driver> keeps one static record per driver type, and its Criar builds the
 * object through the same Create path, returning it as the base.
 */
#pragma once

// Base of every fiscal printer (ECF) driver. Callers use IECF; each operation
// logs a debug line, shows the wait cursor where the printer may take long,
// calls one protected driver operation and keeps a small receipt state. A
// driver derives from TCustomECF, implements the Do... operations over its
// vendor library and is made through TCustomECF::Create.

#include "lib/core/Formatting.h"
#include "lib/ecf/uEcfRecords.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class IConfiguration;
class ILogger;
// Forward-declared so that TEcfDriverClass, defined before the class itself, can name
// shared_ptr<TCustomECF> as the return type of Criar.
class TCustomECF;

// The consumer named on a receipt; supplied by the caller of AbrirCupom.
class IDadosConsumidor
{
public:
    // Virtual so that a consumer deleted through this interface runs its concrete destructor.
    virtual ~IDadosConsumidor() = default;
    virtual QString GetNome() const = 0;
    virtual QString GetCpf() const = 0;
    virtual QString GetEndereco() const = 0;
};

// Stored for the owner of a printer object and handed back unchanged.
using TEcfEvento = std::function<void()>;

// What the framework keeps of a driver class: its brand and a way to make a
// printer object of it.
struct TEcfDriverClass
{
    // Plain function pointers rather than std::function, so the record can be a constant built
    // from static member functions; all four default to nullptr, so a record not filled by
    // EcfDriverClass names no driver.
    qint32 (*MarcaId)() = nullptr;
    QString (*NomeMarca)() = nullptr;
    QString (*NomeFabricante)() = nullptr;
    // Filled with CriarComoBase<Driver>, which goes through Create<Driver>, so an object made from
    // the record gets the same AfterConstruction call and BeforeDestruction deleter as one made
    // directly.
    std::shared_ptr<TCustomECF> (*Criar)() = nullptr;
};

// Kinds of document that may be open in the printer (ObterTipoDocumento).
enum TEcfTipoDocumento : quint8 {
    // The underlying type is quint8, the same type ObterTipoDocumento returns, so its result
    // compares directly with these constants; tdNenhum (0) means no document is open.
    tdNenhum = 0,
    tdCupomFiscal = 1,
    tdRecebimento = 2,
    tdComprovanteVinculado = 3,
    tdRelatorioGerencial = 4,
};

// Every operation here is pure virtual; TCustomECF overrides them, so a driver implements the
// protected Do... operations of TCustomECF rather than this interface.
class IECF
{
public:
    // Virtual so that a printer held or deleted as IECF runs the driver's destructor.
    virtual ~IECF() = default;

    virtual bool GetExibirAvisos() const = 0;
    virtual qint32 GetQtdeItens() const = 0;
    virtual void SetExibirAvisos(bool valor) = 0;
    virtual void SetProgramacaoInterativa(bool valor) = 0;
    virtual bool GetConsumidorIdentificado() const = 0;
    virtual bool GetProgramacaoInterativa() const = 0;
    // These three are const and have no Do... counterpart in TCustomECF, so they do not go through
    // a driver operation; ObterMarca below, by contrast, is non-const and maps to DoObterMarca.
    virtual qint32 GetMarcaId() const = 0;
    virtual QString GetNomeMarca() const = 0;
    virtual QString GetNomeFabricante() const = 0;
    virtual void AbrirPorta(const QString &porta) = 0;
    virtual void FecharPorta() = 0;
    // Returns the number (COO) of the receipt opened.
    virtual QString AbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor) = 0;
    // Takes the tax rate as a qint32; VenderItemAliquotaTexto is the same call with the rate as
    // text, and each of the two has its own driver operation.
    virtual void VenderItem(const QString &codigo,
                            const QString &descricao,
                            quint8 tipoTributo,
                            qint32 aliquota,
                            double quantidade,
                            const QString &unidade,
                            Currency precoUnitario,
                            quint8 tipoDesconto,
                            Currency desconto,
                            bool precoTresCasas)
        = 0;
    virtual void VenderItemAliquotaTexto(const QString &codigo,
                                         const QString &descricao,
                                         quint8 tipoTributo,
                                         const QString &aliquota,
                                         double quantidade,
                                         const QString &unidade,
                                         Currency precoUnitario,
                                         quint8 tipoDesconto,
                                         Currency desconto,
                                         bool precoTresCasas)
        = 0;
    // numero names an item of the open receipt; TCustomECF declares no DoCancelarUltimoItem, so
    // CancelarUltimoItem is carried out by the base with the other driver operations and its own
    // item counters.
    virtual void CancelarItem(qint32 numero) = 0;
    virtual void CancelarUltimoItem() = 0;
    virtual void CancelarCupom() = 0;
    virtual void EstornarVinculadoPosterior(const QString &texto1,
                                            const QString &texto2,
                                            const QString &texto3,
                                            const QString &texto4,
                                            const QString &texto5,
                                            const QString &texto6,
                                            const QString &texto7)
        = 0;
    virtual void AcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor) = 0;
    virtual void
    EfetuarPagamento(const QString &formaPgto, Currency valor, const QString &descricaoAdicional)
        = 0;
    virtual void TotalizarCupom(quint8 tipo, Currency valor) = 0;
    virtual void FecharCupom(const QString &mensagem) = 0;
    virtual void
    EstornarFormaPgto(const QString &formaOrigem, const QString &formaDestino, Currency valor)
        = 0;
    virtual void LeituraX(bool viaSerial) = 0;
    virtual void ReducaoZ() = 0;
    virtual void ReducaoZAjustandoRelogio(const QDateTime &dataHora) = 0;
    // LeituraMFData takes its range as dates, LeituraMFReducao as reduction numbers in strings;
    // both carry the completa and viaSerial flags.
    virtual void
    LeituraMFData(bool completa, bool viaSerial, const QDate &dataInicial, const QDate &dataFinal)
        = 0;
    virtual void LeituraMFReducao(const QString &reducaoInicial,
                                  const QString &reducaoFinal,
                                  bool completa,
                                  bool viaSerial)
        = 0;
    virtual void Sangria(Currency valor, const QString &observacao) = 0;
    virtual void Suprimento(const QString &formaPgto, Currency valor) = 0;
    virtual void AbrirRelatorioGerencial(qint32 indice) = 0;
    virtual void ImprimirRelatorioGerencial(const QString &texto) = 0;
    virtual void FecharRelatorioGerencial() = 0;
    virtual void AbrirComprovanteVinculado(const QString &formaPgto,
                                           qint32 numeroParcelas,
                                           double valor,
                                           const QString &coo)
        = 0;
    virtual void ImprimirComprovanteVinculado(const QString &texto) = 0;
    virtual void FecharComprovanteVinculado() = 0;
    virtual void SegundaViaComprovanteVinculado() = 0;
    virtual void
    Reservado(const QString &texto1, const QString &texto2, qint32 valor1, qint32 valor2)
        = 0;
    // Unlike AbrirCupom, which takes an IDadosConsumidor, a receipt of payment takes the consumer
    // as three plain strings; CancelarRecebimento takes the same three.
    virtual void AbrirRecebimento(const QString &cpf, const QString &nome, const QString &endereco)
        = 0;
    virtual void EfetuarRecebimento(qint32 indice, Currency valor) = 0;
    virtual void IniciarFechamentoRecebimento(quint8 tipo, Currency valor) = 0;
    virtual void EfetuarPagamentoRecebimento(const QString &formaPgto,
                                             Currency valor,
                                             const QString &complemento,
                                             const QString &mensagem)
        = 0;
    virtual void FecharRecebimento(const QString &mensagem) = 0;
    virtual void
    CancelarRecebimento(const QString &cpf, const QString &nome, const QString &endereco)
        = 0;
    // The Obter... reads are non-const because each has a driver read behind it (DoObter...) that
    // may talk to the printer, while the Get... accessors above are const.
    virtual QDateTime ObterDataSBUsuario() = 0;
    virtual QDateTime ObterDataSB() = 0;
    virtual QString ObterMFAdicional() = 0;
    virtual QString ObterMarca() = 0;
    virtual QString ObterModelo() = 0;
    virtual QString ObterTipo() = 0;
    virtual QString ObterNumeroCOO() = 0;
    virtual QString ObterNumeroSerieECF() = 0;
    virtual QString ObterNumeroSerieMFD() = 0;
    virtual QString ObterNumeroECF() = 0;
    virtual QString ObterNumeroLoja() = 0;
    virtual QString ObterVersaoFirmware() = 0;
    virtual QString ObterNumeroUsuario() = 0;
    virtual QString ObterCodigoNacional() = 0;
    // Counters come in two shapes: CCF, CDC, CRG and CNF as QVariant, CRZ and CRO as QString, so
    // callers convert each accordingly.
    virtual QVariant ObterCCF() = 0;
    virtual QVariant ObterCDC() = 0;
    virtual QVariant ObterCRG() = 0;
    virtual QVariant ObterCNF() = 0;
    virtual QString ObterCRZ() = 0;
    virtual QString ObterCRO() = 0;
    virtual Currency ObterGT() = 0;
    virtual bool VerificarRZPendente() = 0;
    virtual QDateTime ObterDataHora() = 0;
    virtual QDate ObterDataMovimento() = 0;
    virtual bool VerificarLigada() = 0;
    virtual TEcfStatus ObterStatus() = 0;
    virtual TEcfStatus ObterFlagsFiscais() = 0;
    virtual std::shared_ptr<IDadosUltimaRZ> ObterDadosUltimaRZ() = 0;
    virtual QDateTime ObterDataHoraUltimaRZ() = 0;
    virtual Currency ObterVendaBruta() = 0;
    virtual Currency ObterTotalSangrias() = 0;
    virtual Currency ObterTotalSuprimentos() = 0;
    virtual Currency ObterSubtotal() = 0;
    virtual void BaixarSB(const QString &arquivo) = 0;
    virtual QString ObterVersaoSB() = 0;
    virtual std::shared_ptr<IMeiosPgto> ObterMeiosPgto() = 0;
    // Both ends of the range come back through the two references.
    virtual void ObterFaixaCOO(QString &cooInicial, QString &cooFinal) = 0;
    virtual TDoubleArray ObterAliquotas() = 0;
    // Compare the result with the TEcfTipoDocumento constants; the type is quint8, not the enum.
    virtual quint8 ObterTipoDocumento() = 0;
    virtual bool DocumentoCancelavel() = 0;
    virtual void AbrirGaveta() = 0;
    virtual bool VerificarGaveta() = 0;
    virtual bool SuportaGuilhotina() = 0;
    virtual void AcionarGuilhotina() = 0;
    virtual void ProgramarFormasPgto(const TFormasPgtoEcfArray &formas) = 0;
    virtual void ProgramarLinhasEntreCupons(qint32 linhas) = 0;
    virtual void AberturaDoDia(Currency valor, const QString &formaPgto) = 0;
    // TCustomECF declares no DoEntrarModoTEF or DoSairModoTEF; the TEF-mode hooks a driver can
    // override are IniciarModoTEF and FinalizarModoTEF.
    virtual void EntrarModoTEF() = 0;
    virtual void SairModoTEF() = 0;
    // arquivo is a non-const reference, so the operation may hand back a different path than it
    // was given; read it again after the call. The same holds for the three MFD generators below.
    virtual void GerarEspelhoMFDData(QString &arquivo,
                                     const QDate &dataInicial,
                                     const QDate &dataFinal,
                                     const QString &usuario)
        = 0;
    virtual void GerarEspelhoMFDCOO(QString &arquivo,
                                    const QString &cooInicial,
                                    const QString &cooFinal,
                                    const QString &usuario)
        = 0;
    virtual void GerarArquivoMFDData(QString &arquivo,
                                     const QString &usuario,
                                     quint8 opcao1,
                                     quint8 opcao2,
                                     const QDate &dataInicial,
                                     const QDate &dataFinal)
        = 0;
    virtual void GerarArquivoMFDCOO(QString &arquivo,
                                    const QString &usuario,
                                    quint8 opcao,
                                    const QString &cooInicial,
                                    const QString &cooFinal)
        = 0;
    virtual void BaixarMF(const QString &arquivo) = 0;
    // arquivo comes in as the caller has it; a driver may leave it unchanged.
    virtual void ObterArquivoRetorno(quint8 tipo, QString &arquivo) = 0;
    virtual bool GetInterativo() const = 0;
    // Returns a copy of the stored callable, which stays empty until SetEvento gives it one.
    virtual TEcfEvento GetEvento() const = 0;
    virtual void SetInterativo(bool valor) = 0;
    virtual void SetEvento(const TEcfEvento &valor) = 0;
    // TCustomECF declares no DoFecharDocumentoAnterior, so this operation is carried out by the
    // base with the other driver operations.
    virtual void FecharDocumentoAnterior() = 0;
    virtual bool GetEmModoTEF() const = 0;
    virtual void ConfigurarPorta(const QString &porta, const QString &velocidade) = 0;
};

// Its receipt state lives in private fields, so a driver sees it only through the public getters.
// It is abstract through the pure Do... operations, so Create can instantiate only a driver that
// implements each of them.
class TCustomECF : public IECF
{
protected:
    // Only TCustomECF::Create can make one, so that every printer object gets
    // its after-construction and before-destruction steps.
    class CreationToken
    {
        // Only TCustomECF may call the private constructor. A driver, as a subclass, can name the
        // protected type in its constructor's parameter list but cannot make a new token, so
        // constructing a driver outside Create does not compile.
        friend class TCustomECF;
        CreationToken() = default;
    };

public:
    // explicit, so a token never converts to a printer object implicitly; the token carries no
    // data and only proves the call came through Create.
    explicit TCustomECF(CreationToken);
    ~TCustomECF() override;
    // Copying is deleted because each object is owned by the shared_ptr from Create, whose deleter
    // pairs one BeforeDestruction with one delete; a copy would fall outside that pairing.
    TCustomECF(const TCustomECF &) = delete;
    TCustomECF &operator=(const TCustomECF &) = delete;

    // Makes a printer object of a driver class: constructor, then
    // AfterConstruction; the last reference runs BeforeDestruction before the
    // destructor. A driver declares a public constructor taking a
    // CreationToken (and passes it on to TCustomECF), and the class-level
    // operations static qint32 MarcaId(), static QString NomeMarca() and
    // static QString NomeFabricante().
    template<class Driver>
    static std::shared_ptr<Driver> Create();

    // For drivers binding their vendor library: a missing entry point raises
    // "Impossivel carregar função <nome>".
    static void VerificarFuncao(const void *ponteiro, const QString &nome);

    // IECF
    bool GetExibirAvisos() const override { return m_exibirAvisos; }
    // The inline getters and setters in this class only read or write private fields and never
    // reach the printer; drivers cannot write these fields directly, as they are private to
    // TCustomECF.
    qint32 GetQtdeItens() const override { return m_qtdeItens; }
    void SetExibirAvisos(bool valor) override { m_exibirAvisos = valor; }
    void SetProgramacaoInterativa(bool valor) override { m_programacaoInterativa = valor; }
    bool GetConsumidorIdentificado() const override { return m_consumidorIdentificado; }
    bool GetProgramacaoInterativa() const override { return m_programacaoInterativa; }
    // Not inline; m_classe, set by Create, holds the driver class record with the brand functions.
    qint32 GetMarcaId() const override;
    QString GetNomeMarca() const override;
    QString GetNomeFabricante() const override;
    void AbrirPorta(const QString &porta) override;
    void FecharPorta() override;
    QString AbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor) override;
    void VenderItem(const QString &codigo,
                    const QString &descricao,
                    quint8 tipoTributo,
                    qint32 aliquota,
                    double quantidade,
                    const QString &unidade,
                    Currency precoUnitario,
                    quint8 tipoDesconto,
                    Currency desconto,
                    bool precoTresCasas) override;
    void VenderItemAliquotaTexto(const QString &codigo,
                                 const QString &descricao,
                                 quint8 tipoTributo,
                                 const QString &aliquota,
                                 double quantidade,
                                 const QString &unidade,
                                 Currency precoUnitario,
                                 quint8 tipoDesconto,
                                 Currency desconto,
                                 bool precoTresCasas) override;
    void CancelarItem(qint32 numero) override;
    void CancelarUltimoItem() override;
    void CancelarCupom() override;
    void EstornarVinculadoPosterior(const QString &texto1,
                                    const QString &texto2,
                                    const QString &texto3,
                                    const QString &texto4,
                                    const QString &texto5,
                                    const QString &texto6,
                                    const QString &texto7) override;
    void AcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor) override;
    void EfetuarPagamento(const QString &formaPgto,
                          Currency valor,
                          const QString &descricaoAdicional) override;
    void TotalizarCupom(quint8 tipo, Currency valor) override;
    void FecharCupom(const QString &mensagem) override;
    void EstornarFormaPgto(const QString &formaOrigem,
                           const QString &formaDestino,
                           Currency valor) override;
    void LeituraX(bool viaSerial) override;
    void ReducaoZ() override;
    void ReducaoZAjustandoRelogio(const QDateTime &dataHora) override;
    void LeituraMFData(bool completa,
                       bool viaSerial,
                       const QDate &dataInicial,
                       const QDate &dataFinal) override;
    void LeituraMFReducao(const QString &reducaoInicial,
                          const QString &reducaoFinal,
                          bool completa,
                          bool viaSerial) override;
    void Sangria(Currency valor, const QString &observacao) override;
    void Suprimento(const QString &formaPgto, Currency valor) override;
    void AbrirRelatorioGerencial(qint32 indice) override;
    void ImprimirRelatorioGerencial(const QString &texto) override;
    void FecharRelatorioGerencial() override;
    void AbrirComprovanteVinculado(const QString &formaPgto,
                                   qint32 numeroParcelas,
                                   double valor,
                                   const QString &coo) override;
    void ImprimirComprovanteVinculado(const QString &texto) override;
    void FecharComprovanteVinculado() override;
    void SegundaViaComprovanteVinculado() override;
    void
    Reservado(const QString &texto1, const QString &texto2, qint32 valor1, qint32 valor2) override;
    void
    AbrirRecebimento(const QString &cpf, const QString &nome, const QString &endereco) override;
    void EfetuarRecebimento(qint32 indice, Currency valor) override;
    void IniciarFechamentoRecebimento(quint8 tipo, Currency valor) override;
    void EfetuarPagamentoRecebimento(const QString &formaPgto,
                                     Currency valor,
                                     const QString &complemento,
                                     const QString &mensagem) override;
    void FecharRecebimento(const QString &mensagem) override;
    void
    CancelarRecebimento(const QString &cpf, const QString &nome, const QString &endereco) override;
    QDateTime ObterDataSBUsuario() override;
    QDateTime ObterDataSB() override;
    QString ObterMFAdicional() override;
    QString ObterMarca() override;
    QString ObterModelo() override;
    QString ObterTipo() override;
    QString ObterNumeroCOO() override;
    QString ObterNumeroSerieECF() override;
    QString ObterNumeroSerieMFD() override;
    QString ObterNumeroECF() override;
    QString ObterNumeroLoja() override;
    QString ObterVersaoFirmware() override;
    QString ObterNumeroUsuario() override;
    QString ObterCodigoNacional() override;
    QVariant ObterCCF() override;
    QVariant ObterCDC() override;
    QVariant ObterCRG() override;
    QVariant ObterCNF() override;
    QString ObterCRZ() override;
    QString ObterCRO() override;
    Currency ObterGT() override;
    bool VerificarRZPendente() override;
    QDateTime ObterDataHora() override;
    QDate ObterDataMovimento() override;
    bool VerificarLigada() override;
    TEcfStatus ObterStatus() override;
    TEcfStatus ObterFlagsFiscais() override;
    std::shared_ptr<IDadosUltimaRZ> ObterDadosUltimaRZ() override;
    QDateTime ObterDataHoraUltimaRZ() override;
    Currency ObterVendaBruta() override;
    Currency ObterTotalSangrias() override;
    Currency ObterTotalSuprimentos() override;
    Currency ObterSubtotal() override;
    void BaixarSB(const QString &arquivo) override;
    QString ObterVersaoSB() override;
    std::shared_ptr<IMeiosPgto> ObterMeiosPgto() override;
    void ObterFaixaCOO(QString &cooInicial, QString &cooFinal) override;
    TDoubleArray ObterAliquotas() override;
    quint8 ObterTipoDocumento() override;
    bool DocumentoCancelavel() override;
    void AbrirGaveta() override;
    bool VerificarGaveta() override;
    bool SuportaGuilhotina() override;
    void AcionarGuilhotina() override;
    void ProgramarFormasPgto(const TFormasPgtoEcfArray &formas) override;
    void ProgramarLinhasEntreCupons(qint32 linhas) override;
    void AberturaDoDia(Currency valor, const QString &formaPgto) override;
    void EntrarModoTEF() override;
    void SairModoTEF() override;
    void GerarEspelhoMFDData(QString &arquivo,
                             const QDate &dataInicial,
                             const QDate &dataFinal,
                             const QString &usuario) override;
    void GerarEspelhoMFDCOO(QString &arquivo,
                            const QString &cooInicial,
                            const QString &cooFinal,
                            const QString &usuario) override;
    void GerarArquivoMFDData(QString &arquivo,
                             const QString &usuario,
                             quint8 opcao1,
                             quint8 opcao2,
                             const QDate &dataInicial,
                             const QDate &dataFinal) override;
    void GerarArquivoMFDCOO(QString &arquivo,
                            const QString &usuario,
                            quint8 opcao,
                            const QString &cooInicial,
                            const QString &cooFinal) override;
    void BaixarMF(const QString &arquivo) override;
    void ObterArquivoRetorno(quint8 tipo, QString &arquivo) override;
    bool GetInterativo() const override { return m_interativo; }
    TEcfEvento GetEvento() const override { return m_evento; }
    void SetInterativo(bool valor) override { m_interativo = valor; }
    void SetEvento(const TEcfEvento &valor) override { m_evento = valor; }
    void FecharDocumentoAnterior() override;
    bool GetEmModoTEF() const override { return m_emModoTEF; }
    void ConfigurarPorta(const QString &porta, const QString &velocidade) override;

protected:
    // Runs first in a driver's own AfterConstruction (the logger must exist
    // before the driver binds its library).
    virtual void AfterConstruction();
    // Called from the shared_ptr deleter while the Driver is still whole, so a driver's override
    // runs; a call from ~TCustomECF would reach only the base version, since the derived part is
    // already gone by then.
    virtual void BeforeDestruction();

    // Returned by const reference, so a driver uses the logger without copying the shared_ptr;
    // ownership stays with the base.
    const std::shared_ptr<ILogger> &Logger() const { return m_logger; }
    // A driver's constructor may give the parent configuration of its logger.
    void SetConfiguracao(std::shared_ptr<IConfiguration> configuracao);
    const std::shared_ptr<IConfiguration> &Configuracao() const { return m_configuracao; }

    // The names the drivers use for two of the flags: ask whether to repeat a
    // failed command (Interativo) and check each payment-method programming
    // call the same way (ProgramacaoInterativa). Whether printer warnings are
    // shown is GetExibirAvisos().
    bool ConfirmarNovaTentativa() const { return m_interativo; }
    // Reads m_programacaoInterativa, the field SetProgramacaoInterativa writes.
    bool ConfirmarProgramacao() const { return m_programacaoInterativa; }

    // Driver operations, one per IECF operation that reaches the printer.
    virtual void DoAbrirPorta(const QString &porta) = 0;
    virtual void DoFecharPorta() = 0;
    virtual QString DoAbrirCupom(const std::shared_ptr<IDadosConsumidor> &consumidor) = 0;
    virtual void DoVenderItem(const QString &codigo,
                              const QString &descricao,
                              quint8 tipoTributo,
                              qint32 aliquota,
                              double quantidade,
                              const QString &unidade,
                              Currency precoUnitario,
                              quint8 tipoDesconto,
                              Currency desconto,
                              bool precoTresCasas)
        = 0;
    virtual void DoVenderItemAliquotaTexto(const QString &codigo,
                                           const QString &descricao,
                                           quint8 tipoTributo,
                                           const QString &aliquota,
                                           double quantidade,
                                           const QString &unidade,
                                           Currency precoUnitario,
                                           quint8 tipoDesconto,
                                           Currency desconto,
                                           bool precoTresCasas)
        = 0;
    virtual void DoCancelarItem(qint32 numero) = 0;
    virtual void DoCancelarCupom() = 0;
    virtual void DoEstornarVinculadoPosterior(const QString &texto1,
                                              const QString &texto2,
                                              const QString &texto3,
                                              const QString &texto4,
                                              const QString &texto5,
                                              const QString &texto6,
                                              const QString &texto7)
        = 0;
    virtual void DoAcrescimoDescontoItem(qint32 item, quint8 tipo, Currency valor) = 0;
    virtual void
    DoEfetuarPagamento(const QString &formaPgto, Currency valor, const QString &descricaoAdicional)
        = 0;
    virtual void DoTotalizarCupom(quint8 tipo, Currency valor) = 0;
    virtual void DoFecharCupom(const QString &mensagem) = 0;
    virtual void
    DoEstornarFormaPgto(const QString &formaOrigem, const QString &formaDestino, Currency valor)
        = 0;
    virtual void DoLeituraX(bool viaSerial) = 0;
    virtual void DoReducaoZ() = 0;
    virtual void DoReducaoZAjustandoRelogio(const QDateTime &dataHora) = 0;
    virtual void
    DoLeituraMFData(bool completa, bool viaSerial, const QDate &dataInicial, const QDate &dataFinal)
        = 0;
    virtual void DoLeituraMFReducao(const QString &reducaoInicial,
                                    const QString &reducaoFinal,
                                    bool completa,
                                    bool viaSerial)
        = 0;
    virtual void DoSangria(Currency valor, const QString &observacao) = 0;
    virtual void DoSuprimento(const QString &formaPgto, Currency valor) = 0;
    virtual void DoAbrirRelatorioGerencial(qint32 indice) = 0;
    // bloco: up to five lines, each ended by CR LF.
    virtual void DoImprimirRelatorioGerencial(const QString &bloco) = 0;
    virtual void DoFecharRelatorioGerencial() = 0;
    virtual void DoAbrirComprovanteVinculado(const QString &formaPgto,
                                             qint32 numeroParcelas,
                                             double valor,
                                             const QString &coo)
        = 0;
    virtual void DoImprimirComprovanteVinculado(const QString &texto) = 0;
    virtual void DoFecharComprovanteVinculado() = 0;
    virtual void DoSegundaViaComprovanteVinculado() = 0;
    // No driver implements it: the base raises the abstract-operation error.
    virtual void
    DoReservado(const QString &texto1, const QString &texto2, qint32 valor1, qint32 valor2);
    // The error of an operation a driver does not implement.
    [[noreturn]] static void ErroAbstrato();
    virtual void
    DoAbrirRecebimento(const QString &cpf, const QString &nome, const QString &endereco)
        = 0;
    virtual void DoEfetuarRecebimento(qint32 indice, Currency valor) = 0;
    virtual void DoIniciarFechamentoRecebimento(quint8 tipo, Currency valor) = 0;
    virtual void DoEfetuarPagamentoRecebimento(const QString &formaPgto,
                                               Currency valor,
                                               const QString &complemento,
                                               const QString &mensagem)
        = 0;
    virtual void DoFecharRecebimento(const QString &mensagem) = 0;
    virtual void
    DoCancelarRecebimento(const QString &cpf, const QString &nome, const QString &endereco)
        = 0;
    virtual QDateTime DoObterDataSBUsuario() = 0;
    virtual QDateTime DoObterDataSB() = 0;
    virtual QString DoObterMFAdicional() = 0;
    virtual QString DoObterMarca() = 0;
    virtual QString DoObterModelo() = 0;
    virtual QString DoObterTipo() = 0;
    virtual QString DoObterNumeroCOO() = 0;
    virtual QString DoObterNumeroSerieECF() = 0;
    virtual QString DoObterNumeroSerieMFD() = 0;
    virtual QString DoObterNumeroECF() = 0;
    virtual QString DoObterNumeroLoja() = 0;
    virtual QString DoObterVersaoFirmware() = 0;
    virtual QString DoObterNumeroUsuario() = 0;
    virtual QString DoObterCodigoNacional() = 0;
    virtual QVariant DoObterCCF() = 0;
    virtual QVariant DoObterCDC() = 0;
    virtual QVariant DoObterCRG() = 0;
    virtual QVariant DoObterCNF() = 0;
    virtual QString DoObterCRZ() = 0;
    virtual QString DoObterCRO() = 0;
    virtual Currency DoObterGT() = 0;
    virtual bool DoVerificarRZPendente() = 0;
    virtual QDateTime DoObterDataHora() = 0;
    virtual QDate DoObterDataMovimento() = 0;
    virtual bool DoVerificarLigada() = 0;
    virtual TEcfStatus DoObterStatus() = 0;
    virtual TEcfStatus DoObterFlagsFiscais() = 0;
    virtual std::shared_ptr<IDadosUltimaRZ> DoObterDadosUltimaRZ() = 0;
    virtual QDateTime DoObterDataHoraUltimaRZ() = 0;
    virtual Currency DoObterVendaBruta() = 0;
    virtual Currency DoObterTotalSangrias() = 0;
    virtual Currency DoObterTotalSuprimentos() = 0;
    virtual Currency DoObterSubtotal() = 0;
    virtual void DoBaixarSB(const QString &arquivo) = 0;
    virtual QString DoObterVersaoSB() = 0;
    virtual std::shared_ptr<IMeiosPgto> DoObterMeiosPgto() = 0;
    virtual void DoObterFaixaCOO(QString &cooInicial, QString &cooFinal) = 0;
    virtual TDoubleArray DoObterAliquotas() = 0;
    virtual quint8 DoObterTipoDocumento() = 0;
    virtual bool DoDocumentoCancelavel() = 0;
    virtual void DoAbrirGaveta() = 0;
    virtual bool DoVerificarGaveta() = 0;
    virtual bool DoSuportaGuilhotina() = 0;
    virtual void DoAcionarGuilhotina() = 0;
    virtual void DoProgramarFormasPgto(const TFormasPgtoEcfArray &formas) = 0;
    virtual void DoProgramarLinhasEntreCupons(qint32 linhas) = 0;
    virtual void DoAberturaDoDia(Currency valor, const QString &formaPgto) = 0;
    // A driver that overrides these calls the base's, which keeps EmModoTEF.
    virtual void IniciarModoTEF();
    // Counterpart of IniciarModoTEF; the same rule about calling the base's version applies.
    virtual void FinalizarModoTEF();
    virtual void DoGerarEspelhoMFDData(QString &arquivo,
                                       const QDate &dataInicial,
                                       const QDate &dataFinal,
                                       const QString &usuario)
        = 0;
    virtual void DoGerarEspelhoMFDCOO(QString &arquivo,
                                      const QString &cooInicial,
                                      const QString &cooFinal,
                                      const QString &usuario)
        = 0;
    virtual void DoGerarArquivoMFDData(QString &arquivo,
                                       const QString &usuario,
                                       quint8 opcao1,
                                       quint8 opcao2,
                                       const QDate &dataInicial,
                                       const QDate &dataFinal)
        = 0;
    virtual void DoGerarArquivoMFDCOO(QString &arquivo,
                                      const QString &usuario,
                                      quint8 opcao,
                                      const QString &cooInicial,
                                      const QString &cooFinal)
        = 0;
    virtual void DoBaixarMF(const QString &arquivo) = 0;
    // The identification file of the point-of-sale program; the drivers pass
    // the texts to their vendor library in the order given.
    virtual void DoGerarIdentificacaoPAFECF(const QStringList &textos) = 0;
    virtual void DoObterArquivoRetorno(quint8 tipo, QString &arquivo) = 0;
    virtual void DoConfigurarPorta(const QString &porta, const QString &velocidade) = 0;

    // A debug line to the printer's logger.
    void Debug(const QString &mensagem) const;
    void Debug(const QString &formato, const QVariantList &argumentos) const;

private:
    // Private, so drivers cannot reset receipt state; only the base's own operations do.
    void ReiniciarCupom();
    // Private, and takes the driver call as a std::function, so the same bookkeeping around a sale
    // can wrap either VenderItem variant's driver operation.
    void RegistrarVenda(const std::function<void()> &venda);
    // A logged read: the start line, the driver's value, the success line;
    // LerContador names the value in the success line ("%s").
    template<class T>
    T Ler(const QString &inicio, T (TCustomECF::*leitura)(), const QString &sucesso);
    // Both templates take T (TCustomECF::*)(), a pointer to a member with no arguments returning
    // T. Passing &TCustomECF::DoObterGT deduces T as Currency, and a call through that pointer on
    // this object dispatches virtually to the driver's override. A read with arguments or
    // out-parameters, such as DoObterFaixaCOO, has a different signature and cannot go through
    // them.
    template<class T>
    T LerContador(const QString &inicio, T (TCustomECF::*leitura)(), const QString &sucesso);
    // Destruction cannot report a failure to anyone: it is logged instead.
    void RunBeforeDestruction() noexcept;

    // Converts the shared_ptr<Driver> from Create into shared_ptr<TCustomECF>; the conversion
    // shares the same control block and custom deleter, so the BeforeDestruction step still runs.
    // Private, and reached only through the friend EcfDriverClass.
    template<class Driver>
    static std::shared_ptr<TCustomECF> CriarComoBase()
    {
        return Create<Driver>();
    }
    // Friend so that EcfDriverClass<Driver> can take the address of the private
    // CriarComoBase<Driver>.
    template<class Driver>
    friend const TEcfDriverClass &EcfDriverClass();

    std::shared_ptr<IConfiguration> m_configuracao;
    // The defaults describe a fresh printer object: no consumer identified, warnings shown, no
    // interactive retries, not in TEF mode and no items, until the setters or operations change
    // them.
    bool m_consumidorIdentificado = false;
    bool m_exibirAvisos = true;
    bool m_interativo = false;
    bool m_emModoTEF = false;
    // Starts at the same value, true, as m_exibirAvisos.
    bool m_exibirAvisosSalvo = true;
    qint32 m_qtdeItens = 0;
    // Items of the open receipt cancelled so far, so that "cancel the last
    // item" never names an item that is already cancelled.
    QSet<qint32> m_itensCancelados;
    // Owned by the base; drivers reach it only through Logger().
    std::shared_ptr<ILogger> m_logger;
    bool m_programacaoInterativa = false;
    // Default-constructed, so it is empty until SetEvento; invoking an empty std::function throws
    // std::bad_function_call, so test it before calling.
    TEcfEvento m_evento;
    // Points at the function-local static inside EcfDriverClass<Driver>, which lives until program
    // end. It is null until Create sets it, so the constructor, and anything it calls, sees no
    // class record.
    const TEcfDriverClass *m_classe = nullptr;
};

// The class reference of a driver, as the framework registers it.
template<class Driver>
const TEcfDriverClass &EcfDriverClass()
{
    // A function-local static, built once per Driver type on the first call, with initialization
    // that the language makes thread-safe. Every call returns the same object, which is why
    // m_classe may keep its address. Taking &Driver::MarcaId and the other two requires the driver
    // to declare those static functions with exactly these signatures, or this does not compile.
    static const TEcfDriverClass classe{&Driver::MarcaId,
                                        &Driver::NomeMarca,
                                        &Driver::NomeFabricante,
                                        &TCustomECF::CriarComoBase<Driver>};
    return classe;
}

template<class Driver>
std::shared_ptr<Driver> TCustomECF::Create()
{
    // The token can be made here only because this is a TCustomECF member. The custom deleter
    // replaces plain delete for every owner of the object, including the base-typed copies from
    // CriarComoBase. If the Driver constructor throws, no shared_ptr exists yet and the deleter
    // never runs.
    std::shared_ptr<Driver> ecf(new Driver(CreationToken{}), [](Driver *p) {
        // The cast is needed because RunBeforeDestruction is private to TCustomECF and cannot be
        // named through a Driver pointer; it runs before delete, while the object is still whole.
        static_cast<TCustomECF *>(p)->RunBeforeDestruction();
        // Deletes through Driver*, the type that new created, so the whole object is destroyed.
        delete p;
    });
    // For the same access reason, m_classe and AfterConstruction are reached through the base
    // pointer.
    TCustomECF *base = ecf.get();
    // Set before AfterConstruction so that step, and anything it calls, can already use the class
    // record.
    base->m_classe = &EcfDriverClass<Driver>();
    // Runs only now, after the Driver constructor has finished, so the driver's override is
    // dispatched; from inside a constructor only the base version would run. If it throws, ecf is
    // destroyed during unwinding and its deleter runs BeforeDestruction and delete on an object
    // whose AfterConstruction did not finish.
    base->AfterConstruction();
    // Returned as shared_ptr<Driver>, so the caller keeps the driver's own type and can still
    // convert it to IECF.
    return ecf;
}
