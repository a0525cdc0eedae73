#pragma once

// Compiled XSD schemas, cached per schema folder for the whole run: a schema
// folder is indexed once (root element name -> file), each file is compiled
// on first use and keeps one validation context that every later validation
// against it reuses.

#include <QString>

#include <libxml/tree.h>

namespace platform::fiscalcom {

class SchemaCache
{
public:
    static SchemaCache &instance();

    // Validates doc against the schema that declares its root element among
    // the folder's files ending in suffix (e.g. "_v3.00.xsd"). False with the
    // validator's messages in error; a missing schema is reported the same way.
    bool validate(const QString &folder, const QString &suffix, xmlDoc *doc, QString &error);
    // The same for one element and its subtree, validated where it stands in
    // its document, against the schema that declares the element.
    bool validate(const QString &folder, const QString &suffix, xmlNode *element, QString &error);

    // Drops every compiled schema (tests that rewrite a schema folder).
    void clear();

private:
    SchemaCache() = default;
    bool validateNode(const QString &folder, const QString &suffix, xmlDoc *doc, xmlNode *element,
                      QString &error);
};

} // namespace platform::fiscalcom
