#pragma once

// A table model over any data set: one row per record, one column per field
// (the visible fields, or the ones named). It copies no rows: data() reads the
// field of the record asked for through the data set's own text conversion
// (displayText for DisplayRole, text for EditRole) and never reaches the
// database; no call raises into the view. The data set's current record is
// the model's currentRow(): attachView keeps a view's current index and the
// cursor in step both ways.
//
//     auto *model = new ui::DataSetTableModel(this);
//     model->setDataSource(DSDados);           // or setDataSet(cdsDados)
//     model->setFieldNames({"codigo", "placa"});
//     tableView->setModel(model);
//     model->attachView(tableView);
//
// While a record is being inserted it is one more row, at the cursor's
// position (at the end for an empty data set); after the post the rows
// follow the data set's order. Editing a cell (setData) moves the cursor to
// its row, puts the data set into edit and sets the field's text; an error
// goes to the application's error handler and the cell stays as it was.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QAbstractItemView;

namespace platform::db {
class DataSet;
class DataSource;
class Field;
} // namespace platform::db

namespace ui {

class DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetTableModel(QObject *parent = nullptr);
    ~DataSetTableModel() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    // Follows the data set through a data source of the model's own.
    void setDataSet(platform::db::DataSet *dataSet);
    platform::db::DataSet *dataSet() const;

    // The fields shown, in order; empty (the default): every visible field.
    QStringList fieldNames() const { return m_fieldNames; }
    void setFieldNames(const QStringList &names);
    platform::db::Field *field(int column) const;
    int columnOf(const QString &fieldName) const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The row of the data set's current record; -1 when there is none.
    int currentRow() const;
    // Moves the cursor to the row; an error (a pending edit that cannot be
    // posted) goes to the error handler. True when the row is current now.
    bool setCurrentRow(int row);
    // The value of a field in a row, without moving the cursor.
    QVariant value(int row, const QString &fieldName) const;
    QVariant value(int row, platform::db::Field *field) const;

    void attachView(QAbstractItemView *view);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);

private:
    class Link;
    friend class Link;

    void reset();
    void rowsChanged();
    void rebuildColumns();
    bool inserting() const;
    int insertRow() const;
    // The data set is as the last reset announced it (no insert begun or
    // ended since).
    bool inStep() const;
    bool readable(int row) const;
    // The data set's view position of a model row; -1 for the record being
    // inserted (the data set's own current record).
    int viewIndexOf(int row) const;
    template<class Read>
    auto readAt(int row, Read read) const;
    void recordChanged(platform::db::Field *field);
    void scrolled();
    void syncView(int column = 0);

    std::unique_ptr<Link> m_link;
    std::unique_ptr<platform::db::DataSource> m_ownSource;
    QStringList m_fieldNames;
    std::vector<platform::db::Field *> m_columns;
    bool m_readOnly = false;
    int m_rowCount = 0;
    bool m_shownInsert = false;
    int m_insertAt = -1;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
    int m_lastCurrent = -1;
};

} // namespace ui
