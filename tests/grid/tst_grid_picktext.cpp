// ctest-labels: gui
// What a column shows for a stored value and stores for an entered text
// (pick lists, display texts, item positions), AutoNumber columns, the
// floating grid of nested records, and the drop-down menus and clicks of
// titles, the filler and the expand button.

#include "GridFixture.h"

#include <gtest/gtest.h>

#include <QMenu>

using namespace gridtest;

namespace {

// The stored values and the shown texts pair up by position: A with Alpha, B with Beta, C with
// Gamma.
const QStringList kList = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const QStringList kTexts
    = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};

// list and texts choose which lists the case installs. add and remove adjust the column's existing
// pick options. input is the text converted in place and expected is the result.
struct PickCase
{
    const char *name;
    bool list;
    bool texts;
    TXPickOptions add;
    TXPickOptions remove;
    const char *input;
    const char *expected;
};

// A grid whose "uf" column (a two-character string field) takes the case's lists.
struct PickGrid : GridWindow
{
    TXColumn *column;
    PickGrid()
        : GridWindow(3)
    {
        addFormColumns(*grid);
        grid->SetDataSource(&source);
        // Column 4 is the "uf" column of the form layout, a two-character string field.
        column = grid->Columns().Items(4);
    }
    void apply(const PickCase &c)
    {
        if (c.list)
            column->SetPickList(kList);
        if (c.texts)
            column->SetPickText(kTexts);
        // The options are the current ones with add included and remove taken out, so each case
        // names only how it differs from the column's defaults.
        column->SetPickOptions((column->PickOptions() | c.add) - c.remove);
    }
};

} // namespace

TEST(GridPickText, StoredValuesShowTheirTexts)
{
    const PickCase cases[] = {
        {"stored item shows its text", true, true, {}, {}, "B", "Beta"},
        {"the lists ignore case", true, true, {}, {}, "b", "Beta"},
        {"a value not in the list stays", true, true, {}, {}, "D", "D"},
        {"unless only list items count", true, true, {poListItemsOnly}, {}, "D", ""},
        {"texts without stored items", false, true, {}, {}, "gamma", "Gamma"},
        {"item position", true, true, {poStoreItemIndex}, {}, " 2", "Beta"},
        {"a position out of range stays", true, true, {poStoreItemIndex}, {}, "7", "7"},
        {"or goes with list items only",
         true,
         true,
         {poStoreItemIndex, poListItemsOnly},
         {},
         "7",
         ""},
        {"a position that is no number",
         true,
         true,
         {poStoreItemIndex, poListItemsOnly},
         {},
         "x",
         ""},
        {"texts off shows the stored value", true, true, {}, {poSelectPickText}, "B", "B"},
        {"list only, known value", true, false, {poListItemsOnly}, {}, "C", "C"},
        {"list only, unknown value", true, false, {poListItemsOnly}, {}, "X", ""},
    };
    // A fresh grid per case keeps one case's lists and options from carrying into the next.
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        PickGrid g;
        g.apply(c);
        QString text = QString::fromLatin1(c.input);
        // GetColumnText converts the stored value into shown text in place. For example, with
        // poStoreItemIndex the stored " 2" is trimmed and read as the one-based position 2, which
        // shows "Beta". A position outside 1 to 3, or one that is not a number, stays as it is
        // unless poListItemsOnly empties it.
        g.grid->GetColumnText(g.column, text, tkDisplay);
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
}

TEST(GridPickText, EnteredTextsStoreTheirValues)
{
    const PickCase cases[] = {
        {"a text stores its item", true, true, {}, {}, "Gamma", "C"},
        {"texts ignore case", true, true, {}, {}, "gAmMa", "C"},
        {"a stored item is accepted", true, true, {}, {}, "C", "C"},
        {"in the list's own spelling", true, true, {}, {}, "c", "C"},
        {"unless the list is not accepted", true, true, {}, {poAcceptPickList}, "C", "C"},
        {"an unknown text is stored as typed", true, true, {}, {}, "Delta", "Delta"},
        {"or emptied with list items only", true, true, {poListItemsOnly}, {}, "Delta", ""},
        {"a typed position", true, true, {poAcceptItemIndex}, {}, "1", "A"},
        {"a position beyond the texts",
         true,
         true,
         {poAcceptItemIndex, poListItemsOnly},
         {},
         "4",
         ""},
        {"item position right-aligned to the field",
         true,
         true,
         {poStoreItemIndex},
         {},
         "Beta",
         " 2"},
        {"texts without stored items store the text", false, true, {}, {}, "beta", "Beta"},
        {"list only", true, false, {}, {}, "b", "B"},
        {"list only, a typed position", true, false, {poAcceptItemIndex}, {}, "2", "B"},
        {"list only, unknown", true, false, {poListItemsOnly}, {}, "X", ""},
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        PickGrid g;
        g.apply(c);
        QString text = QString::fromLatin1(c.input);
        // SetColumnText converts typed text into the value to store, in place. "Beta" under
        // poStoreItemIndex becomes position 2, padded on the left to the field's two characters as
        // " 2". Under poAcceptItemIndex a typed "1" stores "A", and "4" is beyond the three texts,
        // so poListItemsOnly empties it.
        g.grid->SetColumnText(g.column, text);
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
}

TEST(GridPickText, TheEditorAndTheFieldMeetThroughTheTexts)
{
    PickGrid g;
    g.column->SetPickList({"SP", "MG", "PR", "RS", "SC", "GO"});
    g.column->SetPickText(
        {"São Paulo", "Minas Gerais", "Paraná", "Rio Grande do Sul", "Santa Catarina", "Goiás"});
    std::vector<QString> seen;
    // Records each text passed to the set handler, showing it arrives before any pick conversion.
    g.grid->OnColSetText = [&](TXColumn *, QString &text) {
        seen.push_back(text);
    };
    // Wraps report texts only; display and edit texts pass through unchanged.
    g.grid->OnColGetText = [&](TXColumn *, QString &text, TTextKind kind) {
        if (kind == tkReport)
            text = QStringLiteral("[") + text + QStringLiteral("]");
    };
    g.dataSet.setRecNo(1); // "MG"
    EXPECT_EQ(g.column->GetDisplayText(), QStringLiteral("Minas Gerais"));
    EXPECT_EQ(g.column->GetEditText(), QStringLiteral("Minas Gerais"));
    g.dataSet.edit();
    // "paraná" matches "Paraná" without regard to case, and so stores the paired value "PR".
    g.column->SetEditText(QStringLiteral("paraná"));
    EXPECT_EQ(g.field("uf")->asString(), QStringLiteral("PR"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QStringLiteral("paraná")) << "the handler sees the text first";
    QString report = QStringLiteral("x");
    // "x" matches no stored value and so stays "x"; the get handler then wraps it because the kind
    // is tkReport.
    g.grid->GetColumnText(g.column, report, tkReport);
    EXPECT_EQ(report, QStringLiteral("[x]")) << "the handler has the last word";
}

TEST(GridPickText, AutoNumberColumnsNumberTheRows)
{
    GridWindow w(4);
    addFormColumns(*w.grid);
    TXColumn *number = w.grid->Columns().Items(0);
    number->SetAutoNumber(true);
    w.grid->SetDataSource(&w.source);
    w.show();
    std::vector<QString> shown;
    // Each loaded row of the data link shows its one-based position followed by a period, whatever
    // its field holds.
    for (int row = 0; row < w.grid->DataLink().recordCount(); ++row) {
        w.grid->DataLink().setActiveRecord(row);
        shown.push_back(number->GetDisplayText());
    }
    w.grid->DataLink().setActiveRecord(-1);
    EXPECT_EQ(shown, (std::vector<QString>{"1.", "2.", "3.", "4."}));
    QString report = QStringLiteral("7");
    // For reports the column converts nothing: "7" comes back unchanged.
    w.grid->GetColumnText(number, report, tkReport);
    EXPECT_EQ(report, QStringLiteral("7")) << "reports show the field's own value";
    w.dataSet.append();
    // A freshly appended record shows no number and gets no editor.
    EXPECT_EQ(number->GetDisplayText(), QString()) << "a new record has no number yet";
    EXPECT_FALSE(number->CanShowEditor());
}

TEST(GridPickText, ExpandButtonFillerAndHeaderClicks)
{
    GridWindow w(3);
    addFormColumns(*w.grid);
    TXCustomDBGrid &g = *w.grid;
    g.SetDataSource(&w.source);
    w.focus();
    std::vector<std::string> events;
    g.OnExpandClick = [&](TXColumn *c) {
        events.push_back("expand " + c->FieldName().toStdString());
    };
    g.OnFillerClick = [&](TXCustomDBGrid *) {
        events.push_back("filler");
    };
    g.OnHeaderClick = [&](TXColumn *c, int i) {
        events.push_back("header " + c->FieldName().toStdString() + " " + std::to_string(i));
    };
    g.OnIndicatorClick = [&](TXCustomDBGrid *) {
        events.push_back("indicator");
    };
    TXColumn *plate = g.Columns().Items(1);
    QMenu menu;
    menu.addAction(QStringLiteral("Ordenar"));

    // Under cesDropDown the click raises OnExpandClick, and under cesNone nothing happens. Under
    // cesDropDownMenu without a title menu the event is raised. Once the title has a menu, the
    // menu is shown at DropDownMenuPoint(plate, true) instead of raising the event, so two events
    // are recorded.
    plate->SetExpandStyle(cesDropDown);
    g.ExpandClick(plate);
    plate->SetExpandStyle(cesNone);
    g.ExpandClick(plate);
    plate->SetExpandStyle(cesDropDownMenu);
    g.ExpandClick(plate); // no title menu: the event
    plate->Title()->SetDropDownMenu(&menu);
    g.ExpandClick(plate);
    EXPECT_TRUE(menu.isVisible()) << "the title's menu drops down";
    EXPECT_EQ(menu.pos(), g.DropDownMenuPoint(plate, true));
    menu.hide();
    EXPECT_EQ(events, (std::vector<std::string>{"expand placa", "expand placa"}));

    events.clear();
    // Of the three filler clicks, one with the filler popup set shows that menu. Together they
    // record two "filler" events.
    g.FillerClick();
    g.SetFillerPopupMenu(&menu);
    g.FillerClick();
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    g.SetFillerIndex(-1);
    g.FillerClick();
    // Header and indicator clicks raise their events directly; the header event also receives the
    // index that was passed.
    g.HeaderClick(plate, 1);
    g.IndicatorClick();
    EXPECT_EQ(events,
              (std::vector<std::string>{"filler", "filler", "header placa 1", "indicator"}));

    // An expandable group toggles its own expansion.
    TXColumn *group = g.Columns().Items(2);
    // SetExpandCols(2) makes the column a group, and an expand click flips its Expanded state.
    group->SetExpandCols(2);
    const bool expanded = group->Expanded();
    g.ExpandClick(group);
    EXPECT_NE(group->Expanded(), expanded);
}

TEST(GridPickText, DropDownMenuPointSitsBelowTheTitleOrCell)
{
    GridWindow w(3);
    addFormColumns(*w.grid);
    TXCustomDBGrid &g = *w.grid;
    g.SetDataSource(&w.source);
    g.SetFixedTheme(ftNone);
    w.show();
    TXColumn *plate = g.Columns().Items(1);
    const QRect title = g.CellRect(2, 0);
    const QRect cell = g.CellRect(2, g.Row());
    const int col = g.ColLineWidth();
    const int row = g.RowLineWidth();
    // The menu point lies one pixel below the title cell. It is moved left by the column line
    // width and mapped to global coordinates from the viewport.
    EXPECT_EQ(g.DropDownMenuPoint(plate, true),
              g.viewport()->mapToGlobal(QPoint(title.left() - col, title.bottom() + 1)));
    // With false, the point is taken from the current row's cell instead of the title.
    EXPECT_EQ(g.DropDownMenuPoint(plate, false),
              g.viewport()->mapToGlobal(QPoint(cell.left() - col, cell.bottom() + 1)));
    // With no column, the point starts at the grid's left edge, at the title row's height less the
    // row line width.
    EXPECT_EQ(g.DropDownMenuPoint(nullptr, true),
              g.viewport()->mapToGlobal(QPoint(-col, g.RowHeights(0) - row)));
    EXPECT_FALSE(g.ShowDropDownMenu(plate, false)) << "no menu, nothing shown";
}

TEST(GridPickText, NestedRecordsOpenOnceInAFloatingGrid)
{
    // "itens" is a field holding nested records with two child fields. The detail data set is
    // bound to it, and its three rows are appended while the master record is still new.
    FieldDef items = FieldDef::of(QStringLiteral("itens"), FieldType::DataSet);
    items.children = {FieldDef::of(QStringLiteral("seq"), FieldType::Integer),
                      FieldDef::of(QStringLiteral("descricao"), FieldType::String, 20)};
    ClientDataSet master;
    ClientDataSet detail;
    master.createDataSet({FieldDef::of(QStringLiteral("codigo"), FieldType::Integer), items});
    detail.setDataSetField(master.fieldByName(QStringLiteral("itens")));
    master.append();
    master.fieldByName(QStringLiteral("codigo"))->setAsInteger(1);
    for (int i = 1; i <= 3; ++i)
        detail.appendRecord({i, QStringLiteral("Item %1").arg(i)});
    master.post();
    DataSource source;
    source.setDataSet(&master);
    QWidget window;
    window.resize(400, 200);
    auto *g = new TXDBGrid(&window);
    g->setGeometry(0, 0, 400, 200);
    g->SetDataSource(&source);
    window.show();
    // The cursor is moved onto the nested column before the editor is shown there.
    g->GoToColumn(g->DataToRawColumn(1), 0);
    TXColumn *nested = g->Columns().Items(1);

    EXPECT_FALSE(g->ShowNestedDataSetGrid(g->Columns().Items(0))) << "not a nested field";
    g->ShowEditor();
    EXPECT_TRUE(g->ShowNestedDataSetGrid(nested));
    // The floating grid is found as a child object of the grid, even though its window() is a
    // separate top-level window.
    QList<TXCustomDBGrid *> floating = g->findChildren<TXCustomDBGrid *>();
    ASSERT_EQ(floating.size(), 1);
    TXCustomDBGrid *child = floating[0];
    EXPECT_TRUE(child->window()->isVisible());
    EXPECT_TRUE(child->window()->isWindow());
    EXPECT_EQ(child->DataSet(), &detail);
    EXPECT_EQ(child->DataSet()->recordCount(), 3);
    EXPECT_EQ(child->FillerIndex(), -1);
    EXPECT_FALSE(child->Options().Contains(dgTitleButtons));
    const QRect cell = g->CellRect(g->Col(), g->Row());
    // Its window opens one pixel below and to the right of the current cell's bottom-right corner,
    // in global coordinates.
    EXPECT_EQ(child->window()->geometry().topLeft(),
              g->viewport()->mapToGlobal(cell.bottomRight() + QPoint(1, 1)));
    EXPECT_EQ(child->ClientWidth(), child->ColLeft(2) + child->ColWidths(2))
        << "as wide as its columns";
    screenshot(*child->window(), QStringLiteral("grid-nested-records"));

    // A second call, this time with a position, reuses the floating grid already shown rather than
    // creating another.
    EXPECT_TRUE(g->ShowNestedDataSetGrid(nested, 10, 20));
    EXPECT_EQ(g->findChildren<TXCustomDBGrid *>().size(), 1) << "the same grid again";

    // Closing the data set frees the floating grids.
    master.close();
    // Events are processed before the check, so any deferred deletion of the floating grid has
    // run.
    QApplication::processEvents();
    EXPECT_TRUE(g->findChildren<TXCustomDBGrid *>().isEmpty());
}
