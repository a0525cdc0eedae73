#pragma once

// The text rules of the program's edit control (src/controls/CustomEdit.h),
// free of widgets: the edit styles, reading a number from a text, the forms a
// value takes while edited and while shown, the completion of a typed day
// into a date, and which typed keys each style accepts. Numbers and dates
// follow the given format settings (the Brazilian ones by default).

#include "lib/core/Formatting.h"

#include <QChar>
#include <QDate>
#include <QString>

enum TEditType { esGeneral, esInteger, esFloat, esCurrency, esPercentage, esDateTime, esBarCode };

// Character classes the general style accepts; a set of them.
enum TFilterEditOption : unsigned {
    foAlpha = 0x1,
    foNumeric = 0x2,
    foChar = 0x4,
    foCaptalizeFirst = 0x8,
};
using TFilterEditOptions = unsigned;

// Where a form places an edit's caption (stored with the form only).
enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight, poTop, poLeft, poBottom };

// Decimals an edit shows and accepts: 0 to 18.
using TDecWidth = quint8;

// The number a text holds: negative when it has "-" or both "(" and ")";
// digits and the decimal separator are kept in order (at most one separator,
// none in the integer style; the text ends at the first one beyond that);
// anything else is ignored; no digits give 0.
double TextToFloat(const QString &text,
                   TEditType style,
                   const FormatSettings &settings = FormatSettings::brazilian());

// The text SetAsFloat writes: "###############0." and one "#" per decimal.
QString FloatToEditText(double value,
                        int decimals,
                        const FormatSettings &settings = FormatSettings::brazilian());

// The value of a text as GetAsFloat reads it (divided by 100 in the
// percentage style).
double EditTextValue(const QString &text,
                     TEditType style,
                     const FormatSettings &settings = FormatSettings::brazilian());

// The text while the control is focused: integer digits, the shortest float
// text, fixed currency or percentage (× 100) with the decimals; other styles
// keep their text.
QString EditFormOf(TEditType style,
                   const QString &text,
                   int decimals,
                   const FormatSettings &settings = FormatSettings::brazilian());

// The text while not focused: a valid date rewritten with dateFormat (a
// FormatDateTime pattern), integers zero-padded to the decimals, floats with
// "#################0." and the decimals, currency in the currency format
// (or with thousands separators without the symbol), percentage × 100 with
// "%"; general and bar code unchanged. A blank text stays as it is.
QString DisplayFormOf(TEditType style,
                      const QString &text,
                      int decimals,
                      bool displaySymbol,
                      const QString &dateFormat,
                      const FormatSettings &settings = FormatSettings::brazilian());

// A typed day without a date separator gets the separator and the month of
// today ("15" in December: "15/12"); digits typed as a whole date get their
// separators ("15022024": "15/02/2024", "150224": "15/02/24", "1502":
// "15/02"); anything else is kept.
QString CompleteDateText(const QString &text,
                         const QDate &today,
                         const FormatSettings &settings = FormatSettings::brazilian());

// What a typed key does to an edit: the character to type (0: refused) and,
// when a decimal separator is typed where there is one already, the
// selection to make instead (the decimals after the existing separator).
struct TEditKeyState
{
    QString text;
    int cursor = 0;
    int selStart = 0;
    int selLength = 0;
};

struct TEditKeyResult
{
    QChar key;
    bool select = false;
    int selStart = 0;
    int selLength = 0;
};

TEditKeyResult FilterEditKey(TEditType style,
                             QChar key,
                             const TEditKeyState &state,
                             int decimals,
                             TFilterEditOptions options,
                             const QString &acceptChars,
                             const FormatSettings &settings = FormatSettings::brazilian());
