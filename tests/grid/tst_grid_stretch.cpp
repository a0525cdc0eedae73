// ctest-labels: gui
// Column sizing and dragging under the rules of column groups and header
// lines, stretch mode (the client width distributed over the columns by
// their base widths within their limits), the line count of a resized data
// row, and grids that follow a master's horizontal scrolling.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XGridStyle.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace gridtest;

namespace {

// Appends a column bound to the named field with the given width and returns it, so callers can go
// on to set group, title or limit properties on it.
TXColumn *addColumn(TXCustomDBGrid &g, const char *field, int width)
{
    TXColumn *c = g.Columns().Add();
    c->SetFieldName(QString::fromLatin1(field));
    c->SetWidth(width);
    return c;
}

// Reads Width() of each column in collection order, which is data-column order and not raw
// grid-column order. Raw order can include fixed columns.
std::vector<int> widths(TXCustomDBGrid &g)
{
    std::vector<int> w;
    for (int i = 0; i < g.Columns().Count(); ++i)
        w.push_back(g.Columns().Items(i)->Width());
    return w;
}

// A grid whose stretch area is exactly 803 pixels: 802 of client width
// with no frame, scroll bars, indicator or column lines, plus the pixel
// the platform grid lends when nothing covers its right edge.
struct StretchGrid : GridWindow
{
    // Border, fixed theme, scroll bars, indicator and column lines are all switched off so that
    // the stretch area is exactly the 803 pixels described above. The limits callback runs after
    // the columns exist but before the data source is attached. The names array has four entries,
    // so bases may hold at most four widths.
    StretchGrid(const std::vector<int> &bases,
                const std::function<void(TXCustomDBGrid &)> &limits = {})
        : GridWindow(3, QSize(802, 200))
    {
        grid->SetBorderStyle(bsNone);
        grid->SetFixedTheme(ftNone);
        grid->SetScrollBars(ssNone);
        grid->SetOptions(grid->Options().Exclude(dgIndicator).Exclude(dgColLines));
        static const char *const names[] = {"codigo", "placa", "tara", "uf"};
        int i = 0;
        for (int b : bases)
            addColumn(*grid, names[i++], b);
        if (limits)
            limits(*grid);
        grid->SetDataSource(&source);
        show();
    }
};

} // namespace

TEST(GridStretch, TheWidthIsSharedByBaseWidthWithinTheLimits)
{
    struct Case
    {
        const char *name;
        std::vector<int> bases;
        std::function<void(TXCustomDBGrid &)> limits;
        std::vector<int> expected;
    };
    // Worked example for the first case: 803 split 1:1:2 gives 200.75, 200.75 and 401.5. The
    // expected 200, 201 and 402 still sum to 803. With column 0 capped at 150, 653 is left for the
    // 1:2 pair (217.67 and 435.33), giving 217 and 436.
    const Case cases[] = {
        {"by base widths, remainders to the later columns", {100, 100, 200}, {}, {200, 201, 402}},
        {"one column at its maximum", {100, 100, 200},
         [](TXCustomDBGrid &g) { g.Columns().Items(0)->SetWidthMax(150); }, {150, 217, 436}},
        {"a column held at the grid's minimum takes the width left over", {100, 100},
         [](TXCustomDBGrid &g) {
             // Column 0 is held at the grid minimum of 600 and takes all 703 pixels left after
             // column 1's own maximum of 100. The grid minimum does not lift column 1 above its
             // own maximum.
             g.SetStretchWidthMin(600);
             g.Columns().Items(1)->SetWidthMax(100);
         },
         {703, 100}},
        {"the grid's minimum for columns without their own", {100, 100, 200},
         [](TXCustomDBGrid &g) { g.SetStretchWidthMin(300); }, {300, 300, 300}},
        {"the grid's maximum", {100, 100, 200},
         [](TXCustomDBGrid &g) { g.SetStretchWidthMax(300); }, {251, 252, 300}},
    };
    // Each case builds a fresh grid, so one case's limits never carry into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StretchGrid w(c.bases, c.limits);
        // Captured before stretch mode is turned on, so the check after leaving stretch mode
        // compares against the widths addColumn set.
        const std::vector<int> before = widths(*w.grid);
        w.grid->SetStretchMode(true);
        EXPECT_EQ(widths(*w.grid), c.expected);
        w.grid->SetStretchMode(false);
        EXPECT_EQ(widths(*w.grid), before) << "leaving stretch mode gives the widths back";
    }

    // With all base widths 0 nothing is distributed.
    StretchGrid w({100, 100});
    w.grid->SetStretchMode(true);
    w.grid->Columns().Items(0)->SetWidthBase(0);
    // Taken after the first base is zeroed, so the only change compared is the one that brings the
    // sum of base widths to 0.
    const std::vector<int> before = widths(*w.grid);
    w.grid->Columns().Items(1)->SetWidthBase(0);
    EXPECT_EQ(widths(*w.grid), before);
}

TEST(GridStretch, StretchFillsTheClientWidthAndFollowsIt)
{
    GridWindow w(20, QSize(500, 260));
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "codigo", 40);
    addColumn(g, "placa", 80);
    addColumn(g, "proprietario", 160);
    addColumn(g, "tara", 60);
    g.SetDataSource(&w.source);
    g.SetStretchMode(true);
    w.show();
    // Data column 3 is converted to its raw index because ColLeft and ColWidths work on raw
    // columns, which include any fixed columns.
    auto rightEdge = [&] {
        const int last = g.DataToRawColumn(3);
        return g.ColLeft(last) + g.ColWidths(last);
    };
    EXPECT_NEAR(rightEdge(), g.ClientWidth(), 1) << "the last column ends at the client's edge";
    const double ratio = double(g.Columns().Items(2)->Width()) / g.Columns().Items(0)->Width();
    // The base widths 160 and 40 give a ratio of 4. The 0.2 tolerance absorbs pixel rounding in
    // the distribution.
    EXPECT_NEAR(ratio, 4.0, 0.2);
    screenshot(w.window, QStringLiteral("grid_stretch"));

    // Both the window and the grid are resized, and events are processed, so the new client width
    // reaches the grid before the edge is checked again.
    w.window.resize(700, 260);
    g.setGeometry(0, 0, 700, 260);
    QApplication::processEvents();
    EXPECT_NEAR(rightEdge(), g.ClientWidth(), 1);
    EXPECT_NEAR(double(g.Columns().Items(2)->Width()) / g.Columns().Items(0)->Width(), 4.0, 0.2);

    // A width set from outside becomes a base width: the column keeps its
    // new share and the others take the rest.
    g.Columns().Items(0)->SetWidth(200);
    EXPECT_NEAR(rightEdge(), g.ClientWidth(), 1);
    // Column 0 now has base 200 against tara's 60, so it must end up wider after the
    // redistribution.
    EXPECT_GT(g.Columns().Items(0)->Width(), g.Columns().Items(3)->Width());
    // The columns still fit the client width, so no horizontal scrolling happens and the first
    // scrollable column stays the leftmost.
    EXPECT_EQ(g.LeftCol(), g.TCustomGrid::FixedCols());
}

TEST(GridColumnsMoving, GroupsAndHeaderLinesRestrictSizingAndDragging)
{
    GridWindow w(5, QSize(700, 260));
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "codigo", 50);
    TXColumn *group = addColumn(g, "placa", 80);
    addColumn(g, "proprietario", 120);
    addColumn(g, "tara", 60);
    TXColumn *uf = addColumn(g, "uf", 40);
    group->SetExpandCols(2); // placa holds proprietario and tara
    group->Title()->SetCaption(QStringLiteral("Veículo"));
    uf->Title()->SetHeader(QStringLiteral("Origem"));
    g.SetDataSource(&w.source);
    w.show();
    // Every y coordinate below assumes two title rows: the group level in row 0 and the leaf
    // titles in row 1.
    ASSERT_EQ(g.TitleOffset(), 2) << "the group adds a title level";

    // Sizing: not on the group title, but on the leaf titles below it.
    TXColumn *owner = g.Columns().Items(2);
    const int ownerRaw = g.DataToRawColumn(2);
    const int edge = g.ColLeft(ownerRaw) + g.ColWidths(ownerRaw);
    // Three pixels into row 0 lands on the group title. The midpoint of row 1 lands on the leaf
    // title.
    const int groupRowY = g.RowTop(0) + 3;
    const int leafRowY = g.RowTop(1) + g.RowHeights(1) / 2;
    EXPECT_EQ(g.SizingStateAt(edge, groupRowY), gsNormal);
    EXPECT_EQ(g.SizingStateAt(edge, leafRowY), gsColSizing);
    EXPECT_EQ(g.SizingColumn(), owner);
    // Nor on a header line.
    const int ufRaw = g.DataToRawColumn(4);
    const int ufEdge = g.ColLeft(ufRaw) + g.ColWidths(ufRaw);
    // uf's header line Origem occupies the top of the title area. Near the bottom of row 1 is its
    // own title, where sizing is allowed.
    EXPECT_EQ(g.SizingStateAt(ufEdge, g.RowTop(0) + 2), gsNormal);
    EXPECT_EQ(g.SizingStateAt(ufEdge, g.RowTop(1) + g.RowHeights(1) - 3), gsColSizing);
    g.SetResizeOptions(g.ResizeOptions().Exclude(roColumnResize));
    EXPECT_EQ(g.SizingStateAt(edge, leafRowY), gsNormal);
    // Column resizing is restored so that the later steps start with the original options.
    g.SetResizeOptions(g.ResizeOptions().Include(roColumnResize));

    // Dragging a leaf of the group onto a column outside it stays in the group.
    int origin = ownerRaw;
    int destination = ownerRaw;
    const QPoint leafTitle(g.ColLeft(ownerRaw) + 5, leafRowY);
    ASSERT_TRUE(g.BeginColumnDrag(origin, destination, leafTitle));
    EXPECT_EQ(g.DraggedColumn(), owner);
    destination = g.DataToRawColumn(4);
    // Pointing at uf, which lies outside the group, is clamped to tara, the last raw place inside
    // the group.
    ASSERT_TRUE(g.CheckColumnDrag(origin, destination, QPoint(g.ColLeft(destination) + 5, 5)));
    EXPECT_EQ(destination, g.DataToRawColumn(3)) << "the last place inside its own group";
    destination = g.DataToRawColumn(0);
    ASSERT_TRUE(g.CheckColumnDrag(origin, destination, QPoint(g.ColLeft(destination) + 5, 5)));
    EXPECT_EQ(destination, g.DataToRawColumn(2)) << "the first place inside its own group";
    // Ending the drag clears the dragged column.
    g.EndColumnDrag(origin, destination, leafTitle);
    EXPECT_EQ(g.DraggedColumn(), nullptr);

    // The group title drags the whole group, from its first column.
    origin = destination = ownerRaw;
    ASSERT_TRUE(g.BeginColumnDrag(origin, destination, QPoint(g.ColLeft(ownerRaw) + 5, groupRowY)));
    EXPECT_EQ(g.DraggedColumn(), group);
    // Starting on the group title moves origin to placa, the group's first column.
    EXPECT_EQ(origin, g.DataToRawColumn(1));
    g.EndColumnDrag(origin, destination, QPoint());

    // Dragging from a header line is refused; so is any drag without roColumnMoving.
    origin = destination = ufRaw;
    const QPoint onHeader(g.ColLeft(ufRaw) + 5, g.RowTop(0) + 2);
    EXPECT_FALSE(g.BeginColumnDrag(origin, destination, onHeader));
    g.SetResizeOptions(g.ResizeOptions().Exclude(roColumnMoving));
    // Reset again before the second refused attempt, so that this check depends only on
    // roColumnMoving being off.
    origin = destination = ufRaw;
    EXPECT_FALSE(g.BeginColumnDrag(origin, destination, QPoint(g.ColLeft(ufRaw) + 5, leafRowY)));
    screenshot(w.window, QStringLiteral("grid_column_groups"));
}

TEST(GridColumnsMoving, AHandlerMayRefuseAMove)
{
    GridWindow w(3);
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "codigo", 50);
    addColumn(g, "placa", 80);
    g.SetDataSource(&w.source);
    int asked = 0;
    // The handler receives data-column indices 0 and 1, even though MoveColumn is given raw
    // indices.
    g.OnColumnMoving = [&](TXCustomDBGrid *, int from, int to, bool &accept) {
        ++asked;
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 1);
        accept = false;
    };
    g.MoveColumn(g.DataToRawColumn(0), g.DataToRawColumn(1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.Columns().Items(0)->FieldName(), QStringLiteral("codigo"));
    g.OnColumnMoving = [](TXCustomDBGrid *, int, int, bool &) { throw std::runtime_error("x"); };
    // If the exception escaped MoveColumn, the test would stop here. The check that follows shows
    // the move was refused.
    g.MoveColumn(g.DataToRawColumn(0), g.DataToRawColumn(1));
    EXPECT_EQ(g.Columns().Items(0)->FieldName(), QStringLiteral("codigo"))
        << "a raising handler refuses";
    g.OnColumnMoving = nullptr;
    // With no handler, the move goes ahead and placa becomes the first column.
    g.MoveColumn(g.DataToRawColumn(0), g.DataToRawColumn(1));
    EXPECT_EQ(g.Columns().Items(0)->FieldName(), QStringLiteral("placa"));
}

TEST(GridRows, AResizedDataRowBecomesALineCount)
{
    GridWindow w(5);
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "proprietario", 120);
    g.SetDataSource(&w.source);
    w.show();
    // Measures the default heights for one and three lines, then returns to one line so the user's
    // resize is the only change left.
    const int oneLine = g.DefaultRowHeight();
    g.SetLinesCount(3);
    const int threeLines = g.DefaultRowHeight();
    g.SetLinesCount(1);
    ASSERT_EQ(g.DefaultRowHeight(), oneLine);
    int resized = 0;
    g.OnRowResize = [&](TXCustomDBGrid *) { ++resized; };

    // The user drags a data row to the height three lines take.
    g.SetRowsResizedByUser(true);
    // Row TitleOffset() is the first data row, so this resizes the second data row.
    g.SetRowHeights(g.TitleOffset() + 1, threeLines);
    g.RowHeightsChanged();
    EXPECT_EQ(g.LinesCount(), 3);
    EXPECT_EQ(g.DefaultRowHeight(), threeLines);
    EXPECT_EQ(resized, 1);

    // A row change the user did not make reports nothing.
    g.SetRowHeights(g.TitleOffset(), oneLine);
    g.RowHeightsChanged();
    EXPECT_EQ(g.LinesCount(), 1);
    EXPECT_EQ(resized, 1);
}

TEST(GridLinked, AFollowerScrollsWithItsMaster)
{
    GridWindow a(5, QSize(240, 200));
    GridWindow b(5, QSize(240, 200));
    // Six columns of 90 pixels in a 240-pixel grid leave room to scroll horizontally.
    for (GridWindow *w : {&a, &b}) {
        for (const char *f : {"codigo", "placa", "proprietario", "tara", "uf", "ativo"})
            addColumn(*w->grid, f, 90);
        w->grid->SetDataSource(&w->source);
        w->show();
    }
    b.grid->SetMasterGrid(a.grid);
    std::vector<int> reported;
    a.grid->OnColumnScroll = [&](TXCustomDBGrid *, int left) { reported.push_back(left); };
    a.grid->SetLeftCol(a.grid->LeftCol() + 2);
    EXPECT_EQ(b.grid->LeftCol(), a.grid->LeftCol());
    // Setting the same left column again reports nothing. The only reports are the two real
    // changes, 2 and then 1.
    a.grid->SetLeftCol(a.grid->LeftCol());
    a.grid->SetLeftCol(a.grid->LeftCol() - 1);
    EXPECT_EQ(b.grid->LeftCol(), a.grid->LeftCol());
    EXPECT_EQ(reported, (std::vector<int>{2, 1}));
    b.grid->SetStretchMode(true);
    EXPECT_FALSE(b.grid->StretchMode()) << "a grid with a master refuses stretch mode";
    b.grid->SetMasterGrid(nullptr);
}
