/*
 * Implements the grid's two settings objects. In TXGridStyle, setting a single spacing number by
 * hand marks the style vsCustom, while choosing a preset writes all six numbers at once; either
 * way the grid is asked to lay itself out again. TXScrollProp pushes its colour and style onto the
 * flat scroll bars of the grid and of its editor through ScrollPropChanged. Its parent flags fall
 * back to a fixed colour and to a style derived from the grid's FixedStyle. Both hold a grid
 * pointer that may be null, in which case only the fields change.
 */
#include "src/grid/XGridStyle.h"

#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XDBGrids.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QScrollBar>

// --- TXGridStyle -------------------------------------------------------------------------

TXGridStyle::TXGridStyle(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

// Writing the current value does nothing, so it does not turn a preset into vsCustom. Any real
// change does. Row spaces also invalidate the grid's editor, while column margins only trigger a
// new layout.
void TXGridStyle::setNumber(int &member, int v, bool rowSpace)
{
    if (member == v)
        return;
    member = v;
    m_visualStyle = vsCustom;
    if (m_grid) {
        m_grid->RequestLayout();
        if (rowSpace)
            m_grid->InvalidateEditor();
    }
}

void TXGridStyle::SetDataRowSpace(int v)
{
    setNumber(m_dataRowSpace, v, true);
}

void TXGridStyle::SetHeaderRowSpace(int v)
{
    setNumber(m_headerRowSpace, v, true);
}

void TXGridStyle::SetTitleColMargin(int v)
{
    setNumber(m_titleColMargin, v, false);
}

void TXGridStyle::SetTitleRowSpace(int v)
{
    setNumber(m_titleRowSpace, v, true);
}

void TXGridStyle::SetTotalColMargin(int v)
{
    setNumber(m_totalColMargin, v, false);
}

void TXGridStyle::SetTotalRowSpace(int v)
{
    setNumber(m_totalRowSpace, v, true);
}

// Sets all six numbers without comparing them and without touching m_visualStyle, so
// SetVisualStyle keeps the style it was given.
void TXGridStyle::applyPreset(int data, int header, int titleMargin, int title, int totalMargin,
                              int total)
{
    m_dataRowSpace = data;
    m_headerRowSpace = header;
    m_titleColMargin = titleMargin;
    m_titleRowSpace = title;
    m_totalColMargin = totalMargin;
    m_totalRowSpace = total;
    if (m_grid) {
        m_grid->RequestLayout();
        m_grid->InvalidateEditor();
    }
}

void TXGridStyle::SetVisualStyle(TVisualStyle style)
{
    // vsDefault is applied again even when it is already set, because the preset it resolves to
    // depends on IsFixedThemed at the time of the call.
    if (style == m_visualStyle && style != vsDefault)
        return;
    m_visualStyle = style;
    TVisualStyle preset = style;
    if (style == vsDefault)
        preset = m_grid && m_grid->IsFixedThemed() ? vsXPStyle : vsStandard;
    // Numbers in the order data, header, title margin, title, total margin, total: vsStandard is
    // 3, 4, 0, 4, 0, 4 and vsXPStyle is 4, 8, 1, 8, 0, 8. vsCustom and any other style leave the
    // numbers as they are.
    if (preset == vsStandard)
        applyPreset(3, 4, 0, 4, 0, 4);
    else if (preset == vsXPStyle)
        applyPreset(4, 8, 1, 8, 0, 8);
}

void TXGridStyle::Assign(const TXGridStyle &s)
{
    // Copies the fields directly, bypassing the setters, so the copy does not turn the style
    // custom; a single layout request follows.
    m_dataRowSpace = s.m_dataRowSpace;
    m_headerRowSpace = s.m_headerRowSpace;
    m_titleColMargin = s.m_titleColMargin;
    m_titleRowSpace = s.m_titleRowSpace;
    m_totalColMargin = s.m_totalColMargin;
    m_totalRowSpace = s.m_totalRowSpace;
    m_visualStyle = s.m_visualStyle;
    if (m_grid)
        m_grid->RequestLayout();
}

// --- TXScrollProp --------------------------------------------------------------------------

TXScrollProp::TXScrollProp(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

void TXScrollProp::SetAutoHidden(TScrollStyle v)
{
    if (v == m_autoHidden)
        return;
    m_autoHidden = v;
    if (m_grid) {
        // Both scroll settings refresh the vertical bar first and then the grid's row count.
        m_grid->UpdateVerticalScrollBar();
        m_grid->UpdateRowCount();
    }
}

void TXScrollProp::SetThumbBar(TScrollStyle v)
{
    if (v == m_thumbBar)
        return;
    m_thumbBar = v;
    if (m_grid) {
        m_grid->UpdateVerticalScrollBar();
        m_grid->UpdateRowCount();
    }
}

void TXScrollProp::SetAutoStretch(bool v)
{
    if (v == m_autoStretch)
        return;
    m_autoStretch = v;
    // Only when stretch mode is on and a horizontal bar is present is the mode switched off and on
    // again, so the stretch runs once more with the new setting.
    if (m_grid && m_grid->StretchMode() && ScrollHasHorizontal(m_grid->ScrollBars())) {
        m_grid->SetStretchMode(false);
        m_grid->SetStretchMode(true);
    }
}

void TXScrollProp::SetColor(TColor v)
{
    // Any explicit colour ends the parent link, even when the value does not change.
    m_parentColor = false;
    if (v == m_color)
        return;
    m_color = v;
    ScrollPropChanged();
}

void TXScrollProp::SetParentColor(bool v)
{
    if (v == m_parentColor)
        return;
    m_parentColor = v;
    // Turning the parent link on resets the colour to clBtnHighlight; turning it off keeps the
    // current colour.
    if (v && m_color != clBtnHighlight) {
        m_color = clBtnHighlight;
        ScrollPropChanged();
    }
}

void TXScrollProp::setStyleInternal(TScrollBarStyle v)
{
    if (v == m_style)
        return;
    m_style = v;
    ScrollPropChanged();
}

void TXScrollProp::SetStyle(TScrollBarStyle v)
{
    // Any explicit style ends the parent link, even when the value does not change.
    m_parentStyle = false;
    setStyleInternal(v);
}

void TXScrollProp::SetParentStyle(bool v)
{
    if (v == m_parentStyle)
        return;
    m_parentStyle = v;
    // Turning the parent link on takes the style from FixedStyle at once; turning it off keeps the
    // current style.
    if (v)
        StyleFromFixedStyle();
}

void TXScrollProp::StyleFromFixedStyle()
{
    if (!m_grid)
        return;
    // fsDefault and fsSoft give ssRegular; fsNice, fsGreat and fsFine give ssFlat; fsFlat, fsGray
    // and fsMild give ssHotTrack. setStyleInternal leaves m_parentStyle set. Without a grid
    // nothing changes.
    switch (m_grid->FixedStyle()) {
    case fsDefault:
    case fsSoft:
        setStyleInternal(ssRegular);
        break;
    case fsNice:
    case fsGreat:
    case fsFine:
        setStyleInternal(ssFlat);
        break;
    case fsFlat:
    case fsGray:
    case fsMild:
        setStyleInternal(ssHotTrack);
        break;
    }
}

void TXScrollProp::SetWinXPMode(bool v)
{
    if (v == m_winXPMode)
        return;
    m_winXPMode = v;
    // The grid window is recreated only outside loading and with left-to-right layout; in the
    // other cases only the flag changes.
    if (m_grid && !m_grid->IsLoading() && !m_grid->UseRightToLeftAlignment())
        m_grid->RecreateGridWindow();
}

void TXScrollProp::ApplyScrollProp(QWidget *control)
{
    // Does nothing unless the control is a scroll area and the grid uses flat scroll bars.
    auto *area = qobject_cast<QAbstractScrollArea *>(control);
    if (!area || !m_grid || !m_grid->UsesFlatScrollBars())
        return;
    // The flat bars' background is the bar's palette; the three styles are
    // the plain, the raised-thumb and the hot-tracking look of the style.
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, ColorToQColor(m_color, pal));
        pal.setColor(QPalette::Base, ColorToQColor(m_color, pal));
        bar->setPalette(pal);
        // Hover events are turned on only for hot tracking; the style number is published as the
        // "flatStyle" dynamic property of each bar.
        bar->setAttribute(Qt::WA_Hover, m_style == ssHotTrack);
        bar->setProperty("flatStyle", int(m_style));
    }
}

void TXScrollProp::ScrollPropChanged()
{
    if (!m_grid)
        return;
    // The grid's bars are done first, then the editor's, when an editor exists.
    ApplyScrollProp(m_grid);
    // The editor's lists wear the same bars.
    if (TXDBGridInplaceEdit *editor = m_grid->GridEditor())
        editor->ApplyScrollProps();
}

void TXScrollProp::Assign(const TXScrollProp &s)
{
    m_autoHidden = s.m_autoHidden;
    m_autoStretch = s.m_autoStretch;
    m_color = s.m_color;
    m_parentColor = s.m_parentColor;
    m_parentStyle = s.m_parentStyle;
    m_style = s.m_style;
    m_thumbBar = s.m_thumbBar;
    m_winXPMode = s.m_winXPMode;
    // All eight fields are copied without the setters' side effects, and one ScrollPropChanged
    // then applies them.
    ScrollPropChanged();
}
