// Undoing a failed operation: a rollback that fails too is logged, and the
// error the caller raises is still the one that caused the undo.

#include "src/data/uDesfazer.h"

#include "lib/core/Exception.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "tests/support/logging/CapturingAppender.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class Desfazer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogger();
        GetLogger()->GetAppenders().Add(log);
        GetLogger()->SetLevel(LogLevel::All);
    }
    void TearDown() override { ResetLogger(); }

    std::shared_ptr<testsupport::CapturingAppender> log
        = std::make_shared<testsupport::CapturingAppender>();
};

TEST_F(Desfazer, AFailingRollbackIsLoggedAndTheCauseIsRaised)
{
    // A transaction that is no longer there refuses its rollback, as one of
    // a lost connection does.
    platform::db::Transaction transacao;
    QString recebida;
    try {
        try {
            throw Exception(QStringLiteral("Há um outro registro com o mesmo código"));
        } catch (...) {
            DesfazerSemEncobrir([&] { transacao.rollback(); });
            throw;
        }
    } catch (const platform::db::DbError &e) {
        ADD_FAILURE() << "the rollback's error hid the cause: " << e.message().toStdString();
    } catch (const Exception &e) {
        recebida = e.message();
    }
    EXPECT_EQ(recebida, QStringLiteral("Há um outro registro com o mesmo código"));
    ASSERT_EQ(log->lines.size(), 1);
    EXPECT_TRUE(log->lines.first().startsWith(
        QStringLiteral("ERROR Falha ao desfazer as alterações da operação: ")))
        << log->lines.first().toStdString();
    EXPECT_GT(log->lines.first().size(), 60) << "the rollback's own message follows";
}

TEST_F(Desfazer, ARollbackThatWorksLogsNothing)
{
    int vezes = 0;
    DesfazerSemEncobrir([&] { ++vezes; });
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(log->lines.isEmpty());
}

} // namespace
