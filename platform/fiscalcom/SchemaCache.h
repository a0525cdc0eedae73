#pragma once

// Compiled XSD schemas, cached per schema folder for the whole run: a schema
// folder is indexed once (root element name -> file) and each file is
// compiled on first use.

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

    // Drops every compiled schema (tests that rewrite a schema folder).
    void clear();

private:
    SchemaCache() = default;
};

} // namespace platform::fiscalcom
