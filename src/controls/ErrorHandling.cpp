#include "src/controls/ErrorHandling.h"

#include "lib/core/Exception.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <QGuiApplication>

#include <cstdio>

namespace ui {
namespace {

ExceptionHandler &installed()
{
    static ExceptionHandler handler;
    return handler;
}

// A fault the database server reported while it still answered: the end
// asked for does not cause it. A lost connection, or whatever fails once
// the connections were cut, is the end's doing.
bool databaseFault(const std::exception_ptr &error)
{
    if (platform::db::Database::connectionsCut() || platform::db::DbError::connectionLost(error))
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const platform::db::DbError &) {
        return true;
    } catch (const platform::db::UpdateError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void reportOnStderr(const QString &text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fputs(line.constData(), stderr);
}

} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

QString exceptionMessage(const std::exception_ptr &error)
{
    return TCustomTask::MessageOf(error);
}

bool isAbort(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

void showException(const std::exception_ptr &error)
{
    QString caption = QGuiApplication::applicationDisplayName();
    messageBox(exceptionMessage(error), caption, MessageButtons::Ok, MessageIcon::Error);
}

void logException(const std::exception_ptr &error)
{
    GetLogger()->Error(exceptionMessage(error));
    const QString engine = platform::db::DbError::engineMessageOf(error);
    if (!engine.isEmpty())
        GetLogger()->Error(QStringLiteral("Banco de dados: %1").arg(engine));
}

void defaultExceptionHandler(const std::exception_ptr &error)
{
    userInterface().setWaitCursor(false);
    logException(error);
    showException(error);
}

void handleException(std::exception_ptr error)
{
    if (!error || isAbort(error))
        return;
    // Once the end was asked for from outside nothing is shown any more.
    // What an operation raises after the end cut something short (a prompt
    // or box closed, a transfer or a connection cut) is that interruption,
    // logged as such; a fault the server reported, or one met while nothing
    // was cut, stays an error.
    if (quietTerminationRequested()) {
        const bool cutByTheEnd = endInterruptedAnOperation()
                                 || platform::db::Database::connectionsCut()
                                 || platform::db::DbError::connectionLost(error);
        if (databaseFault(error) || !cutByTheEnd) {
            logException(error);
            return;
        }
        GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: operação "
                                         "interrompida (%1)")
                              .arg(exceptionMessage(error)));
        return;
    }
    try {
        // A copy: the handler may replace itself while it runs.
        const ExceptionHandler handler = installed();
        if (handler)
            handler(error);
        else
            defaultExceptionHandler(error);
    } catch (...) {
        reportOnStderr(QStringLiteral("Erro ao tratar o erro \"%1\": %2")
                           .arg(exceptionMessage(error), exceptionMessage(std::current_exception())));
    }
}

} // namespace ui
