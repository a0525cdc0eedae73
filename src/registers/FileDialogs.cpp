/*
 * Turns the platform's pipe-separated filter text into Qt name filters and sets up a QFileDialog
 * to open or save with them; FilterIndex maps a chosen Qt filter back to the platform's 1-based
 * index.
 */
#include "src/registers/FileDialogs.h"

#include <QFileDialog>

QStringList NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are read two at a time, and a last description without patterns is dropped. For
    // example, "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QString patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ');
        filters << (description.contains(u'(')
                        ? description
                        : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return filters;
}

int FilterIndex(const QStringList &nameFilters, const QString &nameFilter)
{
    return int(nameFilters.indexOf(nameFilter)) + 1;
}

void SetUpFileDialog(QFileDialog &dialog,
                     const QString &name,
                     bool save,
                     const QString &filter,
                     const QString &defaultSuffix)
{
    dialog.setObjectName(name);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filter.isEmpty())
        dialog.setNameFilters(NameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix);
}
