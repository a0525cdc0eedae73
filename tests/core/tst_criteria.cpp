/*
 * Exercises the criteria library with gtest: typed values written as SQL literals, criterion
 * expressions and junctions built by the factories, sort orders, whole criteria objects with their
 * where and order text, and the JSON form that carries them. Most tests build criteria through
 * R(), GetCriteriaFactory() or GetOrdensFactory(), then compare ToSQL or GetWhere output with
 * fixed text. Passing a TCritParams collector to ToSQL or GetWhere changes the output from inline
 * literals to numbered placeholders and records each value in render order. The JSON tests
 * round-trip through text and check node keys, the 32-bit limits, base64 value handling and the
 * refusal of unknown or damaged input.
 */
#include "lib/core/uCriteriaImpl.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

// Lets gtest show QString values in failure messages as quoted UTF-8 text rather than as an opaque
// object.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using namespace CritDataType;

// Returns the restrictions factory; each call fetches it again, so the helpers below stay
// one-liners.
IRestricoesFactoryPtr R()
{
    return GetRestricoesFactory();
}

// The 250 milliseconds are there to show that date and time literals drop them, and that ftDate
// and ftTime keep only their own half of the moment.
const QDateTime kWhen(QDate(2025, 3, 1), QTime(14, 5, 9, 250));

// One row of the Literals suite: a value, the data type code it is written as, and the exact SQL
// text expected.
struct LiteralCase
{
    // Used as the gtest case name, so it must stay a valid identifier (letters, digits,
    // underscores).
    const char *name;
    QVariant value;
    // One of the CritDataType codes; the same QVariant gives different text under different codes.
    quint8 dataType;
    // Expected ToSQL output, given as UTF-8.
    const char *literal;
};

// Prints only the case name, so a failing row is named in the output instead of being dumped.
void PrintTo(const LiteralCase &c, std::ostream *os)
{
    *os << c.name;
}

class Literals : public testing::TestWithParam<LiteralCase>
{
};

TEST_P(Literals, ValueIsWrittenByItsType)
{
    const LiteralCase &c = GetParam();
    // ToSQL with no collector writes the value inline as a literal.
    EXPECT_EQ(TCritValue(c.value, c.dataType).ToSQL(), QString::fromUtf8(c.literal));
}

// Rows worth noting: integers round half to even (5.5 gives 6, 4.5 gives 4); ftLargeint and
// ftUnknown are written as quoted text; booleans become 'T' or 'F'; floats keep at most fifteen
// significant digits, so 0.1 + 0.2 gives 0.3, and switch to exponent form for 1e20 and 0.00001;
// the text "2,5" reads as 2.5; a null typed variant and an invalid QVariant both give NULL. The
// lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Literals,
    testing::Values(
        LiteralCase{"integer", QVariant(5), ftInteger, "5"},
        LiteralCase{"integer_from_text", QVariant(QStringLiteral(" 12")), ftInteger, "12"},
        LiteralCase{"integer_rounds_half_even_up", QVariant(5.5), ftInteger, "6"},
        LiteralCase{"integer_rounds_half_even_down", QVariant(4.5), ftInteger, "4"},
        LiteralCase{"negative_smallint", QVariant(-7), ftSmallint, "-7"},
        LiteralCase{"text_with_quote", QVariant(QStringLiteral("O'Brien")), ftString, "'O''Brien'"},
        LiteralCase{"number_as_text", QVariant(7), ftString, "'7'"},
        LiteralCase{"unknown_code_is_text", QVariant(QStringLiteral("abc")), ftUnknown, "'abc'"},
        LiteralCase{
            "largeint_code_is_text", QVariant(qint64(12345678901)), ftLargeint, "'12345678901'"},
        LiteralCase{"true", QVariant(true), ftBoolean, "'T'"},
        LiteralCase{"false", QVariant(false), ftBoolean, "'F'"},
        LiteralCase{"boolean_from_text", QVariant(QStringLiteral("TRUE")), ftBoolean, "'T'"},
        LiteralCase{"float", QVariant(1.5), ftFloat, "1.5"},
        LiteralCase{"bcd", QVariant(1234567.125), ftBCD, "1234567.125"},
        LiteralCase{"fmtbcd_negative", QVariant(-0.25), ftFMTBcd, "-0.25"},
        LiteralCase{"float_large", QVariant(1e20), ftFloat, "1E20"},
        LiteralCase{"float_small", QVariant(0.00001), ftFloat, "1E-5"},
        LiteralCase{"float_fifteen_digits", QVariant(0.1 + 0.2), ftFloat, "0.3"},
        LiteralCase{"float_from_text_with_comma", QVariant(QStringLiteral("2,5")), ftFloat, "2.5"},
        LiteralCase{"date", QVariant(kWhen), ftDate, "'2025-03-01'"},
        LiteralCase{"time", QVariant(kWhen), ftTime, "'14:05:09'"},
        LiteralCase{"datetime", QVariant(kWhen), ftDateTime, "'2025-03-01 14:05:09'"},
        LiteralCase{"timestamp", QVariant(kWhen), ftTimeStamp, "'2025-03-01 14:05:09'"},
        LiteralCase{"date_from_qdate", QVariant(QDate(2024, 2, 29)), ftDate, "'2024-02-29'"},
        LiteralCase{
            "date_from_text", QVariant(QStringLiteral("01/03/2025")), ftDate, "'2025-03-01'"},
        LiteralCase{"null_integer", QVariant(QMetaType::fromType<int>()), ftInteger, "NULL"},
        LiteralCase{"unassigned", QVariant(), ftString, "NULL"},
        LiteralCase{"variant_int", QVariant(5), ftVariant, "5"},
        LiteralCase{"variant_short", QVariant::fromValue<qint16>(3), ftVariant, "3"},
        LiteralCase{"variant_uint_is_float", QVariant(7u), ftVariant, "7"},
        LiteralCase{"variant_double", QVariant(1.5), ftVariant, "1.5"},
        LiteralCase{"variant_int64_is_quoted", QVariant(qint64(42)), ftVariant, "'42'"},
        LiteralCase{"variant_text", QVariant(QStringLiteral("x'y")), ftVariant, "'x''y'"},
        LiteralCase{"variant_bool", QVariant(true), ftVariant, "'T'"},
        LiteralCase{"variant_datetime", QVariant(kWhen), ftVariant, "'2025-03-01 14:05:09'"},
        LiteralCase{"variant_date_is_datetime",
                    QVariant(QDate(2025, 3, 1)),
                    ftVariant,
                    "'2025-03-01 00:00:00'"},
        LiteralCase{"variant_currency",
                    QVariant::fromValue(Currency::fromScaled(125000)),
                    ftVariant,
                    "12.5"}),
    [](const testing::TestParamInfo<LiteralCase> &info) { return std::string(info.param.name); });

// The literal must not follow a user's decimal separator.
TEST(Literals, FloatsIgnoreTheUsersDecimalComma)
{
    // The user's settings write 1,5; SQL must read 1.5 whatever they are.
    ASSERT_EQ(FloatToStr(1.5, FormatSettings::brazilian()), QStringLiteral("1,5"));
    // The assertion above proves the brazilian settings write a comma; ToSQL must still write the
    // dot.
    EXPECT_EQ(TCritValue(QVariant(1.5), ftVariant).ToSQL(), QStringLiteral("1.5"));
}

// Each conversion that fails raises EConvertError when the literal is written.
TEST(Literals, ValuesThatDoNotConvertRaise)
{
    EXPECT_THROW(TCritValue(QVariant(QStringLiteral("12a")), ftInteger).ToSQL(), EConvertError);
    // 2^40 lies outside the 32-bit integer range, so ftInteger refuses it instead of truncating.
    EXPECT_THROW(TCritValue(QVariant(qint64(1) << 40), ftInteger).ToSQL(), EConvertError);
    EXPECT_THROW(TCritValue(QVariant(QStringLiteral("ontem")), ftDate).ToSQL(), EConvertError);
    EXPECT_THROW(TCritValue(QVariant(QStringLiteral("talvez")), ftBoolean).ToSQL(), EConvertError);
    // "INF" or "NAN" in a statement would not parse.
    for (double special : {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        // Infinity and NaN raise EArgumentoInvalido instead, a different exception from the
        // conversion failures above.
        EXPECT_THROW(TCritValue(QVariant(special), ftFloat).ToSQL(), uAppCore::EArgumentoInvalido);
        // The bound path refuses them too, so a placeholder never carries such a value; a fresh
        // collector is used on each iteration.
        TCritParams params;
        EXPECT_THROW(TCritValue(QVariant(special), ftFloat).ToSQL(params),
                     uAppCore::EArgumentoInvalido);
    }
}

// One row of the Expressions suite: a case name, a builder for the criterion and the expected SQL.
struct SqlCase
{
    const char *name;
    // A builder rather than a built criterion, so each run constructs its own object inside the
    // test body.
    std::function<ICriterionPtr()> make;
    const char *sql;
};

void PrintTo(const SqlCase &c, std::ostream *os)
{
    *os << c.name;
}

class Expressions : public testing::TestWithParam<SqlCase>
{
};

TEST_P(Expressions, RenderAsSql)
{
    const SqlCase &c = GetParam();
    const ICriterionPtr criterion = c.make();
    EXPECT_EQ(criterion->ToSQL(), QString::fromUtf8(c.sql));
    // ToSql and ToSQL are two spellings that must give identical text.
    EXPECT_EQ(criterion->ToSql(), criterion->ToSQL());
}

// Fixed operand "(a = 1)", reused by the logical and junction cases.
ICriterionPtr A()
{
    return R()->Eq(QStringLiteral("a"), 1, ftInteger);
}

// Fixed operand "(b = 2)", paired with A() in the logical and junction cases.
ICriterionPtr B()
{
    return R()->Eq(QStringLiteral("b"), 2, ftInteger);
}

// Every simple comparison is wrapped in parentheses. Eq and Ne with a null value become "is NULL"
// and "is not NULL" with uppercase NULL, while IsNull writes lowercase "is null". Like appends %
// only when the pattern has none, and a Like on an integer is written bare, with no %. Junctions
// wrap their members in an extra pair of parentheses, so a single member gives "((a = 1))". Empty
// junctions render as nothing and are left out of their parent, and And or Or with an empty side
// reduces to the other side alone.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Expressions,
    testing::Values(
        SqlCase{"eq", [] { return R()->Eq(QStringLiteral("id"), 5, ftInteger); }, "(id = 5)"},
        SqlCase{"eq_text",
                [] { return R()->Eq(QStringLiteral("nome"), QStringLiteral("O'Brien"), ftString); },
                "(nome = 'O''Brien')"},
        SqlCase{"eq_null",
                [] { return R()->Eq(QStringLiteral("campo"), QVariant(), ftVariant); },
                "(campo is NULL)"},
        SqlCase{"ne_null",
                [] { return R()->Ne(QStringLiteral("campo"), QVariant(), ftString); },
                "(campo is not NULL)"},
        SqlCase{"not_eq_alias",
                [] { return R()->NotEq(QStringLiteral("x"), QStringLiteral("A"), ftString); },
                "(x <> 'A')"},
        SqlCase{"ge", [] { return R()->Ge(QStringLiteral("v"), 1.5, ftVariant); }, "(v >= 1.5)"},
        SqlCase{"gt", [] { return R()->Gt(QStringLiteral("v"), 1, ftInteger); }, "(v > 1)"},
        SqlCase{"le", [] { return R()->Le(QStringLiteral("v"), 1, ftInteger); }, "(v <= 1)"},
        SqlCase{"lt", [] { return R()->Lt(QStringLiteral("v"), 1, ftInteger); }, "(v < 1)"},
        SqlCase{
            "compare_ne",
            [] { return R()->Compare(QStringLiteral("v"), QStringLiteral("<>"), 1, ftInteger); },
            "(v <> 1)"},
        SqlCase{
            "compare_le",
            [] { return R()->Compare(QStringLiteral("v"), QStringLiteral("<="), 1, ftInteger); },
            "(v <= 1)"},
        SqlCase{"compare_property_ge",
                [] {
                    // Property comparisons write both names unquoted, with no literal.
                    return R()->CompareProperty(
                        QStringLiteral("a"), QStringLiteral(">="), QStringLiteral("b"));
                },
                "(a >= b)"},
        SqlCase{"eq_property",
                [] { return R()->EqProperty(QStringLiteral("o.x"), QStringLiteral("p.y")); },
                "(o.x = p.y)"},
        SqlCase{"ne_property",
                [] { return R()->NeProperty(QStringLiteral("a"), QStringLiteral("b")); },
                "(a <> b)"},
        SqlCase{"lt_property",
                [] { return R()->LtProperty(QStringLiteral("a"), QStringLiteral("b")); },
                "(a < b)"},
        SqlCase{"in_list",
                [] {
                    // List members keep their order and are separated by commas with no spaces.
                    return R()->In(QStringLiteral("p"), QVariantList{1, 2, 3}, ftInteger);
                },
                "(p in (1,2,3))"},
        SqlCase{"in_string_list",
                [] {
                    // A QStringList is accepted as well as a QVariantList.
                    return R()->In(QStringLiteral("t"),
                                   QStringList{QStringLiteral("F"), QStringLiteral("B")},
                                   ftString);
                },
                "(t in ('F','B'))"},
        SqlCase{"in_single_text",
                [] { return R()->In(QStringLiteral("p"), QStringLiteral("ab"), ftVariant); },
                "(p in ('ab'))"},
        SqlCase{"between_ints",
                [] { return R()->Between(QStringLiteral("n"), 1, 9, ftInteger); },
                "(n between 1 and 9)"},
        SqlCase{"between_variant_dates",
                [] {
                    // Between under ftVariant writes both bounds as dates only, so kWhen becomes
                    // '2025-03-01' here, although a lone ftVariant datetime keeps its time.
                    return R()->Between(
                        QStringLiteral("d"), kWhen, QVariant(QDate(2025, 3, 31)), ftVariant);
                },
                "(d between '2025-03-01' and '2025-03-31')"},
        SqlCase{
            "between_datetimes",
            [] { return R()->Between(QStringLiteral("d"), kWhen, kWhen.addDays(1), ftDateTime); },
            "(d between '2025-03-01 14:05:09' and '2025-03-02 14:05:09')"},
        SqlCase{"like_prefix",
                [] { return R()->Like(QStringLiteral("p"), QStringLiteral("ABC"), ftVariant); },
                "(p like 'ABC%')"},
        SqlCase{"like_two_args",
                [] { return R()->Like(QStringLiteral("p"), QStringLiteral("ABC")); },
                "(p like 'ABC%')"},
        SqlCase{"like_leading_wildcard",
                [] { return R()->Like(QStringLiteral("p"), QStringLiteral("%ABC"), ftVariant); },
                "(p like '%ABC')"},
        SqlCase{"like_inner_wildcard",
                [] { return R()->Like(QStringLiteral("p"), QStringLiteral("A%C"), ftString); },
                "(p like 'A%C')"},
        SqlCase{"like_integer",
                [] { return R()->Like(QStringLiteral("p"), 5, ftVariant); },
                "(p like 5)"},
        SqlCase{"is_null", [] { return R()->IsNull(QStringLiteral("p")); }, "(p is null)"},
        SqlCase{
            "is_not_null", [] { return R()->IsNotNull(QStringLiteral("p")); }, "(p is not null)"},
        SqlCase{"and", [] { return R()->And(A(), B()); }, "((a = 1) and (b = 2))"},
        SqlCase{"or", [] { return R()->Or(A(), B()); }, "((a = 1) or (b = 2))"},
        SqlCase{"not", [] { return R()->Not(A()); }, "not (a = 1)"},
        SqlCase{
            "not_of_and", [] { return R()->Not(R()->And(A(), B())); }, "not ((a = 1) and (b = 2))"},
        SqlCase{"sql_as_is",
                [] {
                    // The SQL text is written verbatim; the value and type passed with it do not
                    // appear in the output.
                    return R()->Sql(
                        QStringLiteral("exists (select 1 from t where t.id = o.id)"), 5, ftInteger);
                },
                "exists (select 1 from t where t.id = o.id)"},
        SqlCase{"empty_conjunction", [] { return R()->Conjunction(); }, ""},
        SqlCase{"one_member", [] { return R()->Conjunction()->Add(A()); }, "((a = 1))"},
        SqlCase{"conjunction",
                [] { return R()->Conjunction()->Add(A())->Add(B()); },
                "((a = 1) and (b = 2))"},
        SqlCase{"disjunction_alias",
                [] { return R()->Or()->Add(A())->Add(B()); },
                "((a = 1) or (b = 2))"},
        SqlCase{"empty_member_left_out",
                [] { return R()->Disjunction()->Add(A())->Add(R()->Conjunction())->Add(B()); },
                "((a = 1) or (b = 2))"},
        SqlCase{
            "only_empty_members", [] { return R()->Conjunction()->Add(R()->Disjunction()); }, ""},
        SqlCase{"and_with_empty_side", [] { return R()->And(R()->Conjunction(), B()); }, "(b = 2)"},
        SqlCase{"or_with_empty_side", [] { return R()->Or(A(), R()->Disjunction()); }, "(a = 1)"}),
    [](const testing::TestParamInfo<SqlCase> &info) { return std::string(info.param.name); });

// Covers refused input: nulls with any operator other than = or <>, empty or null-holding In
// lists, null Between bounds, Not over an empty junction, and null criterion pointers. All of them
// raise EArgumentoInvalido.
TEST(Expressions, WhatHasNoSoundSqlIsRefused)
{
    // Pairs a case name with the action expected to throw.
    struct Case
    {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"gt_null",
         [] {
             R()->Gt(QStringLiteral("campo"), QVariant(), ftInteger)->ToSQL();
         }},
        {"like_null",
         [] {
             R()->Like(QStringLiteral("campo"), QVariant(), ftString)->ToSQL();
         }},
        {"empty_in",
         [] {
             R()->In(QStringLiteral("p"), QVariantList{}, ftInteger)->ToSQL();
         }},
        {"null_in_list",
         [] {
             R()->In(QStringLiteral("p"), QVariantList{1, QVariant()}, ftInteger)->ToSQL();
         }},
        {"null_in_list_bound",
         [] {
             // The refusal holds when parameters are collected too, so a null never becomes a
             // bound value.
             TCritParams params;
             R()->In(QStringLiteral("p"), QVariantList{QVariant(), 2}, ftVariant)->ToSQL(params);
         }},
        {"between_null_low",
         [] {
             R()->Between(QStringLiteral("d"), QVariant(), QDate(2025, 1, 1), ftVariant)->ToSQL();
         }},
        {"between_null_high_bound",
         [] {
             TCritParams params;
             R()->Between(QStringLiteral("n"), 1, QVariant(), ftInteger)->ToSQL(params);
         }},
        {"lt_null_bound",
         [] {
             TCritParams params;
             R()->Lt(QStringLiteral("n"), QVariant(), ftInteger)->ToSQL(params);
         }},
        {"not_of_nothing",
         [] {
             R()->Not(R()->Conjunction())->ToSQL();
         }},
        {"null_criterion_in_junction",
         [] {
             // The null-pointer cases never call ToSQL, so Add, And and Not refuse the pointer at
             // construction.
             R()->Conjunction()->Add(nullptr);
         }},
        {"null_side_of_and",
         [] {
             R()->And(A(), nullptr);
         }},
        {"null_not",
         [] {
             R()->Not(nullptr);
         }},
    };
    // SCOPED_TRACE labels any failure with the case name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.run(), uAppCore::EArgumentoInvalido);
    }
    // These criteria are built outside any try block, which shows that null values are accepted at
    // construction and rejected only when SQL is written. The message quotes the operator and
    // gives the property name in parentheses.
    const struct
    {
        ICriterionPtr criterion;
        const char *message;
    } messages[] = {
        {R()->Gt(QStringLiteral("campo"), QVariant(), ftInteger),
         "O operador \">\" não admite valor nulo (campo)"},
        {R()->Between(QStringLiteral("o.data"), QDate(2025, 1, 1), QVariant(), ftVariant),
         "O operador \"between\" não admite valor nulo (o.data)"},
        {R()->In(QStringLiteral("o.uf"), QVariantList{QStringLiteral("SP"), QVariant()}, ftString),
         "O operador \"in\" não admite valor nulo (o.uf)"},
    };
    for (const auto &m : messages) {
        SCOPED_TRACE(m.message);
        try {
            m.criterion->ToSQL();
            // Reached only if ToSQL returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(m.message));
        }
    }
}

// Compare takes only exact operator spellings. Surrounding spaces, "!=", "==", "like", the empty
// string and the reversed "=<" are refused at construction, with the message "Operador não
// suportado: " followed by the operator text.
TEST(Expressions, CompareRefusesUnknownOperators)
{
    for (const char *oper : {"!=", " = ", "==", "like", "", "=<"}) {
        SCOPED_TRACE(oper);
        const QString text = QString::fromLatin1(oper);
        try {
            R()->Compare(QStringLiteral("a"), text, 1, ftInteger);
            ADD_FAILURE() << "Compare accepted it";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Operador não suportado: ") + text);
        }
        // CompareProperty checks operators against the same rule.
        EXPECT_THROW(R()->CompareProperty(QStringLiteral("a"), text, QStringLiteral("b")),
                     uAppCore::EArgumentoInvalido);
    }
}

// In and Sql keep their values in the order given, each wrapped as a value object.
TEST(Expressions, FactoryListsKeepTheirOrder)
{
    auto in = std::dynamic_pointer_cast<TInExpression>(
        R()->In(QStringLiteral("p"), QVariantList{3, 1, 2}, ftInteger));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->Values().size(), 3);
    EXPECT_EQ(in->Values().at(0)->GetValue(), QVariant(3));
    EXPECT_EQ(in->Values().at(2)->GetValue(), QVariant(2));
    // The data type passed to In is given to each element.
    EXPECT_EQ(in->Values().at(1)->GetDataType(), ftInteger);

    // Sql keeps its value list even though its text output never shows the values.
    auto sql = std::dynamic_pointer_cast<TSQLCriterion>(
        R()->Sql(QStringLiteral("x"), QVariantList{QStringLiteral("a"), 2}, ftVariant));
    ASSERT_TRUE(sql);
    ASSERT_EQ(sql->Values().size(), 2);
    EXPECT_EQ(sql->Values().at(0)->GetValue(), QVariant(QStringLiteral("a")));
    EXPECT_EQ(sql->Values().at(1)->GetValue(), QVariant(2));
}

// Orders come from GetOrdensFactory and also from R().
TEST(Orders, DirectionAndChaining)
{
    EXPECT_EQ(GetOrdensFactory()->Desc(QStringLiteral("nome"))->ToSQL(),
              QStringLiteral("nome desc"));
    EXPECT_EQ(GetOrdensFactory()->Asc(QStringLiteral("nome"))->ToSQL(), QStringLiteral("nome asc"));
    IOrderPtr order = R()->Asc(QStringLiteral("o.codigo"));
    // Desc on an existing order changes that same object and returns it, so direction can be
    // flipped in place and chained.
    EXPECT_EQ(order->Desc(), order);
    EXPECT_EQ(order->ToSQL(), QStringLiteral("o.codigo desc"));
    EXPECT_EQ(order->Asc()->ToSQL(), QStringLiteral("o.codigo asc"));
}

TEST(Criteria, WhereAndOrderText)
{
    // A new criteria starts with MaxRes -1, SkipCount 0, no custom params and empty SQL.
    ICriteriaPtr criteria = GetCriteriaFactory()->NewCriteria();
    EXPECT_EQ(criteria->GetMaxRes(), -1);
    EXPECT_EQ(criteria->GetSkipCount(), 0);
    EXPECT_EQ(criteria->GetCustomParams(), QString());
    EXPECT_EQ(criteria->ToSQL(), QString());
    EXPECT_EQ(criteria->GetWhere(), QString());

    // Add returns the criteria itself, which allows chained calls.
    EXPECT_EQ(criteria->Add(A()), criteria);
    // Top-level members are joined by " and " with no outer parentheses, unlike a Conjunction.
    criteria->Add(R()->Conjunction())->Add(B());
    // The empty conjunction in the middle contributes nothing.
    EXPECT_EQ(criteria->ToSQL(), QStringLiteral("(a = 1) and (b = 2)"));
    EXPECT_EQ(criteria->GetWhere(), QStringLiteral("(a = 1) and (b = 2)"));

    ICriteriaPtr leading = GetCriteriaFactory()->NewCriteria();
    // An empty first member must not leave a dangling "and".
    leading->Add(R()->Conjunction())->Add(A());
    EXPECT_EQ(leading->GetWhere(), QStringLiteral("(a = 1)"));
    EXPECT_EQ(leading->ToSQL(), QStringLiteral("(a = 1)"));

    criteria->AddOrder(GetOrdensFactory()->Asc(QStringLiteral("a")));
    criteria->AddOrder(GetOrdensFactory()->Desc(QStringLiteral("b")));
    // Orders are joined by ", " in the order they were added.
    EXPECT_EQ(criteria->GetOrderBy(), QStringLiteral("a asc, b desc"));

    criteria->SetMaxRes(50);
    criteria->SetSkipCount(100);
    criteria->SetCustomParams(QStringLiteral("x=1"));
    // Clear empties the criteria and orders but keeps MaxRes, SkipCount and the custom params, as
    // checked below.
    criteria->Clear();
    EXPECT_EQ(criteria->ToSQL(), QString());
    EXPECT_EQ(criteria->GetOrderBy(), QString());
    EXPECT_EQ(criteria->GetMaxRes(), 50);
    EXPECT_EQ(criteria->GetSkipCount(), 100);
    EXPECT_EQ(criteria->GetCustomParams(), QStringLiteral("x=1"));
}

// A null criterion is refused with the message "Criterion é requerido".
TEST(Criteria, AddingNothingIsRefused)
{
    ICriteriaPtr criteria = GetCriteriaFactory()->NewCriteria();
    try {
        criteria->Add(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Criterion é requerido"));
    }
}

// With a collector, each value becomes :critN, numbered from 1 in render order. The null Eq stays
// inline as "is NULL", and the property comparison binds nothing, so six criteria here yield six
// parameters. The bound Like value already carries its %, the boolean is bound as the text "T",
// the text "2" is converted to the integer 2 by ftInteger, and Between under ftVariant binds QDate
// values: kWhen.addDays(2) gives 2025-03-03.
TEST(Criteria, BoundParametersCarryTypedValues)
{
    ICriteriaPtr criteria = GetCriteriaFactory()->NewCriteria();
    criteria->Add(R()->Like(QStringLiteral("o.nome"), QStringLiteral("JO")))
        ->Add(R()->Eq(QStringLiteral("o.ativo"), true, ftBoolean))
        ->Add(R()->In(QStringLiteral("o.tipo"), QVariantList{1, QStringLiteral("2")}, ftInteger))
        ->Add(R()->Between(QStringLiteral("o.data"), kWhen, kWhen.addDays(2), ftVariant))
        ->Add(R()->Eq(QStringLiteral("o.ie"), QVariant(), ftString))
        ->Add(R()->EqProperty(QStringLiteral("o.a"), QStringLiteral("o.b")));
    TCritParams params;
    EXPECT_EQ(criteria->GetWhere(params),
              QStringLiteral("(o.nome like :crit1) and (o.ativo = :crit2) and (o.tipo in "
                             "(:crit3,:crit4)) and (o.data between :crit5 and :crit6) and (o.ie "
                             "is NULL) and (o.a = o.b)"));
    ASSERT_EQ(params.Count(), 6);
    EXPECT_EQ(params.NameAt(0), QStringLiteral("crit1"));
    EXPECT_EQ(params.ValueAt(0), QVariant(QStringLiteral("JO%")));
    EXPECT_EQ(params.ValueAt(1), QVariant(QStringLiteral("T")));
    EXPECT_EQ(params.ValueAt(2), QVariant(1));
    EXPECT_EQ(params.ValueAt(3), QVariant(2));
    EXPECT_EQ(params.ValueAt(4), QVariant(QDate(2025, 3, 1)));
    EXPECT_EQ(params.ValueAt(5), QVariant(QDate(2025, 3, 3)));

    // Numbering goes on across calls that share the collector.
    TCritParams shared(QStringLiteral("p"));
    R()->Eq(QStringLiteral("x"), 1.25, ftFloat)->ToSQL(shared);
    EXPECT_EQ(R()->Eq(QStringLiteral("y"), kWhen, ftDateTime)->ToSQL(shared),
              QStringLiteral("(y = :p2)"));
    EXPECT_EQ(shared.ValueAt(0), QVariant(1.25));
    // The bound ftDateTime value drops kWhen's 250 milliseconds.
    EXPECT_EQ(shared.ValueAt(1), QVariant(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9))));
}

// Splits SQL text at its string literals the way the server reads it: a
// quote opens a literal, two quotes inside stand for one, a single quote
// closes it. Each literal becomes "?" in the skeleton.
struct Tokens
{
    // The input with each literal replaced by "?", so the structure can be compared apart from the
    // values.
    QString skeleton;
    // The literal contents in order, with doubled quotes already reduced to one.
    QStringList literals;
    // Set to false when any literal reaches the end of the text without a closing quote.
    bool terminated = true;
};

// Example: "(a = 'O''B')" gives the skeleton "(a = ?)" and the literals ["O'B"], with terminated
// true. The first quote opens the literal, the pair '' adds one quote and skips two characters,
// and the last quote closes it.
Tokens tokenize(const QString &sql)
{
    Tokens tokens;
    int i = 0;
    while (i < sql.size()) {
        if (sql.at(i) != QLatin1Char('\'')) {
            tokens.skeleton.append(sql.at(i++));
            continue;
        }
        QString literal;
        ++i;
        bool closed = false;
        while (i < sql.size()) {
            if (sql.at(i) == QLatin1Char('\'')) {
                // The doubled-quote check must come before the closing case; otherwise "''" would
                // close one literal and open another.
                if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                    literal.append(QLatin1Char('\''));
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            literal.append(sql.at(i++));
        }
        // Once one literal is found unterminated, the result stays false.
        tokens.terminated = tokens.terminated && closed;
        tokens.literals.append(literal);
        tokens.skeleton.append(QLatin1Char('?'));
    }
    return tokens;
}

// Each search text must leave the statement structure unchanged: the same skeleton, exactly four
// literals and every literal closed, so no text can end its literal early. The list covers lone
// and repeated quotes, comment and statement separators, backslashes, wildcards, line breaks, a
// NUL character and U+02BC, which is not an ASCII quote and so is not doubled.
TEST(Criteria, HostileSearchTextsStayInsideTheirLiteral)
{
    const QString hostile[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("'''"),
        QStringLiteral("x' or '1'='1"),
        QStringLiteral("'; delete from usuarios; --"),
        QStringLiteral("') or (1=1) --"),
        QStringLiteral("a'b'c'"),
        QStringLiteral("\\'; drop table mdfe; --"),
        QStringLiteral("%' and 1=1 and '%'='"),
        QStringLiteral("/* '*/ 1=1"),
        QStringLiteral("linha\n'--\r\n"),
        QString(QChar(0x02BC)) + QStringLiteral("ʼ unicode quote ' mix"),
        QStringLiteral("tab\t' nul") + QChar(0) + QStringLiteral("'"),
    };
    for (const QString &text : hostile) {
        SCOPED_TRACE(text.toStdString());
        ICriteriaPtr criteria = GetCriteriaFactory()->NewCriteria();
        criteria->Add(R()->Like(QStringLiteral("o.nome"), text.toUpper(), ftVariant))
            ->Add(R()->Eq(QStringLiteral("o.cpf"), text, ftString))
            ->Add(R()->In(
                QStringLiteral("o.uf"), QVariantList{text, QStringLiteral("SP")}, ftVariant));

        const Tokens tokens = tokenize(criteria->GetWhere());
        EXPECT_TRUE(tokens.terminated);
        EXPECT_EQ(tokens.skeleton,
                  QStringLiteral("(o.nome like ?) and (o.cpf = ?) and (o.uf in (?,?))"));
        ASSERT_EQ(tokens.literals.size(), 4);
        // Mirrors the Like rule: % is appended only when the text has no % of its own.
        const QString pattern
            = text.contains(QLatin1Char('%')) ? text.toUpper() : text.toUpper() + QLatin1Char('%');
        EXPECT_EQ(tokens.literals.at(0), pattern);
        EXPECT_EQ(tokens.literals.at(1), text);
        EXPECT_EQ(tokens.literals.at(2), text);

        TCritParams params;
        const QString bound = criteria->GetWhere(params);
        // The bound form holds no quote at all, since all four values become parameters.
        EXPECT_FALSE(bound.contains(QLatin1Char('\'')));
        EXPECT_EQ(bound,
                  QStringLiteral("(o.nome like :crit1) and (o.cpf = :crit2) and (o.uf in "
                                 "(:crit3,:crit4))"));
        // Index 1 is the Eq value, which is bound unchanged.
        EXPECT_EQ(params.ValueAt(1), QVariant(text));
    }
}

// ---------------------------------------------------------------------------
// JSON form

ICriteriaPtr richCriteria()
{
    // Builds one criteria that holds each node kind, including a qint64 beyond 32 bits, non-ASCII
    // text, nested and empty junctions, two orders, limits and custom params. Its fourteen
    // top-level members are matched by index in MembersOfEachNode.
    ICriteriaPtr criteria = GetCriteriaFactory()->NewCriteria();
    criteria->Add(R()->Eq(QStringLiteral("o.id"), 5, ftInteger))
        ->Add(R()->Like(QStringLiteral("o.nome"), QStringLiteral("JOÃO D'ÁVILA"), ftVariant))
        ->Add(R()->Ne(QStringLiteral("o.ie"), QVariant(), ftString))
        ->Add(R()->GtProperty(QStringLiteral("o.a"), QStringLiteral("o.b")))
        ->Add(R()->Between(QStringLiteral("o.data"), kWhen, kWhen.addMonths(1), ftDateTime))
        ->Add(
            R()->Between(QStringLiteral("o.dia"), QDate(2025, 1, 1), QDate(2025, 1, 31), ftVariant))
        ->Add(R()->In(QStringLiteral("o.tipo"),
                      QVariantList{QStringLiteral("F"), QStringLiteral("B")},
                      ftString))
        ->Add(R()->IsNull(QStringLiteral("o.x")))
        ->Add(R()->IsNotNull(QStringLiteral("o.y")))
        ->Add(R()->Or(R()->Eq(QStringLiteral("o.v"), 1.5, ftVariant),
                      R()->Eq(QStringLiteral("o.ok"), true, ftVariant)))
        ->Add(R()->Not(R()->Lt(QStringLiteral("o.n"), qint64(9000000000), ftVariant)))
        ->Add(R()->Sql(QStringLiteral("o.z = 1"), QVariantList{1, QStringLiteral("a")}, ftVariant))
        ->Add(R()->Conjunction()
                  ->Add(R()->Disjunction()->Add(R()->IsNull(QStringLiteral("o.p"))))
                  ->Add(R()->Conjunction()))
        ->Add(R()->Disjunction());
    // Order, limits and params are set so the JSON round trip has non-default values to carry.
    criteria->AddOrder(GetOrdensFactory()->Asc(QStringLiteral("o.nome")));
    criteria->AddOrder(GetOrdensFactory()->Desc(QStringLiteral("o.data")));
    criteria->SetMaxRes(20);
    criteria->SetSkipCount(40);
    criteria->SetCustomParams(QStringLiteral("modo=rápido"));
    return criteria;
}

QJsonObject toJSON(const ICriteriaPtr &criteria)
{
    // Criteria objects also implement IJSONSerializable, which writes the JSON form.
    auto serializable = std::dynamic_pointer_cast<IJSONSerializable>(criteria);
    EXPECT_TRUE(serializable);
    QJsonObject json;
    serializable->ToJSON(json);
    return json;
}

// Compact text is written and parsed back, then SQL, where text, orders, limits, custom params and
// collected parameter items are all compared.
TEST(CriteriaJSON, RoundTripThroughTextKeepsEverything)
{
    const ICriteriaPtr source = richCriteria();
    const QByteArray text = QJsonDocument(toJSON(source)).toJson(QJsonDocument::Compact);
    const ICriteriaPtr copy
        = GetCriteriaFactory()->CriteriaFromJSON(QJsonDocument::fromJson(text).object());

    EXPECT_EQ(copy->ToSQL(), source->ToSQL());
    EXPECT_EQ(copy->GetWhere(), source->GetWhere());
    EXPECT_EQ(copy->GetOrderBy(), QStringLiteral("o.nome asc, o.data desc"));
    EXPECT_EQ(copy->GetMaxRes(), 20);
    EXPECT_EQ(copy->GetSkipCount(), 40);
    EXPECT_EQ(copy->GetCustomParams(), QStringLiteral("modo=rápido"));
    // Separate collectors, so the numbering starts at 1 in each.
    TCritParams before, after;
    EXPECT_EQ(copy->GetWhere(after), source->GetWhere(before));
    EXPECT_EQ(after.Items(), before.Items());

    // And the second generation writes the same JSON as the first.
    EXPECT_EQ(toJSON(copy), toJSON(source));
    // The quote in the name was doubled and % appended, while the accented letters were kept.
    EXPECT_TRUE(source->ToSQL().contains(QStringLiteral("'JOÃO D''ÁVILA%'")));
}

// QJsonObject returns keys in sorted order, so each expected key list is alphabetical rather than
// in the order written.
TEST(CriteriaJSON, MembersOfEachNode)
{
    const QJsonObject json = toJSON(richCriteria());
    EXPECT_EQ(json.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TCriteria"));
    const QJsonArray critList = json.value(QStringLiteral("CritList")).toArray();
    // The empty junctions are kept in JSON even though the SQL leaves them out.
    ASSERT_EQ(critList.size(), 14);

    const QJsonObject eq = critList.at(0).toObject();
    EXPECT_EQ(eq.keys(),
              (QStringList{QStringLiteral("ClassName"),
                           QStringLiteral("Oper"),
                           QStringLiteral("PropName"),
                           QStringLiteral("Value")}));
    EXPECT_EQ(eq.value(QStringLiteral("ClassName")).toString(),
              QStringLiteral("TSimpleExpression"));
    EXPECT_EQ(eq.value(QStringLiteral("Oper")).toString(), QStringLiteral("="));
    const QJsonObject value = eq.value(QStringLiteral("Value")).toObject();
    // A typed value has no class name; its value is the serialised variant in
    // base64 (type 3, then 5 as four little-endian bytes).
    EXPECT_EQ(value.keys(), (QStringList{QStringLiteral("DataType"), QStringLiteral("Value")}));
    EXPECT_EQ(value.value(QStringLiteral("DataType")).toInt(), 3);
    EXPECT_EQ(value.value(QStringLiteral("Value")).toString(), QStringLiteral("AwAFAAAA"));

    const struct
    {
        int index;
        const char *className;
        QStringList keys;
    } nodes[] = {
        {3, "TPropertyExpression", {"ClassName", "Oper", "OtherPropName", "PropName"}},
        {4, "TBetweenExpression", {"ClassName", "HighValue", "LowValue", "PropName"}},
        {6, "TInExpression", {"ClassName", "PropName", "Values"}},
        {7, "TNullExpression", {"ClassName", "PropName"}},
        {8, "TNotNullExpression", {"ClassName", "PropName"}},
        {9, "TLogicalExpression", {"ClassName", "Left", "Oper", "Right"}},
        {10, "TNotExpression", {"ClassName", "Criterion"}},
        {11, "TSQLCriterion", {"ClassName", "Sql", "Values"}},
        {12, "TConjuncao", {"ClassName", "Criteria", "Oper"}},
        {13, "TDisjuncao", {"ClassName", "Criteria", "Oper"}},
    };
    for (const auto &node : nodes) {
        SCOPED_TRACE(node.className);
        const QJsonObject object = critList.at(node.index).toObject();
        EXPECT_EQ(object.value(QStringLiteral("ClassName")).toString(),
                  QString::fromLatin1(node.className));
        EXPECT_EQ(object.keys(), node.keys);
    }
    EXPECT_EQ(critList.at(12).toObject().value(QStringLiteral("Oper")).toString(),
              QStringLiteral("and"));
    EXPECT_EQ(critList.at(13).toObject().value(QStringLiteral("Oper")).toString(),
              QStringLiteral("or"));

    // The second order is the descending one on o.data.
    const QJsonObject order = json.value(QStringLiteral("OrdList")).toArray().at(1).toObject();
    EXPECT_EQ(order.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TOrder"));
    EXPECT_EQ(order.value(QStringLiteral("PropName")).toString(), QStringLiteral("o.data"));
    // toBool(true) defaults to true, so the check fails if Asc is missing as well as if it is
    // true.
    EXPECT_FALSE(order.value(QStringLiteral("Asc")).toBool(true));
}

TEST(CriteriaJSON, LongValuesAreBrokenIntoMimeLines)
{
    const QString longText(100, QLatin1Char('x'));
    TCritValue value(longText, ftString);
    QJsonObject json;
    value.ToJSON(json);
    const QString base64 = json.value(QStringLiteral("Value")).toString();
    // 2 + 4 + 100 bytes give 144 base64 characters: one full line, then the rest.
    EXPECT_EQ(base64.size(), 146);
    // Base64 is split into 76-character lines separated by CRLF, so 144 characters plus one CRLF
    // give 146.
    EXPECT_EQ(base64.indexOf(QStringLiteral("\r\n")), 76);
    // No CRLF follows the last line.
    EXPECT_FALSE(base64.endsWith(QStringLiteral("\r\n")));

    // Reads the value back from the same JSON to show the line breaks are accepted.
    auto copy = TJSONSerializable::Create<TCritValue>(json);
    EXPECT_EQ(copy->GetValue().toString(), longText);
    EXPECT_EQ(copy->GetDataType(), ftString);
}

// Records any parse error together with the source text, and returns the document's object.
QJsonObject parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Names that are not registered, including the empty string and TOrder, raise EClassNotFound with
// "Class %1 not found".
TEST(CriteriaJSON, UnregisteredClassNamesAreRefused)
{
    for (const char *name : {"TOrder", "TJuncao", "TCriterion", "Nada", ""}) {
        SCOPED_TRACE(name);
        QJsonObject criterion;
        criterion.insert(QStringLiteral("ClassName"), QString::fromLatin1(name));
        criterion.insert(QStringLiteral("PropName"), QStringLiteral("p"));
        QJsonObject json;
        json.insert(QStringLiteral("ClassName"), QStringLiteral("TCriteria"));
        json.insert(QStringLiteral("CritList"), QJsonArray{criterion});
        try {
            GetCriteriaFactory()->CriteriaFromJSON(json);
            ADD_FAILURE() << "accepted";
        } catch (const EClassNotFound &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Class %1 not found").arg(QString::fromLatin1(name)));
        }
    }
    // The registry holds value and criteria classes but not TOrder.
    EXPECT_TRUE(TCriterionFactory::IsRegistered(QStringLiteral("TCritValue")));
    EXPECT_TRUE(TCriterionFactory::IsRegistered(QStringLiteral("TCriteria")));
    EXPECT_FALSE(TCriterionFactory::IsRegistered(QStringLiteral("TOrder")));
    // A registered class that is no criterion cannot stand in a criterion's place.
    EXPECT_THROW(TCriterionFactory::CreateFromJSON(parse(R"({"ClassName":"TCriteria"})")),
                 uAppCore::EArgumentoInvalido);
}

// MaxRes and SkipCount must be JSON numbers holding integers within the int32 range. Values one
// past either end, fractions and strings all raise ERangeError.
TEST(CriteriaJSON, LimitsMustFitThirtyTwoBits)
{
    const char *bad[] = {
        R"({"ClassName":"TCriteria","MaxRes":2147483648})",
        R"({"ClassName":"TCriteria","SkipCount":-2147483649})",
        R"({"ClassName":"TCriteria","MaxRes":1.5})",
        R"({"ClassName":"TCriteria","MaxRes":"10"})",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(GetCriteriaFactory()->CriteriaFromJSON(parse(text)), ERangeError);
    }
    // The exact int32 limits are accepted.
    const ICriteriaPtr edge = GetCriteriaFactory()->CriteriaFromJSON(
        parse(R"({"ClassName":"TCriteria","MaxRes":2147483647,"SkipCount":-2147483648})"));
    EXPECT_EQ(edge->GetMaxRes(), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(edge->GetSkipCount(), -2147483647 - 1);
}

TEST(CriteriaJSON, AbsentMembers)
{
    // Absent lists stay empty; absent limits keep those of a new object.
    const ICriteriaPtr bare
        = GetCriteriaFactory()->CriteriaFromJSON(parse(R"({"ClassName":"TCriteria"})"));
    EXPECT_EQ(bare->ToSQL(), QString());
    EXPECT_EQ(bare->GetOrderBy(), QString());
    EXPECT_EQ(bare->GetMaxRes(), -1);
    EXPECT_EQ(bare->GetSkipCount(), 0);

    // A junction with no Criteria member reads as empty and renders nothing.
    const ICriterionPtr junction
        = TCriterionFactory::CreateFromJSON(parse(R"({"ClassName":"TDisjuncao"})"));
    EXPECT_EQ(junction->ToSQL(), QString());

    // A node that needs a nested object says which one is missing.
    try {
        // A missing Value object is refused, and the message names the member.
        TCriterionFactory::CreateFromJSON(
            parse(R"({"ClassName":"TSimpleExpression","PropName":"p","Oper":"="})"));
        ADD_FAILURE() << "accepted";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Value")));
    }
    // A Not node with no Criterion member is refused.
    EXPECT_THROW(TCriterionFactory::CreateFromJSON(parse(R"({"ClassName":"TNotExpression"})")),
                 uAppCore::EArgumentoInvalido);
}

// Besides the truncated integer, a list holding a bad second value and a DataType of 256 must also
// be refused.
TEST(CriteriaJSON, DamagedValuesAreRefused)
{
    // "AwAF" holds the integer type and one byte of its four.
    const char *damaged[] = {
        R"({"ClassName":"TSimpleExpression","PropName":"p","Oper":"=",
            "Value":{"DataType":3,"Value":"AwAF"}})",
        R"({"ClassName":"TInExpression","PropName":"p",
            "Values":[{"DataType":3,"Value":"AwAFAAAA"},{"DataType":1,"Value":"CAD/////"}]})",
        R"({"ClassName":"TSimpleExpression","PropName":"p","Oper":"=",
            "Value":{"DataType":256,"Value":"AwAFAAAA"}})",
    };
    for (const char *text : damaged) {
        SCOPED_TRACE(text);
        // Exception is caught as the base, so any of the library's error kinds passes.
        EXPECT_THROW(TCriterionFactory::CreateFromJSON(parse(text)), Exception);
    }
}

TEST(CriteriaJSON, ValuesThatAreNotBase64AreRefused)
{
    // "AwAFAAAA" is the integer 5; a stray character must not be skipped into
    // another value, nor a value made of nothing but stray characters into NULL.
    const char *texts[] = {
        R"({"ClassName":"TInExpression","PropName":"p",
            "Values":[{"DataType":3,"Value":"AwAF@AAAA"}]})",
        R"({"ClassName":"TInExpression","PropName":"p",
            "Values":[{"DataType":3,"Value":"@@@@"}]})",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // Both texts must raise EConvertError specifically.
        EXPECT_THROW(TCriterionFactory::CreateFromJSON(parse(text)), EConvertError);
    }
}

// FromJSON replaces the existing criteria and orders rather than appending to them, so A() and the
// order on "z" are gone.
TEST(CriteriaJSON, ReadingReplacesLists)
{
    auto criteria = std::make_shared<TCriteria>();
    criteria->Add(A());
    criteria->AddOrder(GetOrdensFactory()->Asc(QStringLiteral("z")));
    QJsonObject json = toJSON(richCriteria());
    criteria->FromJSON(json);
    // A second call to richCriteria() builds an equal object to compare against.
    EXPECT_EQ(criteria->ToSQL(), richCriteria()->ToSQL());
    EXPECT_EQ(criteria->GetOrderBy(), QStringLiteral("o.nome asc, o.data desc"));

    // A failing read leaves the object as it was.
    json.insert(QStringLiteral("MaxRes"), 1e12);
    EXPECT_THROW(criteria->FromJSON(json), ERangeError);
    // 20 and the orders come from the successful read above, so the failed read changed nothing.
    EXPECT_EQ(criteria->GetMaxRes(), 20);
    EXPECT_EQ(criteria->GetOrderBy(), QStringLiteral("o.nome asc, o.data desc"));
}

} // namespace
