/*
 * Tests TXmlBuilder and its TTagNode tree, which render as one line of XML in the order things
 * were added. Also covers the TXMLUtils helpers that extract an MDFe or NFe element and save text
 * to a file. The last test checks BuildDocument, which builds a libxml2 tree directly. That tree
 * is compared through describe with the tree libxml2 parses from the builder's own text, and
 * inputs the builder cannot match must make it return null.
 */
#include "lib/core/uXMLUtils.h"

#include "lib/core/uAppCore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>

// Lets gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// GetXml puts this declaration in front of the root with no line break after it.
const QString Decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

} // namespace

// When the root has no content, the flag chooses between a self-closing tag and an open and close
// pair.
TEST(TXmlBuilder, EmptyRootRendersPerSelfClosingFlag)
{
    TXmlBuilder builder("1.0", "utf-8", "MDFe");
    EXPECT_EQ(builder.GetXml(true), Decl + "<MDFe/>");
    EXPECT_EQ(builder.GetXml(false), Decl + "<MDFe></MDFe>");
}

// Elements follow one another with no whitespace. Attributes and children appear in the order they
// were added, and any childless element follows the self-closing flag.
TEST(TXmlBuilder, DocumentIsOneLineInInsertionOrder)
{
    TXmlBuilder builder("1.0", "utf-8", "consSitMDFe");
    TTagNode *root = builder.Root();
    root->AddAttribute("xmlns", "http://www.portalfiscal.inf.br/mdfe");
    root->AddAttribute("versao", "3.00");
    root->AddChild("tpAmb")->SetText("2", true);
    root->AddChild("xServ")->SetText("CONSULTAR", true);
    TTagNode *inf = root->AddChild("infMDFe");
    inf->AddAttribute("Id", "MDFe41250112345678000199580010000000011000000011");
    inf->AddChild("vazio");
    inf->AddChild("cUF")->SetText("41", true);

    EXPECT_EQ(builder.GetXml(true),
              Decl
                  + "<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                    "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                    "<infMDFe Id=\"MDFe41250112345678000199580010000000011000000011\">"
                    "<vazio/><cUF>41</cUF></infMDFe></consSitMDFe>");
    // AddChild sets the parent link, and the root has none.
    EXPECT_EQ(inf->Parent(), root);
    EXPECT_EQ(root->Parent(), nullptr);
    // ToXml on a node renders only its subtree, without the declaration.
    EXPECT_EQ(inf->ToXml(false),
              "<infMDFe Id=\"MDFe41250112345678000199580010000000011000000011\">"
              "<vazio></vazio><cUF>41</cUF></infMDFe>");
}

TEST(TTagNode, SetTextEscapesEachSpecialCharacterOnce)
{
    struct Case
    {
        const char *name;
        QString text;
        bool escape;
        QString xml;
    };
    // With escaping on, each of & < > " ' becomes an entity, and an existing entity is escaped
    // again, so &amp; becomes &amp;amp;. Accented letters and characters outside the basic plane
    // pass unchanged. With escaping off, the text is written raw. Empty text still gives an empty,
    // self-closing element.
    const Case cases[] = {
        {"less-than", "a<b", true, "<x>a&lt;b</x>"},
        {"all five", "&<>\"'", true, "<x>&amp;&lt;&gt;&quot;&#39;</x>"},
        {"entity escaped again", "A &amp; B", true, "<x>A &amp;amp; B</x>"},
        {"accents untouched", "São João", true, "<x>São João</x>"},
        {"runs between specials kept", "ab&cd<ef>gh", true, "<x>ab&amp;cd&lt;ef&gt;gh</x>"},
        {"specials at both ends", "'meio\"", true, "<x>&#39;meio&quot;</x>"},
        {"beyond the basic plane", "\U0001F69A&", true, "<x>\U0001F69A&amp;</x>"},
        {"unescaped", "a<b>&c", false, "<x>a<b>&c</x>"},
        {"empty text is empty element", "", true, "<x/>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh node so that earlier text cannot carry over.
        TTagNode node("x");
        node.SetText(c.text, c.escape);
        EXPECT_EQ(node.ToXml(true), c.xml);
    }
}

// Attribute values are written as given. A repeated name is kept as a second attribute in its
// place.
TEST(TTagNode, AttributesAreWrittenVerbatimInOrder)
{
    TTagNode node("e");
    node.AddAttribute("Id", "ID\"1");
    node.AddAttribute("formula", "a=b");
    node.AddAttribute("Id", "dup");
    EXPECT_EQ(node.ToXml(true), "<e Id=\"ID\"1\" formula=\"a=b\" Id=\"dup\"/>");
}

// The node's text is written before its children, even when it is set after a child was added.
TEST(TTagNode, TextComesBeforeChildren)
{
    TTagNode node("p");
    node.AddChild("c")->SetText("1", true);
    node.SetText("t", true);
    EXPECT_EQ(node.ToXml(true), "<p>t<c>1</c></p>");
}

// AddChildNode takes ownership of the unique_ptr subtree and sets its parent. It returns a pointer
// to the adopted node, and the subtree's own children stay attached beneath it.
TEST(TTagNode, AddChildNodeAdoptsAWholeSubtree)
{
    auto sub = std::make_unique<TTagNode>("infModal");
    TTagNode *rodo = sub->AddChild("rodo");
    rodo->AddChild("RNTRC")->SetText("12345678", true);
    TTagNode root("MDFe");
    TTagNode *adopted = root.AddChildNode(std::move(sub));
    EXPECT_EQ(adopted->Parent(), &root);
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Child(0), adopted);
    EXPECT_EQ(root.ToXml(true),
              "<MDFe><infModal><rodo><RNTRC>12345678</RNTRC></rodo></infModal></MDFe>");
}

// GetXml returns a QString, and its UTF-8 form must match the bytes the declared encoding
// promises.
TEST(TXmlBuilder, RendersAsUtf8WithTheDeclaredEncoding)
{
    TXmlBuilder builder("1.0", "utf-8", "x");
    builder.Root()->SetText("Ação", true);
    const QByteArray bytes = builder.GetXml(true).toUtf8();
    EXPECT_EQ(bytes, QByteArray(Decl.toUtf8() + "<x>A\xc3\xa7\xc3\xa3o</x>"));
}

namespace {

// A signed sample with a declaration, a default namespace, non-ASCII text and a Signature child in
// a second namespace.
const char SignedMDFe[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe1\" versao=\"3.00\">"
      "<ide><xMun>São Paulo</xMun></ide></infMDFe>"
      "<Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>AB==</SignatureValue>"
      "</Signature></MDFe>";

} // namespace

// The result drops the declaration and keeps the root element as written: its namespace, its
// children and the signature.
TEST(TXMLUtils, ExtractMDFeXmlReturnsTheWholeElement)
{
    const QString out = TXMLUtils::ExtractMDFeXml(QString::fromUtf8(SignedMDFe));
    EXPECT_EQ(out,
              QString::fromUtf8(
                  "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe1\" "
                  "versao=\"3.00\"><ide><xMun>São Paulo</xMun></ide></infMDFe>"
                  "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                  "<SignatureValue>AB==</SignatureValue></Signature></MDFe>"));
}

TEST(TXMLUtils, ExtractNFeXmlFromDocumentAndEnvelope)
{
    const QString nfe
        = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>";
    // An NFe that is the root comes back unchanged.
    EXPECT_EQ(TXMLUtils::ExtractNFeXml(nfe), nfe);
    const QString envelope
        = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
          "<idLote>1</idLote>"
          "<NFe><infNFe Id=\"NFe1\"/></NFe></enviNFe>";
    // An NFe taken from inside the envelope comes back with the envelope's default namespace
    // declared on it, so the result is a complete element.
    EXPECT_EQ(TXMLUtils::ExtractNFeXml(envelope),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>");
}

TEST(TXMLUtils, ExtractionFailures)
{
    // Null and whitespace-only input both raise EValidationError with the message shown to the
    // user.
    for (const QString &blank : {QString(), QStringLiteral("  \r\n ")}) {
        try {
            TXMLUtils::ExtractMDFeXml(blank);
            ADD_FAILURE() << "blank input accepted";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), "XML não informado. Verifique e tente novamente");
        }
    }
    EXPECT_THROW(TXMLUtils::ExtractNFeXml(" "), uAppCore::EValidationError);
    // Malformed markup raises EXmlParseError.
    EXPECT_THROW(TXMLUtils::ExtractMDFeXml("<MDFe><a></MDFe>"), EXmlParseError);
    // Only the document's own children are looked at, not the envelope's.
    EXPECT_THROW(TXMLUtils::ExtractMDFeXml("<enviMDFe><MDFe/></enviMDFe>"), EXmlNodeNotFound);
    EXPECT_THROW(TXMLUtils::ExtractNFeXml("<enviNFe><NFe/></enviNFe>"), EXmlNodeNotFound);
}

TEST(TXMLUtils, ExtractionNeverFetchesExternalEntities)
{
    // The DOCTYPE declares an external entity that points at a local port. Extraction must still
    // return text, and that text must carry no trace of the system identifier.
    const QString xml
        = "<!DOCTYPE MDFe [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><MDFe>&x;</MDFe>";
    const QString out = TXMLUtils::ExtractMDFeXml(xml);
    EXPECT_FALSE(out.contains("http")) << out.toStdString();
}

TEST(TXMLUtils, SaveStringToFileWritesUtf8BytesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("doc.xml");
    {
        // A longer file already exists at the path, which checks that the save replaces its
        // content rather than writing over part of it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer content");
    }
    TXMLUtils::SaveStringToFile(QString::fromUtf8("<a>ç</a>"), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must hold exactly the UTF-8 bytes of the text, with nothing before or after.
    EXPECT_EQ(file.readAll(), QByteArray("<a>\xc3\xa7</a>"));

    // The parent directory does not exist, so creating the file fails.
    const QString bad = dir.filePath("missing/doc.xml");
    try {
        TXMLUtils::SaveStringToFile("x", bad);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        // The error message must name the path that failed.
        EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(bad));
}

namespace {

// Frees libxml2 documents through xmlFreeDoc, so a Doc owns its document. unique_ptr never calls
// the deleter on null.
struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Reparses the builder's text with network access off and parser messages silenced. It yields a
// null Doc when parsing fails.
Doc parsed(const TXmlBuilder &builder, bool selfClosing)
{
    const QByteArray text = builder.GetXml(selfClosing).toUtf8();
    return Doc(xmlReadMemory(text.constData(), int(text.size()), "documento.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Declared ahead because describe and describeList call each other.
QString describe(const xmlNode *node);

QString describeList(const xmlNode *node)
{
    QString out;
    // Walks the sibling chain through next and joins the description of each node.
    for (; node; node = node->next)
        out += describe(node);
    return out;
}

// Everything of a node the signer, the validator and the writers read.
QString describe(const xmlNode *node)
{
    // A null libxml2 string prints as (null), so that absence can be told apart from an empty
    // string.
    auto text = [](const xmlChar *s) {
        return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QStringLiteral("(null)");
    };
    // Type number, name and source line come first, so line numbers are compared too.
    QString out = QStringLiteral("[%1:%2 line %3").arg(node->type).arg(text(node->name)).arg(node->line);
    // For a text node only its content matters.
    if (node->type == XML_TEXT_NODE)
        return out + QStringLiteral(" \"%1\"]").arg(text(node->content));
    // For an element, the description gives its namespace href or "-", then the namespaces it
    // declares, then each attribute with the content of its first child, then its children in
    // turn.
    out += QStringLiteral(" ns %1").arg(node->ns ? text(node->ns->href) : QStringLiteral("-"));
    for (const xmlNs *ns = node->nsDef; ns; ns = ns->next)
        out += QStringLiteral(" xmlns:%1=%2").arg(text(ns->prefix), text(ns->href));
    for (const xmlAttr *a = node->properties; a; a = a->next)
        out += QStringLiteral(" @%1=%2").arg(text(a->name), text(a->children ? a->children->content : nullptr));
    return out + describeList(node->children) + QLatin1Char(']');
}

} // namespace

// The tree the signer takes without the text must be the one the parser
// would have read from it; whatever only the parser can settle is left to it.
TEST(TXmlBuilder, BuildsTheTreeTheParserReadsFromItsText)
{
    // The built flag says whether BuildDocument must produce a tree. The false cases cover line
    // ends, carriage returns, raw markup or entities, a section end, control characters, a lone
    // surrogate, special characters or line ends in attributes, repeated attributes, prefixed
    // names and an empty default namespace. For each of these the builder must return null and
    // leave the work to the parser.
    struct Case
    {
        const char *name;
        std::function<void(TTagNode *)> fill;
        bool built;
    };
    const Case cases[] = {
        {"Plain",
         [](TTagNode *root) {
             root->AddAttribute("xmlns", "http://www.portalfiscal.inf.br/mdfe");
             TTagNode *inf = root->AddChild("infMDFe");
             inf->AddAttribute("Id", "MDFe35240312345678000195580010000001241012345677");
             inf->AddAttribute("versao", "3.00");
             inf->AddChild("cUF")->SetText("35", true);
             inf->AddChild("vazio");
             inf->AddChild("xNome")->SetText("  espaços  ", true);
         },
         true},
        {"EscapedSpecials",
         [](TTagNode *root) {
             root->AddChild("x")->SetText(QStringLiteral("a & b < c > d \" e ' f"), true);
             root->AddChild("y")->SetText(QStringLiteral("M&amp;M &#39;x&#39; &apos;y&apos; &quot;"),
                                          false);
         },
         true},
        {"Unicode",
         [](TTagNode *root) {
             root->AddChild("x")->SetText(QStringLiteral("Ação çÇ ÿ € \U0001F69A"), true);
             root->AddChild("y")->SetText(QStringLiteral("coluna\tdois"), true);
             root->AddAttribute("a", QStringLiteral("São Paulo > x"));
         },
         true},
        {"NestedNamespaces",
         [](TTagNode *root) {
             root->AddAttribute("xmlns", "urn:a");
             TTagNode *b = root->AddChild("b");
             b->AddAttribute("xmlns", "urn:b");
             b->AddChild("c")->SetText("1", true);
             root->AddChild("d");
         },
         true},
        {"CarriageReturn", [](TTagNode *root) { root->AddChild("x")->SetText("a\r\nb", true); }, false},
        {"LineEnd", [](TTagNode *root) { root->AddChild("x")->SetText("a\nb", true); }, false},
        {"Markup", [](TTagNode *root) { root->AddChild("x")->SetText("<b>1</b>", false); }, false},
        {"OtherEntity", [](TTagNode *root) { root->AddChild("x")->SetText("&nbsp;", false); }, false},
        {"NumericReference", [](TTagNode *root) { root->AddChild("x")->SetText("&#65;", false); }, false},
        {"SectionEnd", [](TTagNode *root) { root->AddChild("x")->SetText("a]]>b", false); }, false},
        {"ControlCharacter", [](TTagNode *root) { root->AddChild("x")->SetText(QStringLiteral("a\x01"), true); }, false},
        {"LoneSurrogate", [](TTagNode *root) { root->AddChild("x")->SetText(QString(QChar(0xD800)), true); }, false},
        {"AmpersandInAttribute", [](TTagNode *root) { root->AddAttribute("a", "x&y"); }, false},
        {"QuoteInAttribute", [](TTagNode *root) { root->AddAttribute("a", "x\"y"); }, false},
        {"LineInAttribute", [](TTagNode *root) { root->AddAttribute("a", "x\ny"); }, false},
        {"RepeatedAttribute",
         [](TTagNode *root) {
             root->AddAttribute("a", "1");
             root->AddAttribute("a", "2");
         },
         false},
        {"PrefixedName", [](TTagNode *root) { root->AddChild("ds:Signature"); }, false},
        {"UndeclaredNamespace", [](TTagNode *root) { root->AddAttribute("xmlns", ""); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlBuilder builder("1.0", "utf-8", "MDFe");
        c.fill(builder.Root());
        // BuildDocument hands back an owning pointer, which Doc then frees.
        const Doc built(builder.BuildDocument());
        ASSERT_EQ(built != nullptr, c.built);
        if (!built)
            continue;
        // Both renderings must parse to the same tree as the one built directly.
        for (bool selfClosing : {true, false}) {
            const Doc reference = parsed(builder, selfClosing);
            ASSERT_TRUE(reference);
            EXPECT_EQ(describe(xmlDocGetRootElement(built.get())).toStdString(),
                      describe(xmlDocGetRootElement(reference.get())).toStdString());
        }
    }

    // A declared encoding other than UTF-8 makes BuildDocument return null.
    TXmlBuilder latin("1.0", "ISO-8859-1", "MDFe");
    EXPECT_EQ(latin.BuildDocument(), nullptr) << "other encodings are for the parser";
}
