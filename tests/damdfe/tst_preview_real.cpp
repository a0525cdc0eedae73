// ctest-labels: platform x11
// The DAMDFE preview in a real window, as a clerk meets it on a laptop: the
// test display is a 1366x768 screen with a window manager, whose frame and
// title bar count. The whole window lies inside the screen's available area,
// its buttons can be clicked, and the print dialog it opens fits too. The
// printing program's preview carries the program's own icon.

#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "platform/os/ProgramIcon.h"
#include "src/fiscal/uMDFeXml.h"
#include "tests/damdfe/PreviewSample.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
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

TEST(DamdfePreviewReal, TheProgramsPreviewCarriesItsIcon)
{
    ASSERT_TRUE(real::available()) << "xdotool and the xcb platform are needed";
    // An authorised manifest as the application hands it to the program.
    const mdfedoc::FixedFiscalClock clock;
    const auto mdfe = mdfedoc::fullRoadManifest();
    QString xml = MDFeXml::GerarXml(*mdfe);
    xml = xml.mid(xml.indexOf(QStringLiteral("<MDFe")));
    const QString prot
        = QStringLiteral("<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic>"
                         "<chMDFe>%1</chMDFe><dhRecbto>2024-03-05T14:08:00-03:00</dhRecbto>"
                         "<nProt>935240000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
                         "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>")
              .arg(mdfe->infMDFe.ID);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QFile arquivo(pasta.filePath(QStringLiteral("mdfe.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write((QStringLiteral("<mdfeProc versao=\"3.00\" "
                                  "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">")
                   + xml + prot + QStringLiteral("</mdfeProc>"))
                      .toUtf8());
    arquivo.close();

    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("MDFE_DAMDFE_AUTOCLOSE"));
    ambiente.remove(QStringLiteral("MDFE_SCREENSHOTS"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(MDFE_DAMDFE_EXE),
                   {QStringLiteral("a=") + arquivo.fileName(), QStringLiteral("v=1")});
    ASSERT_TRUE(programa.waitForStarted(10000)) << programa.errorString().toStdString();
    // Its preview, once the window manager has it.
    QProcess procura;
    procura.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"),
                   QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"),
                   QString::number(programa.processId())});
    if (!procura.waitForFinished(30000)) {
        procura.kill();
        procura.waitForFinished(5000);
    }
    const WId janela = QString::fromLatin1(procura.readAllStandardOutput())
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                           .value(0)
                           .toULongLong();
    const QImage icone = real::windowManagerIcon(janela);
    programa.kill();
    programa.waitForFinished(10000);

    ASSERT_NE(janela, WId(0)) << "the preview was shown";
    ASSERT_FALSE(icone.isNull()) << "the preview carries an icon";
    EXPECT_TRUE(icone
                == QImage(platform::os::programIconFiles().constFirst())
                       .convertToFormat(QImage::Format_ARGB32))
        << "the preview carries the program's icon, not another";
}
