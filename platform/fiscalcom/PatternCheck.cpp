#include "platform/fiscalcom/PatternCheck.h"

#include "platform/fiscalcom/XmlSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace platform::fiscalcom {

namespace {

const char *const kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
const char *const kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

bool isAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isXsd(const xmlNode *node, const char *localName)
{
    return node->type == XML_ELEMENT_NODE && node->ns
           && xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar *>(kXsdNamespace))
           && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(localName));
}

QByteArray attributeBytes(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    QByteArray result(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return result;
}

// "mdfe:TChNFe" -> "TChNFe": types are matched by local name, across the
// folder's namespaces, which can only make the check stricter.
QByteArray localPart(const QByteArray &qualified)
{
    const qsizetype colon = qualified.lastIndexOf(':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).trimmed();
}

template<typename Visit>
void forEachElement(xmlNode *node, const Visit &visit)
{
    for (xmlNode *child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        visit(child);
        forEachElement(child->children, visit);
    }
}

struct SchemaFile
{
    QString name;
    QByteArray bytes;
    xml::DocPtr doc;
};

struct Candidate
{
    std::vector<xmlNode *> facets; // to leave out of the copy: the pattern and what it implies
    FixedPattern check;
};

// A length facet that every value of the pattern's fixed length satisfies.
bool impliedBy(const xmlNode *facet, const FixedPattern &pattern)
{
    bool number = false;
    const qulonglong value = attributeBytes(facet, "value").trimmed().toULongLong(&number);
    if (!number)
        return false;
    if (isXsd(facet, "maxLength"))
        return value >= pattern.length();
    if (isXsd(facet, "minLength"))
        return value <= pattern.length();
    if (isXsd(facet, "length"))
        return value == pattern.length();
    return false;
}

} // namespace

std::optional<FixedPattern> FixedPattern::parse(std::string_view pattern)
{
    FixedPattern result;
    std::size_t i = 0;
    while (i < pattern.size()) {
        Run run;
        if (pattern[i] == '[') {
            ++i;
            bool any = false;
            while (i < pattern.size() && pattern[i] != ']') {
                const char from = pattern[i];
                if (!isAlphanumeric(from))
                    return std::nullopt;
                char to = from;
                if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
                    to = pattern[i + 2];
                    if (!isAlphanumeric(to) || to < from)
                        return std::nullopt;
                    i += 3;
                } else {
                    ++i;
                }
                for (char c = from; c <= to; ++c)
                    run.characters[static_cast<unsigned char>(c)] = true;
                any = true;
            }
            if (i >= pattern.size() || !any)
                return std::nullopt;
            ++i;
        } else if (isAlphanumeric(pattern[i])) {
            run.characters[static_cast<unsigned char>(pattern[i])] = true;
            ++i;
        } else {
            return std::nullopt;
        }
        if (i < pattern.size() && pattern[i] == '{') {
            ++i;
            std::size_t count = 0;
            std::size_t digits = 0;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && digits < 4) {
                count = count * 10 + std::size_t(pattern[i] - '0');
                ++i;
                ++digits;
            }
            if (digits == 0 || count == 0 || i >= pattern.size() || pattern[i] != '}')
                return std::nullopt;
            ++i;
            run.count = count;
        }
        result.m_length += run.count;
        result.m_runs.push_back(run);
    }
    if (result.m_runs.empty())
        return std::nullopt;
    return result;
}

bool FixedPattern::matches(std::string_view value) const
{
    if (value.size() != m_length)
        return false;
    // Bytes of multi-byte characters are in no class: such a value fails.
    const unsigned char *c = reinterpret_cast<const unsigned char *>(value.data());
    for (const Run &run : m_runs)
        for (const unsigned char *end = c + run.count; c < end; ++c)
            if (!run.characters[*c])
                return false;
    return true;
}

RelaxedSchemas::RelaxedSchemas(const QString &folder)
{
    const QDir dir(folder);
    std::vector<SchemaFile> files;
    for (const QString &name : dir.entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return;
        SchemaFile schema{name, file.readAll(), nullptr};
        schema.doc = xml::parse(schema.bytes, nullptr);
        files.push_back(std::move(schema));
    }

    QHash<QByteArray, std::vector<Candidate>> candidates; // type name -> its declarations
    QHash<QByteArray, QList<QByteArray>> elementsOfType;   // type name -> element names
    QSet<QByteArray> blocked;                              // types used otherwise
    bool substitutions = false;
    for (const SchemaFile &file : files) {
        if (!file.doc)
            continue;
        xmlNode *root = xmlDocGetRootElement(file.doc.get());
        for (xmlNode *child = root->children; child; child = child->next) {
            if (!isXsd(child, "simpleType"))
                continue;
            const QByteArray name = attributeBytes(child, "name");
            xmlNode *restriction = xml::firstChildElement(child, "restriction", kXsdNamespace);
            if (name.isEmpty() || !restriction)
                continue;
            xmlNode *pattern = nullptr;
            int patterns = 0;
            for (xmlNode *facet = restriction->children; facet; facet = facet->next)
                if (isXsd(facet, "pattern")) {
                    pattern = facet;
                    ++patterns;
                }
            if (patterns != 1)
                continue;
            auto check = FixedPattern::parse(attributeBytes(pattern, "value").toStdString());
            if (!check)
                continue;
            Candidate candidate{{pattern}, std::move(*check)};
            for (xmlNode *facet = restriction->children; facet; facet = facet->next)
                if (impliedBy(facet, candidate.check))
                    candidate.facets.push_back(facet);
            candidates[name].push_back(std::move(candidate));
        }
        forEachElement(root, [&](xmlNode *node) {
            if (!node->ns
                || !xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar *>(kXsdNamespace)))
                return;
            for (xmlAttr *attr = node->properties; attr; attr = attr->next) {
                const char *what = reinterpret_cast<const char *>(attr->name);
                if (std::strcmp(what, "substitutionGroup") == 0) {
                    substitutions = true;
                } else if (std::strcmp(what, "type") == 0) {
                    const QByteArray type = localPart(attributeBytes(node, "type"));
                    const QByteArray element = attributeBytes(node, "name");
                    if (isXsd(node, "element") && !element.isEmpty())
                        elementsOfType[type] << element;
                    else
                        blocked.insert(type);
                } else if (std::strcmp(what, "base") == 0 || std::strcmp(what, "itemType") == 0
                           || std::strcmp(what, "memberTypes") == 0) {
                    for (const QByteArray &type : attributeBytes(node, what).simplified().split(' '))
                        blocked.insert(localPart(type));
                }
            }
        });
    }
    if (substitutions)
        return;

    QSet<xmlNode *> leftOut;
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        if (blocked.contains(it.key()))
            continue;
        for (const Candidate &candidate : it.value()) {
            for (xmlNode *facet : candidate.facets)
                leftOut.insert(facet);
            for (const QByteArray &element : elementsOfType.value(it.key())) {
                auto check = std::find_if(m_checks.begin(), m_checks.end(),
                                          [&](const Check &c) { return c.element == element; });
                if (check == m_checks.end()) {
                    m_checks.push_back({element, {}});
                    check = m_checks.end() - 1;
                    m_firstLetters[static_cast<unsigned char>(element.front())] = true;
                    if (element.size() < 64)
                        m_lengths |= std::uint64_t(1) << element.size();
                }
                // Types of one pattern (the three keys) are checked once.
                if (std::find(check->patterns.begin(), check->patterns.end(), candidate.check)
                    == check->patterns.end())
                    check->patterns.push_back(candidate.check);
            }
        }
    }
    if (leftOut.isEmpty())
        return;

    auto copy = std::make_unique<QTemporaryDir>();
    if (!copy->isValid())
        return;
    for (SchemaFile &file : files) {
        QByteArray bytes = file.bytes;
        if (file.doc) {
            bool changed = false;
            forEachElement(xmlDocGetRootElement(file.doc.get()), [&](xmlNode *node) {
                for (xmlNode *facet = node->children; facet;) {
                    xmlNode *next = facet->next;
                    if (leftOut.contains(facet)) {
                        xmlUnlinkNode(facet);
                        xmlFreeNode(facet);
                        changed = true;
                    }
                    facet = next;
                }
            });
            if (changed) {
                xmlChar *text = nullptr;
                int size = 0;
                xmlDocDumpMemoryEnc(file.doc.get(), &text, &size, "UTF-8");
                if (!text)
                    return;
                bytes = QByteArray(reinterpret_cast<const char *>(text), size);
                xmlFree(text);
            }
        }
        QFile out(QDir(copy->path()).filePath(file.name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
    }
    m_copy = std::move(copy);
}

RelaxedSchemas::~RelaxedSchemas() = default;

QString RelaxedSchemas::copyOf(const QString &fileName) const
{
    return m_copy ? QDir(m_copy->path()).filePath(fileName) : QString();
}

const RelaxedSchemas::Check *RelaxedSchemas::checkOf(const xmlChar *name) const
{
    if (!name || !m_firstLetters[name[0]])
        return nullptr;
    const std::size_t length = std::strlen(reinterpret_cast<const char *>(name));
    if (length >= 64 || !(m_lengths & (std::uint64_t(1) << length)))
        return nullptr;
    for (const Check &check : m_checks)
        if (std::size_t(check.element.size()) == length
            && std::memcmp(check.element.constData(), name, length) == 0)
            return &check;
    return nullptr;
}

bool RelaxedSchemas::relaxedSchemaApplies(const xmlNode *element) const
{
    // Document order through element's subtree, without recursion: a large
    // manifest is deep enough as it is.
    const xmlNode *node = element;
    while (node) {
        bool descend = node->type == XML_ELEMENT_NODE;
        if (descend) {
            for (const xmlAttr *attr = node->properties; attr; attr = attr->next)
                if (attr->ns
                    && xmlStrEqual(attr->ns->href, reinterpret_cast<const xmlChar *>(kXsiNamespace)))
                    return false;
            if (const Check *check = checkOf(node->name)) {
                const xmlNode *text = node->children;
                if (!text || text->next || text->type != XML_TEXT_NODE || !text->content)
                    return false;
                const std::string_view value(reinterpret_cast<const char *>(text->content));
                for (const FixedPattern &pattern : check->patterns)
                    if (!pattern.matches(value))
                        return false;
                descend = false;
            }
        }
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        while (node != element && !node->next)
            node = node->parent;
        if (node == element)
            break;
        node = node->next;
    }
    return true;
}

} // namespace platform::fiscalcom
