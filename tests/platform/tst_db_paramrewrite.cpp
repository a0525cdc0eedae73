/*
 * Table-driven checks of rewriteNamedParams, where each row gives an input statement, the text
 * expected back and the names expected in placeholder order. In the expected output, every :name
 * or :"name" outside string literals, quoted identifiers, q'{…}' blocks and comments becomes a ?.
 * A colon not followed by a name is left alone. A statement starting with EXECUTE BLOCK, even
 * after comments and blank lines, comes back unchanged with executeBlock set and no names.
 */
#include "platform/db/ParamRewrite.h"

#include <gtest/gtest.h>

using platform::db::rewriteNamedParams;

namespace {

// One table row. Its name also becomes the instantiated test's suffix, so it must be unique and
// made only of letters, digits and underscores, as gtest requires.
struct RewriteCase
{
    const char *name;
    const char *input;
    const char *sql;
    // One entry per ? in the output, in order. A ? already in the input gets an empty name, as
    // PositionalKept shows. Case is kept, so :x and :X are separate entries.
    QStringList positions;
    // Defaulted so only the EXECUTE BLOCK rows need to set it; those rows expect the text
    // unchanged and an empty list.
    bool executeBlock = false;
};

class ParamRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(ParamRewrite, RewritesNamesToPositions)
{
    const RewriteCase &c = GetParam();
    const auto r = rewriteNamedParams(QString::fromUtf8(c.input));
    EXPECT_EQ(r.sql.toStdString(), std::string(c.sql));
    EXPECT_EQ(r.positions, c.positions);
    EXPECT_EQ(r.executeBlock, c.executeBlock);
}

const RewriteCase kCases[] = {
    {"Plain",
     "select * from t where a = :a and b=:b",
     "select * from t where a = ? and b=?",
     {"a", "b"}},
    {"RepeatedName",
     "select :x + :X from t where c = :x",
     "select ? + ? from t where c = ?",
     {"x", "X", "x"}},
    {"OldPrefix",
     "update t set nome = :nome where codigo = :OLD_codigo",
     "update t set nome = ? where codigo = ?",
     {"nome", "OLD_codigo"}},
    {"NameWithDigitsDollarUnderscore", "values (:a_1$b, :_c)", "values (?, ?)", {"a_1$b", "_c"}},
    {"StringLiteral",
     "select ':no', 'it''s :no' from t where a=:yes",
     "select ':no', 'it''s :no' from t where a=?",
     {"yes"}},
    {"QuotedIdentifier",
     "select \"a:b\" from t where \"c\"\":d\" = :e",
     "select \"a:b\" from t where \"c\"\":d\" = ?",
     {"e"}},
    {"LineComment",
     "select 1 -- :no\nfrom t where a = :a",
     "select 1 -- :no\nfrom t where a = ?",
     {"a"}},
    {"BlockComment",
     "select /* :no \n :no */ a from t where b = :b",
     "select /* :no \n :no */ a from t where b = ?",
     {"b"}},
    {"AlternateQuoting",
     "select q'{a :no '}' from t where x = :x",
     "select q'{a :no '}' from t where x = ?",
     {"x"}},
    {"QInsideWordIsNotAQuote", "select seq'x :no' from t", "select seq'x :no' from t", {}},
    {"QuotedParamName",
     "select * from t where a = :\"Nome\"",
     "select * from t where a = ?",
     {"Nome"}},
    {"PositionalKept",
     "select * from t where a = ? and b = :b",
     "select * from t where a = ? and b = ?",
     {"", "b"}},
    {"ColonWithoutName", "select a[1:2], b :: c from t", "select a[1:2], b :: c from t", {}},
    {"UnterminatedLiteral", "select ':x", "select ':x", {}},
    {"ExecuteBlock",
     "execute block (x int = ?) returns (y int) as begin y = :x; suspend; end",
     "execute block (x int = ?) returns (y int) as begin y = :x; suspend; end",
     {},
     true},
    {"ExecuteBlockAfterComment",
     "/* c */ -- d\n  EXECUTE\n BLOCK as declare v int; begin v = :v; end",
     "/* c */ -- d\n  EXECUTE\n BLOCK as declare v int; begin v = :v; end",
     {},
     true},
    {"ExecuteProcedureIsRewritten", "execute procedure p(:a)", "execute procedure p(?)", {"a"}},
};

// The name generator makes each test named after the row's name field rather than its index.
INSTANTIATE_TEST_SUITE_P(Cases, ParamRewrite, ::testing::ValuesIn(kCases), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
