#pragma once

// Root of every exception the program raises. Header-only so that the
// platform layers can derive their errors from it without linking the core
// library (the core library itself links platform/os).

#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message = {})
        : m_message(std::move(message))
    {}
    ~Exception() override = default;

    const QString &message() const noexcept { return m_message; }
    void setMessage(const QString &message)
    {
        m_message = message;
        m_what.clear();
    }

    const char *what() const noexcept override
    {
        if (m_what.isEmpty())
            m_what = m_message.toUtf8();
        return m_what.constData();
    }

private:
    QString m_message;
    mutable QByteArray m_what;
};

// Ends an operation without a message: handlers swallow it silently.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

// A text could not be converted to a number or a date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Declares an exception class that only carries the message of its parent.
#define MDFE_DECLARE_EXCEPTION(Name, Parent)                                                       \
    class Name : public Parent                                                                     \
    {                                                                                              \
    public:                                                                                        \
        using Parent::Parent;                                                                      \
    }

// Errors of the runtime library that several units raise by name. They live
// here, once, so that a unit may include any mix of the others' headers.

// A number outside the range of what it is read into.
MDFE_DECLARE_EXCEPTION(ERangeError, Exception);
// An index outside a list.
MDFE_DECLARE_EXCEPTION(EListError, Exception);
// An index outside a list of text lines.
MDFE_DECLARE_EXCEPTION(EStringListError, EListError);
// A file could not be opened for reading / created for writing.
MDFE_DECLARE_EXCEPTION(EFOpenError, Exception);
MDFE_DECLARE_EXCEPTION(EFCreateError, Exception);
