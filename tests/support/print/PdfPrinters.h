#pragma once

// Graphical printers that print to PDF files, for tests of code that makes
// its printers through a factory (TVDOBasePrinter::SetPlatformPrinterFactory).
// Every printer made prints to a file of its own in a temporary folder, and
// the names the printers were asked for are kept. The factory is installed
// for the object's lifetime.
//
//     testsupport::print::PdfPrinters pdf(&TVDOBasePrinter::SetPlatformPrinterFactory);
//     ... print ...
//     pdfText(pdf.file(1));

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testsupport::print {

class PdfPrinters
{
public:
    using Factory = std::function<std::unique_ptr<QPrinter>(const QString &name)>;
    using Install = std::function<void(Factory)>;

    explicit PdfPrinters(Install install);
    ~PdfPrinters();
    PdfPrinters(const PdfPrinters &) = delete;
    PdfPrinters &operator=(const PdfPrinters &) = delete;

    // The file of the n-th printer made (1-based).
    QString file(int job) const;
    // The PDF files written so far.
    QStringList files() const;
    // The names the printers were made for, in order.
    const QStringList &names() const { return m_names; }
    int jobs() const { return int(m_names.size()); }

private:
    Install m_install;
    QTemporaryDir m_dir;
    QStringList m_names;
};

} // namespace testsupport::print
