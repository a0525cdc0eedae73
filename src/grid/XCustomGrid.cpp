/*
 * A scroll-area grid that keeps a width for every column and a height for every row, a count of
 * leading fixed columns and rows that never scroll, the first scrolled column and row (left
 * column, top row) and the current cell. ColLeft, RowTop, CellRect and MouseCoord turn those into
 * viewport pixels, and painting, repainting, hit testing and scrolling all go through them.
 * Horizontal scrolling is bound to the Qt bar, whose value is the left column minus the fixed
 * columns; the top row moves only through SetTopRow. An in-place editor is created on first use,
 * laid over the current cell while CanEditShow allows, and writes its value back through
 * SetEditText when hidden. Mouse presses in the fixed rows start column sizing or column moving,
 * and the drag hooks can veto or retarget a move.
 */
#include "src/grid/XCustomGrid.h"

#include "src/grid/XInplaceEdit.h"
#include "src/controls/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

TCustomGrid::TCustomGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // PaintGrid fills every pixel, including the strip past the last cell, so Qt need not clear
    // the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    ui::KeyPreview::setKeepsEnter(this);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Starts as 5 by 5 cells with one fixed column and row; the current cell and the scroll origin
    // sit on the first non-fixed cell (1,1).
    m_colWidths.assign(5, m_defaultColWidth);
    m_rowHeights.assign(5, m_defaultRowHeight);
    m_fixedCols = 1;
    m_fixedRows = 1;
    m_leftCol = 1;
    m_topRow = 1;
    m_col = 1;
    m_row = 1;
    horizontalScrollBar()->setSingleStep(1);
    // The vertical bar is given no range.
    verticalScrollBar()->setRange(0, 0);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    if (count == ColCount())
        return;
    // New columns take the default width; a negative count becomes 0.
    m_colWidths.resize(size_t(count), m_defaultColWidth);
    m_fixedCols = std::min(m_fixedCols, count);
    // Current and left column are clamped into [min(fixed, last), last]; e.g. count 3, fixed 1,
    // column 5 gives clamp(5, 1, 2) = 2, and count 0 gives 0.
    m_col = std::clamp(m_col, std::min(m_fixedCols, std::max(count - 1, 0)), std::max(count - 1, 0));
    m_leftCol = std::clamp(m_leftCol, std::min(m_fixedCols, std::max(count - 1, 0)),
                           std::max(count - 1, 0));
    UpdateHorzScrollBar();
    InvalidateGrid();
}

void TCustomGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    if (count == RowCount())
        return;
    // New rows take the default height; unlike columns, no scroll bar update follows.
    m_rowHeights.resize(size_t(count), m_defaultRowHeight);
    m_fixedRows = std::min(m_fixedRows, count);
    m_row = std::clamp(m_row, std::min(m_fixedRows, std::max(count - 1, 0)), std::max(count - 1, 0));
    m_topRow = std::clamp(m_topRow, std::min(m_fixedRows, std::max(count - 1, 0)),
                          std::max(count - 1, 0));
    InvalidateGrid();
}

void TCustomGrid::SetBaseFixedCols(int count)
{
    count = std::clamp(count, 0, ColCount());
    if (count == m_fixedCols)
        return;
    m_fixedCols = count;
    // The current column leaves the fixed area only when a scrollable column exists for it.
    if (m_col < count && count < ColCount())
        m_col = count;
    // The left column is raised to at least the new fixed count, capped at the last column.
    m_leftCol = std::max(m_leftCol, std::min(count, std::max(ColCount() - 1, 0)));
    UpdateHorzScrollBar();
    InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int count)
{
    count = std::clamp(count, 0, RowCount());
    if (count == m_fixedRows)
        return;
    m_fixedRows = count;
    if (m_row < count && count < RowCount())
        m_row = count;
    // The top row becomes at least the fixed count.
    m_topRow = std::max(count, std::min(m_topRow, std::max(RowCount() - 1, 0)));
    InvalidateGrid();
}

void TCustomGrid::SetDefaultColWidth(int width)
{
    // Only columns added later get this width; existing ones keep theirs and nothing is repainted.
    m_defaultColWidth = width;
}

void TCustomGrid::SetDefaultRowHeight(int height)
{
    m_defaultRowHeight = height;
    // Unlike the column default, this resets every existing row height.
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), height);
    InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int width)
{
    if (width == m_gridLineWidth)
        return;
    m_gridLineWidth = std::max(width, 0);
    InvalidateGrid();
}

int TCustomGrid::ColWidths(int col) const
{
    // Out-of-range columns report the default width instead of failing; a width of 0 or less marks
    // a hidden column elsewhere in this code.
    return col >= 0 && col < ColCount() ? m_colWidths[size_t(col)] : m_defaultColWidth;
}

void TCustomGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount() || m_colWidths[size_t(col)] == width)
        return;
    m_colWidths[size_t(col)] = width;
    UpdateHorzScrollBar();
    InvalidateGrid();
    // The width-change hook fires only on a real change; row heights have no such hook.
    ColWidthsChanged();
}

int TCustomGrid::RowHeights(int row) const
{
    return row >= 0 && row < RowCount() ? m_rowHeights[size_t(row)] : m_defaultRowHeight;
}

void TCustomGrid::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= RowCount() || m_rowHeights[size_t(row)] == height)
        return;
    m_rowHeights[size_t(row)] = height;
    InvalidateGrid();
}

void TCustomGrid::SetGridOptions(TGridOptions options)
{
    if (options == m_gridOptions)
        return;
    m_gridOptions = options;
    InvalidateGrid();
}

void TCustomGrid::SetLeftCol(int col)
{
    // The range is [fixed, MaxLeftCol], widened so the upper bound never falls below the lower
    // one.
    col = std::clamp(col, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    if (col == m_leftCol)
        return;
    m_leftCol = col;
    UpdateHorzScrollBar();
    InvalidateGrid();
    TopLeftChanged();
    if (m_editorMode)
        UpdateEditor();
}

void TCustomGrid::SetTopRow(int row)
{
    // The top row can go as far as the last row.
    row = std::clamp(row, m_fixedRows, std::max(m_fixedRows, RowCount() - 1));
    if (row == m_topRow)
        return;
    m_topRow = row;
    InvalidateGrid();
    TopLeftChanged();
    if (m_editorMode)
        UpdateEditor();
}

void TCustomGrid::SetCol(int col)
{
    // SelectCell can veto the move; the old and new cell are both repainted and the view scrolls
    // to the new column.
    if (col == m_col || col < 0 || col >= ColCount() || !SelectCell(col, m_row))
        return;
    InvalidateCell(m_col, m_row);
    m_col = col;
    InvalidateCell(m_col, m_row);
    SetLeftCol(LeftColToShow(col));
    if (m_editorMode)
        UpdateEditor();
}

void TCustomGrid::SetRow(int row)
{
    if (row == m_row || row < 0 || row >= RowCount() || !SelectCell(m_col, row))
        return;
    // Unlike SetCol, this repaints whole rows under row select.
    MoveCurrent(m_col, row);
}

void TCustomGrid::MoveCurrent(int col, int row)
{
    // Under row select the old and new rows are repainted as a whole, otherwise only the two
    // cells; the target is clamped into the grid without any SelectCell check.
    if (m_row >= 0 && m_row < RowCount() && m_gridOptions.Contains(goRowSelect))
        InvalidateRow(m_row);
    else
        InvalidateCell(m_col, m_row);
    m_col = std::clamp(col, 0, std::max(ColCount() - 1, 0));
    m_row = std::clamp(row, 0, std::max(RowCount() - 1, 0));
    if (m_gridOptions.Contains(goRowSelect))
        InvalidateRow(m_row);
    else
        InvalidateCell(m_col, m_row);
    if (m_editorMode)
        UpdateEditor();
}

int TCustomGrid::ClientWidth() const
{
    return viewport()->width();
}

int TCustomGrid::ClientHeight() const
{
    return viewport()->height();
}

void TCustomGrid::SetHorzScrollBarEnabled(bool on)
{
    if (on == m_horzBar)
        return;
    m_horzBar = on;
    UpdateHorzScrollBar();
}

// Hidden fixed columns add no width, not even a grid line; e.g. fixed widths 64 and 0 with line
// width 1 give 65.
int TCustomGrid::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols && c < ColCount(); ++c)
        if (ColWidths(c) > 0)
            w += ColWidths(c) + m_gridLineWidth;
    return w;
}

int TCustomGrid::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows && r < RowCount(); ++r)
        h += RowHeights(r) + m_gridLineWidth;
    return h;
}

int TCustomGrid::VisibleColCount() const
{
    int x = fixedWidth();
    int n = 0;
    for (int c = m_leftCol; c < ColCount(); ++c) {
        const int w = ColWidths(c);
        if (w <= 0) {
            ++n;
            continue;
        }
        x += w + m_gridLineWidth;
        if (x - m_gridLineWidth > ClientWidth())
            break;
        ++n;
    }
    return n;
}

int TCustomGrid::VisibleRowCount() const
{
    int y = fixedHeight();
    int n = 0;
    for (int r = m_topRow; r < RowCount(); ++r) {
        y += RowHeights(r) + m_gridLineWidth;
        if (y - m_gridLineWidth > ClientHeight())
            break;
        ++n;
    }
    return n;
}

int TCustomGrid::MaxLeftCol() const
{
    const int avail = ClientWidth() - fixedWidth();
    int used = 0;
    int c = ColCount() - 1;
    for (; c >= m_fixedCols; --c) {
        const int w = ColWidths(c);
        if (w <= 0)
            continue;
        if (used + w > avail)
            break;
        used += w + m_gridLineWidth;
    }
    int left = std::max(c + 1, m_fixedCols);
    // A column wider than the whole area still scrolls to itself.
    if (left >= ColCount())
        left = std::max(ColCount() - 1, m_fixedCols);
    return left;
}

// Gives the left column that puts col in view; for a column left of the view it is col itself.
int TCustomGrid::LeftColToShow(int col) const
{
    if (col < m_fixedCols || col >= ColCount())
        return m_leftCol;
    if (col < m_leftCol)
        return col;
    const int area = ClientWidth() - fixedWidth();
    const int width = ColWidths(col);
    // A cell wider than the area can never show whole: it is in view once
    // it starts in the area and takes at least half of it, so the columns
    // before it stay in sight.
    const int needed = width <= area ? width : (area + 1) / 2;
    int left = m_leftCol;
    int before = 0;
    for (int c = left; c < col; ++c)
        if (ColWidths(c) > 0)
            before += ColWidths(c) + m_gridLineWidth;
    while (left < col && before + needed > area) {
        if (ColWidths(left) > 0)
            before -= ColWidths(left) + m_gridLineWidth;
        ++left;
    }
    return left;
}

// Returns the viewport x of a column, or -1 when out of range or scrolled off to the left; columns
// past the right edge still get positions beyond the client width.
int TCustomGrid::ColLeft(int col) const
{
    if (col < 0 || col >= ColCount())
        return -1;
    int x = 0;
    if (col < m_fixedCols) {
        for (int c = 0; c < col; ++c)
            if (ColWidths(c) > 0)
                x += ColWidths(c) + m_gridLineWidth;
        return x;
    }
    if (col < m_leftCol)
        return -1;
    x = fixedWidth();
    for (int c = m_leftCol; c < col; ++c)
        if (ColWidths(c) > 0)
            x += ColWidths(c) + m_gridLineWidth;
    return x;
}

int TCustomGrid::RowTop(int row) const
{
    if (row < 0 || row >= RowCount())
        return -1;
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += RowHeights(r) + m_gridLineWidth;
        return y;
    }
    if (row < m_topRow)
        return -1;
    y = fixedHeight();
    for (int r = m_topRow; r < row; ++r)
        y += RowHeights(r) + m_gridLineWidth;
    return y;
}

// The rectangle leaves out the grid line and is empty for hidden or scrolled-off cells.
QRect TCustomGrid::CellRect(int col, int row) const
{
    const int x = ColLeft(col);
    const int y = RowTop(row);
    if (x < 0 || y < 0 || ColWidths(col) <= 0)
        return {};
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const
{
    TGridCoord c;
    for (int col = 0; col < ColCount(); ++col) {
        const int left = ColLeft(col);
        const int w = ColWidths(col);
        if (left < 0 || w <= 0)
            continue;
        // Each cell's hit area includes its trailing grid line, so a click on a line belongs to
        // the cell left of or above it.
        if (x >= left && x < left + w + m_gridLineWidth) {
            c.X = col;
            break;
        }
    }
    for (int row = 0; row < RowCount(); ++row) {
        const int top = RowTop(row);
        if (top < 0)
            continue;
        if (y >= top && y < top + RowHeights(row) + m_gridLineWidth) {
            c.Y = row;
            break;
        }
    }
    // A miss on either axis gives a default-constructed coordinate.
    if (c.X < 0 || c.Y < 0)
        return {};
    return c;
}

void TCustomGrid::InvalidateRect(const QRect &rect)
{
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void TCustomGrid::InvalidateCell(int col, int row)
{
    const QRect r = CellRect(col, row);
    // Widened by the line width so the lines drawn right of and below the cell are repainted too.
    InvalidateRect(r.adjusted(0, 0, m_gridLineWidth, m_gridLineWidth));
}

void TCustomGrid::InvalidateCol(int col)
{
    const int x = ColLeft(col);
    if (x >= 0 && ColWidths(col) > 0)
        InvalidateRect(QRect(x, 0, ColWidths(col) + m_gridLineWidth, ClientHeight()));
}

void TCustomGrid::InvalidateRow(int row)
{
    const int y = RowTop(row);
    if (y >= 0)
        InvalidateRect(QRect(0, y, ClientWidth(), RowHeights(row) + m_gridLineWidth));
}

void TCustomGrid::InvalidateGrid()
{
    viewport()->update();
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= ColCount()
        || toIndex >= ColCount())
        return;
    // The width travels with the column; insertion into the shortened vector lands it at toIndex,
    // e.g. [a,b,c,d] moving 1 to 3 gives [a,c,d,b].
    const int w = m_colWidths[size_t(fromIndex)];
    m_colWidths.erase(m_colWidths.begin() + fromIndex);
    m_colWidths.insert(m_colWidths.begin() + toIndex, w);
    InvalidateGrid();
    ColumnMoved(fromIndex, toIndex);
}

// --- the in-place editor ---------------------------------------------------------------------

TInplaceEdit *TCustomGrid::CreateEditor()
{
    // Called only from UpdateEditor, the first time an editor is needed.
    return new TInplaceEdit(this);
}

bool TCustomGrid::IsActiveControl() const
{
    const QWidget *focus = QApplication::focusWidget();
    // Also true while a child such as the in-place editor has focus.
    return focus && (focus == this || isAncestorOf(focus));
}

bool TCustomGrid::CanEditShow()
{
    // The editor shows only with editing on, row select off, editor mode on, always-show or focus,
    // and a non-fixed current cell inside the grid.
    return m_gridOptions.Contains(goEditing) && !m_gridOptions.Contains(goRowSelect)
           && m_editorMode && (m_gridOptions.Contains(goAlwaysShowEditor) || IsActiveControl())
           && m_col >= m_fixedCols && m_row >= m_fixedRows && m_col < ColCount()
           && m_row < RowCount();
}

bool TCustomGrid::CanEditModify()
{
    return m_gridOptions.Contains(goEditing);
}

bool TCustomGrid::CellReadOnly()
{
    return !m_gridOptions.Contains(goEditing);
}

bool TCustomGrid::CanEditAcceptKey(QChar key)
{
    (void)key;
    return true;
}

// The base grid holds no cell text of its own: reads are empty, writes are ignored, and limit,
// mask and style are plain.
QString TCustomGrid::GetEditText(int col, int row)
{
    (void)col, (void)row;
    return {};
}

void TCustomGrid::SetEditText(int col, int row, const QString &value)
{
    (void)col, (void)row, (void)value;
}

int TCustomGrid::GetEditLimit()
{
    return 0;
}

QString TCustomGrid::GetEditMask(int col, int row)
{
    (void)col, (void)row;
    return {};
}

TXEditStyle TCustomGrid::GetEditStyle(int col, int row)
{
    (void)col, (void)row;
    return esSimple;
}

void TCustomGrid::SetEditorMode(bool on)
{
    if (on)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor()
{
    m_editorMode = true;
    UpdateEditor();
}

void TCustomGrid::HideEditor()
{
    // Editor mode goes off and the editor is hidden before focus returns to the grid, so
    // focusInEvent finds no visible editor to pass focus back to.
    m_editorMode = false;
    if (!m_inplaceEdit)
        return;
    const bool hadFocus = m_inplaceEdit->hasFocus();
    const int col = m_inplaceCol;
    const int row = m_inplaceRow;
    // The shown cell is forgotten before the write-back, so a later UpdateEditor reloads contents;
    // the value goes to the cell the editor showed, not the current one.
    m_inplaceCol = -1;
    m_inplaceRow = -1;
    m_inplaceEdit->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    if (col >= 0 && row >= 0)
        SetEditText(col, row, m_inplaceEdit->EditValue());
}

void TCustomGrid::InvalidateEditor()
{
    // Forgetting the shown cell makes the next update reload the editor's contents.
    m_inplaceCol = -1;
    m_inplaceRow = -1;
    UpdateEditor();
}

void TCustomGrid::UpdateEditor()
{
    if (!CanEditShow())
        return;
    if (!m_inplaceEdit) {
        m_inplaceEdit = CreateEditor();
        m_inplaceCol = -1;
    }
    // Contents reload only when the cell changes; repeated calls while scrolling just move the
    // editor.
    if (m_inplaceCol != m_col || m_inplaceRow != m_row) {
        m_inplaceCol = m_col;
        m_inplaceRow = m_row;
        m_inplaceEdit->UpdateContents();
    }
    const bool gridFocused = hasFocus();
    m_inplaceEdit->Move(CellRect(m_col, m_row));
    // The editor takes focus only when the grid had it.
    if (gridFocused && m_inplaceEdit->isVisible())
        m_inplaceEdit->setFocus(Qt::OtherFocusReason);
}

void TCustomGrid::ShowEditorChar(QChar ch)
{
    ShowEditor();
    // The typed character goes in only if the editor actually became visible.
    if (!m_inplaceEdit || !m_inplaceEdit->isVisible())
        return;
    m_inplaceEdit->TypeChar(ch);
}

void TCustomGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Handlers set key to 0 to consume it; keyPressEvent then skips character handling.
    KeyDownEvent(key, shift);
}

void TCustomGrid::KeyDownEvent(int &key, Qt::KeyboardModifiers shift)
{
    (void)key, (void)shift;
}

void TCustomGrid::KeyPress(QChar &key)
{
    // Enter toggles the editor unless it is always shown; clearing the key marks it consumed for
    // the rest of keyPressEvent.
    if (!m_gridOptions.Contains(goAlwaysShowEditor)
        && (key == QLatin1Char('\r') || key == QLatin1Char('\n'))) {
        if (m_editorMode)
            HideEditor();
        else
            ShowEditor();
        key = QChar();
    }
}

void TCustomGrid::DblClick() {}

void TCustomGrid::keyPressEvent(QKeyEvent *event)
{
    // Backtab arrives as Tab, with Shift still in the modifiers.
    int key = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    KeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    const QString text = TypedText(event);
    // Ctrl and Alt combinations never reach KeyPress.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar ch = text.at(0);
        KeyPress(ch);
        // Only printable characters (32 and up) typed outside editor mode can open the editor.
        if (!ch.isNull() && ch.unicode() >= 32 && !m_editorMode
            && m_gridOptions.Contains(goEditing)) {
            // CanEditShow requires editor mode, so it is switched on only to ask, then off again;
            // ShowEditorChar sets it for real.
            m_editorMode = true;
            const bool canShow = CanEditShow();
            m_editorMode = false;
            if (canShow) {
                if (CanEditAcceptKey(ch))
                    ShowEditorChar(ch);
                else
                    QApplication::beep();
            }
        }
    }
    // Every key is accepted, so none reaches the parent widget.
    event->accept();
}

void TCustomGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus passes straight on to a visible editor, keeping typing in the cell.
    if (m_inplaceEdit && m_inplaceEdit->isVisible())
        m_inplaceEdit->setFocus(event->reason());
}

bool TCustomGrid::focusNextPrevChild(bool next)
{
    // With tabs the Tab key moves between cells, not out of the grid.
    if (m_gridOptions.Contains(goTabs))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- column dragging -----------------------------------------------------------------------------

bool TCustomGrid::BeginColumnDrag(int &origin, int &destination, const QPoint &at)
{
    (void)destination, (void)at;
    // By default fixed columns cannot be dragged; origin and destination are references so other
    // versions of the hook can retarget them.
    return origin >= m_fixedCols;
}

bool TCustomGrid::CheckColumnDrag(int &origin, int &destination, const QPoint &at)
{
    (void)origin, (void)destination, (void)at;
    return true;
}

bool TCustomGrid::EndColumnDrag(int &origin, int &destination, const QPoint &at)
{
    (void)origin, (void)destination, (void)at;
    return true;
}

bool TCustomGrid::StartColumnMove(const QPoint &at)
{
    // A move starts only in the normal state and from a press in the fixed rows.
    if (!m_gridOptions.Contains(goColMoving) || m_gridState != gsNormal)
        return false;
    const TGridCoord cell = MouseCoord(at.x(), at.y());
    if (cell.X < 0 || cell.Y < 0 || cell.Y >= m_fixedRows)
        return false;
    int origin = cell.X;
    int destination = cell.X;
    if (!BeginColumnDrag(origin, destination, at))
        return false;
    m_moveOrigin = origin;
    m_moveDestination = destination;
    m_gridState = gsColMoving;
    InvalidateGrid();
    return true;
}

void TCustomGrid::TimedScroll(TGridScrollDirection direction)
{
    // Scrolls one column per call, staying within the fixed count and MaxLeftCol.
    if (direction == sdLeft && m_leftCol > m_fixedCols)
        SetLeftCol(m_leftCol - 1);
    else if (direction == sdRight && m_leftCol < MaxLeftCol())
        SetLeftCol(m_leftCol + 1);
}

TColor TCustomGrid::BackgroundColor() const
{
    return clWindow;
}

TColor TCustomGrid::LineColor(bool fixed) const
{
    return fixed ? clBlack : clSilver;
}

void TCustomGrid::TopLeftChanged() {}

void TCustomGrid::UpdateHorzScrollBar()
{
    QScrollBar *bar = horizontalScrollBar();
    // Bar value is left column minus fixed count and its range is MaxLeftCol minus fixed; e.g.
    // fixed 1, max left 3, left column 3 give range 0..2 and value 2.
    const int maxLeft = MaxLeftCol();
    // Once the columns take less room (a wider grid, narrower or hidden
    // columns, the vertical bar gone), the ones a scroll hid come back
    // rather than leave an empty strip at the right.
    if (m_leftCol > std::max(m_fixedCols, maxLeft)) {
        // SetLeftCol comes back here after clamping, and the left column then no longer exceeds
        // the bound, so returning avoids a second sync.
        SetLeftCol(maxLeft);
        return;
    }
    // With the bar disabled the range is 0, but SetLeftCol still scrolls.
    const int range = m_horzBar ? std::max(0, maxLeft - m_fixedCols) : 0;
    // The flag stops scrollContentsBy, triggered by these bar changes, from calling SetLeftCol
    // back.
    m_syncingBar = true;
    bar->setRange(0, range);
    bar->setPageStep(std::max(1, VisibleColCount()));
    bar->setValue(std::clamp(m_leftCol - m_fixedCols, 0, range));
    m_syncingBar = false;
    setHorizontalScrollBarPolicy(m_horzBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TCustomGrid::scrollContentsBy(int dx, int dy)
{
    (void)dy;
    if (m_syncingBar || dx == 0)
        return;
    // Nothing is scrolled by pixels: the bar value maps back to a column and SetLeftCol repaints
    // the viewport.
    SetLeftCol(m_fixedCols + horizontalScrollBar()->value());
}

void TCustomGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport width changes MaxLeftCol and the page size.
    UpdateHorzScrollBar();
}

void TCustomGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    PaintGrid(painter, event->rect());
}

void TCustomGrid::PaintGrid(QPainter &painter, const QRect &dirty)
{
    const QPalette pal = palette();
    TCanvas canvas(painter, pal);
    canvas.RightToLeft = layoutDirection() == Qt::RightToLeft;
    // The canvas lives on the stack, so m_canvas points at it only while painting; the guard nulls
    // it on every way out.
    m_canvas = &canvas;
    struct Reset
    {
        TCanvas *&c;
        ~Reset() { c = nullptr; }
    } reset{m_canvas};

    const int lw = m_gridLineWidth;
    int maxX = 0;
    int maxY = 0;
    auto paintRows = [&](int fromRow, int toRow) {
        for (int row = fromRow; row < toRow; ++row) {
            const int y = RowTop(row);
            if (y < 0)
                continue;
            if (y >= ClientHeight())
                break;
            const int h = RowHeights(row);
            // maxX and maxY track the extent of all laid-out cells, dirty or not, for the
            // background fill at the end.
            maxY = std::max(maxY, y + h + lw);
            auto paintCols = [&](int fromCol, int toCol) {
                for (int col = fromCol; col < toCol; ++col) {
                    const QRect r = CellRect(col, row);
                    if (r.isEmpty())
                        continue;
                    if (r.left() >= ClientWidth())
                        break;
                    maxX = std::max(maxX, r.right() + 1 + lw);
                    const QRect withLines = r.adjusted(0, 0, lw, lw);
                    if (!withLines.intersects(dirty))
                        continue;
                    // A cell is fixed when either its row or its column is.
                    const bool fixed = col < m_fixedCols || row < m_fixedRows;
                    if (lw > 0) {
                        const bool vert = m_gridOptions.Contains(fixed ? goFixedVertLine : goVertLine);
                        const bool horz = m_gridOptions.Contains(fixed ? goFixedHorzLine : goHorzLine);
                        const QColor lc = ColorToQColor(LineColor(fixed), pal);
                        const QColor bg = ColorToQColor(BackgroundColor(), pal);
                        // Lines go right of and below the cell, in line colour when enabled, else
                        // background, so old pixels never remain.
                        painter.fillRect(QRect(r.right() + 1, r.top(), lw, r.height() + lw),
                                         vert ? lc : bg);
                        painter.fillRect(QRect(r.left(), r.bottom() + 1, r.width() + lw, lw),
                                         horz ? lc : bg);
                    }
                    TGridDrawState state;
                    if (fixed)
                        state.Include(gdFixed);
                    // Under row select every non-fixed cell of the current row counts as current;
                    // fixed cells are never selected or focused.
                    const bool current = row == m_row
                                         && (col == m_col
                                             || (m_gridOptions.Contains(goRowSelect) && !fixed));
                    if (current && !fixed) {
                        state.Include(gdSelected);
                        if (IsActiveControl())
                            state.Include(gdFocused);
                    }
                    painter.save();
                    // The clip keeps DrawCell inside its cell, off the lines and neighbours; the
                    // brush is reset so one cell's brush does not carry into the next.
                    painter.setClipRect(r);
                    canvas.Brush = TBrush{};
                    DrawCell(col, row, r, state);
                    painter.restore();
                }
            };
            paintCols(0, m_fixedCols);
            paintCols(m_leftCol, ColCount());
        }
    };
    // Fixed rows first, then rows from the top row; in each, fixed columns first, then columns
    // from the left column.
    paintRows(0, m_fixedRows);
    paintRows(m_topRow, RowCount());

    // Where a dragged column would land.
    if (m_gridState == gsColMoving && m_moveDestination >= 0) {
        int x = ColLeft(m_moveDestination);
        if (x >= 0) {
            // The marker sits at the destination's left edge, or its right edge when moving right,
            // since the column lands after it.
            if (m_moveDestination > m_moveOrigin)
                x += ColWidths(m_moveDestination);
            painter.fillRect(QRect(x - 1, 0, 3, ClientHeight()), Qt::black);
        }
    }
    const QColor bg = ColorToQColor(BackgroundColor(), pal);
    if (maxX < ClientWidth())
        painter.fillRect(QRect(maxX, 0, ClientWidth() - maxX, ClientHeight()), bg);
    // Below the rows only up to maxX, as the strip to the right is already filled.
    if (maxY < ClientHeight())
        painter.fillRect(QRect(0, maxY, std::min(maxX, ClientWidth()), ClientHeight() - maxY), bg);
}

int TCustomGrid::SizingColumnAt(int x, int y) const
{
    if (!m_gridOptions.Contains(goColSizing))
        return -1;
    const TGridCoord c = MouseCoord(x, y);
    // Sizing is offered only in the fixed rows, within 2 pixels of a column's right edge, first
    // match in column order.
    if (c.Y < 0 || c.Y >= m_fixedRows)
        return -1;
    for (int col = 0; col < ColCount(); ++col) {
        const int left = ColLeft(col);
        const int w = ColWidths(col);
        if (left < 0 || w <= 0)
            continue;
        const int edge = left + w;
        if (std::abs(x - edge) <= 2)
            return col;
    }
    return -1;
}

void TCustomGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // Near an edge sizing wins over moving; other buttons are ignored.
    const int col = SizingColumnAt(p.x(), p.y());
    if (col >= 0) {
        m_gridState = gsColSizing;
        m_sizingCol = col;
        m_sizingOrigin = p.x();
        m_sizingStartWidth = ColWidths(col);
        return;
    }
    StartColumnMove(p);
}

void TCustomGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (m_gridState == gsColSizing) {
        // Width stays at least 1, so dragging cannot hide the column; the scroll bar and the width
        // hook wait for release.
        const int w = std::max(1, m_sizingStartWidth + p.x() - m_sizingOrigin);
        if (w != ColWidths(m_sizingCol)) {
            m_colWidths[size_t(m_sizingCol)] = w;
            InvalidateGrid();
        }
        return;
    }
    if (m_gridState == gsColMoving) {
        // A pointer left of the scrolled area or past the right edge scrolls one column per move
        // event.
        if (p.x() < fixedWidth())
            TimedScroll(sdLeft);
        else if (p.x() >= ClientWidth())
            TimedScroll(sdRight);
        // Hit-tests the top row with x clamped into the viewport; a fixed column as target becomes
        // the first scrollable one.
        TGridCoord cell = MouseCoord(std::clamp(p.x(), 0, std::max(ClientWidth() - 1, 0)), 0);
        int destination = cell.X < m_fixedCols ? m_fixedCols : cell.X;
        int origin = m_moveOrigin;
        // CheckColumnDrag may veto or change the destination; repaint only when the marker really
        // moves.
        if (destination >= 0 && CheckColumnDrag(origin, destination, p)
            && destination != m_moveDestination) {
            m_moveDestination = destination;
            InvalidateGrid();
        }
        return;
    }
    viewport()->setCursor(SizingColumnAt(p.x(), p.y()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_gridState == gsColSizing) {
        m_gridState = gsNormal;
        m_sizingCol = -1;
        // Release commits the resize: bar sync and width hook.
        UpdateHorzScrollBar();
        ColWidthsChanged();
        return;
    }
    if (m_gridState == gsColMoving) {
        // State and marker are cleared before the hooks, so MoveColumn runs in the normal state;
        // EndColumnDrag can still cancel or change the indices.
        m_gridState = gsNormal;
        int origin = m_moveOrigin;
        int destination = m_moveDestination;
        m_moveOrigin = m_moveDestination = -1;
        InvalidateGrid();
        if (EndColumnDrag(origin, destination, event->position().toPoint()) && origin >= 0
            && destination >= 0 && origin != destination)
            MoveColumn(origin, destination);
    }
}
