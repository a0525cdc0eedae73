/*
 * Holds the process-wide Firebird master, dispatcher and utility interfaces as statics created on
 * first use. It also implements Status, which turns a failed client call into a DbError. A Status
 * bound to a Database passes that connection's login and database name into the error. It tells
 * the Database when the attachment was lost, then throws.
 */
#include "platform/db/FbClient.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

namespace platform::db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IProvider *provider()
{
    // The dispatcher routes a bare path to the embedded engine and
    // "host:path" to a server; it lives as long as the process.
    static Firebird::IProvider *const instance = master()->getDispatcher();
    return instance;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *const instance = master()->getUtilInterface();
    return instance;
}

// Each Status takes its own IStatus from the master and disposes of it in the destructor.
Status::Status(Database *database)
    : m_database(database)
    , m_status(master()->getStatus())
    , m_wrapper(m_status)
{}

Status::~Status()
{
    m_status->dispose();
}

bool Status::failed()
{
    return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void Status::check()
{
    if (!failed())
        return;
    DbError error = m_database
                        ? DbError::fromStatusVector(m_wrapper.getErrors(),
                                                    m_database->param(QStringLiteral("user_name")),
                                                    m_database->databaseName())
                        : DbError::fromStatusVector(m_wrapper.getErrors());
    m_wrapper.init();
    // noteLost runs before the throw, so the connection is marked lost even if the caller catches
    // and ignores the error.
    if (m_database && error.connectionLost())
        m_database->noteLost();
    throw error;
}

} // namespace platform::db::fb
