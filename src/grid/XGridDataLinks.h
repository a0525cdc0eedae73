#pragma once

// What connects a grid to its data: the grid's data link (field map and the
// notifications of the data source), the link of the totals' second data
// source, and the list of selected rows kept as bookmarks in the data set's
// bookmark order.

#include "src/grid/XDBGridTypes.h"
#include "platform/db/DataSource.h"

#include <QByteArray>
#include <QList>

#include <vector>

class TXCustomDBGrid;

class TXGridDataLink : public platform::db::DataLink
{
public:
    explicit TXGridDataLink(TXCustomDBGrid *grid);
    ~TXGridDataLink() override;

    TXCustomDBGrid *Grid() const { return m_grid; }

    // Names that match no field map to -1 instead of raising.
    bool SparseMap() const { return m_sparseMap; }
    void SetSparseMap(bool v) { m_sparseMap = v; }
    bool AddMapping(const QString &name);
    void ClearMapping();
    int FieldCount() const { return int(m_fieldMap.size()); }
    // Index into the data set's field list of map entry i, or -1.
    int FieldMapEntry(int i) const;
    platform::db::Field *MappedField(int i) const;
    bool LinkDefaultFields() const;

    bool IsModified() const { return m_modified; }
    void Modified() { m_modified = true; }
    void Reset();
    void CancelEdit();
    void UpdateData();
    bool InUpdate() const { return m_inUpdate; }
    // The link is inside a layout change sent by the data set.
    bool InLayoutChange() const { return m_inLayoutChange; }
    // Most map entries the link accepts.
    static constexpr int MaxMapSize = 0x0FFFFFFF;

    int MoveBy(int distance);
    bool Bof() const;
    bool Eof() const;

    // Runs an action on the linked data set; false without one.
    bool ExecuteAction(TXDataSetAction action);
    // Whether the action can run now; false (enabled untouched) without a
    // linked data set.
    bool UpdateAction(TXDataSetAction action, bool &enabled) const;

protected:
    void activeChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled(int distance) override;
    void layoutChanged() override;
    void focusControl(platform::db::Field *&field) override;
    void editingChanged() override;
    void recordChanged(platform::db::Field *field) override;
    void updateData() override;

private:
    TXCustomDBGrid *m_grid;
    std::vector<int> m_fieldMap;
    bool m_modified = false;
    bool m_inUpdate = false;
    bool m_sparseMap = false;
    bool m_inLayoutChange = false;
};

class TXTotalDataLink : public platform::db::DataLink
{
public:
    explicit TXTotalDataLink(TXCustomDBGrid *grid);
    TXCustomDBGrid *Grid() const { return m_grid; }
    virtual void SetBufferCountFromTotals();
    // Re-activation after the totals' row limit changed.
    void Reactivate();

protected:
    void activeChanged() override;
    void dataSetChanged() override;
    void dataSetScrolled(int distance) override { (void)distance; }
    void recordChanged(platform::db::Field *field) override;

private:
    TXCustomDBGrid *m_grid;
};

class TXBookmarkList
{
public:
    explicit TXBookmarkList(TXCustomDBGrid *grid);

    TXCustomDBGrid *Grid() const { return m_grid; }
    int Count() const { return int(m_list.size()); }
    const QByteArray &Items(int index) const { return m_list.at(index); }
    const QList<QByteArray> &List() const { return m_list; }

    QByteArray CurrentRow() const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    bool Find(const QByteArray &bookmark, int &index) const;
    bool Find(const QByteArray &bookmark) const
    {
        int i;
        return Find(bookmark, i);
    }
    int Compare(const QByteArray &a, const QByteArray &b) const;
    void ClearBookmarks();
    void DeleteSelected();
    void SetLinkActive(bool active);
    bool LinkActive() const { return m_linkActive; }

    // Direct list edits for the grid's bulk selection operations (they send
    // their own notifications).
    void InsertAt(int index, const QByteArray &bookmark);
    void RemoveAt(int index);
    void ClearDirect();

private:
    void listChanged() const { m_cacheValid = false; }
    platform::db::DataSet *dataSet() const;

    TXCustomDBGrid *m_grid;
    QList<QByteArray> m_list;
    bool m_linkActive = false;
    mutable QByteArray m_cacheBookmark;
    mutable int m_cacheIndex = -1;
    mutable bool m_cacheFound = false;
    mutable bool m_cacheValid = false;
};
