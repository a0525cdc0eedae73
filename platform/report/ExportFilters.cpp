/*
 * Registers a PDF export filter in a process-wide library of filter factories and builds a save
 * dialog's filter string from that library. The library keeps factories in the order they were
 * added. An index passed to create therefore matches that filter's position after the own-format
 * entry in saveDialogFilter. PdfExportFilter replays each report page onto a QPdfWriter sized to
 * the report's paper.
 */
#include "platform/report/ExportFilters.h"

#include "platform/report/ReportPrinter.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace platform::report {

namespace {

class PdfExportFilter : public ExportFilter
{
public:
    explicit PdfExportFilter(QString fileName)
        : m_fileName(std::move(fileName))
    {}

    void exportReport(const ReportPrinter &report) override
    {
        QPdfWriter writer(m_fileName);
        writer.setTitle(report.title());
        // At 600 dpi with no margins and the page size given in points, each report page fills its
        // PDF page exactly when drawPage replays it at the writer's resolution.
        writer.setResolution(600);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(report.pageSize(), QPageSize::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError(
                QStringLiteral("Não foi possível criar o arquivo \"%1\"").arg(m_fileName));
        for (int number = 1; number <= report.pageCount(); ++number) {
            // The writer already holds the first page once the painter begins, so new pages are
            // started only between pages.
            if (number > 1)
                writer.newPage();
            report.drawPage(painter, number);
        }
        painter.end();
    }

private:
    QString m_fileName;
};

} // namespace

ExportFilterLibrary::ExportFilterLibrary()
{
    add(QStringLiteral("Documento PDF"), QStringLiteral("pdf"), [](const QString &fileName) {
        return std::make_unique<PdfExportFilter>(fileName);
    });
}

ExportFilterLibrary &ExportFilterLibrary::instance()
{
    static ExportFilterLibrary library;
    return library;
}

void ExportFilterLibrary::add(const QString &description, const QString &extension, Factory factory)
{
    m_filters.append({description, extension, std::move(factory)});
}

QString ExportFilterLibrary::saveDialogFilter() const
{
    // Example: with only the PDF filter registered, the result is "Quick Report
    // File|*.QRP|Documento PDF|*.pdf".
    QString filter = QString::fromLatin1(kOwnFormatFilter);
    for (const Entry &entry : m_filters)
        filter += QStringLiteral("|%1|*.%2").arg(entry.description, entry.extension);
    return filter;
}

std::unique_ptr<ExportFilter> ExportFilterLibrary::create(int index, const QString &fileName) const
{
    // The index is checked before use because QList::at does not check it.
    if (index < 0 || index >= m_filters.size())
        throw EReportError(QStringLiteral("Filtro de exportação inexistente: %1").arg(index));
    return m_filters.at(index).factory(fileName);
}

} // namespace platform::report
