#pragma once

// Turns a statement with named parameters (":name") into the positional
// form the server takes ("?"). A name may occur more than once; every
// occurrence is one position bound to the same parameter. Names are
// letters, digits, "_" and "$" after the colon (":OLD_CODIGO" is the name
// OLD_CODIGO) or a double-quoted name (":\"Name\""). Colons inside string
// literals ('...', q'{...}'), quoted identifiers and comments are left
// alone. An "execute block" statement is sent as it is: its ":name" words
// are the block's own variables, and its input parameters are "?".

#include <QString>
#include <QStringList>

namespace platform::db {

struct RewrittenSql
{
    QString sql;
    // One entry per "?" of `sql`, in order: the parameter name as written,
    // or an empty string for a "?" that was already positional.
    QStringList positions;
    bool executeBlock = false;
};

RewrittenSql rewriteNamedParams(const QString &sql);

// True when the first words of the statement, after blanks and comments,
// are EXECUTE BLOCK.
bool isExecuteBlock(const QString &sql);

// Index just past the string literal ('...', q'{...}'), quoted identifier
// or comment (-- or /* */) that starts at index i of sql, or i itself when
// none starts there. Unterminated ones run to the end.
qsizetype skipNonCode(const QString &sql, qsizetype i);

} // namespace platform::db
