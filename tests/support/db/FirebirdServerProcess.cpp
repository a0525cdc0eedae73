/*
 * Runs a private Firebird server process for tests. The process works from a temporary root that
 * mirrors the system installation but has its own copy of the security database, and listens on a
 * loopback port picked per process. start() reads the SYSDBA password, builds the root once,
 * launches the server and polls until the port accepts and a SYSDBA login gets past
 * authentication. startBeside() runs a second process on the same root. stop() kills the process
 * and waits for the port to close, and pause()/resume() freeze and thaw it. m_whyNot holds the
 * reason of the last failure.
 */
#include "tests/support/db/FirebirdServerProcess.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/ServerDatabaseScript.h"
#include "tests/support/db/SqlScript.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <stdexcept>

#include <ibase.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport::db {

namespace {

// Fixed locations of the system installation the server is run from; a machine with Firebird
// elsewhere reports it as missing.
const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kPasswordFile = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");
const QString kInstallation = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSecurityDatabase = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");

// Copies a folder tree recursively and stops at the first failure, leaving what was copied so far;
// QFile::copy does not overwrite, so a file already at the target fails.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Reads ISC_PASSWORD from the installation's password file, with or without quotes:
// ISC_PASSWORD="abc" and ISC_PASSWORD=abc both give abc. An unreadable file or no such line gives
// an empty string, which start() reports.
QString sysdbaPassword()
{
    QFile file(kPasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\s]*)\"?\\s*$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromLocal8Bit(file.readAll())).captured(1);
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = loopback(port);
    const bool connected
        = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A port nobody listens on, away from the shared server's; tests running
// side by side start their search at different ports.
int freePort()
{
    // With pid 12345, 12345 % 90 is 15, so the search starts at 3316, runs up to 3399 and wraps to
    // 3301; the 99 tries cover each port from 3301 to 3399 once.
    const int first = 3301 + static_cast<int>(::getpid() % 90);
    for (int i = 0; i < 99; ++i) {
        const int port = 3301 + (first - 3301 + i) % 99;
        if (!accepts(port))
            return port;
    }
    // 0 when every port in the range accepts; launch() turns that into its reason.
    return 0;
}

} // namespace

FirebirdServerProcess::FirebirdServerProcess() = default;

// Kills a server still running, so none outlives its owner.
FirebirdServerProcess::~FirebirdServerProcess()
{
    stop();
}

bool FirebirdServerProcess::listening() const
{
    return accepts(m_port);
}

// Builds the server's root once: a temporary folder with symbolic links to most installation
// entries, copies of plugins and intl, rewritten configuration files and a private security
// database. Later calls reuse it.
bool FirebirdServerProcess::prepareRoot()
{
    if (m_root)
        return true;
    auto root = std::make_unique<QTemporaryDir>();
    if (!root->isValid() || !QFileInfo(kInstallation).isDir()
        || !QFileInfo(kSecurityDatabase).isReadable()) {
        m_whyNot = QStringLiteral("no Firebird installation in %1 with a readable %2")
                       .arg(kInstallation, kSecurityDatabase);
        return false;
    }
    const QDir installation(kInstallation);
    const QDir target(root->path());
    for (const QFileInfo &entry :
         installation.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const QString path = target.filePath(name);
        bool ok = true;
        if (name == QLatin1String("databases.conf")) {
            // The one change: the security database is the private copy.
            QFile in(entry.filePath());
            QFile out(path);
            ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
            if (ok) {
                static const QRegularExpression security(
                    QStringLiteral("^\\s*security\\.db\\s*=.*$"),
                    QRegularExpression::MultilineOption);
                QString text = QString::fromLocal8Bit(in.readAll());
                // Each line that sets security.db, whatever its value, is replaced by one naming
                // the copy inside this root.
                text.replace(security,
                             QStringLiteral("security.db = ")
                                 + target.filePath(QStringLiteral("security3.fdb")));
                ok = out.write(text.toLocal8Bit()) >= 0;
            }
        } else if (name == QLatin1String("firebird.conf")) {
            // One process for every connection, whatever the installation
            // says: a server that forks per connection would leave the
            // connections alive when it is killed. Logins are checked
            // against the copy, and users made on this server live there:
            // the alias of databases.conf alone leaves the installation's
            // security database in use.
            QFile in(entry.filePath());
            QFile out(path);
            ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
                 && out.write(in.readAll() + "\nServerMode = Super\nSecurityDatabase = "
                              + target.filePath(QStringLiteral("security3.fdb")).toLocal8Bit()
                              + "\n")
                        >= 0;
        } else if (name == QLatin1String("plugins") || name == QLatin1String("intl")) {
            // Loaded from the root itself: the server refuses plugins
            // reached through a link to another folder.
            ok = copyFolder(entry.filePath(), path);
        } else {
            // Every other entry becomes a symbolic link to the installation's own.
            ok = QFile::link(entry.filePath(), path);
        }
        if (!ok) {
            m_whyNot = QStringLiteral("cannot prepare the server's folder (%1)").arg(name);
            return false;
        }
    }
    if (!QFile::copy(kSecurityDatabase, target.filePath(QStringLiteral("security3.fdb")))) {
        m_whyNot = QStringLiteral("cannot copy %1").arg(kSecurityDatabase);
        return false;
    }
    // Kept only when every step succeeded; on failure the unfinished folder is removed with its
    // QTemporaryDir.
    m_root = std::move(root);
    return true;
}

bool FirebirdServerProcess::launch(const QString &root)
{
    // The port is chosen once and kept, so a restart listens on the same port.
    if (m_port == 0)
        m_port = freePort();
    if (m_port == 0) {
        m_whyNot = QStringLiteral("no free port between 3301 and 3399");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // Standard output and error share one channel, read back whole when the server ends early.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Configuration, plugins and the security database from the root.
    environment.insert(QStringLiteral("FIREBIRD"), root);
    environment.remove(QStringLiteral("FIREBIRD_BOOT_BUILD"));
    m_process->setProcessEnvironment(environment);
    const QStringList arguments{QStringLiteral("-p"), QString::number(m_port)};
    // Runs the server through setpriv with the two file-access overrides dropped from the
    // inherited and bounding capability sets, so even a server run by root meets ordinary file
    // permissions.
    if (m_heldToFilePermissions) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty() || !::getgrnam("firebird")) {
            m_whyNot = QStringLiteral(
                "cannot run the server held to file permissions (setpriv of util-linux and the "
                "group firebird are needed)");
            m_process.reset();
            return false;
        }
        // The engine hands its lock files to the group firebird: in it, the
        // server can open them again.
        const QString dropped = QStringLiteral("-dac_override,-dac_read_search");
        m_process->start(setpriv,
                         QStringList{QStringLiteral("--groups"),
                                     QStringLiteral("firebird"),
                                     QStringLiteral("--inh-caps=") + dropped,
                                     QStringLiteral("--bounding-set=") + dropped,
                                     kServer}
                             + arguments);
    } else {
        m_process->start(kServer, arguments);
    }
    // Only checks that the program started; start() and startBeside() then wait for the port.
    if (!m_process->waitForStarted(5000)) {
        m_whyNot = QStringLiteral("the server did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    return true;
}

bool FirebirdServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// Steps in order: an installed server, the SYSDBA password (read once and kept), the root, the
// launch, then polling. Each failure leaves its reason in m_whyNot and returns false.
bool FirebirdServerProcess::start()
{
    if (running())
        return true;
    if (!QFileInfo(kServer).isExecutable()) {
        m_whyNot = QStringLiteral("no Firebird server installed (%1)").arg(kServer);
        return false;
    }
    if (m_password.isEmpty())
        m_password = sysdbaPassword();
    if (m_password.isEmpty()) {
        m_whyNot = QStringLiteral("cannot read the SYSDBA password (%1)").arg(kPasswordFile);
        return false;
    }
    if (!prepareRoot())
        return false;
    if (!launch(m_root->path()))
        return false;
    // Listening first, then a login: a restarted server may take a moment
    // to bind its port again.
    const QDeadlineTimer deadline(20000);
    QString lastError;
    // Polls every 100 ms for up to 20 seconds, giving up early when the process has ended, with
    // its output as the reason.
    while (!deadline.hasExpired()) {
        if (!running()) {
            m_whyNot = QStringLiteral("the server ended: %1")
                           .arg(QString::fromLocal8Bit(m_process->readAll()));
            return false;
        }
        if (listening()) {
            try {
                platform::db::Database probe;
                // A login to a database that cannot exist proves the server answers and accepts
                // SYSDBA, without creating anything.
                probe.setDatabaseName(databaseName(QStringLiteral("/nonexistent/mdfe-probe.fdb")));
                probe.setParams(sysdbaParams());
                probe.open();
                probe.close();
                return true;
            } catch (const platform::db::DbError &e) {
                // Past the login, the missing file is the expected answer.
                if (e.firebirdCodes().contains(static_cast<int>(isc_io_error)))
                    return true;
                // Kept for the final message if the deadline passes.
                lastError = e.engineMessage().isEmpty() ? e.message() : e.engineMessage();
            }
        }
        QThread::msleep(100);
    }
    m_whyNot
        = QStringLiteral("the server on port %1 does not answer: %2").arg(m_port).arg(lastError);
    // A server that never answered is killed rather than left running.
    stop();
    return false;
}

// Starts a second process on the first one's root and password, so both share configuration and
// security database. Unless already set, its port comes from freePort(), which skips the first's
// because that one accepts. Only the port is awaited; there is no login probe.
bool FirebirdServerProcess::startBeside(const FirebirdServerProcess &first)
{
    if (running())
        return true;
    if (!first.running() || !first.m_root) {
        m_whyNot = first.whyNot().isEmpty() ? QStringLiteral("the first server is not running")
                                            : first.whyNot();
        return false;
    }
    m_password = first.m_password;
    if (!launch(first.m_root->path()))
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!running()) {
            m_whyNot = QStringLiteral("the server ended: %1")
                           .arg(QString::fromLocal8Bit(m_process->readAll()));
            return false;
        }
        if (listening())
            return true;
        QThread::msleep(100);
    }
    m_whyNot = QStringLiteral("the server on port %1 does not listen").arg(m_port);
    stop();
    return false;
}

// Steps in order: a paused process is resumed, a running one is killed and awaited for up to 5
// seconds, and the QProcess is released. Then the port is polled every 50 ms for up to 5 more
// seconds until it stops accepting.
void FirebirdServerProcess::stop()
{
    if (!m_process)
        return;
    resume();
    // Killed, as a server that crashes or loses its machine: asked to end,
    // it lingers for seconds in a helper process that keeps the port.
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    const QDeadlineTimer deadline(5000);
    while (listening() && !deadline.hasExpired())
        QThread::msleep(50);
}

// SIGSTOP freezes the process without ending it: the port stays bound and connections stay open,
// but nothing is answered until resume().
void FirebirdServerProcess::pause()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void FirebirdServerProcess::resume()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

// Counts the TCP connections of process pid that are established to this server's port. The
// process's socket inodes come from its /proc fd links, so "socket:[4711]" gives "4711". Rows of
// /proc/net/tcp and tcp6 are then matched on remote port, state and inode.
int FirebirdServerProcess::connectionsOf(qint64 pid) const
{
    QSet<QString> sockets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.startsWith(QLatin1String("socket:[")))
            sockets.insert(name.mid(8).chopped(1));
    }
    int connections = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "sl local rem_address st tx:rx tr:when retrnsmt uid timeout inode".
        file.readLine();
        while (!file.atEnd()) {
            const QStringList fields
                = QString::fromLatin1(file.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() < 10)
                continue;
            const QString remote = fields.at(2);
            bool ok = false;
            // The remote port is hexadecimal after the colon: a remote ending in ":0CF4" gives
            // 3316.
            const int remotePort = remote.mid(remote.indexOf(QLatin1Char(':')) + 1).toInt(&ok, 16);
            // State "01" is an established connection; field 9 is the inode, matched against the
            // process's sockets.
            if (ok && remotePort == m_port && fields.at(3) == QLatin1String("01")
                && sockets.contains(fields.at(9)))
                ++connections;
        }
    }
    return connections;
}

// Same port and root as before, since stop() keeps both; start() waits while the port is bound
// again.
bool FirebirdServerProcess::restart()
{
    stop();
    return start();
}

QString FirebirdServerProcess::server() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

QString FirebirdServerProcess::databaseName(const QString &path) const
{
    return server() + QLatin1Char(':') + path;
}

// With the server down, returns the last failure reason (or a fixed text) without running
// anything.
QString FirebirdServerProcess::administer(const QString &mode, const QString &path) const
{
    if (!running())
        return m_whyNot.isEmpty() ? QStringLiteral("the server is not running") : m_whyNot;
    return runServerDatabaseScript(mode, server(), path, m_password);
}

// SYSDBA with the password read at start, connecting in the ISO8859_1 character set.
QStringList FirebirdServerProcess::sysdbaParams() const
{
    return {QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + m_password,
            QStringLiteral("lc_ctype=ISO8859_1")};
}

// Creates the database with 8192-byte pages, then runs the scripts in the order given; an
// unreadable script throws std::runtime_error.
void FirebirdServerProcess::createAsSysdba(const QString &path, const QStringList &scripts) const
{
    platform::db::Database admin;
    admin.setDatabaseName(databaseName(path));
    // The scripts' statements commit one by one: no disk flush for each.
    admin.setParams(sysdbaParams()
                    << QStringLiteral("page_size=8192") << QStringLiteral("force_write=0"));
    admin.createDatabase();
    for (const QString &script : scripts) {
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + script.toStdString());
        runSqlScript(admin, QString::fromUtf8(file.readAll()));
    }
    admin.close();
}

void FirebirdServerProcess::executeAsSysdba(const QString &path, const QString &sql) const
{
    platform::db::Database admin;
    admin.setDatabaseName(databaseName(path));
    admin.setParams(sysdbaParams());
    admin.open();
    // The statement sits in its own block so it is destroyed before the commit.
    platform::db::Transaction transaction(&admin);
    transaction.start();
    {
        platform::db::Statement statement(admin, &transaction);
        statement.setSql(sql);
        statement.execute();
    }
    transaction.commit();
    admin.close();
}

} // namespace testsupport::db
