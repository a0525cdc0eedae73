#include "platform/os/RunProgram.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace platform::os {

namespace {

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
    process.waitForFinished(-1);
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
