#pragma once

// The one error every operation of the fiscal component raises when it fails:
// bad input, a certificate that cannot be used, a schema that cannot be read,
// or any failure to reach or understand the authority. Callers that must tell
// a component failure apart (the status check) catch this type.

#include "lib/core/Exception.h"

#include <QByteArray>

namespace platform::fiscalcom {

// What made a component operation fail, so that a caller gives the advice
// that fits: a hint about the digital certificate only when the certificate
// is the cause.
enum class FailureCause {
    Other,
    NoAnswer,           // the connection was closed or broken without a reply
    ConnectionRefused,  // nothing accepts connections at the service's address
    NameNotFound,       // the service's host name does not resolve
    TimedOut,           // no reply within the time allowed
    CertificateRefused, // the server refused the client certificate
    ServerNotTrusted,   // the server's certificate could not be verified
    Certificate,        // the client certificate itself cannot be used
};

class ComponentError : public Exception
{
public:
    using Exception::Exception;
    // message: what the user reads; detail: the original technical text,
    // for the log.
    ComponentError(const QString &message, FailureCause cause, const QString &detail = {})
        : Exception(message)
        , m_cause(cause)
        , m_detail(detail)
    {}

    FailureCause cause() const { return m_cause; }
    const QString &detail() const { return m_detail; }
    // Whether the digital certificate is what failed.
    bool certificateIsCause() const
    {
        return m_cause == FailureCause::CertificateRefused || m_cause == FailureCause::Certificate;
    }

private:
    FailureCause m_cause = FailureCause::Other;
    QString m_detail;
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
