// ctest-labels: db
// A connection to a Firebird server that restarts under the program: the
// clerk is told in Portuguese, and the next use makes a new attachment and
// a new default transaction, without restarting the program. The server is
// the test's own (a separate process on a free loopback port), restarted by
// the test; the shared server of the test run is not touched.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmConsulta.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>

using platform::db::DbError;
using testsupport::db::FirebirdServerProcess;
using testsupport::db::TestDatabase;

namespace {

class ConexaoPerdida : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_server = new FirebirdServerProcess;
        if (!s_server->start())
            return;
        // The file is the server's alone from here on: the embedded engine
        // of this process must not hold it.
        s_db = new TestDatabase;
        s_db->execute(QStringLiteral("create table estoque (id integer not null primary key, "
                                     "descricao varchar(40))"));
        s_db->execute(QStringLiteral("insert into estoque values (1, 'pneu')"));
        // A database the program made, moved to the server: the
        // administrator gives the system's user its login there.
        s_whyNot = s_server->administer(QStringLiteral("grant"), s_db->path());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        delete s_db;
        s_db = nullptr;
    }

protected:
    void SetUp() override
    {
        if (!s_server->running())
            MDFE_SKIP_OR_FAIL_IN_CI() << s_server->whyNot().toStdString();
        ASSERT_TRUE(s_whyNot.isEmpty()) << s_whyNot.toStdString();
        m_conn = std::make_unique<TConnection>();
        m_conn->SetDatabaseName(s_server->databaseName(s_db->path()));
        m_conn->Open();
    }
    void TearDown() override
    {
        if (m_conn) {
            try {
                m_conn->Close();
            } catch (...) {
            }
        }
        m_conn.reset();
    }

    // The description of row 1, read on the default transaction.
    QString descricao()
    {
        IConsultaPtr q = ConsultaFactory()->NewConsultaOn(m_conn->Database1, m_conn->IBTransaction1);
        q->GetSQL().SetText(QStringLiteral("select descricao from estoque where id = 1"));
        q->Open();
        return q->Fields().at(0)->asString();
    }
    // The error of a use that fails; none when it succeeds.
    template<class Work>
    std::optional<DbError> erroDe(Work work)
    {
        try {
            work();
        } catch (const DbError &e) {
            return e;
        }
        return std::nullopt;
    }

    static inline FirebirdServerProcess *s_server = nullptr;
    static inline TestDatabase *s_db = nullptr;
    static inline QString s_whyNot;
    std::unique_ptr<TConnection> m_conn;
};

TEST_F(ConexaoPerdida, ORestartDoServidorEDitoEmPortuguesEAProximaAcaoReconecta)
{
    ASSERT_EQ(descricao(), QStringLiteral("pneu"));
    int reconectada = 0;
    QObject::connect(m_conn.get(), &TConnection::Reconectada, [&reconectada] { ++reconectada; });
    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();

    const std::optional<DbError> erro = erroDe([&] { descricao(); });
    ASSERT_TRUE(erro) << "the dead connection went unnoticed";
    EXPECT_TRUE(erro->connectionLost()) << erro->what();
    EXPECT_EQ(erro->message(), DbError::connectionLostMessage());
    EXPECT_TRUE(erro->message().startsWith(
        QStringLiteral("A conexão com o servidor de banco de dados foi perdida")));
    // The engine's own words stay for the log.
    EXPECT_FALSE(erro->engineMessage().isEmpty());
    EXPECT_EQ(reconectada, 0);

    // The next action: a new attachment and a new default transaction.
    EXPECT_EQ(descricao(), QStringLiteral("pneu"));
    EXPECT_EQ(reconectada, 1);
    EXPECT_TRUE(m_conn->IBTransaction1->inTransaction());
    ASSERT_TRUE(m_conn->DefaultSession());

    // Work and commits go on as before, in sessions as in the default
    // transaction.
    IConnectionSessionPtr sessao = m_conn->NewSession(QString());
    sessao->StartTransaction();
    IConsultaPtr update = sessao->NewConsulta();
    update->GetSQL().SetText(QStringLiteral("update estoque set descricao = 'pneu novo' where id = 1"));
    update->Execute();
    sessao->Commit();
    m_conn->IBTransaction1->commitRetaining();
    EXPECT_EQ(descricao(), QStringLiteral("pneu novo"));
    EXPECT_EQ(reconectada, 1);
}

TEST_F(ConexaoPerdida, ComOServidorForaCadaUsoDizOMesmoEAVoltaDeleBasta)
{
    ASSERT_FALSE(descricao().isEmpty());
    s_server->stop();

    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        const std::optional<DbError> erro = erroDe([&] { descricao(); });
        ASSERT_TRUE(erro);
        EXPECT_TRUE(erro->connectionLost()) << erro->what();
        EXPECT_EQ(erro->message(), DbError::connectionLostMessage());
    }
    // A session started while the server is away fails alike.
    const std::optional<DbError> erroSessao = erroDe([&] {
        m_conn->NewSession(QString())->StartTransaction();
    });
    ASSERT_TRUE(erroSessao);
    EXPECT_TRUE(erroSessao->connectionLost()) << erroSessao->what();

    ASSERT_TRUE(s_server->start()) << s_server->whyNot().toStdString();
    EXPECT_FALSE(descricao().isEmpty());
    EXPECT_TRUE(m_conn->Database1->isConnected());
}

TEST_F(ConexaoPerdida, ORollbackQueFalhaNaQuedaNaoImpedeFecharNemReconectar)
{
    IConsultaPtr update = ConsultaFactory()->NewConsultaOn(m_conn->Database1, m_conn->IBTransaction1);
    update->GetSQL().SetText(QStringLiteral("update estoque set descricao = 'nao gravado' where id = 1"));
    update->Execute();
    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();

    const std::optional<DbError> erro = erroDe([&] { m_conn->IBTransaction1->rollbackRetaining(); });
    ASSERT_TRUE(erro);
    EXPECT_TRUE(erro->connectionLost()) << erro->what();

    // What was not committed went with the old attachment.
    EXPECT_NE(descricao(), QStringLiteral("nao gravado"));
    // Closing a connection whose server went away is quiet too.
    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();
    EXPECT_NO_THROW(m_conn->Close());
    EXPECT_FALSE(m_conn->Database1->isConnected());
}

// Work in the default transaction when the server goes: however the loss
// comes to light (here a read) and the connection is made again, the rest
// of that work is not written and the commit does not report success, as
// if the part after the loss were the whole. Once ended, the transaction
// works as before.
TEST_F(ConexaoPerdida, TrabalhoPerdidoNaQuedaNaoSeEfetivaPelaMetade)
{
    IConnectionSessionPtr sessao = m_conn->NewSession(QString());
    sessao->StartTransaction();
    IConsultaPtr semente = sessao->NewConsulta();
    semente->GetSQL().SetText(
        QStringLiteral("update or insert into estoque values (7, 'antes') matching (id)"));
    semente->Execute();
    sessao->Commit();

    auto escrever = [&](const QString &texto) {
        IConsultaPtr q
            = ConsultaFactory()->NewConsultaOn(m_conn->Database1, m_conn->IBTransaction1);
        q->GetSQL().SetText(QStringLiteral("update estoque set descricao = :d where id = 7"));
        q->ParamByName(QStringLiteral("d")).setAsString(texto);
        q->Execute();
    };
    auto gravado = [&] {
        IConnectionSessionPtr leitura = m_conn->NewSession(QString());
        leitura->StartTransaction();
        IConsultaPtr q = leitura->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select descricao from estoque where id = 7"));
        q->Open();
        const QString valor = q->Fields().at(0)->asString();
        leitura->Commit();
        return valor;
    };
    int desfeito = 0;
    escrever(QStringLiteral("parte 1"));
    m_conn->IBTransaction1->onWorkUndone([&desfeito] { ++desfeito; });
    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();
    ASSERT_TRUE(erroDe([&] { descricao(); }));
    EXPECT_FALSE(descricao().isEmpty()) << "reading goes on over the new connection";

    const std::optional<DbError> escrita = erroDe([&] { escrever(QStringLiteral("parte 2")); });
    ASSERT_TRUE(escrita) << "written after the loss, without what went before";
    EXPECT_TRUE(escrita->connectionLost());
    EXPECT_EQ(escrita->message(), DbError::connectionLostMessage());
    const std::optional<DbError> efetivar
        = erroDe([&] { m_conn->IBTransaction1->commitRetaining(); });
    ASSERT_TRUE(efetivar) << "a commit of lost work reported success";
    EXPECT_TRUE(efetivar->connectionLost());
    EXPECT_EQ(desfeito, 1);
    EXPECT_EQ(gravado(), QStringLiteral("antes"));

    escrever(QStringLiteral("depois"));
    m_conn->IBTransaction1->commitRetaining();
    EXPECT_EQ(gravado(), QStringLiteral("depois"));
    EXPECT_EQ(desfeito, 1);
}

TEST_F(ConexaoPerdida, UmCursorAbertoNaQuedaNaoPareceTerAcabado)
{
    platform::db::Statement aberto(*m_conn->Database1, m_conn->IBTransaction1);
    aberto.setSql(QStringLiteral("select id from estoque union all select id from estoque"));
    aberto.execute();
    ASSERT_FALSE(aberto.eof());
    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();
    EXPECT_TRUE(erroDe([&] { descricao(); })); // the loss is met elsewhere
    EXPECT_FALSE(descricao().isEmpty()); // and the connection made again

    const std::optional<DbError> erro = erroDe([&] { aberto.next(); });
    ASSERT_TRUE(erro) << "a cursor of the lost attachment ended as if it had no more rows";
    EXPECT_TRUE(erro->connectionLost());
}

} // namespace
