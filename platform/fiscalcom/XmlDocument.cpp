#include "platform/fiscalcom/XmlDocument.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SchemaCache.h"
#include "platform/fiscalcom/XmlSigner.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <libxml/xmlsave.h>

namespace platform::fiscalcom {

namespace {

const char *const kMdfeNamespace = "http://www.portalfiscal.inf.br/mdfe";

// The XML declaration at the start of a text, when it has one and it agrees
// with the UTF-8 bytes the document is written in.
QByteArray utf8Declaration(const QByteArray &text)
{
    static const QRegularExpression declaration(QStringLiteral("^\\s*(<\\?xml[^?]*\\?>)"));
    const QString head = QString::fromUtf8(text.left(200));
    const QRegularExpressionMatch match = declaration.match(head);
    if (!match.hasMatch())
        return {};
    const QString found = match.captured(1);
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)"));
    const QRegularExpressionMatch enc = encoding.match(found);
    if (enc.hasMatch() && enc.captured(1).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0)
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return found.toUtf8();
}

QByteArray serialiseDocument(xmlDoc *doc, const QByteArray &declaration)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, xmlDocGetRootElement(doc));
    xmlSaveClose(save);
    QByteArray bytes = declaration;
    bytes.append(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

void collectParts(xmlNode *node, const char *container, QList<xmlNode *> &parts)
{
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(child->name, reinterpret_cast<const xmlChar *>(container)) && child->ns
            && xmlStrEqual(child->ns->href, reinterpret_cast<const xmlChar *>(kMdfeNamespace))) {
            if (xmlNode *part = xml::firstChildElement(child))
                parts << part;
        } else {
            collectParts(child, container, parts);
        }
    }
}

} // namespace

struct XmlDocument::Private
{
    DocumentFamily family;
    ComponentSettings settings;
    xml::DocPtr doc;
    QByteArray text;
    QByteArray declaration;
    int version = 0;
    QString schemaFolder;
};

XmlDocument::XmlDocument(DocumentFamily family, ComponentSettings settings)
    : d(std::make_unique<Private>())
{
    d->family = family;
    d->settings = std::move(settings);
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::load(const QByteArray &utf8)
{
    QString error;
    xml::DocPtr doc = xml::parse(utf8, &error);
    if (!doc)
        throw ComponentError(QStringLiteral("XML inválido: %1").arg(error));
    d->doc = std::move(doc);
    d->text = utf8;
    d->declaration = utf8Declaration(utf8);
}

void XmlDocument::load(const QString &text)
{
    // The text is already decoded and goes on as UTF-8: a declaration naming
    // another encoding would make the parser misread every accented letter.
    static const QRegularExpression otherEncoding(
        QStringLiteral("^(\\s*<\\?xml[^?]*\\sencoding\\s*=\\s*)([\"'])(?!utf-8[\"'])[^\"']*\\2"),
        QRegularExpression::CaseInsensitiveOption);
    QString utf8 = text;
    utf8.replace(otherEncoding, QStringLiteral("\\1\\2utf-8\\2"));
    load(utf8.toUtf8());
}

void XmlDocument::setVersion(int version)
{
    d->version = version;
}

void XmlDocument::setSchemaFolder(const QString &folder)
{
    d->schemaFolder = folder;
}

void XmlDocument::requireLoaded() const
{
    if (!d->doc)
        throw ComponentError(QStringLiteral("Nenhum documento XML carregado"));
}

QString XmlDocument::schemaSuffix() const
{
    if (d->family == DocumentFamily::Mdfe && d->version == 3)
        return QStringLiteral("_v3.00.xsd");
    if (d->family == DocumentFamily::Nfe && d->version == 5)
        return QStringLiteral("_v4.00.xsd");
    throw ComponentError(QStringLiteral("Versão de layout não suportada: %1").arg(d->version));
}

void XmlDocument::sign(const QString &tag, const QString &serial, int storeCode)
{
    requireLoaded();
    const CertificateStore store = CertificateStore::fromCode(storeCode, d->settings);
    const std::shared_ptr<const Credential> credential = store.find(serial);
    signElement(d->doc.get(), tag, *credential);
    d->text = serialiseDocument(d->doc.get(), d->declaration);
}

bool XmlDocument::validate(QString &errorText)
{
    requireLoaded();
    errorText.clear();
    if (d->schemaFolder.trimmed().isEmpty() || !QDir(d->schemaFolder).exists())
        throw ComponentError(QStringLiteral("Pasta de schemas inválida: %1").arg(d->schemaFolder));
    const QString suffix = schemaSuffix();
    SchemaCache &cache = SchemaCache::instance();
    if (!cache.validate(d->schemaFolder, suffix, d->doc.get(), errorText))
        return false;
    if (d->family != DocumentFamily::Mdfe)
        return true;

    // The modal and the event detail are open content in the main schemas:
    // each gets its own schema.
    QList<xmlNode *> parts;
    xmlNode *root = xmlDocGetRootElement(d->doc.get());
    collectParts(root, "infModal", parts);
    collectParts(root, "detEvento", parts);
    for (xmlNode *part : std::as_const(parts)) {
        xml::DocPtr fragment = xml::copyToDocument(part);
        QString partError;
        if (!cache.validate(d->schemaFolder, suffix, fragment.get(), partError)) {
            errorText = QStringLiteral("%1: %2").arg(xml::localName(part), partError);
            return false;
        }
    }
    return true;
}

bool XmlDocument::isValid()
{
    QString ignored;
    return validate(ignored);
}

QByteArray XmlDocument::xml() const
{
    requireLoaded();
    return d->text;
}

} // namespace platform::fiscalcom
