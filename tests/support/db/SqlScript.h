#pragma once

// Splits an SQL script into statements and runs them. Statements end with
// the current terminator (";" at first); "SET TERM x ;" changes it, so
// procedure and trigger bodies can hold ";". Terminators inside literals,
// quoted identifiers and comments do not count. "COMMIT;" lines commit; each
// other statement is committed (retaining) as it runs, so later statements
// see the tables earlier ones created.

#include <QString>
#include <QStringList>

namespace platform::db {
class Database;
}

namespace testsupport::db {

QStringList splitSqlScript(const QString &script);
// Runs every statement in a transaction of its own; the first failure
// raises platform::db::DbError with the statement appended to its message.
void runSqlScript(platform::db::Database &database, const QString &script);

} // namespace testsupport::db
