#pragma once

// The one error every operation of the fiscal component raises when it fails:
// bad input, a certificate that cannot be used, a schema that cannot be read,
// or any failure to reach or understand the authority. Callers that must tell
// a component failure apart (the status check) catch this type.

#include "lib/core/Exception.h"

namespace platform::fiscalcom {

class ComponentError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace platform::fiscalcom
