#pragma once

// libxml2 helpers shared by the component's units: safe parsing (no network,
// no external entities), element look-up by local name and namespace, and
// serialisation of one element with the namespaces it needs.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>
#include <optional>

namespace platform::fiscalcom::xml {

struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Parses UTF-8 (or self-declared) bytes; nullptr with the parser's message
// in error when the text is not well-formed XML.
DocPtr parse(const QByteArray &bytes, QString *error);

QString localName(const xmlNode *node);
QString namespaceUri(const xmlNode *node);
QString attribute(const xmlNode *node, const char *name);
QString text(const xmlNode *node);

// First element child (any name when localName is empty; any namespace when
// ns is null).
xmlNode *firstChildElement(const xmlNode *parent, const char *localName = nullptr,
                           const char *ns = nullptr);
// First element, in document order below root (root included), with that
// local name.
xmlNode *findElement(xmlNode *root, const char *localName, const char *ns = nullptr);

// The element and its subtree as UTF-8 text without declaration; namespaces
// declared on ancestors are declared on the element.
QByteArray serialiseElement(const xmlNode *element);
// A new document whose root is a copy of element (namespaces reconciled).
DocPtr copyToDocument(const xmlNode *element);

// The text a component document last held on this thread (as loaded, or as
// signed) and the local name of its root element, so a web service handed
// the same bytes knows what they hold without parsing them again.
void rememberText(const QByteArray &text, const xmlDoc *doc);
// The root's local name when text is, byte for byte, the text remembered last.
std::optional<QByteArray> rememberedRoot(const QByteArray &text);

} // namespace platform::fiscalcom::xml
