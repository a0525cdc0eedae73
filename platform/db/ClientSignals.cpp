#include "platform/db/ClientSignals.h"

#include <ibase.h>

namespace platform::db {

namespace {

// The confirmation step of the library's shutdown: non-zero refuses it.
int refuseShutdownOnSignal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void leaveEndSignalsToTheProgram()
{
    static const bool registered = [] {
        ISC_STATUS_ARRAY status = {};
        return fb_shutdown_callback(status, refuseShutdownOnSignal, fb_shut_confirmation, nullptr)
               == 0;
    }();
    (void)registered;
}

void shutDownEveryConnection(int timeoutMs)
{
    fb_shutdown(static_cast<unsigned>(timeoutMs), fb_shutrsn_app_stopped);
}

} // namespace platform::db
