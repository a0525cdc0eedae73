/*
 * Turns the clauses and conditions set on a TSQL into the text of one select statement. GetWhere
 * joins the conditions, and BuildSQL writes every clause in a fixed order into m_sql. BuildSQL
 * then calls DoChange, which passes the builder to the change handler when one is set.
 */
#include "lib/core/uSQL.h"

#include "lib/core/uStringBuilder.h"

TSQL::TSQL(quint8 dialect)
    : m_dialect(dialect)
{}

QString TSQL::GetWhere() const
{
    if (m_conditions.isEmpty())
        return {};
    // Example: conditions "a=1" and "b=2" give "(a=1) and (b=2)".
    QString where = QLatin1Char('(') + m_conditions.first() + QLatin1Char(')');
    for (qsizetype i = 1; i < m_conditions.size(); ++i)
        where += QStringLiteral(" and (") + m_conditions.at(i) + QLatin1Char(')');
    return where;
}

void TSQL::BuildSQL()
{
    TStringBuilder sb(QStringLiteral("select "));
    // The default limit of -1 writes no limit word, but 0 still writes "first 0" or "top 0". Any
    // dialect other than 0 or 1 writes no limit at all.
    if (m_first >= 0) {
        if (m_dialect == 0)
            sb.AppendFormat(QStringLiteral("first %d "), {m_first});
        else if (m_dialect == 1)
            sb.AppendFormat(QStringLiteral("top %d "), {m_first});
    }
    // Only dialect 0 writes a skip, and only a positive one.
    if (m_dialect == 0 && m_skip > 0)
        sb.AppendFormat(QStringLiteral("skip %d "), {m_skip});
    if (m_distinct)
        sb.Append(QStringLiteral("distinct "));
    // The field list follows the prefix on the same line, for example "select first 10 distinct a,
    // b".
    sb.AppendLn(m_fields, true);
    sb.AppendLn(QStringLiteral("from ") + m_from, true);
    const QString where = GetWhere();
    if (!where.isEmpty())
        sb.AppendLn(QStringLiteral("where ") + where, true);
    if (!m_groupBy.isEmpty())
        sb.AppendLn(QStringLiteral("group by ") + m_groupBy, true);
    if (!m_having.isEmpty())
        sb.AppendLn(QStringLiteral("having ") + m_having, true);
    if (!m_orderBy.isEmpty())
        sb.AppendLn(QStringLiteral("order by ") + m_orderBy, true);
    // m_sql changes only here; the setters leave it as it was.
    m_sql = sb.ToString();
    DoChange();
}

void TSQL::DoChange()
{
    if (m_onChange)
        m_onChange(*this);
}
