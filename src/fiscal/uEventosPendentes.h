#pragma once

// Events of an issued manifest whose outcome is not known yet. Before an
// event's request goes out, a mark (a row of mdfe_evento_pendente) is
// written and committed, so that a reply lost on the network, or a program
// ended while it waited, leaves a trace that every station sees. The event
// services remove the mark together with the event's local recording, or
// when the outcome shows the event was not registered; a mark left behind is
// settled by the manifest's situation query
// (TServicosMDFe::ResolverEventosPendentes), never by sending the event
// again.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class IConsulta;

namespace tpevento {
inline const QString Cancelamento = QStringLiteral("110111");
inline const QString Encerramento = QStringLiteral("110112");
inline const QString InclusaoCondutor = QStringLiteral("110114");
} // namespace tpevento

struct TEventoPendente
{
    int rowId = 0;
    QString chave;
    QString tpEvento;
    QDateTime dhPedido; // when it was asked, by the fiscal clock
    // What the local recording of the event needs: the justification of a
    // cancellation as typed; the driver of an inclusion (CPF as sent).
    QString justificativa;
    QString nome;
    QString cpf;
    QString fone;
};

// Writes the mark (the request time, this station and operator with it) and
// commits it at once in a transaction of its own; its row_id.
int MarcarEventoPendente(const TEventoPendente &evento);

// The marks of the key, oldest first, as committed (the connection's default
// transaction reads committed rows).
QList<TEventoPendente> EventosPendentes(const QString &chave);

// The keys of the current company's manifests that have marks.
QStringList ChavesComEventosPendentes();

// Deletes the mark in the transaction of the query object. The row stays
// locked until that transaction ends: another station that tries to settle
// it meanwhile meets a lock conflict (the event is still on its way). Raises
// the database error.
void RemoverEventoPendente(IConsulta &consulta, int rowId);

// How the clerk calls the event: "cancelamento", "encerramento",
// "inclusão de condutor".
QString NomeDoEvento(const QString &tpEvento);
