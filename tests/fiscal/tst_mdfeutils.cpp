// Text clean-up, offset and date-time texts, DOM loading and the converters
// between the model's enumerations and the codes of the standard.

#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFeUtils.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <ctime>

#include <functional>
#include <vector>

#include <time.h>

using mdfedoc::FixedFiscalClock;

namespace {

// Tests the fiscal utilities: TratarTextoXml cleaning, the UTC offset (pinned by FixedFiscalClock
// or read from the machine), formatting and parsing of date-time texts, the day-count TDateTime
// encoding, loading text into a libxml2 document, and each enumeration converter checked against a
// full table. The converter tables feed one parameterised test. For every valid input it checks
// the output, and for every invalid input it checks that EValidationError is raised with the
// table's message. Tests that change TZ restore it afterwards and call tzset, so later tests see
// the machine's own zone again. The authority-time tests show a timestamp in the station's zone,
// either pinned or taken from the system.
TEST(TratarTextoXml, CleansForTheXml)
{
    // The table shows these rules: whitespace runs collapse and ends are trimmed, ordinal signs
    // become letters, the five markup characters become entities, '#' becomes '.', line breaks are
    // removed, C0 control characters are removed but DEL (0x7F) is kept, and an all-blank input
    // gives an empty QString.
    struct
    {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("\tJoão  da   Silva "), QStringLiteral("Joao da Silva")},
        {QStringLiteral("N\u00BA 5"), QStringLiteral("No 5")},
        {QStringLiteral("1\u00AA via 30\u00B0"), QStringLiteral("1a via 30o")},
        {QStringLiteral("A & B"), QStringLiteral("A &amp; B")},
        {QStringLiteral("<\"x\">'y'"), QStringLiteral("&lt;&quot;x&quot;&gt;&#39;y&#39;")},
        {QStringLiteral("Sala #3"), QStringLiteral("Sala .3")},
        {QStringLiteral("linha1\r\nlinha2\rlinha3\n"), QStringLiteral("linha1linha2linha3")},
        {QStringLiteral("ÀÁÂÃ Ç ÉÊ Í ÓÔÕ ÚÛÜ"), QStringLiteral("AAAA C EE I OOO UUU")},
        {QStringLiteral("àáâã ç éê í óôõ úûü"), QStringLiteral("aaaa c ee i ooo uuu")},
        // Letters outside the table stay, as does the en dash.
        {QStringLiteral("ÈÌÑñ \u2013"), QStringLiteral("ÈÌÑñ \u2013")},
        // C0 control characters cannot stand in XML.
        {QStringLiteral("a\x01"
                        "b\x1F"
                        "c\x7F"),
         QStringLiteral("abc\x7F")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QStringLiteral(" \t "), QString()},
    };
    for (const auto &c : cases) {
        // The trace names the input, so a failing case can be told apart from the others.
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(TratarTextoXml(c.input), c.expected);
    }
}

// FixedFiscalClock pins the offset while it exists, and both the minute count and the ±HH:MM text
// follow it: 330 minutes gives +05:30 and -570 gives -09:30, with the sign written first even for
// half hours.
TEST(UtcOffset, TextOfTheOffsetInEffect)
{
    struct
    {
        int minutes;
        const char *text;
    } cases[]
        = {{-180, "-03:00"}, {0, "+00:00"}, {330, "+05:30"}, {-570, "-09:30"}, {720, "+12:00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minutes);
        // The clock is scoped to one loop iteration, so each case sets its own pin.
        FixedFiscalClock clock(c.minutes);
        EXPECT_EQ(FusoHorarioMinutos(), c.minutes);
        EXPECT_EQ(FusoHorarioTexto().toStdString(), c.text);
    }
}

TEST(UtcOffset, MachineOffsetWhenNotPinned)
{
    // Without a pin, the offset matches QDateTime's current offset from UTC, converted from
    // seconds to minutes.
    EXPECT_EQ(FusoHorarioMinutos(), QDateTime::currentDateTime().offsetFromUtc() / 60);
    // The machine's zone is read at every call: a change is seen at once.
    const QByteArray antes = qgetenv("TZ");
    const bool havia = qEnvironmentVariableIsSet("TZ");
    struct
    {
        const char *zone;
        int minutes; // 0: depends on the date (summer time)
    } cases[] = {{"IST-5:30", 330}, {"BRT3", -180}, {"UTC0", 0}, {"NST3:30NDT,M3.2.0,M11.1.0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        // For the zone with summer-time rules the offset depends on today's date, so that case
        // only gets the comparison with Qt below.
        if (c.minutes != 0 || QByteArray(c.zone) == "UTC0") {
            EXPECT_EQ(FusoHorarioMinutos(), c.minutes);
        }
        EXPECT_EQ(FusoHorarioMinutos(), QDateTime::currentDateTime().offsetFromUtc() / 60);
    }
    if (havia)
        qputenv("TZ", antes);
    else
        qunsetenv("TZ");
    // tzset makes the C library read the restored TZ again.
    tzset();
}

TEST(DateTimes, WithOffsetAndBack)
{
    // With the pin at -180 every formatted text ends in -03:00.
    FixedFiscalClock clock(-180);
    const TDateTime dt = EncodeDataHora(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(DataHoraComFuso(dt), QStringLiteral("2024-03-05T14:07:09-03:00"));
    // The offset is today's, whatever the date formatted.
    EXPECT_EQ(DataHoraComFuso(EncodeDataHora(QDate(1999, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("1999-12-31T23:59:59-03:00"));
    // A year below 1000 is zero-padded to four digits.
    EXPECT_EQ(DataHoraComFuso(EncodeDataHora(QDate(33, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("0033-01-02T03:04:05-03:00"));

    // All three accepted forms give the same day count, so an offset present in the text does not
    // shift the value that is parsed.
    for (const char *text :
         {"2024-03-05T14:07:09-03:00", "2024/03/05 14:07:09", "2024-03-05T14:07:09"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToDataHora(QString::fromLatin1(text)), dt);
    }
    // A month out of range, February 30, hour 25, letters in the year, a date without a time and
    // an empty text each raise EConvertError.
    for (const char *bad : {"2024-13-05T14:07:09",
                            "2024-02-30T10:00:00",
                            "2024-03-05T25:00:00",
                            "abcd-03-05T14:07:09",
                            "2024-03-05",
                            ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToDataHora(QString::fromLatin1(bad)), EConvertError);
    }
}

// TDateTime counts days from 1899-12-30, with the time of day as the fraction: 1900-01-01 is day 2
// and noon adds 0.5, which gives 2.5.
TEST(DateTimes, DayCountsRoundTrip)
{
    QDate date;
    QTime time;
    DecodeDataHora(0, date, time);
    EXPECT_EQ(date, QDate(1899, 12, 30));
    const TDateTime dt = EncodeDataHora(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    DecodeDataHora(dt, date, time);
    EXPECT_EQ(date, QDate(2024, 2, 29));
    // Milliseconds survive the encode and decode round trip.
    EXPECT_EQ(time, QTime(23, 59, 59, 999));
    EXPECT_DOUBLE_EQ(EncodeDataHora(QDate(1900, 1, 1), QTime(12, 0)), 2.5);
}

TEST(DateTimes, XmlValueToVariant)
{
    // A null QVariant passes through as null instead of raising.
    EXPECT_TRUE(DataHoraXmlToVariant(QVariant()).isNull());
    struct
    {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-05T14:07:09-03:00", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"2024-03-05 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"2024-3-5T4:07", QDateTime(QDate(2024, 3, 5), QTime(4, 7))},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QVariant v = DataHoraXmlToVariant(QString::fromLatin1(c.text));
        EXPECT_EQ(v.toDateTime(), c.expected);
    }
    // A date written day-first with slashes and an impossible date both raise EConvertError.
    EXPECT_THROW(DataHoraXmlToVariant(QStringLiteral("05/03/2024")), EConvertError);
    EXPECT_THROW(DataHoraXmlToVariant(QStringLiteral("2024-02-30")), EConvertError);
}

TEST(DomLoading, ParsesUtf8AndRefusesBrokenText)
{
    // The text is read as UTF-8 even though its declaration names windows-1252, so "São" comes
    // back unchanged.
    const TXmlDocument doc = CarregarXml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>São</a>"));
    ASSERT_TRUE(doc);
    xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(doc.get()));
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(content)), QStringLiteral("São"));
    // xmlNodeGetContent returns a copy that the caller must free with xmlFree.
    xmlFree(content);
    // Unbalanced tags and an empty text both raise EXmlParseError.
    EXPECT_THROW(CarregarXml(QStringLiteral("<a><b></a>")), EXmlParseError);
    EXPECT_THROW(CarregarXml(QString()), EXmlParseError);
}

// One converter with its complete table: each valid input and what it gives,
// then inputs outside the table and the message they raise (empty for the
// converters that never fail).
struct ConverterTable
{
    const char *name;
    // Every converter is wrapped as int to QString, so numeric and text converters can share one
    // table.
    std::function<QString(int)> convert;
    std::vector<std::pair<int, const char *>> valid;
    std::vector<int> invalid;
    const char *message;
};

// fromEnum casts the int to the converter's enumeration and passes a numeric result through
// QString::number; if constexpr picks the branch at compile time, so each instantiation returns
// only QString.
template<typename Enum, typename Result>
std::function<QString(int)> fromEnum(Result (*f)(Enum))
{
    return [f](int v) {
        if constexpr (std::is_same_v<Result, QString>)
            return f(Enum(v));
        else
            return QString::number(f(Enum(v)));
    };
}

// A valid list can hold values outside the named range when the converter maps them, for example 7
// in TipoAmbienteToInt gives the same "2" as 1; entries such as {10, ""} record an empty text.
const ConverterTable converterTables[] = {
    {"TipoAmbienteToInt", fromEnum(TipoAmbienteToInt), {{0, "1"}, {1, "2"}, {7, "2"}}, {}, ""},
    {"TipoEmitenteToInt",
     fromEnum(TipoEmitenteToInt),
     {{0, "1"}, {1, "2"}},
     {2, 3},
     "O tipo de emitente informado é inválido"},
    {"TipoEmissaoToInt",
     fromEnum(TipoEmissaoToInt),
     {{0, "1"}, {1, "2"}},
     {2},
     "O tipo de emissão informado é inválido"},
    {"ModalidadeToInt",
     fromEnum(ModalidadeToInt),
     {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}},
     {0, 5, 255},
     "A modalidade do transporte informada é inválida"},
    {"UnidadeTransporteToInt",
     fromEnum(UnidadeTransporteToInt),
     {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {4, "5"}, {5, "6"}, {6, "7"}},
     {7},
     "A unidade do transporte informada é inválida"},
    {"IntToUnidadeTransporte",
     [](int v) { return QString::number(int(IntToUnidadeTransporte(v))); },
     {{1, "0"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}},
     {0, 8, -1},
     "A unidade do transporte informada é inválida"},
    {"UnidadeCargaToInt",
     fromEnum(UnidadeCargaToInt),
     {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}},
     {4},
     "A unidade de carga informada é inválida"},
    {"IntToUnidadeCarga",
     [](int v) { return QString::number(int(IntToUnidadeCarga(v))); },
     {{1, "0"}, {2, "1"}, {3, "2"}, {4, "3"}},
     {0, 5},
     "A unidade de carga informada é inválida"},
    {"TipoCargaToStr",
     fromEnum(TipoCargaToStr),
     {{0, "01"},
      {1, "02"},
      {2, "03"},
      {3, "04"},
      {4, "05"},
      {5, "06"},
      {6, "07"},
      {7, "08"},
      {8, "09"},
      {9, "10"},
      {10, "11"}},
     {11},
     "O tipo de carga informado é inválido"},
    {"TipoProprietarioToInt",
     fromEnum(TipoProprietarioToInt),
     {{0, "0"}, {1, "1"}, {2, "2"}},
     {3},
     "O tipo de proprietario do veículo informada é inválido"},
    {"TipoRodadoToStr",
     fromEnum(TipoRodadoToStr),
     {{0, "01"}, {1, "02"}, {2, "03"}, {3, "04"}, {4, "05"}, {5, "06"}},
     {6},
     "O tipo de rodado informado é inválido"},
    {"TipoCarroceriaToStr",
     fromEnum(TipoCarroceriaToStr),
     {{0, "00"}, {1, "01"}, {2, "02"}, {3, "03"}, {4, "04"}, {5, "05"}},
     {6},
     "O tipo de Carroceria informado é inválido"},
    {"TipoUnidadeCargaVaziaToInt",
     fromEnum(TipoUnidadeCargaVaziaToInt),
     {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}},
     {4},
     "O tipo de unidade de carga vazia informada é inválida"},
    {"UnidTranspVaziaToInt",
     fromEnum(UnidTranspVaziaToInt),
     {{0, "1"}, {1, "2"}},
     {2},
     "A unidade de transporte vazia informada é inválida"},
    {"UnidadeMedidaTotalToStr",
     fromEnum(UnidadeMedidaTotalToStr),
     {{0, "01"}, {1, "02"}},
     {2},
     "A unidade de medida no total informada é inválida"},
    {"ResponsavelSeguroToInt",
     fromEnum(ResponsavelSeguroToInt),
     {{0, "1"}, {1, "2"}},
     {2},
     "O responsável pelo seguro informado é inválido"},
    {"TipoNavegacaoToInt",
     fromEnum(TipoNavegacaoToInt),
     {{0, "0"}, {1, "1"}},
     {2},
     "O tipo de navegação informado é inválido"},
    {"CategCombVeicToStr",
     fromEnum(CategCombVeicToStr),
     {{0, "02"},
      {1, "04"},
      {2, "06"},
      {3, "07"},
      {4, "08"},
      {5, "10"},
      {6, "11"},
      {7, "12"},
      {8, "13"},
      {9, "14"},
      {10, ""}},
     {},
     ""},
    {"TipoValePedToStr",
     fromEnum(TipoValePedToStr),
     {{0, "01"}, {1, "02"}, {2, "03"}, {3, ""}},
     {},
     ""},
    {"CompPgtoFreteToStr",
     fromEnum(CompPgtoFreteToStr),
     {{0, "01"}, {1, "02"}, {2, "03"}, {3, "99"}, {4, ""}},
     {},
     ""},
    {"VersaoLayoutToStr",
     [](int v) { return VersaoLayoutToStr(v); },
     {{1, "1.10"}, {2, "2.00"}, {3, "2.01"}, {4, "3.10"}, {0, ""}, {5, ""}},
     {},
     ""},
};

// gtest uses PrintTo to show a table by its name instead of dumping its bytes.
void PrintTo(const ConverterTable &t, std::ostream *os)
{
    *os << t.name;
}

class Converter : public ::testing::TestWithParam<ConverterTable>
{
};

// An invalid input that returns a value is reported by ADD_FAILURE; an exception of any other type
// escapes and fails the test.
TEST_P(Converter, MapsItsTableAndRefusesTheRest)
{
    const ConverterTable &t = GetParam();
    for (const auto &[input, output] : t.valid) {
        SCOPED_TRACE(input);
        EXPECT_EQ(t.convert(input).toStdString(), output);
    }
    for (int input : t.invalid) {
        SCOPED_TRACE(input);
        try {
            t.convert(input);
            ADD_FAILURE() << "accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message().toStdString(), t.message);
        }
    }
}

// The name generator gives each instance its converter's name, so a failure reads, for example,
// Tables/Converter.MapsItsTableAndRefusesTheRest/TipoRodadoToStr.
INSTANTIATE_TEST_SUITE_P(Tables,
                         Converter,
                         ::testing::ValuesIn(converterTables),
                         [](const auto &info) { return std::string(info.param.name); });

// The reverse converters compare texts exactly and name the text they refuse.
TEST(ReverseConverter, RodadoAndCarroceria)
{
    // -1 marks a text the converter must refuse: "00" is valid only for StrToTipoCarroceria and
    // "06" only for StrToTipoRodado, while "1" and " 01" show that texts are neither padded nor
    // trimmed.
    struct
    {
        const char *text;
        int rodado;     // -1: refused
        int carroceria; // -1: refused
    } cases[] = {{"00", -1, 0},
                 {"01", 0, 1},
                 {"05", 4, 5},
                 {"06", 5, -1},
                 {"07", -1, -1},
                 {"1", -1, -1},
                 {" 01", -1, -1},
                 {"", -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        if (c.rodado >= 0) {
            EXPECT_EQ(int(StrToTipoRodado(text)), c.rodado);
        } else {
            try {
                StrToTipoRodado(text);
                ADD_FAILURE() << "rodado accepted";
            } catch (const uAppCore::EValidationError &e) {
                // The refused text is added to the end of the message, so for the empty text the
                // message ends right after ": ".
                EXPECT_EQ(e.message(),
                          QStringLiteral("O tipo de Rodado informado é inválido: ") + text);
            }
        }
        if (c.carroceria >= 0) {
            EXPECT_EQ(int(StrToTipoCarroceria(text)), c.carroceria);
        } else {
            try {
                StrToTipoCarroceria(text);
                ADD_FAILURE() << "carroceria accepted";
            } catch (const uAppCore::EValidationError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("O tipo de Carroceria informado é inválido: ") + text);
            }
        }
    }
}

} // namespace

// The authority's timestamp is moved to the station's offset. For example, 19:20:31-03:00 is
// 22:20:31 UTC, which becomes 19:20:31 with the station at -180 and 23:20:31 at +60. The forms
// -0300 and Z are both read, and 23:50-03:00 crosses midnight into the next day.
TEST(AuthorityTimes, ShownInTheStationsZone)
{
    const QDateTime d = QDateTime(QDate(2024, 3, 5), QTime(22, 20, 31));
    const struct
    {
        const char *text;
        int fuso; // the station's offset in minutes
        QDateTime local;
    } casos[] = {
        {"2024-03-05T19:20:31-03:00", 0, d},
        {"2024-03-05T19:20:31-03:00", -180, d.addSecs(-3 * 3600)},
        {"2024-03-05T19:20:31-0300", 60, d.addSecs(3600)},
        {"2024-03-05T22:20:31Z", -240, d.addSecs(-4 * 3600)},
        {"2024-03-05T23:50:00-03:00", 0, QDateTime(QDate(2024, 3, 6), QTime(2, 50))},
        // Without an offset the text is taken as the station's own time.
        {"2024-03-05T22:20:31", -180, d},
        {"2024-03-05 22:20:31", 120, d},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.text);
        FixedFiscalClock relogio(c.fuso);
        EXPECT_EQ(DataHoraLocalDaAutoridade(QString::fromLatin1(c.text)), c.local);
    }
    // A blank text gives a null QDateTime, while text that cannot be parsed raises EConvertError.
    EXPECT_TRUE(DataHoraLocalDaAutoridade(QStringLiteral("  ")).isNull());
    EXPECT_THROW(DataHoraLocalDaAutoridade(QStringLiteral("ontem")), EConvertError);
}

TEST(AuthorityTimes, WithoutAnInjectedOffsetTheSystemZoneCounts)
{
    // A station in another time zone than the authority's reply.
    const QByteArray antes = qgetenv("TZ");
    // tzset is needed after putenv so that localtime uses the new zone.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // Clearing the injected offset makes the conversion fall back to the system zone:
    // 19:20:31-03:00 is 22:20:31 UTC, and Tokyo at +9 gives 07:20:31 on the next day.
    TRelogioFiscal::SetFusoMinutos(nullptr);
    // The result is only compared after TZ has been restored, so a failed expectation cannot leave
    // the zone changed.
    const QDateTime local = DataHoraLocalDaAutoridade(QStringLiteral("2024-03-05T19:20:31-03:00"));
    if (antes.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", antes);
    tzset();
    EXPECT_EQ(local, QDateTime(QDate(2024, 3, 6), QTime(7, 20, 31)));
}
