/*
 * Finds where the running program lives. A path set by setExecutablePath, read and written under
 * one mutex, wins over Qt's application path; without an application object, the /proc/self/exe
 * link is used.
 */
#include "platform/os/Executable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

namespace platform::os {
namespace {

QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

QString &overridePath()
{
    static QString path;
    return path;
}

QString realExecutablePath()
{
    // applicationFilePath needs a QCoreApplication, so before one exists the kernel's link to the
    // running binary is read instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

QString executablePath()
{
    {
        QMutexLocker lock(&overrideLock());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    return realExecutablePath();
}

QString executableFolder()
{
    QString folder = QFileInfo(executablePath()).absolutePath();
    // absolutePath ends in "/" only for the root folder, so this check avoids "//".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setExecutablePath(const QString &path)
{
    QMutexLocker lock(&overrideLock());
    // The path is made absolute now, against the current folder, so it keeps naming the same file
    // if the folder changes later.
    overridePath() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

} // namespace platform::os
