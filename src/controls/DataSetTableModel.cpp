/*
 * Presents a data set as a Qt table by reading field values through a data link, without copying
 * any rows. The nested Link passes the data set's notices on to reset(), rowsChanged(), scrolled()
 * and recordChanged(). reset() rebuilds the columns and fixes the row count, adding one row while
 * an insert is pending. Each cell read briefly points the link's active record at its row through
 * ShownRecord. syncView() and the selection-model connection made in attachView() keep the view's
 * current row and the cursor together, and m_syncing stops them from echoing each other.
 */
#include "src/controls/DataSetTableModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/ErrorHandling.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

namespace ui {

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::DataSource;
using platform::db::Field;

// The model's window on the data set spans every record, so any record can
// be shown to the fields by its view position.
class DataSetTableModel::Link final : public platform::db::DataLink
{
public:
    explicit Link(DataSetTableModel &model)
        : m_model(model)
    {
        // 1 << 30 is 1073741824 buffers, which makes the link's window wide enough that any row
        // number can be passed to setActiveRecord.
        setBufferCount(1 << 30);
    }

protected:
    // Activation and layout notices rebuild the whole model. A data-set notice goes through
    // rowsChanged(), which keeps the view's place when the row count still matches.
    void activeChanged() override { m_model.reset(); }
    void dataSetChanged() override { m_model.rowsChanged(); }
    void layoutChanged() override { m_model.reset(); }
    void dataSetScrolled(int) override { m_model.scrolled(); }
    void recordChanged(Field *field) override { m_model.recordChanged(field); }

private:
    DataSetTableModel &m_model;
};

namespace {

// Shows one record to the fields for as long as it lives.
class ShownRecord
{
public:
    ShownRecord(platform::db::DataLink &link, int position)
        : m_link(link)
        , m_active(position >= 0)
    {
        // A negative position leaves the fields on whatever record is current. The same flag
        // guards the destructor, so it only undoes a move this object made.
        if (m_active)
            m_link.setActiveRecord(position);
    }
    ~ShownRecord()
    {
        if (m_active)
            m_link.setActiveRecord(-1);
    }
    ShownRecord(const ShownRecord &) = delete;
    ShownRecord &operator=(const ShownRecord &) = delete;

private:
    platform::db::DataLink &m_link;
    bool m_active;
};

Qt::Alignment alignmentOf(const Field *field)
{
    // Left, and any value with no case of its own, falls through to the left-aligned return below.
    switch (field->alignment()) {
    case platform::db::Alignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case platform::db::Alignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case platform::db::Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

DataSetTableModel::DataSetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_link(std::make_unique<Link>(*this))
{}

DataSetTableModel::~DataSetTableModel()
{
    // Leaving the data source resets the model, which no one may hear now:
    // a model goes as its owner's child, once the owner (a combo) is no
    // longer itself. Views learn of the end from destroyed(), never blocked.
    m_view = nullptr;
    blockSignals(true);
    m_link->setDataSource(nullptr);
    // Cuts the own source's destroyed() connection first, so freeing it on the next line cannot
    // run reset() on a model being destroyed.
    if (m_ownSource)
        m_ownSource->disconnect(this);
    m_ownSource.reset();
}

DataSource *DataSetTableModel::dataSource() const
{
    return m_link->dataSource();
}

void DataSetTableModel::setDataSource(DataSource *source)
{
    // Setting the current source again does nothing, so it causes no reset.
    if (source == m_link->dataSource())
        return;
    m_link->setDataSource(source);
    // The link has already left the old source on the line above, so freeing the model's own
    // source here leaves it pointing at nothing freed.
    if (source != m_ownSource.get())
        m_ownSource.reset();
    if (source)
        connect(source, &QObject::destroyed, this, [this] { reset(); });
    reset();
}

void DataSetTableModel::setDataSet(DataSet *dataSet)
{
    auto own = std::make_unique<DataSource>();
    own->setDataSet(dataSet);
    // The link moves to the new source before the move assignment frees the previous own source.
    m_link->setDataSource(own.get());
    m_ownSource = std::move(own);
    reset();
}

DataSet *DataSetTableModel::dataSet() const
{
    return m_link->dataSet();
}

void DataSetTableModel::setFieldNames(const QStringList &names)
{
    m_fieldNames = names;
    reset();
}

Field *DataSetTableModel::field(int column) const
{
    // An out-of-range column gives null, and data(), flags() and headerData() check for that.
    if (column < 0 || column >= int(m_columns.size()))
        return nullptr;
    return m_columns[size_t(column)];
}

int DataSetTableModel::columnOf(const QString &fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // The match ignores case and takes the first column, so a field listed twice resolves to
        // its first column.
        if (m_columns[i]->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void DataSetTableModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Every cell is announced so that views ask for flags() again. An empty model emits nothing.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetTableModel::rebuildColumns()
{
    m_columns.clear();
    DataSet *ds = dataSet();
    if (!m_link->active() || !ds)
        return;
    // With no names given, the columns are the visible fields in the data set's own order.
    if (m_fieldNames.isEmpty()) {
        for (Field *f : ds->fields()) {
            if (f->visible())
                m_columns.push_back(f);
        }
        return;
    }
    for (const QString &name : m_fieldNames) {
        // Names the data set cannot find are skipped, and a name listed twice gives two columns.
        if (Field *f = ds->findField(name))
            m_columns.push_back(f);
    }
}

void DataSetTableModel::rowsChanged()
{
    // The same number of rows (no insert begun or ended): the cells are told
    // to read again and the view keeps its place; anything else resets.
    const DataSet *ds = dataSet();
    // Example: 10 records with an insert shown at row 4 gives m_rowCount 11. If the data set is
    // still inserting at 4, the rows are the same. If the post has finished, inserting() no longer
    // matches m_shownInsert, so the model resets.
    const bool same = m_link->active() && ds && inserting() == m_shownInsert
                      && ds->recordCount() + (m_shownInsert ? 1 : 0) == m_rowCount
                      && (!m_shownInsert || insertRow() == m_insertAt);
    if (!same) {
        reset();
        return;
    }
    if (m_rowCount > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    // The cursor may have moved without any change in the row count.
    scrolled();
}

void DataSetTableModel::reset()
{
    // The column is read before the reset, because endResetModel() invalidates the view's current
    // index.
    const int column = m_view && m_view->currentIndex().isValid() ? m_view->currentIndex().column()
                                                                  : 0;
    beginResetModel();
    rebuildColumns();
    // Rows are counted here only: between a change of state and the data
    // set's notice of the new rows, the view keeps seeing the old ones.
    m_shownInsert = inserting();
    m_insertAt = m_shownInsert ? insertRow() : -1;
    const DataSet *ds = dataSet();
    // Example: 10 records while inserting gives 11 rows. An inactive link gives 0.
    m_rowCount = m_link->active() && ds ? ds->recordCount() + (m_shownInsert ? 1 : 0) : 0;
    endResetModel();
    // Recording the row here keeps a later scrolled() from announcing it a second time.
    m_lastCurrent = currentRow();
    emit currentRowChanged(m_lastCurrent);
    syncView(column);
}

bool DataSetTableModel::inserting() const
{
    const DataSet *ds = dataSet();
    return m_link->active() && ds && ds->state() == DataSetState::Insert;
}

int DataSetTableModel::insertRow() const
{
    const DataSet *ds = dataSet();
    // The caller must already have checked that dataSet() is not null.
    const int records = ds->recordCount();
    if (records == 0)
        return 0;
    // The active record is clamped to 0..records. With 10 records, an active record of 12 puts the
    // insert row at 10, the end.
    return std::clamp(m_link->activeRecord(), 0, records);
}

int DataSetTableModel::viewIndexOf(int row) const
{
    if (!m_shownInsert)
        return row;
    if (row == m_insertAt)
        return -1;
    // Example with m_insertAt 4: rows 0–3 map to themselves, row 4 maps to -1, and row 5 maps to
    // 4.
    return row < m_insertAt ? row : row - 1;
}

bool DataSetTableModel::inStep() const
{
    return m_link->active() && dataSet() && inserting() == m_shownInsert;
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DataSetTableModel::currentRow() const
{
    if (!inStep())
        return -1;
    if (m_shownInsert)
        return m_insertAt;
    // An empty data set has no current row, whatever the active record says.
    if (dataSet()->isEmpty())
        return -1;
    const int row = m_link->activeRecord();
    // An active record past the last announced row, for example after records were removed and
    // before the notice arrives, counts as no row.
    return row < m_rowCount ? row : -1;
}

bool DataSetTableModel::readable(int row) const
{
    if (!inStep() || row < 0 || row >= m_rowCount)
        return false;
    // The insert row maps to -1 and so passes. Rows past the data set's current record count are
    // refused.
    return viewIndexOf(row) < dataSet()->recordCount();
}

template<class Read>
auto DataSetTableModel::readAt(int row, Read read) const
{
    // The link's window spans every record, the one being inserted included,
    // so a row is its place in the window (not in the data set's view, which
    // has no place for the new record). The current record reads its edit
    // buffer, so it is read as itself.
    const bool current = m_shownInsert ? viewIndexOf(row) < 0 : row == m_link->activeRecord();
    // The destructor resets the active record even when read() throws, and the callers catch that
    // exception.
    ShownRecord shown(*m_link, current ? -1 : row);
    return read();
}

QVariant DataSetTableModel::value(int row, Field *f) const
{
    if (!f || !readable(row))
        return {};
    try {
        // Any exception from the field gives an empty value instead of reaching the view.
        return readAt(row, [f] { return f->value(); });
    } catch (...) {
        return {};
    }
}

QVariant DataSetTableModel::value(int row, const QString &fieldName) const
{
    DataSet *ds = dataSet();
    // A name the lookup cannot match passes a null field, which gives an empty value.
    return ds && m_link->active() ? value(row, ds->findField(fieldName)) : QVariant();
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    Field *f = field(index.column());
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!readable(index.row()))
            return {};
        try {
            const bool display = role == Qt::DisplayRole;
            return readAt(index.row(), [f, display] {
                return display ? f->displayText() : f->text();
            });
        } catch (...) {
            // A value that cannot be shown leaves its cell empty.
            return {};
        }
    case Qt::TextAlignmentRole:
        // Alignment is given even for rows that cannot be read yet.
        return QVariant::fromValue(alignmentOf(f));
    default:
        return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        Field *f = field(section);
        if (!f)
            return {};
        if (role == Qt::DisplayRole)
            return f->displayName();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignmentOf(f));
        return {};
    }
    // Vertical headers keep the base class's default.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Field *f = field(index.column());
    // A cell is editable only if neither the model nor the link is read-only and the field itself
    // can be modified.
    if (!m_readOnly && !m_link->readOnly() && f && f->canModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checking flags() again means a caller that skips flags() still cannot write to a read-only
    // cell.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = field(index.column());
    bool written = false;
    runGuarded([&] {
        // If the cursor cannot be moved to the cell's row, nothing is written.
        if (index.row() != currentRow() && !setCurrentRow(index.row()))
            return;
        if (!m_link->edit())
            return;
        f->setText(value.toString());
        // written becomes true only after setText() returns, so any earlier failure makes
        // setData() return false.
        written = true;
    });
    return written;
}

bool DataSetTableModel::setCurrentRow(int row)
{
    DataSet *ds = dataSet();
    if (!ds || row < 0 || row >= rowCount())
        return false;
    if (row == currentRow())
        return true;
    const int viewIndex = viewIndexOf(row);
    // The insert row has no view position to move to, so it is reported as reached without moving.
    if (viewIndex < 0)
        return true;
    runGuarded([&] {
        // A pending insert is posted first; that can move the rows.
        ds->checkBrowseMode();
        // setRecNo counts from 1, so view index 4 is record 5.
        ds->setRecNo(viewIndex + 1);
    });
    syncView();
    // The result is the row actually reached, so a post that failed inside runGuarded gives false.
    return currentRow() == row;
}

void DataSetTableModel::recordChanged(Field *changed)
{
    // A new record not yet announced shows with the reset that follows.
    if (!inStep())
        return;
    const int row = currentRow();
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    // A null field, or one not shown as a column, marks the whole row as changed.
    const int column = changed ? columnOf(changed->fieldName()) : -1;
    if (column >= 0)
        emit dataChanged(index(row, column), index(row, column));
    else
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetTableModel::scrolled()
{
    const int row = currentRow();
    // A signal is emitted only when the current row has actually changed.
    if (row == m_lastCurrent)
        return;
    m_lastCurrent = row;
    emit currentRowChanged(row);
    syncView();
}

void DataSetTableModel::attachView(QAbstractItemView *view)
{
    // Only the previous view's selection-model connections to this model are removed.
    if (m_view && m_view->selectionModel())
        disconnect(m_view->selectionModel(), nullptr, this, nullptr);
    m_view = view;
    // A view showing another model is kept, but is neither connected nor synced, because
    // syncView() checks its model.
    if (!view || view->model() != this || !view->selectionModel())
        return;
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing ignores the change that syncView() itself makes, so the cursor is not
                // moved back.
                if (m_syncing || !current.isValid() || current.row() == currentRow())
                    return;
                setCurrentRow(current.row());
            });
    syncView();
}

void DataSetTableModel::syncView(int column)
{
    if (!m_view || m_view->model() != this || m_syncing)
        return;
    const int row = currentRow();
    const QModelIndex current = m_view->currentIndex();
    // With no current record the view is left alone. A view already on the right row keeps its
    // column.
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    if (current.isValid())
        column = current.column();
    m_syncing = true;
    // Example: column 7 with 3 columns clamps to 2. With no columns, max() keeps the upper bound
    // at 0.
    m_view->setCurrentIndex(index(row, std::clamp(column, 0, std::max(columnCount() - 1, 0))));
    m_syncing = false;
}

} // namespace ui
