/*
 * Runs poppler's command-line tools on a PDF file and turns their standard output into plain text,
 * positioned words or a key/value map. Every reader goes through one runner that looks the tool up
 * with QStandardPaths::findExecutable. The runner gives an empty string when the tool is missing,
 * runs longer than 30 seconds, crashes or exits non-zero. Each reader then yields empty results
 * rather than failing.
 */
#include "tests/support/print/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace testsupport::print {
namespace {

QString run(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // &amp; is replaced last so that an escaped entity such as &amp;lt; comes out as &lt; rather
    // than <.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

bool pdfToolsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

QString pdfText(const QString &pdfFile)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfFile,
                QStringLiteral("-")});
}

QList<PdfWord> pdfWords(const QString &pdfFile)
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                              QStringLiteral("UTF-8"), pdfFile, QStringLiteral("-")});
    QList<PdfWord> words;
    // Matches either the opening of a page tag or a whole word element, so one scan in document
    // order both counts pages and takes the words.
    static const QRegularExpression element(
        QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = element.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            // The counter starts at 0 and is raised at each page tag, so words of the first page
            // get page 1.
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        words.append({page, unescape(m.captured(5)),
                      QRectF(QPointF(x0, y0),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

QMap<QString, QString> pdfInfo(const QString &pdfFile)
{
    QMap<QString, QString> info;
    const QString text = run(QStringLiteral("pdfinfo"), {pdfFile});
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Splits at the first colon only and skips lines without one or starting with one, so a
        // value that itself contains colons stays whole.
        if (colon > 0)
            info.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return info;
}

} // namespace testsupport::print
