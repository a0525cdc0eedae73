/*
 * Takes pattern facets out of schema validation and checks them in this code instead.
 * RelaxedSchemas reads a schema folder: the files a root schema reads, or every .xsd in it. It
 * finds simple types restricted by one pattern whose values reach it only through element text,
 * and records per element name the fixed patterns (FixedPattern) and general ones (SchemaPattern,
 * compiled to a DFA) to test. It then writes a copy of the schemas without those facets and the
 * length facets they imply, reached through copyOf. relaxedSchemaApplies returns true only when
 * every checked element of a subtree matches its patterns.
 */
#include "platform/fiscalcom/PatternCheck.h"

#include "platform/fiscalcom/XmlSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace platform::fiscalcom {

namespace {

const char *const kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
const char *const kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// ASCII only: letters and digits outside ASCII are refused, so a fixed pattern never holds a
// multi-byte character.
bool isAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Compares the namespace URI, so any prefix bound to the schema namespace counts.
bool isXsd(const xmlNode *node, const char *localName)
{
    return node->type == XML_ELEMENT_NODE && node->ns
           && xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar *>(kXsdNamespace))
           && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(localName));
}

// Reads an attribute without namespace; an absent attribute and an empty one both give an empty
// array. The libxml2 copy is freed before returning.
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
    // Pre-order over node and each sibling after it. Each element is passed to the visitor before
    // its children are read, so a visitor may unlink children it has not reached yet.
    for (xmlNode *child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        visit(child);
        forEachElement(child->children, visit);
    }
}

// A schema file as read. The name is relative to the folder, and the original bytes are written to
// the copy unchanged when nothing is removed. doc is null when the whole-folder read could not
// parse the file.
struct SchemaFile
{
    QString name;
    QByteArray bytes;
    xml::DocPtr doc;
};

// A usable pattern facet: check is set for a fixed pattern, general otherwise. facets always
// starts with the pattern node itself and, for a fixed pattern, also holds the length facets it
// implies.
struct Candidate
{
    std::vector<xmlNode *> facets; // to leave out of the copy: the pattern and what it implies
    std::optional<FixedPattern> check;
    std::shared_ptr<const SchemaPattern> general; // when the pattern is not a fixed one
    std::string text; // the pattern as written
};

// "xs:string" as the base of a restriction, its prefix bound to the schema
// namespace: a value of such a type is matched as it stands (whiteSpace
// preserve), so the value in the document is the value the pattern sees.
bool isStringBase(xmlNode *restriction, bool baseChecked = false)
{
    // With baseChecked the base is taken as known and only whiteSpace facets are examined; a
    // whiteSpace other than preserve refuses the restriction.
    if (baseChecked) {
        for (xmlNode *facet = restriction->children; facet; facet = facet->next)
            if (isXsd(facet, "whiteSpace") && attributeBytes(facet, "value").trimmed() != "preserve")
                return false;
        return true;
    }
    // For "xs:string" colon is 2, the local part is "string" and the prefix "xs". An unprefixed
    // base has colon -1, so mid(0) takes the whole value and the default namespace in scope must
    // be the schema one.
    const QByteArray base = attributeBytes(restriction, "base").trimmed();
    const qsizetype colon = base.indexOf(':');
    if (base.mid(colon + 1) != "string")
        return false;
    const QByteArray prefix = colon < 0 ? QByteArray() : base.left(colon);
    xmlNs *ns = xmlSearchNs(restriction->doc, restriction,
                            prefix.isEmpty() ? nullptr
                                             : reinterpret_cast<const xmlChar *>(prefix.constData()));
    if (!ns || !xmlStrEqual(ns->href, reinterpret_cast<const xmlChar *>(kXsdNamespace)))
        return false;
    for (xmlNode *facet = restriction->children; facet; facet = facet->next)
        if (isXsd(facet, "whiteSpace") && attributeBytes(facet, "value").trimmed() != "preserve")
            return false;
    return true;
}

// The element declaration an anonymous simple type restricts a type for
// (element > simpleType > restriction); null elsewhere.
xmlNode *elementOfRestriction(xmlNode *restriction)
{
    // Only an anonymous simpleType directly inside a named element qualifies; one inside an
    // attribute, a list or a union gives null.
    xmlNode *type = restriction->parent;
    if (!isXsd(restriction, "restriction") || !type || !isXsd(type, "simpleType")
        || xmlHasProp(type, reinterpret_cast<const xmlChar *>("name")))
        return nullptr;
    xmlNode *element = type->parent;
    return element && isXsd(element, "element") && xmlHasProp(element, reinterpret_cast<const xmlChar *>("name"))
               ? element
               : nullptr;
}

// A length facet that every value of the pattern's fixed length satisfies.
bool impliedBy(const xmlNode *facet, const FixedPattern &pattern)
{
    // With a 44-character fixed pattern, maxLength 44 or 50, minLength 1 or 44 and length 44 are
    // implied and are removed with the pattern. maxLength 43 or a non-numeric value is not implied
    // and stays in the copy.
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

// Accepts only a concatenation of runs. Each run is an ASCII letter or digit, or a bracket class
// of them and their ranges, with an optional {n} of one to four digits and n at least 1. Any other
// syntax gives nullopt, so the caller tries the general form. "[A-Z]{2}[0-9]{3}" gives two runs
// and length 5.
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
                // A '-' followed by ']' is not a range; the '-' is then read as a member and
                // refused, so "[a-]" fails, as does a reversed "[9-0]".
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
            // An empty class "[]" or a missing ']' fails.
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
            // At most four digits are read; a fifth leaves a digit where '}' is expected, so
            // counts above 9999 fail, as do "{0}" and "{}".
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
        // Without braces the run keeps Run's default count. m_length sums all counts and is the
        // only byte length a match can have.
        result.m_length += run.count;
        result.m_runs.push_back(run);
    }
    if (result.m_runs.empty())
        return std::nullopt;
    return result;
}

bool FixedPattern::matches(std::string_view value) const
{
    // Lengths are compared in bytes before any character is read. c then walks the value run by
    // run, each run consuming exactly its count of bytes.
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

// ---- general patterns -------------------------------------------------------

namespace {

// The code point at p (advanced past it); false for a malformed, overlong
// or surrogate sequence.
bool decodeOne(const unsigned char *&p, const unsigned char *end, char32_t &cp)
{
    // Requires p before end. The lead byte is consumed even when decoding fails, and a
    // continuation byte or F8–FF as lead fails at once.
    const unsigned char c = *p++;
    if (c < 0x80) {
        cp = c;
        return true;
    }
    int extra = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    // A sequence cut short by end fails.
    if (end - p < extra)
        return false;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    // least refuses overlong forms: C0 80 decodes to 0, below 0x80, and fails; E2 82 AC decodes to
    // 0x20AC, at least 0x800, and passes.
    return cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Code points of UTF-8 text; false for a malformed sequence.
bool decodeUtf8(std::string_view text, std::vector<char32_t> &out)
{
    // One malformed byte refuses the whole text, and with it the pattern.
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        if (!decodeOne(p, end, cp))
            return false;
        out.push_back(cp);
    }
    return true;
}

// A Class matches one code point inside its inclusive ranges, or outside them when negated. A
// Sequence matches its children in order, a Choice any one child, and a Repeat its single child
// from min to max times.
struct PatternNode
{
    enum Kind { Class, Sequence, Choice, Repeat } kind = Sequence;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
    std::vector<PatternNode> children;
    int min = 1;
    int max = 1; // -1: unbounded
};

// Recursive descent over the pattern's code points; any construct not
// described in PatternCheck.h makes the whole pattern unusable here.
class PatternParser
{
public:
    explicit PatternParser(std::vector<char32_t> text)
        : m_text(std::move(text))
    {}

    // The pattern must be consumed whole: a stray ')' ends the top-level choice early, and the
    // parse fails.
    std::optional<PatternNode> parse()
    {
        auto node = choice();
        if (!node || m_pos != m_text.size())
            return std::nullopt;
        return node;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char32_t peek() const { return m_text[m_pos]; }

    // Branches are split at '|'; there is always at least one, and a branch may be empty, as in
    // "a|".
    std::optional<PatternNode> choice()
    {
        PatternNode node;
        node.kind = PatternNode::Choice;
        for (;;) {
            auto branch = sequence();
            if (!branch)
                return std::nullopt;
            node.children.push_back(std::move(*branch));
            if (atEnd() || peek() != U'|')
                break;
            ++m_pos;
        }
        return node;
    }

    std::optional<PatternNode> sequence()
    {
        PatternNode node;
        node.kind = PatternNode::Sequence;
        // An empty sequence is allowed and compiles to no state; a ')' is left for the enclosing
        // group to consume.
        while (!atEnd() && peek() != U'|' && peek() != U')') {
            auto atom = this->atom();
            if (!atom)
                return std::nullopt;
            if (!quantify(*atom))
                return std::nullopt;
            node.children.push_back(std::move(*atom));
        }
        return node;
    }

    // Up to four digits; a fifth digit makes it fail, so bounds above 9999 are refused.
    bool number(int &value)
    {
        std::size_t digits = 0;
        value = 0;
        while (!atEnd() && peek() >= U'0' && peek() <= U'9' && digits < 4) {
            value = value * 10 + int(peek() - U'0');
            ++m_pos;
            ++digits;
        }
        return digits > 0 && (atEnd() || peek() < U'0' || peek() > U'9');
    }

    // Accepts ?, *, +, {n}, {n,} and {n,m} with m not below n; "{,3}" fails because min needs
    // digits. On success the atom is replaced by a Repeat wrapping it.
    bool quantify(PatternNode &atom)
    {
        if (atEnd())
            return true;
        int min = 1;
        int max = 1;
        switch (peek()) {
        case U'?':
            min = 0;
            break;
        case U'*':
            min = 0;
            max = -1;
            break;
        case U'+':
            max = -1;
            break;
        case U'{':
            ++m_pos;
            if (!number(min))
                return false;
            max = min;
            if (!atEnd() && peek() == U',') {
                ++m_pos;
                max = -1;
                if (!atEnd() && peek() != U'}' && (!number(max) || max < min))
                    return false;
            }
            if (atEnd() || peek() != U'}')
                return false;
            break;
        default:
            return true;
        }
        // m_pos still points at the quantifier's last character ('?', '*', '+' or '}'), which this
        // step consumes.
        ++m_pos;
        PatternNode repeat;
        repeat.kind = PatternNode::Repeat;
        repeat.min = min;
        repeat.max = max;
        repeat.children.push_back(std::move(atom));
        atom = std::move(repeat);
        // A quantifier on a quantifier is not XSD syntax.
        return atEnd() || (peek() != U'?' && peek() != U'*' && peek() != U'+' && peek() != U'{');
    }

    // Characters that cannot stand as literals outside a class; '-' is not among them, so it is a
    // literal there.
    static bool isMeta(char32_t c)
    {
        return c == U'.' || c == U'\\' || c == U'?' || c == U'*' || c == U'+' || c == U'{'
               || c == U'}' || c == U'(' || c == U')' || c == U'|' || c == U'[' || c == U']'
               || c == U'^' || c == U'$';
    }

    // A single-character escape's character, \d's digits (only where the
    // class is not negated: there the ASCII digits would be the looser
    // reading), or failure.
    bool escape(PatternNode &cls, bool inNegated)
    {
        // Escapes not listed, such as \s, \w, \D or \p{...}, fail, and with them the whole
        // pattern.
        if (atEnd())
            return false;
        const char32_t c = m_text[m_pos++];
        switch (c) {
        case U'n':
            cls.ranges.emplace_back(U'\n', U'\n');
            return true;
        case U'r':
            cls.ranges.emplace_back(U'\r', U'\r');
            return true;
        case U't':
            cls.ranges.emplace_back(U'\t', U'\t');
            return true;
        case U'd':
            if (inNegated)
                return false;
            cls.ranges.emplace_back(U'0', U'9');
            return true;
        case U'\\': case U'|': case U'.': case U'-': case U'^': case U'?': case U'*':
        case U'+': case U'{': case U'}': case U'(': case U')': case U'[': case U']':
            cls.ranges.emplace_back(c, c);
            return true;
        default:
            return false;
        }
    }

    std::optional<PatternNode> atom()
    {
        // Reached only when not at the end and not at '|' or ')', so reading one character first
        // stays in range.
        const char32_t c = m_text[m_pos++];
        PatternNode cls;
        cls.kind = PatternNode::Class;
        // A group returns its Choice node itself, so a quantifier after ')' repeats the whole
        // group.
        if (c == U'(') {
            auto inner = choice();
            if (!inner || atEnd() || peek() != U')')
                return std::nullopt;
            ++m_pos;
            return inner;
        }
        // '.' is any character but newline and carriage return, held as a negated class of those
        // two.
        if (c == U'.') {
            cls.negated = true;
            cls.ranges = {{U'\n', U'\n'}, {U'\r', U'\r'}};
            return cls;
        }
        if (c == U'\\') {
            if (!escape(cls, false))
                return std::nullopt;
            return cls;
        }
        if (c == U'[')
            return characterClass();
        if (isMeta(c))
            return std::nullopt;
        cls.ranges.emplace_back(c, c);
        return cls;
    }

    std::optional<PatternNode> characterClass()
    {
        PatternNode cls;
        cls.kind = PatternNode::Class;
        // A class needs at least one member: "[]" and "[^]" fail, because ']' in first place is
        // read as a member and refused.
        if (!atEnd() && peek() == U'^') {
            cls.negated = true;
            ++m_pos;
        }
        bool first = true;
        while (!atEnd() && (peek() != U']' || first)) {
            first = false;
            char32_t from = m_text[m_pos++];
            if (from == U'[' || from == U']')
                return std::nullopt;
            // Inside a class \d adds the whole digit range and cannot start a range; other escapes
            // give one character, which can.
            if (from == U'\\') {
                PatternNode single;
                if (!escape(single, cls.negated))
                    return std::nullopt;
                if (single.ranges.front().first != single.ranges.front().second) {
                    cls.ranges.push_back(single.ranges.front()); // \d
                    continue;
                }
                from = single.ranges.front().first;
            } else if (from == U'-' && !atEnd() && peek() == U'[') {
                return std::nullopt; // subtraction
            }
            char32_t to = from;
            // A '-' followed by ']' is left as a literal for the next pass, so "[a-]" holds 'a'
            // and '-'. "[A-Za-z0-9]" gives three ranges.
            if (m_pos + 1 < m_text.size() && peek() == U'-' && m_text[m_pos + 1] != U']') {
                ++m_pos;
                to = m_text[m_pos++];
                if (to == U'[' || to == U'-')
                    return std::nullopt;
                if (to == U'\\') {
                    PatternNode single;
                    if (!escape(single, cls.negated)
                        || single.ranges.front().first != single.ranges.front().second)
                        return std::nullopt;
                    to = single.ranges.front().first;
                }
                // A reversed range fails the whole class.
                if (to < from)
                    return std::nullopt;
            }
            cls.ranges.emplace_back(from, to);
        }
        if (atEnd() || cls.ranges.empty())
            return std::nullopt;
        ++m_pos;
        return cls;
    }

    std::vector<char32_t> m_text;
    std::size_t m_pos = 0;
};

// Caps the automaton states while compiling. Counted repetitions are written out copy by copy, so
// "a{9999}" alone passes the cap and the pattern is refused.
constexpr std::size_t kMaxStates = 4096;

} // namespace

// Thompson's construction, built backwards from the accepting state: each
// node is compiled in front of what follows it; counted repetitions are
// written out.
class SchemaPatternBuilder
{
public:
    // Appends to the pattern's own state vector, which SchemaPattern::parse moves out afterwards.
    explicit SchemaPatternBuilder(SchemaPattern &pattern)
        : m_states(pattern.m_states)
    {}

    // After the cap is reached, add returns 0, the index of the accepting state, as a placeholder;
    // the overflow flag makes parse discard the result.
    int add(SchemaPattern::State state)
    {
        if (m_states.size() >= kMaxStates) {
            m_overflow = true;
            return 0;
        }
        m_states.push_back(std::move(state));
        return int(m_states.size() - 1);
    }

    // A free move to either state; a may be -1 while a loop is being built.
    int split(int a, int b)
    {
        SchemaPattern::State s;
        s.kind = SchemaPattern::State::Split;
        s.next = a;
        s.other = b;
        return add(std::move(s));
    }

    // Returns the entry state of node's fragment, every path of which ends at next. Because each
    // fragment is built in front of its follower, sequences are walked from the last child back.
    int compile(const PatternNode &node, int next)
    {
        if (m_overflow)
            return 0;
        switch (node.kind) {
        case PatternNode::Class: {
            SchemaPattern::State s;
            s.kind = SchemaPattern::State::Step;
            s.ranges = node.ranges;
            s.negated = node.negated;
            s.next = next;
            return add(std::move(s));
        }
        case PatternNode::Sequence:
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                next = compile(*it, next);
            return next;
        case PatternNode::Choice: {
            // Each earlier branch is joined by a split in front of the choice built so far:
            // "a|b|c" becomes split(a, split(b, c)), all leading to next.
            int start = compile(node.children.back(), next);
            for (auto it = node.children.rbegin() + 1; it != node.children.rend(); ++it)
                start = split(compile(*it, next), start);
            return start;
        }
        case PatternNode::Repeat: {
            const PatternNode &body = node.children.front();
            int start = next;
            // The loop split is created with -1 and patched once the body, which leads back into
            // it, has an entry; the split either enters the body or leaves to next. An empty body
            // makes the split point to itself, which the closure's visited set absorbs.
            if (node.max < 0) {
                const int loop = split(-1, next);
                const int inner = compile(body, loop);
                if (m_overflow)
                    return 0;
                m_states[std::size_t(loop)].next = inner;
                start = loop;
            } else {
                // Each optional copy either runs the body and continues into the copies built
                // before it, or leaves to next; a{2,3} becomes a, a, then a or nothing.
                for (int i = node.min; i < node.max && !m_overflow; ++i)
                    start = split(compile(body, start), next);
            }
            // The mandatory copies go in front, so for "a+" one copy of a leads into the loop.
            for (int i = 0; i < node.min && !m_overflow; ++i)
                start = compile(body, start);
            return start;
        }
        }
        return next;
    }

    bool overflow() const { return m_overflow; }

private:
    std::vector<SchemaPattern::State> &m_states;
    bool m_overflow = false;
};

std::optional<SchemaPattern> SchemaPattern::parse(std::string_view pattern)
{
    std::vector<char32_t> text;
    if (!decodeUtf8(pattern, text))
        return std::nullopt;
    auto tree = PatternParser(std::move(text)).parse();
    if (!tree)
        return std::nullopt;
    SchemaPattern result;
    SchemaPatternBuilder builder(result);
    // The state added first has index 0; closure counts a state that is neither Split nor Step as
    // accepting.
    const int accept = builder.add({});
    const int start = builder.compile(*tree, accept);
    if (builder.overflow())
        return std::nullopt;
    std::vector<State> states = std::move(result.m_states);

    // Characters fall into classes that no state tells apart: the
    // intervals between the ranges' ends.
    std::vector<char32_t> bounds{0};
    // Every range end opens a class. For "[0-9]+" the bounds are 0, 0x30 and 0x3A: three classes,
    // below '0', the digits, above '9'. Class k covers bounds[k] to bounds[k+1]-1, and since no
    // range starts or ends inside a class, its representative bounds[k] decides for all of it.
    for (const State &state : states)
        for (const auto &[from, to] : state.ranges) {
            bounds.push_back(from);
            // A range ending at 0x10FFFF adds no bound, as one past it lies outside the code
            // space.
            if (to < 0x10FFFF)
                bounds.push_back(to + 1);
        }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const int classes = int(bounds.size());
    // Membership in the ranges, inverted for a negated class.
    auto stepTakes = [&](const State &state, char32_t c) {
        bool in = false;
        for (const auto &[from, to] : state.ranges)
            if (c >= from && c <= to) {
                in = true;
                break;
            }
        return in != state.negated;
    };

    // The automaton over sets of states (subset construction), each set
    // closed over the free moves.
    auto closure = [&](std::vector<int> set) {
        // The visited flags stop a cycle of splits, as in "()*", from looping. Only Step states
        // are kept, sorted so equal sets give equal keys.
        std::vector<bool> in(states.size());
        std::vector<int> pending = set;
        set.clear();
        bool accepting = false;
        while (!pending.empty()) {
            const int s = pending.back();
            pending.pop_back();
            if (s < 0 || in[std::size_t(s)])
                continue;
            in[std::size_t(s)] = true;
            const State &state = states[std::size_t(s)];
            if (state.kind == State::Split) {
                pending.push_back(state.other);
                pending.push_back(state.next);
            } else if (state.kind == State::Step) {
                set.push_back(s);
            } else {
                accepting = true;
            }
        }
        std::sort(set.begin(), set.end());
        set.push_back(accepting ? -2 : -3); // the accepting mark is part of the key
        return set;
    };
    std::map<std::vector<int>, int> ids;
    std::vector<std::vector<int>> sets;
    // Numbers sets in the order found; the start set gets id 0, the state matches() starts from.
    auto idOf = [&](std::vector<int> set) {
        const auto [it, added] = ids.emplace(set, int(sets.size()));
        if (added)
            sets.push_back(std::move(set));
        return it->second;
    };
    idOf(closure({start}));
    constexpr std::size_t kMaxDfaStates = 2048;
    // sets grows while it is walked, so each newly found set is processed in turn; more than 2048
    // sets refuses the pattern.
    for (std::size_t d = 0; d < sets.size(); ++d) {
        if (sets.size() > kMaxDfaStates)
            return std::nullopt;
        result.m_accept.push_back(sets[d].back() == -2);
        // Set d has one row entry per class, stored at d * classes + k in m_next.
        for (int k = 0; k < classes; ++k) {
            std::vector<int> reached;
            for (std::size_t i = 0; i + 1 < sets[d].size(); ++i) {
                const State &state = states[std::size_t(sets[d][i])];
                if (stepTakes(state, bounds[std::size_t(k)]))
                    reached.push_back(state.next);
            }
            const std::vector<int> next = closure(std::move(reached));
            // A set with no step and not accepting is the dead end.
            result.m_next.push_back(next.size() == 1 && next.back() == -3 ? -1 : idOf(next));
        }
    }
    result.m_bounds = std::move(bounds);
    result.m_classes = classes;
    // Class of each code point below 256, precomputed as the index of the last bound not above c;
    // bounds[0] is 0, so the index is never negative.
    for (char32_t c = 0; c < 256; ++c)
        result.m_lowClass[c] = std::uint16_t(
            std::upper_bound(result.m_bounds.begin(), result.m_bounds.end(), c)
            - result.m_bounds.begin() - 1);
    return result;
}

// XSD patterns match the whole value, so acceptance is read only after the last character. An
// empty value is accepted when the start set is accepting; malformed UTF-8 or a dead transition
// (-1) refuses.
bool SchemaPattern::matches(std::string_view value) const
{
    const auto *p = reinterpret_cast<const unsigned char *>(value.data());
    const auto *end = p + value.size();
    int state = 0;
    while (p < end) {
        char32_t c = 0;
        if (!decodeOne(p, end, c))
            return false;
        const int k = c < 256 ? m_lowClass[c]
                              : int(std::upper_bound(m_bounds.begin(), m_bounds.end(), c)
                                    - m_bounds.begin() - 1);
        state = m_next[std::size_t(state) * std::size_t(m_classes) + std::size_t(k)];
        if (state < 0)
            return false;
    }
    return m_accept[std::size_t(state)];
}

namespace {

// The first element child that is not an xs:annotation; elements outside the schema namespace are
// returned as they are.
xmlNode *firstXsdChild(xmlNode *node)
{
    for (xmlNode *child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && !isXsd(child, "annotation"))
            return child;
    return nullptr;
}

// An element declaration whose anonymous complex type holds nothing but
// wildcards whose content is skipped.
bool skipsItsContent(xmlNode *declaration)
{
    // A declaration with a type attribute never counts, even if that type skips its content. Only
    // the first non-annotation child of the complex type is examined: a sequence or choice holding
    // only xs:any with processContents skip.
    if (!attributeBytes(declaration, "type").isEmpty())
        return false;
    xmlNode *type = firstXsdChild(declaration);
    if (!type || !isXsd(type, "complexType"))
        return false;
    xmlNode *group = firstXsdChild(type);
    if (!group || !(isXsd(group, "sequence") || isXsd(group, "choice")))
        return false;
    int wildcards = 0;
    for (xmlNode *child = group->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || isXsd(child, "annotation"))
            continue;
        if (!isXsd(child, "any") || attributeBytes(child, "processContents").trimmed() != "skip")
            return false;
        ++wildcards;
    }
    // A group holding only annotations does not count.
    return wildcards > 0;
}

// The schema files of a folder that compiling root reads: root and what it
// includes, imports or redefines, followed through. Empty when one of them
// is not a plain file of the folder (or cannot be read): the caller then
// takes the whole folder.
std::vector<SchemaFile> closureOf(const QDir &dir, const QString &root)
{
    // Breadth-first from root, with seen keeping a file from being loaded twice and ending include
    // cycles. Locations are compared as written. One with a path separator empties the result, so
    // only files beside root are followed.
    std::vector<SchemaFile> files;
    QStringList pending{root};
    QSet<QString> seen{root};
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        QFile file(dir.filePath(name));
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || !file.open(QIODevice::ReadOnly))
            return {};
        SchemaFile schema{name, file.readAll(), nullptr};
        schema.doc = xml::parse(schema.bytes, nullptr);
        if (!schema.doc)
            return {};
        bool plain = true;
        // Includes, imports and redefines are found at any depth of the file, not only under its
        // root.
        forEachElement(xmlDocGetRootElement(schema.doc.get()), [&](xmlNode *node) {
            if (!isXsd(node, "include") && !isXsd(node, "import") && !isXsd(node, "redefine"))
                return;
            const QString location = QString::fromUtf8(attributeBytes(node, "schemaLocation"));
            if (location.isEmpty()) {
                // An import without a location names a namespace the
                // folder may not hold: only the whole folder tells.
                plain = false;
                return;
            }
            if (!seen.contains(location)) {
                seen.insert(location);
                pending << location;
            }
        });
        if (!plain)
            return {};
        files.push_back(std::move(schema));
    }
    return files;
}

} // namespace

// Every early return below leaves m_copy unset, so copyOf then returns an empty string.
RelaxedSchemas::RelaxedSchemas(const QString &folder, const QString &root)
{
    const QDir dir(folder);
    std::vector<SchemaFile> files;
    if (!root.isEmpty())
        files = closureOf(dir, root);
    // With no root, or an unusable closure, every .xsd is read in name order. A file that cannot
    // be opened abandons the setup; one that does not parse is kept with a null tree and copied
    // unchanged.
    if (files.empty()) {
        for (const QString &name :
             dir.entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return;
            SchemaFile schema{name, file.readAll(), nullptr};
            schema.doc = xml::parse(schema.bytes, nullptr);
            files.push_back(std::move(schema));
        }
    }

    std::map<std::string, std::shared_ptr<const SchemaPattern>> generalPatterns; // by text
    // The pattern of a restriction as a candidate: a fixed one, or (on a
    // value matched as it stands) a general one this component can match.
    auto candidateOf = [&](xmlNode *restriction, bool stringBase) -> std::optional<Candidate> {
        // A restriction with several pattern facets is never a candidate. A fixed pattern is taken
        // whatever the base: it admits only ASCII letters and digits, so a value with white space
        // the schema would strip is refused by the check, not let through. A general pattern needs
        // a value matched as it stands.
        xmlNode *pattern = nullptr;
        int patterns = 0;
        for (xmlNode *facet = restriction->children; facet; facet = facet->next)
            if (isXsd(facet, "pattern")) {
                pattern = facet;
                ++patterns;
            }
        if (patterns != 1)
            return std::nullopt;
        const std::string text = attributeBytes(pattern, "value").toStdString();
        Candidate candidate{{pattern}, FixedPattern::parse(text), nullptr, text};
        if (candidate.check) {
            for (xmlNode *facet = restriction->children; facet; facet = facet->next)
                if (impliedBy(facet, *candidate.check))
                    candidate.facets.push_back(facet);
            return candidate;
        }
        if (!stringBase)
            return std::nullopt;
        // The entry is created null on first lookup; a text that fails to parse leaves it null and
        // is parsed again when it recurs.
        std::shared_ptr<const SchemaPattern> &compiled = generalPatterns[text];
        if (!compiled) {
            auto parsed = SchemaPattern::parse(text);
            if (!parsed)
                return std::nullopt;
            compiled = std::make_shared<const SchemaPattern>(std::move(*parsed));
        }
        candidate.general = compiled;
        return candidate;
    };

    // Named simple types (a name may be declared in several files) and what
    // each restricts; an element's own restriction is a type of its own,
    // named after its node.
    QHash<QByteArray, QList<xmlNode *>> restrictions; // type -> its restriction nodes
    QHash<QByteArray, QSet<QByteArray>> bases;        // type -> the named types it restricts
    QHash<xmlNode *, QList<QByteArray>> typesOfDeclaration; // element declaration -> its types
    QSet<QByteArray> blocked;                              // types used otherwise
    bool substitutions = false;
    // A key no schema name can take, made from the node's address; the trees live until the
    // constructor ends, so the addresses stay distinct.
    auto ownType = [](xmlNode *restriction) {
        return "#" + QByteArray::number(quintptr(restriction));
    };
    for (const SchemaFile &file : files) {
        if (!file.doc)
            continue;
        xmlNode *root = xmlDocGetRootElement(file.doc.get());
        forEachElement(root, [&](xmlNode *node) {
            if (!node->ns
                || !xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar *>(kXsdNamespace)))
                return;
            // Named top-level types are keyed by name, so a name declared in several files gathers
            // all its restrictions; anonymous types are recorded only inside named elements.
            if (isXsd(node, "restriction") && node->parent && isXsd(node->parent, "simpleType")) {
                const QByteArray name = attributeBytes(node->parent, "name");
                if (!name.isEmpty() && node->parent->parent == root)
                    restrictions[name] << node;
                else if (xmlNode *element = elementOfRestriction(node)) {
                    restrictions[ownType(node)] << node;
                    typesOfDeclaration[element] << ownType(node);
                }
            }
            for (xmlAttr *attr = node->properties; attr; attr = attr->next) {
                const char *what = reinterpret_cast<const char *>(attr->name);
                // A substitutionGroup anywhere in the set makes the constructor return after this
                // loop, with no check and no copy.
                if (std::strcmp(what, "substitutionGroup") == 0) {
                    substitutions = true;
                } else if (std::strcmp(what, "type") == 0) {
                    // A type on a named element declaration ties that name to the type. On
                    // anything else, an attribute declaration for one, the type is blocked, since
                    // its values arrive where no element check looks.
                    const QByteArray type = localPart(attributeBytes(node, "type"));
                    if (isXsd(node, "element") && !attributeBytes(node, "name").isEmpty())
                        typesOfDeclaration[node] << type;
                    else
                        blocked.insert(type);
                } else if (std::strcmp(what, "base") == 0 && isXsd(node, "restriction")
                           && node->parent && isXsd(node->parent, "simpleType")
                           && ((!attributeBytes(node->parent, "name").isEmpty()
                                && node->parent->parent == root)
                               || elementOfRestriction(node))) {
                    // A simple type restricting another: its values are
                    // checked against both.
                    const QByteArray type = elementOfRestriction(node)
                                                ? ownType(node)
                                                : attributeBytes(node->parent, "name");
                    // The edge is kept for both directions of use: declarations gain the base's
                    // patterns, and a blocked type passes its block to the base.
                    const QByteArray base = localPart(attributeBytes(node, "base"));
                    bases[type].insert(base);
                    // A restriction that changes white space would have the
                    // base's pattern see another value than the document's.
                    if (!isStringBase(node, true))
                        blocked.insert(base);
                } else if (std::strcmp(what, "base") == 0 || std::strcmp(what, "itemType") == 0
                           || std::strcmp(what, "memberTypes") == 0) {
                    // List item types, union members and every other base (complex or simple
                    // content, nested types) are blocked: their values reach the pattern along
                    // paths these checks do not follow.
                    for (const QByteArray &type : attributeBytes(node, what).simplified().split(' '))
                        blocked.insert(localPart(type));
                }
            }
        });
    }
    if (substitutions)
        return;

    // Elements whose content the schemas skip (the modal inside the
    // manifest: any element, not validated): what lies below them is
    // neither checked here nor by libxml2. A name counts only when every
    // declaration of it skips its content.
    QHash<QByteArray, bool> skipping;
    // A name declared once with skipped content and once with typed content ends up false.
    for (const SchemaFile &file : files) {
        if (!file.doc)
            continue;
        forEachElement(xmlDocGetRootElement(file.doc.get()), [&](xmlNode *node) {
            if (!isXsd(node, "element"))
                return;
            const QByteArray name = attributeBytes(node, "name");
            if (name.isEmpty())
                return;
            const bool skips = skipsItsContent(node);
            const auto found = skipping.find(name);
            if (found == skipping.end())
                skipping.insert(name, skips);
            else
                found.value() = found.value() && skips;
        });
    }

    // A blocked type's values reach its bases too.
    for (QList<QByteArray> pending = blocked.values(); !pending.isEmpty();) {
        // pending is a worklist, so a block travels down a whole chain of bases, each base
        // entering it once.
        const QByteArray type = pending.takeLast();
        for (const QByteArray &base : bases.value(type))
            if (!blocked.contains(base)) {
                blocked.insert(base);
                pending << base;
            }
    }
    // Values of a type are matched as they stand when every restriction of
    // it, down to xs:string, keeps white space.
    QHash<QByteArray, bool> stringBased;
    // Memoised. It is false for a type with no recorded restriction, and the depth limit of 32
    // ends a cycle of restrictions with false. A name with several restrictions is string-based
    // only when each of them is.
    std::function<bool(const QByteArray &, int)> isStringBased = [&](const QByteArray &type,
                                                                     int depth) {
        if (auto known = stringBased.constFind(type); known != stringBased.cend())
            return *known;
        bool result = restrictions.contains(type) && depth < 32;
        for (xmlNode *restriction : restrictions.value(type)) {
            const QByteArray base = localPart(attributeBytes(restriction, "base"));
            result = result
                     && (isStringBase(restriction)
                         || (restrictions.contains(base) && isStringBase(restriction, true)
                             && isStringBased(base, depth + 1)));
        }
        stringBased.insert(type, result);
        return result;
    };
    QHash<QByteArray, std::vector<Candidate>> candidates; // type -> its patterns
    // A type none of whose restrictions qualifies gets no entry in candidates.
    for (auto it = restrictions.cbegin(); it != restrictions.cend(); ++it) {
        if (blocked.contains(it.key()))
            continue;
        std::vector<Candidate> found;
        for (xmlNode *restriction : it.value())
            if (auto candidate = candidateOf(restriction, isStringBased(it.key(), 0)))
                found.push_back(std::move(*candidate));
        if (!found.empty())
            candidates.insert(it.key(), std::move(found));
    }
    // Each declaration's types: its own and every one they restrict.
    QHash<QByteArray, QList<QByteArray>> elementsOfType; // type -> element names
    for (auto it = typesOfDeclaration.begin(); it != typesOfDeclaration.end(); ++it) {
        QList<QByteArray> &types = it.value();
        // The list is extended in place, so bases added here are expanded in turn; the 64-entry
        // limit ends long or cyclic chains.
        for (qsizetype i = 0; i < types.size() && i < 64; ++i)
            for (const QByteArray &base : bases.value(types.at(i)))
                if (!types.contains(base))
                    types << base;
        const QByteArray name = attributeBytes(it.key(), "name");
        for (const QByteArray &type : std::as_const(types))
            elementsOfType[type] << name;
    }

    // An element name declared with types of different patterns ("IE" of
    // the issuer takes digits only, an owner's also "ISENTO") could only be
    // checked against all of them, which would refuse good values. Each
    // declaration's patterns (of its type and the types it restricts) must
    // be the same wherever the name is declared with any.
    QHash<QByteArray, std::set<std::set<std::string>>> patternsOfElement;
    // A name declared twice with pattern sets {A} and {A} keeps one set; with {A} and {B} it keeps
    // two and is ambiguous.
    for (auto it = typesOfDeclaration.cbegin(); it != typesOfDeclaration.cend(); ++it) {
        std::set<std::string> texts;
        for (const QByteArray &type : it.value())
            for (const Candidate &candidate : candidates.value(type))
                texts.insert(candidate.text);
        if (!texts.empty())
            patternsOfElement[attributeBytes(it.key(), "name")].insert(std::move(texts));
    }
    // A type is given up when every name it is declared under is such a
    // name; a name that also takes types kept is checked against all of
    // them, which may send a good value to the schemas as they are but
    // never lets a bad one through.
    auto ambiguous = [&](const QByteArray &type) {
        // A type no element uses also counts as ambiguous, though no check is made for it then.
        // Only general patterns are dropped for ambiguous types; fixed ones are still checked.
        for (const QByteArray &element : elementsOfType.value(type))
            if (patternsOfElement.value(element).size() <= 1)
                return false;
        return true;
    };

    QSet<xmlNode *> leftOut;
    // Finds or adds the check for a name. It also records the name's first byte and, below 64, its
    // length in the filters checkOf consults.
    auto checkFor = [&](const QByteArray &element) {
        auto check = std::find_if(m_checks.begin(), m_checks.end(),
                                  [&](const Check &c) { return c.element == element; });
        if (check != m_checks.end())
            return &*check;
        m_checks.push_back({element, {}, {}, false});
        m_firstLetters[static_cast<unsigned char>(element.front())] = true;
        if (element.size() < 64)
            m_lengths |= std::uint64_t(1) << element.size();
        return &m_checks.back();
    };
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        for (const Candidate &candidate : it.value()) {
            // A skipped candidate keeps its facets in the copy, so the validator still checks it
            // there.
            if (candidate.general && ambiguous(it.key()))
                continue;
            for (xmlNode *facet : candidate.facets)
                leftOut.insert(facet);
            for (const QByteArray &element : elementsOfType.value(it.key())) {
                Check *check = checkFor(element);
                // Types of one pattern (the three keys) are checked once.
                if (candidate.check) {
                    if (std::find(check->patterns.begin(), check->patterns.end(), *candidate.check)
                        == check->patterns.end())
                        check->patterns.push_back(*candidate.check);
                } else if (std::find(check->general.begin(), check->general.end(),
                                     candidate.general)
                           == check->general.end()) {
                    check->general.push_back(candidate.general);
                }
            }
        }
    }
    // Each kept candidate puts its pattern facet in leftOut, so an empty set means no check was
    // made and no copy is needed.
    if (leftOut.isEmpty())
        return;
    // Skipping names get a check of their own so relaxedSchemaApplies stops at them; checkFor
    // reuses an entry a pattern already made.
    for (auto it = skipping.cbegin(); it != skipping.cend(); ++it)
        if (it.value())
            checkFor(it.key())->skipsContent = true;
    // The index holds pointers into m_checks and is built only after the last check is added.
    for (const Check &check : m_checks)
        m_index.emplace(std::string_view(check.element.constData(), std::size_t(check.element.size())),
                        &check);

    // Any failure while writing leaves m_copy unset, so copyOf returns an empty string.
    auto copy = std::make_unique<QTemporaryDir>();
    if (!copy->isValid())
        return;
    for (SchemaFile &file : files) {
        QByteArray bytes = file.bytes;
        if (file.doc) {
            bool changed = false;
            forEachElement(xmlDocGetRootElement(file.doc.get()), [&](xmlNode *node) {
                // next is read before the facet is unlinked and freed. forEachElement reads
                // children only after the visitor returns, so it never descends into a removed
                // node.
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
                // Files with no removed facet keep their original bytes; changed ones are
                // serialised as UTF-8.
                xmlDocDumpMemoryEnc(file.doc.get(), &text, &size, "UTF-8");
                if (!text)
                    return;
                bytes = QByteArray(reinterpret_cast<const char *>(text), size);
                xmlFree(text);
            }
        }
        // Each file keeps its name, so the include and import locations between the copies still
        // resolve.
        QFile out(QDir(copy->path()).filePath(file.name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
    }
    m_copy = std::move(copy);
}

RelaxedSchemas::~RelaxedSchemas() = default;

// Empty when no copy was made.
QString RelaxedSchemas::copyOf(const QString &fileName) const
{
    return m_copy ? QDir(m_copy->path()).filePath(fileName) : QString();
}

// Two cheap filters drop most names before the lookup: a first byte no check starts with, and a
// length whose bit is unset. Names of 64 bytes or more never get a bit, so they never match.
const RelaxedSchemas::Check *RelaxedSchemas::checkOf(const xmlChar *name) const
{
    if (!name || !m_firstLetters[name[0]])
        return nullptr;
    const std::size_t length = std::strlen(reinterpret_cast<const char *>(name));
    if (length >= 64 || !(m_lengths & (std::uint64_t(1) << length)))
        return nullptr;
    const auto found = m_index.find(std::string_view(reinterpret_cast<const char *>(name), length));
    return found == m_index.end() ? nullptr : found->second;
}

bool RelaxedSchemas::relaxedSchemaApplies(const xmlNode *element) const
{
    // Document order through element's subtree, without recursion: a large
    // manifest is deep enough as it is.
    const xmlNode *node = element;
    // Any attribute in the xsi namespace (xsi:type, xsi:nil) anywhere in the subtree gives false,
    // since the recorded checks do not cover it.
    while (node) {
        bool descend = node->type == XML_ELEMENT_NODE;
        if (descend) {
            for (const xmlAttr *attr = node->properties; attr; attr = attr->next)
                if (attr->ns
                    && xmlStrEqual(attr->ns->href, reinterpret_cast<const xmlChar *>(kXsiNamespace)))
                    return false;
            const Check *check = checkOf(node->name);
            if (check && check->skipsContent) {
                descend = false;
            } else if (check) {
                // A checked element must hold exactly one text node: an empty element, mixed
                // content, a comment or CDATA makes the whole subtree fail.
                const xmlNode *text = node->children;
                if (!text || text->next || text->type != XML_TEXT_NODE || !text->content)
                    return false;
                const std::string_view value(reinterpret_cast<const char *>(text->content));
                // Every recorded pattern, fixed and general, must match. The text is taken as it
                // stands, so a value with surrounding white space fails.
                for (const FixedPattern &pattern : check->patterns)
                    if (!pattern.matches(value))
                        return false;
                for (const auto &pattern : check->general)
                    if (!pattern->matches(value))
                        return false;
                descend = false;
            }
        }
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        // Climbs to the nearest ancestor with a following sibling, stopping at element so its own
        // siblings are never visited.
        while (node != element && !node->next)
            node = node->parent;
        if (node == element)
            break;
        node = node->next;
    }
    return true;
}

} // namespace platform::fiscalcom
