// ctest-labels: gui
// The splash: the theme's form, the picture of the day, the rights notice,
// the transparent colour cut out of the window, and the routines that paint
// at once.

#include "src/controls/kxCtrls.h"
#include "src/shell/Splash.h"
#include "src/shell/fmSplash.h"
#include "src/shell/fmSplashAutoPecas.h"
#include "src/shell/uImagem.h"
#include "src/shell/uJanelaRecortada.h"
#include "tests/support/gui/Screenshot.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace {

// Every test here shares one global splash, reached through SplashForm, and one date source set
// through SetHoje. TearDown resets both, so no test sees the form or the date left by another.
class SplashTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs even after a test has already called FreeSplash itself, as
        // OnlyThePicturesShapeShows does, so a second FreeSplash with no form must be harmless.
        FreeSplash();
        // An empty function undoes any date a test set, so later tests do not see it.
        TfrmSplashAutoPecas::SetHoje({});
    }
};

// Theme 1 gives the TfrmSplashAutoPecas subclass at 555x354, while themes 0 and 2 give the plain
// form one pixel smaller each way. The loop calls CreateSplash again without FreeSplash, so each
// call must replace the splash that is already there.
TEST_F(SplashTest, ThemeOneHasItsOwnSplash)
{
    CreateSplash(1);
    EXPECT_NE(qobject_cast<TfrmSplashAutoPecas *>(SplashForm()), nullptr);
    EXPECT_EQ(SplashForm()->size(), QSize(555, 354));
    for (int tema : {0, 2}) {
        CreateSplash(tema);
        EXPECT_EQ(qobject_cast<TfrmSplashAutoPecas *>(SplashForm()), nullptr);
        EXPECT_EQ(SplashForm()->size(), QSize(554, 353));
    }
}

TEST_F(SplashTest, ThemeOnePictureFollowsTheDayOfTheWeek)
{
    // 2024-03-10 is a Sunday.
    const struct
    {
        int dia;
        // Each case pairs a day of March 2024 with the picture expected. Sunday to Tuesday (10–12)
        // give 1, Wednesday and Thursday (13–14) give 2, and Friday and Saturday (15–16) give 3.
        int imagem;
    } casos[] = {{10, 1}, {11, 1}, {12, 1}, {13, 2}, {14, 2}, {15, 3}, {16, 3}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dia);
        const QDate data(2024, 3, caso.dia);
        // ImagemDoDia is checked first as a plain function. The form is then built with SetHoje
        // returning the same date, so the chosen rule and the picture on screen must agree.
        EXPECT_EQ(TfrmSplashAutoPecas::ImagemDoDia(data), caso.imagem);
        TfrmSplashAutoPecas::SetHoje([data] { return data; });
        CreateSplash(1);
        auto *splash = static_cast<TfrmSplashAutoPecas *>(SplashForm());
        // Compares against the images the form itself loaded, not against files read again by the
        // test.
        const QImage esperada = caso.imagem == 1   ? splash->img1
                                : caso.imagem == 2 ? splash->img2
                                                   : splash->img3;
        EXPECT_EQ(splash->Image1->Picture(), esperada);
    }
    // Without this the picture comparisons would prove nothing: if img1 and img2 were equal, the
    // days could not be told apart.
    EXPECT_NE(static_cast<TfrmSplashAutoPecas *>(SplashForm())->img1,
              static_cast<TfrmSplashAutoPecas *>(SplashForm())->img2);
}

TEST_F(SplashTest, RightsNoticeEndsWithTheCurrentYearAndVersionStartsEmpty)
{
    CreateSplash(0);
    // The caption is checked against the live year. AvisoDireitosAutorais(2031) shows how it is
    // built: a fixed start year, a dash, then the year passed in.
    EXPECT_TRUE(SplashForm()->lblCopyrigth->Caption().endsWith(
        QStringLiteral("-%1 Quelbrix Tecnologia Ltda.").arg(QDate::currentDate().year())));
    EXPECT_EQ(AvisoDireitosAutorais(2031),
              QStringLiteral("Copyright © 2003-2031 Quelbrix Tecnologia Ltda."));
    EXPECT_TRUE(SplashForm()->lblVersion->Caption().isEmpty());
    EXPECT_EQ(SplashForm()->lblMensagens->Caption(), QStringLiteral("Carregando"));
}

TEST_F(SplashTest, OnlyThePicturesShapeShows)
{
    CreateSplash(0);
    SetSplashApplicationName(QStringLiteral("MDF-e"));
    SetSplashVersion(QStringLiteral("3.0.0.1"));
    ShowSplash();
    SetSplashMessage(QStringLiteral("Conectando ao Banco de Dados... Aguarde."));
    TSplashForm *splash = SplashForm();
    ASSERT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->lblApp->text(), QStringLiteral("MDF-e"));
    EXPECT_EQ(splash->lblMensagens->Caption(),
              QStringLiteral("Conectando ao Banco de Dados... Aguarde."));

    // The form is 554x353, so its last pixel is (553,352). All four corners must fall outside the
    // shape, and the centre and (30,30) inside.
    const QRegion mascara = splash->mask();
    ASSERT_FALSE(mascara.isEmpty());
    for (QPoint canto : {QPoint(0, 0), QPoint(553, 0), QPoint(0, 352), QPoint(553, 352)})
        EXPECT_FALSE(mascara.contains(canto)) << canto.x() << "," << canto.y();
    EXPECT_TRUE(mascara.contains(QPoint(277, 176)));
    EXPECT_TRUE(mascara.contains(QPoint(30, 30)));
    // The picture has no pixel of the transparent colour inside its shape.
    const QImage imagem = ImagemSplashPadrao();
    // Ties the mask to the picture: its corner pixel is the key colour and its centre is not,
    // which matches the corner being cut out.
    EXPECT_EQ(imagem.pixel(0, 0), kCorTransparenteSplash);
    EXPECT_NE(imagem.pixel(277, 176), kCorTransparenteSplash);
    testsupport::gui::saveScreenshot(splash, QStringLiteral("fmSplash"));

    HideSplash();
    EXPECT_FALSE(splash->isVisible());
    FreeSplash();
    EXPECT_EQ(SplashForm(), nullptr);
    // Without a splash the routines do nothing.
    SetSplashMessage(QStringLiteral("nada"));
    // No assertion follows. These calls, made with no form, only have to return without crashing.
    ShowSplash();
}

// The mask read from an image's rows covers exactly what Qt's own
// bitmap of the image's non-key pixels covers.
TEST(JanelaRecortada, MaskCoversExactlyThePixelsOfOtherColours)
{
    const QColor chave = QColor::fromRgb(kCorTransparenteSplash);
    // Fills an RGB32 image with the key colour and then lets each case draw on it, so any pixel
    // the case does not draw stays key and falls outside the expected mask.
    auto desenhada = [&chave](QSize tamanho, const std::function<void(QPainter &)> &desenho) {
        QImage imagem(tamanho, QImage::Format_RGB32);
        imagem.fill(chave);
        QPainter p(&imagem);
        desenho(p);
        return imagem;
    };
    struct Caso
    {
        const char *nome;
        QImage imagem;
    } casos[] = {
        {"splash", ImagemSplashPadrao()},
        {"all key", desenhada({40, 30}, [](QPainter &) {})},
        {"no key", desenhada({40, 30}, [](QPainter &p) { p.fillRect(0, 0, 40, 30, Qt::red); })},
        {"ellipse with a hole", desenhada({61, 47}, [&chave](QPainter &p) {
             // Antialiasing blends the edge pixels, so the mask must include every non-key shade
             // and not only pure dark blue. The key-coloured rectangle leaves a hole inside the
             // shape.
             p.setRenderHint(QPainter::Antialiasing);
             p.setBrush(Qt::darkBlue);
             p.drawEllipse(2, 3, 55, 40);
             p.fillRect(20, 15, 9, 7, chave);
         })},
        {"single pixels at the edges", desenhada({9, 5}, [](QPainter &p) {
             // Points on the first and last column and row, each a run of one pixel, test the
             // edges of each row scan.
             p.setPen(Qt::black);
             p.drawPoint(0, 0);
             p.drawPoint(8, 0);
             p.drawPoint(4, 2);
             p.drawPoint(8, 4);
         })},
        {"argb image", desenhada({20, 20}, [](QPainter &p) { p.fillRect(5, 0, 3, 20, Qt::green); })
                           .convertToFormat(QImage::Format_ARGB32)},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The reference is always built from RGB32, while MascaraSemCor gets the image in its own
        // format, ARGB32 in the last case. With MaskInColor, key pixels are left out of the
        // bitmap, so this region covers the non-key pixels.
        const QRegion esperada(QPixmap::fromImage(caso.imagem.convertToFormat(QImage::Format_RGB32))
                                   .createMaskFromColor(chave, Qt::MaskInColor));
        const QRegion mascara = MascaraSemCor(caso.imagem, chave);
        // An empty XOR proves both regions cover the same pixels, however each one splits them
        // into rectangles.
        EXPECT_TRUE(mascara.xored(esperada).isEmpty());
        EXPECT_EQ(mascara.boundingRect(), esperada.boundingRect());
    }
}

// The splash renders only its picture for the mask where the texts lie on
// it; theme 1 writes them over the transparent colour. Either way the mask
// is the one of the whole form rendered.
TEST_F(SplashTest, MaskIsTheWholeFormsWhateverTheTheme)
{
    // 13 March 2024 is a Wednesday, so theme 1 shows picture 2.
    TfrmSplashAutoPecas::SetHoje([] { return QDate(2024, 3, 13); });
    for (int tema : {0, 1}) {
        SCOPED_TRACE(tema);
        CreateSplash(tema);
        SetSplashApplicationName(QStringLiteral("MDF-e"));
        SetSplashVersion(QStringLiteral("3.0.0.1"));
        ShowSplash();
        TSplashForm *splash = SplashForm();
        const QRegion mascara = splash->mask();
        ASSERT_FALSE(mascara.isEmpty());
        // The mask is cleared before MascaraDaJanela works it out again from the form with the key
        // colour, and the result must equal the mask ShowSplash set.
        splash->clearMask();
        EXPECT_EQ(mascara, MascaraDaJanela(splash, QColor::fromRgb(kCorTransparenteSplash)));
    }
}

TEST_F(SplashTest, ThemeOneScreenshot)
{
    TfrmSplashAutoPecas::SetHoje([] { return QDate(2024, 3, 13); });
    CreateSplash(1);
    SetSplashApplicationName(QStringLiteral("MDF-e"));
    ShowSplash();
    EXPECT_FALSE(SplashForm()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(SplashForm()->mask().contains(QPoint(277, 177)));
    // (100,177) lies on the same row as the included point (277,177) but outside the shape, so
    // theme 1's mask is not just the form's rectangle minus its corners.
    EXPECT_FALSE(SplashForm()->mask().contains(QPoint(100, 177)));
    testsupport::gui::saveScreenshot(SplashForm(), QStringLiteral("fmSplashAutoPecas"));
}

} // namespace
