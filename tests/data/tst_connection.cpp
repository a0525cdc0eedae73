// ctest-labels: db
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmConsulta.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

using namespace platform::db;
using testsupport::db::DatabaseTest;

namespace {

// Fixture for the connection tests. Each test gets its own TConnection on the embedded path of the
// test database, installed as the process-wide connection for the length of the test, and the log
// table starts empty so every count begins at zero.
class DataConnection : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // A new connection for each test keeps a Close, SetDatabaseName or reset done by one test
        // from reaching the next.
        conn = std::make_unique<TConnection>();
        conn->SetDatabaseName(QStringLiteral("embedded:") + testDatabase().path());
        conn->Open();
        // SetConnection hands back the connection it replaces, so TearDown can put that one back.
        previous = SetConnection(conn.get());
        // The rows are cleared through the support database's own attachment, not through conn's
        // default transaction.
        testDatabase().execute("delete from log_sys");
    }
    void TearDown() override
    {
        // The global is put back before conn is destroyed, so the process-wide pointer never names
        // the connection while it is being torn down.
        SetConnection(previous);
        conn.reset();
    }

    // Inserts a log row through a query object of the given session (the
    // default transaction when null).
    void insertLog(int id, const IConnectionSessionPtr &session = nullptr)
    {
        // With a session, the query runs on that session's transaction. Without one, the global
        // factory binds it to the connection's Database1 and IBTransaction1, as
        // FactoryBindsDatabaseAndTransaction checks.
        IConsultaPtr q = session ? session->NewConsulta() : ConsultaFactory()->NewConsulta();
        q->GetSQL().SetText("insert into log_sys (id, observacoes) values (:id, :obs)");
        q->ParamByName("id").setAsInteger(id);
        q->ParamByName("obs").setAsString(QStringLiteral("linha %1").arg(id));
        q->Execute();
        // An ASSERT inside a void helper only leaves the helper. The calling test goes on, but the
        // failure is still recorded.
        ASSERT_EQ(q->RowsAffected(), 1);
    }

    // Counts the rows with this id as seen by q's transaction, so that transaction's own
    // uncommitted rows are included. Each call replaces q's SQL, which closes any result q had
    // open.
    int countIn(const IConsultaPtr &q, int id)
    {
        q->GetSQL().SetText("select count(*) from log_sys where id = :id");
        q->ParamByName("id").setAsInteger(id);
        q->Open();
        return q->Fields().at(0)->asInteger();
    }

    // What another attachment sees once committed work is in.
    int committedCount(int id)
    {
        // Runs on the support database's separate attachment, so it counts only committed rows.
        // For example, it gives 0 right after insertLog(1) and 1 once that work is committed.
        return testDatabase().scalar("select count(*) from log_sys where id = ?", {id}).toInt();
    }

    std::unique_ptr<TConnection> conn;
    TConnection *previous = nullptr;
};

// Checks a connection that was built but never opened: the design-time parameters, the default
// transaction wired to the database, and no attachment or default session yet.
TEST_F(DataConnection, DesignSettings)
{
    TConnection fresh;
    EXPECT_EQ(fresh.Database1->params(),
              (QStringList{"user_name=PRADELO", "password=r4Vn8e!Qz", "lc_ctype=ISO8859_1"}));
    EXPECT_EQ(fresh.IBTransaction1->params(),
              (QStringList{"read_committed", "rec_version", "nowait"}));
    EXPECT_EQ(fresh.IBTransaction1->defaultAction(), Transaction::Action::CommitRetaining);
    EXPECT_EQ(fresh.GetDatabase(), fresh.Database1);
    EXPECT_EQ(fresh.GetTransaction(), fresh.IBTransaction1);
    EXPECT_EQ(fresh.Database1->defaultTransaction(), fresh.IBTransaction1);
    EXPECT_FALSE(fresh.Database1->isConnected());
    EXPECT_EQ(fresh.DefaultSession(), nullptr);
}

TEST_F(DataConnection, OpeningStartsTheDefaultSession)
{
    // Open attaches, starts IBTransaction1 and creates the default session over exactly those two
    // objects.
    ASSERT_TRUE(conn->Database1->isConnected());
    ASSERT_NE(conn->DefaultSession(), nullptr);
    EXPECT_TRUE(conn->IBTransaction1->inTransaction());
    EXPECT_EQ(conn->DefaultSession()->GetTransaction(), conn->IBTransaction1);
    EXPECT_EQ(conn->DefaultSession()->GetDatabase(), conn->Database1);

    // The start-up replaces the parameters before opening.
    TConnection other;
    other.SetDatabaseName(testDatabase().path());
    // The parameters set before Open are the ones the started transaction keeps, not the three
    // design-time defaults.
    other.IBTransaction1->setParams(QString("read_committed,no_rec_version,wait").split(','));
    other.Open();
    EXPECT_TRUE(other.IBTransaction1->inTransaction());
    EXPECT_EQ(other.IBTransaction1->params(),
              (QStringList{"read_committed", "no_rec_version", "wait"}));
}

// On the embedded path any password is accepted. current_user still reads back the user name
// configured at design time.
TEST_F(DataConnection, EmbeddedEngineChecksNoPassword)
{
    TConnection other;
    other.SetDatabaseName(QStringLiteral("embedded:") + testDatabase().path());
    other.Database1->setParam("password", "qualquer outra");
    other.Open();
    EXPECT_TRUE(other.Database1->isConnected());
    // NewConsultaOn binds the query to the second connection's objects rather than the global
    // connection's, so the select really runs on that attachment.
    IConsultaPtr q = ConsultaFactory()->NewConsultaOn(other.Database1, other.IBTransaction1);
    q->GetSQL().SetText("select current_user from rdb$database");
    q->Open();
    EXPECT_EQ(q->Fields().at(0)->asString(), QStringLiteral("PRADELO"));
}

TEST_F(DataConnection, WorkOnTheDefaultTransactionEndsRetaining)
{
    insertLog(1);
    // The insert is not committed, so the other attachment sees 0.
    EXPECT_EQ(committedCount(1), 0);
    // commitRetaining writes row 1 and leaves the default transaction running, so later work needs
    // no new start.
    conn->GetTransaction()->commitRetaining();
    EXPECT_TRUE(conn->IBTransaction1->inTransaction());
    EXPECT_EQ(committedCount(1), 1);

    insertLog(2);
    // rollbackRetaining drops row 2 but keeps the transaction open, so the count below runs in the
    // same transaction and sees 0.
    conn->GetTransaction()->rollbackRetaining();
    EXPECT_TRUE(conn->IBTransaction1->inTransaction());
    EXPECT_EQ(countIn(ConsultaFactory()->NewConsulta(), 2), 0);
}

TEST_F(DataConnection, ClosingRollsBackTheDefaultTransaction)
{
    insertLog(3);
    // Close ends the default transaction by rollback. Uncommitted row 3 never reaches the
    // database, and the default session is dropped.
    conn->Close();
    EXPECT_FALSE(conn->Database1->isConnected());
    EXPECT_FALSE(conn->IBTransaction1->inTransaction());
    EXPECT_EQ(conn->DefaultSession(), nullptr);
    EXPECT_EQ(committedCount(3), 0);
}

TEST_F(DataConnection, SetDatabaseNameDisconnectsFirstAndStaysClosed)
{
    insertLog(4);
    // Renaming an open connection first disconnects it, which throws away uncommitted row 4. It
    // does not reopen, so Open has to be called again.
    conn->SetDatabaseName(testDatabase().path());
    EXPECT_FALSE(conn->Database1->isConnected());
    EXPECT_FALSE(conn->IBTransaction1->inTransaction());
    EXPECT_EQ(conn->Database1->databaseName(), testDatabase().path());
    conn->Open();
    // 0, because the disconnect rolled the insert back.
    EXPECT_EQ(countIn(ConsultaFactory()->NewConsulta(), 4), 0);
}

TEST_F(DataConnection, NewSessionOwnsAnIdleTransaction)
{
    const struct
    {
        const char *name;
        QString params;
        QStringList expected;
    } cases[] = {
        {"Empty", QString(), {"read_committed", "rec_version", "nowait"}},
        {"DefaultText",
         "read_committed\r\nrec_version\r\nnowait",
         {"read_committed", "rec_version", "nowait"}},
        {"Other", "concurrency\r\nwait", {"concurrency", "wait"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each NewSession makes a new transaction that is not started, is owned by the connection
        // as its QObject parent, and is bound to Database1.
        IConnectionSessionPtr session = conn->NewSession(c.params);
        Transaction *tr = session->GetTransaction();
        ASSERT_NE(tr, nullptr);
        EXPECT_NE(tr, conn->IBTransaction1);
        EXPECT_EQ(tr->params(), c.expected);
        EXPECT_FALSE(tr->inTransaction());
        EXPECT_EQ(tr->parent(), conn.get());
        EXPECT_EQ(tr->defaultDatabase(), conn->Database1);
        EXPECT_EQ(session->GetDatabase(), conn->Database1);
    }
}

TEST_F(DataConnection, SessionStatesFollowItsTransaction)
{
    IConnectionSessionPtr session = conn->NewSession({});
    Transaction *tr = session->GetTransaction();
    // Replaces the transaction's parameters and starts it in one call, splitting the text on CRLF.
    session->StartTransactionWithParams("read_committed\r\nno_rec_version\r\nnowait");
    EXPECT_EQ(tr->params(), (QStringList{"read_committed", "no_rec_version", "nowait"}));
    EXPECT_TRUE(tr->inTransaction());
    insertLog(5, session);
    // Retaining ends keep the session's transaction active. Row 5 is committed and visible to the
    // other attachment.
    session->CommitRetaining();
    EXPECT_TRUE(tr->inTransaction());
    EXPECT_EQ(committedCount(5), 1);
    insertLog(6, session);
    session->RollbackRetaining();
    EXPECT_TRUE(tr->inTransaction());
    // Row 6 was taken back by rollbackRetaining, so this Commit writes nothing and ends the
    // transaction. That is why 6 counts 0.
    session->Commit();
    EXPECT_FALSE(tr->inTransaction());
    EXPECT_EQ(committedCount(6), 0);
    session->StartTransaction();
    insertLog(7, session);
    session->Rollback();
    EXPECT_FALSE(tr->inTransaction());
    EXPECT_EQ(committedCount(7), 0);
    // Commit on a transaction that is not active raises DbError; it is not ignored.
    EXPECT_THROW(session->Commit(), DbError);
}

TEST_F(DataConnection, ReleasingAnActiveSessionRollsBack)
{
    // QPointer turns null if the transaction object is destroyed, so it shows whether releasing
    // the session freed the transaction.
    QPointer<Transaction> tr;
    {
        IConnectionSessionPtr session = conn->NewSession({});
        tr = session->GetTransaction();
        session->StartTransaction();
        insertLog(8, session);
        IConsultaPtr q = session->NewConsulta();
        // The session's own query sees its uncommitted row: count 1.
        EXPECT_EQ(countIn(q, 8), 1);
    }
    ASSERT_FALSE(tr.isNull()) << "the transaction stays with the connection";
    // Releasing the last session reference rolled back its active transaction. The object survives
    // because the connection is its parent.
    EXPECT_FALSE(tr->inTransaction());
    EXPECT_EQ(committedCount(8), 0);
    EXPECT_EQ(countIn(ConsultaFactory()->NewConsulta(), 8), 0);
}

// Work a session has not committed is never committed for it: neither when
// the connection closes under it nor when the connection goes away.
TEST_F(DataConnection, ClosingTheConnectionDoesNotCommitASession)
{
    IConnectionSessionPtr kept = conn->NewSession({});
    kept->StartTransaction();
    insertLog(10, kept);
    // Close also rolls back the open transactions of sessions that are still held, not only the
    // default one.
    conn->Close();
    EXPECT_FALSE(kept->GetTransaction()->inTransaction());
    EXPECT_EQ(committedCount(10), 0);

    conn->Open();
    IConnectionSessionPtr orphan = conn->NewSession({});
    orphan->StartTransaction();
    insertLog(11, orphan);
    // The global is restored before the reset, so only orphan still refers to the destroyed
    // connection's session.
    SetConnection(previous);
    conn.reset();
    EXPECT_EQ(committedCount(11), 0);
    // Once the connection is gone, the session's Commit raises DbError instead of committing row
    // 11.
    EXPECT_THROW(orphan->Commit(), DbError) << "the session outlived its connection";
}

TEST_F(DataConnection, QueriesOfOneSessionShareItsTransaction)
{
    IConnectionSessionPtr session = conn->NewSession({});
    session->StartTransaction();
    IConsultaPtr writer = session->NewConsulta();
    // NewConsulta and CreateConsulta each return a separate object, but both run on the session's
    // transaction.
    IConsultaPtr reader = session->CreateConsulta();
    ASSERT_NE(writer.get(), reader.get());
    writer->GetSQL().SetText("insert into log_sys (id, tipo) values (9, '01')");
    writer->Execute();

    EXPECT_EQ(countIn(reader, 9), 1) << "the session sees its own uncommitted row";
    EXPECT_EQ(countIn(ConsultaFactory()->NewConsulta(), 9), 0)
        << "the default transaction does not";
    // The default session's queries run on IBTransaction1, just as the factory's do, so they do
    // not see the session's row either.
    EXPECT_EQ(countIn(conn->DefaultSession()->NewConsulta(), 9), 0);
    session->Commit();
    // The default transaction is read_committed, so it sees the row once the session commits,
    // without being restarted.
    EXPECT_EQ(countIn(ConsultaFactory()->NewConsulta(), 9), 1) << "read committed sees it now";
}

// Keeps every query object it makes, so a test can look at them afterwards.
class RecordingFactory : public IConsultaFactory
{
public:
    // Wraps another factory. Every query made passes through keep, which always stores a weak
    // reference and also stores a strong one while keepAlive is set.
    explicit RecordingFactory(IConsultaFactoryPtr inner)
        : m_inner(std::move(inner))
    {}
    IConsultaPtr NewConsulta() override { return keep(m_inner->NewConsulta()); }
    IConsultaPtr CreateConsulta() override { return keep(m_inner->CreateConsulta()); }
    IConsultaPtr NewConsultaOn(Database *db, Transaction *tr) override
    {
        return keep(m_inner->NewConsultaOn(db, tr));
    }
    // Weak references let a test check with expired() that a query was freed after use, without
    // the recorder itself keeping it alive.
    std::vector<std::weak_ptr<IConsulta>> made;
    // SQL texts of the kept queries in the order they were made. The list is empty when keepAlive
    // was off.
    QStringList texts() const
    {
        QStringList t;
        for (const auto &q : kept)
            t << q->GetSQL().Text();
        return t;
    }
    // Strong references keep each query alive after the code under test drops it, so its final SQL
    // text and active state can be examined.
    std::vector<IConsultaPtr> kept;
    // Must be set before the recorder is installed to affect the calls that follow.
    bool keepAlive = true;

private:
    // Records the query, then returns the same pointer unchanged.
    IConsultaPtr keep(IConsultaPtr q)
    {
        made.push_back(q);
        if (keepAlive)
            kept.push_back(q);
        return q;
    }
    IConsultaFactoryPtr m_inner;
};

TEST_F(DataConnection, GenIdSendsTheUpperCasedGeneratorAndStep)
{
    auto recorder = std::make_shared<RecordingFactory>(ConsultaFactory());
    // SetConsultaFactory returns the factory it replaces. Putting it back right after the calls
    // keeps later code off the recorder.
    IConsultaFactoryPtr original = SetConsultaFactory(recorder);
    const int first = conn->GenId("mdfe_idgen", 1);
    const int second = conn->GenId("Mdfe_IdGen", 5);
    SetConsultaFactory(original);

    // Both names reach the same generator whatever their case. With a step of 5, first 7 would
    // give second 12.
    EXPECT_EQ(second, first + 5);
    // The name is upper-cased and the step is written into the text. Each text ends with " \r\n",
    // the line ending the SQL list adds.
    EXPECT_EQ(recorder->texts(),
              (QStringList{"select gen_id(MDFE_IDGEN,1) from rdb$database \r\n",
                           "select gen_id(MDFE_IDGEN,5) from rdb$database \r\n"}));
    // The first kept query's data set is inactive: GenId closes the query after reading the value.
    EXPECT_FALSE(recorder->kept.front()->DataSet()->active())
        << "the query is closed after reading";
}

TEST_F(DataConnection, GenIdAdvancesOutsideTransactions)
{
    const int a = conn->GenId("log_sys_idgen", 1);
    // Rolling back and restarting the default transaction does not give back the value a took.
    // Generators are outside transactions, so b is a + 1.
    conn->IBTransaction1->rollback();
    conn->IBTransaction1->start();
    const int b = conn->GenId("log_sys_idgen", 1);
    EXPECT_EQ(b, a + 1);

    IConnectionSessionPtr session = conn->NewSession({});
    session->StartTransaction();
    IConsultaPtr q = session->NewConsulta();
    q->GetSQL().SetText("select gen_id(log_sys_idgen, 1) from rdb$database");
    q->Open();
    const int c = q->Fields().at(0)->asInteger();
    // The session's rollback does not undo c either.
    session->Rollback();
    EXPECT_EQ(c, b + 1);
    // Step 0 returns the current value without advancing it.
    EXPECT_EQ(conn->GenId("LOG_SYS_IDGEN", 0), c) << "step 0 reads the current value";
}

TEST_F(DataConnection, GenIdRefusesValuesBeyond32Bits)
{
    testDatabase().execute("create generator big_idgen");
    testDatabase().execute("set generator big_idgen to 2147483646");
    // The generator holds 64-bit values but GenId returns int. 2147483646 + 1 is INT_MAX and is
    // still returned.
    EXPECT_EQ(conn->GenId("big_idgen", 1), 2147483647);
    try {
        // The next value is 2147483648, which does not fit. It raises a Conversion error whose
        // message names the upper-cased generator and the value.
        conn->GenId("big_idgen", 1);
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Conversion);
        EXPECT_TRUE(e.message().contains("BIG_IDGEN")) << e.what();
        EXPECT_TRUE(e.message().contains("2147483648")) << e.what();
    }
    // The call that failed still advanced the generator to 2147483648.
    EXPECT_EQ(testDatabase().scalar("select gen_id(big_idgen, 0) from rdb$database").toLongLong(),
              2147483648LL)
        << "the generator itself is 64-bit";
    testDatabase().execute("set generator big_idgen to -2147483649");
    // Values below INT_MIN are refused too: step 0 reads -2147483649 and throws.
    EXPECT_THROW(conn->GenId("big_idgen", 0), DbError);
}

TEST_F(DataConnection, GenIdFailuresReleaseTheQuery)
{
    auto recorder = std::make_shared<RecordingFactory>(ConsultaFactory());
    // Only weak references are kept, so expired() below shows whether GenId let go of its query on
    // the error path.
    recorder->keepAlive = false;
    IConsultaFactoryPtr original = SetConsultaFactory(recorder);
    try {
        // An unknown generator does run a query, and the server's refusal comes back as a Syntax
        // error.
        conn->GenId("nao_existe_idgen", 1);
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Syntax) << e.what();
    }
    // A name carrying an SQL tail, an empty name, one starting with a digit and one with a space
    // are each refused as a Usage error.
    for (const char *bad : {"log_sys_idgen,1) from rdb$database; --", "", "1abc", "a b"}) {
        SCOPED_TRACE(bad);
        try {
            conn->GenId(bad, 1);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.category(), DbError::Category::Usage);
        }
    }
    SetConsultaFactory(original);
    // Exactly one query was made, by the unknown-generator call, so the bad names were refused
    // before the factory was ever asked.
    ASSERT_EQ(recorder->made.size(), 1u);
    // Expired: GenId released that query even though it threw.
    EXPECT_TRUE(recorder->made.front().expired());
}

TEST_F(DataConnection, ProcessWideConnectionAndFactory)
{
    EXPECT_EQ(Connection(), conn.get());
    // With no global connection, the factory refuses to make a query and raises a Usage DbError.
    TConnection *mine = SetConnection(nullptr);
    try {
        ConsultaFactory()->NewConsulta();
        ADD_FAILURE() << "no error without a connection";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Usage);
    }
    SetConnection(mine);

    IConsultaFactoryPtr original = SetConsultaFactory(nullptr);
    // With no factory installed, ConsultaFactory itself throws.
    EXPECT_THROW(ConsultaFactory(), Exception);
    SetConsultaFactory(original);
    EXPECT_EQ(ConsultaFactory(), original);

    {
        TConnection temporary;
        // A connection installed as the global clears that global when it is destroyed, which the
        // check below depends on.
        SetConnection(&temporary);
    }
    EXPECT_EQ(Connection(), nullptr) << "a destroyed connection leaves no dangling global";
    SetConnection(mine);
}

} // namespace
