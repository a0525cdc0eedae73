/*
 * Builds a temporary program folder and fills it with fake vendor libraries under the file names
 * the drivers load. fakeFile maps each Fake to the path of the built fake and to that file name.
 * install symlinks the name to the built fake, and installVersion first copies the fake under a
 * versioned name and then links the name to the copy. The constructor sets the program path to
 * "mdfe" inside the folder, and the destructor sets it to an empty string.
 */
#include "tests/support/ecfvendors/VendorFolder.h"

#include "platform/os/Executable.h"

#include <QFile>

#include <stdexcept>

namespace ecfvendors {

namespace {

struct FakeFile
{
    const char *built;
    const char *libraryName;
};

FakeFile fakeFile(Fake fake)
{
    switch (fake) {
    case Fake::Bemafi32:
        return {FAKE_BEMAFI32, "libbemafi32.so"};
    case Fake::Bemafi32Incomplete:
        return {FAKE_BEMAFI32_INCOMPLETE, "libbemafi32.so"};
    case Fake::SignBema:
        return {FAKE_SIGN_BEMA, "libsign_bema.so"};
    case Fake::BemaMfd2:
        return {FAKE_BEMAMFD2, "libbemamfd2.so"};
    case Fake::Daruma:
        return {FAKE_DARUMA, "libDarumaFramework.so"};
    case Fake::DarumaIncomplete:
        return {FAKE_DARUMA_INCOMPLETE, "libDarumaFramework.so"};
    case Fake::Elgin:
        return {FAKE_ELGIN, "libElgin.so"};
    case Fake::ElginIncomplete:
        return {FAKE_ELGIN_INCOMPLETE, "libElgin.so"};
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    throw std::logic_error("unknown fake library");
}

void check(bool ok, const QString &what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

} // namespace

VendorFolder::VendorFolder()
{
    check(m_dir.isValid(), QStringLiteral("no temporary folder"));
    // path() already ends with '/', so this gives "<folder>/mdfe".
    platform::os::setExecutablePath(path() + QStringLiteral("mdfe"));
}

VendorFolder::~VendorFolder()
{
    platform::os::setExecutablePath(QString());
}

QString VendorFolder::path() const
{
    return m_dir.path() + u'/';
}

void VendorFolder::install(Fake fake)
{
    const FakeFile file = fakeFile(fake);
    const QString link = path() + QString::fromLatin1(file.libraryName);
    // QFile::link fails when the link name already exists, so an earlier install or version link
    // is removed first.
    QFile::remove(link);
    check(QFile::link(QString::fromLocal8Bit(file.built), link), link);
}

void VendorFolder::installVersion(Fake fake, const QString &version)
{
    const FakeFile file = fakeFile(fake);
    const QString name = QString::fromLatin1(file.libraryName);
    const QString copy = path() + name + u'.' + version;
    QFile::remove(copy);
    check(QFile::copy(QString::fromLocal8Bit(file.built), copy), copy);
    // Whatever the plain name pointed to before is replaced, because the link below would
    // otherwise fail.
    QFile::remove(path() + name);
    check(QFile::link(copy, path() + name), name);
}

void VendorFolder::uninstall(Fake fake)
{
    QFile::remove(path() + QString::fromLatin1(fakeFile(fake).libraryName));
}

void VendorFolder::installBematech()
{
    install(Fake::Bemafi32);
    install(Fake::SignBema);
    install(Fake::BemaMfd2);
}

void VendorFolder::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(path() + name);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), name);
    file.write(content);
}

QByteArray VendorFolder::readFile(const QString &name) const
{
    QFile file(path() + name);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ecfvendors
