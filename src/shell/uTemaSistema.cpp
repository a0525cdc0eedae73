#include "src/shell/uTemaSistema.h"

#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/controls/ErrorHandling.h"
#include "src/data/dmConnection.h"
#include "src/shell/dm1_ger.h"
#include "src/shell/uInicializacao.h"

namespace {

std::unique_ptr<TConnection> g_conexao;

} // namespace

TTemaSistema::TTemaSistema() = default;

TTemaSistema::~TTemaSistema() = default;

int TTemaSistema::LerTemaSistema()
{
    LiberarConexao();
    std::unique_ptr<TConnection> conexao = NovaConexaoDaInicializacao();
    // The first attachment of the run: a database that cannot be opened is
    // said here, for the clerk, and ends the program.
    try {
        conexao->Open();
    } catch (const platform::db::DbError &error) {
        LevantarBancoIndisponivel(error);
    }
    platform::db::Transaction transaction(conexao->GetDatabase());
    transaction.setParams({QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    transaction.setDefaultAction(platform::db::Transaction::Action::Rollback);
    g_conexao = std::move(conexao);

    transaction.start();
    try {
        int tema = 0;
        {
            platform::db::Statement query(*g_conexao->GetDatabase(), &transaction);
            query.setSql(QStringLiteral("select tema_sistema from tabparam"));
            query.execute();
            if (!query.eof() && !query.value(0).isNull())
                tema = query.value(0).toInt();
        }
        transaction.commit();
        return tema;
    } catch (const std::exception &error) {
        if (transaction.inTransaction()) {
            try {
                transaction.rollback();
            } catch (...) {
            }
        }
        // Cut off by the end asked for: the start-up's interruption.
        if (ui::quietTerminationRequested())
            throw;
        // A database the program may not use (no rights on its tables) is
        // said as the attachment's faults are, and ends the program here.
        if (const auto *erroBanco = dynamic_cast<const platform::db::DbError *>(&error);
            erroBanco && !MensagemBancoIndisponivel(*erroBanco).isEmpty()) {
            const platform::db::DbError copia = *erroBanco;
            LiberarConexao();
            LevantarBancoIndisponivel(copia);
        }
        GetLogger()->LogException(error);
        ui::showException(std::current_exception());
        ui::requestTermination();
        return 0;
    }
}

std::unique_ptr<TConnection> TTemaSistema::TomarConexao()
{
    return std::move(g_conexao);
}

void TTemaSistema::LiberarConexao()
{
    g_conexao.reset();
}
