#pragma once

// The three events a user can register for an authorised manifest:
// inclusion of a driver, closing (encerramento) and cancellation. Each
// checks the local database and the manifest's situation at the authority,
// draws a batch number, has the controller register the event and records
// the outcome in the connection's default transaction (commit-retaining on
// success, rollback-retaining and raise again on any failure).
//
// An event the authority accepted is never lost here: its reply is kept in
// a file (the folder of communication files, or PastaRetornosAceitos() when
// those are not saved, or the user's own folder when that cannot be written)
// before the local update, and a local failure after
// the acceptance raises EMDFeEventoRegistrado with the protocol number.
//
// Before its request goes out, an event of a manifest of the local database
// is marked in the database (src/fiscal/uEventosPendentes.h): a reply lost,
// or a program ended while it waited, leaves the mark, and the manifest's
// next event first settles it by the situation query (recorded as the
// event's own reply would have been, or found not registered), never by
// sending the event again; ResolverEventosPendentes does the same when the
// manifest is opened or listed.
//
// A transport failure of an event (or of the situation query before it)
// says what failed and what became of the event: not sent, not registered,
// or perhaps registered and to be settled by the situation query. The
// transport's advice to enter contingency is for sends and is left out.
//
// A cancellation or closing the authority already holds (its reply to an
// earlier try was lost) is recorded, not refused: when the situation query
// answers 101 before a cancellation, or 132 before a closing, and the local
// row does not show it yet, the event's protocol and time are taken from the
// situation's procEventoMDFe, that registration is kept like any accepted
// reply, the row is updated as the event's own success would update it, and
// the user is told the event was already registered. A reply that names
// another key or event type, or carries no numeric cStat, raises
// EMDFeRespostaInvalida and nothing is stored.

#include "lib/core/Exception.h"
#include "src/fiscal/uEventosPendentes.h"

#include <QList>
#include <QString>

// The arguments are named so that the texts cannot be given in the wrong
// order (CPF for phone, state for municipality).
struct TIncluirCondutorParams
{
    QString chave;
    QString nome;
    QString cpf;
    QString fone;
};

struct TEncerrarMDFeParams
{
    QString chave;
    QString protocolo;       // the manifest's authorisation protocol
    QString uf;              // state letters of the closing
    QString codigoMunicipio; // IBGE code of the municipality of the closing
};

struct TCancelarMDFeParams
{
    QString chave;
    QString protocolo;     // the manifest's authorisation protocol
    QString justificativa; // stored as given; the event carries it trimmed
};

// The authority registered the event but the local database could not be
// updated; the message names the protocol and where the reply was kept.
class EMDFeEventoRegistrado : public Exception
{
public:
    EMDFeEventoRegistrado(const QString &protocolo,
                          const QString &arquivoRetorno,
                          const QString &motivo);

    const QString &Protocolo() const { return m_protocolo; }
    // Empty when the reply could not be written either.
    const QString &ArquivoRetorno() const { return m_arquivoRetorno; }

private:
    QString m_protocolo;
    QString m_arquivoRetorno;
};

// The events of a manifest whose outcome is unknown could not be settled:
// the situation query failed or did not answer for the manifest. The
// message names the events and why; nothing was sent.
class EMDFeEventoPendente : public Exception
{
public:
    // eventos: "cancelamento pedido em 05/03/2024 14:07", as the clerk reads it.
    EMDFeEventoPendente(const QString &eventos, const QString &motivo);
};

// An event whose outcome was unknown, as the situation query settled it.
struct TEventoResolvido
{
    TEventoPendente evento;
    bool registrado = false;
    QString protocolo; // of the registration
    QString mensagem;  // what the clerk is told
};

class TServicosMDFe
{
public:
    // A CPF the manifest's road modal already lists (its own drivers, or one
    // an earlier inclusion added) is refused before the authority is asked.
    // Each inclusion of a key is an event of its own: it goes with the next
    // sequence number after those the authority holds for the key (the
    // situation's, and the inclusions recorded here); past the highest the
    // event's Id can carry, it is refused before anything is sent.
    void IncludeDriver(const TIncluirCondutorParams &params);
    // When the manifest is not in the local database the user is asked
    // whether to go on; an event then accepted ends as a success with a
    // notice that names the protocol.
    void CloseManifest(const TEncerrarMDFeParams &params);
    void CancelManifest(const TCancelarMDFeParams &params);

    // Settles the events of the key whose outcome is unknown (their marks)
    // by the situation query, in the connection's default transaction: one
    // the authority registered is recorded as its own reply would have
    // recorded it (the registration kept in a file first), one it did not
    // is dropped and may be asked again; every mark goes in one commit.
    // Nothing when the key has no marks (no query is made). Raises
    // EMDFeEventoPendente when the query cannot settle them (the marks
    // stay), uAppCore::EValidationError when another station is sending one
    // of them right now, EMDFeEventoRegistrado when a registration cannot be
    // recorded.
    QList<TEventoResolvido> ResolverEventosPendentes(const QString &chave);
    // The settled events' messages, one paragraph each.
    static QString TextoResolvidos(const QList<TEventoResolvido> &resolvidos);

    // The folder of kept documents (src/fiscal/uMDFeGuarda.h): the signed
    // manifests kept before their send, and the accepted replies that the
    // folder of communication files did not take (it is tried first when
    // those files are saved). "retornos-aceitos-mdfe" beside a local
    // database file, or the user's own folder (PastaRetornosAceitosUsuario)
    // when the database is on a server or not connected.
    static QString PastaRetornosAceitos();
    // The last resort when the folders before it cannot be written:
    // mdfe/retornos-aceitos-mdfe in the user's data folder ($XDG_DATA_HOME,
    // by default ~/.local/share).
    static QString PastaRetornosAceitosUsuario();
};
