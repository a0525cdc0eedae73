#include "platform/db/DbError.h"

#include <ibase.h>

#include <QStringList>

namespace platform::db {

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

// The codes of a status vector; also the operating system's error number
// and the first text argument of isc_no_priv (the privilege it names).
QList<int> codesOf(const ISC_STATUS *vector, int *systemError, QString *deniedPrivilege)
{
    QList<int> codes;
    bool privilegeNext = false;
    const ISC_STATUS *p = vector;
    while (*p != isc_arg_end) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            if (*p != 0)
                codes.append(static_cast<int>(*p));
            privilegeNext = *p == isc_no_priv && deniedPrivilege->isNull();
            ++p;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            if (privilegeNext && *p)
                *deniedPrivilege = QString::fromLocal8Bit(reinterpret_cast<const char *>(*p));
            privilegeNext = false;
            ++p;
            break;
        case isc_arg_cstring:
            if (privilegeNext && p[1])
                *deniedPrivilege = QString::fromLocal8Bit(reinterpret_cast<const char *>(p[1]),
                                                          static_cast<qsizetype>(p[0]));
            privilegeNext = false;
            p += 2;
            break;
        case isc_arg_unix:
            if (*systemError == 0)
                *systemError = static_cast<int>(*p);
            privilegeNext = false;
            ++p;
            break;
        case isc_arg_warning:
            // Warnings follow the errors; they do not describe the failure.
            return codes;
        default:
            privilegeNext = false;
            ++p;
            break;
        }
    }
    return codes;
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

QString loginRefusedMessage(const QList<int> &codes)
{
    if (codes.contains(static_cast<int>(isc_login)))
        return QStringLiteral(
            "O servidor de banco de dados recusou o usuário e a senha com que o sistema se "
            "conecta. Peça ao administrador do servidor que cadastre esse usuário com a senha do "
            "sistema e tente novamente.");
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
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines.append(QString::fromLocal8Bit(buffer));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

DbError DbError::fromStatusVector(const intptr_t *vector)
{
    const auto *status = reinterpret_cast<const ISC_STATUS *>(vector);
    int systemError = 0;
    QString deniedPrivilege;
    const QList<int> codes = codesOf(status, &systemError, &deniedPrivilege);
    char state[6] = {};
    fb_sqlstate(state, status);
    const QString sqlState = QString::fromLatin1(state);
    const int sqlCode = static_cast<int>(isc_sqlcode(status));
    QString message = messageOf(status);
    if (message.isEmpty())
        message = QStringLiteral("Erro do banco de dados (código %1)").arg(codes.value(0));
    QString engineMessage;
    if (connectionLost(codes)) {
        engineMessage = message;
        message = connectionLostMessage();
    } else if (loginRefused(codes)) {
        engineMessage = message;
        message = loginRefusedMessage(codes);
    }
    DbError error(categorize(codes, sqlState), message, codes.value(0), sqlCode, sqlState);
    error.m_codes = codes;
    error.m_systemError = systemError;
    error.m_deniedPrivilege = deniedPrivilege;
    error.m_engineMessage = engineMessage;
    return error;
}

bool DbError::objectRightMissing() const
{
    return m_codes.contains(static_cast<int>(isc_no_priv))
           && m_deniedPrivilege.compare(QLatin1String("read-write"), Qt::CaseInsensitive) != 0;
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

bool DbError::connectionLost(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.connectionLost();
    } catch (...) {
        return false;
    }
}

bool DbError::loginRefused() const
{
    return loginRefused(m_codes);
}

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

QString DbError::engineMessageOf(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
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

    if (has(isc_deadlock) && !has(isc_update_conflict) && !has(isc_concurrent_transaction)
        && !has(isc_lock_conflict))
        return Category::Deadlock;
    if (has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_concurrent_transaction)
        || has(isc_lock_timeout) || has(isc_deadlock))
        return Category::LockConflict;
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
