/*
 * Splits a script into statements by scanning it once, then runs each statement in its own short
 * transaction. When a statement fails, it is appended to the error. splitSqlScript needs no
 * database; runSqlScript feeds its output to platform statements.
 */
#include "tests/support/db/SqlScript.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/ParamRewrite.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace testsupport::db {

using platform::db::DbError;

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);

    // Ends the current statement at a terminator; a "SET TERM x" statement is consumed rather than
    // kept. For example, "SET TERM ^ ;" ends at ";" as "SET TERM ^" and makes "^" the terminator
    // until "SET TERM ; ^".
    auto flush = [&]() {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        statements.append(text);
    };

    while (i < n) {
        const QChar c = script.at(i);
        // Literals and quoted names are kept whole; a comment becomes a
        // blank (a line comment its line break).
        const qsizetype skipped = platform::db::skipNonCode(script, i);
        // skipNonCode returns i unchanged when no literal or comment starts here; checking it
        // before the terminator keeps a ";" inside a string from ending the statement.
        if (skipped != i) {
            if (c == QLatin1Char('-'))
                current.append(QLatin1Char('\n'));
            else if (c == QLatin1Char('/'))
                current.append(QLatin1Char(' '));
            else
                current.append(QStringView(script).mid(i, skipped - i));
            i = skipped;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(terminator)) {
            i += terminator.size();
            flush();
            continue;
        }
        current.append(c);
        ++i;
    }
    flush();
    return statements;
}

void runSqlScript(platform::db::Database &database, const QString &script)
{
    platform::db::Transaction tr(&database);
    tr.setParams({QStringLiteral("concurrency"), QStringLiteral("wait"), QStringLiteral("write")});
    // COMMIT statements are dropped, since every statement is committed on its own.
    for (const QString &statement : splitSqlScript(script)) {
        if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0
            || statement.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0)
            continue;
        tr.start();
        try {
            platform::db::Statement st(database, &tr);
            st.setParamCheck(false);
            st.setSql(statement);
            st.execute();
            st.close();
            tr.commit();
        } catch (DbError &e) {
            // Only a transaction still open is rolled back; the same DbError is then rethrown with
            // the statement appended to its message.
            if (tr.inTransaction())
                tr.rollback();
            e.setMessage(e.message() + QStringLiteral("\nno comando:\n") + statement);
            throw;
        }
    }
}

} // namespace testsupport::db
