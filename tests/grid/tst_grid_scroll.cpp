// ctest-labels: gui
// Scrolling and row selection on a grid over a client data set: the wheel
// and its rows per notch, the vertical bar's range for small and empty data
// sets, the bar's actions, scrolling with the pointer beyond an edge, and
// the rows that Shift, Ctrl and Alt select with keys and clicks.

#include "GridFixture.h"

#include "src/grid/XGridStyle.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include <set>

using namespace gridtest;

namespace {

struct ScrollGrid : GridWindow
{
    explicit ScrollGrid(int rows, QSize size = QSize(560, 300))
        : GridWindow(rows, size)
    {
        addFormColumns(*grid);
        grid->SetDataSource(&source);
        focus();
    }
    void multiSelect(TXDBGridOptions extra = {})
    {
        grid->SetOptions(grid->Options() | TXDBGridOptions{dgMultiSelect} | extra);
    }
    // The record numbers of the selected rows.
    std::set<int> selected()
    {
        std::set<int> rows;
        const QByteArray here = dataSet.bookmark();
        for (const QByteArray &b : grid->SelectedRows().List()) {
            dataSet.gotoBookmark(b);
            rows.insert(dataSet.recNo());
        }
        dataSet.gotoBookmark(here);
        return rows;
    }
};

} // namespace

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
    const int page = w.grid->VisibleDataRows();
    w.key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(int(w.selected().size()), page + 1);
    EXPECT_EQ(w.dataSet.recNo(), page + 1);
    w.key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(int(w.selected().size()), 40);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(w.selected().empty()) << "Ctrl+Home resets the selection";
    int changes = 0;
    w.grid->OnSelectedRowsChanged = [&](TXCustomDBGrid *) {
        ++changes;
    };
    w.grid->SetOptionsEx(w.grid->OptionsEx() - TXDBGridOptionsEx{dgDelaySelectedRows});
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(int(w.selected().size()), 40);
    EXPECT_EQ(changes, 1) << "one notification for the whole walk";
    EXPECT_EQ(w.dataSet.recNo(), 1) << "the current record stays";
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
        bool clickSelectOff;
        bool start; // a plain click on record 2 first
        int record;
        Qt::KeyboardModifiers modifiers;
        std::set<int> expected;
    };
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
        ScrollGrid w(6);
        w.multiSelect(c.options);
        if (c.clickSelectOff)
            w.grid->SetOptionsEx(w.grid->OptionsEx() | TXDBGridOptionsEx{dgClickSelectOff});
        if (c.start) {
            w.click(2, w.row(1));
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
    g.SetWheelScrollRows(3);
    w.dataSet.setRecNo(5);
    const int row = g.Row();
    const int first = g.DataLink().firstRecord();
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 8);
    EXPECT_EQ(g.Row(), row) << "the record under the current row changes, the row stays";
    EXPECT_EQ(g.DataLink().firstRecord(), first + 3);
    w.wheel(2);
    EXPECT_EQ(w.dataSet.recNo(), 2);

    // Without double buffering the cursor moves inside the window.
    g.SetDoubleBuffered(false);
    w.dataSet.first();
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 4);
    EXPECT_EQ(g.DataLink().firstRecord(), 0);

    g.SetWheelScrollRows(-5);
    EXPECT_EQ(g.WheelScrollRows(), -1);
    EXPECT_EQ(g.WheelScrollRowCount(), g.DataLink().bufferCount()) << "a page per notch";

    // A handler may take the wheel over.
    bool handled = true;
    g.OnMouseWheelDown = [&](TXCustomDBGrid *, Qt::KeyboardModifiers, const QPoint &, bool &h) {
        h = handled;
    };
    w.wheel(-1);
    EXPECT_EQ(w.dataSet.recNo(), 4);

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
        w.grid->resize(560, 60 + 10 * rowHeight);
        w.grid->SetDataSource(&w.source);
        w.show();
        if (c.records > 1)
            w.dataSet.setRecNo(2);
        SetThemesActive(true);
        QScrollBar *bar = w.grid->verticalScrollBar();
        ASSERT_GE(w.grid->VisibleDataRows(), 4);
        EXPECT_EQ(bar->minimum(), c.min);
        EXPECT_EQ(bar->maximum(), c.max);
        if (c.thumb == ssVertical && c.records > 0) {
            EXPECT_EQ(bar->pageStep(), w.grid->VisibleDataRows());
        } else {
            EXPECT_EQ(bar->pageStep(), c.page);
        }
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
    const int first = g.DataLink().firstRecord() + 1; // record number of the top row
    const int last = first + g.DataLink().recordCount() - 1;
    struct Case
    {
        const char *name;
        std::function<void()> act;
        int expected;
    };
    const int visible = g.VisibleDataRows();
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
        w.dataSet.setRecNo(20);
        // Back to the same window whatever the previous case did.
        g.DataLink().placeActiveRecord(20 - first);
        ASSERT_EQ(g.DataLink().firstRecord() + 1, first);
        c.act();
        EXPECT_EQ(w.dataSet.recNo(), c.expected);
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
    bool DataSetSequenced() const override { return false; }
};

// A grid over 40 unnumbered records with a numbering column in front.
struct UnnumberedGrid
{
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
        grid = new UnnumberedDataSetGrid(&window);
        grid->setGeometry(0, 0, 560, 300);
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
        QApplication::processEvents();
    }
    QScrollBar *bar() { return grid->verticalScrollBar(); }
    QString number(int dataRow) { return grid->DataCellHintText(dataRow, numbers); }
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
    EXPECT_EQ(w.code(), 1 + visible);
    EXPECT_EQ(w.bar()->value(), 2);
    w.bar()->setSliderPosition(1);
    EXPECT_EQ(w.code(), 1);
    w.bar()->setSliderPosition(4);
    EXPECT_EQ(w.code(), 40);
    EXPECT_EQ(w.bar()->value(), 4);
    w.bar()->setSliderPosition(0);
    EXPECT_EQ(w.code(), 1);
}

TEST(GridScroll, ACountedSequenceNumbersTheRowsAndTheThumbGoesToItsRecord)
{
    UnnumberedGrid w(true);
    ASSERT_TRUE(w.grid->SequenceMode());
    EXPECT_EQ(w.grid->SequenceRecordCount(), 40);
    EXPECT_EQ(w.bar()->minimum(), 1);
    EXPECT_EQ(w.bar()->maximum(), 40);
    EXPECT_EQ(w.number(0), QStringLiteral("1."));
    EXPECT_EQ(w.number(3), QStringLiteral("4.")) << "a row below the cursor's";
    w.grid->SetOptions(w.grid->Options() | TXDBGridOptions{dgThumbTracking});
    w.bar()->setSliderPosition(27);
    EXPECT_EQ(w.code(), 27);
    EXPECT_EQ(w.grid->SequenceRecNo(), 27);
    EXPECT_EQ(w.bar()->value(), 27);
    const int top = w.grid->DataLink().firstRecord();
    EXPECT_EQ(w.number(0), QString::number(top + 1) + QLatin1Char('.'));
    w.bar()->setSliderPosition(40);
    EXPECT_EQ(w.code(), 40);
    w.bar()->setSliderPosition(1);
    EXPECT_EQ(w.code(), 1);
}
