#pragma once

// The core exception family and the text helpers that the fiscal, register
// and printer code share.

#include "lib/core/Exception.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <bitset>

namespace uAppCore {

// Root of the core family; never raised itself. Every member is raised with a
// plain message or with a Format pattern and its arguments.
class EAplicacaoLocalError : public Exception
{
public:
    using Exception::Exception;
    EAplicacaoLocalError(const QString &format, const QVariantList &args);
};

// A value fails a rule.
MDFE_DECLARE_EXCEPTION(EValidationError, EAplicacaoLocalError);
// An argument is outside what the operation accepts.
MDFE_DECLARE_EXCEPTION(EArgumentoInvalido, EAplicacaoLocalError);
// The operation is not supported in this state or for this input.
MDFE_DECLARE_EXCEPTION(EOperacaoInvalida, EAplicacaoLocalError);
// A workflow step is refused.
MDFE_DECLARE_EXCEPTION(EOperationError, EAplicacaoLocalError);
// Access refused.
MDFE_DECLARE_EXCEPTION(ESecurityError, EAplicacaoLocalError);
// A looked-up row does not exist.
MDFE_DECLARE_EXCEPTION(ERecNotFoundError, EAplicacaoLocalError);

} // namespace uAppCore

// Membership of the 256 byte characters; a character above U+00FF is never a member.
using TCharSet = std::bitset<256>;

// Zero-based array of texts, the result of TString::Split.
using TStringArray = QStringList;

// The texts that stand for truth values in the database: BoolChars[false] is
// "F", BoolChars[true] is "T".
inline constexpr std::array<QLatin1StringView, 2> BoolChars{QLatin1StringView("F"),
                                                            QLatin1StringView("T")};

// Text helpers. Positions and counts are in characters; a width or count of 0
// or less gives an empty result.
class TString
{
public:
    TString() = delete;

    // The set of the characters of `members`, and the set of the characters
    // from `first` to `last` (characters above U+00FF are left out).
    static TCharSet CharSet(const QString &members);
    static TCharSet CharRange(char16_t first, char16_t last);

    static QString FilterChars(const QString &text, const TCharSet &set, bool keep);
    static QString PadRight(const QString &text, int width, QChar pad);
    static QString PadLeft(const QString &text, int width, QChar pad);
    static QString PadRightBlanks(const QString &text, int width);
    static QString PadLeftBlanks(const QString &text, int width);
    static QString RightStr(const QString &text, int count);
    static QString Replicate(const QString &text, int count);
    // The pieces of `text` between the matches of the regular expression
    // `pattern`, followed by the rest after the last match. An invalid pattern
    // raises EArgumentoInvalido.
    static TStringArray Split(const QString &pattern, const QString &text);
};

// Strict integer conversion that raises EConvertError with `message` instead
// of the conversion's own text.
int StrToIntMsg(const QString &text, const QString &message);
