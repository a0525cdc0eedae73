/*
 * Checks XML produced in tests with libxml2, inserts a fixed Signature element, and compares
 * output with golden files. validateAgainstSchema runs four steps: read the schema file, compile
 * it, parse the document and validate it. A failure at any step returns false with a short reason
 * or libxml2's collected messages. Each libxml2 object sits in a unique_ptr with its free
 * function, so every return path releases it.
 */
#include "tests/support/mdfedoc/SchemaCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace mdfedoc {

namespace {

// printf-style formatting into a 1024-byte buffer, which truncates longer messages, appended to
// the QString passed as context. It is used for both errors and warnings, so warnings land in the
// messages too.
void collectError(void *ctx, const char *format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static_cast<QString *>(ctx)->append(QString::fromUtf8(buffer));
}

} // namespace

QString schemaFolder()
{
    // With MDFE_SOURCE_DIR unset the root is empty and the folder resolves relative to the working
    // directory.
    const QByteArray root = qgetenv("MDFE_SOURCE_DIR");
    return QDir(QString::fromLocal8Bit(root)).filePath(QStringLiteral("schemas"));
}

bool validateAgainstSchema(const QByteArray &xml, const QString &schemaFile, QString *errors)
{
    QString messages;
    const QByteArray path = QDir(schemaFolder()).filePath(schemaFile).toUtf8();

    // The schemas import each other by relative names; XML_PARSE_NONET keeps
    // every lookup on the local disk.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> schemaDoc(
        xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET), xmlFreeDoc);
    if (!schemaDoc) {
        if (errors)
            *errors = QStringLiteral("schema not readable: ") + QString::fromUtf8(path);
        return false;
    }
    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> parser(
        xmlSchemaNewDocParserCtxt(schemaDoc.get()), xmlSchemaFreeParserCtxt);
    xmlSchemaSetParserErrors(parser.get(), collectError, collectError, &messages);
    std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> schema(xmlSchemaParse(parser.get()),
                                                              xmlSchemaFree);
    if (!schema) {
        if (errors)
            *errors = QStringLiteral("schema does not compile: ") + messages;
        return false;
    }

    // Parsed from memory as UTF-8; "document.xml" is only the name libxml2 shows in its messages.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), "document.xml", "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc) {
        if (errors)
            *errors = QStringLiteral("document does not parse");
        return false;
    }
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> valid(
        xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidErrors(valid.get(), collectError, collectError, &messages);
    // xmlSchemaValidateDoc returns 0 when valid, a positive code for invalid documents and a
    // negative one on internal error; only 0 counts as success.
    const int rc = xmlSchemaValidateDoc(valid.get(), doc.get());
    // Messages are handed back even on success, so they may hold warnings.
    if (errors)
        *errors = messages;
    return rc == 0;
}

QByteArray withDummySignature(const QByteArray &xml)
{
    static const QByteArray signature
        = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
          "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
          "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
          "<Reference URI=\"#MDFe\"><Transforms>"
          "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
          "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
          "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
          "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
          "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data>"
          "<X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature>";
    // The last "</" opens the root's closing tag: in "<a><b/></a>" it is at 7, so the signature
    // becomes the root's last child. A document without "</", such as "<a/>", comes back
    // unchanged.
    const qsizetype end = xml.lastIndexOf("</");
    if (end < 0)
        return xml;
    QByteArray result = xml;
    result.insert(end, signature);
    return result;
}

void expectGolden(const QString &relativePath, const QByteArray &actual)
{
    QFile file(QDir(QString::fromLocal8Bit(qgetenv("MDFE_SOURCE_DIR"))).filePath(relativePath));
    // In update mode the file is truncated and rewritten, and no comparison takes place.
    if (qEnvironmentVariableIsSet("MDFE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relativePath.toStdString();
        file.write(actual);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    // Compared as std::string so that a failing check prints both texts.
    EXPECT_EQ(file.readAll().toStdString(), actual.toStdString()) << relativePath.toStdString();
}

} // namespace mdfedoc
