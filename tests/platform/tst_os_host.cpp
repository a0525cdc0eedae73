/*
 * Compares the host facts the platform layer reports with Qt's own answers, then tests its
 * child-program runner. The process id and host name must match QCoreApplication and QSysInfo. The
 * temporary folder must end in a slash and the system library folder must not, and both must
 * exist. The executable path is process-wide state that can be overridden, and an empty string
 * restores the real one, so the second test resets it before it ends. runAndWait starts a program
 * with no shell, returns its exit code, reports a death by signal as 128 plus the signal number,
 * and throws ProgramStartError when nothing starts.
 */
#include "platform/os/Executable.h"
#include "platform/os/Host.h"
#include "platform/os/RunProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

TEST(OsHost, ProcessAndComputerFacts)
{
    EXPECT_EQ(platform::os::processId(), QCoreApplication::applicationPid());
    EXPECT_EQ(platform::os::computerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(platform::os::userName().isEmpty());
    const QString temp = platform::os::temporaryFolder();
    EXPECT_TRUE(temp.endsWith('/'));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(QFileInfo(platform::os::systemLibraryFolder()).isDir());
    EXPECT_FALSE(platform::os::systemLibraryFolder().endsWith('/'));
}

TEST(OsHost, ExecutablePathCanBeMovedForTestsAndBack)
{
    const QString real = QCoreApplication::applicationFilePath();
    EXPECT_EQ(platform::os::executablePath(), real);
    // The folder keeps a trailing slash and applicationDirPath has none, so the test appends one.
    EXPECT_EQ(platform::os::executableFolder(), QCoreApplication::applicationDirPath() + "/");

    platform::os::setExecutablePath("/srv/mdfe/bin/mdfe");
    EXPECT_EQ(platform::os::executablePath(), QStringLiteral("/srv/mdfe/bin/mdfe"));
    EXPECT_EQ(platform::os::executableFolder(), QStringLiteral("/srv/mdfe/bin/"));
    platform::os::setExecutablePath("/mdfe");
    // A program at the root gives "/" as its folder, not an empty string.
    EXPECT_EQ(platform::os::executableFolder(), QStringLiteral("/"));
    platform::os::setExecutablePath(QString());
    EXPECT_EQ(platform::os::executablePath(), real);
}

TEST(OsRunProgram, PassesArgumentsAsTheyAreAndGivesTheExitCode)
{
    using platform::os::runAndWait;
    // No shell between: blanks, quotes and ";" reach the program untouched.
    const QString script = QStringLiteral(
        "[ \"$1\" = 'a b; c' ] && [ \"$2\" = '\"q\" $HOME' ] && [ $# -eq 2 ] && exit 7; exit 1");
    // sh -c takes the word after the script as $0, so "sh" makes the next two words $1 and $2, and
    // $# counts only those two.
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", script, "sh", "a b; c", "\"q\" $HOME"}), 7);
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", "exit 0"}), 0);
    // Killed by a signal: 128 plus its number, never a success.
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", "kill -TERM $$"}), 128 + 15);
    EXPECT_THROW(runAndWait("/nonexistent/mdfe-no-such-program", {}),
                 platform::os::ProgramStartError);
}

TEST(OsRunProgram, HandsBackWhatTheProgramWroteOnStandardError)
{
    // More than a pipe holds, so a program that writes much is not left waiting.
    QByteArray errors;
    EXPECT_EQ(platform::os::runAndWait(
                  "/bin/sh",
                  {"-c", "head -c 200000 /dev/zero | tr '\\0' x >&2; echo fim >&2; echo saida; exit 3"},
                  errors),
              3);
    // 200000 copies of x plus "fim\n" make 200004 bytes; "saida" went to standard output and must
    // not be among them.
    EXPECT_EQ(errors.size(), 200004);
    EXPECT_TRUE(errors.endsWith("xfim\n"));
    EXPECT_FALSE(errors.contains("saida"));
}

} // namespace
