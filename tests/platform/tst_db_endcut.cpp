// ctest-labels: db
// The connections cut for the program's end (Database::cutEveryConnection),
// on a server of the test's own stopped by SIGSTOP as a hung server: a call
// waiting on it returns at once with the connection lost, an attachment that
// was under way when the cut came is cut as soon as the server lets it be
// made, and no attachment is started after the cut. The cut holds for the
// rest of the process, so the whole story is one test, in order.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <future>
#include <string>

#include <unistd.h>

namespace {

using platform::db::Database;
using platform::db::DbError;

// What a query on the attachment came to: "42", "conexão perdida", or the
// message of another error.
std::string umaConsulta(Database &banco)
{
    try {
        platform::db::Transaction transacao(&banco);
        transacao.start();
        platform::db::Statement consulta(banco, &transacao);
        consulta.setSql(QStringLiteral("select 42 from rdb$database"));
        consulta.execute();
        const std::string valor = consulta.row().value(0).toString().toStdString();
        transacao.commit();
        return valor;
    } catch (const DbError &e) {
        return e.connectionLost() ? "conexão perdida" : e.message().toStdString();
    }
}

// Empty when the attachment was made.
std::string abrir(Database &banco)
{
    try {
        banco.open();
        return {};
    } catch (const DbError &e) {
        return e.connectionLost() ? "conexão perdida" : e.message().toStdString();
    }
}

TEST(CorteDasConexoes, CutsWhatWaitsOnAStoppedServerAndWhatIsAttachedAfterIt)
{
    testsupport::db::FirebirdServerProcess servidor;
    if (!servidor.start())
        MDFE_SKIP_OR_FAIL_IN_CI() << servidor.whyNot().toStdString();
    testsupport::db::TestDatabase arquivo(testsupport::db::TestDatabase::Content::Empty);
    auto novoBanco = [&] {
        auto banco = std::make_unique<Database>();
        banco->setDatabaseName(servidor.databaseName(arquivo.path()));
        banco->setParams(servidor.sysdbaParams());
        return banco;
    };
    auto viva = novoBanco();
    ASSERT_EQ(abrir(*viva), "");
    ASSERT_EQ(umaConsulta(*viva), "42");

    auto tardia = novoBanco();
    std::future<std::string> esperando;
    std::future<std::string> anexando;
    servidor.pause();
    // Whatever happens below, the server answers again before what waits
    // on it is waited for.
    struct Retomar
    {
        testsupport::db::FirebirdServerProcess &servidor;
        ~Retomar() { servidor.resume(); }
    } retomar{servidor};
    esperando = std::async(std::launch::async, [&viva] { return umaConsulta(*viva); });
    anexando = std::async(std::launch::async, [&tardia] { return abrir(*tardia); });
    // Both connections made, the second one's attachment unanswered.
    QDeadlineTimer prazo(30000);
    while (servidor.connectionsOf(::getpid()) < 2 && !prazo.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(servidor.connectionsOf(::getpid()), 2);
    EXPECT_NE(esperando.wait_for(std::chrono::milliseconds(300)), std::future_status::ready)
        << "the query did not wait on the stopped server";

    Database::cutEveryConnection();
    // Cut, not ended by the server, which is still stopped; a cut the server
    // must answer would leave the query waiting.
    ASSERT_EQ(esperando.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the query waiting on the stopped server was not cut";
    EXPECT_EQ(esperando.get(), "conexão perdida");
    EXPECT_NE(anexando.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

    servidor.resume();
    ASSERT_EQ(anexando.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the attachment under way never came back once the server answered";
    const std::string anexo = anexando.get();
    if (anexo.empty()) {
        EXPECT_EQ(umaConsulta(*tardia), "conexão perdida")
            << "the attachment made after the cut was left to work";
    } else {
        EXPECT_EQ(anexo, "conexão perdida");
    }

    // After the cut none is started: the server, answering again, is not
    // even asked.
    const int antes = servidor.connectionsOf(::getpid());
    auto outra = novoBanco();
    EXPECT_EQ(abrir(*outra), "conexão perdida");
    EXPECT_LE(servidor.connectionsOf(::getpid()), antes);
}

} // namespace
