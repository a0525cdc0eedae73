#pragma once

// Manifests filled the way the workflow fills them, one per modal, and a
// fiscal clock pinned to a known moment and offset for the life of a test.

#include "src/fiscal/uMDFe.h"

#include <QDateTime>

#include <memory>

namespace mdfedoc {

// Pins TRelogioFiscal to `agora` and `fusoMinutos`; restores the machine's
// clock when it goes.
class FixedFiscalClock
{
public:
    explicit FixedFiscalClock(int fusoMinutos = -180,
                              const QDateTime &agora
                              = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    ~FixedFiscalClock();
    FixedFiscalClock(const FixedFiscalClock &) = delete;
    FixedFiscalClock &operator=(const FixedFiscalClock &) = delete;
};

// The issuer of every sample.
inline constexpr const char *SampleCnpj = "12.345.678/0001-95";

// A 44-digit key of the sample issuer for a model and number.
QString sampleKey(int modelo, int numero);

// Renumbers a sample: number, numeric code, key and check digit of the
// sample issuer.
void renumber(TMDFe &mdfe, int numero);

// Only ide, emit and tot filled.
std::unique_ptr<TMDFe103> minimalManifest();
// Every group the road modal and infDoc can hold.
std::unique_ptr<TMDFe103> fullRoadManifest();
// Complete documents of the other modals (modal codes 2, 3 and 4).
std::unique_ptr<TMDFe103> airManifest();
std::unique_ptr<TMDFe103> waterManifest();
std::unique_ptr<TMDFe103> railManifest();

} // namespace mdfedoc
