// ctest-labels: gui
// Selection operations that walk the data set, the bracket that turns a
// walk into one notification, and the record sequence the grid counts for
// itself.

#include "GridFixture.h"

#include "src/grid/XDBGridColumns.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Tests how the grid selects rows by walking the data set, how selection changes are bracketed
// into one notification, and how the grid counts records itself in sequence mode. SelectionGrid
// builds a two-column grid with multi-select on. It records every reported select action in
// actions and counts change notifications in notified, so each test can check what was reported
// and how often. selected() maps the selected bookmarks back to record numbers, and toggle() moves
// to a record before toggling it. The tests set the current record first and then call one
// selection operation, since every operation starts from that record.
struct SelectionGrid : GridWindow
{
    std::vector<TSelectAction> actions;
    int notified = 0;

    explicit SelectionGrid(int rows)
        : GridWindow(rows)
    {
        for (const char *f : {"codigo", "placa"}) {
            TXColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(f));
        }
        // Multi-select must be on for rows to be selected at all. With the delay excluded, each
        // walk notifies at once, so notified can be read right after each call; the nested-bracket
        // test turns the delay back on.
        grid->SetOptions(grid->Options().Include(dgMultiSelect));
        grid->SetOptionsEx(grid->OptionsEx().Exclude(dgDelaySelectedRows));
        grid->OnRowSelect = [this](TXCustomDBGrid *, TSelectAction a) { actions.push_back(a); };
        grid->OnSelectedRowsChanged = [this](TXCustomDBGrid *) { ++notified; };
        grid->SetDataSource(&source);
    }
    // The record numbers of the selected rows, in list order.
    std::vector<int> selected()
    {
        std::vector<int> recs;
        // The current bookmark is kept and returned to, so reading the list leaves the current
        // record where the test put it, which the recNo checks rely on.
        const QByteArray keep = dataSet.bookmark();
        for (int i = 0; i < grid->SelectedRows().Count(); ++i) {
            dataSet.gotoBookmark(grid->SelectedRows().Items(i));
            recs.push_back(dataSet.recNo());
        }
        dataSet.gotoBookmark(keep);
        return recs;
    }
    void toggle(int recNo)
    {
        dataSet.setRecNo(recNo);
        grid->ToggleCurrentRow();
    }
};

} // namespace

TEST(GridSelection, RangesWalkBackToTheAnchor)
{
    SelectionGrid w(8);
    w.dataSet.setRecNo(4);
    w.grid->SelectRowRange();
    EXPECT_EQ(w.selected(), (std::vector<int>{4})) << "no anchor: the current row becomes it";
    EXPECT_EQ(w.grid->SelectionAnchor(), w.dataSet.bookmark());
    EXPECT_EQ(w.notified, 1);

    w.dataSet.setRecNo(7);
    // The anchor stays at record 4, so the walk from it to record 7 selects 4 through 7 and then
    // returns to 7.
    w.grid->SelectRowRange();
    EXPECT_EQ(w.selected(), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(w.dataSet.recNo(), 7) << "the current record comes back";
    EXPECT_EQ(w.notified, 2) << "one notification per walk";

    // Toggling a mixed range inverts each row, the anchor included.
    w.dataSet.setRecNo(2);
    // The range runs from record 2 to the anchor at 4. Records 2 and 3 become selected and 4 is
    // unselected, while 5 to 7 lie outside the range and are left as they were.
    w.grid->ToggleRowRange();
    EXPECT_EQ(w.selected(), (std::vector<int>{2, 3, 5, 6, 7}));
    EXPECT_EQ(w.notified, 3);
}

TEST(GridSelection, AllRowsCurrentRowsAndTheActionsReported)
{
    SelectionGrid w(5);
    w.dataSet.setRecNo(3);
    const int row = w.grid->DataLink().activeRecord();
    // Select all reports one saClear first, then one saSelect per record (here 5), under a single
    // notification. It ends on the record and buffer row it started from.
    w.grid->SelectAllRows();
    EXPECT_EQ(w.selected(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(w.actions.front(), saClear);
    EXPECT_EQ(std::count(w.actions.begin(), w.actions.end(), saSelect), 5);
    EXPECT_EQ(w.notified, 1);
    EXPECT_EQ(w.dataSet.recNo(), 3);
    EXPECT_EQ(w.grid->DataLink().activeRecord(), row);
    EXPECT_EQ(w.grid->SelectionAnchor(), w.dataSet.bookmark());

    // Every row is selected, so toggling all of them unselects each one.
    w.grid->ToggleAllRows();
    EXPECT_TRUE(w.selected().empty());

    // Toggling one row twice gives the list back.
    w.actions.clear();
    w.toggle(2);
    w.toggle(2);
    EXPECT_TRUE(w.selected().empty());
    EXPECT_EQ(w.actions, (std::vector<TSelectAction>{saSelect, saUnselect}));

    // Selecting a selected row changes and reports nothing.
    w.dataSet.setRecNo(4);
    w.grid->SelectCurrentRow();
    const int before = w.notified;
    w.actions.clear();
    w.grid->SelectCurrentRow();
    EXPECT_TRUE(w.actions.empty());
    EXPECT_EQ(w.notified, before);
}

TEST(GridSelection, EverythingOnAnEmptyDataSet)
{
    SelectionGrid w(0);
    // With no records the walk still clears first, so the only action is saClear and no anchor is
    // set. Toggling and range selection then find no row to change.
    w.grid->SelectAllRows();
    EXPECT_EQ(w.grid->SelectedRows().Count(), 0);
    EXPECT_EQ(w.actions, (std::vector<TSelectAction>{saClear}));
    EXPECT_TRUE(w.grid->SelectionAnchor().isEmpty());
    w.grid->ToggleCurrentRow();
    w.grid->SelectRowRange();
    EXPECT_EQ(w.grid->SelectedRows().Count(), 0);
}

TEST(GridSelection, NestedBracketsNotifyOnceAfterTheDelay)
{
    ManualTimers timers;
    SelectionGrid w(6);
    // With the delay included, the outer bracket and any bracket inside SelectAllRows end as one
    // pending timer rather than an immediate notification.
    w.grid->SetOptionsEx(w.grid->OptionsEx().Include(dgDelaySelectedRows));
    w.grid->BeginSelectionUpdate();
    w.toggle(1);
    w.grid->SelectAllRows();
    w.toggle(4);
    w.grid->EndSelectionUpdate();
    EXPECT_EQ(w.notified, 0);
    ASSERT_EQ(timers.pending(), 1);
    EXPECT_EQ(timers.timers.front()->interval, GridNotifyDelay);
    timers.fireAll();
    EXPECT_EQ(w.notified, 1);
    // Record 1 is toggled on, select all clears and takes all six, and the second toggle removes
    // 4.
    EXPECT_EQ(w.selected(), (std::vector<int>{1, 2, 3, 5, 6}));
}

TEST(GridSelection, AFailedWalkKeepsWhatItSelectedAndNotifiesOnce)
{
    SelectionGrid w(6);
    w.dataSet.setRecNo(5);
    // The walk from record 1 throws on reaching record 4, after 1 to 3 are already in the list.
    w.dataSet.afterScroll = [](DataSet &ds) {
        if (ds.recNo() == 4)
            throw Exception(QStringLiteral("falha ao ler"));
    };
    EXPECT_THROW(w.grid->SelectAllRows(), Exception);
    w.dataSet.afterScroll = nullptr;
    EXPECT_EQ(w.selected(), (std::vector<int>{1, 2, 3}));
    // Even after the throw the bracket closes: one notification is sent, record 5 is current again
    // and the data set's controls are enabled again.
    EXPECT_EQ(w.notified, 1);
    EXPECT_EQ(w.dataSet.recNo(), 5);
    EXPECT_FALSE(w.dataSet.controlsDisabled());
}

TEST(GridSequence, TheGridCountsTheRecordsItself)
{
    ManualTimers timers;
    GridWindow w(50);
    TXCustomDBGrid &g = *w.grid;
    g.Columns().Add()->SetFieldName(QStringLiteral("codigo"));
    g.SetOptions(g.Options().Include(dgForceSequence));
    int updated = 0;
    g.OnSequenceUpdated = [&](TXCustomDBGrid *) { ++updated; };
    g.SetDataSource(&w.source);
    // With dgForceSequence set, showing the grid and firing its pending timers leave it in
    // sequence mode with all 50 records counted.
    w.show();
    timers.fireAll();
    EXPECT_TRUE(g.SequenceMode());
    EXPECT_EQ(g.SequenceRecordCount(), 50);

    w.dataSet.setRecNo(20);
    const int row = g.DataLink().activeRecord();
    // Recounting restores record 20 and the active buffer row. updated has seen both the first
    // count and this one, hence at least 2.
    g.UpdateSequence();
    EXPECT_EQ(g.SequenceRecordCount(), 50);
    EXPECT_EQ(g.SequenceRecNo(), 20);
    EXPECT_EQ(w.dataSet.recNo(), 20);
    EXPECT_EQ(g.DataLink().activeRecord(), row);
    EXPECT_GE(updated, 2);

    // While a record is edited nothing is counted; the post asks again.
    w.dataSet.edit();
    const int before = updated;
    // While the record is in edit state, the request is dropped when its timer fires, so
    // OnSequenceUpdated is not called.
    g.RequestSequence(false);
    timers.fireAll();
    EXPECT_EQ(updated, before);
    w.dataSet.append();
    w.field("codigo")->setValue(51);
    // The post queues exactly one delayed request, and firing it counts the appended record,
    // giving 51.
    w.dataSet.post();
    EXPECT_EQ(timers.pending(), 1) << "the post asks for the sequence, delayed";
    timers.fireAll();
    EXPECT_EQ(g.SequenceRecordCount(), 51);
    EXPECT_EQ(updated, before + 1);

    // Removing the option leaves sequence mode at once.
    g.SetOptions(g.Options().Exclude(dgForceSequence));
    EXPECT_FALSE(g.SequenceMode());
}
