// ctest-labels: platform gui
// The preview a clerk prints from: every page is there, the pages can be
// walked through, and printing is offered.

#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace platform::damdfe;

TEST(DamdfePreview, ShowsEveryPageAndOffersPrinting)
{
    Manifest m;
    m.key = mdfedoc::sampleKey(58, 1);
    m.environment = QStringLiteral("1");
    m.model = QStringLiteral("58");
    m.series = QStringLiteral("1");
    m.number = QStringLiteral("1");
    m.modal = QStringLiteral("1");
    m.issued = QStringLiteral("2024-03-05T14:07:09-03:00");
    m.emission = QStringLiteral("1");
    m.ufStart = QStringLiteral("SP");
    m.ufEnd = QStringLiteral("RJ");
    m.issuer.name = QStringLiteral("Emitente");
    m.issuer.cnpj = QStringLiteral("12345678000195");
    m.cargoValue = QStringLiteral("10.00");
    m.weight = QStringLiteral("1.0000");
    m.hasProtocol = true;
    m.protocol.number = QStringLiteral("935240000000001");
    Unloading u;
    u.municipality = Municipality{QStringLiteral("3304557"), QStringLiteral("Rio de Janeiro")};
    for (int i = 0; i < 400; ++i)
        u.documents << LinkedDocument{QStringLiteral("NF-e"), mdfedoc::sampleKey(55, 100 + i)};
    m.unloading << u;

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
