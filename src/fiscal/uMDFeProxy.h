#pragma once

// Puts the MDF-e controller to work: the factory that builds it from the
// settings, and the send proxy that signs and checks a manifest, holds it
// back in contingency and otherwise draws a batch number in a transaction of
// its own and sends the manifest under the status window.

#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uMDFeGuarda.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class TConfig;
class TConnection;
class TEmpresas;
class TMDFe;

namespace platform::fiscalcom {
class ComponentError;
}

// Refreshes the settings row (TConfig::RefreshRow: the row re-read, nothing
// else reloaded) and builds the layout-3.00 controller from it,
// the station settings (schema folder, certificate serial and store) and the
// current company's state (the process-wide company object), with the folder
// of communication files set.
// Raises uAppCore::EValidationError when saving communication files is on
// and the folder, trimmed, is empty or missing, or when the MDF-e
// environment is neither 1 nor 2; the controller's own checks follow.
std::shared_ptr<IMDFeControlador> CreateControladorMDFe(TConfig &config);

// A send stopped because an earlier signing of the manifest may have been
// authorised and the authority could not say: the message names the key,
// why it is unsettled and what to do. Nothing was signed or sent.
class EMDFeEnvioPendente : public EMDFeCoreError
{
public:
    EMDFeEnvioPendente(const QString &chave, const QString &motivo);

    const QString &Chave() const { return m_chave; }

private:
    QString m_chave;
};

// An earlier signing of a manifest that the authority holds as authorised:
// its key, the kept document it authorised and the protocol (retorno as an
// authorised send fills it, xml being the protMDFe element).
struct TAutorizacaoRecuperada
{
    QString chave;
    QString xml;
    TmdfeRetornoEnvio retorno;
};

// The kept signings of the manifest with that identity (IdentidadeMDFe)
// that are not settled yet: not marked as refused or unknown, and of a key
// that no manifest of the local database holds as issued, closed or
// cancelled.
QList<TMDFeAssinado> MDFeAssinadosPendentes(const QString &identidade);

// Settles them by the situation query of each of their keys, in order: an
// authorisation of a kept signing is returned at once; a key the authority
// does not know (217) has its signings marked as settled; a query that
// fails, any other answer, or an authorisation of a document not kept here
// raises EMDFeEnvioPendente. Nothing when every one was unknown (or there
// were none): the manifest may then be signed anew, with a new key.
std::optional<TAutorizacaoRecuperada> ResolverMDFeAssinados(IMDFeControlador &controlador,
                                                            const QString &identidade);

// Failures that leave no doubt a request never reached the authority: its
// address did not resolve, nothing accepted the connection, the secure
// channel was never set up, or the certificate could not even be offered.
// Such a request changed nothing there.
bool NuncaChegouAAutoridade(const platform::fiscalcom::ComponentError &e);

class TMDFeProxy
{
public:
    TMDFeProxy() = delete;

    // Signs the document (xml receives the signed text in every case) and
    // validates its four modal parts; returns 1 in contingency without
    // sending or drawing a batch. Otherwise sends it through SendLot: 0 when
    // authorised, -1 when sent but not authorised, with retorno filled and
    // lote set to the batch drawn. Uses the process-wide settings row.
    //
    // Outside contingency, the manifest's kept signings not yet settled are
    // settled first (ResolverMDFeAssinados), before anything is signed: an
    // authorised one is the result (0, nothing signed or sent, lote
    // untouched); a query that cannot settle one raises EMDFeEnvioPendente.
    //
    // A recovered send (see SendLot) returns 0 like any authorisation; xml
    // then holds the kept signed document that the authority authorised,
    // which is the one just signed unless an earlier signing of the manifest
    // was authorised without its reply ever arriving: its key may differ
    // from the document's (an earlier month). Store that text, and the key
    // it carries, as the issued document.
    static int SendMDFe(const TMDFe &document, int &lote, QString &xml, TmdfeRetornoEnvio &retorno);

    // The next MDF-e batch number of the current company, drawn and committed
    // in a transaction of its own ("read_committed", "rec_version",
    // "nowait") on the connection's database: a number once returned stays
    // used whatever becomes of the send.
    static int NextLot(int increment);

    // Sends the signed document as one batch, with the wait cursor and the
    // status window shown (and always closed again); 0 when authorised,
    // otherwise -1.
    //
    // Before the batch is drawn the signed document is kept in a file
    // (GuardarMDFeAssinado); no folder taking it raises EMDFeCoreError and
    // nothing is sent. When the send ends in a transport failure
    // (platform::fiscalcom::ComponentError), an invalid reply
    // (EMDFeRespostaInvalida: no cStat, or a protocol of another key) or the
    // authority's "duplicate" (204), the situation of the key is queried: an
    // authorisation (100) whose protocol names this key and quotes the digest
    // of a kept signing of it settles the send as authorised. A 539 (this
    // number authorised with another key) is settled the same way through
    // the key it names. The result is then 0, retorno holds that protocol
    // (tpAmb, verAplic, nProt, cStat "100", xMotivo, xml = the protMDFe
    // element) and xmlAutorizado, when given, receives the kept document it
    // authorised. Otherwise the original error stands (or -1 with the
    // reply). A signing the authority refused (or, asked, does not know) is
    // marked as settled.
    static int SendLot(const QString &chave,
                       const QString &xml,
                       int &lote,
                       TmdfeRetornoEnvio &retorno,
                       QString *xmlAutorizado = nullptr);
};

// The process-wide settings row, company object (positioned on the current
// company) and database connection; each raises Exception when the start-up
// has not made it.
TConfig &ConfigMDFe();
TEmpresas &EmpresaMDFe();
TConnection &ConexaoMDFe();
