// The MDF-e writer: exact documents of every modal, validity against the
// official schemas, and the rules for optional elements and formats.

#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uMDFeXml.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/mdfedoc/SchemaCheck.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace mdfedoc;

namespace {

// Tests the MDF-e writer GerarXml and the modal extractor ObterXmlModal. Sample manifests are
// generated with the offset pinned at -180 minutes and compared byte for byte with golden files.
// The complete ones go through withDummySignature and are then checked against the main schema,
// and their modal element against the modal's own schema. Focused tests change single fields of a
// minimal or full road manifest. Each then checks either an exact fragment of the output or,
// through refusal, the EValidationError message. The rules covered are the CPF/CNPJ kind chosen by
// digit count, the paired load places, address formats, escaping, control characters, locale-free
// amounts, offsets, modal codes, optional groups and FormatarFixo rounding.
struct DocumentCase
{
    const char *name;
    // Each call builds a fresh manifest, so no test sees another test's changes.
    std::function<std::unique_ptr<TMDFe103>()> build;
    // The file name is looked up under tests/fiscal/golden.
    const char *golden;
    int modal;               // ObterXmlModal number, -1 for none
    const char *modalSchema; // nullptr: the document is not complete
};

// Minimal has no modal and no schema, so it is used only in the golden-file and modal-lookup
// tests.
const DocumentCase documentCases[] = {
    {"Minimal", minimalManifest, "mdfe_minimal.xml", -1, nullptr},
    {"FullRoad", fullRoadManifest, "mdfe_road_full.xml", 0, "mdfeModalRodoviario_v3.00.xsd"},
    {"Air", airManifest, "mdfe_air.xml", 1, "mdfeModalAereo_v3.00.xsd"},
    {"Water", waterManifest, "mdfe_water.xml", 2, "mdfeModalAquaviario_v3.00.xsd"},
    {"Rail", railManifest, "mdfe_rail.xml", 3, "mdfeModalFerroviario_v3.00.xsd"},
};

void PrintTo(const DocumentCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture's clock pins -180 for every test, because the dates in the golden files carry the
// offset text.
class MDFeDocument : public ::testing::TestWithParam<DocumentCase>
{
protected:
    FixedFiscalClock clock{-180};
};

TEST_P(MDFeDocument, MatchesGoldenFile)
{
    const auto mdfe = GetParam().build();
    const QString xml = mdfe->GerarXml();
    // expectGolden compares the UTF-8 bytes with the stored file.
    mdfedoc::expectGolden(QStringLiteral("tests/fiscal/golden/") + QLatin1String(GetParam().golden),
                          xml.toUtf8());
    // A second generation from the same document must give identical text.
    EXPECT_EQ(xml, mdfe->GerarXml()) << "a second generation differs";
}

// The complete manifests: the cases with a modal.
class CompleteMDFeDocument : public MDFeDocument
{
};

// Keeps only the cases that name a modal schema; it runs when the suite is instantiated.
std::vector<DocumentCase> completeCases()
{
    std::vector<DocumentCase> complete;
    for (const DocumentCase &c : documentCases)
        if (c.modalSchema)
            complete.push_back(c);
    return complete;
}

TEST_P(CompleteMDFeDocument, ValidatesAgainstTheOfficialSchemas)
{
    ASSERT_NE(GetParam().modalSchema, nullptr);
    const auto mdfe = GetParam().build();
    const QByteArray signedXml = withDummySignature(mdfe->GerarXml().toUtf8());
    QString errors;
    EXPECT_TRUE(validateAgainstSchema(signedXml, QStringLiteral("mdfe_v3.00.xsd"), &errors))
        << errors.toStdString();

    // The modal element is taken from the same signed text that was validated above.
    const QByteArray modal = mdfe->ObterXmlModal(QString::fromUtf8(signedXml), GetParam().modal);
    ASSERT_FALSE(modal.isEmpty());
    EXPECT_TRUE(modal.startsWith('<'));
    EXPECT_TRUE(validateAgainstSchema(modal, QString::fromLatin1(GetParam().modalSchema), &errors))
        << errors.toStdString() << "\n"
        << modal.toStdString();
}

// Of the numbers 0 to 3, only the case's own modal finds an element; Minimal, with -1, finds none.
TEST_P(MDFeDocument, OnlyItsOwnModalIsFound)
{
    const auto mdfe = GetParam().build();
    const QString xml = mdfe->GerarXml();
    for (int modal = 0; modal <= 3; ++modal) {
        SCOPED_TRACE(modal);
        EXPECT_EQ(mdfe->ObterXmlModal(xml, modal).isEmpty(), modal != GetParam().modal);
    }
}

// Both suites use the prefix Modals, and the second suite gets only the complete cases.
INSTANTIATE_TEST_SUITE_P(Modals,
                         MDFeDocument,
                         ::testing::ValuesIn(documentCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Modals,
                         CompleteMDFeDocument,
                         ::testing::ValuesIn(completeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Each test gets a fresh minimal manifest and the pinned offset; xml() generates again on every
// call, so each expectation sees the fields as they are at that moment.
class MDFeWriter : public ::testing::Test
{
protected:
    FixedFiscalClock clock{-180};
    std::unique_ptr<TMDFe103> mdfe = minimalManifest();

    QString xml() const { return mdfe->GerarXml(); }
};

// The message of the EValidationError the generation raises, or "" when it
// succeeds.
template<typename Build>
std::string refusal(Build &&build)
{
    try {
        build();
    } catch (const uAppCore::EValidationError &e) {
        return e.message().toStdString();
    }
    return {};
}

// Punctuation is stripped and the kind comes from the digit count: 14 gives CNPJ and 11 gives CPF,
// whatever field the number was typed in. When both fields are filled, CNPJ is written. Thirteen
// digits is refused with the text quoted, and with CNPJ empty and CPF blank the field is reported
// as missing.
TEST_F(MDFeWriter, IssuerNumbersAreWrittenAsDigitsOfTheirKind)
{
    struct Case
    {
        const char *cnpj;
        const char *cpf;
        const char *fragment; // nullptr: refused with `message`
        const char *message;
    } cases[] = {
        {"12.345.678/0001-95", "", "<emit><CNPJ>12345678000195</CNPJ><IE/>", ""},
        {"", "123.456.789-09", "<emit><CPF>12345678909</CPF><IE/>", ""},
        {"12.345.678/0001-95", "123.456.789-09", "<emit><CNPJ>12345678000195</CNPJ><IE/>", ""},
        // The kind follows the digit count, not the field it was typed in.
        {"123.456.789-09", "", "<emit><CPF>12345678909</CPF><IE/>", ""},
        {"1234567800019",
         "",
         nullptr,
         "CNPJ do emitente inválido: 1234567800019; informe os 11 dígitos do CPF ou os 14 "
         "caracteres do CNPJ"},
        {"", " ", nullptr, "CNPJ do emitente: preenchimento obrigatório"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cnpj);
        mdfe->Emit.CNPJ = QString::fromLatin1(c.cnpj);
        mdfe->Emit.CPF = QString::fromLatin1(c.cpf);
        if (c.fragment) {
            EXPECT_TRUE(xml().contains(QString::fromLatin1(c.fragment))) << xml().toStdString();
        } else {
            EXPECT_EQ(refusal([&] { xml(); }), c.message);
        }
    }
}

// A refusal names the field as the clerk knows it, never the document's
// group: the clerk never saw "valePed".
TEST(MDFeWriterDocuments, EveryCpfCnpjIsCheckedByItsDigitCount)
{
    FixedFiscalClock clock{-180};
    struct Case
    {
        const char *name;
        std::function<void(TMDFe103 &)> change;
        const char *fragment; // nullptr: refused with `message`
        const char *message;
    } cases[] = {
        {"owner CPF field holding a CNPJ",
         [](TMDFe103 &m) {
             // A CNPJ typed in the owner's CPF field is written as <CNPJ> with its 14 digits.
             m.InfModal.Rodo.veicTracao.prop.CPF = QStringLiteral("11.222.333/0001-81");
         },
         "<prop><CNPJ>11222333000181</CNPJ><RNTRC>",
         ""},
        {"owner without CPF or CNPJ",
         [](TMDFe103 &m) { m.InfModal.Rodo.veicTracao.prop.CPF.clear(); },
         nullptr,
         "CPF/CNPJ do proprietário: preenchimento obrigatório"},
        {"trailer owner with twelve digits",
         [](TMDFe103 &m) {
             m.InfModal.Rodo.veicReboque.Items(0).prop.CNPJ = QStringLiteral("22.333.444/0001");
         },
         nullptr,
         "CPF/CNPJ do proprietário do reboque inválido: 22.333.444/0001; informe os 11 dígitos "
         "do CPF ou os 14 caracteres do CNPJ"},
        {"driver CPF with ten digits",
         [](TMDFe103 &m) {
             // The driver field accepts only a CPF: ten digits are refused, and a CNPJ gets its
             // own message that quotes the text.
             m.InfModal.Rodo.veicTracao.condutor.Items(0).CPF = QStringLiteral("987.654.321-0");
         },
         nullptr,
         "CPF do condutor inválido: 987.654.321-0; informe os 11 dígitos do CPF"},
        {"driver given a CNPJ",
         [](TMDFe103 &m) {
             m.InfModal.Rodo.veicTracao.condutor.Items(0).CPF
                 = QStringLiteral("11.222.333/0001-81");
         },
         nullptr,
         "CPF do condutor: este campo não aceita CNPJ (11.222.333/0001-81); informe os 11 dígitos "
         "do CPF"},
        {"contractor CNPJ with thirteen digits",
         [](TMDFe103 &m) {
             m.InfModal.Rodo.infANTT.infContratante.Items(0).CNPJ = QStringLiteral("1122233300018");
         },
         nullptr,
         "CPF/CNPJ do contratante inválido: 1122233300018; informe os 11 dígitos do CPF ou os 14 "
         "caracteres do CNPJ"},
        {"toll voucher payer CPF",
         [](TMDFe103 &m) {
             // The payer field accepts either kind, and a CPF there is written as CPFPg.
             m.InfModal.Rodo.infANTT.valePed.disp.Items(0).CNPJPg
                 = QStringLiteral("123.456.789-09");
         },
         "<CNPJForn>04086814000141</CNPJForn><CPFPg>12345678909</CPFPg>",
         ""},
        {"toll voucher supplier missing",
         [](TMDFe103 &m) { m.InfModal.Rodo.infANTT.valePed.disp.Items(0).CNPJForn.clear(); },
         nullptr,
         "CNPJ Fornecedor: preenchimento obrigatório"},
        {"toll voucher supplier given a CPF",
         [](TMDFe103 &m) {
             // The supplier accepts only a CNPJ, so a valid CPF is refused with its own message.
             m.InfModal.Rodo.infANTT.valePed.disp.Items(0).CNPJForn
                 = QStringLiteral("529.982.247-25");
         },
         nullptr,
         "CNPJ Fornecedor: este campo não aceita CPF (529.982.247-25); informe os 14 caracteres "
         "do CNPJ"},
        {"toll voucher payer with twelve digits",
         [](TMDFe103 &m) {
             m.InfModal.Rodo.infANTT.valePed.disp.Items(0).CNPJPg = QStringLiteral("112223330001");
         },
         nullptr,
         "CNPJ Pagador inválido: 112223330001; informe os 11 dígitos do CPF ou os 14 caracteres "
         "do CNPJ"},
        {"insurer CNPJ wrong",
         [](TMDFe103 &m) { m.seg.Items(0).infSeg.CNPJ = QStringLiteral("4455566600017"); },
         nullptr,
         "CNPJ da seguradora inválido: 4455566600017; informe os 14 caracteres do CNPJ"},
        {"insurer given a CPF",
         [](TMDFe103 &m) { m.seg.Items(0).infSeg.CNPJ = QStringLiteral("52998224725"); },
         nullptr,
         "CNPJ da seguradora: este campo não aceita CPF (52998224725); informe os 14 caracteres "
         "do CNPJ"},
        {"insurer CNPJ blank",
         [](TMDFe103 &m) { m.seg.Items(0).infSeg.CNPJ.clear(); },
         "<infSeg><xSeg>Seguradora Exemplo</xSeg><CNPJ/></infSeg>",
         ""},
        {"payment institution CNPJ wrong",
         [](TMDFe103 &m) {
             // Any non-empty text that is not a 14-character CNPJ is refused, even a single
             // letter.
             m.InfModal.Rodo.infANTT.infPag.Items(0).infBanc.CNPJIPEF = QStringLiteral("x");
         },
         nullptr,
         "CNPJ da instituição de pagamento inválido: x; informe os 14 caracteres do CNPJ"},
        {"downloader without CPF or CNPJ",
         [](TMDFe103 &m) { m.AutXML.Add(); },
         nullptr,
         "CPF/CNPJ autorizado a baixar o XML: preenchimento obrigatório"},
        {"CIOT holder with a CPF in the CNPJ field",
         [](TMDFe103 &m) {
             // A CPF typed in the CIOT holder's CNPJ field is written as <CPF>.
             m.InfModal.Rodo.infANTT.infCIOT.Items(0).CNPJ = QStringLiteral("123.456.789-09");
         },
         "<infCIOT><CIOT>123456789012</CIOT><CPF>12345678909</CPF></infCIOT>",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh full road manifest, so one change never carries over into
        // the next case.
        auto full = fullRoadManifest();
        c.change(*full);
        if (c.fragment) {
            const QString text = full->GerarXml();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.fragment))) << text.toStdString();
        } else {
            EXPECT_EQ(refusal([&] { full->GerarXml(); }), c.message);
        }
    }
}

TEST(MDFeWriterDocuments, AlphanumericCnpjIssuerValidatesAgainstTheOfficialSchema)
{
    FixedFiscalClock clock{-180};
    // The CNPJ mixes letters and digits.
    const QString cnpj = QStringLiteral("12.ABC.345/01DE-35");
    auto mdfe = fullRoadManifest();
    mdfe->Emit.CNPJ = cnpj;
    mdfe->InfModal.Rodo.infANTT.infContratante.Items(0).CPF.clear();
    mdfe->InfModal.Rodo.infANTT.infContratante.Items(0).CNPJ = cnpj;
    // The insurer's CNPJ is given in lower case and unpunctuated; the count below shows it written
    // upper-cased like the others.
    mdfe->seg.Items(0).infSeg.CNPJ = QStringLiteral("12abc34501de35");
    TIde &ide = mdfe->Ide;
    // cMDF and the access key are rebuilt from the new CNPJ, and cDV is taken from the key's last
    // character, so the key matches the issuer.
    ide.cMDF = GerarCodigoNumerico(cnpj, ide.nMDF, ide.serie);
    mdfe->infMDFe.ID = GerarChaveAcesso(
        ide.cUF, cnpj, ide.modelo, ide.dhEmi, ide.serie, ide.nMDF, int(ide.tpEmis), ide.cMDF);
    ide.cDV = mdfe->infMDFe.ID.right(1).toInt();

    const QByteArray xml = mdfe->GerarXml().toUtf8();
    EXPECT_TRUE(xml.contains("Id=\"MDFe" + mdfe->infMDFe.ID.toUtf8() + "\""));
    // Characters 6 to 19 of the key hold the CNPJ, upper-cased and without punctuation.
    EXPECT_EQ(mdfe->infMDFe.ID.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    EXPECT_TRUE(ValidarChaveAcesso(mdfe->infMDFe.ID));
    EXPECT_TRUE(xml.contains("<emit><CNPJ>12ABC34501DE35</CNPJ>"));
    // The three elements are the issuer's, the contractor's and the insurer's.
    EXPECT_EQ(xml.count("<CNPJ>12ABC34501DE35</CNPJ>"), 3);
    // Every element takes the alphanumeric CNPJ and key. The one complaint
    // left is the package's own: this revision still reads the infMDFe Id as
    // "MDFe" and 44 digits, although its key type (TChMDFe) admits letters.
    QString errors;
    EXPECT_FALSE(
        validateAgainstSchema(withDummySignature(xml), QStringLiteral("mdfe_v3.00.xsd"), &errors));
    const QStringList queixas = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one schema error is expected, and it is the Id pattern.
    ASSERT_EQ(queixas.size(), 1) << errors.toStdString();
    EXPECT_TRUE(queixas.first().contains(QStringLiteral("'MDFe[0-9]{44}'")))
        << errors.toStdString();
    // The road modal element validates against its own schema.
    const QByteArray modal = mdfe->ObterXmlModal(QString::fromUtf8(xml), 0);
    EXPECT_TRUE(
        validateAgainstSchema(modal, QStringLiteral("mdfeModalRodoviario_v3.00.xsd"), &errors))
        << errors.toStdString();
}

// The loading and unloading places go together: either both are written or, when neither is given,
// infLotacao is left out and prodPred ends after NCM. Giving only one is refused, and a CEP of one
// space counts as absent.
TEST(MDFeWriterDocuments, FullLoadGroupNeedsBothPlaces)
{
    FixedFiscalClock clock{-180};
    const QString mensagem = QStringLiteral(
        "Lotação (prodPred/infLotacao): informe o local de carregamento e o local de "
        "descarregamento, ou nenhum dos dois");
    const struct
    {
        const char *name;
        std::function<void(TinfLotacao &)> change;
        const char *fragment; // nullptr: refused
    } cases[] = {
        {"both places",
         [](TinfLotacao &) {},
         "<infLotacao><infLocalCarrega><CEP>01310100</CEP></infLocalCarrega><infLocalDescarrega>"
         "<latitude>-22.906847</latitude><longitude>-43.172897</longitude></infLocalDescarrega>"
         "</infLotacao>"},
        {"neither place",
         [](TinfLotacao &l) {
             // Clearing all three fields leaves no place at all.
             l.infLocalCarrega.CEP.clear();
             l.infLocalDescarrega.latitude.clear();
             l.infLocalDescarrega.Longitude.clear();
         },
         "</NCM></prodPred>"},
        {"loading place only",
         [](TinfLotacao &l) {
             l.infLocalDescarrega.latitude.clear();
             l.infLocalDescarrega.Longitude.clear();
         },
         nullptr},
        {"unloading place only",
         [](TinfLotacao &l) { l.infLocalCarrega.CEP = QStringLiteral(" "); },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto full = fullRoadManifest();
        c.change(full->prodPred.infLotacao);
        if (!c.fragment) {
            EXPECT_EQ(refusal([&] { full->GerarXml(); }), mensagem.toStdString());
            continue;
        }
        const QByteArray xml = full->GerarXml().toUtf8();
        EXPECT_TRUE(xml.contains(c.fragment)) << xml.toStdString();
        QString errors;
        // Every accepted output still validates against the main schema.
        EXPECT_TRUE(validateAgainstSchema(
            withDummySignature(xml), QStringLiteral("mdfe_v3.00.xsd"), &errors))
            << errors.toStdString();
    }
}

// A blank complement is written as ".", the CEP is zero-padded to eight digits and the phone keeps
// only its digits.
TEST_F(MDFeWriter, AddressRules)
{
    mdfe->Emit.EnderEmit.xCpl = QStringLiteral("  \t ");
    mdfe->Emit.EnderEmit.CEP = 1310100;
    mdfe->Emit.EnderEmit.fone = QStringLiteral("(11) 3333-4444");
    EXPECT_TRUE(xml().contains(QStringLiteral("<xCpl>.</xCpl>")));
    EXPECT_TRUE(xml().contains(QStringLiteral("<CEP>01310100</CEP>")));
    EXPECT_TRUE(xml().contains(QStringLiteral("<fone>1133334444</fone>")));

    // A CEP of 0 and a phone with no digits remove both elements.
    mdfe->Emit.EnderEmit.CEP = 0;
    mdfe->Emit.EnderEmit.fone = QStringLiteral("sem");
    EXPECT_FALSE(xml().contains(QStringLiteral("<CEP>")));
    EXPECT_FALSE(xml().contains(QStringLiteral("<fone>")));
}

TEST_F(MDFeWriter, CleanedTextsAreEscapedOnce)
{
    // These texts already hold entities from cleaning on assignment, and the writer must not
    // escape them again; xMunCarrega is not cleaned on assignment and is escaped once when
    // written.
    mdfe->Emit.xNome = QStringLiteral("A & B <Cia> \"x\"");
    mdfe->InfAdic.infCpl = QStringLiteral("1 & 2");
    mdfe->Ide.InfMunCarrega.Add().xMunCarrega = QStringLiteral("Ponte & Rio");
    const QString text = xml();
    EXPECT_TRUE(text.contains(QStringLiteral("<xNome>A &amp; B &lt;Cia&gt; &quot;x&quot;</xNome>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<infCpl>1 &amp; 2</infCpl>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<xMunCarrega>Ponte &amp; Rio</xMunCarrega>")));
    EXPECT_FALSE(text.contains(QStringLiteral("&amp;amp;")));
    // The document parses back to the texts the user typed.
    EXPECT_NO_THROW(CarregarXml(text));
}

TEST_F(MDFeWriter, ControlCharactersNeverReachTheDocument)
{
    // Control characters are removed from xMunCarrega when it is written, even though assignment
    // kept them, while the tab in verProc is written unchanged.
    mdfe->Ide.InfMunCarrega.Add().xMunCarrega = QStringLiteral("Ponte\x01 Alta\x1B");
    mdfe->Ide.verProc = QStringLiteral("v1\tbeta");
    const QString text = xml();
    EXPECT_TRUE(text.contains(QStringLiteral("<xMunCarrega>Ponte Alta</xMunCarrega>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<verProc>v1\tbeta</verProc>")));
    EXPECT_NO_THROW(CarregarXml(text));
}

TEST_F(MDFeWriter, AmountsAreFormattedWithoutTheLocale)
{
    const QLocale saved;
    // pt_BR is set as the default locale, and it uses a decimal comma, yet the output must use a
    // point.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Both amounts keep four implied decimals: qCarga 125000 is 12.5000, and vCarga 12345670 is
    // 1234.567, written rounded to two places as 1234.57.
    mdfe->Total.qCarga = 125000;   // 12.5
    mdfe->Total.vCarga = 12345670; // 1234.567
    const QString text = xml();
    // The locale is restored before the expectations, so a failure cannot leave pt_BR as the
    // default.
    QLocale::setDefault(saved);
    EXPECT_TRUE(text.contains(QStringLiteral("<vCarga>1234.57</vCarga>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<qCarga>12.5000</qCarga>")));
}

// The value holds four implied decimals and is rounded half away from zero to the places asked
// for: 12345649 gives 1234.56, 12345650 gives 1234.57, and with three places 5 gives 0.001 and 4
// gives 0.000; -40 rounds to 0.00 without a sign, and 19999 with no places gives 2.
TEST(MDFeFixedPoint, FormatsWithIntegerRounding)
{
    struct Case
    {
        qint64 value;
        int decimals;
        const char *expected;
    } cases[] = {
        {0, 2, "0.00"},
        {125000, 4, "12.5000"},
        {12345670, 2, "1234.57"},
        {12345649, 2, "1234.56"},
        {12345650, 2, "1234.57"},
        {5, 3, "0.001"},
        {4, 3, "0.000"},
        {-12345650, 2, "-1234.57"},
        {-40, 2, "0.00"},
        {999999999999950000, 2, "99999999999995.00"},
        {std::numeric_limits<qint64>::min(), 0, "-922337203685478"},
        {19999, 0, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MDFeXml::FormatarFixo(c.value, c.decimals).toStdString(), c.expected);
    }
}

TEST(MDFeFixedPoint, RefusesPlacesTheValueDoesNotHave)
{
    // -1 and 5 both raise EArgumentoInvalido; the accepted cases above use between 0 and 4 places.
    for (const int decimals : {-1, 5}) {
        SCOPED_TRACE(decimals);
        EXPECT_THROW(MDFeXml::FormatarFixo(125000, decimals), uAppCore::EArgumentoInvalido);
    }
}

TEST_F(MDFeWriter, DateTimesCarryTheOffsetInEffect)
{
    // This clock replaces the fixture's -180 pin, so the dates carry +05:30.
    FixedFiscalClock east{330};
    EXPECT_TRUE(xml().contains(QStringLiteral("<dhEmi>2024-03-05T14:07:09+05:30</dhEmi>")));
    // dhIniViagem is left out while it is zero and written once it is set.
    EXPECT_FALSE(xml().contains(QStringLiteral("dhIniViagem")));
    mdfe->Ide.dhIniViagem = EncodeDataHora(QDate(2024, 3, 6), QTime(8, 0));
    EXPECT_TRUE(
        xml().contains(QStringLiteral("<dhIniViagem>2024-03-06T08:00:00+05:30</dhIniViagem>")));
}

TEST_F(MDFeWriter, ModalCodeIsWrittenAsStored)
{
    // Codes 1 to 4 are written as stored, while 0 and 5 are refused with the converter's message.
    for (int code : {1, 2, 3, 4}) {
        SCOPED_TRACE(code);
        mdfe->Ide.modal = TpcnModalidadeTransporte(code);
        EXPECT_TRUE(xml().contains(QStringLiteral("<modal>%1</modal>").arg(code)));
    }
    for (int code : {0, 5}) {
        SCOPED_TRACE(code);
        mdfe->Ide.modal = TpcnModalidadeTransporte(code);
        EXPECT_EQ(refusal([&] { xml(); }), "A modalidade do transporte informada é inválida");
    }
}

TEST_F(MDFeWriter, ConverterFailureEndsTheGeneration)
{
    // The converter's EValidationError propagates out of generation, so no partial document is
    // returned.
    mdfe->Ide.tpEmit = tePrestadorServicoTransporteCTeGlobalizado;
    try {
        xml();
        FAIL() << "third issuer type was written";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("O tipo de emitente informado é inválido"));
    }
}

TEST_F(MDFeWriter, AuthorisedDownloadersAndTechnicalResponsible)
{
    // Downloaders are written in the order they were added, each under the element for its own
    // kind.
    mdfe->AutXML.Add().CPF = QStringLiteral("123.456.789-09");
    mdfe->AutXML.Add().CNPJ = QStringLiteral("11222333000181");
    mdfe->infRespTec.CNPJ = QStringLiteral("11.222.333/0001-81");
    mdfe->infRespTec.xContato = QStringLiteral("Ana");
    mdfe->infRespTec.email = QStringLiteral("a@b.com");
    mdfe->infRespTec.fone = QStringLiteral("1199998888");
    QString text = xml();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<autXML><CPF>12345678909</CPF></autXML><autXML><CNPJ>11222333000181</CNPJ></autXML>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>Ana"
                                             "</xContato><email>a@b.com</email><fone>1199998888"
                                             "</fone></infRespTec>")))
        << text.toStdString();

    // A responsible without a CNPJ writes no group; a CNPJ of another digit
    // count is refused rather than dropped.
    mdfe->infRespTec.CNPJ = QStringLiteral(" ");
    EXPECT_FALSE(xml().contains(QStringLiteral("infRespTec")));
    mdfe->infRespTec.CNPJ = QStringLiteral("123");
    EXPECT_EQ(refusal([&] { xml(); }),
              "CNPJ do responsável técnico inválido: 123; informe os 14 caracteres do CNPJ");
}

TEST_F(MDFeWriter, RoadGroupsFollowTheSchemaChoices)
{
    auto full = fullRoadManifest();
    // The reference is taken before generation, and changes made through it below affect the next
    // output.
    TinfCTeCollectionItem &cte = full->infDoc.infMunDescarga.Items(0).infCTe.Items(0);
    QString text = full->GerarXml();
    // One valePed holding every voucher, then the vehicle category.
    EXPECT_EQ(text.count(QStringLiteral("<valePed>")), 1);
    EXPECT_EQ(text.count(QStringLiteral("<disp>")), 2);
    EXPECT_TRUE(
        text.contains(QStringLiteral("</disp><categCombVeic>07</categCombVeic></valePed>")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<infEntregaParcial><qtdTotal>100.0000</qtdTotal><qtdParcial>40.0000</qtdParcial>")));

    // Resetting the category and setting qtdParcial to zero removes both elements.
    full->InfModal.Rodo.infANTT.valePed.categCombVeic.reset();
    cte.infEntregaParcial.qtdParcial = 0;
    text = full->GerarXml();
    EXPECT_FALSE(text.contains(QStringLiteral("categCombVeic")));
    EXPECT_FALSE(text.contains(QStringLiteral("infEntregaParcial")));
}

// Only the modal set in the manifest is written; the air and rail fields that were filled are
// ignored.
TEST_F(MDFeWriter, OneModalElementEvenWhenSeveralAreFilled)
{
    auto full = fullRoadManifest();
    full->InfModal.Aereo.nVoo = QStringLiteral("AB1234");
    full->InfModal.Ferrov.trem.xPref = QStringLiteral("PX1");
    const QString text = full->GerarXml();
    EXPECT_EQ(text.count(QStringLiteral("<rodo>")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("<aereo>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<ferrov>")));
}

TEST_F(MDFeWriter, ObterXmlModalCarriesTheNamespace)
{
    auto full = fullRoadManifest();
    const QString text = full->GerarXml();
    // The extracted element declares the MDF-e namespace on its own root, so it can be validated
    // as a separate document.
    const QByteArray rodo = full->ObterXmlModal(text, 0);
    EXPECT_TRUE(rodo.startsWith("<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infANTT>"))
        << rodo.toStdString();
    EXPECT_TRUE(rodo.endsWith("</rodo>"));
    EXPECT_TRUE(full->ObterXmlModal(text, 2).isEmpty());

    // Numbers outside 0 to 3 raise EValidationError with the message checked here; FAIL ends the
    // test if one is accepted.
    for (int bad : {4, -1}) {
        SCOPED_TRACE(bad);
        try {
            full->ObterXmlModal(text, bad);
            FAIL() << "modal accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Erro ao validar modal: Modalidade de transporte inválido "
                                     "para validação do XML"));
        }
    }
    // Broken XML raises EXmlParseError, while a well-formed document without the element gives an
    // empty result.
    EXPECT_THROW(full->ObterXmlModal(QStringLiteral("<MDFe><infMDFe>"), 0), EXmlParseError);
    EXPECT_TRUE(full->ObterXmlModal(QStringLiteral("<MDFe><x/></MDFe>"), 0).isEmpty());
}

} // namespace
