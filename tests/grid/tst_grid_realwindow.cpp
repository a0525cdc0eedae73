// ctest-labels: x11
// The grid in a real X window with keys and clicks from the X server: masked
// cells (CPF, CNPJ, plate, date) take typed digits, show the mask as they
// fill and store the value without it; the calendar drops down from its
// button and from F2, a clicked day is written and Esc writes nothing.

#include "GridFixture.h"

#include "src/grid/XPopupCalendar.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"

#include <gtest/gtest.h>

namespace real = testsupport::gui::real;
using namespace gridtest;

namespace {

// Data column indexes, in the order DriverGrid creates the fields.
constexpr int kCpf = 0;
constexpr int kCnpj = 1;
constexpr int kPlaca = 2;
constexpr int kEmissao = 3;

// A window holding a grid over a one-record data set with four masked fields. The cases show that
// masks ending ";0;_" store the value without literals, while the date's ";1;" mask stores its
// slashes.
struct DriverGrid
{
    ClientDataSet ds;
    DataSource source;
    QWidget window;
    TXDBGrid *grid;

    // Building the window and grid here gives each test a fresh data set, record and grid.
    DriverGrid()
    {
        FieldDef cpf = FieldDef::of(QStringLiteral("cpf"), FieldType::String, 11);
        cpf.displayLabel = QStringLiteral("CPF");
        FieldDef cnpj = FieldDef::of(QStringLiteral("cnpj"), FieldType::String, 14);
        cnpj.displayLabel = QStringLiteral("CNPJ");
        FieldDef placa = FieldDef::of(QStringLiteral("placa"), FieldType::String, 7);
        placa.displayLabel = QStringLiteral("Placa");
        FieldDef emissao = FieldDef::of(QStringLiteral("emissao"), FieldType::Date);
        emissao.displayLabel = QStringLiteral("Emissão");
        ds.createDataSet({cpf, cnpj, placa, emissao});
        ds.fieldByName(QStringLiteral("cpf"))->setEditMask(QStringLiteral("999.999.999-99;0;_"));
        ds.fieldByName(QStringLiteral("cnpj"))
            ->setEditMask(QStringLiteral("99.999.999/9999-99;0;_"));
        // With the '>' prefix, the plate's typed letters appear in upper case, as the "abc1d23"
        // case shows.
        ds.fieldByName(QStringLiteral("placa"))->setEditMask(QStringLiteral(">LLL0A00;0;_"));
        ds.fieldByName(QStringLiteral("emissao"))->setEditMask(QStringLiteral("!99/99/0000;1;_"));
        // Only the issue date is filled, with 05/07/2024, the value that must survive Esc in the
        // calendar test.
        ds.appendRecord({QVariant(), QVariant(), QVariant(), QDate(2024, 7, 5)});
        ds.first();
        source.setDataSet(&ds);
        window.setWindowTitle(QStringLiteral("Condutores"));
        window.resize(640, 200);
        // The grid is a child of the window and is destroyed with it.
        grid = new TXDBGrid(&window);
        grid->setGeometry(0, 0, 640, 200);
        grid->SetDataSource(&source);
    }
    QString value(const char *name) { return ds.fieldByName(QString::fromLatin1(name))->asString(); }
    TXDBGridInplaceEdit *editor() { return grid->GridEditor(); }
    // Converts a data column to the grid's raw column, then takes the first row below the titles,
    // the record's row.
    QRect cell(int dataCol) { return grid->CellRect(grid->DataToRawColumn(dataCol), grid->TitleOffset()); }
    // Clicks through the X server at the cell's centre, in viewport coordinates.
    void clickCell(int dataCol) { real::click(grid->viewport(), cell(dataCol).center()); }
};

} // namespace

TEST(GridRealWindow, MaskedCellsTakeTypedDigitsAndStoreThemWithoutTheMask)
{
    // The test needs real X input. Without it, the test is skipped, or failed on CI, by the shared
    // macro.
    if (!real::available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    DriverGrid g;
    ASSERT_TRUE(real::activate(&g.window));
    struct Case
    {
        const char *name;
        int column;
        const char *typed;
        const char *shown;
        const char *field;
        const char *stored;
    };
    const Case cases[] = {
        {"CPF", kCpf, "38172945655", "381.729.456-55", "cpf", "38172945655"},
        {"CNPJ", kCnpj, "11222333000181", "11.222.333/0001-81", "cnpj", "11222333000181"},
        {"plate", kPlaca, "abc1d23", "ABC1D23", "placa", "ABC1D23"},
        {"date", kEmissao, "15082024", "15/08/2024", "emissao", "15/08/2024"},
    };
    // The same record is edited column by column. Each case types into a different field.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is not open yet, so waiting for the selected column avoids typing into the
        // previous cell.
        g.clickCell(c.column);
        ASSERT_TRUE(real::waitFor([&] { return g.grid->GetSelectedIndex() == c.column; }));
        // The first digit opens the editor, as a clerk types straight away.
        real::type(QString::fromLatin1(c.typed).left(1));
        ASSERT_TRUE(real::waitFor([&] { return g.editor() && g.editor()->hasFocus(); }));
        // After one digit only the first shown character is certain, since the mask's literals may
        // or may not be drawn yet.
        const QString partial = g.editor()->displayText();
        EXPECT_TRUE(partial.startsWith(QString::fromLatin1(c.shown).left(1)))
            << partial.toStdString();
        real::type(QString::fromLatin1(c.typed).mid(1));
        EXPECT_TRUE(real::waitFor(
            [&] { return g.editor()->displayText() == QString::fromLatin1(c.shown); }))
            << g.editor()->displayText().toStdString();
        // Return ends the edit and writes the field, which is then read back without the mask
        // literals.
        real::key(QStringLiteral("Return"));
        EXPECT_TRUE(real::waitFor([&] { return g.value(c.field) == QString::fromLatin1(c.stored); }))
            << g.value(c.field).toStdString();
        // Posts a record still in edit, so the next case starts from Browse.
        if (g.ds.state() != DataSetState::Browse)
            g.ds.post();
    }
}

TEST(GridRealWindow, TheCalendarDropsDownAndAClickedDayIsWritten)
{
    if (!real::available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    // Fixes today for the calendar. The inner block destroys the grid and its popup before the
    // provider is cleared.
    TXMonthCalendar::SetTodayProvider([] { return QDate(2024, 7, 10); });
    {
        DriverGrid g;
        ASSERT_TRUE(real::activate(&g.window));
        g.clickCell(kEmissao);
        ASSERT_TRUE(real::waitFor([&] { return g.grid->GetSelectedIndex() == kEmissao; }));
        // Return on the date cell opens the in-place editor, whose calendar popup is then fetched.
        real::key(QStringLiteral("Return"));
        ASSERT_TRUE(real::waitFor([&] { return g.editor() && g.editor()->isVisible(); }));
        auto *calendar = qobject_cast<TXPopupCalendar *>(g.editor()->Calendar());
        ASSERT_NE(calendar, nullptr);

        // F2 opens, Esc closes without writing.
        real::key(QStringLiteral("F2"));
        ASSERT_TRUE(real::waitFor([&] { return calendar->isVisible(); }));
        // Esc closes only the popup. The editor stays visible.
        real::key(QStringLiteral("Escape"));
        EXPECT_TRUE(real::waitFor([&] { return !calendar->isVisible(); }));
        // Waiting for idle lets any late events land before the field is checked as unchanged.
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(g.value("emissao"), QStringLiteral("05/07/2024"));
        EXPECT_TRUE(g.editor()->isVisible());

        // The button opens it; a clicked day goes into the field.
        real::click(g.editor(), g.editor()->ButtonRect().center());
        ASSERT_TRUE(real::waitFor([&] { return calendar->isVisible(); }));
        EXPECT_TRUE(g.editor()->hasFocus()) << "the focus stays in the editor";
        screenshotWithPopup(g.window, *calendar, QStringLiteral("grid_realwindow_calendar"));
        // The popup closes on the day click. A record still in edit is posted before the stored
        // text is checked.
        real::click(calendar, calendar->DayRect(QDate(2024, 7, 23)).center());
        EXPECT_TRUE(real::waitFor([&] { return !calendar->isVisible(); }));
        if (g.ds.state() != DataSetState::Browse)
            g.ds.post();
        EXPECT_EQ(g.value("emissao"), QStringLiteral("23/07/2024"));
    }
    TXMonthCalendar::SetTodayProvider({});
}
