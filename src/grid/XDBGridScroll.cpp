// Scrolling by wheel and by the pointer held beyond an edge, the row
// selection that keys and clicks make with Shift, Ctrl and Alt, the walks
// over the data set that select many rows at once, and the bracket that
// keeps the current record on its screen row while the data set is walked.

#include "src/grid/XDBGrids.h"

#include "platform/db/DataSet.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XGridDataLinks.h"

#include <QWheelEvent>

#include <algorithm>

using platform::db::DataSet;

// --- the wheel -----------------------------------------------------------------------------------

void TXCustomDBGrid::wheelEvent(QWheelEvent *event)
{
    // One notch is 120 eighths of a degree; finer wheels add up to notches.
    m_wheelDelta += event->angleDelta().y();
    const QPoint at = event->position().toPoint();
    // Each whole notch of 120 calls one handler and any remainder stays in m_wheelDelta for later
    // events; a delta of 180 makes one wheel-up call and keeps 60.
    GridGuarded([&] {
        while (m_wheelDelta >= 120) {
            m_wheelDelta -= 120;
            DoMouseWheelUp(event->modifiers(), at);
        }
        while (m_wheelDelta <= -120) {
            m_wheelDelta += 120;
            DoMouseWheelDown(event->modifiers(), at);
        }
    });
    event->accept();
}

void TXCustomDBGrid::wheelScroll(int rows)
{
    // Without double buffering the link just moves by the given number of rows.
    if (!m_doubleBuffered) {
        m_dataLink->MoveBy(rows);
        return;
    }
    DataSet()->checkBrowseMode();
    HideEditor();
    ++m_internalScroll;
    // The move runs inside the data-set-update bracket with takeCurrent true, so the record
    // reached goes back to the screen row the old current record held and the view scrolls around
    // it.
    BeginDataSetUpdate();
    try {
        m_dataLink->MoveBy(rows);
    } catch (...) {
        EndDataSetUpdate(true);
        --m_internalScroll;
        throw;
    }
    EndDataSetUpdate(true);
    --m_internalScroll;
    // The editor hidden above comes back only with dgAlwaysShowEditor.
    if (m_options.Contains(dgAlwaysShowEditor))
        ShowEditor();
}

bool TXCustomDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers shift, const QPoint &mousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    // A handler that sets handled, or an inactive link, skips the default scroll; the method
    // reports true in every case.
    if (handled || !LinkActive())
        return true;
    // In an untouched insert, wheeling down cancels the insert instead of scrolling, unless the
    // link is at Eof.
    if (untouchedInsert()) {
        if (!m_dataLink->Eof())
            DataSet()->cancel();
        return true;
    }
    wheelScroll(WheelScrollRowCount());
    return true;
}

bool TXCustomDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers shift, const QPoint &mousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    if (handled || !LinkActive())
        return true;
    // Wheeling up cancels an untouched insert only at Eof; otherwise it scrolls.
    if (untouchedInsert() && m_dataLink->Eof()) {
        DataSet()->cancel();
        return true;
    }
    wheelScroll(-WheelScrollRowCount());
    return true;
}

void TXCustomDBGrid::TimedScroll(TGridScrollDirection direction)
{
    if (!LinkActive()) {
        TCustomGrid::TimedScroll(direction);
        return;
    }
    if (direction == sdUp)
        m_dataLink->MoveBy(-(m_dataLink->activeRecord() + 1));
    else if (direction == sdDown)
        m_dataLink->MoveBy(m_dataLink->recordCount() - m_dataLink->activeRecord());
    else
        TCustomGrid::TimedScroll(direction);
}

// --- selection by keys
// ---------------------------------------------------------------------------------

void TXCustomDBGrid::selectionReset()
{
    // Bookmarks are cleared only under multi-select without dgAutoUnselectOff, but shift-selecting
    // ends in every case.
    if (m_options.Contains(dgMultiSelect) && !m_options.Contains(dgAutoUnselectOff))
        m_selectedRows->ClearBookmarks();
    m_shiftSelecting = false;
}

void TXCustomDBGrid::selectionStep(bool select, int direction)
{
    bool began = false;
    bool selectAfter = false;
    BeginUpdate();
    try {
        if (LinkActive() && select && m_options.Contains(dgMultiSelect)
            && (m_lastShiftState & Qt::ShiftModifier)) {
            // The first shifted step anchors on the current row, selects it and selects the row it
            // reaches.
            if (!m_shiftSelecting) {
                BeginSelectionUpdate();
                began = true;
                SetSelectionAnchor(m_selectedRows->CurrentRow());
                m_selectedRows->SetCurrentRowSelected(true);
                m_shiftSelecting = true;
                selectAfter = true;
            } else {
                const int order = m_selectedRows->Compare(m_selectedRows->CurrentRow(), m_anchor);
                // side is the sign of the current row's order against the anchor. A step away from
                // the anchor, or any step from it (side 0), selects the row reached. A step back
                // toward it unselects the row being left; with the anchor at row 5 and the current
                // row at 7, direction -1 gives 0, so row 7 is unselected and row 6 becomes
                // current.
                const int side = order < 0 ? -1 : (order > 0 ? 1 : 0);
                if (direction + side != 0)
                    selectAfter = true;
                else
                    m_selectedRows->SetCurrentRowSelected(false);
            }
        } else {
            selectionReset();
        }
        m_dataLink->MoveBy(direction);
        if (selectAfter)
            m_selectedRows->SetCurrentRowSelected(true);
    } catch (...) {
        EndUpdate();
        if (began)
            EndSelectionUpdate();
        throw;
    }
    EndUpdate();
    if (began)
        EndSelectionUpdate();
}

void TXCustomDBGrid::pageSelect(int direction)
{
    BeginSelectionUpdate();
    BeginUpdate();
    try {
        const int rows = VisibleDataRows();
        // One page is VisibleDataRows steps, ending early at Bof or Eof.
        for (int i = 0; i < rows; ++i) {
            if (direction < 0) {
                if (m_dataLink->Bof())
                    break;
                priorRow(true);
            } else {
                if (m_dataLink->Eof())
                    break;
                nextRow(true, false);
            }
        }
    } catch (...) {
        EndUpdate();
        EndSelectionUpdate();
        throw;
    }
    EndUpdate();
    EndSelectionUpdate();
}

// --- selection by clicks
// ---------------------------------------------------------------------------

void TXCustomDBGrid::mouseSelect(Qt::KeyboardModifiers shift)
{
    m_shiftSelecting = false;
    const bool extended = m_options.Contains(dgExtendedSelect);
    const bool shifted = shift & Qt::ShiftModifier;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool alt = shift & Qt::AltModifier;
    // The tests run in order, so Shift+Ctrl+Alt selects all rows and never reaches the toggle
    // branch below.
    if (extended && shifted && alt) {
        SelectAllRows();
    } else if (extended && ctrl && alt) {
        ToggleAllRows();
    } else if ((extended || m_options.Contains(dgAutoUnselectOff)) && alt) {
        ClearSelection();
    } else if (extended && shifted && ctrl) {
        // Shift+Ctrl toggles from the anchor to the current row, anchoring on the current row
        // first when no anchor exists.
        if (m_anchor.isEmpty())
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        ToggleRowRange();
    } else if (extended && shifted) {
        BeginSelectionUpdate();
        try {
            // Shift alone replaces the selection with the range between the anchor and the current
            // row.
            m_selectedRows->ClearBookmarks();
            SelectRowRange();
        } catch (...) {
            EndSelectionUpdate();
            throw;
        }
        EndSelectionUpdate();
    } else if (ctrl) {
        // Ctrl toggles the clicked row and moves the anchor there even without extended select.
        ToggleCurrentRow();
        SetSelectionAnchor(m_selectedRows->CurrentRow());
    } else if (!m_options.Contains(dgAutoUnselectOff)) {
        // A plain click with auto-unselect on clears the selection and anchors on the current row;
        // dgClickSelectOff leaves that row unselected.
        if (m_optionsEx.Contains(dgClickSelectOff)) {
            m_selectedRows->ClearBookmarks();
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        } else {
            BeginSelectionUpdate();
            try {
                m_selectedRows->ClearBookmarks();
                SelectCurrentRow();
                SetSelectionAnchor(m_selectedRows->CurrentRow());
            } catch (...) {
                EndSelectionUpdate();
                throw;
            }
            EndSelectionUpdate();
        }
    }
}

// --- walks over the data set ---------------------------------------------------------------------

void TXCustomDBGrid::walkFrame(const std::function<void()> &walk)
{
    DataSet()->checkBrowseMode();
    BeginSelectionUpdate();
    // takeCurrent false below puts the record that was current before the walk back on its old
    // screen row once the walk ends.
    BeginDataSetUpdate();
    try {
        walk();
    } catch (...) {
        EndDataSetUpdate(false);
        EndSelectionUpdate();
        throw;
    }
    EndDataSetUpdate(false);
    EndSelectionUpdate();
}

void TXCustomDBGrid::SelectAllRows()
{
    if (!LinkActive())
        return;
    platform::db::DataSet *ds = DataSet();
    ds->checkBrowseMode();
    BeginSelectionUpdate();
    BeginDataSetUpdate();
    // finish runs on both success and failure, so the anchor is taken only after EndDataSetUpdate
    // has put the old current record back.
    auto finish = [&] {
        EndDataSetUpdate(false);
        SetSelectionAnchor(m_selectedRows->CurrentRow());
        InvalidateDataRows();
        EndSelectionUpdate();
    };
    try {
        m_selectedRows->ClearDirect();
        DoRowSelect(saClear);
        ds->first();
        while (!ds->eof()) {
            // Bookmarks are appended in data-set order; the walk ends at Eof or when a move
            // advances no record.
            m_selectedRows->InsertAt(m_selectedRows->Count(), ds->bookmark());
            DoRowSelect(saSelect);
            if (ds->moveBy(1) == 0)
                break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TXCustomDBGrid::ToggleAllRows()
{
    if (!LinkActive())
        return;
    walkFrame([this] {
        platform::db::DataSet *ds = DataSet();
        ds->first();
        while (!ds->eof()) {
            // Each record's selection flips, so selected rows become unselected and the rest
            // become selected.
            ToggleCurrentRow();
            if (ds->moveBy(1) == 0)
                break;
        }
    });
    InvalidateDataRows();
}

void TXCustomDBGrid::ToggleCurrentRow()
{
    if (!LinkActive())
        return;
    const QByteArray b = m_selectedRows->CurrentRow();
    // A current row without a bookmark is left unchanged.
    if (b.isEmpty())
        return;
    m_selectedRows->SetCurrentRowSelected(!m_selectedRows->CurrentRowSelected());
}

void TXCustomDBGrid::SelectCurrentRow()
{
    if (!LinkActive())
        return;
    m_selectedRows->SetCurrentRowSelected(true);
}

namespace {

// Acts on every record from the current one back to the anchor.
void walkToAnchor(DataSet *ds,
                  TXBookmarkList &rows,
                  const QByteArray &anchor,
                  const std::function<void()> &act)
{
    // Only one of the two loops runs: the first steps back while the record lies after the anchor,
    // the second forward while it lies before. Both stop when a move goes nowhere. With the anchor
    // at record 3 and the current record 6, records 6, 5 and 4 are acted on in the loop and 3 by
    // the final test.
    while (rows.Compare(ds->bookmark(), anchor) > 0) {
        act();
        if (ds->moveBy(-1) == 0)
            break;
    }
    while (rows.Compare(ds->bookmark(), anchor) < 0) {
        act();
        if (ds->moveBy(1) == 0)
            break;
    }
    if (rows.Compare(ds->bookmark(), anchor) == 0)
        act();
}

} // namespace

void TXCustomDBGrid::SelectRowRange()
{
    if (!LinkActive())
        return;
    walkFrame([this] {
        // Without an anchor the current row becomes the anchor, so the range is that row alone.
        if (m_anchor.isEmpty())
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        walkToAnchor(DataSet(), *m_selectedRows, m_anchor, [this] { SelectCurrentRow(); });
    });
    InvalidateDataRows();
}

void TXCustomDBGrid::ToggleRowRange()
{
    if (!LinkActive())
        return;
    walkFrame([this] {
        if (m_anchor.isEmpty())
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        walkToAnchor(DataSet(), *m_selectedRows, m_anchor, [this] { ToggleCurrentRow(); });
    });
    InvalidateDataRows();
}

// --- the data-set-update bracket
// -------------------------------------------------------------------

void TXCustomDBGrid::BeginDataSetUpdate()
{
    // Only the outermost Begin with an active link saves the bookmark, screen row and data set and
    // disables controls; nested calls just count.
    if (m_dataSetUpdate++ > 0 || !LinkActive())
        return;
    m_updateBookmark = DataSet()->bookmark();
    m_updateRow = m_dataLink->activeRecord();
    m_updateDataSet = DataSet();
    m_updateDataSet->disableControls();
}

void TXCustomDBGrid::EndDataSetUpdate(bool takeCurrent)
{
    // An End with no open bracket is ignored, and inner Ends only count down.
    if (m_dataSetUpdate == 0 || --m_dataSetUpdate > 0)
        return;
    QPointer<platform::db::DataSet> disabled = m_updateDataSet;
    m_updateDataSet = nullptr;
    // The guarded pointer is null when the disabled data set no longer exists, and then nothing is
    // restored or re-enabled.
    if (!disabled)
        return;
    ++m_suppressResize;
    // finish re-enables controls and drops the resize suppression whether restoring succeeds or
    // throws.
    auto finish = [&] {
        disabled->enableControls();
        // The markers follow the order the grid last accepted.
        if (OrderFields() != m_pendingOrder)
            SetOrderFieldsInternal(m_pendingOrder);
        --m_suppressResize;
    };
    try {
        // The position is restored only when the link still shows the data set that was disabled.
        // takeCurrent keeps the record now current; otherwise the one saved at Begin is used, and
        // in both cases it goes on the saved screen row.
        if (LinkActive() && disabled == DataSet()) {
            if (takeCurrent)
                m_updateBookmark = disabled->bookmark();
            RestoreRowPosition(m_updateRow, m_updateBookmark);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool TXCustomDBGrid::RestoreRowPosition(int row, QByteArray bookmark)
{
    if (!LinkActive())
        return false;
    platform::db::DataSet *ds = DataSet();
    // The row is clamped into the link's records; with 5 records row 8 becomes 4, and with none it
    // becomes 0.
    row = std::clamp(row, 0, std::max(m_dataLink->recordCount() - 1, 0));
    if (bookmark.isEmpty())
        bookmark = ds->bookmark();
    // An empty bookmark falls back to the current record's, and fails only when that is empty too
    // or the bookmark is not valid.
    if (bookmark.isEmpty() || !ds->bookmarkValid(bookmark))
        return false;
    // gotoBookmark is called only when the data set is not already on that record.
    if (bookmark != ds->bookmark())
        ds->gotoBookmark(bookmark);
    m_dataLink->placeActiveRecord(row);
    return true;
}
