// The access keys checked by the component instead of libxml2's regular
// expressions: every document must get the verdict and the message the
// schemas as they are give. The reference is the same validation over a
// copy of the schema folder in which nothing can be relaxed.

#include "platform/fiscalcom/PatternCheck.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "tests/support/authority/Environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::fiscalcom;

namespace {

const QByteArray kKey = "35240312345678000195570010000000011000000010";

QString schemaFolder()
{
    return authority::sourceDir() + QStringLiteral("/schemas");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

struct KeyCase
{
    const char *name;
    QByteArray content; // what stands between the key's tags
    bool valid;
};

const KeyCase kKeys[] = {
    {"Numeric", kKey, true},
    {"AlphanumericIssuer", "352403AB345678CD0195570010000000011000000010", true},
    {"AllLettersWhereAllowed", "352403ABCDEFGHIJKL95570010000000011000000010", true},
    {"LetterInTheFirstDigits", "3524A312345678000195570010000000011000000010", false},
    {"LetterInTheLastDigits", "35240312345678000195570010000000011000000X10", false},
    {"LowerCaseLetters", "352403ab345678cd0195570010000000011000000010", false},
    {"TooShort", kKey.left(43), false},
    {"TooLong", kKey + "0", false},
    {"Empty", "", false},
    {"LeadingSpace", " " + kKey.left(43), false},
    {"SurroundingBlanks", " " + kKey + "\n", false},
    {"Punctuation", "35240312.345678/0001-95570010000000011000000", false},
    {"AccentedLetter", "352403\xc3\x89" "2345678000195570010000000011000000010", false},
    {"CharacterReference", "&#51;5240312345678000195570010000000011000000010", true},
    {"CharacterSection", "<![CDATA[" + kKey + "]]>", true},
    {"SplitByComment", kKey.left(20) + "<!-- x -->" + kKey.mid(20), true},
    {"ChildElement", "<chave>" + kKey + "</chave>", false},
};

class PatternCheckTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        env->install();
        // The reference folder: the same schemas beside one that uses a
        // substitution group, which keeps the folder's types as they are.
        reference = new QTemporaryDir;
        for (const QString &name : QDir(schemaFolder()).entryList({QStringLiteral("*.xsd")}))
            QFile::copy(schemaFolder() + QLatin1Char('/') + name, reference->filePath(name));
        QFile extra(reference->filePath(QStringLiteral("substituicao.xsd")));
        extra.open(QIODevice::WriteOnly);
        extra.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                    "<xs:element name=\"a\" type=\"xs:string\"/>"
                    "<xs:element name=\"b\" substitutionGroup=\"a\"/></xs:schema>");
    }
    static void TearDownTestSuite()
    {
        delete reference;
        delete env;
    }

    static QByteArray sign(const QByteArray &xml, const QString &tag)
    {
        XmlDocument doc;
        doc.load(xml);
        doc.setVersion(3);
        doc.setSchemaFolder(schemaFolder());
        doc.sign(tag, env->client().serial, 1);
        return doc.xml();
    }

    struct Verdict
    {
        bool valid;
        QString message;
    };

    static Verdict validate(const QByteArray &xml, const QString &folder)
    {
        XmlDocument doc;
        doc.load(xml);
        doc.setVersion(3);
        doc.setSchemaFolder(folder);
        Verdict verdict;
        verdict.valid = doc.validate(verdict.message);
        return verdict;
    }

    // The verdict and message over the real folder, after checking that the
    // reference folder gives the same.
    static Verdict sameAsTheSchemas(const QByteArray &xml)
    {
        const Verdict relaxed = validate(xml, schemaFolder());
        const Verdict whole = validate(xml, reference->path());
        EXPECT_EQ(relaxed.valid, whole.valid);
        EXPECT_EQ(relaxed.message.toStdString(), whole.message.toStdString());
        return relaxed;
    }

    static inline authority::Environment *env = nullptr;
    static inline QTemporaryDir *reference = nullptr;
};

TEST_F(PatternCheckTest, EveryKeyGetsTheSchemasVerdictAndMessage)
{
    const QByteArray manifest = sign(
        readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml")),
        QStringLiteral("infMDFe"));
    const QByteArray cte = "<chCTe>" + kKey + "</chCTe>";
    ASSERT_TRUE(manifest.contains(cte));
    // A linked NF-e after the CT-e: the other key type of the manifest.
    const QByteArray withNfe = QByteArray(manifest).replace(
        "</infCTe>", "</infCTe><infNFe><chNFe>" + kKey + "</chNFe></infNFe>");
    const QByteArray event = sign(
        "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
        "<infEvento Id=\"ID110111" + kKey + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
        "<CNPJ>12345678000195</CNPJ><chMDFe>" + kKey + "</chMDFe>"
        "<dhEvento>2024-03-05T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancMDFe>"
        "<descEvento>Cancelamento</descEvento><nProt>935240000000001</nProt>"
        "<xJust>Erro na digitacao do manifesto</xJust></evCancMDFe></detEvento>"
        "</infEvento></eventoMDFe>",
        QStringLiteral("infEvento"));

    struct Place
    {
        const char *name;
        QByteArray document;
        QByteArray element;
    };
    const Place places[] = {
        {"chCTe", manifest, "chCTe"},
        {"chNFe", withNfe, "chNFe"},
        {"chMDFe", event, "chMDFe"},
    };
    for (const Place &place : places) {
        for (const KeyCase &key : kKeys) {
            SCOPED_TRACE(std::string(place.name) + " " + key.name);
            const QByteArray open = "<" + place.element + ">";
            const QByteArray close = "</" + place.element + ">";
            QByteArray xml = place.document;
            xml.replace(open + kKey + close, open + key.content + close);
            ASSERT_TRUE(xml.contains(open + key.content + close));
            const Verdict verdict = sameAsTheSchemas(xml);
            EXPECT_EQ(verdict.valid, key.valid) << qPrintable(verdict.message);
            if (!key.valid) {
                EXPECT_TRUE(verdict.message.contains(QString::fromLatin1(place.element)))
                    << qPrintable(verdict.message);
            }
        }
    }
}

TEST_F(PatternCheckTest, ABadKeyBesideOtherFaultsKeepsEveryMessageInOrder)
{
    const QByteArray manifest = sign(
        readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml")),
        QStringLiteral("infMDFe"));
    QByteArray xml = manifest;
    xml.replace("<cMunDescarga>3304557</cMunDescarga>", "<cMunDescarga>33045X7</cMunDescarga>");
    xml.replace("<chCTe>" + kKey, "<chCTe>" + kKey.left(40) + "ABCD");
    const Verdict bad = sameAsTheSchemas(xml);
    EXPECT_FALSE(bad.valid);
    EXPECT_LT(bad.message.indexOf(QStringLiteral("cMunDescarga")),
              bad.message.indexOf(QStringLiteral("chCTe")))
        << qPrintable(bad.message);

    // An element that names its own type takes the schemas as they are.
    QByteArray typed = manifest;
    typed.replace("<chCTe>",
                  "<chCTe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:type=\"TChNFe\">");
    sameAsTheSchemas(typed);
}

TEST_F(PatternCheckTest, OnlyDocumentsWhoseKeysPassTakeTheRelaxedSchemas)
{
    const RelaxedSchemas relaxed(schemaFolder());
    ASSERT_FALSE(relaxed.unusable());
    EXPECT_TRUE(QFile::exists(relaxed.copyOf(QStringLiteral("tiposGeralMDFe_v3.00.xsd"))));

    const QByteArray manifest
        = readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml"));
    for (const KeyCase &key : kKeys) {
        SCOPED_TRACE(key.name);
        QByteArray xml = manifest;
        xml.replace("<chCTe>" + kKey + "</chCTe>", "<chCTe>" + key.content + "</chCTe>");
        const xml::DocPtr doc = xml::parse(xml, nullptr);
        ASSERT_TRUE(doc);
        // Keys of any other shape than one text are left to libxml2 whole.
        if (!key.content.contains('&')) {
            EXPECT_EQ(relaxed.relaxedSchemaApplies(xmlDocGetRootElement(doc.get())),
                      key.valid && !key.content.contains('<'));
        }
    }

    EXPECT_TRUE(RelaxedSchemas(reference->path()).unusable());
}

TEST(FixedPatternTest, OnlyCountedClassesOfLettersAndDigitsAreTaken)
{
    struct Case
    {
        const char *pattern;
        bool taken;
        const char *matching;
        const char *failing;
    };
    const Case cases[] = {
        {"[0-9]{6}[A-Z0-9]{12}[0-9]{26}", true, "35240312345678000195570010000000011000000010",
         "35240312345678000195570010000000011000000A10"},
        {"[0-9]{44}", true, "35240312345678000195570010000000011000000010",
         "3524031234567800019557001000000001100000001"},
        {"MDFe[0-9]{3}", true, "MDFe123", "MDFE123"},
        {"[a-fA-F0-9]{4}", true, "aF09", "aG09"},
        {"[0-9]", true, "7", "77"},
        {"[0-9]{3,11}", false, nullptr, nullptr},
        {"[0-9]+", false, nullptr, nullptr},
        {"[0-9]{0}", false, nullptr, nullptr},
        {"0|[1-9]{1}[0-9]{0,2}", false, nullptr, nullptr},
        {"[!-\xc3\xbf]{1}", false, nullptr, nullptr},
        {"[^0-9]{2}", false, nullptr, nullptr},
        {"[0-9]{2}\\.[0-9]{2}", false, nullptr, nullptr},
        {"[9-0]{2}", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto pattern = FixedPattern::parse(c.pattern);
        ASSERT_EQ(pattern.has_value(), c.taken);
        if (!pattern)
            continue;
        EXPECT_TRUE(pattern->matches(c.matching));
        EXPECT_FALSE(pattern->matches(c.failing));
        EXPECT_FALSE(pattern->matches(""));
    }
}

} // namespace
