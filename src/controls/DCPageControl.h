#pragma once

// The tabbed page control forms place: the page model of DCStdCtrls.h plus
// the tab strip along one edge (tab geometry and drawing, the frame around
// the pages), hot tracking of the tab under the mouse, two scroll buttons
// with auto-repeat when the tabs do not fit, and an optional close button.
//
// Public API used by the forms (besides TDCCustomPageControl's):
//   SetTabPosition(tbTop)      tabs on top (the default is tbBottom)
//   SetTabColor(clSilver)      colour of the strip and the inactive tabs
//   SetDrawStyle(fsFlat)       outer border
//   SetColor(...)              colour of the active tab and the frame
//   SetOptions(pcShowCloseButton | pcTracksOnRightSide)
//   SetTabWidth / SetTabHeight (0: from the captions and the font)
//   SetTabTracksStyle(dtFlat)  look of the strip buttons

#include "src/controls/DCStdCtrls.h"

class QTimer;
class TDCEditButton;
class TDCEditButtons;

enum TControlStyle { fcsNormal, fsFlat, fsNone, fsSingle };
enum TLiteTabPosition { tbTop, tbBottom, tbLeft, tbRight };
enum TDCDrawingStyle { dtNormal, dtFlat, dtXPStyle };
enum TPageControlOption : unsigned {
    pcShowCloseButton = 0x01,
    pcTracksOnRightSide = 0x02,
};
using TPageControlOptions = unsigned;

class TDCPageControl : public TDCCustomPageControl
{
    Q_OBJECT

public:
    explicit TDCPageControl(QWidget *parent = nullptr);
    ~TDCPageControl() override;

    TControlStyle DrawStyle() const { return m_drawStyle; }
    void SetDrawStyle(TControlStyle value);
    TLiteTabPosition TabPosition() const { return m_tabPosition; }
    virtual void SetTabPosition(TLiteTabPosition value);
    TColor TabColor() const { return m_tabColor; }
    void SetTabColor(TColor value);
    int TabWidth() const { return m_tabWidth; }
    // Negative values are ignored.
    void SetTabWidth(int value);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int value);
    TDCDrawingStyle TabTracksStyle() const { return m_tabTracksStyle; }
    void SetTabTracksStyle(TDCDrawingStyle value);
    TPageControlOptions Options() const { return m_options; }
    void SetOptions(TPageControlOptions value);

    // The strip's buttons: scroll left, scroll right, and the list holding
    // the close button (named "$Close$"; clicking it does nothing).
    TDCEditButton *LeftButton() const { return m_leftButton; }
    TDCEditButton *RightButton() const { return m_rightButton; }
    TDCEditButtons *Buttons() const { return m_buttons; }
    TDCEditButton *CloseButton() const;

    // Height of a caption line and the strip's thickness and width.
    int CaptionHeight() const { return m_captionHeight; }
    int StripThickness() const { return m_stripThickness; }
    int StripWidth() const { return m_stripWidth; }
    // The rectangle inside the outer border.
    QRect InnerRect() const;

    void ScrollTabsLeft();
    void ScrollTabsRight();
    void MakeActiveTabVisible();
    void UpdateScrollButtons();
    void UpdateRightButton();
    void ScrollBack();
    void RepaintTab(TDCCustomPage *page);
    void ClearHotTab();
    // The caption's size, with its image when the page has one.
    QSize MeasureCaption(TDCCustomPage *page) const;

protected:
    void DrawTab(QPainter &canvas, const QRect &rect, bool active, TDCCustomPage *page,
                 int position) override;
    void DrawBody(QPainter &canvas) override;
    void DrawTabs(QPainter &canvas) override;
    QRect GetPageRect() const override;
    QRect CalcTabRect(int position, TDCCustomPage *page, const QRect &previous) override;
    QRect GetTabsRect() const override;
    void ChangeActivePage(TDCCustomPage *page) override;
    void UpdateTabs() override;
    void ExcludeButtons(QPainter &canvas) override;
    void UpdateMetrics() override;
    void PageChanged(TDCCustomPage *page) override;
    void RemovePage(TDCCustomPage *page) override;
    QRect AdjustClientRect() const override;
    void Loaded() override;
    void PaintOverlay(QPainter &canvas) override;
    void MouseLeftSurface() override;

    virtual void DrawTabEdge(QPainter &canvas, const QRect &rect, bool first, bool active);
    virtual void UpdateButtonColors();
    virtual void PlaceButtons();
    virtual void UpdateButtonStyles();
    void DrawTabCaption(QPainter &canvas, const QRect &rect, bool active, TDCCustomPage *page);

    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PressScrollButtons(const QPoint &pt);
    void AutoRepeatTick();
    void PostFocusRepaint();
    bool TabColorIsLight() const;
    int TabCount() const;

    bool m_updating = false;
    TDCCustomPage *m_previousPage = nullptr;
    TControlStyle m_drawStyle = fcsNormal;
    int m_captionHeight = 0;
    bool m_mouseDown = false;
    TDCEditButton *m_rightButton = nullptr;
    TPageControlOptions m_options = 0;
    bool m_focusTracking = true;
    TDCEditButton *m_leftButton = nullptr;
    bool m_twoTabRepaint = false;
    TDCEditButtons *m_buttons = nullptr;
    TColor m_tabColor = clBtnShadow;
    int m_stripThickness = 0;
    TLiteTabPosition m_tabPosition = tbBottom;
    int m_tabWidth = 0;
    int m_tabHeight = 0;
    TDCDrawingStyle m_tabTracksStyle = dtNormal;
    int m_stripWidth = 0;
    bool m_autoRepeat = false;
    QTimer *m_repeatTimer = nullptr;
};
