#pragma once

// The exception family of the application layer (registers, dialogs and the
// manifest workflow). Its EValidationError and ERecNotFoundError are distinct
// from the core family's classes of the same names.

#include "lib/core/Exception.h"

#include <QVariantList>

namespace uTypes {

// Root of the family; raised directly for an operation a register does not
// implement.
class EPDApplicationError : public Exception
{
public:
    using Exception::Exception;
    EPDApplicationError(const QString &format, const QVariantList &args);
};

// A value fails a rule of a dialog or register.
MDFE_DECLARE_EXCEPTION(EValidationError, EPDApplicationError);
// Root of the database failures of the application layer; never raised itself.
MDFE_DECLARE_EXCEPTION(EPDDatabaseError, EPDApplicationError);
// A typed code has no row.
MDFE_DECLARE_EXCEPTION(ERecNotFoundError, EPDDatabaseError);

// The operator lacks the right for an action. Not an EPDApplicationError.
class ESecurityPolicyError : public Exception
{
public:
    using Exception::Exception;
    ESecurityPolicyError(const QString &format, const QVariantList &args);
};

} // namespace uTypes
