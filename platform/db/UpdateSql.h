#pragma once

// The statements through which a query's cached changes are written. Each
// statement names the active record's fields as parameters: ":name" (or
// ":NEW_name") binds the new value, ":OLD_name" the value as read.

#include "platform/db/DataSetError.h"

#include <QObject>
#include <QString>

namespace platform::db {

class DataSet;
class QueryDataSet;
class Statement;

class UpdateSql : public QObject
{
    Q_OBJECT

public:
    explicit UpdateSql(QObject *parent = nullptr);

    QString modifySql;
    QString insertSql;
    QString deleteSql;
    QString refreshSql;

    QueryDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(QueryDataSet *dataSet) { m_dataSet = dataSet; }

    const QString &sqlFor(UpdateKind kind) const;
    // Runs the statement of the kind for the data set's active record in the
    // data set's transaction. An update or delete that reaches no row raises
    // RecordChangedError.
    void apply(UpdateKind kind);

    // Binds every parameter of the statement from the data set's active
    // record; a name that matches no field raises DataSetError.
    static void bindFields(Statement &statement, const DataSet &dataSet);

private:
    QueryDataSet *m_dataSet = nullptr;
};

} // namespace platform::db
