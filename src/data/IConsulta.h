#pragma once

// Query objects (IConsulta) and their process-wide factory
// (IConsultaFactory). A query object holds one SQL text, runs it as a
// SELECT whose rows are fetched into memory or as a command, and gives
// access to fields, parameters and cached edits. Query objects and the
// factory are reference-counted: a std::shared_ptr holds them, and the last
// reference frees them.

#include "lib/core/uSQL.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {
class ClientDataSet;
class Database;
class Field;
class Param;
class ParamList;
class Transaction;
struct DataPacket;
} // namespace platform::db

// The SQL text of a query object: a list of lines with a change
// notification. Every change (setting the text, even to the same text,
// adding or clearing lines) notifies once, after the change.
class TSQLStrings
{
public:
    using ChangeEvent = std::function<void()>;

    QString Text() const;
    // Lines separated by CR LF (or LF); a final line break adds no line.
    void SetText(const QString &text);
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines);
    void Add(const QString &line);
    void Clear();
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString &operator[](int index) const { return m_lines.at(index); }

    // Changes between the two calls notify once, at the end.
    void BeginUpdate();
    void EndUpdate();

    void SetOnChange(ChangeEvent handler) { m_onChange = std::move(handler); }

private:
    void Changed();

    QStringList m_lines;
    int m_updateCount = 0;
    bool m_changedWhileUpdating = false;
    ChangeEvent m_onChange;
};

class IConsulta
{
public:
    virtual ~IConsulta() = default;

    virtual bool Eof() = 0;
    virtual bool Bof() = 0;
    virtual TSQLStrings &GetSQL() = 0;
    // Replaces the text only when it differs from the current one.
    virtual void SetSQL(const QStringList &lines) = 0;
    virtual const std::vector<platform::db::Field *> &Fields() = 0;
    virtual platform::db::ParamList &Params() = 0;
    virtual platform::db::ClientDataSet *DataSet() = 0;
    virtual bool IsEmpty() = 0;
    virtual QVariant GetFieldValue(const QString &name) = 0;
    virtual void SetFieldValue(const QString &name, const QVariant &value) = 0;
    virtual int RowsAffected() = 0;
    virtual platform::db::DataPacket Data() = 0;
    virtual void Refresh() = 0;
    virtual void Close() = 0;
    virtual void Execute() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Open() = 0;
    virtual void Prior() = 0;
    virtual void Edit() = 0;
    virtual void Insert() = 0;
    virtual void Delete() = 0;
    virtual void Cancel() = 0;
    virtual void Post() = 0;
    // Applies the change log, stopping at the first error; the number of
    // errors.
    virtual int ApplyUpdates() = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual platform::db::Field *FieldByName(const QString &name) = 0;
    virtual platform::db::Field *FindField(const QString &name) = 0;
    virtual platform::db::Param &ParamByName(const QString &name) = 0;
    virtual ISQLObjPtr GetSQLObj() = 0;
};
using IConsultaPtr = std::shared_ptr<IConsulta>;

class IConsultaFactory
{
public:
    virtual ~IConsultaFactory() = default;

    // On the process-wide connection's database and default transaction.
    virtual IConsultaPtr NewConsulta() = 0;
    virtual IConsultaPtr CreateConsulta() = 0;
    virtual IConsultaPtr NewConsultaOn(platform::db::Database *database,
                                       platform::db::Transaction *transaction)
        = 0;
};
using IConsultaFactoryPtr = std::shared_ptr<IConsultaFactory>;

// The process-wide factory, made when first asked for. An empty factory
// (after SetConsultaFactory(nullptr)) is an interface-cast error.
IConsultaFactoryPtr ConsultaFactory();
// Replaces the factory (tests); returns the previous one.
IConsultaFactoryPtr SetConsultaFactory(IConsultaFactoryPtr factory);
