/*
 * Turns a Firebird status vector into a DbError. The vector is walked for its error codes and the
 * few arguments that matter: an operating system error number, and the privilege, object kind and
 * object name of a denied right. The client library gives the text and the SQLSTATE, and the codes
 * are sorted into a Category. A lost connection or a refused login gets a message of its own, with
 * the library's text kept as the engine message. A missing right on an object gets a message
 * naming the right, a grant statement and a script command. Static helpers answer the same
 * questions for an exception_ptr holding a DbError or an UpdateError.
 */
#include "platform/db/DbError.h"

#include "platform/db/DataSetError.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <utility>

namespace platform::db {

// The code list starts with the given code alone, and fromStatusVector replaces it with every code
// of the vector. A zero code leaves the list empty, so connectionLost() and loginRefused() then
// answer false.
DbError::DbError(Category category,
                 const QString &message,
                 int firebirdCode,
                 int sqlCode,
                 const QString &sqlState)
    : Exception(message)
    , m_category(category)
    , m_firebirdCode(firebirdCode)
    , m_sqlCode(sqlCode)
    , m_sqlState(sqlState)
{
    if (firebirdCode != 0)
        m_codes.append(firebirdCode);
}

namespace {

// What the vector says besides its codes.
struct Arguments
{
    // The operating system's error number of a failed open or lock.
    int systemError = 0;
    // The arguments of the first isc_no_priv: the privilege, the kind of
    // object and its name.
    QStringList denied;
};

// A server sends the operating system's error of a failed open or lock as
// its text (strerror on the server), not as a number: the number is found
// again for the errors whose text a server in the usual locale gives.
int systemErrorOfText(const QString &text)
{
    // The C locale is made once for the process, so the comparison is against the untranslated
    // texts whatever locale this process runs in. If it cannot be made, no number is ever found.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!c)
        return 0;
    // Only these six numbers are recognized. Any other text gives 0, which callers read as no
    // system error.
    for (const int number : {ENOENT, EACCES, EPERM, EROFS, ENOTDIR, ENOSPC}) {
        if (text == QString::fromLocal8Bit(strerror_l(number, c)))
            return number;
    }
    return 0;
}

// Each entry of the vector is a kind followed by one value, or two for isc_arg_cstring (length,
// then pointer), up to isc_arg_end. Zero codes are not kept. Only the first isc_no_priv has its
// arguments collected.
QList<int> codesOf(const ISC_STATUS *vector, Arguments *arguments)
{
    QList<int> codes;
    // How many arguments of isc_no_priv are still to come.
    int deniedToCome = 0;
    // A text goes to the denied list while isc_no_priv still expects arguments. Otherwise only an
    // interpreted text (the server's strerror) is matched to a number, and only the first match
    // counts. A plain string outside isc_no_priv is ignored.
    auto text = [&](const QString &value, bool interpreted) {
        if (deniedToCome > 0) {
            arguments->denied.append(value);
            --deniedToCome;
        } else if (interpreted && arguments->systemError == 0) {
            arguments->systemError = systemErrorOfText(value);
        }
    };
    const ISC_STATUS *p = vector;
    while (*p != isc_arg_end) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            if (*p != 0)
                codes.append(static_cast<int>(*p));
            // Example: gds isc_no_priv, then strings "SELECT", "TABLE", "T1" sets 3 here, and the
            // three strings fill denied in that order. Any other code resets the count, so
            // arguments of a later code are never taken. A second isc_no_priv finds denied filled
            // and sets 0.
            deniedToCome = *p == isc_no_priv && arguments->denied.isEmpty() ? 3 : 0;
            ++p;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            text(*p ? QString::fromLocal8Bit(reinterpret_cast<const char *>(*p)) : QString(),
                 kind == isc_arg_interpreted);
            ++p;
            break;
        case isc_arg_cstring:
            // The text is built from its stated length rather than read up to a terminator. It can
            // fill the denied list, but it is never matched as a system error.
            text(p[1] ? QString::fromLocal8Bit(reinterpret_cast<const char *>(p[1]),
                                               static_cast<qsizetype>(p[0]))
                      : QString(),
                 false);
            p += 2;
            break;
        case isc_arg_unix:
            // A numeric error counts only if none was found earlier, whether from a text or a
            // number.
            if (arguments->systemError == 0)
                arguments->systemError = static_cast<int>(*p);
            deniedToCome = 0;
            ++p;
            break;
        case isc_arg_warning:
            // Warnings follow the errors; they do not describe the failure.
            return codes;
        default:
            // An unknown kind is taken to carry one value, and it ends any run of isc_no_priv
            // arguments.
            deniedToCome = 0;
            ++p;
            break;
        }
    }
    return codes;
}

bool sameWord(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// word as it stands when plain matches it; else between quotes, a quote
// inside written as inside.
QString quotedUnlessPlain(const QString &word,
                          const QRegularExpression &plain,
                          QChar quote,
                          const QString &inside)
{
    // Example: the word O'Neil with quote ' and inside '\'' becomes 'O'\''Neil', which a shell
    // reads back as O'Neil.
    if (plain.match(word).hasMatch())
        return word;
    return quote + QString(word).replace(quote, inside) + quote;
}

// A name as a statement writes it: quoted unless the engine would read it
// back the same unquoted.
QString identifier(const QString &name)
{
    // Only upper-case names starting with a letter are plain. So cliente becomes "cliente", and a
    // name holding a double quote has that quote doubled inside the quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return quotedUnlessPlain(name, plain, QLatin1Char('"'), QStringLiteral("\"\""));
}

// The server part and the path of "host:path" or "host/port:path"; empty
// for a database the embedded engine opens.
std::pair<QString, QString> serverAndPath(const QString &databaseName)
{
    // Example: "srv/3050:/data/x.fdb" gives {"srv/3050", "/data/x.fdb"}. A colon at index -1
    // (none), 0, or 1 (a drive such as C:) gives the empty pair, and so does a path starting with
    // '/'.
    const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
    // A single letter before the colon is a drive, not a host.
    if (colon <= 1 || databaseName.startsWith(QLatin1Char('/')))
        return {};
    const QString server = databaseName.left(colon);
    if (sameWord(server, "embedded"))
        return {};
    return {server, databaseName.mid(colon + 1)};
}

// A word of a command line as a shell reads it back: quoted when it holds
// anything but the characters of plain names and paths.
QString shellWord(const QString &word)
{
    // An empty word fails the pattern, because it needs at least one character, so it comes out as
    // ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    return quotedUnlessPlain(word, plain, QLatin1Char('\''), QStringLiteral("'\\''"));
}

// Builds the text the user sees. It says who lacks which right (missingRightText), or leaves the
// user out when there is no login. It adds the grant statement when one can be written and the
// script command when the database is on a server. It ends with the reminder to reopen the
// program.
QString rightMissingMessage(const DbError &error, const QString &login, const QString &databaseName)
{
    QString message
        = login.isEmpty()
              ? QStringLiteral(
                    "O usuário com que o sistema se conecta ao banco de dados não tem %1.")
                    .arg(error.missingRightText())
              : QStringLiteral("O usuário %1, com que o sistema se conecta ao banco de dados, não "
                               "tem %2.")
                    .arg(login, error.missingRightText());
    const QString grant = error.grantStatement(login);
    const QString script = DbError::grantScriptCommand(databaseName);
    message += QStringLiteral("\nPeça ao administrador do servidor de banco de dados que dê esse "
                              "direito ao usuário");
    if (!grant.isEmpty())
        message += QStringLiteral(" (%1)").arg(grant);
    if (!script.isEmpty())
        message += QStringLiteral(" ou que lhe devolva todos os direitos de que o sistema precisa "
                                  "com o comando %1")
                       .arg(script);
    // The engine reads a login's rights when it attaches: a right given
    // later counts from the next attachment on.
    message += QStringLiteral(". Depois feche o sistema e abra-o novamente: um direito dado vale "
                              "para as conexões feitas depois dele.");
    return message;
}

// Codes of a login the server refused for its own reasons, not for the
// user name and password (isc_login): the client's text of them only points
// at the server's log.
const ISC_STATUS kLoginCheckFailed[] = {isc_login_error,
                                        isc_auth_handshake_limit,
                                        isc_auth_data,
                                        isc_auth_datalength,
                                        isc_login_changed,
                                        isc_wirecrypt_incompatible,
                                        isc_miss_wirecrypt,
                                        isc_wirecrypt_key,
                                        isc_wirecrypt_plugin};

// isc_login means the user name and password were refused. That case asks for the user to be
// registered and adds the script command for a server database. Every other refused code gets the
// text that points at the server's log.
QString loginRefusedMessage(const QList<int> &codes, const QString &databaseName)
{
    if (codes.contains(static_cast<int>(isc_login))) {
        const QString script = DbError::grantScriptCommand(databaseName);
        return QStringLiteral(
                   "O servidor de banco de dados recusou o usuário e a senha com que o sistema se "
                   "conecta. Peça ao administrador do servidor que cadastre esse usuário com a "
                   "senha do sistema%1 e tente novamente.")
            .arg(script.isEmpty() ? QString() : QStringLiteral(" (comando %1)").arg(script));
    }
    return QStringLiteral(
        "O servidor de banco de dados não conseguiu verificar o login do sistema. Peça ao "
        "administrador do servidor que verifique o registro do servidor (firebird.log) e a "
        "instalação do Firebird (banco de segurança, autenticação); depois tente novamente.");
}

QString messageOf(const ISC_STATUS *vector)
{
    QStringList lines;
    const ISC_STATUS *p = vector;
    char buffer[1024];
    // fb_interpret writes one message at a time, at most the buffer's 1024 bytes, and advances p
    // past the entries it used. It returns 0 once the vector is exhausted, so each message becomes
    // one line.
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines.append(QString::fromLocal8Bit(buffer));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The codes and arguments are read first. The user-facing message is then chosen for a lost
// connection or a refused login. The right-missing rewrite comes last, because objectRightMissing
// and the grant text read the denied fields stored on the error.
DbError
DbError::fromStatusVector(const intptr_t *vector, const QString &login, const QString &databaseName)
{
    const auto *status = reinterpret_cast<const ISC_STATUS *>(vector);
    Arguments arguments;
    const QList<int> codes = codesOf(status, &arguments);
    // fb_sqlstate writes five characters and a terminator, so the array is six bytes and zeroed.
    char state[6] = {};
    fb_sqlstate(state, status);
    const QString sqlState = QString::fromLatin1(state);
    const int sqlCode = static_cast<int>(isc_sqlcode(status));
    QString message = messageOf(status);
    if (message.isEmpty())
        message = QStringLiteral("Erro do banco de dados (código %1)").arg(codes.value(0));
    QString engineMessage;
    // A lost connection is checked before a refused login, so a vector holding codes of both gets
    // the lost-connection message.
    if (connectionLost(codes)) {
        engineMessage = message;
        message = connectionLostMessage();
    } else if (loginRefused(codes)) {
        engineMessage = message;
        message = loginRefusedMessage(codes, databaseName);
    }
    DbError error(categorize(codes, sqlState), message, codes.value(0), sqlCode, sqlState);
    error.m_codes = codes;
    error.m_systemError = arguments.systemError;
    error.m_deniedPrivilege = arguments.denied.value(0);
    error.m_deniedObjectType = arguments.denied.value(1);
    error.m_deniedObjectName = arguments.denied.value(2);
    error.m_engineMessage = engineMessage;
    // The library's text is kept as the engine message. The user sees which right is missing and
    // how to get it.
    if (error.objectRightMissing()) {
        error.m_engineMessage = message;
        error.setMessage(rightMissingMessage(error, login, databaseName));
    }
    return error;
}

// Matches case-insensitively. A denied "read-write" privilege is not counted as an object right,
// so it gets neither the rewritten message nor a grant statement.
bool DbError::objectRightMissing() const
{
    return m_codes.contains(static_cast<int>(isc_no_priv))
           && !sameWord(m_deniedPrivilege, "read-write");
}

QString DbError::missingRightText() const
{
    const QString &type = m_deniedObjectType;
    const QString &name = m_deniedObjectName;
    QString object;
    if (sameWord(type, "TABLE"))
        object = QStringLiteral("na tabela %1").arg(name);
    else if (sameWord(type, "VIEW"))
        object = QStringLiteral("na visão %1").arg(name);
    else if (sameWord(type, "GENERATOR") || sameWord(type, "SEQUENCE"))
        object = QStringLiteral("no gerador %1").arg(name);
    else if (sameWord(type, "PROCEDURE"))
        object = QStringLiteral("no procedimento %1").arg(name);
    else if (sameWord(type, "FUNCTION"))
        object = QStringLiteral("na função %1").arg(name);
    else if (sameWord(type, "COLUMN"))
        object = QStringLiteral("na coluna %1").arg(name);
    else if (sameWord(type, "DATABASE"))
        object = QStringLiteral("no banco de dados");
    else
        object = QStringLiteral("no objeto %1 %2").arg(type, name).trimmed();
    return QStringLiteral("permissão de %1 %2").arg(m_deniedPrivilege, object);
}

QString DbError::grantStatement(const QString &login) const
{
    // Returns empty without a login or without a missing object right. The message then leaves the
    // statement out.
    if (login.isEmpty() || !objectRightMissing())
        return {};
    const QString &privilege = m_deniedPrivilege;
    const QString &type = m_deniedObjectType;
    // The server takes a login in upper case, unless it was given quoted.
    const bool quoted = login.size() > 1 && login.startsWith(QLatin1Char('"'))
                        && login.endsWith(QLatin1Char('"'));
    // Example: app becomes APP. "app" becomes app, which identifier() then writes quoted again,
    // because it is not upper case.
    const QString user = quoted ? login.mid(1, login.size() - 2).replace(QStringLiteral("\"\""),
                                                                         QStringLiteral("\""))
                                : login.toUpper();
    const QString to = QStringLiteral(" to user ") + identifier(user);
    const QString name = identifier(m_deniedObjectName);
    // The system reads and writes every table and view: all of a table's
    // rights at once, as the set-up gives them.
    if (sameWord(type, "TABLE") || sameWord(type, "VIEW")) {
        // Any of these five data privileges on a table or view gives "grant all on NAME to user
        // X". Another privilege on a table falls through to the metadata rules below, e.g. ALTER
        // gives "grant alter any table".
        for (const char *data : {"SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCES"}) {
            if (sameWord(privilege, data))
                return QStringLiteral("grant all on ") + name + to;
        }
    }
    if ((sameWord(type, "GENERATOR") || sameWord(type, "SEQUENCE")) && sameWord(privilege, "USAGE"))
        return QStringLiteral("grant usage on generator ") + name + to;
    if ((sameWord(type, "PROCEDURE") || sameWord(type, "FUNCTION"))
        && sameWord(privilege, "EXECUTE"))
        return QStringLiteral("grant execute on %1 ").arg(type.toLower()) + name + to;
    // Metadata rights are given for every object of a kind.
    if (sameWord(type, "DATABASE") && (sameWord(privilege, "ALTER") || sameWord(privilege, "DROP")))
        return QStringLiteral("grant %1 database").arg(privilege.toLower()) + to;
    // Example: DROP on a PROCEDURE gives "grant drop any procedure to user APP". The kind is the
    // engine's type word in lower case.
    if (sameWord(privilege, "ALTER") || sameWord(privilege, "DROP"))
        return QStringLiteral("grant %1 any %2").arg(privilege.toLower(), type.toLower()) + to;
    // Example: CREATE with type TABLE gives "grant create table to user APP". Privileges matched
    // by none of the rules give an empty string.
    if (sameWord(privilege, "CREATE"))
        return QStringLiteral("grant create %1").arg(type.toLower()) + to;
    return {};
}

QString DbError::grantScriptCommand(const QString &databaseName)
{
    const auto [server, path] = serverAndPath(databaseName);
    if (server.isEmpty())
        return {};
    return QStringLiteral("scripts/server-database.sh grant ") + shellWord(server)
           + QLatin1Char(' ') + shellWord(path);
}

bool DbError::connectionLost() const
{
    return connectionLost(m_codes);
}

bool DbError::connectionLost(const QList<int> &codes)
{
    // Not the database file's own faults (missing, locked, damaged): those
    // a new attachment does not mend.
    for (const ISC_STATUS code : {isc_network_error,
                                  isc_net_read_err,
                                  isc_net_write_err,
                                  isc_lost_db_connection,
                                  isc_conn_lost,
                                  isc_att_shutdown}) {
        if (codes.contains(static_cast<int>(code)))
            return true;
    }
    return false;
}

// The exception is rethrown to learn its type. An UpdateError is judged by its single error code.
// A null pointer or any other exception type gives false.
bool DbError::connectionLost(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.connectionLost();
    } catch (const UpdateError &e) {
        return connectionLost(QList<int>{e.errorCode()});
    } catch (...) {
        return false;
    }
}

bool DbError::loginRefused() const
{
    return loginRefused(m_codes);
}

// True for a rejected user name or password, or for any of the server-side check failures in
// kLoginCheckFailed.
bool DbError::loginRefused(const QList<int> &codes)
{
    if (codes.contains(static_cast<int>(isc_login)))
        return true;
    for (const ISC_STATUS code : kLoginCheckFailed) {
        if (codes.contains(static_cast<int>(code)))
            return true;
    }
    return false;
}

// Uses the same dispatch as connectionLost. A null pointer or another exception type gives an
// empty text.
QString DbError::engineMessageOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.engineMessage();
    } catch (const UpdateError &e) {
        return e.engineMessage();
    } catch (...) {
        return {};
    }
}

QString DbError::connectionLostMessage()
{
    return QStringLiteral(
        "A conexão com o servidor de banco de dados foi perdida. Verifique se o servidor e a "
        "rede estão funcionando e repita a operação: o sistema se reconecta sem precisar ser "
        "reiniciado.");
}

// Made without a status vector. The code isc_lost_db_connection makes connectionLost() true on it
// and the category Connection, and the detail becomes its engine message.
DbError DbError::lostConnection(const QString &detail)
{
    DbError error(Category::Connection, connectionLostMessage(), isc_lost_db_connection);
    error.m_engineMessage = detail;
    return error;
}

DbError::Category DbError::categorize(const QList<int> &codes, const QString &sqlState)
{
    // The specific codes come after the generic ones ("lock conflict" is
    // followed by "concurrent transaction"), so every code is looked at and
    // the most telling one wins.
    auto has = [&codes](ISC_STATUS code) {
        return codes.contains(static_cast<int>(code));
    };

    // Deadlock only when isc_deadlock comes alone. Example: {isc_deadlock, isc_update_conflict}
    // fails here and becomes LockConflict on the next test.
    if (has(isc_deadlock) && !has(isc_update_conflict) && !has(isc_concurrent_transaction)
        && !has(isc_lock_conflict))
        return Category::Deadlock;
    if (has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_concurrent_transaction)
        || has(isc_lock_timeout) || has(isc_deadlock))
        return Category::LockConflict;
    // The tests run in order and the first match wins. A vector with both a unique and a
    // foreign-key code is UniqueViolation, and constraint codes outrank connection codes.
    if (has(isc_unique_key_violation) || has(isc_no_dup))
        return Category::UniqueViolation;
    if (has(isc_foreign_key))
        return Category::ForeignKeyViolation;
    if (has(isc_check_constraint))
        return Category::CheckViolation;
    if (has(isc_not_valid) || has(isc_not_valid_for_var))
        return Category::NotNullViolation;
    if (loginRefused(codes))
        return Category::Authentication;
    if (has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err)
        || has(isc_lost_db_connection) || has(isc_conn_lost) || has(isc_shutdown)
        || has(isc_att_shutdown) || has(isc_io_error) || has(isc_unavailable)
        || has(isc_connect_reject) || has(isc_bad_db_format) || has(isc_wrong_ods)
        || has(isc_bad_db_handle))
        return Category::Connection;
    if (has(isc_transliteration_failed) || has(isc_malformed_string))
        return Category::CharacterSet;
    if (has(isc_string_truncation) || has(isc_numeric_out_of_range) || has(isc_convert_error)
        || has(isc_arith_except))
        return Category::Conversion;
    if (has(isc_no_priv))
        return Category::Permission;
    if (has(isc_bad_trans_handle) || has(isc_read_only_trans) || has(isc_req_no_trans))
        return Category::Transaction;
    if (has(isc_dsql_error) || has(isc_sqlerr) || has(isc_gennotdef) || has(isc_dsql_relation_err)
        || has(isc_dsql_field_err) || has(isc_dsql_procedure_err) || has(isc_dsql_token_unk_err)
        || has(isc_dsql_command_err))
        return Category::Syntax;

    // The SQLSTATE class is used only when no known code matched. Example: "08006" gives
    // Connection, and any class-23 state gives CheckViolation.
    const QString cls = sqlState.left(2);
    if (cls == QLatin1String("08"))
        return Category::Connection;
    if (cls == QLatin1String("28"))
        return Category::Authentication;
    if (cls == QLatin1String("40"))
        return Category::LockConflict;
    if (cls == QLatin1String("22"))
        return Category::Conversion;
    if (cls == QLatin1String("42"))
        return Category::Syntax;
    if (cls == QLatin1String("23"))
        return Category::CheckViolation;
    return Category::Unknown;
}

// Gives a fixed lower-case name for each category. The return after the switch covers a value
// outside the enum.
QString DbError::categoryName(Category category)
{
    switch (category) {
    case Category::Unknown:
        return QStringLiteral("unknown");
    case Category::Connection:
        return QStringLiteral("connection");
    case Category::Authentication:
        return QStringLiteral("authentication");
    case Category::LockConflict:
        return QStringLiteral("lock-conflict");
    case Category::Deadlock:
        return QStringLiteral("deadlock");
    case Category::UniqueViolation:
        return QStringLiteral("unique-violation");
    case Category::ForeignKeyViolation:
        return QStringLiteral("foreign-key-violation");
    case Category::CheckViolation:
        return QStringLiteral("check-violation");
    case Category::NotNullViolation:
        return QStringLiteral("not-null-violation");
    case Category::Syntax:
        return QStringLiteral("syntax");
    case Category::Permission:
        return QStringLiteral("permission");
    case Category::Conversion:
        return QStringLiteral("conversion");
    case Category::CharacterSet:
        return QStringLiteral("character-set");
    case Category::Transaction:
        return QStringLiteral("transaction");
    case Category::Usage:
        return QStringLiteral("usage");
    }
    return QStringLiteral("unknown");
}

} // namespace platform::db
