// Shared main of every test executable: a Qt application object exists for
// the whole run, so code that needs an event loop or widgets can be tested.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#ifdef MDFE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
// A widget test that needs the program's own application object (a
// QApplication subclass) defines this function to make it.
QApplication *mdfeMakeTestApplication(int &argc, char **argv) __attribute__((weak));
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Every skipped test of the run, one line each ("<program>\t<Suite.Test>\t
// <reason>"), appended to the file named by MDFE_SKIP_LOG: ./test.sh lists
// them after the run and, under CI, fails on any the allowed list does not
// name. A program whose every test skipped also tells CTest so (exit code
// 77, its SKIP_RETURN_CODE), instead of showing as passed. A skip that
// cannot be logged fails the program: the gate would never see it. It also
// notes whether any test started at all.
class SkipLog : public ::testing::EmptyTestEventListener
{
public:
    explicit SkipLog(QString program)
        : m_program(std::move(program))
    {}

    // False, with a message on standard error, when the skip could not be
    // logged where the run looks for it.
    static bool write(const QString &program, const QString &test, const QString &reason)
    {
        const QByteArray path = qgetenv("MDFE_SKIP_LOG");
        if (path.isEmpty()) {
            // A test program run by hand has no log; under CI every skip
            // must reach one.
            if (qgetenv("CI") != "true")
                return true;
            std::fprintf(stderr,
                         "%s skipped, and CI=true names no skip log (MDFE_SKIP_LOG)\n",
                         qPrintable(test));
            return false;
        }
        QString why = reason.simplified();
        if (why.isEmpty())
            why = QStringLiteral("(no reason given)");
        const QByteArray line
            = (program + QLatin1Char('\t') + test + QLatin1Char('\t') + why + QLatin1Char('\n'))
                  .toUtf8();
        QFile log(QString::fromLocal8Bit(path));
        // One write per line: programs that CTest runs side by side append
        // to the same file.
        if (log.open(QIODevice::WriteOnly | QIODevice::Append) && log.write(line) == line.size()
            && log.flush())
            return true;
        std::fprintf(stderr,
                     "%s skipped, and the skip cannot be written to %s: %s\n",
                     qPrintable(test),
                     path.constData(),
                     qPrintable(log.errorString()));
        return false;
    }

    bool lostASkip() const { return m_lost; }
    bool ranATest() const { return m_ran; }

private:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_ran = true;
        m_reason.clear();
    }
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (result.skipped())
            m_reason += QString::fromUtf8(result.message()) + QLatin1Char(' ');
    }
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (info.result()->Skipped()
            && !write(m_program,
                      QString::fromUtf8(info.test_suite_name()) + QLatin1Char('.')
                          + QString::fromUtf8(info.name()),
                      m_reason))
            m_lost = true;
    }

    QString m_program;
    QString m_reason;
    bool m_lost = false;
    bool m_ran = false;
};

} // namespace

int main(int argc, char **argv)
{
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // The user's folders are the run's own, in one temporary folder removed
    // at exit: data (kept signed documents and replies), configuration (the
    // program's layouts and settings, Qt's file-dialog history), cache,
    // state and runtime (without one Qt makes runtime-<user> in the
    // temporary folder and leaves it there). Nothing left by another run,
    // or by the user's own program on this machine, can be taken for this
    // run's, nor the other way round.
    // Set before the application object exists, so Qt reads these; the
    // programs the tests start (the program itself, helpers, servers)
    // inherit them.
    QTemporaryDir pastasDoUsuario(QDir::tempPath() + QLatin1Char('/') + program
                                  + QStringLiteral("-XXXXXX"));
    if (!pastasDoUsuario.isValid()) {
        std::fprintf(stderr,
                     "Cannot make the test's own user folders in %s: %s\n",
                     qPrintable(QDir::tempPath()),
                     qPrintable(pastasDoUsuario.errorString()));
        return 1;
    }
    for (const auto &[variable, pasta] : {std::pair{"XDG_DATA_HOME", "data"},
                                          std::pair{"XDG_CONFIG_HOME", "config"},
                                          std::pair{"XDG_CACHE_HOME", "cache"},
                                          std::pair{"XDG_STATE_HOME", "state"},
                                          std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString caminho = pastasDoUsuario.filePath(QLatin1String(pasta));
        // Made up front, owner only, as the user's own folders are.
        if (!QDir().mkdir(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            std::fprintf(stderr, "Cannot make %s\n", qPrintable(caminho));
            return 1;
        }
        qputenv(variable, QFile::encodeName(caminho));
    }
#ifdef MDFE_TEST_X11
    // Real-window tests: the display ./test.sh started, or the caller's own.
    if (!qgetenv("MDFE_X11_DISPLAY").isEmpty())
        qputenv("DISPLAY", qgetenv("MDFE_X11_DISPLAY"));
    if (qgetenv("DISPLAY").isEmpty()) {
        // CI=true: ./test.sh starts the display, so its absence is a fault.
        if (qgetenv("CI") == "true") {
            std::fprintf(stderr,
                         "No X display (MDFE_X11_DISPLAY or DISPLAY), and CI=true "
                         "provides one: real-window tests failed\n");
            return 1;
        }
        std::fprintf(stderr, "No X display (MDFE_X11_DISPLAY or DISPLAY): real-window tests skipped\n");
        if (!SkipLog::write(program,
                            QStringLiteral("*"),
                            QStringLiteral("No X display (MDFE_X11_DISPLAY or DISPLAY)")))
            return 1;
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#else
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
#endif
#ifdef MDFE_TEST_GUI
    std::unique_ptr<TestApplication> app(mdfeMakeTestApplication
                                             ? mdfeMakeTestApplication(argc, argv)
                                             : new TestApplication(argc, argv));
#else
    auto app = std::make_unique<TestApplication>(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    auto *skipLog = new SkipLog(program); // owned by GoogleTest
    ::testing::UnitTest::GetInstance()->listeners().Append(skipLog);
    const int result = RUN_ALL_TESTS();
    if (skipLog->lostASkip())
        return 1;
    // A filter, shard or repeat count that leaves nothing to run would
    // otherwise pass as a program whose every test passed.
    if (result == 0 && !skipLog->ranATest() && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(stderr, "%s: no test ran\n", qPrintable(program));
        return 1;
    }
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.test_to_run_count() > 0
        && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return result;
}
