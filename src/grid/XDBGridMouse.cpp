// The grid's mouse: choosing the cell under the pointer, title and corner
// buttons with their pressed and hot looks, check-box cells that toggle on
// a click, the clicks that raise the grid's click events, dragging rows and
// the right-button menus.

#include "src/grid/XDBGrids.h"

#include "platform/db/DataSet.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XGridDataLinks.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

using platform::db::DataSet;

namespace {

// Used when extended select or auto-unselect-off is on: holding any of these keys on the current
// cell stops the click counting as a same-cell click, so it neither opens the editor nor toggles a
// select-click check box.
constexpr Qt::KeyboardModifiers kShiftAltCtrl
    = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;

} // namespace

// --- where the pointer is
// --------------------------------------------------------------------------

TXColumn *TXCustomDBGrid::titleColumnAt(const QPoint &at, TGridCoord &cell) const
{
    // Negative X or Y means the point is on no cell. Rows at or past m_titleOffset are data rows
    // and yield null, but cell is still filled in for the caller.
    cell = MouseCoord(at.x(), at.y());
    if (cell.X < 0 || cell.Y < 0 || cell.Y >= m_titleOffset)
        return nullptr;
    // ColumnAtRaw gives the leaf column. The loop below climbs parents until one's Depth is no
    // greater than the clicked title row, so a press in title row 0 resolves to the first ancestor
    // of Depth 0 or less.
    TXColumn *owner = ColumnAtRaw(cell.X);
    // A group title covers the titles of its columns on its own level.
    while (owner && owner->Depth() > cell.Y)
        owner = owner->ParentColumn();
    return owner;
}

// The drop-down area sits at the title's trailing edge and is one scroll-bar extent plus two
// pixels wide. An empty rect means there is no drop-down: the column has no drop-down style, or
// its title is narrower than the button.
QRect TXCustomDBGrid::TitleDropDownRect(TXColumn *column) const
{
    if (!column)
        return {};
    const bool has = (column->IsExpandable() && column->ExpandStyle() == cesAuto)
                     || column->ExpandStyle() == cesDropDown
                     || column->ExpandStyle() == cesDropDownMenu;
    if (!has)
        return {};
    // TitleRect is grown by one pixel right and down before measuring, so the button reaches the
    // title's outer edge.
    const QRect title = TitleRect(column).adjusted(0, 0, 1, 1);
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    if (title.width() < width)
        return {};
    if (UseRightToLeftAlignment())
        return QRect(title.left(), title.top(), width, title.height());
    // Example: a title spanning x 100..199 with an 18-pixel button gives left = 199 + 1 - 18 =
    // 182, covering x 182..199.
    return QRect(title.right() + 1 - width, title.top(), width, title.height());
}

// Header bands lie over the title and take precedence over it. When the point is on one, band
// receives its level index, if band is non-null. There are never bands without dgTitleHeaders.
bool TXCustomDBGrid::onHeaderBand(TXColumn *column, const QPoint &at, int *band) const
{
    if (!column || !m_options.Contains(dgTitleHeaders))
        return false;
    for (int b = 0; b < column->Title()->HeaderLevelCount(); ++b)
        if (HeaderBandRect(column, b).contains(at)) {
            if (band)
                *band = b;
            return true;
        }
    return false;
}

// A header band over the button area takes the click, so the drop-down counts only off the bands.
bool TXCustomDBGrid::onTitleDropDown(TXColumn *column, const QPoint &at) const
{
    return column && !onHeaderBand(column, at) && TitleDropDownRect(column).contains(at);
}

// The check box draws pressed only while a press is live and the pointer is still on the pressed
// cell; mouseMoveEvent clears m_checkBoxShown when the pointer leaves.
bool TXCustomDBGrid::CheckBoxPressShown(int rawCol, int rawRow) const
{
    return m_checkBoxPress && m_checkBoxShown && m_pressedCell.X == rawCol
           && m_pressedCell.Y == rawRow;
}

// trackHot sets m_hotCell only for check-box data cells, and gives it a negative X when there is
// none.
bool TXCustomDBGrid::CheckBoxHot(int rawCol, int rawRow) const
{
    return m_hotCell.X == rawCol && m_hotCell.Y == rawRow;
}

// --- mouse down
// -------------------------------------------------------------------------------------

void TXCustomDBGrid::mousePressEvent(QMouseEvent *event)
{
    // Press and double click both go through MouseDown and differ only in the doubleClick flag.
    // The event is accepted either way.
    GridGuarded([&] {
        MouseDown(event->button(), event->modifiers(), event->position().toPoint(), false);
    });
    event->accept();
}

void TXCustomDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    GridGuarded(
        [&] { MouseDown(event->button(), event->modifiers(), event->position().toPoint(), true); });
    event->accept();
}

// Checks run in a fixed order, and each branch that handles the press returns. They are: focus,
// sizing-border double and middle clicks, border drag, title buttons, title resize or move,
// check-box press, record and column move with editor opening, and row drag. OnMouseDown is raised
// on some paths only: not for a double click, a title-button press, a row drag, or when the editor
// opened.
void TXCustomDBGrid::MouseDown(Qt::MouseButton button,
                               Qt::KeyboardModifiers shift,
                               const QPoint &at,
                               bool doubleClick)
{
    // Focus is taken first. If the control still is not active afterwards, the press is ignored
    // entirely.
    if (!IsActiveControl() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (!IsActiveControl())
        return;
    // The modifiers are kept for other methods, and any row drag left over from an earlier press
    // is dropped.
    m_lastShiftState = shift;
    m_dragPending = false;
    auto raiseMouseDown = [&] {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, at.x(), at.y());
    };
    // A non-negative result is the raw index of the column whose border is under the pointer.
    const int sizing = SizingColumnAt(at.x(), at.y());
    TXColumn *sized = sizing >= 0 ? ColumnAtRaw(sizing) : nullptr;
    // A left double click sets the optimal width when it lands on a sizing border with
    // roOptimalWidth; anywhere else it raises DblClick. Nothing else of the press handling runs.
    if (doubleClick && button == Qt::LeftButton) {
        if (sized && m_resizeOptions.Contains(roOptimalWidth))
            sized->SetWidthBase(sized->GetOptimalWidth());
        else
            DblClick();
        return;
    }
    // A middle click on a sizing border restores the column's default width when roDefaultWidth is
    // set.
    if (button == Qt::MiddleButton && sized && m_resizeOptions.Contains(roDefaultWidth)) {
        sized->SetWidthBase(sized->DefaultWidth());
        return;
    }
    // The base grid is always fed a synthetic left press, even when the right button moves
    // columns. OnMouseDown follows it.
    auto baseDown = [&] {
        QMouseEvent left(
            QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, shift);
        TCustomGrid::mousePressEvent(&left);
        raiseMouseDown();
    };
    // A left press on a column border starts the base grid's sizing.
    if (sizing >= 0 && button == Qt::LeftButton) {
        baseDown();
        return;
    }
    TGridCoord cell;
    TXColumn *title = titleColumnAt(at, cell);
    // Outside every cell, a left press still reaches the base grid; other buttons only raise the
    // event.
    if (cell.X < 0 || cell.Y < 0) {
        if (button == Qt::LeftButton)
            baseDown();
        else
            raiseMouseDown();
        return;
    }
    const bool titleArea = cell.Y < m_titleOffset;
    const bool corner = titleArea && cell.X < m_indicatorOffset;
    // Without title buttons, a press on the drop-down only raises OnMouseDown.
    if (titleArea && !m_options.Contains(dgTitleButtons) && onTitleDropDown(title, at)) {
        // The expand click follows on release.
        raiseMouseDown();
        return;
    }
    // A title-button press starts in three cases: in the corner when m_fillerButton is set; on a
    // button title off its header bands; or on a non-button title's drop-down. The press state is
    // recorded, the title repaints pressed, and the method returns without raising OnMouseDown.
    if (titleArea && button == Qt::LeftButton && m_options.Contains(dgTitleButtons)) {
        m_pressedTitle = title;
        const bool onDropDown = onTitleDropDown(title, at);
        const bool starts = corner ? m_fillerButton
                                   : (title
                                      && ((title->Title()->Button() && !onHeaderBand(title, at))
                                          || (!title->Title()->Button() && onDropDown)));
        if (starts) {
            m_titlePress = !corner;
            m_cornerPress = corner;
            m_pressShown = true;
            m_pressOnDropDown = onDropDown;
            m_pressPoint = at;
            if (LinkActive())
                m_dataLink->UpdateData();
            InvalidateEditor();
            InvalidateColumnTitle(title);
            return;
        }
        // With dgRightMoving the left button neither moves nor resizes titles, so a left press
        // that started no button ends here.
        if (m_options.Contains(dgRightMoving))
            return;
    }
    // Column resize or move goes to the base grid: by the right button under dgRightMoving, by the
    // left otherwise. m_rightMoving lets MouseUp forward the right release as a left one.
    if (titleArea && m_options.Contains(dgColumnResize)) {
        const bool acts = m_options.Contains(dgRightMoving) ? button == Qt::RightButton
                                                            : button == Qt::LeftButton;
        if (acts) {
            m_rightMoving = button == Qt::RightButton;
            if (LinkActive())
                m_dataLink->UpdateData();
            baseDown();
            return;
        }
    }
    // Data rows below DataRowCount are records. MouseUp treats the raw rows past them as the
    // append row and the total rows.
    const int dataRow = RawToDataRow(cell.Y);
    const bool dataArea = !titleArea && dataRow < DataRowCount();
    // A left press on a check-box data cell draws it pressed at once. Any toggle waits for the
    // release, in CellClick.
    if (dataArea && button == Qt::LeftButton) {
        m_pressedCell = cell;
        TXColumn *c = ColumnAtRaw(cell.X);
        if (c && c->CheckBox()) {
            m_checkBoxPress = true;
            m_checkBoxShown = true;
            InvalidateGridCell(cell.X, cell.Y);
        }
    }
    bool editorOpened = false;
    // EndUpdate runs on both the normal and the exception path, so a failing data-link call never
    // leaves the grid's update count raised.
    if (LinkActive() && (titleArea || dataArea)) {
        const bool rowScroll = m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll);
        BeginUpdate();
        try {
            m_dataLink->UpdateData();
            HideEditor();
            const int oldCol = Col();
            const int oldRow = Row();
            // The record moves by the distance between rows. Example: active record 2 and clicked
            // data row 5 give MoveBy(3).
            if (dataArea && dataRow != m_dataLink->activeRecord())
                m_dataLink->MoveBy(dataRow - m_dataLink->activeRecord());
            // Under row select with row scroll the column stays put; otherwise a click on a
            // non-fixed column selects it.
            if (cell.X >= TCustomGrid::FixedCols() && !rowScroll)
                GoToColumn(cell.X, 0);
            if (button == Qt::LeftButton && m_options.Contains(dgMultiSelect))
                mouseSelect(shift);
            const bool modifiersMatter
                = m_options.Contains(dgExtendedSelect) || m_options.Contains(dgAutoUnselectOff);
            // Col and Row were read before the moves above, so this is true only for a second left
            // click on the cell that was already current. Example: current cell (3,4) and a click
            // on (3,4) with no modifiers gives true.
            m_sameCellClick = button == Qt::LeftButton && cell.X == oldCol && cell.Y == oldRow
                              && !(modifiersMatter && (shift & kShiftAltCtrl));
            if (button == Qt::LeftButton) {
                TXColumn *c = SelectedColumn();
                // The editor opens on a second click on an editable, non-check-box cell, or on any
                // left click under dgAlwaysShowEditor. editorOpened reads EditorMode because
                // ShowEditor may leave the editor closed.
                if ((m_sameCellClick && c && !c->CheckBox() && c->ShowEdit())
                    || m_options.Contains(dgAlwaysShowEditor)) {
                    ShowEditor();
                    editorOpened = EditorMode();
                } else {
                    InvalidateEditor();
                }
            }
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    // A row drag is deferred until the pointer passes the drag distance. The cursor shows a copy
    // when more than one row is selected, and OnMouseDown is not raised.
    if (m_dragRows && button == Qt::LeftButton && dataArea && cell.X >= TCustomGrid::FixedCols()) {
        viewport()->setCursor(m_selectedRows->Count() > 1 ? Qt::DragCopyCursor
                                                          : Qt::DragMoveCursor);
        m_dragPending = true;
        m_pressPoint = at;
        return;
    }
    // A press that opened the editor raises no OnMouseDown.
    if (!editorOpened)
        raiseMouseDown();
}

// --- pointer tracking
// -----------------------------------------------------------------------------

void TXCustomDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Branches go in precedence order: title or corner press, then check-box press, then pending
    // row drag, then base-grid states such as sizing, and last hot tracking.
    m_lastShiftState = event->modifiers();
    const QPoint at = event->position().toPoint();
    GridGuarded([&] {
        if (m_titlePress || m_cornerPress) {
            TGridCoord cell;
            TXColumn *over = titleColumnAt(at, cell);
            const bool movable
                = m_titlePress && m_pressedTitle
                  && DataToRawColumn(m_pressedTitle->Index()) >= TCustomGrid::FixedCols();
            // A pressed title turns into a column move once the pointer travels horizontally past
            // the drag distance. This needs dgColumnResize, left-button moving, a non-fixed column
            // and a press off the drop-down. The press ends first so the pressed look is cleared.
            if (m_options.Contains(dgColumnResize) && !m_options.Contains(dgRightMoving) && movable
                && !m_pressOnDropDown
                && std::abs(at.x() - m_pressPoint.x()) > QApplication::startDragDistance()) {
                const QPoint from = m_pressPoint;
                endTitlePress();
                StartColumnMove(from);
                return;
            }
            bool shown;
            // The pressed look follows the pointer. A corner stays pressed while the pointer is
            // within the corner cells. A title stays pressed while on the same title, off its
            // bands, and on the drop-down too if the press began there.
            if (m_cornerPress)
                shown = cell.Y >= 0 && cell.Y < m_titleOffset && cell.X >= 0
                        && cell.X < m_indicatorOffset;
            else
                shown = over == m_pressedTitle && !onHeaderBand(over, at)
                        && (!m_pressOnDropDown || onTitleDropDown(over, at));
            // The pressed title repaints only when the shown state flips, not on every move.
            if (shown != m_pressShown) {
                m_pressShown = shown;
                InvalidateColumnTitle(m_pressedTitle);
            }
            return;
        }
        if (m_checkBoxPress) {
            const TGridCoord cell = MouseCoord(at.x(), at.y());
            const bool shown = cell == m_pressedCell;
            if (shown != m_checkBoxShown) {
                m_checkBoxShown = shown;
                InvalidateGridCell(m_pressedCell.X, m_pressedCell.Y);
            }
            return;
        }
        // Row drags measure the Manhattan distance; column moves above measure only the horizontal
        // one.
        if (m_dragPending && (event->buttons() & Qt::LeftButton)) {
            if ((at - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                m_dragPending = false;
                startRowDrag();
            }
            return;
        }
        // While the base grid is sizing or moving, hot tracking is skipped.
        if (GridState() != gsNormal) {
            TCustomGrid::mouseMoveEvent(event);
            return;
        }
        trackHot(at);
        TCustomGrid::mouseMoveEvent(event);
    });
}

// Works out the hot title, corner, drop-down and check-box cell under the point. A point of
// (-1,-1) clears them all. Titles repaint only under dgHotButtons, and cells only when
// IsFixedThemed.
void TXCustomDBGrid::trackHot(const QPoint &at)
{
    TXColumn *hot = nullptr;
    bool hotCorner = false;
    bool hotDrop = false;
    TGridCoord hotCell;
    TGridCoord cell;
    TXColumn *over = titleColumnAt(at, cell);
    // Titles are hot only with title buttons and never on a sizing border.
    if (m_options.Contains(dgTitleButtons) && cell.Y >= 0 && cell.Y < m_titleOffset
        && SizingColumnAt(at.x(), at.y()) < 0) {
        if (cell.X < m_indicatorOffset) {
            hotCorner = m_fillerButton;
        } else if (over && !onHeaderBand(over, at)) {
            hotDrop = onTitleDropDown(over, at);
            if (over->Title()->Button() || hotDrop)
                hot = over;
        }
    } else if (cell.Y >= m_titleOffset && RawToDataRow(cell.Y) < DataRowCount()) {
        TXColumn *c = ColumnAtRaw(cell.X);
        if (c && c->CheckBox())
            hotCell = cell;
    }
    // The old and new hot titles repaint only when something changed, so plain moves within one
    // title cost nothing.
    if (hot != m_hotTitle || hotCorner != m_hotCorner || hotDrop != m_hotOnDropDown) {
        TXColumn *old = m_hotTitle;
        const bool oldCorner = m_hotCorner;
        m_hotTitle = hot;
        m_hotCorner = hotCorner;
        m_hotOnDropDown = hotDrop;
        if (m_options.Contains(dgHotButtons)) {
            if (old || oldCorner)
                InvalidateColumnTitle(old);
            if (hot || hotCorner)
                InvalidateColumnTitle(hot);
        }
    }
    if (!(hotCell == m_hotCell)) {
        const TGridCoord old = m_hotCell;
        m_hotCell = hotCell;
        if (IsFixedThemed()) {
            if (old.X >= 0)
                InvalidateGridCell(old.X, old.Y);
            if (hotCell.X >= 0)
                InvalidateGridCell(hotCell.X, hotCell.Y);
        }
    }
}

// On leave, hot looks clear unless a title or corner press is live, so the pressed look survives
// the pointer leaving.
void TXCustomDBGrid::leaveEvent(QEvent *event)
{
    TCustomGrid::leaveEvent(event);
    if (!m_titlePress && !m_cornerPress)
        GridGuarded([&] { trackHot(QPoint(-1, -1)); });
}

// Clears the press flags after repainting the pressed title. m_pressedTitle and m_pressOnDropDown
// stay set; MouseUp clears m_pressedTitle on a left release.
void TXCustomDBGrid::endTitlePress()
{
    if (m_titlePress || m_cornerPress)
        InvalidateColumnTitle(m_pressedTitle);
    m_titlePress = false;
    m_cornerPress = false;
    m_pressShown = false;
}

// The drag payload uses a custom MIME type. It holds the hex of each selected bookmark, one per
// line, or the current record's bookmark when nothing is selected. exec runs until the drop ends,
// and the cursor is reset afterwards.
void TXCustomDBGrid::startRowDrag()
{
    if (!LinkActive())
        return;
    QByteArray rows;
    if (m_selectedRows->Count() > 0)
        for (const QByteArray &b : m_selectedRows->List())
            rows += b.toHex() + '\n';
    else
        rows = DataSet()->bookmark().toHex();
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/x-xdbgrid-rows"), rows);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    viewport()->unsetCursor();
}

// --- mouse up
// ----------------------------------------------------------------------------------------

void TXCustomDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // Every release goes through MouseUp, and the event is accepted either way.
    GridGuarded([&] { MouseUp(event->button(), event->modifiers(), event->position().toPoint()); });
    event->accept();
}

// With dgMarkerAutoToggle and the title's AutoToggle, the marker toggles: false is passed when
// Control is held, true otherwise. OnTitleClick follows either way.
void TXCustomDBGrid::titleClick(TXColumn *column, Qt::KeyboardModifiers shift)
{
    if (m_options.Contains(dgMarkerAutoToggle) && column->Title()->AutoToggle())
        column->Title()->ToggleMarker(!(shift & Qt::ControlModifier));
    if (OnTitleClick)
        OnTitleClick(column);
}

// Press state is copied before endTitlePress and the check-box reset clear it, because the click
// decision below depends on what was pressed.
void TXCustomDBGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &at)
{
    m_lastShiftState = shift;
    const bool titlePress = m_titlePress;
    const bool cornerPress = m_cornerPress;
    const bool pressOnDropDown = m_pressOnDropDown;
    TXColumn *pressed = m_pressedTitle;
    const bool checkPress = m_checkBoxPress && m_checkBoxShown;
    const TGridCoord pressedCell = m_pressedCell;
    const bool dragPending = m_dragPending;
    m_dragPending = false;
    if (dragPending)
        viewport()->unsetCursor();
    endTitlePress();
    if (m_checkBoxPress) {
        m_checkBoxPress = false;
        m_checkBoxShown = false;
        InvalidateGridCell(pressedCell.X, pressedCell.Y);
    }
    if (button == Qt::LeftButton) {
        trackHot(QPoint(-1, -1));
        m_pressedTitle = nullptr;
    }
    // Only a right release ends a right-button column move.
    const bool rightMove = m_rightMoving && button == Qt::RightButton;
    if (rightMove)
        m_rightMoving = false;

    // The base grid sees the release only when it is sizing or moving, as a synthetic left
    // release, and only for a left release or the end of a right move.
    const TGridState state = GridState();
    if (state != gsNormal) {
        QMouseEvent left(
            QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton, shift);
        if (button == Qt::LeftButton || rightMove)
            TCustomGrid::mouseReleaseEvent(&left);
    }
    // OnMouseUp is raised before any click event.
    if (OnMouseUp)
        OnMouseUp(this, button, shift, at.x(), at.y());
    // Only a sizing ends here: a title that was pressed for a column move
    // that did not happen (or did) is still clicked.
    if (state == gsColSizing || state == gsRowSizing || rightMove)
        return;
    // A release over the visible in-place editor is the editor's, so no click follows.
    if (TInplaceEdit *e = InplaceEditor(); e && e->isVisible() && e->geometry().contains(at))
        return;
    // A right release that ended no column move opens a context menu.
    if (button == Qt::RightButton && !rightMove) {
        showRightButtonMenu(at);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    TGridCoord cell;
    TXColumn *title = titleColumnAt(at, cell);
    if (cell.X < 0 || cell.Y < 0)
        return;
    const int dataRow = RawToDataRow(cell.Y);
    const int dataRows = DataRowCount();
    TXColumn *column = ColumnAtRaw(cell.X);
    // Data rows past the append row are totals. Example: 10 data rows and dataRow 12 give total
    // index 12 - 10 - 1 = 1. With no column there, the release counts as an indicator click.
    if (dataRow > dataRows) {
        if (column) {
            TotalClick(column, dataRow - dataRows - 1);
        } else {
            IndicatorClick();
        }
        return;
    }
    if (dataRow >= 0) {
        // The append row takes no click. Neither does a release after a title or corner press that
        // ended over data while title buttons are on.
        if (dataRow == dataRows
            || (m_options.Contains(dgTitleButtons) && (titlePress || cornerPress)))
            return;
        // A check-box click needs the release on the very cell that was pressed while its pressed
        // look was still shown. A check-box cell released any other way gets no click.
        if (checkPress && cell == pressedCell) {
            CellClick(column);
        } else if (!column) {
            IndicatorClick();
        } else if (!column->CheckBox()) {
            const bool rowScroll
                = m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll);
            // Under row select with row scroll, or on a fixed column, the clicked column is
            // reported; otherwise the selected column that MouseDown moved to.
            CellClick(rowScroll || cell.X < TCustomGrid::FixedCols() ? column : SelectedColumn());
        }
        return;
    }
    // The title area.
    const bool corner = cell.X < m_indicatorOffset;
    int band = -1;
    const bool onBand = onHeaderBand(title, at, &band);
    // Negative data rows are the title area. With title buttons, a click counts only when the
    // release lands on the same title or corner that was pressed. A band click counts only when no
    // title press was made.
    if (m_options.Contains(dgTitleButtons)) {
        if (corner ? !cornerPress : (title != pressed || !title))
            return;
        if (onBand) {
            if (!titlePress)
                HeaderClick(title, band);
            return;
        }
        if (cornerPress)
            FillerClick();
        else if (titlePress && pressOnDropDown)
            ExpandClick(title);
        else if (titlePress)
            titleClick(title, shift);
        return;
    }
    // Without title buttons, the release position alone picks the click.
    if (corner)
        FillerClick();
    else if (onBand)
        HeaderClick(title, band);
    else if (title && onTitleDropDown(title, at))
        ExpandClick(title);
    else if (title)
        titleClick(title, shift);
}

// A check box toggles only when the column shows edits and is either unbound or in a grid with
// dgEditing, and its mode is a cell click, or a select click on the already-current cell
// (m_sameCellClick). OnCellClick is raised whether or not it toggled.
void TXCustomDBGrid::CellClick(TXColumn *column)
{
    if (column && column->CheckBox() && column->ShowEdit()
        && (column->FieldName().isEmpty() || m_options.Contains(dgEditing))
        && (column->CheckBoxToggle() == ctOnCellClick
            || (column->CheckBoxToggle() == ctSelectClick && m_sameCellClick)))
        column->ToggleCheckBox();
    if (OnCellClick)
        OnCellClick(column);
}

// --- right-button menus
// ------------------------------------------------------------------------------

void TXCustomDBGrid::showRightButtonMenu(const QPoint &at)
{
    // The menu depends on the area. Corner title cells get the filler menu, indicator data cells
    // the indicator menu, titles off a band their title menu, data cells the column menu, and
    // total rows the total's menu.
    TGridCoord cell;
    TXColumn *title = titleColumnAt(at, cell);
    QMenu *menu = nullptr;
    const bool onTitle = cell.X >= 0 && cell.Y >= 0 && cell.Y < m_titleOffset;
    if (cell.X >= 0 && cell.Y >= 0) {
        const int dataRow = RawToDataRow(cell.Y);
        const int dataRows = DataRowCount();
        TXColumn *column = ColumnAtRaw(cell.X);
        if (!column) {
            if (cell.Y < m_titleOffset)
                menu = FillerPopupMenu();
            else if (dataRow < dataRows)
                menu = IndicatorPopupMenu();
        } else if (cell.Y < m_titleOffset) {
            // When the right button moves this column, its title offers no menu, so a right drag
            // there is not interrupted.
            const bool rightMoves
                = m_options.Contains(dgColumnResize) && m_options.Contains(dgRightMoving)
                  && m_resizeOptions.Contains(roColumnMoving) && cell.X >= TCustomGrid::FixedCols();
            if (title && !onHeaderBand(title, at) && !rightMoves)
                menu = title->Title()->PopupMenu();
        } else if (dataRow < dataRows) {
            menu = column->PopupMenu();
        } else if (dataRow > dataRows) {
            if (TXColumnTotal *total = column->TotalAt(dataRow - dataRows - 1))
                menu = total->PopupMenu();
        }
    }
    // Only a specific menu closes the editor first.
    if (!menu) {
        // What the grid does with any other right click: its own menu, never
        // on the titles.
        if (!onTitle && m_popupMenu)
            PopupMenuAt(m_popupMenu, viewport()->mapToGlobal(at), false);
        return;
    }
    HideEditor();
    PopupMenuAt(menu, viewport()->mapToGlobal(at), m_options.Contains(dgAlwaysShowEditor));
}
