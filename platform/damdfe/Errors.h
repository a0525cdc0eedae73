#pragma once

// The program's errors. Each family ends the program with its own exit code,
// so a caller can tell a wrong command line from a bad document or a failed
// output without reading the message.
//
// The message for the user goes to standard error, every line of it after
// kMessageMarker; whatever else stands there (Qt's and the platform's notes)
// is not meant for the user, and the application only logs it. Both are
// documented in the README for programs put in this one's place.

#include "lib/core/Exception.h"

namespace platform::damdfe {

inline constexpr char kMessageMarker[] = "mdfe-damdfe: ";

enum ExitCode {
    ExitOk = 0,
    ExitUnexpected = 1,
    ExitUsage = 2,    // the command line
    ExitDocument = 3, // the file: missing, unreadable, not an MDF-e, broken key
    ExitOutput = 4,   // the PDF file, the printer or the print job
};

class Error : public Exception
{
public:
    Error(ExitCode code, const QString &message)
        : Exception(message)
        , m_code(code)
    {}
    ExitCode code() const { return m_code; }

private:
    ExitCode m_code;
};

class UsageError : public Error
{
public:
    explicit UsageError(const QString &message)
        : Error(ExitUsage, message)
    {}
};

class DocumentError : public Error
{
public:
    explicit DocumentError(const QString &message)
        : Error(ExitDocument, message)
    {}
};

class OutputError : public Error
{
public:
    explicit OutputError(const QString &message)
        : Error(ExitOutput, message)
    {}
};

} // namespace platform::damdfe
