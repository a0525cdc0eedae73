#pragma once

// Simple painted shapes of the forms: a filled shape (banners, separator
// lines), a bevel (etched frames and lines) and a panel with raised or
// lowered bevels. Each can dock to a side of its parent (SetAlign).

#include "src/controls/ColorUtil.h"
#include "src/controls/ControlAlign.h"

#include <QWidget>

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TShape : public QWidget
{
    Q_OBJECT

public:
    explicit TShape(QWidget *parent = nullptr);

    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType shape);
    ui::TColor BrushColor() const { return m_brushColor; }
    void SetBrushColor(ui::TColor color);
    // Without a pen the shape has no outline.
    bool PenVisible() const { return m_penVisible; }
    void SetPenVisible(bool visible);
    ui::TColor PenColor() const { return m_penColor; }
    void SetPenColor(ui::TColor color);
    void SetAlign(ui::TAlign align) { ui::SetAlign(this, align); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TShapeType m_shape = stRectangle;
    ui::TColor m_brushColor = 0xFFFFFF;
    bool m_penVisible = true;
    ui::TColor m_penColor = 0;
};

class TBevel : public QWidget
{
    Q_OBJECT

public:
    explicit TBevel(QWidget *parent = nullptr);

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle style);
    void SetAlign(ui::TAlign align) { ui::SetAlign(this, align); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

class TPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TPanel(QWidget *parent = nullptr);

    TPanelBevel BevelOuter() const { return m_outer; }
    void SetBevelOuter(TPanelBevel bevel);
    TPanelBevel BevelInner() const { return m_inner; }
    void SetBevelInner(TPanelBevel bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    // Until set, the parent's background.
    void SetColor(ui::TColor color);
    void SetAlign(ui::TAlign align) { ui::SetAlign(this, align); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPanelBevel m_outer = bvRaised;
    TPanelBevel m_inner = bvNone;
    int m_bevelWidth = 1;
    bool m_colorSet = false;
    ui::TColor m_color = 0;
};

// A 3-D frame of the given width around rect (top-left colour, bottom-right
// colour); rect shrinks to what is inside it.
void Frame3D(class QPainter &painter, QRect &rect, const QColor &topLeft,
             const QColor &bottomRight, int width);
