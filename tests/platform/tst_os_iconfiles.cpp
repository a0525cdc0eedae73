// ctest-labels: gui
// The program's icon drawn from its files looks as QIcon's own of the same
// files, at every size and in every look, and reads a file only when a size
// it serves is first drawn (the start-up draws none but the banner's).

#include "platform/os/ui/IconFiles.h"

#include "platform/os/ProgramIcon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Paints the icon through QPainter into a transparent square of the given side, so the comparison
// also covers how paint() picks, scales and places an image, not just pixmap().
QImage pintado(const QIcon &icone, int lado)
{
    QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    icone.paint(&pintor, imagem.rect());
    return imagem;
}

TEST(IconFiles, DrawsAsQIconOfTheSameFiles)
{
    const QStringList arquivos = platform::os::programIconFiles();
    QIcon doQt;
    for (const QString &arquivo : arquivos)
        doQt.addFile(arquivo);
    const QIcon icone = platform::os::iconFromFiles(arquivos);
    EXPECT_FALSE(icone.isNull());
    // Equal size lists mean the icon reports exactly the sizes its files provide, with none added
    // or lost.
    EXPECT_EQ(icone.availableSizes(), doQt.availableSizes());
    // Sides that can fall between or beyond the files' own sizes check which file is chosen and
    // how it is scaled, not only exact matches, in each of the four modes.
    for (const int lado : {8, 16, 20, 24, 32, 40, 48, 64, 100, 128, 256}) {
        SCOPED_TRACE(lado);
        const QSize tamanho(lado, lado);
        for (const QIcon::Mode modo :
             {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(int(modo));
            EXPECT_EQ(icone.actualSize(tamanho, modo), doQt.actualSize(tamanho, modo));
            EXPECT_EQ(icone.pixmap(tamanho, modo).toImage(), doQt.pixmap(tamanho, modo).toImage());
        }
        EXPECT_EQ(pintado(icone, lado), pintado(doQt, lado));
    }
    // An empty file list gives a null icon, as a QIcon with no files does.
    EXPECT_TRUE(platform::os::iconFromFiles({}).isNull());
}

TEST(IconFiles, ReadsAFileWhenASizeItServesIsFirstDrawn)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QStringList copias;
    for (const QString &arquivo : platform::os::programIconFiles()) {
        // Each copy keeps its file name, because the second lambda below overwrites the copy named
        // programa-32.png.
        copias << pasta.filePath(arquivo.section(QLatin1Char('/'), -1));
        ASSERT_TRUE(QFile::copy(arquivo, copias.constLast()));
    }
    const auto pintar = [&](Qt::GlobalColor cor) {
        QImage imagem(32, 32, QImage::Format_ARGB32);
        imagem.fill(cor);
        const QString arquivo32 = pasta.filePath(QStringLiteral("programa-32.png"));
        ASSERT_TRUE(QFile::remove(arquivo32));
        ASSERT_TRUE(imagem.save(arquivo32));
    };
    // The icon is built before the 32-pixel file is repainted red, so a red pixel at the first
    // draw shows the file was read then and not when the icon was built.
    const QIcon icone = platform::os::iconFromFiles(copias);
    pintar(Qt::red);
    EXPECT_EQ(icone.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    pintar(Qt::blue);
    // After the file turns blue the pixmap is still red, so the file for that size is read once
    // and its image kept.
    EXPECT_EQ(icone.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red)) << "decoded once";
}

} // namespace
