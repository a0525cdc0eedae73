#pragma once

// The one exception type of the database layer. Every failure reported by
// the Firebird client, and every misuse of this layer, arrives as a DbError
// whose category lets callers react without knowing engine codes (a
// "this plate is already registered" message on a unique violation, a retry
// on a lock conflict). The mapping from Firebird status vectors lives in
// DbError.cpp and nowhere else.

#include "lib/core/Exception.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <exception>

namespace platform::db {

class DbError : public Exception
{
public:
    enum class Category {
        Unknown,
        Connection,     // server unreachable, connection lost, database file not found
        Authentication, // the server refused the login (see loginRefused())
        LockConflict,   // update conflict, nowait lock conflict, lock time-out
        Deadlock,
        UniqueViolation, // primary or unique key
        ForeignKeyViolation,
        CheckViolation,
        NotNullViolation,
        Syntax, // statement text, unknown table, column, generator or procedure
        Permission,
        Conversion,   // value conversion, overflow, string truncation
        CharacterSet, // a text the connection's character set cannot hold
        Transaction,  // operation on a transaction in the wrong state
        Usage,        // misuse of this layer (unknown parameter or column, ...)
    };

    DbError(Category category,
            const QString &message,
            int firebirdCode = 0,
            int sqlCode = 0,
            const QString &sqlState = {});

    Category category() const { return m_category; }
    // The first Firebird error code of the status vector (isc_...), 0 when
    // the error was raised by this layer.
    int firebirdCode() const { return m_firebirdCode; }
    // Every error code of the status vector, outermost first.
    const QList<int> &firebirdCodes() const { return m_codes; }
    // The legacy SQLCODE (negative) and the five-character SQLSTATE.
    int sqlCode() const { return m_sqlCode; }
    const QString &sqlState() const { return m_sqlState; }
    // The operating system's error number the engine reported (errno of a
    // failed open or lock), 0 when there was none.
    int systemError() const { return m_systemError; }
    // The engine's own text when message() says the same for the clerk in
    // Portuguese; otherwise empty. Logs want both.
    const QString &engineMessage() const { return m_engineMessage; }

    // The attachment is gone (the server went away, restarted or shut it
    // down): only a new attachment helps. message() then says so in
    // Portuguese and what to do.
    bool connectionLost() const;
    static bool connectionLost(const QList<int> &codes);
    // True when error holds a DbError whose connection was lost, or the
    // UpdateError a data set made of one.
    static bool connectionLost(const std::exception_ptr &error);
    static QString connectionLostMessage();
    // A connection-lost error raised by this layer (not by the engine), with
    // detail as its engine text for the log.
    static DbError lostConnection(const QString &detail);
    // The server refused the login: the user name and password themselves
    // (isc_login), or its own check of them failed (its security database,
    // its authentication or wire-encryption settings: isc_login_error and
    // the handshake codes). message() then says so in Portuguese and what
    // to do; the engine's text is engineMessage().
    bool loginRefused() const;
    static bool loginRefused(const QList<int> &codes);
    // engineMessage() of a DbError, or of an UpdateError, held by error;
    // else empty.
    static QString engineMessageOf(const std::exception_ptr &error);
    // The login lacks a right on an object of the database (a table, view,
    // generator or procedure, or a metadata right such as ALTER on a
    // table). The engine reports a database file it cannot write with the
    // same code (privilege "read-write" on the database): that is not one.
    // message() then names the object, the right and what the server's
    // administrator grants; the engine's text is engineMessage().
    bool objectRightMissing() const;
    // What the engine said was denied: the right ("SELECT", "USAGE",
    // "ALTER"), the kind of object ("TABLE", "GENERATOR") and its name, as
    // the engine gives them; empty without isc_no_priv.
    const QString &deniedPrivilege() const { return m_deniedPrivilege; }
    const QString &deniedObjectType() const { return m_deniedObjectType; }
    const QString &deniedObjectName() const { return m_deniedObjectName; }
    // For objectRightMissing(): in Portuguese, the right and the object
    // ("permissão de SELECT na tabela MDFE_VEICULOS").
    QString missingRightText() const;
    // For objectRightMissing(): the statement that gives login the missing
    // right ("grant all on MDFE_VEICULOS to user PRADELO"); empty when no
    // statement is known for it.
    QString grantStatement(const QString &login) const;
    // The administrator's command that makes the system's user and gives
    // it every right on databaseName ("host:path" or "host/port:path"), as
    // it is typed: "scripts/server-database.sh grant servidor
    // /srv/mdfe/mdfe.fdb". Empty for a database the embedded engine opens.
    static QString grantScriptCommand(const QString &databaseName);

    // Builds the error from a Firebird status vector (ISC_STATUS array).
    // login and databaseName are those of the connection the call was made
    // on, when known: a missing right's message names them.
    static DbError fromStatusVector(const intptr_t *vector,
                                    const QString &login = {},
                                    const QString &databaseName = {});
    // Category of a list of Firebird codes, falling back to the SQLSTATE class.
    static Category categorize(const QList<int> &codes, const QString &sqlState);

    static QString categoryName(Category category);

private:
    Category m_category;
    int m_firebirdCode;
    int m_sqlCode;
    QString m_sqlState;
    QList<int> m_codes;
    int m_systemError = 0;
    // The arguments of isc_no_priv, when the vector has that code.
    QString m_deniedPrivilege;
    QString m_deniedObjectType;
    QString m_deniedObjectName;
    QString m_engineMessage;
};

} // namespace platform::db
