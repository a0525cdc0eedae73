#pragma once

// The query component of the registers and search dialogs: a query data set
// with a small SELECT builder. Set the field list, the table, the conditions
// and the optional grouping, having and ordering texts, then BuildSQL()
// rewrites the SQL text. BuildSQL() neither closes nor opens the query:
// callers close it first, build, then open.
//
// Also: two helpers that test the state of any data set.

#include "platform/db/QueryDataSet.h"

#include <QString>
#include <QStringList>

class TkxIBQuery : public platform::db::QueryDataSet
{
    Q_OBJECT

public:
    explicit TkxIBQuery(QObject *parent = nullptr);
    ~TkxIBQuery() override;

    // One WHERE condition per line, without parentheses.
    QStringList Conditions;
    bool Distinct = false;
    QString FieldList;
    QString TableName;
    QString GroupBy;
    QString Having;
    QString OrderBy;

    // Empty without conditions; else every condition in parentheses joined
    // by " AND ".
    QString GetWhereClause() const;
    // "SELECT ALL |DISTINCT <fields>", " FROM <table>", then " WHERE ",
    // " GROUP BY ", " HAVING ", " ORDER BY " lines when not empty; each line
    // ends with CR LF.
    void BuildSQL();
    // The text BuildSQL() sets.
    QString BuiltSQL() const;
};

// True in edit, insert or set-key state.
bool IsDataSetEditing(const platform::db::DataSet &dataSet);
// True when the data set is at its beginning and at its end at once.
bool IsDataSetEmpty(const platform::db::DataSet &dataSet);
