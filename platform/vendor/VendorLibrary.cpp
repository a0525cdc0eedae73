/*
 * Locates, versions and opens vendor libraries through the POSIX dynamic loader. Both
 * locateLibrary and load try the given folders first and then the system's search. A VendorLibrary
 * owns one open handle and closes it when destroyed.
 */
#include "platform/vendor/VendorLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace platform::vendor {

namespace {

QString loaderError()
{
    const char *error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}

// Empty entries are skipped, and the first folder that holds the file wins.
QString inFolders(const QString &fileName, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.exists())
            return candidate.absoluteFilePath();
    }
    return {};
}

// Where the system's search finds the library: it is opened to ask the loader
// and closed again.
QString bySystemSearch(const QString &fileName)
{
    // RTLD_LAZY is enough here, because the handle is only used to ask the loader for the path.
    void *handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {};
    QString path;
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = QFile::decodeName(map->l_name);
    dlclose(handle);
    return path;
}

} // namespace

LibraryLoadError::LibraryLoadError(const QString &fileName, QString detail)
    : Exception(QStringLiteral("Impossível carregar DLL: ") + fileName)
    , m_detail(std::move(detail))
{}

QString locateLibrary(const QString &fileName, const QStringList &folders)
{
    const QString found = inFolders(fileName, folders);
    return found.isEmpty() ? bySystemSearch(fileName) : found;
}

FileVersion libraryVersion(const QString &fileName, const QStringList &folders)
{
    const QString path = locateLibrary(fileName, folders);
    return path.isEmpty() ? FileVersion{} : fileVersionOf(path);
}

FileVersion fileVersionOf(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString name = QFileInfo(real).fileName();
    // The version is read after ".so.". For example, "libx.so.7.2" gives 7.2.0.0. Parsing stops at
    // the first part that is not a number or exceeds 65535, and every later part stays 0.
    const qsizetype at = name.indexOf(QLatin1String(".so."));
    if (real.isEmpty() || at < 0)
        return {};
    quint16 parts[4] = {0, 0, 0, 0};
    const QStringList numbers = name.mid(at + 4).split(QLatin1Char('.'));
    for (qsizetype i = 0; i < numbers.size() && i < 4; ++i) {
        bool ok = false;
        const uint value = numbers.at(i).toUInt(&ok);
        if (!ok || value > 0xFFFF)
            break;
        parts[i] = quint16(value);
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

std::unique_ptr<VendorLibrary> VendorLibrary::load(const QString &fileName,
                                                   const QStringList &folders)
{
    const QString found = inFolders(fileName, folders);
    const QString target = found.isEmpty() ? fileName : found;
    dlerror();
    // RTLD_NOW resolves the library's undefined symbols at load, so a missing dependency fails
    // here rather than at the first call.
    void *handle = dlopen(QFile::encodeName(target).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw LibraryLoadError(fileName, loaderError());
    return std::unique_ptr<VendorLibrary>(new VendorLibrary(fileName, handle));
}

VendorLibrary::VendorLibrary(QString fileName, void *handle)
    : m_fileName(std::move(fileName))
    , m_handle(handle)
{}

VendorLibrary::~VendorLibrary()
{
    dlclose(m_handle);
}

void *VendorLibrary::symbol(const char *name) const
{
    return dlsym(m_handle, name);
}

} // namespace platform::vendor
