/*
 * Holds a prepared report's pages as QPictures together with its title and paper size, and serves
 * them to the screen, the printer and files. The preparation calls change status and progress, and
 * each of them emits progressUpdate. save and load use a QDataStream layout that carries a
 * version. load replaces the document only after the whole file has read cleanly. print makes one
 * QPrinter on first use and keeps it for the object's lifetime. It then replays the chosen pages
 * through drawPage, which the preview also uses.
 */
#include "platform/report/ReportPrinter.h"

#include <QDataStream>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace platform::report {

namespace {

// "RPRT" and the layout of the file: title, paper, page count, pages.
constexpr quint32 kMagic = 0x52505254;
constexpr quint16 kVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// These function-local statics give the registered preview and the printer factory one
// process-wide instance each, made on first use.
std::shared_ptr<PreviewInterface> &registeredPreview()
{
    static std::shared_ptr<PreviewInterface> preview;
    return preview;
}

ReportPrinter::PrinterFactory &printerFactory()
{
    static ReportPrinter::PrinterFactory factory;
    return factory;
}

// Turns a missing registration into EReportError, so preview() and previewModal() never
// dereference null.
PreviewInterface &requirePreview()
{
    PreviewInterface *preview = previewInterface();
    if (!preview)
        throw EReportError(
            QStringLiteral("Nenhuma janela de visualização de relatórios registrada"));
    return *preview;
}

} // namespace

void registerPreviewInterface(std::shared_ptr<PreviewInterface> preview)
{
    registeredPreview() = std::move(preview);
}

PreviewInterface *previewInterface()
{
    return registeredPreview().get();
}

ReportPrinter::ReportPrinter(QObject *parent)
    : QObject(parent)
    , m_pageSize(QPageSize(QPageSize::A4).size(QPageSize::Point))
{}

ReportPrinter::~ReportPrinter() = default;

void ReportPrinter::beginDoc()
{
    m_pages.clear();
    m_status = Status::Busy;
    m_progress = 0;
    emit progressUpdate();
}

void ReportPrinter::addPage(const QPicture &page)
{
    m_pages.append(page);
    emit progressUpdate();
}

void ReportPrinter::setProgress(int percent)
{
    m_progress = std::clamp(percent, 0, 100);
    emit progressUpdate();
}

void ReportPrinter::endDoc()
{
    m_status = Status::Finished;
    m_progress = 100;
    emit progressUpdate();
}

QPicture ReportPrinter::page(int number) const
{
    if (number < 1 || number > pageCount())
        return QPicture();
    return m_pages.at(number - 1);
}

void ReportPrinter::save(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                               .arg(fileName, file.errorString()));
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    // The field order here must match load exactly: magic, version, title, paper size, page count,
    // then each page.
    out << kMagic << kVersion << m_title << m_pageSize << qint32(m_pages.size());
    for (const QPicture &page : m_pages)
        out << page;
    if (out.status() != QDataStream::Ok || !file.commit())
        throw EReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                               .arg(fileName, file.errorString()));
}

void ReportPrinter::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                               .arg(fileName, file.errorString()));
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    // Both start at zero, so a short or empty file fails the magic check instead of being compared
    // against unset values.
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != kMagic || version != kVersion)
        throw EReportError(
            QStringLiteral("O arquivo \"%1\" não é um relatório salvo").arg(fileName));
    QString title;
    QSizeF pageSize;
    qint32 count = 0;
    in >> title >> pageSize >> count;
    QList<QPicture> pages;
    // Reading stops at the first stream error instead of running through a bogus count, and a
    // negative count runs no iterations.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QPicture page;
        in >> page;
        pages.append(page);
    }
    // Any read error, a negative count or an invalid paper size rejects the file before any member
    // changes, which is why a failed load keeps the old pages.
    if (in.status() != QDataStream::Ok || count < 0 || !pageSize.isValid())
        throw EReportError(
            QStringLiteral("O arquivo \"%1\" está danificado ou incompleto").arg(fileName));
    m_title = title;
    m_pageSize = pageSize;
    m_pages = pages;
    m_status = Status::Finished;
    m_progress = 100;
    emit progressUpdate();
}

QPrinter &ReportPrinter::platformPrinter()
{
    if (!m_printer) {
        // Calling an empty std::function throws, so the factory is tested before it is called.
        m_printer = printerFactory() ? printerFactory()()
                                     : std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

void ReportPrinter::print()
{
    if (m_pages.isEmpty())
        throw EReportError(QStringLiteral("O relatório não tem páginas para imprimir"));
    QPrinter &printer = platformPrinter();
    // Full-page mode puts the painter's origin at the paper's corner, which matches the origin of
    // the page pictures.
    printer.setFullPage(true);
    const bool landscape = m_pageSize.width() > m_pageSize.height();
    // The page size is passed in portrait with the orientation set separately: an 842 x 595 paper
    // becomes 595 x 842 plus Landscape.
    const QSizeF portrait = landscape ? m_pageSize.transposed() : m_pageSize;
    printer.setPageSize(QPageSize(portrait, QPageSize::Point));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(m_title);

    int from = 1;
    int to = pageCount();
    // A range is used only when its first page is positive. Example: 2..99 on a five-page report
    // prints pages 2..5. A first page past the last page makes from greater than to, and nothing
    // is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount(), std::max(from, printer.toPage()));
    }
    if (from > to)
        return;
    // When the printer handles copies itself, one pass is drawn. Otherwise each copy redraws the
    // whole range in order, giving collated output.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());

    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("Não foi possível imprimir em \"%1\"")
                               .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                                       : printer.outputFileName()));
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int number = from; number <= to; ++number) {
            // There is no newPage before the very first page. A failed newPage ends the painter
            // before throwing, so the job is not left open.
            if (!first && !printer.newPage()) {
                painter.end();
                throw EReportError(QStringLiteral("A impressão foi interrompida"));
            }
            first = false;
            drawPage(painter, number);
        }
    }
    painter.end();
}

void ReportPrinter::drawPage(QPainter &painter, int number) const
{
    // Numbers out of range draw nothing, so callers such as the preview need no check of their
    // own.
    if (number < 1 || number > pageCount())
        return;
    painter.drawPicture(0, 0, m_pages.at(number - 1));
}

void ReportPrinter::setPrinterFactory(PrinterFactory factory)
{
    printerFactory() = std::move(factory);
}

QWidget *ReportPrinter::preview()
{
    return requirePreview().show(*this);
}

void ReportPrinter::previewModal()
{
    requirePreview().showModal(*this);
}

void ReportPrinter::previewClosed()
{
    emit previewWindowClosed();
}

} // namespace platform::report
