// ctest-labels: gui
// The popup calendar and calculator the cell editor drops down: the
// calculator's arithmetic and keys (never showing an infinite or undefined
// result), its panel, and the calendar's text, year menu, bold days and
// the clicks that close it.

#include "GridFixture.h"

#include "src/grid/XCalculator.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XPopupCalculator.h"
#include "src/grid/XPopupCalendar.h"
#include "lib/core/Formatting.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace gridtest;

namespace {

// Keys by letter: digits, "," and the operators as themselves; @ root,
// R reciprocal, _ sign, % percent, b back, E clear entry, C clear,
// S store, M recall, P add to memory, Z clear memory.
int keyCode(char c)
{
    // Only the memory, back and clear letters are mapped to calckey constants. Every other
    // character, including @, R, _ and %, falls through to the default and is passed as its own
    // character code, as are digits, operators and ','.
    switch (c) {
    case 'b':
        return calckey::Back;
    case 'E':
        return calckey::ClearEntry;
    case 'C':
        return calckey::Clear;
    case 'S':
        return calckey::MemoryStore;
    case 'M':
        return calckey::MemoryRecall;
    case 'P':
        return calckey::MemoryAdd;
    case 'Z':
        return calckey::MemoryClear;
    default:
        return c;
    }
}

// Counts grid beeps while it lives. The handler captures this, so the destructor installs an empty
// handler before the counter goes away.
struct Beeps
{
    int count = 0;
    Beeps() { SetGridBeepHandler([this] { ++count; }); }
    ~Beeps() { SetGridBeepHandler({}); }
};

} // namespace

// Each case feeds its keys to a new calculator, then checks the shown text, the number of beeps
// and the error flag.
TEST(GridCalculator, KeysAndResults)
{
    struct Case
    {
        const char *keys;
        const char *display;
        int beeps;
        bool error;
    };
    // The display uses ',' as the decimal separator. Repeated '=' repeats the last operation:
    // "5+3==" is 8+3=11. An operator followed by '=' reuses the shown value: "5+=" is 5+5=10. '%'
    // takes that percent of the first operand: "50+10%" shows 5, and '=' then gives 55. Errors and
    // refused keys beep once, such as Back on a result or a second ','. "5_@" keeps -5 with the
    // error set.
    const Case cases[] = {
        {"5+3=", "8", 0, false},
        {"5+3==", "11", 0, false},
        {"5+=", "10", 0, false},
        {"2+3=9+1=", "10", 0, false},
        {"12,5*2=", "25", 0, false},
        {"7-9=", "-2", 0, false},
        {"2@", "1,4142135623731", 0, false},
        {"4R", "0,25", 0, false},
        {"50+10%", "5", 0, false},
        {"50+10%=", "55", 0, false},
        {"1/0=", "0", 1, true},
        {"0R", "0", 1, true},
        {"5_@", "-5", 1, true},
        {"5+3=b", "8", 1, false},
        {"5_b", "0", 0, false},
        {"12b", "1", 0, false},
        {"1,,", "1,", 1, false},
        {"7SCM", "7", 0, false},
        {"2S3PM", "5", 0, false},
        {"2SZM", "0", 0, false},
        {"5+3E4=", "9", 0, false},
        {"5_", "-5", 0, false},
        {"5__", "5", 0, false},
    };
    // A fresh counter and calculator per case keep beeps, memory and pending operators from
    // carrying over between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Beeps beeps;
        TXCalculator calc;
        // Every letter of the case goes through keyCode before reaching ProcessKey.
        for (const char *k = c.keys; *k; ++k)
            calc.ProcessKey(keyCode(*k));
        EXPECT_EQ(calc.DisplayText(), QString::fromLatin1(c.display));
        EXPECT_EQ(beeps.count, c.beeps);
        EXPECT_EQ(calc.Error(), c.error);
    }
}

// ValueText completes a pending operation. After "12,5" and '+', the operand defaults to the shown
// value, so 12,5+12,5 gives "25".
TEST(GridCalculator, TheValueItGivesBackIsAlwaysANumber)
{
    Beeps beeps;
    TXCalculator calc;
    calc.SetValueText(QStringLiteral("12,5"));
    EXPECT_EQ(calc.DisplayText(), QStringLiteral("12,5"));
    calc.ProcessKey('+');
    EXPECT_EQ(calc.ValueText(), QStringLiteral("25")) << "a pending operation is completed";

    // Text that does not parse shows 0 and does not beep.
    calc.SetValueText(QStringLiteral("texto"));
    EXPECT_EQ(calc.DisplayText(), QStringLiteral("0"));
    EXPECT_EQ(beeps.count, 0);

    // An overflow is an error like a division by zero: the value stays.
    const QString huge = FloatToStr(1e300);
    calc.SetValueText(huge);
    calc.ProcessKey('*');
    calc.ProcessKey('=');
    EXPECT_TRUE(calc.Error());
    EXPECT_EQ(calc.ValueText(), huge);
    // The pending division by zero is completed by ValueText and yields "0" rather than an
    // infinity text.
    calc.SetValueText(QStringLiteral("1"));
    calc.ProcessKey('/');
    calc.ProcessKey('0');
    EXPECT_EQ(calc.ValueText(), QStringLiteral("0"));
    EXPECT_FALSE(calc.ValueText().contains(QLatin1String("INF")));
    // ProcessKey returns true only when the key asks the popup to close.
    EXPECT_TRUE(calc.ProcessKey(calckey::Ok)) << "OK asks to close";
}

// The panel has a fixed size and fixed button places. The "=" button sends key code 61, which is
// the character code of '='.
TEST(GridCalculator, ThePanelItsButtonsAndKeys)
{
    TXPopupCalculator calc(nullptr, nullptr);
    EXPECT_EQ(calc.size(), QSize(205, 155));
    EXPECT_EQ(calc.Display()->geometry(), QRect(4, 5, 194, 21));
    EXPECT_EQ(calc.Buttons().size(), 28u);
    ASSERT_NE(calc.Button(QStringLiteral("7")), nullptr);
    EXPECT_EQ(calc.Button(QStringLiteral("7"))->geometry(), QRect(40, 56, 30, 22));
    EXPECT_EQ(calc.Button(QStringLiteral("Back"))->geometry(), QRect(40, 30, 50, 22));
    EXPECT_EQ(calc.Button(QStringLiteral("="))->KeyCode(), 61);
    int closed = 0;
    // An accepting close adds 1 and a cancel adds 100, so a final total of 1 proves exactly one
    // accepting close and no cancel.
    calc.CloseUp = [&](bool accept) { closed += accept ? 1 : 100; };
    // The clicks "+", "5", "=" add to the preset value: 1234,5+5=1239,5.
    calc.SetValueText(QStringLiteral("1234,5"));
    calc.show();
    for (const char *b : {"+", "5", "="})
        QTest::mouseClick(calc.Button(QString::fromLatin1(b)), Qt::LeftButton);
    EXPECT_EQ(calc.Display()->Text(), QStringLiteral("1239,5"));
    // F9 changes the sign of the shown value.
    QTest::keyClick(&calc, Qt::Key_F9);
    EXPECT_EQ(calc.Display()->Text(), QStringLiteral("-1239,5"));
    // Typed keys reach the same calculator as the buttons: -1239,5*2 = -2479.
    QTest::keyClicks(&calc, QStringLiteral("*2="));
    EXPECT_EQ(calc.Display()->Text(), QStringLiteral("-2479"));
    // Delete is clear entry. Only the shown value becomes 0, and the pending '*' survives.
    QTest::keyClick(&calc, Qt::Key_Delete);
    EXPECT_EQ(calc.Display()->Text(), QStringLiteral("0"));
    EXPECT_EQ(calc.Calculator().PendingOperator(), QLatin1Char('*')) << "clear entry keeps it";
    // Escape here is a full clear, not a close. The pending operator goes back to '=', and CloseUp
    // is not called, since closed still ends at 1.
    QTest::keyClick(&calc, Qt::Key_Escape);
    EXPECT_EQ(calc.Calculator().PendingOperator(), QLatin1Char('='));
    QTest::keyClicks(&calc, QStringLiteral("42"));
    screenshot(calc, QStringLiteral("grid_popup_calculator"));
    // OK closes with accept and hands back the typed 42.
    QTest::mouseClick(calc.Button(QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(calc.ValueText(), QStringLiteral("42"));
}

// --- the calendar --------------------------------------------------------------------------------

namespace {

// Replaces the calendar's notion of today with a fixed date while it lives, then restores the
// default provider.
struct FixedToday
{
    explicit FixedToday(QDate d) { TXMonthCalendar::SetTodayProvider([d] { return d; }); }
    ~FixedToday() { TXMonthCalendar::SetTodayProvider({}); }
};

} // namespace

TEST(GridCalendar, TextsAndTheYearMenu)
{
    FixedToday today(QDate(2024, 7, 10));
    Beeps beeps;
    TXPopupCalendar cal(nullptr, nullptr);
    // An empty text falls back to the fixed today and shows it as dd/MM/yyyy.
    cal.SetDateText(QString());
    EXPECT_EQ(cal.DateText(), QStringLiteral("10/07/2024")) << "an empty cell opens on today";
    // Unreadable text keeps today's date and beeps once.
    cal.SetDateText(QStringLiteral("não é data"));
    EXPECT_EQ(cal.Value().date(), QDate(2024, 7, 10));
    EXPECT_EQ(beeps.count, 1);

    // A time part given with the date is kept in the text.
    cal.SetDateText(QStringLiteral("15/03/2024 10:30:00"));
    EXPECT_EQ(cal.DateText(), QStringLiteral("15/03/2024 10:30:00"));
    // The year menu has eleven entries centred on the date's year: 2019..2029 for 2024, with entry
    // 5 (2024) checked. Entry 7 is 2026, and picking it keeps the day, the month and the time.
    cal.RefreshYearMenu();
    const QList<QAction *> years = cal.YearMenu()->actions();
    ASSERT_EQ(years.size(), 11);
    EXPECT_EQ(years.first()->text(), QStringLiteral("2019"));
    EXPECT_TRUE(years.at(5)->isChecked());
    cal.YearMenuClick(years.at(7));
    EXPECT_EQ(cal.DateText(), QStringLiteral("15/03/2026 10:30:00"));
    EXPECT_EQ(cal.ShownYear(), 2026);

    // 29 February has no place in a common year: refused, the date stays.
    cal.SetDateText(QStringLiteral("29/02/2024"));
    cal.RefreshYearMenu();
    EXPECT_THROW(cal.YearMenuClick(cal.YearMenu()->actions().at(6)), EConvertError);
    EXPECT_EQ(cal.Value().date(), QDate(2024, 2, 29));
    EXPECT_EQ(cal.ShownYear(), 2024);
    EXPECT_EQ(beeps.count, 1);
}

// The calendar is shown so that clicks land on laid-out day cells.
TEST(GridCalendar, ClicksSelectAndClose)
{
    FixedToday today(QDate(2024, 7, 10));
    TXPopupCalendar cal(nullptr, nullptr);
    std::vector<bool> closes;
    cal.CloseUp = [&](bool accept) { closes.push_back(accept); };
    cal.SetDateText(QStringLiteral("05/07/2024 08:15:00"));
    cal.show();
    // A press and release on a day's centre writes that day, keeps 08:15:00 and closes once with
    // accept.
    const QPoint day = cal.DayRect(QDate(2024, 7, 18)).center();
    QTest::mousePress(&cal, Qt::LeftButton, {}, day);
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, day);
    EXPECT_EQ(cal.DateText(), QStringLiteral("18/07/2024 08:15:00")) << "the time of day stays";
    EXPECT_EQ(closes, (std::vector<bool>{true}));

    // The today line closes only with the close-on-today switch.
    const QPoint todayLine(cal.width() / 2, TXMonthCalendar::TodayTop + 8);
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, todayLine);
    EXPECT_EQ(closes.size(), 1u);
    cal.ApplyListOptions(TXListOptions{loShowToday, loAutoTodayClose, loShowWeekNumbers});
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, todayLine);
    EXPECT_EQ(closes.size(), 2u);
    // A week number does not close; outside the calendar cancels.
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, QPoint(10, TXMonthCalendar::DaysTop + 20));
    EXPECT_EQ(closes.size(), 2u);
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, QPoint(-5, 20));
    EXPECT_EQ(closes, (std::vector<bool>{true, true, false}));
}

// Bold days are asked of the grid's OnCalcBoldDays handler, with the popup as the sender.
TEST(GridCalendar, BoldDaysComeFromTheGrid)
{
    FixedToday today(QDate(2024, 12, 20));
    GridWindow w(1);
    std::vector<QDate> asked;
    w.grid->OnCalcBoldDays = [&](QWidget *sender, const QDate &d, bool &bold) {
        EXPECT_NE(qobject_cast<TXPopupCalendar *>(sender), nullptr);
        asked.push_back(d);
        bold = d.day() == 10 || d.day() == 25;
    };
    TXPopupCalendar cal(w.grid, nullptr);
    // Building the popup may already query the handler, so the list is emptied before ShowMonth.
    asked.clear();
    // The January 2025 page asks for every day from 1 December 2024 to 28 February 2025, the
    // months either side included.
    cal.ShowMonth(2025, 1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), QDate(2024, 12, 1)) << "the page starts in the December before";
    EXPECT_EQ(asked.back(), QDate(2025, 2, 28)) << "January's successor is in the next year";
    // Each bold day n sets bit n-1, so days 10 and 25 give bits 9 and 24.
    EXPECT_EQ(cal.CalcBoldDays(1), (1u << 9) | (1u << 24));
    cal.ShowMonth(2024, 12);
    TXFGradient gradient;
    gradient.SetStartColor(RGBColor(250, 250, 255));
    gradient.SetEndColor(RGBColor(190, 205, 240));
    // Themes are switched off for the screenshot and the previous setting is put back afterwards.
    const bool themed = ThemesActive();
    SetThemesActive(false);
    cal.ApplyLook(gradient, lbMild);
    cal.ApplyListOptions(TXListOptions{loShowToday, loShowTodayCircle, loShowWeekNumbers});
    cal.show();
    screenshot(cal, QStringLiteral("grid_popup_calendar"));
    SetThemesActive(themed);
}
