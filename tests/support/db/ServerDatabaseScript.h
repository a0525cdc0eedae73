#pragma once

// The administrator's steps of the README for a site with a Firebird server,
// run as the README gives them: scripts/server-database.sh <mode> <server>
// <path>, with the server administrator's password in ISC_PASSWORD. Tests of
// the server path set up their databases through it, so that the program
// meets the user and the rights a site's server gives it.
//
//     const QString why = runServerDatabaseScript("create", "127.0.0.1/3151", path, password);
//     ASSERT_TRUE(why.isEmpty()) << why.toStdString();

#include <QString>

namespace testsupport::db {

// The script of the source tree (MDFE_SOURCE_DIR, else the tree this was
// built from).
QString serverDatabaseScript();

// mode "create" or "grant"; server as a station file's servername names it.
// Runs on one server are taken one at a time: test programs share the run's
// server, and the script's steps on its users are not made to overlap.
// Empty when the script succeeded, else its output.
QString runServerDatabaseScript(const QString &mode,
                                const QString &server,
                                const QString &path,
                                const QString &sysdbaPassword);

} // namespace testsupport::db
