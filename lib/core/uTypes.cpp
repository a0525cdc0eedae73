/*
 * Both pattern-taking constructors format their pattern with the arguments and hand the finished
 * message to Exception.
 */
#include "lib/core/uTypes.h"

#include "lib/core/Formatting.h"

namespace uTypes {

EPDApplicationError::EPDApplicationError(const QString &format, const QVariantList &args)
    : Exception(Format(format, args))
{}

ESecurityPolicyError::ESecurityPolicyError(const QString &format, const QVariantList &args)
    : Exception(Format(format, args))
{}

} // namespace uTypes
