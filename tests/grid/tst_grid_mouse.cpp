// ctest-labels: gui
// The grid's mouse, driven by mouse events on the grid's viewport: clicks
// that move, open the editor or toggle check boxes, title buttons with their
// pressed look and the title, header, corner, indicator, expand and total
// clicks, dragging a title to move its column, double clicks and the
// right-button menus.

#include "GridFixture.h"

#include "src/grid/XDBGridTotals.h"

#include <gtest/gtest.h>

#include <QMenu>

using namespace gridtest;

namespace {

// A GridWindow whose grid writes each click event into events, as "kind fieldname" or "-" when
// there is no column, so a test can compare the whole list in order.
struct MouseGrid : GridWindow
{
    std::vector<std::string> events;

    explicit MouseGrid(int rows = 6)
        : GridWindow(rows)
    {
        addFormColumns(*grid);
        TXCustomDBGrid &g = *grid;
        // Every handler is set before SetDataSource, so even the first click is recorded.
        g.OnTitleClick = [this](TXColumn *c) {
            log("title", c);
        };
        g.OnCellClick = [this](TXColumn *c) {
            log("cell", c);
        };
        // The header event's index is part of the logged text, as in "header0 placa".
        g.OnHeaderClick = [this](TXColumn *c, int i) {
            log("header" + std::to_string(i), c);
        };
        g.OnExpandClick = [this](TXColumn *c) {
            log("expand", c);
        };
        g.OnFillerClick = [this](TXCustomDBGrid *) {
            events.push_back("filler");
        };
        g.OnIndicatorClick = [this](TXCustomDBGrid *) {
            events.push_back("indicator");
        };
        g.OnTotalClick = [this](TXColumn *c, int i) {
            log("total" + std::to_string(i), c);
        };
        g.OnDblClick = [this](TXCustomDBGrid *) {
            events.push_back("dblclick");
        };
        g.SetDataSource(&source);
        focus();
    }
    // A null column is logged as "-" so that events without a column still give a line.
    void log(const std::string &what, TXColumn *c)
    {
        events.push_back(what + " " + (c ? c->FieldName().toStdString() : std::string("-")));
    }
    // Coordinates are in the viewport, where the grid's cells are drawn.
    void
    press(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(grid->viewport(), b, m, at);
    }
    // The move is built by hand so that it reports the left button as held, which a pressed title
    // or a drag needs.
    void move(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove,
                      at,
                      grid->viewport()->mapToGlobal(at),
                      Qt::NoButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &e);
    }
    // Processes the pending events after the release, so that what the release caused is done
    // before the checks.
    void
    release(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mouseRelease(grid->viewport(), b, m, at);
        QApplication::processEvents();
    }
    // The centre of a raw column in the last row before TitleOffset(), that is the lowest title
    // row just above the data.
    QPoint title(int rawCol) const { return centre(rawCol, grid->TitleOffset() - 1); }
};

} // namespace

TEST(GridMouse, AClickOnTheCurrentCellOpensTheEditorAnotherOnlyMovesThere)
{
    MouseGrid w;
    // Raw column 2 on data row 2 is placa of record 3: the first click only moves there and logs
    // one cell click.
    w.click(2, w.row(2));
    EXPECT_EQ(w.dataSet.recNo(), 3);
    EXPECT_EQ(w.grid->GetSelectedIndex(), 1);
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(w.events, (std::vector<std::string>{"cell placa"}));
    w.click(2, w.row(2));
    EXPECT_TRUE(w.editorShown()) << "the second click on the same cell";
    EXPECT_EQ(w.editor()->text(), w.field("placa")->asString());
    // A click elsewhere writes the editor's text and closes it.
    w.type(QStringLiteral("MOU5E00"));
    w.click(3, w.row(0));
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(w.dataSet.recNo(), 1);
    w.dataSet.setRecNo(3);
    EXPECT_EQ(w.field("placa")->asString(), QStringLiteral("MOU5E00"));
    // Always showing the editor, the first click opens it.
    w.grid->SetOptions(w.grid->Options() | TXDBGridOptions{dgAlwaysShowEditor});
    w.click(3, w.row(1));
    EXPECT_TRUE(w.editorShown());
}

TEST(GridMouse, TitleButtonPressShowsPressedAndReleaseClicksAndTogglesTheMarker)
{
    // Themes are off while the pressed look is captured and compared, and turned back on right
    // after.
    SetThemesActive(false);
    MouseGrid w;
    TXColumn *plate = w.grid->Columns().Items(1);
    const QPoint at = w.title(2);
    const QImage before = w.grab();
    w.press(at);
    EXPECT_EQ(w.grid->PressedTitle(), plate);
    EXPECT_TRUE(w.grid->TitlePressShown());
    screenshot(w.window, QStringLiteral("grid-title-pressed"));
    const QImage pressed = w.grab();
    const QRect cell = w.grid->CellRect(2, 0);
    // Only the title cell's pixels are compared between the two grabs.
    EXPECT_NE(before.copy(cell), pressed.copy(cell)) << "the pressed title looks different";
    SetThemesActive(true);
    // Leaving the title lifts the button; coming back presses it again.
    w.move(w.centre(2, w.row(1)));
    EXPECT_FALSE(w.grid->TitlePressShown());
    w.move(at + QPoint(2, 0));
    EXPECT_TRUE(w.grid->TitlePressShown());
    // Releasing on the title, even 2 pixels off the press, clicks it: one title event, an
    // ascending marker and the order on placa.
    w.release(at + QPoint(2, 0));
    EXPECT_FALSE(w.grid->TitlePressShown());
    EXPECT_EQ(w.events, (std::vector<std::string>{"title placa"}));
    EXPECT_EQ(plate->Title()->Marker(), tmAscend);
    EXPECT_EQ(w.grid->OrderFields(), QStringLiteral("placa"));

    // Released off the title: no click.
    w.events.clear();
    w.press(at);
    w.move(w.centre(2, w.row(1)));
    w.release(w.centre(2, w.row(1)));
    EXPECT_TRUE(w.events.empty());

    // Without title buttons a click still raises the title click.
    w.grid->SetOptions(w.grid->Options() - TXDBGridOptions{dgTitleButtons, dgColumnResize});
    w.click(3, 0);
    EXPECT_EQ(w.events, (std::vector<std::string>{"title proprietario"}));
    EXPECT_EQ(w.grid->GetSelectedIndex(), 2) << "and the click makes the column current";
}

TEST(GridMouse, DraggingATitleMovesItsColumn)
{
    MouseGrid w;
    int movedFrom = -1, movedTo = -1;
    w.grid->OnColumnMoved = [&](TXCustomDBGrid *, int from, int to) {
        movedFrom = from;
        movedTo = to;
    };
    const QPoint from = w.title(2);
    const QPoint to = w.title(4);
    w.press(from);
    // Moving past the drag distance turns the press into a column move and lifts the pressed look.
    w.move(from + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_FALSE(w.grid->TitlePressShown()) << "the press became a column move";
    EXPECT_EQ(w.grid->GridState(), gsColMoving);
    w.move(to);
    screenshot(w.window, QStringLiteral("grid-column-move"));
    w.release(to);
    // The move is reported in data column indices: raw 2 is 1 and raw 4 is 3, and placa ends up at
    // index 3.
    EXPECT_EQ(movedFrom, 1);
    EXPECT_EQ(movedTo, 3);
    EXPECT_EQ(w.grid->Columns().Items(3)->FieldName(), QStringLiteral("placa"));
    EXPECT_TRUE(w.events.empty()) << "a move is no title click";
}

TEST(GridMouse, HeaderCornerIndicatorExpandAndTotalClicks)
{
    MouseGrid w;
    TXCustomDBGrid &g = *w.grid;
    // Both columns get the same header, so one header band spans placa and the owner column.
    g.Columns().Items(1)->Title()->SetHeader(QStringLiteral("Veículo"));
    g.Columns().Items(2)->Title()->SetHeader(QStringLiteral("Veículo"));
    g.Columns().Items(5)->SetExpandStyle(cesDropDown);
    g.SetOptionsEx(g.OptionsEx() | TXDBGridOptionsEx{dgTotalFooter});
    QApplication::processEvents();

    const QRect band = g.CellRect(2, 0);
    w.click(2, 0); // centre of the title cell: below the header band
    // Six pixels into the cell and half the header height down lands on the band, which is logged
    // as header0 for placa.
    const QPoint onBand(band.left() + 6, band.top() + g.HeaderRowHeight() / 2);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, onBand);
    // Raw column 0 on the title row is the corner (filler), and on row(1) it is the indicator,
    // which also moves to record 2.
    w.click(0, 0);
    w.click(0, w.row(1));
    const QRect active = g.CellRect(6, 0);
    // Three pixels in from the bottom right corner of the last title cell is where the expand
    // click lands.
    QTest::mouseClick(g.viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      QPoint(active.right() - 3, active.bottom() - 3));
    // With the total footer on, the last grid row is the totals row.
    const int footer = g.RowCount() - 1;
    w.click(3, footer);
    EXPECT_EQ(w.events,
              (std::vector<std::string>{"title placa",
                                        "header0 placa",
                                        "filler",
                                        "indicator",
                                        "expand ativo",
                                        "total0 proprietario"}));
    EXPECT_EQ(w.dataSet.recNo(), 2) << "the indicator click moved to its row";
}

TEST(GridMouse, CheckBoxesToggleByTheirClickRule)
{
    struct Case
    {
        const char *name;
        TCheckBoxToggle toggle;
        // Whether the first click comes from another row of the column (set for the current-cell
        // rule).
        bool fromOtherRow; // first click lands on another row of the column
        // Two clicks with an even count leave the field at T; one toggle leaves it at F.
        int toggles;       // after two clicks on the cell
    };
    const Case cases[] = {
        {"on cell click", ctOnCellClick, false, 2},
        {"on a click of the current cell", ctSelectClick, true, 1},
        {"keys only", ctKeyPressOnly, false, 0},
        {"custom", ctCustomToggle, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MouseGrid w;
        TXColumn *active = w.grid->Columns().Items(5);
        active->SetCheckBox(true);
        active->SetCheckBoxValues(QStringLiteral("T;F"));
        active->SetCheckBoxToggle(c.toggle);
        // The current cell is record 1 at placa, so the first click on row(1) in the ativo column
        // is a move to record 2.
        w.dataSet.setRecNo(1);
        w.grid->GoToColumn(2, 0);
        const QString first = w.field("ativo")->asString();
        w.click(6, w.row(1));
        w.click(6, w.row(1));
        const QString now = w.field("ativo")->asString();
        // Record 2 starts at T, so any value other than T means an odd number of toggles.
        const bool changed = now != QStringLiteral("T");
        (void)first;
        EXPECT_EQ(changed, c.toggles % 2 == 1);
        // Both clicks raise a cell click whatever the toggle rule.
        EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "cell ativo"), 2);
    }
    // A press that is released on another cell toggles nothing.
    MouseGrid w;
    TXColumn *active = w.grid->Columns().Items(5);
    active->SetCheckBox(true);
    active->SetCheckBoxValues(QStringLiteral("T;F"));
    w.press(w.centre(6, w.row(0)));
    // The press shows the box pressed; leaving the cell lifts it, and a release elsewhere leaves
    // the field at T.
    EXPECT_TRUE(w.grid->CheckBoxPressShown(6, w.row(0)));
    w.move(w.centre(6, w.row(3)));
    EXPECT_FALSE(w.grid->CheckBoxPressShown(6, w.row(0)));
    w.release(w.centre(6, w.row(3)));
    EXPECT_EQ(w.field("ativo")->asString(), QStringLiteral("T"));
}

TEST(GridMouse, DoubleClickRaisesTheEvent)
{
    MouseGrid w;
    // A double click is logged once as a double click event.
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.centre(3, w.row(1)));
    EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "dblclick"), 1);
}

TEST(GridMouse, RightButtonShowsTheMenuOfTheCellUnderThePointer)
{
    MouseGrid w;
    QMenu cellMenu, titleMenu, indicatorMenu;
    // Each menu gets one item so that it has something to show.
    for (QMenu *m : {&cellMenu, &titleMenu, &indicatorMenu})
        m->addAction(QStringLiteral("Item"));
    w.grid->Columns().Items(1)->SetPopupMenu(&cellMenu);
    w.grid->Columns().Items(1)->Title()->SetPopupMenu(&titleMenu);
    w.grid->SetIndicatorPopupMenu(&indicatorMenu);
    struct Case
    {
        const char *name;
        QPoint at;
        QMenu *menu;
    };
    const Case cases[] = {
        {"data cell", w.centre(2, w.row(1)), &cellMenu},
        {"title", w.title(2), &titleMenu},
        {"indicator", w.centre(0, w.row(2)), &indicatorMenu},
        {"another column", w.centre(3, w.row(1)), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the menu of the cell under the pointer may show; each is hidden again before the
        // next case.
        QTest::mouseClick(w.grid->viewport(), Qt::RightButton, Qt::NoModifier, c.at);
        for (QMenu *m : {&cellMenu, &titleMenu, &indicatorMenu}) {
            EXPECT_EQ(m->isVisible(), m == c.menu);
            m->hide();
        }
    }
    // The grid marks the menu it shows with itself in the PopupComponent property.
    EXPECT_EQ(cellMenu.property("PopupComponent").value<QObject *>(), w.grid);
}

TEST(GridMouse, DoubleAndMiddleClicksOnASizingEdgeSizeTheColumn)
{
    MouseGrid w;
    TXColumn *owner = w.grid->Columns().Items(2);
    // A narrow width so that the optimal width after the double click is larger.
    owner->SetWidth(40);
    QApplication::processEvents();
    const QRect title = w.grid->CellRect(3, 0);
    // One pixel past the title's right side is the sizing edge between the owner column and the
    // next one.
    const QPoint edge(title.right() + 1, title.center().y());
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(owner->Width(), owner->GetOptimalWidth());
    EXPECT_GT(owner->Width(), 40);
    EXPECT_TRUE(w.events.empty()) << "no double click event on an edge";
    const QRect sized = w.grid->CellRect(3, 0);
    // The edge is taken again from the new width; a middle click there brings back the default
    // width.
    QTest::mouseClick(w.grid->viewport(), Qt::MiddleButton, Qt::NoModifier,
                      QPoint(sized.right() + 1, sized.center().y()));
    EXPECT_EQ(owner->Width(), owner->DefaultWidth());
}

TEST(GridMouse, WithoutTitleButtonsAPlainTitleClickStillClicks)
{
    // Column sizing and moving on (the press starts the base grid's column
    // move), no title buttons: the search dialogs' grid.
    MouseGrid w;
    w.grid->SetOptions(w.grid->Options() - TXDBGridOptions{dgTitleButtons});
    w.press(w.title(2));
    EXPECT_EQ(w.grid->GridState(), gsColMoving);
    w.release(w.title(2));
    EXPECT_EQ(w.grid->GridState(), gsNormal);
    EXPECT_EQ(w.events, (std::vector<std::string>{"title placa"}));

    // A sizing edge sizes, and clicks nothing.
    w.events.clear();
    // The title cell's own right edge is close enough to start sizing instead of a column move.
    const QRect cell = w.grid->CellRect(2, w.grid->TitleOffset() - 1);
    const QPoint edge(cell.right(), cell.center().y());
    w.press(edge);
    EXPECT_EQ(w.grid->GridState(), gsColSizing);
    // The release is 10 pixels to the right; sizing raises no event.
    w.release(edge + QPoint(10, 0));
    EXPECT_TRUE(w.events.empty());
}

TEST(GridMouse, TheGridsOwnMenuTakesTheRightClicksNoCellMenuTakes)
{
    MouseGrid w;
    TXCustomDBGrid &g = *w.grid;
    QMenu gridMenu, cellMenu;
    for (QMenu *m : {&gridMenu, &cellMenu})
        m->addAction(QStringLiteral("Item"));
    g.SetPopupMenu(&gridMenu);
    g.Columns().Items(1)->SetPopupMenu(&cellMenu);
    g.SetOptionsEx(g.OptionsEx() | TXDBGridOptionsEx{dgTotalFooter});
    QApplication::processEvents();
    const QRect last = g.CellRect(g.ColCount() - 1, w.row(0));
    struct Case
    {
        const char *name;
        QPoint at;
        QMenu *menu;
    };
    // A cell with its own column menu uses it, any other right click falls back to the grid's
    // menu, and a title without a menu shows none.
    const Case cases[] = {
        {"cell with its column's menu", w.centre(2, w.row(1)), &cellMenu},
        {"cell of a column without menu", w.centre(3, w.row(1)), &gridMenu},
        {"outside every cell", QPoint(last.right() + 20, last.center().y()), &gridMenu},
        {"total without menu", w.centre(3, g.RowCount() - 1), &gridMenu},
        {"title without menu", w.title(3), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(g.viewport(), Qt::RightButton, Qt::NoModifier, c.at);
        for (QMenu *m : {&gridMenu, &cellMenu}) {
            EXPECT_EQ(m->isVisible(), m == c.menu);
            m->hide();
        }
    }
    EXPECT_EQ(gridMenu.property("PopupComponent").value<QObject *>(), &g);
}

namespace {

// A grid whose total clicks are its own business, as a descendant makes them.
class TotalClickGrid : public TXDBGrid
{
public:
    using TXDBGrid::TXDBGrid;
    std::vector<int> clicked;

protected:
    // Encodes the column's index times ten plus the total's index, so one number holds both.
    void TotalClick(TXColumn *column, int index) override
    {
        clicked.push_back(column->Index() * 10 + index);
    }
};

} // namespace

TEST(GridMouse, ATotalClickGoesThroughTheOverridableTotalClick)
{
    GridWindow w(4);
    // The fixture's grid is replaced with the subclass and put back into w.grid, so the fixture's
    // helpers click on the new one.
    delete w.grid;
    auto *grid = new TotalClickGrid(&w.window);
    w.grid = grid;
    grid->setGeometry(0, 0, 560, 300);
    addFormColumns(*grid);
    // Totals both above and below the data, so the two clicks land on two different total rows.
    grid->SetOptionsEx(grid->OptionsEx() | TXDBGridOptionsEx{dgTotalHeader, dgTotalFooter});
    grid->SetDataSource(&w.source);
    w.focus();
    const int footer = grid->RowCount() - 1;
    // Raw 3 on the last row is column 2 with index 1 (21); raw 2 one row higher is column 1 with
    // index 0 (10).
    w.click(3, footer);
    w.click(2, footer - 1);
    EXPECT_EQ(grid->clicked, (std::vector<int>{21, 10}));
}
