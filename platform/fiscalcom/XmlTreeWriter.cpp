/*
 * Writes XML text from a libxml2 tree by direct recursion over its nodes, appending to a caller's
 * std::string. `CanonicalWriter` produces the inclusive canonical form. `apex` gathers the
 * declarations in scope from the ancestors. `element_` then writes each element with only the
 * declarations not yet rendered, sorts attributes by name and drops comments, using `m_rendered`
 * as a scope stack trimmed on exit. `serialise` writes the saved form with declarations and
 * attributes in stored order. Both stop with false at the first node or declaration they do not
 * handle, and the public functions then cut out back to its length on entry.
 */
#include "platform/fiscalcom/XmlTreeWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::fiscalcom::xml {

namespace {

const char *text(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

bool isXmlNamespace(const xmlNs *ns)
{
    return ns->href && xmlStrEqual(ns->href, XML_XML_NAMESPACE);
}

// The replacement of each byte that a form escapes; null where it is kept.
using EscapeTable = const char *const[256];

// Holds four escape maps built once. The canonical maps use hexadecimal references and leave '>'
// unescaped in attributes; the saved maps use decimal references and also escape '>' in
// attributes. For example, a carriage return in text becomes &#xD; canonically and &#13; when
// saved.
struct Tables
{
    const char *c14nText[256] = {};
    const char *c14nAttribute[256] = {};
    const char *savedText[256] = {};
    const char *savedAttribute[256] = {};

    Tables()
    {
        c14nText['&'] = "&amp;";
        c14nText['<'] = "&lt;";
        c14nText['>'] = "&gt;";
        c14nText['\r'] = "&#xD;";
        c14nAttribute['&'] = "&amp;";
        c14nAttribute['<'] = "&lt;";
        c14nAttribute['"'] = "&quot;";
        c14nAttribute['\t'] = "&#x9;";
        c14nAttribute['\n'] = "&#xA;";
        c14nAttribute['\r'] = "&#xD;";
        savedText['&'] = "&amp;";
        savedText['<'] = "&lt;";
        savedText['>'] = "&gt;";
        savedText['\r'] = "&#13;";
        savedAttribute['&'] = "&amp;";
        savedAttribute['<'] = "&lt;";
        savedAttribute['>'] = "&gt;";
        savedAttribute['"'] = "&quot;";
        savedAttribute['\t'] = "&#9;";
        savedAttribute['\n'] = "&#10;";
        savedAttribute['\r'] = "&#13;";
    }
};

const Tables &tables()
{
    // A function-local static, so the tables are built on first use, once per process, with
    // thread-safe initialisation.
    static const Tables t;
    return t;
}

template<typename Out>
void put(Out &out, const char *s, std::size_t n)
{
    // The size_t count is converted to Out's own size type before the append.
    out.append(s, decltype(out.size())(n));
}

template<typename Out>
void put(Out &out, const char *s)
{
    put(out, s, std::strlen(s));
}

template<typename Out>
void put(Out &out, const xmlChar *s)
{
    put(out, text(s));
}

// Copies s, replacing the bytes the table names, in runs between them.
template<typename Out>
void putEscaped(Out &out, const xmlChar *s, EscapeTable &escape)
{
    // A null string writes nothing. Each unescaped run is copied in one call; for example, "a&b"
    // writes "a", then "&amp;", then "b" after the loop.
    if (!s)
        return;
    const xmlChar *run = s;
    const xmlChar *p = s;
    for (; *p; ++p) {
        if (const char *replacement = escape[*p]) {
            put(out, text(run), std::size_t(p - run));
            put(out, replacement);
            run = p + 1;
        }
    }
    put(out, text(run), std::size_t(p - run));
}

// ' name="value"', the value's text children escaped by the table.
template<typename Out>
void putAttribute(Out &out, const xmlAttr *a, EscapeTable &escape)
{
    put(out, " ", 1);
    put(out, a->name);
    put(out, "=\"", 2);
    // Only text children are expected here, since both callers run `plainAttribute` before writing
    // an attribute.
    for (const xmlNode *child = a->children; child; child = child->next)
        putEscaped(out, child->content, escape);
    put(out, "\"", 1);
}

template<typename Out>
void putQualifiedName(Out &out, const xmlNode *element)
{
    // An empty prefix is treated like none, so the name is written unprefixed.
    if (element->ns && element->ns->prefix && *element->ns->prefix) {
        put(out, element->ns->prefix);
        put(out, ":", 1);
    }
    put(out, element->name);
}

// A declaration both writers take: the others (the xml prefix declared,
// a prefix bound to nothing, a quote in the name, which changes how libxml2
// quotes it) are left to libxml2.
bool plainDeclaration(const xmlNs *ns)
{
    if (ns->type != XML_NAMESPACE_DECL || !ns->href || std::strchr(text(ns->href), '"'))
        return false;
    // A named prefix bound to an empty name is refused; only the default namespace may be empty
    // (xmlns="").
    if (ns->prefix && (xmlStrEqual(ns->prefix, BAD_CAST "xml") || !*ns->href))
        return false;
    return true;
}

// C14N refuses a relative namespace name; only names that plainly start with
// a scheme and hold nothing a URI parser could stumble on are taken here.
bool absoluteName(const xmlChar *href)
{
    if (!*href)
        return true;
    const xmlChar *p = href;
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
        return false;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')
           || *p == '+' || *p == '-' || *p == '.')
        ++p;
    if (*p != ':')
        return false;
    // The loop starts at the colon, which is in the allowed set. Any byte outside that set, such
    // as a space or a byte above 0x7F, refuses the name.
    for (; *p; ++p) {
        const bool allowed = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')
                             || (*p >= '0' && *p <= '9') || std::strchr(":/._~-#?=&;,+@!$*'()", *p);
        if (!allowed || *p == 0)
            return false;
    }
    return true;
}

// Attribute values made only of text: anything else is left to libxml2.
bool plainAttribute(const xmlAttr *attr)
{
    // Attributes in a namespace are refused, as are values holding entity references or other
    // non-text children.
    if (attr->ns)
        return false;
    for (const xmlNode *child = attr->children; child; child = child->next)
        if (child->type != XML_TEXT_NODE)
            return false;
    return true;
}

// Orders the default namespace (null prefix) before every named prefix; two null prefixes compare
// equal.
int comparePrefixes(const xmlChar *a, const xmlChar *b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return xmlStrcmp(a, b);
}

struct Declaration
{
    const xmlChar *prefix;
    const xmlChar *href;
};

template<typename Out>
class CanonicalWriter
{
public:
    explicit CanonicalWriter(Out &out)
        : m_out(out)
    {}

    bool apex(const xmlNode *element)
    {
        // Attributes of the xml namespace are inherited by the apex; namespace
        // declarations of the ancestors become its own.
        std::vector<Declaration> inScope;
        // Walks from the element up through its element ancestors, so the nearest declaration of
        // each prefix is met first and farther ones are shadowed. This writer does not copy xml:
        // attributes, so one on an ancestor refuses the tree.
        for (const xmlNode *n = element; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
            if (n != element)
                for (const xmlAttr *a = n->properties; a; a = a->next)
                    if (a->ns && isXmlNamespace(a->ns))
                        return false;
            for (const xmlNs *ns = n->nsDef; ns; ns = ns->next) {
                if (!plainDeclaration(ns) || !absoluteName(ns->href))
                    return false;
                const bool shadowed
                    = std::any_of(inScope.begin(), inScope.end(), [ns](const Declaration &d) {
                          return comparePrefixes(d.prefix, ns->prefix) == 0;
                      });
                if (!shadowed)
                    inScope.push_back({ns->prefix, ns->href});
            }
        }
        // Every in-scope declaration enters `m_rendered` so descendants compare against it. For
        // example, ancestors declaring xmlns="urn:a" and xmlns:p="urn:p" put both on the apex tag.
        std::vector<Declaration> shown;
        for (const Declaration &d : inScope) {
            m_rendered.push_back(d);
            // An empty default namespace has nothing to undo at the apex.
            if (d.prefix || *d.href)
                shown.push_back(d);
        }
        // The apex's own declarations are already in inScope, which is why `element_` skips its
        // nsDef pass when isApex is true.
        return element_(element, shown, true);
    }

private:
    bool element_(const xmlNode *element, std::vector<Declaration> &shown, bool isApex)
    {
        // Records the stack size on entry so this element's declarations are popped on exit. The
        // apex keeps its entries because each writer is used for one apex only.
        const std::size_t scope = isApex ? 0 : m_rendered.size();
        if (!isApex) {
            for (const xmlNs *ns = element->nsDef; ns; ns = ns->next) {
                if (!plainDeclaration(ns) || !absoluteName(ns->href))
                    return false;
                // A declaration is shown only when it differs from the nearest rendered binding of
                // its prefix. With no binding, only the empty default namespace is already in
                // effect. For example, if the parent rendered xmlns:p="urn:p", a child's
                // xmlns:p="urn:p" is dropped but xmlns:p="urn:q" is shown.
                const Declaration *nearest = nullptr;
                for (auto it = m_rendered.rbegin(); it != m_rendered.rend(); ++it)
                    if (comparePrefixes(it->prefix, ns->prefix) == 0) {
                        nearest = &*it;
                        break;
                    }
                const bool alreadyRendered = nearest ? xmlStrEqual(nearest->href, ns->href)
                                                     : !ns->prefix && !*ns->href;
                if (!alreadyRendered)
                    shown.push_back({ns->prefix, ns->href});
            }
            // Pushed after the comparison loop, so declarations on one element are compared only
            // with their ancestors', not with each other.
            for (const xmlNs *ns = element->nsDef; ns; ns = ns->next)
                m_rendered.push_back({ns->prefix, ns->href});
        }
        // Declarations sort with the default first, then by prefix bytes. Attributes then sort by
        // name alone, which is enough because attributes in a namespace were refused.
        std::sort(shown.begin(), shown.end(), [](const Declaration &a, const Declaration &b) {
            return comparePrefixes(a.prefix, b.prefix) < 0;
        });

        std::vector<const xmlAttr *> attributes;
        for (const xmlAttr *a = element->properties; a; a = a->next) {
            if (!plainAttribute(a))
                return false;
            attributes.push_back(a);
        }
        std::sort(attributes.begin(), attributes.end(), [](const xmlAttr *a, const xmlAttr *b) {
            return xmlStrcmp(a->name, b->name) < 0;
        });

        const Tables &t = tables();
        put(m_out, "<", 1);
        putQualifiedName(m_out, element);
        for (const Declaration &d : shown) {
            if (d.prefix) {
                put(m_out, " xmlns:", 7);
                put(m_out, d.prefix);
                put(m_out, "=\"", 2);
            } else {
                put(m_out, " xmlns=\"", 8);
            }
            put(m_out, d.href);
            put(m_out, "\"", 1);
        }
        for (const xmlAttr *a : attributes)
            putAttribute(m_out, a, t.c14nAttribute);
        put(m_out, ">", 1);

        std::vector<Declaration> childShown;
        for (const xmlNode *child = element->children; child; child = child->next) {
            switch (child->type) {
            case XML_ELEMENT_NODE:
                // childShown is emptied for each child element, so one sibling's declarations
                // never reach the next.
                childShown.clear();
                if (!element_(child, childShown, false))
                    return false;
                break;
            case XML_TEXT_NODE:
                putEscaped(m_out, child->content, t.c14nText);
                break;
            // Comments are left out of this canonical form.
            case XML_COMMENT_NODE:
                break;
            // CDATA, processing instructions, entity references and any other node type refuse the
            // whole subtree.
            default:
                return false;
            }
        }
        // An empty element still gets a separate start and end tag, never a self-closing one.
        put(m_out, "</", 2);
        putQualifiedName(m_out, element);
        put(m_out, ">", 1);
        // Restores the namespace scope to what the parent saw before the next sibling is written.
        if (!isApex)
            m_rendered.resize(scope);
        return true;
    }

    Out &m_out;
    std::vector<Declaration> m_rendered; // the namespaces in scope, nearest last
};

// Unlike the canonical writer, `serialise` keeps declarations and attributes in stored order and
// writes only each element's own declarations.
template<typename Out>
bool serialise(const xmlNode *element, Out &out)
{
    const Tables &t = tables();
    put(out, "<", 1);
    if (element->ns && element->ns->prefix) {
        put(out, element->ns->prefix);
        put(out, ":", 1);
    }
    put(out, element->name);
    for (const xmlNs *ns = element->nsDef; ns; ns = ns->next) {
        if (!plainDeclaration(ns))
            return false;
        if (ns->prefix) {
            put(out, " xmlns:", 7);
            put(out, ns->prefix);
            put(out, "=\"", 2);
        } else {
            put(out, " xmlns=\"", 8);
        }
        put(out, ns->href);
        put(out, "\"", 1);
    }
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        if (!plainAttribute(a))
            return false;
        // Without a declared encoding libxml2 writes characters beyond ASCII
        // in attributes as references; those are left to it.
        for (const xmlNode *child = a->children; child; child = child->next)
            for (const xmlChar *p = child->content; p && *p; ++p)
                if (*p >= 0x80)
                    return false;
        putAttribute(out, a, t.savedAttribute);
    }
    // Only an element with no children at all is self-closed; one holding an empty text node gets
    // a start and end tag.
    if (!element->children) {
        put(out, "/>", 2);
        return true;
    }
    put(out, ">", 1);
    for (const xmlNode *child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            // A child whose parent pointer disagrees with the element being written is refused.
            if (child->parent != element || !serialise(child, out))
                return false;
            break;
        case XML_TEXT_NODE:
            // Text nodes with libxml2's "textnoenc" name, which libxml2 writes without escaping,
            // are left to libxml2.
            if (xmlStrEqual(child->name, BAD_CAST "textnoenc"))
                return false;
            putEscaped(out, child->content, t.savedText);
            break;
        case XML_COMMENT_NODE:
            // A comment with null content is skipped entirely; otherwise its text is written as
            // stored, without escaping.
            if (child->content) {
                put(out, "<!--", 4);
                put(out, child->content);
                put(out, "-->", 3);
            }
            break;
        default:
            return false;
        }
    }
    put(out, "</", 2);
    if (element->ns && element->ns->prefix) {
        put(out, element->ns->prefix);
        put(out, ":", 1);
    }
    put(out, element->name);
    put(out, ">", 1);
    return true;
}

} // namespace

// Records out's length so that a refusal anywhere in the walk cuts the partial output away.
bool appendCanonical(const xmlNode *element, std::string &out)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    const std::size_t size = out.size();
    CanonicalWriter<std::string> writer(out);
    if (writer.apex(element))
        return true;
    out.resize(size);
    return false;
}

bool appendSerialised(const xmlNode *element, std::string &out)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    // Records the length as above; `serialise` may have written part of the tree before refusing.
    const std::size_t size = out.size();
    if (serialise(element, out))
        return true;
    out.resize(size);
    return false;
}

} // namespace platform::fiscalcom::xml
