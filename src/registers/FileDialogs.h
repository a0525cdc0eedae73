#pragma once

// The filters of the program's file dialogs are written as the platform has
// them: "Description|*.a;*.b|Other|*.c". Qt's dialogs name them
// "Description (*.a *.b)".

#include <QString>
#include <QStringList>

// One name filter per description/pattern pair, in order; a description that
// already shows its patterns in parentheses is taken as it is.
QStringList NameFilters(const QString &filter);
// The 1-based position of nameFilter among the filters (0 when absent), as
// the platform's dialogs report the chosen filter.
int FilterIndex(const QStringList &nameFilters, const QString &nameFilter);
