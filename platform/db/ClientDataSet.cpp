/*
 * Runs an in-memory data set. openData takes rows from a packet set in code (held in m_pending and
 * used once), from the provider, or from a file. applyUpdates sends the whole change log to the
 * provider and, unless there were too many errors, mergeApplied marks the written rows unmodified
 * while recording a MergeUndo. If the provider later reports that its transaction did not commit,
 * undoMerge puts that snapshot back, but only when the rows and log are exactly as the apply left
 * them. Failed rows are then offered one by one to onReconcileError.
 */
#include "platform/db/ClientDataSet.h"

#include "platform/db/ParamRewrite.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace platform::db {

namespace {

// Looks up the row's id and returns its written values only if the stored pointer is this very
// row. A null row, an unknown id, or another row with the same id gives nullptr.
const QVector<QVariant> *
findApplied(const RowIndex<std::pair<const Row *, const QVector<QVariant> *>> &applied,
            const Row *row)
{
    if (!row)
        return nullptr;
    const auto *entry = applied.find(row->id);
    return entry && entry->first == row ? entry->second : nullptr;
}

} // namespace

namespace {

// Depth-first search through the set and every nested set. On a match, *owner is set to the set
// that directly holds the row. When the row is not found, the result is nullptr and *owner is left
// untouched.
Row *findRow(RowSet &set, const Row *target, RowSet **owner)
{
    for (const auto &row : set.rows) {
        if (row.get() == target) {
            *owner = &set;
            return row.get();
        }
        for (const auto &nested : row->nested)
            if (nested)
                if (Row *found = findRow(*nested, target, owner))
                    return found;
    }
    return nullptr;
}

} // namespace

// What taking rows as applied changed, to put it back when their writes are
// not committed after all.
struct ClientDataSet::MergeUndo
{
    struct Before
    {
        std::shared_ptr<Row> row;
        QVector<QVariant> values;
        QVector<QVariant> original;
        UpdateStatus status;
    };
    struct Removed
    {
        std::shared_ptr<RowSet> set;
        std::size_t position;
        std::shared_ptr<Row> row;
    };
    std::shared_ptr<RowSet> root;
    std::shared_ptr<ChangeLog> log;
    // The full log before filtering; undoMerge copies it back as a whole.
    std::vector<ChangeLog::Entry> entries; // as before the apply
    // Log size right after applied entries were dropped; a different size later means the log
    // changed since, and undoMerge then does nothing.
    std::size_t entriesAfter = 0;
    std::vector<Before> rows;
    // Indices are taken before the erase and in ascending order, so reinserting in that order puts
    // each row back at its old index.
    std::vector<Removed> removed; // in order of position within each set
};

ClientDataSet::ClientDataSet(QObject *parent)
    : DataSet(parent)
{}

ClientDataSet::~ClientDataSet() = default;

// The same text returns early without closing. Otherwise the parameter names are collected in
// order of first use, skipping empty names and case-insensitive repeats.
void ClientDataSet::setCommandText(const QString &text)
{
    if (text == m_commandText)
        return;
    close();
    m_commandText = text;
    QStringList names;
    for (const QString &name : rewriteNamedParams(text).positions)
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    m_params.reset(names);
}

// The sources are tried in order: pending packet, then provider, then file. The pending packet is
// cleared once used, so a later reopen reads from the provider or file.
void ClientDataSet::openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows)
{
    DataPacket packet;
    if (m_pending) {
        packet = std::move(*m_pending);
        m_pending.reset();
    } else if (m_provider) {
        packet = m_provider->getData(m_commandText, m_params);
    } else if (!m_fileName.isEmpty()) {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw DataSetError(QStringLiteral("Cannot open file \"%1\"").arg(m_fileName));
        packet = DataPacket::read(file);
    } else {
        throw DataSetError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    }
    defs = std::move(packet.defs);
    rows = std::move(packet.rows);
}

void ClientDataSet::closeData() {}

void ClientDataSet::refreshData(FieldDefs &defs, std::shared_ptr<RowSet> &rows)
{
    if (!m_provider) {
        // Nothing to re-read from: the rows stay as they are.
        defs = fieldDefs();
        rows = rowSet();
        return;
    }
    DataPacket packet = m_provider->getData(m_commandText, m_params);
    defs = std::move(packet.defs);
    rows = std::move(packet.rows);
}

// The caller's definitions win. Otherwise only fields of kind Data count, and with no definitions
// at all it throws before opening.
void ClientDataSet::createDataSet(const FieldDefs &defs)
{
    close();
    DataPacket packet;
    if (!defs.empty()) {
        packet.defs = defs;
    } else {
        for (Field *f : fields())
            if (f->fieldKind() == FieldKind::Data)
                packet.defs.push_back(f->toDef());
    }
    if (packet.defs.empty())
        throw DataSetError(QStringLiteral("%1: Field definitions are missing").arg(objectName()));
    m_pending = std::move(packet);
    open();
}

DataPacket ClientDataSet::data() const
{
    DataPacket packet;
    if (!active())
        return packet;
    packet.defs = fieldDefs();
    // The copy is deep, so the caller's packet cannot change this data set's rows.
    packet.rows = rowSet() ? rowSet()->deepCopy() : std::make_shared<RowSet>();
    return packet;
}

void ClientDataSet::setData(const DataPacket &packet)
{
    close();
    DataPacket copy;
    copy.defs = packet.defs;
    copy.rows = packet.rows ? packet.rows->deepCopy() : std::make_shared<RowSet>();
    m_pending = std::move(copy);
    open();
}

void ClientDataSet::adoptData(DataPacket &&packet)
{
    close();
    // A packet without rows opens as an empty table rather than a null row set.
    if (!packet.rows)
        packet.rows = std::make_shared<RowSet>();
    m_pending = std::move(packet);
    open();
}

void ClientDataSet::saveToStream(QIODevice &stream)
{
    checkActive();
    rootDataSet()->checkBrowseMode();
    DataPacket packet;
    packet.defs = fieldDefs();
    // The live rows are written with their statuses and originals, so loading the file restores
    // the pending changes too.
    packet.rows = rowSet();
    packet.write(stream);
}

void ClientDataSet::loadFromStream(QIODevice &stream)
{
    // The stream is read before close(), so a damaged packet throws while the current data stays
    // open.
    DataPacket packet = DataPacket::read(stream);
    close();
    m_pending = std::move(packet);
    open();
}

void ClientDataSet::saveToFile(const QString &fileName)
{
    const QString name = fileName.isEmpty() ? m_fileName : fileName;
    // QSaveFile replaces the target only on commit(), so a failure partway leaves the old file as
    // it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw DataSetError(QStringLiteral("Cannot create file \"%1\"").arg(name));
    saveToStream(file);
    if (!file.commit())
        throw DataSetError(QStringLiteral("Cannot create file \"%1\"").arg(name));
}

void ClientDataSet::loadFromFile(const QString &fileName)
{
    const QString name = fileName.isEmpty() ? m_fileName : fileName;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw DataSetError(QStringLiteral("Cannot open file \"%1\"").arg(name));
    loadFromStream(file);
}

int ClientDataSet::applyUpdates(int maxErrors)
{
    // A nested data set hands the call to its root ClientDataSet, so the whole tree is applied at
    // once.
    if (dataSetField())
        if (auto *root = qobject_cast<ClientDataSet *>(rootDataSet()))
            return root->applyUpdates(maxErrors);
    checkActive();
    checkBrowseMode();
    m_lastErrors.clear();
    // With no changes it returns 0 without needing a provider; the previous errors are already
    // cleared.
    if (changeCount() == 0)
        return 0;
    if (!m_provider)
        throw DataSetError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));

    ApplyResult result = m_provider->applyUpdates(fieldDefs(), *rowSet(), maxErrors);
    for (const auto &failure : result.failed)
        m_lastErrors << failure.message;
    // Example: maxErrors 2 and 3 failures means nothing is merged. With -1, only an abort prevents
    // the merge.
    const bool tooMany
        = result.aborted || (maxErrors >= 0 && int(result.failed.size()) > maxErrors);
    if (!tooMany) {
        AppliedRows applied;
        applied.reserve(result.applied.size());
        // The index points into result.applied, which lives until this function returns.
        for (const auto &a : result.applied)
            applied.add(a.row->id, {a.row, &a.values});
        applied.finish();
        auto log = changeLog();
        auto undo = std::make_shared<MergeUndo>();
        undo->root = rowSet();
        undo->log = log;
        undo->rows.reserve(result.applied.size());
        // The log as it was goes to the undo; what was not applied stays.
        undo->entries = std::move(log->entries);
        log->entries.clear();
        for (const ChangeLog::Entry &e : undo->entries)
            if (!findApplied(applied, e.row.get()))
                log->entries.push_back(e);
        undo->entriesAfter = log->entries.size();
        mergeApplied(rowSet(), applied, *undo);
        if (result.whenNotCommitted)
            result.whenNotCommitted([self = QPointer<ClientDataSet>(this), undo] {
                if (self)
                    self->undoMerge(*undo);
            });
    }
    resync();

    // Each failed row is shown to the reconcile handler as the active record.
    for (const auto &failure : result.failed) {
        if (!onReconcileError)
            break;
        ReconcileAction action = ReconcileAction::Skip;
        RowSet *owner = nullptr;
        Row *row = findRow(*rowSet(), failure.row, &owner);
        // Only a top-level row that is not deleted becomes the active record. Its bookmark is the
        // 8 raw bytes of its id.
        if (row && owner == rowSet().get() && row->status != UpdateStatus::Deleted) {
            const QByteArray bm = [&] {
                QByteArray b(sizeof(quint64), '\0');
                std::memcpy(b.data(), &row->id, sizeof(quint64));
                return b;
            }();
            if (bookmarkValid(bm))
                gotoBookmark(bm);
        }
        UpdateError error(failure.message, failure.kind, failure.errorCode, failure.engineMessage);
        // action starts as Skip; Correct and Refresh change nothing here, just like Skip.
        onReconcileError(*this, error, failure.kind, action);
        if (action == ReconcileAction::Abort)
            break;
        if (action == ReconcileAction::Cancel && row) {
            // Cancel removes a row inserted in this session from its set. A modified row gets its
            // original values back and leaves the change log.
            if (row->status == UpdateStatus::Inserted) {
                owner->rows.erase(
                    std::remove_if(owner->rows.begin(),
                                   owner->rows.end(),
                                   [&](const std::shared_ptr<Row> &r) { return r.get() == row; }),
                    owner->rows.end());
            } else if (!row->original.isEmpty()) {
                row->values = row->original;
                row->original.clear();
                row->status = UpdateStatus::Unmodified;
            }
            resync();
        } else if (action == ReconcileAction::Merge && row) {
            // Merge keeps the current values and only clears the change marks.
            row->original.clear();
            row->status = UpdateStatus::Unmodified;
            resync();
        }
    }
    // The full failure count is returned even when the handler aborted the loop.
    return int(result.failed.size());
}

// First records the applied deletions with their indices, then erases them. Each surviving applied
// row saves its values, original and status into the undo record before taking the written values.
// The nested sets of every remaining row are processed recursively.
void ClientDataSet::mergeApplied(const std::shared_ptr<RowSet> &set,
                                 const AppliedRows &applied,
                                 MergeUndo &undo)
{
    auto &rows = set->rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->status == UpdateStatus::Deleted && findApplied(applied, rows[i].get()))
            undo.removed.push_back({set, i, rows[i]});
    rows.erase(std::remove_if(rows.begin(),
                              rows.end(),
                              [&](const std::shared_ptr<Row> &row) {
                                  return row->status == UpdateStatus::Deleted
                                         && findApplied(applied, row.get()) != nullptr;
                              }),
               rows.end());
    for (const auto &row : rows) {
        if (const QVector<QVariant> *values = findApplied(applied, row.get())) {
            undo.rows.push_back({row, row->values, row->original, row->status});
            row->values = *values;
            row->status = UpdateStatus::Unmodified;
            row->original.clear();
        }
        for (const auto &nested : row->nested)
            if (nested)
                mergeApplied(nested, applied, undo);
    }
}

void ClientDataSet::undoMerge(const MergeUndo &undo)
{
    // Only the rows the apply merged, as the apply left them: rows read
    // again or changed since are the clerk's newer state.
    if (!active() || rowSet() != undo.root || changeLog() != undo.log
        || undo.log->entries.size() != undo.entriesAfter || state() != DataSetState::Browse)
        return;
    for (const MergeUndo::Before &before : undo.rows) {
        before.row->values = before.values;
        before.row->original = before.original;
        before.row->status = before.status;
    }
    for (const MergeUndo::Removed &removed : undo.removed) {
        auto &rows = removed.set->rows;
        // The index is clamped, so a position past the current end appends the row.
        rows.insert(rows.begin() + std::ptrdiff_t(std::min(removed.position, rows.size())),
                    removed.row);
    }
    undo.log->entries = undo.entries;
    resync();
}

void ClientDataSet::execute()
{
    if (!m_provider)
        throw DataSetError(
            QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    // Only the count is kept; rowsAffected() reports it.
    m_rowsAffected = m_provider->execute(m_commandText, m_params);
}

} // namespace platform::db
