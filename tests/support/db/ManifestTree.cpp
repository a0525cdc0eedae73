/*
 * Builds a four-level master-detail tree for tests: createSchema makes the tables and generators,
 * and the constructor wires a connection, a transaction, four queries chained through data sources
 * and a provider over the master query. On apply, the provider's hook chooses the update mode. For
 * inserts it also fills row ids and parent keys from the generators listed in kLevels.
 */
#include "tests/support/db/ManifestTree.h"

#include "platform/db/ClientDataSet.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace testsupport::db {

using namespace platform::db;

namespace {

// One level, indexed 0 (master) to 3 (seals); query is the object name its QueryDataSet gets, and
// parentKey is the column holding the parent's row_id.
struct Level
{
    const char *query;
    const char *generator;
    const char *parentKey; // null for the master
};

constexpr Level kLevels[] = {
    {"qryDados", "tm_idgen", nullptr},
    {"qryDocs", "td_idgen", "tm_row_id"},
    {"qryUnits", "tu_idgen", "td_row_id"},
    {"qrySeals", "ts_idgen", "tu_row_id"},
};

// Fallback for the hook when the source pointer isn't one of the four queries; any other object
// name throws.
int levelOf(const DataSet &query)
{
    for (int i = 0; i < 4; ++i)
        if (query.objectName() == QLatin1String(kLevels[i].query))
            return i;
    throw std::logic_error("not a query of the manifest tree: " + query.objectName().toStdString());
}

} // namespace

void ManifestTree::createSchema(const TestDatabase &database)
{
    for (const char *ddl : {
             "create table tm (row_id integer not null primary key, documento varchar(9),"
             " obs varchar(40), valor numeric(15,2))",
             "create table td (row_id integer not null primary key,"
             " tm_row_id integer not null references tm(row_id), chave varchar(44),"
             " nota varchar(20), valor numeric(15,2))",
             "create table tu (row_id integer not null primary key,"
             " td_row_id integer not null references td(row_id), cod varchar(20))",
             "create table ts (row_id integer not null primary key,"
             " tu_row_id integer not null references tu(row_id), numero varchar(20))",
             "create generator tm_idgen",
             "create generator td_idgen",
             "create generator tu_idgen",
             "create generator ts_idgen",
         })
        database.execute(QString::fromLatin1(ddl));
}

ManifestTree::ManifestTree(const TestDatabase &database)
    : db(database.connect())
    , tr(db.get())
{
    // Readers see committed rows, and a lock conflict fails at once instead of waiting.
    tr.setParams({QStringLiteral("read_committed"),
                  QStringLiteral("rec_version"),
                  QStringLiteral("nowait")});
    QueryDataSet *queries[] = {&qryDados, &qryDocs, &qryUnits, &qrySeals};
    for (int i = 0; i < 4; ++i) {
        queries[i]->setObjectName(QLatin1String(kLevels[i].query));
        queries[i]->setDatabase(db.get());
        queries[i]->setTransaction(&tr);
    }
    // Each level selects row_id again under the name the next level's parameter uses (mdfe_id,
    // doc_row_id, unit_row_id), so the detail query's parameter is filled from that column of its
    // master row.
    qryDados.setSqlText(
        QStringLiteral("select m.*, m.row_id mdfe_id from tm m where m.row_id = :row_id"));
    qryDocs.setSqlText(QStringLiteral("select d.*, d.row_id doc_row_id from td d where "
                                      "d.tm_row_id = :mdfe_id order by d.row_id"));
    qryUnits.setSqlText(QStringLiteral("select u.*, u.row_id unit_row_id from tu u where "
                                       "u.td_row_id = :doc_row_id order by u.row_id"));
    qrySeals.setSqlText(
        QStringLiteral("select s.* from ts s where s.tu_row_id = :unit_row_id order by s.row_id"));
    dsDados.setDataSet(&qryDados);
    dsDocs.setDataSet(&qryDocs);
    dsUnits.setDataSet(&qryUnits);
    qryDocs.setDataSource(&dsDados);
    qryUnits.setDataSource(&dsDocs);
    qrySeals.setDataSource(&dsUnits);

    dspDados.setDataSet(&qryDados);
    // Names made once, as a register module's hook has them in literals.
    struct Names
    {
        QString generator;
        QString parentKey; // empty for the master
    };
    // Captured by value in the hook, so the strings outlive the constructor; index i matches both
    // kLevels and the levels list.
    std::vector<Names> names;
    for (const Level &level : kLevels)
        names.push_back({QLatin1String(level.generator),
                         level.parentKey ? QLatin1String(level.parentKey) : QLatin1String()});
    const std::vector<const DataSet *> levels{&qryDados, &qryDocs, &qryUnits, &qrySeals};
    dspDados.beforeUpdateRecord = [names, levels](DataSetProvider &p, DataSet *source,
                                                  ClientDataSet &delta, UpdateKind kind, bool &) {
        // Deletes locate the row by key alone; updates and inserts locate it by key and changed
        // columns.
        p.setUpdateMode(kind == UpdateKind::Delete ? UpdateMode::WhereKeyOnly
                                                   : UpdateMode::WhereChanged);
        if (kind != UpdateKind::Insert)
            return;
        const auto at = std::find(levels.begin(), levels.end(), source);
        const Names &level
            = names[std::size_t(at != levels.end() ? at - levels.begin() : levelOf(*source))];
        Field *id = delta.fieldByName(QStringLiteral("row_id"));
        // A detail row always gets a fresh id; a master row inserted with row_id 5 keeps 5, while
        // one left null takes the next tm_idgen value.
        if (!level.parentKey.isEmpty() || id->isNull())
            id->setNewValue(p.generatorValue(level.generator));
        // The parent key is the master data set's current row_id: a td row under master 5 gets
        // tm_row_id 5.
        if (!level.parentKey.isEmpty())
            delta.fieldByName(level.parentKey)
                ->setNewValue(delta.masterDataSet()->fieldByName(QStringLiteral("row_id"))->value());
    };
}

} // namespace testsupport::db
