#pragma once

// The one error every operation of the fiscal component raises when it fails:
// bad input, a certificate that cannot be used, a schema that cannot be read,
// or any failure to reach or understand the authority. Callers that must tell
// a component failure apart (the status check) catch this type.

#include "lib/core/Exception.h"

#include <QByteArray>

namespace platform::fiscalcom {

class ComponentError : public Exception
{
public:
    using Exception::Exception;
};

// A reply document that came whole but carries no status code (cStat): it
// cannot be read as an answer, though the authority may have acted on the
// request. The document is kept for callers that must show or store it.
class ReplyWithoutStatus : public ComponentError
{
public:
    ReplyWithoutStatus(const QString &message, const QByteArray &reply)
        : ComponentError(message)
        , m_reply(reply)
    {}

    const QByteArray &reply() const { return m_reply; }

private:
    QByteArray m_reply;
};

} // namespace platform::fiscalcom
