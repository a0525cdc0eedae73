#include "tests/support/db/SqlScript.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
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
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current.append(QStringView(script).mid(i, std::min(j + 1, n) - i));
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = script.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
            current.append(QLatin1Char('\n'));
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current.append(QLatin1Char(' '));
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
            if (tr.inTransaction())
                tr.rollback();
            e.setMessage(e.message() + QStringLiteral("\nno comando:\n") + statement);
            throw;
        }
    }
}

} // namespace testsupport::db
