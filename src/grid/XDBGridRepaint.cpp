// Which areas a change makes stale, the flat frame and scroll-bar corner,
// and the small resolutions (themes, hot buttons, default colours) the
// painting relies on.

#include "src/grid/XDBGrids.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridPaint.h"
#include "src/grid/XGridStyle.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>

void TXCustomDBGrid::InvalidateGridCell(int col, int row)
{
    // Nothing is invalidated when the cell's rectangle is empty.
    QRect r = CellRect(col, row);
    if (r.isEmpty())
        return;
    // The rectangle grows by the grid line width to the right and down, so the cell's own lines
    // are repainted with it.
    r.adjust(0, 0, GridLineWidth(), GridLineWidth());
    // A total cell is a data column, not the indicator, in the last m_totalRowCount rows; with
    // RowCount 12 and 2 total rows, that is rows 10 and 11.
    const bool totalCell = col >= m_indicatorOffset && row >= RowCount() - m_totalRowCount;
    // When ordinary column lines are drawn, total rows lack their own column lines and no themed
    // fixed style is active, the area widens by one pixel on the leading side. That side is the
    // right under right-to-left and the left otherwise, so the pixel next to the cell is repainted
    // too.
    if (totalCell && m_options.Contains(dgColLines) && !m_optionsEx.Contains(dgTotalColLines)
        && !IsFixedThemed()) {
        if (m_biDiMode == bdRightToLeft)
            r.adjust(0, 0, 1, 0);
        else
            r.adjust(-1, 0, 0, 0);
    }
    InvalidateRect(r);
}

void TXCustomDBGrid::InvalidateGridColumn(int col)
{
    InvalidateCol(col);
}

void TXCustomDBGrid::InvalidateDataRows()
{
    const int first = m_titleOffset;
    // The last row counts the blank row when there is one; with RowCount 12, 2 total rows and a
    // blank row, last is 12 - 2 - 1 + 1 = 10.
    const int last = RowCount() - m_totalRowCount - 1 + (HasBlankRow() ? 1 : 0);
    const int top = RowTop(first);
    // Nothing is repainted when the first data row's top is negative or there are no data rows.
    if (top < 0 || last < first)
        return;
    // The bottom takes in the grid line under the last row.
    const int bottom = RowTop(last) + RowHeights(last) + GridLineWidth();
    InvalidateRect(QRect(0, top, ClientWidth(), bottom - top));
}

void TXCustomDBGrid::InvalidateRowCells(int row)
{
    const int top = RowTop(row);
    if (top < 0)
        return;
    int left = 0;
    // Without the indicator column the strip starts at the left edge of the first showing column,
    // clamped at 0; with it, the strip starts at 0.
    if (!m_options.Contains(dgIndicator) && !m_showingColumns.empty())
        left = std::max(0, ColLeft(DataToRawColumn(m_showingColumns.front()->Index())));
    InvalidateRect(QRect(left, top, ClientWidth() - left, RowHeights(row) + GridLineWidth()));
}

bool TXCustomDBGrid::InvalidateTiledImages(TImageDraw direction)
{
    for (TXColumn *c : m_showingColumns) {
        if (!c->Images() && !c->ShowBlob())
            continue;
        // The first column with images or a blob, drawn tiled over the grid or in the given
        // direction, repaints the whole grid and ends the search with true.
        if (c->ImageDraw() == idTileGrid || c->ImageDraw() == direction) {
            InvalidateGrid();
            return true;
        }
    }
    return false;
}

void TXCustomDBGrid::InvalidateColumnTitle(TXColumn *column)
{
    if (!m_options.Contains(dgTitles))
        return;
    // A null column stands for the indicator corner; its height is the top of the first data row
    // when that is positive, otherwise row 0's height.
    if (!column) {
        if (m_options.Contains(dgIndicator))
            InvalidateRect(QRect(0, 0, ColWidths(0) + GridLineWidth(),
                                 RowTop(m_titleOffset) > 0 ? RowTop(m_titleOffset) : RowHeights(0)));
        return;
    }
    QRect r = TitleRect(column);
    if (!r.isEmpty())
        InvalidateRect(r.adjusted(0, 0, GridLineWidth(), GridLineWidth()));
}

void TXCustomDBGrid::InvalidateTitleRows()
{
    if (!m_options.Contains(dgTitles))
        return;
    // The area reaches the bottom of the last title row, row m_titleOffset - 1, plus one grid
    // line.
    const int bottom = RowTop(m_titleOffset - 1) + RowHeights(m_titleOffset - 1) + GridLineWidth();
    InvalidateRect(QRect(0, 0, ClientWidth(), bottom));
}

void TXCustomDBGrid::InvalidateTotalRows()
{
    if (m_totalRowCount == 0)
        return;
    int first = RowCount() - m_totalRowCount;
    // Without double buffering and with row lines, the row above the totals is included as well.
    if (!m_doubleBuffered && m_options.Contains(dgRowLines))
        --first;
    const int top = RowTop(first);
    if (top < 0)
        return;
    // The area runs to the client's bottom edge and one column line past its width.
    InvalidateRect(QRect(0, top, ClientWidth() + ColLineWidth(), ClientHeight() - top));
}

void TXCustomDBGrid::RecreateGridWindow()
{
    // Flat scroll bars are chosen only with no themes, no WinXP mode and no right-to-left
    // alignment. The flag is recomputed before the scroll properties and the frame are refreshed.
    m_flatScrollBars = !ThemesActive() && !m_scrollProp->WinXPMode()
                       && !UseRightToLeftAlignment();
    m_scrollProp->ScrollPropChanged();
    ApplyFrame();
    update();
    UpdateHorzScrollBar();
}

bool TXCustomDBGrid::IsGridThemed() const
{
    return ThemesActive();
}

bool TXCustomDBGrid::IsFixedThemed() const
{
    return IsGridThemed() && m_fixedTheme != ftNone;
}

THotButtons TXCustomDBGrid::EffectiveHotButtons() const
{
    // An explicit setting wins; hbAuto resolves by fixed style, for example fsNice gives hbRaised,
    // and any style not listed gives hbTile.
    if (m_hotButtons != hbAuto)
        return m_hotButtons;
    switch (m_fixedStyle) {
    case fsDefault:
    case fsSoft:
        return hbBump;
    case fsNice:
    case fsFlat:
        return hbRaised;
    case fsGreat:
    case fsGray:
        return hbLowered;
    default:
        return hbTile;
    }
}

TColor TXCustomDBGrid::DefaultLightColor() const
{
    // When the button highlight and the window colour are the same RGB value, a highlight edge
    // would not stand out, so the 3D light colour is used instead.
    return ColorToRGB(clBtnHighlight) == ColorToRGB(clWindow) ? cl3DLight : clBtnHighlight;
}

int TXCustomDBGrid::WheelScrollRowCount() const
{
    // A positive setting is a fixed row count, zero takes the system's wheel lines, and a negative
    // one scrolls by the data link's buffer count, at least 1, or by 1 with no active link.
    if (m_wheelScrollRows > 0)
        return m_wheelScrollRows;
    if (m_wheelScrollRows == 0)
        return QApplication::wheelScrollLines();
    return LinkActive() ? std::max(1, m_dataLink->bufferCount()) : 1;
}

void TXCustomDBGrid::PaintFlatFrame(QPainter &painter)
{
    // The flat frame is drawn only for a single, non-3D border with both column and row lines.
    if (m_borderStyle != bsSingle || m_ctl3D || !m_options.Contains(dgColLines)
        || !m_options.Contains(dgRowLines))
        return;
    const QRect r = rect();
    // Themed fixed cells and the fine and mild styles draw the frame with the flag true; soft,
    // great and gray draw it with false; any other style draws none.
    if (IsFixedThemed() || m_fixedStyle == fsFine || m_fixedStyle == fsMild)
        XGridDrawWindowFrame(painter, r, true, palette());
    else if (m_fixedStyle == fsSoft || m_fixedStyle == fsGreat || m_fixedStyle == fsGray)
        XGridDrawWindowFrame(painter, r, false, palette());
}

void TXCustomDBGrid::PaintScrollBarCorner(QPainter &painter)
{
    // The corner needs filling only under right-to-left alignment with both scroll bars visible.
    if (!UseRightToLeftAlignment() || !verticalScrollBar()->isVisible()
        || !horizontalScrollBar()->isVisible())
        return;
    const int w = verticalScrollBar()->width();
    const int h = horizontalScrollBar()->height();
    // Each of the 3D look and a single border moves the corner one pixel inward; with both, shift
    // is 2 and the fill starts at x 2, y height - h - 2.
    const int shift = (m_ctl3D ? 1 : 0) + (m_borderStyle == bsSingle ? 1 : 0);
    painter.fillRect(QRect(shift, height() - h - shift, w, h), ColorToQColor(clBtnFace, palette()));
}
