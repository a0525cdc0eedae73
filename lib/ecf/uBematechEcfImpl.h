#pragma once

// The Bematech fiscal-printer driver, over the vendor's library with its
// signing and MFD companions (platform/vendor/BematechApi.h). All printer
// objects of the class share one binding of the libraries: the first object
// loads them (after checking the library's version and its initialisation
// file beside the executable), the last one frees them.

#include "lib/ecf/uEcfBematechBase.h"

namespace platform::vendor {
struct BematechApi;
}

class TBematechEcf : public TEcfBematechBase<platform::vendor::BematechApi>
{
public:
    explicit TBematechEcf(CreationToken token);
    ~TBematechEcf() override;

    static qint32 MarcaId() { return 4; }
    static QString NomeMarca() { return QStringLiteral("Bematech"); }
    static QString NomeFabricante() { return QStringLiteral("Bematech"); }

protected:
    void AfterConstruction() override;
    void BeforeDestruction() override;

    const platform::vendor::BematechApi &A() const override;
    std::span<const TMensagemRetorno> MensagensRetorno() const override;
    void LerBytesStatus() override;
    QString MensagemIniNaoEncontrado() const override;
    bool RegistrarRetornoEstendido() const override { return true; }
    QString DescricaoItem(const QString &descricao) const override;
    QString MensagemFechamento(const QString &mensagem) const override;
    QString TextoRelatorio(const QString &texto) const override;
    int ImprimirVinculadoTEF(const QByteArray &texto) override;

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
    QString DoObterModelo() override;
    QString DoObterNumeroSerieECF() override;
    QString DoObterNumeroSerieMFD() override;
    QString DoObterVersaoFirmware() override;
    QString DoObterCodigoNacional() override;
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
    // The two keys that sign the MFD files.
    void ObterChavesAssinatura(QByteArray &chave1, QByteArray &chave2);
    // What every MFD file takes: the signing keys, its name (a blank one
    // becomes the default name in the executable's folder, and the caller
    // sees it) and the user number with `digitosUsuario` digits at least.
    struct TArquivoMFD
    {
        QByteArray chave1, chave2, destino, usuario;
    };
    TArquivoMFD PrepararArquivoMFD(QString &arquivo,
                                   const QString &padrao,
                                   const QString &usuario,
                                   int digitosUsuario);
    void GerarEspelho(const TArquivoMFD &preparo,
                      const QByteArray &inicio,
                      const QByteArray &fim,
                      const char *tipo,
                      const QString &acao);
    void GerarArquivo(const TArquivoMFD &preparo,
                      const QByteArray &inicio,
                      const QByteArray &fim,
                      const char *tipo,
                      int opcao1,
                      int opcao2,
                      const QString &acao);
    QString LerDataGravacaoSB(int qual);

    // This object holds a share of the binding (a failed binding holds none).
    bool m_vinculado = false;
};
