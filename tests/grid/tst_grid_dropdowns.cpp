// ctest-labels: gui
// The calendar and the calculator the cell editor drops down, on a grid over
// a data set with date, date-time and numeric columns: every way of opening
// them (button, F2, Alt+Down, Ctrl+Enter), what a pick writes into the
// field, Esc and a lost focus that write nothing, and the grid's looks the
// popups take.

#include "GridFixture.h"

#include "src/grid/XDBGridErrors.h"
#include "src/grid/XPopupCalculator.h"
#include "src/grid/XPopupCalendar.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QMenu>

using namespace gridtest;

namespace {

// Today as the calendar sees it.
struct FixedToday
{
    // Installs a provider that makes the calendar's today the given day, so tests that open the
    // calendar on an empty cell get the same date on every run, such as 10 July 2024 below.
    explicit FixedToday(QDate day)
    {
        TXMonthCalendar::SetTodayProvider([day] { return day; });
    }
    // Sets an empty provider when the object goes out of scope, so the fixed day holds only for
    // the test that declares it.
    ~FixedToday() { TXMonthCalendar::SetTodayProvider({}); }
};

// Data column indexes in the order the fields are created (codigo 0, emissao 1, saida 2, valor 3).
// They serve both as Columns().Items indexes and as the data column passed to goTo.
constexpr int kEmissao = 1;
constexpr int kSaida = 2;
constexpr int kValor = 3;

// Trips: an emission date, a departure date and time, and a value.
struct TripGrid
{
    // A data set with a Date, a DateTime and a Float field, so that one grid can open both the
    // calendar and the calculator.
    ClientDataSet trips;
    DataSource source;
    QWidget window;
    TXDBGrid *grid;

    // Columns are added before SetDataSource, and the window is activated with the grid focused.
    // Keys sent through pressKey then land on the grid, or on its editor once that takes the
    // focus.
    TripGrid()
    {
        trips.createDataSet({FieldDef::of(QStringLiteral("codigo"), FieldType::Integer),
                             FieldDef::of(QStringLiteral("emissao"), FieldType::Date),
                             FieldDef::of(QStringLiteral("saida"), FieldType::DateTime),
                             FieldDef::of(QStringLiteral("valor"), FieldType::Float)});
        // Record 1 holds the values the tests expect to start from: the calendar opens on 5 July,
        // 14:30 is the time a new day must keep, and the calculator shows "10".
        trips.appendRecord({1, QDate(2024, 7, 5), QDateTime(QDate(2024, 7, 6), QTime(14, 30)),
                            10.0});
        trips.appendRecord({2, QDate(2024, 7, 8), QDateTime(QDate(2024, 7, 9), QTime(7, 0)),
                            25.5});
        // Makes record 1 current; every test reads and writes that record.
        trips.first();
        source.setDataSet(&trips);
        window.move(40, 40);
        window.resize(560, 240);
        grid = new TXDBGrid(&window);
        grid->setGeometry(0, 0, 560, 240);
        for (const char *name : {"codigo", "emissao", "saida", "valor"}) {
            TXColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(name));
            c->SetWidth(130);
        }
        // Only the value column is given a button style here. The date columns get no style, yet
        // the tests expect them to drop down the calendar.
        grid->Columns().Items(kValor)->SetButtonStyle(cbsCalculator);
        grid->SetDataSource(&source);
        window.show();
        window.activateWindow();
        grid->setFocus();
        QApplication::processEvents();
    }

    // Converts the data column to the grid's raw column before moving the cursor there.
    void goTo(int dataCol) { grid->GoToColumn(grid->DataToRawColumn(dataCol), 0); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { pressKey(grid, k, m); }
    void type(const QString &text) { typeText(grid, text); }
    TXDBGridInplaceEdit *editor() { return grid->GridEditor(); }
    // Return is pressed only when the editor is not already open. Calling this a second time
    // therefore leaves an open editor as it is.
    void openEditor()
    {
        if (!grid->EditorMode())
            key(Qt::Key_Return);
        // An ASSERT in this helper ends only the helper on failure; the calling test goes on
        // unless it checks for fatal failures itself.
        ASSERT_TRUE(editor() && editor()->isVisible());
    }
    // qobject_cast yields null when the editor's calendar is absent or of another type. shown()
    // accepts that null and reports false.
    TXPopupCalendar *calendar() { return qobject_cast<TXPopupCalendar *>(editor()->Calendar()); }
    TXPopupCalculator *calculator()
    {
        return qobject_cast<TXPopupCalculator *>(editor()->Calculator());
    }
    // A popup counts as shown only when the widget is visible and the editor also reports its list
    // as visible.
    bool shown(QWidget *popup) { return popup && popup->isVisible() && editor()->ListVisible(); }
    // Press and release are sent separately at the centre of the editor's button rectangle, in the
    // editor's own coordinates.
    void clickButton()
    {
        const QPoint at = editor()->ButtonRect().center();
        QTest::mousePress(editor(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(editor(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // The release on the day is what accepts it. The Escape test sends only a press and expects
    // nothing to be written.
    void pickDay(const QDate &day)
    {
        const QPoint at = calendar()->DayRect(day).center();
        QTest::mousePress(calendar(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(calendar(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // Posts only when the data set left Browse, which is the case when a pick or an edit opened
    // the record for writing.
    void post()
    {
        if (trips.state() != DataSetState::Browse)
            trips.post();
    }
    // Reads the field of the current record, which is record 1 in every test here.
    QVariant value(const char *field) { return trips.fieldByName(QString::fromLatin1(field))->value(); }
};

} // namespace

// Each way gets a fresh grid and writes a different day, so a way that writes nothing fails the
// date check.
TEST(GridDropDowns, EveryWayOpensTheCalendarAndAPickedDayIsWritten)
{
    FixedToday today(QDate(2024, 7, 10));
    struct Way
    {
        const char *name;
        std::function<void(TripGrid &)> open;
    };
    const Way ways[] = {
        {"button", [](TripGrid &g) { g.clickButton(); }},
        {"F2", [](TripGrid &g) { g.key(Qt::Key_F2); }},
        {"Alt+Down", [](TripGrid &g) { g.key(Qt::Key_Down, Qt::AltModifier); }},
        {"Ctrl+Enter", [](TripGrid &g) { g.key(Qt::Key_Return, Qt::ControlModifier); }},
    };
    // Days follow the order of ways: button 15, F2 16, Alt+Down 17, Ctrl+Enter 18 July.
    int day = 15;
    for (const Way &way : ways) {
        // Tags any failure inside the loop with the way being tried.
        SCOPED_TRACE(way.name);
        TripGrid g;
        g.goTo(kEmissao);
        g.openEditor();
        ASSERT_EQ(g.editor()->EditStyle(), esDropDownList);
        EXPECT_FALSE(g.editor()->ListVisible());
        way.open(g);
        ASSERT_TRUE(g.shown(g.calendar()));
        EXPECT_EQ(g.calendar()->Value().date(), QDate(2024, 7, 5)) << "it opens on the cell's date";
        // The popup's top edge must equal the global y of the editor's bottom edge.
        EXPECT_EQ(g.calendar()->geometry().top(),
                  g.editor()->mapToGlobal(QPoint(0, g.editor()->height())).y())
            << "it drops down under the cell";
        EXPECT_TRUE(g.editor()->hasFocus()) << "the focus stays in the editor";
        g.pickDay(QDate(2024, 7, day));
        EXPECT_FALSE(g.shown(g.calendar()));
        g.post();
        EXPECT_EQ(g.value("emissao").toDate(), QDate(2024, 7, day));
        ++day;
    }
}

TEST(GridDropDowns, EscapeAndALostFocusCloseWithoutWriting)
{
    FixedToday today(QDate(2024, 7, 10));
    TripGrid g;
    g.goTo(kEmissao);
    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calendar()));
    // Clicking a day selects it; only the release on a day would accept.
    const QPoint at = g.calendar()->DayRect(QDate(2024, 7, 20)).center();
    // A press without a release selects 20 July without accepting it; Escape must then discard
    // that selection.
    QTest::mousePress(g.calendar(), Qt::LeftButton, {}, at);
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.shown(g.calendar()));
    EXPECT_TRUE(g.editor()->isVisible()) << "Esc closed the popup, not the editor";
    g.post();
    // Still 5 July, the date the record started with.
    EXPECT_EQ(g.value("emissao").toDate(), QDate(2024, 7, 5));

    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calendar()));
    // The new line edit is a child of the window, so the window owns and deletes it.
    auto *other = new QLineEdit(&g.window);
    other->setGeometry(0, 220, 80, 20);
    other->show();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(g.calendar()->isVisible()) << "the editor lost the focus";
    g.post();
    EXPECT_EQ(g.value("emissao").toDate(), QDate(2024, 7, 5));
}

TEST(GridDropDowns, ADateTimeCellKeepsItsTimeOfDay)
{
    FixedToday today(QDate(2024, 7, 10));
    TripGrid g;
    g.goTo(kSaida);
    g.openEditor();
    g.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(g.shown(g.calendar()));
    g.pickDay(QDate(2024, 7, 12));
    g.post();
    // The day changed to 12 July while 14:30 from the old value stayed.
    EXPECT_EQ(g.value("saida").toDateTime(), QDateTime(QDate(2024, 7, 12), QTime(14, 30)));

    // An empty cell opens on today.
    g.trips.edit();
    // Clearing the field inside edit() and posting leaves saida empty on record 1.
    g.trips.fieldByName(QStringLiteral("saida"))->clear();
    g.post();
    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calendar()));
    EXPECT_EQ(g.calendar()->Value().date(), QDate(2024, 7, 10));
    // Return accepts the calendar's current value, today. The written DateTime has no time to keep
    // from the empty cell, so it is midnight.
    g.key(Qt::Key_Return);
    EXPECT_FALSE(g.shown(g.calendar()));
    g.post();
    EXPECT_EQ(g.value("saida").toDateTime(), QDateTime(QDate(2024, 7, 10), QTime(0, 0)));
}

TEST(GridDropDowns, TheCalculatorWorksOnTheCellsValue)
{
    TripGrid g;
    g.goTo(kValor);
    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calculator()));
    // The Float 10.0 is shown as "10", with no decimals.
    EXPECT_EQ(g.calculator()->Display()->Text(), QStringLiteral("10"));
    // Typed keys reach the calculator while it is shown; Enter takes its result.
    g.type(QStringLiteral("*3"));
    EXPECT_EQ(g.editor()->text(), QStringLiteral("10")) << "the keys did not type into the cell";
    g.key(Qt::Key_Return);
    EXPECT_FALSE(g.shown(g.calculator()));
    g.post();
    EXPECT_DOUBLE_EQ(g.value("valor").toDouble(), 30.0);

    // Esc leaves the value; the OK button of the calculator takes it.
    g.openEditor();
    // Ctrl+Enter opens the calculator; "+5" would make 35, but Escape must leave 30.
    g.key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(g.shown(g.calculator()));
    g.type(QStringLiteral("+5"));
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.shown(g.calculator()));
    g.post();
    EXPECT_DOUBLE_EQ(g.value("valor").toDouble(), 30.0);

    g.openEditor();
    g.clickButton();
    ASSERT_TRUE(g.shown(g.calculator()));
    // 30 / 4 = 7.5, taken by the calculator's OK button instead of Enter.
    for (const char *caption : {"/", "4", "OK"})
        QTest::mouseClick(g.calculator()->Button(QString::fromLatin1(caption)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(g.shown(g.calculator()));
    g.post();
    EXPECT_DOUBLE_EQ(g.value("valor").toDouble(), 7.5);
}

TEST(GridDropDowns, ThePopupsTakeTheGridsLook)
{
    FixedToday today(QDate(2024, 7, 10));
    TripGrid g;
    // With clNone as the editor colour, the test expects the popup to use the fixed colour set on
    // the next line.
    g.grid->SetEditorColor(clNone);
    g.grid->SetFixedColor(RGBColor(200, 220, 240));
    g.grid->SetListBorder(lbMild);
    g.grid->Gradient().SetActive(true);
    g.grid->Gradient().SetOptions(TXFGradientOptions{goGradient});
    // These list options are expected to reach the calendar as WeekNumbers and CloseOnToday.
    g.grid->Columns().Items(kEmissao)->SetListOptions(
        TXListOptions{loShowToday, loShowWeekNumbers, loAutoTodayClose});
    g.goTo(kEmissao);
    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calendar()));
    TXPopupCalendar *cal = g.calendar();
    EXPECT_EQ(cal->MonthBackColor(), RGBColor(200, 220, 240))
        << "without an editor colour the popup takes the fixed colour";
    EXPECT_TRUE(cal->WeekNumbers());
    EXPECT_TRUE(cal->CloseOnToday());
    EXPECT_EQ(cal->ListBorder(), lbMild);
    EXPECT_TRUE(cal->Gradient().Active());
    g.key(Qt::Key_Escape);

    g.grid->SetEditorColor(RGBColor(255, 250, 210));
    g.goTo(kValor);
    g.openEditor();
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.shown(g.calculator()));
    EXPECT_EQ(g.calculator()->Color(), RGBColor(255, 250, 210));
    // The calculator paints its gradient even under a desktop style.
    const bool themed = ThemesActive();
    SetThemesActive(true);
    const QImage picture = g.calculator()->grab().toImage();
    SetThemesActive(themed);
    // A strip three pixels high at x 2 to 201, y 150 to 152. colourShare skips pixels that fall
    // outside the image.
    const QRect strip(2, 150, 200, 3);
    EXPECT_LT(colourShare(picture, strip, QColor(255, 250, 210).rgb()), 0.5)
        << "the panel colour gave way to the gradient";
    screenshotWithPopup(g.window, *g.calculator(), QStringLiteral("grid_dropdown_calculator"));
    g.key(Qt::Key_Escape);
}

TEST(GridDropDowns, AYearMenuChoiceThatMakesNoDateIsRefused)
{
    FixedToday today(QDate(2024, 7, 10));
    // Messages the code under test shows are collected by ui, whose texts the test compares below.
    testsupport::ScriptedUserInterfaceScope ui;
    TripGrid g;
    g.trips.edit();
    // 29 February 2024 is valid because 2024 is a leap year, so the year menu is tried against a
    // leap day.
    g.trips.fieldByName(QStringLiteral("emissao"))->setValue(QDate(2024, 2, 29));
    g.post();
    g.goTo(kEmissao);
    g.openEditor();
    g.key(Qt::Key_F2);
    TXPopupCalendar *cal = g.calendar();
    ASSERT_TRUE(g.shown(cal));
    cal->RefreshYearMenu();
    // 2019 … 2029: 2025 has no 29 February, 2028 has one.
    cal->YearMenu()->actions().at(6)->trigger();
    // The exact message shows the date that could not be made, in day/month/year form.
    EXPECT_EQ(ui->messageTexts(), QStringList{QStringLiteral("Data inválida: 29/02/2025")});
    EXPECT_EQ(cal->Value().date(), QDate(2024, 2, 29)) << "the date stays";
    EXPECT_TRUE(g.shown(cal));
    // Chosen with the mouse: the menu is the calendar's, not a click
    // elsewhere that would close the popup.
    QMenu *menu = cal->YearMenu();
    menu->popup(cal->mapToGlobal(cal->YearRect().center()));
    QApplication::processEvents();
    // Index 9 counted from 2019 is 2028, which has a 29 February, so this choice is accepted.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(9)).center());
    QApplication::processEvents();
    EXPECT_EQ(cal->Value().date(), QDate(2028, 2, 29));
    EXPECT_TRUE(g.shown(cal));
    // Return accepts 29 February 2028 from the still open calendar.
    g.key(Qt::Key_Return);
    g.post();
    EXPECT_EQ(g.value("emissao").toDate(), QDate(2028, 2, 29));
}
