/*
 * Runs an external program through QProcess with this process's standard streams forwarded,
 * checking for an end signal while it waits. Both runAndWait overloads share run: it refuses to
 * start once an end signal arrived, waits through waitForEnd, copies captured standard error back
 * to ours, then turns a requested end into EndRequested.
 */
#include "platform/os/RunProgram.h"

#include "platform/os/EndSignals.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace platform::os {

namespace {

// How often a wait looks for an end signal, and how long a program asked to
// end may take before it is killed.
constexpr int kEndSignalPollMs = 100;
constexpr int kGraceMs = 3000;

// True when the program was ended because this one was asked to end.
bool waitForEnd(QProcess &process)
{
    // Waits in 100 ms slices, so an end signal is noticed within one slice; a program that stops
    // running returns false.
    while (!process.waitForFinished(kEndSignalPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return false;
        if (endSignal() != 0) {
            process.terminate();
            // terminate asks the program to end; only after the three-second grace does kill force
            // it, and the unbounded wait then reaps it.
            if (!process.waitForFinished(kGraceMs)) {
                process.kill();
                process.waitForFinished(-1);
            }
            return true;
        }
    }
    return false;
}

int run(const QString &program, const QStringList &arguments, QByteArray *errorOutput)
{
    if (endSignal() != 0)
        throw EndRequested(QStringLiteral("O programa \"%1\" não foi executado: o sistema está "
                                          "sendo encerrado")
                               .arg(program));
    QProcess process;
    // When standard error is wanted it stays on a pipe to be read after the end; standard output
    // is forwarded either way.
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw ProgramStartError(QStringLiteral("Não foi possível executar o programa \"%1\": %2")
                                    .arg(program, process.errorString()));
    const bool ended = waitForEnd(process);
    if (errorOutput) {
        *errorOutput = process.readAllStandardError();
        // The captured text reaches the user's terminal only after the program ended, not as it
        // was written.
        std::fwrite(errorOutput->constData(), 1, size_t(errorOutput->size()), stderr);
        std::fflush(stderr);
    }
    if (ended)
        throw EndRequested(QStringLiteral("O programa \"%1\" foi encerrado antes de terminar: o "
                                          "sistema está sendo encerrado")
                               .arg(program));
    // A crash is reported as a shell reports a death by signal: 128 plus the code, so 9 becomes
    // 137.
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

} // namespace

int runAndWait(const QString &program, const QStringList &arguments)
{
    return run(program, arguments, nullptr);
}

int runAndWait(const QString &program, const QStringList &arguments, QByteArray &errorOutput)
{
    return run(program, arguments, &errorOutput);
}

} // namespace platform::os
