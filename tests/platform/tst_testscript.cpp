// ./test.sh under CI=true takes only the ctest options that choose, report
// and schedule the tests: one that runs no test, or passes a failing one,
// stops the run at once with exit code 2 and says why. The script runs from
// a copy of it whose scripts/deps.sh, the first step after the arguments
// are judged, only ends with a code of its own: so a case sees whether the
// run went past its arguments, and a gate that let an option through never
// starts a whole nested run.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// What the stand-in for scripts/deps.sh ends with.
constexpr int kPastTheArguments = 97;

// One run of the copied script: its arguments, whether CI is set and, when it is refused, what the
// refusal must quote.
struct OptionCase
{
    const char *name;
    QStringList arguments;
    bool ci;
    const char *refused; // the argument as the refusal names it; null: all taken
    // A phrase the refusal's reason must contain; null when nothing is refused.
    const char *why;
};

void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class TestScriptOptions : public ::testing::TestWithParam<OptionCase>
{
protected:
    // Builds a folder holding only test.sh and scripts/ci-ctest-options.sh from the source tree,
    // plus a scripts/deps.sh written here that exits 97 at once.
    void SetUp() override
    {
        ASSERT_TRUE(m_copy.isValid());
        // Without the source tree's location nothing can be copied, so the fixture stops.
        const QString source = qEnvironmentVariable("MDFE_SOURCE_DIR");
        ASSERT_FALSE(source.isEmpty()) << "MDFE_SOURCE_DIR names the source tree";
        // scripts/ is made first, because QFile::copy does not create folders.
        ASSERT_TRUE(QDir(m_copy.path()).mkdir(QStringLiteral("scripts")));
        for (const char *file : {"test.sh", "scripts/ci-ctest-options.sh"}) {
            ASSERT_TRUE(QFile::copy(QDir(source).filePath(QLatin1String(file)),
                                    m_copy.filePath(QLatin1String(file))))
                << file;
        }
        QFile deps(m_copy.filePath(QStringLiteral("scripts/deps.sh")));
        ASSERT_TRUE(deps.open(QIODevice::WriteOnly));
        // A shell script that ends at once with 97, the sign that test.sh judged its arguments and
        // moved on.
        deps.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(kPastTheArguments).toUtf8());
        deps.close();
        // Read, write and execute for the owner only; both deps.sh and the copied test.sh must be
        // executable for the run to start them.
        const QFile::Permissions executable
            = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        ASSERT_TRUE(deps.setPermissions(executable));
        ASSERT_TRUE(QFile::setPermissions(m_copy.filePath(QStringLiteral("test.sh")), executable));
    }

    // Removed with the fixture, so each case starts from a new copy.
    QTemporaryDir m_copy;
};

TEST_P(TestScriptOptions, JudgedBeforeAnythingRuns)
{
    const OptionCase &c = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CI is removed first, so a case with ci false runs as outside CI even when the outer run is
    // under CI.
    environment.remove(QStringLiteral("CI"));
    if (c.ci)
        environment.insert(QStringLiteral("CI"), QStringLiteral("true"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(m_copy.filePath(QStringLiteral("test.sh")), c.arguments);
    // A refusal and the 97 exit both come before any build or test, so the limit only catches a
    // script that hangs.
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    if (c.refused) {
        // Exit 2 is the refusal code, and the argument is matched as the script quotes it, e.g.
        // the words --repeat and until-pass:3 are quoted as "--repeat until-pass:3".
        EXPECT_EQ(run.exitCode(), 2) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("./test.sh refuses \"%1\"").arg(c.refused)))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String(c.why))) << errors.toStdString();
    } else {
        // Arguments that are taken let the run reach deps.sh, whose 97 shows nothing stopped it
        // earlier, and no refusal text may appear.
        EXPECT_EQ(run.exitCode(), kPastTheArguments) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QLatin1String("refuses"))) << errors.toStdString();
    }
}

// Refused under CI: options that list instead of run, repeat modes and --rerun-failed, which let a
// failing test pass, time limits, --no-tests=ignore, options outside the allowed set, and attached
// or bare forms. RepeatUntilPass shows a taken pair before a refused one: -R data passes, then
// --repeat until-pass:3 is named. Taken: no arguments, options that choose, report or schedule
// tests with their values, and outside CI even -N and until-pass.
INSTANTIATE_TEST_SUITE_P(
    Ctest,
    TestScriptOptions,
    ::testing::Values(
        OptionCase{"ShowOnly", {"-N"}, true, "-N", "lists the tests and runs none"},
        OptionCase{
            "ShowOnlyAsJson", {"--show-only=json-v1"}, true, "--show-only=json-v1", "runs none"},
        OptionCase{"PrintLabels",
                   {"--print-labels"},
                   true,
                   "--print-labels",
                   "lists the labels and runs none"},
        OptionCase{"RepeatUntilPass",
                   {"-R", "data", "--repeat", "until-pass:3"},
                   true,
                   "--repeat until-pass:3",
                   "fails and then passes on a repeat"},
        OptionCase{"RepeatAfterTimeout",
                   {"--repeat", "after-timeout:2"},
                   true,
                   "--repeat after-timeout:2",
                   "ran out of time and then passes"},
        OptionCase{"RepeatWithoutMode", {"--repeat"}, true, "--repeat", "without its value"},
        OptionCase{"RepeatUntilNothing",
                   {"--repeat", "until-nothing:2"},
                   true,
                   "--repeat until-nothing:2",
                   "until-fail:<n> only"},
        OptionCase{
            "RerunFailed", {"--rerun-failed"}, true, "--rerun-failed", "only what failed before"},
        OptionCase{
            "LongerTimeout", {"-j", "4", "--timeout"}, true, "--timeout", "the time CI gives it"},
        OptionCase{"StopTime", {"--stop-time"}, true, "--stop-time", "the time CI gives it"},
        OptionCase{"NoTestsIgnored",
                   {"--no-tests=ignore"},
                   true,
                   "--no-tests=ignore",
                   "finds no test fails"},
        OptionCase{"Preset", {"--preset"}, true, "--preset", "not one of the options"},
        OptionCase{"Script", {"-S"}, true, "-S", "not one of the options"},
        OptionCase{"Dashboard", {"-D"}, true, "-D", "not one of the options"},
        OptionCase{"Help", {"--help"}, true, "--help", "not one of the options"},
        // ctest ignores these forms and runs every test.
        OptionCase{"AttachedRegex", {"-R=data"}, true, "-R=data", "not one of the options"},
        OptionCase{"AttachedLabel", {"-Lgui"}, true, "-Lgui", "not one of the options"},
        OptionCase{"BareWord", {"data_config"}, true, "data_config", "not one of the options"},
        // A value is taken as ctest takes it: "-N" here is the pattern, and
        // the next word is no option.
        OptionCase{
            "ValueLooksLikeAnOption", {"-R", "-N", "gui"}, true, "gui", "not one of the options"},
        OptionCase{"PatternWithoutValue", {"-L", "core", "-R"}, true, "-R", "without its value"},
        OptionCase{"Nothing", {}, true, nullptr, nullptr},
        OptionCase{"ChoosingTests",
                   {"-R", "data", "-E", "x11", "-L", "db", "-LE", "gui", "-I", "1,9", "-U"},
                   true,
                   nullptr,
                   nullptr},
        OptionCase{"Reporting",
                   {"-V",
                    "-VV",
                    "-Q",
                    "--debug",
                    "--progress",
                    "--output-on-failure",
                    "-O",
                    "log.txt",
                    "--output-junit",
                    "junit.xml",
                    "--max-width",
                    "120",
                    "--test-output-size-failed",
                    "4096",
                    "--test-output-truncation",
                    "head",
                    "--no-label-summary",
                    "--no-subproject-summary"},
                   true,
                   nullptr,
                   nullptr},
        OptionCase{"Scheduling",
                   {"-j",
                    "4",
                    "-j8",
                    "--parallel",
                    "2",
                    "--schedule-random",
                    "--stop-on-failure",
                    "--repeat",
                    "until-fail:3",
                    "--repeat-until-fail",
                    "2"},
                   true,
                   nullptr,
                   nullptr},
        OptionCase{"ShowOnlyOutsideCi", {"-N"}, false, nullptr, nullptr},
        OptionCase{
            "RepeatUntilPassOutsideCi", {"--repeat", "until-pass:3"}, false, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
