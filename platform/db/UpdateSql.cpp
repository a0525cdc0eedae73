/*
 * Writes one cached change of a query data set to the database. apply picks the SQL text for the
 * kind of change and runs it as a Statement in the data set's own database and transaction. Before
 * it runs, bindFields fills every named parameter from the active record's fields.
 */
#include "platform/db/UpdateSql.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace platform::db {

UpdateSql::UpdateSql(QObject *parent)
    : QObject(parent)
{}

// Insert and Delete return their own text; Modify, and any value outside the three cases, falls
// through to modifySql.
const QString &UpdateSql::sqlFor(UpdateKind kind) const
{
    switch (kind) {
    case UpdateKind::Insert:
        return insertSql;
    case UpdateKind::Delete:
        return deleteSql;
    case UpdateKind::Modify:
        break;
    }
    return modifySql;
}

void UpdateSql::bindFields(Statement &statement, const DataSet &dataSet)
{
    ParamList &params = statement.params();
    for (int i = 0; i < params.count(); ++i) {
        Param &p = params[i];
        QString name = p.name();
        if (name.isEmpty())
            continue;
        bool old = false;
        // OLD_ is always stripped and binds dbOldValue. NEW_ is stripped only when no field has
        // the full name: with a field named NEW_PRICE, :NEW_PRICE binds that field, otherwise it
        // binds PRICE's dbValue.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            old = true;
            name = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive)
                   && !dataSet.findField(name)) {
            name = name.mid(4);
        }
        Field *f = dataSet.findField(name);
        if (!f)
            throw DataSetError(
                QStringLiteral("%1: Field '%2' not found").arg(dataSet.objectName(), name));
        p.setValue(old ? f->dbOldValue() : f->dbValue());
    }
}

void UpdateSql::apply(UpdateKind kind)
{
    if (!m_dataSet || !m_dataSet->database())
        throw DataSetError(QStringLiteral("Update object has no data set"));
    // A blank or whitespace-only text counts as missing, and the error names the data set.
    const QString &sql = sqlFor(kind);
    if (sql.trimmed().isEmpty())
        throw DataSetError(
            QStringLiteral("%1: No SQL for this update kind").arg(m_dataSet->objectName()));
    Statement statement(*m_dataSet->database(), m_dataSet->transaction());
    statement.setSql(sql);
    statement.prepare();
    bindFields(statement, *m_dataSet);
    statement.execute();
    if (kind != UpdateKind::Insert && statement.rowsAffected() == 0)
        throw RecordChangedError(QStringLiteral("Record not found or changed by another user"),
                                 kind);
}

} // namespace platform::db
