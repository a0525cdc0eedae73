#pragma once

// The processor's identification, read once, and the floating-point set-up
// of the whole process.
//
// The drawing routines consult DCCpuInfo().HasFeature(23) (MMX) to pick their
// blend routine. SetupFloatingPoint() runs at start-up (the application
// object's constructor calls it): afterwards no floating-point operation
// traps; a division by zero gives an infinity, 0/0 a NaN.

#include <QString>

#include <cstdint>

class TDCCpuInfo
{
public:
    // Reads the identification; every field stays 0 when the processor
    // cannot be identified (or is not of the x86 family).
    TDCCpuInfo();

    // Leaf 0 in register order EBX, EDX, ECX: together the 12-character
    // vendor text.
    std::uint32_t VendorWord1() const { return m_vendor1; }
    std::uint32_t VendorWord2() const { return m_vendor2; }
    std::uint32_t VendorWord3() const { return m_vendor3; }
    QString VendorText() const;
    // Leaf 1: EAX (family, model, stepping) and EDX (feature flags).
    std::uint32_t Signature() const { return m_signature; }
    std::uint32_t FeatureFlags() const { return m_features; }

    // Bit `bit` (0..31) of the feature flags; false for any other bit.
    bool HasFeature(int bit) const;

private:
    std::uint32_t m_vendor1 = 0;
    std::uint32_t m_vendor2 = 0;
    std::uint32_t m_vendor3 = 0;
    std::uint32_t m_signature = 0;
    std::uint32_t m_features = 0;
};

// The process-wide instance, made on first use.
const TDCCpuInfo &DCCpuInfo();

// The x87 control word of the set-up: every exception masked, 64-bit
// extended precision, rounding to nearest, the infinity-control bit set.
inline constexpr unsigned kDefaultFpuControlWord = 0x133F;

// Clears pending floating-point exceptions, masks (disables the traps of)
// every one of them, rounds to nearest and, on x87, loads the control word
// above and makes it the default that a reset of the unit restores.
void SetupFloatingPoint();
