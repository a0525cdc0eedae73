#pragma once

// SIGTERM, SIGINT and SIGHUP as requests to end the program, answered by the
// program's own way out instead of by its sudden death.
//
//     platform::os::catchEndSignals();          // first thing in main
//     ... EndSignalNotifier on the user-interface thread: received(signal) ...
//     ... the program's own shutdown ...
//     if (const int s = platform::os::endSignal())
//         platform::os::endBySignal(s);         // the parent sees it ended by s
//
// The handler only notes the signal (the first one received is kept) and
// wakes the thread that made the EndSignalNotifier, through a pipe it
// watches; whatever blocks that thread's events in the meantime can read
// endSignal() itself (runAndWait does, and ends the program it waits for).
// Signals ignored when the program starts (nohup, a job started in the
// background) stay ignored. Programs this one starts get the default
// handling: exec resets caught signals.

#include <QObject>

#include <functional>

namespace platform::os {

// Installs the handlers; calling it again changes nothing.
void catchEndSignals();
// The first of the three signals received since then; 0 before any.
int endSignal();
// "SIGTERM", "SIGINT", "SIGHUP", else "sinal <n>".
QString endSignalName(int signal);

// Calls watch(signal) once, on a thread of its own, as soon as the first end
// signal arrives: for what must happen even while the thread that handles
// the program's events is blocked (the deadline of the way out). Call it
// once, after catchEndSignals; the thread waits in a read meanwhile, and
// the watch must not touch what the process's exit destroys.
void watchEndSignalInBackground(std::function<void(int)> watch);

// Ends the process by the signal as if it had not been caught: its default
// handling restored, unblocked and raised. Buffered standard output and error
// are written first; nothing else runs (no exit handlers).
[[noreturn]] void endBySignal(int signal);

// Gives the end signals back their default handling (one ignored at the
// start stays ignored), over this program's handlers and the database
// client library's: for the last steps of a process whose way out is done,
// where a signal must end it at once rather than wake what the exit is
// taking apart.
void releaseEndSignals();

// Tells the thread that makes it, through its event loop, that an end signal
// arrived: received() once per wake-up, with endSignal(). A signal that came
// before it was made is told as soon as events run.
class EndSignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit EndSignalNotifier(QObject *parent = nullptr);
    ~EndSignalNotifier() override;

signals:
    void received(int signal);
};

} // namespace platform::os
