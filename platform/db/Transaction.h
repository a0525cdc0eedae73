#pragma once

// A Firebird transaction built from the parameter words the system uses,
// one per line (blank lines ignored, case-insensitive, an isc_tpb_ prefix
// accepted):
//   read_committed, rec_version, no_rec_version, concurrency, consistency,
//   wait, nowait, read, write
// An unknown word raises DbError (Usage) when the transaction starts.
//
// commit() and rollback() end the transaction; commitRetaining() and
// rollbackRetaining() end the work but keep the transaction active with the
// same parameters. Starting an active transaction, or ending one that is not
// active, raises DbError (Transaction).
//
// The work of a transaction is what its statements changed since it started
// or last ended its work. When the connection is lost, that work is lost
// with it, however the connection is made again (Database::recoverIfLost):
// a transaction the new connection starts again (the default transaction)
// refuses, with the connection-lost error, to change anything or to commit
// until its owner rolls the lost work back, so that the rest of a unit of
// work is never committed as if it were the whole.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace platform::db {

class Database;

class Transaction : public QObject
{
    Q_OBJECT

public:
    enum class Action { Commit, CommitRetaining, Rollback, RollbackRetaining };

    explicit Transaction(Database *database = nullptr, QObject *parent = nullptr);
    // An active transaction ends with its default action; errors are dropped.
    ~Transaction() override;

    Database *defaultDatabase() const;
    void setDefaultDatabase(Database *database);

    QStringList params() const { return m_params; }
    // Takes effect at the next start.
    void setParams(const QStringList &params) { m_params = params; }

    // How the transaction ends when the connection closes under it or the
    // object is destroyed while active. Commit by default.
    Action defaultAction() const { return m_defaultAction; }
    void setDefaultAction(Action action) { m_defaultAction = action; }

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    void end(Action action);
    bool inTransaction() const { return m_handle != nullptr; }

    // Work was lost with the connection and has not been rolled back yet
    // (see above).
    bool workLost() const { return m_workLost; }
    // Runs undo when the work done so far is not committed: at a rollback
    // (either form, also one that fails), at a commit that fails because
    // the connection was lost, at a commit refused because the work was
    // lost, and when a new start drops lost work. Forgotten once a commit
    // succeeds. For what a caller changed in memory on the strength of work
    // that is not committed yet (the rows a client data set took as
    // applied). Errors of undo are dropped.
    void onWorkUndone(std::function<void()> undo);

    // The transaction parameter block for a list of words.
    static QByteArray buildTpb(const QStringList &params);

    // For the other classes of this layer; raises DbError (Transaction)
    // when not active.
    Firebird::ITransaction *handle() const;

private:
    friend class Database;
    friend class Statement;
    // Ends without raising, for close and destruction.
    void endQuietly(Action action);
    // The connection was lost: the handle goes, and work done goes with it.
    void abandon();
    // A statement that changes something is about to run.
    void noteWork() { m_hasWork = true; }
    // The work came to its end: committed, or not (undo actions run).
    void workEnded(bool committed);

    QPointer<Database> m_database;
    QStringList m_params;
    Action m_defaultAction = Action::Commit;
    Firebird::ITransaction *m_handle = nullptr;
    bool m_hasWork = false;
    bool m_workLost = false;
    std::vector<std::function<void()>> m_undo;
};

// Ends a unit of work safely: the guard starts the transaction when it is
// not active, commit() ends the work, and a guard left without commit (an
// exception on the way) rolls back. The retaining mode uses the retaining
// forms, for the long-lived default transaction. The destructor never
// throws; committing twice raises DbError (Transaction).
class TransactionGuard
{
public:
    enum class Mode { End, Retaining };

    explicit TransactionGuard(Transaction &transaction, Mode mode = Mode::End);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();
    void rollback();
    bool isFinished() const { return m_finished; }

private:
    Transaction &m_transaction;
    Mode m_mode;
    bool m_finished = false;
};

} // namespace platform::db
