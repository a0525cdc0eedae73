#pragma once

// The filters of the program's file dialogs are written as the platform has
// them: "Description|*.a;*.b|Other|*.c". Qt's dialogs name them
// "Description (*.a *.b)".

#include <QString>
#include <QStringList>

class QFileDialog;

// One name filter per description/pattern pair, in order; a description that
// already shows its patterns in parentheses is taken as it is.
QStringList NameFilters(const QString &filter);
// The 1-based position of nameFilter among the filters (0 when absent), as
// the platform's dialogs report the chosen filter.
int FilterIndex(const QStringList &nameFilters, const QString &nameFilter);

// Sets up one of the program's file dialogs: its component name, saving
// (any file name) or opening (an existing file), the filter in the
// platform's form and the extension a name typed without one gets.
void SetUpFileDialog(QFileDialog &dialog,
                     const QString &name,
                     bool save,
                     const QString &filter = QString(),
                     const QString &defaultSuffix = QString());
