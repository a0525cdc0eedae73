#pragma once

// A data set over one SQL statement: opening runs the statement in its
// transaction (starting it when it is not active) and fetches every row into
// memory, or only the first ones with fetchOnDemand(); the fields are made
// from the columns the server describes.
// Changing the SQL text closes the data set and re-reads the named
// parameters; a parameter whose name survives keeps its value.
//
// With cached updates, edits stay in the change log until applyUpdates()
// writes them through the update-record hook or the update-SQL object in the
// query's transaction; without, every post and delete is written at once
// (a query with neither hook nor update object is read-only). A query whose
// data source names a master is a detail: its parameters take the master's
// fields of the same names and it re-reads whenever the master moves.
//
// Column types become field types: smallint → Smallint, integer → Integer,
// bigint → LargeInt, numeric/decimal with a scale → BCD (size = scale),
// float/double → Float, date/time/timestamp → Date/Time/DateTime,
// char/varchar → String (size in characters), text blob → Memo, other blobs
// and OCTETS text → Blob, boolean → Boolean. The field's origin is
// "RELATION.COLUMN" when the column comes from a table; a column of a table
// is required when it is NOT NULL; an expression gets no provider flags.

#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {

class Database;
class DataSource;
class MasterLink;
class Statement;
class Transaction;
class UpdateSql;
struct Column;

enum class UpdateAction { Fail, Abort, Skip, Retry, Applied };

class QueryDataSet : public DataSet
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ sql WRITE setSql)

public:
    using UpdateRecordEvent = std::function<void(QueryDataSet &, UpdateKind, UpdateAction &)>;
    using UpdateErrorEvent
        = std::function<void(QueryDataSet &, const Exception &, UpdateKind, UpdateAction &)>;

    explicit QueryDataSet(QObject *parent = nullptr);
    ~QueryDataSet() override;

    Database *database() const;
    void setDatabase(Database *database);
    // Null: the database's default transaction.
    Transaction *transaction() const;
    void setTransaction(Transaction *transaction);

    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    // Lines joined with CR LF, as a string list's text.
    QString sqlText() const;
    void setSqlText(const QString &text);

    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    Param &paramByName(const QString &name) { return m_params.byName(name); }

    // Runs the statement as a command (insert, update, delete, DDL, execute
    // procedure) without opening the data set.
    void execSQL();
    // Rows changed by the last execSQL().
    qint64 rowsAffected() const { return m_rowsAffected; }

    // The field type a column becomes, and its definition.
    static FieldDef fieldDefFor(const Column &column);
    // The column definitions of the statement without running it.
    FieldDefs describe();

    // The master of a detail query (its data source's data set).
    DataSource *dataSource() const { return m_masterSource; }
    void setDataSource(DataSource *source);
    const std::vector<QueryDataSet *> &detailQueries() const { return m_detailQueries; }
    // Off: the detail no longer re-reads when its master moves, opens or
    // closes; a reader that walks a query tree itself (the provider) opens
    // each detail once per master row instead.
    bool followsMaster() const { return m_followsMaster; }
    void setFollowsMaster(bool follows) { m_followsMaster = follows; }

    // On: opening reads only the first rows and keeps the cursor open in
    // the query's transaction; the rest are read as the cursor, a bound grid
    // or a search reaches them (a list of any length opens in the same time
    // when the server can deliver it in its order without sorting it all).
    // Off (the default): every row is read at once.
    bool fetchOnDemand() const { return m_fetchOnDemand; }
    void setFetchOnDemand(bool on);
    // Rows read in one go on demand.
    static constexpr int kFetchPacket = 100;

    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    UpdateSql *updateObject() const;
    void setUpdateObject(UpdateSql *updateObject);
    bool canModify() const override;

    // Writes the cached changes in order, each through OnUpdateRecord or the
    // update object, then accepts them; the first failure (unless
    // OnUpdateError skips it) is raised, every change stays cached and
    // nothing of this apply stays written in the transaction.
    void applyUpdates();
    // The writing half of applyUpdates(): the changes stay cached.
    void writeUpdates();
    bool updatesPending() const { return changeCount() > 0; }
    // Accepts the cached changes as written.
    void commitUpdates() { mergeChangeLog(); }

    // The record being written is the active record while these run.
    UpdateRecordEvent onUpdateRecord;
    UpdateErrorEvent onUpdateError;

protected:
    void openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows) override;
    void closeData() override;
    bool moreRows() const override;
    void fetchRows(RowSet &rows, int count) override;
    void storeRow(UpdateKind kind, Row &row, const QVector<QVariant> &newValues) override;
    void rowStored(UpdateKind kind, const std::shared_ptr<Row> &row) override;

private:
    friend class MasterLink;
    void prepare();
    void bindParams();
    void writeRow(UpdateKind kind);
    void masterChanged();

    QPointer<Database> m_database;
    QPointer<Transaction> m_transaction;
    QStringList m_sql;
    ParamList m_params;
    qint64 m_rowsAffected = 0;
    std::unique_ptr<Statement> m_statement;
    DataSource *m_masterSource = nullptr;
    std::unique_ptr<MasterLink> m_masterLink;
    QPointer<QueryDataSet> m_masterQuery;
    std::vector<QueryDataSet *> m_detailQueries;
    bool m_followsMaster = true;
    // Appends up to count rows (all for a negative count) from the open
    // cursor, and closes it after the last.
    void readRows(RowSet &rows, int count);

    FieldDefs m_openDefs; // the columns of the open cursor
    bool m_fetchOnDemand = false;
    bool m_cachedUpdates = false;
    // A module's update object may go before its query (made first among
    // the module's children).
    QPointer<UpdateSql> m_updateObject;
};

// Writes the cached updates of the given queries and commits the transaction
// retaining; on failure rolls back retaining, keeps the updates cached and
// raises.
void applyCachedUpdates(Transaction &transaction, const std::vector<QueryDataSet *> &dataSets);

} // namespace platform::db
