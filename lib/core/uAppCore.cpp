/*
 * Implements the formatted constructor of the core exception family and the TString text helpers
 * declared in uAppCore.h. It also implements the strict integer conversion. Character sets hold
 * only codes 0 to 255, so every helper here treats a character above U+00FF as a non-member.
 */
#include "lib/core/uAppCore.h"

#include "lib/core/Formatting.h"

#include <QRegularExpression>

namespace uAppCore {

// The pattern and its arguments are merged by Format before the base class stores the message.
EAplicacaoLocalError::EAplicacaoLocalError(const QString &format, const QVariantList &args)
    : Exception(Format(format, args))
{}

} // namespace uAppCore

TCharSet TString::CharSet(const QString &members)
{
    TCharSet set;
    for (const QChar c : members) {
        // A character above U+00FF is dropped, because the set has only 256 bits.
        if (c.unicode() < 256)
            set.set(c.unicode());
    }
    return set;
}

TCharSet TString::CharRange(char16_t first, char16_t last)
{
    TCharSet set;
    // The loop stops at 255 even when last is higher. When first is greater than last, the set is
    // empty.
    for (unsigned c = first; c <= last && c < 256; ++c)
        set.set(c);
    return set;
}

QString TString::FilterChars(const QString &text, const TCharSet &set, bool keep)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // With keep true, members stay; with keep false, they go. For example, FilterChars("a1b",
        // CharRange('0','9'), true) gives "1".
        const bool member = c.unicode() < 256 && set.test(c.unicode());
        if (member == keep)
            result.append(c);
    }
    return result;
}

QString TString::PadRight(const QString &text, int width, QChar pad)
{
    if (width <= 0)
        return QString();
    // Longer text is cut on the right: PadRight("abcdef", 3, '0') gives "abc".
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), pad);
}

QString TString::PadLeft(const QString &text, int width, QChar pad)
{
    if (width <= 0)
        return QString();
    // PadLeft keeps the rightmost characters: PadLeft("12345", 3, '0') gives "345".
    if (text.size() >= width)
        return RightStr(text, width);
    return QString(width - text.size(), pad) + text;
}

QString TString::PadRightBlanks(const QString &text, int width)
{
    return PadRight(text, width, QLatin1Char(' '));
}

QString TString::PadLeftBlanks(const QString &text, int width)
{
    return PadLeft(text, width, QLatin1Char(' '));
}

QString TString::RightStr(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    return text.right(count);
}

QString TString::Replicate(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    return text.repeated(count);
}

TStringArray TString::Split(const QString &pattern, const QString &text)
{
    const QRegularExpression re(pattern);
    if (!re.isValid())
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Expressão regular inválida (%1): %2").arg(pattern, re.errorString()));
    // Empty pieces are kept: Split(";", "a;;b") gives "a", "" and "b".
    return text.split(re, Qt::KeepEmptyParts);
}

int StrToIntMsg(const QString &text, const QString &message)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(message);
    return value;
}
