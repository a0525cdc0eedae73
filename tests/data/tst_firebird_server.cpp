// ctest-labels: db
// The server path: two workstations' connections to one database through a
// Firebird server on loopback. ./test.sh starts the server (see
// scripts/firebird-server.sh) and exports MDFE_FB_SERVER and
// MDFE_FB_SYSDBA_PASSWORD; without them these tests skip.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmConsulta.h"
#include "tests/support/ci/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace platform::db;

namespace {

QString serverPrefix()
{
    return qEnvironmentVariable("MDFE_FB_SERVER");
}

class FirebirdServer : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (serverPrefix().isEmpty() || qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD").isEmpty())
            return;
        s_dir = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(s_dir->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                  | QFileDevice::WriteOther | QFileDevice::ExeOther);
        s_path = s_dir->filePath("server.fdb");

        // The administrator creates the database and the application's user,
        // as an installation on a server does.
        Database admin;
        admin.setDatabaseName(name());
        admin.setParams({"user_name=SYSDBA",
                         "password=" + qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD"),
                         "lc_ctype=ISO8859_1"});
        admin.createDatabase();
        Transaction tr(&admin);
        // A user that existed before the tests is left as it was found.
        tr.start();
        {
            Statement st(admin, &tr);
            st.setSql("select count(*) from sec$users where sec$user_name = 'PRADELO'");
            st.execute();
            s_createdUser = st.value(0).toInt() == 0;
        }
        tr.commit();
        for (const char *ddl : {"create or alter user PRADELO password 'r4Vn8e!Qz'",
                                "create table estoque (id integer not null primary key,"
                                " descricao varchar(40), qtd integer)",
                                "grant all on estoque to PRADELO"}) {
            tr.start();
            Statement st(admin, &tr);
            st.setSql(ddl);
            st.execute();
            tr.commit();
        }
        admin.close();
    }

    static void TearDownTestSuite()
    {
        if (!s_dir)
            return;
        try {
            Database admin;
            admin.setDatabaseName(name());
            admin.setParams({"user_name=SYSDBA",
                             "password=" + qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD")});
            admin.open();
            if (s_createdUser) {
                Transaction tr(&admin);
                tr.start();
                Statement st(admin, &tr);
                st.setSql("drop user PRADELO");
                st.execute();
                tr.commit();
            }
            admin.dropDatabase();
        } catch (const DbError &) {
        }
        s_dir.reset();
    }

    static QString name() { return serverPrefix() + ":" + s_path; }

protected:
    void SetUp() override
    {
        if (!s_dir)
            MDFE_SKIP_OR_FAIL_IN_CI()
                << "no Firebird server for the tests (MDFE_FB_SERVER not set; "
                   "./test.sh starts one through scripts/firebird-server.sh)";
    }

    static std::unique_ptr<TConnection> workstation()
    {
        auto conn = std::make_unique<TConnection>();
        conn->SetDatabaseName(name());
        conn->Open();
        return conn;
    }

    static int count(TConnection &conn, const QString &where)
    {
        IConsultaPtr q = ConsultaFactory()->NewConsultaOn(conn.Database1, conn.IBTransaction1);
        q->GetSQL().SetText("select count(*) from estoque where " + where);
        q->Open();
        return q->Fields().at(0)->asInteger();
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_path;
    static bool s_createdUser;
};

std::unique_ptr<QTemporaryDir> FirebirdServer::s_dir;
QString FirebirdServer::s_path;
bool FirebirdServer::s_createdUser = false;

TEST_F(FirebirdServer, OneWorkstationSeesWhatTheOtherCommits)
{
    auto a = workstation();
    auto b = workstation();
    IConsultaPtr insert = ConsultaFactory()->NewConsultaOn(a->Database1, a->IBTransaction1);
    insert->GetSQL().SetText(
        "insert into estoque (id, descricao, qtd) values (:id, :descricao, 0)");
    insert->ParamByName("id").setAsInteger(1);
    insert->ParamByName("descricao").setAsString(QString::fromUtf8("Caminhão baú"));
    insert->Execute();

    EXPECT_EQ(count(*b, "id = 1"), 0) << "uncommitted work stays private";
    a->GetTransaction()->commitRetaining();
    EXPECT_EQ(count(*b, "id = 1"), 1) << "read committed sees the commit";

    IConsultaPtr read = ConsultaFactory()->NewConsultaOn(b->Database1, b->IBTransaction1);
    read->GetSQL().SetText("select descricao from estoque where id = 1");
    read->Open();
    EXPECT_EQ(read->Fields().at(0)->asString(), QString::fromUtf8("Caminhão baú"));
}

TEST_F(FirebirdServer, NowaitLockConflictIsAClearError)
{
    auto a = workstation();
    auto b = workstation();
    IConsultaPtr setup = ConsultaFactory()->NewConsultaOn(a->Database1, a->IBTransaction1);
    setup->GetSQL().SetText("insert into estoque (id, descricao, qtd) values (2, 'pneu', 4)");
    setup->Execute();
    a->GetTransaction()->commitRetaining();

    IConsultaPtr first = ConsultaFactory()->NewConsultaOn(a->Database1, a->IBTransaction1);
    first->GetSQL().SetText("update estoque set qtd = qtd - 1 where id = 2");
    first->Execute();

    IConnectionSessionPtr session = b->NewSession({});
    session->StartTransaction();
    IConsultaPtr second = session->NewConsulta();
    second->GetSQL().SetText("update estoque set qtd = qtd - 2 where id = 2");
    try {
        second->Execute();
        FAIL() << "no conflict";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::LockConflict) << e.what();
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update")) << e.what();
    }
    session->Rollback();
    a->GetTransaction()->commitRetaining();
    EXPECT_EQ(count(*b, "id = 2 and qtd = 3"), 1);
}

TEST_F(FirebirdServer, TheServerChecksThePassword)
{
    TConnection conn;
    conn.SetDatabaseName(name());
    conn.Database1->setParam("password", "errada");
    try {
        conn.Open();
        FAIL() << "connected with a wrong password";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Authentication) << e.what();
    }
    EXPECT_FALSE(conn.Database1->isConnected());
}

} // namespace
