/*
 * Keeps the driver registry as one instance behind a function-local unique_ptr, made on first
 * request and destroyable on shut-down. Registration appends class pointers that both lookups scan
 * in order.
 */
#include "lib/ecf/uEcfFramework.h"

#include <QLibrary>

namespace {

std::unique_ptr<TEcfFramework> &Instance()
{
    static std::unique_ptr<TEcfFramework> instance;
    return instance;
}

} // namespace

TEcfFramework::TEcfFramework() = default;

TEcfFramework::~TEcfFramework()
{
    // Packages are unloaded before either list is cleared.
    for (const auto &pacote : m_pacotes)
        pacote->unload();
    m_pacotes.clear();
    m_drivers.clear();
}

qint32 TEcfFramework::RegistrarDriver(const TEcfDriverClass &classe)
{
    m_drivers.append(&classe);
    // The position is the size less one after the append, so the third registration returns 2.
    return static_cast<qint32>(m_drivers.size() - 1);
}

const TEcfDriverClass *TEcfFramework::ProcurarDriver(qint32 marcaId) const
{
    for (const TEcfDriverClass *classe : m_drivers) {
        if (classe->MarcaId() == marcaId)
            return classe;
    }
    return nullptr;
}

const TEcfDriverClass *TEcfFramework::ProcurarDriver(const QString &nomeMarca) const
{
    for (const TEcfDriverClass *classe : m_drivers) {
        if (classe->NomeMarca() == nomeMarca)
            return classe;
    }
    return nullptr;
}

TEcfFramework &GetEcfFramework()
{
    auto &instance = Instance();
    // A null pointer means first use or a prior ShutdownEcfFramework, and either way a new, empty
    // registry is made.
    if (!instance)
        instance = std::make_unique<TEcfFramework>();
    return *instance;
}

void ShutdownEcfFramework()
{
    // Resetting the pointer runs the destructor, which unloads packages and empties both lists.
    Instance().reset();
}
