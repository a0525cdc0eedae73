/*
 * Draws one report page inside a scroll area. The inner PageView paints the desk, the shadow and
 * the white page, then replays the page scaled by the zoom. pageRect is worked out from the paper
 * size in points, the screen's logical dpi and the zoom. Painting and relayout both use it, and
 * relayout sizes the view to the page plus its margins and shadow. Each change of printer, page
 * number or zoom ends in an update or a relayout. The document's progressUpdate re-clamps the page
 * number and resizes the view before the signal is passed on.
 */
#include "platform/report/PreviewControl.h"

#include "platform/report/ReportPrinter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

constexpr int kDeskMargin = 10;
constexpr int kShadow = 4;
const QColor kDeskColor(128, 128, 128);

} // namespace

class PreviewControl::PageView : public QWidget
{
public:
    explicit PageView(PreviewControl *control)
        : QWidget(control)
        , m_control(control)
    {
        // The paint event fills the whole exposed rectangle itself, so Qt does not need to clear
        // the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), kDeskColor);
        const QRect page = m_control->pageRect();
        painter.fillRect(page.translated(kShadow, kShadow), QColor(64, 64, 64));
        painter.fillRect(page, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(page.adjusted(0, 0, -1, -1));
        if (ReportPrinter *printer = m_control->printer()) {
            painter.setClipRect(page);
            painter.translate(page.topLeft());
            // drawPage replays at the device's resolution, so zoom 100 shows the page at its real
            // size and zoom 150 scales it by 1.5.
            painter.scale(m_control->zoom() / 100.0, m_control->zoom() / 100.0);
            printer->drawPage(painter, m_control->pageNumber());
        }
    }

private:
    PreviewControl *m_control;
};

PreviewControl::PreviewControl(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    m_view = new PageView(this);
    setWidget(m_view);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette desk = viewport()->palette();
    desk.setColor(QPalette::Window, kDeskColor);
    viewport()->setPalette(desk);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    relayout();
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::setPrinter(ReportPrinter *printer)
{
    // Only the old document's connections to this control are dropped, so any other receivers of
    // that document keep theirs.
    if (m_printer)
        disconnect(m_printer, nullptr, this, nullptr);
    m_printer = printer;
    if (printer) {
        connect(printer, &ReportPrinter::progressUpdate, this, [this] {
            setPageNumber(m_pageNumber);
            relayout();
            emit progressUpdate();
        });
    }
    // Re-clamps the current page to the new document's page count: page 7 becomes 3 for a
    // three-page report, and 1 when there is no document.
    setPageNumber(m_pageNumber);
    relayout();
}

void PreviewControl::setPageNumber(int number)
{
    const int count = m_printer ? m_printer->pageCount() : 0;
    m_pageNumber = std::clamp(number, 1, std::max(1, count));
    m_view->update();
}

void PreviewControl::setZoom(int percent)
{
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    relayout();
}

QSizeF PreviewControl::pagePixels(int zoom) const
{
    // With no document a fixed paper size is used, so the view still shows a blank page.
    const QSizeF points = m_printer ? m_printer->pageSize() : QSizeF(595.0, 842.0);
    // Example: 595 points on a 96 dpi screen at zoom 100 gives 595 * 96 / 72 ≈ 793 pixels.
    return QSizeF(points.width() * logicalDpiX() / 72.0 * zoom / 100.0,
                  points.height() * logicalDpiY() / 72.0 * zoom / 100.0);
}

void PreviewControl::zoomToWidth()
{
    const QSizeF full = pagePixels(100);
    // The room is the viewport width less both desk margins and the shadow, which is the same
    // border that relayout adds around the page.
    const int room = viewport()->width() - 2 * kDeskMargin - kShadow;
    if (full.width() > 0)
        setZoom(int(std::floor(room * 100.0 / full.width())));
}

void PreviewControl::zoomToFit()
{
    const QSizeF full = pagePixels(100);
    // Both ratios are scaled back to percent, and the smaller one is chosen so that the whole page
    // fits.
    const double byWidth = (viewport()->width() - 2 * kDeskMargin - kShadow) * 100.0 / full.width();
    const double byHeight
        = (viewport()->height() - 2 * kDeskMargin - kShadow) * 100.0 / full.height();
    if (full.width() > 0 && full.height() > 0)
        setZoom(int(std::floor(std::min(byWidth, byHeight))));
}

QRect PreviewControl::pageRect() const
{
    const QSizeF size = pagePixels(m_zoom);
    return QRect(
        kDeskMargin, kDeskMargin, int(std::lround(size.width())), int(std::lround(size.height())));
}

void PreviewControl::relayout()
{
    const QRect page = pageRect();
    // The view is the page plus a margin on each side plus the shadow, so the scroll area scrolls
    // only when this size exceeds the viewport.
    m_view->resize(page.width() + 2 * kDeskMargin + kShadow,
                   page.height() + 2 * kDeskMargin + kShadow);
    m_view->update();
}

} // namespace platform::report
