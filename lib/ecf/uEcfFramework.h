#pragma once

// The process-wide registry of fiscal printer driver classes. Each driver
// registers its class once at start-up; a caller that needs a printer looks
// its driver up by brand and makes the object with the class's Criar.

#include "lib/ecf/uCustomEcf.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLibrary;

class TEcfFramework
{
public:
    TEcfFramework();
    // Unloads the run-time packages, first to last.
    ~TEcfFramework();
    TEcfFramework(const TEcfFramework &) = delete;
    TEcfFramework &operator=(const TEcfFramework &) = delete;

    // Appends the class (the same class may be registered more than once) and
    // returns its 0-based position.
    qint32 RegistrarDriver(const TEcfDriverClass &classe);

    // Registered classes in the order of registration.
    const QList<const TEcfDriverClass *> &Drivers() const { return m_drivers; }

    // The first registered class of the brand, or nullptr when none is.
    const TEcfDriverClass *ProcurarDriver(qint32 marcaId) const;
    // The same by brand name, compared exactly.
    const TEcfDriverClass *ProcurarDriver(const QString &nomeMarca) const;

private:
    QList<const TEcfDriverClass *> m_drivers;
    // Driver packages loaded at run time; nothing loads any yet.
    std::vector<std::unique_ptr<QLibrary>> m_pacotes;
};

// The single instance, made on first use.
TEcfFramework &GetEcfFramework();

// The core library's shut-down step (and a reset for tests): destroys the
// instance if there is one. A later GetEcfFramework makes a fresh, empty one,
// so no reference to a destroyed registry can be obtained.
void ShutdownEcfFramework();

// A driver's start-up step.
template<class Driver>
qint32 RegistrarDriverEcf()
{
    return GetEcfFramework().RegistrarDriver(EcfDriverClass<Driver>());
}
