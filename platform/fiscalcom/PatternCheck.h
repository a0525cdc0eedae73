#pragma once

// The schema patterns the component checks itself. libxml2 runs a pattern
// made of counted character classes ("[0-9]{6}[A-Z0-9]{12}[0-9]{26}", the
// access keys) through its general regular-expression engine, which costs a
// large manifest more than the rest of its validation; a key checked here
// costs one pass over 44 bytes.
//
// The check never changes a verdict or a message: a schema folder's named
// simple types whose only pattern has that form are compiled without it into
// a private copy of the folder, and a document is validated against that
// copy only when every element that may carry such a type holds a value
// that matches its patterns here. Any other document, and every document
// whose keys do not match, is validated against the schemas as they are.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTemporaryDir;

namespace platform::fiscalcom {

// A pattern that is a sequence of character classes of ASCII letters and
// digits ("[0-9]", "[A-Z0-9]", "[a-fA-F0-9]"), each optionally repeated a
// fixed number of times ("{44}"), matched against the whole value.
class FixedPattern
{
public:
    // The pattern when it has that form; nullopt otherwise.
    static std::optional<FixedPattern> parse(std::string_view pattern);

    bool matches(std::string_view value) const;
    // The number of characters every matching value has.
    std::size_t length() const { return m_length; }

    bool operator==(const FixedPattern &other) const { return m_runs == other.m_runs; }

private:
    struct Run
    {
        std::array<bool, 256> characters{};
        std::size_t count = 1;
        bool operator==(const Run &) const = default;
    };
    std::vector<Run> m_runs;
    std::size_t m_length = 0;
};

// Any other schema pattern made of what the folder's simple types use:
// literal characters, character classes (ranges, negation, escaped
// punctuation), ".", "\d" (taken as the ASCII digits: a value with another
// decimal digit is left to the schemas), groups, alternatives and the
// quantifiers ?, *, + and {n,m}; matched against the whole value, as
// UTF-8. A pattern with anything else is not taken. What this accepts,
// libxml2's regular expression accepts too; it may refuse what libxml2
// would accept, which only sends the document to the schemas as they are.
class SchemaPattern
{
public:
    static std::optional<SchemaPattern> parse(std::string_view pattern);
    bool matches(std::string_view value) const;

private:
    struct State
    {
        // A character step (to next), or up to two free moves.
        enum Kind : unsigned char { Step, Split, Accept } kind = Accept;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges; // Step: the class
        int next = -1;
        int other = -1; // Split's second move
    };
    friend class SchemaPatternBuilder;
    std::vector<State> m_states; // while it is built
    // The deterministic automaton: state 0 first, -1 the dead end; a
    // character's class is the interval of m_bounds it falls in.
    std::vector<char32_t> m_bounds;
    std::array<std::uint16_t, 256> m_lowClass{};
    std::vector<int> m_next; // state * classes + class
    std::vector<bool> m_accept;
    int m_classes = 0;
};

// Copies of a folder's schemas without the patterns checked here, and which
// elements must then be checked.
class RelaxedSchemas
{
public:
    // Reads the folder's *.xsd files, or, given a root file, only those that
    // compiling it reads (it and what it includes, imports or redefines):
    // a type is then relaxed by how those use it. unusable() when none of
    // their types can be relaxed, when the files could not be copied or when
    // the schemas use what would let another element take a relaxed type
    // (substitution groups, or a relaxed type used as a base, a list or
    // union member or an attribute's type).
    explicit RelaxedSchemas(const QString &folder, const QString &root = QString());
    ~RelaxedSchemas();
    RelaxedSchemas(const RelaxedSchemas &) = delete;
    RelaxedSchemas &operator=(const RelaxedSchemas &) = delete;

    bool unusable() const { return !m_copy; }
    // The relaxed copy of one of the schema files read.
    QString copyOf(const QString &fileName) const;

    // True when every element below (and including) element that may take a
    // relaxed type holds a single text whose value matches that type's
    // pattern, and no element names its type itself (xsi attributes): the
    // relaxed schema then gives the same verdict and messages as the whole.
    bool relaxedSchemaApplies(const xmlNode *element) const;

private:
    struct Check
    {
        QByteArray element; // local name
        std::vector<FixedPattern> patterns; // all of which its value must match
        std::vector<std::shared_ptr<const SchemaPattern>> general; // and these
        bool skipsContent; // the schemas validate nothing below it
    };
    const Check *checkOf(const xmlChar *name) const;

    std::unique_ptr<QTemporaryDir> m_copy;
    std::vector<Check> m_checks;
    // A cheap first sieve over element names: most elements of a document
    // are not checked, and their names are told apart by length and first
    // letter before any comparison.
    std::unordered_map<std::string_view, const Check *> m_index; // over m_checks' names
    std::array<bool, 256> m_firstLetters{};
    std::uint64_t m_lengths = 0; // bit n: some checked name has n characters (n < 64)
};

} // namespace platform::fiscalcom
