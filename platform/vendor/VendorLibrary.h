#pragma once

// A vendor's shared library opened at run time, and the binding of its entry
// points to a table of function pointers. A library is looked for in the
// given folders first (the program's own folder, where the vendors' libraries
// are installed beside it) and then through the system's own search.

#include "lib/core/Exception.h"

#include <QString>
#include <QStringList>

#include <compare>
#include <functional>
#include <memory>
#include <span>

namespace platform::vendor {

// The library could not be loaded. The message names the file; detail() holds
// the loader's own explanation.
class LibraryLoadError : public Exception
{
public:
    LibraryLoadError(const QString &fileName, QString detail);
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// The four-part version of a library file, taken from its real file name
// ("libbemafi32.so.6.1.1.6" is 6.1.1.6). A file without a version in its name,
// or no file at all, is 0.0.0.0.
struct FileVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;

    auto operator<=>(const FileVersion &) const = default;
};

// The path the library would be loaded from: the first folder that holds it,
// otherwise what the system's search finds; empty when neither has it.
QString locateLibrary(const QString &fileName, const QStringList &folders);
FileVersion libraryVersion(const QString &fileName, const QStringList &folders);
// The version written in a library's file name, symbolic links followed.
FileVersion fileVersionOf(const QString &path);

class VendorLibrary
{
public:
    // Raises LibraryLoadError when the library cannot be loaded.
    static std::unique_ptr<VendorLibrary> load(const QString &fileName, const QStringList &folders);
    ~VendorLibrary();
    VendorLibrary(const VendorLibrary &) = delete;
    VendorLibrary &operator=(const VendorLibrary &) = delete;

    const QString &fileName() const { return m_fileName; }
    // The exported symbol, or nullptr when the library has none of that name.
    void *symbol(const char *name) const;

private:
    VendorLibrary(QString fileName, void *handle);

    QString m_fileName;
    void *m_handle;
};

// One name a vendor library must export, and where its address goes in the
// vendor's table (no slot: the entry point must be present but is not called).
template<class Api>
struct EntryPoint
{
    const char *name;
    void (*assign)(Api &api, void *address);
};

// Looks the names up in order. Every address, found or not, goes to `check`
// with its name before it is stored, so the caller decides what a missing one
// means (the drivers raise and stop at the first).
template<class Api>
void bindEntryPoints(const VendorLibrary &library,
                     Api &api,
                     std::span<const EntryPoint<Api>> entryPoints,
                     const std::function<void(const void *, const QString &)> &check)
{
    for (const EntryPoint<Api> &entry : entryPoints) {
        void *address = library.symbol(entry.name);
        check(address, QString::fromLatin1(entry.name));
        if (entry.assign)
            entry.assign(api, address);
    }
}

} // namespace platform::vendor
