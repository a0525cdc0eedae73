#pragma once

// One-shot statements of the suite registers (duplicate counts, look-ups,
// copies between registers, generator values), each run through a query
// object of the process-wide factory on a given database and transaction,
// every value bound as a named parameter.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TkxIBQuery;

namespace platform::db {
class DataSet;
class Database;
class Transaction;
class UpdateSql;
} // namespace platform::db

// The first column of the first row; null when the statement returns no row.
// Also for "insert ... returning".
QVariant ConsultarValor(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &sql,
                        const QVariantMap &params = {});

// The first row as column name (upper case, as the server names it) to value;
// empty when the statement returns no row.
QVariantMap ConsultarLinha(platform::db::Database *database,
                           platform::db::Transaction *transaction,
                           const QString &sql,
                           const QVariantMap &params = {});

// Runs a command; the rows it affected.
int ExecutarComando(platform::db::Database *database,
                    platform::db::Transaction *transaction,
                    const QString &sql,
                    const QVariantMap &params = {});

// select count(*) ... above zero.
bool ContarMaiorQueZero(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &sql,
                        const QVariantMap &params = {});

// The next value of a generator (a name of the code, never user text).
int ProximoValorGerador(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &generator);

// Keeps a linked row of another register in step with a row being stored:
// every column of `colunas` (source column, target column) whose value in
// the source row differs from its original is written, with
//   update <tabela> set <target> = :<target>, ... where <chave> = :<chave>
// and `valorChave` bound; nothing runs when no listed column changed or the
// key is null. The rows it updated.
int AtualizarVinculado(platform::db::Database *database,
                       platform::db::Transaction *transaction,
                       const platform::db::DataSet &origem,
                       const QList<QPair<QString, QString>> &colunas,
                       const QString &tabela,
                       const QString &chave,
                       const QVariant &valorChave);

// The condition on the state registration (column acgf) of the duplicate
// checks: equal to the trimmed registration, bound into params, or, for a
// blank one, null or blank in the row as well.
QString CriterioInscricaoEstadual(const QString &ie, QVariantMap &params);

// The statements of an update object that writes the listed columns of a
// table whose rows are keyed by `chave` (":OLD_<chave>" locates them).
void DefinirComandosDeGravacao(platform::db::UpdateSql &update,
                               const QString &tabela,
                               const QString &chave,
                               const QStringList &colunas);

// Closes the builder query, rebuilds it with these conditions and this
// order, binds the values and opens it; true when it holds a row.
bool ReabrirConsulta(TkxIBQuery &query,
                     const QStringList &condicoes,
                     const QString &ordem,
                     const QVariantMap &params = {});
