// The access key, its check digit and validation, the numeric code, the
// state codes and the QR-code address.

#include "lib/core/uAppCore.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "src/fiscal/uMDFeUtils.h"
#include "tests/support/logging/CapturingAppender.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

using testsupport::CapturingAppender;

// The key the WorkedExample case builds, reused by the later tests. Split into fields it reads: 35
// | 2403 | 12345678000195 | 58 | 001 | 000000124 | 1 | 01234567 | 7. These are state code, year
// and month, issuer, model, series, number, emission digit, numeric code and check digit, at
// indexes 0, 2, 6, 20, 22, 25, 34, 35 and 43.
const QString WorkedKey = QStringLiteral("35240312345678000195580010000001241012345677");

// A fixed issue date, so the key's year-month field is always 2403.
TDateTime march2024()
{
    return EncodeDataHora(QDate(2024, 3, 15), QTime(10, 30));
}

struct KeyCase
{
    const char *name;
    const char *issuer;
    int nMDF;
    int tpEmis;
    int cMDF;
    const char *expected;
};

// Lets gtest print a parameter as its case name instead of the struct's bytes.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessKey : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(AccessKey, IsBuiltFieldByField)
{
    const KeyCase &c = GetParam();
    // Fixed arguments: state 35, model 58, series 1. The emission type enters the key plus one, so
    // 0 writes 1 and Contingency's 1 writes 2. The numeric code is padded to eight digits, so
    // 1234567 becomes 01234567.
    const QString key = GerarChaveAcesso(
        35, QString::fromLatin1(c.issuer), 58, march2024(), 1, c.nMDF, c.tpEmis, c.cMDF);
    EXPECT_EQ(key.toStdString(), c.expected);
    // Every generated key must also pass the validator, tying both to the same check-digit rule.
    EXPECT_TRUE(ValidarChaveAcesso(key));
}

// The CPF issuer is padded on the left with zeros to fourteen characters (00012345678909). The
// lower-case CNPJ letters come out upper-cased in the key.
INSTANTIATE_TEST_SUITE_P(Cases,
                         AccessKey,
                         ::testing::Values(
                             // weighted sum 609, remainder 4: check digit 7
                             KeyCase{"WorkedExample",
                                     "12.345.678/0001-95",
                                     124,
                                     0,
                                     1234567,
                                     "35240312345678000195580010000001241012345677"},
                             // remainder 1 gives 0
                             KeyCase{"RemainderOne",
                                     "12.345.678/0001-95",
                                     123,
                                     0,
                                     1234567,
                                     "35240312345678000195580010000001231012345670"},
                             // remainder 0 gives 0
                             KeyCase{"RemainderZero",
                                     "12345678000195",
                                     124,
                                     0,
                                     1234579,
                                     "35240312345678000195580010000001241012345790"},
                             KeyCase{"CpfIssuerPaddedTo14",
                                     "123.456.789-09",
                                     124,
                                     0,
                                     1234567,
                                     "35240300012345678909580010000001241012345670"},
                             KeyCase{"Contingency",
                                     "12.345.678/0001-95",
                                     124,
                                     1,
                                     1234567,
                                     "35240312345678000195580010000001242012345675"},
                             // Alphanumeric CNPJ: the letters stay, and each
                             // character weighs its code minus 48 (A is 17).
                             KeyCase{"AlphanumericCnpj",
                                     "12.ABC.345/01DE-35",
                                     124,
                                     0,
                                     1234567,
                                     "35240312ABC34501DE35580010000001241012345677"},
                             KeyCase{"AlphanumericCnpjRemainderOne",
                                     "12ABC34501DE35",
                                     123,
                                     0,
                                     1234567,
                                     "35240312ABC34501DE35580010000001231012345670"},
                             KeyCase{"AlphanumericCnpjTypedInLowerCase",
                                     "12.abc.345/01de-35",
                                     125,
                                     0,
                                     1234567,
                                     "35240312ABC34501DE35580010000001251012345674"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AccessKeyParts, CheckDigitFromTheWeightedSum)
{
    // The weighted sum runs over the first 43 characters. It is 609 for the worked key, and 606
    // when the number ends in 3 instead of 4.
    EXPECT_EQ(SomaPonderadaModulo11(WorkedKey.left(43)), 609);
    EXPECT_EQ(SomaPonderadaModulo11(QStringLiteral("3524031234567800019558001000000123101234567")),
              606);
    // The rows fix the mapping from sum to digit: a remainder of 0 or 1 after dividing by 11 gives
    // 0, and any other remainder r gives 11 - r. For example, 609 = 55 * 11 + 4 gives 7. 606
    // leaves 1 and 605 leaves 0, both giving 0; 2 gives 9 and 10 gives 1.
    struct
    {
        int sum;
        int digit;
    } cases[] = {{609, 7}, {606, 0}, {605, 0}, {0, 0}, {2, 9}, {10, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(DigitoModulo11(c.sum), c.digit);
    }
}

TEST(AccessKeyParts, RefusesWhatCannotMakeA44DigitKey)
{
    // The rows refuse an issuer whose length is not 11 or 14, letters where a CPF or a CNPJ's last
    // two places need digits, a series of four digits or a negative one, a ten-digit number, a
    // nine-digit numeric code, and emission types whose key digit would be 0 or two digits wide.
    struct
    {
        const char *issuer;
        int serie;
        int nMDF;
        int cMDF;
        // Defaults to 0, so only the last two rows need to give it.
        int tpEmis = 0;
    } cases[] = {
        {"1234567800019", 1, 1, 1},   // 13 digits
        {"123456780001950", 1, 1, 1}, // 15 digits
        {"", 1, 1, 1},
        {"12ABC34501DEF5", 1, 1, 1}, // a CNPJ's last two characters are digits
        {"1234567890A", 1, 1, 1},    // a CPF has no letters
        {"12ABC34501DE3", 1, 1, 1},
        {"12345678000195", 1000, 1, 1}, // series wider than 3 digits
        {"12345678000195", 1, 1000000000, 1},
        {"12345678000195", 1, 1, 100000000},
        {"12345678000195", -1, 1, 1},
        {"12345678000195", 1, 1, 1, -1}, // no emission type has the digit 0
        {"12345678000195", 1, 1, 1, 9},  // nor two digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.issuer);
        SCOPED_TRACE(c.serie);
        SCOPED_TRACE(c.tpEmis);
        // Every refusal is an EValidationError thrown by GerarChaveAcesso, rather than a malformed
        // key being returned.
        EXPECT_THROW(GerarChaveAcesso(35,
                                      QString::fromLatin1(c.issuer),
                                      58,
                                      march2024(),
                                      c.serie,
                                      c.nMDF,
                                      c.tpEmis,
                                      c.cMDF),
                     uAppCore::EValidationError);
    }
}

TEST(AccessKeyParts, ValidationNeverRaises)
{
    // Variants of the worked key: the check digit changed to 8, a letter as the check digit, and a
    // letter at index 30, inside the nine-digit number field (indexes 25 to 33).
    QString lastChanged = WorkedKey;
    lastChanged[43] = QLatin1Char('8');
    QString letterAtEnd = WorkedKey;
    letterAtEnd[43] = QLatin1Char('X');
    QString letterInNumber = WorkedKey;
    letterInNumber[30] = QLatin1Char('A');
    struct
    {
        QString key;
        bool valid;
    } cases[] = {
        {WorkedKey, true},
        {WorkedKey.left(43), false},
        {WorkedKey + QLatin1Char('0'), false},
        {lastChanged, false},
        {letterAtEnd, false},
        {letterInNumber, false},
        {QString(), false},
        // An alphanumeric CNPJ counts each character as its code minus 48.
        {QStringLiteral("352403AB12CD34EF0195580010000001241012345670"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Starts at the opposite of the expected answer, so the comparison fails if the call threw
        // before assigning.
        bool result = !c.valid;
        EXPECT_NO_THROW(result = ValidarChaveAcesso(c.key));
        EXPECT_EQ(result, c.valid);
    }
}

TEST(AccessKeyParts, KeyObject)
{
    const TChaveAcesso chave(WorkedKey);
    // GetModelo reads the two characters after the issuer, at indexes 20 and 21.
    EXPECT_EQ(chave.GetModelo(), QStringLiteral("58"));
    EXPECT_NO_THROW(chave.ValidarModelo(QStringLiteral("58")));
    EXPECT_NO_THROW(chave.Validar());
    // ValidarModelo compares exactly: an empty model, blanks or a leading space are refused just
    // like a different model.
    for (const char *modelo : {"57", "", "  ", " 58"}) {
        SCOPED_TRACE(modelo);
        try {
            chave.ValidarModelo(QString::fromLatin1(modelo));
            ADD_FAILURE() << "accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Modelo da MDF-e informado está diferente do constante na "
                                     "chave de acesso"));
        }
    }
    // A 21-character key yields only the one character present at index 20, '5', rather than
    // throwing.
    EXPECT_EQ(TChaveAcesso(QStringLiteral("352403123456780001955")).GetModelo(),
              QStringLiteral("5"));
    try {
        // Validar refuses a 43-character key with the fixed message.
        TChaveAcesso(WorkedKey.left(43)).Validar();
        ADD_FAILURE() << "accepted";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chave de acesso inválida"));
    }
}

TEST(NumericCode, IsTheLow25BitsOfTheCrc32)
{
    // The result is the same for the same issuer, number and last argument. The test name gives
    // the rule; the loop checks that each result lies in 0 to 2^25 - 1 (below 33554432).
    EXPECT_EQ(GerarCodigoNumerico(QStringLiteral("12.345.678/0001-95"), 124, 1), 26690626);
    for (int n = 1; n < 2000; n += 37) {
        const int code = GerarCodigoNumerico(QStringLiteral("12345678000195"), n, 1);
        EXPECT_GE(code, 0);
        EXPECT_LT(code, 33554432);
        EXPECT_EQ(code, GerarCodigoNumerico(QStringLiteral("12345678000195"), n, 1));
    }
    // Changing only the last argument changes the code.
    EXPECT_NE(GerarCodigoNumerico(QStringLiteral("12345678000195"), 1, 1),
              GerarCodigoNumerico(QStringLiteral("12345678000195"), 1, 2));
    // An alphanumeric CNPJ counts with its letters, as stored.
    EXPECT_EQ(GerarCodigoNumerico(QStringLiteral("12ABC34501DE35"), 124, 1), 2264291);
    // The issuer text counts as passed: the plain and punctuated forms of the same alphanumeric
    // CNPJ give different codes.
    EXPECT_EQ(GerarCodigoNumerico(QStringLiteral("12.ABC.345/01DE-35"), 124, 1), 32897424);
}

TEST(CpfCnpj, DocumentsCarryTheNumberWithoutPunctuation)
{
    const struct
    {
        const char *typed;
        const char *written; // "" when refused
    } cases[] = {
        {"12.345.678/0001-95", "12345678000195"},
        {"123.456.789-09", "12345678909"},
        {"12.ABC.345/01DE-35", "12ABC34501DE35"},
        {" 12abc34501de35 ", "12ABC34501DE35"},
        {"12ABC34501DEF5", ""},
        {"1234567890A", ""},
        {"ABCDEFGHIJK", ""},
        {"1234567800019", ""},
        {"123456780001955", ""},
        {"abcdefghijkl12", "ABCDEFGHIJKL12"},
        {"ABCDEFGHIJKLMN", ""},
        {"", ""},
    };
    // Punctuation and surrounding blanks are removed and letters are upper-cased. The result is
    // kept only when it is eleven digits, or fourteen characters ending in two digits; otherwise
    // the function returns an empty string. So 'abcdefghijkl12' passes, while 'ABCDEFGHIJK'
    // (letters where a CPF needs digits) and 'ABCDEFGHIJKLMN' (no final digits) do not.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CpfCnpjSemPontuacao(QString::fromLatin1(c.typed)).toStdString(), c.written);
    }
}

TEST(StateCode, ExactUpperCaseLetters)
{
    // Lookup is exact: lower case, a third character or an unknown pair gives an empty string,
    // never an exception. VC, VN and CN all map to 91, and VR maps to the same code as RS.
    struct
    {
        const char *uf;
        const char *code;
    } cases[] = {{"AC", "12"},
                 {"SP", "35"},
                 {"RS", "43"},
                 {"TO", "17"},
                 {"DF", "53"},
                 {"VC", "91"},
                 {"VN", "91"},
                 {"CN", "91"},
                 {"VR", "43"},
                 {"sp", ""},
                 {"AN", ""},
                 {"EX", ""},
                 {"", ""},
                 {"SPX", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(CodigoUF(QString::fromLatin1(c.uf)).toStdString(), c.code);
    }
}

TEST(QrCode, AddressForNormalAndContingencyEmission)
{
    const QString url = QStringLiteral("https://portal.example.br/mdfe/qrCode");
    // Production writes tpAmb=1 and adds no signature. The contingency flag adds a sign parameter
    // of 40 hexadecimal characters after tpAmb=2.
    EXPECT_EQ(GerarUrlQRCode(url, WorkedKey, taProducao, false),
              url + QStringLiteral("?chMDFe=") + WorkedKey + QStringLiteral("&tpAmb=1"));
    const QString contingencia = GerarUrlQRCode(url, WorkedKey, taHomologacao, true);
    EXPECT_EQ(contingencia,
              url + QStringLiteral("?chMDFe=") + WorkedKey
                  + QStringLiteral("&tpAmb=2&sign=a971a79e4adac881ea4f56a365ff1f5609251ddf"));

    // A URL of only blanks counts as missing, just like an empty one, and raises the same
    // EValidationError.
    for (const char *blank : {"", "   "}) {
        try {
            GerarUrlQRCode(QString::fromLatin1(blank), WorkedKey, taProducao, false);
            ADD_FAILURE() << "blank url accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Erro: Não foi possivel gerar o QR Code. A URL de consulta "
                                     "publica da MDFe não foi informada corretamente"));
        }
    }
}

TEST(QrCode, AddressIsTracedAtDebugLevel)
{
    // Resetting before and after keeps this appender and the Debug level from leaking into other
    // tests. The appender stays readable after the reset through its shared pointer.
    ResetLogger();
    auto appender = std::make_shared<CapturingAppender>();
    GetLogger()->GetAppenders().Add(appender);
    GetLogger()->SetLevel(LogLevel::Debug);
    const QString url
        = GerarUrlQRCode(QStringLiteral("https://q.example.br"), WorkedKey, taProducao, false);
    ResetLogger();
    // Exactly one captured line: the level name, the fixed label and the whole built URL.
    EXPECT_EQ(appender->lines,
              QStringList{QStringLiteral("DEBUG Lista de parametros QR-Code: ") + url});
}

TEST(CharacterFilter, KeepsOrDropsMembers)
{
    // The last argument picks the mode: false keeps only characters in the set, and true keeps
    // only those outside it. With digits, '12.345-6/ç' splits into '123456' and '.-/ç'.
    EXPECT_EQ(FiltrarCaracteres(QStringLiteral("12.345-6/ç"), DigitosSet(), false),
              QStringLiteral("123456"));
    EXPECT_EQ(FiltrarCaracteres(QStringLiteral("12.345-6/ç"), DigitosSet(), true),
              QStringLiteral(".-/ç"));
    // Filtering works per QChar, so a character outside Latin-1, such as the euro sign, survives
    // whole.
    EXPECT_EQ(FiltrarCaracteres(QStringLiteral("a\u20ACb"), TString::CharRange(u'a', u'z'), true),
              QStringLiteral("\u20AC"));
}

} // namespace
