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
    // A failure to get the authority's answer: what failed (naming the
    // service by its host, never its address) and what the clerk can do,
    // which together make the message. A caller that knows more of the
    // request (an event, which is never sent in contingency) words its own
    // advice after the fact.
    ComponentError(const QString &fact,
                   const QString &advice,
                   FailureCause cause,
                   const QString &detail)
        : Exception(fact + QLatin1Char(' ') + advice)
        , m_cause(cause)
        , m_detail(detail)
        , m_fact(fact)
        , m_advice(advice)
    {}

    FailureCause cause() const { return m_cause; }
    const QString &detail() const { return m_detail; }
    // Both empty unless given apart (the authority's transport).
    const QString &fact() const { return m_fact; }
    const QString &advice() const { return m_advice; }
    // Whether the digital certificate is what failed.
    bool certificateIsCause() const
    {
        return m_cause == FailureCause::CertificateRefused || m_cause == FailureCause::Certificate;
    }

private:
    FailureCause m_cause = FailureCause::Other;
    QString m_detail;
    QString m_fact;
    QString m_advice;
};

// A reply document that came whole but carries no status code (cStat): it
// cannot be read as an answer, though the authority may have acted on the
// request. The document is kept for callers that must show or store it.
class ReplyWithoutStatus : public ComponentError
{
public:
    ReplyWithoutStatus(const QString &fact,
                       const QString &advice,
                       const QString &detail,
                       const QByteArray &reply)
        : ComponentError(fact, advice, FailureCause::Other, detail)
        , m_reply(reply)
    {}

    const QByteArray &reply() const { return m_reply; }

private:
    QByteArray m_reply;
};

} // namespace platform::fiscalcom
