#pragma once

// Row storage shared by a data set and its nested details: every row with its
// current and original values, its update status and the rows of its nested
// tables, plus the change log that makes edits undoable to a save point.

#include "platform/db/Field.h"

#include <QVariant>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::db {

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

struct RowSet;

struct Row
{
    QVector<QVariant> values;   // one per data field
    QVector<QVariant> original; // as read, kept once the row changes; empty otherwise
    UpdateStatus status = UpdateStatus::Unmodified;
    std::vector<std::shared_ptr<RowSet>> nested; // one per nested data-set field
    quint64 id = 0;

    static quint64 nextId();
    const QVariant &originalValue(int i) const
    {
        return original.isEmpty() ? values.at(i) : original.at(i);
    }
    std::shared_ptr<Row> deepCopy() const;
};

struct RowSet
{
    std::vector<std::shared_ptr<Row>> rows; // deleted rows stay until merged
    std::shared_ptr<RowSet> deepCopy() const;
};

// Rows of one tree found by id, for the provider's apply and its merge.
// The ids of a tree's rows are drawn in sequence as the rows are made, so
// they mostly fill a narrow range: then a row is found by its place in a
// list; ids spread wider are looked up in a sorted one.
template<typename T>
class RowIndex
{
public:
    void reserve(std::size_t count) { m_entries.reserve(count); }
    void add(quint64 id, T value) { m_entries.emplace_back(id, std::move(value)); }

    // Call once every row is added, before find.
    void finish()
    {
        if (m_entries.empty())
            return;
        quint64 low = m_entries.front().first;
        quint64 high = low;
        for (const auto &entry : m_entries) {
            low = std::min(low, entry.first);
            high = std::max(high, entry.first);
        }
        if (high - low <= 4 * quint64(m_entries.size()) + 64) {
            m_low = low;
            m_dense.assign(std::size_t(high - low + 1), nullptr);
            for (auto &entry : m_entries)
                m_dense[std::size_t(entry.first - low)] = &entry.second;
        } else {
            std::sort(m_entries.begin(), m_entries.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
        }
    }

    // The value added for id, or null.
    const T *find(quint64 id) const
    {
        if (!m_dense.empty()) {
            return id >= m_low && id - m_low < m_dense.size() ? m_dense[std::size_t(id - m_low)]
                                                               : nullptr;
        }
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                         [](const auto &entry, quint64 v) { return entry.first < v; });
        return it != m_entries.end() && it->first == id ? &it->second : nullptr;
    }

private:
    std::vector<std::pair<quint64, T>> m_entries;
    std::vector<const T *> m_dense;
    quint64 m_low = 0;
};

// Pending changes of a whole tree, newest last.
struct ChangeLog
{
    enum class Kind { Insert, Modify, Delete, RemoveInserted };
    struct Entry
    {
        Kind kind;
        std::shared_ptr<RowSet> set;
        std::shared_ptr<Row> row;
        QVector<QVariant> before;
        UpdateStatus beforeStatus;
        int position;
    };
    std::vector<Entry> entries;

    void undoTo(int savePoint);
};

// Counts rows whose status is not Unmodified, nested rows included.
int countChanges(const RowSet &set);
// Makes the current values the originals: deleted rows go, others become
// unmodified.
void mergeChanges(RowSet &set);
// Throws away every pending change: inserted rows go, others get their
// original values back.
void revertChanges(RowSet &set);

// Pads or trims every row (nested ones too) to the columns of defs.
void normalizeRows(const FieldDefs &defs, RowSet &set);

} // namespace platform::db
