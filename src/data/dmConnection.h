#pragma once

// The application's connection to its database: the database component
// Database1 and the default transaction IBTransaction1, a default session
// over that transaction (created and started when Database1 connects,
// rolled back and released before it disconnects), sessions with
// transactions of their own, and numbers from generators.
//
// Database1 connects with the login "PRADELO", its password and the
// character set ISO8859_1; with the embedded engine (a database name whose
// server part is "embedded") no password is checked. IBTransaction1 uses
// "read_committed", "rec_version", "nowait" until the start-up replaces
// them, and ends implicitly with commit-retaining. A connection lost under
// the program is made again at its next use (Reconectada).

#include "src/data/IConnectionSession.h"

#include <QObject>
#include <QPointer>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

class TConnection : public QObject
{
    Q_OBJECT

public:
    explicit TConnection(QObject *owner = nullptr);
    ~TConnection() override;

    // Connects Database1; the default session then starts IBTransaction1.
    void Open();
    // Disconnects; an active default transaction is rolled back first.
    void Close();
    // Disconnects first when connected, then sets the name ("server:path";
    // a server of "embedded" opens the path with the embedded engine).
    void SetDatabaseName(const QString &name);
    platform::db::Database *GetDatabase() const { return Database1; }
    platform::db::Transaction *GetTransaction() const { return IBTransaction1; }

    // Next value of a generator, as a 32-bit integer. The generator runs
    // outside transactions: the value stays taken whatever becomes of the
    // caller's work. A value outside the 32-bit range raises DbError
    // (Conversion) instead of wrapping; a name that is not a plain
    // identifier raises DbError (Usage).
    int GenId(const QString &generator, int step);

    // A session owning a new transaction (not started) whose parameters are
    // the lines of params (CR LF separated); empty params give
    // "read_committed", "rec_version", "nowait". The transaction belongs to
    // the connection and is freed with it; closing the connection while the
    // session is active rolls its work back.
    IConnectionSessionPtr NewSession(const QString &params);

    // The session over IBTransaction1 while connected, else null.
    IConnectionSessionPtr DefaultSession() const { return m_defaultSession; }

    // The login of Database1: user, password and character set. Short
    // private connections of the start-up use the same.
    static QStringList DatabaseParams();
    // The default parameters of a new session's transaction.
    static QStringList DefaultSessionParams();
    // Splits a parameter text at line breaks, dropping empty lines.
    static QStringList SplitParams(const QString &params);

    platform::db::Database *const Database1;
    platform::db::Transaction *const IBTransaction1;

signals:
    // A connection lost under the program (a server restarted or out of
    // reach) was made again at its next use: a new attachment and a new
    // default transaction; what was not committed went with the old one.
    // Open windows reload what they show from the database.
    void Reconectada();

private:
    void DatabaseAfterConnect();
    void DatabaseBeforeDisconnect();

    IConnectionSessionPtr m_defaultSession;
};

// The process-wide connection (null until the start-up creates it).
TConnection *Connection();
// Sets the process-wide connection (not owned); returns the previous one.
TConnection *SetConnection(TConnection *connection);
