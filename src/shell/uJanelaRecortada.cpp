#include "src/shell/uJanelaRecortada.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QWidget>

QBitmap MascaraSemCor(const QImage &imagem, const QColor &chave)
{
    // For a pixmap, MaskInColor makes the pixels of the colour transparent.
    return QPixmap::fromImage(imagem.convertToFormat(QImage::Format_RGB32))
        .createMaskFromColor(chave, Qt::MaskInColor);
}

void RecortarJanela(QWidget *janela, const QColor &chave)
{
    janela->clearMask();
    QImage imagem(janela->size(), QImage::Format_RGB32);
    imagem.fill(chave);
    janela->render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
    janela->setMask(MascaraSemCor(imagem, chave));
}
