// Shared main of every test executable: a Qt application object exists for
// the whole run, so code that needs an event loop or widgets can be tested.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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

int main(int argc, char **argv)
{
    // The user's data folder (kept signed documents and replies among them)
    // is the run's own: nothing left by another run, or another program on
    // this machine, can be taken for this run's, nor the other way round.
    QTemporaryDir dadosDoUsuario;
    if (dadosDoUsuario.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(dadosDoUsuario.path()));
#ifdef MDFE_TEST_X11
    // Real-window tests: the display ./test.sh started, or the caller's own.
    if (!qgetenv("MDFE_X11_DISPLAY").isEmpty())
        qputenv("DISPLAY", qgetenv("MDFE_X11_DISPLAY"));
    if (qgetenv("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "No X display (MDFE_X11_DISPLAY or DISPLAY): real-window tests skipped\n");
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
    return RUN_ALL_TESTS();
}
