// ctest-labels: db
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/kxIBQuery.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

using testsupport::db::DatabaseTest;

namespace {

// One statement-building case: the values given to TkxIBQuery's fields, and the exact text that
// BuildSQL must produce, with each line ending in CRLF. The name labels the generated test.
struct BuildCase
{
    const char *name;
    QStringList conditions;
    bool distinct;
    const char *fields;
    const char *table;
    const char *groupBy;
    const char *having;
    const char *orderBy;
    const char *expected;
};

class KxIBQueryBuild : public ::testing::TestWithParam<BuildCase>
{
};

// setSqlText first puts in an unrelated text, so a pass shows that BuildSQL replaces it. sql()
// must hold the same text split at CRLF. For example, "SELECT ALL *\r\n FROM USUARIOS\r\n" splits
// into "SELECT ALL *", " FROM USUARIOS" and an empty last piece, which removeLast drops.
TEST_P(KxIBQueryBuild, BuildsTheStatement)
{
    const BuildCase &c = GetParam();
    TkxIBQuery q;
    q.Conditions = c.conditions;
    q.Distinct = c.distinct;
    q.FieldList = QString::fromLatin1(c.fields);
    q.TableName = QString::fromLatin1(c.table);
    q.GroupBy = QString::fromLatin1(c.groupBy);
    q.Having = QString::fromLatin1(c.having);
    q.OrderBy = QString::fromLatin1(c.orderBy);
    q.setSqlText("select something else");
    q.BuildSQL();
    EXPECT_EQ(q.BuiltSQL().toStdString(), std::string(c.expected));
    QStringList lines = QString::fromLatin1(c.expected).split("\r\n");
    lines.removeLast();
    EXPECT_EQ(q.sql(), lines);
}

// The cases cover the following: no WHERE clause when there are no conditions, and each condition
// in parentheses joined by AND. An empty field list still gives "SELECT ALL " with its trailing
// space, and DISTINCT takes the place of ALL. HAVING is written even without GROUP BY, and the
// clauses come in the order WHERE, GROUP BY, HAVING, ORDER BY.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    KxIBQueryBuild,
    ::testing::Values(
        BuildCase{"SelectAndFromOnly",
                  {},
                  false,
                  "*",
                  "USUARIOS",
                  "",
                  "",
                  "",
                  "SELECT ALL *\r\n FROM USUARIOS\r\n"},
        BuildCase{"OneCondition",
                  {"ACODUSUARIO = :codigo"},
                  false,
                  "*",
                  "USUARIOS",
                  "",
                  "",
                  "",
                  "SELECT ALL *\r\n FROM USUARIOS\r\n WHERE (ACODUSUARIO = :codigo)\r\n"},
        BuildCase{"ThreeConditions",
                  {"a = 1", "b = 2 or c = 3", "d is null"},
                  false,
                  "*",
                  "USUARIOS",
                  "",
                  "",
                  "",
                  "SELECT ALL *\r\n FROM USUARIOS\r\n WHERE (a = 1) AND (b = 2 or c = 3) AND (d is "
                  "null)\r\n"},
        BuildCase{"EmptyFieldList", {}, false, "", "t", "", "", "", "SELECT ALL \r\n FROM t\r\n"},
        BuildCase{"Distinct",
                  {},
                  true,
                  "m.uf",
                  "mdfe m",
                  "",
                  "",
                  "m.uf",
                  "SELECT DISTINCT m.uf\r\n FROM mdfe m\r\n ORDER BY m.uf\r\n"},
        BuildCase{"HavingWithoutGroupBy",
                  {},
                  false,
                  "count(*)",
                  "t",
                  "",
                  "count(*) > 1",
                  "",
                  "SELECT ALL count(*)\r\n FROM t\r\n HAVING count(*) > 1\r\n"},
        BuildCase{"Everything",
                  {"x > 0"},
                  false,
                  "a, count(*)",
                  "t",
                  "a",
                  "count(*) > 1",
                  "a desc",
                  "SELECT ALL a, count(*)\r\n FROM t\r\n WHERE (x > 0)\r\n GROUP BY a\r\n HAVING "
                  "count(*) > 1\r\n ORDER BY a desc\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// GetWhereClause puts each condition in parentheses and joins them with " AND ", giving an empty
// string when there is no condition. A new query starts with Distinct off and no SQL lines.
TEST(KxIBQuery, WhereClause)
{
    TkxIBQuery q;
    EXPECT_EQ(q.GetWhereClause(), QString());
    q.Conditions = {"x=1"};
    EXPECT_EQ(q.GetWhereClause(), QStringLiteral("(x=1)"));
    q.Conditions << "y=2";
    EXPECT_EQ(q.GetWhereClause(), QStringLiteral("(x=1) AND (y=2)"));
    EXPECT_FALSE(q.Distinct);
    EXPECT_EQ(q.sql().size(), 0);
}

class KxIBQueryDb : public DatabaseTest
{
};

// Two rows, with tipo '01' and '02', are written directly through testDatabase(). Filtering on
// :tipo must then find exactly one of them.
TEST_F(KxIBQueryDb, BuiltStatementRunsWithItsParametersAndStates)
{
    testDatabase().execute("delete from log_sys");
    testDatabase().execute("insert into log_sys (id, tipo) values (1, '01')");
    testDatabase().execute("insert into log_sys (id, tipo) values (2, '02')");
    TConnection conn;
    conn.SetDatabaseName(testDatabase().path());
    conn.Open();

    TkxIBQuery q;
    q.setDatabase(conn.Database1);
    q.FieldList = "*";
    q.TableName = "log_sys l";
    q.Conditions = {"l.tipo = :tipo"};
    q.OrderBy = "l.id";
    q.BuildSQL();
    EXPECT_FALSE(q.active()) << "building does not open";
    // Four lines: SELECT, FROM, WHERE and ORDER BY.
    EXPECT_EQ(q.sql().size(), 4);
    EXPECT_TRUE(IsDataSetEmpty(q)) << "a closed data set is at both ends";

    q.paramByName("tipo").setAsString("02");
    q.open();
    EXPECT_TRUE(q.active()) << "building again leaves the open state to the caller";
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_FALSE(IsDataSetEmpty(q));
    EXPECT_FALSE(IsDataSetEditing(q));

    // After close, the statement is rebuilt with two conditions, and tipo must come back null, so
    // the parameters follow the new text. The filter id > 5 then matches neither row, since the
    // ids are 1 and 2.
    q.close();
    q.Conditions = {"l.tipo = :tipo", "l.id > :id"};
    q.BuildSQL();
    EXPECT_TRUE(q.paramByName("tipo").isNull()) << "the text was cleared before it was rebuilt";
    q.paramByName("tipo").setAsString("02");
    q.paramByName("id").setAsInteger(5);
    q.open();
    EXPECT_TRUE(IsDataSetEmpty(q));
}

} // namespace
