/*
 * Maps data-set classes to where their sort order lives, and reads or rewrites that order for the
 * grid's markers. A rule table, built on first use and shared process-wide, is searched
 * newest-first by class name and an optional condition. Helpers read and write values through Qt's
 * meta-object system using dotted property paths. For statement text, a small tokenizer finds the
 * statement's trailing ORDER BY so it can be extracted or replaced, with a clause built only from
 * the grid's own field names. ChangeOrder writes the grid's OrderFields through the found rule,
 * reopening the data set when needed and restoring the previous order and markers if the write
 * fails.
 */
#include "src/grid/XDBGridOrder.h"

#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/DataSet.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QRegularExpression>

using platform::db::DataSet;

// --- the rule table --------------------------------------------------------------------------

QString TChangeOrderItem::EffectivePath() const
{
    // An explicit PropertyPath wins. Otherwise each kind has its default property, and okCustom
    // has none, giving an empty path.
    if (!PropertyPath.isEmpty())
        return PropertyPath;
    switch (Kind) {
    case okIndexFieldNames:
        return QStringLiteral("IndexFieldNames");
    case okCommandText:
        return QStringLiteral("CommandText");
    case okSQLText:
        return QStringLiteral("SQL");
    case okCustom:
        break;
    }
    return {};
}

// def is the empty path, meaning the kind's default. Find scans from the end, so later rows win.
// For TADODataSet the index rule is tried before the command-text one: a client cursor sorts by
// index, and a server cursor falls through to rewriting the statement.
TChangeOrderList::TChangeOrderList()
{
    const QString def;
    Add(QStringLiteral("TBDEClientDataSet"), okIndexFieldNames, def, {}, true);
    // With pending changes this row's condition fails, so Find falls back to the unconditional
    // index rule added just before it.
    Add(QStringLiteral("TBDEClientDataSet"), okCommandText, def, ClientDataSetOrderCondition);
    Add(QStringLiteral("TSQLClientDataSet"), okIndexFieldNames, def, {}, true);
    Add(QStringLiteral("TSQLClientDataSet"), okCommandText, def, SQLClientDataSetOrderCondition);
    Add(QStringLiteral("TSimpleDataSet"), okIndexFieldNames, def, {}, true);
    Add(QStringLiteral("TSimpleDataSet"), okCommandText, QStringLiteral("DataSet.CommandText"),
        SimpleDataSetOrderCondition);
    Add(QStringLiteral("TClientDataSet"), okIndexFieldNames, def, {}, true);
    Add(QStringLiteral("TClientDataSet"), okCommandText, def, ClientDataSetOrderCondition);
    Add(QStringLiteral("TIBClientDataSet"), okIndexFieldNames, def, {}, true);
    Add(QStringLiteral("TIBClientDataSet"), okCommandText, def, ClientDataSetOrderCondition);
    Add(QStringLiteral("TIBDataSet"), okSQLText, QStringLiteral("SelectSQL"));
    Add(QStringLiteral("TIBQuery"), okSQLText);
    Add(QStringLiteral("TIBTable"), okIndexFieldNames, def, {}, true);
    Add(QStringLiteral("TADODataSet"), okCommandText, def, ADODataSetOrderCondition);
    Add(QStringLiteral("TADODataSet"), okIndexFieldNames, def, ADODataSetOrderCondition);
    Add(QStringLiteral("TADOQuery"), okSQLText);
    Add(QStringLiteral("TADOTable"), okIndexFieldNames);
    Add(QStringLiteral("TQuery"), okSQLText);
    Add(QStringLiteral("TTable"), okIndexFieldNames, def, {}, true);
}

// Appends a rule and returns it so callers can attach handlers. The list owns items through
// unique_ptr, so the pointer stays valid while the list lives.
TChangeOrderItem *TChangeOrderList::Add(const QString &className, TChangeOrderKind kind,
                                        const QString &propertyPath,
                                        TChangeOrderCondition condition, bool ascendOnly)
{
    auto item = std::make_unique<TChangeOrderItem>();
    item->ClassName = className;
    item->Kind = kind;
    item->PropertyPath = propertyPath;
    item->Condition = std::move(condition);
    item->AscendOnly = ascendOnly;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

// applying chooses which handler a custom rule needs; a custom rule without it is skipped.
// Conditions receive the rule's kind, so one condition can serve several rules.
TChangeOrderItem *TChangeOrderList::Find(DataSet *dataSet, bool applying) const
{
    if (!dataSet)
        return nullptr;
    const QString name = DataSetClassName(dataSet);
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        TChangeOrderItem *item = it->get();
        if (item->ClassName != name)
            continue;
        if (item->Kind == okCustom && !(applying ? bool(item->ApplyHandler)
                                                 : bool(item->ReadHandler)))
            continue;
        if (item->Condition && !item->Condition(dataSet, item->Kind))
            continue;
        return item;
    }
    return nullptr;
}

namespace {

// A single table is shared by all grids. ResetChangeOrderList drops it, so the next
// ChangeOrderList call rebuilds the default table and any item pointers handed out earlier dangle.
std::unique_ptr<TChangeOrderList> &listHolder()
{
    static std::unique_ptr<TChangeOrderList> list;
    return list;
}

} // namespace

TChangeOrderList &ChangeOrderList()
{
    auto &list = listHolder();
    if (!list)
        list = std::make_unique<TChangeOrderList>();
    return *list;
}

void ResetChangeOrderList()
{
    listHolder().reset();
}

// This is the meta-object class name, except for two platform classes that are mapped to rule
// names. Example: a QueryDataSet matches the "TIBQuery" rule, which edits its "SQL" string list.
QString DataSetClassName(const DataSet *dataSet)
{
    if (!dataSet)
        return {};
    const QByteArray own = dataSet->metaObject()->className();
    if (own == "platform::db::ClientDataSet")
        return QStringLiteral("TClientDataSet");
    if (own == "platform::db::QueryDataSet")
        return QStringLiteral("TIBQuery");
    return QString::fromLatin1(own);
}

// --- conditions --------------------------------------------------------------------------------

namespace {

// What the client data sets' conditions share: the index rule always
// applies, the command-text rule never to other kinds nor to a data set
// with changes not yet applied (reopening would drop them: such a data set
// sorts in memory instead). Otherwise the condition decides.
std::optional<bool> clientCondition(DataSet *dataSet, TChangeOrderKind kind)
{
    if (kind == okIndexFieldNames)
        return true;
    // Example: an open data set with three unapplied changes gets false for the command-text rule;
    // nullopt leaves the decision to the caller's own test.
    if (kind != okCommandText || (dataSet->active() && dataSet->changeCount() > 0))
        return false;
    return std::nullopt;
}

} // namespace

// The statement must contain "SELECT " in any case, trailing space included, and no FileName may
// be set. A missing property throws EPropertyError from GetStrPropertyPath.
bool ClientDataSetOrderCondition(DataSet *dataSet, TChangeOrderKind kind)
{
    if (const std::optional<bool> decided = clientCondition(dataSet, kind))
        return *decided;
    return GetStrPropertyPath(dataSet, QStringLiteral("CommandText"))
               .toUpper()
               .contains(QLatin1String("SELECT "))
           && GetStrPropertyPath(dataSet, QStringLiteral("FileName")).isEmpty();
}

// CommandType is compared by its enum key name, e.g. "ctQuery".
bool SQLClientDataSetOrderCondition(DataSet *dataSet, TChangeOrderKind kind)
{
    if (const std::optional<bool> decided = clientCondition(dataSet, kind))
        return *decided;
    return GetEnumPropertyPath(dataSet, QStringLiteral("CommandType")) == QLatin1String("ctQuery")
           && GetStrPropertyPath(dataSet, QStringLiteral("FileName")).isEmpty();
}

// The type is read through the nested DataSet object. A set IndexFieldNames also blocks the
// command-text rule.
bool SimpleDataSetOrderCondition(DataSet *dataSet, TChangeOrderKind kind)
{
    if (const std::optional<bool> decided = clientCondition(dataSet, kind))
        return *decided;
    return GetEnumPropertyPath(dataSet, QStringLiteral("DataSet.CommandType"))
               == QLatin1String("ctQuery")
           && GetStrPropertyPath(dataSet, QStringLiteral("FileName")).isEmpty()
           && GetStrPropertyPath(dataSet, QStringLiteral("IndexFieldNames")).isEmpty();
}

// Decides on its own without clientCondition, so unapplied changes are not tested here;
// ChangeOrder tests them before any reopen. The index rule needs a client cursor; the command-text
// rule needs a server cursor with text, or an unknown type whose text contains "SELECT ".
bool ADODataSetOrderCondition(DataSet *dataSet, TChangeOrderKind kind)
{
    const QString location = GetEnumPropertyPath(dataSet, QStringLiteral("CursorLocation"));
    if (kind == okIndexFieldNames)
        return location == QLatin1String("clUseClient");
    if (kind != okCommandText || location != QLatin1String("clUseServer"))
        return false;
    const QString type = GetEnumPropertyPath(dataSet, QStringLiteral("CommandType"));
    return type == QLatin1String("cmdText")
           || (type == QLatin1String("cmdUnknown")
               && GetStrPropertyPath(dataSet, QStringLiteral("CommandText"))
                      .toUpper()
                      .contains(QLatin1String("SELECT ")));
}

// --- property paths ------------------------------------------------------------------------------

namespace {

// Every failed lookup in a property path ends in EPropertyError with the offending segment's name.
[[noreturn]] void unknownProperty(const QString &name)
{
    throw EPropertyError(QStringLiteral("Unknown property: '%1'").arg(name));
}

QMetaProperty metaProperty(QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    // Property names are looked up as Latin-1.
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        unknownProperty(name);
    return meta->property(index);
}

} // namespace

// Resolves every segment but the last as a QObject-valued property and returns the object that
// owns the last one, leaving only that name in path. Example: "DataSet.CommandText" reads the
// DataSet property and sets path to "CommandText". A null object or a null intermediate throws.
QObject *ReadPropertyPath(QObject *object, QString &path)
{
    if (!object)
        unknownProperty(path);
    QStringList segments = path.split(QLatin1Char('.'));
    path = segments.takeLast();
    for (const QString &segment : segments) {
        const QVariant v = metaProperty(object, segment).read(object);
        QObject *next = v.value<QObject *>();
        if (!next)
            unknownProperty(segment);
        object = next;
    }
    return object;
}

QString GetStrPropertyPath(QObject *object, const QString &path)
{
    QString name = path;
    QObject *target = ReadPropertyPath(object, name);
    // The value is read as a string through QVariant conversion.
    return metaProperty(target, name).read(target).toString();
}

void SetStrPropertyPath(QObject *object, const QString &path, const QString &value)
{
    QString name = path;
    QObject *target = ReadPropertyPath(object, name);
    const QMetaProperty p = metaProperty(target, name);
    // A read-only property or a write that Qt rejects both throw the same error.
    if (!p.isWritable() || !p.write(target, value))
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(name));
}

// Enum properties come back as key names. Example: CursorLocation reads as "clUseClient". A value
// with no key gives an empty string, and non-enum values are converted with toString.
QString GetEnumPropertyPath(QObject *object, const QString &path)
{
    QString name = path;
    QObject *target = ReadPropertyPath(object, name);
    const QMetaProperty p = metaProperty(target, name);
    const QVariant v = p.read(target);
    if (p.isEnumType()) {
        const char *key = p.enumerator().valueToKey(v.toInt());
        return key ? QString::fromLatin1(key) : QString();
    }
    return v.toString();
}

// Unlike the path helpers, this never throws. A null object, an unknown property or a value that
// is not a QStringList give nullopt, which callers treat as "no order".
std::optional<QStringList> GetStringListProperty(QObject *object, const QString &name)
{
    if (!object)
        return std::nullopt;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return std::nullopt;
    const QVariant v = meta->property(index).read(object);
    if (v.metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    return v.toStringList();
}

QString OrderToIndexFieldNames(const QString &orderText)
{
    QString s = orderText;
    // Example: "Name,Amount DESC" becomes "Name;Amount DESC". This is a plain character swap, so a
    // separator inside a quoted name is swapped too.
    return s.replace(QLatin1Char(','), QLatin1Char(';'));
}

QString IndexFieldNamesToOrder(const QString &indexFieldNames)
{
    QString s = indexFieldNames;
    return s.replace(QLatin1Char(';'), QLatin1Char(','));
}

// --- reading the statement -----------------------------------------------------------------------

namespace {

struct SqlToken
{
    // start and end are a half-open range into the text.
    enum Kind { Word, QuotedId, String, Number, Punct, Comment, Space };
    Kind kind;
    int start;
    int end;
    // '(' records the depth before it opens and ')' the depth after it closes, so a matching pair
    // shares one depth and tokens at depth 0 are the top level.
    int depth; // parentheses open before the token
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    // '$' may continue a word but not start one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Splits the statement into tokens; nullopt for an unterminated string,
// quoted name or comment, or unbalanced parentheses.
std::optional<std::vector<SqlToken>> tokenize(const QString &t)
{
    std::vector<SqlToken> tokens;
    int depth = 0;
    const int n = int(t.size());
    int i = 0;
    auto push = [&](SqlToken::Kind kind, int start, int end) {
        tokens.push_back(SqlToken{kind, start, end, depth});
    };
    while (i < n) {
        const QChar c = t.at(i);
        const int start = i;
        if (c.isSpace()) {
            while (i < n && t.at(i).isSpace())
                ++i;
            push(SqlToken::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && t.at(i + 1) == QLatin1Char('-')) {
            // A line comment runs to the newline, or to the end of the text, and leaves the
            // newline as space.
            while (i < n && t.at(i) != QLatin1Char('\n'))
                ++i;
            push(SqlToken::Comment, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && t.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment fails the whole statement.
            const int close = int(t.indexOf(QLatin1String("*/"), i + 2));
            if (close < 0)
                return std::nullopt;
            i = close + 2;
            push(SqlToken::Comment, start, i);
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n
                   && t.at(i + 1) == QLatin1Char('\'')) {
            // Alternative quoting: q'{...}', q'!...!'.
            QChar open = t.at(i + 2);
            // An opening bracket closes with its partner and any other character closes with
            // itself. Example: q'[it's]' ends at the first "]'".
            QChar close = open;
            if (open == QLatin1Char('('))
                close = QLatin1Char(')');
            else if (open == QLatin1Char('['))
                close = QLatin1Char(']');
            else if (open == QLatin1Char('{'))
                close = QLatin1Char('}');
            else if (open == QLatin1Char('<'))
                close = QLatin1Char('>');
            const int end = int(t.indexOf(QString(close) + QLatin1Char('\''), i + 3));
            if (end < 0)
                return std::nullopt;
            i = end + 2;
            push(SqlToken::String, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (t.at(i) == c) {
                    // A doubled quote is an escaped quote, so 'it''s' is one token.
                    if (i + 1 < n && t.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                return std::nullopt;
            // Double quotes mark a quoted name, single quotes a string.
            push(c == QLatin1Char('"') ? SqlToken::QuotedId : SqlToken::String, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(t.at(i)))
                ++i;
            push(SqlToken::Word, start, i);
        } else if (c.isDigit()) {
            // Numbers take letters and dots too, so "1.5e3" stays one token.
            while (i < n && (t.at(i).isLetterOrNumber() || t.at(i) == QLatin1Char('.')))
                ++i;
            push(SqlToken::Number, start, i);
        } else {
            ++i;
            if (c == QLatin1Char(')')) {
                // A stray ')' fails at once rather than letting the depth go negative.
                if (--depth < 0)
                    return std::nullopt;
            }
            push(SqlToken::Punct, start, i);
            if (c == QLatin1Char('('))
                ++depth;
        }
    }
    if (depth != 0)
        return std::nullopt;
    return tokens;
}

// The statement's clauses at the top level.
struct Statement
{
    QString text;
    std::vector<SqlToken> tokens;
    int orderAt = -1;    // token "ORDER" of the trailing clause
    int itemsFirst = -1; // first token of its items (-1: none)
    int itemsLast = -1;  // last token of its items
    int byAt = -1;       // token "BY"
    int tailAt = -1;     // ROWS, OFFSET, FETCH, FOR or WITH LOCK after the clause
    int terminator = -1; // the ";" that ends the statement
    // The last significant token before any terminator; -1 for an empty statement.
    int lastSignificant = -1;
    // False when tokenizing failed, text follows the terminator, or the last ORDER BY comes before
    // the last FROM.
    bool valid = false;
};

bool significant(const SqlToken &t)
{
    return t.kind != SqlToken::Space && t.kind != SqlToken::Comment;
}

bool isWord(const Statement &s, int index, const char *word)
{
    // Out-of-range indexes give false, so the -1 that nextSignificant returns can be passed
    // straight in.
    if (index < 0 || index >= int(s.tokens.size()))
        return false;
    const SqlToken &t = s.tokens[size_t(index)];
    // Only top-level words match, so keywords inside subqueries and function calls are ignored.
    return t.kind == SqlToken::Word && t.depth == 0
           && s.text.mid(t.start, t.end - t.start).compare(QLatin1String(word), Qt::CaseInsensitive)
                  == 0;
}

int nextSignificant(const Statement &s, int index)
{
    for (int i = index + 1; i < int(s.tokens.size()); ++i)
        if (significant(s.tokens[size_t(i)]))
            return i;
    return -1;
}

bool isTail(const Statement &s, int i)
{
    // WITH counts only when LOCK follows it, so other uses of WITH are not taken as a tail.
    return isWord(s, i, "ROWS") || isWord(s, i, "OFFSET") || isWord(s, i, "FETCH")
           || isWord(s, i, "FOR")
           || (isWord(s, i, "WITH") && isWord(s, nextSignificant(s, i), "LOCK"));
}

// The first pass finds the terminator and the last top-level FROM and ORDER BY. A tail is then
// searched after whichever comes later. Example: "SELECT a FROM t ORDER BY a ROWS 10" gives items
// "a" and tailAt at ROWS.
Statement analyse(const QString &text)
{
    Statement s;
    s.text = text;
    auto tokens = tokenize(text);
    if (!tokens)
        return s;
    s.tokens = std::move(*tokens);
    int lastFrom = -1;
    int lastOrder = -1;
    for (int i = 0; i < int(s.tokens.size()); ++i) {
        const SqlToken &t = s.tokens[size_t(i)];
        if (!significant(t))
            continue;
        // Any significant token after a ';' means a second statement, so the result stays invalid.
        if (s.terminator >= 0)
            return s; // more than one statement
        if (t.kind == SqlToken::Punct && t.depth == 0 && text.at(t.start) == QLatin1Char(';')) {
            s.terminator = i;
            continue;
        }
        s.lastSignificant = i;
        if (isWord(s, i, "FROM"))
            lastFrom = i;
        else if (isWord(s, i, "ORDER") && isWord(s, nextSignificant(s, i), "BY"))
            lastOrder = i;
    }
    // Searching only after the last FROM or ORDER keeps ROWS or FOR in the select list from
    // counting as a tail. With neither keyword there is no tail.
    const int clauseStart = std::max(lastFrom, lastOrder);
    for (int i = clauseStart + 1; clauseStart >= 0 && i <= s.lastSignificant; ++i) {
        if (significant(s.tokens[size_t(i)]) && isTail(s, i)) {
            s.tailAt = i;
            break;
        }
    }
    // Example: "SELECT a ORDER BY a UNION SELECT b FROM u" has its ORDER before the last FROM, and
    // is left invalid.
    if (lastOrder >= 0) {
        // Only the statement's own, trailing clause counts.
        if (lastOrder < lastFrom)
            return s;
        s.orderAt = lastOrder;
        s.byAt = nextSignificant(s, lastOrder);
        // Items run from after BY to the tail, the terminator or the end. itemsLast is a
        // significant token, so trailing comments and spaces are not part of the items.
        const int stop = s.tailAt >= 0 ? s.tailAt
                                       : (s.terminator >= 0 ? s.terminator
                                                            : int(s.tokens.size()));
        for (int i = s.byAt + 1; i < stop; ++i) {
            if (!significant(s.tokens[size_t(i)]))
                continue;
            if (s.itemsFirst < 0)
                s.itemsFirst = i;
            s.itemsLast = i;
        }
    }
    s.valid = true;
    return s;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Lines are joined with LF for parsing; splitting first turns CRLF into LF, so properties written
// with CRLF read back cleanly.
QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

// The grid's own order items: plain or quoted field names, ASC or DESC.
bool isPlainOrder(const QString &orderText)
{
    // Example: Name, "Order Date" DESC matches, while expressions such as Name + 1 or function
    // calls do not, so they are never written.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")(?:\\s+(?:ASC|DESC))?"
                       "(?:\\s*,\\s*(?:[A-Za-z_][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")"
                       "(?:\\s+(?:ASC|DESC))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(orderText).hasMatch();
}

} // namespace

// The item tokens are copied with comments dropped and each whitespace run collapsed to one space.
// Example: "a ,\n  b DESC" gives "a , b DESC". An invalid statement or one without items gives an
// empty string.
QString ExtractOrderBy(const QStringList &lines)
{
    const Statement s = analyse(joined(lines));
    if (!s.valid || s.itemsFirst < 0)
        return {};
    QString order;
    for (int i = s.itemsFirst; i <= s.itemsLast; ++i) {
        const SqlToken &t = s.tokens[size_t(i)];
        if (t.kind == SqlToken::Comment)
            continue;
        if (t.kind == SqlToken::Space)
            order += QLatin1Char(' ');
        else
            order += s.text.mid(t.start, t.end - t.start);
    }
    return order.trimmed();
}

bool ReplaceOrderBy(QStringList &lines, const QString &orderText)
{
    QString order = orderText.trimmed();
    // A lone "DESC" is treated as no order and removes the clause.
    if (order.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
        order.clear();
    // Only plain field lists are pasted; anything else returns false with lines untouched.
    if (!order.isEmpty() && !isPlainOrder(order))
        return false;
    const Statement s = analyse(joined(lines));
    if (!s.valid)
        return false;
    if (s.lastSignificant < 0)
        return true; // an empty statement stays empty
    const QString &t = s.text;
    QString result;
    // An existing clause keeps its surrounding text and only its items are swapped. Example:
    // "SELECT * FROM t ORDER BY a;" with "b DESC" becomes "SELECT * FROM t ORDER BY b DESC;". An
    // empty order cuts from ORDER through the last item.
    if (s.orderAt >= 0) {
        const SqlToken &by = s.tokens[size_t(s.byAt)];
        const int itemsStart = s.itemsFirst >= 0 ? s.tokens[size_t(s.itemsFirst)].start : by.end;
        const int itemsEnd = s.itemsLast >= 0 ? s.tokens[size_t(s.itemsLast)].end : by.end;
        if (!order.isEmpty()) {
            // When ORDER BY had no items, a space is added after BY.
            const QString gap = s.itemsFirst >= 0 ? QString() : QStringLiteral(" ");
            result = t.left(itemsStart) + gap + order + t.mid(itemsEnd);
        } else {
            result = t.left(s.tokens[size_t(s.orderAt)].start) + t.mid(itemsEnd);
        }
        lines = splitLines(result);
        return true;
    }
    // With no clause to remove, an empty order changes nothing.
    if (order.isEmpty())
        return true;
    const QString clause = QStringLiteral("ORDER BY ") + order;
    // A new clause goes before the tail: on its own line when the tail starts a line, else inline
    // with a space. Example: "SELECT * FROM t ROWS 5" becomes "SELECT * FROM t ORDER BY a ROWS 5".
    if (s.tailAt >= 0) {
        const int at = s.tokens[size_t(s.tailAt)].start;
        const int lineStart = int(t.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1;
        if (t.mid(lineStart, at - lineStart).trimmed().isEmpty())
            result = t.left(lineStart) + clause + QLatin1Char('\n') + t.mid(lineStart);
        else
            result = t.left(at) + clause + QLatin1Char(' ') + t.mid(at);
        lines = splitLines(result);
        return true;
    }
    // A new last line (after trailing comments); the terminator moves onto it.
    const int at = s.terminator >= 0 ? s.tokens[size_t(s.terminator)].start : int(t.size());
    // Example: "SELECT * FROM t;\n" becomes the lines "SELECT * FROM t" and "ORDER BY a;".
    // Trailing whitespace before the insert point is cut, and blank trailing lines are dropped.
    QString before = t.left(at);
    while (!before.isEmpty() && before.back().isSpace())
        before.chop(1);
    result = before + QLatin1Char('\n') + clause + t.mid(at);
    lines = splitLines(result);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return true;
}

QString SqlIdentifier(const QString &name)
{
    // A name must start with a letter to stay bare. Example: Order Date becomes "Order Date", and
    // a"b becomes "a""b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// One item of an order text: the field name and whether it descends (the
// reading of the OrderFields setter).
void parseOrderItem(const QString &item, QString &name, bool &descending)
{
    // The first " DESC" marks the item descending; failing that, " ASC" is cut off. Example: "Name
    // desc" gives Name, descending.
    const QString trimmed = item.trimmed();
    const QString upper = trimmed.toUpper();
    descending = false;
    name = trimmed;
    int p = int(upper.indexOf(QLatin1String(" DESC")));
    if (p >= 0) {
        descending = true;
        name = trimmed.left(p);
    } else if ((p = int(upper.indexOf(QLatin1String(" ASC")))) >= 0) {
        name = trimmed.left(p);
    }
    name = name.trimmed();
}

} // namespace

std::optional<QString> BuildOrderClause(const TXCustomDBGrid &grid, const QString &orderText)
{
    QStringList items;
    // Each item must name a grid column bound to a field, or the whole clause fails. The column's
    // FieldName is written, with ASC dropped. Example: "Name, Amount DESC" gives "Name,Amount
    // DESC". An empty text gives an empty clause, which removes the order.
    for (const QString &item : orderText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (item.trimmed().isEmpty())
            continue;
        QString name;
        bool descending = false;
        parseOrderItem(item, name, descending);
        TXColumn *column = grid.FindColumnByFieldName(name);
        if (!column || column->FieldName().isEmpty())
            return std::nullopt;
        items << SqlIdentifier(column->FieldName())
                     + (descending ? QStringLiteral(" DESC") : QString());
    }
    return items.join(QLatin1Char(','));
}

// --- the grid's order operations -----------------------------------------------------------------

bool TXCustomDBGrid::SameOrder(const QString &a, const QString &b)
{
    // Items are compared upper-cased and trimmed, head by head. Example: "a , b" equals "A,B".
    // When one list runs out first, its empty head differs and the result is false.
    QString x = a.trimmed().toUpper();
    QString y = b.trimmed().toUpper();
    auto head = [](const QString &s) {
        const int p = int(s.indexOf(QLatin1Char(',')));
        return (p < 0 ? s : s.left(p)).trimmed();
    };
    auto rest = [](const QString &s) {
        const int p = int(s.indexOf(QLatin1Char(',')));
        return p < 0 ? QString() : s.mid(p + 1).trimmed();
    };
    while (x != y) {
        if (head(x) != head(y))
            return false;
        x = rest(x);
        y = rest(y);
    }
    return true;
}

void TXCustomDBGrid::BeginOrderUpdate()
{
    // Calls nest. Only the outermost Begin snapshots OrderFields, and only the outermost End
    // compares against it.
    if (m_orderUpdate++ > 0)
        return;
    BeginUpdate();
    m_orderBefore = OrderFields();
}

void TXCustomDBGrid::EndOrderUpdate()
{
    // An End without a Begin is ignored.
    if (m_orderUpdate == 0 || --m_orderUpdate > 0)
        return;
    EndUpdate();
    const QString now = OrderFields();
    if (now == m_orderBefore)
        return;
    // While loading, the new order is only kept, with no repaint or notification.
    m_pendingOrder = now;
    if (m_loading)
        return;
    if (LinkActive())
        DataSet()->checkBrowseMode();
    InvalidateTitleRows();
    OrderChanged();
}

void TXCustomDBGrid::SetOrderFieldsInternal(const QString &orderText)
{
    // The raised count makes any Begin/End pair inside SetOrderFields an inner one, so setting
    // markers from the data set triggers no re-sort. The count is restored on the exception path
    // too.
    ++m_orderUpdate;
    try {
        SetOrderFields(orderText);
    } catch (...) {
        --m_orderUpdate;
        throw;
    }
    --m_orderUpdate;
    InvalidateTitleRows();
}

void TXCustomDBGrid::OrderChanged()
{
    // With auto update, a successful re-sort replaces OnOrderChanged. The event fires only when
    // ChangeOrder found no data source or rule.
    if (m_optionsEx.Contains(dgAutoUpdateOrder) && ChangeOrder(QString()))
        return;
    if (OnOrderChanged)
        OnOrderChanged(this);
}

void TXCustomDBGrid::OrderUpdated()
{
    if (OnOrderUpdated)
        OnOrderUpdated(this);
}

void TXCustomDBGrid::OrderOptionsChanged()
{
    // During loading nothing happens. Loading the current order takes precedence over auto update.
    if (m_loading)
        return;
    if (m_optionsEx.Contains(dgLoadCurrentOrder))
        LoadCurrentOrder();
    else if (m_optionsEx.Contains(dgAutoUpdateOrder))
        ChangeOrder(QString());
}

void TXCustomDBGrid::LoadCurrentOrder()
{
    QString order;
    GetDataSetOrder(order);
    SetOrderFieldsInternal(order);
}

void TXCustomDBGrid::GetDataSetOrder(QString &orderText)
{
    // Stays empty when no rule matches, or when an SQL rule's list property is missing.
    orderText.clear();
    platform::db::DataSet *ds = DataSet();
    TChangeOrderItem *rule = ChangeOrderList().Find(ds, false);
    if (!rule)
        return;
    switch (rule->Kind) {
    case okIndexFieldNames:
        orderText = IndexFieldNamesToOrder(GetStrPropertyPath(ds, rule->EffectivePath()));
        break;
    case okCommandText:
        orderText = ExtractOrderBy(splitLines(GetStrPropertyPath(ds, rule->EffectivePath())));
        break;
    case okSQLText:
        if (auto list = GetStringListProperty(ds, rule->EffectivePath()))
            orderText = ExtractOrderBy(*list);
        break;
    case okCustom:
        orderText = rule->ReadHandler(this);
        break;
    }
}

namespace {

// What a re-sort keeps across the reopen: whether the data set was open
// and the key values of its current record.
struct ReorderState
{
    // Whether the data set was open, and the key values of its current record.
    bool active = false;
    QVariant keys;
};

ReorderState keepState(DataSet *ds, const QString &keyFields)
{
    ReorderState state;
    state.active = ds->active();
    // Keys are read only from an open data set with key fields configured; locateKept relocates on
    // them after the reorder.
    if (state.active && !keyFields.isEmpty())
        state.keys = ds->fieldValues(keyFields);
    return state;
}

void locateKept(DataSet *ds, const QString &keyFields, const ReorderState &state)
{
    if (state.active && !keyFields.isEmpty() && ds->active())
        ds->locate(keyFields, state.keys);
}

// Puts a property value back after a failed write, as far as that goes.
template<typename F>
void quietly(F &&f)
{
    // Swallows every exception; used only on rollback paths so a failed restore cannot mask the
    // original failure.
    try {
        f();
    } catch (...) {
    }
}

} // namespace

// Saves the state, closes if asked, writes, reopens and relocates. A write or reopen failure is
// caught: rollBack runs, the data set is reopened if it was open, and the grid beeps, so
// OrderUpdated is still raised. Only failures outside that inner block propagate, after the
// selection is cleared and the data-set update ends.
void TXCustomDBGrid::reorder(bool reopen, const std::function<void()> &write,
                             const std::function<void()> &rollBack)
{
    platform::db::DataSet *ds = DataSet();
    BeginDataSetUpdate();
    try {
        const ReorderState state = keepState(ds, m_keyFields);
        if (reopen && state.active)
            ds->close();
        BeginUpdate();
        try {
            write();
            if (reopen && state.active)
                ds->open();
        } catch (...) {
            // The order in force stays, and the markers follow it.
            rollBack();
            if (state.active && !ds->active())
                quietly([&] { ds->open(); });
            GridBeep();
        }
        EndUpdate();
        locateKept(ds, m_keyFields, state);
    } catch (...) {
        ClearSelection();
        EndDataSetUpdate(true);
        throw;
    }
    ClearSelection();
    EndDataSetUpdate(true);
    OrderUpdated();
}

bool TXCustomDBGrid::ChangeOrder(const QString &orderText)
{
    platform::db::DataSet *ds = DataSet();
    if (!DataSource() || !ds)
        return false;
    TChangeOrderItem *rule = ChangeOrderList().Find(ds, true);
    if (!rule)
        return false;
    // With dgAutoAscendOrder, the ascend-only marker option follows the rule's AscendOnly.
    if (m_optionsEx.Contains(dgAutoAscendOrder)
        && rule->AscendOnly != m_options.Contains(dgMarkerAscendOnly))
        SetOptions(TXDBGridOptions(m_options).Set(dgMarkerAscendOnly, rule->AscendOnly));
    const QString path = rule->EffectivePath();

    // Custom handlers get the text as passed, possibly empty.
    if (rule->Kind == okCustom) {
        rule->ApplyHandler(this, orderText);
        return true;
    }

    // An empty text means the grid's current OrderFields. No write happens when the index already
    // sorts that way.
    if (rule->Kind == okIndexFieldNames) {
        const QString text = orderText.isEmpty() ? OrderFields() : orderText;
        const QString previous = GetStrPropertyPath(ds, path);
        if (SameOrder(IndexFieldNamesToOrder(previous), text))
            return true;
        reorder(
            false, [&] { SetStrPropertyPath(ds, path, OrderToIndexFieldNames(text)); },
            [&] {
                // Rollback writes the previous index back and resets the markers to match it.
                quietly([&] { SetStrPropertyPath(ds, path, previous); });
                SetOrderFieldsInternal(IndexFieldNamesToOrder(previous));
            });
        return true;
    }

    // Command text or SQL list: the statement is rewritten and reopened.
    const bool commandText = rule->Kind == okCommandText;
    QStringList lines;
    QString previousText;
    if (commandText) {
        previousText = GetStrPropertyPath(ds, path);
        lines = splitLines(previousText);
    } else {
        const std::optional<QStringList> list = GetStringListProperty(ds, path);
        // A missing list counts as handled, so nothing is written.
        if (!list)
            return true;
        lines = *list;
    }
    const QStringList previousLines = lines;
    const QString current = ExtractOrderBy(lines);
    const QString text = orderText.isEmpty() ? OrderFields() : orderText;
    if (SameOrder(current, text))
        return true;
    // Nothing is pasted into SQL but the grid's own field names, and a data
    // set with changes not yet applied is never reopened.
    const std::optional<QString> clause = BuildOrderClause(*this, text);
    const bool pending = ds->active() && ds->changeCount() > 0;
    if (!clause || pending || !ReplaceOrderBy(lines, *clause)) {
        SetOrderFieldsInternal(current);
        GridBeep();
        return true;
    }
    const QByteArray property = path.toLatin1();
    reorder(
        true,
        [&] {
            // Each line is written with CRLF, the last line included.
            if (commandText) {
                QString rewritten;
                for (const QString &line : std::as_const(lines))
                    rewritten += line + QStringLiteral("\r\n");
                SetStrPropertyPath(ds, path, rewritten);
            } else if (!ds->setProperty(property.constData(), lines)) {
                throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(path));
            }
        },
        [&] {
            if (commandText)
                quietly([&] { SetStrPropertyPath(ds, path, previousText); });
            else
                quietly([&] { ds->setProperty(property.constData(), previousLines); });
            // The markers return to the order of the statement that was restored.
            SetOrderFieldsInternal(ExtractOrderBy(previousLines));
        });
    return true;
}
