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

std::size_t countRows(const RowSet &set)
{
    std::size_t count = set.rows.size();
    for (const auto &row : set.rows)
        for (const auto &nested : row->nested)
            if (nested)
                count += countRows(*nested);
    return count;
}

void indexRows(const RowSet &set, RowIndex<Row *> &out)
{
    for (const auto &row : set.rows) {
        out.add(row->id, row.get());
        for (const auto &nested : row->nested)
            if (nested)
                indexRows(*nested, out);
    }
}

// The parts of a field's origin ("TABLE.COLUMN"), both empty when it has
// none.
QStringView relationOf(const Field *f)
{
    const QStringView origin = f->origin();
    const qsizetype dot = origin.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : origin.left(dot);
}

QStringView columnOf(const Field *f)
{
    const QStringView origin = f->origin();
    const qsizetype dot = origin.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : origin.mid(dot + 1);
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
        const QStringView rel = relationOf(f);
        if (!rel.isEmpty() && rel.compare(tableName, Qt::CaseInsensitive) != 0)
            continue;
        const QString &name = f->fieldName();
        const QStringView column = columnOf(f);
        if (column.isEmpty() || column.compare(name, Qt::CaseInsensitive) == 0) {
            cols.push_back({f, name, name});
            continue;
        }
        QString aliased = column.toString();
        if (delta.findField(aliased))
            continue;
        cols.push_back({f, name, std::move(aliased)});
    }
    return cols;
}

// The statement of the delta's active record: the values to bind in order,
// the column each comes from, and the statement's shape: what its text is
// made of (kind, mode and each column's part), so a writer keeps the text of
// a shape instead of writing it out for every row. The text itself only
// when withSql. Written into out, whose buffers a writer keeps from row to
// row.
struct Built
{
    QVariantList values;
    std::vector<std::size_t> columns; // into the level's columns, one per value
    std::string shape;                // empty: nothing to write
    QString sql;
};

void buildStatement(UpdateKind kind,
                    UpdateMode mode,
                    const QString &tableName,
                    const std::vector<WritableColumn> &cols,
                    const QStringList &primaryKey,
                    bool withSql,
                    Built &out)
{
    out.values.clear();
    out.columns.clear();
    out.sql.clear();
    // Only updates and deletes look for the key.
    int anyKey = -1;
    auto inKey = [&](const WritableColumn &c) {
        if (anyKey < 0)
            anyKey = std::any_of(cols.begin(), cols.end(), [](const WritableColumn &k) {
                return k.field->hasProviderFlag(InKey);
            });
        if (anyKey)
            return c.field->hasProviderFlag(InKey);
        return primaryKey.contains(c.column, Qt::CaseInsensitive);
    };
    // One character per column says what the column is in the statement,
    // which with kind and mode gives the whole text.
    enum : char { AsInsert = 1, AsSet = 2, AsEqual = 4, AsNull = 8, AsKey = 16 };
    std::string &shape = out.shape;
    shape.assign(cols.size() + 2, '\0');
    shape[0] = char('0' + int(kind));
    shape[1] = char('0' + int(mode));
    auto part = [&](char what, std::size_t index) { shape[index + 2] |= what; };

    auto param = [&](std::size_t index, QVariant value) {
        out.values.append(std::move(value));
        out.columns.push_back(index);
        return withSql ? QStringLiteral(":p%1").arg(out.values.size()) : QString();
    };
    // The column as it was read: "is null" or a comparison with a parameter.
    auto asRead = [&](std::size_t index, bool key, QStringList &conds) {
        const WritableColumn &c = cols[index];
        QVariant old = c.field->dbOldValue();
        part(char((old.isNull() ? AsNull : AsEqual) | (key ? AsKey : 0)), index);
        if (old.isNull()) {
            if (withSql)
                conds << QStringLiteral("%1 is null").arg(c.name);
        } else {
            const QString mark = param(index, std::move(old));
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
            asRead(i, true, conds);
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
                asRead(i, false, conds);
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
            QVariant v = c.field->dbValue();
            if (v.isNull())
                continue;
            part(AsInsert, i);
            const QString mark = param(i, std::move(v));
            if (withSql) {
                names << c.name;
                marks << mark;
            }
        }
        if (out.values.isEmpty())
            throw DataSetError(QStringLiteral("No fields to insert into %1").arg(tableName));
        if (withSql)
            out.sql = QStringLiteral("insert into %1 (%2) values (%3)")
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
            part(AsSet, i);
            const QString mark = param(i, c.field->dbValue());
            if (withSql)
                sets << QStringLiteral("%1 = %2").arg(c.name, mark);
        }
        if (out.values.isEmpty()) {
            out.shape.clear();
            return;
        }
        const QString cond = where();
        if (withSql)
            out.sql = QStringLiteral("update %1 set %2 where %3")
                          .arg(tableName, sets.join(QStringLiteral(", ")), cond);
        break;
    }
    case UpdateKind::Delete: {
        const QString cond = where();
        if (withSql)
            out.sql = QStringLiteral("delete from %1 where %2").arg(tableName, cond);
        break;
    }
    }
}

} // namespace

// What this provider has written through one connection, kept from one apply
// to the next: the statement text of every shape a table's rows took (by
// the table and the columns the level writes), and the statement of each
// generator. The statements themselves are the connection's kept ones, asked
// for again once it has let them go.
struct DataSetProvider::KeptTexts
{
    struct Text
    {
        QString sql;
        Statement *statement = nullptr;
        quint64 generation = 0; // of the connection's kept statements
    };
    using Shapes = std::unordered_map<std::string, Text>;
    struct Generator
    {
        QString name; // as the hook gives it
        Text text;
    };

    // What is written into one table through one list of columns.
    struct Table
    {
        QString name;
        QStringList columns;
        QStringList primaryKey;
        quint64 primaryKeyGeneration = 0; // read again once the connection let go
        Shapes shapes;
    };

    // The apply's savepoint: taken, released, rolled back to.
    Text savepoint[3] = {{QStringLiteral("savepoint mdfe_apply")},
                         {QStringLiteral("release savepoint mdfe_apply only")},
                         {QStringLiteral("rollback to savepoint mdfe_apply")}};

    QPointer<Database> database;
    // Few, and matched by comparing names rather than by hashing them.
    std::vector<std::unique_ptr<Table>> tables;
    std::size_t textCount = 0;
    std::vector<Generator> generators;

    // Texts vary with the columns a row writes; a provider that meets very
    // many of them starts over rather than keep them all.
    static constexpr std::size_t kMaxTexts = 256;

    void attach(Database &db)
    {
        if (database == &db)
            return;
        for (Generator &g : generators)
            g.text.statement = nullptr;
        for (Text &text : savepoint)
            text.statement = nullptr;
        database = &db;
        tables.clear();
        textCount = 0;
    }

    // Between applies only: a level being written points into the texts.
    void trim()
    {
        if (textCount <= kMaxTexts)
            return;
        tables.clear();
        textCount = 0;
    }

    static Statement &statement(Database &db, Text &text)
    {
        if (!text.statement || text.generation != db.keptGeneration()) {
            text.statement = &db.keptStatement(text.sql);
            text.generation = db.keptGeneration();
        }
        return *text.statement;
    }
};

// The savepoint an apply's writes are taken back to when it stops; as
// Savepoint (Statement.h), with its statements kept by the provider.
class DataSetProvider::ApplySavepoint
{
public:
    ApplySavepoint(Database &db, Transaction &tr, KeptTexts &kept)
        : m_db(db)
        , m_tr(tr)
        , m_kept(kept)
    {
        run(0);
    }
    ~ApplySavepoint()
    {
        if (m_finished)
            return;
        try {
            rollback();
        } catch (...) {
        }
    }
    ApplySavepoint(const ApplySavepoint &) = delete;
    ApplySavepoint &operator=(const ApplySavepoint &) = delete;

    void release()
    {
        m_finished = true;
        run(1);
    }
    void rollback()
    {
        m_finished = true;
        run(2);
    }

private:
    void run(int step)
    {
        Statement &st = KeptTexts::statement(m_db, m_kept.savepoint[step]);
        if (st.transaction() != &m_tr)
            st.setTransaction(&m_tr);
        st.execute(RowCount::NotCounted);
    }

    Database &m_db;
    Transaction &m_tr;
    KeptTexts &m_kept;
    bool m_finished = false;
};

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
        , kept(provider.keptTexts(database))
        , maxErrors(maxErrors)
    {
        kept.trim();
        const std::size_t rows = countRows(clientRows);
        clientById.reserve(rows);
        indexRows(clientRows, clientById);
        clientById.finish();
        result.applied.reserve(rows);
    }

    // The levels of the delta tree, as bound: each nested data set under its
    // master, in the order of the rows' nested sets.
    struct Level
    {
        ClientDataSet *dataSet = nullptr;
        std::vector<Level> children;
    };

    // What the apply learns of each level's delta: its nested levels, its
    // table and its inserts. An apply has a handful of levels and moves
    // between them every few rows: a short list, the last one at hand.
    struct Child
    {
        ClientDataSet *dataSet;
        DataSet *source;
    };
    struct DeltaState
    {
        const ClientDataSet *delta = nullptr;
        bool childrenKnown = false;
        bool relationKnown = false;
        std::vector<Child> children;
        QString relation;
        qint64 inserts = 0;
        qint64 insertsStarted = 0;
    };

    DeltaState &stateOf(const ClientDataSet *delta) const
    {
        if (lastState && lastState->delta == delta)
            return *lastState;
        for (const auto &state : deltaStates)
            if (state->delta == delta)
                return *(lastState = state.get());
        deltaStates.push_back(std::make_unique<DeltaState>());
        deltaStates.back()->delta = delta;
        return *(lastState = deltaStates.back().get());
    }

    void countInserts(const RowSet &set, const Level &level)
    {
        for (const auto &row : set.rows) {
            if (row->status == UpdateStatus::Inserted)
                ++stateOf(level.dataSet).inserts;
            for (std::size_t k = 0; k < level.children.size() && k < row->nested.size(); ++k)
                if (row->nested[k])
                    countInserts(*row->nested[k], level.children[k]);
        }
    }

    // Rows of the level being written still to be inserted, the current one included.
    qint64 insertsAhead() const
    {
        if (!current)
            return 0;
        const DeltaState &state = stateOf(current);
        return state.inserts - state.insertsStarted + 1;
    }

    struct GeneratorBlock
    {
        qint64 next = 1;
        qint64 last = 0;
    };
    // By the name as given; an apply draws from a handful of generators, so
    // a look along the list beats hashing the name for every row.
    std::vector<std::pair<QString, GeneratorBlock>> generatorBlocks;

    GeneratorBlock &generatorBlock(const QString &name)
    {
        for (auto &entry : generatorBlocks)
            if (entry.first == name)
                return entry.second;
        generatorBlocks.emplace_back(name, GeneratorBlock());
        return generatorBlocks.back().second;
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

    mutable std::vector<std::unique_ptr<DeltaState>> deltaStates;
    mutable DeltaState *lastState = nullptr;

    ApplyResult result;
    bool stopped = false;
    int errors = 0;

private:
    // The nested levels below a level and the detail query each one writes
    // through, found once per apply: the fields and queries of a level do
    // not change while it is written.
    const std::vector<Child> &childrenOf(ClientDataSet &delta, DataSet *source)
    {
        DeltaState &state = stateOf(&delta);
        if (state.childrenKnown)
            return state.children;
        std::vector<Child> found;
        for (Field *f : delta.fields()) {
            if (f->dataType() != FieldType::DataSet || !f->nestedDataSet())
                continue;
            auto *child = static_cast<ClientDataSet *>(f->nestedDataSet());
            DataSet *childSource = nullptr;
            if (auto *query = qobject_cast<QueryDataSet *>(source))
                for (QueryDataSet *d : query->detailQueries())
                    if (d->objectName().compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                        childSource = d;
            found.push_back({child, childSource});
        }
        state.children = std::move(found);
        state.childrenKnown = true;
        return state.children;
    }

    void resolveChildren(ClientDataSet &delta, DataSet *source)
    {
        for (const Child &child : childrenOf(delta, source)) {
            if (child.dataSet->isEmpty())
                continue;
            resolveLevel(*child.dataSet, child.source);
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
            DeltaState &state = stateOf(&delta);
            if (!state.relationKnown) {
                for (Field *f : delta.fields())
                    if (f->fieldKind() == FieldKind::Data && !relationOf(f).isEmpty()) {
                        state.relation = relationOf(f).toString();
                        break;
                    }
                state.relationKnown = true;
            }
            name = state.relation;
        }
        if (name.isEmpty())
            throw DataSetError(QStringLiteral("Unable to resolve records. Table name not found."));
        return name;
    }

    // What a level writes into a table, worked out once per apply: its
    // columns, the table's primary key and the statement texts of the shapes
    // met so far (in this apply or an earlier one).
    using KeptText = KeptTexts::Text;
    struct LevelTable
    {
        const ClientDataSet *delta = nullptr;
        QString table;
        bool ownTable = false; // the table its fields come from, no hook named it
        std::vector<WritableColumn> columns;
        QStringList primaryKey;
        KeptTexts::Shapes *sqlByShape = nullptr;
        // The rows of a level mostly share one shape: the last one is kept
        // at hand, with the buffers its statement is built in.
        const std::string *lastShape = nullptr;
        KeptText *lastText = nullptr;
        Built built;
    };

    // Found along a short list rather than by hashing the table name: an
    // apply meets a handful of levels and switches between them every few
    // rows.
    LevelTable &levelTable(const ClientDataSet &delta, const QString &table)
    {
        for (const auto &level : levels)
            if (level->delta == &delta && level->table == table)
                return *level;
        auto level = std::make_unique<LevelTable>();
        level->delta = &delta;
        level->table = table;
        level->columns = writableColumns(table, delta);
        KeptTexts::Table &texts = keptTable(table, level->columns);
        if (texts.primaryKeyGeneration != db.keptGeneration() + 1) {
            texts.primaryKey = db.primaryKey(table, &tr);
            texts.primaryKeyGeneration = db.keptGeneration() + 1;
        }
        level->primaryKey = texts.primaryKey;
        level->sqlByShape = &texts.shapes;
        levels.push_back(std::move(level));
        return *levels.back();
    }

    KeptTexts::Table &keptTable(const QString &table, const std::vector<WritableColumn> &columns)
    {
        auto sameColumns = [&](const QStringList &names) {
            if (names.size() != qsizetype(columns.size()))
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (names.at(qsizetype(i)) != columns[i].name)
                    return false;
            return true;
        };
        for (const auto &known : kept.tables)
            if (known->name == table && sameColumns(known->columns))
                return *known;
        auto texts = std::make_unique<KeptTexts::Table>();
        texts->name = table;
        for (const WritableColumn &c : columns)
            texts->columns << c.name;
        kept.tables.push_back(std::move(texts));
        return *kept.tables.back();
    }

    // The level a delta writes when no hook names its table: its table is
    // then the same for all its rows.
    LevelTable *levelOf(const ClientDataSet &delta) const
    {
        for (const auto &level : levels)
            if (level->delta == &delta && level->ownTable)
                return level.get();
        return nullptr;
    }

    KeptText &keptText(LevelTable &level, UpdateKind kind, const QString &table)
    {
        const std::string &shape = level.built.shape;
        if (level.lastShape && *level.lastShape == shape)
            return *level.lastText;
        auto it = level.sqlByShape->find(shape);
        if (it == level.sqlByShape->end()) {
            Built text;
            buildStatement(kind, p.m_updateMode, table, level.columns, level.primaryKey, true,
                           text);
            it = level.sqlByShape->emplace(shape, KeptText{text.sql, nullptr, 0}).first;
            ++kept.textCount;
        }
        level.lastShape = &it->first;
        level.lastText = &it->second;
        return it->second;
    }

    void writeRow(UpdateKind kind, ClientDataSet &delta, DataSet *source)
    {
        current = &delta;
        if (kind == UpdateKind::Insert)
            ++stateOf(&delta).insertsStarted;
        try {
            bool applied = false;
            if (p.beforeUpdateRecord)
                p.beforeUpdateRecord(p, source, delta, kind, applied);
            if (!applied) {
                LevelTable *found = p.onGetTableName ? nullptr : levelOf(delta);
                if (!found) {
                    found = &levelTable(delta, tableName(source, delta));
                    found->ownTable = !p.onGetTableName;
                }
                LevelTable &level = *found;
                const QString &table = level.table;
                Built &built = level.built;
                buildStatement(kind, p.m_updateMode, table, level.columns, level.primaryKey,
                               false, built);
                if (!built.shape.empty()) {
                    KeptText &text = keptText(level, kind, table);
                    Statement &st = keptStatement(text);
                    if (st.transaction() != &tr)
                        st.setTransaction(&tr);
                    for (int i = 0; i < built.values.size(); ++i) {
                        Param &param = st.params()[i];
                        param.setValue(std::move(built.values[i]));
                        // Another level may keep the same text with other fields.
                        const QString &label = level.columns[built.columns[std::size_t(i)]]
                                                   .field->fieldName();
                        if (param.label() != label)
                            param.setLabel(label);
                    }
                    // An insert either writes its row or raises; only updates
                    // and deletes are checked for the one row they must touch.
                    st.execute(kind == UpdateKind::Insert ? RowCount::NotCounted
                                                          : RowCount::Counted);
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
            QString engine;
            if (auto *dbe = dynamic_cast<const DbError *>(&e)) {
                code = dbe->firebirdCode();
                engine = dbe->engineMessage();
            }
            const UpdateError error(e.message(), kind, code, engine);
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
            result.failed.push_back(
                {row ? clientRow(row->id) : nullptr, kind, e.message(), code, engine});
            ++errors;
            if (response == ResolverResponse::Abort || (maxErrors >= 0 && errors > maxErrors))
                stopped = true;
        }
    }

    Statement &keptStatement(KeptText &text) { return KeptTexts::statement(db, text); }

    void markApplied(ClientDataSet &delta)
    {
        Row *row = delta.currentRow();
        if (!row)
            return;
        if (Row *client = clientRow(row->id))
            result.applied.push_back({client, row->values});
    }

    DataSetProvider &p;
    Database &db;
    Transaction &tr;
    KeptTexts &kept;
    int maxErrors;
    RowIndex<Row *> clientById;

    Row *clientRow(quint64 id) const
    {
        Row *const *row = clientById.find(id);
        return row ? *row : nullptr;
    }
    std::vector<std::unique_ptr<LevelTable>> levels;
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
    const std::vector<WritableColumn> columns = writableColumns(tableName, delta);
    Built built;
    buildStatement(kind, m_updateMode, tableName, columns, primaryKey, true, built);
    GeneratedStatement gen;
    gen.sql = built.sql;
    gen.values = built.values;
    for (std::size_t column : built.columns)
        gen.fields << columns[column].field->fieldName();
    return gen;
}

DataSetProvider::KeptTexts &DataSetProvider::keptTexts(Database &database)
{
    if (!m_kept)
        m_kept = std::make_unique<KeptTexts>();
    m_kept->attach(database);
    return *m_kept;
}

QVariant DataSetProvider::generatorValue(const QString &generator)
{
    if (!m_resolver)
        return drawGenerator(generator, 1);
    // Blocks are kept by the name as given; it is checked when a block is drawn.
    Resolver::GeneratorBlock &block = m_resolver->generatorBlock(generator);
    if (block.next > block.last) {
        const qint64 count = std::max<qint64>(1, m_resolver->insertsAhead());
        block.last = drawGenerator(generator, count);
        block.next = block.last - count + 1;
    }
    return QVariant(block.next++);
}

qint64 DataSetProvider::drawGenerator(const QString &generator, qint64 count)
{
    if (!m_kept)
        m_kept = std::make_unique<KeptTexts>();
    auto known = std::find_if(m_kept->generators.begin(), m_kept->generators.end(),
                              [&](const KeptTexts::Generator &g) { return g.name == generator; });
    if (known == m_kept->generators.end()) {
        // Identifiers cannot be bound; only a plain name goes into the text.
        static const QRegularExpression identifier(
            QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
        const QString name = generator.trimmed().toUpper();
        if (!identifier.match(name).hasMatch())
            throw DataSetError(QStringLiteral("Invalid generator name: \"%1\"").arg(generator));
        KeptTexts::Generator kept;
        kept.name = generator;
        kept.text.sql
            = QStringLiteral("select gen_id(%1, cast(:step as bigint)) from rdb$database").arg(name);
        known = m_kept->generators.insert(m_kept->generators.end(), std::move(kept));
    }
    if (!m_dataSet || !m_dataSet->database())
        throw DataSetError(QStringLiteral("Provider has no data set"));
    Database &db = *m_dataSet->database();
    if (!m_resolver)
        keptTexts(db);
    // A hook that moved the data set to another connection during an apply
    // gets that connection's statement, not kept here.
    Statement &st = m_kept->database != &db ? db.keptStatement(known->text.sql)
                                            : KeptTexts::statement(db, known->text);
    st.setTransaction(m_dataSet->transaction());
    st.params()[0].setValue(count);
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
    const std::shared_ptr<RowSet> deltaRows = packet.rows;
    delta->adoptData(std::move(packet));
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
    resolver.countInserts(*deltaRows, levels);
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
            ApplySavepoint savepoint(db, *tr, *m_kept);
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
    } else if (!resolver.result.aborted) {
        // The caller's transaction commits the writes, or not.
        resolver.result.whenNotCommitted
            = [tr = QPointer<Transaction>(tr)](std::function<void()> undo) {
                  if (tr)
                      tr->onWorkUndone(std::move(undo));
              };
    }
    return resolver.result;
}

} // namespace platform::db
