#pragma once

// Initialisation files with the platform's profile semantics: values read and
// written by section and key, sections and keys matched without regard to
// case, everything else in the file (comments, other sections, the case of
// keys already there, line order) left as it was. Every change rewrites the
// file through a temporary file and a rename, so a crash never leaves half a
// file behind, and keeps the file's line endings. Each operation reads the
// file afresh, as the platform does, so two objects on one file always see
// each other's writes.

#include "lib/core/Exception.h"

#include <QString>
#include <QStringList>

namespace platform::os {

class IniFileError : public Exception
{
public:
    using Exception::Exception;
};

class IniFile
{
public:
    explicit IniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    // A file the program keeps for its user alone (layouts in the user's
    // configuration folder): written as SafeFile.h writes, so a new file is
    // the owner's only (0600) and one replaced keeps its permissions. Other
    // files are created as the process's umask allows, as before.
    bool isPrivate() const { return m_private; }
    void setPrivate(bool isPrivate) { m_private = isPrivate; }

    // The value of the key, trimmed; a value enclosed in one pair of matching
    // quotes loses them. defaultValue when the section or key is missing.
    QString
    readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // After "0x" or "0X" hexadecimal, otherwise decimal; defaultValue when
    // missing or not a number. A Boolean is an integer that is not 0.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Adds the section and key where missing. A value with blanks at either
    // end, or enclosed in quotes, is stored inside double quotes, so that
    // readString gives back exactly the value written. Throws IniFileError when the
    // file cannot be written, when an existing file cannot be read (writing
    // would lose it), or when the section, key or value holds a line break
    // (or the key an "=") that would change the file's other lines, or when
    // the key could not be read back (empty, blanks around it, or beginning
    // with ";", "#" or "["), nor the section (blanks around it).
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    // The key names of the section, in file order.
    QStringList readSection(const QString &section) const;
    // "key=value" lines of the section, in file order.
    QStringList readSectionValues(const QString &section) const;

private:
    struct Content
    {
        QStringList lines;
        bool crlf = false;
    };
    // A missing or unreadable file reads as empty; forChange throws instead
    // when the file exists but cannot be read.
    Content load(bool forChange = false) const;
    void save(const Content &content) const;

    QString m_fileName;
    bool m_private = false;
};

} // namespace platform::os
