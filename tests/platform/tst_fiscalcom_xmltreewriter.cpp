// The tree writer against libxml2 itself: for every element of every
// document, its canonical form must be libxml2's C14N of the same document
// subset and its serialised form xmlSaveTree's, byte for byte; nodes the
// writer leaves to libxml2 must be refused with the output untouched.

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/XmlSigner.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "platform/fiscalcom/XmlTreeWriter.h"
#include "tests/support/authority/Environment.h"

#include <QFile>

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <string>
#include <vector>

using namespace platform::fiscalcom;

namespace {

QByteArray readSource(const QString &relative)
{
    // Paths are relative to the source tree. A failed open is recorded as a non-fatal failure
    // naming the file, and the case still runs with whatever readAll returns.
    QFile f(authority::sourceDir() + QLatin1Char('/') + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(relative);
    return f.readAll();
}

// The reference C14N: the whole document walked, the subset chosen by a
// visibility callback (the element, its attributes and namespaces and
// everything below it but comments).
int inSubset(void *apex, xmlNodePtr node, xmlNodePtr parent)
{
    // A namespace or attribute node is judged by its owning element, passed as parent. Comments
    // are hidden wherever they are, so the reference output is C14N without comments.
    const xmlNode *n = node;
    if (node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE)
        n = parent;
    else if (node->type == XML_COMMENT_NODE)
        return 0;
    // Walks up through the ancestors, the node itself included. For apex b in a/b/c, both b and c
    // are visible, while a is not, because its walk reaches the top without meeting b.
    for (; n; n = n->parent)
        if (n == apex)
            return 1;
    return 0;
}

std::string libxmlCanonical(xmlDoc *doc, xmlNode *element, bool *ok)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(buffer, nullptr);
    // Canonicalises the whole document filtered through inSubset with element as the apex, using
    // C14N 1.0, no inclusive prefix list and comments off. libxml2 returns the byte count, or a
    // negative value on failure.
    const int written = xmlC14NExecute(doc, inSubset, element, XML_C14N_1_0, nullptr, 0, out);
    // Closing flushes everything written into buffer before it is read.
    xmlOutputBufferClose(out);
    *ok = written >= 0;
    std::string result(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                       std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return result;
}

QByteArray libxmlSerialised(xmlNode *element)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    // NO_DECL drops the XML declaration and AS_XML forces XML rather than HTML output, so the
    // bytes compare directly with the writer's serialisation of the lone element.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, element);
    xmlSaveClose(save);
    QByteArray bytes(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                     xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

// Collects elements in document order, each parent before its descendants. A non-element node is
// skipped along with everything below it.
void elements(xmlNode *node, std::vector<xmlNode *> &out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        out.push_back(node);
        elements(node->children, out);
    }
}

enum class Expect { Written, Refused };

struct Case
{
    const char *name;
    QByteArray xml;
    const char *tagToSign = nullptr; // signed first, so the signature is walked too
    // Canonical form and serialisation of the root: written or refused.
    Expect canonicalRoot = Expect::Written;
    Expect serialisedRoot = Expect::Written;
};

// Lets googletest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray wrap(const char *body)
{
    // Inline documents get a UTF-8 declaration. The entity-reference case supplies its own prolog,
    // because it needs a DOCTYPE.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body;
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    // Each golden document is tested twice, as parsed and with infMDFe signed, so the writer also
    // meets the signature elements that signing adds.
    for (const char *golden : {"mdfe_air", "mdfe_minimal", "mdfe_rail", "mdfe_road_full",
                               "mdfe_water"}) {
        const QByteArray xml
            = readSource(QStringLiteral("tests/fiscal/golden/%1.xml").arg(QLatin1String(golden)));
        list.push_back({golden, xml});
        list.push_back({golden, xml, "infMDFe"});
    }
    list.push_back({"mdfe_rodo", readSource(QStringLiteral("tests/platform/data/mdfe_rodo.xml")),
                    "infMDFe"});
    list.push_back({"nfe", readSource(QStringLiteral("tests/fiscal/data/nfe.xml")), "infNFe"});
    list.push_back(
        {"namespaces",
         wrap("<r:root xmlns:r=\"urn:root\" xmlns=\"urn:default\" xmlns:x=\"urn:x\">"
              "<a xmlns=\"\"><b xmlns=\"urn:other\"><c xmlns=\"urn:other\"/></b><d/></a>"
              "<x:e xmlns:x=\"urn:x\"><x:f xmlns:x=\"urn:changed\" xmlns:z=\"urn:z\"/></x:e>"
              "<g xmlns:b=\"urn:b\" xmlns:a=\"urn:a\"/>"
              "</r:root>")});
    // Mixes character references, raw CR LF, unsorted attributes, empty and self-closed elements,
    // whitespace-only text and comments, all of which the writer must render exactly as libxml2
    // does.
    list.push_back(
        {"escaping",
         wrap("<root z=\"last\" a=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13;\" m=\"\">"
              "text &amp; &lt;tag&gt; \"quoted\" 'single'&#13;\r\nline &#x20AC; \xc3\xa7\xc3\xa3"
              "<empty></empty><selfclosed/><blank> </blank>"
              "<!-- comment --><!----><after>x</after></root>")});
    // Here only the serialisation of the root is expected to be refused, while its canonical form
    // is expected to be written.
    list.push_back({"accented attribute",
                    wrap("<root name=\"S\xc3\xa3o Paulo\"><child/></root>"),
                    nullptr, Expect::Written, Expect::Refused});
    list.push_back({"cdata", wrap("<root><a><![CDATA[<raw> & ]]></a></root>"), nullptr,
                    Expect::Refused, Expect::Refused});
    list.push_back({"processing instruction", wrap("<root><?pi data?></root>"), nullptr,
                    Expect::Refused, Expect::Refused});
    list.push_back({"entity reference",
                    "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY e \"value\">]>"
                    "<root a=\"&e;\"><b>&e;</b></root>",
                    nullptr, Expect::Refused, Expect::Refused});
    list.push_back({"attribute in a namespace",
                    wrap("<root xmlns:p=\"urn:p\" p:a=\"1\"><child/></root>"), nullptr,
                    Expect::Refused, Expect::Refused});
    list.push_back({"inherited xml attribute",
                    wrap("<root xml:lang=\"pt\"><child><leaf/></child></root>"), nullptr,
                    Expect::Refused, Expect::Refused});
    // The reverse of the accented case: the canonical form is expected to be refused and the
    // serialisation to be written.
    list.push_back({"relative namespace name",
                    wrap("<root xmlns=\"relative/name\"><child/></root>"), nullptr,
                    Expect::Refused, Expect::Written});
    return list;
}

class XmlTreeWriterTest : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        // Built once per suite because signing needs the client's credential from the installed
        // user store. Teardown drops the credential before deleting the environment.
        env = new authority::Environment;
        env->install();
        credential = CertificateStore(env->userStore()).find(env->client().serial);
    }
    static void TearDownTestSuite()
    {
        credential.reset();
        delete env;
        env = nullptr;
    }

    static inline authority::Environment *env = nullptr;
    static inline std::shared_ptr<const Credential> credential;
};

void check(Expect expect, bool written, const char *what)
{
    if (expect == Expect::Written) {
        EXPECT_TRUE(written) << what << " left to libxml2";
    } else if (expect == Expect::Refused) {
        EXPECT_FALSE(written) << what << " written";
    }
}

TEST_P(XmlTreeWriterTest, EveryElementAsLibxml2WritesItOrRefused)
{
    const Case &c = GetParam();
    xml::DocPtr doc = xml::parse(c.xml, nullptr);
    ASSERT_TRUE(doc);
    // Signing comes before collecting elements, so the added signature nodes are checked too.
    if (c.tagToSign)
        signElement(doc.get(), QString::fromLatin1(c.tagToSign), *credential);
    std::vector<xmlNode *> all;
    elements(xmlDocGetRootElement(doc.get()), all);
    ASSERT_FALSE(all.empty());
    for (xmlNode *element : all) {
        SCOPED_TRACE(reinterpret_cast<const char *>(element->name));

        // Both outputs start as "kept". This proves the writer appends after existing text and,
        // when it refuses, leaves the string exactly as it was.
        std::string canonical = "kept";
        const bool canonicalWritten = xml::appendCanonical(element, canonical);
        bool libxmlOk = false;
        const std::string expected = libxmlCanonical(doc.get(), element, &libxmlOk);
        // When the writer refuses, libxml2's output is not compared; a refusal only has to leave
        // the string untouched.
        if (canonicalWritten) {
            EXPECT_TRUE(libxmlOk) << "libxml2 refuses what the writer wrote";
            EXPECT_EQ(canonical, "kept" + expected);
        } else {
            EXPECT_EQ(canonical, "kept");
        }

        std::string serialised = "kept";
        const bool serialisedWritten = xml::appendSerialised(element, serialised);
        if (serialisedWritten) {
            EXPECT_EQ(serialised, "kept" + libxmlSerialised(element).toStdString());
        } else {
            EXPECT_EQ(serialised, "kept");
        }

        // Written-or-refused expectations apply to the root alone, while every element is compared
        // against libxml2.
        if (element == xmlDocGetRootElement(doc.get())) {
            check(c.canonicalRoot, canonicalWritten, "canonical form");
            check(c.serialisedRoot, serialisedWritten, "serialisation");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlTreeWriterTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) {
                             // Signed variants share the case name, so _signed tells them apart.
                             // Characters that are not alphanumeric become underscores, so
                             // "accented attribute" becomes accented_attribute.
                             std::string name = info.param.name;
                             if (info.param.tagToSign)
                                 name += "_signed";
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
