/*
 * Builds the select text of a query dataset from its field list, table, conditions, grouping,
 * having and order, one clause per line, and loads it as the query's SQL; two helpers read the
 * state of any dataset.
 */
#include "src/data/kxIBQuery.h"

namespace {
const QLatin1String kCrLf("\r\n");
}

TkxIBQuery::TkxIBQuery(QObject *parent)
    : QueryDataSet(parent)
{}

TkxIBQuery::~TkxIBQuery() = default;

QString TkxIBQuery::GetWhereClause() const
{
    QString clause;
    for (qsizetype i = 0; i < Conditions.size(); ++i) {
        if (i > 0)
            clause += QLatin1String(" AND ");
        // Each condition is wrapped in parentheses before joining, so one containing OR keeps its
        // meaning: {"a = 1 or b = 2", "c = 3"} gives (a = 1 or b = 2) AND (c = 3).
        clause += QLatin1Char('(') + Conditions.at(i) + QLatin1Char(')');
    }
    return clause;
}

QString TkxIBQuery::BuiltSQL() const
{
    // Distinct writes DISTINCT, otherwise ALL; every clause ends with CRLF, and empty optional
    // clauses are left out.
    QString sql = QLatin1String("SELECT")
                  + (Distinct ? QLatin1String(" DISTINCT ") : QLatin1String(" ALL ")) + FieldList
                  + kCrLf;
    sql += QLatin1String(" FROM ") + TableName + kCrLf;
    const QString where = GetWhereClause();
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where + kCrLf;
    if (!GroupBy.isEmpty())
        sql += QLatin1String(" GROUP BY ") + GroupBy + kCrLf;
    if (!Having.isEmpty())
        sql += QLatin1String(" HAVING ") + Having + kCrLf;
    if (!OrderBy.isEmpty())
        sql += QLatin1String(" ORDER BY ") + OrderBy + kCrLf;
    return sql;
}

void TkxIBQuery::BuildSQL()
{
    // Each clause becomes one line of the query's SQL.
    QStringList lines = BuiltSQL().split(kCrLf);
    lines.removeLast(); // the text ends with a line break
    setSql({});
    setSql(lines);
}

bool IsDataSetEditing(const platform::db::DataSet &dataSet)
{
    return platform::db::isEditing(dataSet);
}

bool IsDataSetEmpty(const platform::db::DataSet &dataSet)
{
    // An empty dataset is at both ends at once; a dataset positioned on a row is not.
    return dataSet.bof() && dataSet.eof();
}
