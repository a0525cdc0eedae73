#pragma once

// Row storage shared by a data set and its nested details: every row with its
// current and original values, its update status and the rows of its nested
// tables, plus the change log that makes edits undoable to a save point.

#include "platform/db/Field.h"

#include <QVariant>
#include <QVector>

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
