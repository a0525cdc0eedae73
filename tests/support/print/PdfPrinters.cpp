/*
 * Installs, for the object's lifetime, a printer factory that records each requested name and
 * returns a high-resolution printer writing PDF to its own numbered file in a temporary folder.
 */
#include "tests/support/print/PdfPrinters.h"

#include <QDir>

namespace testsupport::print {

PdfPrinters::PdfPrinters(Install install)
    : m_install(std::move(install))
{
    m_install([this](const QString &name) {
        m_names.append(name);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The name is appended first, so jobs() already counts this printer and the first one
        // writes job1.pdf.
        printer->setOutputFileName(file(jobs()));
        return printer;
    });
}

PdfPrinters::~PdfPrinters()
{
    m_install({});
}

QString PdfPrinters::file(int job) const
{
    return m_dir.filePath(QStringLiteral("job%1.pdf").arg(job));
}

QStringList PdfPrinters::files() const
{
    return QDir(m_dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

} // namespace testsupport::print
