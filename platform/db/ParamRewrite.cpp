/*
 * Rewrites named parameters into positional "?" markers by scanning the text one character at a
 * time. skipNonCode is the shared scanner: whenever it returns an index past i, a literal, quoted
 * identifier or comment starts there, and callers copy or skip it whole. rewriteNamedParams calls
 * isExecuteBlock first, and such statements come back unchanged with an empty positions list.
 * Every "?" written to the output adds exactly one entry to positions, so the marker count and the
 * list length stay equal.
 */
#include "platform/db/ParamRewrite.h"

namespace platform::db {

namespace {

bool isNameStart(QChar c)
{
    // Only ASCII letters and "_" start a name, so ":1" or ":$x" is copied unchanged rather than
    // taken as a parameter.
    return (c.unicode() < 128 && c.isLetter()) || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    // The ASCII test ends a name at the first non-ASCII character, even if that character is a
    // letter.
    return c.unicode() < 128
           && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
}

QChar closingDelimiter(QChar open)
{
    // Bracket openers map to their mirror, and any other character closes itself, so q'!text!'
    // ends at "!'".
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

} // namespace

qsizetype skipNonCode(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype j = i + 1;
        while (j < n) {
            if (s.at(j) == c) {
                // A doubled quote is an escaped quote: in 'it''s' the scan steps over the pair and
                // returns the index just past the final quote.
                if (j + 1 < n && s.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    // q' opens a literal only when q does not continue a word. The i + 2 < n test makes sure a
    // delimiter character exists. Example: "q'{a}'" at 0 finds "}'" at 4 and returns 6.
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n
        && s.at(i + 1) == QLatin1Char('\'') && (i == 0 || !isNameChar(s.at(i - 1)))) {
        const QChar close = closingDelimiter(s.at(i + 2));
        for (qsizetype j = i + 3; j + 1 < n; ++j) {
            if (s.at(j) == close && s.at(j + 1) == QLatin1Char('\''))
                return j + 2;
        }
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
        // The newline goes with the comment, so the rewriter copies it as part of the skipped
        // span.
        return eol < 0 ? n : eol + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

bool isExecuteBlock(const QString &sql)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Only the first two words matter. Comments are skipped, but a string or quoted identifier
    // reached first means the statement is not an execute block.
    while (i < n && words.size() < 2) {
        if (sql.at(i).isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = skipNonCode(sql, i);
        if (skipped != i) {
            if (sql.at(i) == QLatin1Char('\'') || sql.at(i) == QLatin1Char('"'))
                return false;
            i = skipped;
            continue;
        }
        qsizetype j = i;
        while (j < n && isNameChar(sql.at(j)))
            ++j;
        // Any other character, such as "(" or ";", means the statement does not open with two
        // words.
        if (j == i)
            return false;
        words.append(sql.mid(i, j - i).toUpper());
        i = j;
    }
    return words.size() == 2 && words.at(0) == QLatin1String("EXECUTE")
           && words.at(1) == QLatin1String("BLOCK");
}

RewrittenSql rewriteNamedParams(const QString &sql)
{
    RewrittenSql result;
    if (isExecuteBlock(sql)) {
        result.sql = sql;
        result.executeBlock = true;
        return result;
    }
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype skipped = skipNonCode(sql, i);
        if (skipped != i) {
            out.append(QStringView(sql).mid(i, skipped - i));
            i = skipped;
            continue;
        }
        if (c == QLatin1Char('?')) {
            // An existing "?" gets an empty name, which keeps later entries aligned with their
            // markers.
            result.positions.append(QString());
            out.append(c);
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n) {
            const QChar next = sql.at(i + 1);
            if (isNameStart(next)) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                // Example: in "x = :id," the scan stops at ",", positions gets "id", and the
                // output becomes "x = ?,".
                result.positions.append(sql.mid(i + 1, j - i - 1));
                out.append(QLatin1Char('?'));
                i = j;
                continue;
            }
            if (next == QLatin1Char('"')) {
                const qsizetype end = skipNonCode(sql, i + 1);
                // The span drops the colon and both quotes. Example: ':"a""b"' gives end 7, mid(2,
                // 4) is 'a""b', and the replace turns it into 'a"b'.
                QString name = sql.mid(i + 2, end - i - 3);
                name.replace(QLatin1String("\"\""), QLatin1String("\""));
                result.positions.append(name);
                out.append(QLatin1Char('?'));
                i = end;
                continue;
            }
        }
        // Words are copied whole: a q' inside a word does not open a literal.
        if (isNameChar(c)) {
            qsizetype j = i;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            out.append(QStringView(sql).mid(i, j - i));
            i = j;
            continue;
        }
        out.append(c);
        ++i;
    }
    result.sql = out;
    return result;
}

} // namespace platform::db
