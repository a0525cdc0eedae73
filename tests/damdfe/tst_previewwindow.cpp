// ctest-labels: platform gui
// The preview a clerk prints from: every page is there, the pages can be
// walked through, and printing is offered; and it opens whole inside the
// screen on a laptop's screen as on a large one. The run's screens are a
// 1366x768 laptop screen (the primary one), a 1920x1200 desktop and a
// 1024x600 netbook, side by side, with window frames.

#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "platform/damdfe/ScreenFit.h"
#include "tests/damdfe/PreviewSample.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace platform::damdfe;

QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    // The offscreen platform takes its screens from a file; the first by
    // name is the primary one.
    static QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"windowFrameMargins": true, "screens": [
            {"name": "1-laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "2-desktop", "x": 1366, "y": 0, "width": 1920, "height": 1200,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "3-netbook", "x": 3286, "y": 0, "width": 1024, "height": 600,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM",
            QByteArrayLiteral("offscreen:configfile=") + QFile::encodeName(config));
    return new QApplication(argc, argv);
}

namespace {

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

TEST(DamdfePreview, ShowsEveryPageAndOffersPrinting)
{
    const Manifest m = previewSample();
    const Renderer renderer(m);
    PreviewWindow window(renderer, m, 2, QString());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GE(window.pageCount(), 3);
    EXPECT_EQ(window.currentPage(), 1);

    auto *print = window.findChild<QAction *>(QStringLiteral("actImprimir"));
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());
    EXPECT_EQ(print->text(), QStringLiteral("&Imprimir..."));

    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.currentPage(), 2);
    auto labels = window.findChildren<QLabel *>();
    bool pageShown = false;
    for (const QLabel *l : labels)
        pageShown |= l->text() == QStringLiteral("Folha 2 de %1").arg(window.pageCount());
    EXPECT_TRUE(pageShown);

    const QString shots = qEnvironmentVariable("MDFE_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        window.grab().save(QDir(shots).filePath(QStringLiteral("damdfe-preview-folha2.png")));
    }
}

// On a laptop's screen a preview of a whole page's height would reach below
// the screen's edge, its lower part and status bar out of sight.
TEST(DamdfePreview, OpensWholeInsideALaptopScreen)
{
    QScreen *laptop = screenNamed(QStringLiteral("1-laptop"));
    ASSERT_NE(laptop, nullptr);
    ASSERT_EQ(QGuiApplication::primaryScreen(), laptop);
    const Manifest m = previewSample();
    const Renderer renderer(m);
    PreviewWindow window(renderer, m, 1, QString());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    const QRect area = laptop->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1366, 768));
    EXPECT_NE(window.frameGeometry(), window.geometry()) << "the window has a frame";
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame " << ::testing::PrintToString(window.frameGeometry()) << " on "
        << ::testing::PrintToString(area);
    for (const QString &text : {QStringLiteral("&Imprimir..."), QStringLiteral("&Fechar")}) {
        SCOPED_TRACE(text.toStdString());
        const QToolButton *button = buttonOf(window, text);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(area.contains(onDesktop(button)))
            << ::testing::PrintToString(onDesktop(button));
    }
    EXPECT_TRUE(area.contains(onDesktop(window.statusBar())));
    // Still as tall as the screen allows: a whole page is worth the room.
    EXPECT_GE(window.frameGeometry().height(), area.height() * 9 / 10);
}

// The window of a given preferred size on each screen: kept where it fits,
// made smaller where it does not, always whole inside the available area.
TEST(DamdfeScreenFit, TheFrameStaysInsideEachScreen)
{
    const struct
    {
        const char *screen;
        bool keepsPreferred;
    } cases[] = {{"1-laptop", false}, {"2-desktop", true}, {"3-netbook", false}};
    const QSize preferred(900, 1000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        QScreen *screen = screenNamed(QLatin1String(c.screen));
        ASSERT_NE(screen, nullptr);
        QMainWindow window;
        window.setScreen(screen);
        fitOnScreen(window, preferred);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.screen(), screen);
        EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry()))
            << ::testing::PrintToString(window.frameGeometry()) << " on "
            << ::testing::PrintToString(screen->availableGeometry());
        EXPECT_EQ(window.size() == preferred, c.keepsPreferred)
            << ::testing::PrintToString(window.size());
    }
}
