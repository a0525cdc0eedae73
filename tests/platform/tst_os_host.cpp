#include "platform/os/Executable.h"
#include "platform/os/Host.h"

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
    EXPECT_EQ(platform::os::executableFolder(), QCoreApplication::applicationDirPath() + "/");

    platform::os::setExecutablePath("/srv/mdfe/bin/mdfe");
    EXPECT_EQ(platform::os::executablePath(), QStringLiteral("/srv/mdfe/bin/mdfe"));
    EXPECT_EQ(platform::os::executableFolder(), QStringLiteral("/srv/mdfe/bin/"));
    platform::os::setExecutablePath("/mdfe");
    EXPECT_EQ(platform::os::executableFolder(), QStringLiteral("/"));
    platform::os::setExecutablePath(QString());
    EXPECT_EQ(platform::os::executablePath(), real);
}

} // namespace
