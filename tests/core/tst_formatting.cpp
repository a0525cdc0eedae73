/*
 * Tests for the text conversion helpers: printf-style Format, FormatDateTime, FormatFloat, number
 * and date to text, day-count date-times, and parsing of integers, floats and dates. Most tests
 * build an array of rows and loop over it with SCOPED_TRACE, so a failing row is reported by its
 * name. The shared BR and INV settings objects are passed explicitly, which is how each row shows
 * the decimal separator, grouping, date separator or day names a format depends on. Failures are
 * checked through the EConvertError message text, so rows also fix the exact wording each parser
 * produces.
 */
#include "lib/core/Formatting.h"

#include <gtest/gtest.h>

#include <cmath>

// Lets googletest print a failing QString as quoted UTF-8 text instead of raw object bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Brazilian settings: the expectations below show a comma as decimal separator, a dot for
// grouping, '/' between date parts and Portuguese day and month names.
const FormatSettings &BR = FormatSettings::brazilian();
// Invariant settings: dot decimals, no grouping, '-' as date separator and English names, going by
// the rows that select it.
const FormatSettings &INV = FormatSettings::invariant();

// Builds a local QDateTime from its parts; omitted time parts are zero, so at(2025, 3, 2) is
// midnight, which the 'c' rows rely on.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

// Every kind of Format pattern the program uses, with the argument types
// callers pass.
TEST(Format, PatternTable)
{
    // The settings default to BR, so only rows that need the invariant rules name INV.
    struct Case
    {
        const char *name;
        QString format;
        QVariantList args;
        QString expected;
        const FormatSettings *settings = &BR;
    };
    // Rules fixed here: %.Nd pads with zeros after the sign ("-005") but never cuts longer
    // numbers; %n groups thousands; %f and %n round half away from zero, yet 2.675 gives 2,67
    // because its binary value lies below the half; a lone trailing % writes nothing; "%N:" picks
    // argument N and later unindexed specifiers continue from N+1, so "%1:s %s %0:s" over a, b, c
    // gives "b c a".
    const Case cases[] = {
        {"plain %s and %d",
         "%s-%s-mdfe.xml %d",
         {QString("2025"), QString("41"), 3},
         "2025-41-mdfe.xml 3"},
        {"%.3d pads with zeros",
         "Erro: %.3d-%s\r\nAmbiente: %d",
         {5, QString("Rejeição"), 2},
         "Erro: 005-Rejeição\r\nAmbiente: 2"},
        {"%.3d keeps longer numbers", "%.3d", {12345}, "12345"},
        {"%.3d negative", "%.3d", {-5}, "-005"},
        {"%.2d",
         "Sequencia p/ o Modelo de NF %.2d não implementado",
         {1},
         "Sequencia p/ o Modelo de NF 01 não implementado"},
        {"%.6d", "COO     = %.6d", {4711}, "COO     = 004711"},
        {"%.9d%.3d", "%.9d%.3d", {123, 1}, "000000123001"},
        {"%15.15d with 64-bit",
         "%s-%15.15d-env-lot.xml",
         {QString("20250131T140307123"), qlonglong(123456789012)},
         "20250131T140307123-000123456789012-env-lot.xml"},
        {"%5.5d",
         "%s-%s%5.5d-env-evt-encer.xml",
         {QString("t"), QString("1101"), 1},
         "t-110100001-env-evt-encer.xml"},
        {"%9.9d", "%9.9d|%9.9d", {1, 1234567890}, "000000001|1234567890"},
        {"%2.2d after %s", "%s%2.2d", {QString("Tab"), 7}, "Tab07"},
        {"%.4d-%.2d-%.2d", "%.4d-%.2d-%.2d %.2d:%.2d", {2025, 1, 31, 9, 5}, "2025-01-31 09:05"},
        {"%.7d", "C-%.7d|%s.%.7d", {42, QString("x"), 9}, "C-0000042|x.0000009"},
        {"width pads left", "[%5d]", {42}, "[   42]"},
        {"left-justified width", "[%-5d]", {42}, "[42   ]"},
        {"%d.%d.%d.%d", "%d.%d.%d.%d", {3, 0, 0, 1}, "3.0.0.1"},
        {"%d with unsigned and 64-bit",
         "%d %d",
         {4294967295u, qlonglong(-9000000000)},
         "4294967295 -9000000000"},
        {"%-16.16s pads", "%-16.16s|", {QString("Dinheiro")}, "Dinheiro        |"},
        {"%-16.16s cuts", "%-16.16s|", {QString("Cartão de crédito à vista")}, "Cartão de crédit|"},
        {"%-10.10s = %.2n",
         "%-10.10s = %.2n",
         {QString("Total"), 1234567.891},
         "Total      = 1.234.567,89"},
        {"%.2n small and negative",
         "%.2n|%.2n|%.0n",
         {0.5, -1234.5, 999.5},
         "0,50|-1.234,50|1.000"},
        {"%.2n with currency",
         "%.2n",
         {QVariant::fromValue(Currency::fromScaled(123456785))},
         "12.345,68"},
        {"%.2n invariant has no grouping", "%.2n", {1234567.891}, "1234567.89", &INV},
        {"%n default precision", "%n", {1000.0}, "1.000,00"},
        {"%.2f", "Posição inferior (Botton): %.2f", {12.5}, "Posição inferior (Botton): 12,50"},
        {"%.2f rounds half away from zero",
         "%.2f|%.2f|%.0f|%.0f",
         {0.125, -0.125, 2.5, -0.4},
         "0,13|-0,13|3|0"},
        {"%.2f binary value below the half", "%.2f", {2.675}, "2,67"},
        {"%.2f takes integers", "%.2f", {3}, "3,00"},
        {"%.2f invariant", "%.2f", {1234.567}, "1234.57", &INV},
        {"%.2f %% percent",
         "%s %.2f %%",
         {QString("Percentual Multa:"), 2.5},
         "Percentual Multa: 2,50 %"},
        {"%f default two decimals", "%f", {1.0 / 3.0}, "0,33"},
        {"%.2m Brazilian currency", "%.2m|%m", {1234.5, -2.0}, "R$ 1.234,50|-R$ 2,00"},
        {"%e", "%e|%.3e", {1234.5, -0.000123}, "1,23450000000000E+003|-1,23E-004"},
        {"%g", "%g|%g|%g|%g", {0.5, 1e20, 1.0 / 3.0, 0.00001}, "0,5|1E20|0,333333333333333|1E-5"},
        {"%x", "%x|%.4x|%x", {255, 10, -1}, "FF|000A|FFFFFFFF"},
        {"%x 64-bit", "%x", {qlonglong(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%u reads the bits unsigned", "%u", {-1}, "4294967295"},
        {"%% alone", "100%%", {}, "100%"},
        {"a lone % at the end writes nothing",
         "Aliquota de crédito SIMPLES NACIONAL: %.2f%",
         {2.5},
         "Aliquota de crédito SIMPLES NACIONAL: 2,50"},
        {"a lone % after plain text", "50%", {}, "50"},
        {"%0:s repeated index",
         "update t set %0:s = %d where %0:s = %2:d",
         {QString("nnumero"), 5, 4},
         "update t set nnumero = 5 where nnumero = 4"},
        {"index continues with the next argument",
         "%1:s %s %0:s",
         {QString("a"), QString("b"), QString("c")},
         "b c a"},
        {"log layout indexes",
         "31/01/2025 14:03:07,123 [%1:5s] [%6:5d] %0:s\r\n%5:s",
         {QString("mensagem"),
          QString("INFO"),
          QString(),
          QString("pc"),
          QString("mdfe"),
          QString(),
          4321},
         "31/01/2025 14:03:07,123 [ INFO] [ 4321] mensagem\r\n"},
        {"index with left-justified width", "%0:-20s|", {QString("m")}, "m                   |"},
        {"index with precision",
         "%1:.3s|%1:-6s|%0:s",
         {QString("msg"), QString("INFO")},
         "INF|INFO  |msg"},
        {"star width and precision", "[%*.*d]", {6, 3, 7}, "[   007]"},
        {"%s of a character and bytes", "%s%s", {QChar(u'ç'), QByteArray("ão")}, "ção"},
        {"%s url",
         "%s?chMDFe=%s&tpAmb=%s",
         {QString("https://x/qr"), QString("4125"), QString("2")},
         "https://x/qr?chMDFe=4125&tpAmb=2"},
        {"upper-case type letters", "%D %S", {1, QString("a")}, "1 a"},
    };
    // SCOPED_TRACE attaches the row name to any failure raised inside this iteration.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.format, c.args, *c.settings), c.expected);
    }
}

TEST(Format, PointerHasTheFullAddressWidth)
{
    // %p pads the address to two hex digits per pointer byte, so 0xAB becomes 16 characters on a
    // 64-bit build and 8 on a 32-bit one; the "000000AB" suffix holds for both.
    const QString text = Format("%p", {QVariant::fromValue(reinterpret_cast<void *>(0xAB))});
    EXPECT_EQ(text.size(), int(sizeof(void *) * 2));
    EXPECT_TRUE(text.endsWith("000000AB")) << text.toStdString();
}

// Two message forms are expected: "No argument" when the index runs past the list, and "invalid or
// incompatible" for type mismatches, unknown or unfinished specifiers, and widths or precisions
// past the bound. Types are strict: text is not read as a number, a bool is not an integer and a
// float is not accepted for %d.
TEST(Format, MismatchesRaiseConvertError)
{
    struct Case
    {
        const char *name;
        QString format;
        QVariantList args;
        QString message;
    };
    const Case cases[] = {
        {"missing argument", "%d %d", {1}, "No argument for format '%d %d'"},
        {"index past the arguments", "%3:s", {QString("a")}, "No argument for format '%3:s'"},
        {"text for %d", "%d", {QString("1")}, "Format '%d' invalid or incompatible with argument"},
        {"float for %d", "%.3d", {1.5}, "Format '%.3d' invalid or incompatible with argument"},
        {"number for %s", "%s", {5}, "Format '%s' invalid or incompatible with argument"},
        {"bool for %d", "%d", {true}, "Format '%d' invalid or incompatible with argument"},
        {"text for %f",
         "%.2f",
         {QString("1,5")},
         "Format '%.2f' invalid or incompatible with argument"},
        {"null for %s", "%s", {QVariant()}, "Format '%s' invalid or incompatible with argument"},
        {"unknown type", "%z", {1}, "Format '%z' invalid or incompatible with argument"},
        {"unfinished specifier", "%5", {1}, "Format '%5' invalid or incompatible with argument"},
        // Widths and precisions beyond the bound would ask for gigabytes.
        {"huge width",
         "%999999999d",
         {1},
         "Format '%999999999d' invalid or incompatible with argument"},
        {"huge precision",
         "%.5000d",
         {1},
         "Format '%.5000d' invalid or incompatible with argument"},
        {"huge width from an argument",
         "%*s",
         {1000000000, QString("a")},
         "Format '%*s' invalid or incompatible with argument"},
        {"width one past the bound",
         "%4097s",
         {QString("a")},
         "Format '%4097s' invalid or incompatible with argument"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Called without settings; the messages expected here carry no separators, so the
            // default settings do not change them.
            Format(c.format, c.args);
            // Reached only when Format returns; an exception other than EConvertError escapes the
            // loop and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Format, WidthAndPrecisionUpToTheBound)
{
    // 4096 is accepted for both width and precision while "%4097s" above is rejected, so the bound
    // is inclusive.
    EXPECT_EQ(Format("%4096s", {QString("a")}).size(), 4096);
    EXPECT_EQ(Format("%.4096d", {7}).size(), 4096);
    // The star takes the width from the argument list; padding "a" to kMaxFormatWidth and adding
    // "|" gives exactly one more character.
    EXPECT_EQ(Format("%-*s|", {kMaxFormatWidth, QString("a")}).size(), kMaxFormatWidth + 1);
}

// Every kind of FormatDateTime pattern the program uses.
TEST(FormatDateTime, PatternTable)
{
    // A Friday afternoon, used for the 12-hour clock and the day and month names.
    const QDateTime afternoon = at(2025, 1, 31, 14, 3, 7, 123);
    // Every part below ten, so padding and single-letter specifiers show a difference.
    const QDateTime morning = at(2024, 2, 9, 8, 5, 9, 7);
    // Zero time of day, which makes 'c' and the empty format leave the time out.
    const QDateTime midnight = at(2025, 3, 2);
    struct Case
    {
        const char *name;
        QString format;
        QDateTime value;
        QString expected;
        const FormatSettings *settings = &BR;
    };
    // Rules fixed here: "mm" is minutes right after an hour and the month elsewhere, including
    // after seconds; letters match in either case; quoted text stays literal; an am/pm marker
    // switches earlier hours to the 12-hour clock, midnight showing as 12, but one written before
    // the hour leaves it at 14; '/' comes from the settings' date separator; an invalid QDateTime
    // formats as day zero, 30/12/1899.
    const Case cases[] = {
        {"short date", "dd/mm/yyyy", morning, "09/02/2024"},
        {"date and time", "dd/mm/yyyy hh:nn:ss", afternoon, "31/01/2025 14:03:07"},
        {"log stamp with milliseconds",
         "dd/mm/yyyy hh:nn:ss,zzz",
         morning,
         "09/02/2024 08:05:09,007"},
        {"two-digit year", "dd/mm/yy hh:nn:ss", morning, "09/02/24 08:05:09"},
        {"minutes only", "dd/mm/yyyy hh:nn", afternoon, "31/01/2025 14:03"},
        {"no separators",
         "ddmmyyyy|hhmmss|yyyymmdd|yyyymmddhhnnss",
         morning,
         "09022024|080509|20240209|20240209080509"},
        {"file-name stamp", "yyyymmdd'T'hhnnsszzz", afternoon, "20250131T140307123"},
        {"XML date-time", "yyyy-mm-dd'T'hh:nn:ss", morning, "2024-02-09T08:05:09"},
        {"mm after hh is minutes",
         "hh:mm|yyyy-mm-dd hh:mm:ss",
         morning,
         "08:05|2024-02-09 08:05:09"},
        {"mm after ss is the month", "hh:mm:ss mm", morning, "08:05:09 02"},
        {"single letters do not pad",
         "d/m/yyyy h:n:s z|yyyy-m-d",
         morning,
         "9/2/2024 8:5:9 7|2024-2-9"},
        {"letters in either case", "d/M/yyyy|HH:NN|YYMM", morning, "9/2/2024|08:05|2402"},
        {"access-key year and month", "yymm", morning, "2402"},
        {"quoted literals", "'dia' dd \"de\" mmmm", morning, "dia 09 de fevereiro"},
        {"quoted letters stay literal", "'hh:mm' hh", morning, "hh:mm 08"},
        {"names", "ddd dddd mmm mmmm", afternoon, "sex sexta-feira jan janeiro"},
        {"am/pm afternoon",
         "h:nn am/pm|hh:nn AM/PM|h a/p|h ampm",
         afternoon,
         "2:03 pm|02:03 PM|2 p|2 PM"},
        {"am/pm morning", "h:nn am/pm|h A/P", morning, "8:05 am|8 A"},
        {"12-hour clock at midnight", "h:nn am/pm", midnight, "12:00 am"},
        {"am/pm only after the hour", "am/pm hh", afternoon, "pm 14"},
        {"c with time", "c", afternoon, "31/01/2025 14:03:07"},
        {"c at midnight leaves the time out", "c", midnight, "02/03/2025"},
        {"empty format is c", "", midnight, "02/03/2025"},
        {"t and tt", "t|tt", afternoon, "14:03|14:03:07"},
        {"ddddd and dddddd",
         "ddddd|dddddd",
         morning,
         "09/02/2024|sexta-feira, 9 de fevereiro de 2024"},
        {"separators from settings", "dd/mm/yyyy hh:nn", morning, "09-02-2024 08:05", &INV},
        {"invariant names", "ddd mmm", morning, "Fri Feb", &INV},
        {"zero date-time", "dd/mm/yyyy hh:nn", QDateTime(), "30/12/1899 00:00"},
    };
    // Each row runs with its own settings, so the INV rows check the separators and English names.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatDateTime(c.format, c.value, *c.settings), c.expected);
    }
}

TEST(FormatFloat, PatternTable)
{
    struct Case
    {
        const char *name;
        QString format;
        double value;
        QString expected;
        const FormatSettings *settings = &BR;
    };
    // Rules fixed here: up to three sections for positive, negative and zero, where the zero
    // section applies once the value rounds to zero under the format (0.001 with "0.00"); a
    // negative value rounding to zero loses its sign; a ',' anywhere turns grouping on; without an
    // integer placeholder 0.5 gives ",50"; an empty format falls back to the general form.
    const Case cases[] = {
        {"fixed decimals", "0.00", 3.14159, "3,14"},
        {"rounds half away from zero", "0.00", 0.125, "0,13"},
        {"thousands", "#,##0.00", 1234567.5, "1.234.567,50"},
        {"thousands below a thousand", "#,##0.00", 12.5, "12,50"},
        {"thousands negative", "#,##0.00", -1234.5, "-1.234,50"},
        {"leading zeros", "00000", 42, "00042"},
        {"more digits than placeholders", "00", 12345, "12345"},
        {"integer", "0", 2.5, "3"},
        {"optional decimals", "0.##", 2.5, "2,5"},
        {"optional decimals dropped", "0.##", 2.0, "2"},
        {"no integer placeholder", "#.00", 0.5, ",50"},
        {"three sections", "0.00;(0.00);'zero'", -2.5, "(2,50)"},
        {"three sections zero", "0.00;(0.00);'zero'", 0.001, "zero"},
        {"negative section", "0.000;-0.000", -1.0, "-1,000"},
        {"negative rounding to zero has no sign", "0.00", -0.001, "0,00"},
        {"literal text", "'R$ '#,##0.00", 1500, "R$ 1.500,00"},
        {"literal between digits", "00-00", 1234, "12-34"},
        {"scientific", "0.00E+00", 1234.5, "1,23E+03"},
        {"scientific negative exponent", "0.0E-0", 0.00025, "2,5E-4"},
        {"invariant", "#,##0.00", 1234.5, "1234.50", &INV},
        {"grouping flag alone", ",0.00", 1234.5, "1.234,50"},
        {"edit pattern without decimals", "#################0.", 1234.5, "1235"},
        {"edit pattern with optional decimals", "#################0.##", 1234.5, "1234,5"},
        {"empty format", "", 0.5, "0,5"},
        {"infinity", "0.00", INFINITY, "INF"},
        {"display format of amounts", "#,###,##0.00", 1234567.891, "1.234.567,89"},
        {"grouping placeholders anywhere", "##,###,##0.000", 1234.5, "1.234,500"},
        {"rounding carries into a new group", "###,##0.00", 999.999, "1.000,00"},
        {"percent display", "##0.00", 0.5, "0,50"},
        {"one integer placeholder", "#0.0000", 0.12345, "0,1235"},
        {"18-digit padding", "000000000000000000", 123, "000000000000000123"},
    };
    // Each row passes its own settings, so "invariant" gets no grouping.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatFloat(c.format, c.value, *c.settings), c.expected);
    }
}

TEST(Formatting, FloatAndCurrencyText)
{
    struct Case
    {
        const char *name;
        QString actual;
        QString expected;
    };
    // FloatToStr keeps 15 significant digits, so 0.1 + 0.2 gives 0,3; 0.0001 stays fixed but 1e-5
    // and 1e15 switch to exponent form. Currency holds value times 10000, so fromScaled(125000) is
    // 12,5, and fromDouble rounds 0.00005 up to one unit, 0,0001.
    const Case cases[] = {
        {"integral float", FloatToStr(10.0), "10"},
        {"fraction", FloatToStr(-0.1), "-0,1"},
        {"15 significant digits", FloatToStr(0.1 + 0.2), "0,3"},
        {"small", FloatToStr(0.0001), "0,0001"},
        {"exponent form", FloatToStr(1e-5), "1E-5"},
        {"large", FloatToStr(123456789012345.0), "123456789012345"},
        {"too large for fixed", FloatToStr(1e15), "1E15"},
        {"invariant", FloatToStr(2.5, INV), "2.5"},
        {"NaN", FloatToStr(NAN), "NAN"},
        {"currency", CurrToStr(Currency::fromScaled(125000)), "12,5"},
        {"currency four decimals", CurrToStr(Currency::fromScaled(-1)), "-0,0001"},
        {"currency integral",
         CurrToStr(Currency::fromScaled(9223372036854770000)),
         "922337203685477"},
        {"currency from double rounds", CurrToStr(Currency::fromDouble(0.00005)), "0,0001"},
        {"date", DateToStr(at(2025, 1, 31, 10)), "31/01/2025"},
        {"time", TimeToStr(at(2025, 1, 31, 10, 2, 3)), "10:02:03"},
        {"date-time", DateTimeToStr(at(2025, 1, 31, 0, 0, 1)), "31/01/2025 00:00:01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // Scaled by 10000, 1e16 would be 1e20, beyond the largest qint64, about 9.22e18.
    EXPECT_THROW(Currency::fromDouble(1e16), EConvertError);
}

// Day counts start at 30/12/1899 and the fraction is the time of day: 2.75 is two days on, at
// 18:00. Every row is checked both ways through the QDateTime pair and through the QDate and QTime
// pair.
TEST(Formatting, DayCountDateTimes)
{
    struct Case
    {
        const char *name;
        double days;
        QDateTime value;
    };
    // For -1.25 the whole part moves one day back to 29/12/1899 and the fraction 0.25 then adds
    // six hours forward, not backward.
    const Case cases[] = {
        {"day zero", 0.0, at(1899, 12, 30)},
        {"next day", 1.0, at(1899, 12, 31)},
        {"fraction is the time", 2.75, at(1900, 1, 1, 18)},
        {"a recent day", 45658.5, at(2025, 1, 1, 12)},
        {"negative: whole days back, time forward", -1.25, at(1899, 12, 29, 6)},
        {"milliseconds", 45658 + 123.0 / 86400000, at(2025, 1, 1, 0, 0, 0, 123)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDateTimeToDateTime(c.days), c.value);
        // Back to days only within 1e-9, because millisecond fractions of a day are not exact in
        // binary.
        EXPECT_NEAR(DateTimeToTDateTime(c.value), c.days, 1e-9);
        // The date and time pair form agrees with the QDateTime form.
        QDate date;
        QTime time;
        EXPECT_TRUE(DecodeDateTime(c.days, date, time));
        EXPECT_EQ(date, c.value.date());
        EXPECT_EQ(time, c.value.time());
        EXPECT_NEAR(EncodeDateTime(c.value.date(), c.value.time()), c.days, 1e-9);
    }
    // 0.99999999999 of a day is 86399999.999 ms, which rounds up to the next midnight instead of
    // 23:59:59.999.
    EXPECT_EQ(TDateTimeToDateTime(45658.99999999999), at(2025, 1, 2));
    // An invalid QDateTime maps to day zero.
    EXPECT_EQ(DateTimeToTDateTime(QDateTime()), 0.0);
    // NaN, infinity and very large counts give an invalid QDateTime, and DecodeDateTime returns
    // false and resets both outputs to day zero at midnight, overwriting the 2020 values set
    // below.
    for (const double bad : {double(NAN), double(INFINITY), 4e6, -4e6}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TDateTimeToDateTime(bad).isValid());
        QDate date(2020, 1, 1);
        QTime time(1, 2);
        EXPECT_FALSE(DecodeDateTime(bad, date, time));
        EXPECT_EQ(date, QDate(1899, 12, 30));
        EXPECT_EQ(time, QTime(0, 0));
    }
    const QDateTime now = at(2031, 7, 15, 23, 59, 59, 999);
    // A last-millisecond value round-trips exactly through the day count.
    EXPECT_EQ(TDateTimeToDateTime(DateTimeToTDateTime(now)), now);
}

TEST(Formatting, StrToInt)
{
    struct Case
    {
        QString text;
        bool ok;
        qint64 value = 0;
    };
    // Rules fixed here: 32-bit signed range; leading spaces pass but trailing ones fail; "$" or
    // "0x" marks hex; "$FFFFFFFF" reads as the bit pattern -1 while "$100000000" is rejected;
    // non-ASCII digits, decimals and bare signs or prefixes fail.
    const Case cases[] = {
        {"12", true, 12},
        {"  12", true, 12},
        {"+7", true, 7},
        {"-2147483648", true, -2147483648LL},
        {"2147483647", true, 2147483647},
        {"2147483648", false},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false},
        {"12a", false},
        {"12 ", false},
        {"1.0", false},
        {"", false},
        {"-", false},
        {"$", false},
        {"١٢", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.ok) {
            EXPECT_EQ(StrToInt(c.text), c.value);
            // StrToIntDef returns the parsed value on success and the given default, -99 here, on
            // every failure.
            EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
        } else {
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.message(), QString("Número inteiro inválido: %1").arg(c.text));
            }
            EXPECT_EQ(StrToIntDef(c.text, -99), -99);
        }
    }
    // StrToInt64 covers the full qint64 range and rejects one past the maximum.
    EXPECT_EQ(StrToInt64("9223372036854775807"), Q_INT64_C(9223372036854775807));
    EXPECT_EQ(StrToInt64("-9000000000"), Q_INT64_C(-9000000000));
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(Formatting, StrToFloat)
{
    struct Case
    {
        QString text;
        const FormatSettings *settings;
        bool ok;
        double value = 0;
    };
    // Only the settings' decimal separator is accepted and grouping is not; surrounding spaces are
    // trimmed; an exponent needs digits; an out-of-range exponent such as 1e999 is rejected.
    const Case cases[] = {
        {"1,5", &BR, true, 1.5},
        {" -2,5E3 ", &BR, true, -2500},
        {"+,5", &BR, true, 0.5},
        {"7", &BR, true, 7},
        {"1e-2", &BR, true, 0.01},
        {"1.5", &BR, false},
        {"1.234,5", &BR, false},
        {"1.5", &INV, true, 1.5},
        {"1,5", &INV, false},
        {"", &BR, false},
        {"abc", &BR, false},
        {"1,5,", &BR, false},
        {"1e", &BR, false},
        {"1e999", &BR, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.ok) {
            EXPECT_DOUBLE_EQ(StrToFloat(c.text, *c.settings), c.value);
        } else {
            try {
                StrToFloat(c.text, *c.settings);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.message(),
                          QString("Valor numérico inválido: %1").arg(c.text));
            }
            // StrToFloatDef returns the default, -1, for every text StrToFloat rejects.
            EXPECT_EQ(StrToFloatDef(c.text, -1, *c.settings), -1);
        }
    }
}

TEST(Formatting, StrToDateAndDateTime)
{
    // A copy of the invariant settings with a year-first short date, used for the "yyyy-mm-dd"
    // rows.
    FormatSettings iso = INV;
    iso.dateSeparator = QLatin1Char('-');
    iso.shortDateFormat = "yyyy-m-d";
    // A date without a year takes the current year, so the expected value is computed when the
    // test runs.
    const int thisYear = QDate::currentDate().year();
    struct Case
    {
        const char *name;
        QString text;
        const FormatSettings *settings;
        QDateTime value; // invalid: rejected
        bool dateOnly;
    };
    // Rules fixed here: two-digit years 25 and 80 expand to 2025 and 1980; the separator must
    // match the settings; a time alone gets day zero as its date; the digits after the comma are
    // taken as milliseconds, so ",5" is 5 ms; PM accepts 1 to 12 only, so "13 PM" fails; trailing
    // text fails.
    const Case cases[] = {
        {"date", "31/01/2025", &BR, at(2025, 1, 31), true},
        {"single digits", " 1/2/2025 ", &BR, at(2025, 2, 1), true},
        {"two-digit year", "31/01/25", &BR, at(2025, 1, 31), true},
        {"two-digit year of the last century", "31/01/80", &BR, at(1980, 1, 31), true},
        {"no year", "31/01", &BR, at(thisYear, 1, 31), true},
        {"year first", "2024-01-05", &iso, at(2024, 1, 5), true},
        {"no such day", "31/02/2025", &BR, QDateTime(), true},
        {"wrong separator", "31-01-2025", &BR, QDateTime(), true},
        {"trailing text", "31/01/2025x", &BR, QDateTime(), true},
        {"empty", "", &BR, QDateTime(), true},
        {"date and time", "31/01/2025 14:03:07", &BR, at(2025, 1, 31, 14, 3, 7), false},
        {"milliseconds", "31/01/2025 14:03:07,5", &BR, at(2025, 1, 31, 14, 3, 7, 5), false},
        {"hours and minutes", "31/01/2025 14:03", &BR, at(2025, 1, 31, 14, 3), false},
        {"pm", "31/01/2025 2:03 PM", &BR, at(2025, 1, 31, 14, 3), false},
        {"12 am", "31/01/2025 12:00 am", &BR, at(2025, 1, 31), false},
        {"time only", "14:03", &BR, at(1899, 12, 30, 14, 3), false},
        {"XML text after its T is replaced",
         "2024-01-05 10:00:00",
         &iso,
         at(2024, 1, 5, 10),
         false},
        {"no such hour", "31/01/2025 25:00", &BR, QDateTime(), false},
        {"13 pm", "31/01/2025 13:00 PM", &BR, QDateTime(), false},
        {"trailing text after the time", "31/01/2025 10:00 x", &BR, QDateTime(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Date-only rows also go through StrToDate; every row goes through StrToDateTime.
        if (c.dateOnly) {
            if (c.value.isValid()) {
                EXPECT_EQ(StrToDate(c.text, *c.settings), c.value.date());
            } else {
                try {
                    StrToDate(c.text, *c.settings);
                    ADD_FAILURE() << "accepted";
                } catch (const EConvertError &e) {
                    EXPECT_EQ(e.message(), QString("Data inválida: %1").arg(c.text));
                }
            }
        }
        if (c.value.isValid()) {
            EXPECT_EQ(StrToDateTime(c.text, *c.settings), c.value);
        } else {
            try {
                StrToDateTime(c.text, *c.settings);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.message(), QString("Data e hora inválidas: %1").arg(c.text));
            }
        }
    }
}
