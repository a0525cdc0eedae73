#include "platform/os/IniFile.h"

#include "platform/os/SafeFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace platform::os {
namespace {

struct Entry
{
    QString key;
    QString value;
};

QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSection(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

std::optional<Entry> parseEntry(const QString &line)
{
    if (isComment(line) || isSection(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    Entry e{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
    if (e.value.size() >= 2) {
        const QChar q = e.value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && e.value.back() == q)
            e.value = e.value.mid(1, e.value.size() - 2);
    }
    return e;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of the section's body lines; begin = -1 when absent.
struct Range
{
    qsizetype header = -1;
    qsizetype begin = -1;
    qsizetype end = -1;
};

Range findSection(const QStringList &lines, const QString &section)
{
    Range r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isSection(lines[i]))
            continue;
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (same(sectionName(lines[i]), section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.begin >= 0)
        r.end = lines.size();
    return r;
}

qsizetype findKey(const QStringList &lines, const Range &r, const QString &key)
{
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const auto e = parseEntry(lines[i]);
        if (e && same(e->key, key))
            return i;
    }
    return -1;
}

// The entries of the section, in file order; none when it is missing.
std::vector<Entry> entriesOf(const QStringList &lines, const QString &section)
{
    std::vector<Entry> out;
    const Range r = findSection(lines, section);
    for (qsizetype i = r.begin; r.begin >= 0 && i < r.end; ++i)
        if (auto e = parseEntry(lines[i]))
            out.push_back(std::move(*e));
    return out;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A key the file could not give back: empty, with blanks around it (they are
// trimmed on reading), or read as a comment or a section header. Each write
// of such a key would add another line that no read ever finds.
bool unreadableKey(const QString &key)
{
    if (key.isEmpty() || key.trimmed() != key)
        return true;
    const QChar first = key.front();
    return first == QLatin1Char(';') || first == QLatin1Char('#') || first == QLatin1Char('[');
}

// A line break would start a line of its own (another key or section) and an
// "=" in the key would move the rest of the key into the value.
void checkWritable(const QString &fileName,
                   const QString &section,
                   const QString &key,
                   const QString &value)
{
    // A section with blanks at either end reads back trimmed, as another
    // section: each write would add a header no read of it finds.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)
        || section.trimmed() != section || key.contains(QLatin1Char('=')) || unreadableKey(key))
        throw IniFileError(QStringLiteral("Valor inválido para o arquivo %1: [%2] %3")
                               .arg(fileName, section, key));
}

// Reading trims a value and drops one pair of enclosing quotes, so a value
// with blanks at either end, or enclosed in quotes itself, is written inside
// a pair of double quotes and reads back exactly as it was given.
QString fileValue(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool quoted = value.size() >= 2
                        && (first == QLatin1Char('"') || first == QLatin1Char('\''))
                        && last == first;
    if (first.isSpace() || last.isSpace() || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

} // namespace

IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{}

IniFile::Content IniFile::load(bool forChange) const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // Rewriting a file that is there but unreadable would replace it
        // with the one value being written.
        if (forChange && f.exists())
            throw IniFileError(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                   .arg(m_fileName, f.errorString()));
        return {};
    }
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Files written on the original platform are 8-bit; ours are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    Content content;
    content.crlf = text.contains(QLatin1String("\r\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.lines = text.split(QLatin1Char('\n'));
    if (!content.lines.isEmpty() && content.lines.back().isEmpty())
        content.lines.removeLast();
    return content;
}

void IniFile::save(const Content &content) const
{
    const QByteArray eol = content.crlf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray out;
    for (const QString &l : content.lines) {
        out += l.toUtf8();
        out += eol;
    }
    if (m_private) {
        const QString error = writeFileDurably(m_fileName, out);
        if (!error.isEmpty())
            throw IniFileError(error);
        return;
    }
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw IniFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                               .arg(m_fileName, f.errorString()));
    f.write(out);
    if (!f.commit())
        throw IniFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                               .arg(m_fileName, f.errorString()));
}

QString
IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QStringList lines = load().lines;
    const Range r = findSection(lines, section);
    if (r.begin < 0)
        return defaultValue;
    const qsizetype i = findKey(lines, r, key);
    return i < 0 ? defaultValue : parseEntry(lines[i])->value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString v = readString(section, key);
    bool ok = false;
    int n = 0;
    if (v.size() > 2 && v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = v.mid(2);
        // Nothing but hex digits: no sign, no blanks.
        const bool hexDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c.unicode() < 128 && std::isxdigit(c.unicode());
        });
        // Eight hex digits fill the 32 bits, as the platform reads them.
        const uint u = hexDigits ? digits.toUInt(&ok, 16) : 0;
        n = int(u);
    } else {
        n = v.toInt(&ok, 10);
    }
    return ok ? n : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    checkWritable(m_fileName, section, key, value);
    Content content = load(true);
    QStringList &lines = content.lines;
    const QString stored = fileValue(value);
    const QString line = key + QLatin1Char('=') + stored;
    Range r = findSection(lines, section);
    if (r.begin < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        save(content);
        return;
    }
    const qsizetype i = findKey(lines, r, key);
    if (i >= 0) {
        // Keep the key as the file spells it.
        lines[i] = parseEntry(lines[i])->key + QLatin1Char('=') + stored;
    } else {
        // Right after the section's last entry, so comments and blank lines
        // that introduce the next section stay with it.
        qsizetype at = r.begin;
        for (qsizetype j = r.begin; j < r.end; ++j)
            if (parseEntry(lines[j]))
                at = j + 1;
        lines.insert(at, line);
    }
    save(content);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Content content = load(true);
    const Range r = findSection(content.lines, section);
    if (r.begin < 0)
        return;
    const qsizetype i = findKey(content.lines, r, key);
    if (i < 0)
        return;
    content.lines.removeAt(i);
    save(content);
}

void IniFile::eraseSection(const QString &section)
{
    Content content = load(true);
    const Range r = findSection(content.lines, section);
    if (r.begin < 0)
        return;
    content.lines.erase(content.lines.begin() + r.header, content.lines.begin() + r.end);
    save(content);
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load().lines, section).begin >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const QStringList lines = load().lines;
    const Range r = findSection(lines, section);
    return r.begin >= 0 && findKey(lines, r, key) >= 0;
}

QStringList IniFile::readSections() const
{
    QStringList out;
    for (const QString &l : load().lines)
        if (isSection(l))
            out << sectionName(l);
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList out;
    for (const Entry &e : entriesOf(load().lines, section))
        out << e.key;
    return out;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    for (const Entry &e : entriesOf(load().lines, section))
        out << e.key + QLatin1Char('=') + e.value;
    return out;
}

} // namespace platform::os
