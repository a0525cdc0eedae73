/*
 * Keeps a client data set's rows in a shared RowSet and shows them through a view of row pointers,
 * filtered by update status and sorted by the index fields, with a cursor into that view. open()
 * takes column definitions and rows either from openData or, for a nested detail, from the
 * master's current row; bindFields then maps fields to column slots and calculated slots. Edits go
 * into a buffer that post() stores into the row and records in a ChangeLog, which a detail shares
 * with its master, so cancel and save points can undo changes across the whole tree. Each move or
 * change is announced to the data sources and passed on to the details, which reload their rows
 * when the master's record changes.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/DbError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace platform::db {

namespace {

// Sorts variants into three groups for compareValues: Booleans and numbers give 1, dates and times
// give 2, and anything else gives 3. Only two values of the same group are compared as numbers or
// as times; a mixed pair falls through to the byte or text comparison.
int typeRank(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        return 1;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return 2;
    default:
        return 3;
    }
}

// Nulls first; numbers by value; dates by time; texts case-sensitively.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = false)
{
    // Two nulls are equal, and a null sorts before any non-null value, whatever its type.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra == 1 && rb == 1) {
        // The comparison is floating only when one side is a Double. Other numeric pairs, Booleans
        // included, compare as 64-bit integers, so true counts as 1 and false as 0.
        if ((a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)) {
            double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 2 && rb == 2) {
        // Two times compare as times. In any other date/time pair a bare date stands for midnight
        // of its day, so a date compares less than a date-time on the same day at 09:00.
        if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime) {
            QTime x = a.toTime(), y = b.toTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        QDateTime x
            = a.typeId() == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        QDateTime y
            = b.typeId() == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Byte arrays compare byte by byte over the shorter length, and on a tie the shorter one comes
    // first, so "ab" sorts before "abc".
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
        int c = std::memcmp(a.toByteArray().constData(),
                            b.toByteArray().constData(),
                            size_t(std::min(a.toByteArray().size(), b.toByteArray().size())));
        if (c == 0)
            c = int(a.toByteArray().size() - b.toByteArray().size());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Every other pair, mixed groups included, compares as text, so the number 10 against the text
    // "9" gives -1, because '1' comes before '9'.
    int c = QString::compare(
        a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A single key may be given a bare value, which is wrapped in a one-item list. Otherwise the value
// is expected to hold one list with an item for each key.
QVariantList toList(const QVariant &values, size_t count)
{
    if (count == 1 && values.typeId() != QMetaType::QVariantList)
        return {values};
    return values.toList();
}

// Gathers every nested row set reachable below the row, recursing through the rows of each child
// set and skipping empty slots. cancel uses the result to pick out the log entries that belong to
// the edited record's details.
void collectSets(const Row &row, std::unordered_set<const RowSet *> &out)
{
    for (const auto &set : row.nested) {
        if (!set)
            continue;
        out.insert(set.get());
        for (const auto &child : set->rows)
            collectSets(*child, out);
    }
}

// QString::compare(..., Qt::CaseInsensitive) == 0, without folding each
// character through the Unicode tables when both names are ASCII, as the
// server's and the programs' names are. Names equal but for case have the
// same length, so most are told apart without a look at their characters.
bool sameNameIgnoringCase(QStringView a, QStringView b)
{
    // Names that differ in length cannot be equal ignoring case, so most pairs are rejected before
    // any character is read.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // When a non-ASCII character is met, the rest of the decision goes to Qt's full
        // case-insensitive comparison.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // OR-ing 0x20 maps 'A'..'Z' onto 'a'..'z'. Two differing characters still match only if
        // they fold to the same letter. '@' (0x40) and '`' (0x60) both fold to 0x60, but 0x60 -
        // 'a' wraps to a huge unsigned value, so the pair is rejected.
        const unsigned lower = unsigned(x | 0x20);
        if (lower != unsigned(y | 0x20) || lower - 'a' > 25u)
            return false;
    }
    return true;
}

} // namespace

// SetKey counts as editing along with Edit and Insert, so detailsCancel also leaves key entry in a
// detail.
bool isEditing(const DataSet &dataSet)
{
    const auto s = dataSet.state();
    return s == DataSetState::Edit || s == DataSetState::Insert || s == DataSetState::SetKey;
}

// Each data set starts with a change log of its own. Binding it to a nested field replaces that
// log with the master's.
DataSet::DataSet(QObject *parent)
    : QObject(parent)
    , m_log(std::make_shared<ChangeLog>())
{}

// Data sources are unhooked, and each detail is left with an empty row set and no cursor, so none
// of them keeps pointers into rows this set owned. A detail also removes itself from its master's
// list.
DataSet::~DataSet()
{
    for (DataSource *source : m_sources)
        source->m_dataSet = nullptr;
    for (DataSet *detail : m_details) {
        detail->m_dataSetField = nullptr;
        detail->m_rows = std::make_shared<RowSet>();
        detail->m_view.clear();
        detail->m_cursor = -1;
    }
    if (m_dataSetField)
        if (DataSet *master = m_dataSetField->dataSet()) {
            master->detachDetail(this);
            m_dataSetField->m_nested = nullptr;
        }
}

// --- activity ------------------------------------------------------------------

void DataSet::open()
{
    // Opening an open set does nothing, and beforeOpen is then not called.
    if (active())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    FieldDefs defs;
    std::shared_ptr<RowSet> rows;
    // A detail takes its columns from the child definitions of its nested field and shares the
    // master's log. Its rows are the nested set of the master's current row. For master columns
    // [id, name, lines, notes], where the last two are nested, m_nestedSlots is [2, 3], so a
    // detail bound to column 3 finds nestedNo 1 and uses row->nested[1].
    if (m_dataSetField) {
        DataSet *master = m_dataSetField->dataSet();
        if (!master->active())
            throw DataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
        defs = master->m_defs.at(size_t(m_dataSetField->m_fieldNo)).children;
        m_log = master->m_log;
        Row *row = master->currentRow();
        int nestedNo = -1;
        for (size_t k = 0; k < master->m_nestedSlots.size(); ++k)
            if (master->m_nestedSlots[k] == m_dataSetField->m_fieldNo)
                nestedNo = int(k);
        rows = row && nestedNo >= 0 ? row->nested.at(size_t(nestedNo)) : std::make_shared<RowSet>();
    } else {
        // A top-level set starts with an empty change log before openData fills in the columns and
        // rows.
        m_log->entries.clear();
        openData(defs, rows);
    }
    m_rows = rows ? rows : std::make_shared<RowSet>();
    // Only rows that come from openData are normalized here; a detail's rows belong to its
    // master's row.
    if (!m_dataSetField)
        normalizeRows(defs, *m_rows);
    m_defs = std::move(defs);
    bindFields();
    m_buffer.clear();
    m_newRow.reset();
    m_modified = false;
    m_state = DataSetState::Browse;
    // An index orders every row.
    if (!m_indexFields.empty())
        fetchUntil(-1);
    rebuildView(0);
    setCursor(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    dataEvent(DataEvent::UpdateState);
    // The loop runs over a copy of the detail list, so handlers that attach or detach details
    // while a detail opens do not upset it.
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        detail->open();
    if (afterOpen)
        afterOpen(*this);
    // afterScroll fires only when the set opened on a record.
    if (!isEmpty() && afterScroll)
        afterScroll(*this);
}

void DataSet::close()
{
    if (!active())
        return;
    if (beforeClose)
        beforeClose(*this);
    // Details close before this set releases its data, because their rows live in this set's rows.
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        detail->close();
    closeData();
    m_newRow.reset();
    m_buffer.clear();
    m_keyBuffer.clear();
    m_view.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_displayRow = nullptr;
    m_rows.reset();
    setState(DataSetState::Inactive);
    // Default fields were made by bindFields from the data's columns, so closing drops them. Any
    // detail bound to one of them is unbound.
    if (m_defaultFields) {
        // Default fields go with the data; details bound to them are released.
        for (DataSet *detail : std::vector<DataSet *>(m_details)) {
            detail->m_dataSetField = nullptr;
            detachDetail(detail);
        }
        m_fieldList.clear();
        m_ownedFields.clear();
        m_defaultFields = false;
        dataEvent(DataEvent::LayoutChange);
    }
    if (afterClose)
        afterClose(*this);
}

// By default a refresh closes the data and opens it again, and hands back new columns and rows.
void DataSet::refreshData(FieldDefs &defs, std::shared_ptr<RowSet> &rows)
{
    closeData();
    openData(defs, rows);
}

// The base class fetches nothing. fetchUntil stops as soon as a call adds no rows.
void DataSet::fetchRows(RowSet &, int) {}

// A negative count means every row. A detail never fetches, since its rows come complete from the
// master's row. For count 50 with 20 rows in view, 30 more are asked for, and the loop repeats
// until the view holds 50 or moreRows() is false.
void DataSet::fetchUntil(int count)
{
    if (!m_rows || m_dataSetField)
        return;
    // Update statuses index this table in the order Unmodified, Modified, Inserted, Deleted, and a
    // row is shown only when its bit is set in the status filter.
    static const unsigned bit[] = {ShowUnmodified, ShowModified, ShowInserted, ShowDeleted};
    while (moreRows() && (count < 0 || int(m_view.size()) < count)) {
        const size_t before = m_rows->rows.size();
        fetchRows(*m_rows, count < 0 ? -1 : count - int(m_view.size()));
        if (m_rows->rows.size() == before)
            break;
        // Newly fetched rows are appended to the view unsorted, which is why an active index
        // fetches every row first.
        for (size_t i = before; i < m_rows->rows.size(); ++i)
            if (m_statusFilter & bit[int(m_rows->rows[i]->status)])
                m_view.push_back(m_rows->rows[i].get());
    }
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    // A detail has no data of its own to reload, so it only rebuilds its view on the same row.
    if (m_dataSetField) {
        rebuildView(currentRow() ? currentRow()->id : 0);
        dataEvent(DataEvent::DataSetChange);
        return;
    }
    // A refresh would drop pending changes, so it is refused while any exist.
    if (changeCount() > 0)
        throw DataSetError(QStringLiteral("Must apply updates before refreshing data"));
    if (beforeRefresh)
        beforeRefresh(*this);
    // The cursor's position is kept, not its row. With the cursor at 7 and 5 rows after the
    // reload, the cursor lands on 4. Enough rows are fetched (keep + 1) for the old position to be
    // reached when the data holds that many.
    const int keep = std::max(m_cursor, 0);
    FieldDefs defs;
    std::shared_ptr<RowSet> rows;
    refreshData(defs, rows);
    m_log->entries.clear();
    // Fields are rebound only when the columns changed, so bound fields and calculated slots
    // survive a plain reload.
    if (defs != m_defs) {
        m_defs = std::move(defs);
        bindFields();
    }
    m_rows = rows ? rows : std::make_shared<RowSet>();
    normalizeRows(m_defs, *m_rows);
    if (!m_indexFields.empty())
        fetchUntil(-1);
    rebuildView(0);
    fetchUntil(keep + 1);
    setCursor(m_view.empty() ? -1 : std::min<int>(keep, int(m_view.size()) - 1));
    m_bof = m_cursor <= 0;
    m_eof = m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
    if (afterRefresh)
        afterRefresh(*this);
}

// --- fields --------------------------------------------------------------------

Field *DataSet::addField(const QString &name, FieldType type, int size, FieldKind kind)
{
    return addField(std::make_unique<Field>(this, name, type, size, kind));
}

// The field must have been built for this data set. Data fields can be added only while the set is
// closed, and names must be unique ignoring case.
Field *DataSet::addField(std::unique_ptr<Field> field)
{
    if (!field || field->dataSet() != this)
        throw DataSetError(QStringLiteral("Field does not belong to this dataset"));
    if (active() && field->fieldKind() == FieldKind::Data)
        throw DataSetError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (findField(field->fieldName()))
        throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(field->fieldName()));
    Field *raw = field.get();
    m_ownedFields.push_back(std::move(field));
    m_fieldList.push_back(raw);
    // On an open set only a calculated or lookup field can get here, and it takes the next
    // calculated slot; its value is worked out on the next read.
    if (active()) {
        // A calculated field added to an open data set gets its slot at once.
        raw->m_fieldNo = m_calcCount++;
        m_calc.resize(m_calcCount);
        m_calcDirty = true;
    }
    dataEvent(DataEvent::LayoutChange);
    return raw;
}

// Searches the field list in order, ignoring case, and returns the first match or null.
Field *DataSet::findField(const QString &name) const
{
    for (Field *f : m_fieldList)
        if (sameNameIgnoringCase(f->fieldName(), name))
            return f;
    return nullptr;
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DataSetError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (Field *f : m_fieldList)
        names << f->fieldName();
    return names;
}

// A single name gives the bare value, and several names give a list in the order they were
// written.
QVariant DataSet::fieldValues(const QString &names) const
{
    const auto list = fieldsFromNames(names);
    if (list.size() == 1)
        return list.front()->value();
    QVariantList values;
    for (Field *f : list)
        values << f->value();
    return values;
}

// Fields can be dropped only while the set is closed. Details bound to them are unbound first, so
// none keeps a pointer to a destroyed field.
void DataSet::clearFields()
{
    if (active())
        throw DataSetError(QStringLiteral("Cannot perform this operation on an open dataset"));
    for (DataSet *detail : std::vector<DataSet *>(m_details)) {
        detail->m_dataSetField = nullptr;
        detachDetail(detail);
    }
    m_fieldList.clear();
    m_ownedFields.clear();
    dataEvent(DataEvent::LayoutChange);
}

// Names are separated by semicolons; spaces are trimmed and empty parts skipped, so " id ; ;name"
// gives [id, name]. An unknown name throws through fieldByName.
std::vector<Field *> DataSet::fieldsFromNames(const QString &names) const
{
    std::vector<Field *> list;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            list.push_back(fieldByName(name));
    }
    return list;
}

// m_nestedSlots lists the column positions of the nested columns, in order. A row keeps its nested
// sets in the same order.
void DataSet::bindFields()
{
    m_nestedSlots.clear();
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].type == FieldType::DataSet)
            m_nestedSlots.push_back(int(i));
    m_dataCount = int(m_defs.size());

    bool hasDataFields = std::any_of(m_fieldList.begin(), m_fieldList.end(), [](Field *f) {
        return f->fieldKind() == FieldKind::Data;
    });
    // The set has no data fields, so any fields already in the list are calculated or lookup
    // fields, and they go after the new default fields.
    if (!hasDataFields) {
        // Default fields: one per column, in column order, before any
        // calculated fields the code added.
        std::vector<Field *> calcFields = m_fieldList;
        m_fieldList.clear();
        for (size_t i = 0; i < m_defs.size(); ++i) {
            const FieldDef &def = m_defs[i];
            auto field = std::make_unique<Field>(this, def.name, def.type, def.size);
            field->applyDef(def);
            field->m_fieldNo = int(i);
            m_fieldList.push_back(field.get());
            m_ownedFields.push_back(std::move(field));
        }
        m_fieldList.insert(m_fieldList.end(), calcFields.begin(), calcFields.end());
        m_defaultFields = true;
    } else {
        // Each data field is matched to a column by name, ignoring case, and a name the columns
        // lack throws. A size, precision or origin the field left at zero or empty is taken from
        // the column.
        for (Field *f : m_fieldList) {
            if (f->fieldKind() != FieldKind::Data)
                continue;
            f->m_fieldNo = -1;
            for (size_t i = 0; i < m_defs.size(); ++i)
                if (m_defs[i].name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                    f->m_fieldNo = int(i);
            if (f->m_fieldNo < 0)
                throw DataSetError(
                    QStringLiteral("%1: Field '%2' not found").arg(objectName(), f->fieldName()));
            const FieldDef &def = m_defs[size_t(f->m_fieldNo)];
            if (f->m_size == 0)
                f->m_size = def.size;
            if (f->m_precision == 0)
                f->m_precision = def.precision;
            if (f->m_origin.isEmpty())
                f->m_origin = def.origin;
        }
    }
    // Every non-data field gets a calculated slot in field-list order. With fields [id, total
    // (calculated), name, cust (lookup)], total gets slot 0 and cust slot 1.
    m_calcCount = 0;
    for (Field *f : m_fieldList)
        if (f->fieldKind() != FieldKind::Data)
            f->m_fieldNo = m_calcCount++;
    m_calc = QVector<QVariant>(m_calcCount);
    m_calcDirty = true;
    m_indexFields.clear();
    // Index field names are resolved again, since the field objects may be new.
    if (!m_indexFieldNames.isEmpty())
        m_indexFields = fieldsFromNames(m_indexFieldNames);
    dataEvent(DataEvent::LayoutChange);
}

// --- value access -----------------------------------------------------------------

Row *DataSet::currentRow() const
{
    // While inserting, the current record is the new row, which joins the row set only when
    // posted.
    if (m_state == DataSetState::Insert && m_newRow)
        return m_newRow.get();
    if (m_cursor < 0 || m_cursor >= int(m_view.size()))
        return nullptr;
    return m_view[size_t(m_cursor)];
}

// Returns the id of the current record, or 0 when there is none.
quint64 DataSet::liveCurrentId() const
{
    if (m_state == DataSetState::Insert && m_newRow)
        return m_newRow->id;
    if (m_cursor < 0 || m_cursor >= int(m_view.size()) || !m_rows)
        return 0;
    // After an undo or a revert the view may still point at rows that are
    // gone; only a row the set still holds may be read.
    const Row *row = m_view[size_t(m_cursor)];
    for (const auto &r : m_rows->rows)
        if (r.get() == row)
            return r->id;
    return 0;
}

// A field with no slot reads as null. Calculated values come, in order of preference, from the
// target being filled by computeCalcFields, from a cache for the displayed row, or from the lazily
// refreshed cache for the current record.
QVariant DataSet::readValue(const Field *field) const
{
    if (field->m_fieldNo < 0)
        return {};
    if (field->fieldKind() != FieldKind::Data) {
        if (m_calcTarget)
            return m_calcTarget->value(field->m_fieldNo);
        if (m_displayRow) {
            if (m_displayCalcDirty) {
                const_cast<DataSet *>(this)->computeCalcFields(m_displayRow, m_displayCalc);
                m_displayCalcDirty = false;
            }
            return m_displayCalc.value(field->m_fieldNo);
        }
        if (m_calcDirty) {
            const_cast<DataSet *>(this)->refreshCalc();
        }
        return m_calc.value(field->m_fieldNo);
    }
    // Data values come from the first source that applies: the row under calculation, the key
    // buffer in SetKey, the displayed row, the edit buffer, and last the current row.
    // QVector::value gives a null variant for a slot out of range.
    if (m_calcRow)
        return m_calcRow->values.value(field->m_fieldNo);
    if (m_state == DataSetState::SetKey)
        return m_keyBuffer.value(field->m_fieldNo);
    if (m_displayRow)
        return m_displayRow->values.value(field->m_fieldNo);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer.value(field->m_fieldNo);
    Row *row = currentRow();
    return row ? row->values.value(field->m_fieldNo) : QVariant();
}

// Calculated fields have no old value, so they read as current. An inserted row or the new record
// has no original and gives null.
QVariant DataSet::readOldValue(const Field *field) const
{
    if (field->fieldKind() != FieldKind::Data || field->m_fieldNo < 0)
        return readValue(field);
    const Row *row = m_displayRow ? m_displayRow : currentRow();
    if (!row || row->status == UpdateStatus::Inserted || m_state == DataSetState::Insert)
        return {};
    return row->originalValue(field->m_fieldNo);
}

// Calculated fields can be written only while computeCalcFields is filling them in, that is,
// inside a calculation handler.
void DataSet::writeValue(Field *field, const QVariant &value)
{
    checkActive();
    if (field->fieldKind() != FieldKind::Data) {
        if (!m_calcTarget)
            throw DataSetError(
                QStringLiteral("Field '%1' cannot be modified").arg(field->displayName()));
        (*m_calcTarget)[field->m_fieldNo] = field->convertForStore(value);
        return;
    }
    if (field->dataType() == FieldType::DataSet)
        throw DataSetError(
            QStringLiteral("Field '%1' cannot be modified").arg(field->displayName()));
    // In SetKey the value only goes into the key buffer: no validation, no change handler and no
    // event.
    if (m_state == DataSetState::SetKey) {
        m_keyBuffer[field->m_fieldNo] = field->convertForStore(value);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DataSetError(
            QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    if (field->readOnly())
        throw DataSetError(
            QStringLiteral("Field '%1' cannot be modified").arg(field->displayName()));
    // The displayed row is released so that later reads come from the edit buffer.
    m_displayRow = nullptr;
    // Texts are cut to the field's size before validation sees them.
    const QVariant stored = field->convertForStore(value);
    // The validation handler sees the new value through m_validating before the buffer holds it.
    // If the handler throws, the pointer is cleared and the buffer keeps its old value.
    if (field->onValidate) {
        field->m_validating = &stored;
        try {
            field->onValidate(*field);
        } catch (...) {
            field->m_validating = nullptr;
            throw;
        }
        field->m_validating = nullptr;
    }
    m_buffer[field->m_fieldNo] = stored;
    if (field->onChange)
        field->onChange(*field);
    m_modified = true;
    m_calcDirty = true;
    dataEvent(DataEvent::FieldChange, field);
}

// Stores a value without the read-only check, the validation and change handlers or any event. In
// browse state it writes straight into the current row, with no log entry and no change of status.
void DataSet::writeNewValue(Field *field, const QVariant &value)
{
    checkActive();
    if (field->fieldKind() != FieldKind::Data || field->dataType() == FieldType::DataSet) {
        writeValue(field, value);
        return;
    }
    const QVariant stored = field->convertForStore(value);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        m_buffer[field->m_fieldNo] = stored;
        m_modified = true;
    } else if (Row *row = currentRow()) {
        row->values[field->m_fieldNo] = stored;
    } else {
        throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    }
    m_calcDirty = true;
}

// The row being computed, the target and the state are saved and put back afterwards, also on a
// throw. This lets calls nest, for example a lookup into another data set that computes its own
// fields, or matchRow doing the calculation for a row that is not current.
void DataSet::computeCalcFields(const Row *row, QVector<QVariant> &calc)
{
    calc = QVector<QVariant>(m_calcCount);
    if (m_calcCount == 0 || !row)
        return;
    const Row *savedRow = m_calcRow;
    QVector<QVariant> *savedTarget = m_calcTarget;
    const DataSetState savedState = m_state;
    m_calcRow = row;
    m_calcTarget = &calc;
    m_state = DataSetState::CalcFields;
    auto restore = [&] {
        m_calcRow = savedRow;
        m_calcTarget = savedTarget;
        m_state = savedState;
    };
    try {
        // Lookup fields are filled first, with key values read through the row under calculation,
        // so onCalcFields can use them. A lookup whose data set is missing or closed stays null.
        for (Field *f : m_fieldList) {
            if (f->fieldKind() != FieldKind::Lookup || !f->lookupDataSet()
                || !f->lookupDataSet()->active())
                continue;
            QVariantList keys;
            for (Field *k : fieldsFromNames(f->keyFields()))
                keys << k->value();
            QVariant key = keys.size() == 1 ? keys.front() : QVariant(keys);
            calc[f->m_fieldNo]
                = f->lookupDataSet()->lookup(f->lookupKeyFields(), key, f->lookupResultField());
        }
        if (onCalcFields)
            onCalcFields(*this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// While editing, calculated fields are worked out from a temporary row that holds the edit buffer,
// so they follow edits not yet posted.
void DataSet::refreshCalc()
{
    m_calcDirty = false;
    if (m_calcCount == 0)
        return;
    Row *row = currentRow();
    if (!row) {
        m_calc = QVector<QVariant>(m_calcCount);
        return;
    }
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        Row temp;
        temp.values = m_buffer;
        computeCalcFields(&temp, m_calc);
    } else {
        computeCalcFields(row, m_calc);
    }
}

// --- view and cursor ----------------------------------------------------------------

void DataSet::rebuildView(quint64 keepId)
{
    m_view.clear();
    if (m_rows) {
        m_view.reserve(m_rows->rows.size());
        static const unsigned bit[] = {ShowUnmodified, ShowModified, ShowInserted, ShowDeleted};
        for (const auto &row : m_rows->rows)
            if (m_statusFilter & bit[int(row->status)])
                m_view.push_back(row.get());
    }
    applyIndex();
    m_displayRow = nullptr;
    if (keepId) {
        int at = indexOfId(keepId);
        if (at >= 0) {
            m_cursor = at;
            m_calcDirty = true;
            return;
        }
    }
    if (m_view.empty())
        m_cursor = -1;
    else
        m_cursor = std::clamp(m_cursor, 0, int(m_view.size()) - 1);
    m_calcDirty = true;
}

// The stable sort keeps set order among rows with equal keys. Calculated index fields have no
// stored value and are skipped, and values sort ascending with nulls first.
void DataSet::applyIndex()
{
    if (m_indexFields.empty())
        return;
    std::vector<int> indexSlots;
    for (Field *f : m_indexFields)
        indexSlots.push_back(f->fieldKind() == FieldKind::Data ? f->m_fieldNo : -1);
    std::stable_sort(m_view.begin(), m_view.end(), [&](const Row *a, const Row *b) {
        for (int s : indexSlots) {
            if (s < 0)
                continue;
            int c = compareValues(a->values.value(s), b->values.value(s));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

// Searches the view linearly for the row id and returns its position, or -1.
int DataSet::indexOfId(quint64 id) const
{
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->id == id)
            return int(i);
    return -1;
}

// Positions the cursor without a range check or any notice. Cached calculated values and the
// displayed row are dropped because they belonged to the old record.
void DataSet::setCursor(int index)
{
    m_cursor = index;
    m_displayRow = nullptr;
    m_calcDirty = true;
}

// The view is rebuilt on the row the set still holds, and the end-of-data flag stays set once it
// has been set.
void DataSet::resync()
{
    rebuildView(liveCurrentId());
    m_eof = m_eof || m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
}

// Setting the cursor to 0 before the rebuild makes it land on the first row, or on -1 when the new
// set is empty.
void DataSet::setRows(std::shared_ptr<RowSet> rows)
{
    m_rows = rows ? std::move(rows) : std::make_shared<RowSet>();
    m_cursor = 0;
    rebuildView(0);
    m_bof = true;
    m_eof = m_view.empty();
}

std::shared_ptr<ChangeLog> DataSet::changeLog() const
{
    return m_log;
}

// The new record counts as a record, so a set is never empty while inserting.
bool DataSet::isEmpty() const
{
    if (m_state == DataSetState::Insert)
        return false;
    return m_view.empty();
}

int DataSet::recordCount() const
{
    return active() ? int(m_view.size()) : 0;
}

// Positions are numbered from 1. The result is -1 while inserting, with no cursor, or when the
// displayed row is no longer at the position it was shown at.
int DataSet::recNo() const
{
    // A record shown through a data link's window has its own number.
    if (m_displayRow) {
        if (m_displayIndex >= 0 && m_displayIndex < int(m_view.size())
            && m_view[size_t(m_displayIndex)] == m_displayRow)
            return m_displayIndex + 1;
        return -1;
    }
    if (m_state == DataSetState::Insert || m_cursor < 0)
        return -1;
    return m_cursor + 1;
}

// The order is: scroll handler before, then the move, the details following, the event to sources,
// and the scroll handler after.
void DataSet::scrollTo(int index, DataEvent event, bool bof, bool eof)
{
    if (beforeScroll)
        beforeScroll(*this);
    setCursor(index);
    m_bof = bof;
    m_eof = eof;
    notifyDetails();
    dataEvent(event);
    if (afterScroll)
        afterScroll(*this);
}

// Enough rows are fetched for recNo to exist. A number out of range, or the current one, is
// ignored before any pending edit is posted.
void DataSet::setRecNo(int recNo)
{
    checkActive();
    fetchUntil(recNo);
    if (recNo < 1 || recNo > int(m_view.size()) || recNo == m_cursor + 1)
        return;
    checkBrowseMode();
    scrollTo(recNo - 1, DataEvent::DataSetScroll);
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    // On an empty view the cursor becomes -1 and both ends are flagged.
    scrollTo(m_view.empty() ? -1 : 0, DataEvent::DataSetChange, true, m_view.empty());
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    // Every row is fetched first, so the last row is the data's true last row.
    fetchUntil(-1);
    scrollTo(int(m_view.size()) - 1, DataEvent::DataSetChange, m_view.empty(), true);
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Moving forward at the end, or back at the start, does nothing but still calls the scroll
// handlers. With 10 rows, the cursor at 8 and distance 5, wanted is 13, which is at least 10, so
// the target is 9, the end flag is set and the move returns 1.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    // Any distance is allowed (the largest one walks to an end): the row
    // it points to is reckoned in 64 bits.
    const qint64 wanted = qint64(m_cursor) + distance;
    // One row past the target is fetched, at most INT_MAX, so an end can be told from a row not
    // yet read.
    if (distance > 0 && !m_eof)
        fetchUntil(int(std::min<qint64>(wanted + 1, INT_MAX)));
    int moved = 0;
    const int size = int(m_view.size());
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        int target;
        if (wanted >= size) {
            target = size - 1;
            m_eof = true;
        } else if (wanted < 0) {
            target = size > 0 ? 0 : -1;
            m_bof = true;
        } else {
            target = int(wanted);
        }
        moved = target - m_cursor;
        if (moved != 0) {
            setCursor(target);
            notifyDetails();
        }
        // Reaching an end still sends a scroll event even when the cursor stayed where it was.
        if (moved != 0 || m_bof || m_eof)
            dataEvent(DataEvent::DataSetScroll);
    }
    if (afterScroll)
        afterScroll(*this);
    return moved;
}

// A bookmark is the 8 bytes of the row id in host byte order. It is empty while inserting or when
// there is no row.
QByteArray DataSet::bookmark() const
{
    // A record shown through a data link's window has its own bookmark.
    const Row *row = m_displayRow ? m_displayRow
                                  : (m_state == DataSetState::Insert ? nullptr : currentRow());
    if (!row)
        return {};
    QByteArray b(sizeof(quint64), '\0');
    std::memcpy(b.data(), &row->id, sizeof(quint64));
    return b;
}

// A bookmark of any other length decodes to 0, which bookmarkValid rejects.
static quint64 bookmarkId(const QByteArray &b)
{
    if (b.size() != int(sizeof(quint64)))
        return 0;
    quint64 id = 0;
    std::memcpy(&id, b.constData(), sizeof(quint64));
    return id;
}

bool DataSet::bookmarkValid(const QByteArray &bookmark) const
{
    quint64 id = bookmarkId(bookmark);
    return id != 0 && indexOfId(id) >= 0;
}

void DataSet::gotoBookmark(const QByteArray &bookmark)
{
    checkActive();
    checkBrowseMode();
    int at = indexOfId(bookmarkId(bookmark));
    if (at < 0)
        throw DataSetError(QStringLiteral("Record not found"));
    scrollTo(at, DataEvent::DataSetChange);
}

// Empty bookmarks sort first. Two bookmarks on shown rows compare by view position, and otherwise
// by row id.
int DataSet::compareBookmarks(const QByteArray &a, const QByteArray &b) const
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const quint64 ia = bookmarkId(a), ib = bookmarkId(b);
    if (ia == ib)
        return 0;
    int pa = indexOfId(ia), pb = indexOfId(ib);
    if (pa < 0 || pb < 0)
        return ia < ib ? -1 : 1;
    return pa < pb ? -1 : 1;
}

// Search values are first converted as each key field would store them, and a value the field
// refuses means no match. Fewer values than keys also means no match; extra values are ignored.
// Returns the first matching view position or -1.
int DataSet::matchRow(const std::vector<Field *> &keys,
                      const QVariantList &values,
                      LocateOptions options) const
{
    if (keys.empty() || values.size() < int(keys.size()))
        return -1;
    QVariantList wanted;
    for (size_t k = 0; k < keys.size(); ++k) {
        try {
            wanted << keys[k]->convertForStore(values.at(int(k)));
        } catch (const Exception &) {
            return -1;
        }
    }
    const bool ci = options & CaseInsensitive;
    const bool partial = options & PartialKey;
    for (size_t i = 0; i < m_view.size(); ++i) {
        const Row *row = m_view[i];
        QVector<QVariant> calc;
        bool calcReady = false;
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            const Field *f = keys[k];
            QVariant have;
            if (f->fieldKind() == FieldKind::Data) {
                have = row->values.value(f->m_fieldNo);
            } else {
                // Calculated values are worked out at most once per row, and only when a
                // calculated key needs them.
                if (!calcReady) {
                    const_cast<DataSet *>(this)->computeCalcFields(row, calc);
                    calcReady = true;
                }
                have = calc.value(f->m_fieldNo);
            }
            const QVariant &want = wanted.at(int(k));
            // A partial key compares text by prefix, so "Sm" matches "Smith". A null stored value
            // is never a prefix match; every other pair is compared by compareValues.
            if (partial && want.typeId() == QMetaType::QString && !have.isNull()) {
                match = have.toString().startsWith(want.toString(),
                                                   ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else {
                match = compareValues(have, want, ci) == 0;
            }
        }
        if (match)
            return int(i);
    }
    return -1;
}

// The rows already fetched are searched first. Only on a miss are all remaining rows fetched and
// searched again.
bool DataSet::locate(const QString &keyFields, const QVariant &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const auto keys = fieldsFromNames(keyFields);
    int at = matchRow(keys, toList(values, keys.size()), options);
    if (at < 0 && moreRows()) {
        fetchUntil(-1);
        at = matchRow(keys, toList(values, keys.size()), options);
    }
    if (at < 0)
        return false;
    scrollTo(at, DataEvent::DataSetScroll);
    return true;
}

// Gives null when the set is closed or no row matches. The const method still fetches rows and
// computes calculated fields through const_cast.
QVariant
DataSet::lookup(const QString &keyFields, const QVariant &values, const QString &resultFields) const
{
    if (!active())
        return {};
    const auto keys = fieldsFromNames(keyFields);
    int at = matchRow(keys, toList(values, keys.size()), 0);
    if (at < 0 && moreRows()) {
        const_cast<DataSet *>(this)->fetchUntil(-1);
        at = matchRow(keys, toList(values, keys.size()), 0);
    }
    if (at < 0)
        return {};
    const Row *row = m_view[size_t(at)];
    const auto results = fieldsFromNames(resultFields);
    QVector<QVariant> calc;
    bool calcReady = false;
    QVariantList out;
    for (Field *f : results) {
        QVariant v;
        if (f->fieldKind() == FieldKind::Data) {
            v = row->values.value(f->m_fieldNo);
        } else {
            if (!calcReady) {
                const_cast<DataSet *>(this)->computeCalcFields(row, calc);
                calcReady = true;
            }
            v = calc.value(f->m_fieldNo);
        }
        // BCD values are read as scaled integers and divided by ten to the field's size, or to 4
        // when the size is 0. With size 2, 12345 becomes 123.45.
        if (f->dataType() == FieldType::BCD && !v.isNull()) {
            int scale = f->size() > 0 ? f->size() : 4;
            double div = 1;
            for (int i = 0; i < scale; ++i)
                div *= 10;
            v = double(v.toLongLong()) / div;
        }
        out << v;
    }
    return out.size() == 1 ? out.front() : QVariant(out);
}

// --- editing -------------------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!active())
        throw DataSetError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                               .arg(objectName()));
}

void DataSet::checkCanModify() const
{
    if (!canModify())
        throw DataSetError(
            QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
}

// Any change of state clears the modified flag and announces UpdateState; setting the same state
// does nothing.
void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    dataEvent(DataEvent::UpdateState);
}

// A detail's rows belong to the master's current record, so editing the detail first puts the
// master into Edit.
void DataSet::checkParentState()
{
    if (!m_dataSetField)
        return;
    DataSet *master = m_dataSetField->dataSet();
    if (master->m_state != DataSetState::Edit && master->m_state != DataSetState::Insert)
        master->edit();
}

// Editing an empty set starts an insert instead. Key entry is left first.
void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    if (m_state == DataSetState::SetKey)
        setState(DataSetState::Browse);
    checkCanModify();
    if (beforeEdit)
        beforeEdit(*this);
    checkParentState();
    Row *row = currentRow();
    // The buffer starts as a copy of the row's values. The log length is saved so that cancel can
    // undo detail changes made after this point.
    m_buffer = row->values;
    m_editSavePoint = int(m_log->entries.size());
    setState(DataSetState::Edit);
    m_calcDirty = true;
    dataEvent(DataEvent::RecordChange);
    if (afterEdit)
        afterEdit(*this);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::append()
{
    beginInsert(true);
}

// Appending fetches every row first. The new row gets a fresh id, empty values, the Inserted
// status and one empty nested set for each nested column.
void DataSet::beginInsert(bool appendMode)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    // An appended row comes after every row, read or not.
    if (appendMode)
        fetchUntil(-1);
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    checkParentState();
    auto row = std::make_shared<Row>();
    row->id = Row::nextId();
    row->values = QVector<QVariant>(m_dataCount);
    row->status = UpdateStatus::Inserted;
    for (size_t k = 0; k < m_nestedSlots.size(); ++k)
        row->nested.push_back(std::make_shared<RowSet>());
    // An insert goes in front of the cursor's row in set order; an append, or an insert with no
    // cursor, goes at the end. With the cursor on the row at set index 3, the new row goes to 3
    // when posted.
    m_insertPos = int(m_rows->rows.size());
    if (!appendMode && m_cursor >= 0 && m_cursor < int(m_view.size())) {
        const Row *at = m_view[size_t(m_cursor)];
        for (size_t i = 0; i < m_rows->rows.size(); ++i)
            if (m_rows->rows[i].get() == at)
                m_insertPos = int(i);
    }
    m_newRow = row;
    m_buffer = row->values;
    m_editSavePoint = int(m_log->entries.size());
    m_displayRow = nullptr;
    // The new record is at the end when appended (or when there is no other).
    const bool oldBof = m_bof;
    const bool oldEof = m_eof;
    m_bof = false;
    m_eof = appendMode || m_view.empty();
    setState(DataSetState::Insert);
    m_calcDirty = true;
    notifyDetails();
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        m_newRow.reset();
        m_buffer.clear();
        m_bof = oldBof;
        m_eof = oldEof;
        setState(DataSetState::Browse);
        rebuildView(0);
        notifyDetails();
        dataEvent(DataEvent::DataSetChange);
        throw;
    }
    // Values set by onNewRecord do not count as changes, so checkBrowseMode cancels a new record
    // nobody touched instead of posting it.
    m_modified = false;
    dataEvent(DataEvent::DataSetChange);
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

// Runs the operation until it succeeds. Each failure goes to the handler, which may leave Fail to
// rethrow, choose Abort to throw EAbort, or pick any other action to run the operation again.
void DataSet::checkOperation(const std::function<void()> &operation, const ErrorNotify &onError)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const Exception &e) {
            // Only the data set's and the server's errors: an abort or a
            // handler's own refusal passes unchanged.
            if (!onError || (!dynamic_cast<const DataSetError *>(&e)
                             && !dynamic_cast<const DbError *>(&e)))
                throw;
            DataAction action = DataAction::Fail;
            onError(*this, e, action);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                throw EAbort();
        }
    }
}

// The first required data field with a null value in the buffer takes the focus and is reported.
// Read-only and nested fields are not checked.
void DataSet::checkRequiredFields()
{
    for (Field *f : m_fieldList) {
        if (f->fieldKind() != FieldKind::Data || !f->required() || f->readOnly()
            || f->dataType() == FieldType::DataSet)
            continue;
        if (m_buffer.value(f->m_fieldNo).isNull()) {
            f->focusControl();
            throw FieldRequiredError(
                QStringLiteral("Field '%1' must have a value").arg(f->displayName()),
                f->fieldName());
        }
    }
}

void DataSet::detailsCheckBrowseMode()
{
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        if (detail->active())
            detail->checkBrowseMode();
}

void DataSet::detailsCancel()
{
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        if (detail->active() && isEditing(*detail))
            detail->cancel();
}

void DataSet::post()
{
    checkActive();
    // Controls get to push their pending edits into the buffer first.
    updateRecord();
    // Posting a key only returns to browse; the key buffer is kept for gotoKey or gotoNearest.
    if (m_state == DataSetState::SetKey) {
        setState(DataSetState::Browse);
        dataEvent(DataEvent::DataSetChange);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    // Details post or cancel their own edits first. A detail's post marks this set modified, and
    // that is the reason the flag is read only after this.
    detailsCheckBrowseMode();
    // Posted detail changes count as a change of this record for the master.
    const bool wasModified = m_modified;
    if (beforePost)
        beforePost(*this);

    std::shared_ptr<Row> row;
    UpdateKind kind = UpdateKind::Modify;
    bool stored = false;
    if (m_state == DataSetState::Insert) {
        kind = UpdateKind::Insert;
        row = m_newRow;
        // If storing fails the row set and log are unchanged and the set stays in Insert. The row
        // is added only after storeRow succeeds, at the insert position clamped to the current
        // size.
        checkOperation(
            [&] {
                checkRequiredFields();
                storeRow(kind, *row, m_buffer);
            },
            onPostError);
        row->values = m_buffer;
        int pos = std::clamp(m_insertPos, 0, int(m_rows->rows.size()));
        m_rows->rows.insert(m_rows->rows.begin() + pos, row);
        logChange(ChangeLog::Kind::Insert, m_rows, row, pos);
        stored = true;
    } else {
        // The row's shared pointer is found in the set so the log can hold it. A buffer equal to
        // the row's values is not stored or logged.
        Row *current = currentRow();
        for (const auto &r : m_rows->rows)
            if (r.get() == current)
                row = r;
        const bool changed = row && row->values != m_buffer;
        checkOperation(
            [&] {
                checkRequiredFields();
                if (changed)
                    storeRow(kind, *row, m_buffer);
            },
            onPostError);
        if (changed) {
            logChange(ChangeLog::Kind::Modify, m_rows, row, 0);
            // Only the first change of a stored row keeps its original values; later changes leave
            // them alone.
            if (row->status == UpdateStatus::Unmodified) {
                row->original = row->values;
                row->status = UpdateStatus::Modified;
            }
            row->values = m_buffer;
            stored = true;
        }
    }
    m_newRow.reset();
    m_buffer.clear();
    setState(DataSetState::Browse);
    // The view is rebuilt on the posted row, which may move under the index.
    rebuildView(row ? row->id : 0);
    m_bof = m_eof = false;
    if (stored)
        rowStored(kind, row);
    // The master's record counts as changed once a detail posts, so the master's checkBrowseMode
    // posts it instead of cancelling.
    if (m_dataSetField && (stored || wasModified))
        m_dataSetField->dataSet()->m_modified = true;
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
    if (afterPost)
        afterPost(*this);
}

void DataSet::cancel()
{
    // Leaving key entry only returns to browse.
    if (m_state == DataSetState::SetKey) {
        setState(DataSetState::Browse);
        dataEvent(DataEvent::DataSetChange);
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    detailsCancel();
    // Dropping a new record moves the cursor back to a stored one, so the
    // scroll handlers hear of it like any other move.
    const bool scrolls = m_state == DataSetState::Insert;
    if (beforeCancel)
        beforeCancel(*this);
    if (scrolls && beforeScroll)
        beforeScroll(*this);
    // Changes made to the record's details since editing began are undone
    // with it; changes elsewhere in the tree stay.
    const Row *edited = currentRow();
    if (edited && int(m_log->entries.size()) > m_editSavePoint) {
        std::unordered_set<const RowSet *> sets;
        collectSets(*edited, sets);
        auto &entries = m_log->entries;
        ChangeLog undo;
        // Entries are collected newest first and put at the front of a separate log, so the
        // collected entries keep their original order, and that log is rolled back to empty.
        // Entries outside the record's tree stay in the shared log.
        for (int i = int(entries.size()) - 1; i >= m_editSavePoint; --i) {
            if (sets.count(entries[size_t(i)].set.get())) {
                undo.entries.insert(undo.entries.begin(), std::move(entries[size_t(i)]));
                entries.erase(entries.begin() + i);
            }
        }
        undo.undoTo(0);
    }
    m_newRow.reset();
    m_buffer.clear();
    setState(DataSetState::Browse);
    // A new record is not in the set, so its id is not found and the cursor stays at its clamped
    // position on a stored row.
    rebuildView(liveCurrentId());
    m_eof = m_eof && m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
    if (afterCancel)
        afterCancel(*this);
    if (scrolls && afterScroll)
        afterScroll(*this);
}

void DataSet::deleteRecord()
{
    checkActive();
    // Deleting the new record, or during key entry, is the same as cancel.
    if (m_state == DataSetState::Insert || m_state == DataSetState::SetKey) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DataSetError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                               .arg(objectName()));
    checkCanModify();
    dataEvent(DataEvent::CheckBrowseMode);
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    checkParentState();
    Row *current = m_view[size_t(m_cursor)];
    std::shared_ptr<Row> row;
    int pos = 0;
    for (size_t i = 0; i < m_rows->rows.size(); ++i)
        if (m_rows->rows[i].get() == current) {
            row = m_rows->rows[i];
            pos = int(i);
        }
    // Nothing changes if storeRow throws. An inserted row is removed outright; any other row is
    // kept with the Deleted status and its original values, and it leaves the view unless the
    // filter shows deleted rows.
    checkOperation([&] { storeRow(UpdateKind::Delete, *row, row->values); }, onDeleteError);
    if (row->status == UpdateStatus::Inserted) {
        logChange(ChangeLog::Kind::RemoveInserted, m_rows, row, pos);
        m_rows->rows.erase(m_rows->rows.begin() + pos);
    } else {
        logChange(ChangeLog::Kind::Delete, m_rows, row, pos);
        if (row->status == UpdateStatus::Unmodified)
            row->original = row->values;
        row->status = UpdateStatus::Deleted;
    }
    m_buffer.clear();
    const int keep = m_cursor;
    setState(DataSetState::Browse);
    rebuildView(0);
    // The cursor keeps its position, clamped to the view's end: deleting the last of 5 rows at
    // position 4 leaves the cursor at 3.
    setCursor(m_view.empty() ? -1 : std::min(keep, int(m_view.size()) - 1));
    m_bof = m_cursor <= 0;
    m_eof = m_view.empty();
    rowStored(UpdateKind::Delete, row);
    if (m_dataSetField)
        m_dataSetField->dataSet()->m_modified = true;
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// Values are matched by position to the data fields in field-list order, with nested fields
// skipped. An invalid variant leaves its field as it is. With fields [id, lines (nested), name]
// and values [1, "x"], id is set to 1 and name to "x". Any failure cancels the append.
void DataSet::appendRecord(const QVariantList &values)
{
    append();
    try {
        int i = 0;
        for (Field *f : m_fieldList) {
            if (f->fieldKind() != FieldKind::Data || f->dataType() == FieldType::DataSet)
                continue;
            if (i < values.size() && values.at(i).isValid())
                f->setValue(values.at(i));
            ++i;
        }
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// An edit with changes is posted and one without is cancelled; key entry is posted.
void DataSet::checkBrowseMode()
{
    checkActive();
    dataEvent(DataEvent::CheckBrowseMode);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        detailsCheckBrowseMode();
        updateRecord();
        if (m_modified)
            post();
        else
            cancel();
    } else if (m_state == DataSetState::SetKey) {
        post();
    }
}

void DataSet::updateRecord()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    dataEvent(DataEvent::UpdateRecord);
}

// Controls are disabled so sources hear one change at the end instead of one per row. Rows are
// deleted from position 0 until the view is empty.
void DataSet::deleteAllRows()
{
    checkActive();
    disableControls();
    try {
        if (isEditing(*this))
            cancel();
        while (!m_view.empty()) {
            setCursor(0);
            deleteRecord();
        }
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

// Base hook: stores nothing. Derived sets may throw here to refuse the change.
void DataSet::storeRow(UpdateKind, Row &, const QVector<QVariant> &) {}

// Base hook: called after a change is applied to the rows.
void DataSet::rowStored(UpdateKind, const std::shared_ptr<Row> &) {}

// The entry keeps the row's values and status as they are at the call, together with its set and
// position.
void DataSet::logChange(ChangeLog::Kind kind,
                        const std::shared_ptr<RowSet> &set,
                        const std::shared_ptr<Row> &row,
                        int position)
{
    ChangeLog::Entry entry{kind, set, row, row->values, row->status, position};
    m_log->entries.push_back(std::move(entry));
}

// --- index and keys --------------------------------------------------------------------

void DataSet::setIndexFieldNames(const QString &names)
{
    if (names == m_indexFieldNames)
        return;
    if (!active()) {
        m_indexFieldNames = names;
        return;
    }
    auto fields = fieldsFromNames(names);
    checkBrowseMode();
    m_indexFieldNames = names;
    m_indexFields = std::move(fields);
    if (!m_indexFields.empty())
        fetchUntil(-1);
    Row *row = currentRow();
    rebuildView(row ? row->id : 0);
    dataEvent(DataEvent::DataSetChange);
}

// The filter is a bit mask over update statuses. On an open set, pending edits are settled and the
// view is rebuilt on the same row when it is still shown.
void DataSet::setStatusFilter(unsigned filter)
{
    if (filter == m_statusFilter)
        return;
    m_statusFilter = filter;
    if (!active())
        return;
    checkBrowseMode();
    Row *row = currentRow();
    rebuildView(row ? row->id : 0);
    m_eof = m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
}

// Key values are kept by data column slot in a buffer sized to the data columns. Key entry needs
// an active index.
void DataSet::setKey()
{
    checkActive();
    if (m_indexFields.empty())
        throw DataSetError(QStringLiteral("%1: No index currently active").arg(objectName()));
    checkBrowseMode();
    m_keyBuffer = QVector<QVariant>(m_dataCount);
    m_keyReturnState = DataSetState::Browse;
    setState(DataSetState::SetKey);
    dataEvent(DataEvent::DataSetChange);
}

// Only the leading non-null key values are used: with index [a, b, c] and only a and c set, the
// search uses a alone.
QVariantList DataSet::keyValues() const
{
    QVariantList values;
    for (Field *f : m_indexFields) {
        QVariant v = m_keyBuffer.value(f->m_fieldNo);
        if (v.isNull())
            break;
        values << v;
    }
    return values;
}

// Matches exactly, case-sensitively, on the leading key values. On a miss the cursor stays and
// only a change event is sent.
bool DataSet::gotoKey()
{
    checkActive();
    if (m_state != DataSetState::SetKey)
        return false;
    const QVariantList values = keyValues();
    setState(DataSetState::Browse);
    std::vector<Field *> keys(m_indexFields.begin(), m_indexFields.begin() + values.size());
    int at = matchRow(keys, values, 0);
    if (at < 0) {
        dataEvent(DataEvent::DataSetChange);
        return false;
    }
    scrollTo(at, DataEvent::DataSetChange);
    return true;
}

// Takes the first view row whose key is equal to or greater than the one searched for, with the
// view sorted by the index. With keys 1, 3, 7 and a search for 5, the row with 7 is chosen; when
// no row qualifies the last one is taken, and an empty view gives -1.
void DataSet::gotoNearest()
{
    checkActive();
    if (m_state != DataSetState::SetKey)
        return;
    const QVariantList values = keyValues();
    setState(DataSetState::Browse);
    int at = int(m_view.size()) - 1;
    for (size_t i = 0; i < m_view.size(); ++i) {
        int c = 0;
        for (int k = 0; k < values.size() && c == 0; ++k)
            c = compareValues(m_view[i]->values.value(m_indexFields[size_t(k)]->m_fieldNo),
                              values.at(k));
        if (c >= 0) {
            at = int(i);
            break;
        }
    }
    scrollTo(at, DataEvent::DataSetChange);
}

// Values beyond the number of index fields are ignored.
bool DataSet::findKey(const QVariantList &values)
{
    setKey();
    for (int i = 0; i < values.size() && i < int(m_indexFields.size()); ++i)
        m_keyBuffer[m_indexFields[size_t(i)]->m_fieldNo]
            = m_indexFields[size_t(i)]->convertForStore(values.at(i));
    return gotoKey();
}

void DataSet::findNearest(const QVariantList &values)
{
    setKey();
    for (int i = 0; i < values.size() && i < int(m_indexFields.size()); ++i)
        m_keyBuffer[m_indexFields[size_t(i)]->m_fieldNo]
            = m_indexFields[size_t(i)]->convertForStore(values.at(i));
    gotoNearest();
}

// --- controls and events --------------------------------------------------------------

void DataSet::disableControls()
{
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_enableEvent = DataEvent::DataSetChange;
    }
}

// Extra enables are ignored. The last enable announces a state change and then the held event, the
// latter only if the set was open both before and after.
void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        if (m_disableState != m_state)
            dataEvent(DataEvent::UpdateState);
        if (m_disableState != DataSetState::Inactive && m_state != DataSetState::Inactive)
            dataEvent(m_enableEvent);
    }
}

void DataSet::dataEvent(DataEvent event, Field *field)
{
    // A held event becomes a layout change when the layout changed or the set closed meanwhile.
    if (m_disableCount > 0) {
        if ((event == DataEvent::UpdateState && m_state == DataSetState::Inactive)
            || event == DataEvent::LayoutChange)
            m_enableEvent = DataEvent::LayoutChange;
        return;
    }
    // The loop runs over a copy of the source list, so a source may detach while being notified.
    for (DataSource *source : std::vector<DataSource *>(m_sources))
        source->notify(event, field);
}

void DataSet::addSource(DataSource *source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void DataSet::removeSource(DataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

// An unknown field is ignored, and the target is clamped: with 4 fields, index 99 becomes 3.
void DataSet::moveField(Field *field, int newIndex)
{
    auto it = std::find(m_fieldList.begin(), m_fieldList.end(), field);
    if (it == m_fieldList.end())
        return;
    newIndex = std::clamp(newIndex, 0, int(m_fieldList.size()) - 1);
    const int oldIndex = int(it - m_fieldList.begin());
    if (oldIndex == newIndex)
        return;
    m_fieldList.erase(it);
    m_fieldList.insert(m_fieldList.begin() + newIndex, field);
    dataEvent(DataEvent::LayoutChange);
}

// Gives the current record's place in a window that, while inserting, includes the new record. An
// appended record, or one made with no cursor, comes after every view row. Otherwise it takes the
// cursor's position and pushes the cursor's row down.
int DataSet::windowCursor() const
{
    if (m_state != DataSetState::Insert || !m_rows)
        return m_cursor;
    if (m_insertPos >= int(m_rows->rows.size()) || m_cursor < 0)
        return int(m_view.size());
    return m_cursor;
}

int DataSet::windowCount() const
{
    return int(m_view.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

// Maps a window position to a view position, with -1 for the new record. With the new record at
// window position 2, position 3 maps to 2, position 1 to 1 and position 2 to -1.
int DataSet::viewIndexOfWindow(int position) const
{
    if (m_state != DataSetState::Insert)
        return position;
    const int at = windowCursor();
    if (position == at)
        return -1;
    return position > at ? position - 1 : position;
}

// The displayed row lets controls read another row without moving the cursor. Outside insert, the
// cursor's own row clears it, so reads go through the edit buffer and the current row.
void DataSet::setDisplayRecord(int viewIndex)
{
    // While inserting, the cursor's row is shown below the new record.
    if (viewIndex < 0 || viewIndex >= int(m_view.size())
        || (viewIndex == m_cursor && m_state != DataSetState::Insert)) {
        m_displayRow = nullptr;
        return;
    }
    m_displayRow = m_view[size_t(viewIndex)];
    m_displayIndex = viewIndex;
    m_displayCalcDirty = true;
}

// The rows are walked in a copy, so the visitor may change the set. Each changed row becomes the
// displayed row for field reads, and that is cleared afterwards, also on a throw.
void DataSet::visitChanges(const std::function<void(Row &)> &visit)
{
    if (!m_rows)
        return;
    const auto rows = m_rows->rows;
    try {
        for (const auto &row : rows) {
            if (row->status == UpdateStatus::Unmodified)
                continue;
            m_displayRow = row.get();
            m_displayCalcDirty = true;
            visit(*row);
        }
    } catch (...) {
        m_displayRow = nullptr;
        throw;
    }
    m_displayRow = nullptr;
}

// --- change log -----------------------------------------------------------------------

UpdateStatus DataSet::updateStatus() const
{
    // The new record is always Inserted. Otherwise the status is that of the displayed row or the
    // current row, and Unmodified when there is none.
    if (m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    const Row *row = m_displayRow ? m_displayRow : currentRow();
    return row ? row->status : UpdateStatus::Unmodified;
}

int DataSet::changeCount() const
{
    return m_rows ? countChanges(*m_rows) : 0;
}

// A save point is the length of the change log, which the whole tree shares.
int DataSet::savePoint() const
{
    return int(m_log->entries.size());
}

// Edits across the tree are dropped first, then the log is rolled back to that length and every
// view is rebuilt on the rows that remain.
void DataSet::setSavePoint(int savePoint)
{
    checkActive();
    DataSet *root = rootDataSet();
    root->cancelTree();
    m_log->undoTo(savePoint);
    root->resyncTree();
}

// Edits across the tree are dropped, and every change in the root's rows, nested sets included, is
// reverted before the log is cleared.
void DataSet::cancelUpdates()
{
    if (!active())
        return;
    DataSet *root = rootDataSet();
    root->cancelTree();
    if (root->m_rows)
        revertChanges(*root->m_rows);
    m_log->entries.clear();
    root->resyncTree();
}

// The changes in the root's rows are merged and the log is cleared, with the views rebuilt.
void DataSet::mergeChangeLog()
{
    if (!active())
        return;
    DataSet *root = rootDataSet();
    if (root->m_rows)
        mergeChanges(*root->m_rows);
    m_log->entries.clear();
    root->resyncTree();
}

// Every log entry for the row is removed. An inserted row is then dropped from the set; any other
// row gets its original values back and becomes Unmodified.
void DataSet::revertRecord()
{
    checkActive();
    if (isEditing(*this))
        cancel();
    Row *current = currentRow();
    if (!current || current->status == UpdateStatus::Unmodified)
        return;
    auto &entries = m_log->entries;
    entries.erase(std::remove_if(entries.begin(),
                                 entries.end(),
                                 [&](const ChangeLog::Entry &e) { return e.row.get() == current; }),
                  entries.end());
    if (current->status == UpdateStatus::Inserted) {
        auto &rows = m_rows->rows;
        rows.erase(
            std::remove_if(rows.begin(),
                           rows.end(),
                           [&](const std::shared_ptr<Row> &r) { return r.get() == current; }),
            rows.end());
    } else {
        current->values = current->original;
        current->original.clear();
        current->status = UpdateStatus::Unmodified;
    }
    resync();
}

// Works depth-first, details before this set. It drops edit buffers and leaves edit, insert or key
// entry without undoing any log entries.
void DataSet::cancelTree()
{
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        if (detail->active())
            detail->cancelTree();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert
        || m_state == DataSetState::SetKey) {
        m_newRow.reset();
        m_buffer.clear();
        setState(DataSetState::Browse);
    }
}

// Rebuilding the root cascades, because notifyDetails makes each open detail reload from its
// master's current row.
void DataSet::resyncTree()
{
    if (!active())
        return;
    rebuildView(liveCurrentId());
    m_bof = m_cursor <= 0;
    m_eof = m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
}

// --- nested details ---------------------------------------------------------------------

DataSet *DataSet::masterDataSet() const
{
    return m_dataSetField ? m_dataSetField->dataSet() : nullptr;
}

// Follows the nested fields up to the top-level set.
DataSet *DataSet::rootDataSet() const
{
    const DataSet *ds = this;
    while (ds->m_dataSetField)
        ds = ds->m_dataSetField->dataSet();
    return const_cast<DataSet *>(ds);
}

void DataSet::attachDetail(DataSet *detail)
{
    if (std::find(m_details.begin(), m_details.end(), detail) == m_details.end())
        m_details.push_back(detail);
}

void DataSet::detachDetail(DataSet *detail)
{
    m_details.erase(std::remove(m_details.begin(), m_details.end(), detail), m_details.end());
}

// The set is closed before it is moved. Unbinding gives it a fresh log of its own; binding shares
// the master's log and opens the set when the master is open.
void DataSet::setDataSetFieldInternal(Field *field)
{
    if (field == m_dataSetField)
        return;
    if (field && field->dataType() != FieldType::DataSet)
        throw DataSetError(
            QStringLiteral("Field '%1' is not a nested dataset field").arg(field->fieldName()));
    close();
    if (m_dataSetField) {
        if (DataSet *master = m_dataSetField->dataSet())
            master->detachDetail(this);
        m_dataSetField->m_nested = nullptr;
    }
    m_dataSetField = field;
    if (!field) {
        m_log = std::make_shared<ChangeLog>();
        return;
    }
    DataSet *master = field->dataSet();
    field->m_nested = this;
    master->attachDetail(this);
    m_log = master->m_log;
    if (master->active())
        open();
}

void DataSet::notifyDetails()
{
    // Most data sets have no details: no copy of the list for them.
    if (m_details.empty())
        return;
    for (DataSet *detail : std::vector<DataSet *>(m_details))
        if (detail->active())
            detail->masterScrolled();
}

// Any edit in the detail is dropped without undoing its log entries. Then the detail takes the
// nested set of the master's current row, or an empty set when there is no row or no slot.
void DataSet::masterScrolled()
{
    DataSet *master = m_dataSetField->dataSet();
    if (m_state != DataSetState::Browse) {
        m_newRow.reset();
        m_buffer.clear();
        m_keyBuffer.clear();
        setState(DataSetState::Browse);
    }
    Row *row = master->currentRow();
    int nestedNo = -1;
    for (size_t k = 0; k < master->m_nestedSlots.size(); ++k)
        if (master->m_nestedSlots[k] == m_dataSetField->m_fieldNo)
            nestedNo = int(k);
    std::shared_ptr<RowSet> rows = row && nestedNo >= 0 && size_t(nestedNo) < row->nested.size()
                                       ? row->nested[size_t(nestedNo)]
                                       : std::make_shared<RowSet>();
    // The same set keeps the detail's row; a different set starts the detail on its first row.
    if (rows == m_rows) {
        rebuildView(liveCurrentId());
    } else {
        setRows(rows);
    }
    m_eof = m_eof || m_view.empty();
    notifyDetails();
    dataEvent(DataEvent::DataSetChange);
}

} // namespace platform::db
