/*
 * Gives EMyApplicationError a constructor whose message is Format applied to a format string and
 * its arguments.
 */
#include "lib/core/uMyApplicationError.h"

#include "lib/core/Formatting.h"

namespace uMyApplicationError {

EMyApplicationError::EMyApplicationError(const QString &format, const QVariantList &args)
    : Exception(Format(format, args))
{}

} // namespace uMyApplicationError
