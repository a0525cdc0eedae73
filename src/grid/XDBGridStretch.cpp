// Column sizing and dragging under the rules of column groups and header
// lines, the distribution of the client width over the columns in stretch
// mode, and the line count that follows a data row resized by the user.

#include "src/grid/XDBGrids.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"

#include <QScrollBar>

#include <algorithm>

namespace {

// The column's ancestor at a nesting level (the column itself at its own).
TXColumn *ancestorAt(TXColumn *column, int level)
{
    // Walks up while the column sits deeper than level; a null column, or one already at or above
    // that level, is returned as it is.
    while (column && column->Depth() > level)
        column = column->ParentColumn();
    return column;
}

} // namespace

// --- stretch mode --------------------------------------------------------------------------------

void TXCustomDBGrid::StretchColumns()
{
    // The flag stops re-entry from the width changes below, and Reset clears it on every exit,
    // exceptions included.
    if (!m_stretchActive || m_stretching)
        return;
    m_stretching = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_stretching};

    // Only showing columns get widths; hidden ones keep theirs.
    std::vector<TXColumn *> leaves;
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Showing())
            leaves.push_back(m_columns->Items(i));

    m_columns->BeginUpdate();
    try {
        // The width to share is the client width less the indicator and its line. One pixel is
        // added back when there is no vertical bar, no themed fixed cells and no single 3D border.
        // The arithmetic is qint64, so the sums cannot overflow.
        qint64 w = ClientWidth();
        if (m_options.Contains(dgIndicator))
            w -= m_indicatorWidth + ColLineWidth();
        const bool vertBar = verticalScrollBar()->isVisible();
        if (!(vertBar || IsFixedThemed() || (m_borderStyle == bsSingle && m_ctl3D)))
            w += 1;
        qint64 s = 0;
        // Clamp marks: 0 none, 1 own minimum, 2 own maximum, 3 grid minimum, 4 grid maximum.
        std::vector<int> mark(leaves.size(), 0);
        std::vector<qint64> base(leaves.size(), 0);
        for (size_t i = 0; i < leaves.size(); ++i) {
            w -= ColLineWidth();
            // Negative base widths count as 0.
            base[i] = std::max(0, leaves[i]->WidthBase());
            s += base[i];
        }
        // When every base is 0 (or there are no columns) no width is changed.
        if (s > 0) {
            bool released = false;
            bool changed = true;
            while (changed) {
                changed = false;
                // Shares within one pass use the totals from the pass start, so marking one column
                // does not shift the shares of the others in that pass.
                const qint64 w0 = w;
                const qint64 s0 = s;
                for (size_t i = 0; i < leaves.size(); ++i) {
                    if (mark[i] != 0)
                        continue;
                    TXColumn *c = leaves[i];
                    // For example, w0=300 with bases 100 and 200 gives shares 100 and 200. If the
                    // second column has WidthMax 150, it is marked 2 and w becomes 150 and s 100.
                    // The next pass gives the first column 100*150/100 = 150.
                    const qint64 share = base[i] * w0 / s0;
                    int m = 0;
                    qint64 limit = 0;
                    // A column's own limits (0 or more) come first, and -1 means the grid's
                    // stretch limits apply. Any other negative value applies no limit.
                    if (c->WidthMin() >= 0 && share < c->WidthMin()) {
                        m = 1;
                        limit = c->WidthMin();
                    } else if (c->WidthMax() >= 0 && share > c->WidthMax()) {
                        m = 2;
                        limit = c->WidthMax();
                    } else if (c->WidthMin() == -1 && m_stretchWidthMin >= 0
                               && share < m_stretchWidthMin) {
                        m = 3;
                        limit = m_stretchWidthMin;
                    } else if (c->WidthMax() == -1 && m_stretchWidthMax >= 0
                               && share > m_stretchWidthMax) {
                        m = 4;
                        limit = m_stretchWidthMax;
                    }
                    if (m != 0) {
                        mark[i] = m;
                        w -= limit;
                        s -= base[i];
                        changed = true;
                    }
                }
                // All columns held while width is left: the ones held at a
                // minimum take the rest after all.
                if (!released && s <= 0 && w > 0) {
                    released = true;
                    for (size_t i = 0; i < leaves.size(); ++i) {
                        if (mark[i] != 1 && mark[i] != 3)
                            continue;
                        w += mark[i] == 1 ? leaves[i]->WidthMin() : m_stretchWidthMin;
                        s += base[i];
                        mark[i] = 0;
                        changed = true;
                    }
                }
                if (w <= 0 || s <= 0)
                    break;
            }
            // The width and base sum left after clamping are handed on before any width is set.
            SetStretchLeftOver(int(w), int(s));
            // The flag is set while SetWidth runs and is cleared on failure too.
            m_applyingStretch = true;
            try {
                for (size_t i = 0; i < leaves.size(); ++i) {
                    TXColumn *c = leaves[i];
                    qint64 width = 0;
                    switch (mark[i]) {
                    case 1:
                        width = c->WidthMin();
                        break;
                    case 2:
                        width = c->WidthMax();
                        break;
                    case 3:
                        width = m_stretchWidthMin;
                        break;
                    case 4:
                        width = m_stretchWidthMax;
                        break;
                    default:
                        // With no width left, each unmarked column gets the grid's minimum, or 0
                        // when there is none.
                        if (w <= 0) {
                            width = m_stretchWidthMin >= 0 ? m_stretchWidthMin : 0;
                        } else if (s <= 0) {
                            width = 0;
                        } else {
                            // The remainders of the divisions go to the later columns.
                            width = base[i] * w / s;
                            // Taking the column's base and width out makes each later division
                            // share what is left. With w=301 and bases 100 and 200 (s=300), the
                            // first column gets 100, leaving w=201 and s=200, so the second gets
                            // 201 and the total is exactly 301.
                            s -= base[i];
                            w -= width;
                        }
                        break;
                    }
                    // SetWidth is called only when the width changes.
                    if (width != c->Width())
                        c->SetWidth(int(width));
                }
            } catch (...) {
                m_applyingStretch = false;
                throw;
            }
            m_applyingStretch = false;
        }
    } catch (...) {
        m_columns->EndUpdate();
        throw;
    }
    m_columns->EndUpdate();

    // When all columns now fit, the view scrolls back to the first scrollable column so none stay
    // hidden off the left.
    const int firstScrollable = TCustomGrid::FixedCols();
    if (LeftCol() > firstScrollable) {
        int total = 0;
        for (int col = 0; col < ColCount(); ++col)
            total += std::max(ColWidths(col), 0) + GridLineWidth();
        if (total <= ClientWidth())
            SetLeftCol(firstScrollable);
    }
}

// --- sizing -------------------------------------------------------------------------------------

int TXCustomDBGrid::SizingColumnAt(int x, int y) const
{
    // m_sizingColumn is reset on every call and set only when sizing is allowed, so code that
    // sizes later sees null otherwise.
    m_sizingColumn = nullptr;
    const int col = TCustomGrid::SizingColumnAt(x, y);
    if (col < 0)
        return col;
    // The platform found a border, but column resizing is switched off.
    if (!m_resizeOptions.Contains(roColumnResize))
        return -1;
    TXColumn *c = ColumnAtRaw(col);
    if (!c)
        return col; // the indicator keeps the platform's answer
    // A row above the column's depth is the title of one of its ancestor groups.
    const int row = MouseCoord(x, y).Y;
    // A column is sized from its own title row down, never from a group
    // title that spans several columns nor from a header line.
    if (row < c->Depth())
        return -1;
    if (m_options.Contains(dgTitleHeaders)) {
        const QRect title = TitleRect(c);
        // The title's header lines take HeaderLevelCount rows of m_headerRowHeight at the top of
        // its rectangle.
        const int headerBottom = title.top() + c->Title()->HeaderLevelCount() * m_headerRowHeight;
        if (y < headerBottom)
            return -1;
    }
    m_sizingColumn = c;
    return col;
}

TGridState TXCustomDBGrid::SizingStateAt(int x, int y)
{
    if (SizingColumnAt(x, y) >= 0)
        return gsColSizing;
    // Rows are sized only with goRowSizing and only left of the first scrollable column.
    if (!GridOptions().Contains(goRowSizing) || x >= ColLeft(TCustomGrid::FixedCols()))
        return gsNormal;
    const int lastData = m_titleOffset + DataRowCount() - 1;
    // Only data rows are checked, from the title offset to the last data row; a hit is within 2
    // pixels of a row's bottom edge, and rows with a negative top are skipped.
    for (int row = m_titleOffset; row <= lastData && row < RowCount(); ++row) {
        const int top = RowTop(row);
        if (top < 0)
            continue;
        if (std::abs(y - (top + RowHeights(row))) <= 2)
            return gsRowSizing;
    }
    // Total rows are never sized.
    return gsNormal;
}

void TXCustomDBGrid::RowHeightsChanged()
{
    // Height changes made while the row count is being updated are ignored.
    if (m_updatingRowCount)
        return;
    TCustomGrid::RowHeightsChanged();
    const int left = LeftCol();
    // EndLayout runs only when the lock was taken, on the error path too.
    if (AcquireLayoutLock()) {
        try {
            const int lastData = RowCount() - m_totalRowCount;
            for (int row = m_titleOffset; row < lastData; ++row) {
                const int h = RowHeights(row);
                if (h == DefaultRowHeight())
                    continue;
                const int line = std::max(LineHeight(), 1);
                SetLinesCount(std::max(0, h - RowLineWidth() - line / 2 - 3) / line + 1);
                break;
            }
            // With row select and row scroll, the horizontal position saved before the change is
            // put back.
            if (m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll))
                SetLeftCol(left);
        } catch (...) {
            EndLayout();
            throw;
        }
        EndLayout();
    }
    InvalidateEditor();
    // OnRowResize fires only after a user resize, and only when the default height has moved more
    // than a grid line since the last report.
    if (m_rowsResized && std::abs(DefaultRowHeight() - m_lastDefaultRowHeight) > GridLineWidth()) {
        m_lastDefaultRowHeight = DefaultRowHeight();
        m_rowsResized = false;
        if (OnRowResize)
            OnRowResize(this);
    }
}

// --- dragging ------------------------------------------------------------------------------------

TGridCoord TXCustomDBGrid::GroupMouseCoord(int x, int y) const
{
    TGridCoord cell = MouseCoord(x, y);
    // On a title row above the column's own level, X maps to the raw column of the group at that
    // row, so the group title is addressed as one cell.
    if (TXColumn *c = ColumnAtRaw(cell.X); c && cell.Y >= 0)
        cell.X = DataToRawColumn(ancestorAt(c, cell.Y)->Index());
    return cell;
}

void TXCustomDBGrid::DoColumnMoving(int fromIndex, int toIndex, bool &accept)
{
    // The handler runs only for a move not yet refused; an exception from it refuses the move and
    // is not passed on.
    if (!accept || !OnColumnMoving)
        return;
    try {
        OnColumnMoving(this, fromIndex, toIndex, accept);
    } catch (...) {
        accept = false;
    }
}

bool TXCustomDBGrid::BeginColumnDrag(int &origin, int &destination, const QPoint &at)
{
    m_dragColumn = nullptr;
    if (!m_resizeOptions.Contains(roColumnMoving))
        return false;
    if (!TCustomGrid::BeginColumnDrag(origin, destination, at))
        return false;
    const TGridCoord cell = MouseCoord(at.x(), at.y());
    // A null group (such as the indicator) keeps the platform's drag as it is.
    TXColumn *group = ancestorAt(ColumnAtRaw(cell.X), cell.Y);
    if (!group)
        return true;
    if (m_options.Contains(dgTitleHeaders)) {
        const QRect title = TitleRect(group);
        // Drags that start on header lines are refused.
        if (at.y() < title.top() + group->Title()->HeaderLevelCount() * m_headerRowHeight)
            return false;
    }
    m_dragColumn = group;
    // Origin becomes the group's own raw column.
    origin = DataToRawColumn(group->Index());
    destination = origin;
    InvalidateEditor();
    return true;
}

bool TXCustomDBGrid::CheckColumnDrag(int &origin, int &destination, const QPoint &at)
{
    if (!TCustomGrid::CheckColumnDrag(origin, destination, at))
        return false;
    if (m_dragColumn && destination != origin) {
        TXColumn *dragged = m_dragColumn;
        const int level = dragged->Depth();
        // The target is taken at the dragged column's level, so whole groups are compared with
        // whole groups.
        TXColumn *target = ancestorAt(ColumnAtRaw(destination), level);
        if (target) {
            TXColumn *parent = dragged->ParentColumn();
            if (target->ParentColumn() != parent) {
                // A column moves only among its siblings.
                if (destination < origin) {
                    // Leaving the siblings to the left, the target becomes the column that follows
                    // the parent in the list. To the right, it steps back until a sibling is found
                    // or the list start is passed.
                    target = parent ? m_columns->Items(parent->Index() + 1) : target;
                } else {
                    while (target && target->ParentColumn() != parent)
                        target = target->Index() > 0 ? m_columns->Items(target->Index() - 1)
                                                     : nullptr;
                }
            }
            // Moving right, the destination becomes the last column inside the target's group, so
            // the dragged group lands after that whole group.
            if (target && dragged->Index() < target->Index()) {
                // A group moves as a whole: to the end of the target's group.
                int last = target->Index();
                while (last + 1 < m_columns->Count()
                       && ancestorAt(m_columns->Items(last + 1), level) == target)
                    ++last;
                target = m_columns->Items(last);
            }
            if (target)
                destination = DataToRawColumn(target->Index());
        }
    }
    const int fixedBoundary = ColLeft(LeftCol());
    // Dragging past the left edge of the scrolled area scrolls one column and refuses this step;
    // the repaint shows the new position during the drag.
    if ((destination < origin && destination < LeftCol())
        || (destination == origin && at.x() < fixedBoundary)) {
        if (LeftCol() > TCustomGrid::FixedCols()) {
            SetLeftCol(LeftCol() - 1);
            viewport()->repaint();
        }
        return false;
    }
    const int lastVisible = LeftCol() + VisibleColCount() - 1;
    // The same applies past the last visible column or the client's right edge, up to MaxLeftCol.
    if ((destination > origin && destination > lastVisible)
        || (destination == origin && at.x() > ClientWidth())) {
        if (LeftCol() < MaxLeftCol()) {
            SetLeftCol(LeftCol() + 1);
            viewport()->repaint();
        }
        return false;
    }
    return true;
}

bool TXCustomDBGrid::EndColumnDrag(int &origin, int &destination, const QPoint &at)
{
    const bool result = TCustomGrid::EndColumnDrag(origin, destination, at);
    // The drag column is cleared whatever the platform answered.
    m_dragColumn = nullptr;
    return result;
}
