#pragma once

// A shared library opened the first time one of its functions is called.
// Libraries the program needs only for some operations (sending, printing)
// then cost nothing at start-up, where linking them and the many libraries
// they bring would be paid before the first window shows.

#include <mutex>

namespace platform::ondemand {

class OnDemandLibrary
{
public:
    // The library's file name (the versioned name the package installs).
    explicit OnDemandLibrary(const char *fileName);
    ~OnDemandLibrary() = default;
    OnDemandLibrary(const OnDemandLibrary &) = delete;
    OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

    // The address of the named function, opening the library on first use;
    // null when the library or the function is missing (said once on the
    // log output). Safe from any thread.
    void *symbol(const char *name);

    template<class Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    void open();

    const char *m_fileName;
    std::once_flag m_opened;
    void *m_handle = nullptr;
};

} // namespace platform::ondemand

// Put first in a function forwarding to the library that library() opens:
// real is the library's function of the same name, resolved on the first
// call and null when missing.
#define ONDEMAND_ENTRY(library, name)                                                              \
    static const auto real = library().function<decltype(&::name)>(#name)
