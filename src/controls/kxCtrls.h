#pragma once

// Painted controls of the program's windows:
//  - TkxLabel: a label with a drop shadow in one of eight directions, a text
//    offset, an optional sunken border, a colour for the disabled state and
//    mouse enter and leave events;
//  - TkxHyperLabel: a label that behaves like a link (hand cursor, colour and
//    underline while the mouse is over it);
//  - TkxGradient: a rectangle filled with a two-colour gradient in bands.
// The geometry and band rules are pure functions below, so they are tested
// without painting.

#include "src/controls/ColorUtil.h"
#include "src/controls/ControlAlign.h"
#include "src/controls/ControlTypes.h"

#include <QWidget>

#include <functional>
#include <vector>

enum TDirection { drUp, drDown, drLeft, drRight, drUpLeft, drUpRight, drDownLeft, drDownRight };
enum TGradientOrientation { goHorizontal, goVertical };

namespace ui {

// Where the shadow lies relative to the text.
QPoint ShadowOffset(TDirection direction, int depth);
// The auto-sized client size of a label whose text measures `measured`.
QSize LabelAutoSize(QSize measured,
                    int offsetX,
                    int offsetY,
                    int shadowDepth,
                    TDirection direction,
                    TBorderStyle border);

struct TGradientStrip
{
    int from; // first pixel row (vertical) or column (horizontal)
    int to;   // one past the last
    TColor color;
};
// The bands of a gradient panel `length` pixels long. Fewer than 2 steps
// give one strip of colour A.
std::vector<TGradientStrip> GradientPanelStrips(int length, int steps, TColor colorA, TColor colorB);

} // namespace ui

class TkxCustomLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    using Notify = std::function<void(QObject *sender)>;

    explicit TkxCustomLabel(QWidget *parent = nullptr);
    ~TkxCustomLabel() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    // Font and caption at once: the label is measured once, with both,
    // instead of once for each.
    void SetFontAndCaption(const QFont &font, const QString &caption);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    quint16 OffsetX() const { return m_offsetX; }
    void SetOffsetX(quint16 offset);
    quint16 OffsetY() const { return m_offsetY; }
    void SetOffsetY(quint16 offset);
    ui::TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(ui::TColor color);
    quint16 ShadowDepth() const { return m_shadowDepth; }
    void SetShadowDepth(quint16 depth);
    TDirection ShadowDirection() const { return m_shadowDirection; }
    void SetShadowDirection(TDirection direction);
    ui::TColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(ui::TColor color);

    // The label's own platform properties.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout layout);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    // Background (while not transparent); until set, the parent's.
    ui::TColor Color() const;
    void SetColor(ui::TColor color);
    // The text colour (the font's colour).
    ui::TColor FontColor() const;
    void SetFontColor(ui::TColor color);
    // Takes the focus when the caption's accelerator is pressed.
    QWidget *FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget *control);
    ui::TAlign Align() const { return ui::Align(this); }
    // The aligning code reads the label's size: it is measured first.
    void SetAlign(ui::TAlign align);

    // Resizes the label to its text (when AutoSize is on).
    void AdjustBounds();
    // For a label of a window built long before it shows: while the label
    // is not visible, caption and font changes leave its size as it is and
    // the label is measured once when it shows, so a font it shows only
    // later is not loaded before. The size read meanwhile is stale: only for
    // labels whose geometry nobody reads while they are hidden (sizeHint,
    // AdjustBounds and SetAlign still measure at once).
    void SetMeasureOnShow(bool on) { m_measureOnShow = on; }

    // True only while the shadow pass draws.
    bool DrawingShadow() const { return m_drawingShadow; }

    Notify OnMouseEnter;
    Notify OnMouseLeave;

    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();

protected:
    virtual void MouseEnter();
    virtual void MouseLeave();

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int textFlags(bool wordBreak) const;
    QString drawnText(bool measuring) const;
    QRect measure(const QRect &within) const;
    void drawText(QPainter &painter, const QRect &rect, bool shadow);
    QSize autoSizeFor() const;
    void boundsChanged();
    void updateShortcut();

    // The last text measured and its size: shadow, offset, border and
    // repeated size questions change nothing that laying out text depends on.
    struct Measured
    {
        QFont font;
        QString text;
        int flags = 0;
        int width = 0;
        QSize size;
        bool valid = false;
    };
    mutable Measured m_measured;

    QString m_caption;
    TBorderStyle m_borderStyle = bsNone;
    quint16 m_offsetX = 0;
    quint16 m_offsetY = 0;
    ui::TColor m_shadowColor = ui::clBtnShadow;
    quint16 m_shadowDepth = 0;
    TDirection m_shadowDirection = drDownRight;
    bool m_drawingShadow = false;
    ui::TColor m_disabledColor = 12632256;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_colorSet = false;
    ui::TColor m_color = 0;
    QWidget *m_focusControl = nullptr;
    int m_shortcutId = 0;
    bool m_measureOnShow = false;
    bool m_boundsPending = false;
};

class TkxLabel : public TkxCustomLabel
{
    Q_OBJECT

public:
    explicit TkxLabel(QWidget *parent = nullptr);
    TkxLabel(const QString &caption, QWidget *parent);
};

class TkxHyperLabel : public TkxLabel
{
    Q_OBJECT

public:
    explicit TkxHyperLabel(QWidget *parent = nullptr);
    TkxHyperLabel(const QString &caption, QWidget *parent);

    ui::TColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(ui::TColor color) { m_selectedColor = color; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

protected:
    void MouseEnter() override;
    void MouseLeave() override;
    void changeEvent(QEvent *event) override;

private:
    ui::TColor m_selectedColor = 16711680;
    int m_helpContext = 0;
    bool m_saved = false;
    QFont m_savedFont;
    ui::TColor m_savedColor = 0;
};

class TkxGradient : public QWidget
{
    Q_OBJECT

public:
    explicit TkxGradient(QWidget *parent = nullptr);

    ui::TColor ColorA() const { return m_colorA; }
    void SetColorA(ui::TColor color);
    ui::TColor ColorB() const { return m_colorB; }
    void SetColorB(ui::TColor color);
    int Steps() const { return m_steps; }
    void SetSteps(int steps);
    TGradientOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TGradientOrientation orientation);
    ui::TAlign Align() const { return ui::Align(this); }
    void SetAlign(ui::TAlign align) { ui::SetAlign(this, align); }

    QSize sizeHint() const override { return {150, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::TColor m_colorA = 16711680;
    ui::TColor m_colorB = 0;
    int m_steps = 64;
    TGradientOrientation m_orientation = goVertical;
};
