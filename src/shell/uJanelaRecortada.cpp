#include "src/shell/uJanelaRecortada.h"

#include <QImage>
#include <QPair>
#include <QRect>
#include <QRegion>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <utility>

QRegion MascaraSemCor(const QImage &imagem, const QColor &chave)
{
    const QImage rgb = imagem.format() == QImage::Format_RGB32
                           ? imagem
                           : imagem.convertToFormat(QImage::Format_RGB32);
    const QRgb cor = chave.rgb();
    const int largura = rgb.width();
    // The region is built as Qt keeps one: bands of rows with the same
    // spans, each span one rectangle, in Y-X order. Rows whose spans match
    // the band above extend it.
    QVector<QRect> retangulos;
    QVector<QPair<int, int>> faixa;
    QVector<QPair<int, int>> linha;
    int inicioFaixa = 0;
    auto fecharFaixa = [&](int fim) {
        for (const auto &[x0, x1] : std::as_const(faixa))
            retangulos.append(QRect(QPoint(x0, inicioFaixa), QPoint(x1, fim - 1)));
    };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *inicioLinha = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        const QRgb *fimLinha = inicioLinha + largura;
        linha.clear();
        for (const QRgb *p = inicioLinha; p != fimLinha;) {
            p = std::find_if(p, fimLinha, [cor](QRgb pixel) { return pixel != cor; });
            if (p == fimLinha)
                break;
            const QRgb *fim = std::find(p, fimLinha, cor);
            linha.append({int(p - inicioLinha), int(fim - inicioLinha) - 1});
            p = fim;
        }
        if (y == 0 || linha != faixa) {
            fecharFaixa(y);
            faixa.swap(linha);
            inicioFaixa = y;
        }
    }
    fecharFaixa(rgb.height());
    QRegion regiao;
    if (!retangulos.isEmpty())
        regiao.setRects(retangulos.constData(), int(retangulos.size()));
    return regiao;
}

void RecortarJanela(QWidget *janela, const QColor &chave)
{
    janela->clearMask();
    QImage imagem(janela->size(), QImage::Format_RGB32);
    imagem.fill(chave);
    janela->render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
    janela->setMask(MascaraSemCor(imagem, chave));
}
