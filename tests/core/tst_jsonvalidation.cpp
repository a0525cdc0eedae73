/*
 * Tests for JSON validation against rule objects that give a type per member along with required,
 * mapping, sequence, unique, enum, length, range and inherit. Each violation is reported as a kind
 * code with a dotted path, with "[i]" for sequence elements. TValidatedJSONObject turns each one
 * into a "path: message" line, joins them with CRLF and throws Exception with that text from
 * ValidateOrRaise; ValidationErrors gives the text of the last run. ValidateJSON instead hands
 * each kind and path to a callback and returns whether the object passed.
 */
#include "lib/core/uJSONValidation.h"

#include "lib/core/Exception.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A parse error is a test failure; the function still returns, giving an empty object for bad
// text.
QJsonObject object(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Returns the thrown message, or a fixed marker when nothing is thrown, so callers compare text in
// both cases.
QString raised(TValidatedJSONObject &json, const char *rules)
{
    try {
        json.ValidateOrRaise(QString::fromUtf8(rules));
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

TEST(JSONValidation, EveryViolationBecomesOneLine)
{
    TValidatedJSONObject json(object(R"({"b":{"c":"x"}})"));
    const char *rules = R"({"type":"map","mapping":{
        "a":{"type":"str","required":true},
        "b":{"type":"map","mapping":{"c":{"type":"int"}}}}})";
    // Both violations appear in one message, in rule order, with the nested member written as
    // "b.c".
    EXPECT_EQ(raised(json, rules),
              QStringLiteral("a: Campo requerido\r\nb.c: Tipo de dados inválido"));
    // Running again gives the same text, so the error lines are not appended to the previous run's
    // text.
    EXPECT_EQ(json.ValidationErrors(), raised(json, rules));

    // A second run starts from an empty text.
    json.Object() = object(R"({"a":"ok","b":{"c":1}})");
    EXPECT_NO_THROW(json.ValidateOrRaise(QString::fromUtf8(rules)));
    EXPECT_EQ(json.ValidationErrors(), QString());
}

TEST(JSONValidation, MessagesByKind)
{
    const char *messages[] = {"Regra mal formatada",
                              "Campo requerido",
                              "Tipo de dados inválido",
                              "Campo não encontrado",
                              "Campo inesperado",
                              "Entrada duplicada",
                              "Valor não consta na lista de enumerados",
                              "Comprimento inválido",
                              "Valor fora da faixa"};
    TValidatedJSONObject json;
    // Kinds 0 to 8 index the message table below; 9 and -1 still produce a line, with an empty
    // message after "path: ".
    for (int kind = 0; kind < 9; ++kind)
        json.ValidationErrorCallback(kind, QStringLiteral("p%1").arg(kind));
    json.ValidationErrorCallback(9, QStringLiteral("x"));
    json.ValidationErrorCallback(-1, QStringLiteral("y"));
    QStringList expected;
    for (int kind = 0; kind < 9; ++kind)
        expected << QStringLiteral("p%1: ").arg(kind) + QString::fromUtf8(messages[kind]);
    expected << QStringLiteral("x: ") << QStringLiteral("y: ");
    EXPECT_EQ(json.ValidationErrors(), expected.join(QStringLiteral("\r\n")));
}

TEST(JSONValidation, EachKindOfViolation)
{
    const struct
    {
        const char *name;
        const char *object;
        const char *rules;
        const char *message;
    } cases[] = {
        {"unknown_type",
         R"({"a":1})",
         R"({"type":"map","mapping":{"a":{"type":"inteiro"}}})",
         "a: Regra mal formatada"},
        {"rule_not_object",
         R"({"a":1})",
         R"({"type":"map","mapping":{"a":5}})",
         "a: Regra mal formatada"},
        {"rules_do_not_parse", R"({})", R"({"type":)", ": Regra mal formatada"},
        {"wrong_root_type", R"({})", R"({"type":"seq"})", ": Tipo de dados inválido"},
        {"float_for_int",
         R"({"n":1.5})",
         R"({"type":"map","mapping":{"n":{"type":"int"}}})",
         "n: Tipo de dados inválido"},
        {"missing_definition",
         R"({"a":1})",
         R"({"type":"map","mapping":{"a":{"inherit":"nada"}}})",
         "a: Campo não encontrado"},
        {"unexpected_member",
         R"({"a":1,"z":2})",
         R"({"type":"map","mapping":{"a":{"type":"int"}}})",
         "z: Campo inesperado"},
        {"duplicate_in_seq",
         R"({"l":[1,2,1]})",
         R"({"type":"map","mapping":{"l":{"type":"seq","unique":true}}})",
         "l[2]: Entrada duplicada"},
        {"not_in_enum",
         R"({"uf":"XX"})",
         R"({"type":"map","mapping":{"uf":{"type":"str","enum":["SP","RJ"]}}})",
         "uf: Valor não consta na lista de enumerados"},
        {"too_long",
         R"({"s":"abcd"})",
         R"({"type":"map","mapping":{"s":{"type":"str","length":{"max":3}}}})",
         "s: Comprimento inválido"},
        {"empty_seq",
         R"({"l":[]})",
         R"({"type":"map","mapping":{"l":{"type":"seq","length":{"min-ex":0}}}})",
         "l: Comprimento inválido"},
        {"out_of_range",
         R"({"v":100})",
         R"({"type":"map","mapping":{"v":{"type":"number","range":{"min":0,"max-ex":100}}}})",
         "v: Valor fora da faixa"},
        {"element_of_seq",
         R"({"itens":[{"valor":1},{"valor":"x"}]})",
         R"({"type":"map","mapping":{"itens":{"type":"seq","sequence":[
             {"type":"map","mapping":{"valor":{"type":"number"}}}]}}})",
         "itens[1].valor: Tipo de dados inválido"},
        {"null_required",
         R"({"a":null})",
         R"({"type":"map","mapping":{"a":{"required":true}}})",
         "a: Campo requerido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TValidatedJSONObject json(object(c.object));
        EXPECT_EQ(raised(json, c.rules), QString::fromUtf8(c.message));
    }
}

TEST(JSONValidation, WhatPasses)
{
    const struct
    {
        const char *name;
        const char *object;
        // Empty rules check nothing; a rule under the key "=" applies to every member that is not
        // named; min and max are inclusive and also compare text.
        const char *rules;
    } cases[] = {
        {"empty_rules", R"({"x":1})", ""},
        {"no_mapping_allows_anything", R"({"x":1})", R"({"type":"map"})"},
        {"optional_absent", R"({})", R"({"type":"map","mapping":{"a":{"type":"str"}}})"},
        {"other_members_rule",
         R"({"a":1,"b":2})",
         R"({"type":"map","mapping":{"=":{"type":"int"}}})"},
        {"bounds_inclusive",
         R"({"v":0,"s":"abc"})",
         R"({"type":"map","mapping":{"v":{"type":"int","range":{"min":0,"max":0}},
             "s":{"type":"text","length":{"min":3,"max":3}}}})"},
        {"text_range",
         R"({"d":"2025-03-01"})",
         R"({"type":"map","mapping":{"d":{"type":"str","range":{"min":"2025-01-01"}}}})"},
        {"scalar",
         R"({"a":true,"b":"x","c":2})",
         R"({"type":"map","mapping":{"=":{"type":"scalar"}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TValidatedJSONObject json(object(c.object));
        EXPECT_NO_THROW(json.ValidateOrRaise(QString::fromUtf8(c.rules)));
        EXPECT_EQ(json.ValidationErrors(), QString());
    }
}

TEST(JSONValidation, DefinitionsFillInheritedRules)
{
    const QJsonObject defs = object(R"({"uf":{"type":"str","length":{"min":2,"max":2}},
                                        "sp":{"inherit":"uf","enum":["SP"]}})");
    const QJsonObject rules = object(R"({"type":"map","mapping":{
        "origem":{"inherit":"uf","required":true},"destino":{"inherit":"sp"}}})");
    QStringList lines;
    const auto collect = [&lines](int kind, const QString &path) {
        lines << QStringLiteral("%1:%2").arg(path).arg(kind);
    };
    // "sp" inherits "uf", so destino gets both the two-character length and the enum; each
    // violation calls collect with path and kind.
    EXPECT_TRUE(ValidateJSON(object(R"({"origem":"RJ","destino":"SP"})"), rules, defs, collect));
    EXPECT_FALSE(ValidateJSON(object(R"({"destino":"SPX"})"), rules, defs, collect));
    // "SPX" gives kind 6, not in the enum, and the missing origem gives kind 1, required; destino
    // is reported first.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("destino:6"), QStringLiteral("origem:1")}));

    // The definitions on their own give nothing to check against.
    TValidatedJSONObject json(object(R"({"x":1})"));
    // Definitions alone pass if they parse; the unparsable "[1" throws.
    EXPECT_NO_THROW(json.ValidateDefinitionsOrRaise(QStringLiteral(R"({"uf":{"type":"str"}})")));
    EXPECT_THROW(json.ValidateDefinitionsOrRaise(QStringLiteral("[1")), Exception);
}

} // namespace
