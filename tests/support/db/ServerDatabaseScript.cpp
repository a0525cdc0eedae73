/*
 * Locates and runs the server database shell script for tests. It takes a per-server lock file in
 * the temp folder so that runs from several test programs against one server never overlap. The
 * script's result becomes an empty string on success, or a message carrying its output.
 */
#include "tests/support/db/ServerDatabaseScript.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport::db {

QString serverDatabaseScript()
{
    const QByteArray source = qgetenv("MDFE_SOURCE_DIR");
    const QString root
        = source.isEmpty() ? QStringLiteral(MDFE_SOURCE_ROOT) : QString::fromLocal8Bit(source);
    return root + QStringLiteral("/scripts/server-database.sh");
}

QString runServerDatabaseScript(const QString &mode,
                                const QString &server,
                                const QString &path,
                                const QString &sysdbaPassword)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QLockFile lock(QDir(QDir::tempPath())
                       .filePath(QStringLiteral("mdfe-server-database-%1.lock")
                                     .arg(QString(server).replace(unsafe, QStringLiteral("_")))));
    // Zero turns off age-based staleness, so a script still running is not taken over; the 180 s
    // wait covers another holder's 10 s start plus 170 s run.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(180000))
        return QStringLiteral("another test held the lock of the server's script too long");

    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script's tools log in as SYSDBA through these variables.
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    environment.insert(QStringLiteral("ISC_PASSWORD"), sysdbaPassword);
    script.setProcessEnvironment(environment);
    // Merged so that the returned message holds stderr as well as stdout.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {serverDatabaseScript(), mode, server, path});
    if (!script.waitForStarted(10000))
        return QStringLiteral("bash did not start: %1").arg(script.errorString());
    if (!script.waitForFinished(170000)) {
        script.kill();
        script.waitForFinished(5000);
        return QStringLiteral("%1 %2 did not finish: %3")
            .arg(serverDatabaseScript(), mode, QString::fromLocal8Bit(script.readAll()));
    }
    const QString output = QString::fromLocal8Bit(script.readAll());
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return QStringLiteral("%1 %2 %3 %4 failed (exit code %5):\n%6")
            .arg(serverDatabaseScript(), mode, server, path)
            .arg(script.exitCode())
            .arg(output);
    return {};
}

} // namespace testsupport::db
