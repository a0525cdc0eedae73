// ctest-labels: gui db
// Sorting through the data set: the ORDER BY rewrite (which never pastes
// anything but the grid's own field names into SQL and touches only the
// statement's own trailing clause), the order texts, the rule table, and a
// title click that re-sorts a client data set in memory, through its
// command text, and a query over a real database, keeping the current
// record.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridOrder.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/gui/QtPrinters.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <optional>

using namespace gridtest;

namespace {

// Turns a brace list of UTF-8 C strings into a QStringList, so the case tables can write a
// multi-line statement inline. An empty brace list gives an empty list.
struct Lines
{
    QStringList lines;
    Lines(std::initializer_list<const char *> l)
    {
        for (const char *s : l)
            lines << QString::fromUtf8(s);
    }
};

// Counts the grid's beeps while it lives.
struct BeepCounter
{
    int beeps = 0;
    // The installed lambda captures this, and the destructor installs an empty handler. A beep
    // raised after the counter is gone therefore never writes into a destroyed object.
    BeepCounter()
    {
        SetGridBeepHandler([this] { ++beeps; });
    }
    ~BeepCounter() { SetGridBeepHandler({}); }
};

// Appends a new column to the grid's collection and binds it to the named field. The column is
// returned so a test can go on configuring it.
TXColumn *addColumn(TXCustomDBGrid &g, const char *field)
{
    TXColumn *c = g.Columns().Add();
    c->SetFieldName(QString::fromLatin1(field));
    return c;
}

// The record that shows on a window row of the grid.
QVariant shownCode(TXCustomDBGrid &g, int windowRow)
{
    // Reading the field needs the data link's active record moved to the window row, so the saved
    // index is put back afterwards; later checks of activeRecord() and of the current record then
    // still see the state the test set up.
    const int saved = g.DataLink().activeRecord();
    g.DataLink().setActiveRecord(windowRow);
    const QVariant v = g.DataSet()->fieldByName(QStringLiteral("codigo"))->value();
    g.DataLink().setActiveRecord(saved);
    return v;
}

} // namespace

// --- the statement ------------------------------------------------------------------------------

TEST(GridOrderSql, ReplacesOnlyTheStatementsOwnTrailingClause)
{
    // A case either expects the rewritten lines in out, or, with out empty, expects ReplaceOrderBy
    // to return false and leave the input lines exactly as they were.
    struct Case
    {
        const char *name;
        Lines in;
        const char *order;
        std::optional<Lines> out; // nullopt: refused, lines unchanged
    };
    // Worked examples from the table. A terminator moves to the end of the new line, so "SELECT *
    // FROM T;" becomes "... T" plus "ORDER BY F1,F2 DESC;". An empty order leaves ";" alone on its
    // line. An order of just "DESC" removes the clause and keeps the space before it. Clauses
    // inside parentheses, comments, literals and OVER () are never touched.
    const Case cases[] = {
        {"appends before the terminator, dropping blank lines",
         {"SELECT * FROM T;", "", "  "},
         "F1,F2 DESC",
         Lines{"SELECT * FROM T", "ORDER BY F1,F2 DESC;"}},
        {"appends a last line",
         {"SELECT *", "FROM T"},
         "A",
         Lines{"SELECT *", "FROM T", "ORDER BY A"}},
        {"replaces the items of the clause", {"SELECT *", "FROM T", "ORDER BY A, B;"}, "C",
         Lines{"SELECT *", "FROM T", "ORDER BY C;"}},
        {"an empty order removes the clause", {"SELECT *", "FROM T", "ORDER BY A, B;"}, "",
         Lines{"SELECT *", "FROM T", ";"}},
        {"DESC alone is no order",
         {"SELECT * FROM T ORDER BY A"},
         "DESC",
         Lines{"SELECT * FROM T "}},
        {"items that continue on the next line go too",
         {"SELECT * FROM T ORDER BY A,", "  B", "ROWS 10"}, "C",
         Lines{"SELECT * FROM T ORDER BY C", "ROWS 10"}},
        {"a clause ending its line is still the clause", {"SELECT * FROM T ORDER BY", "A"}, "C",
         Lines{"SELECT * FROM T ORDER BY", "C"}},
        {"an empty statement stays empty", {}, "A", Lines{}},
        {"a subquery keeps its own clause and ROWS",
         {"SELECT * FROM (SELECT A FROM T ORDER BY A ROWS 5) X"}, "B",
         Lines{"SELECT * FROM (SELECT A FROM T ORDER BY A ROWS 5) X", "ORDER BY B"}},
        {"goes before ROWS on its line", {"SELECT * FROM T ROWS 10"}, "B",
         Lines{"SELECT * FROM T ORDER BY B ROWS 10"}},
        {"goes before FOR UPDATE on its own line", {"SELECT * FROM T", "FOR UPDATE WITH LOCK"}, "A",
         Lines{"SELECT * FROM T", "ORDER BY A", "FOR UPDATE WITH LOCK"}},
        {"replaces before OFFSET and FETCH",
         {"SELECT * FROM T ORDER BY A OFFSET 5 ROWS FETCH NEXT 5 ROWS ONLY"}, "B DESC",
         Lines{"SELECT * FROM T ORDER BY B DESC OFFSET 5 ROWS FETCH NEXT 5 ROWS ONLY"}},
        {"comments are no clause", {"SELECT * FROM T -- ORDER BY X", "/* ORDER BY Y */"}, "A",
         Lines{"SELECT * FROM T -- ORDER BY X", "/* ORDER BY Y */", "ORDER BY A"}},
        {"a text literal is no clause", {"SELECT 'x ORDER BY y' AS S FROM T"}, "A",
         Lines{"SELECT 'x ORDER BY y' AS S FROM T", "ORDER BY A"}},
        {"a window's order is no clause", {"SELECT A, ROW_NUMBER() OVER (ORDER BY B) FROM T"}, "A",
         Lines{"SELECT A, ROW_NUMBER() OVER (ORDER BY B) FROM T", "ORDER BY A"}},
        {"a common table expression keeps its clause",
         {"WITH X AS (SELECT A FROM T ORDER BY A)", "SELECT * FROM X"}, "A",
         Lines{"WITH X AS (SELECT A FROM T ORDER BY A)", "SELECT * FROM X", "ORDER BY A"}},
        {"the union's clause", {"SELECT A FROM T UNION SELECT A FROM U ORDER BY 1"}, "A DESC",
         Lines{"SELECT A FROM T UNION SELECT A FROM U ORDER BY A DESC"}},
        {"quoted names", {"SELECT * FROM T"}, "\"Valor Total\" DESC",
         Lines{"SELECT * FROM T", "ORDER BY \"Valor Total\" DESC"}},
        {"an unterminated text is refused", {"SELECT 'abc FROM T"}, "A", std::nullopt},
        {"an unbalanced parenthesis is refused", {"SELECT (A FROM T"}, "A", std::nullopt},
        {"a second statement is refused", {"SELECT * FROM T; DELETE FROM T"}, "A", std::nullopt},
        {"an order that is not a list of names is refused", {"SELECT * FROM T"},
         "A; DELETE FROM T", std::nullopt},
        {"an order with an expression is refused", {"SELECT * FROM T"}, "A, (SELECT 1)",
         std::nullopt},
    };
    // SCOPED_TRACE puts the case name on every failure message. The lines are copied because
    // ReplaceOrderBy edits its argument in place, and the original is still needed to check that a
    // refusal changed nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.in.lines;
        const bool ok = ReplaceOrderBy(lines, QString::fromUtf8(c.order));
        if (!c.out) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(lines, c.in.lines);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(lines, c.out->lines);
        }
    }
}

TEST(GridOrderSql, ReadsTheOrderOfTheTrailingClause)
{
    struct Case
    {
        const char *name;
        Lines in;
        const char *order;
    };
    // ExtractOrderBy returns the items of the trailing clause only. Items spread over lines are
    // trimmed and joined with single spaces ("A," then "  B" gives "A, B"). The result stops
    // before ";" or ROWS, and is empty when the only ORDER BY sits in a subquery or a comment.
    const Case cases[] = {
        {"with terminator", {"SELECT * FROM T", "ORDER BY A, B DESC;"}, "A, B DESC"},
        {"before ROWS", {"SELECT * FROM T ORDER BY A", "ROWS 5"}, "A"},
        {"over lines", {"SELECT * FROM T ORDER BY", "A,", "  B"}, "A, B"},
        {"none outside the subquery", {"SELECT * FROM (SELECT A FROM T ORDER BY A) X"}, ""},
        {"none in a comment", {"SELECT * FROM T -- ORDER BY X"}, ""},
        {"none", {"SELECT * FROM T"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractOrderBy(c.in.lines), QString::fromUtf8(c.order));
    }
}

TEST(GridOrderSql, OrderTextsCompareByTheirItems)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
    };
    // SameOrder ignores letter case and spaces around items. Spaces inside an item still count ("A
    // DESC" differs from "A DESC"), and so does item order ("A,B" differs from "B,A"). Two empty
    // texts compare as the same.
    const Case cases[] = {
        {"a, b desc", "A,B DESC", true}, {"A", "A,B", false},     {"A  DESC", "A DESC", false},
        {"", "", true},                  {" a ", "A", true},       {"A,B", "B,A", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(TXCustomDBGrid::SameOrder(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.same);
    }
    // An ORDER BY list separates items with commas, while index field names use semicolons. The
    // two helpers swap only the separator and keep DESC as it is.
    EXPECT_EQ(OrderToIndexFieldNames(QStringLiteral("A,B DESC")), QStringLiteral("A;B DESC"));
    EXPECT_EQ(IndexFieldNamesToOrder(QStringLiteral("A;B DESC")), QStringLiteral("A,B DESC"));
}

TEST(GridOrderSql, TheClauseIsBuiltFromTheGridsOwnColumns)
{
    GridWindow w(2);
    addColumn(*w.grid, "codigo");
    addColumn(*w.grid, "placa");
    addColumn(*w.grid, "Valor \"Total\"");
    // Each item is matched to a grid column's field name without regard to case, and written with
    // that field's own spelling. DESC is upper-cased and surrounding spaces dropped, so " PLACA
    // desc , codigo " gives "placa DESC,codigo".
    EXPECT_EQ(BuildOrderClause(*w.grid, QStringLiteral(" PLACA desc , codigo ")),
              QStringLiteral("placa DESC,codigo"));
    // A name with a space or quote is wrapped in double quotes, with each inner quote doubled. ASC
    // is dropped, since it is the default.
    EXPECT_EQ(BuildOrderClause(*w.grid, QStringLiteral("Valor \"Total\" ASC")),
              QStringLiteral("\"Valor \"\"Total\"\"\""));
    // A name that no column carries, or any text after a name that is not an order keyword, makes
    // the whole result nullopt rather than a partial clause.
    EXPECT_EQ(BuildOrderClause(*w.grid, QStringLiteral("placa,nao_existe")), std::nullopt);
    EXPECT_EQ(BuildOrderClause(*w.grid, QStringLiteral("placa; DROP TABLE T")), std::nullopt);
}

// --- the rule table -----------------------------------------------------------------------------

namespace {

class OwnQuery : public platform::db::QueryDataSet
{
    Q_OBJECT
};

} // namespace

TEST(GridOrderRules, TheDataSetsClassAndStateChooseTheRule)
{
    // Puts the rule table back to its defaults so registrations from other tests cannot change
    // which rule is found.
    ResetChangeOrderList();
    ClientDataSet memory;
    memory.createDataSet(vehicleDefs());
    // A client data set with neither command text nor file name gets the index-field-names rule,
    // and that rule only sorts ascending.
    TChangeOrderItem *rule = ChangeOrderList().Find(&memory, true);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Kind, okIndexFieldNames);
    EXPECT_TRUE(rule->AscendOnly);

    ClientDataSet remote;
    remote.setCommandText(QStringLiteral("select * from veiculos"));
    rule = ChangeOrderList().Find(&remote, true);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Kind, okCommandText);
    // Once the data set also has a file name, the index rule wins over the command text again.
    remote.setFileName(QStringLiteral("dados.xml"));
    EXPECT_EQ(ChangeOrderList().Find(&remote, true)->Kind, okIndexFieldNames);

    platform::db::QueryDataSet query;
    rule = ChangeOrderList().Find(&query, true);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Kind, okSQLText);
    // EffectivePath names the property that this rule rewrites; here it is the query's SQL lines.
    EXPECT_EQ(rule->EffectivePath(), QStringLiteral("SQL"));
    OwnQuery derived;
    EXPECT_EQ(ChangeOrderList().Find(&derived, true), nullptr) << "class names match exactly";

    // A later registration overrides, a custom rule needs its handler.
    TChangeOrderItem *custom = ChangeOrderList().Add(QStringLiteral("TIBQuery"), okCustom);
    // A custom rule without an ApplyHandler is passed over, so the built-in SQL rule still
    // answers.
    EXPECT_EQ(ChangeOrderList().Find(&query, true)->Kind, okSQLText);
    custom->ApplyHandler = [](TXCustomDBGrid *, const QString &) {};
    // Once the handler is set, the later registration is the one found for this class.
    EXPECT_EQ(ChangeOrderList().Find(&query, true), custom);
    // With false as the second argument the custom rule is skipped and the built-in SQL rule is
    // found again.
    EXPECT_EQ(ChangeOrderList().Find(&query, false)->Kind, okSQLText);
    // Reset again so the custom rule and its lambda do not reach later tests.
    ResetChangeOrderList();

    // GetStrPropertyPath reads a string property by path. A path through a missing sub-object, or
    // naming a missing property, throws EPropertyError instead of returning an empty text.
    EXPECT_EQ(GetStrPropertyPath(&remote, QStringLiteral("CommandText")),
              QStringLiteral("select * from veiculos"));
    EXPECT_THROW(GetStrPropertyPath(&remote, QStringLiteral("DataSet.CommandText")),
                 EPropertyError);
    EXPECT_THROW(GetStrPropertyPath(&remote, QStringLiteral("Nada")), EPropertyError);
}

// --- re-sorting a client data set in memory ------------------------------------------------------

TEST(GridOrderOnScreen, ATitleClickSortsAClientDataSetInMemoryAndKeepsTheRecord)
{
    BeepCounter beep;
    // The window's data set holds 30 records, enough for the sort to move the current record.
    GridWindow w(30);
    TXCustomDBGrid &g = *w.grid;
    for (const char *f : {"codigo", "placa", "uf", "tara"})
        addColumn(g, f);
    // Key fields are set so the grid can be expected to find the same record again after the data
    // set is re-sorted.
    g.SetKeyFields(QStringLiteral("codigo"));
    // With dgAutoUpdateOrder a marker change is applied to the data set at once, rather than only
    // being shown.
    g.SetOptionsEx(g.OptionsEx().Include(dgAutoUpdateOrder));
    int updated = 0;
    int changed = 0;
    g.OnOrderUpdated = [&](TXCustomDBGrid *) { ++updated; };
    g.OnOrderChanged = [&](TXCustomDBGrid *) { ++changed; };
    g.SetDataSource(&w.source);
    w.show();
    // Record number 7 carries codigo 7, as the next check confirms through the window row.
    w.dataSet.setRecNo(7);
    // The screen row is remembered so the test can check that the re-sort keeps the record on that
    // same row.
    const int row = g.DataLink().activeRecord();
    EXPECT_EQ(shownCode(g, row).toInt(), 7);

    // The click on the "uf" title: the marker, then the data set's index.
    TXColumn *uf = g.Columns().Items(2);
    // ToggleMarker(true) acts like a click on the "uf" title.
    uf->Title()->ToggleMarker(true);
    EXPECT_EQ(w.dataSet.indexFieldNames(), QStringLiteral("uf"));
    // The index rule only sorts ascending, so the grid switches its markers to ascending only.
    EXPECT_TRUE(g.Options().Contains(dgMarkerAscendOnly)) << "the index rule sorts ascending only";
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(changed, 0) << "the grid sorted the data set itself";
    EXPECT_EQ(w.field("codigo")->asInteger(), 7) << "the same record is current";
    EXPECT_EQ(g.DataLink().activeRecord(), row) << "on the same screen row";
    QString previous;
    w.dataSet.first();
    // Walking every record checks that "uf" never decreases. The loop starts from an empty string,
    // which sorts before any value.
    for (int i = 0; i < w.dataSet.recordCount(); ++i, w.dataSet.next()) {
        EXPECT_LE(previous, w.field("uf")->asString());
        previous = w.field("uf")->asString();
    }

    // The same order again changes nothing.
    g.ChangeOrder(QStringLiteral("UF"));
    // "UF" is the same order as the current "uf" by SameOrder, so nothing is reapplied and
    // OnOrderUpdated is not raised again.
    EXPECT_EQ(updated, 1);

    // An order the data set refuses: the markers go back, a beep, the
    // grid still reports the attempt.
    g.SetOptions(g.Options().Exclude(dgMarkerAscendOnly));
    g.SetOptionsEx(g.OptionsEx().Exclude(dgAutoAscendOrder));
    g.SetOrderFields(QStringLiteral("tara DESC"));
    // The refusal gives exactly one beep and leaves the data set's index at "uf".
    EXPECT_EQ(beep.beeps, 1);
    EXPECT_EQ(w.dataSet.indexFieldNames(), QStringLiteral("uf"));
    EXPECT_EQ(g.OrderFields(), QStringLiteral("uf"));
    // OrderFields falls back to "uf", yet OnOrderUpdated still counts the attempt.
    EXPECT_EQ(updated, 2);
    screenshot(w.window, QStringLiteral("grid_order_client"));
}

namespace {

// A subclass with its own class name, for which the rule table has no entry.
class OwnClientDataSet : public ClientDataSet
{
    Q_OBJECT
};

} // namespace

TEST(GridOrderOnScreen, WithoutARuleTheApplicationSorts)
{
    GridWindow w(3);
    OwnClientDataSet own;
    own.createDataSet(vehicleDefs());
    fillVehicles(own, 3);
    w.source.setDataSet(&own);
    addColumn(*w.grid, "codigo");
    addColumn(*w.grid, "placa");
    int changed = 0;
    w.grid->OnOrderChanged = [&](TXCustomDBGrid *) { ++changed; };
    w.grid->SetOptionsEx(w.grid->OptionsEx().Include(dgAutoUpdateOrder));
    w.grid->SetDataSource(&w.source);
    // With no rule for this class, ChangeOrder cannot sort and returns false.
    EXPECT_FALSE(w.grid->ChangeOrder(QStringLiteral("placa")));
    // The title click instead raises OnOrderChanged once, so the application can sort; the data
    // set's index stays empty.
    w.grid->Columns().Items(1)->Title()->ToggleMarker(true);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(own.indexFieldNames().isEmpty());
    // own is declared after the window, so it is destroyed first. It is detached here so the
    // source does not keep pointing at a destroyed data set.
    w.source.setDataSet(nullptr);
}

// --- re-sorting through SQL ---------------------------------------------------------------------

namespace {

class GridOrderDb : public testsupport::db::DatabaseTest
{
protected:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        // The table is created once for the suite. Its 20 rows get plate "P" plus (i*7)%20 in two
        // digits: i=10 gives "P10" and i=20 gives "P00". Because 7 and 20 share no factor, P00 to
        // P19 each appear once. Tara is 1000-i, so it falls as codigo rises.
        testDatabase().execute(QStringLiteral(
            "create table grade_ordem (codigo integer not null primary key, placa varchar(8), "
            "tara integer)"));
        for (int i = 1; i <= 20; ++i)
            testDatabase().execute(
                QStringLiteral("insert into grade_ordem (codigo, placa, tara) values (?, ?, ?)"),
                {i, QStringLiteral("P%1").arg((i * 7) % 20, 2, 10, QLatin1Char('0')), 1000 - i});
    }

    void SetUp() override
    {
        // Each test gets its own connection, with a transaction set as the connection's default.
        m_db = testDatabase().connect();
        m_tr = std::make_unique<platform::db::Transaction>(m_db.get());
        m_db->setDefaultTransaction(m_tr.get());
    }
    void TearDown() override
    {
        // The transaction is released before the connection it was created on.
        m_tr.reset();
        m_db.reset();
    }

    std::unique_ptr<platform::db::Database> m_db;
    std::unique_ptr<platform::db::Transaction> m_tr;
};

} // namespace

TEST_F(GridOrderDb, ATitleClickRewritesTheQueryAndKeepsTheRecord)
{
    BeepCounter beep;
    platform::db::QueryDataSet query;
    query.setDatabase(m_db.get());
    // The statement already ends in an "order by codigo" line, which both the loaded markers and
    // the later rewrite work with.
    query.setSql({QStringLiteral("select codigo, placa, tara"), QStringLiteral("from grade_ordem"),
                  QStringLiteral("order by codigo")});
    query.open();
    DataSource source;
    source.setDataSet(&query);
    QWidget window;
    window.resize(420, 300);
    auto *g = new TXDBGrid(&window);
    g->setGeometry(0, 0, 420, 300);
    // Field names are taken from the open query rather than written as literals, so the
    // expectations use whatever spelling the query reports.
    const QString codigo = query.field(0)->fieldName();
    const QString placa = query.field(1)->fieldName();
    for (int i = 0; i < query.fieldCount(); ++i)
        g->Columns().Add()->SetFieldName(query.field(i)->fieldName());
    g->SetKeyFields(codigo);
    g->SetOptionsEx(g->OptionsEx().Include(dgAutoUpdateOrder).Include(dgLoadCurrentOrder));
    g->SetDataSource(&source);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(g->OrderFields(), codigo) << "the query's own order shows in the markers";

    // Code 10 has plate P10, the eleventh by plate: it can keep its row.
    query.setRecNo(10);
    const int row = g->DataLink().activeRecord();
    g->SetOptionsEx(g->OptionsEx().Exclude(dgLoadCurrentOrder));
    TXColumn *plate = g->Columns().Items(1);
    plate->Title()->ToggleMarker(true);
    // The SQL rule sorts both ways, so the markers are not limited to ascending.
    EXPECT_FALSE(g->Options().Contains(dgMarkerAscendOnly)) << "SQL sorts both ways";
    // Only the items of the existing last line are replaced, so its own lower-case "order by"
    // spelling is kept.
    EXPECT_EQ(query.sql().last(), QStringLiteral("order by ") + placa);
    EXPECT_TRUE(query.active());
    // Once the query is reopened, codigo 10 is current again and stays on the same window row.
    EXPECT_EQ(query.fieldByName(codigo)->asInteger(), 10);
    EXPECT_EQ(g->DataLink().activeRecord(), row);

    // A second click on the same title turns the order to descending.
    plate->Title()->ToggleMarker(true);
    EXPECT_EQ(g->OrderFields(), placa + QStringLiteral(" DESC"));
    EXPECT_EQ(query.sql().last(), QStringLiteral("order by ") + placa + QStringLiteral(" DESC"));
    query.first();
    // "ZZZ" sorts after every "Pnn" plate, so the first comparison always passes. The loop then
    // checks that plates never increase.
    QString previous = QStringLiteral("ZZZ");
    for (; !query.eof(); query.next()) {
        EXPECT_GE(previous, query.fieldByName(placa)->asString());
        previous = query.fieldByName(placa)->asString();
    }
    EXPECT_EQ(beep.beeps, 0);
    screenshot(window, QStringLiteral("grid_order_query"));
}

TEST_F(GridOrderDb, PendingChangesAreNeverReopenedAway)
{
    BeepCounter beep;
    platform::db::QueryDataSet query;
    query.setDatabase(m_db.get());
    query.setSql({QStringLiteral("select codigo, placa, tara from grade_ordem")});
    platform::db::DataSetProvider provider;
    provider.setDataSet(&query);
    // allowCommandText lets the client data set send its own command text through the provider,
    // which is what makes the command-text rule usable here.
    provider.setAllowCommandText(true);
    ClientDataSet client;
    client.setProvider(&provider);
    client.setCommandText(QStringLiteral("select codigo, placa, tara from grade_ordem"));
    client.open();
    DataSource source;
    source.setDataSet(&client);
    QWidget window;
    auto *g = new TXDBGrid(&window);
    for (int i = 0; i < client.fieldCount(); ++i)
        g->Columns().Add()->SetFieldName(client.field(i)->fieldName());
    const QString tara = client.field(2)->fieldName();
    // Auto-ascend is turned off so that setting the order is not changed by the grid before it is
    // applied.
    g->SetOptionsEx(g->OptionsEx().Include(dgAutoUpdateOrder).Exclude(dgAutoAscendOrder));
    g->SetDataSource(&source);

    // Without pending changes the command text is rewritten and reopened.
    g->SetOrderFields(tara);
    // The rewritten command text ends with a new "ORDER BY tara" line closed by CRLF.
    const QString orderLine = QStringLiteral("ORDER BY ") + tara + QStringLiteral("\r\n");
    EXPECT_TRUE(client.commandText().endsWith(orderLine)) << client.commandText().toStdString();
    client.first();
    // Tara is 1000-codigo, so the smallest tara, 980, belongs to codigo 20.
    EXPECT_EQ(client.field(0)->asInteger(), 20) << "the heaviest code first by tara ascending";

    // With a pending change the client data set sorts in memory instead.
    client.edit();
    client.field(1)->setValue(QStringLiteral("NOVA"));
    client.post();
    const QString text = client.commandText();
    g->SetOrderFields(client.field(1)->fieldName());
    EXPECT_EQ(client.commandText(), text);
    EXPECT_EQ(client.indexFieldNames(), client.field(1)->fieldName());
    EXPECT_EQ(client.changeCount(), 1) << "the edit is still there";

    // A query with cached changes refuses a re-sort it would have to reopen.
    query.close();
    query.setCachedUpdates(true);
    query.open();
    DataSource querySource;
    querySource.setDataSet(&query);
    QWidget other;
    auto *qg = new TXDBGrid(&other);
    for (int i = 0; i < query.fieldCount(); ++i)
        qg->Columns().Add()->SetFieldName(query.field(i)->fieldName());
    qg->SetOptionsEx(qg->OptionsEx().Include(dgAutoUpdateOrder));
    qg->SetDataSource(&querySource);
    query.edit();
    query.field(1)->setValue(QStringLiteral("OUTRA"));
    query.post();
    const QStringList sql = query.sql();
    // The query has no in-memory alternative, so the click is refused. The SQL, the open state and
    // the change are kept, the markers stay empty, and the only beep in this test comes from here.
    qg->Columns().Items(1)->Title()->ToggleMarker(true);
    EXPECT_EQ(query.sql(), sql);
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.changeCount(), 1);
    EXPECT_TRUE(qg->OrderFields().isEmpty()) << "the markers show the order in force";
    EXPECT_EQ(beep.beeps, 1);
}

#include "tst_grid_order.moc"
