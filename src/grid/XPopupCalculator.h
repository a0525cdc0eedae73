#pragma once

// The popup calculator of numeric cells: a 205 x 155 panel with a display
// and 28 buttons over the calculator of XCalculator.h. The cell editor
// creates it on first use, passes the cell's text when it drops it down
// (SetValueText) and takes ValueText back when it closes with acceptance;
// the OK key asks to close through CloseUp. It is a top-most tool window
// of its own, paints the grid's gradient behind its buttons and takes the
// grid's list border. Every character typed goes to ProcessKey; Delete
// clears the entry and F9 changes the sign.

#include "src/grid/XCalculator.h"
#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XDBGridTypes.h"
#include "src/grid/XFSGraph.h"

#include <QFrame>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class TXCustomDBGrid;

// The calculator's display: a filled shape with its text right-aligned
// inside (from the left edge when it is wider).
class TXDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit TXDisplay(QWidget *parent = nullptr);
    const QString &Text() const { return m_text; }
    void SetText(const QString &text);
    // Shows the text as an error until it changes.
    void SetError(bool error);
    bool Error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_error = false;
};

class TXCalcButton : public QToolButton
{
    Q_OBJECT

public:
    TXCalcButton(const QString &caption, int keyCode, TColor color, QWidget *parent);
    int KeyCode() const { return m_keyCode; }
    TColor CaptionColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_keyCode;
    TColor m_color;
};

class TXPopupCalculator : public QFrame, public IXPopupValue
{
    Q_OBJECT

public:
    // owner: the cell editor (the calculator lives as long as it does).
    TXPopupCalculator(TXCustomDBGrid *grid, QWidget *owner);
    ~TXPopupCalculator() override;

    TXCustomDBGrid *Grid() const { return m_grid; }
    QString ValueText() override;
    void SetValueText(const QString &text) override;
    // The grid's gradient switches, list border and the editor's colour.
    void UpdateLook(TXDBGridInplaceEdit &editor) override;
    virtual void ProcessKey(int code);
    TXCalculator &Calculator() { return m_calculator; }
    TXDisplay *Display() const { return m_display; }
    const std::vector<TXCalcButton *> &Buttons() const { return m_buttons; }
    TXCalcButton *Button(const QString &caption) const;

    // The grid's look: its gradient (copied) and its list border.
    void ApplyLook(const TXFGradient &gradient, TListBorder border);
    TXFGradient &Gradient() { return *m_gradient; }
    // The panel's colour, where the gradient goes.
    TColor Color() const { return m_color; }

    // Closes the popup through the editor (accept: take ValueText).
    std::function<void(bool accept)> CloseUp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void calcButtonClick(int code);
    void showDisplay();

    QPointer<TXCustomDBGrid> m_grid;
    TXCalculator m_calculator;
    std::unique_ptr<TXFGradient> m_gradient;
    TListBorder m_border = lbDefault;
    TColor m_color = clBtnFace;
    TXDisplay *m_display;
    std::vector<TXCalcButton *> m_buttons;
};
