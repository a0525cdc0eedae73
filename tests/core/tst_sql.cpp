// The select-statement builder: clause order, row-limit words per dialect,
// conditions, and the change event.

#include "lib/core/uSQL.h"

#include <gtest/gtest.h>

namespace {

// One row of the build table: the dialect, the row-limit numbers, the clause texts, and the exact
// text BuildSQL must produce from them.
struct BuildCase
{
    const char *name;
    quint8 dialect;
    // A first of -1 writes no limit words, while 0 still writes "first 0", as the FirstZero case
    // shows.
    qint32 first;
    // A skip of 0 writes no skip word.
    qint32 skip;
    bool distinct;
    QStringList conditions;
    QString groupBy, having, orderBy;
    QString expected;
};

class SqlBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(SqlBuild, WritesTheClausesInOrder)
{
    const BuildCase &c = GetParam();
    TSQL sql(c.dialect);
    sql.SetFields(QStringLiteral("a, b"));
    sql.SetFrom(QStringLiteral("t"));
    sql.SetFirst(c.first);
    sql.SetSkip(c.skip);
    sql.SetDistinct(c.distinct);
    // GetConditions hands back the list itself, and the whole list is assigned, so each case
    // replaces the conditions rather than adding to them.
    sql.GetConditions() = c.conditions;
    sql.SetGroupBy(c.groupBy);
    sql.SetHaving(c.having);
    sql.SetOrderBy(c.orderBy);
    // The setters only store the clauses, so GetSQL shows nothing new until BuildSQL runs.
    sql.BuildSQL();
    EXPECT_EQ(sql.GetSQL(), c.expected);
}

// Each expected text ends every clause with CRLF and wraps each condition in parentheses joined by
// "and". Dialect 1 writes top and drops skip, and dialect 2 writes no limit words at all.
const BuildCase buildCases[] = {
    {"Plain", 0, -1, 0, false, {}, {}, {}, {}, "select a, b\r\nfrom t\r\n"},
    {"FirstSkipDistinct",
     0,
     10,
     20,
     true,
     {"x = 1", "y = 2"},
     {},
     {},
     "a",
     "select first 10 skip 20 distinct a, b\r\nfrom t\r\nwhere (x = 1) and (y = 2)\r\norder by "
     "a\r\n"},
    {"TopIgnoresSkip", 1, 10, 5, false, {}, {}, {}, {}, "select top 10 a, b\r\nfrom t\r\n"},
    {"UnknownDialectNoLimit", 2, 10, 5, false, {}, {}, {}, {}, "select a, b\r\nfrom t\r\n"},
    {"FirstZero", 0, 0, 0, false, {}, {}, {}, {}, "select first 0 a, b\r\nfrom t\r\n"},
    {"GroupHavingOrder",
     0,
     -1,
     0,
     false,
     {"c"},
     "a",
     "count(*) > 1",
     "b",
     "select a, b\r\nfrom t\r\nwhere (c)\r\ngroup by a\r\nhaving count(*) > 1\r\norder by b\r\n"},
    {"HavingWithoutGroup",
     0,
     -1,
     0,
     false,
     {},
     {},
     "x",
     {},
     "select a, b\r\nfrom t\r\nhaving x\r\n"},
};

// The case name becomes the test name, so every name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(TSQL, SqlBuild, ::testing::ValuesIn(buildCases), [](const auto &info) {
    return std::string(info.param.name);
});

TEST(TSQLBuilder, SettingAClauseDoesNotRebuildOrNotify)
{
    TSQL sql;
    int changes = 0;
    ISQLObj *sender = nullptr;
    // The callback receives the object that changed, and its address is kept to check that it is
    // sql itself.
    sql.SetOnChange([&](ISQLObj &s) {
        ++changes;
        sender = &s;
    });
    sql.SetFields(QStringLiteral("*"));
    sql.SetFrom(QStringLiteral("t"));
    sql.BuildSQL();
    const QString before = sql.GetSQL();
    sql.SetFrom(QStringLiteral("u"));
    EXPECT_EQ(sql.GetSQL(), before);
    // Two setters have run but only one change is counted, so the event comes from BuildSQL and
    // not from SetFrom.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, &sql);
    sql.BuildSQL();
    EXPECT_EQ(sql.GetSQL(), QStringLiteral("select *\r\nfrom u\r\n"));
    EXPECT_EQ(changes, 2);
    // GetWhere follows the condition list at once, without a BuildSQL call.
    EXPECT_EQ(sql.GetWhere(), QString());
    sql.GetConditions() << QStringLiteral("x=1") << QStringLiteral("y=2");
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(x=1) and (y=2)"));
}

} // namespace
