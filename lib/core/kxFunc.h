#pragma once

// Small helpers shared by the whole program: character classes, name casing,
// the password scrambler, the program's folder and version, running another
// program, file sizes, the printers' rounding, bit tests and MD5.

#include "lib/core/uAppCore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Character classes. Characters are those of ISO-8859-1; anything above
// U+00FF is in no class.
bool CharInSet(QChar ch, const TCharSet &set);
// The blank, A-Z, a-z and À Á Â Ã Ç É Ê Í Ó Ô Õ Ú à á â ã ç é ê í ó ô õ ú.
bool IsAlpha(QChar ch);
bool IsNumeric(QChar ch);
bool IsAlphaNumeric(QChar ch);
// Codes below 32.
bool IsControlChar(QChar ch);

// The characters from the 1-based index to the end; empty past the end.
QString CopyFrom(const QString &text, int index);
// Lower case, then upper case for the first letter and every character after
// a blank, "-" or "."; finally " Do ", " De ", " Da " become " do ", " de ",
// " da ". "JOSÉ DA SILVA-SANTOS" gives "José da Silva-Santos".
QString CapitalizeWords(const QString &text);

// The stored form of a password: each ISO-8859-1 byte rotated left by a
// shift from the key table (UnscrambleText rotates back). Byte-compatible
// with passwords already stored. A character outside ISO-8859-1 cannot be
// stored and raises EConvertError.
QByteArray ScrambleText(const QString &text);
QString UnscrambleText(const QByteArray &scrambled);

// Folder of the running program, ending with "/".
QString GetExeFolder();
// The folder of the shared system libraries and the root of the installed
// system, without trailing "/".
QString GetSystemFolder();
QString GetSystemFolderEx();
QString GetWindowsFolder();
QString GetLoggedUserName();
// The path with "/" appended unless it already ends with one.
QString AddTrailingBackslash(const QString &path);

// Runs the program with its arguments (no shell, no length limit), waits for
// it and returns its exit code. A program that cannot be started raises
// platform::os::ProgramStartError.
int ExecuteAndWait(const QString &program, const QStringList &arguments);

// True when a network connection of any kind is up.
bool IsConnectedToInternet();

// Size in bytes; -1 when the file does not exist.
qint64 GetFileSizeByName(const QString &fileName);

// Version information. Only this program's own executable carries any: its
// version is the build's four-part version, its flags the build's. Every
// other file has none (zeros, "0.0.0.0", flags false).
void GetFileVersionRaw(const QString &fileName, quint32 &ms, quint32 &ls);
void GetFileVersionNumbers(
    const QString &fileName, quint16 &major, quint16 &minor, quint16 &release, quint16 &build);
// The format (Format of lib/core/Formatting.h) filled with major, minor,
// release and build.
QString FormatFileVersion(const QString &fileName, const QString &format);
// FormatFileVersion with "%d.%d.%d.%d".
QString GetFileVersionText(const QString &fileName);
// False, all flags false, for a file without version information.
bool GetFileVersionFlags(
    const QString &fileName, bool &specialBuild, bool &privateBuild, bool &debug, bool &preRelease);

// f = 10 to the power digit; Trunc(value / f + 0.05) * f. The added 0.05
// (not 0.5) is what the fiscal printers expect: only a quotient whose
// fraction is 0.95 or more moves up. A quotient beyond 64 bits raises
// EConvertError.
double RoundToDigit(long double value, qint8 digit);

// Bit number `bit` (0..31) of value is 1.
bool IsBitSet(quint32 value, int bit);

class TCryptService
{
public:
    TCryptService() = delete;
    // The MD5 digest of the text's ISO-8859-1 bytes as 32 upper-case hex digits.
    static QString MD5(const QString &text);
};
