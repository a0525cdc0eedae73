/*
 * Small runtime helpers: character classes, 1-based substrings, name capitalization, a reversible
 * byte scrambling for stored passwords, and thin wrappers over platform::os for folders, programs
 * and files. Version numbers and flags come from the build info of the running program, and only
 * when the file asked about is its own executable. It also has a rounding helper, a bit test and
 * an upper-case MD5 digest.
 */
#include "lib/core/kxFunc.h"

#include "lib/core/Formatting.h"
#include "platform/os/BuildInfo.h"
#include "platform/os/Executable.h"
#include "platform/os/Host.h"
#include "platform/os/RunProgram.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr int kShifts[9] = {3, 6, 1, 7, 2, 5, 4, 1, 6};

// Positions count from 1 and wrap every nine bytes, so the tenth byte uses the same shift as the
// first.
int shiftAt(qsizetype position)
{
    return kShifts[position % 9];
}

// canonicalFilePath is empty for a file that does not exist, so absolute paths are compared
// instead when either side lacks one.
bool isOwnExecutable(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QFileInfo own(platform::os::executablePath());
    const QString a = file.canonicalFilePath();
    const QString b = own.canonicalFilePath();
    if (!a.isEmpty() && !b.isEmpty())
        return a == b;
    return file.absoluteFilePath() == own.absoluteFilePath();
}

} // namespace

// Characters at or above 256 never match, whatever the set holds.
bool CharInSet(QChar ch, const TCharSet &set)
{
    return ch.unicode() < 256 && set.test(ch.unicode());
}

bool IsAlpha(QChar ch)
{
    // The space and the listed accented Portuguese letters count as letters here; other accented
    // characters do not.
    static const TCharSet letters = [] {
        TCharSet set = TString::CharRange(u'A', u'Z') | TString::CharRange(u'a', u'z');
        set.set(' ');
        for (QChar c : QStringLiteral("ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõú"))
            set.set(c.unicode());
        return set;
    }();
    return CharInSet(ch, letters);
}

bool IsNumeric(QChar ch)
{
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

bool IsAlphaNumeric(QChar ch)
{
    return IsAlpha(ch) || IsNumeric(ch);
}

bool IsControlChar(QChar ch)
{
    return ch.unicode() < 32;
}

// The index is 1-based: CopyFrom("abcd", 3) gives "cd". Zero or a negative index gives the whole
// text, and an index past the end gives an empty string.
QString CopyFrom(const QString &text, int index)
{
    if (index > text.size())
        return QString();
    return text.mid(qMax(index, 1) - 1);
}

// Every letter after a space, hyphen or period is upper-cased, and all others are lowered: "JOÃO
// DA SILVA" becomes "João Da Silva" and then "João da Silva".
QString CapitalizeWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    // The connectives are lowered only between spaces, so at the start or end of the text they
    // stay capitalized.
    result.replace(QStringLiteral(" Do "), QStringLiteral(" do "));
    result.replace(QStringLiteral(" De "), QStringLiteral(" de "));
    result.replace(QStringLiteral(" Da "), QStringLiteral(" da "));
    return result;
}

QByteArray ScrambleText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // Each character must fit in one byte, so UnscrambleText can restore it through Latin-1.
        if (c.unicode() > 0xFF)
            throw EConvertError(
                QStringLiteral("O caractere \"%1\" não pode ser gravado numa senha").arg(c));
        bytes.append(char(c.unicode()));
    }
    // Each byte is rotated left by the shift for its 1-based position; the byte count equals the
    // character count.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        const int s = shiftAt(i + 1);
        bytes[i] = char(quint8((b << s) | (b >> (8 - s))));
    }
    return bytes;
}

// Rotates each byte right by the same positional shift that ScrambleText rotated it left by, which
// undoes ScrambleText byte for byte.
QString UnscrambleText(const QByteArray &scrambled)
{
    QByteArray bytes = scrambled;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        const int s = shiftAt(i + 1);
        bytes[i] = char(quint8((b >> s) | (b << (8 - s))));
    }
    return QString::fromLatin1(bytes);
}

QString GetExeFolder()
{
    return platform::os::executableFolder();
}

QString GetSystemFolder()
{
    return platform::os::systemLibraryFolder();
}

// Returns the same folder as GetSystemFolder.
QString GetSystemFolderEx()
{
    return platform::os::systemLibraryFolder();
}

QString GetWindowsFolder()
{
    return platform::os::systemRootFolder();
}

QString GetLoggedUserName()
{
    return platform::os::userName();
}

// Appends a forward slash, not a backslash; an empty path becomes "/".
QString AddTrailingBackslash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

int ExecuteAndWait(const QString &program, const QStringList &arguments)
{
    return platform::os::runAndWait(program, arguments);
}

bool IsConnectedToInternet()
{
    return platform::os::hasNetworkConnection();
}

qint64 GetFileSizeByName(const QString &fileName)
{
    return platform::os::fileSize(fileName);
}

// Any file other than the running executable yields 0 in both halves.
void GetFileVersionRaw(const QString &fileName, quint32 &ms, quint32 &ls)
{
    ms = 0;
    ls = 0;
    if (!isOwnExecutable(fileName))
        return;
    const platform::os::BuildInfo &info = platform::os::buildInfo();
    ms = (quint32(info.major) << 16) | info.minor;
    ls = (quint32(info.release) << 16) | info.build;
}

// Splits the two words that GetFileVersionRaw packs; another file reads as 0.0.0.0.
void GetFileVersionNumbers(
    const QString &fileName, quint16 &major, quint16 &minor, quint16 &release, quint16 &build)
{
    quint32 ms = 0;
    quint32 ls = 0;
    GetFileVersionRaw(fileName, ms, ls);
    major = quint16(ms >> 16);
    minor = quint16(ms & 0xFFFF);
    release = quint16(ls >> 16);
    build = quint16(ls & 0xFFFF);
}

QString FormatFileVersion(const QString &fileName, const QString &format)
{
    quint16 major, minor, release, build;
    GetFileVersionNumbers(fileName, major, minor, release, build);
    return Format(format, {int(major), int(minor), int(release), int(build)});
}

QString GetFileVersionText(const QString &fileName)
{
    return FormatFileVersion(fileName, QStringLiteral("%d.%d.%d.%d"));
}

// specialBuild and privateBuild are always false; the result is true only for the running
// executable.
bool GetFileVersionFlags(
    const QString &fileName, bool &specialBuild, bool &privateBuild, bool &debug, bool &preRelease)
{
    specialBuild = privateBuild = debug = preRelease = false;
    if (!isOwnExecutable(fileName))
        return false;
    const platform::os::BuildInfo &info = platform::os::buildInfo();
    debug = info.debug;
    preRelease = info.preRelease;
    return true;
}

// The value is divided by 10 raised to digit, 0.05 is added, the quotient is truncated toward zero
// and multiplied back; digit -2 makes the factor 0.01.
double RoundToDigit(long double value, qint8 digit)
{
    const long double factor = std::pow(10.0L, (long double)digit);
    const long double quotient = value / factor + 0.05L;
    // The range a 64-bit integer holds; NaN fails both tests.
    if (!(quotient > -9.2233720368547758e18L && quotient < 9.2233720368547758e18L))
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return double((long double)(qint64)std::trunc(quotient) * factor);
}

bool IsBitSet(quint32 value, int bit)
{
    // A bit outside 0..31 answers false instead of shifting by an invalid amount.
    return bit >= 0 && bit < 32 && (value >> bit) & 1u;
}

// The text is hashed as Latin-1 bytes, and the digest is given as 32 upper-case hexadecimal
// characters.
QString TCryptService::MD5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}
