#pragma once

// The one XML writer of the program: a tree of element nodes rendered as
// compact one-line text in the order the caller built it, which is what the
// authority's schemas and the signer expect. Reading is left to libxml2,
// used by the extraction operations of TXMLUtils.

#include "lib/core/Exception.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

// A document handed to the extraction operations does not parse.
MDFE_DECLARE_EXCEPTION(EXmlParseError, Exception);
// The element looked up in a document is not there.
MDFE_DECLARE_EXCEPTION(EXmlNodeNotFound, Exception);

class TTagNode
{
public:
    explicit TTagNode(const QString &name);
    ~TTagNode();
    TTagNode(const TTagNode &) = delete;
    TTagNode &operator=(const TTagNode &) = delete;

    const QString &Name() const { return m_name; }
    const QString &Text() const { return m_text; }
    // Entries "name=value" in the order of addition.
    const QStringList &Attributes() const { return m_attributes; }
    int ChildCount() const { return int(m_children.size()); }
    TTagNode *Child(int index) const { return m_children.at(size_t(index)).get(); }
    TTagNode *Parent() const { return m_parent; }

    // The value is written as given: callers pass only values that need no
    // escaping (namespaces, identifiers, version numbers).
    void AddAttribute(const QString &name, const QString &value);
    // With escape true, & < > " and ' become entities (each exactly once: a
    // text that already holds an entity gets its ampersand escaped too).
    void SetText(const QString &text, bool escape);
    // The text as SetText(text, true) stores it.
    static QString EscapeText(const QString &text);
    TTagNode *AddChild(const QString &name);
    // Takes ownership of `node`.
    TTagNode *AddChildNode(std::unique_ptr<TTagNode> node);

    QString ToXml(bool selfClosing) const;

private:
    friend class TXmlBuilder;
    void appendXml(QString &out, bool selfClosing) const;

    QString m_name;
    QString m_text;
    QStringList m_attributes;
    std::vector<std::unique_ptr<TTagNode>> m_children;
    TTagNode *m_parent = nullptr;
};

class TXmlBuilder
{
public:
    TXmlBuilder(const QString &version, const QString &encoding, const QString &rootName);
    ~TXmlBuilder();
    TXmlBuilder(const TXmlBuilder &) = delete;
    TXmlBuilder &operator=(const TXmlBuilder &) = delete;

    const QString &Version() const { return m_version; }
    const QString &Encoding() const { return m_encoding; }
    TTagNode *Root() const { return m_root.get(); }

    // The declaration followed directly by the root element. The text is
    // meant to be written out as UTF-8, which is what callers declare.
    QString GetXml(bool selfClosing) const;

    // The libxml2 document that parsing GetXml's UTF-8 text gives, built
    // without the text: the same elements, texts, attributes, default
    // namespaces and line numbers. Null when only the parser can settle what
    // the tree holds (markup or references other than the five entities in
    // a text, line ends, prefixed or malformed names, repeated
    // attributes, characters XML refuses, an encoding other than UTF-8): the
    // text is then for the parser, which gives the verdict it always gave.
    // The caller frees the document (xmlFreeDoc).
    _xmlDoc *BuildDocument() const;

private:
    QString m_version;
    QString m_encoding;
    std::unique_ptr<TTagNode> m_root;
};

// The value the parser reads from a text between tags (or, with attribute,
// between the quotes of an attribute) as UTF-8 in utf8, when the five
// entities are all it has to resolve (a line end also counts as more: it
// would move the parser's line numbers); false when the parser has more to
// settle. What BuildDocument takes a text or attribute value through.
bool XmlPlainValue(QStringView text, bool attribute, std::string &utf8);

class TXMLUtils
{
public:
    TXMLUtils() = delete;

    // The top-level element "MDFe" of the document, with all its content.
    // Blank input raises uAppCore::EValidationError; a document that does not
    // parse raises EXmlParseError; no such element raises EXmlNodeNotFound.
    static QString ExtractMDFeXml(const QString &xml);
    // The top-level element "NFe"; for an "enviNFe" envelope, its child "NFe"
    // of the NF-e namespace.
    static QString ExtractNFeXml(const QString &xml);
    // Creates (or replaces) the file and writes the text as UTF-8: no byte
    // order mark, nothing added. The write is checked to the last byte and
    // flushed to the disk before the file takes its name (a new file is the
    // owner's only, 0600); a full disk or any short write raises
    // EFCreateError naming the file, and the file that was there stays.
    static void SaveStringToFile(const QString &text, const QString &fileName);

    // The text parsed with libxml2, which never fetches anything from outside
    // it (no network, entities not substituted); the document is freed with
    // its last reference. Text that does not parse raises EXmlParseError.
    static std::shared_ptr<_xmlDoc> ParseXml(const QByteArray &utf8);
    // An element as the UTF-8 text of a document of its own (no declaration),
    // so that the namespaces it inherits from its ancestors are declared on it.
    static QByteArray ElementXml(_xmlNode *element);
};
