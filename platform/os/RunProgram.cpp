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

void waitForEnd(QProcess &process)
{
    while (!process.waitForFinished(kEndSignalPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return;
        if (endSignal() != 0) {
            process.terminate();
            if (!process.waitForFinished(kGraceMs)) {
                process.kill();
                process.waitForFinished(-1);
            }
            return;
        }
    }
}

int run(const QString &program, const QStringList &arguments, QByteArray *errorOutput)
{
    QProcess process;
    process.setProcessChannelMode(errorOutput ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw ProgramStartError(QStringLiteral("Não foi possível executar o programa \"%1\": %2")
                                    .arg(program, process.errorString()));
    waitForEnd(process);
    if (errorOutput) {
        *errorOutput = process.readAllStandardError();
        std::fwrite(errorOutput->constData(), 1, size_t(errorOutput->size()), stderr);
        std::fflush(stderr);
    }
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
