#pragma once

// Shows one page of a report document at a zoom, on a grey desk with the
// page's shadow, scrolled when it is larger than the view. Zoom 100 is the
// paper's real size on the screen.

#include <QPointer>
#include <QScrollArea>

namespace platform::report {

class ReportPrinter;

class PreviewControl : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 500;

    explicit PreviewControl(QWidget *parent = nullptr);
    ~PreviewControl() override;

    ReportPrinter *printer() const { return m_printer; }
    // The document shown (not owned); its progress reaches progressUpdate.
    void setPrinter(ReportPrinter *printer);

    // 1-based, kept within 1..page count (1 for an empty document).
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int number);
    // Percent, kept within kMinZoom..kMaxZoom.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    // The zoom at which the page's width, or the whole page, fills the view.
    void zoomToWidth();
    void zoomToFit();

    // The page's rectangle in the scrolled area at the current zoom.
    QRect pageRect() const;

signals:
    // The document's preparation moved on (pages, progress, status) or
    // another document was loaded into it.
    void progressUpdate();

private:
    class PageView;

    QSizeF pagePixels(int zoom) const;
    void relayout();

    QPointer<ReportPrinter> m_printer;
    PageView *m_view = nullptr;
    int m_pageNumber = 1;
    int m_zoom = 100;
};

} // namespace platform::report
