#pragma once

// Number and date formatting with explicit settings. The process locale is
// never consulted or changed: callers pass FormatSettings::brazilian() for what
// the user sees and FormatSettings::invariant() for XML and SQL.

#include "lib/core/Exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct FormatSettings
{
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QStringList shortMonthNames; // 12 entries, January first
    QStringList longMonthNames;
    QStringList shortDayNames; // 7 entries, Sunday first
    QStringList longDayNames;
    QString currencyString;
    int currencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int negCurrFormat = 0;  // 0 "($1)" ... 15 "(1 $)", as the platform numbers them
    int currencyDecimals = 2;
    int twoDigitYearCenturyWindow = 50;

    // "dd/mm/yyyy", decimal ",", thousands ".", Portuguese names.
    static const FormatSettings &brazilian();
    // Decimal ".", no thousands separator, "yyyy-mm-dd", English names.
    static const FormatSettings &invariant();
};

// A fixed-point amount with four decimals, kept as the scaled 64-bit integer
// (12.5 is 125000). Format's float types and CurrToStr take it without going
// through double.
struct Currency
{
    qint64 scaled = 0;

    static Currency fromScaled(qint64 value) { return Currency{value}; }
    // Rounds half away from zero to four decimals; a value that is not
    // finite or does not fit raises EConvertError "Valor monetário inválido: <value>".
    static Currency fromDouble(double value);
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};
Q_DECLARE_METATYPE(Currency)

// Delphi-compatible Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x and %%; index, width and precision may be "*" (taken
// from the arguments). Arguments are taken in order unless an index is given.
// d u x take integer types; e f g n m take double, Currency or integers;
// s takes QString, QChar or UTF-8 QByteArray. Rounding is half away from zero.
// A lone "%" at the very end writes nothing.
// A missing or ill-typed argument or a bad specifier raises EConvertError
// ("No argument for format '...'", "Format '...' invalid or incompatible
// with argument"); so does a width or precision above kMaxFormatWidth.
inline constexpr int kMaxFormatWidth = 4096;
QString Format(const QString &format, const QVariantList &args);
QString Format(const QString &format, const QVariantList &args, const FormatSettings &settings);

// Delphi-compatible FormatDateTime (d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm / : and quoted literals; "m" after
// "h"/"hh" means minutes).
QString FormatDateTime(const QString &format, const QDateTime &value);
QString
FormatDateTime(const QString &format, const QDateTime &value, const FormatSettings &settings);

// Delphi-compatible FormatFloat ("0.00", "#,##0.00", "0.000;-0.000", ...).
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const FormatSettings &settings);

// Shortest text of a float with 15 significant digits (exponent form for
// very large or small magnitudes), "INF", "-INF" and "NAN" for the specials.
QString FloatToStr(double value, const FormatSettings &settings = FormatSettings::brazilian());
// The amount with up to four decimals, trailing zeros dropped, no currency sign.
QString CurrToStr(Currency value, const FormatSettings &settings = FormatSettings::brazilian());
// Short date format; long time format; both, the time left out at midnight.
QString DateToStr(const QDateTime &value,
                  const FormatSettings &settings = FormatSettings::brazilian());
QString TimeToStr(const QDateTime &value,
                  const FormatSettings &settings = FormatSettings::brazilian());
QString DateTimeToStr(const QDateTime &value,
                      const FormatSettings &settings = FormatSettings::brazilian());

// Day-count date-times: days since 1899-12-30, time of day as the fraction
// (before day zero the fraction still counts forwards: -1.25 is 1899-12-29
// 06:00). An invalid QDateTime gives 0; a value that is not finite or lies
// beyond the years 1..9999 gives an invalid QDateTime.
using TDateTime = double;
TDateTime DateTimeToTDateTime(const QDateTime &value);
QDateTime TDateTimeToDateTime(TDateTime value);
// The same from and to a date and a time of day, with no time zone involved
// (a local QDateTime can fall into a daylight-saving gap). DecodeDateTime
// answers false, with 1899-12-30 00:00, for a value it cannot decode.
TDateTime EncodeDateTime(const QDate &date, const QTime &time);
bool DecodeDateTime(TDateTime value, QDate &date, QTime &time);

// Strict conversions; failures raise EConvertError naming the text, in the
// words the clerk reads: "Número inteiro inválido: <text>", "Valor numérico
// inválido: <text>", "Data inválida: <text>", "Data e hora inválidas: <text>".
// Integers take leading blanks, a sign, decimal digits or hexadecimal after
// "$" or "0x". Dates follow the order of the settings' short date format and
// its date separator; a time after the date is hour, minutes, optional
// seconds and milliseconds, and an optional AM/PM; StrToDateTime also takes a
// time alone (on day zero, 1899-12-30).
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
double StrToFloat(const QString &text,
                  const FormatSettings &settings = FormatSettings::brazilian());
double StrToFloatDef(const QString &text,
                     double defaultValue,
                     const FormatSettings &settings = FormatSettings::brazilian());
QDate StrToDate(const QString &text, const FormatSettings &settings = FormatSettings::brazilian());
QDateTime StrToDateTime(const QString &text,
                        const FormatSettings &settings = FormatSettings::brazilian());
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, qint64 &value);
bool TryStrToFloat(const QString &text,
                   double &value,
                   const FormatSettings &settings = FormatSettings::brazilian());
bool TryStrToDate(const QString &text,
                  QDate &value,
                  const FormatSettings &settings = FormatSettings::brazilian());
bool TryStrToDateTime(const QString &text,
                      QDateTime &value,
                      const FormatSettings &settings = FormatSettings::brazilian());
