/*
 * Builds the UPDATE, INSERT or DELETE text for a dataset's active record from its fields, and runs
 * it through an UpdateSql bound to that dataset. BuildStatement picks columns by field kind,
 * provider flags, changed or null state and the exclusion list. The shared key helper writes the
 * WHERE clause for modify and delete. UpdateRecord fills only the statement slot matching the kind
 * before applying.
 */
#include "src/data/uTableDataUpdater.h"

#include "lib/core/uStringBuilder.h"
#include "platform/db/UpdateSql.h"

using namespace platform::db;

namespace {

// Fields of any other kind, and nested dataset fields, are never written or compared.
bool isDataField(const Field *f)
{
    return f->fieldKind() == FieldKind::Data && f->dataType() != FieldType::DataSet;
}

// A single value gives a one-name list, e.g. QVariant("  id ") gives {"id"}; a blank or null
// value, or a blank list element, yields an empty name that appendKeyConditions rejects.
QStringList keyNames(const QVariant &keyFields)
{
    if (keyFields.typeId() == QMetaType::QStringList
        || keyFields.typeId() == QMetaType::QVariantList) {
        QStringList names;
        for (const QVariant &v : keyFields.toList())
            names << v.toString().trimmed();
        return names;
    }
    return {keyFields.toString().trimmed()};
}

void appendKeyConditions(IStringBuilder &sb,
                         const QString &tableName,
                         const DataSet &dataSet,
                         const QStringList &keys)
{
    // Without a key the statement would not say which row it writes.
    if (keys.isEmpty() || keys.contains(QString()))
        throw DataSetError(
            QStringLiteral("Campos-chave não informados para gravar a tabela %1").arg(tableName));
    // Each key is compared with its value as read, e.g. keys {id, empresa} give "id = :OLD_id and
    // empresa = :OLD_empresa".
    for (int i = 0; i < keys.size(); ++i) {
        if (i >= 1)
            sb.Append(QStringLiteral(" and"));
        sb.AppendLn(QStringLiteral(" %1 = :OLD_%1").arg(keys.at(i)), true);
    }
    // Each changed non-blob field flagged InWhere is also matched against its old value, so a row
    // altered since it was read matches nothing; a null old value needs IS NULL because "= null"
    // never matches in SQL.
    for (Field *f : dataSet.fields()) {
        if (keys.contains(f->fieldName(), Qt::CaseInsensitive) || !isDataField(f)
            || !f->hasProviderFlag(InWhere) || f->isBlob() || !f->isChanged())
            continue;
        if (f->oldValue().isNull())
            sb.AppendLn(QStringLiteral(" and %1 IS NULL").arg(f->fieldName()), true);
        else
            sb.AppendLn(QStringLiteral(" and %1 = :OLD_%1").arg(f->fieldName()), true);
    }
}

} // namespace

QString TTableDataUpdater::BuildStatement(const QString &tableName,
                                          const DataSet &dataSet,
                                          const QString &excludedFields,
                                          const QVariant &keyFields,
                                          UpdateKind updateKind)
{
    const QStringList keys = keyNames(keyFields);
    QStringList excluded;
    // Empty pieces are skipped and names trimmed, so "obs, data_alt," excludes obs and data_alt.
    for (const QString &name : excludedFields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        excluded << name.trimmed();
    TStringBuilder sb;
    switch (updateKind) {
    case UpdateKind::Modify: {
        sb.AppendLn(QStringLiteral("update %1 set").arg(tableName), true);
        bool first = true;
        for (Field *f : dataSet.fields()) {
            if (!isDataField(f) || !f->hasProviderFlag(InUpdate) || !f->isChanged()
                || excluded.contains(f->fieldName(), Qt::CaseInsensitive))
                continue;
            if (!first)
                sb.Append(QStringLiteral(","));
            sb.AppendLn(QStringLiteral("%1 = :%1").arg(f->fieldName()), true);
            first = false;
        }
        // No changed column remains, so the empty result tells UpdateRecord to run nothing.
        if (first)
            return {};
        sb.AppendLn(QStringLiteral("where"), true);
        appendKeyConditions(sb, tableName, dataSet, keys);
        break;
    }
    case UpdateKind::Insert: {
        sb.Append(QStringLiteral("insert into %1 (").arg(tableName));
        QStringList names;
        // Insert ignores the changed state and the exclusion list; only non-null fields are
        // listed, so null columns are left out of the statement.
        for (Field *f : dataSet.fields())
            if (isDataField(f) && f->hasProviderFlag(InUpdate) && !f->isNull())
                names << f->fieldName();
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                sb.Append(QStringLiteral(","));
            sb.AppendLn(names.at(i), true);
        }
        sb.AppendLn(QStringLiteral(") values ("), true);
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                sb.Append(QStringLiteral(","));
            sb.AppendLn(QLatin1Char(':') + names.at(i), true);
        }
        sb.AppendLn(QStringLiteral(")"), true);
        break;
    }
    // Delete writes no columns, only the key and InWhere conditions.
    case UpdateKind::Delete:
        sb.Append(QStringLiteral("delete from %1 ").arg(tableName));
        sb.AppendLn(QStringLiteral("where"), true);
        appendKeyConditions(sb, tableName, dataSet, keys);
        break;
    }
    return sb.ToString();
}

void TTableDataUpdater::UpdateRecord(const QString &tableName,
                                     QueryDataSet &dataSet,
                                     const QString &excludedFields,
                                     const QVariant &keyFields,
                                     UpdateAction &updateAction,
                                     UpdateKind updateKind)
{
    const QString sql = BuildStatement(tableName, dataSet, excludedFields, keyFields, updateKind);
    if (!sql.isEmpty()) {
        UpdateSql updater;
        updater.setDataSet(&dataSet);
        switch (updateKind) {
        case UpdateKind::Modify:
            updater.modifySql = sql;
            break;
        case UpdateKind::Insert:
            updater.insertSql = sql;
            break;
        case UpdateKind::Delete:
            updater.deleteSql = sql;
            break;
        }
        updater.apply(updateKind);
    }
    // Set even when no statement was built; not reached if apply throws.
    updateAction = UpdateAction::Applied;
}
