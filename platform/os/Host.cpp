/*
 * Answers questions about this machine, its user and this process straight from POSIX calls and
 * Qt. Folder results end in "/" only where the header says so.
 */
#include "platform/os/Host.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::os {

QString userName()
{
    // Uses the effective user's password entry; $USER is the fallback when that entry or its name
    // is missing.
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

qint64 processId()
{
    return qint64(getpid());
}

QString temporaryFolder()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

qint64 fileSize(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return -1;
    // A folder reports 0 and a missing name reports -1, so callers can tell them apart from an
    // empty file.
    return info.isDir() ? 0 : info.size();
}

bool hasNetworkConnection()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    // The `!connected` test stops the walk at the first interface that qualifies.
    for (const ifaddrs *entry = list; entry && !connected; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        // Only IPv4 or IPv6 addresses count, on an interface that is both up and running and is
        // not loopback. For example, lo is skipped, and so is an interface that is up but has no
        // carrier.
        connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP)
                    && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    // Reached on every path once getifaddrs has succeeded, so the list is always freed.
    freeifaddrs(list);
    return connected;
}

QString systemLibraryFolder()
{
    return QStringLiteral("/usr/lib");
}

QString systemRootFolder()
{
    return QStringLiteral("/usr");
}

} // namespace platform::os
