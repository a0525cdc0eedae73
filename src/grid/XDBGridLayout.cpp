// The grid's layout engine: locks, the layout rebuild with its
// measurements, the row count that follows the data link's buffer window,
// and the reactions to the base grid's sizing and moving.

#include "src/grid/XDBGrids.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridResources.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridStyle.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

namespace {
// The grid's own "rebuild later" message.
const QEvent::Type kDeferredLayout = QEvent::Type(QEvent::User + 100);
} // namespace

// --- locks --------------------------------------------------------------------------------

void TXCustomDBGrid::BeginUpdate()
{
    // Nested calls are allowed. Each call must be matched by one EndUpdate, and while the count is
    // above zero RequestLayout only records the request instead of rebuilding.
    ++m_updateLock;
}

void TXCustomDBGrid::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the counter never goes below zero.
    if (m_updateLock == 0)
        return;
    // A recorded request is replayed only when the last update lock is released and no layout is
    // running. RequestLayout then takes the layout lock itself and rebuilds.
    if (--m_updateLock == 0 && m_layoutLock == 0 && m_layoutRequested)
        RequestLayout();
}

void TXCustomDBGrid::BeginLayout()
{
    // A layout counts as an update too, so RequestLayout cannot start a second rebuild while this
    // one is held.
    BeginUpdate();
    // Only the outermost layout lock begins the column collection's update, so nested BeginLayout
    // calls raise its update count just once.
    if (m_layoutLock++ == 0)
        m_columns->BeginUpdate();
}

void TXCustomDBGrid::EndLayout()
{
    // Without a matching BeginLayout nothing is released or rebuilt.
    if (m_layoutLock == 0)
        return;
    // Leave's destructor releases the layout lock, ends the collection's update on the last level,
    // and drops one update lock. It does this even when runLayout throws, so the three counters
    // stay balanced.
    struct Leave
    {
        TXCustomDBGrid *g;
        ~Leave()
        {
            if (--g->m_layoutLock == 0)
                g->m_columns->EndUpdate();
            g->EndUpdate();
        }
    } leave{this};
    // Only the outermost EndLayout rebuilds, and it does so while the lock is still held. A
    // RequestLayout reached from inside the rebuild finds m_layoutLock nonzero, so it neither
    // recurses nor records a request.
    if (m_layoutLock == 1)
        runLayout();
}

bool TXCustomDBGrid::AcquireLayoutLock()
{
    // Succeeds only when neither an update nor a layout lock is held. On success the caller owns
    // one layout lock and must end it with EndLayout, which rebuilds, or CancelLayout, which does
    // not.
    if (m_updateLock != 0 || m_layoutLock != 0)
        return false;
    BeginLayout();
    return true;
}

void TXCustomDBGrid::CancelLayout()
{
    if (m_layoutLock == 0)
        return;
    // Undoes one BeginLayout without rebuilding: the layout lock, the collection's update when the
    // last level goes, and one update lock.
    if (--m_layoutLock == 0)
        m_columns->EndUpdate();
    if (m_updateLock > 0)
        --m_updateLock;
}

void TXCustomDBGrid::RequestLayout()
{
    // Three outcomes are possible. An unlocked grid rebuilds at once. Under update locks alone the
    // rebuild is marked for the last EndUpdate. Inside a layout the request is dropped, because
    // the outermost EndLayout is the one that rebuilds.
    if (AcquireLayoutLock())
        EndLayout();
    else if (m_layoutLock == 0)
        m_layoutRequested = true;
}

void TXCustomDBGrid::DeferLayout()
{
    // m_layoutPosted lets at most one deferred-layout event wait in the queue at a time.
    if (!m_layoutPosted) {
        m_layoutPosted = true;
        QCoreApplication::postEvent(this, new QEvent(kDeferredLayout));
    }
    // Releases the layout lock the caller holds without rebuilding, so the rebuild happens later,
    // from event().
    CancelLayout();
}

void TXCustomDBGrid::runLayout()
{
    // The flag is cleared first, so a request recorded before this rebuild is not replayed after
    // it.
    m_layoutRequested = false;
    // While loading or destroying, nothing is rebuilt. Because the flag was already cleared, the
    // request is dropped rather than postponed.
    if (m_loading || m_destroying)
        return;
    LayoutChanged();
    m_columns->DiscardPendingUpdate();
}

// --- the rebuild ---------------------------------------------------------------------------

void TXCustomDBGrid::BuildFieldMap()
{
    // Called right after LayoutChanged clears the mapping, so with no data set the map simply
    // stays empty.
    platform::db::DataSet *ds = DataSet();
    if (!ds)
        return;
    // A customized collection maps each column's field name in column order and puts the link into
    // sparse mapping. Otherwise every visible field of the data set is mapped, in data-set order.
    if (m_columns->State() == csCustomized) {
        m_dataLink->SetSparseMap(true);
        for (int i = 0; i < m_columns->Count(); ++i)
            m_dataLink->AddMapping(m_columns->Items(i)->FieldName());
    } else {
        m_dataLink->SetSparseMap(false);
        for (Field *f : ds->fields())
            if (f->visible())
                m_dataLink->AddMapping(f->fieldName());
    }
}

void TXCustomDBGrid::renewFieldBindings()
{
    TXDBGridColumns &cols = *m_columns;
    // Customized columns only lose their field binding here; they are neither deleted nor
    // reordered.
    if (cols.State() == csCustomized) {
        for (int i = 0; i < cols.Count(); ++i)
            cols.Items(i)->ClearFieldBinding();
        return;
    }
    const int mapped = m_dataLink->FieldCount();
    // With a live link or any mapped field, a column survives only if its bound field appears in
    // the map, so a column without a bound field is deleted. Walking backwards keeps the indices
    // still to be checked valid after Delete.
    if (LinkActive() || mapped > 0) {
        for (int i = cols.Count() - 1; i >= 0; --i) {
            TXColumn *c = cols.Items(i);
            Field *f = c->BoundField();
            bool keep = false;
            for (int m = 0; f && m < mapped; ++m)
                if (m_dataLink->MappedField(m) == f) {
                    keep = true;
                    break;
                }
            if (!keep)
                cols.Delete(i);
        }
    } else {
        // With no live link and an empty map, every column is removed.
        cols.Clear();
    }
    // One pass runs per mapped field. With no mapped field, a single pass still runs when the
    // collection is empty, adding one default column for MappedField(0); with mapped 0 and columns
    // left, no pass runs.
    const int passes = std::max(mapped, cols.Count() == 0 ? 1 : 0);
    for (int i = 0; i < passes; ++i) {
        Field *f = m_dataLink->MappedField(i);
        int found = -1;
        // The search starts at i because positions below i already hold the fields of earlier
        // passes. Example: map [A,B], columns [B]. Pass 0 adds A, giving [B,A], and moves it to 0,
        // giving [A,B]; pass 1 then finds B at 1.
        for (int j = i; j < cols.Count(); ++j)
            if (f && cols.Items(j)->BoundField() == f) {
                found = j;
                break;
            }
        if (found >= 0) {
            cols.Move(found, i);
        } else {
            cols.AddDefaultColumn(f);
            // The new column is appended and moved to position i; std::min keeps the target inside
            // the collection.
            cols.Move(cols.Count() - 1, std::min(i, cols.Count() - 1));
        }
    }
}

void TXCustomDBGrid::updateFixedCols()
{
    const int count = m_columns->Count();
    // Without a live link or customized columns, only the indicator column is frozen.
    if (!(LinkActive() || m_columns->State() == csCustomized)) {
        SetBaseFixedCols(m_indicatorOffset);
        return;
    }
    // Expansion spans end within the collection and within their group.
    for (int i = 0; i < count; ++i) {
        TXColumn *c = m_columns->Items(i);
        // A span ends at the last column: with 5 columns, column 3 asking for 4 keeps 5-1-3 = 1. A
        // subcolumn's span also ends at its parent's last spanned index: a parent at 1 spanning 3
        // ends at 4, so a child at 3 keeps at most 1.
        int span = std::min(c->m_expandCols, count - 1 - i);
        if (TXColumn *p = c->ParentColumn()) {
            const int parentEnd = p->Index() + p->m_expandCols;
            span = std::min(span, parentEnd - i);
        }
        // A child lying past its parent's end would get a negative span; it is stored as 0.
        c->m_expandCols = std::max(span, 0);
    }
    // At least one column always stays unfrozen: with 4 columns the own frozen count is clamped to
    // 0..3.
    int fc = std::clamp(m_fixedColsOwn, 0, std::max(count - 1, 0));
    if (fc > 0) {
        // The frozen area never ends inside an expanded group.
        TXColumn *last = m_columns->Items(fc - 1);
        TXColumn *top = last;
        // Walks up to the outermost group containing the last frozen column.
        while (TXColumn *p = top->ParentColumn())
            top = p;
        // If that group reaches the last column, freezing to its end would leave nothing to
        // scroll, so the frozen area stops before the group. Otherwise it grows to cover the whole
        // group. Example: 6 columns, fc 2, top group at 1 with last subcolumn 3 gives groupEnd 4 <
        // 6, so fc becomes 4.
        const int groupEnd = top->LastSubColumnIndex() + 1;
        if (groupEnd >= count)
            fc = top->Index();
        else
            fc = std::max(fc, groupEnd);
    }
    // The corrected count is written back, and checkAlwaysShowEditor relies on it.
    m_fixedColsOwn = fc;
    // The base grid's fixed count includes the indicator. Because fc is at most count-1, at least
    // one base column always scrolls.
    SetBaseFixedCols(m_indicatorOffset + fc);
}

void TXCustomDBGrid::checkAlwaysShowEditor()
{
    // Frozen showing columns are skipped. The first scrollable showing column that cannot show an
    // editor turns the option off, passes the change to the base grid and closes the editor.
    if (!m_options.Contains(dgAlwaysShowEditor))
        return;
    for (TXColumn *c : m_showingColumns) {
        if (c->Index() < m_fixedColsOwn)
            continue;
        if (!c->CanShowEditor()) {
            m_options.Exclude(dgAlwaysShowEditor);
            applyBaseOptions();
            HideEditor();
            return;
        }
    }
}

void TXCustomDBGrid::LayoutChanged()
{
    ++m_layoutRebuilds;
    // A rebuild now makes any posted deferred rebuild redundant. The event is removed and the flag
    // cleared, so DeferLayout can post again.
    QCoreApplication::removePostedEvents(this, kDeferredLayout);
    m_layoutPosted = false;
    // The editor closes over a rebuild (a text still pending stays pending).
    if (!m_options.Contains(dgAlwaysShowEditor))
        HideEditor();

    // 2. Persistent columns push out the ones made automatically.
    bool stored = false;
    // Records which kinds of column exist. Only when both stored and automatic columns are present
    // are the automatic ones deleted, walking backwards so indices stay valid.
    bool automatic = false;
    for (int i = 0; i < m_columns->Count(); ++i)
        (m_columns->Items(i)->Stored() ? stored : automatic) = true;
    if (stored && automatic)
        for (int i = m_columns->Count() - 1; i >= 0; --i)
            if (!m_columns->Items(i)->Stored())
                m_columns->Delete(i);

    // 3. Indicator and field map.
    m_indicatorOffset = m_options.Contains(dgIndicator) ? 1 : 0;
    // The map is rebuilt from scratch on every rebuild, because BuildFieldMap only adds mappings.
    m_dataLink->ClearMapping();
    if (LinkActive())
        BuildFieldMap();

    // 4. Field bindings.
    renewFieldBindings();
    // Runs after renewFieldBindings, so columns it just created are reset along with the
    // survivors.
    for (int i = 0; i < m_columns->Count(); ++i) {
        TXColumn *c = m_columns->Items(i);
        c->TotalHeader()->SetTotalField(nullptr);
        for (int v = 0; v < c->TotalValues()->Count(); ++v)
            c->TotalValues()->Items(v)->SetTotalField(nullptr);
        c->TotalFields()->SetTotalField(nullptr);
        c->TotalFooter()->SetTotalField(nullptr);
    }

    // 5. Showing columns and the base grid's columns.
    m_showingColumns.clear();
    // Keeps collection order, so m_showingColumns is always a subsequence of the collection.
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Showing())
            m_showingColumns.push_back(m_columns->Items(i));
    // The base grid gets every column, showing or not, plus the indicator. SelectCell keeps the
    // current cell off columns that are not showing.
    SetColCount(m_columns->Count() + m_indicatorOffset);

    // 6. Frozen columns.
    updateFixedCols();

    // 7. An editor that some column cannot show is not kept always open.
    checkAlwaysShowEditor();

    // 8. Title rows.
    if (!m_options.Contains(dgTitles)) {
        m_titleOffset = 0;
    } else {
        // One title row per nesting level of the showing columns: a deepest depth of 2 gives three
        // title rows.
        int depth = 0;
        for (TXColumn *c : m_showingColumns)
            depth = std::max(depth, c->Depth());
        m_titleOffset = depth + 1;
    }

    // 9. Total rows.
    m_totalHeaderRows = m_optionsEx.Contains(dgTotalHeader) ? 1 : 0;
    m_totalValueRows = 0;
    if (m_optionsEx.Contains(dgTotalValues))
        for (int i = 0; i < m_columns->Count(); ++i)
            m_totalValueRows = std::max(m_totalValueRows, m_columns->Items(i)->TotalValues()->Count());
    m_totalFieldRows = 0;
    if (m_optionsEx.Contains(dgTotalFields) && m_totals->DataLink()->active()
        && m_totals->DataLink()->dataSet())
        m_totalFieldRows = m_totals->DataLink()->recordCount();
    m_totalFooterRows = m_optionsEx.Contains(dgTotalFooter) ? 1 : 0;
    m_totalRowCount = (m_optionsEx.Contains(dgBlankRow) ? 1 : 0) + m_totalHeaderRows
                      + m_totalValueRows + m_totalFieldRows + m_totalFooterRows;

    // 10. Measure, count and show.
    RenewMarkerImages();
    // Row counting reads the measured heights through VisibleDataRows. The call after
    // MeasureRowHeights is therefore the one that sizes the buffer window from current heights.
    UpdateRowCount();
    MeasureRowHeights();
    UpdateRowCount();
    // A missing or hidden selected column sends the current cell to the first showing column at or
    // after the larger of the selected index and FixedCols(). If no such column exists, the cell
    // stays where it is.
    if (TXColumn *c = SelectedColumn(); !c || !c->Showing()) {
        for (int i = std::max(GetSelectedIndex(), FixedCols()); i < m_columns->Count(); ++i)
            if (m_columns->Items(i)->Showing()) {
                MoveCurrent(DataToRawColumn(i), Row());
                break;
            }
    }
    // A current cell left in the frozen area moves to the first scrollable column, provided one
    // exists.
    if (Col() < TCustomGrid::FixedCols() && TCustomGrid::FixedCols() < ColCount())
        MoveCurrent(TCustomGrid::FixedCols(), Row());
    UpdateVerticalScrollBar();
    UpdateHorzScrollBar();
    ApplyColumnAttributes();
    UpdateActive();
    UpdateRowCount();
    ApplyFrame();
    InvalidateGrid();
}

// --- measurements -------------------------------------------------------------------------

int TXCustomDBGrid::TextWidth(const TFont &font, const QString &text) const
{
    return QFontMetrics(font.Font()).horizontalAdvance(text);
}

int TXCustomDBGrid::TitleCellWidth(const TFont &font, const QString &caption) const
{
    // Example: a 50-pixel caption with a title margin of 3 gives 50 + 4 + 2*3 = 60.
    return TextWidth(font, caption) + 4 + 2 * m_gridStyle->TitleColMargin();
}

int TXCustomDBGrid::TextHeight(const TFont &font) const
{
    return QFontMetrics(font.Font()).height();
}

int TXCustomDBGrid::RowLineWidth() const
{
    return m_options.Contains(dgRowLines) ? GridLineWidth() : 0;
}

int TXCustomDBGrid::ColLineWidth() const
{
    return m_options.Contains(dgColLines) ? GridLineWidth() : 0;
}

int TXCustomDBGrid::TitleRowHeight(int level) const
{
    // Levels outside the measured vector read as 0, which covers every level when titles are off.
    return level >= 0 && level < int(m_titleRowHeights.size()) ? m_titleRowHeights[size_t(level)]
                                                                : 0;
}

void TXCustomDBGrid::MeasureRowHeights()
{
    const int rowLine = RowLineWidth();
    SetDefaultRowHeight(rowLine + TextHeight(m_font) * m_linesCount
                        + m_gridStyle->DataRowSpace());
    // One height per title level, all starting at 0, so a level nothing sets keeps 0 except level
    // 0 below.
    m_titleRowHeights.assign(size_t(m_titleOffset), 0);
    if (m_options.Contains(dgTitles)) {
        const bool headers = m_options.Contains(dgTitleHeaders);
        // The header band height is added once for each header level of a column's title.
        m_headerRowHeight = headers ? TextHeight(m_headerFont) * m_headerLinesCount
                                          + m_gridStyle->HeaderRowSpace() + rowLine
                                    : 0;
        // The full title height a column needs: its text lines, the title spacing, and one header
        // band per header level.
        auto need = [&](TXColumn *c) {
            const int bands = headers ? c->Title()->HeaderLevelCount() : 0;
            return TextHeight(c->Title()->Font()) * m_titleLinesCount
                   + m_gridStyle->TitleRowSpace() + bands * m_headerRowHeight;
        };
        const int last = m_titleOffset - 1;
        // Expanded groups whose title shows set their own level.
        for (int i = 0; i < m_columns->Count(); ++i) {
            TXColumn *c = m_columns->Items(i);
            // Only visible expanded groups count, and only when every ancestor is expanded as
            // well. Each such group raises its own level to what its title needs.
            if (!c->Visible() || !c->Expanded())
                continue;
            bool shown = true;
            for (TXColumn *p = c->ParentColumn(); p; p = p->ParentColumn())
                shown = shown && p->Expanded();
            const int level = c->Depth();
            if (shown && level <= last)
                m_titleRowHeights[size_t(level)] = std::max(m_titleRowHeights[size_t(level)],
                                                            need(c));
        }
        // Leaves span from their own level down to the last one.
        for (TXColumn *c : m_showingColumns) {
            // A leaf above the last level spans down to it, so the last level takes what the leaf
            // needs beyond the levels it crosses. Example: leaf at depth 1, last level 2, level 1
            // at 20, need 50 gives the last level at least 30.
            const int level = std::min(c->Depth(), last);
            int others = 0;
            for (int l = level; l < last; ++l)
                others += m_titleRowHeights[size_t(l)];
            m_titleRowHeights[size_t(last)] = std::max(m_titleRowHeights[size_t(last)],
                                                       need(c) - others);
        }
        // A level 0 that nothing above filled, for example when there is no showing column, gets
        // the height of the grid's title font.
        if (!m_titleRowHeights.empty() && m_titleRowHeights[0] == 0)
            m_titleRowHeights[0] = TextHeight(m_titleFont) * m_titleLinesCount
                                   + m_gridStyle->TitleRowSpace();
    }
    // Total rows.
    int totalHeight = 0;
    // The row height is the largest, over all columns, of the tallest font among the enabled total
    // kinds, times the totals' line count, plus spacing.
    for (int i = 0; i < m_columns->Count(); ++i) {
        TXColumn *c = m_columns->Items(i);
        int h = 0;
        if (m_optionsEx.Contains(dgTotalHeader))
            h = std::max(h, TextHeight(c->TotalHeader()->Font()));
        if (m_optionsEx.Contains(dgTotalValues))
            for (int v = 0; v < c->TotalValues()->Count(); ++v)
                h = std::max(h, TextHeight(c->TotalValues()->Items(v)->Font()));
        if (m_optionsEx.Contains(dgTotalFields))
            h = std::max(h, TextHeight(c->TotalFields()->Font()));
        if (m_optionsEx.Contains(dgTotalFooter))
            h = std::max(h, TextHeight(c->TotalFooter()->Font()));
        if (h > 0)
            totalHeight = std::max(totalHeight,
                                   h * m_totals->LinesCount() + m_gridStyle->TotalRowSpace());
    }
    // When no column contributes a height, the totals' own font sets the row height.
    if (totalHeight == 0)
        totalHeight = TextHeight(m_totals->Font()) * m_totals->LinesCount()
                      + m_gridStyle->TotalRowSpace();
    m_totalRowHeight = totalHeight;
}

void TXCustomDBGrid::ApplyColumnAttributes()
{
    for (int i = 0; i < m_columns->Count(); ++i) {
        TXColumn *c = m_columns->Items(i);
        const int raw = DataToRawColumn(i);
        const int w = c->Width();
        // Only changed widths are pushed to the base grid. The last showing column whose width
        // changed is remembered in m_lastResized, which ColWidthsChanged clears after reporting.
        if (ColWidths(raw) != w) {
            SetColWidths(raw, w);
            if (c->Showing())
                m_lastResized = c;
        }
    }
    // The indicator keeps its own width, set after the column loop.
    if (m_options.Contains(dgIndicator))
        SetColWidths(0, m_indicatorWidth);
}

// --- row count and the buffer window ---------------------------------------------------------

int TXCustomDBGrid::VisibleDataRows() const
{
    const int lw = GridLineWidth();
    int fixed = 0;
    for (int l = 0; l < m_titleOffset; ++l)
        fixed += TitleRowHeight(l) + lw;
    const int totalsWithoutBlank = m_totalRowCount - (HasBlankRow() ? 1 : 0);
    fixed += totalsWithoutBlank * (m_totalRowHeight + lw);
    const int rowHeight = DefaultRowHeight() + lw;
    return std::max(1, (ClientHeight() - fixed) / std::max(rowHeight, 1));
}

void TXCustomDBGrid::UpdateRowCount()
{
    // Vertical scroll messages raise the suppression counter by 1000.
    const bool rowScroll = m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll);
    // Refuses re-entry, loading and scroll-driven calls. With row-select row scrolling, any
    // nonzero suppression also blocks it.
    if (m_updatingRowCount || m_loading || m_suppressResize >= 1000
        || (rowScroll && m_suppressResize > 0))
        return;
    m_updatingRowCount = true;
    // Reset clears the guard in its destructor, even when a call below throws.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_updatingRowCount};
    const int oldCount = RowCount();
    int dataRows = 1;
    // The buffer window is sized to the rows that fit, and the grid then shows as many data rows
    // as the link holds, at least 1. With no records or no live link, a single data row remains.
    if (LinkActive() && DataSet()->recordCount() > 0) {
        m_dataLink->setBufferCount(VisibleDataRows());
        dataRows = std::max(1, m_dataLink->recordCount());
    }
    // Rows are the titles, then the data, then the totals. Fixed rows stay below the total so at
    // least one row scrolls: 3 titles, 1 data row and no totals give 4 rows, 3 of them fixed.
    const int total = m_titleOffset + dataRows + m_totalRowCount;
    SetRowCount(total);
    SetFixedRows(std::min(m_titleOffset, std::max(total - 1, 0)));
    const int lw = GridLineWidth();
    int used = 0;
    for (int l = 0; l < m_titleOffset; ++l) {
        SetRowHeights(l, TitleRowHeight(l));
        used += TitleRowHeight(l) + lw;
    }
    for (int r = 0; r < dataRows; ++r) {
        SetRowHeights(m_titleOffset + r, DefaultRowHeight());
        used += DefaultRowHeight() + lw;
    }
    const int firstTotal = m_titleOffset + dataRows;
    const int blank = HasBlankRow() ? 1 : 0;
    // The blank row is the first total row. It is skipped here and later gets whatever height the
    // client area leaves.
    for (int t = blank; t < m_totalRowCount; ++t) {
        SetRowHeights(firstTotal + t, m_totalRowHeight);
        used += m_totalRowHeight + lw;
    }
    if (blank)
        SetRowHeights(firstTotal, std::max(0, ClientHeight() - used - RowLineWidth()));
    // The grid always rests on its first data row; vertical scrolling moves the link's records
    // instead, as in VerticalScrollAction.
    SetTopRow(TCustomGrid::FixedRows());
    UpdateActive();
    if (RowCount() != oldCount)
        InvalidateGrid();
}

void TXCustomDBGrid::UpdateActive()
{
    if (!LinkActive() || m_loading)
        return;
    // The link's active record within its buffer, plus the title rows, gives the grid row: record
    // 2 under 2 title rows is row 4.
    const int row = m_dataLink->activeRecord() + m_titleOffset;
    // A row beyond the current row count is left alone until UpdateRowCount grows the grid.
    if (row != Row() && row < RowCount()) {
        if (!m_options.Contains(dgAlwaysShowEditor))
            HideEditor();
        MoveCurrent(Col(), row);
        InvalidateEditor();
    }
    // The editor is also refreshed when the selected column's text differs from the text it last
    // held.
    if (TXColumn *c = SelectedColumn(); c && c->GetEditText() != m_editText)
        InvalidateEditor();
}

void TXCustomDBGrid::ScrollRows(int distance)
{
    const int oldRow = Row();
    // An active record beyond the shown data rows means the buffer grew, so rows are recounted
    // before the current row follows it.
    if (LinkActive() && m_dataLink->activeRecord() >= DataRowCount())
        UpdateRowCount();
    UpdateActive();
    // In sequence mode the record number follows the buffer's scroll distance plus the current
    // row's own move: distance 3 and a row change of -1 add 2.
    if (SequenceMode())
        m_seqRecNo += distance + (Row() - oldRow);
    UpdateVerticalScrollBar();
    InvalidateRowCells(oldRow);
    InvalidateRowCells(Row());
    if (distance != 0) {
        if (!m_options.Contains(dgAlwaysShowEditor))
            HideEditor();
        if (!InvalidateTiledImages(idTileCol)) {
            const int visible = VisibleDataRows();
            // A jump as large as the visible rows, or a stripe colour, repaints every data row.
            // Smaller moves shift the painted data area instead.
            if (std::abs(distance) >= visible || m_stripeColor != clNone) {
                InvalidateDataRows();
            } else {
                const int top = RowTop(m_titleOffset);
                const int lastData = m_titleOffset + DataRowCount() - 1;
                const int bottom = RowTop(lastData) + RowHeights(lastData) + GridLineWidth();
                const QRect area(0, top, ClientWidth(), std::max(0, bottom - top));
                // The data block shifts by whole rows: distance 2 with 20-pixel rows and 1-pixel
                // lines scrolls by -42 pixels.
                viewport()->scroll(0, -distance * (DefaultRowHeight() + GridLineWidth()), area);
                if (m_options.Contains(dgIndicator)) {
                    InvalidateGridCell(0, oldRow);
                    InvalidateGridCell(0, Row());
                }
            }
        }
        if (m_options.Contains(dgAlwaysShowEditor))
            ShowEditor();
    }
    InvalidateTotalRows();
    // Painting happens at once unless an update lock is held or the grid is hidden.
    if (m_updateLock == 0 && isVisible())
        viewport()->repaint();
}

void TXCustomDBGrid::UpdateVerticalScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    if (!ScrollHasVertical(m_scrollBars)) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without a live link the bar gets an empty range.
    if (!LinkActive()) {
        bar->setRange(0, 0);
        return;
    }
    platform::db::DataSet *ds = DataSet();
    const bool counted = SequenceMode();
    const bool thumb = ScrollHasVertical(m_scrollProp->ThumbBar());
    // In three-position mode the bar reads 0 at the start, 4 at the end and 2 elsewhere. Positions
    // 1 and 3 are left for paging, as thumbMoved shows.
    if (!counted && !DataSetSequenced()) {
        // Without record numbers the bar only tells the beginning, the
        // middle and the end apart.
        const int pos = ds->bof() ? 0 : (ds->eof() ? 4 : 2);
        // Each setter runs only when its value differs from the bar's current one.
        if (bar->minimum() != 0 || bar->maximum() != 4)
            bar->setRange(0, 4);
        if (bar->pageStep() != (thumb ? 2 : 1))
            bar->setPageStep(thumb ? 2 : 1);
        if (bar->value() != pos)
            bar->setValue(pos);
        return;
    }
    // Counted mode uses the grid's own count and record number; otherwise the data set's values
    // are used.
    const int count = counted ? m_seqCount : ds->recordCount();
    const int visible = VisibleDataRows();
    int min = 1;
    int max = count;
    int page = thumb ? visible : 1;
    int pos = bar->value();
    // An empty data set falls back to the three-position layout, resting at its start.
    if (count == 0) {
        min = 0;
        max = 4;
        page = thumb ? 2 : 1;
        pos = 0;
    } else if (ds->state() != DataSetState::Insert) {
        const int recNo = counted ? m_seqRecNo : ds->recNo();
        // A positive record number wins. Otherwise the beginning gives 1 and the end gives count.
        pos = ds->bof() && recNo <= 1 ? 1 : (ds->eof() ? count : recNo);
        if (recNo > 0)
            pos = recNo;
    }
    const bool autoHidden = m_flatScrollBars && ScrollHasVertical(m_scrollProp->AutoHidden());
    // An auto-hidden flat bar collapses to 1..1 when every record fits.
    if (autoHidden && count <= visible) {
        min = max = 1;
    } else if (!autoHidden && min >= max + (thumb ? page - 1 : 0)) {
        // The bar's own maximum counts the page in; an empty range gets one step.
        max += 1;
    }
    if (bar->minimum() != min || bar->maximum() != max)
        bar->setRange(min, max);
    if (bar->pageStep() != page)
        bar->setPageStep(page);
    if (bar->value() != pos)
        bar->setValue(pos);
}

void TXCustomDBGrid::VerticalScrollAction(int action)
{
    // Using the bar gives the grid focus, unless the grid never takes focus.
    if (focusPolicy() != Qt::NoFocus && !IsActiveControl())
        setFocus(Qt::MouseFocusReason);
    if (!LinkActive())
        return;
    // Raising m_suppressResize by 1000 blocks UpdateRowCount for the whole action. Lower undoes
    // both counters on every exit, early returns included.
    ++m_internalScroll;
    m_suppressResize += 1000;
    struct Lower
    {
        int &c;
        int &s;
        ~Lower()
        {
            --c;
            s -= 1000;
        }
    } lower{m_internalScroll, m_suppressResize};
    platform::db::DataSet *ds = DataSet();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        // Single steps move just past the buffer's edge. With active record 3, the move is -4, to
        // the record before the buffer's first. With 10 buffered records and active 6, it is +4,
        // to the record after the last.
        m_dataLink->MoveBy(-(m_dataLink->activeRecord() + 1));
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        m_dataLink->MoveBy(m_dataLink->recordCount() - m_dataLink->activeRecord());
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_dataLink->MoveBy(-VisibleDataRows());
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_dataLink->MoveBy(VisibleDataRows());
        break;
    case QAbstractSlider::SliderToMinimum:
        ds->first();
        break;
    case QAbstractSlider::SliderToMaximum:
        ds->last();
        break;
    case QAbstractSlider::SliderMove:
        // Dragging moves the data only when thumb tracking is on or the slider is released. The
        // return skips the bar refresh below; thumbMoved refreshes the bar only in three-position
        // mode.
        if (m_options.Contains(dgThumbTracking) || !verticalScrollBar()->isSliderDown())
            thumbMoved(verticalScrollBar()->sliderPosition());
        return;
    default:
        return;
    }
    UpdateVerticalScrollBar();
}

void TXCustomDBGrid::thumbMoved(int pos)
{
    platform::db::DataSet *ds = DataSet();
    const bool counted = SequenceMode();
    // Positions map to record numbers: 1 or less goes first, count or more goes last. Counted mode
    // moves relative to the grid's own number, so pos 40 at number 35 moves by 5.
    if (counted || DataSetSequenced()) {
        const int count = counted ? m_seqCount : ds->recordCount();
        if (pos <= 1)
            ds->first();
        else if (pos >= count)
            ds->last();
        else if (counted)
            m_dataLink->MoveBy(pos - m_seqRecNo);
        else
            ds->setRecNo(pos);
        return;
    }
    // Three-position mode: 0 and 4 go to the ends, 1 and 3 page back and forward, and 2 moves
    // nothing.
    switch (pos) {
    case 0:
        ds->first();
        break;
    case 1:
        m_dataLink->MoveBy(-VisibleDataRows());
        break;
    case 3:
        m_dataLink->MoveBy(VisibleDataRows());
        break;
    case 4:
        ds->last();
        break;
    default:
        break;
    }
    UpdateVerticalScrollBar();
}

// --- reactions to the base grid ---------------------------------------------------------------

void TXCustomDBGrid::ColWidthsChanged()
{
    // Base-grid width changes flow back into the columns only when no lock is held. Column changes
    // made while the layout lock is held fold into the single rebuild EndLayout runs.
    if ((LinkActive() || m_columns->State() == csCustomized) && AcquireLayoutLock()) {
        ++m_suppressResize;
        // On an exception the counter and the layout lock are released before rethrowing.
        try {
            for (int i = 0; i < m_columns->Count(); ++i) {
                TXColumn *c = m_columns->Items(i);
                const int raw = DataToRawColumn(i);
                // Columns that are not showing keep their own width, whatever the base grid holds.
                if (c->Showing() && ColWidths(raw) != c->Width())
                    c->SetWidth(ColWidths(raw));
            }
        } catch (...) {
            --m_suppressResize;
            EndLayout();
            throw;
        }
        --m_suppressResize;
        EndLayout();
        UpdateHorzScrollBar();
        InvalidateEditor();
    }
    if (OnColumnResize)
        OnColumnResize(this);
    // m_lastResized, set by ApplyColumnAttributes, is forgotten after each report.
    m_lastResized = nullptr;
}

void TXCustomDBGrid::ColumnMoved(int fromIndex, int toIndex)
{
    // Ignores two kinds of move: its own undo of a refused move, and a move a linked grid makes in
    // this one.
    if (m_movingLinked)
        return;
    const int from = RawToDataColumn(fromIndex);
    const int to = RawToDataColumn(toIndex);
    bool accept = true;
    DoColumnMoving(from, to, accept);
    // A refused move is undone in the base grid. m_movingLinked is set around the undo so it does
    // not come back here.
    if (!accept) {
        m_movingLinked = true;
        TCustomGrid::MoveColumn(toIndex, fromIndex);
        m_movingLinked = false;
        return;
    }
    const bool rowScroll = m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll);
    const int left = LeftCol();
    // In row-select row-scroll mode nothing is suppressed; the left column is restored after the
    // move instead.
    if (!rowScroll)
        ++m_suppressResize;
    try {
        m_columns->Items(from)->SetIndex(to);
    } catch (...) {
        if (!rowScroll)
            --m_suppressResize;
        throw;
    }
    if (!rowScroll)
        --m_suppressResize;
    else
        SetLeftCol(left);
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
    // The follower repeats the move only when the smaller of the two indices lies in its
    // collection. Its flag is set so its own ColumnMoved does not react.
    if (m_follower && m_follower != this && std::min(from, to) < m_follower->m_columns->Count()) {
        m_follower->m_movingLinked = true;
        try {
            m_follower->m_columns->Items(from)->SetIndex(to);
        } catch (...) {
            m_follower->m_movingLinked = false;
            throw;
        }
        m_follower->m_movingLinked = false;
    }
}

void TXCustomDBGrid::TopLeftChanged()
{
    UpdateHorzScrollBar();
    InvalidateTitleRows();
    InvalidateTiledImages(idTileRow);
    // The scroll travels along the ring of linked grids until it comes back.
    if (m_syncGuard)
        return;
    // Reset clears the guard on every exit. While it is set, a left-column change coming back
    // round the ring stops here.
    m_syncGuard = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_syncGuard};
    if (m_follower && m_follower != this)
        m_follower->SetLeftCol(LeftCol());
    // OnColumnScroll fires only when the left column changed since the last report.
    if (LeftCol() != m_lastLeftCol) {
        m_lastLeftCol = LeftCol();
        if (OnColumnScroll)
            OnColumnScroll(this, RawToDataColumn(LeftCol()));
    }
}

bool TXCustomDBGrid::SelectCell(int col, int row)
{
    (void)row;
    // Only columns that are not showing are refused. A raw column for which ColumnAtRaw gives no
    // column can be selected.
    TXColumn *c = ColumnAtRaw(col);
    return !c || c->Showing();
}

// --- events ---------------------------------------------------------------------------------

bool TXCustomDBGrid::event(QEvent *e)
{
    if (e->type() == kDeferredLayout) {
        // The flag is cleared first, so DeferLayout can post again. A locked grid takes a layout
        // lock only to hand it to DeferLayout, which reposts and releases it, so the rebuild
        // retries until the locks are gone.
        m_layoutPosted = false;
        GridGuarded([&] {
            if (AcquireLayoutLock())
                EndLayout();
            else {
                BeginLayout();
                DeferLayout();
            }
        });
        return true;
    }
    if (e->type() == QEvent::Paint) {
        // The base grid paints first; the flat frame and the scroll-bar corner are then drawn over
        // it.
        const bool r = TCustomGrid::event(e);
        QPainter painter(this);
        GridGuarded([&] {
            PaintFlatFrame(painter);
            PaintScrollBarCorner(painter);
        });
        return r;
    }
    return TCustomGrid::event(e);
}

void TXCustomDBGrid::resizeEvent(QResizeEvent *event)
{
    TCustomGrid::resizeEvent(event);
    GridGuarded([&] {
        if (LinkActive())
            m_dataLink->UpdateData();
        // Under an update lock the row count is not recalculated here.
        if (m_updateLock == 0)
            UpdateRowCount();
        UpdateVerticalScrollBar();
        UpdateHorzScrollBar();
        StretchColumns();
        InvalidateEditor();
    });
}

void TXCustomDBGrid::paintEvent(QPaintEvent *event)
{
    GridGuarded([&] { TCustomGrid::paintEvent(event); });
}

void TXCustomDBGrid::scrollContentsBy(int dx, int dy)
{
    GridGuarded([&] {
        TCustomGrid::scrollContentsBy(dx, dy);
        // Merged total cells span the scrolled columns.
        if (dx != 0 && !m_optionsEx.Contains(dgTotalColLines) && m_options.Contains(dgColLines)
            && !IsFixedThemed() && m_fixedColsOwn == 0)
            InvalidateTotalRows();
    });
}

// --- sort-marker images ------------------------------------------------------------------------

TMarkerStyle TXCustomDBGrid::EffectiveMarkerStyle() const
{
    // Both tables are indexed by m_fixedStyle, which must lie within 0..7.
    static const TMarkerStyle byFixed[8] = {msDefault, msSoft, msRaisedDark, msFlat,
                                            msRaisedGray, msGray, msRaisedMild, msMild};
    static const TMarkerStyle grayByFixed[8] = {msSoft, msSoft, msRaisedGray, msGray,
                                                msRaisedGray, msGray, msRaisedGray, msGray};
    // Automatic styles follow the fixed-cell style, or use one set style when fixed cells are
    // themed.
    if (m_markerStyle == msAuto)
        return IsFixedThemed() ? msRaisedMild : byFixed[m_fixedStyle];
    if (m_markerStyle == msAutoGray)
        return IsFixedThemed() ? msRaisedGray : grayByFixed[m_fixedStyle];
    return m_markerStyle;
}

bool TXCustomDBGrid::EffectiveMarkerTransparent() const
{
    if (m_markerTransparent == mtTrue)
        return true;
    if (m_markerTransparent == mtFalse)
        return false;
    // Automatic transparency holds for every style ordered before msLoweredDark in TMarkerStyle.
    return EffectiveMarkerStyle() < msLoweredDark;
}

namespace {

// The recoloured marker strips, one per (style, transparency).
QHash<int, QImage> &markerCache()
{
    // One cache shared by all grids. The shown code only adds entries and never removes them.
    static QHash<int, QImage> cache;
    return cache;
}

QImage recolouredMarkers(TMarkerStyle style, bool transparent)
{
    // The key packs style and transparency together: style 3, transparent, gives 7.
    const int key = int(style) * 2 + (transparent ? 1 : 0);
    auto &cache = markerCache();
    if (auto it = cache.find(key); it != cache.end())
        return it.value();
    // clOlive stands for transparent pixels. RenewMarkerImages passes the same colour to AddStrip.
    const TColor trans = clOlive;
    const TColor face = transparent ? trans : clWhite;
    TColor hi, le, de, ds;
    switch (style) {
    case msDefault:
        hi = clWhite, le = trans, de = clBtnShadow, ds = clBlack;
        break;
    case msSoft:
        hi = clWhite, le = trans, de = clBtnShadow, ds = cl3DDkShadow;
        break;
    case msRaisedDark:
        hi = cl3DLight, le = face, de = face, ds = clBlack;
        break;
    case msRaisedGray:
        hi = cl3DLight, le = face, de = face, ds = cl3DDkShadow;
        break;
    case msRaisedMild:
        hi = cl3DLight, le = face, de = face, ds = clBtnShadow;
        break;
    case msLoweredDark:
        hi = clBlack, le = face, de = face, ds = cl3DLight;
        break;
    case msLoweredGray:
        hi = cl3DDkShadow, le = face, de = face, ds = cl3DLight;
        break;
    case msLoweredMild:
        hi = clBtnShadow, le = face, de = face, ds = cl3DLight;
        break;
    case msFlat:
        hi = clBlack, le = face, de = face, ds = clBlack;
        break;
    case msGray:
        hi = cl3DDkShadow, le = face, de = face, ds = cl3DDkShadow;
        break;
    default:
        hi = clBtnShadow, le = face, de = face, ds = clBtnShadow;
        break;
    }
    auto rgb = [](TColor c) { return ColorToQColor(ColorToRGB(c)).rgb(); };
    // Pixels whose RGB matches a marker key take the style's colour for that key; all other pixels
    // are kept.
    const QHash<unsigned, QRgb> map{
        {markerkeys::Face, rgb(face)},       {markerkeys::LightHighlight, rgb(hi)},
        {markerkeys::LightEdge, rgb(le)},    {markerkeys::DarkEdge, rgb(de)},
        {markerkeys::DarkShadow, rgb(ds)},
    };
    QImage img = LoadGridBitmap(QStringLiteral("XDBMARKERS")).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The alpha byte is masked off so the lookup compares RGB only.
            const unsigned c = line[x] & 0xFFFFFF;
            if (auto it = map.find(c); it != map.end())
                line[x] = it.value();
        }
    }
    cache.insert(key, img);
    return img;
}

} // namespace

void TXCustomDBGrid::RenewMarkerImages()
{
    const TMarkerStyle style = EffectiveMarkerStyle();
    const bool transparent = EffectiveMarkerTransparent();
    // The image list is rebuilt only when the effective style or transparency changed.
    if (m_markers && style == m_markersStyle && transparent == m_markersTransparent)
        return;
    const QImage strip = recolouredMarkers(style, transparent);
    // Each marker icon is square, with its side equal to the strip's height.
    m_markers = std::make_unique<TXImageList>(strip.height(), strip.height());
    m_markers->AddStrip(strip, clOlive);
    m_markersStyle = style;
    m_markersTransparent = transparent;
}

TXImageList *TXCustomDBGrid::MarkerImages()
{
    // Title markers, when set, take precedence; the built-in list is otherwise created on first
    // use.
    if (m_titleMarkers)
        return m_titleMarkers;
    if (!m_markers)
        RenewMarkerImages();
    return m_markers.get();
}
