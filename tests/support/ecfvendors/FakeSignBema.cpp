// A stand-in for the Bematech signing library.
// Written from the entry points the drivers look up; the answers come from
// the test's script.

#include "tests/support/ecfvendors/FakeExport.h"

using namespace fake;

FAKE_LIBRARY("sign_bema")

FAKE(genkkey, (B a0, B a1), out(a0), out(a1))
