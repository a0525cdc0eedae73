#include "platform/ondemand/OnDemandLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace platform::ondemand {

OnDemandLibrary::OnDemandLibrary(const char *fileName)
    : m_fileName(fileName)
{}

void OnDemandLibrary::open()
{
    // Local: the library's names stay out of the process's global scope, as
    // they were when it was linked, so nothing else binds to them by chance.
    m_handle = dlopen(m_fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!m_handle)
        qWarning("Biblioteca %s não encontrada: %s", m_fileName, dlerror());
}

void *OnDemandLibrary::symbol(const char *name)
{
    std::call_once(m_opened, [this] { open(); });
    if (!m_handle)
        return nullptr;
    void *address = dlsym(m_handle, name);
    if (!address)
        qWarning("Função %s não encontrada em %s", name, m_fileName);
    return address;
}

} // namespace platform::ondemand
