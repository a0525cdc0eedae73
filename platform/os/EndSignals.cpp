#include "platform/os/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform::os {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read and written from the handler: lock-free, so async-signal-safe.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The self-pipe: the handler writes one byte per signal, the notifier reads.
int g_pipe[2] = {-1, -1};
// The same for the background watch, whose thread blocks in its read.
int g_watchPipe[2] = {-1, -1};
bool g_caught = false;

void onEndSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    g_received.compare_exchange_strong(none, signal);
    if (g_pipe[1] >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
    if (g_watchPipe[1] >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(g_watchPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

// Handlers and a self-pipe rather than signals blocked and read through
// signalfd: a blocked mask is inherited by every thread and every program
// started from here, by this program's code and by its libraries', while exec
// gives a caught signal back its default handling. The database client
// library installs handlers of its own for SIGINT and SIGTERM at the first
// attach and calls the one it replaces, this one, from them
// (platform/db/ClientSignals.h keeps it from acting on them itself).
void catchEndSignals()
{
    if (g_caught)
        return;
    g_caught = true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signal is still noted; it is only seen later.
        g_pipe[0] = g_pipe[1] = -1;
    }
    // Its read end blocks; the handler's end never does.
    if (::pipe2(g_watchPipe, O_CLOEXEC) != 0
        || ::fcntl(g_watchPipe[1], F_SETFL, ::fcntl(g_watchPipe[1], F_GETFL) | O_NONBLOCK) != 0) {
        g_watchPipe[0] = g_watchPipe[1] = -1;
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals) {
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void releaseEndSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int endSignal()
{
    return g_received.load();
}

QString endSignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("sinal %1").arg(signal);
    }
}

void watchEndSignalInBackground(std::function<void(int)> watch)
{
    if (g_watchPipe[0] < 0)
        return;
    std::thread([watch = std::move(watch)] {
        unsigned char byte = 0;
        while (::read(g_watchPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // The signal's number, also when the read failed.
        if (const int signal = endSignal())
            watch(signal);
    }).detach();
}

void endBySignal(int signal)
{
    std::fflush(nullptr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Not reached for the end signals: their default handling ends the process.
    std::_Exit(128 + signal);
}

EndSignalNotifier::EndSignalNotifier(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(qintptr(g_pipe[0]), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char bytes[32];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (const int signal = endSignal())
            emit received(signal);
    });
}

EndSignalNotifier::~EndSignalNotifier() = default;

} // namespace platform::os
