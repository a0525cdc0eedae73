/*
 * Turns the texts of the edit styles into values and back, with no widgets involved. TextToFloat
 * pulls the number out of any text, and EditTextValue scales percentages on top of it. EditFormOf
 * and DisplayFormOf both read that value first, then render it as the focused or the unfocused
 * text, so a text typed in any shape comes back normalized. CompleteDateText fills in typed date
 * digits. FilterEditKey decides for each style which typed character is kept, and when a repeated
 * decimal separator selects the decimals instead. Every separator and format comes from the
 * FormatSettings passed in.
 */
#include "src/controls/CustomEditText.h"

#include "lib/core/kxFunc.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Builds a FormatFloat picture: the integer part, a dot, then one '#' per decimal. With "0" and 2
// decimals it gives "0.##". A negative count is taken as 0, which leaves a bare trailing dot.
QString decimalsPicture(const QString &integerPart, int decimals)
{
    return integerPart + QLatin1Char('.') + QString(std::max(decimals, 0), QLatin1Char('#'));
}

// The "*" precision takes its value from the argument list, so decimals must come before value in
// the list.
QString fixed(double value, int decimals, const FormatSettings &settings)
{
    return Format(QStringLiteral("%.*f"), {decimals, value}, settings);
}

// Only these styles take a decimal separator. Integer is left out, so its keys never get the
// separator handling in FilterEditKey.
bool isNumericStyle(TEditType style)
{
    return style == esFloat || style == esCurrency || style == esPercentage;
}

} // namespace

double TextToFloat(const QString &text, TEditType style, const FormatSettings &settings)
{
    // Sign marks may sit anywhere in the text. Both "-12" and "12-" read as negative, and so does
    // "(12)". A lone "(" does not count.
    const bool negative = (text.contains(QLatin1Char('(')) && text.contains(QLatin1Char(')')))
                          || text.contains(QLatin1Char('-'));
    // This is the number of separators still allowed. Under the integer style the first separator
    // ends the reading, so "12,5" gives 12 when ',' is the separator.
    int separators = style == esInteger ? 0 : 1;
    QString kept;
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            kept += ch;
        } else if (ch == settings.decimalSeparator) {
            // When no separator is left, reading stops here. With ',' as the separator, "1,2,3"
            // keeps "1,2" and reads as 1.2.
            if (separators == 0)
                break;
            --separators;
            kept += ch;
        }
    }
    kept = kept.trimmed();
    if (negative)
        kept.prepend(QLatin1Char('-'));
    // A text with no digits, such as "(abc)", gets here as "-" and becomes 0. Any other text the
    // parse refuses also gives 0.
    if (kept.isEmpty() || kept == QLatin1String("-"))
        kept = QStringLiteral("0");
    double value = 0;
    if (!TryStrToFloat(kept, value, settings))
        return 0;
    return value;
}

QString FloatToEditText(double value, int decimals, const FormatSettings &settings)
{
    // With 2 decimals the picture is "###############0.##".
    return FormatFloat(decimalsPicture(QStringLiteral("###############0"), decimals), value,
                       settings);
}

namespace {

// The bound stays just under the qint64 maximum, about 9.22e18, so the conversion to qint64 that
// follows is defined. NaN and the infinities fail std::isfinite.
bool fitsInteger(double value)
{
    return std::isfinite(value) && std::fabs(value) < 9.2e18;
}

} // namespace

double EditTextValue(const QString &text, TEditType style, const FormatSettings &settings)
{
    const double value = TextToFloat(text, style, settings);
    // A typed "15" in the percentage style reads as 0.15. EditFormOf and DisplayFormOf multiply it
    // back by 100.
    return style == esPercentage ? value / 100 : value;
}

QString EditFormOf(TEditType style, const QString &text, int decimals, const FormatSettings &settings)
{
    // Every style goes through the value first, even the ones that end up returning the text
    // unchanged.
    const double value = EditTextValue(text, style, settings);
    switch (style) {
    case esInteger:
        // A number past 64 bits stays as typed: the conversion would make it
        // another number.
        if (!fitsInteger(value))
            return text;
        // Under the integer style TextToFloat stops at the first separator, so the value has no
        // fraction here and trunc only converts it.
        return QString::number(qint64(std::trunc(value)));
    case esFloat:
        return FloatToStr(value, settings);
    case esCurrency:
        return fixed(value, decimals, settings);
    case esPercentage:
        // This undoes the /100 of EditTextValue. Percentage "15" with 2 decimals becomes 0.15 and
        // then comes back as 15 with two decimals.
        return fixed(value * 100, decimals, settings);
    case esGeneral:
    case esDateTime:
    case esBarCode:
        break;
    }
    return text;
}

QString DisplayFormOf(TEditType style,
                      const QString &text,
                      int decimals,
                      bool displaySymbol,
                      const QString &dateFormat,
                      const FormatSettings &settings)
{
    if (text.trimmed().isEmpty())
        return text;
    const double value = EditTextValue(text, style, settings);
    switch (style) {
    case esDateTime: {
        QDate date;
        // A date is read from the text itself, not from the value. A text that does not parse is
        // shown exactly as typed.
        if (!TryStrToDate(text, date, settings))
            return text;
        return FormatDateTime(dateFormat, QDateTime(date, QTime(0, 0)), settings);
    }
    case esInteger:
        if (!fitsInteger(value))
            return text;
        // The format is built as "%.<decimals>d". With decimals 3, the value 7 shows as "007".
        return Format(QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('d'),
                      {qint64(std::trunc(value))}, settings);
    case esFloat:
        return FormatFloat(decimalsPicture(QStringLiteral("#################0"), decimals), value,
                           settings);
    case esCurrency:
        return Format(displaySymbol ? QStringLiteral("%.*m") : QStringLiteral("%.*n"),
                      {decimals, value}, settings);
    case esPercentage:
        return fixed(value * 100, decimals, settings)
               + (displaySymbol ? QStringLiteral("%") : QString());
    case esGeneral:
    case esBarCode:
        break;
    }
    return text;
}

QString CompleteDateText(const QString &text, const QDate &today, const FormatSettings &settings)
{
    // A text that already has a date separator is taken as complete.
    if (text.isEmpty() || text.contains(settings.dateSeparator))
        return text;
    // Digits only: a whole date typed without separators (DDMMYYYY, DDMMYY),
    // or a day and month (DDMM); a day alone takes the current month.
    const bool digits = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Only all-digit texts of length 4, 6 or 8 are split. "15022024" becomes "15" + sep + "02" +
    // sep + "2024".
    if (digits && (text.size() == 4 || text.size() == 6 || text.size() == 8)) {
        QString date = text.left(2) + settings.dateSeparator + text.mid(2, 2);
        if (text.size() > 4)
            date += settings.dateSeparator + text.mid(4);
        return date;
    }
    // Every other text gets the separator and the month number without padding. "15" in March
    // gives "15/3". "123" also goes this way and gives "123/3".
    return text + settings.dateSeparator + QString::number(today.month());
}

TEditKeyResult FilterEditKey(TEditType style,
                             QChar key,
                             const TEditKeyState &state,
                             int decimals,
                             TFilterEditOptions options,
                             const QString &acceptChars,
                             const FormatSettings &settings)
{
    TEditKeyResult result;
    // Character code 8 is the backspace that the edit passes in as a key.
    const QChar backspace(8);
    const QChar sep = settings.decimalSeparator;

    if (isNumericStyle(style)) {
        // In the numeric styles a typed thousands separator is treated as the decimal separator.
        if (key == settings.thousandSeparator)
            key = sep;
        const int existing = state.text.indexOf(sep);
        // A second separator selects the decimals after the first one. With "12,50", existing is
        // 2, so the selection starts at 3 and is 2 long. The key itself is refused further down,
        // because the text already holds a separator.
        if (key == sep && existing >= 0) {
            result.select = true;
            result.selStart = existing + 1;
            result.selLength = int(state.text.size()) - existing - 1;
        }
    }

    // This branch covers the integer, float, currency, percentage and bar code styles.
    if (style != esGeneral && style != esDateTime) {
        // Backspace always passes, before the character and decimal checks.
        if (key == backspace) {
            result.key = key;
            return result;
        }
        // The text the key would leave.
        QString after = state.text;
        if (state.selLength > 0)
            after.remove(state.selStart, state.selLength);
        const int at = state.selLength > 0 ? state.selStart : state.cursor;
        // The position is clamped so that insert stays inside the text even when the state's
        // cursor is out of range.
        after.insert(std::clamp(at, 0, int(after.size())), key);

        // The integer and bar code styles accept only digits, "-" and the parentheses.
        QString allowed = QStringLiteral("0123456789-()");
        if (style == esFloat)
            allowed += sep;
        else if (style == esCurrency)
            allowed += QString(sep) + settings.currencyString.left(1);
        else if (style == esPercentage)
            allowed += QString(sep) + QLatin1Char('%');
        bool accepted = allowed.contains(key);
        // The decimal limit applies only once the text already has a separator. With decimals 2,
        // "1,25" plus '3' at the end gives "1,253": point is 1 and 5 - 1 - 1 = 3 > 2, so the key
        // is refused.
        if (accepted && state.text.contains(sep)) {
            const int point = after.indexOf(sep);
            accepted = key != sep && (point < 0 || after.size() - point - 1 <= decimals);
        }
        result.key = accepted ? key : QChar(0);
        return result;
    }

    if (style == esDateTime) {
        // Control characters (below 32) pass in the date style, so editing keys still work there.
        const bool accepted = key.unicode() < 32 || (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
                              || key == settings.dateSeparator || key == settings.timeSeparator;
        result.key = accepted ? key : QChar(0);
        return result;
    }

    // General style.
    result.key = key;
    // Characters in acceptChars pass whatever the options are.
    if (acceptChars.contains(key))
        return result;
    // The checks run in order: letters without foAlpha, then digits without foNumeric, then
    // printable non-alphanumerics without foChar. Control characters always pass.
    if (!(options & foAlpha) && IsAlpha(key))
        result.key = QChar(0);
    else if (!(options & foNumeric) && key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        result.key = QChar(0);
    else if (!(options & foChar) && !IsAlphaNumeric(key) && key.unicode() >= 32)
        result.key = QChar(0);
    return result;
}
