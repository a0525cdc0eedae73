/*
 * Connects a grid to its data set through three cooperating objects. TXGridDataLink maps grid
 * columns to field indices, forwards the data source's notifications to the grid, and keeps a
 * modified flag that updateData writes back through the grid. TXTotalDataLink sizes its record
 * buffer from the totals' row limit and tells the grid to recompute totals. TXBookmarkList keeps
 * the selected rows as bookmarks sorted by the data set's comparison, found by binary search with
 * a one-entry cache. Selection changes run between the grid's BeginSelectionUpdate and
 * EndSelectionUpdate, and that end call is made on failure as well.
 */
#include "src/grid/XGridDataLinks.h"

#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XDBGrids.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <algorithm>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

namespace {

// Throws when a uni-directional data set is activated; deactivation and a missing data set pass.
void checkUniDirectional(DataSet *ds, bool active)
{
    if (active && ds && ds->isUniDirectional())
        throw EDatabaseError(QString::fromLatin1(xgrid::kUniDirectional));
}

} // namespace

// --- TXGridDataLink ------------------------------------------------------------------

TXGridDataLink::TXGridDataLink(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

TXGridDataLink::~TXGridDataLink()
{
    ClearMapping();
}

bool TXGridDataLink::AddMapping(const QString &name)
{
    // The limit is checked before the lookup, so a full map throws without touching the data set.
    if (int(m_fieldMap.size()) >= MaxMapSize)
        throw EInvalidGridOperation(QString::fromLatin1(xgrid::kTooManyColumns));
    DataSet *ds = dataSet();
    Field *field = nullptr;
    // Sparse maps look the name up with findField and map a null result to -1; without a data set
    // every entry is -1.
    if (ds)
        field = m_sparseMap ? ds->findField(name) : ds->fieldByName(name);
    if (m_fieldMap.size() == m_fieldMap.capacity()) {
        // Capacity doubles from 8 and never goes past MaxMapSize; for example, a full map of 8
        // reserves 16.
        size_t cap = m_fieldMap.empty() ? 8 : m_fieldMap.capacity() * 2;
        cap = std::max(cap, m_fieldMap.size() + 1);
        cap = std::min(cap, size_t(MaxMapSize));
        m_fieldMap.reserve(cap);
    }
    m_fieldMap.push_back(field ? field->index() : -1);
    // Returns true on every path that does not throw.
    return true;
}

void TXGridDataLink::ClearMapping()
{
    m_fieldMap.clear();
}

int TXGridDataLink::FieldMapEntry(int i) const
{
    // An index out of range yields -1, the same as an unmatched name.
    return i >= 0 && i < int(m_fieldMap.size()) ? m_fieldMap[size_t(i)] : -1;
}

Field *TXGridDataLink::MappedField(int i) const
{
    const int entry = FieldMapEntry(i);
    DataSet *ds = dataSet();
    // The field count is checked again because the data set's fields can differ from when the map
    // was built.
    if (entry < 0 || !ds || entry >= ds->fieldCount())
        return nullptr;
    return ds->field(entry);
}

bool TXGridDataLink::LinkDefaultFields() const
{
    DataSet *ds = dataSet();
    // Without a data set the link counts as using default fields.
    if (!ds)
        return true;
    if (!ds->defaultFields())
        return false;
    // A sparse map with any unmatched entry does not count as default fields.
    if (m_sparseMap)
        return std::none_of(m_fieldMap.begin(), m_fieldMap.end(), [](int e) { return e < 0; });
    return true;
}

void TXGridDataLink::Reset()
{
    // A pending edit is dropped through recordChanged(nullptr): with no field nothing is written,
    // the grid is told and the flag is cleared. Without a pending edit, the data set's edit is
    // cancelled.
    if (m_modified)
        recordChanged(nullptr);
    else
        CancelEdit();
}

void TXGridDataLink::CancelEdit()
{
    DataSet *ds = dataSet();
    if (!ds)
        return;
    // m_cancelCount is raised for the whole cancel and lowered again whether cancel returns or
    // throws, so the grid can see that a cancel is in progress.
    ++m_grid->m_cancelCount;
    try {
        ds->cancel();
    } catch (...) {
        --m_grid->m_cancelCount;
        throw;
    }
    --m_grid->m_cancelCount;
}

void TXGridDataLink::UpdateData()
{
    updateRecord();
}

void TXGridDataLink::updateData()
{
    // m_inUpdate stops recordChanged from calling UpdateData again while the grid writes the text.
    m_inUpdate = true;
    try {
        if (m_modified)
            m_grid->LinkUpdateData();
    } catch (...) {
        // A refused text stays pending: the editor keeps it and the next
        // update writes it again.
        m_inUpdate = false;
        throw;
    }
    // The flag is cleared only after a successful write.
    m_modified = false;
    m_inUpdate = false;
}

int TXGridDataLink::MoveBy(int distance)
{
    DataSet *ds = dataSet();
    // Returns 0 without moving when the link is inactive, when there is no data set or when
    // distance is 0; otherwise returns the data set's result.
    if (!active() || !ds || distance == 0)
        return 0;
    return ds->moveBy(distance);
}

bool TXGridDataLink::Bof() const
{
    DataSet *ds = dataSet();
    // Having no data set reads as both Bof and Eof, as an empty data set would.
    return !ds || ds->bof();
}

bool TXGridDataLink::Eof() const
{
    DataSet *ds = dataSet();
    return !ds || ds->eof();
}

bool TXGridDataLink::ExecuteAction(TXDataSetAction action)
{
    // Needs a data source as well as a data set. Actions run without state checks; UpdateAction is
    // what reports whether they apply.
    DataSet *ds = dataSource() ? dataSet() : nullptr;
    if (!ds)
        return false;
    switch (action) {
    case daFirst:
        ds->first();
        break;
    case daPrior:
        ds->prior();
        break;
    case daNext:
        ds->next();
        break;
    case daLast:
        ds->last();
        break;
    case daInsert:
        ds->insert();
        break;
    case daDelete:
        ds->deleteRecord();
        break;
    case daEdit:
        ds->edit();
        break;
    case daPost:
        ds->post();
        break;
    case daCancel:
        ds->cancel();
        break;
    case daRefresh:
        ds->refresh();
        break;
    }
    return true;
}

bool TXGridDataLink::UpdateAction(TXDataSetAction action, bool &enabled) const
{
    DataSet *ds = dataSource() ? dataSet() : nullptr;
    if (!ds)
        return false;
    const bool open = ds->active();
    const bool editing
        = ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert;
    switch (action) {
    case daFirst:
    case daPrior:
        enabled = open && !ds->bof();
        break;
    case daNext:
    case daLast:
        enabled = open && !ds->eof();
        break;
    case daInsert:
        enabled = open && ds->canModify();
        break;
    case daDelete:
        // Delete is off when Bof and Eof are both set, which is an empty data set.
        enabled = open && ds->canModify() && !(ds->bof() && ds->eof());
        break;
    case daEdit:
        enabled = open && ds->canModify() && !editing;
        break;
    case daPost:
    case daCancel:
        // Post and Cancel follow the edit state alone.
        enabled = editing;
        break;
    case daRefresh:
        enabled = open;
        break;
    }
    return true;
}

void TXGridDataLink::activeChanged()
{
    // The uni-directional check throws before the grid hears of the change.
    checkUniDirectional(dataSet(), active());
    m_grid->DataLinkActiveChanged(active());
    m_modified = false;
}

void TXGridDataLink::dataSetChanged()
{
    m_grid->LinkDataChanged();
    m_modified = false;
}

void TXGridDataLink::dataSetScrolled(int distance)
{
    m_grid->ScrollRows(distance);
}

void TXGridDataLink::layoutChanged()
{
    // The previous flag is restored rather than cleared, so a nested layout change leaves the
    // outer one marked, also when RequestLayout throws.
    const bool saved = m_inLayoutChange;
    m_inLayoutChange = true;
    try {
        m_grid->RequestLayout();
    } catch (...) {
        m_inLayoutChange = saved;
        throw;
    }
    m_inLayoutChange = saved;
}

void TXGridDataLink::focusControl(Field *&field)
{
    if (!field)
        return;
    bool handled = false;
    m_grid->LinkFocusField(field, handled);
    // A null field tells the caller that the grid took the focus.
    if (handled)
        field = nullptr;
}

void TXGridDataLink::editingChanged()
{
    m_grid->LinkEditingChanged();
}

void TXGridDataLink::recordChanged(Field *field)
{
    // A pending edit is written first when a different data field changes, unless that field is
    // the grid's selected one or a write is already running. After that the grid is told and the
    // flag cleared, so an edit not written here is dropped.
    if (m_modified && field && field->fieldKind() == platform::db::FieldKind::Data
        && field != m_grid->SelectedField() && !m_inUpdate)
        UpdateData();
    m_grid->LinkRecordChanged(field);
    m_modified = false;
}

// --- TXTotalDataLink -----------------------------------------------------------------

TXTotalDataLink::TXTotalDataLink(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

void TXTotalDataLink::SetBufferCountFromTotals()
{
    if (!active() || !dataSet())
        return;
    const int records = dataSet()->recordCount();
    const int maxRow = m_grid->Totals().DataMaxRow();
    // Buffers the lesser of the totals' row limit and the record count, or all records when the
    // limit is 0 or less. Example: a limit of 100 with 40 records buffers 40.
    setBufferCount(maxRow > 0 ? std::min(maxRow, records) : records);
}

void TXTotalDataLink::Reactivate()
{
    SetBufferCountFromTotals();
    m_grid->TotalsChanged(1);
}

void TXTotalDataLink::activeChanged()
{
    checkUniDirectional(dataSet(), active());
    SetBufferCountFromTotals();
    m_grid->TotalsChanged(1);
}

void TXTotalDataLink::dataSetChanged()
{
    // Changes arriving while the grid computes or applies totals are ignored.
    if (m_grid->ComputingTotals() || m_grid->ApplyingTotals())
        return;
    SetBufferCountFromTotals();
    m_grid->TotalsChanged(1);
}

void TXTotalDataLink::recordChanged(Field *field)
{
    m_grid->TotalsChanged(3, field);
}

// --- TXBookmarkList ------------------------------------------------------------------

TXBookmarkList::TXBookmarkList(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

DataSet *TXBookmarkList::dataSet() const
{
    return m_grid->DataLink().dataSet();
}

QByteArray TXBookmarkList::CurrentRow() const
{
    // Throws while the link is inactive and returns an empty bookmark when there is no data set.
    if (!m_linkActive)
        throw EInvalidGridOperation(QString::fromLatin1(xgrid::kClosedDataSet));
    DataSet *ds = dataSet();
    return ds ? ds->bookmark() : QByteArray();
}

bool TXBookmarkList::CurrentRowSelected() const
{
    const QByteArray b = CurrentRow();
    // An empty bookmark never counts as selected.
    return !b.isEmpty() && Find(b);
}

void TXBookmarkList::SetCurrentRowSelected(bool selected)
{
    const QByteArray b = CurrentRow();
    if (b.isEmpty())
        return;
    int index = 0;
    // Find also gives the insertion point, so a newly selected row goes in sorted order; nothing
    // happens when the state already matches.
    if (Find(b, index) == selected)
        return;
    // Both branches end the selection update, also when a step throws.
    m_grid->BeginSelectionUpdate();
    try {
        if (selected)
            InsertAt(index, b);
        else
            RemoveAt(index);
        m_grid->InvalidateRowCells(m_grid->Row());
        m_grid->DoRowSelect(selected ? saSelect : saUnselect);
    } catch (...) {
        m_grid->EndSelectionUpdate();
        throw;
    }
    m_grid->EndSelectionUpdate();
}

int TXBookmarkList::Compare(const QByteArray &a, const QByteArray &b) const
{
    DataSet *ds = dataSet();
    // Without a data set every pair compares equal.
    return ds ? ds->compareBookmarks(a, b) : 0;
}

bool TXBookmarkList::Find(const QByteArray &bookmark, int &index) const
{
    // The last lookup is reused while the list is unchanged; any insert, remove or clear drops it
    // through listChanged.
    if (m_cacheValid && bookmark == m_cacheBookmark && m_cacheIndex >= 0) {
        index = m_cacheIndex;
        return m_cacheFound;
    }
    int low = 0;
    int high = int(m_list.size()) - 1;
    bool found = false;
    // Lower-bound search: on a match it keeps searching left, so index is the first equal entry or
    // the place the bookmark would go. Example: in [A, B, C] a search for B ends with low 1 and
    // found; a bookmark between B and C gives 2.
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = Compare(m_list.at(mid), bookmark);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                low = mid;
            }
        }
    }
    index = low;
    m_cacheBookmark = bookmark;
    m_cacheIndex = low;
    m_cacheFound = found;
    m_cacheValid = true;
    return found;
}

void TXBookmarkList::InsertAt(int index, const QByteArray &bookmark)
{
    // Each direct edit drops the Find cache.
    m_list.insert(index, bookmark);
    listChanged();
}

void TXBookmarkList::RemoveAt(int index)
{
    m_list.removeAt(index);
    listChanged();
}

void TXBookmarkList::ClearDirect()
{
    m_list.clear();
    listChanged();
}

void TXBookmarkList::ClearBookmarks()
{
    // An empty list returns without any selection notification.
    if (m_list.isEmpty())
        return;
    m_grid->BeginSelectionUpdate();
    try {
        ClearDirect();
        m_grid->InvalidateDataRows();
        m_grid->DoRowSelect(saClear);
    } catch (...) {
        m_grid->EndSelectionUpdate();
        throw;
    }
    m_grid->EndSelectionUpdate();
}

void TXBookmarkList::DeleteSelected()
{
    DataSet *ds = dataSet();
    if (!ds)
        return;
    m_grid->BeginSelectionUpdate();
    int deleted = 0;
    // Controls are disabled for the loop and enabled again on both the normal and the failing
    // path.
    ds->disableControls();
    try {
        // Deletes from the end so removing entry i leaves the indexes of earlier entries valid.
        // RemoveAt runs after deleteRecord, so a failed delete keeps its bookmark.
        for (int i = int(m_list.size()) - 1; i >= 0; --i) {
            ds->gotoBookmark(m_list.at(i));
            ds->deleteRecord();
            ++deleted;
            RemoveAt(i);
        }
    } catch (...) {
        ds->enableControls();
        // Rows already deleted are reported even when a later delete throws; when none were
        // deleted, the selection update is cancelled instead of ended.
        if (deleted > 0) {
            m_grid->DoRowSelect(saDelete);
            m_grid->EndSelectionUpdate();
            m_grid->RequestSequence(true);
            m_grid->RequestTotals(true);
        } else {
            m_grid->CancelSelectionUpdate();
        }
        throw;
    }
    ds->enableControls();
    if (deleted > 0) {
        m_grid->DoRowSelect(saDelete);
        m_grid->EndSelectionUpdate();
        m_grid->RequestSequence(true);
        m_grid->RequestTotals(true);
    } else {
        m_grid->CancelSelectionUpdate();
    }
}

void TXBookmarkList::SetLinkActive(bool active)
{
    // The selection is cleared on every call, even when the state does not change.
    ClearBookmarks();
    m_linkActive = active;
}
