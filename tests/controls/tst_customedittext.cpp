// The text rules of the edit control, without widgets: reading numbers,
// the forms a value takes, the date completion and the keys each style
// accepts (Brazilian settings: decimal ",", thousands ".", "dd/mm/yyyy").

#include "src/controls/CustomEditText.h"

#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the parse table: the text, the style it is read under and the number expected.
struct ParseCase
{
    const char *name;
    TEditType style;
    QString text;
    double expected;
};

class TextToFloatTable : public testing::TestWithParam<ParseCase>
{
};

TEST_P(TextToFloatTable, ReadsTheNumber)
{
    const ParseCase &c = GetParam();
    EXPECT_DOUBLE_EQ(TextToFloat(c.text, c.style), c.expected);
}

// Worked rows: "(1.234,50)" reads as -1234.5, because parentheses negate and dots are skipped.
// "1,2,3" stops at the second comma, giving 1.2. "1-2" joins its digits and the minus makes them
// -12. A single "(" does not negate. Blanks and letters are skipped, so " 7 500 kg" gives 7500.
// Under esPercentage, TextToFloat gives 12.5 without dividing by 100.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    TextToFloatTable,
    testing::Values(ParseCase{"Parentheses", esFloat, "(1.234,50)", -1234.5},
                    ParseCase{"SecondSeparatorEndsTheText", esFloat, "1,2,3", 1.2},
                    ParseCase{"NoDigits", esFloat, "abc", 0},
                    ParseCase{"CurrencyText", esCurrency, "R$ 1.234,50", 1234.5},
                    ParseCase{"PercentText", esPercentage, "12,50%", 12.5},
                    ParseCase{"MinusAnywhere", esFloat, "1-2", -12},
                    ParseCase{"LoneMinus", esFloat, "-", 0},
                    ParseCase{"Empty", esFloat, "", 0},
                    ParseCase{"OneParenthesis", esFloat, "(5", 5},
                    ParseCase{"IntegerStopsAtTheSeparator", esInteger, "12,9", 12},
                    ParseCase{"BlanksAndSymbols", esFloat, " 7 500 kg", 7500}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EditValue, PercentageReadsHundredthsAndSetAsFloatWritesTheShortestText)
{
    // EditTextValue divides a percentage by 100 and leaves esFloat as read. Under esPercentage,
    // 12,50% therefore becomes 0.125.
    EXPECT_DOUBLE_EQ(EditTextValue("12,50%", esPercentage), 0.125);
    EXPECT_DOUBLE_EQ(EditTextValue("12,50", esFloat), 12.5);
    // FloatToEditText rounds to the given decimals, drops trailing zeros and adds no thousands
    // separator. So 12.5 becomes "12,5", 12 becomes "12", and 1234567.891 becomes "1234567,89".
    EXPECT_EQ(FloatToEditText(12.5, 2), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToEditText(12, 2), QStringLiteral("12"));
    EXPECT_EQ(FloatToEditText(-0.125, 3), QStringLiteral("-0,125"));
    EXPECT_EQ(FloatToEditText(1234567.891, 2), QStringLiteral("1234567,89"));
}

// One row: a style and its settings, the typed text, the form shown while unfocused and the form
// shown on entering.
struct FormCase
{
    const char *name;
    TEditType style;
    int decimals;
    bool symbol;
    QString text;
    QString display;
    QString edit;
};

class EditForms : public testing::TestWithParam<FormCase>
{
};

TEST_P(EditForms, DisplayAndEditing)
{
    const FormCase &c = GetParam();
    EXPECT_EQ(DisplayFormOf(c.style, c.text, c.decimals, c.symbol, "dd/mm/yyyy"), c.display);
    // The editing form is derived from the display form, not from the typed text. Each row
    // therefore checks the chain text → display → edit.
    EXPECT_EQ(EditFormOf(c.style, c.display, c.decimals), c.edit);
}

// Examples: "7" padded to 3 shows "007". "7,9" as an integer shows "7", truncated. A float rounds
// "1234,567" to "1234,57" but leaves "1,5" unpadded. Currency pads to "R$ 1.234,50", and its edit
// form drops the symbol and the dot. A minus goes before the symbol. An impossible date stays as
// typed. Blanks show as typed but edit as "0".
INSTANTIATE_TEST_SUITE_P(
    Styles,
    EditForms,
    testing::Values(
        FormCase{"IntegerPadded", esInteger, 3, true, "7", "007", "7"},
        FormCase{"IntegerTruncates", esInteger, 0, true, "7,9", "7", "7"},
        FormCase{"Float", esFloat, 2, true, "1234,567", "1234,57", "1234,57"},
        FormCase{"FloatShort", esFloat, 2, true, "1,5", "1,5", "1,5"},
        FormCase{"CurrencySymbol", esCurrency, 2, true, "1234,5", "R$ 1.234,50", "1234,50"},
        FormCase{"CurrencyPlain", esCurrency, 2, false, "1234,5", "1.234,50", "1234,50"},
        FormCase{"CurrencyNegative", esCurrency, 2, true, "-10", "-R$ 10,00", "-10,00"},
        FormCase{"Percentage", esPercentage, 2, true, "12,5", "12,50%", "12,50"},
        FormCase{"PercentagePlain", esPercentage, 1, false, "7", "7,0", "7,0"},
        FormCase{"Date", esDateTime, 0, true, "3/3/2024", "03/03/2024", "03/03/2024"},
        FormCase{"ImpossibleDate", esDateTime, 0, true, "31/02/2024", "31/02/2024", "31/02/2024"},
        FormCase{"General", esGeneral, 2, true, " abc ", " abc ", " abc "},
        FormCase{"BarCode", esBarCode, 2, true, "7891234", "7891234", "7891234"},
        FormCase{"Blank", esFloat, 2, true, "  ", "  ", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DateCompletion, AddsTheMonthOfToday)
{
    // A lone day gets "/" and the month of the given today, unpadded: "3" on 20 March becomes
    // "3/3". A day and month already typed are kept, and empty text stays empty.
    EXPECT_EQ(CompleteDateText("15", QDate(2024, 12, 9)), QStringLiteral("15/12"));
    EXPECT_EQ(CompleteDateText("3", QDate(2024, 3, 20)), QStringLiteral("3/3"));
    EXPECT_EQ(CompleteDateText("3/4", QDate(2024, 3, 20)), QStringLiteral("3/4"));
    EXPECT_EQ(CompleteDateText("", QDate(2024, 3, 20)), QString());
}

TEST(DateCompletion, ReadsDigitsOnlyAsDayMonthAndYear)
{
    // Today is 9 December 2026, so month completion appends "/12".
    const QDate hoje(2026, 12, 9);
    const struct
    {
        const char *typed;
        const char *completed;
    } cases[] = {
        {"15022024", "15/02/2024"},
        {"150224", "15/02/24"},
        {"1502", "15/02"},
        {"31022026", "31/02/2026"}, // completed, then refused as no date
        {"1502202", "1502202/12"},
        {"15a", "15a/12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CompleteDateText(QString::fromLatin1(c.typed), hoje),
                  QString::fromLatin1(c.completed));
    }
    // What the edit then shows: the whole date in its format.
    QDate date;
    // With Brazilian settings, "15/02/24" reads its two-digit year as 2024.
    ASSERT_TRUE(TryStrToDate(CompleteDateText("150224", hoje), date, FormatSettings::brazilian()));
    EXPECT_EQ(date, QDate(2024, 2, 15));
    ASSERT_TRUE(TryStrToDate(CompleteDateText("1502", hoje), date, FormatSettings::brazilian()));
    EXPECT_EQ(date, QDate(2026, 2, 15));
}

// One key press: the text, cursor and selection before it, the style's settings and the key. The
// expected key follows, plus the selection expected when the filter moves it.
struct KeyCase
{
    const char *name;
    TEditType style;
    QString text;
    int cursor;
    int selStart;
    int selLength;
    int decimals;
    TFilterEditOptions options;
    QString acceptChars;
    QChar key;
    QChar expected;
    // Most rows leave the selection alone, so these default to "no selection change".
    bool select = false;
    int expectStart = 0;
    int expectLength = 0;
};

class KeyAcceptance : public testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyAcceptance, AcceptsRefusesOrReplaces)
{
    const KeyCase &c = GetParam();
    TEditKeyState state{c.text, c.cursor, c.selStart, c.selLength};
    const TEditKeyResult result
        = FilterEditKey(c.style, c.key, state, c.decimals, c.options, c.acceptChars);
    EXPECT_EQ(result.key, c.expected);
    EXPECT_EQ(result.select, c.select);
    // The selection is compared only for rows that expect the filter to select something.
    if (c.select) {
        EXPECT_EQ(result.selStart, c.expectStart);
        EXPECT_EQ(result.selLength, c.expectLength);
    }
}

// All three classes of character are allowed, so only the style decides in the rows that use kAll.
constexpr TFilterEditOptions kAll = foAlpha | foNumeric | foChar;
// A returned key of QChar(0) means the press is dropped.
const QChar kRefused(0);

// Examples: in "1,23" a second "," is refused and selects the decimals (start 2, length 2). "."
// after "1,2" is refused and selects the lone decimal (2, 1). A typed digit replacing the two
// selected decimals is accepted. Ctrl+C (QChar(3)) is refused in a float but passes in a date. "$"
// after "R" is refused. "ç" counts as a letter. The accept list "@-" lets "@" in without foChar.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    KeyAcceptance,
    testing::Values(
        KeyCase{"FloatDigit", esFloat, "1", 1, 1, 0, 2, kAll, "", '2', '2'},
        KeyCase{"FloatThirdDecimal", esFloat, "1,23", 4, 4, 0, 2, kAll, "", '4', kRefused},
        KeyCase{"FloatSecondSeparator", esFloat, "1,23", 4, 4, 0, 2, kAll, "", ',', kRefused,
                true, 2, 2},
        KeyCase{"FloatThousandsBecomesDecimal", esFloat, "12", 2, 2, 0, 2, kAll, "", '.', ','},
        KeyCase{"FloatThousandsWithSeparator", esFloat, "1,2", 3, 3, 0, 2, kAll, "", '.',
                kRefused, true, 2, 1},
        KeyCase{"FloatDigitBeforeTheSeparator", esFloat, "1,23", 0, 0, 0, 2, kAll, "", '5', '5'},
        KeyCase{"FloatOverSelectedDecimals", esFloat, "1,23", 4, 2, 2, 2, kAll, "", '4', '4'},
        KeyCase{"FloatNoDecimalsAllowed", esFloat, "12,", 3, 3, 0, 0, kAll, "", '5', kRefused},
        KeyCase{"FloatLetter", esFloat, "1", 1, 1, 0, 2, kAll, "", 'a', kRefused},
        KeyCase{"FloatMinus", esFloat, "1", 0, 0, 0, 2, kAll, "", '-', '-'},
        KeyCase{"FloatParenthesis", esFloat, "1", 0, 0, 0, 2, kAll, "", '(', '('},
        KeyCase{"FloatControlKey", esFloat, "1", 1, 1, 0, 2, kAll, "", QChar(3), kRefused},
        KeyCase{"Backspace", esFloat, "1,23", 4, 4, 0, 2, kAll, "", QChar(8), QChar(8)},
        KeyCase{"IntegerSeparator", esInteger, "12", 2, 2, 0, 0, kAll, "", ',', kRefused},
        KeyCase{"IntegerThousands", esInteger, "12", 2, 2, 0, 0, kAll, "", '.', kRefused},
        KeyCase{"CurrencySymbol", esCurrency, "", 0, 0, 0, 2, kAll, "", 'R', 'R'},
        KeyCase{"CurrencyDollar", esCurrency, "R", 1, 1, 0, 2, kAll, "", '$', kRefused},
        KeyCase{"PercentSign", esPercentage, "12", 2, 2, 0, 2, kAll, "", '%', '%'},
        KeyCase{"BarCodeLetter", esBarCode, "789", 3, 3, 0, 0, kAll, "", 'A', kRefused},
        KeyCase{"BarCodeDigit", esBarCode, "789", 3, 3, 0, 0, kAll, "", '7', '7'},
        KeyCase{"DateDigit", esDateTime, "1", 1, 1, 0, 0, kAll, "", '2', '2'},
        KeyCase{"DateSeparator", esDateTime, "12", 2, 2, 0, 0, kAll, "", '/', '/'},
        KeyCase{"TimeSeparator", esDateTime, "12", 2, 2, 0, 0, kAll, "", ':', ':'},
        KeyCase{"DateLetter", esDateTime, "12", 2, 2, 0, 0, kAll, "", 'a', kRefused},
        KeyCase{"DateControlKey", esDateTime, "12", 2, 2, 0, 0, kAll, "", QChar(3), QChar(3)},
        KeyCase{"GeneralSymbol", esGeneral, "", 0, 0, 0, 0, kAll, "", '@', '@'},
        KeyCase{"NoAlphaLetter", esGeneral, "", 0, 0, 0, 0, foNumeric | foChar, "", 'a', kRefused},
        KeyCase{"NoAlphaBlank", esGeneral, "", 0, 0, 0, 0, foNumeric | foChar, "", ' ', kRefused},
        KeyCase{"NoAlphaAccent", esGeneral, "", 0, 0, 0, 0, foNumeric | foChar, "", QChar(0xE7),
                kRefused},
        KeyCase{"NoNumericDigit", esGeneral, "", 0, 0, 0, 0, foAlpha | foChar, "", '5', kRefused},
        KeyCase{"NoCharSymbol", esGeneral, "", 0, 0, 0, 0, foAlpha | foNumeric, "", '@', kRefused},
        KeyCase{"NoCharLetter", esGeneral, "", 0, 0, 0, 0, foAlpha | foNumeric, "", 'a', 'a'},
        KeyCase{"NoCharControlKey", esGeneral, "", 0, 0, 0, 0, foAlpha | foNumeric, "", QChar(8),
                QChar(8)},
        KeyCase{"AcceptCharsWin", esGeneral, "", 0, 0, 0, 0, foAlpha | foNumeric, "@-", '@', '@'}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
