#pragma once

// The data-set engine: fields over in-memory rows, a cursor, the editing
// states, bookmarks, an ascending index, nested detail data sets and a change
// log. Query and client data sets derive from it and only say where rows come
// from and where changes go.
//
// Event order (the order the forms and business objects rely on):
//   open     BeforeOpen, [fields and rows], AfterOpen, AfterScroll (not empty)
//   close    BeforeClose, [close nested details], AfterClose
//   insert   [browse check: post or cancel pending edit], BeforeInsert,
//            BeforeScroll, [state Insert], OnNewRecord, AfterInsert, AfterScroll
//   edit     BeforeEdit, [master to Edit], [state Edit], AfterEdit
//   post     [bound controls write], [details post], BeforePost,
//            [required check, store: OnPostError], [state Browse], AfterPost
//   cancel   [details settle], BeforeCancel, [state Browse], AfterCancel;
//            cancelling an insert adds BeforeScroll after BeforeCancel and
//            AfterScroll after AfterCancel (the cursor goes back to a row)
//   delete   [browse check], BeforeDelete, BeforeScroll, [store: OnDeleteError],
//            [remove], AfterDelete, AfterScroll
//   scroll   [browse check], BeforeScroll, [move], AfterScroll (also when
//            the cursor cannot move any further)
//   field    OnValidate (new value visible), [store], OnChange, [modified,
//            calculated fields], data sources' field change
// A failure in any Before event or in OnNewRecord leaves the state as it was.
// A database error (the data set's own or the server's) of the bracketed
// step goes to OnPostError or OnDeleteError first: Fail (the default) raises
// it, Abort ends the post or delete silently (EAbort), Retry runs the step
// again; the record stays as it was, in edit for a post.

#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/RecordStore.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, SetKey, CalcFields };

// Notifications a data set sends to its data sources.
enum class DataEvent {
    FieldChange,     // info: the field
    RecordChange,    // the active record changed as a whole (edit began, values reloaded)
    DataSetChange,   // rows changed (open, insert, post, delete, refresh)
    DataSetScroll,   // the cursor moved
    LayoutChange,    // fields were added, removed or changed
    UpdateRecord,    // bound controls must write their pending edits
    UpdateState,     // the state changed
    CheckBrowseMode, // a post or scroll is about to happen
    FocusControl,    // info: the field whose control should take the focus
};

// What a post or delete does after its error event.
enum class DataAction { Fail, Abort, Retry };

enum LocateOption : unsigned { CaseInsensitive = 0x1, PartialKey = 0x2 };
using LocateOptions = unsigned;

class DataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ indexFieldNames WRITE setIndexFieldNames)

public:
    using Notify = std::function<void(DataSet &)>;
    using ErrorNotify = std::function<void(DataSet &, const Exception &, DataAction &)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // --- activity -----------------------------------------------------------
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Reloads the rows (keeps the cursor on the same row where it still exists).
    void refresh();
    DataSetState state() const { return m_state; }

    // --- fields -------------------------------------------------------------
    // Persistent fields: created before opening; data fields bind to the
    // column of their name, calculated and lookup fields are computed.
    Field *
    addField(const QString &name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
    // A persistent field of a class of its own (made with this data set).
    Field *addField(std::unique_ptr<Field> field);
    const std::vector<Field *> &fields() const { return m_fieldList; }
    int fieldCount() const { return int(m_fieldList.size()); }
    Field *field(int index) const { return m_fieldList.at(size_t(index)); }
    // Raises DataSetError "<data set>: Field '<name>' not found" when absent;
    // names compare without case.
    Field *fieldByName(const QString &name) const;
    Field *findField(const QString &name) const;
    QStringList fieldNames() const;
    // ';'-separated names; one name gives the value, several a QVariantList.
    QVariant fieldValues(const QString &names) const;
    // The column definitions of the open data set.
    const FieldDefs &fieldDefs() const { return m_defs; }
    // Removes every field (only while closed).
    void clearFields();
    // True while the fields were made by the data set from its columns
    // (they go away when it closes); false for persistent fields.
    bool defaultFields() const { return m_defaultFields; }
    // Moves a field to another place in the field list (bound controls see
    // a layout change); the values of the records are not touched.
    void moveField(Field *field, int newIndex);
    // A data set that can only move forwards; bound grids refuse it.
    virtual bool isUniDirectional() const { return false; }

    // --- navigation ---------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const;
    // The rows the data set holds: for one that reads its rows as they are
    // needed, those read so far (last() reads the rest).
    int recordCount() const;
    // 1-based position of the active record (of a record shown through a
    // data link's window: its own); -1 while inserting or empty.
    int recNo() const;
    void setRecNo(int recNo);

    // The active record's bookmark (the record a data link shows, while it
    // shows one); empty while inserting.
    QByteArray bookmark() const;
    void gotoBookmark(const QByteArray &bookmark);
    bool bookmarkValid(const QByteArray &bookmark) const;
    // Order of two bookmarks in the current index: negative, 0, positive.
    int compareBookmarks(const QByteArray &a, const QByteArray &b) const;

    // Moves to the first row whose key fields (';'-separated) match; values is
    // one value or a QVariantList. False leaves the cursor where it was.
    bool locate(const QString &keyFields, const QVariant &values, LocateOptions options = 0);
    // The result fields of the first matching row without moving the cursor.
    QVariant
    lookup(const QString &keyFields, const QVariant &values, const QString &resultFields) const;

    // --- editing ------------------------------------------------------------
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Appends a row with the given values in field order and posts it.
    void appendRecord(const QVariantList &values);
    // Posts a pending edit when the record was modified, cancels it otherwise.
    void checkBrowseMode();
    // Asks bound controls to write their pending edits into the fields.
    void updateRecord();
    bool modified() const { return m_modified; }
    virtual bool canModify() const { return !m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Deletes every row of the data set (nested ones for a detail).
    void deleteAllRows();

    // --- index and key search -------------------------------------------------
    // Ascending order by ';'-separated field names; empty is the natural order.
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names);
    void setKey();
    void editKey() { setKey(); }
    bool gotoKey();
    void gotoNearest();
    bool findKey(const QVariantList &values);
    void findNearest(const QVariantList &values);

    // --- bound controls ------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    const std::vector<DataSource *> &dataSources() const { return m_sources; }

    // --- change log ----------------------------------------------------------
    UpdateStatus updateStatus() const;
    // Rows inserted, modified or deleted and not yet applied (details included).
    int changeCount() const;
    // A position in the change log; setting it undoes every later change.
    int savePoint() const;
    void setSavePoint(int savePoint);
    // Drops every pending change: originals back, inserted rows gone.
    void cancelUpdates();
    // Accepts every pending change as the new original state.
    void mergeChangeLog();
    // Drops the pending change of the active record.
    void revertRecord();
    // Which rows the cursor visits, by status; deleted rows are hidden
    // unless asked for.
    enum StatusFilterFlag : unsigned {
        ShowUnmodified = 0x1,
        ShowModified = 0x2,
        ShowInserted = 0x4,
        ShowDeleted = 0x8,
    };
    unsigned statusFilter() const { return m_statusFilter; }
    void setStatusFilter(unsigned filter);

    // --- nested details --------------------------------------------------------
    // The field of the master that holds this data set's rows (null for a top
    // data set).
    Field *dataSetField() const { return m_dataSetField; }
    DataSet *masterDataSet() const;
    // The top data set of a nested tree (this data set when it is the top).
    DataSet *rootDataSet() const;

    // Rows the view shows, for bulk readers (models, providers, writers).
    const std::shared_ptr<RowSet> &rowSet() const { return m_rows; }
    // Storage of the active record (the new row while inserting), or null.
    Row *currentRow() const;

    // --- events -----------------------------------------------------------------
    Notify beforeOpen, afterOpen, beforeClose, afterClose;
    Notify beforeInsert, afterInsert, beforeEdit, afterEdit;
    Notify beforePost, afterPost, beforeCancel, afterCancel;
    Notify beforeDelete, afterDelete, beforeScroll, afterScroll;
    Notify beforeRefresh, afterRefresh;
    Notify onNewRecord, onCalcFields;
    ErrorNotify onPostError, onDeleteError;

    // Sends an event to the data sources (suppressed while controls are
    // disabled, replaced by one DataSetChange when they are enabled again).
    void dataEvent(DataEvent event, Field *field = nullptr);

protected:
    // Subclasses load the column definitions and rows, or release them.
    virtual void openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows) = 0;
    virtual void closeData() {}
    // Reload for refresh(); the default closes and reopens the data.
    virtual void refreshData(FieldDefs &defs, std::shared_ptr<RowSet> &rows);
    // A data set that reads its rows as they are needed (openData gave only
    // the first ones) answers whether rows remain unread, and appends the
    // next ones to rows: at least count of them, or every one when count is
    // negative, fewer only at the end. The cursor, a bound grid's window, a
    // search or an index make the data set ask for what they reach.
    virtual bool moreRows() const { return false; }
    virtual void fetchRows(RowSet &rows, int count);
    // Called before a posted or deleted row is stored in memory: a data set
    // that writes at once does it here and may raise to refuse.
    virtual void storeRow(UpdateKind kind, Row &row, const QVector<QVariant> &newValues);
    // After a change was stored (a data set that writes at once merges it).
    virtual void rowStored(UpdateKind kind, const std::shared_ptr<Row> &row);

    // Detail support: a nested data set follows the given field of its master.
    void setDataSetFieldInternal(Field *field);
    // Rebuilds the view after the rows changed under the cursor.
    void resync();
    void setRows(std::shared_ptr<RowSet> rows);
    std::shared_ptr<ChangeLog> changeLog() const;

    void checkActive() const;
    // Runs a store step; a database error goes through the error event.
    void checkOperation(const std::function<void()> &operation, const ErrorNotify &onError);
    // Shows each row with a pending change (deleted ones included) to the
    // fields in turn, without moving the cursor, and calls visit.
    void visitChanges(const std::function<void(Row &)> &visit);

private:
    friend class Field;
    friend class DataSource;
    friend class DataLink;

    void checkCanModify() const;
    // Reads rows until the view holds count of them (all for a negative count).
    void fetchUntil(int count);
    void setState(DataSetState state);
    void bindFields();
    void rebuildView(quint64 keepId);
    // Id of the active record while the data set still holds it, else 0.
    quint64 liveCurrentId() const;
    void applyIndex();
    void setCursor(int index);
    // Moves to a row (found by a search, or the first or last one, which set
    // bof or eof): BeforeScroll, the move, the details follow, the data
    // sources hear event, AfterScroll.
    void scrollTo(int index, DataEvent event, bool bof = false, bool eof = false);
    // The leading non-null values of the key buffer, in index order.
    QVariantList keyValues() const;
    void beginInsert(bool appendMode);
    void checkParentState();
    void detailsCheckBrowseMode();
    void detailsCancel();
    void masterScrolled();
    void notifyDetails();
    void checkRequiredFields();
    void computeCalcFields(const Row *row, QVector<QVariant> &calc);
    void refreshCalc();
    int indexOfId(quint64 id) const;
    int matchRow(const std::vector<Field *> &keys,
                 const QVariantList &values,
                 LocateOptions options) const;
    std::vector<Field *> fieldsFromNames(const QString &names) const;
    QVariant readValue(const Field *field) const;
    void writeValue(Field *field, const QVariant &value);
    void writeNewValue(Field *field, const QVariant &value);
    QVariant readOldValue(const Field *field) const;
    void attachDetail(DataSet *detail);
    void detachDetail(DataSet *detail);
    void addSource(DataSource *source);
    void removeSource(DataSource *source);
    void logChange(ChangeLog::Kind kind,
                   const std::shared_ptr<RowSet> &set,
                   const std::shared_ptr<Row> &row,
                   int position);
    void resyncTree();
    void cancelTree();
    void setDisplayRecord(int viewIndex);
    int cursorIndex() const { return m_cursor; }
    // Place of the active record among the records a data link shows: while
    // inserting, the new record sits before the cursor's row (or after the
    // last row when appending) and the rows from there on move down by one.
    int windowCursor() const;
    int windowCount() const;
    // The view index of a window position (-1: the record being inserted).
    int viewIndexOfWindow(int position) const;

    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_ownedFields;
    std::vector<Field *> m_fieldList;
    FieldDefs m_defs;
    int m_dataCount = 0;
    int m_calcCount = 0;
    std::vector<int> m_nestedSlots; // field number of each nested field

    std::shared_ptr<RowSet> m_rows;
    std::vector<Row *> m_view;
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    mutable QVector<QVariant> m_calc; // calculated values of the active record
    mutable bool m_calcDirty = true;
    bool m_defaultFields = false;
    Row *m_displayRow = nullptr; // a record shown by a data link's window
    int m_displayIndex = -1;     // its place in the view
    mutable QVector<QVariant> m_displayCalc;
    mutable bool m_displayCalcDirty = true;

    // editing
    QVector<QVariant> m_buffer;
    std::shared_ptr<Row> m_newRow;
    int m_insertPos = 0;
    bool m_modified = false;
    int m_editSavePoint = 0;
    QVector<QVariant> m_keyBuffer;
    DataSetState m_keyReturnState = DataSetState::Browse;
    const Row *m_calcRow = nullptr;
    QVector<QVariant> *m_calcTarget = nullptr;

    QString m_indexFieldNames;
    std::vector<Field *> m_indexFields;
    bool m_readOnly = false;
    unsigned m_statusFilter = ShowUnmodified | ShowModified | ShowInserted;

    int m_disableCount = 0;
    DataSetState m_disableState = DataSetState::Inactive;
    DataEvent m_enableEvent = DataEvent::DataSetChange;
    std::vector<DataSource *> m_sources;

    Field *m_dataSetField = nullptr;
    std::vector<DataSet *> m_details;
    std::shared_ptr<ChangeLog> m_log;
};

// True in edit, insert or set-key state.
bool isEditing(const DataSet &dataSet);

} // namespace platform::db
