/*
 * Turns numbers, money amounts and date-times into text and back, following a FormatSettings set
 * of separators, formats and names: Brazilian by default, or invariant. Each number is first made
 * a Decimal, its significant digits and a power of ten, and all rounding, half away from zero,
 * happens on those digits, so Format, FormatFloat, FloatToStr and CurrToStr round alike.
 * Date-times are split into parts and written by DateTimeFormatter, which follows the format
 * letters and may expand the settings' own formats up to two levels deep. Parsing runs the other
 * way through parseInteger, TryStrToFloat and a Scanner for dates and times. A TDateTime counts
 * days from DayZero, with the time of day as the fraction.
 */
#include "lib/core/Formatting.h"

#include "lib/core/Exception.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A TDateTime fraction is milliseconds since midnight divided by this count.
constexpr qint64 MSecsPerDay = 86400000;
// TDateTime 0.0 is midnight of this date. An invalid QDateTime is written as this date at
// midnight.
const QDate DayZero(1899, 12, 30);

// With currencyFormat 2 and negCurrFormat 9, currencyText writes 1234.5 as "R$ 1.234,50" and
// -1234.5 as "-R$ 1.234,50".
FormatSettings makeBrazilian()
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    s.dateSeparator = QLatin1Char('/');
    s.timeSeparator = QLatin1Char(':');
    s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    s.shortMonthNames = QStringList{QStringLiteral("jan"),
                                    QStringLiteral("fev"),
                                    QStringLiteral("mar"),
                                    QStringLiteral("abr"),
                                    QStringLiteral("mai"),
                                    QStringLiteral("jun"),
                                    QStringLiteral("jul"),
                                    QStringLiteral("ago"),
                                    QStringLiteral("set"),
                                    QStringLiteral("out"),
                                    QStringLiteral("nov"),
                                    QStringLiteral("dez")};
    s.longMonthNames = QStringList{QStringLiteral("janeiro"),
                                   QStringLiteral("fevereiro"),
                                   QStringLiteral("março"),
                                   QStringLiteral("abril"),
                                   QStringLiteral("maio"),
                                   QStringLiteral("junho"),
                                   QStringLiteral("julho"),
                                   QStringLiteral("agosto"),
                                   QStringLiteral("setembro"),
                                   QStringLiteral("outubro"),
                                   QStringLiteral("novembro"),
                                   QStringLiteral("dezembro")};
    s.shortDayNames = QStringList{QStringLiteral("dom"),
                                  QStringLiteral("seg"),
                                  QStringLiteral("ter"),
                                  QStringLiteral("qua"),
                                  QStringLiteral("qui"),
                                  QStringLiteral("sex"),
                                  QStringLiteral("sáb")};
    s.longDayNames = QStringList{QStringLiteral("domingo"),
                                 QStringLiteral("segunda-feira"),
                                 QStringLiteral("terça-feira"),
                                 QStringLiteral("quarta-feira"),
                                 QStringLiteral("quinta-feira"),
                                 QStringLiteral("sexta-feira"),
                                 QStringLiteral("sábado")};
    s.currencyString = QStringLiteral("R$");
    s.currencyFormat = 2;
    s.negCurrFormat = 9;
    s.currencyDecimals = 2;
    return s;
}

// A null thousandSeparator means no grouping for integerDigits and emitDigits. With both currency
// formats 0, currencyText writes "¤1234.50" for a positive amount and "(¤1234.50)" for a negative
// one.
FormatSettings makeInvariant()
{
    FormatSettings s;
    s.decimalSeparator = QLatin1Char('.');
    s.thousandSeparator = QChar();
    s.dateSeparator = QLatin1Char('-');
    s.timeSeparator = QLatin1Char(':');
    s.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.longDateFormat = QStringLiteral("dddd, dd mmmm yyyy");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    s.shortMonthNames = QStringList{QStringLiteral("Jan"),
                                    QStringLiteral("Feb"),
                                    QStringLiteral("Mar"),
                                    QStringLiteral("Apr"),
                                    QStringLiteral("May"),
                                    QStringLiteral("Jun"),
                                    QStringLiteral("Jul"),
                                    QStringLiteral("Aug"),
                                    QStringLiteral("Sep"),
                                    QStringLiteral("Oct"),
                                    QStringLiteral("Nov"),
                                    QStringLiteral("Dec")};
    s.longMonthNames = QStringList{QStringLiteral("January"),
                                   QStringLiteral("February"),
                                   QStringLiteral("March"),
                                   QStringLiteral("April"),
                                   QStringLiteral("May"),
                                   QStringLiteral("June"),
                                   QStringLiteral("July"),
                                   QStringLiteral("August"),
                                   QStringLiteral("September"),
                                   QStringLiteral("October"),
                                   QStringLiteral("November"),
                                   QStringLiteral("December")};
    s.shortDayNames = QStringList{QStringLiteral("Sun"),
                                  QStringLiteral("Mon"),
                                  QStringLiteral("Tue"),
                                  QStringLiteral("Wed"),
                                  QStringLiteral("Thu"),
                                  QStringLiteral("Fri"),
                                  QStringLiteral("Sat")};
    s.longDayNames = QStringList{QStringLiteral("Sunday"),
                                 QStringLiteral("Monday"),
                                 QStringLiteral("Tuesday"),
                                 QStringLiteral("Wednesday"),
                                 QStringLiteral("Thursday"),
                                 QStringLiteral("Friday"),
                                 QStringLiteral("Saturday")};
    s.currencyString = QString(QChar(0x00A4));
    s.currencyFormat = 0;
    s.negCurrFormat = 0;
    s.currencyDecimals = 2;
    return s;
}

// ---------------------------------------------------------------------------
// Decimal digits of a number: value = 0.d1d2d3... x 10^exponent, the form in
// which the platform's float-to-text routines round. Rounding is half away
// from zero on these digits, as users of the original program saw it.

struct Decimal
{
    bool negative = false;
    QByteArray digits; // no leading or trailing zeros; empty for zero
    // Places the decimal point: 123.45 is digits "12345" with exponent 3, and 0.05 is "5" with
    // exponent -1.
    int exponent = 0;
    // Set for NaN and infinities, whose digits stay empty. Callers check it before formatting the
    // digits.
    enum Special { None, Inf, NaN } special = None;

    bool isZero() const { return digits.isEmpty(); }

    // Restores the digits invariant. "00120" with exponent 2 becomes "12" with exponent 0 (0.12
    // both ways), and an all-zero text becomes zero with exponent 0.
    void normalise()
    {
        int lead = 0;
        while (lead < digits.size() && digits.at(lead) == '0')
            ++lead;
        if (lead > 0) {
            digits.remove(0, lead);
            exponent -= lead;
        }
        while (!digits.isEmpty() && digits.back() == '0')
            digits.chop(1);
        if (digits.isEmpty())
            exponent = 0;
    }

    // Keeps at most `count` leading digits, rounding the rest.
    void roundToDigits(int count)
    {
        if (count >= digits.size())
            return;
        // A negative count means the value is below half a unit of the kept place. For example,
        // 0.0004 rounded to 2 decimals asks for -1 digits, so the result is zero.
        if (count < 0) {
            digits.clear();
            exponent = 0;
            return;
        }
        // Only the first dropped digit decides, and the sign is never looked at, so 2.5 and -2.5
        // both move away from zero.
        const bool up = digits.at(count) >= '5';
        digits.truncate(count);
        // The carry runs through the nines. "995" kept to 2 digits becomes "100" with the exponent
        // raised by one, which is 1000.
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits.at(i) == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                digits[i] = char(digits.at(i) + 1);
            } else {
                digits.prepend('1');
                ++exponent;
            }
        }
        // Drops the trailing zeros the carry left, so "100" ends as "1".
        normalise();
    }

    // 123.45 has exponent 3, so 1 decimal keeps 4 digits and gives 123.5. 0.005 at 2 decimals
    // keeps 0 digits, rounds up from its '5', and becomes "1" with exponent -1, that is 0.01.
    void roundToDecimals(int decimals) { roundToDigits(exponent + decimals); }

    // The digit `index` places after the first significant one ("0" beyond).
    char digitAt(int index) const
    {
        // Negative indexes give the zeros between the point and the first digit: 0.05 read at
        // index -1 gives '0'.
        if (index < 0 || index >= digits.size())
            return '0';
        return digits.at(index);
    }
};

Decimal decimalFromDouble(double value)
{
    Decimal d;
    if (std::isnan(value)) {
        d.special = Decimal::NaN;
        return d;
    }
    if (std::isinf(value)) {
        d.special = Decimal::Inf;
        d.negative = value < 0;
        return d;
    }
    // signbit also catches -0.0. The zero branch below then drops that sign, so "-0" is never
    // written.
    d.negative = std::signbit(value);
    if (value == 0) {
        d.negative = false;
        return d;
    }
    // 18 significant digits: the precision the platform's extended type gave.
    char buf[64];
    auto res
        = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    // The text has the form "d.ddddde±XX", one digit before the point and 17 after it.
    const std::string_view text(buf, size_t(res.ptr - buf));
    const auto e = text.find('e');
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits.append(text[i]);
    }
    int exp10 = 0;
    // A leading '+' is skipped because from_chars does not accept it.
    std::from_chars(
        text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
    // The text reads d.ddd × 10^exp10, one place off the 0.ddd form. So 1234.5, written
    // "1.23450000000000000e+03", gets exponent 4.
    d.exponent = exp10 + 1;
    // Binary noise survives here: 0.1 gives digits "100000000000000006" with exponent 0. The
    // 15-digit general format later rounds that noise away.
    d.normalise();
    return d;
}

Decimal decimalFromCurrency(Currency value)
{
    Decimal d;
    d.negative = value.scaled < 0;
    // The magnitude of the most negative value does not fit in qint64.
    const quint64 magnitude
        = d.negative ? quint64(0) - quint64(value.scaled) : quint64(value.scaled);
    d.digits = QByteArray::number(magnitude);
    // scaled counts ten-thousandths. 12345 has 5 digits, so exponent 1 and value 1.2345.
    d.exponent = int(d.digits.size()) - 4;
    d.normalise();
    if (d.isZero())
        d.negative = false;
    return d;
}

QString specialText(const Decimal &d)
{
    // NaN is written without a sign, whatever its sign bit.
    if (d.special == Decimal::NaN)
        return QStringLiteral("NAN");
    return d.negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Integer digits (at least "0") of a rounded decimal, with optional grouping.
QString integerDigits(const Decimal &d, QChar thousands)
{
    QString out;
    // A value below 1 shows a single "0" before the point.
    if (d.exponent <= 0) {
        out = QStringLiteral("0");
    } else {
        out.reserve(d.exponent);
        // digitAt pads past the stored digits: "12" with exponent 4 writes "1200".
        for (int i = 0; i < d.exponent; ++i)
            out.append(QLatin1Char(d.digitAt(i)));
    }
    if (!thousands.isNull()) {
        // Groups from the right: "1234567" becomes "1.234.567". The pos > 0 test keeps a separator
        // off the front, so "123" gets none.
        for (int pos = int(out.size()) - 3; pos > 0; pos -= 3)
            out.insert(pos, thousands);
    }
    return out;
}

QString fractionDigits(const Decimal &d, int decimals)
{
    QString out;
    out.reserve(decimals);
    for (int i = 0; i < decimals; ++i)
        out.append(QLatin1Char(d.digitAt(d.exponent + i)));
    return out;
}

// Fixed notation with `decimals` decimals; the sign is left to the caller.
QString fixedText(Decimal d, int decimals, QChar decimalSep, QChar thousands)
{
    // Rounding comes first, so the integer part may grow: 9.996 at 2 decimals gives "10,00" with
    // Brazilian separators.
    d.roundToDecimals(decimals);
    QString out = integerDigits(d, thousands);
    if (decimals > 0) {
        out.append(decimalSep);
        out.append(fractionDigits(d, decimals));
    }
    return out;
}

// "d.dddE+ddd" with `precision` significant digits and at least `expDigits`
// exponent digits; the exponent always carries its sign when `expSign`.
QString scientificText(
    Decimal d, int precision, int expDigits, bool expSign, bool trimZeros, QChar decimalSep)
{
    d.roundToDigits(precision);
    QString out;
    out.append(QLatin1Char(d.digitAt(0)));
    // Without trimming, every one of the precision digits is written, padded with zeros past the
    // stored ones.
    int shown = precision - 1;
    if (trimZeros)
        shown = qMax(0, int(d.digits.size()) - 1);
    if (shown > 0) {
        out.append(decimalSep);
        for (int i = 1; i <= shown; ++i)
            out.append(QLatin1Char(d.digitAt(i)));
    }
    // 0.d × 10^e equals d.ddd × 10^(e-1). Zero has exponent 0 and is written as E+000 or E0
    // depending on the flags.
    const int exp = d.isZero() ? 0 : d.exponent - 1;
    out.append(QLatin1Char('E'));
    if (exp < 0)
        out.append(QLatin1Char('-'));
    else if (expSign)
        out.append(QLatin1Char('+'));
    // 1234.5 with precision 15, 3 exponent digits and a forced sign gives "1,23450000000000E+003"
    // with Brazilian separators.
    out.append(QString::number(std::abs(exp)).rightJustified(expDigits, QLatin1Char('0')));
    return out;
}

// The platform's general format: shortest text within `precision`
// significant digits, exponent form outside 1E-5 .. 1E<precision>.
QString generalText(Decimal d, int precision, QChar decimalSep)
{
    if (d.special != Decimal::None)
        return specialText(d);
    // Rounding first also removes binary noise, so 0.1 is written "1" after the "0,".
    d.roundToDigits(precision);
    // A value that rounds to zero is written "0", never "-0".
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out.append(QLatin1Char('-'));
    // 1e20 (exponent 21) gives "1E20", and 0.00001 (exponent -4) gives "1E-5". 0.0001 (exponent
    // -3) stays fixed: "0,0001".
    if (d.exponent > precision || d.exponent < -3) {
        out.append(scientificText(d, precision, 0, false, true, decimalSep));
        return out;
    }
    out.append(integerDigits(d, QChar()));
    // The number of stored digits past the point: "12345" with exponent 3 gives 2, so "123,45".
    // Whole numbers get none and no separator.
    const int decimals = int(d.digits.size()) - d.exponent;
    if (decimals > 0) {
        out.append(decimalSep);
        out.append(fractionDigits(d, decimals));
    }
    return out;
}

QString currencyText(const Decimal &d, int decimals, const FormatSettings &s)
{
    Decimal r = d;
    // The sign test uses the rounded value. So -0.001 at 2 decimals takes the positive layout: "R$
    // 0,00" with Brazilian settings.
    r.roundToDecimals(decimals);
    const QString n = fixedText(r, decimals, s.decimalSeparator, s.thousandSeparator);
    const QString &c = s.currencyString;
    const QString sp = QStringLiteral(" ");
    if (!r.negative || r.isZero()) {
        // currencyFormat values other than 1 to 3, including 0, put the symbol right before the
        // number.
        switch (s.currencyFormat) {
        case 1:
            return n + c;
        case 2:
            return c + sp + n;
        case 3:
            return n + sp + c;
        default:
            return c + n;
        }
    }
    const QString m = QStringLiteral("-");
    // Each value 1 to 15 is a fixed placement of minus, symbol and space. Any other value,
    // including 0, gives the parenthesised symbol and number.
    switch (s.negCurrFormat) {
    case 1:
        return m + c + n;
    case 2:
        return c + m + n;
    case 3:
        return c + n + m;
    case 4:
        return QLatin1Char('(') + n + c + QLatin1Char(')');
    case 5:
        return m + n + c;
    case 6:
        return n + m + c;
    case 7:
        return n + c + m;
    case 8:
        return m + n + sp + c;
    case 9:
        return m + c + sp + n;
    case 10:
        return n + sp + c + m;
    case 11:
        return c + sp + n + m;
    case 12:
        return c + sp + m + n;
    case 13:
        return n + m + sp + c;
    case 14:
        return QLatin1Char('(') + c + sp + n + QLatin1Char(')');
    case 15:
        return QLatin1Char('(') + n + sp + c + QLatin1Char(')');
    default:
        return QLatin1Char('(') + c + n + QLatin1Char(')');
    }
}

// ---------------------------------------------------------------------------
// Format

[[noreturn]] void invalidFormat(const QString &format)
{
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

bool isIntegral(const QVariant &v)
{
    // Bool and char types are not listed, so they are rejected wherever an integer is required.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool is64Bit(const QVariant &v)
{
    // The width of the stored type. It decides in formatInteger whether a signed value is reread
    // as 32 bits.
    return v.metaType().sizeOf() > 4;
}

Decimal floatArgument(const QVariant &v, const QString &format)
{
    // Currency is a registered custom type without a fixed type id, so it is matched by meta type
    // before the switch.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return decimalFromCurrency(v.value<Currency>());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return decimalFromDouble(v.toDouble());
    default:
        break;
    }
    // Integers pass through an unsigned magnitude, so even the most negative qint64 keeps all its
    // digits. Any other type throws.
    if (isIntegral(v)) {
        Decimal d;
        if (isUnsignedType(v)) {
            d.digits = QByteArray::number(v.toULongLong());
        } else {
            const qint64 n = v.toLongLong();
            d.negative = n < 0;
            d.digits = QByteArray::number(n < 0 ? quint64(0) - quint64(n) : quint64(n));
        }
        d.exponent = int(d.digits.size());
        d.normalise();
        if (d.isZero())
            d.negative = false;
        return d;
    }
    invalidFormat(format);
}

QString stringArgument(const QVariant &v, const QString &format)
{
    // Only text types are accepted: a number passed to %s throws EConvertError.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QChar:
        return QString(v.toChar());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        invalidFormat(format);
    }
}

// The cursor for one Format call. pos walks the pattern and argIndex names the next argument. An
// index prefix resets argIndex, so later specifiers continue from there.
struct FormatReader
{
    const QString &format;
    const QVariantList &args;
    qsizetype pos = 0;
    int argIndex = 0;

    QVariant nextArg()
    {
        // Running out of arguments throws: "%d %d" with one argument fails on the second.
        if (argIndex < 0 || argIndex >= args.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
        return args.at(argIndex++);
    }

    // Digits or "*" (taken from the arguments); -1 when neither is present.
    int readNumber()
    {
        // A "*" takes the width or precision from the arguments: "%*d" with {5, 42} gives "   42".
        if (pos < format.size() && format.at(pos) == QLatin1Char('*')) {
            ++pos;
            const QVariant v = nextArg();
            if (!isIntegral(v))
                invalidFormat(format);
            return v.toInt();
        }
        int n = -1;
        // Only ASCII digits count; other Unicode digits end the number.
        while (pos < format.size() && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
            const int digit = format.at(pos).unicode() - '0';
            n = (n < 0 ? 0 : n);
            // The check before multiplying keeps the result inside int: at most 100000000 × 10 +
            // 9.
            if (n > 100000000)
                invalidFormat(format);
            n = n * 10 + digit;
            ++pos;
        }
        return n;
    }
};

QString formatInteger(const QVariant &v, QChar type, int precision, const QString &format)
{
    if (!isIntegral(v))
        invalidFormat(format);
    QString digits;
    bool negative = false;
    if (type == QLatin1Char('d')) {
        if (isUnsignedType(v)) {
            digits = QString::number(v.toULongLong());
        } else {
            const qint64 n = v.toLongLong();
            negative = n < 0;
            // The magnitude is taken in unsigned arithmetic, so the most negative qint64 still
            // prints.
            digits = QString::number(n < 0 ? quint64(0) - quint64(n) : quint64(n));
        }
    } else {
        // "u" and "x" read the bits as unsigned, at the argument's own width.
        quint64 n = v.toULongLong();
        // A signed 32-bit -1 is read as 0xFFFFFFFF, so "%x" gives "FFFFFFFF" and "%u" gives
        // "4294967295".
        if (!isUnsignedType(v) && !is64Bit(v))
            n = quint32(v.toLongLong());
        digits = type == QLatin1Char('x') ? QString::number(n, 16).toUpper() : QString::number(n);
    }
    // Only the digits are zero-padded; the minus stays outside. "%.6d" of -42 gives "-000042".
    if (precision > digits.size())
        digits = digits.rightJustified(precision, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString formatFloat(
    const QVariant &v, QChar type, int precision, const QString &format, const FormatSettings &s)
{
    Decimal d = floatArgument(v, format);
    if (d.special != Decimal::None)
        return specialText(d);
    switch (type.unicode()) {
    case 'e': {
        // "%e" defaults to 15 significant digits, clamped to 1..18. "%.3e" of 1234.5 gives
        // "1,23E+003" with Brazilian settings.
        const int p = precision < 0 ? 15 : qBound(1, precision, 18);
        const QString body = scientificText(d, p, 3, true, false, s.decimalSeparator);
        return d.negative ? QLatin1Char('-') + body : body;
    }
    case 'g':
        return generalText(d, precision < 0 ? 15 : qBound(1, precision, 18), s.decimalSeparator);
    case 'm':
        // "%m" defaults to the settings' currency decimals: 1234.5 gives "R$ 1.234,50" with
        // Brazilian settings.
        return currencyText(d, precision < 0 ? s.currencyDecimals : qMin(precision, 18), s);
    default: {
        // This branch serves 'f' and 'n', with 2 decimals by default. Only 'n' groups thousands.
        const int decimals = precision < 0 ? 2 : qMin(precision, 18);
        Decimal r = d;
        r.roundToDecimals(decimals);
        // More than 18 integer digits switches to the general form: "%.2f" of 1e20 gives "1E20".
        if (r.exponent > 18)
            return generalText(d, 15, s.decimalSeparator);
        const QString body = fixedText(r,
                                       decimals,
                                       s.decimalSeparator,
                                       type == QLatin1Char('n') ? s.thousandSeparator : QChar());
        // The minus is kept only if the value is still nonzero after rounding: -0.001 with "%.2f"
        // gives "0,00".
        return r.negative && !r.isZero() ? QLatin1Char('-') + body : body;
    }
    }
}

QString formatPointer(const QVariant &v, const QString &format)
{
    quint64 address = 0;
    if (v.typeId() == QMetaType::VoidStar)
        address = quint64(reinterpret_cast<quintptr>(v.value<void *>()));
    else if (isIntegral(v))
        address = v.toULongLong();
    else
        invalidFormat(format);
    // Upper-case hex padded to two digits per pointer byte, which is 16 digits on a 64-bit build.
    return QString::number(address, 16)
        .toUpper()
        .rightJustified(int(sizeof(void *) * 2), QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// FormatDateTime

struct DateTimeParts
{
    int year, month, day, dayOfWeek; // dayOfWeek: 0 Sunday .. 6 Saturday
    int hour, minute, second, msec;
};

DateTimeParts splitDateTime(const QDateTime &value)
{
    // An invalid QDateTime is written as DayZero at midnight, the same as TDateTime 0.0.
    QDate date = DayZero;
    QTime time(0, 0);
    if (value.isValid()) {
        date = value.date();
        time = value.time();
    }
    // Qt numbers the days 1 for Monday through 7 for Sunday. The % 7 moves Sunday to 0, matching
    // the day-name lists, which start at Sunday.
    return DateTimeParts{date.year(),
                         date.month(),
                         date.day(),
                         date.dayOfWeek() % 7,
                         time.hour(),
                         time.minute(),
                         time.second(),
                         time.msec()};
}

bool startsWithCI(const QString &text, qsizetype pos, QLatin1StringView what)
{
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

class DateTimeFormatter
{
public:
    // Only references are kept, so the parts and settings must outlive the formatter.
    // FormatDateTime holds both on its own stack.
    DateTimeFormatter(const DateTimeParts &parts, const FormatSettings &settings)
        : m_p(parts)
        , m_s(settings)
    {}

    void append(const QString &format, int depth)
    {
        // Settings formats are expanded inside append (through "ddddd", "t", "c" and so on). The
        // depth cap means a settings format that names itself writes nothing at the third level
        // instead of recursing without end.
        if (depth > 2)
            return;
        const QChar quoteA = QLatin1Char('\'');
        const QChar quoteB = QLatin1Char('"');
        QChar lastToken = QLatin1Char(' ');
        // Once set, the 12-hour clock stays on for the rest of this format.
        bool use12Hour = false;
        qsizetype i = 0;
        const qsizetype n = format.size();
        while (i < n) {
            const QChar c = format.at(i);
            QChar token = c.toUpper();
            if (token.unicode() < 128 && token.isLetter()) {
                // An "m" after an hour letter means minutes, so "hh:mm" writes minutes and "dd/mm"
                // the month. Only letters update lastToken, so the ':' between them does not break
                // the link.
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            // Measures the run of this letter in either case and moves i past it. Each branch
            // below must advance i, or the loop never ends.
            const auto count = [&]() {
                qsizetype j = i + 1;
                while (j < n && format.at(j).toUpper() == c.toUpper())
                    ++j;
                const int k = int(j - i);
                i = j;
                return k;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int k = count();
                // "y" and "yy" give the last two digits, zero-padded. Three or more give four
                // digits.
                if (k <= 2)
                    number(m_p.year % 100, 2);
                else
                    number(m_p.year, 4);
                break;
            }
            case 'M': {
                const int k = count();
                // "m" is unpadded, "mm" two digits, "mmm" the short name, and longer runs the long
                // name. value() gives an empty name for a month outside 1..12.
                if (k <= 2)
                    number(m_p.month, k);
                else if (k == 3)
                    m_out += m_s.shortMonthNames.value(m_p.month - 1);
                else
                    m_out += m_s.longMonthNames.value(m_p.month - 1);
                break;
            }
            case 'D': {
                const int k = count();
                // Runs of 5 and of 6 or more expand the settings' short and long date formats.
                switch (k) {
                case 1:
                case 2:
                    number(m_p.day, k);
                    break;
                case 3:
                    m_out += m_s.shortDayNames.value(m_p.dayOfWeek);
                    break;
                case 4:
                    m_out += m_s.longDayNames.value(m_p.dayOfWeek);
                    break;
                case 5:
                    append(m_s.shortDateFormat, depth + 1);
                    break;
                default:
                    append(m_s.longDateFormat, depth + 1);
                    break;
                }
                break;
            }
            case 'H': {
                const int k = count();
                // A 12-hour clock when an am/pm marker follows before the next hour.
                bool quoted = false;
                // The scan stops at the first unquoted 'a' or hour letter. Only "am/pm", "a/p" or
                // "ampm" there switches to 12 hours, so "h:nn am/pm" is 12-hour and "hh:nn aaa" is
                // not.
                for (qsizetype j = i; j < n; ++j) {
                    const QChar p = format.at(j);
                    if (p == quoteA || p == quoteB) {
                        quoted = !quoted;
                    } else if (!quoted && (p == QLatin1Char('a') || p == QLatin1Char('A'))) {
                        if (startsWithCI(format, j, QLatin1StringView("am/pm"))
                            || startsWithCI(format, j, QLatin1StringView("a/p"))
                            || startsWithCI(format, j, QLatin1StringView("ampm")))
                            use12Hour = true;
                        break;
                    } else if (!quoted && (p == QLatin1Char('h') || p == QLatin1Char('H'))) {
                        break;
                    }
                }
                int h = m_p.hour;
                // Midnight becomes 12 and 13..23 become 1..11: 15 is written as 3.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                // Runs longer than two still write two digits.
                number(h, qMin(k, 2));
                break;
            }
            case 'N': {
                const int k = count();
                number(m_p.minute, qMin(k, 2));
                break;
            }
            case 'S': {
                const int k = count();
                number(m_p.second, qMin(k, 2));
                break;
            }
            case 'Z': {
                const int k = count();
                // "z" and "zz" are unpadded, and three or more pad to three digits: 5 ms gives "5"
                // or "005".
                number(m_p.msec, k <= 2 ? 1 : 3);
                break;
            }
            case 'T': {
                const int k = count();
                append(k == 1 ? m_s.shortTimeFormat : m_s.longTimeFormat, depth + 1);
                break;
            }
            case 'C': {
                // Writes the short date, then the long time only when the time is not exactly
                // midnight.
                count();
                append(m_s.shortDateFormat, depth + 1);
                if (m_p.hour || m_p.minute || m_p.second || m_p.msec) {
                    m_out += QLatin1Char(' ');
                    append(m_s.longTimeFormat, depth + 1);
                }
                break;
            }
            case 'A': {
                const bool pm = m_p.hour >= 12;
                if (startsWithCI(format, i, QLatin1StringView("am/pm"))) {
                    // The letters come from the format itself, so "AM/PM" writes "PM" and "am/pm"
                    // writes "pm".
                    m_out += format.mid(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (startsWithCI(format, i, QLatin1StringView("a/p"))) {
                    m_out += format.mid(pm ? i + 2 : i, 1);
                    i += 3;
                } else if (startsWithCI(format, i, QLatin1StringView("ampm"))) {
                    m_out += pm ? m_s.timePMString : m_s.timeAMString;
                    i += 4;
                } else if (startsWithCI(format, i, QLatin1StringView("aaaa"))) {
                    m_out += m_s.longDayNames.value(m_p.dayOfWeek);
                    i += 4;
                } else if (startsWithCI(format, i, QLatin1StringView("aaa"))) {
                    m_out += m_s.shortDayNames.value(m_p.dayOfWeek);
                    i += 3;
                } else {
                    // An "a" that starts no known marker is copied as it stands.
                    m_out += c;
                    ++i;
                }
                break;
            }
            case '\'':
            case '"': {
                // Quoted text is copied without its quotes. An unclosed quote runs to the end of
                // the format.
                const qsizetype close = format.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? n : close;
                m_out += format.mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
                break;
            }
            case '/':
                // The settings' separator replaces the one written: "dd/mm/yyyy" under invariant
                // settings writes dashes.
                m_out += m_s.dateSeparator.isNull() ? c : m_s.dateSeparator;
                ++i;
                break;
            case ':':
                m_out += m_s.timeSeparator.isNull() ? c : m_s.timeSeparator;
                ++i;
                break;
            default:
                m_out += c;
                ++i;
                break;
            }
        }
    }

    QString result() const { return m_out; }

private:
    void number(int value, int digits)
    {
        m_out += QString::number(value).rightJustified(digits, QLatin1Char('0'));
    }

    const DateTimeParts &m_p;
    const FormatSettings &m_s;
    QString m_out;
};

// ---------------------------------------------------------------------------
// FormatFloat

// Splits at ";" outside quotes.
QList<QString> floatSections(const QString &format)
{
    // Quote characters stay in the sections so that the section writer can skip them again. A ';'
    // inside quotes stays text: "0.00;(0.00);'zero'" gives three sections.
    QList<QString> sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    sections.append(current);
    return sections;
}

struct FloatPattern
{
    // Counts '0' and '#' placeholders before the point; intMinDigits counts only those from the
    // first '0' to the point.
    int intPlaceholders = 0;
    int intMinDigits = 0; // placeholders from the first "0" to the point
    // The decimals up to the last '0' after the point always show. Those between decMin and decMax
    // show only when they are not trailing zeros.
    int decMin = 0;
    int decMax = 0;
    bool thousands = false;
    bool scientific = false;
    bool expSign = false; // "E+": sign always; "E-": only when negative
    // The minimum number of exponent digits, from the zeros after "E+" or "E-", at most 4.
    int expDigits = 0;
};

// "#,##0.00#" gives 4 integer placeholders with 1 required digit, decimals 2 to 3, and grouping
// on.
FloatPattern analyse(const QString &section)
{
    FloatPattern p;
    bool afterPoint = false;
    int firstZero = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            // Placeholders after the exponent marker count for neither part.
            if (p.scientific)
                break;
            if (afterPoint) {
                ++p.decMax;
                if (c == QLatin1Char('0'))
                    p.decMin = p.decMax;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = p.intPlaceholders;
                ++p.intPlaceholders;
            }
            break;
        case '.':
            if (!p.scientific)
                afterPoint = true;
            break;
        case ',':
            // A comma anywhere before the point turns grouping on; after the point it does
            // nothing.
            if (!afterPoint && !p.scientific)
                p.thousands = true;
            break;
        case 'E':
        case 'e':
            // An 'E' not followed by a sign is plain text, and the section stays fixed-point.
            if (!p.scientific && i + 1 < section.size()
                && (section.at(i + 1) == QLatin1Char('+')
                    || section.at(i + 1) == QLatin1Char('-'))) {
                p.scientific = true;
                p.expSign = section.at(i + 1) == QLatin1Char('+');
                qsizetype j = i + 2;
                while (j < section.size() && section.at(j) == QLatin1Char('0')) {
                    ++p.expDigits;
                    ++j;
                }
                p.expDigits = qMin(p.expDigits, 4);
                i = j - 1;
            }
            break;
        default:
            break;
        }
    }
    if (firstZero >= 0)
        p.intMinDigits = p.intPlaceholders - firstZero;
    return p;
}

QString applyFloatSection(const QString &section, Decimal d, bool withSign, const FormatSettings &s)
{
    const FloatPattern p = analyse(section);
    int exponent = 0;
    if (p.scientific) {
        // The number is rounded to lead + decMax significant digits, and the point is moved so
        // that lead digits stand before it. The exponent keeps the value: "0.00E+00" with 1234.5
        // gives digits "123", point after "1", exponent 3, and so "1,23E+03".
        const int lead = qMax(1, p.intPlaceholders);
        d.roundToDigits(lead + p.decMax);
        if (!d.isZero()) {
            exponent = d.exponent - lead;
            d.exponent = lead;
        }
    } else {
        d.roundToDecimals(p.decMax);
    }
    // Only the first section writes a minus, and only when the value is nonzero after rounding.
    // The other sections spell their own signs.
    const bool negative = withSign && d.negative && !d.isZero();

    // Integer digits to show, with leading zeros demanded by "0" placeholders.
    QString intDigits;
    // Values below 1 give no digits here. The "0" placeholders then pad them, so 0.5 with
    // "#,##0.00" starts from "0".
    for (int i = 0; i < d.exponent; ++i)
        intDigits.append(QLatin1Char(d.digitAt(i)));
    if (intDigits.size() < p.intMinDigits)
        intDigits = intDigits.rightJustified(p.intMinDigits, QLatin1Char('0'));
    // "0.0#" writes 1.5 as "1,5" and 1.25 as "1,25". Only the '#' places past decMin can be
    // trimmed.
    int decShown = p.decMax;
    while (decShown > p.decMin && d.digitAt(d.exponent + decShown - 1) == '0')
        --decShown;

    QString out;
    if (negative)
        out.append(QLatin1Char('-'));
    const int intCount = int(intDigits.size());
    bool intEmitted = false;
    // Writes intDigits[from..to]. It adds the group separator after each digit that has a multiple
    // of three digits to its right, so "1234" under "#,##0" becomes "1.234".
    const auto emitDigits = [&](int from, int to) {
        for (int k = qMax(0, from); k <= to && k < intCount; ++k) {
            out.append(intDigits.at(k));
            const int fromRight = intCount - k - 1;
            if (p.thousands && fromRight > 0 && fromRight % 3 == 0 && !s.thousandSeparator.isNull())
                out.append(s.thousandSeparator);
        }
        intEmitted = true;
    };
    int slot = 0; // placeholders met so far on this side of the point
    bool afterPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"':
            quote = c;
            break;
        case '0':
        case '#':
            if (!afterPoint) {
                // Integer digit for this placeholder; the first one also takes
                // the leading digits that have no placeholder of their own.
                const int k = intCount - (p.intPlaceholders - slot);
                // Indexes below zero are skipped, so surplus placeholders in front of a short
                // number write nothing.
                emitDigits(slot == 0 ? 0 : k, k);
                ++slot;
            } else {
                // Decimal places past decShown write nothing, even for their placeholder.
                if (slot < decShown)
                    out.append(QLatin1Char(d.digitAt(d.exponent + slot)));
                ++slot;
            }
            break;
        case '.':
            if (!afterPoint) {
                // A point with no integer placeholder before it still writes all integer digits:
                // ".00" gives "12,50" for 12.5.
                if (!intEmitted)
                    emitDigits(0, intCount - 1);
                afterPoint = true;
                slot = 0;
                // The separator appears only when some decimal shows: "0.##" writes 3 as "3".
                if (decShown > 0)
                    out.append(s.decimalSeparator);
            }
            break;
        case ',':
            // Commas are never copied themselves; the grouping comes from emitDigits.
            break;
        case 'E':
        case 'e':
            // "E-" writes the minus only for negative exponents, while "E+" always writes a sign.
            // The zeros that analyse counted are skipped after the digits are written.
            if (p.scientific && i + 1 < section.size()
                && (section.at(i + 1) == QLatin1Char('+')
                    || section.at(i + 1) == QLatin1Char('-'))) {
                out.append(c);
                if (exponent < 0)
                    out.append(QLatin1Char('-'));
                else if (p.expSign)
                    out.append(QLatin1Char('+'));
                out.append(QString::number(std::abs(exponent))
                               .rightJustified(p.expDigits, QLatin1Char('0')));
                i += 1;
                while (i + 1 < section.size() && section.at(i + 1) == QLatin1Char('0'))
                    ++i;
            } else {
                out.append(c);
            }
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Text to number and date

bool isBlank(QChar c)
{
    // Only the space counts; a tab makes parsing fail.
    return c == QLatin1Char(' ');
}

template<typename T>
bool parseInteger(const QString &text, T &value)
{
    using U = std::make_unsigned_t<T>;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    // A sign may come before a hex marker: "-$1" reads as -1.
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    // "$" and "0x" both start hex. "0x" needs two characters, so a lone "0" stays decimal.
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or marker with no digits after it, such as "-" or "$", fails.
    if (i >= n)
        return false;
    U magnitude = 0;
    // A negative value may be one larger in magnitude, so "-2147483648" fits an int. Hex allows
    // the full unsigned range, so "$FFFFFFFF" read into an int gives -1.
    const U limit = hex ? std::numeric_limits<U>::max()
                        : U(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    const unsigned base = hex ? 16 : 10;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // The check runs before the multiply: "2147483648" reaches 214748364 with digit 8, and
        // (2147483647 - 8) / 10 = 214748363 is smaller, so it fails.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // The negation is done in unsigned arithmetic, so the most negative value appears without
    // signed overflow.
    value = negative ? T(U(0) - magnitude) : T(magnitude);
    return true;
}

struct Scanner
{
    const QString &text;
    qsizetype pos = 0;

    void blanks()
    {
        while (pos < text.size() && isBlank(text.at(pos)))
            ++pos;
    }
    bool atEnd() const { return pos >= text.size(); }

    // Skips blanks and reads ASCII digits, but stops taking digits once the value reaches 1000.
    // Any further digits stay in the text and make the next match fail. The length lets scanDate
    // recognise short years.
    bool number(int &value, int &length)
    {
        blanks();
        qsizetype j = pos;
        int n = 0;
        while (j < text.size() && text.at(j).unicode() >= '0' && text.at(j).unicode() <= '9'
               && n < 1000) {
            n = n * 10 + (text.at(j).unicode() - '0');
            ++j;
        }
        if (j == pos)
            return false;
        length = int(j - pos);
        value = n;
        pos = j;
        return true;
    }

    bool character(QChar c)
    {
        blanks();
        // A null separator never matches.
        if (!c.isNull() && pos < text.size() && text.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }

    bool string(const QString &what)
    {
        // An empty text never matches, so an empty AM or PM setting is not mistaken for a hit.
        if (what.isEmpty())
            return false;
        blanks();
        if (QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive)) {
            pos += what.size();
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString &shortDateFormat)
{
    // The first of D, Y or M decides: "dd/mm/yyyy" is DMY and "yyyy-mm-dd" is YMD. A format with
    // none of them falls back to MDY.
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return DateOrder::DMY;
        case 'Y':
            return DateOrder::YMD;
        case 'M':
            return DateOrder::MDY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner &sc, QDate &date, const FormatSettings &s)
{
    const DateOrder order = dateOrder(s.shortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    // At least two numbers joined by the date separator are needed.
    if (!(sc.number(n1, l1) && sc.character(s.dateSeparator) && sc.number(n2, l2)))
        return false;
    int y, m, d, yearLength;
    if (sc.character(s.dateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        switch (order) {
        case DateOrder::MDY:
            y = n3, yearLength = l3, m = n1, d = n2;
            break;
        case DateOrder::DMY:
            y = n3, yearLength = l3, m = n2, d = n1;
            break;
        default:
            y = n1, yearLength = l1, m = n2, d = n3;
            break;
        }
        // A year of one or two digits goes into the century of (current year minus the window).
        // With a positive window, it moves a century later when it would fall before that year.
        if (yearLength <= 2) {
            const int window = s.twoDigitYearCenturyWindow;
            const int centuryBase = QDate::currentDate().year() - window;
            y += centuryBase / 100 * 100;
            if (window > 0 && y < centuryBase)
                y += 100;
        }
    } else {
        // With two numbers the year is the current one. YMD order reads the two numbers as month
        // then day, the same as MDY.
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // One separator after the third number is skipped, and so are the blanks, so a time may
    // follow.
    sc.character(s.dateSeparator);
    sc.blanks();
    // Impossible dates, such as day 31 of month 2, fail here instead of producing an invalid
    // QDate.
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool scanTime(Scanner &sc, QTime &time, const FormatSettings &s)
{
    int baseHour = -1;
    // The marker may stand before or after the time. The settings' strings are tried first, then
    // the literal AM and PM.
    const auto amPm = [&]() {
        if (sc.string(s.timeAMString) || sc.string(QStringLiteral("AM")))
            baseHour = 0;
        else if (sc.string(s.timePMString) || sc.string(QStringLiteral("PM")))
            baseHour = 12;
    };
    amPm();
    if (baseHour >= 0)
        sc.blanks();
    int hour, minute = 0, second = 0, msec = 0, len;
    // Only the hour is required: "10" gives 10:00.
    if (!sc.number(hour, len))
        return false;
    if (sc.character(s.timeSeparator)) {
        if (!sc.number(minute, len))
            return false;
        if (sc.character(s.timeSeparator)) {
            if (!sc.number(second, len))
                return false;
            // The number after the decimal separator is stored as the milliseconds.
            if (sc.character(s.decimalSeparator) && !sc.number(msec, len))
                return false;
        }
    }
    if (baseHour < 0)
        amPm();
    if (baseHour >= 0) {
        // With a marker the hour must be 1..12. 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes
        // 15.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.blanks();
    // Out-of-range values such as "25:00" fail.
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    time = QTime(hour, minute, second, msec);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

const FormatSettings &FormatSettings::brazilian()
{
    // Built once, on first use, with initialisation that is safe across threads. The reference
    // stays valid for the rest of the program.
    static const FormatSettings settings = makeBrazilian();
    return settings;
}

const FormatSettings &FormatSettings::invariant()
{
    static const FormatSettings settings = makeInvariant();
    return settings;
}

Currency Currency::fromDouble(double value)
{
    Decimal d = decimalFromDouble(value);
    // NaN, infinities and values with more than 15 integer digits throw.
    if (d.special != Decimal::None || d.exponent > 15)
        throw EConvertError(
            QStringLiteral("Valor monetário inválido: %1").arg(FloatToStr(value)));
    d.roundToDecimals(4);
    qint64 scaled = 0;
    // The digits become the scaled count in ten-thousandths: 1.23456 rounds to "12346" with
    // exponent 1, and 5 digits give 12346. The overflow checks throw instead of wrapping.
    for (int i = 0; i < d.exponent + 4; ++i) {
        if (__builtin_mul_overflow(scaled, 10, &scaled)
            || __builtin_add_overflow(scaled, d.digitAt(i) - '0', &scaled))
            throw EConvertError(
                QStringLiteral("Valor monetário inválido: %1").arg(FloatToStr(value)));
    }
    return Currency{d.negative ? -scaled : scaled};
}

QString Format(const QString &format, const QVariantList &args)
{
    return Format(format, args, FormatSettings::brazilian());
}

QString Format(const QString &format, const QVariantList &args, const FormatSettings &settings)
{
    QString out;
    // Only a size estimate; out still grows as needed.
    out.reserve(format.size() + 16 * args.size());
    FormatReader r{format, args};
    const qsizetype n = format.size();
    while (r.pos < n) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), r.pos);
        if (percent < 0) {
            out.append(QStringView(format).mid(r.pos));
            break;
        }
        out.append(QStringView(format).mid(r.pos, percent - r.pos));
        r.pos = percent + 1;
        // A lone "%" closing the pattern writes nothing ("%.2f%" of a rate).
        if (r.pos >= n)
            break;
        // "%%" writes one percent sign and uses no argument.
        if (format.at(r.pos) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++r.pos;
            continue;
        }
        bool left = false;
        if (format.at(r.pos) == QLatin1Char('-')) {
            left = true;
            ++r.pos;
        }
        int width = r.readNumber();
        // A number followed by ':' selects the argument index: "%1:s %0:s" with {a, b} gives "b
        // a". Plain specifiers after it continue from the next index.
        if (r.pos < n && format.at(r.pos) == QLatin1Char(':')) {
            if (left || width < 0)
                invalidFormat(format);
            r.argIndex = width;
            ++r.pos;
            if (r.pos < n && format.at(r.pos) == QLatin1Char('-')) {
                left = true;
                ++r.pos;
            }
            width = r.readNumber();
        }
        int precision = -1;
        if (r.pos < n && format.at(r.pos) == QLatin1Char('.')) {
            ++r.pos;
            // A '.' with no digits gives precision 0.
            precision = qMax(0, r.readNumber());
        }
        // A pattern from a file ("%999999999d") must not allocate gigabytes.
        if (r.pos >= n || width > kMaxFormatWidth || precision > kMaxFormatWidth)
            invalidFormat(format);
        // The type letter is case-insensitive: "%D" works like "%d".
        const QChar type = format.at(r.pos).toLower();
        ++r.pos;
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x':
            piece = formatInteger(r.nextArg(), type, precision, format);
            break;
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            piece = formatFloat(r.nextArg(), type, precision, format, settings);
            break;
        case 'p':
            piece = formatPointer(r.nextArg(), format);
            break;
        case 's':
            piece = stringArgument(r.nextArg(), format);
            // Precision cuts only strings; numbers use it as digits or decimals.
            if (precision >= 0 && precision < piece.size())
                piece.truncate(precision);
            break;
        default:
            invalidFormat(format);
        }
        // Width pads with spaces and never cuts: "%-10.10s" of "Total" gives "Total" followed by
        // five spaces.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, QLatin1Char(' '))
                         : piece.rightJustified(width, QLatin1Char(' '));
        out.append(piece);
    }
    return out;
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    return FormatDateTime(format, value, FormatSettings::brazilian());
}

QString
FormatDateTime(const QString &format, const QDateTime &value, const FormatSettings &settings)
{
    const DateTimeParts parts = splitDateTime(value);
    DateTimeFormatter formatter(parts, settings);
    // An empty format is written like "c": the short date, plus the long time when the time is not
    // midnight.
    formatter.append(format.isEmpty() ? QStringLiteral("c") : format, 0);
    return formatter.result();
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, FormatSettings::brazilian());
}

QString FormatFloat(const QString &format, double value, const FormatSettings &settings)
{
    const Decimal d = decimalFromDouble(value);
    if (d.special != Decimal::None)
        return specialText(d);
    const QList<QString> sections = floatSections(format);
    // An empty format gives the 15-digit general text, the same as FloatToStr.
    if (format.isEmpty())
        return generalText(d, 15, settings.decimalSeparator);
    // The zero section applies to a value that rounds to zero in the first one.
    Decimal rounded = d;
    const FloatPattern first = analyse(sections.at(0));
    if (!first.scientific)
        rounded.roundToDecimals(first.decMax);
    // The zero section is chosen when the value rounds to zero at the first section's decimals. A
    // scientific first section does no rounding for this test.
    if (rounded.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return applyFloatSection(sections.at(2), d, false, settings);
    // The negative section gets no sign, so "0.00;(0.00)" writes -1.5 as "(1,50)". An empty
    // negative section falls back to the first section with its minus.
    if (d.negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return applyFloatSection(sections.at(1), d, false, settings);
    return applyFloatSection(sections.at(0), d, true, settings);
}

QString FloatToStr(double value, const FormatSettings &settings)
{
    return generalText(decimalFromDouble(value), 15, settings.decimalSeparator);
}

QString CurrToStr(Currency value, const FormatSettings &settings)
{
    // 19 significant digits hold every digit of any qint64 count of ten-thousandths.
    return generalText(decimalFromCurrency(value), 19, settings.decimalSeparator);
}

QString DateToStr(const QDateTime &value, const FormatSettings &settings)
{
    return FormatDateTime(settings.shortDateFormat, value, settings);
}

QString TimeToStr(const QDateTime &value, const FormatSettings &settings)
{
    return FormatDateTime(settings.longTimeFormat, value, settings);
}

QString DateTimeToStr(const QDateTime &value, const FormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

TDateTime EncodeDateTime(const QDate &date, const QTime &time)
{
    const double days = double(DayZero.daysTo(date));
    const double fraction = double(time.msecsSinceStartOfDay()) / double(MSecsPerDay);
    // Before DayZero the fraction is subtracted, so it always adds to the magnitude: 06:00 on the
    // day before DayZero is -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

bool DecodeDateTime(TDateTime value, QDate &date, QTime &time)
{
    date = DayZero;
    time = QTime(0, 0);
    // NaN, infinities and values beyond 3,000,000 days return false and leave DayZero at midnight.
    if (!std::isfinite(value) || std::fabs(value) > 3000000.0)
        return false;
    // Rounds to the nearest millisecond, so 0.9999999999 ends up as the next whole value instead
    // of 23:59:59.999.
    const qint64 total = std::llround(value * double(MSecsPerDay));
    // Division truncates toward zero and the remainder is taken from the magnitude. So -1.25 gives
    // -108000000 ms, day -1 and 21600000 ms, which is 06:00 on the day before DayZero, the reverse
    // of EncodeDateTime.
    const qint64 days = total / MSecsPerDay;
    const qint64 msecs = (total < 0 ? -total : total) % MSecsPerDay;
    date = DayZero.addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    return true;
}

TDateTime DateTimeToTDateTime(const QDateTime &value)
{
    // An invalid value is stored as 0.0, which is DayZero at midnight.
    if (!value.isValid())
        return 0.0;
    return EncodeDateTime(value.date(), value.time());
}

QDateTime TDateTimeToDateTime(TDateTime value)
{
    QDate date;
    QTime time;
    // A value DecodeDateTime refuses comes back as an invalid QDateTime.
    if (!DecodeDateTime(value, date, time))
        return QDateTime();
    return QDateTime(date, time);
}

bool TryStrToInt(const QString &text, int &value)
{
    return parseInteger<qint32>(text, value);
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    return parseInteger<qint64>(text, value);
}

int StrToInt(const QString &text)
{
    int value = 0;
    // Any text parseInteger refuses, including a number out of int range, throws with that text in
    // the message.
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("Número inteiro inválido: %1").arg(text));
    return value;
}

qint64 StrToInt64(const QString &text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError(QStringLiteral("Número inteiro inválido: %1").arg(text));
    return value;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToFloat(const QString &text, double &value, const FormatSettings &settings)
{
    // Outer whitespace of any kind is trimmed; blanks inside the number fail.
    const QString t = text.trimmed();
    QByteArray plain;
    plain.reserve(t.size());
    bool digits = false, point = false, exponent = false, expDigits = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') {
            plain.append(char(u));
            (exponent ? expDigits : digits) = true;
        } else if ((u == '+' || u == '-')
                   && (i == 0
                       || (exponent
                           && (t.at(i - 1) == QLatin1Char('e')
                               || t.at(i - 1) == QLatin1Char('E'))))) {
            // A '+' is dropped because from_chars rejects it. A sign is allowed only first or
            // right after the 'e'.
            if (u == '-')
                plain.append('-');
        } else if (c == settings.decimalSeparator && !point && !exponent) {
            point = true;
            plain.append('.');
        } else if ((u == 'e' || u == 'E') && digits && !exponent) {
            exponent = true;
            plain.append('e');
        } else {
            return false;
        }
    }
    // A mantissa digit is required, and so is an exponent digit after an 'e': "1e" fails.
    if (!digits || (exponent && !expDigits))
        return false;
    double result = 0;
    const auto res = std::from_chars(plain.constData(), plain.constData() + plain.size(), result);
    // A value out of double range, such as "1e999", fails, as does any text from_chars leaves
    // unread.
    if (res.ec != std::errc() || res.ptr != plain.constData() + plain.size())
        return false;
    value = result;
    return true;
}

double StrToFloat(const QString &text, const FormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("Valor numérico inválido: %1").arg(text));
    return value;
}

double StrToFloatDef(const QString &text, double defaultValue, const FormatSettings &settings)
{
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

bool TryStrToDate(const QString &text, QDate &value, const FormatSettings &settings)
{
    Scanner sc{text};
    QDate date;
    // The whole text must be a date; scanDate has already skipped trailing blanks.
    if (!scanDate(sc, date, settings) || !sc.atEnd())
        return false;
    value = date;
    return true;
}

QDate StrToDate(const QString &text, const FormatSettings &settings)
{
    QDate value;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError(QStringLiteral("Data inválida: %1").arg(text));
    return value;
}

bool TryStrToDateTime(const QString &text, QDateTime &value, const FormatSettings &settings)
{
    {
        Scanner sc{text};
        QDate date;
        QTime time(0, 0);
        // First tried as a date with an optional time after it, such as "25/12/2024 10:30".
        if (scanDate(sc, date, settings)
            && (sc.atEnd() || (scanTime(sc, time, settings) && sc.atEnd()))) {
            value = QDateTime(date, time);
            return true;
        }
    }
    Scanner sc{text};
    QTime time;
    if (scanTime(sc, time, settings) && sc.atEnd()) {
        // A time alone is placed on DayZero: "10:30" gives DayZero at 10:30.
        value = QDateTime(DayZero, time);
        return true;
    }
    return false;
}

QDateTime StrToDateTime(const QString &text, const FormatSettings &settings)
{
    QDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(QStringLiteral("Data e hora inválidas: %1").arg(text));
    return value;
}
