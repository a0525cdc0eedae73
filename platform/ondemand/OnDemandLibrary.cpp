#include "platform/ondemand/OnDemandLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace platform::ondemand {

OnDemandLibrary::OnDemandLibrary(const char *const *fileNames, int count)
    : m_fileNames(fileNames)
    , m_count(count)
{}

void OnDemandLibrary::open()
{
    // Local: the library's names stay out of the process's global scope, as
    // they were when it was linked, so nothing else binds to them by chance.
    for (int i = 0; i < m_count && !m_handle; ++i)
        m_handle = dlopen(m_fileNames[i], RTLD_LAZY | RTLD_LOCAL);
    if (!m_handle)
        qWarning("Biblioteca %s não encontrada: %s", m_count > 0 ? m_fileNames[0] : "",
                 dlerror());
}

void *OnDemandLibrary::symbol(const char *name)
{
    std::call_once(m_opened, [this] { open(); });
    if (!m_handle)
        return nullptr;
    void *address = dlsym(m_handle, name);
    if (!address)
        qWarning("Função %s não encontrada em %s", name, m_fileNames[0]);
    return address;
}

} // namespace platform::ondemand
