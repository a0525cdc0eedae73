/*
 * Runs one SQL statement as a data set. Setting the database, transaction or SQL closes it and
 * drops the prepared Statement, so the next open prepares again. Opening prepares, binds
 * parameters (a detail takes same-named master fields), executes, and reads rows into a RowSet
 * whose field definitions come from the described columns. Master and detail queries keep pointers
 * to each other, and a MasterLink re-opens the detail when its master moves. Posted changes are
 * written at once through writeRow. With cached updates they wait for writeUpdates, which runs
 * inside a savepoint, and then for commitUpdates, which merges the log.
 */
#include "platform/db/QueryDataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/ParamRewrite.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform::db {

// Re-reads a detail query whenever its master's active record changes.
class MasterLink : public DataLink
{
public:
    explicit MasterLink(QueryDataSet *detail)
        : m_detail(detail)
    {}

protected:
    void activeChanged() override { m_detail->masterChanged(); }
    void dataSetChanged() override { m_detail->masterChanged(); }
    void dataSetScrolled(int) override { m_detail->masterChanged(); }
    // Only a whole-record change, reported with a null field, re-reads the detail; an edit
    // reported for a single field does not.
    void recordChanged(Field *field) override
    {
        if (!field)
            m_detail->masterChanged();
    }

private:
    QueryDataSet *m_detail;
};

// Starts from the column's name and size; each branch sets the type and clears the size for
// fixed-size types. Scaled integers become BCD, whose size holds the scale and whose precision is
// the digit count of the storage type: an INTEGER column with scale 2 gives BCD with size 2 and
// precision 9.
FieldDef QueryDataSet::fieldDefFor(const Column &c)
{
    FieldDef def;
    def.name = c.name;
    def.size = c.size;
    switch (c.type) {
    case SqlType::SmallInt:
    case SqlType::Integer:
    case SqlType::BigInt:
        if (c.scale > 0) {
            def.type = FieldType::BCD;
            def.size = c.scale;
            def.precision = c.type == SqlType::SmallInt ? 4 : (c.type == SqlType::Integer ? 9 : 18);
        } else {
            def.type
                = c.type == SqlType::SmallInt
                      ? FieldType::Smallint
                      : (c.type == SqlType::Integer ? FieldType::Integer : FieldType::LargeInt);
            def.size = 0;
        }
        break;
    case SqlType::Float:
    case SqlType::Double:
        def.type = FieldType::Float;
        def.size = 0;
        break;
    case SqlType::Date:
        def.type = FieldType::Date;
        def.size = 0;
        break;
    case SqlType::Time:
        def.type = FieldType::Time;
        def.size = 0;
        break;
    case SqlType::Timestamp:
        def.type = FieldType::DateTime;
        def.size = 0;
        break;
    case SqlType::Char:
    case SqlType::VarChar:
        // Text in a binary charset becomes a Blob field but keeps the column's byte size, unlike
        // the other blob branches.
        def.type = c.binaryText ? FieldType::Blob : FieldType::String;
        break;
    case SqlType::TextBlob:
        def.type = FieldType::Memo;
        def.size = 0;
        break;
    case SqlType::Blob:
        def.type = FieldType::Blob;
        def.size = 0;
        break;
    case SqlType::Boolean:
        def.type = FieldType::Boolean;
        def.size = 0;
        break;
    // Null and unknown column types fall back to strings that keep the reported size.
    default:
        def.type = FieldType::String;
        break;
    }
    // Only a column that reports a relation gets an origin and a required flag; a nullable table
    // column stays optional.
    if (!c.relation.isEmpty()) {
        def.origin = c.relation + QLatin1Char('.') + c.fieldName;
        def.required = !c.nullable;
    } else {
        // An expression has no column to write to.
        def.providerFlags = 0;
    }
    return def;
}

QueryDataSet::QueryDataSet(QObject *parent)
    : DataSet(parent)
{}

// Unlinks both ways so neither side keeps a pointer to a destroyed query. This query leaves its
// master's detail list, and each detail's master is cleared. The update object is detached only if
// it still points here.
QueryDataSet::~QueryDataSet()
{
    if (m_masterQuery) {
        auto &list = m_masterQuery->m_detailQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    for (QueryDataSet *detail : m_detailQueries)
        detail->m_masterQuery = nullptr;
    if (m_updateObject && m_updateObject->dataSet() == this)
        m_updateObject->setDataSet(nullptr);
}

Database *QueryDataSet::database() const
{
    return m_database;
}

void QueryDataSet::setDatabase(Database *database)
{
    // The Statement is constructed on one database, so it is discarded and the next prepare builds
    // it on the new one.
    if (database == m_database)
        return;
    close();
    m_statement.reset();
    m_database = database;
}

Transaction *QueryDataSet::transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->defaultTransaction() : nullptr;
}

void QueryDataSet::setTransaction(Transaction *transaction)
{
    // Closed first so an open cursor does not keep reading in the previous transaction; the
    // statement is rebuilt at the next prepare.
    if (transaction == m_transaction)
        return;
    close();
    m_statement.reset();
    m_transaction = transaction;
}

void QueryDataSet::setSql(const QStringList &lines)
{
    // Equal lines are a no-op, so the data set stays open and the parameter values stay as they
    // are.
    if (lines == m_sql)
        return;
    close();
    m_statement.reset();
    m_sql = lines;
    QStringList names;
    // Parameter names come from the rewritten text's positions; empty names are skipped, since
    // Statement treats those positions as positional.
    for (const QString &name : rewriteNamedParams(sqlText()).positions)
        if (!name.isEmpty())
            names << name;
    m_params.reset(names);
}

QString QueryDataSet::sqlText() const
{
    return m_sql.join(QStringLiteral("\r\n"));
}

void QueryDataSet::setSqlText(const QString &text)
{
    // Splits on CR LF or bare LF, so a text with either line end gives the same lines, and an
    // unchanged text is a no-op in setSql.
    setSql(text.split(QRegularExpression(QStringLiteral("\r\n|\n"))));
}

// Detaches from any previous master before linking: the old detail-list entry and the old link go
// first. Only a master that is itself a QueryDataSet records this query in its detail list; any
// other data set still gets a MasterLink and so still drives re-reads.
void QueryDataSet::setDataSource(DataSource *source)
{
    if (source == m_masterSource)
        return;
    if (m_masterQuery) {
        auto &list = m_masterQuery->m_detailQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_masterQuery = nullptr;
    }
    m_masterLink.reset();
    m_masterSource = source;
    if (!source)
        return;
    if (auto *master = qobject_cast<QueryDataSet *>(source->dataSet())) {
        m_masterQuery = master;
        master->m_detailQueries.push_back(this);
    }
    m_masterLink = std::make_unique<MasterLink>(this);
    m_masterLink->setDataSource(source);
}

void QueryDataSet::masterChanged()
{
    // Re-reads only an open detail that follows its master and has a master data set; a closed
    // detail stays closed.
    if (!m_followsMaster || !active() || !m_masterSource || !m_masterSource->dataSet())
        return;
    // Also for a new master record: its parameters are null and the detail
    // shows nothing instead of the rows of the record it was on.
    close();
    open();
}

void QueryDataSet::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    // Switching mode with unwritten changes is refused; those changes would otherwise be neither
    // written at once nor left for an apply.
    if (active() && changeCount() > 0)
        throw DataSetError(QStringLiteral("%1: Cached updates are pending").arg(objectName()));
    m_cachedUpdates = on;
}

UpdateSql *QueryDataSet::updateObject() const
{
    return m_updateObject;
}

void QueryDataSet::setUpdateObject(UpdateSql *updateObject)
{
    // The previous update object is detached only if it still belongs to this query, as the
    // destructor does.
    if (m_updateObject && m_updateObject->dataSet() == this)
        m_updateObject->setDataSet(nullptr);
    m_updateObject = updateObject;
    if (m_updateObject)
        m_updateObject->setDataSet(this);
}

bool QueryDataSet::canModify() const
{
    // Editable only when a write path exists: cached updates defer writing, while an update object
    // or the OnUpdateRecord hook writes each change.
    return DataSet::canModify() && (m_cachedUpdates || m_updateObject || onUpdateRecord);
}

// Checks the database and transaction, starts the transaction if idle, and builds the Statement on
// first use. It rebinds the Statement to transaction() on every call, so a later setTransaction or
// a different default takes effect. Preparation is skipped when the statement is already prepared.
void QueryDataSet::prepare()
{
    if (!m_database)
        throw DataSetError(QStringLiteral("%1: Database not assigned").arg(objectName()));
    Transaction *tr = transaction();
    if (!tr)
        throw DataSetError(QStringLiteral("%1: Transaction not assigned").arg(objectName()));
    if (!tr->inTransaction())
        tr->start();
    if (!m_statement) {
        m_statement = std::make_unique<Statement>(*m_database, tr);
        m_statement->setSql(sqlText());
    }
    m_statement->setTransaction(tr);
    if (!m_statement->isPrepared())
        m_statement->prepare();
}

// Copies the master's same-named field values into this query's own parameters first, so they stay
// as the last master values. Each value then goes to the statement's parameter of that name. A
// blob parameter is copied whole so its blob kind goes with it; others pass only the value. A
// parameter the statement lacks is skipped, and with no active master the stored values are used
// as they stand.
void QueryDataSet::bindParams()
{
    DataSet *master = m_masterSource ? m_masterSource->dataSet() : nullptr;
    ParamList &target = m_statement->params();
    for (int i = 0; i < m_params.count(); ++i) {
        Param &p = m_params[i];
        if (master && master->active())
            if (Field *f = master->findField(p.name()))
                p.setValue(f->dbValue());
        if (Param *t = target.find(p.name())) {
            if (p.blobKind() != BlobKind::None)
                *t = p;
            else
                t->setValue(p.value());
        }
    }
}

// Prepares without executing, so the columns come from the server's description and no rows are
// read.
FieldDefs QueryDataSet::describe()
{
    prepare();
    FieldDefs defs;
    for (const Column &c : m_statement->columns())
        defs.push_back(fieldDefFor(c));
    return defs;
}

// execute() leaves the first row fetched. The field definitions are kept in m_openDefs because
// later fetchRows calls convert rows with them. On demand only kFetchPacket rows are read now;
// otherwise -1 reads them all.
void QueryDataSet::openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows)
{
    prepare();
    bindParams();
    m_statement->execute();
    defs.clear();
    for (const Column &c : m_statement->columns())
        defs.push_back(fieldDefFor(c));
    rows = std::make_shared<RowSet>();
    m_openDefs = defs;
    readRows(*rows, m_fetchOnDemand ? kFetchPacket : -1);
}

void QueryDataSet::readRows(RowSet &rows, int count)
{
    const FieldDefs &defs = m_openDefs;
    try {
        // The cursor always stands on the next row to take: execute() has
        // already fetched the first one.
        for (int taken = 0; !m_statement->eof() && (count < 0 || taken < count); ++taken) {
            auto row = std::make_shared<Row>();
            row->id = Row::nextId();
            const QVariantList &values = m_statement->row();
            row->values.resize(qsizetype(defs.size()));
            for (size_t i = 0; i < defs.size(); ++i)
                row->values[qsizetype(i)] = Field::fromDb(defs[i], values.value(qsizetype(i)));
            rows.rows.push_back(std::move(row));
            m_statement->next();
        }
    } catch (...) {
        m_statement->close();
        throw;
    }
    // Closing after the last row frees the cursor as soon as everything is read.
    if (m_statement->eof())
        m_statement->close();
}

bool QueryDataSet::moreRows() const
{
    return m_statement && m_statement->isOpen() && !m_statement->eof();
}

void QueryDataSet::fetchRows(RowSet &rows, int count)
{
    // A request is raised to at least one packet: a count of 10 reads 100 rows, 250 reads 250, and
    // a negative count reads the rest.
    if (moreRows())
        readRows(rows, count < 0 ? -1 : std::max(count, kFetchPacket));
}

void QueryDataSet::setFetchOnDemand(bool on)
{
    if (on == m_fetchOnDemand)
        return;
    close();
    m_fetchOnDemand = on;
}

void QueryDataSet::closeData()
{
    // Only the cursor is closed; the statement stays prepared for the next open.
    if (m_statement && m_statement->isOpen())
        m_statement->close();
}

// Closes an open data set first, because the statement is shared with the data set's cursor. Then
// it runs the statement and records the affected-row count. A statement that returns rows is
// closed right after.
void QueryDataSet::execSQL()
{
    if (active())
        close();
    prepare();
    bindParams();
    m_statement->execute();
    m_rowsAffected = m_statement->rowsAffected();
    if (m_statement->isOpen())
        m_statement->close();
}

// Loops only when OnUpdateError answers Retry. OnUpdateRecord decides first: Applied or Skip ends
// the write, Abort raises EAbort, and Fail falls through to the update object. With neither hook
// nor update object the write fails with an error that OnUpdateError can still skip or retry.
void QueryDataSet::writeRow(UpdateKind kind)
{
    for (;;) {
        UpdateAction action = UpdateAction::Fail;
        try {
            if (onUpdateRecord) {
                onUpdateRecord(*this, kind, action);
                if (action == UpdateAction::Applied || action == UpdateAction::Skip)
                    return;
                if (action == UpdateAction::Abort)
                    throw EAbort();
            }
            if (!m_updateObject)
                throw DataSetError(
                    QStringLiteral("%1: Update failed: no update object").arg(objectName()));
            m_updateObject->apply(kind);
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            UpdateAction response = UpdateAction::Fail;
            // Without an error handler the response stays Fail and the original exception is
            // raised again.
            if (onUpdateError)
                onUpdateError(*this, e, kind, response);
            switch (response) {
            case UpdateAction::Retry:
                continue;
            case UpdateAction::Skip:
            case UpdateAction::Applied:
                return;
            case UpdateAction::Abort:
                throw EAbort();
            case UpdateAction::Fail:
                throw;
            }
        }
    }
}

void QueryDataSet::storeRow(UpdateKind kind, Row &, const QVector<QVariant> &)
{
    // With cached updates nothing is written here; the change stays in the log for writeUpdates.
    if (!m_cachedUpdates)
        writeRow(kind);
}

void QueryDataSet::rowStored(UpdateKind, const std::shared_ptr<Row> &)
{
    // After an immediate write the log is merged, so the row no longer counts as pending.
    if (!m_cachedUpdates)
        mergeChangeLog();
}

void QueryDataSet::applyUpdates()
{
    // The log is merged only after every write succeeded; an exception from writeUpdates leaves it
    // untouched.
    writeUpdates();
    commitUpdates();
}

void QueryDataSet::writeUpdates()
{
    // Needs an open data set in browse mode; with no changes no savepoint is taken.
    checkActive();
    checkBrowseMode();
    if (changeCount() == 0)
        return;
    prepare();
    // A row that fails takes back the rows written before it: the change log
    // still holds them all, and a retry must write each of them once.
    Savepoint savepoint(*m_database, transaction(), QStringLiteral("mdfe_cached_updates"));
    visitChanges([this](Row &row) {
        // Each row's status picks the write kind: Inserted gives Insert, Deleted gives Delete, and
        // any other status gives Modify.
        const UpdateKind kind
            = row.status == UpdateStatus::Inserted
                  ? UpdateKind::Insert
                  : (row.status == UpdateStatus::Deleted ? UpdateKind::Delete : UpdateKind::Modify);
        writeRow(kind);
    });
    // Released only after all rows are written; if a write throws, the Savepoint's destructor
    // rolls back to it.
    savepoint.release();
}

// Writes every query before committing, and merges the logs only after the commit. A failure at
// any point therefore rolls back while each query still holds its changes, so the whole set can be
// applied again.
void applyCachedUpdates(Transaction &transaction, const std::vector<QueryDataSet *> &dataSets)
{
    try {
        for (QueryDataSet *ds : dataSets)
            ds->writeUpdates();
        transaction.commitRetaining();
        for (QueryDataSet *ds : dataSets)
            ds->commitUpdates();
    } catch (...) {
        // Rolls back only a transaction that is still active after the failure.
        if (transaction.inTransaction())
            transaction.rollbackRetaining();
        throw;
    }
}

} // namespace platform::db
