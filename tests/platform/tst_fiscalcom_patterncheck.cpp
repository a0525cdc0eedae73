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
#include <libxml/xmlregexp.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::fiscalcom;

namespace {

// The key the sample manifest holds as chCTe content. The tests swap it for each case's content.
const QByteArray kKey = "35240312345678000195570010000000011000000010";

// Schemas are read from the source tree, the same folder the documents under test are validated
// against.
QString schemaFolder()
{
    return authority::sourceDir() + QStringLiteral("/schemas");
}

// A file that cannot be opened is reported as a non-fatal failure and yields an empty array, so
// the caller's own checks report it too.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

struct KeyCase
{
    const char *name;
    // Spliced verbatim between the tags, so it may carry markup such as CDATA, comments, character
    // references or a child element.
    QByteArray content; // what stands between the key's tags
    // The verdict the schemas, unrelaxed, give for this content.
    bool valid;
};

// The verdicts follow six digits, twelve upper-case letters or digits, then twenty-six digits,
// with blanks never trimmed. The parser resolves character references, CDATA sections and comments
// before the check, so those forms pass when the resulting text is right; a child element does
// not.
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

// One environment and one reference folder are shared by every test of the suite. They are built
// in SetUpTestSuite and deleted in TearDownTestSuite, which is why they are held by static
// pointers.
class PatternCheckTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        env->install();
        // The reference folder: the same schemas, each holding (in an
        // annotation libxml2 does not read) a declaration with a
        // substitution group, which keeps every schema's types as they are.
        reference = new QTemporaryDir;
        // Each .xsd of the real folder is copied into the temporary folder with the annotation
        // inserted.
        for (const QString &name : QDir(schemaFolder()).entryList({QStringLiteral("*.xsd")})) {
            QByteArray bytes = readFile(schemaFolder() + QLatin1Char('/') + name);
            // Takes the first "schema" in the file and the next '>' as the end of the root's start
            // tag, so the annotation becomes the root's first child.
            const qsizetype root = bytes.indexOf("schema");
            const qsizetype end = root < 0 ? -1 : bytes.indexOf('>', root);
            // A schema in which no such tag is found fails the suite setup.
            ASSERT_GT(end, 0) << name.toStdString();
            bytes.insert(end + 1, "<annotation xmlns=\"http://www.w3.org/2001/XMLSchema\"><appinfo>"
                                  "<element name=\"b\" substitutionGroup=\"a\"/>"
                                  "</appinfo></annotation>");
            QFile copy(reference->filePath(name));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(bytes);
        }
    }
    static void TearDownTestSuite()
    {
        delete reference;
        delete env;
    }

    // Loads the document, selects version 3 and the real schema folder, signs the element named by
    // tag with the environment's client certificate, and returns the bytes written.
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

    // Runs XmlDocument::validate against the given folder and returns its result together with the
    // message it fills in.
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
        // The real folder may take the component's relaxed checks, but the reference folder never
        // can, as the last test asserts. Equal results therefore show that the relaxed path gives
        // libxml2's own verdict and message.
        const Verdict relaxed = validate(xml, schemaFolder());
        const Verdict whole = validate(xml, reference->path());
        EXPECT_EQ(relaxed.valid, whole.valid);
        EXPECT_EQ(relaxed.message.toStdString(), whole.message.toStdString());
        return relaxed;
    }

    // Inline static members, so no definition outside the class is needed.
    static inline authority::Environment *env = nullptr;
    static inline QTemporaryDir *reference = nullptr;
};

TEST_F(PatternCheckTest, EveryKeyGetsTheSchemasVerdictAndMessage)
{
    // The manifest is signed once. Each case then edits a copy of the signed bytes.
    const QByteArray manifest = sign(
        readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml")),
        QStringLiteral("infMDFe"));
    const QByteArray cte = "<chCTe>" + kKey + "</chCTe>";
    ASSERT_TRUE(manifest.contains(cte));
    // A linked NF-e after the CT-e: the other key type of the manifest.
    const QByteArray withNfe = QByteArray(manifest).replace(
        "</infCTe>", "</infCTe><infNFe><chNFe>" + kKey + "</chNFe></infNFe>");
    // An event signed at infEvento. kKey appears both as chMDFe and inside the Id attribute.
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
            // Only the occurrence between the element's tags is replaced. The copy of kKey inside
            // the event's Id is not between tags, so it stays.
            xml.replace(open + kKey + close, open + key.content + close);
            // QByteArray::replace does nothing when the text is absent. This makes a case fail
            // loudly instead of quietly testing the untouched document.
            ASSERT_TRUE(xml.contains(open + key.content + close));
            const Verdict verdict = sameAsTheSchemas(xml);
            EXPECT_EQ(verdict.valid, key.valid) << qPrintable(verdict.message);
            // A refused key's message must name the element it sits in.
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
    // Two faults in one document: a letter in a municipality code and letters at the end of the
    // key. Both messages must survive, with cMunDescarga's first.
    xml.replace("<cMunDescarga>3304557</cMunDescarga>", "<cMunDescarga>33045X7</cMunDescarga>");
    xml.replace("<chCTe>" + kKey, "<chCTe>" + kKey.left(40) + "ABCD");
    const Verdict bad = sameAsTheSchemas(xml);
    EXPECT_FALSE(bad.valid);
    EXPECT_LT(bad.message.indexOf(QStringLiteral("cMunDescarga")),
              bad.message.indexOf(QStringLiteral("chCTe")))
        << qPrintable(bad.message);

    // An element that names its own type takes the schemas as they are.
    QByteArray typed = manifest;
    // An explicit xsi:type on chCTe. Only agreement with the reference is checked; the verdict
    // itself is not asserted.
    typed.replace("<chCTe>",
                  "<chCTe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:type=\"TChNFe\">");
    sameAsTheSchemas(typed);
}

// Values of the types whose patterns the component checks itself (texts,
// dates, decimals, plates), good and bad: the same verdict and message as
// the schemas as they are.
TEST_F(PatternCheckTest, EveryCheckedValueGetsTheSchemasVerdictAndMessage)
{
    const QByteArray manifest = sign(
        readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml")),
        QStringLiteral("infMDFe"));
    struct Case
    {
        const char *element;
        const char *was;
        QByteArray value;
        bool valid;
    };
    // The cases encode the schemas' rules: no leading or trailing blanks, no characters beyond
    // U+00FF, no Feb 29 in 2023, no hour 24, a numeric offset rather than Z, no leading zeros in
    // decimals or counts, and exactly two decimal places in vCarga.
    const Case cases[] = {
        {"xMunCarrega", "SAO PAULO", "S", false}, // the element's own minimum length
        {"xMunCarrega", "SAO PAULO", "S\xc3\x83O PAULO", true},
        {"xMunCarrega", "SAO PAULO", " SAO PAULO", false},
        {"xMunCarrega", "SAO PAULO", "SAO PAULO ", false},
        {"xMunCarrega", "SAO PAULO", "SAO\tPAULO", false},
        {"xMunCarrega", "SAO PAULO", "SAO \xc4\x80", false}, // beyond U+00FF
        {"xMunCarrega", "SAO PAULO", "", false},
        {"xNome", "JO\xc3\x83O DA SILVA", "JOSE", true},
        {"xNome", "JO\xc3\x83O DA SILVA", "JOSE ", false},
        {"dhEmi", "2024-03-05T10:00:00-03:00", "2024-02-29T23:59:59+12:00", true},
        {"dhEmi", "2024-03-05T10:00:00-03:00", "2023-02-29T10:00:00-03:00", false},
        {"dhEmi", "2024-03-05T10:00:00-03:00", "2024-03-05T24:00:00-03:00", false},
        {"dhEmi", "2024-03-05T10:00:00-03:00", "2024-03-05T10:00:00Z", false},
        {"vCarga", "1000.00", "0.00", true},
        {"vCarga", "1000.00", "0", true},
        {"vCarga", "1000.00", "01.00", false},
        {"vCarga", "1000.00", "1000.0", false},
        {"placa", "ABC1D23", "ABC1234", true},
        {"placa", "ABC1D23", "abc1d23", false},
        {"verProc", "3.0.0.1", "3.0.0.1 beta", true},
        {"verProc", "3.0.0.1", " 3.0", false},
        {"serie", "1", "0", true},
        {"serie", "1", "01", false},
        {"CEP", "01001000", "0100100", false},
        {"tara", "5000", "05000", false},
        {"RNTRC", "12345678", "1234567", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.element) + " \"" + c.value.toStdString() + "\"");
        const QByteArray open = QByteArray("<") + c.element + ">";
        const QByteArray close = QByteArray("</") + c.element + ">";
        QByteArray xml = manifest;
        // Each case's was must be the sample's current text of that element, or the assert below
        // stops the case.
        xml.replace(open + c.was + close, open + c.value + close);
        ASSERT_TRUE(xml.contains(open + c.value + close));
        const Verdict verdict = sameAsTheSchemas(xml);
        EXPECT_EQ(verdict.valid, c.valid) << qPrintable(verdict.message);
    }
}

// Every pattern of the folder that the component takes accepts no value that
// libxml2's regular expression refuses, and (with ASCII digits) the same
// ones, but where libxml2 is looser than the pattern.
TEST(SchemaPatternTest, AgreesWithLibxml2OnEveryPatternOfTheFolder)
{
    // Gathers the value of every element whose local name is pattern, in every schema, at any
    // depth.
    std::vector<std::string> patterns;
    for (const QString &name : QDir(schemaFolder()).entryList({QStringLiteral("*.xsd")})) {
        const xml::DocPtr doc = xml::parse(readFile(schemaFolder() + QLatin1Char('/') + name), nullptr);
        ASSERT_TRUE(doc);
        std::function<void(xmlNode *)> visit = [&](xmlNode *node) {
            for (; node; node = node->next) {
                if (node->type == XML_ELEMENT_NODE
                    && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>("pattern"))) {
                    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>("value"));
                    // xmlGetProp returns a copy the caller owns, so it is freed once copied into
                    // the std::string.
                    patterns.emplace_back(reinterpret_cast<const char *>(value));
                    xmlFree(value);
                }
                // Recursion goes into every node's children, so nested simple types are reached.
                visit(node->children);
            }
        };
        visit(xmlDocGetRootElement(doc.get()));
    }
    // Guards against a folder where almost no patterns were found, which would make the comparison
    // empty.
    ASSERT_GT(patterns.size(), 50u);

    // Values of the manifest's kinds, and variations of each.
    const std::vector<std::string> seeds = {
        "", "0", "1", "00", "10", "123", "1000.00", "0.00", "0.5", "01.00", "1.234", "1234.5678",
        "-23.550520", "-46.633308", "90.000000", "180.000000", "-180.000001", "12345678",
        "35240312345678000195570010000000011000000010", "MDFe35240312345678000195580010000001241012345677",
        "ID110111352403123456780001955800100000012410123456770 1", "ABC1D23", "ABC1234", "AB12345",
        "SAO PAULO", " SAO", "SAO ", "S", "JO\xc3\x83O", "\xc3\xbf", "\xc4\x80", "a\tb",
        "2024-03-05T10:00:00-03:00", "2024-02-29T23:59:59+12:00", "2023-02-29T10:00:00-03:00",
        "2024-13-01T10:00:00-03:00", "2024-03-05", "3.00", "3.10", "ISENTO", "PR1234",
        "SEM GTIN", "7891234567895", "nome@exemplo.com.br", "@x.y", "a@b", "ND", "2024",
        "12ABC34501DE35", "3.0.0.1", "12345678909", "1|2", "(1)", ".", "\n",
    };
    // Besides each seed, every single-character deletion and every insertion of one alphabet
    // character at each position is tried. For "12" that gives "2", "1", then "012", "912", "A12"
    // and so on for each gap; the empty seed yields only the 14 one-character strings.
    std::vector<std::string> values = seeds;
    const std::string alphabet = "09AZaz.-+:T @,";
    for (const std::string &seed : seeds) {
        for (std::size_t i = 0; i <= seed.size(); ++i) {
            if (i < seed.size())
                values.push_back(seed.substr(0, i) + seed.substr(i + 1));
            for (const char c : alphabet)
                values.push_back(seed.substr(0, i) + c + seed.substr(i));
        }
    }

    int taken = 0;
    for (const std::string &text : patterns) {
        SCOPED_TRACE(text);
        // ours is empty for patterns the component does not take; those are only compiled by
        // libxml2 and skipped.
        const auto ours = SchemaPattern::parse(text);
        // xmlRegexpCompile reads XML Schema regular-expression syntax and matches the whole
        // string. xmlRegexpExec returns 1 on a match.
        xmlRegexpPtr theirs = xmlRegexpCompile(reinterpret_cast<const xmlChar *>(text.c_str()));
        ASSERT_TRUE(theirs);
        if (ours) {
            ++taken;
            for (const std::string &value : values) {
                const bool libxml2
                    = xmlRegexpExec(theirs, reinterpret_cast<const xmlChar *>(value.c_str())) == 1;
                // The check runs one way: anything ours accepts must be accepted by libxml2. A
                // value only libxml2 accepts is tolerated just for the named pattern.
                if (ours->matches(value)) {
                    EXPECT_TRUE(libxml2) << value;
                } else if (libxml2) {
                    // libxml2 takes nine digits for "two or eight" (its
                    // counters of the two branches meet): such a value is
                    // left to the schemas as they are, which take it.
                    EXPECT_EQ(text, "[0-9]{2}|[0-9]{8}") << value;
                }
            }
        }
        xmlRegFreeRegexp(theirs);
    }
    // At least 51 of the folder's patterns must be taken, so the relaxed checks cover most of
    // them.
    EXPECT_GT(taken, 50);

    // Constructs it does not take.
    for (const char *text : {"\\p{L}+", "[a-z-[aeiou]]", "\\s", "[^\\d]", "^a", "a**", "(a", "[a", "a{2,1}", "\\i"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SchemaPattern::parse(text).has_value());
    }
}

TEST_F(PatternCheckTest, OnlyDocumentsWhoseKeysPassTakeTheRelaxedSchemas)
{
    // A usable RelaxedSchemas over the real folder writes a copy of each schema it uses; copyOf
    // gives that copy's path.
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
            // Only well-formed keys that are a single piece of plain text take the relaxed
            // schemas. The CDATA and comment forms are valid yet contain '<', so they must stay
            // with libxml2.
            EXPECT_EQ(relaxed.relaxedSchemaApplies(xmlDocGetRootElement(doc.get())),
                      key.valid && !key.content.contains('<'));
        }
    }

    // Over the reference folder, whose annotation keeps every type as it is, relaxing is reported
    // unusable, both for the whole folder and for the manifest's schema alone.
    EXPECT_TRUE(RelaxedSchemas(reference->path()).unusable());
    EXPECT_TRUE(RelaxedSchemas(reference->path(), QStringLiteral("mdfe_v3.00.xsd")).unusable());
}

// A schema is relaxed by what its own files make of a type: the manifest's
// free texts are checked here although the status reply collapses the
// white space of one of them, and the modal, which the manifest's schema
// skips, may hold what the manifest's own elements of that name may not.
TEST_F(PatternCheckTest, EachSchemaIsRelaxedByItsOwnFiles)
{
    const RelaxedSchemas folder(schemaFolder());
    // Limited to what mdfe_v3.00.xsd draws on. The status schema is not copied, while the shared
    // types file is, and it still declares TString.
    const RelaxedSchemas manifestOnly(schemaFolder(), QStringLiteral("mdfe_v3.00.xsd"));
    ASSERT_FALSE(manifestOnly.unusable());
    EXPECT_TRUE(QFile::exists(manifestOnly.copyOf(QStringLiteral("mdfe_v3.00.xsd"))));
    EXPECT_FALSE(QFile::exists(manifestOnly.copyOf(QStringLiteral("consStatServ_v3.00.xsd"))));
    EXPECT_TRUE(readFile(manifestOnly.copyOf(QStringLiteral("tiposGeralMDFe_v3.00.xsd")))
                    .contains("name=\"TString\""));

    const QByteArray manifest
        = readFile(authority::sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml"));
    struct Case
    {
        const char *name;
        QByteArray from;
        QByteArray to;
        bool folderApplies;
        bool manifestApplies;
        bool valid;
    };
    const Case cases[] = {
        {"AsItIs", {}, {}, true, true, true},
        {"FreeTextWithALeadingSpace", "<xMunCarrega>SAO PAULO", "<xMunCarrega> SAO PAULO", true,
         false, false},
        {"ExemptOwnerInTheModal", "<condutor>",
         "<prop><CNPJ>12345678000195</CNPJ><RNTRC>12345678</RNTRC>"
         "<xNome>PROPRIETARIO</xNome><IE>ISENTO</IE><UF>SP</UF><tpProp>0</tpProp></prop><condutor>",
         true, true, true},
        {"ExemptIssuer", "<IE>123456789012</IE>", "<IE>ISENTO</IE>", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray xml = manifest;
        // An empty from means the manifest is used unchanged.
        if (!c.from.isEmpty()) {
            ASSERT_TRUE(xml.contains(c.from));
            xml.replace(c.from, c.to);
        }
        const xml::DocPtr doc = xml::parse(xml, nullptr);
        ASSERT_TRUE(doc);
        EXPECT_EQ(folder.relaxedSchemaApplies(xmlDocGetRootElement(doc.get())), c.folderApplies);
        EXPECT_EQ(manifestOnly.relaxedSchemaApplies(xmlDocGetRootElement(doc.get())),
                  c.manifestApplies);
        // The edited document is signed before validation. Both folders must agree, and the
        // verdict must match the case.
        const Verdict verdict = sameAsTheSchemas(sign(xml, QStringLiteral("infMDFe")));
        EXPECT_EQ(verdict.valid, c.valid) << qPrintable(verdict.message);
    }
}

// FixedPattern takes only a chain of literals and bracket classes, each with an exact positive
// count, whose ranges are ASCII letters or digits written low to high. Bounded or open counts,
// alternation, escapes, negation, wider ranges and the empty pattern are refused.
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
        // Matching covers the whole text, so "77" fails a single [0-9], and a key one digit short
        // fails [0-9]{44}.
        EXPECT_TRUE(pattern->matches(c.matching));
        EXPECT_FALSE(pattern->matches(c.failing));
        // Since every taken pattern requires at least one character, the empty string never
        // matches.
        EXPECT_FALSE(pattern->matches(""));
    }
}

} // namespace
