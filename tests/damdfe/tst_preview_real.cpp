// ctest-labels: platform x11
// The DAMDFE preview in a real window, as a clerk meets it on a laptop: the
// test display is a 1366x768 screen with a window manager, whose frame and
// title bar count. The whole window lies inside the screen's available area,
// its buttons can be clicked, and the print dialog it opens fits too.

#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "tests/damdfe/PreviewSample.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/RealInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using namespace platform::damdfe;
namespace real = testsupport::gui::real;

TEST(DamdfePreviewReal, OpensWholeOnALaptopScreenWithItsButtonsAtHand)
{
    ASSERT_TRUE(real::available()) << "xdotool and the xcb platform are needed";
    qunsetenv("MDFE_DAMDFE_AUTOCLOSE");
    const Manifest m = previewSample();
    const Renderer renderer(m);
    PreviewWindow window(renderer, m, 1, QString());
    ASSERT_TRUE(real::activate(&window));
    // The window manager's frame arrives after the window is mapped.
    real::waitFor([&] { return window.frameGeometry() != window.geometry(); });
    real::settle(300);

    const QRect area = window.screen()->availableGeometry();
    ASSERT_LE(area.height(), 768) << "a laptop-sized test screen";
    EXPECT_NE(window.frameGeometry(), window.geometry()) << "framed by the window manager";
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame " << ::testing::PrintToString(window.frameGeometry()) << " on "
        << ::testing::PrintToString(area);
    EXPECT_TRUE(area.contains(onDesktop(window.statusBar())));
    QToolButton *print = buttonOf(window, QStringLiteral("&Imprimir..."));
    QToolButton *close = buttonOf(window, QStringLiteral("&Fechar"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(close, nullptr);
    for (const QToolButton *button : {print, close}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(area.contains(onDesktop(button)))
            << ::testing::PrintToString(onDesktop(button));
    }

    // The whole screen as the clerk sees it, frame and title bar included.
    const QString shots = qEnvironmentVariable("MDFE_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        window.screen()->grabWindow(0).save(
            QDir(shots).filePath(QStringLiteral("damdfe-preview-tela-pequena.png")));
    }

    // "Imprimir" clicked opens the print dialog, whole on the screen as well.
    bool dialogShown = false;
    QRect dialogFrame;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            if (!dialog || !dialog->isVisible() || dialog->frameGeometry() == dialog->geometry())
                continue;
            dialogShown = true;
            dialogFrame = dialog->frameGeometry();
            dialog->reject();
        }
    });
    poll.start();
    real::click(print);
    real::waitFor([&] { return dialogShown; });
    poll.stop();
    EXPECT_TRUE(dialogShown) << "the print dialog opened";
    if (dialogShown) {
        EXPECT_TRUE(area.contains(dialogFrame)) << ::testing::PrintToString(dialogFrame);
    }

    // "Fechar" clicked closes it.
    real::click(close);
    EXPECT_TRUE(real::waitFor([&] { return !window.isVisible(); }));
}
