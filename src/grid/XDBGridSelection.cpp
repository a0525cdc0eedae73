// Selection operations that walk the data set (select all, ranges back to
// the anchor, toggles), the bracket that keeps the current record on its
// screen row while the grid walks the data set, and the record sequence the
// grid counts itself for data sets that cannot number their records.
//
// Every walk runs inside one selection bracket, so a walk over thousands of
// records reaches OnSelectedRowsChanged (and the totals) once.

#include "src/grid/XDBGrids.h"

#include "src/grid/XDBGridErrors.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/DataSet.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

// The frame of a walk: pending edits posted, one selection bracket, the
// current record back on its row afterwards (also after an error).
template<typename Walk>
void walkFrame(TXCustomDBGrid &grid, Walk &&walk)
{
    grid.DataSet()->checkBrowseMode();
    grid.BeginSelectionUpdate();
    grid.BeginDataSetUpdate();
    try {
        walk();
    } catch (...) {
        grid.EndDataSetUpdate(false);
        grid.InvalidateDataRows();
        grid.EndSelectionUpdate();
        throw;
    }
    grid.EndDataSetUpdate(false);
    grid.InvalidateDataRows();
    grid.EndSelectionUpdate();
}

// Acts on every record from the current one back to the anchor, the anchor
// included.
template<typename Act>
void walkToAnchor(DataSet *ds, TXBookmarkList &rows, const QByteArray &anchor, Act &&act)
{
    while (rows.Compare(ds->bookmark(), anchor) > 0 && !ds->bof()) {
        act();
        ds->prior();
    }
    while (rows.Compare(ds->bookmark(), anchor) < 0 && !ds->eof()) {
        act();
        ds->next();
    }
    if (rows.Compare(ds->bookmark(), anchor) == 0)
        act();
}

} // namespace

void TXCustomDBGrid::SelectAllRows()
{
    if (!LinkActive())
        return;
    platform::db::DataSet *ds = DataSet();
    ds->checkBrowseMode();
    BeginSelectionUpdate();
    BeginDataSetUpdate();
    // The anchor is the current record again, also after a failed walk.
    auto finish = [this] {
        EndDataSetUpdate(false);
        SetSelectionAnchor(m_selectedRows->CurrentRow());
        InvalidateDataRows();
        EndSelectionUpdate();
    };
    try {
        // One pass in bookmark order rebuilds the list without searching it.
        m_selectedRows->ClearDirect();
        DoRowSelect(saClear);
        ds->first();
        while (!ds->eof()) {
            m_selectedRows->InsertAt(m_selectedRows->Count(), ds->bookmark());
            DoRowSelect(saSelect);
            ds->next();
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
    walkFrame(*this, [this] {
        platform::db::DataSet *ds = DataSet();
        ds->first();
        while (!ds->eof()) {
            ToggleCurrentRow();
            ds->next();
        }
    });
}

void TXCustomDBGrid::ToggleCurrentRow()
{
    if (!LinkActive() || m_selectedRows->CurrentRow().isEmpty())
        return;
    m_selectedRows->SetCurrentRowSelected(!m_selectedRows->CurrentRowSelected());
}

void TXCustomDBGrid::SelectCurrentRow()
{
    if (!LinkActive())
        return;
    m_selectedRows->SetCurrentRowSelected(true);
}

void TXCustomDBGrid::SelectRowRange()
{
    if (!LinkActive())
        return;
    walkFrame(*this, [this] {
        if (m_anchor.isEmpty())
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        walkToAnchor(DataSet(), *m_selectedRows, m_anchor, [this] { SelectCurrentRow(); });
    });
}

void TXCustomDBGrid::ToggleRowRange()
{
    if (!LinkActive())
        return;
    walkFrame(*this, [this] {
        if (m_anchor.isEmpty())
            SetSelectionAnchor(m_selectedRows->CurrentRow());
        walkToAnchor(DataSet(), *m_selectedRows, m_anchor, [this] { ToggleCurrentRow(); });
    });
}

// --- the data-set-update bracket ----------------------------------------------------------------

void TXCustomDBGrid::BeginDataSetUpdate()
{
    if (m_dataSetUpdate++ > 0 || !LinkActive())
        return;
    platform::db::DataSet *ds = DataSet();
    m_updateBookmark = ds->bookmark();
    m_updateRow = m_dataLink->activeRecord();
    m_updateDataSet = ds;
    ds->disableControls();
}

void TXCustomDBGrid::EndDataSetUpdate(bool takeCurrent)
{
    if (m_dataSetUpdate == 0 || --m_dataSetUpdate > 0)
        return;
    QPointer<platform::db::DataSet> disabled = m_updateDataSet;
    m_updateDataSet = nullptr;
    if (!disabled)
        return;
    ++m_suppressResize;
    auto finish = [&] {
        disabled->enableControls();
        // The markers follow the order the grid last accepted.
        if (OrderFields() != m_pendingOrder)
            SetOrderFieldsInternal(m_pendingOrder);
        --m_suppressResize;
    };
    try {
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
    row = std::clamp(row, 0, std::max(m_dataLink->recordCount() - 1, 0));
    if (bookmark.isEmpty())
        bookmark = ds->bookmark();
    if (bookmark.isEmpty() || !ds->bookmarkValid(bookmark))
        return false;
    if (bookmark != ds->bookmark())
        ds->gotoBookmark(bookmark);
    m_dataLink->placeActiveRecord(row);
    return true;
}

// --- the record sequence -------------------------------------------------------------------------

bool TXCustomDBGrid::SequenceMode() const
{
    return m_options.Contains(dgForceSequence) && LinkActive();
}

void TXCustomDBGrid::UpdateSequence()
{
    if (m_countingSequence)
        return;
    if (LinkActive() && DataSet()->state() != DataSetState::Browse)
        return;
    if (!SequenceMode())
        return;
    m_countingSequence = true;
    platform::db::DataSet *ds = DataSet();
    auto finish = [&] {
        ds->enableControls();
        --m_suppressResize;
        m_countingSequence = false;
    };
    try {
        ds->checkBrowseMode();
        const QByteArray bookmark = ds->bookmark();
        const int row = m_dataLink->activeRecord();
        ds->disableControls();
        ++m_suppressResize;
        m_seqCount = 0;
        m_seqRecNo = 0;
        try {
            if (!ds->isEmpty()) {
                m_seqRecNo = 1 - ds->moveBy(-INT_MAX);
                m_seqCount = ds->moveBy(INT_MAX) + 1;
                RestoreRowPosition(row, bookmark);
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
    } catch (...) {
        m_countingSequence = false;
        throw;
    }
    SequenceUpdated();
}

void TXCustomDBGrid::SequenceUpdated()
{
    if (OnSequenceUpdated)
        OnSequenceUpdated(this);
}

void TXCustomDBGrid::RequestSequence(bool checkAuto)
{
    if (m_loading || m_countingSequence || m_computingTotals)
        return;
    if (checkAuto && !m_optionsEx.Contains(dgAutoUpdateSequence))
        return;
    if (!SequenceMode())
        return;
    if (!m_optionsEx.Contains(dgDelayUpdateSequence)) {
        UpdateSequence();
        return;
    }
    StartDelayed(gtSequence, [this] {
        UpdateSequence();
        UpdateVerticalScrollBar();
        UpdateRowCount();
        InvalidateEditor();
        InvalidateGrid();
    });
}
