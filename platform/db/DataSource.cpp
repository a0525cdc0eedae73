/*
 * Relays a data set's notifications to bound controls. The data set calls DataSource::notify,
 * which hands each event to every registered DataLink and then fires the source's own handlers.
 * The source tracks an effective state in m_lastState, so UpdateState spreads only when that state
 * really changes. Links add themselves to the source's m_links. The source's destructor clears
 * each link's back-pointer, and a link's destructor removes itself from the list. A DataLink keeps
 * a window of m_bufferCount rows starting at m_first within the data set's window. A FieldDataLink
 * narrows this to one named field, with m_modified marking control text not yet written.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

namespace platform::db {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{}

DataSource::~DataSource()
{
    // Cleared first, so none of the handlers can run from here on.
    onStateChange = nullptr;
    onDataChange = nullptr;
    onUpdateData = nullptr;
    if (m_dataSet)
        m_dataSet->removeSource(this);
    // A link may outlive its source: with its pointer cleared, its destructor and setDataSource no
    // longer reach into this source's list.
    for (DataLink *link : std::vector<DataLink *>(m_links))
        link->m_source = nullptr;
}

void DataSource::setDataSet(DataSet *dataSet)
{
    // Setting the same data set again is a no-op, so the source is never added to it twice.
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addSource(this);
    updateState();
}

void DataSource::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateState();
}

DataSetState DataSource::state() const
{
    return m_lastState;
}

void DataSource::edit()
{
    if (m_autoEdit && m_lastState == DataSetState::Browse && m_dataSet)
        m_dataSet->edit();
}

void DataSource::updateState()
{
    // Effective state: while disabled or without a data set the source reports Inactive, whatever
    // state the data set itself is in.
    const DataSetState state = m_enabled && m_dataSet ? m_dataSet->state() : DataSetState::Inactive;
    if (state == m_lastState)
        return;
    const DataSetState prior = m_lastState;
    m_lastState = state;
    // A copy is walked, so a link that joins or leaves this source from within its notification
    // doesn't invalidate the loop; the same holds for the other loops over links.
    for (DataLink *link : std::vector<DataLink *>(m_links))
        link->event(platform::db::DataEvent::UpdateState, nullptr);
    if (onStateChange)
        onStateChange(*this);
    // Leaving Inactive, by opening or by enabling, also tells onDataChange with a null field, so
    // handlers show the whole record again.
    if (prior == DataSetState::Inactive && onDataChange)
        onDataChange(*this, nullptr);
}

void DataSource::notify(platform::db::DataEvent event, Field *field)
{
    using E = platform::db::DataEvent;
    // UpdateState goes through the state check rather than straight to the links, so links hear it
    // only when the effective state changes.
    if (event == E::UpdateState) {
        updateState();
        return;
    }
    // While inactive, every other event is dropped; links catch up when the state leaves Inactive.
    if (m_lastState == DataSetState::Inactive)
        return;
    for (DataLink *link : std::vector<DataLink *>(m_links))
        link->event(event, field);
    // FieldChange passes the field on; record, set, scroll and layout changes pass null for the
    // whole record; CheckBrowseMode and FocusControl reach only the links.
    switch (event) {
    case E::FieldChange:
        if (onDataChange)
            onDataChange(*this, field);
        break;
    case E::RecordChange:
    case E::DataSetChange:
    case E::DataSetScroll:
    case E::LayoutChange:
        if (onDataChange)
            onDataChange(*this, nullptr);
        break;
    case E::UpdateRecord:
        if (onUpdateData)
            onUpdateData(*this);
        break;
    default:
        break;
    }
}

// --- DataLink -----------------------------------------------------------------------

DataLink::DataLink() = default;

DataLink::~DataLink()
{
    // The link leaves its source's list, so the source never notifies a destroyed link.
    if (m_source) {
        auto &links = m_source->m_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
}

void DataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    if (m_source) {
        auto &links = m_source->m_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    // Recomputed against the new source: with null the link becomes inactive and not editing, and
    // activeChanged and editingChanged fire only if those flags changed.
    updateActive();
    updateEditing();
}

DataSet *DataLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateEditing();
}

bool DataLink::edit()
{
    if (!m_readOnly && m_source)
        m_source->edit();
    return m_editing;
}

void DataLink::updateRecord()
{
    // While set, FieldChange and RecordChange raised by writing the control's value do not call
    // recordChanged back, which would overwrite the text being written; the catch clears it on
    // failure too.
    m_updating = true;
    try {
        updateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void DataLink::setBufferCount(int count)
{
    // With a count of 0 or less the window still holds one row.
    m_bufferCount = std::max(count, 1);
    // A grid that grows shows the rows that fill it.
    if (DataSet *ds = dataSet(); ds && m_active)
        ds->fetchUntil(m_first + m_bufferCount);
    adjustWindow(false);
}

int DataLink::activeRecord() const
{
    DataSet *ds = dataSet();
    if (!m_active || !ds)
        return 0;
    // Cursor position relative to the window start, e.g. cursor 12 with first 10 gives 2; a cursor
    // before the window gives 0.
    return std::max(ds->windowCursor() - m_first, 0);
}

void DataLink::setActiveRecord(int index)
{
    DataSet *ds = dataSet();
    if (!m_active || !ds)
        return;
    if (index < 0) {
        ds->setDisplayRecord(-1);
        return;
    }
    // The window position becomes an absolute window index (m_first + index), which the data set
    // maps to its view index.
    ds->setDisplayRecord(ds->viewIndexOfWindow(m_first + index));
}

int DataLink::recordCount() const
{
    DataSet *ds = dataSet();
    if (!m_active || !ds)
        return 0;
    // E.g. windowCount 25, first 20, bufferCount 10 gives min(10, 5) = 5 rows.
    return std::min(m_bufferCount, std::max(ds->windowCount() - m_first, 0));
}

void DataLink::placeActiveRecord(int position)
{
    DataSet *ds = dataSet();
    if (!ds || !m_active)
        return;
    const int oldFirst = m_first;
    const int size = ds->windowCount();
    // E.g. cursor 30, position 2, size 100, buffer 10 gives first 28; cursor 1 at position 5 gives
    // -4, clamped to 0; the upper bound is 90.
    m_first = std::clamp(ds->windowCursor() - position, 0, std::max(size - m_bufferCount, 0));
    // Scroll notifications go out only when the window moved and the data set's controls are not
    // disabled.
    if (m_first != oldFirst && !ds->controlsDisabled())
        dataSetScrolled(m_first - oldFirst);
}

void DataLink::adjustWindow(bool scrolled)
{
    DataSet *ds = dataSet();
    if (!ds || !m_active) {
        m_first = 0;
        return;
    }
    const int oldFirst = m_first;
    const int size = ds->windowCount();
    const int cursor = ds->windowCursor();
    // A negative cursor means no current record: the window start is only clamped.
    if (cursor >= 0) {
        // E.g. first 10, buffer 5 shows rows 10 to 14; cursor 16 moves first to 12 so the cursor
        // is the last row, cursor 7 moves first to 7.
        if (cursor < m_first)
            m_first = cursor;
        else if (cursor >= m_first + m_bufferCount)
            m_first = cursor - m_bufferCount + 1;
    }
    // Keeps the window from running past the end: size 8 with buffer 5 allows first up to 3; a
    // size below the buffer forces 0.
    m_first = std::clamp(m_first, 0, std::max(size - m_bufferCount, 0));
    // Only the DataSetScroll path reports a scroll; the distance may be 0.
    if (scrolled)
        dataSetScrolled(m_first - oldFirst);
}

void DataLink::updateActive()
{
    const bool active = m_source && m_source->state() != DataSetState::Inactive;
    if (active == m_active)
        return;
    m_active = active;
    // Any change of activity restarts the window at the first row.
    m_first = 0;
    if (active)
        adjustWindow(false);
    activeChanged();
}

void DataLink::updateEditing()
{
    const DataSetState s = m_source ? m_source->state() : DataSetState::Inactive;
    // Editing needs a writable link and a data set in Edit, Insert or SetKey.
    const bool editing
        = !m_readOnly
          && (s == DataSetState::Edit || s == DataSetState::Insert || s == DataSetState::SetKey);
    if (editing == m_editing)
        return;
    m_editing = editing;
    editingChanged();
}

void DataLink::event(platform::db::DataEvent event, Field *field)
{
    using E = platform::db::DataEvent;
    // State updates are handled even while inactive, since they are what makes a link active.
    if (event == E::UpdateState) {
        updateActive();
        updateEditing();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case E::FieldChange:
    case E::RecordChange:
        if (!m_updating)
            recordChanged(event == E::FieldChange ? field : nullptr);
        break;
    case E::DataSetChange:
        // The window is adjusted first, so dataSetChanged overrides see the new m_first.
        adjustWindow(false);
        dataSetChanged();
        break;
    case E::DataSetScroll:
        adjustWindow(true);
        break;
    case E::LayoutChange:
        adjustWindow(false);
        layoutChanged();
        break;
    case E::UpdateRecord:
        updateRecord();
        break;
    case E::CheckBrowseMode:
        checkBrowseMode();
        break;
    case E::FocusControl: {
        Field *f = field;
        focusControl(f);
        break;
    }
    case E::UpdateState:
        break;
    }
}

// --- FieldDataLink -------------------------------------------------------------------

void FieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

void FieldDataLink::updateField()
{
    Field *field = nullptr;
    // No field while inactive, unnamed or without a data set.
    if (active() && !m_fieldName.isEmpty() && dataSet())
        field = dataSet()->fieldByName(m_fieldName);
    if (field == m_field)
        return;
    m_field = field;
    // A field switch discards pending text (editingChanged clears m_modified) and shows the new
    // field's value.
    editingChanged();
    recordChanged(nullptr);
}

void FieldDataLink::reset()
{
    recordChanged(nullptr);
}

bool FieldDataLink::canModify() const
{
    return !readOnly() && m_field && m_field->canModify();
}

void FieldDataLink::activeChanged()
{
    updateField();
    if (onActiveChange)
        onActiveChange(*this);
}

void FieldDataLink::editingChanged()
{
    m_modified = false;
    if (onEditingChange)
        onEditingChange(*this);
}

void FieldDataLink::focusControl(Field *&field)
{
    // The request is taken only for this link's own field with a handler set; clearing the
    // reference marks it handled.
    if (field && field == m_field && onFocusControl) {
        onFocusControl(*this);
        field = nullptr;
    }
}

// A layout change may leave the same field with another display format or
// text handler (set when the data set opens, after the controls first
// showed it): the control shows the field again, unless it holds text the
// user is typing.
void FieldDataLink::layoutChanged()
{
    Field *before = m_field;
    updateField();
    if (m_field && m_field == before && !m_modified)
        recordChanged(nullptr);
}

void FieldDataLink::recordChanged(Field *field)
{
    // A null field means the whole record changed; otherwise only a change to the bound field
    // refreshes the control, and refreshing drops any pending text.
    if (!field || field == m_field) {
        if (onDataChange)
            onDataChange(*this);
        m_modified = false;
    }
}

void FieldDataLink::updateData()
{
    // The flag is cleared even with no field or handler, so the same text is never written twice.
    if (m_modified) {
        if (m_field && onUpdateData)
            onUpdateData(*this);
        m_modified = false;
    }
}

} // namespace platform::db
