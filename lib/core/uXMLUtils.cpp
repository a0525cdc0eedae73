/*
 * Builds XML from an in-memory tag tree and reads XML through libxml2. A TXmlBuilder owns a root
 * TTagNode, and each node owns its children. GetXml writes the tree as text, while BuildDocument
 * writes the same tree straight into a libxml2 document. BuildDocument returns null whenever it
 * cannot give exactly what parsing that text would, leaving the text route to the caller. On the
 * reading side, ParseXml turns parser failures into EXmlParseError with line and column, and the
 * Extract functions pull one element out and serialise it alone. SaveStringToFile writes UTF-8
 * through a durable write.
 */
#include "lib/core/uXMLUtils.h"

#include "lib/core/uAppCore.h"
#include "platform/os/SafeFile.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <string>

namespace {

// The namespace an NFe element must carry to be taken from inside an enviNFe root.
const char NFeNamespace[] = "http://www.portalfiscal.inf.br/nfe";

// Text, comment and other non-element nodes never match. node->name is the local name, so a prefix
// is not compared.
bool hasName(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE
           && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

std::shared_ptr<xmlDoc> parseDocument(const QString &xml)
{
    // Blank or whitespace-only input is refused before the parser runs, with a validation message
    // instead of a parse error.
    if (xml.trimmed().isEmpty())
        throw uAppCore::EValidationError(
            QStringLiteral("XML não informado. Verifique e tente novamente"));
    return TXMLUtils::ParseXml(xml.toUtf8());
}

xmlNode *topLevelElement(xmlDoc *doc, const char *name)
{
    // Only the document's own children are searched, so in practice the wanted element must be the
    // root. Comments and processing instructions beside it are skipped.
    for (xmlNode *node = doc->children; node; node = node->next) {
        if (hasName(node, name))
            return node;
    }
    throw EXmlNodeNotFound(QStringLiteral("Node \"%1\" not found").arg(QLatin1StringView(name)));
}

QString serialise(xmlNode *node)
{
    return QString::fromUtf8(TXMLUtils::ElementXml(node));
}

} // namespace

TTagNode::TTagNode(const QString &name)
    : m_name(name)
{}

TTagNode::~TTagNode() = default;

void TTagNode::AddAttribute(const QString &name, const QString &value)
{
    // Stored as one "name=value" string and split at the first "=" when written.
    // AddAttribute("Id", "a=b") stores "Id=a=b", which is written back as Id="a=b". The value is
    // not escaped here.
    m_attributes.append(name + QLatin1Char('=') + value);
}

void TTagNode::SetText(const QString &text, bool escape)
{
    // With escape false, the text is written exactly as given, so it must already be valid XML
    // character data.
    m_text = escape ? EscapeText(text) : text;
}

QString TTagNode::EscapeText(const QString &text)
{
    auto entity = [](char16_t c) -> QLatin1StringView {
        switch (c) {
        case '&':
            return QLatin1StringView("&amp;");
        case '<':
            return QLatin1StringView("&lt;");
        case '>':
            return QLatin1StringView("&gt;");
        case '"':
            return QLatin1StringView("&quot;");
        case '\'':
            return QLatin1StringView("&#39;");
        }
        return {};
    };
    // Most texts hold nothing to escape and are shared as they are; the
    // others are copied in runs between the characters that change.
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    const char16_t *p = begin;
    // Finds the first character that needs an entity. If there is none, the original text is
    // returned, sharing its data without a copy.
    while (p != end && entity(*p).isNull())
        ++p;
    if (p == end)
        return text;
    QString escaped;
    // Reserves room for about one entity per eight characters plus a margin. Longer results just
    // grow the string.
    escaped.reserve(text.size() + text.size() / 8 + 8);
    const char16_t *run = begin;
    for (; p != end; ++p) {
        const QLatin1StringView replacement = entity(*p);
        if (replacement.isNull())
            continue;
        // Copies the unchanged run before the special character, then its entity. For "a<b" this
        // copies "a", then appends "&lt;", and the tail "b" is added after the loop.
        escaped.append(reinterpret_cast<const QChar *>(run), p - run);
        escaped.append(replacement);
        run = p + 1;
    }
    escaped.append(reinterpret_cast<const QChar *>(run), end - run);
    return escaped;
}

TTagNode *TTagNode::AddChild(const QString &name)
{
    // The returned pointer is owned by this node's children and stays valid while this node lives.
    // The unique_ptr keeps the child at a fixed address even when the vector grows.
    return AddChildNode(std::make_unique<TTagNode>(name));
}

TTagNode *TTagNode::AddChildNode(std::unique_ptr<TTagNode> node)
{
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

QString TTagNode::ToXml(bool selfClosing) const
{
    QString out;
    appendXml(out, selfClosing);
    return out;
}

void TTagNode::appendXml(QString &out, bool selfClosing) const
{
    out += QLatin1Char('<');
    out += m_name;
    // Attributes come out in insertion order, in double quotes, with their values exactly as
    // stored.
    for (const QString &entry : m_attributes) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        out += QLatin1Char(' ');
        out += QStringView(entry).left(eq);
        out += QLatin1StringView("=\"");
        out += QStringView(entry).mid(eq + 1);
        out += QLatin1Char('"');
    }
    // A node with no text and no children is written as "<a/>" when selfClosing is set, otherwise
    // as "<a></a>".
    if (m_text.isEmpty() && m_children.empty()) {
        if (selfClosing) {
            out += QLatin1StringView("/>");
        } else {
            out += QLatin1StringView("></");
            out += m_name;
            out += QLatin1Char('>');
        }
        return;
    }
    out += QLatin1Char('>');
    // Text is written before all children, so a node with both produces "<a>text<b/></a>".
    out += m_text;
    for (const auto &child : m_children)
        child->appendXml(out, selfClosing);
    out += QLatin1StringView("</");
    out += m_name;
    out += QLatin1Char('>');
}

TXmlBuilder::TXmlBuilder(const QString &version, const QString &encoding, const QString &rootName)
    : m_version(version)
    , m_encoding(encoding)
    , m_root(std::make_unique<TTagNode>(rootName))
{}

TXmlBuilder::~TXmlBuilder() = default;

QString TXmlBuilder::GetXml(bool selfClosing) const
{
    QString out
        = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>").arg(m_version, m_encoding);
    m_root->appendXml(out, selfClosing);
    return out;
}

namespace {

bool isNameStart(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Plain ASCII names only: anything else is left to the parser.
bool plainName(QStringView name)
{
    if (name.isEmpty() || !isNameStart(name.front().unicode()))
        return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (!isNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

// Turns one attribute value or text exactly as GetXml would write it into the UTF-8 bytes the
// parser would store, with the listed entities resolved. It returns false whenever parsing that
// text could fail or yield different content; out then holds nothing useful.
bool XmlPlainValue(QStringView text, bool attribute, std::string &out)
{
    static const struct
    {
        QLatin1StringView entity;
        char character;
    } entities[] = {{QLatin1StringView("&amp;"), '&'},  {QLatin1StringView("&lt;"), '<'},
                    {QLatin1StringView("&gt;"), '>'},   {QLatin1StringView("&quot;"), '"'},
                    {QLatin1StringView("&apos;"), '\''}, {QLatin1StringView("&#39;"), '\''}};
    // Written through a cursor into room for the longest result (three
    // bytes a UTF-16 unit), then cut to what was written: a manifest's
    // texts are hundreds of kilobytes, byte by byte appends cost more than
    // the rest of the tree.
    const qsizetype size = text.size();
    // A UTF-16 unit never needs more than three UTF-8 bytes. A surrogate pair is two units but
    // needs only four bytes, so the buffer is never overrun.
    out.resize(std::size_t(size) * 3);
    char *const begin = out.data();
    char *o = begin;
    const char16_t *const data = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            if (c == '&') {
                const QStringView rest = text.sliced(i);
                const auto *e = std::find_if(std::begin(entities), std::end(entities),
                                             [&](const auto &x) { return rest.startsWith(x.entity); });
                // Any other reference, such as "&#60;" or "&nbsp;", is refused rather than
                // resolved here.
                if (e == std::end(entities))
                    return false;
                *o++ = e->character;
                // The loop's own ++i moves past the last character, so "&lt;" (4 characters)
                // advances i by 3 here.
                i += e->entity.size() - 1;
                continue;
            }
            // A line end would move the parser's line numbers, which name
            // the place of a schema refusal.
            if (c == '<' || (c < 0x20 && c != '\t'))
                return false;
            // In an attribute, a raw quote would end the value, and the parser turns a tab into a
            // space. In text, "]]>" is not allowed in character data.
            if (attribute ? (c == '"' || c == '\t')
                          : (c == '>' && i >= 2 && data[i - 1] == ']' && data[i - 2] == ']'))
                return false;
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate must be followed by a low one. The pair then becomes one code point
            // of four bytes, and ++i consumes the low half.
            if (i + 1 >= size || !QChar::isLowSurrogate(data[i + 1]))
                return false;
            const char32_t u = QChar::surrogateToUcs4(c, data[++i]);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            // A lone low surrogate, U+FFFE and U+FFFF are not XML characters, so the parser would
            // refuse them.
            return false;
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(std::size_t(o - begin));
    return true;
}

namespace {

// A plain name (checked ASCII) as the C string libxml2 takes.
const xmlChar *asciiName(QStringView name, std::string &out)
{
    // Narrows each unit to one byte, relying on plainName having accepted the name first. The
    // pointer is valid only until the next call that reuses out.
    out.assign(std::size_t(name.size()), '\0');
    for (qsizetype i = 0; i < name.size(); ++i)
        out[std::size_t(i)] = char(name[i].unicode());
    return reinterpret_cast<const xmlChar *>(out.c_str());
}

// One line: the parser gives every node of GetXml's text line 1.
constexpr unsigned short kLine = 1;

// Reused across the whole tree, so each node and attribute does not allocate fresh strings.
struct Buffers
{
    std::string name;
    std::string value;
};

// Mirrors one TTagNode and its subtree under parent, or as the root when parent is null. Returning
// false at any point tells BuildDocument to throw the whole document away.
bool buildElement(const TTagNode &source, xmlDoc *doc, xmlNode *parent, xmlNs *inherited,
                  Buffers &buffers)
{
    if (!plainName(source.Name()))
        return false;
    // Created without a namespace. The namespace is only known after all attributes are read,
    // since an xmlns may follow other attributes.
    xmlNode *node = xmlNewDocNode(doc, nullptr, asciiName(source.Name(), buffers.name), nullptr);
    if (!node)
        return false;
    node->line = kLine;
    if (parent)
        xmlAddChild(parent, node);
    else
        xmlDocSetRootElement(doc, node);
    // Starts from the parent's default namespace, so an element without xmlns inherits it as it
    // would when parsed.
    xmlNs *ns = inherited;
    const QStringList &attributes = source.Attributes();
    for (qsizetype a = 0; a < attributes.size(); ++a) {
        const QString &entry = attributes.at(a);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        const QStringView attrName = QStringView(entry).left(eq);
        if (!plainName(attrName)
            || !XmlPlainValue(QStringView(entry).mid(eq + 1), true, buffers.value))
            return false;
        // A repeated attribute name is a well-formedness error for the parser, so it is refused
        // here too. The check compares each attribute with all earlier ones.
        for (qsizetype b = 0; b < a; ++b)
            if (QStringView(attributes.at(b)).left(attributes.at(b).indexOf(QLatin1Char('=')))
                == attrName)
                return false;
        const xmlChar *value = reinterpret_cast<const xmlChar *>(buffers.value.c_str());
        // xmlns becomes a namespace declaration with no prefix, not an ordinary attribute. An
        // empty xmlns="" would undeclare the namespace, which this route does not reproduce.
        if (attrName == QLatin1StringView("xmlns")) {
            if (buffers.value.empty())
                return false;
            ns = xmlNewNs(node, value, nullptr);
            if (!ns)
                return false;
            continue;
        }
        if (!xmlNewProp(node, asciiName(attrName, buffers.name), value))
            return false;
    }
    // Applied after all attributes so that an xmlns in any position governs the element.
    xmlSetNs(node, ns);
    if (!source.Text().isEmpty()) {
        if (!XmlPlainValue(source.Text(), false, buffers.value))
            return false;
        // Given an explicit length because the UTF-8 buffer is cut to what XmlPlainValue wrote.
        xmlNode *text = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar *>(buffers.value.data()),
                                         int(buffers.value.size()));
        if (!text)
            return false;
        text->line = kLine;
        xmlAddChild(node, text);
    }
    // Recursion depth equals the tree's depth, and children keep their order. The first failure
    // stops the walk.
    for (int i = 0; i < source.ChildCount(); ++i)
        if (!buildElement(*source.Child(i), doc, node, ns, buffers))
            return false;
    return true;
}

} // namespace

xmlDoc *TXmlBuilder::BuildDocument() const
{
    // Only "1.0" with UTF-8 in any letter case is built here. Any other declaration returns null,
    // and the text route must be used.
    if (m_encoding.compare(QLatin1StringView("utf-8"), Qt::CaseInsensitive) != 0
        || m_version != QLatin1StringView("1.0"))
        return nullptr;
    std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> doc(
        xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")), xmlFreeDoc);
    if (!doc)
        return nullptr;
    const QByteArray encoding = m_encoding.toUtf8();
    // A duplicate, so the document owns its encoding string and frees it with the rest.
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>(encoding.constData()));
    // Names kept once in a dictionary, as the parser keeps them.
    doc->dict = xmlDictCreate();
    Buffers buffers;
    // On any failure the unique_ptr frees the partly built document. On success, release hands
    // ownership to the caller, who must free it with xmlFreeDoc.
    if (!doc->dict || !buildElement(*m_root, doc.get(), nullptr, nullptr, buffers))
        return nullptr;
    return doc.release();
}

std::shared_ptr<xmlDoc> TXMLUtils::ParseXml(const QByteArray &utf8)
{
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt)
        throw EXmlParseError(QStringLiteral("Não foi possível criar o leitor de XML"));
    // The input is read as UTF-8 whatever its declaration says. XML_PARSE_NONET stops any network
    // fetch, and the two silencing flags keep libxml2 from printing errors, which are still
    // recorded on the context.
    xmlDoc *doc = xmlCtxtReadMemory(ctxt.get(),
                                    utf8.constData(),
                                    int(utf8.size()),
                                    nullptr,
                                    "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        // With no recorded error, line and column are 0 and the detail says the document is empty.
        // int2 carries the column libxml2 records.
        const xmlError *error = xmlCtxtGetLastError(ctxt.get());
        const QString detail = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                                       : QStringLiteral("documento vazio");
        throw EXmlParseError(QStringLiteral("XML inválido (linha %1, coluna %2): %3")
                                 .arg(error ? error->line : 0)
                                 .arg(error ? error->int2 : 0)
                                 .arg(detail));
    }
    // Shared ownership with xmlFreeDoc as the deleter, so nodes taken from it stay valid only
    // while a copy of the pointer lives.
    return std::shared_ptr<xmlDoc>(doc, xmlFreeDoc);
}

QByteArray TXMLUtils::ElementXml(xmlNode *element)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> copy(
        xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")), xmlFreeDoc);
    // The third argument 1 makes a recursive copy, so the whole subtree moves into a fresh
    // document and can be saved on its own.
    xmlNode *root = xmlDocCopyNode(element, copy.get(), 1);
    xmlDocSetRootElement(copy.get(), root);
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
    // XML_SAVE_NO_DECL leaves out the XML declaration, so the result is just the element's markup.
    xmlSaveCtxt *ctxt = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(ctxt, root);
    xmlSaveClose(ctxt);
    // The bytes are copied into the QByteArray before the buffer and the copied document are freed
    // at scope end.
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())),
                      xmlBufferLength(buffer.get()));
}

QString TXMLUtils::ExtractMDFeXml(const QString &xml)
{
    const auto doc = parseDocument(xml);
    // The MDFe element must be the root, or EXmlNodeNotFound is raised.
    return serialise(topLevelElement(doc.get(), "MDFe"));
}

QString TXMLUtils::ExtractNFeXml(const QString &xml)
{
    const auto doc = parseDocument(xml);
    xmlNode *root = xmlDocGetRootElement(doc.get());
    // Without an enviNFe root, the document's own top-level NFe element is taken.
    if (!root || !hasName(root, "enviNFe"))
        return serialise(topLevelElement(doc.get(), "NFe"));
    for (xmlNode *node = root->children; node; node = node->next) {
        // Only direct children of enviNFe are searched. An NFe without a namespace, or with
        // another one, is skipped.
        if (hasName(node, "NFe") && node->ns
            && xmlStrcmp(node->ns->href, reinterpret_cast<const xmlChar *>(NFeNamespace)) == 0)
            return serialise(node);
    }
    throw EXmlNodeNotFound(QStringLiteral("Node \"NFe\" not found"));
}

void TXMLUtils::SaveStringToFile(const QString &text, const QString &fileName)
{
    // Written beside and renamed over the old file, so a failed write never
    // leaves a half file or loses the one that was there; a full disk is an
    // error, not an empty file under the final name.
    const QString error = platform::os::writeFileDurably(fileName, text.toUtf8());
    // A non-empty message from the write means it failed, and that message becomes the
    // EFCreateError text.
    if (!error.isEmpty())
        throw EFCreateError(error);
}
