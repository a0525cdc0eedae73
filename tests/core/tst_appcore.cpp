/*
 * Checks how the core, application and insurer exception families relate, plus the string and
 * conversion helpers. probe throws one exception once for each of ten catch types and records
 * which catches take it. A table of cases compares that record field by field, so a change in
 * inheritance shows up as the exact handler that changed. Further tables check formatted messages,
 * padding, character filtering, regex splitting, integer parsing with a replaced message, and the
 * true/false characters.
 */
#include "lib/core/uAppCore.h"

#include "lib/core/uMyApplicationError.h"
#include "lib/core/uTypes.h"

#include <gtest/gtest.h>

#include <functional>

// gtest finds this overload for QString values, so failed comparisons print the text quoted rather
// than as raw bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Which handlers catch an exception: the exception's own family root, each
// of the three validation errors, and the two not-found errors.
struct Caught
{
    // One flag per catch type tried in probe. A flag is true when a catch of that type took the
    // exception.
    bool coreRoot = false, appRoot = false, myRoot = false;
    bool coreValidation = false, appValidation = false, myValidation = false;
    // appDatabase is the database-error catch of the application family, tried against every case.
    bool coreNotFound = false, appNotFound = false, appDatabase = false;
    bool root = false;
};

// raise is called once for each catch type, each call in its own try block. catch (...) swallows
// any other exception, so nothing escapes probe. raise must throw every time it is called; if it
// returns normally, every flag stays false.
Caught probe(const std::function<void()> &raise)
{
    Caught c;
    // The tag's type is the exception to catch; the tag value itself is never used.
    const auto catches = [&](auto tag) {
        using E = typename decltype(tag)::type;
        try {
            raise();
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    };
    c.coreRoot = catches(std::type_identity<uAppCore::EAplicacaoLocalError>());
    c.appRoot = catches(std::type_identity<uTypes::EPDApplicationError>());
    c.myRoot = catches(std::type_identity<uMyApplicationError::EMyApplicationError>());
    c.coreValidation = catches(std::type_identity<uAppCore::EValidationError>());
    c.appValidation = catches(std::type_identity<uTypes::EValidationError>());
    c.myValidation = catches(std::type_identity<uMyApplicationError::EValidationError>());
    c.coreNotFound = catches(std::type_identity<uAppCore::ERecNotFoundError>());
    c.appNotFound = catches(std::type_identity<uTypes::ERecNotFoundError>());
    c.appDatabase = catches(std::type_identity<uTypes::EPDDatabaseError>());
    c.root = catches(std::type_identity<Exception>());
    return c;
}

} // namespace

TEST(Exceptions, FamiliesAreDistinctTypesUnderOneRoot)
{
    struct Case
    {
        const char *name;
        std::function<void()> raise;
        Caught expected;
    };
    // Every core error is expected to be caught by the core root and by Exception. The two flags
    // add the validation or not-found catch.
    const auto core = [](bool validation, bool notFound) {
        Caught c;
        c.coreRoot = c.root = true;
        c.coreValidation = validation;
        c.coreNotFound = notFound;
        return c;
    };
    Caught appValidation;
    appValidation.appRoot = appValidation.appValidation = appValidation.root = true;
    Caught appNotFound;
    // An application not-found error is also expected to be caught as the application's database
    // error.
    appNotFound.appRoot = appNotFound.appNotFound = appNotFound.appDatabase = appNotFound.root
        = true;
    Caught appRoot;
    appRoot.appRoot = appRoot.root = true;
    Caught onlyRoot;
    onlyRoot.root = true;
    Caught myValidation;
    myValidation.myRoot = myValidation.myValidation = myValidation.root = true;

    // The security-policy error and EAbort are expected to reach only the common root, outside
    // every family root.
    const Case cases[] = {
        {"core validation", [] { throw uAppCore::EValidationError("x"); }, core(true, false)},
        {"core not found", [] { throw uAppCore::ERecNotFoundError("x"); }, core(false, true)},
        {"core argument", [] { throw uAppCore::EArgumentoInvalido("x"); }, core(false, false)},
        {"core operation", [] { throw uAppCore::EOperacaoInvalida("x"); }, core(false, false)},
        {"core workflow", [] { throw uAppCore::EOperationError("x"); }, core(false, false)},
        {"core security", [] { throw uAppCore::ESecurityError("x"); }, core(false, false)},
        {"application validation", [] { throw uTypes::EValidationError("x"); }, appValidation},
        {"application not found", [] { throw uTypes::ERecNotFoundError("x"); }, appNotFound},
        {"application root", [] { throw uTypes::EPDApplicationError("x"); }, appRoot},
        {"security policy is outside the application root",
         [] { throw uTypes::ESecurityPolicyError("Acesso negado"); },
         onlyRoot},
        {"insurer validation",
         [] { throw uMyApplicationError::EValidationError("x"); },
         myValidation},
        {"silent abort", [] { throw EAbort(); }, onlyRoot},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Caught got = probe(c.raise);
        EXPECT_EQ(got.coreRoot, c.expected.coreRoot);
        EXPECT_EQ(got.appRoot, c.expected.appRoot);
        EXPECT_EQ(got.myRoot, c.expected.myRoot);
        EXPECT_EQ(got.coreValidation, c.expected.coreValidation);
        EXPECT_EQ(got.appValidation, c.expected.appValidation);
        EXPECT_EQ(got.myValidation, c.expected.myValidation);
        EXPECT_EQ(got.coreNotFound, c.expected.coreNotFound);
        EXPECT_EQ(got.appNotFound, c.expected.appNotFound);
        EXPECT_EQ(got.appDatabase, c.expected.appDatabase);
        EXPECT_EQ(got.root, c.expected.root);
    }
}

TEST(Exceptions, CarryAPlainOrFormattedMessage)
{
    // The format takes printf-style directives with an argument list, so %.2d turns 1 into 01.
    EXPECT_EQ(uAppCore::EOperacaoInvalida("Sequencia p/ o Modelo de NF %.2d não implementado", {1})
                  .message(),
              "Sequencia p/ o Modelo de NF 01 não implementado");
    EXPECT_EQ(uTypes::ERecNotFoundError("Registro não encontrado").message(),
              "Registro não encontrado");
    EXPECT_EQ(uTypes::ESecurityPolicyError("%s", {QString("Acesso Negado!")}).message(),
              "Acesso Negado!");
    EXPECT_EQ(uMyApplicationError::EValidationError("Método não implementado %s", {QString("X")})
                  .message(),
              "Método não implementado X");
    const uAppCore::ESecurityError e("Acesso negado");
    EXPECT_STREQ(e.what(), "Acesso negado");
    // EAbort carries no message, which is what makes it silent elsewhere.
    EXPECT_TRUE(EAbort().message().isEmpty());
}

TEST(TString, PaddingAndRightStr)
{
    struct Case
    {
        const char *name;
        QString actual;
        QString expected;
    };
    // Padding to a shorter width cuts the text: PadLeft keeps the last characters and PadRight
    // keeps the first. A width of 0 or less gives an empty text. Widths count characters, so the
    // 4-letter Ação padded to 6 gets two blanks.
    const Case cases[] = {
        {"pad left cuts to the last characters", TString::PadLeft("12345", 3, '0'), "345"},
        {"pad right cuts to the first characters", TString::PadRight("12345", 3, '0'), "123"},
        {"pad left fills", TString::PadLeft("7", 3, '0'), "007"},
        {"pad right fills", TString::PadRight("7", 3, '0'), "700"},
        {"exact width unchanged", TString::PadLeft("abc", 3, '0'), "abc"},
        {"width 0", TString::PadRight("abc", 0, ' '), ""},
        {"negative width", TString::PadLeft("abc", -2, ' '), ""},
        {"blanks right", TString::PadRightBlanks("TOTAL", 13), "TOTAL        "},
        {"blanks left", TString::PadLeftBlanks("1.234,50", 13), "     1.234,50"},
        {"blanks counted in characters", TString::PadRightBlanks("Ação", 6), "Ação  "},
        {"right str", TString::RightStr("abcdef", 2), "ef"},
        {"right str of a short text", TString::RightStr("ab", 5), "ab"},
        {"right str 0", TString::RightStr("ab", 0), ""},
        {"replicate", TString::Replicate("  ", 3), "      "},
        {"replicate 0", TString::Replicate("ab", 0), ""},
        {"replicate empty", TString::Replicate("", 4), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(TString, FilterChars)
{
    const TCharSet digits = TString::CharRange(u'0', u'9');
    struct Case
    {
        QString text;
        TCharSet set;
        bool keep;
        QString expected;
    };
    // When keep is true, only characters in the set stay; when false, they are removed. So 1.2-3
    // gives 123 or .- . Characters outside the set, such as €, are dropped or kept by the same
    // rule.
    const Case cases[] = {
        {"1.2-3", digits, true, "123"},
        {"1.2-3", digits, false, ".-"},
        {"12.345.678/0001-90", digits, true, "12345678000190"},
        {"(41) 3333-4444", TString::CharSet("()- "), false, "4133334444"},
        {"", digits, true, ""},
        {"São", TString::CharSet("ãõ"), true, "ã"},
        {"1€2", digits, false, "€"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TString::FilterChars(c.text, c.set, c.keep), c.expected);
    }
}

TEST(TString, Split)
{
    struct Case
    {
        QString pattern;
        QString text;
        TStringArray pieces;
    };
    // The pattern is a regular expression, so the dot is escaped. Empty pieces are kept, and an
    // empty text gives one empty piece.
    const Case cases[] = {
        {";", "a;b;;c", {"a", "b", "", "c"}},
        {",", "FileAppender,ConsoleAppender", {"FileAppender", "ConsoleAppender"}},
        {"\\.", "Secao.Sub.Chave", {"Secao", "Sub", "Chave"}},
        {";", "", {""}},
        {";", "a;", {"a", ""}},
        {"\\s*,\\s*", "x , y,z", {"x", "y", "z"}},
        {";", "sem separador", {"sem separador"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.pattern + " / " + c.text).toStdString());
        EXPECT_EQ(TString::Split(c.pattern, c.text), c.pieces);
    }
    // A pattern that does not compile raises EArgumentoInvalido.
    EXPECT_THROW(TString::Split("(", "a(b"), uAppCore::EArgumentoInvalido);
}

TEST(StrToIntMsg, ReplacesTheConversionMessage)
{
    EXPECT_EQ(StrToIntMsg("58", "Modelo do MDFe inválido"), 58);
    // A leading $ reads the digits as hexadecimal, so $1F gives 31.
    EXPECT_EQ(StrToIntMsg("$1F", "x"), 31);
    // Letters, an empty text, a value too large for int and a decimal comma must each raise
    // EConvertError carrying the given message.
    for (const QString &bad : {QString("12a"), QString(), QString("99999999999"), QString("1,0")}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            StrToIntMsg(bad, "Série do MDFe inválido");
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), "Série do MDFe inválido");
        }
    }
}

TEST(BoolChars, IndexedByTruthValue)
{
    // The array is indexed by the bool value itself, false first.
    EXPECT_EQ(QString(BoolChars[false]), "F");
    EXPECT_EQ(QString(BoolChars[true]), "T");
}
