#pragma once

// A connection to one Firebird database.
//
// The database name is either a bare path, opened by the embedded engine,
// or "host:path" / "host/port:path" for a Firebird server. A server part of
// "embedded" (any case) means the embedded engine: "embedded:/data/x.fdb"
// opens /data/x.fdb directly.
//
// Connection parameters are "name=value" lines, as the database component
// of the original system kept them:
//   user_name, password, lc_ctype (connection character set),
//   sql_role_name, sql_dialect (default 3), num_buffers, connect_timeout,
//   page_size (used when creating), force_write (0: writes are not synced
//   to disk; kept by the database file, for throw-away databases).
// An isc_dpb_ prefix is accepted. An unknown name raises DbError (Usage).
//
// Closing ends every transaction still active on the connection with its
// default action (retaining forms end it for good) and releases every
// prepared statement, so nothing of the connection survives the close.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QHash>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace Firebird {
class IAttachment;
}

namespace platform::db {

enum class Charset;
class Statement;
class Transaction;

class Database : public QObject
{
    Q_OBJECT

public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_databaseName; }
    // Raises DbError (Usage) while connected.
    void setDatabaseName(const QString &name);

    QStringList params() const { return m_params; }
    void setParams(const QStringList &params)
    {
        m_params = params;
        m_charset.reset();
    }
    // Value of one parameter line ("user_name" → "PRADELO"), empty if absent.
    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    Transaction *defaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(Transaction *transaction);

    // Handlers in the order they run: before/after connect on open(),
    // before/after disconnect on close(). An exception of a before-handler
    // cancels the operation.
    void setBeforeConnect(std::function<void()> handler) { m_beforeConnect = std::move(handler); }
    void setAfterConnect(std::function<void()> handler) { m_afterConnect = std::move(handler); }
    void setBeforeDisconnect(std::function<void()> handler)
    {
        m_beforeDisconnect = std::move(handler);
    }
    void setAfterDisconnect(std::function<void()> handler)
    {
        m_afterDisconnect = std::move(handler);
    }

    void open();
    void close();
    bool isConnected() const { return m_attachment != nullptr; }

    // With this on, a connection that was lost (the server restarted or
    // went away) is attached again at its next use, instead of failing every
    // use until the program restarts: the handles of the lost attachment are
    // let go (work not committed was lost with it), a new attachment is made,
    // the after-connect handler runs and reattached() is emitted. Statements
    // and transactions stay valid objects; statements prepare again and
    // transactions must be started again (the after-connect handler starts
    // the default one). Work the transactions had done stays lost for their
    // owners (Transaction::workLost). Off by default.
    void setReconnectWhenLost(bool on) { m_reconnectWhenLost = on; }
    bool reconnectWhenLost() const { return m_reconnectWhenLost; }
    // Called before each use by statements and transactions: after one of
    // this connection's calls failed because the connection was lost, the
    // lost attachment is replaced as said above. Raises the connection error
    // while the server cannot be reached, and tries again at the next use.
    void recoverIfLost();
    // A call reported the connection lost (fb::Status::check).
    void noteLost();

    // Creates the database file (default character set = lc_ctype) and
    // leaves the connection open. The after-connect handler runs.
    void createDatabase();
    // Drops the connected database and closes the connection.
    void dropDatabase();

    // The character set texts travel in, from lc_ctype (read once per
    // change of the parameters).
    Charset charset() const;

    // A statement kept prepared while the connection stays open, one per
    // text, for writers that run the same few statements over and over (the
    // provider's inserts, updates and deletes, savepoints). The caller gives
    // it the transaction to run in before each use; the connection releases
    // it on close.
    Statement &keptStatement(const QString &sql);
    // Changes whenever kept statements are let go: a caller holding on to
    // one must ask keptStatement() again once it differs.
    quint64 keptGeneration() const { return m_keptGeneration; }
    // The primary-key columns of a table (names as stored, in key order),
    // read from the system tables once per connection.
    QStringList primaryKey(const QString &table, Transaction *transaction);

    // For the program's way out, from any thread: every attachment of the
    // process has its connection cut (the client library's abort), so that a
    // call waiting on a server that does not answer (stopped by a signal,
    // hung, its machine gone quiet) returns at once with a lost-connection
    // error, and every later call, the detach included, fails or ends
    // without waiting on it. No attachment is made any more afterwards
    // (nothing is attached again). It never blocks on a server.
    static void cutEveryConnection();
    static bool connectionsCut();
    // True when error (a DbError, or an UpdateError of one) is a connection
    // lost since the cut: what the program's end interrupted, not a fault.
    static bool lostToTheCut(const std::exception_ptr &error);

    // The name handed to the client library: the server part "embedded" is
    // removed. Exposed for tests and diagnostics.
    static QString resolveName(const QString &name);
    // "server:path", or the bare path when the server is "embedded" or empty.
    static QString connectionString(const QString &server, const QString &path);

    // For the other classes of this layer.
    Firebird::IAttachment *attachment() const;
    QList<Transaction *> transactions() const;

signals:
    // A lost connection was attached again (recoverIfLost).
    void reattached();

private:
    friend class Transaction;
    friend class Statement;

    void attachOrCreate(bool create);
    // The attachment handle is let go (after its detach, or when it failed).
    void forgetAttachment(bool released);
    void abandonLost();
    void forgetKept();
    void registerTransaction(Transaction *transaction);
    void unregisterTransaction(Transaction *transaction);
    void registerStatement(Statement *statement);
    void unregisterStatement(Statement *statement);

    QString m_databaseName;
    QStringList m_params;
    QPointer<Transaction> m_defaultTransaction;
    Firebird::IAttachment *m_attachment = nullptr;
    QList<Transaction *> m_transactions;
    QList<Statement *> m_statements;
    mutable std::optional<Charset> m_charset;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_kept;
    quint64 m_keptGeneration = 0;
    bool m_reconnectWhenLost = false;
    bool m_lost = false;
    // While the lost attachment is let go, and while the new one is made.
    bool m_abandoning = false;
    bool m_reattaching = false;
    QHash<QString, QStringList> m_primaryKeys;
    std::function<void()> m_beforeConnect;
    std::function<void()> m_afterConnect;
    std::function<void()> m_beforeDisconnect;
    std::function<void()> m_afterDisconnect;
};

} // namespace platform::db
