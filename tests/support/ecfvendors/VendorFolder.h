#pragma once

// A program folder for driver tests: a temporary folder that the running
// program pretends to live in (its vendor libraries and initialisation files
// are looked up there), with the fake vendor libraries installed on request.
// The previous program path comes back when the folder goes.

#include <QString>
#include <QTemporaryDir>

namespace ecfvendors {

enum class Fake {
    Bemafi32,
    Bemafi32Incomplete, // lacks Bematech_FI_GrandeTotal
    SignBema,
    BemaMfd2,
    Daruma,
    DarumaIncomplete, // lacks rStatusUltimoCmdInt_ECF_Daruma
    Elgin,
    ElginIncomplete, // lacks Elgin_VendeItem
};

class VendorFolder
{
public:
    VendorFolder();
    ~VendorFolder();
    VendorFolder(const VendorFolder &) = delete;
    VendorFolder &operator=(const VendorFolder &) = delete;

    // The folder, ending with "/".
    QString path() const;

    // Links the library's file name ("libbemafi32.so", ...) to the fake.
    void install(Fake fake);
    // A copy of the fake named after the version ("libbemafi32.so.6.1.1.5"),
    // with the library's file name linked to it.
    void installVersion(Fake fake, const QString &version);
    void uninstall(Fake fake);
    // The three Bematech libraries.
    void installBematech();

    void writeFile(const QString &name, const QByteArray &content);
    QByteArray readFile(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace ecfvendors
