#pragma once

// Where the component finds certificates and the authority. The values come
// from the station file; the start-up code hands them over once, tests set
// their own. Every object of the component reads the process-wide value when
// it is made, unless it is given one.

#include <QString>

namespace platform::fiscalcom {

struct ComponentSettings
{
    QString userStoreFolder;    // store code 1: the user's PKCS#12 files
    QString machineStoreFolder; // store code 2: the workstation's PKCS#12 files
    QString mdfeUrlBase;        // e.g. "https://127.0.0.1:8443"; empty: the authority's hosts
    QString nfeUrlBase;         // the same for every NF-e service, state and national
    QString caBundle;           // PEM file of trusted roots; empty: the system's bundle
    int connectTimeoutSeconds = 30;
    int timeoutSeconds = 120;

    // Linux defaults: ~/.local/share/mdfe/certificados and /etc/mdfe/certificados.
    static ComponentSettings defaults();
};

ComponentSettings componentSettings();
void setComponentSettings(const ComponentSettings &settings);
void resetComponentSettings();

// The folder of a store code: 1 the user's store, 2 the machine's; any other
// code raises ComponentError.
QString storeFolder(int storeCode, const ComponentSettings &settings);

// Raises ComponentError unless tpAmb is 1 (production) or 2 (homologation).
void checkEnvironment(int tpAmb);

} // namespace platform::fiscalcom
