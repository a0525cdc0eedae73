#pragma once

// A test that needs a piece of the environment that the CI run provides
// (the Firebird server, the X display with xdotool, pdftotext and pdfinfo,
// zbarimg, the CUPS scheduler, a program of the build) and does not find
// it: outside CI it is skipped with the reason; under CI=true, where
// ./test.sh and scripts/deps.sh provide every such piece, the test fails,
// so a run that lost a piece cannot pass by skipping.
//
//     if (!testsupport::print::pdfToolsAvailable())
//         MDFE_SKIP_OR_FAIL_IN_CI() << "pdftotext is not installed (package poppler-utils)";
//
// What the machine itself cannot give (no root for a mount, ICMP forbidden
// by the kernel) stays a plain GTEST_SKIP saying which, and is listed in
// tests/skips-allowed.txt with a condition that ./test.sh checks on the
// machine before it accepts the skip.

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace testsupport::ci {

// The run is the CI's: every piece it provides must be there.
inline bool enforced()
{
    return qgetenv("CI") == QByteArrayLiteral("true");
}

inline ::testing::TestPartResult::Type missingPieceResult()
{
    return enforced() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char *missingPieceHeader()
{
    return enforced() ? "CI=true provides what this test needs, and it is missing:" : "";
}

} // namespace testsupport::ci

// Returns from the test (or SetUp) as GTEST_SKIP() does; the reason is
// streamed after it.
#define MDFE_SKIP_OR_FAIL_IN_CI()                                                                  \
    return ::testing::internal::AssertHelper(::testsupport::ci::missingPieceResult(),              \
                                             __FILE__,                                             \
                                             __LINE__,                                             \
                                             ::testsupport::ci::missingPieceHeader())              \
           = ::testing::Message()
