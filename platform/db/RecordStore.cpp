/*
 * Implements the row-tree operations: unique row ids, deep copies of rows with their nested sets,
 * and undo of the change log back to a save point. It also counts, merges, reverts and reshapes
 * rows recursively. Every operation walks nested sets through each row's nested list, so a change
 * anywhere below a row is counted, merged or reverted along with the set that holds it.
 */
#include "platform/db/RecordStore.h"

#include <algorithm>
#include <atomic>

namespace platform::db {

// Ids start at 1 and come from one counter shared by all threads; 0 is left to mean an unassigned
// row, which normalizeRows fills in.
quint64 Row::nextId()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// The copy keeps the same id, so a copy can be matched to its source by id; a missing nested set
// becomes an empty one.
std::shared_ptr<Row> Row::deepCopy() const
{
    auto copy = std::make_shared<Row>();
    copy->values = values;
    copy->original = original;
    copy->status = status;
    copy->id = id;
    copy->nested.reserve(nested.size());
    for (const auto &set : nested)
        copy->nested.push_back(set ? set->deepCopy() : std::make_shared<RowSet>());
    return copy;
}

std::shared_ptr<RowSet> RowSet::deepCopy() const
{
    auto copy = std::make_shared<RowSet>();
    copy->rows.reserve(rows.size());
    for (const auto &row : rows)
        copy->rows.push_back(row->deepCopy());
    return copy;
}

void ChangeLog::undoTo(int savePoint)
{
    // Undoes newest first until the log holds savePoint entries; a negative save point undoes
    // everything.
    savePoint = std::max(savePoint, 0);
    while (int(entries.size()) > savePoint) {
        Entry entry = std::move(entries.back());
        entries.pop_back();
        auto &rows = entry.set->rows;
        switch (entry.kind) {
        case Kind::Insert: {
            // An undone insert removes the row by pointer identity; a row already gone is ignored.
            auto it = std::find(rows.begin(), rows.end(), entry.row);
            if (it != rows.end())
                rows.erase(it);
            break;
        }
        case Kind::RemoveInserted: {
            // Reinserts at the recorded position, clamped to the set: a position of 7 in a set of
            // 5 rows appends.
            int position = std::clamp(entry.position, 0, int(rows.size()));
            rows.insert(rows.begin() + position, entry.row);
            break;
        }
        case Kind::Modify:
        case Kind::Delete:
            entry.row->values = entry.before;
            entry.row->status = entry.beforeStatus;
            // Keeps the rule that original is empty for an unmodified row.
            if (entry.beforeStatus == UpdateStatus::Unmodified)
                entry.row->original.clear();
            break;
        }
    }
}

int countChanges(const RowSet &set)
{
    int count = 0;
    for (const auto &row : set.rows) {
        if (row->status != UpdateStatus::Unmodified)
            ++count;
        for (const auto &nested : row->nested)
            if (nested)
                count += countChanges(*nested);
    }
    return count;
}

void mergeChanges(RowSet &set)
{
    auto &rows = set.rows;
    // Deleted rows leave together with their nested sets, which are therefore not merged.
    rows.erase(std::remove_if(rows.begin(),
                              rows.end(),
                              [](const std::shared_ptr<Row> &row) {
                                  return row->status == UpdateStatus::Deleted;
                              }),
               rows.end());
    for (const auto &row : rows) {
        row->status = UpdateStatus::Unmodified;
        row->original.clear();
        for (const auto &nested : row->nested)
            if (nested)
                mergeChanges(*nested);
    }
}

void revertChanges(RowSet &set)
{
    auto &rows = set.rows;
    rows.erase(std::remove_if(rows.begin(),
                              rows.end(),
                              [](const std::shared_ptr<Row> &row) {
                                  return row->status == UpdateStatus::Inserted;
                              }),
               rows.end());
    for (const auto &row : rows) {
        // A row with no kept original keeps its current values but still becomes Unmodified.
        if (row->status != UpdateStatus::Unmodified && !row->original.isEmpty())
            row->values = row->original;
        row->status = UpdateStatus::Unmodified;
        row->original.clear();
        for (const auto &nested : row->nested)
            if (nested)
                revertChanges(*nested);
    }
}

void normalizeRows(const FieldDefs &defs, RowSet &set)
{
    // Nested slot k of a row belongs to the k-th DataSet field in defs order; the recursion uses
    // that field's children.
    std::vector<const FieldDef *> nestedDefs;
    for (const FieldDef &d : defs)
        if (d.type == FieldType::DataSet)
            nestedDefs.push_back(&d);
    for (const auto &row : set.rows) {
        if (!row->id)
            row->id = Row::nextId();
        // Resizing a list shared with another row's copies it, even to the
        // size it has: rows copied from a change set keep sharing their
        // values until one of them is written.
        if (row->values.size() != qsizetype(defs.size()))
            row->values.resize(int(defs.size()));
        if (!row->original.isEmpty() && row->original.size() != qsizetype(defs.size()))
            row->original.resize(int(defs.size()));
        row->nested.resize(nestedDefs.size());
        for (size_t k = 0; k < nestedDefs.size(); ++k) {
            if (!row->nested[k])
                row->nested[k] = std::make_shared<RowSet>();
            normalizeRows(nestedDefs[k]->children, *row->nested[k]);
        }
    }
}

} // namespace platform::db
