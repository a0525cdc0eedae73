#pragma once

// Reads back what the program printed to PDF, with poppler's command-line
// tools: the text of the pages, the words with their positions, and the
// document's information. Each returns nothing when the tool is missing
// (pdfToolsAvailable() says so beforehand).

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

namespace testsupport::print {

bool pdfToolsAvailable();

// The text of every page in reading order, laid out in columns as printed
// (pdftotext -layout); pages are separated by form feeds.
QString pdfText(const QString &pdfFile);

struct PdfWord
{
    int page; // 1-based
    QString text;
    QRectF box; // in points from the top-left corner of the page
};
QList<PdfWord> pdfWords(const QString &pdfFile);

// "Title", "Pages", "Page size", ... as pdfinfo reports them.
QMap<QString, QString> pdfInfo(const QString &pdfFile);

} // namespace testsupport::print
