#pragma once

// Writes one cached change of a query at the moment it is applied: the
// UPDATE, INSERT or DELETE statement for the query's active record, built
// from its fields and run through an update object bound to the query (each
// ":NAME" takes the field's new value, each ":OLD_NAME" its value as read).
// Used from the update-record hooks of registers that write their own rows.

#include "platform/db/DataSetError.h"
#include "platform/db/QueryDataSet.h"

#include <QString>
#include <QVariant>

class TTableDataUpdater
{
public:
    // keyFields: one key field name, or a QStringList / QVariantList of names.
    // excludedFields: comma-separated names UPDATE never sets (compared as
    // whole names, without regard to case).
    // A modify that changes no column runs nothing; a modify or delete
    // without key field names raises DataSetError, one that reaches no row
    // RecordChangedError. updateAction becomes Applied
    // once the row is written (or needs no writing).
    static void UpdateRecord(const QString &tableName,
                             platform::db::QueryDataSet &dataSet,
                             const QString &excludedFields,
                             const QVariant &keyFields,
                             platform::db::UpdateAction &updateAction,
                             platform::db::UpdateKind updateKind);

    // The statement UpdateRecord runs (empty when nothing is to be written).
    static QString BuildStatement(const QString &tableName,
                                  const platform::db::DataSet &dataSet,
                                  const QString &excludedFields,
                                  const QVariant &keyFields,
                                  platform::db::UpdateKind updateKind);
};
