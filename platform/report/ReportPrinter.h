#pragma once

// A prepared report: its pages as drawings (QPicture, the origin at the
// paper's top-left corner, in the picture's own units: a drawing replayed on
// a printer or a screen is scaled to that device's resolution), the paper in
// points, its title and how far its preparation got.
// Whoever prepares a report adds its pages between beginDoc and endDoc; a
// preview window shows them (PreviewControl.h) through the preview interface
// the program registers at start-up; the document prints on the platform's
// printer, saves to and loads from its own file format, and exports through
// the filters of ExportFilters.h.
//
//     ReportPrinter report;
//     report.setTitle("Vendas");
//     report.beginDoc();
//     for (...) report.addPage(picture);   // progressUpdate after each
//     report.endDoc();                      // status Finished, progress 100
//     report.preview();                     // the registered window

#include "lib/core/Exception.h"

#include <QList>
#include <QObject>
#include <QPicture>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace platform::report {

MDFE_DECLARE_EXCEPTION(EReportError, Exception);

class ReportPrinter;

// What shows a report on screen. The program registers its own preview
// window; without one a preview request raises EReportError.
class PreviewInterface
{
public:
    virtual ~PreviewInterface() = default;
    // Shows the preview without waiting; returns the window.
    virtual QWidget *show(ReportPrinter &printer) = 0;
    // Shows the preview and returns once it is closed.
    virtual void showModal(ReportPrinter &printer) = 0;
};

// Replaces the registered interface; nullptr removes it.
void registerPreviewInterface(std::shared_ptr<PreviewInterface> preview);
PreviewInterface *previewInterface();

class ReportPrinter : public QObject
{
    Q_OBJECT

public:
    enum class Status { Ready, Busy, Finished };

    explicit ReportPrinter(QObject *parent = nullptr);
    ~ReportPrinter() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // The paper, in points (A4 portrait until set).
    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(const QSizeF &size) { m_pageSize = size; }

    // --- preparation ----------------------------------------------------------
    // Drops the pages; status Busy, progress 0.
    void beginDoc();
    void addPage(const QPicture &page);
    // 0..100; values outside are brought into the range.
    void setProgress(int percent);
    // Status Finished, progress 100.
    void endDoc();
    Status status() const { return m_status; }
    int progress() const { return m_progress; }

    int pageCount() const { return int(m_pages.size()); }
    // Page number (1-based); an empty drawing outside 1..pageCount().
    QPicture page(int number) const;

    // --- the report as a file ----------------------------------------------------
    // The document's own file format (title, paper and pages). Both raise
    // EReportError with the reason; a failed load keeps the pages it had.
    void save(const QString &fileName) const;
    void load(const QString &fileName);

    // --- printing ---------------------------------------------------------------------
    // The platform printer the report prints on: made on first use (by the
    // factory, else a high-resolution printer of the system's default) and
    // kept, so a printer setup dialog can change its settings (printer,
    // copies, page range, print to file) before print().
    QPrinter &platformPrinter();
    // Prints the pages of the printer's range (all when it has none), as
    // many copies as it asks for. Raises EReportError when nothing can be
    // printed on it.
    void print();
    // Draws the page (1-based) at the painter's origin, at the real size of
    // its device (the painter's own scaling on top).
    void drawPage(class QPainter &painter, int number) const;

    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    // Where new platform printers come from (tests print to PDF); an empty
    // factory restores the default.
    static void setPrinterFactory(PrinterFactory factory);

    // --- preview ----------------------------------------------------------------------
    // Through the registered preview interface.
    QWidget *preview();
    void previewModal();
    // Called by the preview window when it closes.
    void previewClosed();

signals:
    // Pages added, progress or status changed, a report loaded.
    void progressUpdate();
    void previewWindowClosed();

private:
    QString m_title;
    QSizeF m_pageSize;
    QList<QPicture> m_pages;
    Status m_status = Status::Ready;
    int m_progress = 0;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace platform::report
