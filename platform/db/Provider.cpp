#include "platform/db/Provider.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

#include <string>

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

namespace {

// A column this table can take: a field read from another table (a join) is
// never written, and an alias of a column that another field already names
// gives way to it.
struct WritableColumn
{
    Field *field;
    QString name;   // the field's name, as the statement writes it
    QString column; // the table column behind it, for the primary-key match
};

std::vector<WritableColumn> writableColumns(const QString &tableName, const DataSet &delta)
{
    std::vector<WritableColumn> cols;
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
        cols.push_back({f, name, column.isEmpty() ? name : column});
    }
    return cols;
}

// The statement of the delta's active record. Besides the values it always
// gives the statement's shape: what the text is made of (kind, mode and each
// column's part), so a writer can keep the text of a shape instead of
// writing it out for every row; the text itself only when withSql.
DataSetProvider::GeneratedStatement buildStatement(UpdateKind kind,
                                                   UpdateMode mode,
                                                   const QString &tableName,
                                                   const std::vector<WritableColumn> &cols,
                                                   const QStringList &primaryKey,
                                                   bool withSql,
                                                   QByteArray *shape)
{
    const bool anyKey = std::any_of(cols.begin(), cols.end(), [](const WritableColumn &c) {
        return c.field->hasProviderFlag(InKey);
    });
    auto inKey = [&](const WritableColumn &c) {
        if (anyKey)
            return c.field->hasProviderFlag(InKey);
        return primaryKey.contains(c.column, Qt::CaseInsensitive);
    };
    // Built for every row: kept in a plain buffer, copied out once.
    std::string key;
    key.reserve(cols.size() * 3 + 2);
    key += char('0' + int(kind));
    key += char('0' + int(mode));
    auto part = [&](char what, std::size_t index) {
        key += what;
        key += char(index & 0xFF);
        key += char((index >> 8) & 0xFF);
    };

    DataSetProvider::GeneratedStatement gen;
    gen.values.reserve(qsizetype(cols.size()));
    gen.fields.reserve(qsizetype(cols.size()));
    auto param = [&](const WritableColumn &c, const QVariant &value) {
        gen.values << value;
        gen.fields << c.field->fieldName();
        return withSql ? QStringLiteral(":p%1").arg(gen.values.size()) : QString();
    };
    // The column as it was read: "is null" or a comparison with a parameter.
    auto asRead = [&](const WritableColumn &c, std::size_t index, QStringList &conds) {
        const QVariant old = c.field->dbOldValue();
        part(old.isNull() ? 'n' : '=', index);
        if (old.isNull()) {
            if (withSql)
                conds << QStringLiteral("%1 is null").arg(c.name);
        } else {
            const QString mark = param(c, old);
            if (withSql)
                conds << QStringLiteral("%1 = %2").arg(c.name, mark);
        }
    };
    auto where = [&]() {
        QStringList conds;
        bool keyFound = false;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (!inKey(cols[i]))
                continue;
            keyFound = true;
            asRead(cols[i], i, conds);
        }
        if (mode == UpdateMode::WhereKeyOnly && !keyFound)
            throw DataSetError(QStringLiteral("Unable to find record. No key specified."));
        bool anyCondition = keyFound;
        if (mode != UpdateMode::WhereKeyOnly) {
            for (std::size_t i = 0; i < cols.size(); ++i) {
                const WritableColumn &c = cols[i];
                if (inKey(c) || !c.field->hasProviderFlag(InWhere) || c.field->isBlob())
                    continue;
                if (mode == UpdateMode::WhereChanged && !c.field->isChanged())
                    continue;
                anyCondition = true;
                asRead(c, i, conds);
            }
        }
        if (!anyCondition)
            throw DataSetError(QStringLiteral("Unable to find record. No key specified."));
        return conds.join(QStringLiteral(" and "));
    };

    switch (kind) {
    case UpdateKind::Insert: {
        QStringList names, marks;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const WritableColumn &c = cols[i];
            if (!c.field->hasProviderFlag(InUpdate))
                continue;
            const QVariant v = c.field->dbValue();
            if (v.isNull())
                continue;
            part('i', i);
            const QString mark = param(c, v);
            if (withSql) {
                names << c.name;
                marks << mark;
            }
        }
        if (gen.values.isEmpty())
            throw DataSetError(QStringLiteral("No fields to insert into %1").arg(tableName));
        if (withSql)
            gen.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(tableName,
                               names.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")));
        break;
    }
    case UpdateKind::Modify: {
        QStringList sets;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const WritableColumn &c = cols[i];
            if (!c.field->hasProviderFlag(InUpdate) || !c.field->isChanged())
                continue;
            part('s', i);
            const QString mark = param(c, c.field->dbValue());
            if (withSql)
                sets << QStringLiteral("%1 = %2").arg(c.name, mark);
        }
        if (gen.values.isEmpty()) {
            if (shape)
                shape->clear();
            return {};
        }
        const QString cond = where();
        if (withSql)
            gen.sql = QStringLiteral("update %1 set %2 where %3")
                          .arg(tableName, sets.join(QStringLiteral(", ")), cond);
        break;
    }
    case UpdateKind::Delete: {
        const QString cond = where();
        if (withSql)
            gen.sql = QStringLiteral("delete from %1 where %2").arg(tableName, cond);
        break;
    }
    }
    if (shape)
        *shape = QByteArray(key.data(), qsizetype(key.size()));
    return gen;
}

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

    // The levels of the delta tree, as bound: each nested data set under its
    // master, in the order of the rows' nested sets.
    struct Level
    {
        ClientDataSet *dataSet = nullptr;
        std::vector<Level> children;
    };

    void countInserts(const RowSet &set, const Level &level)
    {
        for (const auto &row : set.rows) {
            if (row->status == UpdateStatus::Inserted)
                ++inserts[level.dataSet].total;
            for (std::size_t k = 0; k < level.children.size() && k < row->nested.size(); ++k)
                if (row->nested[k])
                    countInserts(*row->nested[k], level.children[k]);
        }
    }

    // Rows of the level being written still to be inserted, the current one included.
    qint64 insertsAhead() const
    {
        const auto it = inserts.find(current);
        return it == inserts.end() ? 0 : it->second.total - it->second.started + 1;
    }

    struct GeneratorBlock
    {
        qint64 next = 1;
        qint64 last = 0;
    };
    QHash<QString, GeneratorBlock> generatorBlocks;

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
        if (name.isEmpty()) {
            // The fields' origins do not change during an apply.
            auto known = relations.find(&delta);
            if (known == relations.end()) {
                QString relation;
                for (Field *f : delta.fields())
                    if (f->fieldKind() == FieldKind::Data && !relationOf(f).isEmpty()) {
                        relation = relationOf(f);
                        break;
                    }
                known = relations.emplace(&delta, relation).first;
            }
            name = known->second;
        }
        if (name.isEmpty())
            throw DataSetError(QStringLiteral("Unable to resolve records. Table name not found."));
        return name;
    }

    // What a level writes into a table, worked out once per apply: its
    // columns, the table's primary key and the statement text of each shape
    // met so far.
    struct KeptText
    {
        QString sql;
        Statement *statement = nullptr;
        quint64 generation = 0; // of the connection's kept statements
    };
    struct LevelTable
    {
        std::vector<WritableColumn> columns;
        QStringList primaryKey;
        QHash<QByteArray, KeptText> sqlByShape;
    };

    LevelTable &levelTable(const ClientDataSet &delta, const QString &table)
    {
        auto &byTable = levels[&delta];
        auto it = byTable.find(table);
        if (it == byTable.end()) {
            LevelTable level;
            level.columns = writableColumns(table, delta);
            level.primaryKey = db.primaryKey(table, &tr);
            it = byTable.insert(table, std::move(level));
        }
        return *it;
    }

    void writeRow(UpdateKind kind, ClientDataSet &delta, DataSet *source)
    {
        current = &delta;
        if (kind == UpdateKind::Insert)
            ++inserts[&delta].started;
        try {
            bool applied = false;
            if (p.beforeUpdateRecord)
                p.beforeUpdateRecord(p, source, delta, kind, applied);
            if (!applied) {
                const QString table = tableName(source, delta);
                LevelTable &level = levelTable(delta, table);
                QByteArray shape;
                auto gen = buildStatement(kind, p.m_updateMode, table, level.columns,
                                          level.primaryKey, false, &shape);
                if (!shape.isEmpty()) {
                    KeptText &text = level.sqlByShape[shape];
                    if (text.sql.isEmpty())
                        text.sql = buildStatement(kind, p.m_updateMode, table, level.columns,
                                                  level.primaryKey, true, nullptr)
                                       .sql;
                    if (!text.statement || text.generation != db.keptGeneration()) {
                        text.statement = &db.keptStatement(text.sql);
                        text.generation = db.keptGeneration();
                    }
                    Statement &st = *text.statement;
                    st.setTransaction(&tr);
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
    std::unordered_map<const ClientDataSet *, QHash<QString, LevelTable>> levels;
    std::unordered_map<const ClientDataSet *, QString> relations;
    struct InsertCount
    {
        qint64 total = 0;
        qint64 started = 0;
    };
    std::unordered_map<const ClientDataSet *, InsertCount> inserts;
    const ClientDataSet *current = nullptr;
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

// Every detail below query, each after its master.
void collectDetails(QueryDataSet &query, std::vector<QueryDataSet *> &out)
{
    for (QueryDataSet *detail : query.detailQueries()) {
        out.push_back(detail);
        collectDetails(*detail, out);
    }
}

// While a packet is read, the details of the tree follow no master: each is
// opened here once per row of its master, and none is read again because a
// master above it moved, opened or closed. Afterwards they are closed (the
// deepest first, so that no other one hears it), instead of showing the
// rows of whichever master row was read last.
class QuietDetails
{
public:
    explicit QuietDetails(QueryDataSet &query)
    {
        collectDetails(query, m_details);
        for (QueryDataSet *detail : m_details) {
            m_follows.push_back(detail->followsMaster());
            detail->setFollowsMaster(false);
        }
    }
    ~QuietDetails()
    {
        for (std::size_t i = m_details.size(); i-- > 0;) {
            try {
                m_details[i]->close();
            } catch (...) {
                // Closing only lets go of a cursor; the packet is read.
            }
            m_details[i]->setFollowsMaster(m_follows[i]);
        }
    }
    QuietDetails(const QuietDetails &) = delete;
    QuietDetails &operator=(const QuietDetails &) = delete;

private:
    std::vector<QueryDataSet *> m_details;
    std::vector<bool> m_follows;
};

std::shared_ptr<RowSet> levelRows(QueryDataSet &query)
{
    auto set = std::make_shared<RowSet>();
    const auto &details = query.detailQueries();
    const int dataCount = int(query.fieldDefs().size());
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
    QuietDetails quiet(query);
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
    return buildStatement(kind, m_updateMode, tableName, writableColumns(tableName, delta),
                          primaryKey, true, nullptr);
}

QVariant DataSetProvider::generatorValue(const QString &generator)
{
    auto checkedName = [&generator] {
        // Identifiers cannot be bound; only a plain name goes into the text.
        static const QRegularExpression identifier(
            QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
        const QString name = generator.trimmed().toUpper();
        if (!identifier.match(name).hasMatch())
            throw DataSetError(QStringLiteral("Invalid generator name: \"%1\"").arg(generator));
        return name;
    };
    if (!m_resolver)
        return drawGenerator(checkedName(), 1);
    // Blocks are kept by the name as given; it is checked when a block is drawn.
    Resolver::GeneratorBlock &block = m_resolver->generatorBlocks[generator];
    if (block.next > block.last) {
        const qint64 count = std::max<qint64>(1, m_resolver->insertsAhead());
        block.last = drawGenerator(checkedName(), count);
        block.next = block.last - count + 1;
    }
    return QVariant(block.next++);
}

qint64 DataSetProvider::drawGenerator(const QString &generator, qint64 count)
{
    if (!m_dataSet || !m_dataSet->database())
        throw DataSetError(QStringLiteral("Provider has no data set"));
    Database &db = *m_dataSet->database();
    Statement &st = db.keptStatement(
        QStringLiteral("select gen_id(%1, cast(:step as bigint)) from rdb$database").arg(generator));
    st.setTransaction(m_dataSet->transaction());
    st.param(QStringLiteral("step")).setValue(count);
    st.execute();
    const qint64 last = st.value(0).toLongLong();
    st.close();
    return last;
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
    Resolver::Level levels{delta, {}};
    std::function<void(Resolver::Level &)> bindNested = [&](Resolver::Level &level) {
        for (Field *f : level.dataSet->fields()) {
            if (f->dataType() != FieldType::DataSet)
                continue;
            auto *child = new ClientDataSet(&holder);
            child->setObjectName(f->fieldName());
            child->setStatusFilter(allRows);
            child->setDataSetField(f);
            level.children.push_back({child, {}});
            bindNested(level.children.back());
        }
    };
    bindNested(levels);

    Resolver resolver(*this, db, *tr, maxErrors, rows);
    resolver.countInserts(*packet.rows, levels);
    m_resolver = &resolver;
    struct Detach
    {
        Resolver *&resolver;
        ~Detach() { resolver = nullptr; }
    } detach{m_resolver};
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
