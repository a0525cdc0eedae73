/*
 * Finds the XSD that declares a given element, compiles it with libxml2 and validates a whole
 * document or one element against it. A folder is resolved to its canonical path once and indexed
 * by "suffix|element" keys. Each schema file then gets a CompiledSchema entry holding the schema
 * as it is and, when RelaxedSchemas gives a usable copy, a compiled relaxed variant. validateNode
 * uses the relaxed variant when that copy says it applies to the element, and otherwise compiles
 * the real schema. Index lookups and compilation run under cacheMutex, and the validation itself
 * runs only under the chosen variant's own validator mutex.
 */
#include "platform/fiscalcom/SchemaCache.h"

#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/PatternCheck.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

namespace platform::fiscalcom {

namespace {

const char *const kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

struct SchemaDeleter
{
    void operator()(xmlSchema *schema) const { xmlSchemaFree(schema); }
};

struct ValidatorDeleter
{
    void operator()(xmlSchemaValidCtxt *ctxt) const { xmlSchemaFreeValidCtxt(ctxt); }
};

// One compiled variant with its reusable validation context; done marks an attempt, failed or not,
// so a schema is parsed at most once and error is returned on every later call.
struct Compiled
{
    bool done = false;
    std::unique_ptr<xmlSchema, SchemaDeleter> schema;
    QString error; // compilation failure, kept so it is reported every time
    // A validation context serves one validation at a time.
    std::mutex validatorMutex;
    std::unique_ptr<xmlSchemaValidCtxt, ValidatorDeleter> validator;
};

// A schema file as it is, compiled when a document needs it, and compiled
// from its relaxed copy (PatternCheck.h), which every document
// whose keys pass the component's own check is validated against.
struct CompiledSchema
{
    QString path;
    std::shared_ptr<const RelaxedSchemas> relaxed; // null: the schema as it is only
    Compiled whole;
    Compiled lenient;
};

struct FolderIndex
{
    QHash<QString, QString> fileByElement; // "suffix|element" -> path
    bool built = false;
};

std::mutex cacheMutex;
QHash<QString, QString> canonicalFolders;                   // folder as given -> canonical
QHash<QString, FolderIndex> indexes;                        // canonical folder -> index
QHash<QString, std::shared_ptr<CompiledSchema>> compiled;   // path -> schema

// libxml2 structured-error callback; context is the QStringList the caller registered for this
// parse or validation.
void collectError(void *context, xmlErrorPtr error)
{
    auto *messages = static_cast<QStringList *>(context);
    if (!error || !error->message)
        return;
    QString message = QString::fromUtf8(error->message).trimmed();
    // Elements are named as the user knows them, without the namespace in
    // braces ("{http://www.portalfiscal.inf.br/mdfe}RNTRC" becomes "RNTRC").
    static const QRegularExpression namespaceName(
        QStringLiteral("\\{[A-Za-z][A-Za-z0-9+.-]*:[^{}\\s]*\\}"));
    message.remove(namespaceName);
    if (error->line > 0)
        message = QStringLiteral("linha %1: %2").arg(error->line).arg(message);
    *messages << message;
}

// Reads each .xsd file in name order and records every top-level element it declares; files that
// cannot be opened or parsed are skipped without a report.
void indexFolder(const QString &folder, FolderIndex &index)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        xml::DocPtr doc = xml::parse(file.readAll(), nullptr);
        if (!doc)
            continue;
        xmlNode *root = xmlDocGetRootElement(doc.get());
        for (xmlNode *child = root->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || xml::localName(child) != QLatin1String("element")
                || xml::namespaceUri(child) != QLatin1String(kXsdNamespace))
                continue;
            const QString element = xml::attribute(child, "name");
            // The signature schema declares Signature; documents are never rooted there.
            if (element.isEmpty() || element == QLatin1String("Signature"))
                continue;
            // "mdfe_v3.00.xsd" gives the suffix "_v3.00.xsd" and the key "_v3.00.xsd|mdfe"; a name
            // without "_v" gives an empty suffix. When two files declare the same element with the
            // same suffix, insert keeps the later file in name order.
            const int cut = name.lastIndexOf(QLatin1String("_v"));
            const QString suffix = cut >= 0 ? name.mid(cut) : QString();
            index.fileByElement.insert(suffix + QLatin1Char('|') + element, dir.filePath(name));
        }
    }
    index.built = true;
}

// Compiles the file at path into target once; called under cacheMutex.
void compile(Compiled &target, const QString &path)
{
    if (target.done)
        return;
    // Set before parsing, so a schema that fails to compile is not parsed again on each
    // validation.
    target.done = true;
    QStringList messages;
    const QByteArray local = QFile::encodeName(path);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(local.constData());
    xmlSchemaSetParserStructuredErrors(parser, collectError, &messages);
    target.schema.reset(xmlSchemaParse(parser));
    xmlSchemaFreeParserCtxt(parser);
    if (!target.schema) {
        target.error = QStringLiteral("Schema inválido %1: %2")
                           .arg(QFileInfo(path).fileName(), messages.join(QStringLiteral("; ")));
    }
}

} // namespace

SchemaCache &SchemaCache::instance()
{
    static SchemaCache cache;
    return cache;
}

bool SchemaCache::validate(const QString &folder, const QString &suffix, xmlDoc *doc,
                           QString &error)
{
    // The root element's name picks the schema, and the whole document is validated.
    return validateNode(folder, suffix, doc, xmlDocGetRootElement(doc), error);
}

bool SchemaCache::validate(const QString &folder, const QString &suffix, xmlNode *element,
                           QString &error)
{
    // A null document makes validateNode validate only this element's subtree.
    return validateNode(folder, suffix, nullptr, element, error);
}

bool SchemaCache::validateNode(const QString &folder, const QString &suffix, xmlDoc *doc,
                               xmlNode *element, QString &error)
{
    initialiseLibraries();
    const QString name = xml::localName(element);

    std::shared_ptr<CompiledSchema> schema;
    std::shared_ptr<const RelaxedSchemas> relaxed;
    {
        std::lock_guard lock(cacheMutex);
        // A path that does not resolve is reported and not cached, so a folder created later is
        // found on the next call.
        QString canonical = canonicalFolders.value(folder);
        if (canonical.isEmpty()) {
            canonical = QFileInfo(folder).canonicalFilePath();
            if (canonical.isEmpty()) {
                error = QStringLiteral("Pasta de schemas não encontrada: %1").arg(folder);
                return false;
            }
            canonicalFolders.insert(folder, canonical);
        }
        // operator[] creates an empty index on first use; built stays false until indexFolder has
        // filled it.
        FolderIndex &index = indexes[canonical];
        if (!index.built)
            indexFolder(canonical, index);
        const QString path = index.fileByElement.value(suffix + QLatin1Char('|') + name);
        if (path.isEmpty()) {
            error = QStringLiteral("Schema não encontrado para o elemento %1 (%2) na pasta %3")
                        .arg(name, suffix.mid(1), folder);
            return false;
        }
        // A shared_ptr, so the validation below can go on after the lock is released, even if
        // clear() drops the cache entry meanwhile.
        schema = compiled.value(path);
        if (!schema) {
            schema = std::make_shared<CompiledSchema>();
            schema->path = path;
            // Relaxed by what this schema's own files make of each type.
            auto copy = std::make_shared<const RelaxedSchemas>(canonical, QFileInfo(path).fileName());
            // An unusable copy leaves relaxed null, and this file is then only ever validated
            // against the real schema.
            if (!copy->unusable())
                schema->relaxed = std::move(copy);
            compiled.insert(path, schema);
        }
        if (schema->relaxed) {
            // compile returns at once after the first attempt, so this costs a hash lookup on
            // later calls.
            compile(schema->lenient, schema->relaxed->copyOf(QFileInfo(path).fileName()));
            // A copy that does not compile says nothing of the real schema.
            if (!schema->lenient.schema)
                schema->relaxed.reset();
        }
        relaxed = schema->relaxed;
    }
    // Decided outside the lock, on the local copy of the shared pointer.
    const bool lenient = relaxed && relaxed->relaxedSchemaApplies(element);
    if (!lenient) {
        std::lock_guard lock(cacheMutex);
        // The real schema is compiled only when some element actually needs it; the lock is needed
        // because compile writes the shared entry.
        compile(schema->whole, schema->path);
    }
    Compiled &chosen = lenient ? schema->lenient : schema->whole;
    if (!chosen.schema) {
        error = chosen.error;
        return false;
    }

    QStringList messages;
    int rc = -1;
    {
        // One context per variant, created on first use; the mutex serialises validations against
        // the same schema.
        std::lock_guard lock(chosen.validatorMutex);
        if (!chosen.validator)
            chosen.validator.reset(xmlSchemaNewValidCtxt(chosen.schema.get()));
        xmlSchemaValidCtxt *validator = chosen.validator.get();
        if (validator) {
            // The handler points at this call's local list and is removed afterwards, so the
            // shared context never keeps a pointer to a list that no longer exists.
            xmlSchemaSetValidStructuredErrors(validator, collectError, &messages);
            rc = doc ? xmlSchemaValidateDoc(validator, doc)
                     : xmlSchemaValidateOneElement(validator, element);
            xmlSchemaSetValidStructuredErrors(validator, nullptr, nullptr);
        }
    }
    // libxml2 returns 0 for a valid document, a positive code for schema errors and a negative one
    // for internal errors; rc stays -1 when no context could be created.
    if (rc == 0)
        return true;
    error = messages.isEmpty() ? QStringLiteral("documento não confere com o schema de %1")
                                     .arg(name)
                               : messages.join(QStringLiteral("; "));
    return false;
}

void SchemaCache::clear()
{
    std::lock_guard lock(cacheMutex);
    // Validations already under way keep their CompiledSchema alive through their own shared_ptr.
    canonicalFolders.clear();
    indexes.clear();
    compiled.clear();
}

} // namespace platform::fiscalcom
