#include "src/shell/uTemaSistema.h"

#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/controls/ErrorHandling.h"
#include "src/data/dmConnection.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/shell/uInicializacao.h"

TTemaSistema::TTemaSistema() = default;

TTemaSistema::~TTemaSistema() = default;

int TTemaSistema::LerTemaSistema()
{
    platform::db::Database database;
    platform::db::Transaction transaction(&database);
    database.setParams(TConnection::DatabaseParams());
    database.setDefaultTransaction(&transaction);
    transaction.setParams({QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"),
                           QStringLiteral("nowait")});
    transaction.setDefaultAction(platform::db::Transaction::Action::Rollback);
    database.setDatabaseName(DatabaseServer() + DatabasePath());

    // The first attachment of the run: a database that cannot be opened is
    // said here, for the clerk, and ends the program.
    try {
        database.open();
    } catch (const platform::db::DbError &error) {
        LevantarBancoIndisponivel(error);
    }
    transaction.start();
    try {
        int tema = 0;
        {
            platform::db::Statement query(database, &transaction);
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
        GetLogger()->LogException(error);
        ui::showException(std::current_exception());
        ui::requestTermination();
        return 0;
    }
}
