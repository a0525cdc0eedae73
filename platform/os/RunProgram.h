#pragma once

// Starting an external program and waiting for it to end.

#include "lib/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::os {

// The program could not be started (missing, not executable, ...).
class ProgramStartError : public Exception
{
public:
    using Exception::Exception;
};

// This program was asked to end (an end signal, EndSignals.h): the program
// was not started, or was ended before it finished. An abort: the operation
// that started it ends without a message; the message says which program.
class EndRequested : public EAbort
{
public:
    using EAbort::EAbort;
};

// Runs `program` with `arguments` (no shell: each argument reaches the program
// as it is), waits without time-out and returns its exit code; a program
// killed by a signal gives 128 plus the signal number. Its standard output and
// error go to ours. Raises ProgramStartError when it cannot be started.
// Nothing is started once this program received an end signal
// (EndSignals.h): EndRequested is raised instead. When the signal comes
// during the wait, it does not wait on: the program started is asked to end
// (SIGTERM), killed when it has not ended three seconds later, and
// EndRequested raised.
int runAndWait(const QString &program, const QStringList &arguments);
// The same, and the program's standard error also comes back in
// `errorOutput` (it still reaches ours), so that a caller can tell the user
// why the program failed.
int runAndWait(const QString &program, const QStringList &arguments, QByteArray &errorOutput);

} // namespace platform::os
