// ctest-labels: db
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmConsulta.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPointer>

using namespace platform::db;
using testsupport::db::DatabaseTest;

namespace {

// Fixture for the query tests. It commits three log rows with ids 1 to 3 and sestacao 10, 20 and
// 30, then opens a connection on the plain path and installs it as the global.
class Consulta : public DatabaseTest
{
protected:
    void SetUp() override
    {
        testDatabase().execute("delete from log_sys");
        // The rows are written through the support attachment before conn opens, so conn's
        // read-committed transaction sees them.
        for (int id = 1; id <= 3; ++id)
            testDatabase().execute("insert into log_sys (id, observacoes, tipo, sestacao)"
                                   " values (?, ?, '01', ?)",
                                   {id, QStringLiteral("linha %1").arg(id), id * 10});
        conn = std::make_unique<TConnection>();
        conn->SetDatabaseName(testDatabase().path());
        conn->Open();
        previous = SetConnection(conn.get());
    }
    void TearDown() override
    {
        SetConnection(previous);
        conn.reset();
    }

    // Returns an open query over every row, ordered by id, on the default transaction of the
    // global connection.
    static IConsultaPtr selectAll()
    {
        IConsultaPtr q = ConsultaFactory()->NewConsulta();
        q->GetSQL().SetText("select id, observacoes, sestacao from log_sys order by id");
        q->Open();
        return q;
    }

    std::unique_ptr<TConnection> conn;
    TConnection *previous = nullptr;
};

TEST_F(Consulta, OpenFetchesRowsIntoMemory)
{
    IConsultaPtr q = selectAll();
    EXPECT_FALSE(q->IsEmpty());
    // A query that has just opened sits on its first row, so Bof is true.
    EXPECT_TRUE(q->Bof());
    ASSERT_EQ(q->Fields().size(), 3u);
    EXPECT_EQ(q->Fields().at(0)->asInteger(), 1);
    // FieldByName accepts the upper-case name. GetFieldValue reads the same row's value directly.
    EXPECT_EQ(q->FieldByName("OBSERVACOES")->asString(), QStringLiteral("linha 1"));
    EXPECT_EQ(q->GetFieldValue("sestacao").toInt(), 10);

    QList<int> seen;
    // Eof turns true only after Next moves past the last row, so all three ids are read.
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName("id")->asInteger();
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    q->Last();
    EXPECT_EQ(q->FieldByName("id")->asInteger(), 3);
    q->Prior();
    EXPECT_EQ(q->FieldByName("id")->asInteger(), 2);

    // FindField returns null for an unknown name, while FieldByName throws DataSetError.
    EXPECT_EQ(q->FindField("nao_existe"), nullptr);
    EXPECT_THROW(q->FieldByName("nao_existe"), DataSetError);
    EXPECT_EQ(q->DataSet()->recordCount(), 3);
    EXPECT_EQ(q->Data().rows->rows.size(), 3u);

    // Rows are in memory: committed changes show only after Refresh.
    testDatabase().execute("delete from log_sys where id = 3");
    EXPECT_EQ(q->DataSet()->recordCount(), 3);
    // Refresh runs the query again. The delete was committed by the other attachment, and
    // read-committed sees it: 2 rows.
    q->Refresh();
    EXPECT_EQ(q->DataSet()->recordCount(), 2);

    q->GetSQL().SetText("select * from log_sys where id < 0");
    q->Open();
    // A result with no rows is empty and has Bof and Eof both true.
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->Bof());
}

TEST_F(Consulta, SqlChangesCloseTheDataSet)
{
    IConsultaPtr q = selectAll();
    const QStringList same = q->GetSQL().Lines();
    // Setting lines equal to the current ones is not a change, so the data set stays open.
    q->SetSQL(same);
    EXPECT_TRUE(q->DataSet()->active()) << "the same text again does not close";

    q->SetSQL({"select id from log_sys"});
    EXPECT_FALSE(q->DataSet()->active());
    // commandText is the lines joined, each ending in "\r\n".
    EXPECT_EQ(q->DataSet()->commandText(), QStringLiteral("select id from log_sys\r\n"));

    q->Open();
    // Adding a line to the live list is a change, so the data set closes. Open must be called
    // again.
    q->GetSQL().Add("where id = 2");
    EXPECT_FALSE(q->DataSet()->active()) << "any change of the list closes";
    q->Open();
    EXPECT_EQ(q->DataSet()->recordCount(), 1);

    q->Open();
    // SetText closes the data set even with identical text, unlike SetSQL with identical lines
    // above.
    q->GetSQL().SetText(q->GetSQL().Text());
    EXPECT_FALSE(q->DataSet()->active()) << "setting the list's text is a change";
}

TEST_F(Consulta, NamedParametersBecomeAvailableWithTheText)
{
    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    q->GetSQL().SetText(
        "select id from log_sys where id >= :minimo and id <= :maximo and id <> :MINIMO");
    // Names are listed in first-seen order. :MINIMO is the same parameter as :minimo, so there are
    // two names.
    EXPECT_EQ(q->Params().names(), (QStringList{"minimo", "maximo"}));
    q->ParamByName("MINIMO").setAsInteger(1);
    // Bound as the string "3". With id >= 1, id <= 3 and id <> 1, ids 2 and 3 remain: 2 rows.
    q->ParamByName("maximo").setAsString("3");
    q->Open();
    EXPECT_EQ(q->DataSet()->recordCount(), 2);
    EXPECT_THROW(q->ParamByName("outro"), DbError);
}

TEST_F(Consulta, RowsAffectedKeepsTheLastExecute)
{
    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    // The count is 0 before any Execute.
    EXPECT_EQ(q->RowsAffected(), 0);
    q->GetSQL().SetText("update log_sys set tipo = '02' where id <= :id");
    q->ParamByName("id").setAsInteger(2);
    q->Execute();
    // The update matches ids 1 and 2, giving 2.
    EXPECT_EQ(q->RowsAffected(), 2);
    q->GetSQL().SetText("select * from log_sys");
    q->Open();
    // Open leaves the count alone; only Execute sets it.
    EXPECT_EQ(q->RowsAffected(), 2) << "a query does not change it";
    q->GetSQL().SetText("delete from log_sys where id > 100");
    q->Execute();
    // An Execute that matches nothing sets it back to 0.
    EXPECT_EQ(q->RowsAffected(), 0);
}

TEST_F(Consulta, TypedParametersAndFieldReads)
{
    const QDateTime when(QDate(2025, 3, 14), QTime(9, 26, 53));
    // Besides plain ASCII, the blob holds one byte that only Latin-1 defines. Read back, the field
    // equals the Latin-1 reading of the same bytes.
    const QByteArray xml = QByteArray("<?xml version=\"1.0\"?><mdfe>a") + char(0xE7) + "</mdfe>";
    QBuffer stream;
    stream.setData(xml);
    stream.open(QIODevice::ReadOnly);

    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    q->GetSQL().SetText(
        "insert into log_sys (id, data, hora, observacoes, acodusuario, tipo, sestacao, arq_xml)"
        " values (:id, :data, :hora, :obs, :usuario, :tipo, :estacao, :arq_xml)");
    q->ParamByName("id").setAsInteger(50);
    q->ParamByName("data").setAsDateTime(when);
    // The same moment is bound to both columns. The date column keeps its date, and the time
    // column keeps its time.
    q->ParamByName("hora").setAsDateTime(when);
    q->ParamByName("obs").setAsString(QString::fromUtf8("Emissão de MDF-e"));
    q->ParamByName("usuario").setAsInteger(0);
    q->ParamByName("tipo").setAsString("02");
    q->ParamByName("estacao").setAsInteger(1);
    q->ParamByName("arq_xml").loadFromStream(stream, BlobKind::Text);
    q->Execute();

    q->GetSQL().SetText("select * from log_sys where id = :id");
    q->ParamByName("id").setAsInteger(50);
    q->Open();
    EXPECT_EQ(q->FieldByName("data")->asDateTime().date(), when.date());
    EXPECT_EQ(q->FieldByName("hora")->value().toTime(), when.time());
    EXPECT_EQ(q->FieldByName("observacoes")->asString(), QString::fromUtf8("Emissão de MDF-e"));
    EXPECT_EQ(q->FieldByName("acodusuario")->asInteger(), 0);
    // tipo was stored as the text '02' and reads back as the integer 2.
    EXPECT_EQ(q->FieldByName("tipo")->asInteger(), 2);
    EXPECT_DOUBLE_EQ(q->FieldByName("sestacao")->asFloat(), 1.0);
    EXPECT_EQ(q->FieldByName("arq_xml")->asString(), QString::fromLatin1(xml));
}

TEST_F(Consulta, TextOutsideLatin1IsRefusedNamingTheField)
{
    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    q->GetSQL().SetText("insert into log_sys (id, observacoes) values (60, :observacoes)");
    // The euro sign has no Latin-1 code, the connection's character set. Execute raises a
    // CharacterSet error that names observacoes.
    q->ParamByName("observacoes").setAsString(QString::fromUtf8("valor em €"));
    try {
        q->Execute();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::CharacterSet);
        EXPECT_TRUE(e.message().contains("observacoes")) << e.what();
    }
    // The refused insert wrote nothing.
    EXPECT_EQ(testDatabase().scalar("select count(*) from log_sys where id = 60").toInt(), 0);
}

TEST_F(Consulta, EditsStayInTheChangeLog)
{
    IConsultaPtr q = selectAll();
    // Edit, Insert and Delete on the open result go to an in-memory change log. Each Post or
    // Delete adds one entry.
    q->Edit();
    q->SetFieldValue("observacoes", QStringLiteral("alterada"));
    q->Post();
    q->Insert();
    q->SetFieldValue("id", 99);
    q->Post();
    q->Last();
    q->Delete();
    EXPECT_EQ(q->DataSet()->changeCount(), 3);
    q->Edit();
    q->SetFieldValue("observacoes", QStringLiteral("descartada"));
    // Cancel drops the edit that was never posted, so the log still holds 3 entries.
    q->Cancel();
    EXPECT_EQ(q->DataSet()->changeCount(), 3);
    EXPECT_EQ(testDatabase().scalar("select observacoes from log_sys where id = 2").toString(),
              QStringLiteral("linha 2"))
        << "nothing reaches the database before ApplyUpdates";
}

TEST_F(Consulta, ApplyUpdatesWritesTheChangeLogInTheQueryTransaction)
{
    IConsultaPtr q = selectAll();
    q->First();
    q->Edit();
    q->SetFieldValue("observacoes", QStringLiteral("alterada"));
    q->Post();
    q->Last();
    q->Delete();
    q->Insert();
    q->SetFieldValue("id", 70);
    q->SetFieldValue("observacoes", QStringLiteral("nova"));
    q->Post();
    // ApplyUpdates returns the number of errors. On 0, the change log is emptied.
    EXPECT_EQ(q->ApplyUpdates(), 0);
    EXPECT_EQ(q->DataSet()->changeCount(), 0);
    EXPECT_EQ(testDatabase().scalar("select observacoes from log_sys where id = 1").toString(),
              QStringLiteral("linha 1"))
        << "applied in the default transaction, not yet committed";

    // Committing the default transaction makes the applied work visible: row 1 edited, row 3
    // deleted, row 70 added.
    conn->GetTransaction()->commitRetaining();
    const QList<QVariantList> rows
        = testDatabase().select("select id, observacoes from log_sys order by id");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList{1, QStringLiteral("alterada")}));
    EXPECT_EQ(rows[1], (QVariantList{2, QStringLiteral("linha 2")}));
    EXPECT_EQ(rows[2], (QVariantList{70, QStringLiteral("nova")}));
}

TEST_F(Consulta, ApplyUpdatesStopsAtTheFirstError)
{
    IConsultaPtr q = selectAll();
    q->Insert();
    q->SetFieldValue("id", 2); // taken
    q->Post();
    q->Insert();
    q->SetFieldValue("id", 80);
    q->Post();
    // The insert of id 2 collides with an existing row. ApplyUpdates returns 1 and keeps both
    // entries, including the id 80 insert after it.
    EXPECT_EQ(q->ApplyUpdates(), 1);
    EXPECT_EQ(q->DataSet()->changeCount(), 2) << "nothing counts as applied";
    conn->GetTransaction()->commitRetaining();
    // Still 3 rows after commit: the id 80 insert was never written.
    EXPECT_EQ(testDatabase().scalar("select count(*) from log_sys").toInt(), 3);
}

TEST_F(Consulta, SelectBuilderRewritesTheText)
{
    IConsultaPtr q = selectAll();
    ISQLObjPtr builder = q->GetSQLObj();
    ASSERT_NE(builder, nullptr);
    // GetSQLObj returns the same builder every time it is called.
    EXPECT_EQ(builder, q->GetSQLObj());
    builder->SetFields("id, observacoes");
    builder->SetFrom("log_sys");
    builder->GetConditions() << "id >= :minimo";
    builder->SetOrderBy("id desc");
    EXPECT_TRUE(q->DataSet()->active()) << "setting clauses does not rebuild";
    // BuildSQL writes one line per clause into the query's SQL list, wrapping each condition in
    // parentheses after "where". That change closes the data set.
    builder->BuildSQL();
    EXPECT_FALSE(q->DataSet()->active());
    EXPECT_EQ(q->GetSQL().Text(), builder->GetSQL());
    EXPECT_EQ(q->GetSQL().Lines(),
              (QStringList{"select id, observacoes",
                           "from log_sys",
                           "where (id >= :minimo)",
                           "order by id desc"}));
    q->ParamByName("minimo").setAsInteger(2);
    q->Open();
    EXPECT_EQ(q->DataSet()->recordCount(), 2);
    // ids of 2 or more in descending order, so the first row is 3.
    EXPECT_EQ(q->FieldByName("id")->asInteger(), 3);

    // The builder is held through its own shared pointer, so it is still valid after the query is
    // freed.
    q.reset();
    builder->BuildSQL(); // the query object is gone; the builder outlives it safely
}

TEST_F(Consulta, ReleasingTheLastReferenceFreesTheObject)
{
    // The QPointer turns null when the TConsulta object is destroyed, which shows when the
    // reference count freed it.
    QPointer<TConsulta> unowned;
    {
        IConsultaPtr q = ConsultaFactory()->NewConsulta();
        unowned = dynamic_cast<TConsulta *>(q.get());
        ASSERT_FALSE(unowned.isNull());
        IConsultaPtr second = q;
        q.reset();
        EXPECT_FALSE(unowned.isNull());
        // A reference asked of the object itself shares the same count.
        IConsultaPtr third = unowned->Interface();
        second.reset();
        EXPECT_FALSE(unowned.isNull());
    }
    // With all three references gone, the object is destroyed.
    EXPECT_TRUE(unowned.isNull());

    auto owner = std::make_unique<QObject>();
    // A query made with a QObject parent is owned. The parent decides when it is destroyed, not
    // the references.
    QPointer<TConsulta> owned = new TConsulta(owner.get(), conn->IBTransaction1, conn->Database1);
    EXPECT_TRUE(owned->IsOwned());
    // Dropping a reference obtained from Interface leaves an owned object alive.
    owned->Interface().reset();
    EXPECT_FALSE(owned.isNull()) << "the owner frees an owned query object";
    owner.reset();
    EXPECT_TRUE(owned.isNull());
}

TEST_F(Consulta, FactoryBindsDatabaseAndTransaction)
{
    IConsultaPtr q = ConsultaFactory()->CreateConsulta();
    auto *impl = dynamic_cast<TConsulta *>(q.get());
    ASSERT_NE(impl, nullptr);
    // CreateConsulta binds the global connection's Database1 and IBTransaction1.
    EXPECT_EQ(impl->qryDados->database(), conn->Database1);
    EXPECT_EQ(impl->qryDados->transaction(), conn->IBTransaction1);

    // A separate transaction on the same database, not yet started.
    Transaction other(conn->Database1);
    IConsultaPtr on = ConsultaFactory()->NewConsultaOn(conn->Database1, &other);
    auto *onImpl = dynamic_cast<TConsulta *>(on.get());
    EXPECT_EQ(onImpl->qryDados->transaction(), &other);
    on->GetSQL().SetText("select count(*) from log_sys");
    on->Open();
    EXPECT_TRUE(other.inTransaction()) << "opening starts an idle transaction";
    // 3 rows, the ones written in SetUp.
    EXPECT_EQ(on->Fields().at(0)->asInteger(), 3);
}

} // namespace
