/*
 * Tests the checks for Brazilian document numbers and the field validators. TCPF and TCNPJ judge a
 * text through IsValido and throw EValidationError from Validar, accepting blank input only when
 * the number is not required, and SetNumero stores the filtered number only when it is valid.
 * TValidador answers yes or no for plates, state letters, e-mail addresses and URLs. The
 * TValidadorCampos and TValidadorCamposMDFe handlers take a labelled TCampoValidado and throw the
 * core EValidationError with a fixed message. TServicoValidador is a single instance created on
 * demand, and its plate hook throws the application-layer error from uTypes, which belongs to a
 * separate exception family.
 */
#include "lib/core/uNumDoc.h"
#include "lib/core/uValidador.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uTypes.h"

#include <gtest/gtest.h>

#include <QDate>

#include <limits>

// Lets gtest print QString values as readable text in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One document case: the text, whether an empty value is refused, and the verdict expected from
// both IsValido and Validar.
struct DocCase
{
    const char *name;
    const char *text;
    bool required;
    bool valid;
};

// gtest prints only the case name when it shows a parameter.
void PrintTo(const DocCase &c, std::ostream *os)
{
    *os << c.name;
}

// Names each test after its case, so every case name must be a unique identifier.
std::string caseName(const testing::TestParamInfo<DocCase> &info)
{
    return info.param.name;
}

class CPFCheck : public testing::TestWithParam<DocCase>
{
};

TEST_P(CPFCheck, IsValido)
{
    const DocCase &c = GetParam();
    TCPF cpf;
    const QString text = QString::fromUtf8(c.text);
    // IsValido and Validar must agree: a valid text makes Validar throw nothing, and an invalid
    // one makes it throw with the message "CPF inválido".
    EXPECT_EQ(cpf.IsValido(text, c.required), c.valid);
    if (c.valid) {
        EXPECT_NO_THROW(cpf.Validar(text, c.required));
    } else {
        try {
            cpf.Validar(text, c.required);
            // Reached only if Validar returned without throwing for an invalid case.
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("CPF inválido"));
        }
    }
}

// Accepted forms are eleven bare digits, the full mask 999.999.999-99, or digits with only the
// hyphen. Blanks, misplaced or partial separators and a leading blank all fail, as do eleven
// identical digits. For 10000000108 the first nine digits weigh 1×10 + 1×2 = 12, and 12 mod 11 = 1
// gives check digit 0. For 10000000795, 1×10 + 7×2 = 24 and 24 mod 11 = 2 gives 11 - 2 = 9.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CPFCheck,
    testing::Values(DocCase{"plain_digits", "52998224725", false, true},
                    DocCase{"dotted_mask", "529.982.247-25", true, true},
                    DocCase{"hyphen_only_mask", "529982247-25", false, true},
                    DocCase{"other_valid", "123.456.789-09", false, true},
                    DocCase{"second_digit_zero", "01234567890", false, true},
                    DocCase{"first_digit_zero_from_remainder_one", "10000000108", false, true},
                    DocCase{"first_digit_nine", "10000000795", false, true},
                    DocCase{"wrong_second_digit", "529.982.247-26", false, false},
                    DocCase{"wrong_first_digit", "529.982.247-15", false, false},
                    DocCase{"blank_separators", "529 982 247 25", false, false},
                    DocCase{"separators_misplaced", "529-982-247.25", false, false},
                    DocCase{"half_masked", "529.982.24725", false, false},
                    DocCase{"ten_digits", "5299822472", false, false},
                    DocCase{"twelve_digits", "529982247255", false, false},
                    DocCase{"eleven_ones", "111.111.111-11", false, false},
                    DocCase{"eleven_zeros", "00000000000", false, false},
                    DocCase{"short_run", "1111", false, false},
                    DocCase{"leading_blank", " 52998224725", false, false},
                    DocCase{"empty_optional", "", false, true},
                    DocCase{"blank_optional", "   ", false, true},
                    DocCase{"empty_required", "", true, false},
                    DocCase{"letters_required", "ABC.DEF.GHI-JK", true, false},
                    // Only a blank text is an empty CPF.
                    DocCase{"letters_optional", "ABC", false, false},
                    DocCase{"eleven_letters_optional", "ABCDEFGHIJK", false, false},
                    DocCase{"masked_letters_optional", "ABC.___.___-__", false, false},
                    DocCase{"digits_and_letters_optional", "5299822472A", false, false},
                    DocCase{"punctuation_only_optional", "..-", false, false}),
    caseName);

class CNPJCheck : public testing::TestWithParam<DocCase>
{
};

TEST_P(CNPJCheck, IsValido)
{
    const DocCase &c = GetParam();
    TCNPJ cnpj;
    const QString text = QString::fromUtf8(c.text);
    // The same agreement between IsValido and Validar, with the message "CNPJ inválido".
    EXPECT_EQ(cnpj.IsValido(text, c.required), c.valid);
    if (c.valid) {
        EXPECT_NO_THROW(cnpj.Validar(text, c.required));
    } else {
        try {
            cnpj.Validar(text, c.required);
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("CNPJ inválido"));
        }
    }
}

// Separators of any kind are dropped, a trailing blank included. The twelve base characters may be
// letters in either case, while both check digits must be digits. An accented letter is dropped
// rather than refused, so "1122233300018É1" counts as the valid 11222333000181. Fourteen identical
// characters fail, as do 13 or 15 characters, and punctuation alone fails even when the number is
// optional.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CNPJCheck,
    testing::Values(DocCase{"digits", "11222333000181", false, true},
                    DocCase{"masked", "11.222.333/0001-81", true, true},
                    DocCase{"any_separators", "11-222-333-0001-81 ", false, true},
                    DocCase{"alphanumeric", "12.ABC.345/01DE-35", false, true},
                    DocCase{"lower_case_base", "12abc34501de35", false, true},
                    DocCase{"all_letters_base", "ZZZZZZZZZZZZ62", false, true},
                    DocCase{"wrong_second_digit", "11222333000180", false, false},
                    DocCase{"wrong_first_digit", "11222333000171", false, false},
                    DocCase{"letter_as_check_digit", "12ABC34501DE3Z", false, false},
                    DocCase{"letter_as_first_check_digit", "12ABC34501DEZ5", false, false},
                    DocCase{"fourteen_zeros", "00000000000000", false, false},
                    DocCase{"fourteen_ones", "11.111.111/1111-11", false, false},
                    DocCase{"thirteen", "1122233300018", false, false},
                    DocCase{"fifteen", "112223330001811", false, false},
                    DocCase{"accented_letter_dropped", "1122233300018É1", false, true},
                    DocCase{"empty_optional", "", false, true},
                    DocCase{"empty_required", "", true, false},
                    DocCase{"blank_optional", "  ", false, true},
                    DocCase{"only_punctuation_required", "../-", true, false},
                    DocCase{"only_punctuation_optional", "../-", false, false},
                    DocCase{"letters_only_optional", "ABC", false, false}),
    caseName);

TEST(CNPJ, CharacterValues)
{
    // Digits '0' to '9' are worth 0 to 9, and upper-case letters start at 'A' = 17 and end at 'Z'
    // = 42, the character code minus 48. Lower-case letters and punctuation give -1.
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('0')), 0);
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('9')), 9);
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('A')), 17);
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('Z')), 42);
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('a')), -1);
    EXPECT_EQ(TCNPJ::ValorCaractere(QLatin1Char('-')), -1);
}

TEST(NumDoc, SetNumeroStoresTheFilteredNumberOrNothing)
{
    TCPF cpf;
    // SetNumero keeps only the filtered characters, so the mask is gone from GetNumero.
    cpf.SetNumero(QStringLiteral("529.982.247-25"));
    EXPECT_EQ(cpf.GetNumero(), QStringLiteral("52998224725"));
    // Formatado puts the mask back around the stored digits.
    EXPECT_EQ(cpf.Formatado(), QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(cpf.NumeroValido());

    // An invalid number throws, and the number stored before stays.
    EXPECT_THROW(cpf.SetNumero(QStringLiteral("529.982.247-26")), uAppCore::EValidationError);
    EXPECT_EQ(cpf.GetNumero(), QStringLiteral("52998224725"));
    // Letters are no CPF, nor an empty one.
    EXPECT_THROW(cpf.SetNumero(QStringLiteral("abc")), uAppCore::EValidationError);
    EXPECT_EQ(cpf.GetNumero(), QStringLiteral("52998224725"));

    cpf.SetNumero(QString());
    EXPECT_EQ(cpf.GetNumero(), QString());
    // An empty number formats as the bare mask, with blanks where the digits go.
    EXPECT_EQ(cpf.Formatado(), QStringLiteral("   .   .   -  "));

    TCNPJ cnpj;
    cnpj.SetNumero(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(cnpj.GetNumero(), QStringLiteral("11222333000181"));
    EXPECT_EQ(cnpj.Formatado(), QStringLiteral("11.222.333/0001-81"));
    cnpj.SetNumero(QStringLiteral("12ABC34501DE35"));
    // An alphanumeric CNPJ takes the same mask positions as one made of digits.
    EXPECT_EQ(cnpj.Formatado(), QStringLiteral("12.ABC.345/01DE-35"));
    // Typed in lower case it is the same number, kept as it is written in documents.
    cnpj.SetNumero(QStringLiteral("12.abc.345/01de-35"));
    EXPECT_EQ(cnpj.GetNumero(), QStringLiteral("12ABC34501DE35"));
    // Fourteen zeros fail, so the earlier number stays.
    EXPECT_THROW(cnpj.SetNumero(QStringLiteral("00.000.000/0000-00")), uAppCore::EValidationError);
    EXPECT_EQ(cnpj.GetNumero(), QStringLiteral("12ABC34501DE35"));

    // Through the interface, as the registers hold them.
    INumDocPtr doc = std::make_shared<TCNPJ>();
    // The CNPJ rules also apply when it is called through the interface.
    doc->SetNumero(QStringLiteral("11222333000181"));
    EXPECT_TRUE(doc->NumeroValido());
}

TEST(Validador, BooleanChecks)
{
    // Plates need three upper-case ASCII letters, a digit, a letter or digit, then two digits,
    // with no hyphen. UFValida accepts only the exact upper-case codes of the state table. An
    // e-mail needs one @, no blanks or line breaks, and a dotted domain whose last part has at
    // least two characters. A URL may leave out the scheme but needs a dotted host that starts
    // with a letter, and trailing text, quotes or line breaks fail.
    const struct
    {
        bool (*check)(const QString &);
        const char *text;
        bool expected;
    } cases[] = {
        {TValidador::PlacaValida, "ABC1234", true},
        {TValidador::PlacaValida, "ABC1D23", true},
        {TValidador::PlacaValida, "abc1234", false},
        {TValidador::PlacaValida, "abc1d23", false},
        {TValidador::PlacaValida, "ABC-1234", false},
        {TValidador::PlacaValida, "ABC-1D23", false},
        {TValidador::PlacaValida, "AB12345", false},
        {TValidador::PlacaValida, "ABC12D3", false},
        {TValidador::PlacaValida, "ABC123", false},
        {TValidador::PlacaValida, "ÁBC1234", false},
        {TValidador::PlacaValida, "", false},
        {TValidador::UFValida, "SP", true},
        {TValidador::UFValida, "TO", true},
        {TValidador::UFValida, "S", false},
        {TValidador::UFValida, "C,A", false},
        {TValidador::UFValida, "sp", false},
        {TValidador::UFValida, "EX", false},
        {TValidador::UFValida, "", false},
        {TValidador::EmailValido, "fulano@empresa.com.br", true},
        {TValidador::EmailValido, "Fulano.De_Tal+nfe@Empresa-X.COM", true},
        {TValidador::EmailValido, "o'brien@example.org", true},
        {TValidador::EmailValido, "fulano@empresa", false},
        {TValidador::EmailValido, "fulano@empresa.c", false},
        {TValidador::EmailValido, "@empresa.com", false},
        {TValidador::EmailValido, "fulano empresa@x.com", false},
        {TValidador::EmailValido, "a@b@c.com", false},
        {TValidador::EmailValido, "fulano@empresa.com\n", false},
        {TValidador::EmailValido, "", false},
        {TValidador::URLValida, "http://www.empresa.com.br", true},
        {TValidador::URLValida, "https://empresa.com/", true},
        {TValidador::URLValida, "ftp://user:pw@files.empresa.com:21/pub/arquivo.html", true},
        {TValidador::URLValida, "www.empresa.com.br/pagina/index.html?id=5&x=1", true},
        {TValidador::URLValida, "empresa.com:8080", true},
        {TValidador::URLValida, "empresa", false},
        {TValidador::URLValida, "http://", false},
        {TValidador::URLValida, "1empresa.com", false},
        {TValidador::URLValida, "http://empresa.com lixo qualquer", false},
        {TValidador::URLValida, "http://empresa.com\"><script>", false},
        {TValidador::URLValida, "http://empresa.com\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(Validador, PlateMaskMapsCharacterClasses)
{
    // The mask is compared character by character: 'A' asks for an upper-case letter, '9' for a
    // digit, and '-' matches itself. A lower-case letter fails, and so does a text shorter than
    // the mask.
    EXPECT_TRUE(
        TValidadorCamposMDFe::ConfereMascaraPlaca(QStringLiteral("Z9-"), QStringLiteral("A9-")));
    EXPECT_FALSE(
        TValidadorCamposMDFe::ConfereMascaraPlaca(QStringLiteral("z9-"), QStringLiteral("A9-")));
    EXPECT_FALSE(
        TValidadorCamposMDFe::ConfereMascaraPlaca(QStringLiteral("Z9"), QStringLiteral("A9-")));
}

using Handler = void (*)(const TCampoValidado &);

// One handler case: the function, the field value, and the message it must throw. The message is
// compared whole, so accents and punctuation must match exactly.
struct HandlerCase
{
    const char *name;
    Handler handler;
    QVariant value;
    const char *message; // nullptr: passes
};

void PrintTo(const HandlerCase &c, std::ostream *os)
{
    *os << c.name;
}

class FieldHandlers : public testing::TestWithParam<HandlerCase>
{
};

TEST_P(FieldHandlers, RaiseTheCoreValidationErrorWithTheLabel)
{
    const HandlerCase &c = GetParam();
    // Every case uses the label "Valor Frete", so messages that quote the label show it in
    // parentheses.
    const TCampoValidado campo = TCampoValidado::DoValor(QStringLiteral("Valor Frete"), c.value);
    if (!c.message) {
        EXPECT_NO_THROW(c.handler(campo));
        return;
    }
    try {
        c.handler(campo);
        ADD_FAILURE() << "no exception";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
}

// Used by every digits-only check. ValidarCEP gives this message for "01310-100", whose nine
// characters would otherwise fail the length check, so it judges the characters before the length.
const char kNumeric[] = "Valor informado inválido. Só serão permitidos números.";
// Telephones allow digits, parentheses, hyphens and slashes, while a blank or a plus sign fails.
const char kPhone[] = "Valor informado para o Nº Telefone é inválido. Só serão permitidos "
                      "números, parêntesis, traços e barras.";
// City codes need exactly seven characters, and an integer QVariant such as 3550308 passes as well
// as text does.
const char kMunLength[] = "O código do município deve ter 7(sete) dígitos. Verifique e tente "
                          "novamente.";
const char kMunDigits[] = "Valor informado para o código do município é inválido. São "
                          "permitidos apenas números.";
// RENAVAM accepts 9 to 11 digits, and an empty text passes.
const char kRenavamLength[] = "Tamanho do código RENAVAM inválido, deve ter entre 9 e 11 digitos";
// A null percentage and one out of range get different messages, both quoting the label; 0 and 100
// are inside the range.
const char kPercentRequired[] = "Campo requerido (Valor Frete). Faixa de valores válidos: 0..100";
const char kPercentRange[] = "Valor fora da faixa para o campo (Valor Frete). Faixa de valores "
                             "válidos: 0..100";
// Used for negatives and NaN alike. -0.0001 still passes while -0.00011 fails, so a small
// tolerance below zero applies, and text values such as "-1,5" use a comma decimal.
const char kNegative[] = "Não são permitidos números negativos neste campo: (Valor Frete)";
// Alphanumeric text may hold hyphens, dots and slashes, but a blank or an accented letter such as
// Ç fails.
const char kAlnum[] = "Valor informado inválido. Só são permitidos números ou letras.";

// An invalid QVariant, the null value of a field. The non-negative and range checks call it
// required, while the date check lets it pass.
const QVariant kNull;

// The ranges 0..999 and 0..999999 include both ends and refuse negatives, a fraction above the
// top, infinity and NaN. Dates must be real days written day/month/year with slashes, so
// 29/02/2023 fails as no date and hyphens fail as bad characters, while QDate and midnight
// QDateTime values pass. E-mail, date and CEP accept an empty text, and CEP needs eight digits.
// Some cases call a paired name, such as ValidarCep or ValidarFaixa999, and expect the same
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    FieldHandlers,
    testing::Values(
        HandlerCase{"NaoNegativo_null",
                    TValidadorCampos::ValidarNaoNegativo,
                    kNull,
                    "Campo requerido: (Valor Frete)"},
        HandlerCase{"NaoNegativo_empty_text",
                    TValidadorCampos::ValidarNaoNegativo,
                    QVariant(QString()),
                    "Campo requerido: (Valor Frete)"},
        HandlerCase{
            "NaoNegativo_zero", TValidadorCampos::ValidarNaoNegativo, QVariant(0.0), nullptr},
        HandlerCase{
            "NaoNegativo_noise", TValidadorCampos::ValidarNaoNegativo, QVariant(-0.0001), nullptr},
        HandlerCase{"NaoNegativo_negative",
                    TValidadorCampos::ValidarNaoNegativo,
                    QVariant(-0.00011),
                    kNegative},
        HandlerCase{"NaoNegativo_nan",
                    TValidadorCampos::ValidarNaoNegativo,
                    QVariant(std::numeric_limits<double>::quiet_NaN()),
                    kNegative},
        HandlerCase{"NaoNegativo2_negative",
                    TValidadorCampos::ValidarNaoNegativo2,
                    QVariant(-1),
                    kNegative},
        HandlerCase{"NaoNegativo_text_comma",
                    TValidadorCampos::ValidarNaoNegativo,
                    QVariant(QStringLiteral("-1,5")),
                    kNegative},
        HandlerCase{
            "Percentual_null", TValidadorCampos::ValidarPercentual, kNull, kPercentRequired},
        HandlerCase{"Percentual_0", TValidadorCampos::ValidarPercentual, QVariant(0), nullptr},
        HandlerCase{
            "Percentual_100", TValidadorCampos::ValidarPercentual, QVariant(100.0), nullptr},
        HandlerCase{"Percentual_above",
                    TValidadorCampos::ValidarPercentual,
                    QVariant(100.001),
                    kPercentRange},
        HandlerCase{"Percentual_nan",
                    TValidadorCampos::ValidarPercentual,
                    QVariant(std::numeric_limits<double>::quiet_NaN()),
                    kPercentRange},
        HandlerCase{"Percentual_below",
                    TValidadorCampos::ValidarPercentual,
                    QVariant(-0.001),
                    kPercentRange},
        HandlerCase{"Email_empty", TValidadorCampos::ValidarEmail, QVariant(QString()), nullptr},
        HandlerCase{"Email_good",
                    TValidadorCampos::ValidarEmail,
                    QVariant(QStringLiteral("a@b.com")),
                    nullptr},
        HandlerCase{"Email_bad",
                    TValidadorCampos::ValidarEmail,
                    QVariant(QStringLiteral("a@b")),
                    "E-mail inválido"},
        HandlerCase{"URL_bad",
                    TValidadorCampos::ValidarURL,
                    QVariant(QStringLiteral("nada")),
                    "URL inválida"},
        HandlerCase{"URL_good",
                    TValidadorCampos::ValidarURL,
                    QVariant(QStringLiteral("http://www.b.com.br")),
                    nullptr},
        HandlerCase{"Telefone_good",
                    TValidadorCampos::ValidarTelefone,
                    QVariant(QStringLiteral("(11)3333-4444/5555")),
                    nullptr},
        HandlerCase{"Telefone_control_char",
                    TValidadorCampos::ValidarTelefone,
                    QVariant(QStringLiteral("1133\t34444")),
                    nullptr},
        HandlerCase{"Telefone_blank",
                    TValidadorCampos::ValidarTelefone,
                    QVariant(QStringLiteral("11 3333")),
                    kPhone},
        HandlerCase{"Telefone_plus",
                    TValidadorCampos::ValidarTelefone,
                    QVariant(QStringLiteral("+5511")),
                    kPhone},
        HandlerCase{"Numerico_good",
                    TValidadorCampos::ValidarNumerico,
                    QVariant(QStringLiteral("0123")),
                    nullptr},
        HandlerCase{"Numerico_bad",
                    TValidadorCampos::ValidarNumerico,
                    QVariant(QStringLiteral("12a")),
                    kNumeric},
        HandlerCase{"Numeros_alias",
                    TValidadorCampos::ValidarNumeros,
                    QVariant(QStringLiteral("1.2")),
                    kNumeric},
        HandlerCase{"Data_good",
                    TValidadorCampos::ValidarData,
                    QVariant(QStringLiteral("29/02/2024")),
                    nullptr},
        HandlerCase{"Data_not_a_date",
                    TValidadorCampos::ValidarData,
                    QVariant(QStringLiteral("29/02/2023")),
                    "Data inválida"},
        HandlerCase{"Data_hyphens",
                    TValidadorCampos::ValidarData,
                    QVariant(QStringLiteral("2024-02-29")),
                    "Valor informado inválido. Só serão permitidos números e barras."},
        HandlerCase{"Data_empty", TValidadorCampos::ValidarData, QVariant(QString()), nullptr},
        HandlerCase{"Data_date_value",
                    TValidadorCampos::ValidarData,
                    QVariant(QDate(2024, 2, 29)),
                    nullptr},
        HandlerCase{"Data_midnight_datetime_value",
                    TValidadorCampos::ValidarData,
                    QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
                    nullptr},
        HandlerCase{"Data_null_value", TValidadorCampos::ValidarData, kNull, nullptr},
        HandlerCase{"Municipio_good",
                    TValidadorCampos::ValidarCodigoMunicipio,
                    QVariant(QStringLiteral("3550308")),
                    nullptr},
        HandlerCase{"Municipio_six",
                    TValidadorCampos::ValidarCodigoMunicipio,
                    QVariant(QStringLiteral("355030")),
                    kMunLength},
        HandlerCase{"Municipio_letters",
                    TValidadorCampos::ValidarMunicipio,
                    QVariant(QStringLiteral("35503A8")),
                    kMunDigits},
        HandlerCase{
            "Municipio_int", TValidadorCampos::ValidarCodigoMunicipio, QVariant(3550308), nullptr},
        HandlerCase{"Alfanumerico_good",
                    TValidadorCampos::ValidarAlfanumerico,
                    QVariant(QStringLiteral("AB-12.c/3")),
                    nullptr},
        HandlerCase{"Alfanumerico_blank",
                    TValidadorCampos::ValidarAlfanumerico,
                    QVariant(QStringLiteral("AB 12")),
                    kAlnum},
        HandlerCase{"Alfanumerico_accent",
                    TValidadorCampos::ValidarAlfanumerico,
                    QVariant(QStringLiteral("AÇO")),
                    kAlnum},
        HandlerCase{"CEP_good",
                    TValidadorCampos::ValidarCEP,
                    QVariant(QStringLiteral("01310100")),
                    nullptr},
        HandlerCase{"CEP_hyphen",
                    TValidadorCampos::ValidarCEP,
                    QVariant(QStringLiteral("01310-100")),
                    kNumeric},
        HandlerCase{"CEP_seven",
                    TValidadorCampos::ValidarCep,
                    QVariant(QStringLiteral("0131010")),
                    "CEP inválido"},
        HandlerCase{"CEP_nine",
                    TValidadorCampos::ValidarCEP,
                    QVariant(QStringLiteral("013101000")),
                    "CEP inválido"},
        HandlerCase{"CEP_empty", TValidadorCampos::ValidarCEP, QVariant(QString()), nullptr},
        HandlerCase{"F999_null", TValidadorCamposMDFe::Validar0a999, kNull, "Campo requerido"},
        HandlerCase{"F999_low", TValidadorCamposMDFe::Validar0a999, QVariant(0), nullptr},
        HandlerCase{"F999_high", TValidadorCamposMDFe::ValidarFaixa999, QVariant(999), nullptr},
        HandlerCase{"F999_above",
                    TValidadorCamposMDFe::Validar0a999,
                    QVariant(1000),
                    "Informe um valor entre 0 e 999"},
        HandlerCase{"F999_fraction_above",
                    TValidadorCamposMDFe::Validar0a999,
                    QVariant(999.5),
                    "Informe um valor entre 0 e 999"},
        HandlerCase{"F999_below",
                    TValidadorCamposMDFe::Validar0a999,
                    QVariant(-1),
                    "Informe um valor entre 0 e 999"},
        HandlerCase{
            "F999999_null", TValidadorCamposMDFe::ValidarFaixa999999, kNull, "Campo requerido"},
        HandlerCase{"F999999_low", TValidadorCamposMDFe::Validar0a999999, QVariant(0), nullptr},
        HandlerCase{
            "F999999_high", TValidadorCamposMDFe::Validar0a999999, QVariant(999999), nullptr},
        HandlerCase{"F999999_infinite",
                    TValidadorCamposMDFe::Validar0a999999,
                    QVariant(std::numeric_limits<double>::infinity()),
                    "Informe um valor entre 0 e 999999"},
        HandlerCase{"F999_nan",
                    TValidadorCamposMDFe::Validar0a999,
                    QVariant(std::numeric_limits<double>::quiet_NaN()),
                    "Informe um valor entre 0 e 999"},
        HandlerCase{"F999999_above",
                    TValidadorCamposMDFe::Validar0a999999,
                    QVariant(1000000),
                    "Informe um valor entre 0 e 999999"},
        HandlerCase{"F999999_below",
                    TValidadorCamposMDFe::Validar0a999999,
                    QVariant(-0.5),
                    "Informe um valor entre 0 e 999999"},
        HandlerCase{"Renavam_9",
                    TValidadorCamposMDFe::ValidarRENAVAM,
                    QVariant(QStringLiteral("123456789")),
                    nullptr},
        HandlerCase{"Renavam_10",
                    TValidadorCamposMDFe::ValidarRENAVAM,
                    QVariant(QStringLiteral("1234567890")),
                    nullptr},
        HandlerCase{"Renavam_11",
                    TValidadorCamposMDFe::ValidarRenavam,
                    QVariant(QStringLiteral("12345678901")),
                    nullptr},
        HandlerCase{"Renavam_8",
                    TValidadorCamposMDFe::ValidarRENAVAM,
                    QVariant(QStringLiteral("12345678")),
                    kRenavamLength},
        HandlerCase{"Renavam_12",
                    TValidadorCamposMDFe::ValidarRENAVAM,
                    QVariant(QStringLiteral("123456789012")),
                    kRenavamLength},
        HandlerCase{"Renavam_letter",
                    TValidadorCamposMDFe::ValidarRENAVAM,
                    QVariant(QStringLiteral("12345678X")),
                    kNumeric},
        HandlerCase{
            "Renavam_empty", TValidadorCamposMDFe::ValidarRENAVAM, QVariant(QString()), nullptr}),
    [](const testing::TestParamInfo<HandlerCase> &info) { return std::string(info.param.name); });

TEST(FieldHandlers, NumberThatIsNoNumberIsAConversionError)
{
    const TCampoValidado campo
        = TCampoValidado::DoValor(QStringLiteral("x"), QStringLiteral("abc"));
    // A text that is no number makes the percentage check throw EConvertError instead of a
    // validation error.
    EXPECT_THROW(TValidadorCampos::ValidarPercentual(campo), EConvertError);
}

TEST(ServicoValidador, PlateHookRaisesTheApplicationLayerError)
{
    // Liberar removes any instance, and Instance(true) does not create one, so it gives nullptr
    // here.
    TServicoValidador::Liberar();
    EXPECT_EQ(TServicoValidador::Instance(true), nullptr);
    // Instance() creates the service, and later calls return the same pointer.
    TServicoValidador *servico = TServicoValidador::Instance();
    ASSERT_NE(servico, nullptr);
    EXPECT_EQ(TServicoValidador::Instance(true), servico);

    const auto placa = [](const char *text) {
        return TCampoValidado::DoValor(QStringLiteral("Placa"), QString::fromLatin1(text));
    };
    // An empty plate passes the hook.
    EXPECT_NO_THROW(servico->ValidarPlaca(placa("")));
    EXPECT_NO_THROW(servico->ValidarPlaca(placa("ABC1D23")));
    try {
        servico->ValidarPlaca(placa("ABC-1234"));
        ADD_FAILURE() << "no exception";
    } catch (const uAppCore::EValidationError &) {
        ADD_FAILURE() << "caught by the core family";
    } catch (const uTypes::EValidationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("A placa digitada não está correta, por favor tente novamente!"));
    }
    // And a core validation error is no application-layer one.
    EXPECT_THROW(
        {
            try {
                // An empty text fails the 0..999 check with the core error, which must pass
                // through the application-layer catch without being caught there.
                TValidadorCamposMDFe::Validar0a999(placa(""));
            } catch (const uTypes::EValidationError &) {
                ADD_FAILURE() << "caught by the application-layer family";
            }
        },
        uAppCore::EValidationError);
    // Releasing at the end leaves no instance behind for other tests.
    TServicoValidador::Liberar();
    EXPECT_EQ(TServicoValidador::Instance(true), nullptr);
}

} // namespace
