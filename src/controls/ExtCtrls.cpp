/*
 * Paints three widgets by hand in paintEvent: a filled shape, an etched bevel and a panel with
 * bevels. Each setter stores its value and calls update(), so a change shows at the next paint,
 * not at once. Frame3D is the shared helper: it draws rings of one-pixel lines, top and left in
 * one colour, bottom and right in the other, and shrinks the caller's rectangle by one pixel per
 * side for each ring. TPanel relies on that shrinking to nest its inner bevel inside the outer
 * one.
 */
#include "src/controls/ExtCtrls.h"

#include <QPainter>

#include <algorithm>

// A width of 0 or less draws nothing and leaves rect as it was. Example: a 10x10 rect at 0,0 with
// width 2 gets rings at 0..9 and 1..8 and ends as 6x6 at 2,2. The bottom-right colour is drawn
// last, so it owns the top-right and bottom-left corner pixels.
void Frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight,
             int width)
{
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        painter.setPen(bottomRight);
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        rect.adjust(1, 1, -1, -1);
    }
}

// --- TShape ------------------------------------------------------------------------------------

TShape::TShape(QWidget *parent)
    : QWidget(parent)
{
    // The starting size before any layout or SetAlign changes it.
    resize(65, 65);
}

void TShape::SetShape(TShapeType shape)
{
    m_shape = shape;
    update();
}

void TShape::SetBrushColor(ui::TColor color)
{
    m_brushColor = color;
    update();
}

void TShape::SetPenVisible(bool visible)
{
    m_penVisible = visible;
    update();
}

void TShape::SetPenColor(ui::TColor color)
{
    m_penColor = color;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    // The square kinds use the largest centred square. Example: a 100x60 widget gives side 60 at x
    // 20..79, y 0..59.
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        const int side = std::min(r.width(), r.height());
        r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side,
                  side);
    }
    painter.setBrush(ui::toQColor(m_brushColor));
    if (m_penVisible) {
        painter.setPen(QPen(ui::toQColor(m_penColor), 1));
        // Keeps the one-pixel outline inside the widget's area.
        r.adjust(0, 0, -1, -1);
    } else {
        painter.setPen(Qt::NoPen);
    }
    switch (m_shape) {
    case stRectangle:
    case stSquare:
        painter.drawRect(r);
        break;
    case stRoundRect:
    case stRoundSquare: {
        // Corner radius is an eighth of the shorter side, e.g. 64x40 gives 5.
        const double radius = std::min(r.width(), r.height()) / 8.0;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse:
    case stCircle:
        // Only the round shapes are antialiased; rectangles keep crisp one-pixel edges.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(r);
        break;
    }
}

// --- TBevel ------------------------------------------------------------------------------------

TBevel::TBevel(QWidget *parent)
    : QWidget(parent)
{
    resize(50, 50);
    // The bevel is decoration only; clicks go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TBevelShape shape)
{
    m_shape = shape;
    update();
}

void TBevel::SetStyle(TBevelStyle style)
{
    m_style = style;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = ui::toQColor(ui::clBtnShadow);
    const QColor light = ui::toQColor(ui::clBtnHighlight);
    // Lowered draws shadow then light; raised swaps them.
    const QColor first = m_style == bsLowered ? shadow : light;
    const QColor second = m_style == bsLowered ? light : shadow;
    const QRect r = rect();
    // Etched lines: the first colour, then the second one pixel inside.
    const auto hline = [&](int y) {
        painter.setPen(first);
        painter.drawLine(r.left(), y, r.right(), y);
        painter.setPen(second);
        painter.drawLine(r.left(), y + 1, r.right(), y + 1);
    };
    const auto vline = [&](int x) {
        painter.setPen(first);
        painter.drawLine(x, r.top(), x, r.bottom());
        painter.setPen(second);
        painter.drawLine(x + 1, r.top(), x + 1, r.bottom());
    };
    switch (m_shape) {
    case bsBox: {
        QRect f = r;
        Frame3D(painter, f, first, second, 1);
        break;
    }
    case bsFrame: {
        // Two rings one pixel apart make the etched frame. Example: on 50x50 the outer ring spans
        // 0..48 in the first colour and the inner ring 1..49 in the second.
        QRect outer = r.adjusted(0, 0, -1, -1);
        QRect inner = r.adjusted(1, 1, 0, 0);
        Frame3D(painter, outer, first, first, 1);
        Frame3D(painter, inner, second, second, 1);
        break;
    }
    case bsTopLine:
        hline(r.top());
        break;
    case bsBottomLine:
        // One pixel up, so the second-colour line still falls on the last row; the right line does
        // the same on the last column.
        hline(r.bottom() - 1);
        break;
    case bsLeftLine:
        vline(r.left());
        break;
    case bsRightLine:
        vline(r.right() - 1);
        break;
    case bsSpacer:
        break;
    }
}

// --- TPanel ------------------------------------------------------------------------------------

TPanel::TPanel(QWidget *parent)
    : QWidget(parent)
{
    resize(185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel bevel)
{
    m_outer = bevel;
    update();
}

void TPanel::SetBevelInner(TPanelBevel bevel)
{
    m_inner = bevel;
    update();
}

void TPanel::SetBevelWidth(int width)
{
    // Widths below 1 become 1.
    m_bevelWidth = std::max(width, 1);
    update();
}

void TPanel::SetColor(ui::TColor color)
{
    m_colorSet = true;
    m_color = color;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colorSet ? ui::toQColor(m_color) : palette().color(QPalette::Window));
    const QColor shadow = ui::toQColor(ui::clBtnShadow);
    const QColor light = ui::toQColor(ui::clBtnHighlight);
    QRect r = rect();
    // The lambda shrinks the shared r, so the inner bevel lands inside the outer one. bvSpace
    // leaves a blank band of the bevel width, and bvNone leaves r untouched. Example: width 2 on
    // 185x41 with both bevels drawn leaves r at 177x33 after the two calls.
    const auto bevel = [&](TPanelBevel kind) {
        if (kind == bvLowered)
            Frame3D(painter, r, shadow, light, m_bevelWidth);
        else if (kind == bvRaised)
            Frame3D(painter, r, light, shadow, m_bevelWidth);
        else if (kind == bvSpace)
            r.adjust(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    };
    // Outer first, so it takes the widget's edge.
    bevel(m_outer);
    bevel(m_inner);
}
