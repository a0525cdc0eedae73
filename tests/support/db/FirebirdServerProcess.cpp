#include "tests/support/db/FirebirdServerProcess.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport::db {

namespace {

const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kPasswordFile = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");

QString sysdbaPassword()
{
    QFile file(kPasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(
        QStringLiteral("^ISC_PASSWORD=\"?([^\"\\s]*)\"?\\s*$"), QRegularExpression::MultilineOption);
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
    const int first = 3301 + static_cast<int>(::getpid() % 90);
    for (int i = 0; i < 99; ++i) {
        const int port = 3301 + (first - 3301 + i) % 99;
        if (!accepts(port))
            return port;
    }
    return 0;
}

} // namespace

FirebirdServerProcess::FirebirdServerProcess() = default;

FirebirdServerProcess::~FirebirdServerProcess()
{
    stop();
}

bool FirebirdServerProcess::listening() const
{
    return accepts(m_port);
}

bool FirebirdServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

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
    if (m_port == 0)
        m_port = freePort();
    if (m_port == 0) {
        m_whyNot = QStringLiteral("no free port between 3301 and 3399");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(kServer, {QStringLiteral("-p"), QString::number(m_port)});
    if (!m_process->waitForStarted(5000)) {
        m_whyNot = QStringLiteral("the server did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    // Listening first, then a login: a restarted server may take a moment
    // to bind its port again.
    const QDeadlineTimer deadline(20000);
    QString lastError;
    while (!deadline.hasExpired()) {
        if (!running()) {
            m_whyNot = QStringLiteral("the server ended: %1")
                           .arg(QString::fromLocal8Bit(m_process->readAll()));
            return false;
        }
        if (listening()) {
            try {
                platform::db::Database probe;
                probe.setDatabaseName(databaseName(QStringLiteral("/nonexistent/mdfe-probe.fdb")));
                probe.setParams(sysdbaParams());
                probe.open();
                probe.close();
                return true;
            } catch (const platform::db::DbError &e) {
                // Past the login, the missing file is the expected answer.
                if (e.category() == platform::db::DbError::Category::Connection
                    && !e.connectionLost())
                    return true;
                lastError = e.message();
            }
        }
        QThread::msleep(100);
    }
    m_whyNot = QStringLiteral("the server on port %1 does not answer: %2").arg(m_port).arg(lastError);
    stop();
    return false;
}

void FirebirdServerProcess::stop()
{
    if (!m_process)
        return;
    if (running()) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool FirebirdServerProcess::restart()
{
    stop();
    return start();
}

QString FirebirdServerProcess::databaseName(const QString &path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
}

QStringList FirebirdServerProcess::sysdbaParams() const
{
    return {QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + m_password,
            QStringLiteral("lc_ctype=ISO8859_1")};
}

} // namespace testsupport::db
