/*
 * Wraps libxml2 for the component. `parse` turns bytes into an owned document, with network access
 * off and the parser's own messages suppressed. The accessors read names, namespace URIs,
 * attributes and text into QString and accept null nodes. The finders walk either the direct
 * children or the whole subtree, matching a local name and an optional namespace URI.
 * `serialiseElement` copies the element into a fresh document before saving, so the namespaces it
 * inherits travel with it. `rememberText` and `rememberedRoot` share one thread-local record, so a
 * lookup succeeds only on the thread that stored the text, and only for identical bytes.
 */
#include "platform/fiscalcom/XmlSupport.h"

#include "platform/fiscalcom/Libraries.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace platform::fiscalcom::xml {

DocPtr parse(const QByteArray &bytes, QString *error)
{
    // `initialiseLibraries` is called on every parse, before any parser context exists.
    initialiseLibraries();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        if (error)
            *error = QStringLiteral("sem memória para o analisador XML");
        return nullptr;
    }
    // No XML_PARSE_NOENT / DTDLOAD: entities are never expanded from outside.
    DocPtr doc(xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), "documento.xml",
                                 nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
    // A document without a root element is treated like a failed parse. The message is read from
    // the context while it still exists, and "documento vazio" is used when the parser recorded no
    // message.
    if ((!doc || !xmlDocGetRootElement(doc.get())) && error) {
        const xmlError *last = xmlCtxtGetLastError(ctxt);
        *error = last && last->message
                     ? QStringLiteral("linha %1: %2")
                           .arg(last->line)
                           .arg(QString::fromUtf8(last->message).trimmed())
                     : QStringLiteral("documento vazio");
    }
    // The context is freed only after its last error has been read, because that error belongs to
    // the context.
    xmlFreeParserCtxt(ctxt);
    // The document is dropped here rather than inside the error branch, so a caller passing a null
    // error pointer also gets nullptr for a root-less document.
    if (doc && !xmlDocGetRootElement(doc.get()))
        doc.reset();
    return doc;
}

QString localName(const xmlNode *node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char *>(node->name))
                              : QString();
}

QString namespaceUri(const xmlNode *node)
{
    return node && node->ns && node->ns->href
               ? QString::fromUtf8(reinterpret_cast<const char *>(node->ns->href))
               : QString();
}

QString attribute(const xmlNode *node, const char *name)
{
    if (!node)
        return {};
    // `xmlGetNoNsProp` matches only attributes without a namespace, so a prefixed attribute of the
    // same name yields an empty string. The returned copy is owned here and freed after
    // conversion.
    xmlChar *value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    QString result = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return result;
}

QString text(const xmlNode *node)
{
    if (!node)
        return {};
    // `xmlNodeGetContent` joins the text of all descendants; for example, <a>x<b>y</b></a> gives
    // "xy".
    xmlChar *content = xmlNodeGetContent(node);
    QString result = content ? QString::fromUtf8(reinterpret_cast<const char *>(content))
                             : QString();
    xmlFree(content);
    return result;
}

// Null name or null ns skips that test. When ns is given, an element with no namespace never
// matches.
static bool matches(const xmlNode *node, const char *name, const char *ns)
{
    if (node->type != XML_ELEMENT_NODE)
        return false;
    if (name && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) != 0)
        return false;
    if (ns && (!node->ns || xmlStrcmp(node->ns->href, reinterpret_cast<const xmlChar *>(ns)) != 0))
        return false;
    return true;
}

xmlNode *firstChildElement(const xmlNode *parent, const char *name, const char *ns)
{
    if (!parent)
        return nullptr;
    for (xmlNode *child = parent->children; child; child = child->next)
        if (matches(child, name, ns))
            return child;
    return nullptr;
}

// Searches depth-first in pre-order: root is tested first, then each element child's whole subtree
// before its next sibling, so the first match in document order wins.
xmlNode *findElement(xmlNode *root, const char *name, const char *ns)
{
    if (!root)
        return nullptr;
    if (matches(root, name, ns))
        return root;
    for (xmlNode *child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNode *found = findElement(child, name, ns))
            return found;
    }
    return nullptr;
}

DocPtr copyToDocument(const xmlNode *element)
{
    DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    // Makes a deep copy into the new document. element must be non-null; `serialiseElement` checks
    // this before calling.
    xmlNode *copy = xmlDocCopyNode(const_cast<xmlNode *>(element), doc.get(), 1);
    // The copy declares on itself the namespaces it took from outside; a
    // reconciliation afterwards would give a nested default namespace (the
    // signature's) a made-up prefix.
    xmlDocSetRootElement(doc.get(), copy);
    return doc;
}

QByteArray serialiseElement(const xmlNode *element)
{
    if (!element)
        return {};
    DocPtr doc = copyToDocument(element);
    xmlBufferPtr buffer = xmlBufferCreate();
    // Writes no XML declaration and uses XML rather than HTML rules, so the bytes start at the
    // element's own start tag.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, xmlDocGetRootElement(doc.get()));
    xmlSaveClose(save);
    QByteArray bytes(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                     xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

namespace {

struct RememberedText
{
    QByteArray text;
    QByteArray root;
};

// One record per thread; remembering text on one thread never changes what another thread sees.
thread_local RememberedText remembered;

} // namespace

void rememberText(const QByteArray &text, const xmlDoc *doc)
{
    const xmlNode *root = doc ? xmlDocGetRootElement(const_cast<xmlDoc *>(doc)) : nullptr;
    if (!root) {
        // Without a root the record is cleared, so earlier text can no longer be matched.
        remembered = {};
        return;
    }
    remembered.text = text;
    remembered.root = QByteArray(reinterpret_cast<const char *>(root->name));
}

std::optional<QByteArray> rememberedRoot(const QByteArray &text)
{
    // The isNull test keeps a cleared record from matching any input, including an empty one.
    if (remembered.text.isNull() || remembered.text != text)
        return std::nullopt;
    return remembered.root;
}

} // namespace platform::fiscalcom::xml
