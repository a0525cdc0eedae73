/*
 * Runs a private cupsd from a temporary folder for tests. start() looks up the scheduler and its
 * helper programs, writes a capture backend and three configuration files, launches cupsd in the
 * foreground and waits until its socket accepts connections; only then does it point CUPS_SERVER
 * and libcups at that socket. The destructor restores those settings and stops the process. On
 * failure the reason is kept and the object stays unavailable. Each job query opens a fresh
 * connection to the socket, and LocalCupsTest shares one instance across a test suite.
 */
#include "tests/support/print/LocalCups.h"

#include "tests/support/ci/SkipOrFail.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport::print {
namespace {

// Where the distribution keeps the scheduler's helper programs (cups-exec
// runs every filter and backend).
QString systemServerBin()
{
    // Returns the first candidate that holds daemon/cups-exec, or an empty string when none does.
    for (const char *dir : {"/usr/lib/cups", "/usr/libexec/cups", "/usr/local/lib/cups"}) {
        if (QFile::exists(QString::fromLatin1(dir) + QStringLiteral("/daemon/cups-exec")))
            return QString::fromLatin1(dir);
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(contents) == contents.size();
    file.close();
    // Permissions are set after close; returns false when the write came up short or the change
    // failed.
    return written && file.setPermissions(permissions);
}

// The queues' device: "capture:<file>" appends the job's data to the file.
// Run without arguments the scheduler asks it which devices it offers.
const char kCaptureBackend[] = "#!/bin/sh\n"
                               "if [ $# -eq 0 ]; then\n"
                               "  echo 'direct capture \"Unknown\" \"Captura de testes\"'\n"
                               "  exit 0\n"
                               "fi\n"
                               "out=${DEVICE_URI#capture:}\n"
                               "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";

http_t *connectTo(const QString &socket)
{
    // A host given as a path makes libcups use the Unix socket; the connection is unencrypted and
    // blocking, with a one-second time-out.
    return httpConnect2(socket.toUtf8().constData(), 0, nullptr, AF_UNSPEC,
                        HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
}

// Counts jobs of every printer and user in the chosen state; returns -1 when the socket cannot be
// reached.
int countJobs(const QString &socket, int whichJobs)
{
    http_t *http = connectTo(socket);
    if (!http)
        return -1;
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, whichJobs);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

} // namespace

LocalCups::LocalCups(const QStringList &queues)
{
    m_available = start(queues);
    // A scheduler that started but never became ready is killed here, so the destructor finds
    // nothing left running.
    if (!m_available && m_cupsd) {
        m_cupsd->kill();
        m_cupsd->waitForFinished(5000);
    }
}

LocalCups::~LocalCups()
{
    if (!m_cupsd)
        return;
    // The environment is changed only when start succeeded, so only then is it put back;
    // cupsSetServer(nullptr) makes libcups look the server up again.
    if (m_available) {
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_previousServer);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    if (m_cupsd->state() != QProcess::NotRunning) {
        // Asks cupsd to stop first, and kills it only after ten seconds without an exit.
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
    }
}

bool LocalCups::start(const QStringList &queues)
{
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty()) {
        m_skipReason = QStringLiteral("cupsd is not installed (package cups-daemon)");
        return false;
    }
    const QString serverBin = systemServerBin();
    if (serverBin.isEmpty()) {
        m_skipReason = QStringLiteral("the CUPS helper cups-exec was not found");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cups-XXXXXX"));
    if (!m_dir->isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the scheduler");
        return false;
    }
    const QString root = m_dir->path();
    // QTemporaryDir creates the folder owner-only; opening it for reading and traversal lets the
    // scheduler and the processes it starts reach the files inside.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::ExeOther);
    QDir dir(root);
    for (const char *sub : {"spool/tmp", "cache", "state", "log", "ppd", "bin/backend", "out"})
        dir.mkpath(QString::fromLatin1(sub));
    // ServerBin points at root/bin, so the system's daemon helpers are linked in there beside the
    // private backend folder.
    QFile::link(serverBin + QStringLiteral("/daemon"), root + QStringLiteral("/bin/daemon"));
    // 0700: the scheduler runs a backend only its owner may run as that owner,
    // so the captured files are written by the user who runs the tests.
    if (!writeFile(root + QStringLiteral("/bin/backend/capture"), kCaptureBackend,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_skipReason = QStringLiteral("cannot write the capture backend");
        return false;
    }

    m_socket = root + QStringLiteral("/cups.sock");
    // Listens only on the socket in the folder and allows every request there, with the web
    // interface and browsing off.
    const QByteArray cupsdConf = "Listen " + m_socket.toUtf8()
                                 + "\n"
                                   "LogLevel warn\n"
                                   "Browsing Off\n"
                                   "WebInterface No\n"
                                   "DefaultAuthType None\n"
                                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                   "<Policy default>\n<Limit All>\nOrder deny,allow\nAllow all\n"
                                   "</Limit>\n</Policy>\n";
    // Every folder the scheduler writes goes under root; FileDevice No rejects file: device URIs,
    // which is why the queues use the capture backend.
    QByteArray filesConf = "ServerRoot " + root.toUtf8() + "\nRequestRoot " + root.toUtf8()
                           + "/spool\nTempDir " + root.toUtf8() + "/spool/tmp\nCacheDir "
                           + root.toUtf8() + "/cache\nStateDir " + root.toUtf8()
                           + "/state\nAccessLog " + root.toUtf8() + "/log/access_log\nErrorLog "
                           + root.toUtf8() + "/log/error_log\nPageLog " + root.toUtf8()
                           + "/log/page_log\nServerBin " + root.toUtf8()
                           + "/bin\nDataDir /usr/share/cups\n"
                             "DocumentRoot /usr/share/cups/doc-root\nFileDevice No\n";
    if (geteuid() != 0) {
        // Unprivileged, the scheduler and its children all run as this user.
        if (const passwd *user = getpwuid(geteuid()))
            filesConf += "User " + QByteArray(user->pw_name) + "\n";
        if (const group *grp = getgrgid(getegid()))
            filesConf += "Group " + QByteArray(grp->gr_name) + "\n";
    }
    QByteArray printersConf;
    // The first queue is written as DefaultPrinter; with {"Matricial", "Laser"}, Matricial sends
    // its jobs to capture:<root>/out/Matricial.prn and Laser to <root>/out/Laser.prn.
    for (int i = 0; i < queues.size(); ++i) {
        const QByteArray name = queues[i].toUtf8();
        printersConf += (i == 0 ? "<DefaultPrinter " : "<Printer ") + name + ">\n";
        printersConf += "Info " + name + "\nDeviceURI capture:" + outputPath(queues[i]).toUtf8()
                        + "\nState Idle\nAccepting Yes\nShared No\n";
        printersConf += i == 0 ? "</DefaultPrinter>\n" : "</Printer>\n";
    }
    // printers.conf stays owner-only, while the two scheduler configuration files also get read
    // access for others.
    const auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
    if (!writeFile(root + QStringLiteral("/cupsd.conf"), cupsdConf, privateFile | QFile::ReadOther)
        || !writeFile(root + QStringLiteral("/cups-files.conf"), filesConf,
                      privateFile | QFile::ReadOther)
        || !writeFile(root + QStringLiteral("/printers.conf"), printersConf, privateFile)) {
        m_skipReason = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess owns it and can stop it; -c and -s name the two
    // configuration files.
    m_cupsd->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                           root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                           root + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd->waitForStarted(10000)) {
        m_skipReason = QStringLiteral("cupsd did not start: ") + m_cupsd->errorString();
        return false;
    }
    // The scheduler is ready once its socket takes connections.
    const QDeadlineTimer deadline(15000);
    for (;;) {
        if (http_t *http = connectTo(m_socket)) {
            httpClose(http);
            break;
        }
        // Gives up when cupsd exits or 15 seconds pass, and puts its merged output into the
        // reason.
        if (m_cupsd->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_skipReason = QStringLiteral("cupsd did not come up: ")
                           + QString::fromLocal8Bit(m_cupsd->readAll()).trimmed();
            return false;
        }
        QThread::msleep(20);
    }

    // Keeps the previous value, and whether it was set at all, so the destructor can restore it or
    // remove it.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", m_socket.toUtf8());
    // The environment variable reaches lookups and processes started later, and cupsSetServer also
    // points this process's libcups at the socket.
    cupsSetServer(m_socket.toUtf8().constData());
    return true;
}

QString LocalCups::outputPath(const QString &queue) const
{
    // Valid only once m_dir exists; start calls it after the folder has been created.
    return m_dir->path() + QStringLiteral("/out/") + queue + QStringLiteral(".prn");
}

QByteArray LocalCups::output(const QString &queue) const
{
    // There is no folder when start stopped early, and no file until a job has reached the queue;
    // both cases return an empty result.
    if (!m_dir)
        return {};
    QFile file(outputPath(queue));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool LocalCups::waitForJobs(int timeoutMs) const
{
    if (!m_available)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // An unreachable scheduler gives -1, not 0, so the loop keeps waiting until the deadline
        // and then returns false.
        const int active = countJobs(m_socket, CUPS_WHICHJOBS_ACTIVE);
        if (active == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

int LocalCups::jobCount() const
{
    // Returns -1 when the scheduler is unavailable, and also when it cannot be reached.
    return m_available ? countJobs(m_socket, CUPS_WHICHJOBS_ALL) : -1;
}

int LocalCups::completedJobCount() const
{
    return m_available ? countJobs(m_socket, CUPS_WHICHJOBS_COMPLETED) : -1;
}

LocalCups *LocalCupsTest::cups = nullptr;

void LocalCupsTest::SetUpTestSuite()
{
    // One scheduler for the whole suite, made before its first test, with Matricial as the default
    // queue.
    cups = new LocalCups({QStringLiteral("Matricial"), QStringLiteral("Laser")});
}

void LocalCupsTest::TearDownTestSuite()
{
    // Deleting it stops the scheduler and restores CUPS_SERVER before the next suite runs.
    delete cups;
    cups = nullptr;
}

void LocalCupsTest::SetUp()
{
    // Each test checks availability for itself, so a missing scheduler skips every test, or fails
    // it under CI, with the reason.
    if (!cups->available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "no local CUPS scheduler: "
                                  << cups->skipReason().toStdString();
}

} // namespace testsupport::print
