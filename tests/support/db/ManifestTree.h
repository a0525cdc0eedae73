#pragma once

// A manifest-shaped tree of four tables for exercising nested data sets and
// their apply: tm (the manifest) → td (documents) → tu (transport units) →
// ts (seals). Every row is keyed by row_id, drawn from the table's generator
// (tm_idgen, td_idgen, tu_idgen, ts_idgen); every detail row points at its
// parent through tm_row_id, td_row_id or tu_row_id.
//
// ManifestTree is the shape of a register module over it: a connection and a
// transaction of its own, the four queries linked through data sources
// (qryDados on :row_id, then qryDocs, qryUnits, qrySeals, each ordered by
// row_id) and the provider dspDados over qryDados. The provider locates
// deleted rows by key and other rows by key and changed columns; on insert
// it gives a detail row a new id and its parent's key, and a master row a
// new id when it has none, each id drawn through the provider.

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <memory>

namespace testsupport::db {

struct ManifestTree
{
    // Creates the four tables and their generators in an empty database.
    static void createSchema(const TestDatabase &database);

    explicit ManifestTree(const TestDatabase &database);

    std::unique_ptr<platform::db::Database> db;
    platform::db::Transaction tr;
    platform::db::QueryDataSet qryDados, qryDocs, qryUnits, qrySeals;
    platform::db::DataSource dsDados, dsDocs, dsUnits;
    platform::db::DataSetProvider dspDados;
};

} // namespace testsupport::db
