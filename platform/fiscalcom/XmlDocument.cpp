#include "platform/fiscalcom/XmlDocument.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SchemaCache.h"
#include "platform/fiscalcom/XmlSigner.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "platform/fiscalcom/XmlTreeWriter.h"

#include <QFile>

#include <libxml/xmlsave.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace platform::fiscalcom {

namespace {

const char *const kMdfeNamespace = "http://www.portalfiscal.inf.br/mdfe";

// The blanks of a declaration as the parser's neighbours read them: ASCII only.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

// The XML declaration at the start of a text, when it has one and it agrees
// with the UTF-8 bytes the document is written in. Only the first 200 bytes
// are looked at: a declaration is never longer.
QByteArray utf8Declaration(const QByteArray &text)
{
    const QByteArrayView head = QByteArrayView(text).first(std::min<qsizetype>(text.size(), 200));
    qsizetype start = 0;
    while (start < head.size() && isBlank(head[start]))
        ++start;
    if (!head.sliced(start).startsWith("<?xml"))
        return {};
    const qsizetype question = head.indexOf('?', start + 2);
    if (question < 0 || question + 1 >= head.size() || head[question + 1] != '>')
        return {};
    const QByteArrayView found = head.sliced(start, question + 2 - start);
    qsizetype at = found.indexOf("encoding");
    while (at >= 0) {
        qsizetype i = at + 8;
        while (i < found.size() && isBlank(found[i]))
            ++i;
        if (i < found.size() && found[i] == '=') {
            ++i;
            while (i < found.size() && isBlank(found[i]))
                ++i;
            if (i < found.size() && (found[i] == '"' || found[i] == '\'')) {
                qsizetype end = i + 1;
                while (end < found.size() && found[end] != '"' && found[end] != '\'')
                    ++end;
                const QByteArrayView value = found.sliced(i + 1, end - i - 1);
                if (value.compare("utf-8", Qt::CaseInsensitive) != 0)
                    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
                break;
            }
        }
        at = found.indexOf("encoding", at + 1);
    }
    return found.toByteArray();
}

// The text with the encoding its declaration names replaced by utf-8 (the
// text is already decoded); unchanged when it names utf-8 or nothing.
QString declaredAsUtf8(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text.at(start)))
        ++start;
    if (!QStringView(text).sliced(start).startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return text;
    const qsizetype question = text.indexOf(QLatin1Char('?'), start + 5);
    const QStringView attributes
        = QStringView(text).sliced(start + 5, (question < 0 ? text.size() : question) - start - 5);
    // The last "encoding" preceded by a blank whose value is well quoted and
    // not utf-8 already.
    const QLatin1String encoding("encoding");
    for (qsizetype at = attributes.lastIndexOf(encoding, -1, Qt::CaseInsensitive); at > 0;
         at = attributes.lastIndexOf(encoding, at - 1, Qt::CaseInsensitive)) {
        if (!isBlank(attributes.at(at - 1)))
            continue;
        qsizetype i = start + 5 + at + 8;
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        if (i >= text.size() || text.at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        if (i >= text.size() || (text.at(i) != QLatin1Char('"') && text.at(i) != QLatin1Char('\'')))
            continue;
        const QChar quote = text.at(i);
        qsizetype end = i + 1;
        while (end < text.size() && text.at(end) != QLatin1Char('"')
               && text.at(end) != QLatin1Char('\''))
            ++end;
        if (end >= text.size() || text.at(end) != quote)
            continue;
        const QStringView value = QStringView(text).sliced(i + 1, end - i - 1);
        if (value.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
            continue;
        QString result = text;
        result.replace(i + 1, end - i - 1, QStringLiteral("utf-8"));
        return result;
    }
    return text;
}

QByteArray serialiseDocument(xmlDoc *doc, const QByteArray &declaration, qsizetype sizeHint)
{
    // The tree writer gives xmlSaveTree's bytes in one walk, into a buffer
    // kept for the thread; libxml2 writes only what the writer leaves to it.
    thread_local std::string text;
    text.clear();
    if (xml::appendSerialised(xmlDocGetRootElement(doc), text)) {
        QByteArray bytes(declaration.size() + qsizetype(text.size()), Qt::Uninitialized);
        std::memcpy(bytes.data(), declaration.constData(), size_t(declaration.size()));
        std::memcpy(bytes.data() + declaration.size(), text.data(), text.size());
        return bytes;
    }
    // Sized for the text as loaded plus a signature: growing a buffer of a
    // few hundred kilobytes by doubling copies it over and over.
    xmlBufferPtr buffer = xmlBufferCreateSize(size_t(sizeHint) + 4096);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, xmlDocGetRootElement(doc));
    xmlSaveClose(save);
    QByteArray bytes;
    bytes.reserve(declaration.size() + xmlBufferLength(buffer));
    bytes.append(declaration);
    bytes.append(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

// The first element inside each infModal and each detEvento of the
// manifest namespace, in one walk over the document (a large manifest has
// tens of thousands of elements); inside one of them only the other kind is
// looked for.
void collectParts(xmlNode *node, QList<xmlNode *> *modals, QList<xmlNode *> *events)
{
    static const xmlChar *const modal = reinterpret_cast<const xmlChar *>("infModal");
    static const xmlChar *const event = reinterpret_cast<const xmlChar *>("detEvento");
    if (!modals && !events)
        return;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        QList<xmlNode *> *parts = modals && xmlStrEqual(child->name, modal)   ? modals
                                  : events && xmlStrEqual(child->name, event) ? events
                                                                              : nullptr;
        if (parts && child->ns
            && xmlStrEqual(child->ns->href, reinterpret_cast<const xmlChar *>(kMdfeNamespace))) {
            if (xmlNode *part = xml::firstChildElement(child))
                *parts << part;
            if (parts == modals)
                collectParts(child, nullptr, events);
            else
                collectParts(child, modals, nullptr);
        } else if (child->children) {
            collectParts(child, modals, events);
        }
    }
}

// One stat: validation runs for every document sent.
bool isDirectory(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

struct XmlDocument::Private
{
    DocumentFamily family;
    ComponentSettings settings;
    xml::DocPtr doc;
    QByteArray text;
    bool textPending = false; // adopted, not yet written out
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
    d->textPending = false;
    d->declaration = utf8Declaration(utf8);
    xml::rememberText(d->text, d->doc.get());
}

void XmlDocument::adopt(xml::DocPtr doc, const QByteArray &declaration)
{
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw ComponentError(QStringLiteral("XML inválido: documento vazio"));
    d->doc = std::move(doc);
    d->declaration = declaration;
    // Written out when asked for: a document adopted to be signed is
    // written once, as signed.
    d->text.clear();
    d->textPending = true;
}

void XmlDocument::load(const QString &text)
{
    // The text is already decoded and goes on as UTF-8: a declaration naming
    // another encoding would make the parser misread every accented letter.
    load(declaredAsUtf8(text).toUtf8());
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
    d->text = serialiseDocument(d->doc.get(), d->declaration, d->text.size());
    d->textPending = false;
    xml::rememberText(d->text, d->doc.get());
}

bool XmlDocument::validate(QString &errorText)
{
    requireLoaded();
    errorText.clear();
    if (d->schemaFolder.trimmed().isEmpty() || !isDirectory(d->schemaFolder))
        throw ComponentError(QStringLiteral("Pasta de schemas inválida: %1").arg(d->schemaFolder));
    const QString suffix = schemaSuffix();
    SchemaCache &cache = SchemaCache::instance();
    if (!cache.validate(d->schemaFolder, suffix, d->doc.get(), errorText))
        return false;
    if (d->family != DocumentFamily::Mdfe)
        return true;

    // The modal and the event detail are open content in the main schemas:
    // each gets its own schema, validated where it stands.
    QList<xmlNode *> parts;
    QList<xmlNode *> events;
    collectParts(xmlDocGetRootElement(d->doc.get()), &parts, &events);
    parts << events;
    for (xmlNode *part : std::as_const(parts)) {
        QString partError;
        if (!cache.validate(d->schemaFolder, suffix, part, partError)) {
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
    if (d->textPending) {
        d->text = serialiseDocument(d->doc.get(), d->declaration, 0);
        d->textPending = false;
        xml::rememberText(d->text, d->doc.get());
    }
    return d->text;
}

} // namespace platform::fiscalcom
