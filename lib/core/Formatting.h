#pragma once

// Number and date formatting with explicit settings. The process locale is
// never consulted or changed: callers pass FormatSettings::brazilian() for what
// the user sees and FormatSettings::invariant() for XML and SQL.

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

    // "dd/mm/yyyy", decimal ",", thousands ".", Portuguese names.
    static const FormatSettings &brazilian();
    // Decimal ".", no thousands separator, "yyyy-mm-dd", English names.
    static const FormatSettings &invariant();
};

// Delphi-compatible Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x and %%. Arguments are taken in order unless an index is
// given; a missing or ill-typed argument raises EConvertError.
QString Format(const QString &format, const QVariantList &args);
QString Format(const QString &format, const QVariantList &args, const FormatSettings &settings);

// Delphi-compatible FormatDateTime (d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm / : and quoted literals; "m" after
// "h"/"hh" means minutes).
QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const FormatSettings &settings);

// Delphi-compatible FormatFloat ("0.00", "#,##0.00", "0.000;-0.000", ...).
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const FormatSettings &settings);

// Day-count date-times: days since 1899-12-30, time of day as the fraction.
using TDateTime = double;
TDateTime DateTimeToTDateTime(const QDateTime &value);
QDateTime TDateTimeToDateTime(TDateTime value);

// Strict conversions; failures raise EConvertError with the standard message
// ("'%s' is not a valid integer value", "'%s' is not a valid floating point value", ...).
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
double StrToFloat(const QString &text, const FormatSettings &settings = FormatSettings::brazilian());
double StrToFloatDef(const QString &text, double defaultValue,
                     const FormatSettings &settings = FormatSettings::brazilian());
QDate StrToDate(const QString &text, const FormatSettings &settings = FormatSettings::brazilian());
QDateTime StrToDateTime(const QString &text,
                        const FormatSettings &settings = FormatSettings::brazilian());
