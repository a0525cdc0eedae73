#pragma once

// The provider between a query (with its detail queries) and a client data
// set. Reading: the master query's rows, each with the rows its detail
// queries return for it, become one nested packet. Writing: the change log of
// the whole tree is resolved in the query's transaction (the caller's), one
// generated statement per row:
//   - inserts and modifications parent first, deletes child first (the rows
//     below a deleted row are deleted with it);
//   - DELETE and UPDATE locate the row by the key fields (provider flag
//     InKey, else the table's primary key) plus, by update mode, the original
//     values of the changed (WhereChanged) or of all (WhereAll) InWhere
//     fields; WhereKeyOnly uses the key alone; a statement that reaches no
//     row is a RecordChangedError;
//   - before each row the BeforeUpdateRecord hook sees the delta data set
//     positioned on it (its master delta positioned on the parent row) and may
//     assign new values (generator ids, parent keys), change the update mode,
//     or write the row itself;
//   - a failing row goes to OnUpdateError; once the errors exceed the
//     allowed number the apply stops and everything it wrote is rolled back
//     to the save point taken at its start;
//   - in the caller's transaction the rows are written, not committed: the
//     client takes them back as pending if that transaction rolls back
//     instead (ApplyResult::whenNotCommitted).

#include "platform/db/ClientDataSet.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform::db {

class Database;
class QueryDataSet;

enum class UpdateMode { WhereAll, WhereChanged, WhereKeyOnly };
enum class ResolverResponse { Skip, Abort, Merge, Ignore };

class DataSetProvider : public QObject, public DataProvider
{
    Q_OBJECT

public:
    using BeforeUpdateRecordEvent = std::function<void(
        DataSetProvider &, DataSet *source, ClientDataSet &delta, UpdateKind, bool &applied)>;
    using AfterUpdateRecordEvent
        = std::function<void(DataSetProvider &, DataSet *source, ClientDataSet &delta, UpdateKind)>;
    using UpdateErrorEvent = std::function<void(DataSetProvider &,
                                                ClientDataSet &delta,
                                                const UpdateError &,
                                                UpdateKind,
                                                ResolverResponse &)>;
    using GetTableNameEvent
        = std::function<void(DataSetProvider &, DataSet *source, QString &tableName)>;
    using UpdateDataEvent = std::function<void(DataSetProvider &, ClientDataSet &delta)>;
    using Notify = std::function<void(DataSetProvider &)>;

    explicit DataSetProvider(QObject *parent = nullptr);
    ~DataSetProvider() override;

    QueryDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(QueryDataSet *dataSet) { m_dataSet = dataSet; }

    UpdateMode updateMode() const { return m_updateMode; }
    void setUpdateMode(UpdateMode mode) { m_updateMode = mode; }
    // A client may replace the statement text (off: only parameters).
    bool allowCommandText() const { return m_allowCommandText; }
    void setAllowCommandText(bool allow) { m_allowCommandText = allow; }

    BeforeUpdateRecordEvent beforeUpdateRecord;
    AfterUpdateRecordEvent afterUpdateRecord;
    UpdateErrorEvent onUpdateError;
    GetTableNameEvent onGetTableName;
    // Once per apply, before any row: may change provider flags of the delta.
    UpdateDataEvent onUpdateData;
    Notify beforeApplyUpdates;
    Notify afterApplyUpdates;

    // The next value of a generator, for a hook that keys new rows. During an
    // apply the values for every row still to be inserted at the level being
    // written are drawn in one round trip and handed out in order (the same
    // values one call per row would give on a quiet database; values a level
    // leaves unused are skipped, as those of a rolled-back apply are).
    // Outside an apply, one value per call. Raises DataSetError for a name
    // that is not a plain identifier.
    QVariant generatorValue(const QString &generator);

    DataPacket getData(const QString &commandText, const ParamList &params) override;
    ApplyResult applyUpdates(const FieldDefs &defs, const RowSet &rows, int maxErrors) override;
    int execute(const QString &commandText, const ParamList &params) override;

    // The statement that writes the delta's active record, with the values
    // to bind in order and the field each value comes from. Empty text:
    // nothing to write (an update that changes no column).
    struct GeneratedStatement
    {
        QString sql;
        QVariantList values;
        QStringList fields;
    };
    GeneratedStatement generateStatement(UpdateKind kind,
                                         const QString &tableName,
                                         const DataSet &delta,
                                         const QStringList &primaryKey) const;

private:
    class Resolver;
    class ApplySavepoint;
    struct KeptTexts;

    // The query with the client's statement text (when allowed) and parameter
    // values.
    QueryDataSet &prepareQuery(const QString &commandText, const ParamList &params);

    // Draws count values in one round trip; the last one drawn.
    qint64 drawGenerator(const QString &generator, qint64 count);

    // The statement texts of the applies so far and the generator
    // statements, kept while the connection stays the same.
    KeptTexts &keptTexts(Database &database);

    QPointer<QueryDataSet> m_dataSet;
    Resolver *m_resolver = nullptr; // during an apply
    std::unique_ptr<KeptTexts> m_kept;
    UpdateMode m_updateMode = UpdateMode::WhereAll;
    bool m_allowCommandText = true;
};

} // namespace platform::db
