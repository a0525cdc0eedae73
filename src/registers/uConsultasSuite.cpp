/*
 * Runs parameterised SQL on a given database and transaction through the IConsulta factory, and
 * builds the SQL text for linked updates, the acgf filter and a data set's update commands. Each
 * helper that runs SQL goes through Preparar, which sets the text and binds each map entry by
 * parameter name.
 */
#include "src/registers/uConsultasSuite.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/UpdateSql.h"
#include "src/data/IConsulta.h"
#include "src/data/kxIBQuery.h"

#include <limits>

namespace {

IConsultaPtr Preparar(platform::db::Database *database,
                      platform::db::Transaction *transaction,
                      const QString &sql,
                      const QVariantMap &params)
{
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(database, transaction);
    query->GetSQL().SetText(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->ParamByName(it.key()).setValue(it.value());
    return query;
}

} // namespace

QVariant ConsultarValor(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &sql,
                        const QVariantMap &params)
{
    IConsultaPtr query = Preparar(database, transaction, sql, params);
    query->Open();
    // Returns the first column of the first row, or a null QVariant when there are no rows.
    const QVariant value = query->IsEmpty() ? QVariant() : query->Fields().at(0)->value();
    query->Close();
    return value;
}

QVariantMap ConsultarLinha(platform::db::Database *database,
                           platform::db::Transaction *transaction,
                           const QString &sql,
                           const QVariantMap &params)
{
    IConsultaPtr query = Preparar(database, transaction, sql, params);
    query->Open();
    QVariantMap row;
    // Keys are upper-cased column names, so callers look up "NOME" whatever case is reported. A
    // repeated name keeps the last column's value, and no rows give an empty map.
    if (!query->IsEmpty())
        for (platform::db::Field *field : query->Fields())
            row.insert(field->fieldName().toUpper(), field->value());
    query->Close();
    return row;
}

int ExecutarComando(platform::db::Database *database,
                    platform::db::Transaction *transaction,
                    const QString &sql,
                    const QVariantMap &params)
{
    IConsultaPtr query = Preparar(database, transaction, sql, params);
    query->Execute();
    return query->RowsAffected();
}

bool ContarMaiorQueZero(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &sql,
                        const QVariantMap &params)
{
    // A null result (no rows) converts to 0 and so reads as false.
    return ConsultarValor(database, transaction, sql, params).toLongLong() > 0;
}

int ProximoValorGerador(platform::db::Database *database,
                        platform::db::Transaction *transaction,
                        const QString &generator)
{
    // The generator name goes into the SQL text itself, not a parameter. gen_id advances the
    // generator by 1 and returns the new value as 64 bits.
    const qint64 value
        = ConsultarValor(database,
                         transaction,
                         QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(generator))
              .toLongLong();
    // Values outside int raise a conversion error: 2147483648 throws, while 2147483647 is
    // returned.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw platform::db::DbError(platform::db::DbError::Category::Conversion,
                                    QStringLiteral("O gerador %1 passou do limite dos códigos (%2)")
                                        .arg(generator)
                                        .arg(value));
    return int(value);
}

int AtualizarVinculado(platform::db::Database *database,
                       platform::db::Transaction *transaction,
                       const platform::db::DataSet &origem,
                       const QList<QPair<QString, QString>> &colunas,
                       const QString &tabela,
                       const QString &chave,
                       const QVariant &valorChave)
{
    // A null key writes nothing and reports 0 rows without touching the database.
    if (valorChave.isNull())
        return 0;
    QStringList atribuicoes;
    QVariantMap params;
    // Only source columns that exist in origem and are changed get written, each under its
    // destination name. For example, {("NOME","RAZAO")} on table CLIENTE with key ID and NOME
    // changed gives "update CLIENTE set RAZAO = :RAZAO where ID = :ID".
    for (const auto &[fonte, destino] : colunas) {
        const platform::db::Field *field = origem.findField(fonte);
        if (!field || !field->isChanged())
            continue;
        atribuicoes << QStringLiteral("%1 = :%1").arg(destino);
        params.insert(destino, field->dbValue());
    }
    if (atribuicoes.isEmpty())
        return 0;
    params.insert(chave, valorChave);
    return ExecutarComando(database,
                           transaction,
                           QStringLiteral("update %1 set %2 where %3 = :%3")
                               .arg(tabela, atribuicoes.join(QStringLiteral(", ")), chave),
                           params);
}

QString CriterioInscricaoEstadual(const QString &ie, QVariantMap &params)
{
    const QString texto = ie.trimmed();
    // A blank text matches rows whose acgf is null or only spaces. Otherwise the trimmed text is
    // bound as :acgf into the caller's params.
    if (texto.isEmpty())
        return QStringLiteral("coalesce(trim(acgf), '') = ''");
    params.insert(QStringLiteral("acgf"), texto);
    return QStringLiteral("acgf = :acgf");
}

void DefinirComandosDeGravacao(platform::db::UpdateSql &update,
                               const QString &tabela,
                               const QString &chave,
                               const QStringList &colunas)
{
    QStringList atribuicoes;
    QStringList valores;
    // For table T, key ID and columns A and B this builds "update T set A = :A, B = :B where ID =
    // :OLD_ID", "insert into T (ID, A, B) values (:ID, :A, :B)" and "delete from T where ID =
    // :OLD_ID". The key enters the set clause only when it is listed.
    for (const QString &coluna : colunas) {
        atribuicoes << QStringLiteral("%1 = :%1").arg(coluna);
        valores << QLatin1Char(':') + coluna;
    }
    update.modifySql = QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                           .arg(tabela, atribuicoes.join(QStringLiteral(", ")), chave);
    update.insertSql = QStringLiteral("insert into %1 (%2, %3) values (:%2, %4)")
                           .arg(tabela,
                                chave,
                                colunas.join(QStringLiteral(", ")),
                                valores.join(QStringLiteral(", ")));
    update.deleteSql = QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(tabela, chave);
}

bool ReabrirConsulta(TkxIBQuery &query,
                     const QStringList &condicoes,
                     const QString &ordem,
                     const QVariantMap &params)
{
    // The query is closed first so the new conditions and order take effect. Parameters are bound
    // after BuildSQL, on the SQL it built. Returns true when at least one row came back.
    query.close();
    query.Conditions = condicoes;
    query.OrderBy = ordem;
    query.BuildSQL();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.paramByName(it.key()).setValue(it.value());
    query.open();
    return !query.isEmpty();
}
