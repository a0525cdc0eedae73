// ctest-labels: gui
// The period frame: its named ranges and month steps for fixed days, the
// range kept in the date edits, the preset selection, the arrow keys and the
// calendar window.

#include "src/controls/frPeriodo.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;

namespace {

// Builds the midnight start of a day, which is how each preset range starts and how the open-ended
// ranges end, e.g. Hoje on 31 March 2023 runs from 31 March 00:00 to the same instant.
QDateTime inicio(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Builds the last millisecond of a day (23:59:59.999); the month-shaped presets end here, so
// EsteMes on 31 March 2023 ends at 31 March 23:59:59.999 and not at midnight.
QDateTime fimDoDia(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(23, 59, 59, 999));
}

// One row of the preset table: the name shown by SCOPED_TRACE, the day passed to
// PeriodoPredefinido as today, the preset's index and the range it must give.
struct PresetCase
{
    const char *name;
    QDate hoje;
    int indice;
    TPeriodo esperado;
};

// The day is passed in explicitly, so the results do not depend on the real clock. The three days
// test month ends, a leap February and the turn of the year.
TEST(PeriodPresets, GiveTheirRangesForFixedDays)
{
    const QDate marco31(2023, 3, 31);
    const QDate janeiro15(2024, 1, 15); // a leap year
    const QDate dezembro31(2023, 12, 31);
    // Worked examples: MesAnterior on 31 March 2023 gives 1 to 28 February, because 2023 is not a
    // leap year. From 15 January 2024, ProximoMes ends on 29 February. Ultimos15 from 15 January
    // 2024 starts 15 days back, on 31 December 2023. Proximos15 from 31 March ends 15 days on, on
    // 15 April.
    const PresetCase cases[] = {
        {"Hoje", marco31, 0, {inicio(2023, 3, 31), inicio(2023, 3, 31)}},
        {"EsteMes", marco31, 1, {inicio(2023, 3, 1), fimDoDia(2023, 3, 31)}},
        {"ProximoMesFromThe31st", marco31, 2, {inicio(2023, 4, 1), fimDoDia(2023, 4, 30)}},
        {"Proximos15", marco31, 3, {inicio(2023, 3, 31), inicio(2023, 4, 15)}},
        {"InicioDoMesAteAgora", marco31, 4, {inicio(2023, 3, 1), inicio(2023, 3, 31)}},
        {"MesAnteriorOnThe31st", marco31, 5, {inicio(2023, 2, 1), fimDoDia(2023, 2, 28)}},
        {"AteFimDoMes", marco31, 6, {inicio(2023, 3, 31), fimDoDia(2023, 3, 31)}},
        {"Ultimos15", marco31, 7, {inicio(2023, 3, 16), inicio(2023, 3, 31)}},
        {"InicioDoAno", marco31, 8, {inicio(2023, 1, 1), inicio(2023, 3, 31)}},
        {"AteFimDoAno", marco31, 9, {inicio(2023, 3, 31), inicio(2023, 12, 31)}},
        {"MesAnteriorInLeapJanuary", janeiro15, 5, {inicio(2023, 12, 1), fimDoDia(2023, 12, 31)}},
        {"ProximoMesInLeapJanuary", janeiro15, 2, {inicio(2024, 2, 1), fimDoDia(2024, 2, 29)}},
        {"Ultimos15AcrossTheYear", janeiro15, 7, {inicio(2023, 12, 31), inicio(2024, 1, 15)}},
        {"ProximoMesAtYearEnd", dezembro31, 2, {inicio(2024, 1, 1), fimDoDia(2024, 1, 31)}},
        {"Proximos15AtYearEnd", dezembro31, 3, {inicio(2023, 12, 31), inicio(2024, 1, 15)}},
        {"AteFimDoAnoOnItsLastDay", dezembro31, 9, {inicio(2023, 12, 31), inicio(2023, 12, 31)}},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT_TRUE stops the whole test at the first index that gives no range, and the trace
        // names that case.
        const std::optional<TPeriodo> p = PeriodoPredefinido(c.indice, c.hoje);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->Inicial, c.esperado.Inicial);
        EXPECT_EQ(p->Final, c.esperado.Final);
    }
    // Only indices 0 to 9 are presets; -1 and 10 give an empty optional rather than a range.
    EXPECT_FALSE(PeriodoPredefinido(-1, marco31).has_value());
    EXPECT_FALSE(PeriodoPredefinido(10, marco31).has_value());
}

// Each step gives the whole month after or before the month of the initial date, whatever its day.
// For example, 31 January 2023 steps forward to 1–28 February.
TEST(PeriodFrame, StepsWholeMonthsFromTheInitialDate)
{
    // One frame serves every case, so each case sets both dates again before it clicks, and
    // nothing from the previous step carries over.
    TfmePeriodo frame;
    struct Case
    {
        const char *name;
        QDate ini;
        bool proximo;
        QDate esperadoIni;
        QDate esperadoFin;
    };
    const Case cases[] = {
        {"NextFromJanuary15OfALeapYear", {2024, 1, 15}, true, {2024, 2, 1}, {2024, 2, 29}},
        {"NextFromJanuary31", {2023, 1, 31}, true, {2023, 2, 1}, {2023, 2, 28}},
        {"PreviousFromMarch31", {2023, 3, 31}, false, {2023, 2, 1}, {2023, 2, 28}},
        {"NextAtYearEnd", {2023, 12, 31}, true, {2024, 1, 1}, {2024, 1, 31}},
        {"PreviousAtYearStart", {2024, 1, 1}, false, {2023, 12, 1}, {2023, 12, 31}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame.SetDataIni(c.ini);
        frame.SetDataFin(c.ini);
        // The button alone picks the direction: btnProxMes moves one month forward and
        // btnMesAnterior one month back.
        QTest::mouseClick(c.proximo ? frame.btnProxMes : frame.btnMesAnterior, Qt::LeftButton);
        EXPECT_EQ(frame.GetDataIni().toDate(), c.esperadoIni);
        EXPECT_EQ(frame.GetDataFin().toDate(), c.esperadoFin);
    }
}

TEST(PeriodFrame, KeepsTheRangeBehindItsInterface)
{
    TfmePeriodo frame;
    // Fixes the frame's "today" to a known day, so that no check made through the interface can
    // depend on the real date.
    frame.SetClock([] { return QDate(2023, 3, 31); });
    // Reaching the frame only through its IPeriodo reference shows that the setters, getters and
    // description all work through the interface.
    IPeriodo &periodo = frame;
    periodo.SetDataIni(QDate(2024, 2, 5));
    periodo.SetDataFin(QDateTime(QDate(2024, 2, 9), QTime(23, 59, 59, 999)));
    // The edit shows day/month/year without leading zeros, while the description below pads both
    // the day and the month to two digits.
    EXPECT_EQ(frame.edtDataIni->text(), QStringLiteral("5/2/2024"));
    EXPECT_EQ(periodo.GetDataIni().toDate(), QDate(2024, 2, 5));
    EXPECT_EQ(periodo.GetDataFin().toDate(), QDate(2024, 2, 9));
    EXPECT_EQ(periodo.GetDescricao(), QStringLiteral("Período de 05/02/2024 a 09/02/2024"));

    // A null QVariant empties the final edit, and the getter then returns null. With one date
    // missing, GetDescricao cannot build its text and throws EConvertError.
    periodo.SetDataFin(QVariant());
    EXPECT_TRUE(frame.edtDataFin->text().isEmpty());
    EXPECT_TRUE(periodo.GetDataFin().isNull());
    EXPECT_THROW(periodo.GetDescricao(), EConvertError);
}

// With no clock set, the frame starts with both dates on the real current day and no preset
// selected (index -1).
TEST(PeriodFrame, StartsOnToday)
{
    TfmePeriodo frame;
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate::currentDate());
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate::currentDate());
    EXPECT_EQ(frame.cboPeriodo->currentIndex(), -1);
}

TEST(PeriodFrame, TypingClearsThePresetAndChoosingOneDoesNot)
{
    TfmePeriodo frame;
    frame.SetClock([] { return QDate(2023, 3, 31); });
    int changes = 0;
    // Counts every OnChange call and checks that the frame itself is always passed as the sender.
    frame.OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, &frame);
        ++changes;
    };
    // Setting the index does not apply the preset here; cboPeriodoChange is called to apply it.
    // Index 5 on 31 March 2023 gives 1 to 28 February, reported in two OnChange calls.
    frame.cboPeriodo->setCurrentIndex(5);
    frame.cboPeriodoChange();
    EXPECT_EQ(frame.cboPeriodo->currentIndex(), 5);
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2023, 2, 1));
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2023, 2, 28));
    EXPECT_EQ(changes, 2);

    // Typing into a date edit takes the preset selection back to -1 and raises exactly one more
    // OnChange, for 3 in all.
    frame.edtDataFin->setText(QStringLiteral("1/3/2023"));
    EXPECT_EQ(frame.cboPeriodo->currentIndex(), -1);
    EXPECT_EQ(changes, 3);
}

// Up and Down move a date by one day and PageUp and PageDown by ten; Shift does not change the
// step. In leap 2024, PageUp takes 25 February to 6 March, and Down takes 1 March to 29 February.
// Each key moves only the edit it is pressed in.
TEST(PeriodFrame, ArrowKeysStepTheDateOfTheirEdit)
{
    TfmePeriodo frame;
    frame.SetDataIni(QDate(2024, 2, 25));
    frame.SetDataFin(QDate(2024, 3, 1));
    QTest::keyClick(frame.edtDataIni, Qt::Key_PageUp);
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 3, 6));
    QTest::keyClick(frame.edtDataIni, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 3, 5));
    QTest::keyClick(frame.edtDataFin, Qt::Key_Down);
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 2, 29));
    QTest::keyClick(frame.edtDataFin, Qt::Key_PageDown);
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 2, 19));
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 3, 5));
}

TEST(PeriodFrame, AnEmptyDateFailsToStepAndKeepsTheTexts)
{
    std::vector<QString> errors;
    // Errors from the frame's handlers are collected here instead of being shown, so the test can
    // count them.
    const ui::ExceptionHandler previous = ui::setExceptionHandler(
        [&](const std::exception_ptr &e) { errors.push_back(ui::exceptionMessage(e)); });
    TfmePeriodo frame;
    frame.SetDataIni(QVariant());
    frame.SetDataFin(QDate(2024, 1, 10));
    QTest::mouseClick(frame.btnProxMes, Qt::LeftButton);
    QTest::keyClick(frame.edtDataIni, Qt::Key_Up);
    // The previous handler is put back before the checks, so the lambda, which holds a reference
    // to the local vector, stays installed no longer than the test needs it.
    ui::setExceptionHandler(previous);
    // Two errors: one from the month button and one from the Up key, both failing on the empty
    // initial date. Neither failure writes into the edits.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(frame.edtDataIni->text().isEmpty());
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 1, 10));
}

// Escolher's second argument acts as Shift: without it the day becomes the anchor and a one-day
// selection, and with it the range reaches from the anchor to the chosen day.
TEST(MonthCalendar, ExtendsWithShiftUpToTheLongestRange)
{
    TMonthCalendar calendar;
    calendar.Escolher(QDate(2024, 3, 10), false);
    calendar.Escolher(QDate(2024, 3, 2), true);
    EXPECT_EQ(calendar.SelStart(), QDate(2024, 3, 2));
    EXPECT_EQ(calendar.SelEnd(), QDate(2024, 3, 10));

    // The range is capped at 365 days counted from the anchor. From 10 March 2024 the end lands on
    // 9 March 2025, because daysTo gives 364 and the first day is counted too.
    calendar.Escolher(QDate(2026, 1, 1), true); // from the anchor, 10 March 2024
    EXPECT_EQ(calendar.SelStart(), QDate(2024, 3, 10));
    EXPECT_EQ(calendar.SelEnd(), QDate(2025, 3, 9));
    EXPECT_EQ(calendar.SelStart().daysTo(calendar.SelEnd()) + 1, 365);

    calendar.Escolher(QDate(2024, 5, 1), false);
    EXPECT_EQ(calendar.SelStart(), calendar.SelEnd());
}

TEST(DateWindow, ADayPickedForTheFinalDateSetsOnlyIt)
{
    // The scope lets a queued callback act on the modal date window while the click that opened it
    // is still waiting.
    ModalDriverScope driver;
    TfmePeriodo frame;
    frame.SetClock([] { return QDate(2024, 5, 20); });
    frame.SetDataIni(QDate(2024, 5, 1));
    frame.SetDataFin(QDate(2024, 5, 2));
    driver->queue([](QDialog &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("frmDlgGetData"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Escolha a data"));
        auto *calendar = window.findChild<TMonthCalendar *>(QStringLiteral("MonthCalendar1"));
        ASSERT_NE(calendar, nullptr);
        // The calendar opens on the frame's clock day (20 May), not on the frame's current dates.
        EXPECT_EQ(calendar->SelStart(), QDate(2024, 5, 20)) << "shows today";
        calendar->Escolher(QDate(2024, 5, 17), false);
        testsupport::gui::saveScreenshot(&window, QStringLiteral("frmDlgGetData"));
        window.findChild<TkxButton *>(QStringLiteral("btnOk"))->Click();
        QCoreApplication::processEvents();
    });
    // btnDlgGetData2 belongs to the final date. Picking a single day there changes only that date
    // and leaves the initial 1 May alone.
    QTest::mouseClick(frame.btnDlgGetData2, Qt::LeftButton);
    EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 5, 1));
    EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 5, 17));
}

TEST(DateWindow, ARangeSetsBothDatesAndCancelChangesNothing)
{
    ModalDriverScope driver;
    TfmePeriodo frame;
    frame.SetClock([] { return QDate(2024, 5, 20); });
    // A range picked from either button sets both dates, so the same steps are run for each
    // button, and both dates are reset at the start of every pass.
    for (QToolButton *button : {frame.btnDlgGetData1, frame.btnDlgGetData2}) {
        SCOPED_TRACE(button->objectName().toStdString());
        frame.SetDataIni(QDate(2024, 1, 1));
        frame.SetDataFin(QDate(2024, 1, 2));
        driver->queue([](QDialog &window) {
            auto *calendar = window.findChild<TMonthCalendar *>();
            calendar->Escolher(QDate(2024, 4, 3), false);
            calendar->Escolher(QDate(2024, 4, 9), true);
            window.findChild<TkxButton *>(QStringLiteral("btnOk"))->Click();
            QCoreApplication::processEvents();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 4, 3));
        EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 4, 9));

        driver->queue([](QDialog &window) {
            window.findChild<TMonthCalendar *>()->Escolher(QDate(2024, 6, 1), false);
            // Cancelar drops the day just chosen, so both dates keep the range set by the previous
            // OK.
            window.findChild<TkxButton *>(QStringLiteral("btnCancelar"))->Click();
            QCoreApplication::processEvents();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(frame.GetDataIni().toDate(), QDate(2024, 4, 3));
        EXPECT_EQ(frame.GetDataFin().toDate(), QDate(2024, 4, 9));
    }
}

TEST(PeriodFrame, Screenshot)
{
    TfmePeriodo frame;
    frame.SetClock([] { return QDate(2024, 5, 20); });
    // Preset 1 (EsteMes) on 20 May 2024 fills the edits with 1 to 31 May before the frame is
    // captured; the frame's size is fixed at 250 by 57.
    frame.cboPeriodo->setCurrentIndex(1);
    frame.cboPeriodoChange();
    frame.show();
    testsupport::gui::saveScreenshot(&frame, QStringLiteral("fmePeriodo"));
    EXPECT_EQ(frame.size(), QSize(250, 57));
}

} // namespace
