#pragma once

// The Elgin fiscal-printer driver, over the vendor's library
// (platform/vendor/ElginApi.h). It runs the Bematech driver's operations with
// the Elgin entry points and differs where the printers do: the library
// reports its own error texts, counters come back as numbers, the MFD files
// are downloaded and converted by the library itself, and TEF mode blocks the
// user's input while the card payment runs.

#include "lib/ecf/uEcfBematechBase.h"

#include <memory>

namespace platform::vendor {
struct ElginApi;
}
namespace ui {
class InputBlockScope;
}

class TElginEcf : public TEcfBematechBase<platform::vendor::ElginApi>
{
public:
    explicit TElginEcf(CreationToken token);
    ~TElginEcf() override;

    static qint32 MarcaId() { return 14; }
    static QString NomeMarca() { return QStringLiteral("Elgin"); }
    static QString NomeFabricante() { return QStringLiteral("Elgin"); }

protected:
    void AfterConstruction() override;
    void BeforeDestruction() override;

    const platform::vendor::ElginApi &A() const override;
    std::span<const TMensagemRetorno> MensagensRetorno() const override;
    void LerBytesStatus() override;
    void AnalisarST2(qint32 valor) override;
    void VerificarErroBiblioteca() override;
    QString MensagemIniNaoEncontrado() const override;
    bool RegistrarRetornoEstendido() const override { return false; }
    QString DescricaoItem(const QString &descricao) const override { return descricao; }
    QString MensagemFechamento(const QString &mensagem) const override;
    QString TextoRelatorio(const QString &texto) const override;
    int ImprimirVinculadoTEF(const QByteArray &texto) override;
    Currency ValorCampoRZ(const QStringList &campos, int indice) const override;

    void DoEstornarVinculadoPosterior(const QString &texto1,
                                      const QString &texto2,
                                      const QString &texto3,
                                      const QString &texto4,
                                      const QString &texto5,
                                      const QString &texto6,
                                      const QString &texto7) override;
    void DoLeituraMFData(bool completa,
                         bool viaSerial,
                         const QDate &dataInicial,
                         const QDate &dataFinal) override;
    void DoLeituraMFReducao(const QString &reducaoInicial,
                            const QString &reducaoFinal,
                            bool completa,
                            bool viaSerial) override;
    QDateTime DoObterDataSBUsuario() override;
    QDateTime DoObterDataSB() override;
    QString DoObterMFAdicional() override;
    QString DoObterMarca() override;
    QString DoObterModelo() override;
    QString DoObterTipo() override;
    QString DoObterNumeroCOO() override;
    QString DoObterNumeroSerieECF() override;
    QString DoObterNumeroSerieMFD() override;
    QString DoObterVersaoFirmware() override;
    QString DoObterCodigoNacional() override;
    QVariant DoObterCCF() override;
    QVariant DoObterCDC() override;
    QVariant DoObterCRG() override;
    QVariant DoObterCNF() override;
    QString DoObterCRZ() override;
    QString DoObterCRO() override;
    bool DoVerificarRZPendente() override;
    void DoBaixarSB(const QString &arquivo) override;
    TDoubleArray DoObterAliquotas() override;
    void IniciarModoTEF() override;
    void FinalizarModoTEF() override;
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
    void DoGerarIdentificacaoPAFECF(const QStringList &textos) override;
    void DoObterArquivoRetorno(quint8 tipo, QString &arquivo) override;
    void DoConfigurarPorta(const QString &porta, const QString &velocidade) override;

private:
    void CarregarBiblioteca();
    void LiberarBiblioteca();
    // A counter read as text and written back as a number of `digitos` digits.
    QString LerNumero(const QString &acao,
                      LeituraTexto platform::vendor::ElginApi::*funcao,
                      QByteArray buffer,
                      int digitos);

    bool m_vinculado = false;
    // Held while in TEF mode; the input comes back however the mode ends,
    // also when the printer object goes while still in it.
    std::unique_ptr<ui::InputBlockScope> m_bloqueioEntrada;
};
