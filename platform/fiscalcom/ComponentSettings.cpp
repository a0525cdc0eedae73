/*
 * Keeps one process-wide ComponentSettings behind a mutex: componentSettings hands out a copy and
 * setComponentSettings replaces it, both under the lock. defaults builds the folders afresh on
 * each call, and storeFolder and checkEnvironment raise ComponentError for codes outside 1 and 2.
 */
#include "platform/fiscalcom/ComponentSettings.h"

#include "platform/fiscalcom/ComponentError.h"

#include <QStandardPaths>

#include <mutex>

namespace platform::fiscalcom {

namespace {

// Function-local statics are built on first use, so the lock and the value exist before any
// caller, whatever the order of static initialisation.
std::mutex &settingsMutex()
{
    static std::mutex m;
    return m;
}

ComponentSettings &current()
{
    static ComponentSettings s = ComponentSettings::defaults();
    return s;
}

} // namespace

ComponentSettings ComponentSettings::defaults()
{
    ComponentSettings s;
    s.userStoreFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                        + QStringLiteral("/mdfe/certificados");
    s.machineStoreFolder = QStringLiteral("/etc/mdfe/certificados");
    return s;
}

ComponentSettings componentSettings()
{
    // A copy is returned, so a later setComponentSettings does not change what this caller holds.
    std::lock_guard lock(settingsMutex());
    return current();
}

void setComponentSettings(const ComponentSettings &settings)
{
    std::lock_guard lock(settingsMutex());
    current() = settings;
}

void resetComponentSettings()
{
    setComponentSettings(ComponentSettings::defaults());
}

QString storeFolder(int storeCode, const ComponentSettings &settings)
{
    switch (storeCode) {
    case 1:
        return settings.userStoreFolder;
    case 2:
        return settings.machineStoreFolder;
    default:
        throw ComponentError(
            QStringLiteral("Repositório de certificados inválido: %1").arg(storeCode));
    }
}

void checkEnvironment(int tpAmb)
{
    if (tpAmb != 1 && tpAmb != 2)
        throw ComponentError(QStringLiteral("Ambiente inválido: %1").arg(tpAmb));
}

} // namespace platform::fiscalcom
