/*
 * Runs an undo step and logs whatever it throws instead of raising it, so the caller's original
 * error stays the one raised.
 */
#include "src/data/uDesfazer.h"

#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uLoggerImpl.h"

#include <exception>

void DesfazerSemEncobrir(const std::function<void()> &desfazer)
{
    try {
        desfazer();
    } catch (...) {
        GetLogger()->Error(QStringLiteral("Falha ao desfazer as alterações da operação: %1")
                               .arg(TCustomTask::MessageOf(std::current_exception())));
    }
}
