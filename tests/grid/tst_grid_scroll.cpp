// ctest-labels: gui
// Scrolling and row selection on a grid over a client data set: the wheel
// and its rows per notch, the vertical bar's range for small and empty data
// sets, the bar's actions, scrolling with the pointer beyond an edge, the
// rows that Shift, Ctrl and Alt select with keys and clicks, and how far
// the grid scrolls sideways to show the current cell.

#include "GridFixture.h"

#include "src/grid/XGridStyle.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include <functional>
#include <set>

using namespace gridtest;

namespace {

// Tests drive a data-aware grid through three fixtures. ScrollGrid puts a focused grid with the
// form's columns over a client data set and reads the selection back as record numbers.
// UnnumberedGrid uses a grid subclass that reports its data set as unsequenced, over 40 records,
// with an auto-number column in front. SidewaysGrid builds columns of given widths and resizes
// until the viewport is exactly the width asked for. Most table-driven tests build a fresh fixture
// for each case; the bar-action test instead puts one window back into the same state before each
// case.
struct ScrollGrid : GridWindow
{
    // Columns are added before the data source is attached, and the grid is then focused so that
    // the key helpers reach it; the default size leaves room for several rows.
    explicit ScrollGrid(int rows, QSize size = QSize(560, 300))
        : GridWindow(rows, size)
    {
        addFormColumns(*grid);
        grid->SetDataSource(&source);
        focus();
    }
    // The flags are ORed into the current options, so options set earlier stay on and extra can
    // add flags such as dgAutoUnselectOff.
    void multiSelect(TXDBGridOptions extra = {})
    {
        grid->SetOptions(grid->Options() | TXDBGridOptions{dgMultiSelect} | extra);
    }
    // The record numbers of the selected rows.
    std::set<int> selected()
    {
        std::set<int> rows;
        // Visiting the bookmarks moves the data set's cursor, so the current bookmark is saved and
        // restored; tests check recNo() right after calling selected(), and that check depends on
        // the restore.
        const QByteArray here = dataSet.bookmark();
        // Each selected row is held as a bookmark and is turned into a record number by going to
        // it; the set sorts the numbers and drops any repeats.
        for (const QByteArray &b : grid->SelectedRows().List()) {
            dataSet.gotoBookmark(b);
            rows.insert(dataSet.recNo());
        }
        dataSet.gotoBookmark(here);
        return rows;
    }
};

} // namespace

// From record 1, two Shift+Down steps select 1 to 3 and Shift+Up shrinks that back to {1, 2}, so
// the anchor stays on record 1 while the cursor moves.
TEST(GridScroll, ShiftArrowsGrowAndShrinkTheSelectionFromTheAnchor)
{
    ScrollGrid w(8);
    w.multiSelect();
    w.dataSet.first();
    w.key(Qt::Key_Down, Qt::ShiftModifier);
    w.key(Qt::Key_Down, Qt::ShiftModifier);
    w.key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w.selected(), (std::set<int>{1, 2}));
    EXPECT_EQ(w.dataSet.recNo(), 2);
    screenshot(w.window, QStringLiteral("grid-shift-selection"));
    // Up past the anchor selects upwards.
    w.dataSet.setRecNo(5);
    // The plain move goes from 5 to 6, and 6 becomes the new anchor: two Shift+Up steps then cover
    // 6, 5 and 4.
    w.key(Qt::Key_Down); // a plain move ends the selection
    EXPECT_TRUE(w.selected().empty());
    w.key(Qt::Key_Up, Qt::ShiftModifier);
    w.key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w.selected(), (std::set<int>{4, 5, 6}));
}

TEST(GridScroll, KeysSelectAPageTheRestAndAll)
{
    ScrollGrid w(40);
    w.multiSelect();
    w.dataSet.first();
    // page is the number of data rows that show. Shift+PageDown from record 1 lands on page + 1
    // and selects both ends, so page + 1 rows are selected.
    const int page = w.grid->VisibleDataRows();
    w.key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(int(w.selected().size()), page + 1);
    EXPECT_EQ(w.dataSet.recNo(), page + 1);
    // Ctrl+Shift+End extends the selection from the anchor to the last record, which selects all
    // 40.
    w.key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(int(w.selected().size()), 40);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(w.selected().empty()) << "Ctrl+Home resets the selection";
    int changes = 0;
    w.grid->OnSelectedRowsChanged = [&](TXCustomDBGrid *) {
        ++changes;
    };
    // With dgDelaySelectedRows taken out of the extended options, Ctrl+A must raise exactly one
    // change notification even though it selects all 40 rows.
    w.grid->SetOptionsEx(w.grid->OptionsEx() - TXDBGridOptionsEx{dgDelaySelectedRows});
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(int(w.selected().size()), 40);
    EXPECT_EQ(changes, 1) << "one notification for the whole walk";
    EXPECT_EQ(w.dataSet.recNo(), 1) << "the current record stays";
    // dgExtendedSelect is removed from the options, and Ctrl+A must then select nothing.
    w.grid->SetOptions(w.grid->Options() - TXDBGridOptions{dgExtendedSelect});
    w.key(Qt::Key_Escape);
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.selected().empty()) << "Ctrl+A needs extended selection";
}

TEST(GridScroll, ClicksSelectByTheirModifiers)
{
    struct Case
    {
        const char *name;
        TXDBGridOptions options;
        // When set, the case also adds dgClickSelectOff to the extended options.
        bool clickSelectOff;
        bool start; // a plain click on record 2 first
        int record;
        Qt::KeyboardModifiers modifiers;
        std::set<int> expected;
    };
    // Six records with record 2 as the starting selection. Shift+Ctrl to 4 toggles 2 to 4: 2 drops
    // out and 3 and 4 come in, giving {3, 4}. Ctrl+Alt inverts {2} over 1 to 6.
    const Case cases[] = {
        {"plain click", {}, false, false, 4, Qt::NoModifier, {4}},
        {"plain click, click-select off", {}, true, false, 4, Qt::NoModifier, {}},
        {"Ctrl adds a row", {}, false, true, 4, Qt::ControlModifier, {2, 4}},
        {"Ctrl removes a row", {}, false, true, 2, Qt::ControlModifier, {}},
        {"Shift selects from the anchor", {}, false, true, 5, Qt::ShiftModifier, {2, 3, 4, 5}},
        {"Shift+Ctrl toggles from the anchor",
         {},
         false,
         true,
         4,
         Qt::ShiftModifier | Qt::ControlModifier,
         {3, 4}},
        {"Alt clears", {}, false, true, 4, Qt::AltModifier, {}},
        {"Shift+Alt selects all",
         {},
         false,
         true,
         4,
         Qt::ShiftModifier | Qt::AltModifier,
         {1, 2, 3, 4, 5, 6}},
        {"Ctrl+Alt inverts",
         {},
         false,
         true,
         4,
         Qt::ControlModifier | Qt::AltModifier,
         {1, 3, 4, 5, 6}},
        {"auto-unselect off keeps the rows",
         {dgAutoUnselectOff},
         false,
         true,
         4,
         Qt::NoModifier,
         {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new six-record grid for each case, so no case sees an earlier case's selection or
        // options.
        ScrollGrid w(6);
        w.multiSelect(c.options);
        if (c.clickSelectOff)
            w.grid->SetOptionsEx(w.grid->OptionsEx() | TXDBGridOptionsEx{dgClickSelectOff});
        if (c.start) {
            // w.row takes a zero-based data row: row(1) is record 2, and row(c.record - 1) is the
            // case's record, as the recNo check below confirms.
            w.click(2, w.row(1));
            // Under dgAutoUnselectOff the plain click's selection is not checked. Record 2 is
            // selected with SelectCurrentRow so that the case can show a later plain click keeps
            // it.
            if (!c.options.Contains(dgAutoUnselectOff)) {
                ASSERT_EQ(w.selected(), (std::set<int>{2}));
            } else {
                w.grid->SelectCurrentRow();
            }
        }
        w.click(3, w.row(c.record - 1), c.modifiers);
        EXPECT_EQ(w.selected(), c.expected);
        EXPECT_EQ(w.dataSet.recNo(), c.record);
    }
}

TEST(GridScroll, TheWheelMovesByItsRowsPerNotch)
{
    ScrollGrid w(60);
    TXCustomDBGrid &g = *w.grid;
    // Three rows per notch. The steps below are worked from record 5.
    g.SetWheelScrollRows(3);
    w.dataSet.setRecNo(5);
    const int row = g.Row();
    const int first = g.DataLink().firstRecord();
    // A notch down moves from record 5 to 8. The top record's index also rises by 3, so the window
    // scrolls under a row that stays put.
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 8);
    EXPECT_EQ(g.Row(), row) << "the record under the current row changes, the row stays";
    EXPECT_EQ(g.DataLink().firstRecord(), first + 3);
    // Two notches up are 6 rows: from 8 back to 2.
    w.wheel(2);
    EXPECT_EQ(w.dataSet.recNo(), 2);

    // Without double buffering the cursor moves inside the window.
    g.SetDoubleBuffered(false);
    // From record 1, one notch down reaches record 4, and the top index stays 0 because the cursor
    // moves within the window.
    w.dataSet.first();
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 4);
    EXPECT_EQ(g.DataLink().firstRecord(), 0);

    // A negative value is stored as -1, which WheelScrollRowCount turns into the data link's
    // buffer count: a page per notch.
    g.SetWheelScrollRows(-5);
    EXPECT_EQ(g.WheelScrollRows(), -1);
    EXPECT_EQ(g.WheelScrollRowCount(), g.DataLink().bufferCount()) << "a page per notch";

    // A handler may take the wheel over.
    bool handled = true;
    // The handler reports through h whether it took the event. While handled is true the notch
    // below leaves the record at 4.
    g.OnMouseWheelDown = [&](TXCustomDBGrid *, Qt::KeyboardModifiers, const QPoint &, bool &h) {
        h = handled;
    };
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 4);

    // With the data set closed the count falls to one row. DoMouseWheelDown must still return true
    // when the handler does not take the event.
    w.dataSet.close();
    EXPECT_EQ(g.WheelScrollRowCount(), 1) << "one row without data";
    handled = false;
    EXPECT_TRUE(g.DoMouseWheelDown(Qt::NoModifier, QPoint()));
}

TEST(GridScroll, TheVerticalBarShowsTheRecordsOfSmallAndEmptyDataSets)
{
    struct Case
    {
        const char *name;
        bool flat;
        TScrollStyle autoHidden;
        TScrollStyle thumb;
        int records;
        int min, max, page, value;
        bool hidden;
    };
    // With ten visible rows: the bar's range in its own terms (the maximum
    // is the last position the thumb's top reaches).
    const Case cases[] = {
        {"three records", false, ssNone, ssNone, 3, 1, 3, 1, 2, false},
        {"three records with a thumb page", false, ssNone, ssVertical, 3, 1, 3, 10, 2, false},
        {"three records, auto-hidden", true, ssVertical, ssVertical, 3, 1, 1, 10, 1, true},
        {"empty", false, ssNone, ssNone, 0, 0, 4, 1, 0, false},
        {"empty with a thumb page", false, ssNone, ssVertical, 0, 0, 4, 2, 0, false},
        {"empty, auto-hidden", true, ssVertical, ssVertical, 0, 1, 1, 2, 0, true},
        {"one record gets a step", false, ssNone, ssNone, 1, 1, 2, 1, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetThemesActive(!c.flat);
        GridWindow w(c.records);
        addFormColumns(*w.grid);
        w.grid->ScrollProp().SetAutoHidden(c.autoHidden);
        w.grid->ScrollProp().SetThumbBar(c.thumb);
        const int rowHeight = 24;
        // A height aimed at ten rows of 24 pixels; only at least four visible rows are required.
        w.grid->resize(560, 60 + 10 * rowHeight);
        w.grid->SetDataSource(&w.source);
        w.show();
        // Record 2 is made current when it exists, which gives the value 2 for three records; a
        // lone record stays at 1.
        if (c.records > 1)
            w.dataSet.setRecNo(2);
        SetThemesActive(true);
        QScrollBar *bar = w.grid->verticalScrollBar();
        ASSERT_GE(w.grid->VisibleDataRows(), 4);
        EXPECT_EQ(bar->minimum(), c.min);
        EXPECT_EQ(bar->maximum(), c.max);
        // With a vertical thumb bar and records, the page step must equal the visible rows, and
        // the table's page value is not used; it is checked only in the other cases.
        if (c.thumb == ssVertical && c.records > 0) {
            EXPECT_EQ(bar->pageStep(), w.grid->VisibleDataRows());
        } else {
            EXPECT_EQ(bar->pageStep(), c.page);
        }
        // A hidden bar's value is not checked, but its visibility always is.
        if (!c.hidden) {
            EXPECT_EQ(bar->value(), c.value);
        }
        EXPECT_EQ(bar->isVisible(), !c.hidden);
    }
}

TEST(GridScroll, BarActionsAndThePointerBeyondAnEdgeMoveByTheVisibleRows)
{
    ScrollGrid w(60);
    TXCustomDBGrid &g = *w.grid;
    QScrollBar *bar = g.verticalScrollBar();
    w.dataSet.setRecNo(20);
    // firstRecord is zero-based, so adding 1 gives the top row's record number; last is the bottom
    // row's.
    const int first = g.DataLink().firstRecord() + 1; // record number of the top row
    const int last = first + g.DataLink().recordCount() - 1;
    struct Case
    {
        const char *name;
        std::function<void()> act;
        int expected;
    };
    const int visible = g.VisibleDataRows();
    // A line step moves to the record just past the window's edge. A page step moves by the
    // visible rows from record 20. Top and bottom go to records 1 and 60. The pointer timer above
    // or below acts like a line step.
    const Case cases[] = {
        {"line down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, last + 1},
        {"line up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, first - 1},
        {"page down",
         [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
         20 + visible},
        {"page up", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); }, 20 - visible},
        {"top", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }, 1},
        {"bottom", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }, 60},
        {"pointer above", [&] { g.TimedScroll(sdUp); }, first - 1},
        {"pointer below", [&] { g.TimedScroll(sdDown); }, last + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Record 20 is put back at the same zero-based row: if the top row shows record 15, record
        // 20 goes to row 5. The ASSERT then confirms the window is the same as at the start.
        w.dataSet.setRecNo(20);
        // Back to the same window whatever the previous case did.
        g.DataLink().placeActiveRecord(20 - first);
        ASSERT_EQ(g.DataLink().firstRecord() + 1, first);
        c.act();
        EXPECT_EQ(w.dataSet.recNo(), c.expected);
        // Here the bar's value is the current record number itself.
        EXPECT_EQ(bar->value(), c.expected);
    }
}

namespace {

// A grid over a data set that gives no record numbers (as a query that
// fetches as it goes).
class UnnumberedDataSetGrid : public TXDBGrid
{
public:
    using TXDBGrid::TXDBGrid;
    // Returning false for every data set is what puts the grid into the unnumbered mode tested
    // below.
    bool DataSetSequenced() const override { return false; }
};

// A grid over 40 unnumbered records with a numbering column in front.
struct UnnumberedGrid
{
    // The data set and source are declared before the window, so they are destroyed after it. The
    // window, as the grid's Qt parent, deletes the grid first.
    ClientDataSet dataSet;
    DataSource source;
    QWidget window;
    TXDBGrid *grid;
    TXColumn *numbers;

    explicit UnnumberedGrid(bool forceSequence)
    {
        dataSet.createDataSet(vehicleDefs());
        fillVehicles(dataSet, 40);
        dataSet.first();
        source.setDataSet(&dataSet);
        window.resize(560, 300);
        // The window is the grid's parent and owns it.
        grid = new UnnumberedDataSetGrid(&window);
        grid->setGeometry(0, 0, 560, 300);
        // The auto-number column is added before the form columns, so it comes first.
        numbers = grid->Columns().Add();
        numbers->SetAutoNumber(true);
        addFormColumns(*grid);
        // The count runs at once, not after the usual delay.
        grid->SetOptionsEx(grid->OptionsEx() - TXDBGridOptionsEx{dgDelayUpdateSequence});
        if (forceSequence)
            grid->SetOptions(grid->Options() | TXDBGridOptions{dgForceSequence});
        grid->SetDataSource(&source);
        window.show();
        grid->setFocus();
        // Pending events are run, so the shown grid has laid out its rows and scroll bars before
        // any test reads them.
        QApplication::processEvents();
    }
    QScrollBar *bar() { return grid->verticalScrollBar(); }
    // Reads the hint text of the numbering column's cell in a zero-based data row.
    QString number(int dataRow) { return grid->DataCellHintText(dataRow, numbers); }
    // The tests rely on codigo running from 1 to 40 in record order, so it names the current
    // record.
    int code() { return dataSet.fieldByName(QStringLiteral("codigo"))->asInteger(); }
};

} // namespace

TEST(GridScroll, WithoutRecordNumbersTheBarTellsOnlyBeginningMiddleAndEnd)
{
    UnnumberedGrid w(false);
    const int visible = w.grid->VisibleDataRows();
    EXPECT_EQ(w.bar()->minimum(), 0);
    EXPECT_EQ(w.bar()->maximum(), 4);
    EXPECT_EQ(w.bar()->value(), 0);
    EXPECT_EQ(w.number(0), QString()) << "no number to show";
    // Thumb positions: 3 a page down, 2 nothing, 1 a page up, 4 the end.
    w.bar()->setSliderPosition(3);
    // Position 3 moves a page down, from code 1 to 1 + visible. The thumb then returns to the
    // middle position, 2.
    EXPECT_EQ(w.code(), 1 + visible);
    EXPECT_EQ(w.bar()->value(), 2);
    w.bar()->setSliderPosition(1);
    EXPECT_EQ(w.code(), 1);
    // Position 4 goes to the last record, and the thumb stays at the end.
    w.bar()->setSliderPosition(4);
    EXPECT_EQ(w.code(), 40);
    EXPECT_EQ(w.bar()->value(), 4);
    w.bar()->setSliderPosition(0);
    EXPECT_EQ(w.code(), 1);
}

TEST(GridScroll, ACountedSequenceNumbersTheRowsAndTheThumbGoesToItsRecord)
{
    UnnumberedGrid w(true);
    // With dgForceSequence set and dgDelayUpdateSequence removed, the count is already there once
    // the constructor returns.
    ASSERT_TRUE(w.grid->SequenceMode());
    EXPECT_EQ(w.grid->SequenceRecordCount(), 40);
    EXPECT_EQ(w.bar()->minimum(), 1);
    EXPECT_EQ(w.bar()->maximum(), 40);
    EXPECT_EQ(w.number(0), QStringLiteral("1."));
    EXPECT_EQ(w.number(3), QStringLiteral("4.")) << "a row below the cursor's";
    // dgThumbTracking is turned on before the slider is set to record positions.
    w.grid->SetOptions(w.grid->Options() | TXDBGridOptions{dgThumbTracking});
    w.bar()->setSliderPosition(27);
    EXPECT_EQ(w.code(), 27);
    EXPECT_EQ(w.grid->SequenceRecNo(), 27);
    EXPECT_EQ(w.bar()->value(), 27);
    const int top = w.grid->DataLink().firstRecord();
    // After the jump the top row is numbered by its own index plus one, not by the current record.
    EXPECT_EQ(w.number(0), QString::number(top + 1) + QLatin1Char('.'));
    w.bar()->setSliderPosition(40);
    EXPECT_EQ(w.code(), 40);
    w.bar()->setSliderPosition(1);
    EXPECT_EQ(w.code(), 1);
}

namespace {

// A grid with the emission form's indicator and columns of set widths
// (vehicle fields in their order), its scrolled area made exactly so many
// pixels wide.
struct SidewaysGrid : GridWindow
{
    // The window starts 40 pixels wider than the viewport; setViewportWidth then corrects the
    // grid's size.
    SidewaysGrid(const std::vector<int> &widths, int viewportWidth, int rows = 5, int frozen = 0)
        : GridWindow(rows, QSize(viewportWidth + 40, 200))
    {
        static const char *const fields[]
            = {"codigo", "placa", "proprietario", "tara", "uf", "ativo"};
        for (size_t i = 0; i < widths.size(); ++i) {
            TXColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(fields[i]));
            c->SetWidth(widths[i]);
        }
        // The table comment below counts this indicator as 16 pixels once its line is added.
        grid->SetIndicatorWidth(15);
        grid->SetFixedCols(frozen);
        grid->SetDataSource(&source);
        focus();
        setViewportWidth(viewportWidth);
    }
    void setViewportWidth(int width)
    {
        // Each pass widens or narrows the grid by the current gap. A resize can show or hide a
        // scroll bar and change the viewport again, so up to three tries are made.
        for (int i = 0; i < 3 && grid->viewport()->width() != width; ++i) {
            grid->resize(grid->width() + width - grid->viewport()->width(), grid->height());
            QApplication::processEvents();
        }
    }
    // Data column of the current cell and of the first scrolled column.
    int col() const { return grid->RawToDataColumn(grid->Col()); }
    int left() const { return grid->RawToDataColumn(grid->LeftCol()); }
    // The part of the current row's cell that shows, in viewport coordinates.
    QRect shown(int dataCol) const
    {
        // The cell rectangle is clipped to the viewport; it is empty when the cell is scrolled
        // out.
        return grid->CellRect(grid->DataToRawColumn(dataCol), grid->Row())
            .intersected(grid->viewport()->rect());
    }
    // A click where the cell shows, as a clerk clicks it.
    void clickShown(int dataCol)
    {
        const QRect r = shown(dataCol);
        // An ASSERT in this void helper returns only from the helper. The caller's ASSERT on the
        // current column then stops the case.
        ASSERT_FALSE(r.isEmpty()) << "column " << dataCol << " does not show";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }
};

} // namespace

TEST(GridScroll, TheCurrentCellComesIntoViewWithTheLeastSidewaysScroll)
{
    // Each Move is one action the loop performs before it checks the column and the scroll
    // position.
    enum Move { Click, Tab, BackTab, Right, Left, Type };
    struct Step
    {
        Move move;
        int col;  // data column current afterwards (the one clicked)
        int left; // data column at the left of the scrolled area afterwards
    };
    struct Case
    {
        const char *name;
        int viewport;
        std::vector<int> widths;
        int frozen;
        // Worked with 280 pixels: column 3 starts at 16 + 51 + 81 + 101 = 249 and ends at 310.
        // Scrolling column 0 out moves it to 198 to 258, which fits. In the last case, column 1
        // would start at 217 and show 93 of its 401 pixels.
        bool fits; // all columns: no bar to scroll with
        std::vector<Step> steps;
    };
    // The indicator and its line take 16 pixels; each column its width and
    // a line.
    const Case cases[] = {
        {"all columns fit: nothing scrolls, whatever the clerk does",
         310,
         {50, 80, 100},
         0,
         true,
         {{Click, 2, 0},
          {Click, 1, 0},
          {Tab, 2, 0},
          {BackTab, 1, 0},
          {Right, 2, 0},
          {Right, 2, 0},
          {Tab, 0, 0}, // to the next row's first cell
          {Left, 0, 0},
          {Click, 2, 0},
          {Type, 2, 0}}},
        {"columns wider than the grid: right as far as the cell needs, left to the cell",
         280,
         {50, 80, 100, 60, 70},
         0,
         false,
         {{Right, 1, 0},
          {Right, 2, 0},
          {Click, 3, 1}, // cut by the edge: one column out is enough
          {Right, 4, 2},
          {Left, 3, 2},
          {Left, 2, 2},
          {Left, 1, 1},
          {Left, 0, 0},
          {Tab, 1, 0},
          {Tab, 2, 0},
          {Tab, 3, 1},
          {Tab, 4, 2},
          {BackTab, 3, 2},
          {Click, 2, 2},
          {BackTab, 1, 1}}},
        {"columns wider than the grid behind a frozen column",
         250,
         {50, 80, 100, 60},
         1,
         false,
         {{Right, 2, 1}, {Right, 3, 2}, {Left, 2, 2}, {Left, 1, 1}, {Left, 1, 1}}},
        {"a column wider than the grid keeps the columns before it",
         310,
         {49, 461},
         0,
         false,
         {{Click, 1, 0}, {Left, 0, 0}, {Right, 1, 0}, {BackTab, 0, 0}, {Tab, 1, 0}, {Type, 1, 0}}},
        {"a column wider than the grid that would show less than half of it",
         310,
         {200, 400, 60},
         0,
         false,
         {{Right, 1, 1}, {Right, 2, 2}, {Left, 1, 1}, {Left, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SidewaysGrid w(c.widths, c.viewport, 5, c.frozen);
        ASSERT_EQ(w.grid->viewport()->width(), c.viewport);
        ASSERT_EQ(w.left(), c.frozen);
        QScrollBar *bar = w.grid->horizontalScrollBar();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            switch (s.move) {
            case Click:
                w.clickShown(s.col);
                break;
            case Tab:
                w.key(Qt::Key_Tab);
                break;
            case BackTab:
                w.key(Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case Right:
                w.key(Qt::Key_Right);
                break;
            case Left:
                w.key(Qt::Key_Left);
                break;
            case Type:
                // Typing a digit must open the editor, and the editor must not scroll the view.
                w.type(QStringLiteral("7"));
                ASSERT_TRUE(w.editorShown());
                break;
            }
            ASSERT_EQ(w.col(), s.col);
            EXPECT_EQ(w.left(), s.left);
            // The bar counts scrolled columns from zero: LeftCol minus the base grid's fixed
            // columns, which are the indicator plus any frozen columns.
            EXPECT_EQ(bar->value(), w.grid->LeftCol() - w.grid->TCustomGrid::FixedCols())
                << "the bar tells where the view is";
            const QRect cell = w.grid->CellRect(w.grid->Col(), w.grid->Row());
            // The width left for the scrolled columns, after the indicator and the frozen columns.
            const int area = c.viewport - w.grid->ColLeft(w.grid->LeftCol());
            EXPECT_FALSE(w.shown(s.col).isEmpty()) << "the current cell shows";
            // Only a cell that fits that width must show whole; a wider cell needs only to show in
            // part.
            if (cell.width() <= area) {
                EXPECT_EQ(w.shown(s.col), cell) << "whole";
            }
            if (c.fits) {
                // 16 is the indicator with its line, so the first data column starts right after
                // it.
                EXPECT_EQ(w.shown(0).left(), 16) << "the first column in its place";
            }
        }
        // Fitting columns leave the horizontal bar with nothing to scroll, and only then.
        EXPECT_EQ(bar->maximum() == 0, c.fits);
    }
}

TEST(GridScroll, ColumnsThatComeToFitBringTheFirstColumnBack)
{
    // 16 + 51 + 81 + 101 + 60 = 309 pixels: the columns fit 310, not 250.
    const std::vector<int> widths{50, 80, 100, 60};
    // The last case starts narrower by the vertical bar's width. Once that bar goes, the viewport
    // is exactly 310 pixels.
    const int barWidth = QScrollBar(Qt::Vertical).sizeHint().width();
    struct Case
    {
        const char *name;
        int rows;
        int viewport;
        std::function<void(SidewaysGrid &)> change;
    };
    const Case cases[] = {
        {"the grid widened",
         5,
         250,
         [](SidewaysGrid &w) {
             // 320 pixels is more than the 309 the columns need.
             w.setViewportWidth(320);
         }},
        {"a column narrowed",
         5,
         250,
         [](SidewaysGrid &w) {
             // Column 2 at 40 pixels: 16 + 51 + 81 + 41 + 61 = 250, which fits 250.
             w.grid->Columns()[2]->SetWidth(40);
         }},
        {"a column hidden",
         5,
         250,
         [](SidewaysGrid &w) {
             // Without column 1: 16 + 51 + 101 + 61 = 229 pixels.
             w.grid->Columns()[1]->SetVisible(false);
         }},
        {"rows deleted until the vertical bar goes",
         40,
         310 - barWidth,
         [](SidewaysGrid &w) {
             ASSERT_TRUE(w.grid->verticalScrollBar()->isVisible());
             w.dataSet.last();
             // 40 rows give the vertical bar to start with. Records are deleted from the last one
             // until one remains, so the bar goes.
             while (w.dataSet.recordCount() > 1)
                 w.dataSet.deleteRecord();
             QApplication::processEvents();
             ASSERT_FALSE(w.grid->verticalScrollBar()->isVisible());
             ASSERT_EQ(w.grid->viewport()->width(), 310);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SidewaysGrid w(widths, c.viewport, c.rows);
        ASSERT_EQ(w.grid->viewport()->width(), c.viewport);
        QScrollBar *bar = w.grid->horizontalScrollBar();
        // End moves to the last column, 3, which does not fit 250 pixels and scrolls column 0 out.
        w.key(Qt::Key_End);
        ASSERT_EQ(w.col(), 3);
        ASSERT_GT(w.left(), 0) << "the first column scrolled out";
        // ASSERT_NO_FATAL_FAILURE stops the case if an ASSERT inside the change failed.
        ASSERT_NO_FATAL_FAILURE(c.change(w));
        EXPECT_EQ(w.left(), 0);
        EXPECT_EQ(w.shown(0).left(), 16) << "the first column in its place";
        EXPECT_EQ(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
    }
}
