#pragma once

// A picture control of the splash and the logon: draws its image at the
// top-left corner or centred, or stretched to the control keeping its
// proportions and centred. Scaling keeps hard edges (no blending), so that a picture's
// transparent colour stays exact at its outline.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

class QPainter;

class TImagem : public QWidget
{
    Q_OBJECT

public:
    explicit TImagem(QWidget *parent = nullptr);

    QImage Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool on);
    bool Center() const { return m_center; }
    void SetCenter(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_proportional = false;
    bool m_center = false;
};

// A stylised lorry, 172 x 70 at scale 1, with its top-left corner at origin;
// its window is cut out in the given colour.
void DesenharCaminhao(
    QPainter &p, const QPointF &origem, qreal escala, const QColor &cor, const QColor &janela);
