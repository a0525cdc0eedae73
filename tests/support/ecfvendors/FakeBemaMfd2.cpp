// A stand-in for the Bematech MFD library.
// Written from the entry points the drivers look up; the answers come from
// the test's script.

#include "tests/support/ecfvendors/FakeExport.h"

using namespace fake;

FAKE_LIBRARY("bemamfd2")

STUB(BemaGeraRegistrosTipoE)
