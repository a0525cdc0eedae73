// ctest-labels: db
// The system event log: the logger object writing into a given transaction
// and the free writer with a transaction of its own and an XML attachment.

#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "src/data/uEventos.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

using testsupport::services::ServicesTest;

namespace {

// Fixture over ServicesTest. last() reads through the default transaction tr(), so it sees rows
// that are not yet committed. The tests' database() calls go through another attachment, which
// sees only committed rows.
class Eventos : public ServicesTest
{
protected:
    // One log_sys row, with its fields in the same order as the columns selected in last(). When
    // the table is empty, every field keeps its default: empty, null or zero.
    struct Row
    {
        QString observacoes;
        // Kept as a QVariant so that a null operator can be told apart from code 0.
        // StationAndOperatorComeFromTheStationFileAndTheUsersObject relies on isNull() for this.
        QVariant acodusuario;
        QString tipo;
        int sestacao = 0;
        QDate data;
        QByteArray xml;
    };

    // The newest row of the log, as the default transaction sees it.
    Row last()
    {
        // Opened on tr() rather than on a fresh transaction, so a row the logger wrote in the same
        // uncommitted transaction is visible here.
        IConsultaPtr q = ConsultaFactory()->NewConsultaOn(db(), tr());
        // "first 1" with "order by id desc" keeps only the row with the highest id, which the
        // tests read as the newest one written.
        q->GetSQL().SetText(
            QStringLiteral("select first 1 observacoes, acodusuario, tipo, "
                           "sestacao, data, arq_xml from log_sys order by id desc"));
        q->Open();
        Row row;
        // On an empty table no fields are read, and the default Row goes back to the caller.
        if (!q->IsEmpty()) {
            row.observacoes = q->Fields().at(0)->asString();
            row.acodusuario = q->Fields().at(1)->value();
            row.tipo = q->Fields().at(2)->asString();
            row.sestacao = q->Fields().at(3)->asInteger();
            row.data = q->Fields().at(4)->asDate();
            // A text blob in the connection's character set: its bytes are the
            // Latin-1 codes of the text read.
            row.xml = q->Fields().at(5)->asString().toLatin1();
        }
        q->Close();
        return row;
    }

    // Counts every row of log_sys through scalar(). The tests use it to prove that a refused event
    // adds nothing.
    int count() { return scalar(QStringLiteral("select count(*) from log_sys")).toInt(); }
};

// Logs with an explicit operator 7 and station 3. Tipo 4 must be stored as the two-digit text "04"
// and the date as today's date. The logger must also remember the last tipo and the last station
// it wrote.
TEST_F(Eventos, LogEventWritesOneRowInTheGivenTransaction)
{
    TSysEventLogger logger(db(), tr());
    logger.LogEvent(4, QStringLiteral("Senha alterada"), 7, 3);
    const Row row = last();
    EXPECT_EQ(row.observacoes, QStringLiteral("Senha alterada"));
    EXPECT_EQ(row.acodusuario.toInt(), 7);
    EXPECT_EQ(row.tipo, QStringLiteral("04"));
    EXPECT_EQ(row.sestacao, 3);
    EXPECT_EQ(row.data, QDate::currentDate());
    EXPECT_EQ(logger.LastTipo(), 4);
    EXPECT_EQ(logger.LastStation(), 3);

    // Nothing is committed: another attachment does not see the row.
    EXPECT_EQ(database()
                  .scalar("select count(*) from log_sys where observacoes = 'Senha alterada'")
                  .toInt(),
              0);
}

// One case per row of the table. 250 characters are stored cut to their first 200, exactly 200 are
// stored whole, and accented text comes back unchanged. Tipo is always written with two digits: 3
// gives "03", 12 gives "12" and 0 gives "00".
TEST_F(Eventos, DescriptionsAreCutAt200AndTypesHaveTwoDigits)
{
    const struct
    {
        const char *name;
        QString text;
        quint8 tipo;
        QString stored;
        QString tipoText;
    } cases[] = {
        {"250 characters", QString(250, QLatin1Char('x')), 3, QString(200, QLatin1Char('x')), "03"},
        {"exactly 200", QString(200, QLatin1Char('y')), 12, QString(200, QLatin1Char('y')), "12"},
        {"accents",
         QStringLiteral("EMPRESA EXCLUÍDA. CÓDIGO = 02"),
         0,
         QStringLiteral("EMPRESA EXCLUÍDA. CÓDIGO = 02"),
         "00"},
    };
    TSysEventLogger logger(db(), tr());
    for (const auto &c : cases) {
        // All cases share one loop, so each failure is labelled with the name of its case.
        SCOPED_TRACE(c.name);
        logger.LogEvent(c.tipo, c.text, 1, 1);
        // Each LogEvent adds a row on the same transaction, so last() reads the row written for
        // this case.
        const Row row = last();
        EXPECT_EQ(row.observacoes, c.stored);
        EXPECT_EQ(row.tipo, c.tipoText);
    }
}

// A null string and a string of spaces only are both refused with the same message, and neither of
// them adds a row.
TEST_F(Eventos, BlankDescriptionIsRefused)
{
    TSysEventLogger logger(db(), tr());
    const int before = count();
    for (const QString &text : {QString(), QStringLiteral("   ")}) {
        try {
            logger.LogEvent(1, text, 1, 1);
            // Reached only if LogEvent returned normally for a blank text.
            FAIL() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Faltando a descrição do Evento"));
        }
    }
    EXPECT_EQ(count(), before);
}

// writeStationKey puts Estacao.ID=5 into the station file before the logger is made.
// LogEventOfCurrentUser takes the station from that file and the operator from whatever users
// object SetUsuarios installed.
TEST_F(Eventos, StationAndOperatorComeFromTheStationFileAndTheUsersObject)
{
    writeStationKey(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("5"));
    TSysEventLogger logger(db(), tr());

    // Nobody logged on: the operator is unknown.
    logger.LogEventOfCurrentUser(2, QStringLiteral("sem operador"));
    Row row = last();
    EXPECT_EQ(row.sestacao, 5);
    EXPECT_TRUE(row.acodusuario.isNull());

    logger.LogEventOfUser(2, QStringLiteral("de um operador"), 9);
    EXPECT_EQ(last().acodusuario.toInt(), 9);

    // Loads user 1 with permission loading off and installs it. After that, LogEventOfCurrentUser
    // records operator code 1.
    auto usuarios = TBizObj::New<TUsuarios>(nullptr);
    usuarios->SetCarregarPermissoes(false);
    ASSERT_TRUE(usuarios->Find(1));
    SetUsuarios(usuarios.get());
    logger.LogEventOfCurrentUser(2, QStringLiteral("com operador"));
    row = last();
    EXPECT_EQ(row.acodusuario.toInt(), 1);
    EXPECT_EQ(row.sestacao, 5);
    // Uninstalls the raw pointer before usuarios is freed at the end of the test, so later tests
    // do not start with a pointer to a freed users object.
    SetUsuarios(nullptr);
}

// After ResetSysEventLogger, GetSysEventLogger(true) returns null twice, so asking with true does
// not make a logger. GetSysEventLogger(false) makes one on the fixture's db() and tr(), and every
// later lookup returns that same object.
TEST_F(Eventos, ProcessWideLoggerIsMadeOnlyWhenAskedFor)
{
    ResetSysEventLogger();
    EXPECT_EQ(GetSysEventLogger(true), nullptr);
    EXPECT_EQ(GetSysEventLogger(true), nullptr);
    TSysEventLogger *logger = GetSysEventLogger(false);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->database(), db());
    EXPECT_EQ(logger->transaction(), tr());
    EXPECT_EQ(GetSysEventLogger(true), logger);
}

// With the own-transaction flag set to true, GravarEventoLogSys commits the row by itself. Rolling
// back tr() afterwards leaves the row in place, and the other attachment counts it exactly once.
TEST_F(Eventos, OwnTransactionKeepsTheRowWhenTheCallerRollsBack)
{
    const QString text = QStringLiteral("ENTRADA DE MDFE NO MODO DE CONTINGENCIA");
    // Characters beyond ISO-8859-1 stay in the attached XML as UTF-8 bytes.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ação €</a>");
    GravarEventoLogSys(text, 2, true, xml);
    tr()->rollbackRetaining();
    EXPECT_EQ(
        database().scalar("select count(*) from log_sys where observacoes = ?", {text}).toInt(), 1);
    const Row row = last();
    EXPECT_EQ(row.tipo, QStringLiteral("02"));
    // This test writes no station key, so the station stored is 1.
    EXPECT_EQ(row.sestacao, 1);
    EXPECT_EQ(row.xml, xml.toUtf8());
    // The row is already committed, so rolling back tr() cannot remove it; it is deleted here
    // through the other attachment.
    database().execute("delete from log_sys where observacoes = ?", {text});
}

// With the flag set to false, the row goes into tr(). last() sees it with an empty XML column, and
// rollbackRetaining removes it, so the count that follows is 0.
TEST_F(Eventos, WithoutOwnTransactionTheRowFollowsTheDefaultTransaction)
{
    const QString text = QStringLiteral("evento na transação padrão");
    GravarEventoLogSys(text, 1, false, QString());
    EXPECT_EQ(last().observacoes, text);
    EXPECT_TRUE(last().xml.isEmpty());
    tr()->rollbackRetaining();
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from log_sys where observacoes = :o"), {{"o", text}})
            .toInt(),
        0);
}

// When the own transaction fails, the DbError reaches the caller and the row count stays as it
// was. The next call on the same connection must succeed and add exactly one row.
TEST_F(Eventos, OwnTransactionFailureRaisesAndLeavesNothing)
{
    // The description cannot be held by the database's character set.
    const int before = database().scalar("select count(*) from log_sys").toInt();
    EXPECT_THROW(GravarEventoLogSys(QStringLiteral("evento €"), 1, true, QString()),
                 platform::db::DbError);
    EXPECT_EQ(database().scalar("select count(*) from log_sys").toInt(), before);
    // The connection is still usable afterwards.
    GravarEventoLogSys(QStringLiteral("evento seguinte"), 1, true, QString());
    EXPECT_EQ(database().scalar("select count(*) from log_sys").toInt(), before + 1);
    // The row was committed in its own transaction, so it is removed by an explicit delete.
    database().execute("delete from log_sys where observacoes = 'evento seguinte'");
}

} // namespace
