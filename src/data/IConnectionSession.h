#pragma once

// A session of the connection: a transaction of its own with the query
// objects bound to it. Its state follows the transaction: idle after
// creation, active after StartTransaction or StartTransactionWithParams,
// idle again after Commit or Rollback; the retaining forms leave it active.
// Releasing the last reference to an active session rolls it back.

#include "src/data/IConsulta.h"

#include <memory>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

class IConnectionSession
{
public:
    virtual ~IConnectionSession() = default;

    virtual IConsultaPtr NewConsulta() = 0;
    virtual IConsultaPtr CreateConsulta() = 0;
    virtual platform::db::Database *GetDatabase() = 0;
    virtual platform::db::Transaction *GetTransaction() = 0;
    // Params: parameter words, lines separated by CR LF.
    virtual void StartTransactionWithParams(const QString &params) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void CommitRetaining() = 0;
    virtual void Rollback() = 0;
    virtual void RollbackRetaining() = 0;
};
using IConnectionSessionPtr = std::shared_ptr<IConnectionSession>;
