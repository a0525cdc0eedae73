#pragma once

// A data set that holds all its rows in memory with a change log. Rows come
// from a provider (a query and its detail queries as one nested packet), from
// a file, or from a packet set in code; changes go back through the provider
// in one apply. Detail tables are nested data sets bound to the data-set
// fields of their master.

#include "platform/db/DataPacket.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace platform::db {

class ClientDataSet;

// What became of a change log handed to a provider.
struct ApplyResult
{
    struct Applied
    {
        Row *row;
        QVector<QVariant> values; // as written (ids assigned by hooks included)
    };
    struct Failed
    {
        Row *row;
        UpdateKind kind;
        QString message;
        int errorCode = 0;
        QString engineMessage;
    };
    std::vector<Applied> applied;
    std::vector<Failed> failed;
    // More errors than allowed: nothing of the apply counts as written.
    bool aborted = false;
    // Set when the rows were written in a transaction the provider does not
    // end itself: registers what to do if that transaction never commits
    // them (rolls back, or loses them with the connection).
    std::function<void(std::function<void()> undo)> whenNotCommitted;
};

class DataProvider
{
public:
    virtual ~DataProvider() = default;
    // Rows for a command text (empty: the provider's own statement).
    virtual DataPacket getData(const QString &commandText, const ParamList &params) = 0;
    // Writes every pending change of the tree; stops once the errors exceed
    // maxErrors (-1: no limit).
    virtual ApplyResult applyUpdates(const FieldDefs &defs, const RowSet &rows, int maxErrors) = 0;
    // Runs a command; returns the rows it affected.
    virtual int execute(const QString &commandText, const ParamList &params) = 0;
};

enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

class ClientDataSet : public DataSet
{
    Q_OBJECT
    Q_PROPERTY(QString CommandText READ commandText WRITE setCommandText)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)

public:
    // The failed row is the active record of the data set passed in.
    using ReconcileEvent = std::function<void(
        ClientDataSet &, const UpdateError &error, UpdateKind kind, ReconcileAction &action)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    DataProvider *provider() const { return m_provider; }
    void setProvider(DataProvider *provider) { m_provider = provider; }

    // The statement the provider runs. Changing it closes the data set and
    // re-reads its named parameters (keeping the values of surviving names).
    const QString &commandText() const { return m_commandText; }
    void setCommandText(const QString &text);
    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    Param &paramByName(const QString &name) { return m_params.byName(name); }

    // A file read when the data set opens without provider and packet.
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // Binds this data set to a data-set field of a master: it then shows
    // the nested rows of the master's active record.
    void setDataSetField(Field *field) { setDataSetFieldInternal(field); }

    // An empty in-memory table with the given columns (or, without
    // definitions, with the columns of its persistent data fields).
    void createDataSet(const FieldDefs &defs = {});

    // The whole data (this level and its details) as a packet, and back.
    DataPacket data() const;
    void setData(const DataPacket &packet);
    // The same with the packet's rows taken as they are, not copied: the
    // caller gives them up.
    void adoptData(DataPacket &&packet);

    // Saves the data with its change log (a pending edit is posted first);
    // loading replaces the data and opens the data set.
    void saveToFile(const QString &fileName = {});
    void loadFromFile(const QString &fileName = {});
    void saveToStream(QIODevice &stream);
    void loadFromStream(QIODevice &stream);

    // Sends the change log of the whole tree to the provider. Applied rows
    // become unmodified (with the values the provider wrote); failed rows stay
    // in the log and reach OnReconcileError. With more errors than maxErrors
    // (-1: no limit) nothing is taken as applied. Returns the error count.
    // When the provider wrote in the caller's transaction and that
    // transaction does not commit after all, the applied rows are put back
    // as they were before the apply (values, status, change log), so that
    // the next apply writes them again; not when the rows changed since.
    int applyUpdates(int maxErrors);
    ReconcileEvent onReconcileError;
    // Messages of the errors of the last apply, in order.
    const QStringList &lastApplyErrors() const { return m_lastErrors; }

    // Runs the command text through the provider (not a query).
    void execute();
    int rowsAffected() const { return m_rowsAffected; }

protected:
    void openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows) override;
    void closeData() override;
    void refreshData(FieldDefs &defs, std::shared_ptr<RowSet> &rows) override;

private:
    // The rows the provider wrote and their values as written, by row id.
    using AppliedRows = RowIndex<std::pair<const Row *, const QVector<QVariant> *>>;
    struct MergeUndo;
    void
    mergeApplied(const std::shared_ptr<RowSet> &set, const AppliedRows &applied, MergeUndo &undo);
    void undoMerge(const MergeUndo &undo);

    DataProvider *m_provider = nullptr;
    QString m_commandText;
    ParamList m_params;
    QString m_fileName;
    std::optional<DataPacket> m_pending;
    QStringList m_lastErrors;
    int m_rowsAffected = 0;
};

} // namespace platform::db
