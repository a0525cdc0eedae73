#pragma once

// Errors raised by the data sets: misuse of a data set (not editing, field not
// found, closed data set) and failures while a change log is being applied.

#include "lib/core/Exception.h"

#include <utility>

namespace platform::db {

class DataSetError : public Exception
{
public:
    using Exception::Exception;
};

// A required field was left empty at post time; field() names it.
class FieldRequiredError : public DataSetError
{
public:
    FieldRequiredError(const QString &message, QString fieldName)
        : DataSetError(message)
        , m_fieldName(std::move(fieldName))
    {}
    const QString &fieldName() const { return m_fieldName; }

private:
    QString m_fieldName;
};

enum class UpdateKind { Modify = 0, Insert = 1, Delete = 2 };

// One row of a change log could not be written. The original error's message
// is kept; errorCode carries the database error code when there is one, and
// engineMessage the engine's own text when the message says it in
// Portuguese (DbError::engineMessage).
class UpdateError : public DataSetError
{
public:
    UpdateError(const QString &message,
                UpdateKind kind,
                int errorCode = 0,
                QString engineMessage = {})
        : DataSetError(message)
        , m_kind(kind)
        , m_errorCode(errorCode)
        , m_engineMessage(std::move(engineMessage))
    {}
    UpdateKind kind() const { return m_kind; }
    int errorCode() const { return m_errorCode; }
    const QString &engineMessage() const { return m_engineMessage; }

private:
    UpdateKind m_kind;
    int m_errorCode;
    QString m_engineMessage;
};

// An update or delete located no row: the row was changed or removed by
// another transaction since it was read.
class RecordChangedError : public UpdateError
{
public:
    using UpdateError::UpdateError;
};

} // namespace platform::db
