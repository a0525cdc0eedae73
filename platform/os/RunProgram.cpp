#include "platform/os/RunProgram.h"

#include <QFileInfo>
#include <QProcess>

namespace platform::os {

int runAndWait(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw ProgramStartError(QStringLiteral("Não foi possível executar o programa \"%1\": %2")
                                    .arg(program, process.errorString()));
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit)
        return 128 + process.exitCode();
    return process.exitCode();
}

} // namespace platform::os
