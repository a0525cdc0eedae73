// ctest-labels: db
// The end signals as this process's own: caught once, they stay caught for
// the rest of the program, so the whole story is one test, in order. A
// signal ignored at the start stays ignored; a program waited for is ended
// when the end signal arrives during the wait, and none is started after
// it; the event loop hears of a
// signal that came before its notifier existed; the database client
// library, which catches SIGINT and SIGTERM itself once a database is
// attached, leaves the connections open; and once given back, a signal
// ends the process by its default handling.

#include "platform/db/ClientSignals.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/EndSignals.h"
#include "platform/os/RunProgram.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int umaConsulta(platform::db::Database &banco)
{
    platform::db::Transaction transacao(&banco);
    transacao.start();
    platform::db::Statement consulta(banco, &transacao);
    consulta.setSql(QStringLiteral("select 42 from rdb$database"));
    consulta.execute();
    const int valor = consulta.row().value(0).toInt();
    transacao.commit();
    return valor;
}

TEST(EndSignals, CaughtOnceForTheWholeProgram)
{
    // As under nohup.
    std::signal(SIGHUP, SIG_IGN);
    platform::os::catchEndSignals();
    platform::db::leaveEndSignalsToTheProgram();
    ::raise(SIGHUP);
    EXPECT_EQ(platform::os::endSignal(), 0) << "a signal ignored at the start was caught";

    {
        SCOPED_TRACE("a program waited for, when SIGTERM comes during the wait");
        std::thread remetente([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(::getpid(), SIGTERM);
        });
        // The wait runs on a thread of its own, so that this one can give up
        // on it: a wait that lasts the sleep's two minutes fails the test.
        auto espera = std::async(std::launch::async, [] {
            return platform::os::runAndWait(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec sleep 120")});
        });
        const bool terminou
            = espera.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        remetente.join();
        ASSERT_TRUE(terminou) << "still waiting for the program a minute after SIGTERM";
        bool pedido = false;
        try {
            espera.get();
        } catch (const platform::os::EndRequested &) {
            pedido = true;
        }
        EXPECT_TRUE(pedido) << "the program ended by the request taken for its own result";
        EXPECT_EQ(platform::os::endSignal(), SIGTERM);
    }

    {
        SCOPED_TRACE("a program asked for once the end was requested");
        QTemporaryDir pasta;
        const QString marca = pasta.filePath(QStringLiteral("iniciado"));
        EXPECT_THROW(platform::os::runAndWait(QStringLiteral("/usr/bin/touch"), {marca}),
                     platform::os::EndRequested);
        QByteArray erros;
        EXPECT_THROW(platform::os::runAndWait(QStringLiteral("/usr/bin/touch"), {marca}, erros),
                     platform::os::EndRequested);
        EXPECT_FALSE(QFileInfo::exists(marca)) << "a program was started after the end request";
    }

    {
        SCOPED_TRACE("the event loop, told of a signal that came before its notifier");
        platform::os::EndSignalNotifier notificador;
        int recebido = 0;
        QObject::connect(&notificador,
                         &platform::os::EndSignalNotifier::received,
                         [&recebido](int sinal) { recebido = sinal; });
        QDeadlineTimer prazo(30000);
        while (recebido == 0 && !prazo.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        EXPECT_EQ(recebido, SIGTERM);
        // The first signal is the one kept.
        ::raise(SIGINT);
        EXPECT_EQ(platform::os::endSignal(), SIGTERM);
    }

    {
        SCOPED_TRACE("the database client library's own handling");
        testsupport::db::TestDatabase arquivo(testsupport::db::TestDatabase::Content::Empty);
        auto banco = arquivo.connect();
        ASSERT_EQ(umaConsulta(*banco), 42);
        // The library's handler, installed at the attach, passes the signal
        // on and starts its shutdown from a thread of its own.
        ::raise(SIGTERM);
        ::raise(SIGINT);
        QThread::msleep(1000);
        EXPECT_EQ(umaConsulta(*banco), 42) << "the connection was shut by the signal";
        banco->close();
    }

    {
        SCOPED_TRACE("given back for the process's last steps: a late signal ends it at once");
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            platform::os::releaseEndSignals();
            // Ignored at the start: still ignored.
            ::raise(SIGHUP);
            ::raise(SIGINT);
            ::_exit(0);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGINT) << "wait status " << estado;
    }
}

} // namespace
