/*
 * A widget that holds one image and two placement flags. Each setter stores its value and
 * schedules a repaint, and paintEvent picks the placement from the flags on every paint.
 * DesenharCaminhao draws in its own fixed coordinates, moved and scaled onto the caller's painter.
 */
#include "src/shell/uImagem.h"

#include <QPainter>
#include <QPainterPath>

TImagem::TImagem(QWidget *parent)
    : QWidget(parent)
{}

void TImagem::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TImagem::SetProportional(bool on)
{
    m_proportional = on;
    update();
}

void TImagem::SetCenter(bool on)
{
    m_center = on;
    update();
}

void TImagem::paintEvent(QPaintEvent *)
{
    // A null image paints nothing, so the background shows.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (!m_proportional) {
        // Centring an image larger than the widget gives negative offsets, so the image is cropped
        // evenly. A 200-wide image in a 100-wide widget starts at x = -50.
        const QPoint origem = m_center ? QPoint((width() - m_picture.width()) / 2,
                                                (height() - m_picture.height()) / 2)
                                       : QPoint(0, 0);
        p.drawImage(origem, m_picture);
        return;
    }
    // Proportional mode ignores m_center and always centres, and small images are enlarged as
    // well. A 200x100 image in a 300x300 widget scales to 300x150 and is drawn from (0, 75).
    const QSize tamanho = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect destino(QPoint((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2),
                        tamanho);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(destino, m_picture);
}

void DesenharCaminhao(
    QPainter &p, const QPointF &origem, qreal escala, const QColor &cor, const QColor &janela)
{
    // save and restore leave the caller's pen, brush and transform as they were before the call.
    p.save();
    p.translate(origem);
    p.scale(escala, escala);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawRoundedRect(QRectF(0, 0, 120, 52), 4, 4); // trailer
    QPainterPath cabine;
    cabine.moveTo(126, 52);
    cabine.lineTo(126, 14);
    cabine.lineTo(156, 14);
    cabine.lineTo(172, 34);
    cabine.lineTo(172, 52);
    cabine.closeSubpath();
    p.drawPath(cabine);
    p.setBrush(janela);
    p.drawRect(QRectF(140, 20, 14, 12)); // window
    p.setBrush(cor);
    // Wheel centres at y 60 with radius 9 reach down to y 69, the bottom of the drawing's 70-unit
    // height.
    for (qreal x : {22.0, 50.0, 100.0, 154.0})
        p.drawEllipse(QPointF(x, 60), 9, 9); // wheels
    p.restore();
}
