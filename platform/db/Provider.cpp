#include "platform/db/Provider.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <unordered_map>

namespace platform::db {

namespace {

// The rows below a deleted row go with it: inserted ones never reached the
// database, the others become deletes.
void cascadeDeletes(RowSet &set, bool parentDeleted)
{
    auto &rows = set.rows;
    if (parentDeleted)
        rows.erase(std::remove_if(rows.begin(),
                                  rows.end(),
                                  [](const std::shared_ptr<Row> &r) {
                                      return r->status == UpdateStatus::Inserted;
                                  }),
                   rows.end());
    for (const auto &row : rows) {
        if (parentDeleted && row->status != UpdateStatus::Deleted) {
            if (row->original.isEmpty())
                row->original = row->values;
            row->status = UpdateStatus::Deleted;
        }
        for (const auto &nested : row->nested)
            if (nested)
                cascadeDeletes(*nested, row->status == UpdateStatus::Deleted);
    }
}

void indexRows(const RowSet &set, std::unordered_map<quint64, Row *> &out)
{
    for (const auto &row : set.rows) {
        out.emplace(row->id, row.get());
        for (const auto &nested : row->nested)
            if (nested)
                indexRows(*nested, out);
    }
}

QString relationOf(const Field *f)
{
    const int dot = f->origin().indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : f->origin().left(dot);
}

QString columnOf(const Field *f)
{
    const int dot = f->origin().indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : f->origin().mid(dot + 1);
}

constexpr unsigned allRows = DataSet::ShowUnmodified | DataSet::ShowModified | DataSet::ShowInserted
                             | DataSet::ShowDeleted;

} // namespace

class DataSetProvider::Resolver
{
public:
    Resolver(DataSetProvider &provider,
             Database &database,
             Transaction &transaction,
             int maxErrors,
             const RowSet &clientRows)
        : p(provider)
        , db(database)
        , tr(transaction)
        , maxErrors(maxErrors)
    {
        indexRows(clientRows, clientById);
    }

    void resolveLevel(ClientDataSet &delta, DataSet *source)
    {
        for (delta.first(); !delta.eof() && !stopped; delta.next()) {
            const UpdateStatus status = delta.updateStatus();
            if (status == UpdateStatus::Deleted) {
                resolveChildren(delta, source);
                if (!stopped)
                    writeRow(UpdateKind::Delete, delta, source);
                continue;
            }
            if (status == UpdateStatus::Inserted)
                writeRow(UpdateKind::Insert, delta, source);
            else if (status == UpdateStatus::Modified)
                writeRow(UpdateKind::Modify, delta, source);
            if (!stopped)
                resolveChildren(delta, source);
        }
    }

    ApplyResult result;
    bool stopped = false;
    int errors = 0;

private:
    void resolveChildren(ClientDataSet &delta, DataSet *source)
    {
        for (Field *f : delta.fields()) {
            if (f->dataType() != FieldType::DataSet || !f->nestedDataSet())
                continue;
            auto *child = static_cast<ClientDataSet *>(f->nestedDataSet());
            DataSet *childSource = nullptr;
            if (auto *query = qobject_cast<QueryDataSet *>(source))
                for (QueryDataSet *d : query->detailQueries())
                    if (d->objectName().compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                        childSource = d;
            if (child->isEmpty())
                continue;
            resolveLevel(*child, childSource);
            if (stopped)
                return;
        }
    }

    QString tableName(DataSet *source, const ClientDataSet &delta)
    {
        QString name;
        if (p.onGetTableName)
            p.onGetTableName(p, source, name);
        if (name.isEmpty())
            for (Field *f : delta.fields())
                if (f->fieldKind() == FieldKind::Data && !relationOf(f).isEmpty()) {
                    name = relationOf(f);
                    break;
                }
        if (name.isEmpty())
            throw DataSetError(QStringLiteral("Unable to resolve records. Table name not found."));
        return name;
    }

    const QStringList &primaryKey(const QString &table)
    {
        auto it = keys.find(table.toUpper());
        if (it != keys.end())
            return it->second;
        QStringList columns;
        Statement st(db, &tr);
        st.setSql(QStringLiteral(
            "select s.rdb$field_name from rdb$relation_constraints c "
            "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
            "where c.rdb$relation_name = :rel and c.rdb$constraint_type = 'PRIMARY KEY' "
            "order by s.rdb$field_position"));
        st.param(QStringLiteral("rel")).setValue(table.toUpper());
        st.execute();
        for (; !st.eof(); st.next())
            columns << st.value(0).toString().trimmed();
        st.close();
        return keys.emplace(table.toUpper(), columns).first->second;
    }

    Statement &statementFor(const QString &sql)
    {
        auto it = statements.find(sql);
        if (it != statements.end())
            return *it->second;
        auto st = std::make_unique<Statement>(db, &tr);
        st->setSql(sql);
        st->prepare();
        return *statements.emplace(sql, std::move(st)).first->second;
    }

    void writeRow(UpdateKind kind, ClientDataSet &delta, DataSet *source)
    {
        try {
            bool applied = false;
            if (p.beforeUpdateRecord)
                p.beforeUpdateRecord(p, source, delta, kind, applied);
            if (!applied) {
                const QString table = tableName(source, delta);
                const auto gen = p.generateStatement(kind, table, delta, primaryKey(table));
                if (!gen.sql.isEmpty()) {
                    Statement &st = statementFor(gen.sql);
                    for (int i = 0; i < gen.values.size(); ++i) {
                        st.params()[i].setValue(gen.values.at(i));
                        st.params()[i].setLabel(gen.fields.value(i));
                    }
                    st.execute();
                    const qint64 affected = st.rowsAffected();
                    if (st.isOpen())
                        st.close();
                    if (kind != UpdateKind::Insert && affected != 1)
                        throw RecordChangedError(
                            affected == 0
                                ? QStringLiteral("Record not found or changed by another user")
                                : QStringLiteral("More than one record changed"),
                            kind);
                }
            }
            if (p.afterUpdateRecord)
                p.afterUpdateRecord(p, source, delta, kind);
            markApplied(delta);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            int code = 0;
            if (auto *dbe = dynamic_cast<const DbError *>(&e))
                code = dbe->firebirdCode();
            const UpdateError error(e.message(), kind, code);
            ResolverResponse response = ResolverResponse::Skip;
            if (p.onUpdateError)
                p.onUpdateError(p, delta, error, kind, response);
            if (response == ResolverResponse::Ignore)
                return;
            if (response == ResolverResponse::Merge) {
                markApplied(delta);
                return;
            }
            Row *row = delta.currentRow();
            auto client = row ? clientById.find(row->id) : clientById.end();
            result.failed.push_back(
                {client == clientById.end() ? nullptr : client->second, kind, e.message(), code});
            ++errors;
            if (response == ResolverResponse::Abort || (maxErrors >= 0 && errors > maxErrors))
                stopped = true;
        }
    }

    void markApplied(ClientDataSet &delta)
    {
        Row *row = delta.currentRow();
        if (!row)
            return;
        auto client = clientById.find(row->id);
        if (client != clientById.end())
            result.applied.push_back({client->second, row->values});
    }

    DataSetProvider &p;
    Database &db;
    Transaction &tr;
    int maxErrors;
    std::unordered_map<quint64, Row *> clientById;
    std::unordered_map<QString, QStringList> keys;
    std::unordered_map<QString, std::unique_ptr<Statement>> statements;
};

DataSetProvider::DataSetProvider(QObject *parent)
    : QObject(parent)
{}

DataSetProvider::~DataSetProvider() = default;

namespace {

FieldDefs levelDefs(QueryDataSet &query)
{
    FieldDefs defs = query.active() ? query.fieldDefs() : query.describe();
    // The query's field properties (labels, masks, formats, flags, required)
    // travel with the packet.
    for (FieldDef &def : defs)
        if (Field *f = query.findField(def.name); f && f->fieldKind() == FieldKind::Data) {
            FieldDef withProps = f->toDef();
            withProps.name = def.name;
            withProps.type = def.type;
            withProps.children = def.children;
            def = withProps;
        }
    for (QueryDataSet *detail : query.detailQueries()) {
        FieldDef def = FieldDef::of(detail->objectName(), FieldType::DataSet);
        def.providerFlags = 0;
        def.children = levelDefs(*detail);
        defs.push_back(std::move(def));
    }
    return defs;
}

std::shared_ptr<RowSet> levelRows(QueryDataSet &query)
{
    auto set = std::make_shared<RowSet>();
    const auto &details = query.detailQueries();
    const int dataCount = int(query.fieldDefs().size());
    // With the controls off the details do not hear the master move, so
    // each one is read again here for every master row.
    query.disableControls();
    try {
        for (query.first(); !query.eof(); query.next()) {
            auto row = std::make_shared<Row>();
            row->id = Row::nextId();
            row->values = query.currentRow()->values;
            row->values.resize(dataCount + int(details.size()));
            for (QueryDataSet *detail : details) {
                detail->close();
                detail->open();
                row->nested.push_back(levelRows(*detail));
            }
            set->rows.push_back(std::move(row));
        }
    } catch (...) {
        query.enableControls();
        throw;
    }
    query.enableControls();
    return set;
}

} // namespace

QueryDataSet &DataSetProvider::prepareQuery(const QString &commandText, const ParamList &params)
{
    if (!m_dataSet)
        throw DataSetError(QStringLiteral("Provider has no data set"));
    QueryDataSet &query = *m_dataSet;
    if (!commandText.isEmpty() && commandText != query.sqlText()) {
        if (!m_allowCommandText)
            throw DataSetError(QStringLiteral("Dynamic SQL is not allowed by the provider"));
        query.setSqlText(commandText);
    }
    for (int i = 0; i < params.count(); ++i)
        if (Param *target = query.params().find(params[i].name()))
            *target = params[i];
    return query;
}

DataPacket DataSetProvider::getData(const QString &commandText, const ParamList &params)
{
    QueryDataSet &query = prepareQuery(commandText, params);
    query.close();
    query.open();
    DataPacket packet;
    packet.defs = levelDefs(query);
    packet.rows = levelRows(query);
    query.first();
    return packet;
}

int DataSetProvider::execute(const QString &commandText, const ParamList &params)
{
    QueryDataSet &query = prepareQuery(commandText, params);
    query.execSQL();
    return int(query.rowsAffected());
}

DataSetProvider::GeneratedStatement
DataSetProvider::generateStatement(UpdateKind kind,
                                   const QString &tableName,
                                   const DataSet &delta,
                                   const QStringList &primaryKey) const
{
    // Columns this table can take: a field read from another table (a
    // join) is never written, and an alias of a column that another field
    // already names gives way to it.
    struct Col
    {
        Field *field;
        QString name;
    };
    std::vector<Col> cols;
    for (Field *f : delta.fields()) {
        if (f->fieldKind() != FieldKind::Data || f->dataType() == FieldType::DataSet)
            continue;
        const QString rel = relationOf(f);
        if (!rel.isEmpty() && rel.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        QString name = f->fieldName();
        const QString column = columnOf(f);
        if (!column.isEmpty() && column.compare(name, Qt::CaseInsensitive) != 0
            && delta.findField(column))
            continue;
        cols.push_back({f, name});
    }
    auto isKey = [](const Col &c) {
        return c.field->hasProviderFlag(InKey);
    };
    bool anyKey = std::any_of(cols.begin(), cols.end(), isKey);
    auto inKey = [&](const Col &c) {
        if (anyKey)
            return isKey(c);
        const QString column = columnOf(c.field).isEmpty() ? c.name : columnOf(c.field);
        return primaryKey.contains(column, Qt::CaseInsensitive);
    };

    GeneratedStatement gen;
    auto param = [&](const Col &c, const QVariant &value) {
        gen.values << value;
        gen.fields << c.field->fieldName();
        return QStringLiteral(":p%1").arg(gen.values.size());
    };
    // The column as it was read: "is null" or a comparison with a parameter.
    auto asRead = [&](const Col &c) {
        const QVariant old = c.field->dbOldValue();
        return old.isNull() ? QStringLiteral("%1 is null").arg(c.name)
                            : QStringLiteral("%1 = %2").arg(c.name, param(c, old));
    };
    auto where = [&](UpdateMode mode) {
        QStringList conds;
        bool keyFound = false;
        for (const Col &c : cols) {
            if (!inKey(c))
                continue;
            keyFound = true;
            conds << asRead(c);
        }
        if (mode == UpdateMode::WhereKeyOnly && !keyFound)
            throw DataSetError(QStringLiteral("Unable to find record. No key specified."));
        if (mode != UpdateMode::WhereKeyOnly) {
            for (const Col &c : cols) {
                if (inKey(c) || !c.field->hasProviderFlag(InWhere) || c.field->isBlob())
                    continue;
                if (mode == UpdateMode::WhereChanged && !c.field->isChanged())
                    continue;
                conds << asRead(c);
            }
        }
        if (conds.isEmpty())
            throw DataSetError(QStringLiteral("Unable to find record. No key specified."));
        return conds.join(QStringLiteral(" and "));
    };

    switch (kind) {
    case UpdateKind::Insert: {
        QStringList names, marks;
        for (const Col &c : cols) {
            if (!c.field->hasProviderFlag(InUpdate))
                continue;
            const QVariant v = c.field->dbValue();
            if (v.isNull())
                continue;
            names << c.name;
            marks << param(c, v);
        }
        if (names.isEmpty())
            throw DataSetError(QStringLiteral("No fields to insert into %1").arg(tableName));
        gen.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(tableName,
                           names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", ")));
        break;
    }
    case UpdateKind::Modify: {
        QStringList sets;
        for (const Col &c : cols)
            if (c.field->hasProviderFlag(InUpdate) && c.field->isChanged())
                sets << QStringLiteral("%1 = %2").arg(c.name, param(c, c.field->dbValue()));
        if (sets.isEmpty())
            return {};
        const QString cond = where(m_updateMode);
        gen.sql = QStringLiteral("update %1 set %2 where %3")
                      .arg(tableName, sets.join(QStringLiteral(", ")), cond);
        break;
    }
    case UpdateKind::Delete:
        gen.sql = QStringLiteral("delete from %1 where %2").arg(tableName, where(m_updateMode));
        break;
    }
    return gen;
}

ApplyResult DataSetProvider::applyUpdates(const FieldDefs &defs, const RowSet &rows, int maxErrors)
{
    if (!m_dataSet || !m_dataSet->database())
        throw DataSetError(QStringLiteral("Provider has no data set"));
    Database &db = *m_dataSet->database();
    Transaction *tr = m_dataSet->transaction();
    if (!tr)
        throw DataSetError(
            QStringLiteral("%1: Transaction not assigned").arg(m_dataSet->objectName()));
    const bool ownTransaction = !tr->inTransaction();
    if (ownTransaction)
        tr->start();

    // The delta: a copy of the tree the hooks may change, one client data
    // set per level, deleted rows visible.
    QObject holder;
    auto *delta = new ClientDataSet(&holder);
    delta->setObjectName(m_dataSet->objectName());
    delta->setStatusFilter(allRows);
    DataPacket packet;
    packet.defs = defs;
    packet.rows = rows.deepCopy();
    cascadeDeletes(*packet.rows, false);
    delta->setData(packet);
    std::function<void(ClientDataSet &)> bindNested = [&](ClientDataSet &level) {
        for (Field *f : level.fields()) {
            if (f->dataType() != FieldType::DataSet)
                continue;
            auto *child = new ClientDataSet(&holder);
            child->setObjectName(f->fieldName());
            child->setStatusFilter(allRows);
            child->setDataSetField(f);
            bindNested(*child);
        }
    };
    bindNested(*delta);

    Resolver resolver(*this, db, *tr, maxErrors, rows);
    const UpdateMode savedMode = m_updateMode;
    try {
        if (beforeApplyUpdates)
            beforeApplyUpdates(*this);
        if (onUpdateData)
            onUpdateData(*this, *delta);
        {
            Savepoint savepoint(db, tr, QStringLiteral("mdfe_apply"));
            resolver.resolveLevel(*delta, m_dataSet);
            if (resolver.stopped || (maxErrors >= 0 && resolver.errors > maxErrors)) {
                savepoint.rollback();
                resolver.result.aborted = true;
                resolver.result.applied.clear();
            } else {
                savepoint.release();
            }
        }
        if (afterApplyUpdates)
            afterApplyUpdates(*this);
    } catch (...) {
        m_updateMode = savedMode;
        if (ownTransaction && tr->inTransaction())
            tr->rollback();
        throw;
    }
    m_updateMode = savedMode;
    if (ownTransaction) {
        if (resolver.result.aborted)
            tr->rollback();
        else
            tr->commit();
    }
    return resolver.result;
}

} // namespace platform::db
