/*
 * Declares the grid's spacing settings and scroll-bar settings as non-copyable objects, each bound
 * to one grid through a raw pointer. Setters store a field and then call back into that grid;
 * getters return the field. Assign copies another object's settings, and the Stored predicates
 * tell which values are written with the form.
 */
#pragma once

// The grid's spacing presets (TXGridStyle) and its scroll-bar settings
// (TXScrollProp). Both tell their grid to relayout or re-apply when changed.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

class QWidget;
class TXCustomDBGrid;

class TXGridStyle
{
public:
    explicit TXGridStyle(TXCustomDBGrid *grid);
    virtual ~TXGridStyle() = default;
    // Copying is deleted; Assign copies the settings while this object keeps its own grid.
    TXGridStyle(const TXGridStyle &) = delete;
    TXGridStyle &operator=(const TXGridStyle &) = delete;

    int DataRowSpace() const { return m_dataRowSpace; }
    void SetDataRowSpace(int v);
    int HeaderRowSpace() const { return m_headerRowSpace; }
    void SetHeaderRowSpace(int v);
    int TitleColMargin() const { return m_titleColMargin; }
    void SetTitleColMargin(int v);
    int TitleRowSpace() const { return m_titleRowSpace; }
    void SetTitleRowSpace(int v);
    int TotalColMargin() const { return m_totalColMargin; }
    void SetTotalColMargin(int v);
    int TotalRowSpace() const { return m_totalRowSpace; }
    void SetTotalRowSpace(int v);
    TVisualStyle VisualStyle() const { return m_visualStyle; }
    void SetVisualStyle(TVisualStyle style);
    // The numbers are stored with the form only for a custom style.
    bool NumbersStored() const { return m_visualStyle == vsCustom; }

    virtual void Assign(const TXGridStyle &source);

private:
    void setNumber(int &member, int v, bool rowSpace);
    void applyPreset(int data, int header, int titleMargin, int title, int totalMargin, int total);

    // May be null; the setters then only store values.
    TXCustomDBGrid *m_grid;
    // These defaults equal the vsXPStyle preset, which matches the default m_visualStyle.
    int m_dataRowSpace = 4;
    int m_headerRowSpace = 8;
    int m_titleColMargin = 1;
    int m_titleRowSpace = 8;
    int m_totalColMargin = 0;
    int m_totalRowSpace = 8;
    TVisualStyle m_visualStyle = vsXPStyle;
};

class TXScrollProp
{
public:
    explicit TXScrollProp(TXCustomDBGrid *grid);
    virtual ~TXScrollProp() = default;
    TXScrollProp(const TXScrollProp &) = delete;
    TXScrollProp &operator=(const TXScrollProp &) = delete;

    TScrollStyle AutoHidden() const { return m_autoHidden; }
    void SetAutoHidden(TScrollStyle v);
    bool AutoStretch() const { return m_autoStretch; }
    void SetAutoStretch(bool v);
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);
    bool ParentStyle() const { return m_parentStyle; }
    void SetParentStyle(bool v);
    TScrollBarStyle Style() const { return m_style; }
    void SetStyle(TScrollBarStyle v);
    bool StyleStored() const { return !m_parentStyle; }
    TScrollStyle ThumbBar() const { return m_thumbBar; }
    void SetThumbBar(TScrollStyle v);
    bool WinXPMode() const { return m_winXPMode; }
    void SetWinXPMode(bool v);

    // Takes the style that goes with the grid's FixedStyle.
    void StyleFromFixedStyle();
    // Gives a control's scroll bars the colour and style (flat bars only).
    void ApplyScrollProp(QWidget *control);
    virtual void ScrollPropChanged();

    virtual void Assign(const TXScrollProp &source);

private:
    void setStyleInternal(TScrollBarStyle v);

    // May be null; the setters then only store values, and ApplyScrollProp, StyleFromFixedStyle
    // and ScrollPropChanged do nothing.
    TXCustomDBGrid *m_grid;
    TScrollStyle m_autoHidden = ssHorizontal;
    bool m_autoStretch = true;
    // clBtnHighlight together with m_parentColor set is the state that SetParentColor(true)
    // restores.
    TColor m_color = clBtnHighlight;
    bool m_parentColor = true;
    bool m_parentStyle = true;
    // ssRegular is what StyleFromFixedStyle gives for fsDefault and fsSoft.
    TScrollBarStyle m_style = ssRegular;
    TScrollStyle m_thumbBar = ssBoth;
    bool m_winXPMode = false;
};
