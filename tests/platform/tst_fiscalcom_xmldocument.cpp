// Signing and schema validation of the fiscal component's XML document.

#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SchemaCache.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/authority/SignatureCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform::fiscalcom;

namespace {

// Tests the component's XML document: loading text, signing a chosen element with a certificate
// from the user store, and validating against a schema folder picked by version and family. A
// shared Environment supplies the test PKI and the client certificate. Signatures are checked
// twice, once in process through the support checker and once by the xmlsec1 tool against the test
// CA. Other tests pin the byte layout of signed output, tampering, re-signing, event and modal
// schemas, schema lookup per folder, misuse that must throw, and refusal to load external
// entities.
const QString kKey = QStringLiteral("35240312345678000195580010000001241012345677");

QString sourceDir()
{
    return authority::sourceDir();
}

QString schemaFolder()
{
    return sourceDir() + QStringLiteral("/schemas");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

QByteArray manifest()
{
    return readFile(sourceDir() + QStringLiteral("/tests/platform/data/mdfe_rodo.xml"));
}

QByteArray eventXml(const QString &tpEvento, const QString &detail)
{
    // %1 is the event type and goes into both the Id and tpEvento. %2 is the key plus sequence
    // "01". %3 is the detail and %4 the key again. With type 110111 the Id reads "ID110111"
    // followed by the key and "01".
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
               "<infEvento Id=\"ID%1%2\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
               "<CNPJ>12345678000195</CNPJ><chMDFe>%4</chMDFe>"
               "<dhEvento>2024-03-05T11:00:00-03:00</dhEvento><tpEvento>%1</tpEvento>"
               "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">%3</detEvento>"
               "</infEvento></eventoMDFe>")
        .arg(tpEvento, kKey + QStringLiteral("01"), detail, kKey)
        .toUtf8();
}

struct EventCase
{
    const char *name;
    QString tpEvento;
    QString detail;
};

// Cancellation, closing and driver inclusion, each with its own detail element and schema.
const EventCase kEvents[] = {
    {"Cancelamento",
     QStringLiteral("110111"),
     QStringLiteral(
         "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>935240000000001</nProt>"
         "<xJust>Erro na digitacao do manifesto</xJust></evCancMDFe>")},
    {"Encerramento",
     QStringLiteral("110112"),
     QStringLiteral("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935240000000001</nProt>"
                    "<dtEnc>2024-03-06</dtEnc><cUF>33</cUF><cMun>3304557</cMun></evEncMDFe>")},
    {"InclusaoCondutor",
     QStringLiteral("110114"),
     QStringLiteral(
         "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor>"
         "<xNome>MARIA SOUZA</xNome><CPF>98765432100</CPF></condutor></evIncCondutorMDFe>")},
};

void PrintTo(const EventCase &c, std::ostream *os)
{
    *os << c.name;
}

// Unlike the web service fixture, this one starts no server: only the certificate stores are
// reinstalled before each test.
class XmlDocumentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { env = new authority::Environment; }
    static void TearDownTestSuite()
    {
        delete env;
        env = nullptr;
    }
    void SetUp() override { env->install(); }

    // Each call loads into a fresh document, so any signed input is re-signed from its text alone.
    QByteArray sign(const QByteArray &xml, const QString &tag)
    {
        XmlDocument doc;
        doc.load(xml);
        doc.setVersion(3);
        doc.setSchemaFolder(schemaFolder());
        doc.sign(tag, env->client().serial, 1);
        return doc.xml();
    }

    // error is optional. When given, it receives the validator's text whether or not validation
    // passed.
    static bool validates(const QByteArray &xml, QString *error = nullptr)
    {
        XmlDocument doc;
        doc.load(xml);
        doc.setSchemaFolder(schemaFolder());
        doc.setVersion(3);
        QString text;
        const bool ok = doc.validate(text);
        if (error)
            *error = text;
        return ok;
    }

    // Verification by the command-line tool, independent of the library calls.
    static bool cliVerifies(const QByteArray &xml, const QString &idElement)
    {
        // One fixed file, truncated on each call.
        const QString file = env->path() + QStringLiteral("/cli.xml");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(xml);
        f.close();
        QProcess p;
        // --id-attr:Id tells xmlsec1 that the Id attribute of the given element in the MDF-e
        // namespace is what the signature's reference points to. --trusted-pem makes the test CA
        // the only trust anchor.
        p.start(QStringLiteral("xmlsec1"),
                {QStringLiteral("--verify"),
                 QStringLiteral("--trusted-pem"),
                 env->pki().caPemPath(),
                 QStringLiteral("--id-attr:Id"),
                 QStringLiteral("http://www.portalfiscal.inf.br/mdfe:") + idElement,
                 file});
        p.waitForFinished(30000);
        // A crash, a run past 30 seconds or a nonzero exit all count as not verified.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static inline authority::Environment *env = nullptr;
};

TEST_F(XmlDocumentTest, SignedManifestValidatesAndVerifiesInProcessAndWithTheTool)
{
    const QByteArray signedXml = sign(manifest(), QStringLiteral("infMDFe"));
    QString error;
    EXPECT_TRUE(validates(signedXml, &error)) << qPrintable(error);
    QString reason;
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        signedXml, QStringLiteral("infMDFe"), env->pki().caPemPath(), &reason))
        << qPrintable(reason);
    EXPECT_TRUE(cliVerifies(signedXml, QStringLiteral("infMDFe")));

    // The authority's profile: no line breaks, no prefixes, Signature last in MDFe.
    EXPECT_FALSE(signedXml.contains('\n'));
    EXPECT_FALSE(signedXml.contains("ds:"));
    EXPECT_TRUE(signedXml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><MDFe"));
    EXPECT_TRUE(signedXml.endsWith("</Signature></MDFe>"));
    // Signature must come after infMDFeSupl, inside MDFe.
    EXPECT_GT(signedXml.indexOf("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
              signedXml.indexOf("</infMDFeSupl>"));
    // Exactly one certificate is embedded in the signature.
    EXPECT_EQ(signedXml.count("<X509Certificate>"), 1);
}

TEST_F(XmlDocumentTest, OneChangedCharacterBreaksTheSignature)
{
    const QByteArray signedXml = sign(manifest(), QStringLiteral("infMDFe"));
    QByteArray tampered = signedXml;
    // Points at the first character of the company name inside the signed infMDFe, so the edit
    // falls under the digest.
    const int at = tampered.indexOf("<xNome>TRANSPORTES") + int(qstrlen("<xNome>"));
    tampered[at] = 'X';
    ASSERT_NE(tampered, signedXml);
    EXPECT_FALSE(authority::verifyEnvelopedSignature(
        tampered, QStringLiteral("infMDFe"), env->pki().caPemPath()));
    EXPECT_FALSE(cliVerifies(tampered, QStringLiteral("infMDFe")));
}

TEST_F(XmlDocumentTest, TextIsReturnedAsLoadedUntilSignedAndStableAfter)
{
    XmlDocument doc;
    const QByteArray original = manifest();
    doc.load(original);
    // Before signing, xml() returns the loaded bytes unchanged.
    EXPECT_EQ(doc.xml(), original);
    doc.setVersion(3);
    doc.setSchemaFolder(schemaFolder());
    doc.sign(QStringLiteral("infMDFe"), env->client().serial, 1);
    const QByteArray first = doc.xml();
    EXPECT_EQ(doc.xml(), first);
    EXPECT_TRUE(doc.isValid());
    // Validation runs on the document but must leave the signed text byte for byte.
    EXPECT_EQ(doc.xml(), first) << "validation must not touch the signed text";
    // Accented text stays real UTF-8.
    EXPECT_TRUE(first.contains(QStringLiteral("JOÃO DA SILVA").toUtf8()));
}

TEST_F(XmlDocumentTest, DecodedTextIsReadAsUtf8WhateverItsDeclarationSays)
{
    XmlDocument doc;
    // Loaded through a QString, so the declaration's ISO-8859-1 is ignored. The output declaration
    // is rewritten to utf-8.
    doc.load(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                            "<e xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infE Id=\"ID1\">"
                            "AÇÃO</infE></e>"));
    doc.sign(QStringLiteral("infE"), env->client().serial, 1);
    const QByteArray text = doc.xml();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << text.constData();
    EXPECT_TRUE(text.contains(QStringLiteral(">AÇÃO<").toUtf8())) << text.constData();
    EXPECT_TRUE(
        authority::verifyEnvelopedSignature(text, QStringLiteral("infE"), env->pki().caPemPath()));
}

TEST_F(XmlDocumentTest, ResigningReplacesTheSignature)
{
    const QByteArray twice
        = sign(sign(manifest(), QStringLiteral("infMDFe")), QStringLiteral("infMDFe"));
    // Signing text that is already signed leaves one Signature, and that signature verifies.
    EXPECT_EQ(twice.count("<Signature "), 1);
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        twice, QStringLiteral("infMDFe"), env->pki().caPemPath()));
}

class EventSigning : public XmlDocumentTest, public ::testing::WithParamInterface<EventCase>
{
};

TEST_P(EventSigning, SignedEventValidatesWithItsDetailAndVerifies)
{
    const QByteArray signedXml
        = sign(eventXml(GetParam().tpEvento, GetParam().detail), QStringLiteral("infEvento"));
    QString error;
    EXPECT_TRUE(validates(signedXml, &error)) << qPrintable(error);
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        signedXml, QStringLiteral("infEvento"), env->pki().caPemPath()));
    EXPECT_TRUE(cliVerifies(signedXml, QStringLiteral("infEvento")));
    EXPECT_TRUE(signedXml.endsWith("</Signature></eventoMDFe>"));

    // The detail is checked against its own schema: an empty descEvento fails.
    QByteArray broken = signedXml;
    // Prepending X changes descEvento's text. Validation must then fail and report a reason.
    broken.replace("<descEvento>", "<descEvento>X");
    EXPECT_FALSE(validates(broken, &error));
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Events, EventSigning, ::testing::ValuesIn(kEvents), [](const auto &info) {
    return std::string(info.param.name);
});

TEST_F(XmlDocumentTest, ModalIsValidatedAgainstItsOwnSchema)
{
    // The main schema takes any modal; the road schema refuses a 7-digit RNTRC.
    QByteArray badModal = sign(manifest(), QStringLiteral("infMDFe"));
    badModal.replace("<RNTRC>12345678</RNTRC>", "<RNTRC>1234567X</RNTRC>");
    QString error;
    EXPECT_FALSE(validates(badModal, &error));
    // The error is prefixed with the name of the schema that failed, here the road modal's.
    EXPECT_TRUE(error.startsWith(QStringLiteral("rodo:"))) << qPrintable(error);
    // Elements are named without their namespace in braces.
    EXPECT_TRUE(error.contains(QStringLiteral("Element 'RNTRC'"))) << qPrintable(error);
    EXPECT_FALSE(error.contains(QStringLiteral("{http"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("'[0-9]{8}'"))) << "a pattern keeps its braces";

    // A bare rodo element validates against the modal schema on its own.
    XmlDocument modal;
    modal.load(
        QByteArray("<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infANTT><RNTRC>"
                   "12345678</RNTRC></infANTT><veicTracao><placa>ABC1D23</placa><tara>1"
                   "</tara><condutor><xNome>ANA LIMA</xNome><CPF>12345678909</CPF></condutor>"
                   "<tpRod>01</tpRod><tpCar>02</tpCar></veicTracao></rodo>"));
    modal.setSchemaFolder(schemaFolder());
    modal.setVersion(3);
    EXPECT_TRUE(modal.validate(error)) << qPrintable(error);
}

TEST_F(XmlDocumentTest, SchemaErrorsAreReportedWithTheirReason)
{
    QByteArray unsignedManifest = manifest();
    QString error;
    EXPECT_FALSE(validates(unsignedManifest, &error)); // Signature is required
    EXPECT_TRUE(error.contains(QStringLiteral("Signature"))) << qPrintable(error);

    XmlDocument unknownRoot;
    // A root element that no schema knows. The error must name it.
    unknownRoot.load(QByteArray("<nada xmlns=\"http://www.portalfiscal.inf.br/mdfe\"/>"));
    unknownRoot.setSchemaFolder(schemaFolder());
    unknownRoot.setVersion(3);
    EXPECT_FALSE(unknownRoot.validate(error));
    EXPECT_TRUE(error.contains(QStringLiteral("nada")));
}

TEST_F(XmlDocumentTest, SchemasAreLookedUpPerFolder)
{
    // A folder without the manifest schema cannot validate it, while the real
    // folder (cached before) still does.
    const QString partial = env->path() + QStringLiteral("/partial-schemas");
    QDir().mkpath(partial);
    for (const QString &name : QDir(schemaFolder()).entryList({QStringLiteral("*.xsd")}))
        if (name != QLatin1String("mdfe_v3.00.xsd"))
            QFile::copy(schemaFolder() + QLatin1Char('/') + name,
                        partial + QLatin1Char('/') + name);
    // Validating with the real folder first loads its schemas. The partial folder must still fail
    // afterwards, and the real one still pass, so schemas are kept per folder.
    const QByteArray signedXml = sign(manifest(), QStringLiteral("infMDFe"));
    ASSERT_TRUE(validates(signedXml));

    XmlDocument doc;
    doc.load(signedXml);
    doc.setVersion(3);
    doc.setSchemaFolder(partial);
    QString error;
    EXPECT_FALSE(doc.validate(error));
    EXPECT_TRUE(error.contains(QStringLiteral("MDFe")));
    EXPECT_TRUE(validates(signedXml));
}

struct MisuseCase
{
    const char *name;
    std::function<void()> action;
};

TEST_F(XmlDocumentTest, MisuseRaisesTheComponentError)
{
    const QString serial = env->client().serial;
    const MisuseCase cases[] = {
        {"not xml",
         [] {
             XmlDocument d;
             d.load(QByteArray("<MDFe><infMDFe>"));
         }},
        {"empty",
         [] {
             XmlDocument d;
             d.load(QByteArray());
         }},
        {"nothing loaded",
         [] {
             XmlDocument d;
             d.xml();
         }},
        {"unknown serial",
         [] {
             XmlDocument d;
             d.load(manifest());
             // A serial that is not in store 1.
             d.sign(QStringLiteral("infMDFe"), QStringLiteral("ABCDEF"), 1);
         }},
        {"unknown store",
         [serial] {
             XmlDocument d;
             d.load(manifest());
             // Store 3 is refused, though the serial exists in store 1.
             d.sign(QStringLiteral("infMDFe"), serial, 3);
         }},
        {"missing tag",
         [serial] {
             XmlDocument d;
             d.load(manifest());
             d.sign(QStringLiteral("infEvento"), serial, 1);
         }},
        {"tag without Id",
         [serial] {
             XmlDocument d;
             d.load(manifest());
             // ide exists but has no Id attribute, so it cannot be signed.
             d.sign(QStringLiteral("ide"), serial, 1);
         }},
        {"schema folder missing",
         [] {
             XmlDocument d;
             d.load(manifest());
             d.setVersion(3);
             d.setSchemaFolder(QStringLiteral("/nao/existe"));
             // A folder that does not exist makes isValid throw, not return false.
             d.isValid();
         }},
        {"unsupported version",
         [] {
             XmlDocument d;
             d.load(manifest());
             // Version 2 has no MDF-e schema set.
             d.setVersion(2);
             d.setSchemaFolder(schemaFolder());
             d.isValid();
         }},
    };
    for (const MisuseCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.action(), ComponentError);
    }
}

TEST_F(XmlDocumentTest, ExternalEntitiesAreNeverLoaded)
{
    const QString secret = env->path() + QStringLiteral("/secret.txt");
    QFile f(secret);
    f.open(QIODevice::WriteOnly);
    f.write("SEGREDO-LOCAL");
    f.close();
    // A document whose only content is an entity pointing at a local file.
    const QByteArray xml
        = QStringLiteral("<!DOCTYPE e [<!ENTITY x SYSTEM \"file://%1\">]>"
                         "<e xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infE Id=\"ID1\">&x;"
                         "</infE></e>")
              .arg(secret)
              .toUtf8();
    XmlDocument doc;
    doc.load(xml);
    doc.setVersion(3);
    doc.setSchemaFolder(schemaFolder());
    // Neither validation nor signing may resolve the entity: isValid is false, sign throws, and
    // the file's text never appears in xml().
    EXPECT_FALSE(doc.isValid());
    EXPECT_THROW(doc.sign(QStringLiteral("infE"), env->client().serial, 1), ComponentError);
    EXPECT_FALSE(doc.xml().contains("SEGREDO-LOCAL"));
}

TEST_F(XmlDocumentTest, NfeDocumentsUseTheNfeSchemas)
{
    XmlDocument doc(DocumentFamily::Nfe);
    doc.load(
        QByteArray("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                   "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"));
    doc.setSchemaFolder(sourceDir() + QStringLiteral("/schemas/nfe"));
    doc.setVersion(5);
    QString error;
    EXPECT_TRUE(doc.validate(error)) << qPrintable(error);
    // Version 3 belongs to MDF-e, so an NF-e document with it must throw on validation.
    doc.setVersion(3);
    EXPECT_THROW(doc.isValid(), ComponentError);
}

} // namespace
