#pragma once

// Data sources and data links: how bound controls hear of a data set. A data
// source connects one data set to any number of links; a link is told when
// the data set opens or closes, when rows or the active record change, when
// editing begins or ends, and when it must write its pending edit. A field
// link narrows this to one field, as an edit control bound to a column needs.

#include "platform/db/DataSet.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace platform::db {

class DataLink;

class DataSource : public QObject
{
    Q_OBJECT

public:
    using StateEvent = std::function<void(DataSource &)>;
    using DataEvent = std::function<void(DataSource &, Field *field)>;

    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Typing into a bound control puts the data set into Edit when set.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // Inactive while disabled or without an open data set.
    DataSetState state() const;
    // Puts the data set into Edit when auto-edit allows and it is browsing.
    void edit();
    const std::vector<DataLink *> &links() const { return m_links; }

    StateEvent onStateChange;
    DataEvent onDataChange; // field: the changed field, or null for the record
    StateEvent onUpdateData;

private:
    friend class DataSet;
    friend class DataLink;
    void notify(platform::db::DataEvent event, Field *field);
    void updateState();

    DataSet *m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    DataSetState m_lastState = DataSetState::Inactive;
    std::vector<DataLink *> m_links;
};

// Receives the notifications of one data source. The window of buffered
// records (bufferCount rows around the cursor, activeRecord the cursor's place
// in it) lets a grid show several rows at once.
class DataLink
{
public:
    DataLink();
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    DataSet *dataSet() const;
    bool active() const { return m_active; }
    bool editing() const { return m_editing; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Puts the data set into Edit (auto-edit permitting); true when editing.
    bool edit();
    void updateRecord();

    int bufferCount() const { return m_bufferCount; }
    void setBufferCount(int count);
    int activeRecord() const;
    // Shows the record at this window position to field reads until the next
    // call or scroll (-1 or the cursor's own position restores the cursor).
    void setActiveRecord(int index);
    // Records in the window (at most bufferCount).
    int recordCount() const;
    // Scrolls the window so that the active record shows at this position
    // (as far as the records reach).
    void placeActiveRecord(int position);
    int firstRecord() const { return m_first; }

protected:
    virtual void activeChanged() {}
    virtual void checkBrowseMode() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    // distance: how many rows the window moved (positive: towards the end).
    virtual void dataSetScrolled(int distance)
    {
        (void)distance;
        dataSetChanged();
    }
    virtual void editingChanged() {}
    virtual void focusControl(Field *&field) { (void)field; }
    virtual void layoutChanged() { dataSetChanged(); }
    virtual void recordChanged(Field *field) { (void)field; }
    virtual void updateData() {}

private:
    friend class DataSource;
    void event(platform::db::DataEvent event, Field *field);
    void updateActive();
    void updateEditing();
    void adjustWindow(bool scrolled);

    DataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
    int m_bufferCount = 1;
    int m_first = 0;
};

// A link to one field of the data set, as an edit control has.
class FieldDataLink : public DataLink
{
public:
    using Notify = std::function<void(FieldDataLink &)>;

    const QString &fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    Field *field() const { return m_field; }
    // The control changed its text: the next update writes it.
    void modified() { m_modified = true; }
    bool isModified() const { return m_modified; }
    // Discards the control's pending text and re-reads the field.
    void reset();
    bool canModify() const;

    Notify onDataChange; // show the field's value again
    Notify onEditingChange;
    Notify onUpdateData; // write the control's text into the field
    Notify onActiveChange;
    std::function<void(FieldDataLink &)> onFocusControl;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void focusControl(Field *&field) override;
    void layoutChanged() override;
    void recordChanged(Field *field) override;
    void updateData() override;

private:
    void updateField();

    QString m_fieldName;
    Field *m_field = nullptr;
    bool m_modified = false;
};

} // namespace platform::db
