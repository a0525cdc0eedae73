#pragma once

// The small exception family of the insurer register. Its EValidationError is
// distinct from those of uAppCore and uTypes.

#include "lib/core/Exception.h"

#include <QVariantList>

namespace uMyApplicationError {

class EMyApplicationError : public Exception
{
public:
    using Exception::Exception;
    EMyApplicationError(const QString &format, const QVariantList &args);
};

MDFE_DECLARE_EXCEPTION(EValidationError, EMyApplicationError);

} // namespace uMyApplicationError
