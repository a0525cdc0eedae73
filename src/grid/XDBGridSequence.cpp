// The record sequence the grid counts itself for data sets that cannot
// number their records.

#include "src/grid/XDBGrids.h"

#include "src/grid/XGridDataLinks.h"
#include "platform/db/DataSet.h"

#include <climits>

using platform::db::DataSetState;

// --- the record sequence -------------------------------------------------------------------------

bool TXCustomDBGrid::SequenceMode() const
{
    // Sequence mode needs the dgForceSequence option and an active link, so UpdateSequence and
    // RequestSequence do nothing without both.
    return m_options.Contains(dgForceSequence) && LinkActive();
}

void TXCustomDBGrid::UpdateSequence()
{
    if (m_countingSequence)
        return;
    // Counting moves the cursor, so it only runs in Browse; a record being inserted or edited is
    // left alone.
    if (LinkActive() && DataSet()->state() != DataSetState::Browse)
        return;
    if (!SequenceMode())
        return;
    // Set before anything can move the data set, so a call re-entered from events raised by the
    // moves returns at once.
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
                // moveBy's result is taken as the signed number of records moved. With 10 records
                // and the current one fifth: moving back gives -4, so RecNo is 5; moving forward
                // from the first gives 9, so Count is 10.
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
    // Only reached when counting succeeded.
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
    // With dgDelayUpdateSequence the recount waits, and the scroll bar, row count and repaint
    // follow it in the same delayed call.
    StartDelayed(gtSequence, [this] {
        UpdateSequence();
        UpdateVerticalScrollBar();
        UpdateRowCount();
        InvalidateEditor();
        InvalidateGrid();
    });
}
