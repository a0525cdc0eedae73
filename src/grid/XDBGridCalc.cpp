// The totals calculation: which records a calculation visits, which total
// cells take part in each pass, when a recalculation is asked for (at once
// or once after a burst of requests), the texts of total cells and the
// repaints of totals bound to fields.

#include "src/grid/XDBGrids.h"

#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

namespace {

// True when any of the four total areas is shown.
bool anyTotalArea(TXDBGridOptionsEx o)
{
    return o.Intersects(TXDBGridOptionsEx{dgTotalHeader, dgTotalValues, dgTotalFields,
                                          dgTotalFooter});
}

TXDBGridOptionEx selectionTwin(TXDBGridOptionEx area)
{
    // Anything other than the header or the values maps to the footer's selection option, so
    // dgTotalFooter yields dgTotalFooterSelected.
    switch (area) {
    case dgTotalHeader:
        return dgTotalHeaderSelected;
    case dgTotalValues:
        return dgTotalValuesSelected;
    default:
        return dgTotalFooterSelected;
    }
}

} // namespace

void TXCustomDBGrid::CalcTotals(bool selectedOnly)
{
    // Guards against re-entry from handlers called during the passes; RequestTotals drops requests
    // under the same flag.
    if (m_computingTotals)
        return;
    platform::db::DataSet *ds = DataSet();
    // The records are moved below, so a linked data set in any state other than browse is left
    // alone. An inactive link still gets its reset and final passes.
    if (LinkActive() && ds->state() != DataSetState::Browse)
        return;
    m_computingTotals = true;
    // A selection-only run re-applies OptionsEx, which shows or hides the
    // areas bound to the selection.
    auto finish = [this, selectedOnly] {
        m_computingTotals = false;
        if (selectedOnly)
            SetOptionsEx(m_optionsEx);
    };
    // With nothing to calculate, only the flag is cleared; no pass runs and TotalsUpdated is not
    // called.
    if (!m_totals->CalcValues()) {
        finish();
        return;
    }
    try {
        // Records are walked only when the reset pass found a taking part total and there are
        // records. Otherwise only the final pass follows.
        if (CalcTotalsPass(cpReset, selectedOnly) && LinkActive() && !ds->isEmpty()) {
            ds->checkBrowseMode();
            // The bookmark and active row are saved so restore can put the cursor and the grid's
            // row position back after the walk.
            const QByteArray bookmark = ds->bookmark();
            const int row = m_dataLink->activeRecord();
            // Controls stay disabled and resizing is suppressed while records move; restore undoes
            // both on both the normal and the exception path.
            ds->disableControls();
            ++m_suppressResize;
            auto restore = [&] {
                RestoreRowPosition(row, bookmark);
                ds->enableControls();
                --m_suppressResize;
            };
            try {
                enum { None, Whole, Selected } rows = None;
                // For example, dgCalcSelectedRows with dgCalcWholeDataSet walks the selection when
                // rows are selected and the whole set when none are. dgCalcSelectedRows alone
                // walks the selection even when it is empty. Without either option only the reset
                // and final passes run.
                if (selectedOnly)
                    rows = Selected;
                else if (m_optionsEx.Contains(dgCalcSelectedRows)
                         && (!m_optionsEx.Contains(dgCalcWholeDataSet)
                             || m_selectedRows->Count() > 0))
                    rows = Selected;
                else if (m_optionsEx.Contains(dgCalcWholeDataSet))
                    rows = Whole;
                if (rows == Whole) {
                    ds->first();
                    while (!ds->eof()) {
                        CalcTotalsPass(cpCalcRec, selectedOnly);
                        ds->next();
                    }
                } else if (rows == Selected) {
                    // The bookmark list is copied before the cursor moves, and records are visited
                    // in its order.
                    const QList<QByteArray> list = m_selectedRows->List();
                    for (const QByteArray &b : list) {
                        ds->gotoBookmark(b);
                        CalcTotalsPass(cpCalcRec, selectedOnly);
                    }
                }
            } catch (...) {
                restore();
                throw;
            }
            restore();
        }
        // The final pass runs even when no records were walked, so every total is finished from
        // its reset state.
        CalcTotalsPass(cpFinal, selectedOnly);
    } catch (...) {
        // The flag is cleared on failure too; otherwise every later request would be dropped.
        finish();
        throw;
    }
    finish();
    TotalsUpdated();
}

bool TXCustomDBGrid::CalcTotalsPass(TCalcPass pass, bool selectedOnly)
{
    // OnTotalCalcQuery can skip a record; none of the totals then see it.
    if (pass == cpCalcRec && !DoTotalCalcQuery(DataSet()))
        return false;
    const bool header = TotalAreaIncluded(dgTotalHeader, pass, selectedOnly);
    const bool values = TotalAreaIncluded(dgTotalValues, pass, selectedOnly);
    const bool footer = TotalAreaIncluded(dgTotalFooter, pass, selectedOnly);
    // Calculate is put before the OR so it runs for every total even after one has already
    // returned true.
    bool any = false;
    for (int i = 0; i < m_columns->Count(); ++i) {
        TXColumn *c = m_columns->Items(i);
        if (header)
            any = c->TotalHeader()->Calculate(pass) || any;
        if (values)
            for (int v = 0; v < c->TotalValues()->Count(); ++v)
                any = c->TotalValues()->Items(v)->Calculate(pass) || any;
        if (footer)
            any = c->TotalFooter()->Calculate(pass) || any;
    }
    return any;
}

bool TXCustomDBGrid::TotalAreaIncluded(TXDBGridOptionEx area, TCalcPass pass, bool selectedOnly)
{
    const TXDBGridOptionEx twin = selectionTwin(area);
    // Areas that are not shown take part only when dgCalcInvisibleRows is set.
    if (!m_optionsEx.Contains(area) && !m_optionsEx.Contains(dgCalcInvisibleRows))
        return false;
    // A selection-only run recalculates just the areas bound to the selection.
    if (selectedOnly)
        return m_optionsEx.Contains(twin);
    // An area bound to the selection accumulates selected records only.
    if (pass == cpCalcRec && m_optionsEx.Contains(twin) && !m_selectedRows->CurrentRowSelected())
        return false;
    return true;
}

void TXCustomDBGrid::RequestTotals(bool checkAuto)
{
    // Requests made during loading, sequence counting or a calculation are dropped, not queued.
    if (m_loading || m_countingSequence || m_computingTotals)
        return;
    if (checkAuto && !m_optionsEx.Contains(dgAutoUpdateTotals))
        return;
    if (!m_totals->CalcValues())
        return;
    if (!anyTotalArea(m_optionsEx) && !m_optionsEx.Contains(dgCalcInvisibleRows))
        return;
    if (m_optionsEx.Contains(dgDelayUpdateTotals))
        StartDelayed(gtTotals, [this] { CalcTotals(false); });
    else
        CalcTotals(false);
}

bool TXCustomDBGrid::DoTotalCalcQuery(platform::db::DataSet *dataSet)
{
    // Accepting is the default, so without a handler every record counts.
    bool accept = true;
    if (OnTotalCalcQuery)
        OnTotalCalcQuery(this, dataSet, accept);
    return accept;
}

void TXCustomDBGrid::DoTotalCalcValue(TXColumnTotalValue *total, TCalcPass pass, QVariant &value)
{
    // Without a handler the value is left as the caller computed it.
    if (OnTotalCalcValue)
        OnTotalCalcValue(total, pass, value);
}

void TXCustomDBGrid::TotalsUpdated()
{
    if (OnTotalsUpdated)
        OnTotalsUpdated(this);
}

void TXCustomDBGrid::TotalClick(TXColumn *column, int index)
{
    if (OnTotalClick)
        OnTotalClick(column, index);
}

void TXCustomDBGrid::SelectedRowsChanged()
{
    // During destruction neither totals nor handlers are touched.
    if (m_destroying)
        return;
    const bool has = m_selectedRows->Count() > 0;
    // Repaints happen only when the selection moves between empty and non-empty.
    if (has != m_totals->HasSelectedRows()) {
        m_totals->SetHasSelectedRows(has);
        // Captions with a selected-rows part and the selected colour change.
        InvalidateTotalRows();
    }
    if (m_optionsEx.Contains(dgAutoUpdateTotals) && m_totals->CalcValues()
        && (anyTotalArea(m_optionsEx) || m_optionsEx.Contains(dgCalcInvisibleRows))) {
        // With dgCalcSelectedRows the visited records depend on the selection, so everything is
        // recalculated; otherwise only the selection-bound areas are rerun.
        if (m_optionsEx.Contains(dgCalcSelectedRows))
            CalcTotals(false);
        else if (m_optionsEx.Intersects(TXDBGridOptionsEx{
                     dgTotalHeaderSelected, dgTotalValuesSelected, dgTotalFooterSelected}))
            CalcTotals(true);
    }
    if (OnSelectedRowsChanged)
        OnSelectedRowsChanged(this);
}

// --- texts and repaints -------------------------------------------------------------------

void TXCustomDBGrid::GetTotalText(TXColumn *column, int totalRow, QString &text, TTextKind kind)
{
    // Cleared first, so a missing or hidden total gives an empty text.
    text.clear();
    TXColumnTotal *total = column ? column->TotalAt(totalRow) : nullptr;
    if (!total || !total->Visible())
        return;
    // Totals not bound to a field take their own TotalText as the default.
    if (total->TotalResult() != trTotalField) {
        DoTotalGetText(column, totalRow, text, kind, total->TotalText());
        return;
    }
    TXTotalDataLink *link = m_totals->DataLink();
    if (!link->active())
        return;
    // A value cell names its record; a total-fields cell is the record of its row.
    auto *value = dynamic_cast<TXColumnTotalValue *>(total);
    // TotalRecNo counts from 1. For example, with one header row and two value rows, total-fields
    // row 3 reads record 0.
    const int record = value ? value->TotalRecNo() - 1
                             : totalRow - m_totalHeaderRows - m_totalValueRows;
    // The link's record is moved to read the field and then put back, even when the handler
    // throws.
    const int saved = link->activeRecord();
    try {
        QString defaultText;
        // An out-of-range record still calls the handler, with an empty default text.
        if (record >= 0 && record < link->recordCount()) {
            link->setActiveRecord(record);
            if (Field *f = total->TotalField())
                defaultText = f->displayText();
        }
        DoTotalGetText(column, totalRow, text, kind, defaultText);
    } catch (...) {
        link->setActiveRecord(saved);
        throw;
    }
    link->setActiveRecord(saved);
}

void TXCustomDBGrid::DoTotalGetText(TXColumn *column, int totalRow, QString &text, TTextKind kind,
                                    const QString &defaultText)
{
    // The handler sees the default text and may replace it.
    text = defaultText;
    if (OnTotalGetText)
        OnTotalGetText(column, totalRow, text, kind);
}

void TXCustomDBGrid::TotalsChanged(int kind, Field *field)
{
    if (m_loading || !anyTotalArea(m_optionsEx))
        return;
    // Kind 1 asks for a new layout; any other kind is matched against each total's result type.
    if (kind == 1) {
        RequestLayout();
        return;
    }
    // For example, with RowCount 20, m_totalRowCount 4 and no blank row, rows 16 to 19 hold total
    // indices 0 to 3.
    const int first = RowCount() - m_totalRowCount + (HasBlankRow() ? 1 : 0);
    for (TXColumn *c : m_showingColumns) {
        // Cells are invalidated by raw grid column, which can differ from the column's data index.
        const int raw = DataToRawColumn(c->Index());
        for (int row = first; row < RowCount(); ++row) {
            TXColumnTotal *t = c->TotalAt(row - first);
            if (!t || !t->Visible() || int(t->TotalResult()) != kind)
                continue;
            // A null field repaints every visible total of that kind.
            if (!field || t->TotalField() == field)
                InvalidateGridCell(raw, row);
        }
    }
}
