#pragma once

// A Firebird server of the test's own on a free loopback port, for tests of
// what the program does when its server goes away or restarts, or refuses
// it. The shared server of the test run (MDFE_FB_SERVER) is never touched:
// this one is a separate process that the test starts, stops and restarts
// itself, using the installed server binary. It runs from a private root
// folder with a copy of the installation's security database (same SYSDBA
// password), which it checks logins against and keeps its users in: the
// machine's own is never changed. Servers sharing one security database
// refuse each other's logins while one of them holds it open.
//
// Logins are checked as on any server: the program logs in as PRADELO,
// which exists here once the test has run the administrator's steps of the
// README (administer()), with the rights those steps give it.
//
//     FirebirdServerProcess server;
//     if (!server.start())
//         MDFE_SKIP_OR_FAIL_IN_CI() << server.whyNot();   // tests/support/ci
//     server.administer("grant", path);                   // the user, its rights
//     db.setDatabaseName(server.databaseName(path));     // "127.0.0.1/<port>:<path>"
//     server.restart();                                   // same port, new process

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport::db {

class FirebirdServerProcess
{
public:
    FirebirdServerProcess();
    ~FirebirdServerProcess();
    FirebirdServerProcess(const FirebirdServerProcess &) = delete;
    FirebirdServerProcess &operator=(const FirebirdServerProcess &) = delete;

    // Starts the server and waits until it accepts a SYSDBA login; false
    // (with whyNot()) when no server can be run here.
    bool start();
    // A second server of first's private installation (its configuration
    // and security database) on a port of its own, as a second engine
    // instance started on one machine. While first holds the security
    // database (it keeps it open for a while after each login it checked),
    // this one cannot check any login: its clients get isc_login_error.
    // Ready when it listens; no login is tried.
    bool startBeside(const FirebirdServerProcess &first);
    // Before start(): the server runs without root's power to pass over
    // file permissions, in the installation's group (firebird), as a server
    // run by its own system user meets them: a database file or folder of
    // another owner is closed to it unless its permissions open it. start()
    // fails when the machine cannot run it so (no setpriv, no such group).
    void setHeldToFilePermissions(bool held) { m_heldToFilePermissions = held; }
    // Kills the process (its connections die with it).
    void stop();
    // stop() and start() on the same port.
    bool restart();
    // Stops the process (SIGSTOP) as a hung server or machine: it keeps its
    // port and its connections and answers nothing until resume() (SIGCONT).
    void pause();
    void resume();
    bool running() const;
    // The TCP connections the process holds to this server, made (the
    // server's kernel accepts one even while the server is stopped: an
    // attachment under way to a paused server counts).
    int connectionsOf(qint64 pid) const;
    QString whyNot() const { return m_whyNot; }

    int port() const { return m_port; }
    // As a station file's servername names it: "127.0.0.1/<port>".
    QString server() const;
    QString databaseName(const QString &path) const;
    // The login of the server's administrator, as connection parameters.
    QStringList sysdbaParams() const;
    // The administrator's steps of the README on this server
    // (scripts/server-database.sh <mode> <server> <path>): "create" a new
    // site database, or "grant" the system's user its rights on an existing
    // one. Empty when done, else why not.
    QString administer(const QString &mode, const QString &path) const;
    // As the server's administrator (SYSDBA), who then owns it: a new
    // database at that path of the server, with the SQL scripts (files) run
    // on it in turn, as a site's administrator makes one by hand.
    void createAsSysdba(const QString &path, const QStringList &scripts) const;
    // One statement run and committed as the server's administrator on the
    // database at that path.
    void executeAsSysdba(const QString &path, const QString &sql) const;

private:
    bool listening() const;
    bool prepareRoot();
    // Starts the process on the root folder; false with whyNot().
    bool launch(const QString &root);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_password;
    QString m_whyNot;
    bool m_heldToFilePermissions = false;
};

} // namespace testsupport::db
