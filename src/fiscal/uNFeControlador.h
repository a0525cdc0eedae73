/*
 * Declares the NF-e service contract and its layout-4.00 implementation. INFeControlador lists the
 * requests: send, receipt polling, events, number disablement, queries, signing and validation.
 * INFeDownload adds fetching one document by key, and TNFe_Controlador400 implements both. Results
 * come back through the Tnfe* records and QString out-parameters passed by reference, while most
 * queries return the reply as a TXmlDocument. Configuration is fixed in the constructor, and only
 * the XML-saving switch and folder have setters afterwards.
 */
#pragma once

// The NF-e controller (layout "4.00"): writes the NF-e requests, signs and
// validates through the fiscal component, sends them through its state and
// national web services, keeps communication files and reads the replies.
// The system itself uses only SelecionarCertificado; the rest is complete for
// whoever needs the NF-e side.

#include "platform/fiscalcom/ComponentSettings.h"
#include "src/fiscal/uNFeUtils.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// These types are only named through pointers or inside unique_ptr here, so forward declarations
// do instead of their headers.
class TTagNode;

namespace platform::fiscalcom {
class NfeNationalWebService;
class NfeStateWebService;
class XmlDocument;
} // namespace platform::fiscalcom

// Reply of a send, a receipt query or EPEC.
struct TnfeRetornoEnvio
{
    // 0 means no reply has filled the record yet.
    int tpAmb = 0;
    QString nProt;
    // For a send this is only the protocol element, while resposta keeps the full reply, which
    // only EPEC fills.
    QString xml;      // the protNFe or retEvento element
    QString resposta; // the whole reply (EPEC)
    QString cStat;
    QString xMotivo;
    QString verAplic;
};

// Reply of a correction letter.
struct TnfeRetornoEvento
{
    // Same meaning as in TnfeRetornoEnvio, but a correction letter has no separate whole-reply
    // field; its envelope comes back through CartaCorrecao's own out-parameter.
    int tpAmb = 0;
    QString nProt;
    QString xml;
    QString cStat;
    QString xMotivo;
    QString verAplic;
};

// Filled by DownloadNFe next to the document it returns; tpAmb, tpNF and mod stay as text, unlike
// the int tpAmb of the reply records.
struct TnfeDadosDownload
{
    QString nNF; // 9 digits
    QString chave;
    QString emitCNPJ;
    QString emitxNome;
    QString destCNPJ;
    QString destxNome;
    QString tpAmb;
    QString tpNF;
    QString mod;
    QString xml; // the nfeProc element
    QVariant dhEmi;
    QVariant dhSaiEnt;
};

// Kept apart from INFeControlador so code that only downloads depends on this single method.
class INFeDownload
{
public:
    virtual ~INFeDownload() = default;
    virtual TXmlDocument
    DownloadNFe(const QString &cnpj, const QString &chave, TnfeDadosDownload &dados)
        = 0;
};

class INFeControlador
{
public:
    virtual ~INFeControlador() = default;

    virtual void SetGravarXml(bool value) = 0;
    virtual bool GetGravarXml() const = 0;
    virtual void SetPastaXml(const QString &value) = 0;
    virtual QString GetPastaXml() const = 0;
    // Both receipt methods poll with nRec up to tentativas times; this one splits the result into
    // separate strings, the other fills a TnfeRetornoEnvio.
    virtual bool ConsultarReciboResultado(const QString &nRec,
                                          int intervalo,
                                          QString &xml,
                                          QString &nProt,
                                          QString &cStat,
                                          int tentativas)
        = 0;
    virtual bool ConsultarReciboAguardando(const QString &nRec,
                                           int intervalo,
                                           TnfeRetornoEnvio &retorno,
                                           int tentativas)
        = 0;
    virtual QString EnviarLote(int lote, const QString &xml) = 0;
    // xml is a non-const reference, so the caller's text may be replaced (for example by the
    // signed form), and nRec receives the receipt for later polling.
    virtual void Enviar(const QString &chave, int lote, QString &xml, QString &nRec) = 0;
    virtual TXmlDocument CartaCorrecao(const QString &chave,
                                       const QString &cnpjCpf,
                                       const QString &correcao,
                                       int nSeqEvento,
                                       int lote,
                                       TnfeRetornoEvento &retorno,
                                       QString &envelope)
        = 0;
    // The EPEC fields arrive as a QVariantMap rather than a typed record, so their keys must match
    // what the implementation reads.
    virtual TXmlDocument EnviarEPEC(int lote, const QVariantMap &dados, TnfeRetornoEnvio &retorno)
        = 0;
    // xmlEvento, resposta and nProt are all outputs; mostrarMensagem lets the caller choose
    // whether the user is shown a box.
    virtual TXmlDocument Cancelar(const QString &chave,
                                  const QString &cnpjCpf,
                                  const QString &protocolo,
                                  const QString &justificativa,
                                  int lote,
                                  bool mostrarMensagem,
                                  QString &xmlEvento,
                                  QString &resposta,
                                  QString &nProt)
        = 0;
    // Disables the range numeroInicial to numeroFinal of the series; both the request sent and the
    // reply come back as text.
    virtual void Inutilizar(int cUF,
                            const QString &cnpj,
                            const QString &modelo,
                            int serie,
                            int numeroInicial,
                            int numeroFinal,
                            int ano,
                            const QString &justificativa,
                            QString &xmlEnvio,
                            QString &xmlRetorno)
        = 0;
    virtual TXmlDocument ConsultarStatusServico() = 0;
    virtual TXmlDocument ConsultarSituacao(const QString &chave) = 0;
    virtual TXmlDocument ConsultarRecibo(const QString &nRec) = 0;
    virtual TXmlDocument ConsultarCadastro(const QString &cnpjCpf) = 0;
    virtual QString AssinarXml(const QString &xml) = 0;
    virtual bool ValidarXml(const QString &xml) = 0;
    virtual bool
    EnviarSincrono(const QString &chave, int lote, TnfeRetornoEnvio &retorno, QString &xml)
        = 0;
    virtual TXmlDocument ConsultarGTIN(const QString &gtin) = 0;
};

// One object serves both interfaces, so a single configured certificate and service state answer
// sends and downloads alike.
class TNFe_Controlador400 : public INFeControlador, public INFeDownload
{
public:
    // uf: the issuer's state letters; ufServico: the state whose authoriser
    // answers (its code is also the cancellation's cOrgao).
    TNFe_Controlador400(quint8 tpAmb,
                        const QString &pastaSchemas,
                        const QString &uf,
                        const QString &ufServico,
                        const QString &numSerieCertificado,
                        int repositorioCertificado,
                        platform::fiscalcom::ComponentSettings settings
                        = platform::fiscalcom::componentSettings());
    // Declared out of line so the unique_ptr members of forward-declared types are destroyed where
    // those types are complete.
    ~TNFe_Controlador400() override;

    // Static, so a certificate can be chosen before any controller exists; numSerie is read and
    // written.
    static bool SelecionarCertificado(QString &numSerie, int repositorio);
    // The enviNFe envelope around the NFe of the component document.
    static QString MontarEnviNFe(platform::fiscalcom::XmlDocument &documento,
                                 int lote,
                                 const QString &indSinc = QStringLiteral("1"));

    // When true, requests and replies are written under the folder set by SetPastaXml.
    void SetGravarXml(bool value) override;
    bool GetGravarXml() const override;
    void SetPastaXml(const QString &value) override;
    QString GetPastaXml() const override;

    bool ConsultarReciboResultado(const QString &nRec,
                                  int intervalo,
                                  QString &xml,
                                  QString &nProt,
                                  QString &cStat,
                                  int tentativas) override;
    bool ConsultarReciboAguardando(const QString &nRec,
                                   int intervalo,
                                   TnfeRetornoEnvio &retorno,
                                   int tentativas) override;
    QString EnviarLote(int lote, const QString &xml) override;
    void Enviar(const QString &chave, int lote, QString &xml, QString &nRec) override;
    TXmlDocument CartaCorrecao(const QString &chave,
                               const QString &cnpjCpf,
                               const QString &correcao,
                               int nSeqEvento,
                               int lote,
                               TnfeRetornoEvento &retorno,
                               QString &envelope) override;
    TXmlDocument EnviarEPEC(int lote, const QVariantMap &dados, TnfeRetornoEnvio &retorno) override;
    TXmlDocument Cancelar(const QString &chave,
                          const QString &cnpjCpf,
                          const QString &protocolo,
                          const QString &justificativa,
                          int lote,
                          bool mostrarMensagem,
                          QString &xmlEvento,
                          QString &resposta,
                          QString &nProt) override;
    void Inutilizar(int cUF,
                    const QString &cnpj,
                    const QString &modelo,
                    int serie,
                    int numeroInicial,
                    int numeroFinal,
                    int ano,
                    const QString &justificativa,
                    QString &xmlEnvio,
                    QString &xmlRetorno) override;
    TXmlDocument ConsultarStatusServico() override;
    TXmlDocument ConsultarSituacao(const QString &chave) override;
    TXmlDocument ConsultarRecibo(const QString &nRec) override;
    TXmlDocument ConsultarCadastro(const QString &cnpjCpf) override;
    QString AssinarXml(const QString &xml) override;
    bool ValidarXml(const QString &xml) override;
    bool EnviarSincrono(const QString &chave,
                        int lote,
                        TnfeRetornoEnvio &retorno,
                        QString &xml) override;
    TXmlDocument ConsultarGTIN(const QString &gtin) override;
    TXmlDocument
    DownloadNFe(const QString &cnpj, const QString &chave, TnfeDadosDownload &dados) override;

protected:
    // Plain copies of communication files, unlike GravarRespostaXml below, whose failure must not
    // mask a reply.
    void GravarArquivoXml(const QString &fileName, const QString &content);
    // The copy of a reply that may have changed a document's state: a file
    // that cannot be written is logged, never allowed to hide the answer.
    void GravarRespostaXml(const QString &fileName, const QString &content);
    // Virtual, so a subclass can supply other web-service objects; the caller owns what is
    // returned.
    virtual std::unique_ptr<platform::fiscalcom::NfeStateWebService> ObterWebService();
    // A default argument on a virtual is taken from the static type, so a call through this class
    // gets 5 even if an override declares another default.
    virtual std::unique_ptr<platform::fiscalcom::NfeNationalWebService>
    ObterWebServiceNacional(int layout = 5);
    // The pauses of the receipt polling.
    virtual void Aguardar(int milissegundos);
    // The caller owns the returned document.
    std::unique_ptr<platform::fiscalcom::XmlDocument> PrepararDocumento(const QString &xml,
                                                                        bool pastaAntes = false);

private:
    // The three event kinds sent through TransmitirEvento.
    enum class TipoEvento { CartaCorrecao, Cancelamento, Epec };
    struct Evento
    {
        TipoEvento tipo;
        QString tpEvento;
        QString chave;
        QString cnpjCpf;
        QString cOrgao;
        // 1 unless the caller sets a later sequence, as repeated correction letters need.
        int nSeqEvento = 1;
        int lote = 0;
        QString arquivoEnvio;
        QString arquivoRetorno;
        // Writes the kind-specific detail under the given node; an empty std::function throws
        // std::bad_function_call if invoked.
        std::function<void(TTagNode *)> detalhe;
    };
    // Signs the event, sends it in an envEvento and gives back the signed
    // event, the envelope and the reply text.
    QString TransmitirEvento(const Evento &evento, QString &assinado, QString &envelope);
    // Builds a query request with root element raiz and version versao; filhos adds the child
    // elements.
    QString PrepararConsulta(const QString &raiz,
                             const QString &versao,
                             const std::function<void(TTagNode *)> &filhos);

    quint8 m_tpAmb;
    // Off until SetGravarXml turns it on, so nothing is written by default.
    bool m_gravarXml = false;
    QString m_numSerie;
    QString m_pastaXml;
    QString m_pastaSchemas;
    QString m_uf;
    // Kept apart from m_uf because the answering authority can differ from the issuer's state.
    QString m_ufServico;
    int m_repositorio;
    // Held by value; the default argument calls componentSettings() afresh at each construction.
    platform::fiscalcom::ComponentSettings m_settings;
};
