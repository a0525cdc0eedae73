// ctest-labels: gui
// The about box in both variants (the version, the rights notice of the year
// it is opened in, closing on any click, the see-through magenta), the
// variant chosen by the theme, the information box and the utilities module.

#include "src/registers/fmDlgSobreSistema.h"

#include "lib/core/kxFunc.h"
#include "lib/core/ui/ModalRunner.h"
#include "lib/core/ui/kxDialogs.h"
#include "platform/os/Executable.h"
#include "src/controls/kxButton.h"
#include "src/registers/dmUtilities.h"
#include "src/registers/fmDlgShowInfo.h"
#include "src/registers/fmDlgSobreSistemaAuto.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;

namespace {

TEST(AboutBox, ShowsTheVersionAndTheYearItIsOpenedIn)
{
    ModalDriverScope driver;
    // Two different years, so a rights line fixed to one year fails one of them; a fresh dialog
    // and clock are made for each.
    for (int ano : {2024, 2031}) {
        SCOPED_TRACE(ano);
        TfrmDlgSobreSistema sobre;
        sobre.SetClock([ano] { return QDate(ano, 1, 1); });
        EXPECT_EQ(sobre.lblVersao->text(),
                  "Versão " + GetFileVersionText(platform::os::executablePath()));
        // The script runs during the ShowModal below, while this iteration's ano and sobre still
        // exist, which the by-reference capture needs.
        driver->queue([&](QDialog &) {
            EXPECT_EQ(
                sobre.lblCopyright->text(),
                QStringLiteral("Copyright © %1 Quelbrix. Todos os direitos reservados.").arg(ano));
        });
        sobre.ShowModal();
    }
}

TEST(AboutBox, AnyClickOnItsPicturesLabelsOrCloseButtonClosesIt)
{
    ModalDriverScope driver;
    const QStringList alvos{"imgSobre",
                            "lblVersao",
                            "imgLogo",
                            "lblDireitos",
                            "lblCopyright",
                            "lblSuporte",
                            "btnFechar"};
    // A fresh dialog per target, since each click is expected to close the dialog it lands on.
    for (const QString &alvo : alvos) {
        SCOPED_TRACE(alvo.toStdString());
        TfrmDlgSobreSistema sobre;
        driver->queue([&](QDialog &d) {
            QWidget *clicado = d.findChild<QWidget *>(alvo);
            ASSERT_NE(clicado, nullptr);
            // The click lands at the widget's centre, and the dialog must already be hidden when
            // mouseClick returns, with no event loop run in between.
            QTest::mouseClick(clicado, Qt::LeftButton, {}, clicado->rect().center());
            EXPECT_FALSE(d.isVisible());
        });
        // Closing by a click, the close button included, is expected to end the modal call with
        // mrCancel.
        EXPECT_EQ(sobre.ShowModal(), ui::mrCancel);
    }
}

// One theme case: tema is the value passed to MostrarSobreSistema, objectName the dialog expected
// to open, tamanho its fixed size and corTexto the rights label's text colour.
struct VariantCase
{
    const char *name;
    int tema;
    const char *objectName;
    QSize tamanho;
    QColor corTexto;
};

class AboutVariant : public ::testing::TestWithParam<VariantCase>
{
};

TEST_P(AboutVariant, TheThemeChoosesTheBoxWithItsSizeColoursAndSeeThroughCorners)
{
    const VariantCase &c = GetParam();
    ModalDriverScope driver;
    driver->queue([&](QDialog &d) {
        auto &sobre = dynamic_cast<TfrmDlgSobreSistema &>(d);
        EXPECT_EQ(sobre.size(), c.tamanho);
        EXPECT_TRUE(sobre.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(sobre.lblDireitos->palette().color(QPalette::WindowText), c.corTexto);
        EXPECT_EQ(sobre.btnFechar->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
        // The magenta corner is outside the window's shape, the middle inside.
        EXPECT_FALSE(sobre.mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(sobre.mask().contains(QPoint(c.tamanho.width() / 2, c.tamanho.height() / 2)));
        const QImage imagem = sobre.grab().toImage();
        // Sixty pixels down at mid-width, the grabbed image must not be pure magenta, so the
        // picture is drawn over the key colour there.
        EXPECT_NE(imagem.pixelColor(c.tamanho.width() / 2, 60), QColor(255, 0, 255));
        testsupport::gui::saveScreenshot(&sobre, QString::fromLatin1(c.objectName));
    });
    // The driver records each dialog it handled in shown(), so exactly one must have opened,
    // carrying the expected object name.
    MostrarSobreSistema(c.tema);
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(driver->shown()[0].objectName, c.objectName);
}

// Themes 0 and 2 both expect the plain box and only 1 the other one, so a value other than 1 must
// not select the second variant.
INSTANTIATE_TEST_SUITE_P(
    Themes,
    AboutVariant,
    ::testing::Values(
        VariantCase{"plain", 0, "frmDlgSobreSistema", QSize(431, 326), QColor(12, 12, 12)},
        VariantCase{"other", 2, "frmDlgSobreSistema", QSize(431, 326), QColor(12, 12, 12)},
        VariantCase{
            "auto", 1, "frmDlgSobreSistemaAuto", QSize(434, 318), QColor(0x36, 0x3F, 0x46)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InfoBox, ShowsTheCaptionAndTheTextReadOnly)
{
    ModalDriverScope driver;
    QString texto;
    // Sixty long lines, more than the box shows, so the text has to scroll; it must still come
    // back unchanged from the text edit.
    for (int i = 0; i < 60; ++i)
        texto += QStringLiteral("Linha %1 de uma explicação longa o bastante para rolar de lado\n")
                     .arg(i);
    driver->queue([&](QDialog &d) {
        auto &info = dynamic_cast<TfrmDlgShowInfo &>(d);
        EXPECT_EQ(info.windowTitle(), "Ajuda das preferências");
        EXPECT_EQ(info.lblInformacoes->text(), "Informações:");
        EXPECT_EQ(info.memInformacoes->toPlainText(), texto);
        EXPECT_TRUE(info.memInformacoes->isReadOnly());
        EXPECT_EQ(info.size(), QSize(584, 369));
        testsupport::gui::saveScreenshot(&info, QStringLiteral("fmDlgShowInfo"));
        // Clicking OK inside the script ends the modal call, and the driver's record must show
        // mrOk.
        info.btnOk->Click();
    });
    ShowInfo(QStringLiteral("Ajuda das preferências"), texto);
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(driver->shown()[0].result, ui::mrOk);
}

TEST(Utilities, HoldsTheAboutDataAndABitmapPictureDialog)
{
    ModalDriverScope driver;
    QObject aplicacao;
    // Parented to aplicacao, which deletes it at the end of the test; its constructor is expected
    // to set the object name Utilities.
    auto *utilities = new TUtilities(&aplicacao);
    EXPECT_EQ(aplicacao.findChild<TUtilities *>("Utilities"), utilities);
    EXPECT_EQ(utilities->kxAboutDialog->Caption(), "Sobre o Pradelo");
    EXPECT_EQ(utilities->kxAboutDialog->ColorA(), 10930928u);
    EXPECT_EQ(utilities->kxAboutDialog->Comments(), "");
    EXPECT_EQ(utilities->kxAboutDialog->Version(),
              GetFileVersionText(platform::os::executablePath()));

    // The picture dialog is rejected, so Execute must return false, and the driver must have seen
    // only that one dialog.
    driver->queue([](QDialog &d) {
        auto &dialogo = dynamic_cast<QFileDialog &>(d);
        EXPECT_EQ(dialogo.objectName(), "OpenPictureDialog1");
        EXPECT_EQ(dialogo.defaultSuffix(), "bmp");
        EXPECT_EQ(dialogo.nameFilters(), QStringList({"Bitmaps (*.bmp)"}));
        d.reject();
    });
    EXPECT_FALSE(utilities->OpenPictureDialog1->Execute());
    EXPECT_EQ(driver->shown().size(), 1);
}

} // namespace
