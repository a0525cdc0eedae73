#include "src/shell/uJanelaRecortada.h"

#include <QImage>
#include <QPair>
#include <QRect>
#include <QRegion>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <optional>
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

QRegion MascaraDaJanela(QWidget *janela, const QColor &chave)
{
    QImage imagem(janela->size(), QImage::Format_RGB32);
    imagem.fill(chave);
    janela->render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
    return MascaraSemCor(imagem, chave);
}

namespace {

// The outline's mask, or nothing when a child not rendered reaches beyond
// it. The outline's widgets are rendered in their stacking order over the
// key colour, each as the window's render would paint it.
std::optional<QRegion> mascaraDoContorno(QWidget *janela, const QColor &chave,
                                         const QList<QWidget *> &contorno)
{
    QImage imagem(janela->size(), QImage::Format_RGB32);
    imagem.fill(chave);
    QList<QWidget *> dentro;
    for (QObject *filho : janela->children()) {
        auto *widget = qobject_cast<QWidget *>(filho);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        if (!contorno.contains(widget)) {
            dentro.append(widget);
            continue;
        }
        QWidget::RenderFlags modo = QWidget::DrawChildren;
        if (widget->autoFillBackground())
            modo |= QWidget::DrawWindowBackground;
        widget->render(&imagem, widget->pos(), QRegion(), modo);
    }
    QRegion mascara = MascaraSemCor(imagem, chave);
    for (QWidget *widget : std::as_const(dentro)) {
        // A child paints nothing outside its own mask.
        const QRegion area = widget->mask().isEmpty()
                                 ? QRegion(widget->geometry())
                                 : widget->mask().translated(widget->pos());
        if (!area.subtracted(mascara).isEmpty())
            return std::nullopt;
    }
    return mascara;
}

} // namespace

void RecortarJanela(QWidget *janela, const QColor &chave, const QList<QWidget *> &contorno)
{
    janela->clearMask();
    std::optional<QRegion> mascara;
    if (!contorno.isEmpty())
        mascara = mascaraDoContorno(janela, chave, contorno);
    janela->setMask(mascara ? *mascara : MascaraDaJanela(janela, chave));
}
