#pragma once

// Building blocks of the fake vendor libraries: every exported entry point
// hands its arguments to ecfvendors::invoke, which records the call and
// answers from the test's script. Entry points the drivers never call take
// no arguments; they only have to exist.

#include "tests/support/ecfvendors/VendorScript.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#define FAKE(name, params, ...)                                                                    \
    FAKE_EXPORT int name params                                                                    \
    {                                                                                              \
        return ecfvendors::invoke(#name, {__VA_ARGS__});                                           \
    }

#define STUB(name)                                                                                 \
    FAKE_EXPORT int name()                                                                         \
    {                                                                                              \
        return ecfvendors::invoke(#name, {});                                                      \
    }

// Tells the script when the library is loaded and unloaded.
#define FAKE_LIBRARY(name)                                                                         \
    __attribute__((constructor)) static void fakeLoaded()                                          \
    {                                                                                              \
        ecfvendors::libraryLoaded(name, true);                                                     \
    }                                                                                              \
    __attribute__((destructor)) static void fakeUnloaded()                                         \
    {                                                                                              \
        ecfvendors::libraryLoaded(name, false);                                                    \
    }

namespace fake {
using S = const char *;
using B = char *;
using P = int *;
using ecfvendors::in;
using ecfvendors::out;
} // namespace fake
