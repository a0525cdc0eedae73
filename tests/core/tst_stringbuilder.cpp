/*
 * Tests the string builder used to assemble text such as SQL: appends through the IStringBuilder
 * interface, number and date conversion under the default settings and under
 * FormatSettings::invariant(), line-break variants, format errors, and editing and searching by
 * position. A default-constructed builder writes a comma decimal and day/month/year dates, while
 * the invariant one writes a dot and year-month-day dates. Positions given to Insert, Delete,
 * Substring and IndexOf count from 1, and IndexOf reports 0 when nothing is found.
 */
#include "lib/core/uStringBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Lets gtest print QString values as readable text in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(TStringBuilder, BuildsAStatementThroughTheInterface)
{
    // The builder is held through its interface, so each call below goes through IStringBuilder.
    std::shared_ptr<IStringBuilder> sb = std::make_shared<TStringBuilder>("select ");
    sb->AppendFormat("first %d ", {10});
    sb->AppendLine("a");
    EXPECT_EQ(sb->ToString(), "select first 10 a\r\n");
    // 19 = "select " (7) + "first 10 " (9) + "a" (1) + CRLF (2).
    EXPECT_EQ(sb->Length(), 19);
}

TEST(TStringBuilder, AppendsConvertWithTheBuilderSettings)
{
    const QDateTime noon(QDate(2025, 1, 31), QTime(12, 5, 9));
    const QDateTime midnight(QDate(2025, 1, 31), QTime(0, 0));
    // Each case applies one append to two builders, one with the default settings and one with the
    // invariant settings, and gives the text each must then hold.
    struct Case
    {
        const char *name;
        std::function<void(IStringBuilder &)> append;
        QString brazilian;
        QString invariant;
    };
    // Under the default settings doubles use a comma and at most 15 significant digits, with 2/3
    // rounded in its last digit, and a large exponent is written with E and no plus sign.
    // Currency::fromScaled(-125000) writes -12,5, so the scaled value carries four decimals:
    // -125000 / 10000 = -12.5. A date-time at exactly midnight drops its time part.
    const Case cases[] = {
        {"text", [](IStringBuilder &b) { b.Append(QString("abc")); }, "abc", "abc"},
        {"float", [](IStringBuilder &b) { b.Append(1234.5); }, "1234,5", "1234.5"},
        {"float 15 digits",
         [](IStringBuilder &b) { b.Append(2.0 / 3.0); },
         "0,666666666666667",
         "0.666666666666667"},
        {"float exponent", [](IStringBuilder &b) { b.Append(1.5e20); }, "1,5E20", "1.5E20"},
        {"currency",
         [](IStringBuilder &b) { b.Append(Currency::fromScaled(-125000)); },
         "-12,5",
         "-12.5"},
        {"int32", [](IStringBuilder &b) { b.Append(qint32(-7)); }, "-7", "-7"},
        {"int64",
         [](IStringBuilder &b) { b.Append(qint64(9000000000)); },
         "9000000000",
         "9000000000"},
        {"date", [&](IStringBuilder &b) { b.AppendDate(noon); }, "31/01/2025", "2025-01-31"},
        {"time", [&](IStringBuilder &b) { b.AppendTime(noon); }, "12:05:09", "12:05:09"},
        {"date-time",
         [&](IStringBuilder &b) { b.AppendDateTime(noon); },
         "31/01/2025 12:05:09",
         "2025-01-31 12:05:09"},
        {"date-time at midnight",
         [&](IStringBuilder &b) { b.AppendDateTime(midnight); },
         "31/01/2025",
         "2025-01-31"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Default construction gives the comma-decimal, day-first settings checked in the
        // brazilian column.
        TStringBuilder br;
        c.append(br);
        EXPECT_EQ(br.ToString(), c.brazilian);
        // An empty starting text, with the invariant settings.
        TStringBuilder inv(QString(), FormatSettings::invariant());
        c.append(inv);
        EXPECT_EQ(inv.ToString(), c.invariant);
    }
}

TEST(TStringBuilder, AppendLnAddsALineBreakOnlyWhenAsked)
{
    const QDateTime at(QDate(2024, 2, 29), QTime(8, 0));
    TStringBuilder sb;
    sb.AppendLn(QString("a"), true);
    // With false no line break is added, so "b" runs straight into the "2,5" that follows.
    sb.AppendLn(QString("b"), false);
    sb.AppendLn(2.5, true);
    // Scaled 10000 is 1 and is written without decimals; with no line break it joins the next "3"
    // into "13".
    sb.AppendLn(Currency::fromScaled(10000), false);
    sb.AppendLn(qint32(3), true);
    sb.AppendLn(qint64(4), true);
    sb.AppendDateLn(at, true);
    // Again no line break, so the time runs into the date-time that follows.
    sb.AppendTimeLn(at, false);
    sb.AppendDateTimeLn(at, true);
    EXPECT_EQ(sb.ToString(),
              "a\r\nb2,5\r\n13\r\n4\r\n29/02/2024\r\n08:00:0029/02/2024 08:00:00\r\n");
}

TEST(TStringBuilder, LineAppends)
{
    TStringBuilder sb;
    // An empty text appends nothing, not even a line break.
    sb.AppendLineIfNotEmpty(QString());
    EXPECT_EQ(sb.ToString(), "");
    sb.AppendLineIfNotEmpty("x");
    // %.2n writes two decimals and a thousands separator taken from the builder settings: 1234.5
    // becomes 1.234,50.
    sb.AppendLineFormat("%s=%.2n", {QString("total"), 1234.5});
    EXPECT_EQ(sb.ToString(), "x\r\ntotal=1.234,50\r\n");
}

TEST(TStringBuilder, FormatErrorLeavesTextUnchanged)
{
    TStringBuilder sb("keep");
    // Too few arguments or an argument of the wrong type throws EConvertError, and the text added
    // before the call stays as it was.
    EXPECT_THROW(sb.AppendFormat("%d %d", {1}), EConvertError);
    EXPECT_THROW(sb.AppendLineFormat("%d", {QString("x")}), EConvertError);
    EXPECT_EQ(sb.ToString(), "keep");
}

TEST(TStringBuilder, EditingAtOneBasedPositions)
{
    struct Case
    {
        const char *name;
        std::function<void(IStringBuilder &)> edit;
        QString result;
    };
    // Every case starts from "abcd", with positions counting from 1. Insert at 5 or at any
    // position beyond appends. Delete ignores position 0 and any start past the end, and a count
    // that runs past the end is cut there. DeleteRange takes inclusive start and end positions, so
    // 2..3 removes "bc", and a reversed range removes nothing.
    const Case cases[] = {
        {"insert at start", [](IStringBuilder &b) { b.Insert("X", 1); }, "Xabcd"},
        {"insert inside", [](IStringBuilder &b) { b.Insert("X", 3); }, "abXcd"},
        {"insert after last", [](IStringBuilder &b) { b.Insert("X", 5); }, "abcdX"},
        {"insert far beyond appends", [](IStringBuilder &b) { b.Insert("X", 99); }, "abcdX"},
        {"delete", [](IStringBuilder &b) { b.Delete(2, 2); }, "ad"},
        {"delete cut at end", [](IStringBuilder &b) { b.Delete(3, 100); }, "ab"},
        {"delete beyond end", [](IStringBuilder &b) { b.Delete(5, 1); }, "abcd"},
        {"delete position 0", [](IStringBuilder &b) { b.Delete(0, 2); }, "abcd"},
        {"delete range", [](IStringBuilder &b) { b.DeleteRange(2, 3); }, "ad"},
        {"delete range single", [](IStringBuilder &b) { b.DeleteRange(4, 4); }, "abc"},
        {"delete range reversed", [](IStringBuilder &b) { b.DeleteRange(3, 2); }, "abcd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStringBuilder sb("abcd");
        c.edit(sb);
        EXPECT_EQ(sb.ToString(), c.result);
        // Length must follow every edit.
        EXPECT_EQ(sb.Length(), c.result.size());
    }
}

TEST(TStringBuilder, SubstringAndIndexOf)
{
    const TStringBuilder sb("abcabc");
    struct SubCase
    {
        int position, count;
        QString result;
    };
    // A count that runs past the end is cut there, while a start past the end or a count of zero
    // gives an empty string.
    for (const SubCase &c : {SubCase{1, 3, "abc"},
                             SubCase{5, 10, "bc"},
                             SubCase{7, 1, ""},
                             SubCase{2, 0, ""},
                             SubCase{6, 1, "c"}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(sb.Substring(c.position, c.count), c.result);
    }
    // IndexOf gives the 1-based position of the first match, or 0 when there is none.
    EXPECT_EQ(sb.IndexOf("abcabc"), 1);
    EXPECT_EQ(sb.IndexOf("x"), 0);
    EXPECT_EQ(sb.IndexOf("bc"), 2);
    // The second argument is the 1-based position where the search starts, and a match at that
    // very position counts.
    EXPECT_EQ(sb.IndexOf("bc", 2), 2);
    EXPECT_EQ(sb.IndexOf("bc", 3), 5);
    EXPECT_EQ(sb.IndexOf("bc", 6), 0);
    // An empty search text gives 0 rather than a match at position 1.
    EXPECT_EQ(sb.IndexOf(QString()), 0);
}
