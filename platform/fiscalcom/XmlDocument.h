#pragma once

// The component's XML document: load a text, name the layout version and the
// schema folder, sign one element with a certificate of a store, validate
// against the schema of the root element (for an MDF-e also each modal and
// event detail against its own schema) and give the text back. The text is
// returned exactly as loaded until it is signed, and exactly as signed after.

#include "platform/fiscalcom/ComponentSettings.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::fiscalcom {

enum class DocumentFamily { Mdfe, Nfe };

class XmlDocument
{
public:
    explicit XmlDocument(DocumentFamily family = DocumentFamily::Mdfe,
                         ComponentSettings settings = componentSettings());
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // Raises ComponentError when the text is not well-formed XML.
    void load(const QByteArray &utf8);
    void load(const QString &text);
    // Takes a document already built in memory, as load would have read it
    // from a text that begins with declaration: until it is signed its text
    // is its serialisation behind that declaration. Raises ComponentError
    // for a document without a root element.
    void adopt(xml::DocPtr doc, const QByteArray &declaration);

    // MDF-e: 3 (layout 3.00). NF-e: 5 (layout 4.00).
    void setVersion(int version);
    void setSchemaFolder(const QString &folder);

    // Signs the first element with that tag using the certificate of that
    // serial in the store of that code (1 user, 2 machine).
    void sign(const QString &tag, const QString &serial, int storeCode);

    // True when the document is valid; otherwise false with the reasons.
    bool validate(QString &errorText);
    bool isValid();

    QByteArray xml() const;

private:
    void requireLoaded() const;
    QString schemaSuffix() const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::fiscalcom
