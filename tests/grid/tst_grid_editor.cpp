// ctest-labels: gui
// The cell editor and its drop-down lists on a grid over a client data set:
// which editor each column gets, the pick list's size, search and keys, the
// keypad stepping and Delete clearing, the lookup list over a second data
// set, the ellipsis button, the automatic drop-down and the list's place
// on the screen.

#include "GridFixture.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>

using namespace gridtest;

namespace {

// Builds the six document fields in the order the fixture adds its columns, so the constants below
// hold: 1 is modelo (two characters), 2 is uf, 3 emissao (date), 4 hora (time), 5 obs (thirty
// characters).
FieldDefs documentDefs()
{
    return {FieldDef::of(QStringLiteral("codigo"), FieldType::Integer),
            FieldDef::of(QStringLiteral("modelo"), FieldType::String, 2),
            FieldDef::of(QStringLiteral("uf"), FieldType::String, 2),
            FieldDef::of(QStringLiteral("emissao"), FieldType::Date),
            FieldDef::of(QStringLiteral("hora"), FieldType::Time),
            FieldDef::of(QStringLiteral("obs"), FieldType::String, 30)};
}

// Sorted pick values with shared prefixes (B, Br, Bras, C, Ce), so incremental search and keypad
// stepping can be told apart; Abacate first and Ceará last give the wrap-around cases.
const QStringList kFruits = {QStringLiteral("Abacate"),
                             QStringLiteral("Banana"),
                             QStringLiteral("Brasil"),
                             QStringLiteral("Brasília"),
                             QStringLiteral("Caju"),
                             QStringLiteral("Ceará")};

// A grid of documents with one column per field and a states data set for
// lookups, shown, active and focused.
struct DocGrid
{
    // Three records, with the cursor left on the first, so each test starts with obs "primeiro"
    // and uf "SP".
    ClientDataSet docs;
    DataSource source;
    // Lookup source with four states in the order MG, PR, RS, SP; SP being last is what makes
    // keypad plus wrap to MG in the lookup test.
    ClientDataSet states;
    QWidget window;
    TXDBGrid *grid;
    // Fake clock in milliseconds handed to the popup list; tests move it by hand to stay inside or
    // cross the search pause.
    qint64 now = 0;

    // at is the window's top-left on screen; the placement test passes a point near the screen's
    // bottom so no room is left under the editor.
    explicit DocGrid(QPoint at = QPoint(40, 40))
    {
        docs.createDataSet(documentDefs());
        docs.appendRecord({1, "55", "SP", QDate(2024, 3, 1), QTime(8, 0), "primeiro"});
        docs.appendRecord({2, "57", "MG", QDate(2024, 3, 2), QTime(9, 0), "segundo"});
        docs.appendRecord({3, "58", "PR", QDate(2024, 3, 3), QTime(10, 0), "terceiro"});
        docs.first();
        states.createDataSet({FieldDef::of(QStringLiteral("sigla"), FieldType::String, 2),
                              FieldDef::of(QStringLiteral("nome"), FieldType::String, 20)});
        for (const auto &[s, n] : {std::pair{"MG", "Minas Gerais"},
                                   std::pair{"PR", "Paraná"},
                                   std::pair{"RS", "Rio Grande do Sul"},
                                   std::pair{"SP", "São Paulo"}})
            states.appendRecord({QString::fromLatin1(s), QString::fromUtf8(n)});
        states.first();
        // Only docs is shown by the grid; states is reached only through a column's lookup
        // settings.
        source.setDataSet(&docs);
        window.move(at);
        window.resize(600, 240);
        // Parented to window, so it is destroyed with the window and needs no delete.
        grid = new TXDBGrid(&window);
        grid->setGeometry(0, 0, 600, 240);
        for (const char *name : {"codigo", "modelo", "uf", "emissao", "hora", "obs"}) {
            TXColumn *c = grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(name));
            // Six columns of 90 pixels each make 540, which fits the 600-pixel grid, so every
            // column is on screen without scrolling.
            c->SetWidth(90);
        }
        grid->SetDataSource(&source);
        // The clock is static on the popup list class and captures this, so the destructor below
        // must reset it before the DocGrid goes away.
        TXPopupListBox::SetClock([this] { return now; });
        window.show();
        window.activateWindow();
        grid->setFocus();
        // Lets show, activation and focus take effect before a test sends keys.
        QApplication::processEvents();
    }
    ~DocGrid() { TXPopupListBox::SetClock({}); }

    TXColumn *column(int i) { return grid->Columns().Items(i); }
    // Converts a data column index to the grid's raw column before moving, so tests pass the
    // constants below directly.
    void goTo(int dataCol) { grid->GoToColumn(grid->DataToRawColumn(dataCol), 0); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { pressKey(grid, k, m); }
    void type(const QString &text) { typeText(grid, text); }
    TXDBGridInplaceEdit *editor() { return grid->GridEditor(); }
    // Opens the editor of the current cell without its list.
    void openEditor()
    {
        // Checked first so an editor that is already open is not sent another Return.
        if (!grid->EditorMode())
            key(Qt::Key_Return);
        // A fatal assertion inside a void helper only returns from the helper; the calling test
        // goes on and fails on its own checks.
        ASSERT_TRUE(editor() && editor()->isVisible());
    }
    QListWidget *pickList() { return editor()->PickListBox(); }
    QString value(const char *field)
    {
        // Reads the data set's field, not the editor text, so it shows what was written to the
        // record.
        return docs.fieldByName(QString::fromLatin1(field))->asString();
    }
};

// Data column indices matching documentDefs; codigo at 0 has no constant as no test edits it.
constexpr int kModelo = 1;
constexpr int kUf = 2;
constexpr int kEmissao = 3;
constexpr int kHora = 4;
constexpr int kObs = 5;

} // namespace

// Each case builds a fresh DocGrid, so a setting from one case never reaches the next; the grid's
// style for the cell is checked before ShowEditor and the editor's after.
TEST(GridEditor, EachColumnGetsTheEditorItsSettingsAskFor)
{
    struct Case
    {
        const char *name;
        int column;
        std::function<void(TXColumn *, DocGrid &)> setup;
        TXEditStyle style;
        TXListKind kind; // looked at for drop-down lists only
        // False for cases where ShowEditor must leave no visible editor; the loop then skips every
        // editor check.
        bool editor = true;
    };
    // The read-only cases show the rule the grid keeps: a read-only column or field gets esSimple
    // and no editor, except that pick texts keep a drop-down list with an editor.
    const Case cases[] = {
        {"plain text", kObs, [](TXColumn *, DocGrid &) {}, esSimple, lkPickList},
        {"pick list",
         kModelo,
         [](TXColumn *c, DocGrid &) {
             c->SetPickList({"55", "57"});
         },
         esDropDownList,
         lkPickList},
        {"pick list of a read-only column",
         kModelo,
         [](TXColumn *c, DocGrid &) {
             c->SetPickList({"55", "57"});
             c->SetReadOnly(true);
         },
         esSimple,
         lkPickList,
         false},
        {"pick texts of a read-only column",
         kModelo,
         [](TXColumn *c, DocGrid &) {
             c->SetPickList({"55", "57"});
             c->SetPickText({"NF-e", "CT-e"});
             c->SetReadOnly(true);
         },
         esDropDownList,
         lkPickList},
        {"date", kEmissao, [](TXColumn *, DocGrid &) {}, esDropDownList, lkCalendar},
        {"read-only date",
         kEmissao,
         [](TXColumn *c, DocGrid &) { c->SetReadOnly(true); },
         esSimple,
         lkPickList,
         false},
        {"time only", kHora, [](TXColumn *, DocGrid &) {}, esSimple, lkPickList},
        {"ellipsis",
         kObs,
         [](TXColumn *c, DocGrid &) { c->SetButtonStyle(cbsEllipsis); },
         esEllipsis,
         lkPickList},
        {"drop-down button",
         kObs,
         [](TXColumn *c, DocGrid &) { c->SetButtonStyle(cbsDropDown); },
         esDropDownButton,
         lkPickList},
        {"drop-down menu",
         kObs,
         [](TXColumn *c, DocGrid &) { c->SetButtonStyle(cbsDropDownMenu); },
         esDropDownButton,
         lkPickList},
        {"calculator",
         kObs,
         [](TXColumn *c, DocGrid &) { c->SetButtonStyle(cbsCalculator); },
         esDropDownList,
         lkCalculator},
        {"no button",
         kModelo,
         [](TXColumn *c, DocGrid &) {
             c->SetPickList({"55"});
             // cbsNone outweighs the pick list set just above, so the cell gets a plain editor.
             c->SetButtonStyle(cbsNone);
         },
         esSimple,
         lkPickList},
        {"lookup",
         kUf,
         [](TXColumn *c, DocGrid &g) {
             c->SetLookupDataSet(&g.states);
             c->SetLookupKeyField(QStringLiteral("sigla"));
         },
         esDropDownList,
         lkLookupList},
        {"lookup of a read-only field",
         kUf,
         [](TXColumn *c, DocGrid &g) {
             c->SetLookupDataSet(&g.states);
             c->SetLookupKeyField(QStringLiteral("sigla"));
             // Read-only set on the data set's field rather than the column also yields no editor.
             g.docs.fieldByName(QStringLiteral("uf"))->setReadOnly(true);
         },
         esSimple,
         lkPickList,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocGrid g;
        // setup also receives the DocGrid so lookup cases can reach its states data set.
        c.setup(g.column(c.column), g);
        g.goTo(c.column);
        EXPECT_EQ(g.grid->GetEditStyle(g.grid->Col(), g.grid->Row()), c.style);
        g.grid->ShowEditor();
        if (!c.editor) {
            EXPECT_FALSE(g.editor() && g.editor()->isVisible())
                << "a read-only cell without a button shows no editor";
            continue;
        }
        ASSERT_TRUE(g.editor());
        EXPECT_EQ(g.editor()->EditStyle(), c.style);
        if (c.style == esDropDownList) {
            EXPECT_EQ(g.editor()->ListKind(), c.kind);
        }
        // Only esSimple leaves the button rectangle empty; every other style in the table has a
        // button.
        EXPECT_EQ(g.editor()->ButtonRect().isEmpty(), c.style == esSimple);
    }
}

// The list is DropDownRows items high, or fewer when there are fewer items, plus 4 pixels; its top
// meets the editor's bottom in global coordinates.
TEST(GridEditor, PickListShowsDropDownRowsOrFewerItems)
{
    DocGrid g;
    TXColumn *c = g.column(kObs);
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QStringLiteral("Item %1").arg(i);
    c->SetPickList(twenty);
    c->SetDropDownRows(7);
    g.goTo(kObs);
    g.openEditor();
    g.key(Qt::Key_Down, Qt::AltModifier);
    QListWidget *list = g.pickList();
    ASSERT_TRUE(list->isVisible());
    const int itemHeight = g.editor()->PickListBox()->ItemHeight();
    // With an item height of 16 this is 7 × 16 + 4 = 116 pixels; the three-item list below would
    // be 3 × 16 + 4 = 52.
    EXPECT_EQ(list->height(), 7 * itemHeight + 4);
    EXPECT_GE(list->width(), g.editor()->width() + 2);
    EXPECT_EQ(list->geometry().top(), g.editor()->mapToGlobal(QPoint(0, g.editor()->height())).y())
        << "right below the editor";
    screenshotWithPopup(g.window, *list, QStringLiteral("grid-pick-list"));
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // Changed while the editor stays open; the next F2 builds the list from the new values.
    c->SetPickList({"Um", "Dois", "Três"});
    // F2 toggles the list: the first press opens it and the next closes it.
    g.key(Qt::Key_F2);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 3 * itemHeight + 4);
    g.key(Qt::Key_F2);
    EXPECT_FALSE(list->isVisible()) << "F2 closes the list again";

    // An item wider than the cell widens the list; none shows cut.
    c->SetPickList({"55 - NFe", "58 - Manifesto Eletrônico de Documentos Fiscais"});
    g.key(Qt::Key_F2);
    ASSERT_TRUE(list->isVisible());
    EXPECT_GT(list->width(), g.editor()->width() + 2);
    // The viewport is at least the widest item's size hint, so no item text is cut.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    g.key(Qt::Key_Escape);
}

// Letters typed within 2000 ms of the previous one join the search prefix on the fake clock; a
// longer pause starts a new prefix.
TEST(GridEditor, TypedLettersSearchThePickListWithinTwoSeconds)
{
    DocGrid g;
    g.column(kObs)->SetPickList(kFruits);
    g.goTo(kObs);
    g.openEditor();
    g.key(Qt::Key_F2);
    QListWidget *list = g.pickList();
    ASSERT_TRUE(list->isVisible());
    g.type(QStringLiteral("b"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Banana"));
    // 1500 ms is under the pause, so r extends the prefix to "br" and Brasil is matched before
    // Brasília.
    g.now += 1500;
    g.type(QStringLiteral("r"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Brasil")) << "\"br\" within 2 s";
    // 2500 ms is past the pause, so the prefix restarts with c and matches Caju.
    g.now += 2500;
    g.type(QStringLiteral("c"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Caju")) << "a pause starts anew";
    // Down moves from Caju to Ceará; Enter writes it and closes only the list, leaving the editor
    // open.
    g.key(Qt::Key_Down);
    g.key(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(g.value("obs"), QStringLiteral("Ceará")) << "Enter takes the marked item";
    EXPECT_TRUE(g.editor()->isVisible());
}

// An open list takes Escape; only a second Escape reaches the grid and closes the editor.
TEST(GridEditor, EscapeClosesTheListFirstAndReachesTheGridAfter)
{
    DocGrid g;
    g.column(kObs)->SetPickList(kFruits);
    g.goTo(kObs);
    g.openEditor();
    g.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(g.pickList()->isVisible());
    // End marks the last item, so the check below shows that Escape discards a marked item rather
    // than writing it.
    g.key(Qt::Key_End);
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.pickList()->isVisible());
    EXPECT_EQ(g.value("obs"), QStringLiteral("primeiro")) << "Escape takes nothing";
    EXPECT_TRUE(g.editor()->isVisible());
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.editor()->isVisible()) << "with the list closed Escape reaches the grid";

    // Ctrl+Enter opens and accepts; a click on an item accepts it.
    g.openEditor();
    // With the list closed, Ctrl+Return opens it here; in the ellipsis test the same keys run the
    // button handler instead.
    g.key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(g.pickList()->isVisible());
    QListWidget *list = g.pickList();
    // item(1) is Banana, the second fruit.
    const QRect item = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    // Lets the click's queued effects finish before the list and field are checked.
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(g.value("obs"), QStringLiteral("Banana"));
}

// Each case stores its start value with edit and post before opening the editor, so stepping
// begins from the stored text; matching ignores case and wraps at both ends.
TEST(GridEditor, KeypadPlusAndMinusStepThroughThePickValues)
{
    struct Case
    {
        const char *name;
        const char *start;
        Qt::Key key;
        const char *expected;
    };
    const Case cases[] = {
        {"plus steps on", "Banana", Qt::Key_Plus, "Brasil"},
        {"plus on the last wraps to the first", "Ceará", Qt::Key_Plus, "Abacate"},
        {"minus steps back", "Banana", Qt::Key_Minus, "Abacate"},
        {"minus on a value not in the list gives the last", "outro", Qt::Key_Minus, "Ceará"},
        {"case does not matter", "caju", Qt::Key_Plus, "Ceará"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocGrid g;
        g.column(kObs)->SetPickList(kFruits);
        g.docs.edit();
        g.docs.fieldByName(QStringLiteral("obs"))->setAsString(QString::fromUtf8(c.start));
        g.docs.post();
        g.goTo(kObs);
        g.openEditor();
        // KeypadModifier marks the numeric-pad plus and minus, which step values; the same keys
        // without it are typed.
        g.key(c.key, Qt::KeypadModifier);
        EXPECT_EQ(g.value("obs"), QString::fromUtf8(c.expected));
        EXPECT_EQ(g.editor()->text(), QString::fromUtf8(c.expected));
        // The stepped value is left wholly selected in the editor.
        EXPECT_EQ(g.editor()->selectedText(), g.editor()->text());
    }
    // Without loSelectNextValue the key is typed.
    DocGrid g;
    g.column(kObs)->SetPickList(kFruits);
    // Replaces the list options with loAllowClearValue alone, leaving out loSelectNextValue, so
    // plus is typed after the End cursor.
    g.column(kObs)->SetListOptions({loAllowClearValue});
    g.goTo(kObs);
    g.openEditor();
    g.key(Qt::Key_End);
    g.key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(g.editor()->text(), QStringLiteral("primeiro+"));
}

// The two Escapes between parts cancel each change, which is why the last check again finds
// primeiro after the cell was emptied in the second part.
TEST(GridEditor, DeleteEmptiesAWhollySelectedListValueOnly)
{
    DocGrid g;
    TXColumn *c = g.column(kObs);
    c->SetPickList(kFruits);
    g.goTo(kObs);
    // A partly selected value is edited as text.
    g.openEditor();
    // Selects "pr", the first two characters of primeiro, so Delete leaves "imeiro" as plain text
    // editing.
    g.editor()->setSelection(0, 2);
    g.key(Qt::Key_Delete);
    EXPECT_EQ(g.editor()->text(), QStringLiteral("imeiro"));
    g.key(Qt::Key_Escape);
    g.key(Qt::Key_Escape);

    // A list-only column empties the cell on Delete.
    c->SetPickOptions(c->PickOptions() | TXPickOptions{poDropDownList});
    g.openEditor();
    EXPECT_TRUE(g.editor()->isReadOnly()) << "the list offers the values";
    g.editor()->selectAll();
    g.key(Qt::Key_Delete);
    EXPECT_EQ(g.value("obs"), QString());
    g.key(Qt::Key_Escape);
    g.key(Qt::Key_Escape);

    // Without loAllowClearValue it stays.
    c->SetListOptions({loSelectNextValue});
    g.openEditor();
    g.editor()->selectAll();
    g.key(Qt::Key_Delete);
    EXPECT_EQ(g.value("obs"), QStringLiteral("primeiro"));
}

// Pick texts longer than modelo's two characters are cut to the field size when written, whether
// chosen from the list or stepped to.
TEST(GridEditor, APickValueLongerThanItsFieldIsCutToTheFieldsSize)
{
    // The emission form's linked-document model: pick values such as
    // "55 - NFe" in a two-character column.
    DocGrid g;
    g.column(kModelo)->SetPickList({"55 - NFe", "57 - CTe", "58 - MDFe"});
    // Record 3 holds modelo 58, which equals none of the full pick texts, so the list opens with
    // no current row.
    g.docs.setRecNo(3);
    g.goTo(kModelo);
    g.openEditor();
    g.key(Qt::Key_F2);
    QListWidget *list = g.pickList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), -1) << "the stored 58 is none of the texts";
    // Row 1 is "57 - CTe"; after Enter only its first two characters, 57, are stored.
    list->setCurrentRow(1);
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.value("modelo"), QStringLiteral("57"));
    EXPECT_EQ(g.editor()->text(), QStringLiteral("57"));
    // Typed or stepped to, the same.
    g.key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(g.value("modelo"), QStringLiteral("55"));
    // Posting keeps the cut value; nothing longer than two characters reaches the record.
    g.docs.post();
    EXPECT_EQ(g.value("modelo"), QStringLiteral("55"));
}

// The list shows each state's nome but writes its sigla; it opens on the record whose key equals
// the stored SP.
TEST(GridEditor, LookupListWritesTheKeyOfTheChosenRecord)
{
    DocGrid g;
    TXColumn *c = g.column(kUf);
    c->SetLookupDataSet(&g.states);
    c->SetLookupKeyField(QStringLiteral("sigla"));
    c->SetLookupListFields(QStringLiteral("nome"));
    g.goTo(kUf);
    g.openEditor();
    g.key(Qt::Key_F2);
    TXPopupDataList *list = g.editor()->DataList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("São Paulo")) << "the stored key";
    screenshotWithPopup(g.window, *list, QStringLiteral("grid-lookup-list"));
    // Up moves from São Paulo to Rio Grande do Sul, so Enter stores RS.
    g.key(Qt::Key_Up);
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.value("uf"), QStringLiteral("RS"));
    // states was on its first record before the list moved through it, and the list puts its
    // cursor back there.
    EXPECT_EQ(g.states.recNo(), 1) << "the list data set's cursor comes back";

    // Keypad plus steps to the next key; Delete clears a wholly selected one.
    g.key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(g.value("uf"), QStringLiteral("SP"));
    g.key(Qt::Key_Plus, Qt::KeypadModifier);
    // SP is the last state, so the second plus wraps to MG.
    EXPECT_EQ(g.value("uf"), QStringLiteral("MG")) << "after the last comes the first";
    g.editor()->selectAll();
    g.key(Qt::Key_Delete);
    EXPECT_EQ(g.value("uf"), QString());

    // A closed lookup data set is opened for the list and closed again.
    QTemporaryDir dir;
    // Saves states to a file and names that file, so the closed data set can be reopened with the
    // same four records.
    g.states.saveToFile(dir.filePath(QStringLiteral("ufs.cds")));
    g.states.setFileName(dir.filePath(QStringLiteral("ufs.cds")));
    g.states.close();
    // F2 opens the closed data set to fill the list; Escape closing the list closes the data set
    // again.
    g.key(Qt::Key_F2);
    EXPECT_TRUE(g.states.active());
    EXPECT_EQ(list->count(), 4);
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.states.active());
}

// The button, F2 and Ctrl+Return each call OnEditButtonClick once; a press released off the button
// counts nothing, and the field keeps its value throughout.
TEST(GridEditor, EllipsisButtonAndItsKeysRunTheEditButtonHandler)
{
    DocGrid g;
    int clicks = 0;
    g.grid->OnEditButtonClick = [&](TXCustomDBGrid *) {
        ++clicks;
    };
    g.column(kObs)->SetButtonStyle(cbsEllipsis);
    g.goTo(kObs);
    g.openEditor();
    screenshot(g.window, QStringLiteral("grid-ellipsis-editor"));
    // The button rectangle is in the editor's coordinates, as the mouse calls on the editor
    // expect.
    const QPoint button = g.editor()->ButtonRect().center();
    QTest::mouseClick(g.editor(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(clicks, 1);
    // A press that ends off the button does not click.
    QTest::mousePress(g.editor(), Qt::LeftButton, Qt::NoModifier, button);
    // A move with the left button held to (5, 5) in the editor, away from the button, before the
    // release there.
    QMouseEvent away(QEvent::MouseMove,
                     QPointF(5, 5),
                     g.editor()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(g.editor(), &away);
    QTest::mouseRelease(g.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // F2 and Ctrl+Return each add one click, taking the count from 1 to 3.
    g.key(Qt::Key_F2);
    g.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(g.value("obs"), QStringLiteral("primeiro"));
}

// With a menu set, the button pops the menu at the grid's DropDownMenuPoint and tags it with the
// grid instead of running the handler.
TEST(GridEditor, DropDownMenuButtonShowsTheColumnMenu)
{
    DocGrid g;
    QMenu menu;
    menu.addAction(QStringLiteral("Copiar"));
    int clicks = 0;
    g.grid->OnEditButtonClick = [&](TXCustomDBGrid *) {
        ++clicks;
    };
    TXColumn *c = g.column(kObs);
    c->SetButtonStyle(cbsDropDownMenu);
    c->SetDropDownMenu(&menu);
    g.goTo(kObs);
    g.openEditor();
    QTest::mouseClick(
        g.editor(), Qt::LeftButton, Qt::NoModifier, g.editor()->ButtonRect().center());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), g.grid);
    EXPECT_EQ(menu.pos(), g.grid->DropDownMenuPoint(c, false));
    menu.hide();
    // With the menu closed and detached, the same click falls back to the handler.
    c->SetDropDownMenu(nullptr);
    QTest::mouseClick(
        g.editor(), Qt::LeftButton, Qt::NoModifier, g.editor()->ButtonRect().center());
    EXPECT_EQ(clicks, 1) << "without a menu the handler runs";
}

// When the list would run past the available screen bottom, it opens with its bottom edge on the
// editor's top.
TEST(GridEditor, ListOpensAboveTheEditorWhenTheScreenEndsBelow)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's top is 140 pixels above the screen's bottom, and docs.last() puts the editor on
    // the third row, low in the window.
    DocGrid g(QPoint(40, screen.bottom() - 140));
    g.column(kObs)->SetPickList(kFruits);
    g.goTo(kObs);
    g.docs.last();
    g.openEditor();
    g.key(Qt::Key_F2);
    QListWidget *list = g.pickList();
    ASSERT_TRUE(list->isVisible());
    const int editorTop = g.editor()->mapToGlobal(QPoint(0, 0)).y();
    // Fails here if the list would fit below anyway, so the test cannot pass for the wrong reason.
    ASSERT_GT(editorTop + g.editor()->height() + list->height(), screen.bottom() + 1)
        << "the fixture leaves no room below";
    // QRect's bottom() is top + height − 1, hence the + 1 to meet the editor's first pixel row.
    EXPECT_EQ(list->geometry().bottom() + 1, editorTop);
}

// loAutoDropDown opens the list as the editor opens; after two Escapes, showing the editor on the
// same cell again keeps the list closed.
TEST(GridEditor, AutoDropDownOpensTheListOnEnteringTheCell)
{
    DocGrid g;
    TXColumn *c = g.column(kObs);
    c->SetPickList(kFruits);
    // Adds loAutoDropDown to the column's existing list options.
    c->SetListOptions(c->ListOptions() | TXListOptions{loAutoDropDown});
    g.goTo(kObs);
    g.openEditor();
    // Gives queued events a chance to run before the list's visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(g.pickList()->isVisible());
    g.key(Qt::Key_Escape);
    g.key(Qt::Key_Escape);
    // The same cell does not drop again until a key was typed outside the editor.
    g.grid->ShowEditor();
    QApplication::processEvents();
    EXPECT_FALSE(g.pickList()->isVisible());
}

// A double-click in the editor steps obs from Abacate to Banana, as keypad plus would.
TEST(GridEditor, DoubleClickStepsToTheNextPickValue)
{
    DocGrid g;
    g.column(kObs)->SetPickList(kFruits);
    g.docs.edit();
    g.docs.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("Abacate"));
    g.docs.post();
    g.goTo(kObs);
    g.openEditor();
    QTest::mouseDClick(g.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(g.value("obs"), QStringLiteral("Banana"));
}

TEST(GridEditor, AMaskedFieldIsTypedIntoItsMaskAndStoredWithoutLiterals)
{
    DocGrid g;
    Field *obs = g.docs.fieldByName(QStringLiteral("obs"));
    // The stored value holds only the fourteen digits; the dots, slash and dash appear on display
    // only, as the two display checks and the stored value at the end show.
    obs->setEditMask(QStringLiteral("99.999.999/9999-99;0;_"));
    g.docs.edit();
    obs->setAsString(QStringLiteral("11222333000181"));
    g.docs.post();
    g.goTo(kObs);
    g.openEditor();
    EXPECT_EQ(g.editor()->displayText(), QStringLiteral("11.222.333/0001-81"));
    g.editor()->selectAll();
    g.key(Qt::Key_Delete);
    // home(false) moves the cursor to the start without selecting, so typing fills the mask from
    // its first position.
    g.editor()->home(false);
    g.type(QStringLiteral("12345678000199"));
    EXPECT_EQ(g.editor()->displayText(), QStringLiteral("12.345.678/0001-99"));
    g.key(Qt::Key_Return);
    EXPECT_EQ(g.value("obs"), QStringLiteral("12345678000199"));
}

// A field changed while another window has focus shows in the open editor once the grid's window
// is active again.
TEST(GridEditor, AValueSetWhileTheWindowIsInactiveReachesTheOpenEditor)
{
    DocGrid g;
    g.goTo(kObs);
    g.openEditor();
    // A search dialog took the focus; its choice is written into the field
    // before the grid's window is active again.
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    dialog.setFocus();
    QApplication::processEvents();
    // The record is put in edit and obs changed while the dialog holds focus; nothing is posted
    // yet.
    g.docs.edit();
    g.docs.fieldByName(QStringLiteral("obs"))->setAsString(QStringLiteral("escolhido"));
    dialog.hide();
    g.window.activateWindow();
    g.grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(g.editor()->text(), QStringLiteral("escolhido"));
    // Leaving the cell keeps the chosen value.
    g.key(Qt::Key_Tab, Qt::ShiftModifier);
    // The record may still be in edit after leaving the cell, so it is posted only then, before
    // the stored value is read.
    if (isEditing(g.docs))
        g.docs.post();
    EXPECT_EQ(g.value("obs"), QStringLiteral("escolhido"));
}
