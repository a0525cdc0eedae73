// The tests' shared main (tests/support/main): every skip reaches the skip
// log that ./test.sh judges, or the program fails. A skip the run cannot see
// would pass a CI run that lost what the test needs. A program that runs no
// test fails too: it would pass a run that tested nothing.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace {

// Run only by the cases below, in a child of this program.
TEST(SharedMainProbe, DISABLED_Skips)
{
    // Always skips, so the child's only test ends skipped; the DISABLED_ prefix keeps it out of
    // ordinary runs.
    GTEST_SKIP() << "the probe skips";
}

// Where the child is told to write its skip log: a file, a folder, a file under a missing folder,
// or no name at all.
enum class Log { File, Folder, InAMissingFolder, Unnamed };

struct SkipLogCase
{
    const char *name;
    Log log;
    bool ci;
    int exitCode; // 77: every test skipped, as CTest's SKIP_RETURN_CODE
};

// Gives GoogleTest the case's name for its messages instead of a raw dump of the struct.
void PrintTo(const SkipLogCase &c, std::ostream *os)
{
    *os << c.name;
}

class SharedMain : public ::testing::TestWithParam<SkipLogCase>
{};

TEST_P(SharedMain, ASkipIsLoggedOrFailsTheProgram)
{
    const SkipLogCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are cleared first, so the child sees only what the case sets, whatever the
    // surrounding run has set.
    environment.remove(QStringLiteral("CI"));
    environment.remove(QStringLiteral("MDFE_SKIP_LOG"));
    if (c.ci)
        environment.insert(QStringLiteral("CI"), QStringLiteral("true"));
    const QString file = dir.filePath(QStringLiteral("skips"));
    switch (c.log) {
    case Log::File:
        environment.insert(QStringLiteral("MDFE_SKIP_LOG"), file);
        break;
    case Log::Folder:
        // Not writable as a file even for root.
        environment.insert(QStringLiteral("MDFE_SKIP_LOG"), dir.path());
        break;
    case Log::InAMissingFolder:
        // The folder "no" is never created, so opening the log must fail.
        environment.insert(QStringLiteral("MDFE_SKIP_LOG"), dir.filePath(QStringLiteral("no/skips")));
        break;
    case Log::Unnamed:
        break;
    }
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The child is this same program, told to run only the disabled probe.
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SharedMainProbe.DISABLED_Skips")});
    // The 60-second limit keeps a hung child from stalling the suite.
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray errors = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    // Exit 1 means the shared main turned the skip into a failure, because the log could not be
    // written or because CI is set and no log is named.
    EXPECT_EQ(probe.exitCode(), c.exitCode) << errors.constData();
    // When the program fails, the skip must still be reported on standard error.
    if (c.exitCode != 77) {
        EXPECT_TRUE(errors.contains("SharedMainProbe.DISABLED_Skips skipped"))
            << errors.constData();
    }
    if (c.log == Log::File) {
        QFile log(file);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // One line per skip: the program's file name, the test's full name and the skip message,
        // separated by tabs.
        EXPECT_EQ(log.readAll(),
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()
                      + "\tSharedMainProbe.DISABLED_Skips\tthe probe skips\n");
    }
}

// An unwritable log fails the program whether or not CI is set, and no log at all fails it only
// under CI.
INSTANTIATE_TEST_SUITE_P(
    SkipLog,
    SharedMain,
    ::testing::Values(SkipLogCase{"LoggedOutsideCI", Log::File, false, 77},
                      SkipLogCase{"LoggedUnderCI", Log::File, true, 77},
                      SkipLogCase{"LogIsAFolder", Log::Folder, false, 1},
                      SkipLogCase{"LogInAMissingFolder", Log::InAMissingFolder, true, 1},
                      SkipLogCase{"NoLogOutsideCI", Log::Unnamed, false, 77},
                      SkipLogCase{"NoLogUnderCI", Log::Unnamed, true, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct NothingRunsCase
{
    const char *name;
    QStringList arguments;
    QList<std::pair<QString, QString>> environment; // set in the child's
};

void PrintTo(const NothingRunsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SharedMainRunsNothing : public ::testing::TestWithParam<NothingRunsCase>
{};

// A selection that leaves no test to run, whoever made it, is no pass.
TEST_P(SharedMainRunsNothing, TheProgramFails)
{
    // Each case names only a way of selecting tests; the child must then run nothing and fail.
    const NothingRunsCase &c = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Drops the GTEST_ variables inherited from the outer run, such as a shard setup, so the
    // case's own selection is the only one in force.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("GTEST_")))
            environment.remove(name);
    }
    // Then adds the case's own variables, which may themselves be GTEST_ ones.
    for (const auto &[name, value] : c.environment)
        environment.insert(name, value);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), c.arguments);
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray errors = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    // The child exits 1 and says "no test ran", so an empty selection fails instead of passing
    // with zero failures.
    EXPECT_EQ(probe.exitCode(), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("no test ran")) << errors.constData();
}

// AnEmptyShard works because its filter matches a single test and GoogleTest gives test i to shard
// i modulo the shard count: with two shards that one test goes to shard 0, and shard 1 runs
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Selection,
    SharedMainRunsNothing,
    ::testing::Values(
        NothingRunsCase{"FilterMatchesNoTest",
                        {QStringLiteral("--gtest_filter=SharedMainProbe.NoSuchTest")},
                        {}},
        NothingRunsCase{"FilterFromTheEnvironmentExcludesAll",
                        {},
                        {{QStringLiteral("GTEST_FILTER"), QStringLiteral("-*")}}},
        NothingRunsCase{"RepeatedNoTimes", {QStringLiteral("--gtest_repeat=0")}, {}},
        NothingRunsCase{"AnEmptyShard",
                        {QStringLiteral("--gtest_filter=*/SharedMain.*/LoggedOutsideCI")},
                        {{QStringLiteral("GTEST_TOTAL_SHARDS"), QStringLiteral("2")},
                         {QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("1")}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
