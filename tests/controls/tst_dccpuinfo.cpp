// Processor identification and the floating-point set-up of the process.

#include "src/controls/DCCpuInfo.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

TEST(CpuInfo, IdentifiesTheProcessor)
{
    const TDCCpuInfo &info = DCCpuInfo();
    EXPECT_EQ(&info, &DCCpuInfo());
#if defined(__x86_64__)
    // Every 64-bit x86 processor has MMX and names its vendor in 12 letters.
    EXPECT_TRUE(info.HasFeature(23));
    EXPECT_EQ(info.VendorText().size(), 12);
    EXPECT_NE(info.Signature(), 0u);
#endif
    EXPECT_FALSE(info.HasFeature(32));
    EXPECT_FALSE(info.HasFeature(-1));
}

TEST(FloatingPoint, NoOperationTrapsAfterTheSetUp)
{
#ifdef __GLIBC__
    // Even traps some earlier code switched on are switched off again.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#endif
    SetupFloatingPoint();
#ifdef __GLIBC__
    EXPECT_EQ(fegetexcept(), 0);
#endif
    volatile double zero = 0.0;
    volatile double big = std::numeric_limits<double>::max();
    EXPECT_EQ(1.0 / zero, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isinf(big * 10.0));
    // The special values flow on into comparisons.
    EXPECT_FALSE(zero / zero == zero / zero);
    EXPECT_GT(1.0 / zero, big);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    // Bit 6 is reserved: the unit always reads it back as set.
    EXPECT_EQ(word & ~0x40u, kDefaultFpuControlWord);
    EXPECT_EQ(__fpu_control, kDefaultFpuControlWord);
#endif
}

} // namespace
