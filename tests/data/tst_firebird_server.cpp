// ctest-labels: db
// The server path: two workstations' connections to one database through a
// Firebird server on loopback. ./test.sh starts the run's own server (see
// scripts/firebird-server.sh) and exports MDFE_FB_SERVER and
// MDFE_FB_SYSDBA_PASSWORD; without them these tests skip. The database is
// set up as the README has the administrator do it (scripts/
// server-database.sh), and the workstations log in as the system's user.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmConsulta.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/ServerDatabaseScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace platform::db;

namespace {

// Server part of every database name, read from MDFE_FB_SERVER. When it is empty, SetUpTestSuite
// does nothing and each test stops in SetUp.
QString serverPrefix()
{
    return qEnvironmentVariable("MDFE_FB_SERVER");
}

// The state is static, so one database serves the whole suite. SetUpTestSuite creates it together
// with the estoque table, each test opens its own workstation connections on it, and
// TearDownTestSuite drops it.
class FirebirdServer : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // If either variable is missing, s_dir stays null, and SetUp reports the absence through
        // MDFE_SKIP_OR_FAIL_IN_CI.
        if (serverPrefix().isEmpty() || qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD").isEmpty())
            return;
        s_dir = std::make_unique<QTemporaryDir>();
        // Gives other accounts read, write and search rights on the folder, as well as the owner.
        // A server running under its own account needs these to create and use server.fdb there.
        QFile::setPermissions(s_dir->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                  | QFileDevice::WriteOther | QFileDevice::ExeOther);
        s_path = s_dir->filePath("server.fdb");

        // The script returns an empty text on success and otherwise the reason it failed. The
        // reason is kept in s_whyNot so that each test fails with it in SetUp, rather than the
        // suite stopping here.
        s_whyNot = testsupport::db::runServerDatabaseScript(
            QStringLiteral("create"),
            serverPrefix(),
            s_path,
            qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD"));
        // On failure the table is not created, but s_dir is already set, so SetUp goes on to the
        // assertion on s_whyNot.
        if (!s_whyNot.isEmpty())
            return;
        // A table of the tests' own, made by the database's owner.
        Database owner;
        owner.setDatabaseName(name());
        owner.setParams(TConnection::DatabaseParams());
        owner.open();
        Transaction tr(&owner);
        tr.start();
        {
            Statement st(owner, &tr);
            st.setSql("create table estoque (id integer not null primary key,"
                      " descricao varchar(40), qtd integer)");
            st.execute();
        }
        // The table is committed before any test runs, so every workstation transaction opened
        // later can see it.
        tr.commit();
        owner.close();
    }

    // Drops the database only when SetUpTestSuite got far enough to make the folder. A DbError
    // raised while dropping is caught so that the folder is still removed.
    static void TearDownTestSuite()
    {
        if (!s_dir)
            return;
        try {
            Database owner;
            owner.setDatabaseName(name());
            owner.setParams(TConnection::DatabaseParams());
            owner.open();
            owner.dropDatabase();
        } catch (const DbError &) {
        }
        s_dir.reset();
    }

    // Joins the server prefix and the file path with a colon. A prefix of "localhost" and a path
    // of "/tmp/x/server.fdb" give "localhost:/tmp/x/server.fdb".
    static QString name() { return serverPrefix() + ":" + s_path; }

protected:
    void SetUp() override
    {
        if (!s_dir)
            MDFE_SKIP_OR_FAIL_IN_CI()
                << "no Firebird server for the tests (MDFE_FB_SERVER not set; "
                   "./test.sh starts one through scripts/firebird-server.sh)";
        // Stops the test with the script's reason when the database could not be set up.
        ASSERT_TRUE(s_whyNot.isEmpty()) << s_whyNot.toStdString();
    }

    // Each call opens a new TConnection on the suite's database. Two calls stand for two
    // workstations, each with its own attachment.
    static std::unique_ptr<TConnection> workstation()
    {
        auto conn = std::make_unique<TConnection>();
        conn->SetDatabaseName(name());
        conn->Open();
        return conn;
    }

    // Counts the estoque rows that match the where text, through the connection's IBTransaction1,
    // so the count shows only what that transaction can see. The where text is pasted into the SQL
    // unchanged.
    static int count(TConnection &conn, const QString &where)
    {
        IConsultaPtr q = ConsultaFactory()->NewConsultaOn(conn.Database1, conn.IBTransaction1);
        q->GetSQL().SetText("select count(*) from estoque where " + where);
        q->Open();
        return q->Fields().at(0)->asInteger();
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_path;
    static QString s_whyNot;
};

std::unique_ptr<QTemporaryDir> FirebirdServer::s_dir;
QString FirebirdServer::s_path;
QString FirebirdServer::s_whyNot;

// Workstation a inserts a row through its transaction, and b sees nothing until a calls
// commitRetaining. After that, b sees the row, and the accented description comes back unchanged.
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

// Workstation a commits row 2 with qtd 4 and then updates it without committing. An update of the
// same row from b must then raise DbError with the LockConflict category. After b rolls back and a
// commits, qtd is 4 - 1 = 3.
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

    // NewSession with empty options gives b a second transaction, which is the one that attempts
    // the conflicting update.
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

// The wrong password is set on Database1 before Open, so the server refuses the login with the
// Authentication category and the connection stays closed.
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
