/*
 * Binds a module's query components to a database and a transaction, and looks up the connection's
 * database and transaction.
 */
#include "src/data/dmBizObj.h"

#include "platform/db/QueryDataSet.h"
#include "src/data/dmConnection.h"

TBizObj::TBizObj(QObject *owner)
    : QObject(owner)
{}

TBizObj::~TBizObj() = default;

void TBizObj::BindComponents(platform::db::Transaction *transaction,
                             platform::db::Database *database)
{
    for (auto *query : findChildren<platform::db::QueryDataSet *>()) {
        query->setDatabase(database);
        query->setTransaction(transaction);
    }
}

platform::db::Database *TBizObj::DesignDatabase()
{
    // Both return null when there is no process-wide connection.
    return Connection() ? Connection()->GetDatabase() : nullptr;
}

platform::db::Transaction *TBizObj::DesignTransaction()
{
    return Connection() ? Connection()->GetTransaction() : nullptr;
}
