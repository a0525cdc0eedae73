#pragma once

// Errors of the runtime library that several core units raise by name.

#include "lib/core/Exception.h"

// An operation refused in the object's current state.
MDFE_DECLARE_EXCEPTION(EInvalidOperation, Exception);
// An argument the callee does not accept (the warehouse server's 400 reply).
MDFE_DECLARE_EXCEPTION(EInvalidArgument, Exception);
