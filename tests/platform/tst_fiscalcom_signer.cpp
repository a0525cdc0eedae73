// The component's own enveloped signature against xmlsec's: every golden
// document, and documents that stress canonicalisation, signed by both with
// the same key must come out byte for byte the same, and the component's
// output must pass the command-line verifier.

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSigner.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/authority/SignatureCheck.h"
#include "tests/support/authority/XmlsecSigner.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <libxml/xmlsave.h>

using namespace platform::fiscalcom;

namespace {

const QString kMdfeNs = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
const QString kNfeNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

QByteArray readSource(const QString &relative)
{
    QFile f(authority::sourceDir() + QLatin1Char('/') + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(relative);
    return f.readAll();
}

// Saves only the root element's subtree, without the XML declaration, so anything outside the root
// (such as the canonicalisation case's leading comment) and the declaration never take part in a
// comparison; the libxml buffer is freed here once its bytes are copied into the QByteArray.
QByteArray serialise(xmlDoc *doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, xmlDocGetRootElement(doc));
    xmlSaveClose(save);
    QByteArray bytes(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                     xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

// One test case: the raw document bytes, the local name of the element both signers sign, and that
// element's namespace, which later builds the verifier's Id declaration.
struct Document
{
    const char *name;
    QByteArray xml;
    QString tag;       // the element signed
    QString namespaceUri; // of that element, for the verifier's Id declaration
};

// Lets gtest print a case by its name instead of dumping the struct's bytes in failure messages.
void PrintTo(const Document &document, std::ostream *os)
{
    *os << document.name;
}

// Builds an MDF-e event with the event type used twice: in the Id and in tpEvento. For example,
// "110111" gives Id "ID1101113524031234567800019558001000000124101234567701". The detail is pasted
// unescaped inside detEvento, so it must already be well-formed XML.
QByteArray event(const char *tpEvento, const char *detail)
{
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
               "<infEvento Id=\"ID")
           + tpEvento
           + "3524031234567800019558001000000124101234567701\"><cOrgao>35</cOrgao>"
             "<tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>"
             "<chMDFe>35240312345678000195580010000001241012345677</chMDFe>"
             "<dhEvento>2024-03-05T11:00:00-03:00</dhEvento><tpEvento>"
           + tpEvento + "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"
           + detail + "</detEvento></infEvento></eventoMDFe>";
}

// Yields nine cases: the five golden MDF-e files, the rodo sample, an NF-e, a cancellation event
// and the canonicalisation stress document. Only the NF-e signs infNFe in the nfe namespace.
std::vector<Document> documents()
{
    std::vector<Document> list;
    for (const char *golden : {"mdfe_air", "mdfe_minimal", "mdfe_rail", "mdfe_road_full",
                               "mdfe_water"})
        list.push_back({golden, readSource(QStringLiteral("tests/fiscal/golden/%1.xml")
                                               .arg(QLatin1String(golden))),
                        QStringLiteral("infMDFe"), kMdfeNs});
    list.push_back({"mdfe_rodo", readSource(QStringLiteral("tests/platform/data/mdfe_rodo.xml")),
                    QStringLiteral("infMDFe"), kMdfeNs});
    list.push_back({"nfe", readSource(QStringLiteral("tests/fiscal/data/nfe.xml")),
                    QStringLiteral("infNFe"), kNfeNs});
    // The justification mixes entity and character references, so both signers must canonicalise
    // the escaped text identically.
    list.push_back({"cancellation",
                    event("110111",
                          "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>935240000000001"
                          "</nProt><xJust>Erro na digitacao &amp; &lt;revis&#xE3;o&gt;</xJust>"
                          "</evCancMDFe>"),
                    QStringLiteral("infEvento"), kMdfeNs});
    // Inherited namespaces and xml: attributes, comments, processing
    // instructions, CDATA, character references, attributes out of order and
    // characters C14N escapes, the signed element between siblings.
    list.push_back(
        {"canonicalisation",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!-- before -->\n"
         "<r:root xmlns:r=\"urn:root\" xmlns=\"urn:default\" xmlns:x=\"urn:x\" xml:lang=\"pt\""
         " xml:space=\"preserve\">\n"
         "  <first a=\"1\"/>\n"
         "  <doc Id=\"D1\" z=\"last\" x:b=\"ns\" a='single &quot;quoted&quot;' tab=\"a&#9;b&#10;c\">"
         "<!-- a comment --><?pi data?>"
         "<inner xmlns=\"\" xmlns:y=\"urn:y\" y:c=\"&lt;&gt;&amp;\">text &amp; &#x20AC; &gt;"
         "<![CDATA[<raw> & ]]>\r\n</inner>"
         "<empty></empty><x:other xmlns:x=\"urn:x\">same ns again</x:other>"
         "<deep xml:lang=\"en\"><r:leaf>\xc3\xa7\xc3\xa3</r:leaf></deep>"
         "</doc>\n"
         "  <last/>\n"
         "</r:root>\n",
         QStringLiteral("doc"), QStringLiteral("urn:default")});
    return list;
}

// The PKI environment and the credential are static, so they are built once and shared by every
// parameter instead of once per case.
class SignerTest : public ::testing::TestWithParam<Document>
{
protected:
    // The environment is installed before the store is opened, because the credential is looked up
    // in that user store by the client certificate's serial.
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        env->install();
        credential = CertificateStore(env->userStore()).find(env->client().serial);
    }
    // The credential is released before the environment it was taken from is deleted.
    static void TearDownTestSuite()
    {
        credential.reset();
        delete env;
        env = nullptr;
    }

    // The command-line verifier, trusting only the test CA.
    static bool cliVerifies(const QByteArray &xml, const Document &document)
    {
        const QString file = env->path() + QStringLiteral("/signed.xml");
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(xml);
        f.close();
        QProcess p;
        p.start(QStringLiteral("xmlsec1"),
                {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                 env->pki().caPemPath(), QStringLiteral("--id-attr:Id"),
                 document.namespaceUri + QLatin1Char(':') + document.tag, file});
        p.waitForFinished(30000);
        // A crash and a non-zero exit code both count as not verified.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static inline authority::Environment *env = nullptr;
    static inline std::shared_ptr<const Credential> credential;
};

TEST_P(SignerTest, SignatureIsXmlsecsByteForByteAndVerifies)
{
    const Document &document = GetParam();
    // The source is parsed twice so that each signer works on a tree of its own and neither sees
    // the other's Signature.
    xml::DocPtr ours = xml::parse(document.xml, nullptr);
    xml::DocPtr theirs = xml::parse(document.xml, nullptr);
    ASSERT_TRUE(ours && theirs);
    signElement(ours.get(), document.tag, *credential);
    QString reason;
    // This is an ASSERT because without xmlsec's reference signature there is nothing to compare
    // against.
    ASSERT_TRUE(authority::xmlsecSignElement(theirs.get(), document.tag, *credential, &reason))
        << qPrintable(reason);
    const QByteArray signedText = serialise(ours.get());
    EXPECT_EQ(signedText, serialise(theirs.get()));

    // Signing the signed text again replaces the signature with the same one.
    xml::DocPtr again = xml::parse(signedText, nullptr);
    signElement(again.get(), document.tag, *credential);
    EXPECT_EQ(serialise(again.get()), signedText);

    // The component's document gives the same text after its declaration.
    XmlDocument component(document.tag == QLatin1String("infNFe") ? DocumentFamily::Nfe
                                                                   : DocumentFamily::Mdfe);
    component.load(document.xml);
    component.sign(document.tag, env->client().serial, 1);
    const QByteArray text = component.xml();
    // The component's text keeps its XML declaration, which serialise drops, so the check is a
    // suffix match rather than equality.
    EXPECT_TRUE(text.endsWith(signedText));
    EXPECT_TRUE(cliVerifies(text, document)) << text.constData();
    // The canonicalisation document, in urn:default, is checked only by xmlsec1. Only the cases in
    // the fiscal namespaces also go through verifyEnvelopedSignature.
    if (document.namespaceUri != QLatin1String("urn:default")) {
        EXPECT_TRUE(authority::verifyEnvelopedSignature(text, document.tag,
                                                        env->pki().caPemPath(), &reason))
            << qPrintable(reason);
    }
}

// Test names take the case name, for example
// Documents/SignerTest.SignatureIsXmlsecsByteForByteAndVerifies/nfe. This holds only while every
// name is a valid identifier.
INSTANTIATE_TEST_SUITE_P(Documents, SignerTest, ::testing::ValuesIn(documents()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
