#include "src/controls/DCCpuInfo.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <fpu_control.h>
#define MDFE_X86 1
#endif

TDCCpuInfo::TDCCpuInfo()
{
#ifdef MDFE_X86
    // __get_cpuid_max makes the flags-register test on processors where the
    // identification instruction may be missing; 0 means it is.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) == 0)
        return;
    __cpuid(0, eax, ebx, ecx, edx);
    m_vendor1 = ebx;
    m_vendor2 = edx;
    m_vendor3 = ecx;
    if (eax >= 1) {
        __cpuid(1, eax, ebx, ecx, edx);
        m_signature = eax;
        m_features = edx;
    }
#endif
}

QString TDCCpuInfo::VendorText() const
{
    QByteArray bytes;
    for (std::uint32_t word : {m_vendor1, m_vendor2, m_vendor3}) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((word >> (8 * i)) & 0xFF));
    }
    if (bytes.count('\0') == bytes.size())
        return {};
    return QString::fromLatin1(bytes);
}

bool TDCCpuInfo::HasFeature(int bit) const
{
    if (bit < 0 || bit > 31)
        return false;
    return (m_features >> bit) & 1u;
}

const TDCCpuInfo &DCCpuInfo()
{
    static const TDCCpuInfo info;
    return info;
}

void SetupFloatingPoint()
{
    std::feclearexcept(FE_ALL_EXCEPT);
#ifdef __GLIBC__
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::fesetround(FE_TONEAREST);
#ifdef MDFE_X86
    // The default word is what glibc loads whenever the unit is reset.
    __fpu_control = kDefaultFpuControlWord;
    fpu_control_t word = kDefaultFpuControlWord;
    _FPU_SETCW(word);
#endif
}
