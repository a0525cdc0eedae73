#pragma once

// The MDF-e controller: the one place where the system meets the tax
// authority. It writes every request (layout "3.00"), has the fiscal
// component sign, validate and transport it, keeps a copy of each request and
// reply in the folder of communication files when asked to, and reads the
// replies. Callers hold it through IMDFeControlador; TMDFe_Controlador103 is
// the class that is made.
//
// Every text crossing this interface is the document's UTF-8 text: toUtf8()
// of a signed XML gives the signed bytes exactly.

#include "platform/fiscalcom/ComponentSettings.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uMDFeUtils.h"

#include <QString>

#include <functional>
#include <memory>

class TLocalConfig;
class TMDFe;
class TTagNode;
struct _xmlNode;

namespace platform::fiscalcom {
class MdfeWebService;
class XmlDocument;
enum class DocumentFamily;
} // namespace platform::fiscalcom

class IMDFeControlador
{
public:
    virtual ~IMDFeControlador() = default;

    virtual void SetGravarXml(bool value) = 0;
    virtual bool GetGravarXml() const = 0;
    virtual void SetPastaXml(const QString &value) = 0;
    virtual QString GetPastaXml() const = 0;
    // Signs the document (xml receives the signed text) and sends it.
    virtual bool Enviar(const TMDFe &document, int lote, QString &xml, TmdfeRetornoEnvio &retorno)
        = 0;
    virtual bool
    EnviarMDFe(const QString &chave, int lote, const QString &xml, TmdfeRetornoEnvio &retorno)
        = 0;
    virtual TXmlDocument CancelarMDFe(const QString &chave,
                                      const QString &cnpjCpf,
                                      const QString &justificativa,
                                      const QString &protocolo,
                                      int lote,
                                      TmdfeRetornoEnvio &retorno)
        = 0;
    virtual TXmlDocument ConsultarStatusServico() = 0;
    virtual QString AssinarMDFe(const TMDFe &document) = 0;
    virtual QString AssinarXml(const QString &xml) = 0;
    virtual void ValidarModal(const QString &xmlModal) = 0;
    virtual TXmlDocument ConsultarSituacao(const QString &chave) = 0;
    virtual TXmlDocument ConsultarNaoEncerrados(const QString &cnpjCpf) = 0;
    // nSeqEvento: the inclusion's number among the key's inclusions (several
    // drivers may be added, each by an event of its own); 1 to
    // kSeqEventoMaximo, else EValidationError before anything is written.
    virtual TXmlDocument IncluirCondutor(const QString &chave,
                                         const QString &cnpjCpf,
                                         const QString &nomeCondutor,
                                         const QString &cpfCondutor,
                                         int nSeqEvento,
                                         int lote,
                                         TmdfeRetornoEnvio &retorno)
        = 0;
    virtual TXmlDocument EncerrarMDFe(const QString &chave,
                                      const QString &cnpjCpf,
                                      const QString &ufEncerramento,
                                      const QString &codigoMunicipio,
                                      const QString &protocolo,
                                      int lote,
                                      TmdfeRetornoEnvio &retorno)
        = 0;
};

class TMDFe_Controlador102 : public IMDFeControlador
{
public:
    // Raises EMDFeCoreError when the schema folder does not exist, the serial
    // or the UF is blank, or the fiscal component cannot start or is of an
    // unsupported version. The arguments are kept as given (untrimmed).
    TMDFe_Controlador102(quint8 tpAmb,
                         const QString &pastaSchemas,
                         const QString &uf,
                         const QString &numSerieCertificado,
                         int repositorioCertificado,
                         platform::fiscalcom::ComponentSettings settings
                         = platform::fiscalcom::componentSettings());
    ~TMDFe_Controlador102() override;

    // The envelope enviMDFe around the MDFe of the component document.
    static QString MontarEnviMDFe(platform::fiscalcom::XmlDocument &documento, int lote);
    static QString ObterXmlMDFe(platform::fiscalcom::XmlDocument &documento);
    // The user picks a certificate of the store; true with its serial.
    static bool SelecionarCertificado(QString &numSerie, int repositorio);

    bool UFVazia() const;

    void SetGravarXml(bool value) override;
    bool GetGravarXml() const override;
    void SetPastaXml(const QString &value) override;
    QString GetPastaXml() const override;

    virtual QString EnviarLote(int lote, const QString &xml);
    bool Enviar(const TMDFe &document, int lote, QString &xml, TmdfeRetornoEnvio &retorno) override;
    bool EnviarMDFe(const QString &chave,
                    int lote,
                    const QString &xml,
                    TmdfeRetornoEnvio &retorno) override;
    TXmlDocument ConsultarStatusServico() override;
    QString AssinarMDFe(const TMDFe &document) override;
    QString AssinarXml(const QString &xml) override;
    virtual bool ValidarXml(const QString &xml);
    void ValidarModal(const QString &xmlModal) override;
    TXmlDocument CancelarMDFe(const QString &chave,
                              const QString &cnpjCpf,
                              const QString &justificativa,
                              const QString &protocolo,
                              int lote,
                              TmdfeRetornoEnvio &retorno) override;
    TXmlDocument ConsultarSituacao(const QString &chave) override;
    TXmlDocument ConsultarNaoEncerrados(const QString &cnpjCpf) override;
    TXmlDocument IncluirCondutor(const QString &chave,
                                 const QString &cnpjCpf,
                                 const QString &nomeCondutor,
                                 const QString &cpfCondutor,
                                 int nSeqEvento,
                                 int lote,
                                 TmdfeRetornoEnvio &retorno) override;
    TXmlDocument EncerrarMDFe(const QString &chave,
                              const QString &cnpjCpf,
                              const QString &ufEncerramento,
                              const QString &codigoMunicipio,
                              const QString &protocolo,
                              int lote,
                              TmdfeRetornoEnvio &retorno) override;

protected:
    virtual void GravarArquivoXml(const QString &fileName, const QString &content);
    // The copy of a reply that may have changed a manifest's state: a file
    // that cannot be written is logged, never allowed to hide the answer.
    void GravarRespostaXml(const QString &fileName, const QString &content);
    // Whether a GravarArquivoXml call would write its file or trace its path:
    // on the send path the time-stamped name, which costs a time-zone
    // look-up each, is made only then.
    bool ArquivoXmlNomeado() const;
    // A new web-service object bound to the environment, state and certificate.
    virtual std::unique_ptr<platform::fiscalcom::MdfeWebService> ObterWebService();
    // Log lines of the open-manifest query, which differ between the classes.
    enum class EtapaNaoEncerrados { Inicio, Preparo, AposPreparo, Chamada, AposChamada, Fim };
    virtual void RegistrarNaoEncerrados(EtapaNaoEncerrados etapa, const QString &texto);

    std::unique_ptr<platform::fiscalcom::XmlDocument> PrepararDocumento(const QString &xml,
                                                                        bool pastaAntes = false);
    // Signs a prepared manifest, keeps a copy when asked to and keeps the
    // signed document for the send that follows.
    QString AssinarDocumento(std::unique_ptr<platform::fiscalcom::XmlDocument> documento);

private:
    TXmlDocument EnviarEvento(const QString &tpEvento,
                              int nSeqEvento,
                              const QString &chave,
                              const QString &cnpjCpf,
                              const std::function<void(TTagNode *detEvento)> &grupo,
                              const QString &arquivoEnvio,
                              const QString &arquivoRetorno,
                              int lote,
                              TmdfeRetornoEnvio &retorno);

    quint8 m_tpAmb;
    bool m_gravarXml = false;
    QString m_numSerie;
    QString m_pastaXml;
    QString m_pastaSchemas;
    QString m_uf;
    int m_repositorio;
    platform::fiscalcom::ComponentSettings m_settings;
    // The document last signed, kept until the next send takes it.
    struct DocumentoAssinado
    {
        QString texto;
        std::unique_ptr<platform::fiscalcom::XmlDocument> documento;
    };
    DocumentoAssinado m_ultimoAssinado;
    // The lot being sent and its UTF-8 bytes, which the signed document
    // already holds: the text is not encoded again to go out.
    struct LoteEmEnvio
    {
        QString texto;
        QByteArray bytes;
    };
    LoteEmEnvio m_loteEmEnvio;
};

class TMDFe_Controlador103 : public TMDFe_Controlador102
{
public:
    using TMDFe_Controlador102::TMDFe_Controlador102;

protected:
    void RegistrarNaoEncerrados(EtapaNaoEncerrados etapa, const QString &texto) override;
};

// The driver's CPF as its 11 digits; anything else raises EValidationError.
QString CpfCondutor(const QString &cpf);
// The highest sequence number of an event: the event's Id carries it in two
// digits after the key.
inline constexpr int kSeqEventoMaximo = 99;
// Raises EValidationError unless uf is a state's letters (upper case) and
// codigoMunicipio an IBGE code of seven digits: the closing event carries
// both as given, and the authority's schema refuses anything else.
void ValidarLocalEncerramento(const QString &uf, const QString &codigoMunicipio);

// Lets the fiscal component ask its questions (certificate password, choice
// of certificate) through the application's user interface (ui::userInterface()
// at the moment of the question). Every controller does it when it is made.
void VincularComponenteFiscalInterface();

// The fiscal component's settings from the station file: the two certificate
// stores, the MDF-e and NF-e service addresses and the file of trusted roots.
// A blank key keeps the value of base.
platform::fiscalcom::ComponentSettings
ConfiguracaoComponenteFiscal(const TLocalConfig &local,
                             platform::fiscalcom::ComponentSettings base
                             = platform::fiscalcom::ComponentSettings::defaults());
// Makes them the settings of every component object made afterwards; the
// start-up calls it once the station file is read (and again after the
// station settings are edited).
void AplicarConfiguracaoComponenteFiscal(const TLocalConfig &local);

// Steps the MDF-e and NF-e controllers share.
namespace uControlador {
// Text of the first child element of that name; empty when there is none.
QString TextoFilho(_xmlNode *parent, const char *name);
// The root element; null for an empty document.
_xmlNode *Raiz(const TXmlDocument &doc);
// The cStat of the reply element as a number; a reply without one, or with
// one that is not a number, raises EMDFeRespostaInvalida with the reply.
int CStatResposta(_xmlNode *parent, const QString &resposta);
// The characters 0-9 of the text (digits of other scripts are not kept).
QString SomenteDigitos(const QString &text);
// The CPF or CNPJ element of a request, chosen by its shape and written
// without punctuation (CpfCnpjSemPontuacao); anything else raises
// EValidationError.
void AdicionarCpfCnpj(TTagNode *parent, const QString &cnpjCpf);
// The communication file's path: the folder, a separator, the name.
QString CaminhoArquivoXml(const QString &pasta, const QString &nome);
// The local time stamp that begins every communication file's name.
QString CarimboTempo();
// The caption of the messages that show the authority's answers.
const QString &TituloMensagens();
// A new component document holding xml, with the layout version and the
// schema folder named (the folder first when pastaAntes, as signing and the
// plain validity check do).
std::unique_ptr<platform::fiscalcom::XmlDocument>
PrepararDocumento(platform::fiscalcom::DocumentFamily familia,
                  int versao,
                  const platform::fiscalcom::ComponentSettings &settings,
                  const QString &pastaSchemas,
                  const QString &xml,
                  bool pastaAntes);
// Runs the write of a reply's copy: a file that cannot be written is logged,
// never allowed to hide the answer that has already come.
void GravarSemInterromper(const std::function<void()> &gravar);
// The user picks a certificate of the store; true with its serial.
bool SelecionarCertificado(QString &numSerie, int repositorio);
// What the user is told when that store holds no certificate: both stores'
// folders, their station keys and the key that chooses between them.
QString MensagemRepositorioVazio(int repositorio,
                                 const platform::fiscalcom::ComponentSettings &settings);
} // namespace uControlador
