#pragma once

// The export filters of report documents: each writes a report to a file of
// another format. The library lists them for a save dialog after the
// document's own format, so that a dialog's filter n (1-based) is the own
// format for 1 and the library's filter n - 2 (0-based) after it.
//
//     const QString filters = ExportFilterLibrary::instance().saveDialogFilter();
//     ... user picks filter n and a file ...
//     if (n == 1) report.save(file);
//     else ExportFilterLibrary::instance().create(n - 2, file)->exportReport(report);

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform::report {

class ReportPrinter;

class ExportFilter
{
public:
    virtual ~ExportFilter() = default;
    // Writes every page; raises EReportError when the file cannot be written.
    virtual void exportReport(const ReportPrinter &report) = 0;
};

class ExportFilterLibrary
{
public:
    using Factory = std::function<std::unique_ptr<ExportFilter>(const QString &fileName)>;

    // Holds the PDF filter from the start.
    static ExportFilterLibrary &instance();

    void add(const QString &description, const QString &extension, Factory factory);
    int count() const { return int(m_filters.size()); }
    QString description(int index) const { return m_filters.at(index).description; }
    QString extension(int index) const { return m_filters.at(index).extension; }

    // "description|*.ext|..." in the platform's dialog form, the document's
    // own format first.
    QString saveDialogFilter() const;
    // The filter index (0-based) made for the file; raises EReportError for
    // an index the library does not have.
    std::unique_ptr<ExportFilter> create(int index, const QString &fileName) const;

private:
    ExportFilterLibrary();

    struct Entry
    {
        QString description;
        QString extension;
        Factory factory;
    };
    QList<Entry> m_filters;
};

// The document's own format, as the first entry of the dialog's filter.
inline constexpr char kOwnFormatFilter[] = "Quick Report File|*.QRP";

} // namespace platform::report
