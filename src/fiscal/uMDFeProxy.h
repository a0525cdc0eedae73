#pragma once

// Puts the MDF-e controller to work: the factory that builds it from the
// settings, and the send proxy that signs and checks a manifest, holds it
// back in contingency and otherwise draws a batch number in a transaction of
// its own and sends the manifest under the status window.

#include "src/fiscal/uMDFeControlador.h"

#include <QString>

#include <memory>

class TConfig;
class TConnection;
class TEmpresas;
class TMDFe;

// Refreshes the settings row (TConfig::RefreshRow: the row re-read, nothing
// else reloaded) and builds the layout-3.00 controller from it,
// the station settings (schema folder, certificate serial and store) and the
// current company's state (the process-wide company object), with the folder
// of communication files set.
// Raises uAppCore::EValidationError when saving communication files is on
// and the folder, trimmed, is empty or missing, or when the MDF-e
// environment is neither 1 nor 2; the controller's own checks follow.
std::shared_ptr<IMDFeControlador> CreateControladorMDFe(TConfig &config);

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
    // A recovered send (see SendLot) returns 0 like any authorisation; xml
    // then holds the kept signed document that the authority authorised,
    // which is the one just signed unless an earlier signing of the same key
    // was authorised without its reply ever arriving. Store that text as the
    // issued document.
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
    // of a kept signing of it settles the send as authorised. The result is
    // then 0, retorno holds that protocol (tpAmb, verAplic, nProt, cStat
    // "100", xMotivo, xml = the protMDFe element) and xmlAutorizado, when
    // given, receives the kept document it authorised. Otherwise the
    // original error stands (or -1 with the reply).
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
