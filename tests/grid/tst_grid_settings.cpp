// ctest-labels: gui
// Layout persistence: the layout text a grid writes and how it is applied
// back, the storage in an initialisation file (and the per-user store that
// stands for the registry), the user's switches, and the grid's own moments
// of loading and saving.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridSettings.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace gridtest;

namespace {

// Tests the grid's layout persistence. The layout is a list of Key=value lines. Column lines hold
// a field name, width and visibility flags; other lines hold order fields, lines count and stretch
// mode, and OnLayout can add or see lines of its own. The tests write a layout from one grid and
// apply it to another, feed stale, partial and out-of-range lines, and store layouts in an ini
// file under a section named after the form and grid. They also check file placement and
// permissions, and when the grid loads and saves by itself. addColumns and fieldOrder build the
// columns and read back their order.
void addColumns(TXCustomDBGrid &g, std::initializer_list<std::pair<const char *, int>> specs)
{
    for (const auto &[name, width] : specs) {
        TXColumn *c = g.Columns().Add();
        c->SetFieldName(QString::fromLatin1(name));
        c->SetWidth(width);
    }
}

// Field names are collected in column index order, so a moved column shows up as a changed
// position in the list.
QStringList fieldOrder(TXCustomDBGrid &g)
{
    QStringList names;
    for (int i = 0; i < g.Columns().Count(); ++i)
        names << g.Columns().Items(i)->FieldName();
    return names;
}

} // namespace

TEST(GridSettings, TheLayoutTextAndItsWayBack)
{
    GridWindow a(5);
    addColumns(*a.grid, {{"codigo", 50}, {"placa", 80}, {"tara", 60}, {"uf", 34}});
    a.grid->SetDataSource(&a.source);
    TXDBGridSettings &s = a.grid->Settings();
    // soUserSettings adds the AutoLoadLayout and AutoSaveLayout lines. Each of the other options
    // adds its own line after the column lines.
    s.SetOptions(TXSettingsOptions{soLoadLayout, soUserSettings, soOrderFields, soLinesCount,
                                   soStretchMode});
    // Hiding the grid column sets the third value of its line to 0, as in tara,60,0,1,1. Hiding it
    // from the report sets the last value to 0, as in uf,34,1,1,0.
    a.grid->Columns().Items(2)->SetVisible(false);
    a.grid->Columns().Items(3)->Report()->Visible = false;
    a.grid->SetOrderFields(QStringLiteral("placa DESC,codigo"));
    a.grid->SetLinesCount(2);
    // When writing (apply false), the handler's line lands after all the grid's own lines.
    a.grid->OnLayout = [](TXCustomDBGrid *, QStringList &list, bool apply) {
        if (!apply)
            list << QStringLiteral("Filtro=ativos");
    };
    // AutoLoadLayout is 1 because soLoadLayout is set. AutoSaveLayout is 0 because soSaveLayout is
    // not.
    const QStringList expected{
        QStringLiteral("AutoLoadLayout=1"), QStringLiteral("AutoSaveLayout=0"),
        QStringLiteral("Columns=4"),        QStringLiteral("Column1=codigo,50,1,1,1"),
        QStringLiteral("Column2=placa,80,1,1,1"), QStringLiteral("Column3=tara,60,0,1,1"),
        QStringLiteral("Column4=uf,34,1,1,0"),  QStringLiteral("OrderFields=placa DESC,codigo"),
        QStringLiteral("LinesCount=2"),     QStringLiteral("StretchMode=0"),
        QStringLiteral("Filtro=ativos"),
    };
    EXPECT_EQ(s.Layout(), expected);

    // Another grid with the columns in another order and other widths.
    GridWindow b(5);
    addColumns(*b.grid, {{"uf", 20}, {"tara", 20}, {"codigo", 20}, {"placa", 20}});
    b.grid->SetDataSource(&b.source);
    TXDBGridSettings &t = b.grid->Settings();
    t.SetOptions(s.Options());
    QStringList seen;
    b.grid->OnLayout = [&](TXCustomDBGrid *, QStringList &list, bool apply) {
        if (apply)
            seen = list;
    };
    // Applying the lines puts b's columns in the written order and takes their widths and both
    // visibilities, whatever b's own order and widths of 20 were.
    t.SetLayout(&expected);
    EXPECT_EQ(fieldOrder(*b.grid), (QStringList{QStringLiteral("codigo"), QStringLiteral("placa"),
                                                QStringLiteral("tara"), QStringLiteral("uf")}));
    EXPECT_EQ(b.grid->Columns().Items(1)->Width(), 80);
    EXPECT_FALSE(b.grid->Columns().Items(2)->RawVisible());
    EXPECT_FALSE(b.grid->Columns().Items(3)->Report()->Visible);
    EXPECT_EQ(b.grid->OrderFields(), QStringLiteral("placa DESC,codigo"));
    EXPECT_EQ(b.grid->LinesCount(), 2);
    EXPECT_EQ(seen, expected) << "OnLayout sees the lines when they are applied";
    t.SetOptions(t.Options().Exclude(soUserSettings));
    EXPECT_EQ(t.Layout().mid(0, 2), expected.mid(2, 2)) << "the switches only with user settings";
}

TEST(GridSettings, StaleAndPartialLinesFallBackToTheCurrentValues)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        QStringList order;
        int placaWidth;
    };
    // Each case applies its lines to codigo 50, placa 80, tara 60. Columns=4 against three columns
    // drops every column line, yet LinesCount=3 still applies. A bare name moves the column
    // without touching its width. An unreadable width leaves 80. A name found nowhere, or found
    // only before its line's position, leaves the order unchanged.
    const Case cases[] = {
        {"a wrong column count skips the column lines",
         {QStringLiteral("Columns=4"), QStringLiteral("Column1=placa,200,1,1,1"),
          QStringLiteral("LinesCount=3")},
         {QStringLiteral("codigo"), QStringLiteral("placa"), QStringLiteral("tara")},
         80},
        {"a line with only the name keeps the rest",
         {QStringLiteral("Columns=3"), QStringLiteral("Column1=placa"),
          QStringLiteral("LinesCount=3")},
         {QStringLiteral("placa"), QStringLiteral("codigo"), QStringLiteral("tara")},
         80},
        {"a width that is no number keeps the width",
         {QStringLiteral("Columns=3"), QStringLiteral("column2=placa,largo,1,1,1"),
          QStringLiteral("LinesCount=3")},
         {QStringLiteral("codigo"), QStringLiteral("placa"), QStringLiteral("tara")},
         80},
        {"a name no column has at or after its place is skipped",
         {QStringLiteral("Columns=3"), QStringLiteral("Column1=nada,10"),
          QStringLiteral("Column3=codigo,99"), QStringLiteral("LinesCount=3")},
         {QStringLiteral("codigo"), QStringLiteral("placa"), QStringLiteral("tara")},
         80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow w(3);
        addColumns(*w.grid, {{"codigo", 50}, {"placa", 80}, {"tara", 60}});
        w.grid->SetDataSource(&w.source);
        w.grid->Settings().SetOptions(TXSettingsOptions{soLoadLayout, soLinesCount});
        w.grid->Settings().SetLayout(&c.lines);
        EXPECT_EQ(fieldOrder(*w.grid), c.order);
        EXPECT_EQ(w.grid->FindColumnByFieldName(QStringLiteral("placa"))->Width(), c.placaWidth);
        EXPECT_EQ(w.grid->LinesCount(), 3) << "the other lines still apply";
    }

    // Two columns of one field take the lines in turn.
    GridWindow w(3);
    // Column1 moves codigo first, giving codigo, placa 10, placa 20. Column2 then matches the
    // first placa at or after position 2, and Column3 matches the one after it, so the widths
    // become 11 and 22.
    addColumns(*w.grid, {{"placa", 10}, {"codigo", 50}, {"placa", 20}});
    w.grid->SetDataSource(&w.source);
    const QStringList twins{QStringLiteral("Columns=3"), QStringLiteral("Column1=codigo,50"),
                            QStringLiteral("Column2=placa,11"), QStringLiteral("Column3=placa,22")};
    w.grid->Settings().SetLayout(&twins);
    EXPECT_EQ(w.grid->Columns().Items(1)->Width(), 11);
    EXPECT_EQ(w.grid->Columns().Items(2)->Width(), 22);
}

// A stored layout is a file anyone can edit: numbers beyond what a screen
// can show are bounded, and the grid still paints a small picture.
TEST(GridSettings, HostileNumbersAreBoundedToWhatAScreenShows)
{
    // Values above the bounds are cut to 128 lines and a width of 16384. Text that does not fit in
    // 32 bits, or is negative, is not applied, so the grid stays at 1 line and placa at 80.
    const struct
    {
        const char *name;
        QString linesCount;
        QString width;
        int lines;
        int placaWidth;
    } cases[] = {
        {"largest integers", QStringLiteral("2147483647"), QStringLiteral("2147483647"), 128, 16384},
        {"five million lines", QStringLiteral("5000000"), QStringLiteral("100000"), 128, 16384},
        {"just inside", QStringLiteral("128"), QStringLiteral("16384"), 128, 16384},
        {"beyond 32 bits: not a number", QStringLiteral("99999999999"), QStringLiteral("99999999999"),
         1, 80},
        {"negative", QStringLiteral("-7"), QStringLiteral("-2147483648"), 1, 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow w(3);
        addColumns(*w.grid, {{"codigo", 50}, {"placa", 80}, {"tara", 60}});
        w.grid->SetDataSource(&w.source);
        w.show();
        const QStringList layout{QStringLiteral("Columns=3"), QStringLiteral("Column1=codigo,50"),
                                 QStringLiteral("Column2=placa,") + c.width,
                                 QStringLiteral("Column3=tara,") + c.width,
                                 QStringLiteral("LinesCount=") + c.linesCount};
        w.grid->Settings().SetOptions(TXSettingsOptions{soLoadLayout, soLinesCount});
        w.grid->Settings().SetLayout(&layout);
        EXPECT_EQ(w.grid->LinesCount(), c.lines);
        EXPECT_EQ(w.grid->FindColumnByFieldName(QStringLiteral("placa"))->Width(), c.placaWidth);
        // The row height for up to 128 lines stays positive and well below 128 × 64, and the grid
        // still renders to a non-null image.
        const int rowHeight = w.grid->DefaultRowHeight();
        EXPECT_GT(rowHeight, 0);
        EXPECT_LT(rowHeight, 128 * 64);
        EXPECT_FALSE(w.grab().isNull());
        // Scrolling across the widest columns keeps its sums in range.
        w.grid->SetLeftCol(w.grid->ColCount() - 1);
        EXPECT_GE(w.grid->VisibleColCount(), 0);
        EXPECT_FALSE(w.grab().isNull());
    }
}

TEST(GridSettings, StoredSectionsAndTheUsersSwitches)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grades.ini"));
    QWidget form;
    form.setObjectName(QStringLiteral("frmVeiculos"));
    GridWindow w(3);
    w.grid->setParent(&form);
    w.grid->setObjectName(QStringLiteral("dbgVeiculos"));
    addColumns(*w.grid, {{"codigo", 50}, {"placa", 80}});
    w.grid->SetDataSource(&w.source);
    TXDBGridSettings &s = w.grid->Settings();
    s.SetIniFile(true);
    s.SetFileName(file);
    // With no section set, the form's object name and the grid's, joined by a dot, form the
    // section.
    EXPECT_EQ(s.EffectiveSection(), QStringLiteral("frmVeiculos.dbgVeiculos"));
    s.SetSection(QStringLiteral("frmVeiculos.dbgVeiculos"));
    // Setting the section to that default stores nothing, so the default keeps following the
    // names.
    EXPECT_TRUE(s.Section().isEmpty()) << "the default section is not stored";

    // A section never written reads as nothing.
    s.ReadStoredLayout(nullptr);
    EXPECT_TRUE(s.LayoutLines().isEmpty());

    s.SetOptions(TXSettingsOptions{soLoadLayout, soSaveLayout, soUserSettings});
    w.grid->Columns().Items(1)->SetWidth(120);
    // With soUserSettings the written section holds the switches as well as the column lines;
    // Column2 reflects the new width of 120.
    s.WriteStoredLayout(nullptr);
    platform::os::IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("Column2")),
              QStringLiteral("placa,120,1,1,1"));

    // The user turned automatic loading and saving off in the stored lines.
    ini.writeString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("AutoLoadLayout"),
                    QStringLiteral("0"));
    ini.writeString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("AutoSaveLayout"),
                    QStringLiteral("0"));
    ini.writeString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("Column2"),
                    QStringLiteral("placa,30,1,1,1"));
    // Restoring reads the switches first and clears soLoadLayout and soSaveLayout from the
    // options. The Column2 line with width 30 is therefore never applied, and the width stays 120.
    s.RestoreLayout();
    EXPECT_FALSE(s.Options().Contains(soLoadLayout));
    EXPECT_FALSE(s.Options().Contains(soSaveLayout));
    EXPECT_EQ(w.grid->Columns().Items(1)->Width(), 120) << "loading stopped after the switches";
    w.grid->Columns().Items(1)->SetWidth(140);
    s.StoreLayout();
    EXPECT_EQ(ini.readString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("Column2")),
              QStringLiteral("placa,30,1,1,1"))
        << "saving is off";

    // Writing erases the section first: lines no longer produced go away.
    s.SetOptions(TXSettingsOptions{soSaveLayout});
    // With only soSaveLayout, the switch lines are no longer produced. The AutoLoadLayout value
    // written earlier disappears because the section is erased before writing.
    s.StoreLayout();
    EXPECT_FALSE(ini.valueExists(QStringLiteral("frmVeiculos.dbgVeiculos"),
                                 QStringLiteral("AutoLoadLayout")));
    EXPECT_EQ(ini.readString(QStringLiteral("frmVeiculos.dbgVeiculos"), QStringLiteral("Column2")),
              QStringLiteral("placa,140,1,1,1"));
    // Qt deletes children with their parent, and form is declared before w, so it would outlive w.
    // Moving the grid back under w.window has it destroyed along with w.
    w.grid->setParent(&w.window);
}

TEST(GridSettings, WhereLayoutsAreKept)
{
    GridWindow w(1);
    TXDBGridSettings &s = w.grid->Settings();
    s.SetIniFile(true);
    const QString exe = QFileInfo(platform::os::executablePath()).completeBaseName();
    // With an ini file, the file sits in the settings folder and takes the executable's base name
    // plus .ini.
    EXPECT_EQ(s.EffectiveFileName(),
              SettingsFolder() + QLatin1Char('/') + exe + QStringLiteral(".ini"))
        << "the user's configuration folder, named after the program";
    EXPECT_TRUE(s.EffectiveFileName().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    s.SetIniFile(false);
    // Without an ini file the location is DefaultRegistryKey. RegistryStorageFileName maps that
    // key to a file under the registry subfolder that mirrors the key's path.
    EXPECT_EQ(s.EffectiveFileName(), DefaultRegistryKey);
    EXPECT_EQ(RegistryStorageFileName(DefaultRegistryKey),
              SettingsFolder() + QStringLiteral("/registry/Software/Tavrin Software/XDBGrid.ini"));
}

// Layouts are the user's own files, kept as the program's other files are:
// a new one is readable by its owner only, in folders made for the owner
// only; a file or folder that was already there keeps its permissions.
TEST(GridSettings, LayoutFilesAreTheUsersOwn)
{
    QTemporaryDir dir;
    // Returns the permission bits of a path, or -1 when stat fails, so a missing file or folder
    // fails every comparison.
    const auto modo = [](const QString &path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // A umask of 022 would leave new files at 0644 and new folders at 0755, so the 0600 and 0700
    // checks below show that those modes are set explicitly. The old umask is put back at the end.
    const mode_t umaskAntes = ::umask(022);
    GridWindow w(2);
    w.grid->setObjectName(QStringLiteral("dbgVeiculos"));
    addColumns(*w.grid, {{"codigo", 50}, {"placa", 80}});
    w.grid->SetDataSource(&w.source);
    TXDBGridSettings &s = w.grid->Settings();
    s.SetIniFile(true);
    s.SetOptions(TXSettingsOptions{soSaveLayout});

    // New: the folders and the file are made for their owner.
    const QString novo = dir.filePath(QStringLiteral("config/mdfe/mdfe.ini"));
    s.SetFileName(novo);
    // Storing creates both missing folders, config and mdfe, before writing the file.
    s.StoreLayout();
    EXPECT_EQ(modo(novo), 0600);
    EXPECT_EQ(modo(dir.filePath(QStringLiteral("config/mdfe"))), 0700);
    EXPECT_EQ(modo(dir.filePath(QStringLiteral("config"))), 0700);

    // There already: rewritten, the file and its folder keep what they had.
    const QString antigo = dir.filePath(QStringLiteral("antiga/mdfe.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("antiga"))));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("antiga"))).constData(), 0755);
    {
        QFile f(antigo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ::chmod(QFile::encodeName(antigo).constData(), 0644);
    s.SetFileName(antigo);
    // The folder was set to 0755 and the file to 0644 beforehand. Rewriting the file keeps both
    // modes while the section dbgVeiculos gets the new lines.
    s.StoreLayout();
    EXPECT_EQ(modo(antigo), 0644);
    EXPECT_EQ(modo(dir.filePath(QStringLiteral("antiga"))), 0755);
    EXPECT_EQ(platform::os::IniFile(antigo).readString(QStringLiteral("dbgVeiculos"),
                                                       QStringLiteral("Column2")),
              QStringLiteral("placa,80,1,1,1"));
    ::umask(umaskAntes);
}

TEST(GridSettings, TheGridLoadsOnFirstOpeningAndSavesWhenDestroyed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grades.ini"));
    // Columns and settings are set between BeginLoading and Loaded, so the settings take effect
    // once loading ends, as for a grid built from a form description.
    auto makeGrid = [&](GridWindow &w) {
        w.grid->setObjectName(QStringLiteral("dbgItens"));
        w.grid->BeginLoading();
        addColumns(*w.grid, {{"codigo", 50}, {"placa", 80}, {"tara", 60}});
        w.grid->Settings().SetActive(true);
        w.grid->Settings().SetIniFile(true);
        w.grid->Settings().SetFileName(file);
        w.grid->Loaded();
    };
    {
        GridWindow w(4);
        makeGrid(w);
        w.grid->SetDataSource(&w.source);
        w.grid->Columns().Items(2)->MoveColumnLinked(0);
        w.grid->Columns().Items(1)->SetWidth(33);
        // Deleting the grid saves its layout: tara, moved to the front, becomes Column1, and
        // codigo keeps the width of 33.
        delete w.grid;
    }
    platform::os::IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("dbgItens"), QStringLiteral("Column1")),
              QStringLiteral("tara,60,1,1,1"));

    GridWindow w(4);
    makeGrid(w);
    w.dataSet.setRecNo(3);
    // Attaching the data source performs the pending load. It restores tara, codigo, placa and
    // codigo's width of 33, moves to the first record and clears LoadPending.
    w.grid->SetDataSource(&w.source);
    EXPECT_EQ(fieldOrder(*w.grid), (QStringList{QStringLiteral("tara"), QStringLiteral("codigo"),
                                                QStringLiteral("placa")}));
    EXPECT_EQ(w.grid->Columns().Items(1)->Width(), 33);
    EXPECT_EQ(w.dataSet.recNo(), 1) << "the first record is current after loading";
    EXPECT_FALSE(w.grid->Settings().LoadPending());
}

TEST(GridSettings, TheDefaultSectionNamesTheFormInsideItsMdiSubWindow)
{
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    QStringList sections;
    for (const char *formName : {"frmVeiculos", "frmCondutores"}) {
        auto *form = new QWidget;
        form->setObjectName(QString::fromLatin1(formName));
        auto *panel = new QWidget(form);
        auto *grid = new TXDBGrid(panel);
        grid->setObjectName(QStringLiteral("dbgItens"));
        area->addSubWindow(form);
        // Each section is taken right after addSubWindow, while the grid sits inside a panel. It
        // still begins with the form's name and not with the sub-window's or the main window's.
        sections << grid->Settings().DefaultSection();
    }
    main.show();
    EXPECT_EQ(sections,
              (QStringList{QStringLiteral("frmVeiculos.dbgItens"),
                           QStringLiteral("frmCondutores.dbgItens")}))
        << "two forms' grids of one name keep their own layouts";

    // A grid placed once its form already sits in the sub-window.
    QMdiSubWindow *sub = area->subWindowList().first();
    // A grid created inside a form that is already in its sub-window also finds that form's name.
    auto *late = new TXDBGrid(sub->widget());
    late->setObjectName(QStringLiteral("dbgOutra"));
    EXPECT_EQ(late->Settings().DefaultSection(), QStringLiteral("frmVeiculos.dbgOutra"));
}
