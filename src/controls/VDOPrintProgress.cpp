/*
 * Shows a frameless, always-on-top, non-modal box with a label and a 32-pixel square animation cut
 * from a horizontal strip of six frames. A timer started when the box is shown ticks every 500 ms.
 * Each tick repaints the picture box with the current frame and then advances the frame index,
 * wrapping after the sixth. Both ways of closing, the window's close and done, are refused until
 * m_closeAllowed is set, and only a close that goes through stops the timer.
 */
#include "src/controls/VDOPrintProgress.h"

#include "src/controls/ExtCtrls.h"
#include "src/controls/VDOPrintConsts.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <functional>

namespace {

// Width and height of one frame; frame n starts at x = 32 * n in the strip, so frame 5 covers x
// 160 to 191.
constexpr int kFrameSize = 32;
constexpr int kFrames = 6;

// A plain surface painted by its owner.
class PaintBox final : public QWidget
{
public:
    PaintBox(QWidget *parent, std::function<void(QPainter &)> paint)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

TfrmVDOPrintProgress::TfrmVDOPrintProgress(QWidget *parent)
    : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmVDOPrintProgress"));
    setWindowTitle(VDOPrintConsts::Text(VDOPrintConsts::SPrinting));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setFixedSize(240, 71);

    Bevel1 = new TBevel(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->SetShape(bsBox);
    Bevel1->SetStyle(bsRaised);
    Bevel1->setGeometry(rect());
    Bevel1->SetAlign(ui::TAlign::alClient);

    lblPrinting = new QLabel(VDOPrintConsts::Text(VDOPrintConsts::SPrinting), this);
    lblPrinting->setObjectName(QStringLiteral("lblPrinting"));
    lblPrinting->move(64, 30);
    lblPrinting->adjustSize();

    // The paint box is a child of this form and is destroyed with it, so the captured this never
    // outlives the box.
    ptbPrinting = new PaintBox(this, [this](QPainter &painter) { ptbPrintingPaint(painter); });
    ptbPrinting->setObjectName(QStringLiteral("ptbPrinting"));
    ptbPrinting->setGeometry(20, 20, kFrameSize, kFrameSize);

    timPrinting = new QTimer(this);
    timPrinting->setObjectName(QStringLiteral("timPrinting"));
    timPrinting->setInterval(500);
    connect(timPrinting, &QTimer::timeout, this, &TfrmVDOPrintProgress::timPrintingTimer);

    VDOPrintConsts::InitResources();
    // The strip of frames has magenta where the form shows through.
    m_bitmap = QPixmap(QStringLiteral(":/vdoprint/printing.png"));
    // When the resource fails to load, the pixmap stays null and the mask step is skipped.
    if (!m_bitmap.isNull())
        m_bitmap.setMask(m_bitmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
}

TfrmVDOPrintProgress::~TfrmVDOPrintProgress() = default;

void TfrmVDOPrintProgress::timPrintingTimer()
{
    ptbPrinting->repaint();
    // The repaint is synchronous and comes before the increment, so each tick shows the frame that
    // Frame() reported before it; with m_frame 5, frame 5 is painted and the index becomes (5 + 1)
    // % 6 = 0.
    m_frame = (m_frame + 1) % kFrames;
}

void TfrmVDOPrintProgress::ptbPrintingPaint(QPainter &painter)
{
    // Filling first makes the masked-out magenta pixels show the window colour instead of the
    // previous frame.
    painter.fillRect(0, 0, kFrameSize, kFrameSize, palette().color(QPalette::Window));
    painter.drawPixmap(QPoint(0, 0), m_bitmap,
                       QRect(kFrameSize * m_frame, 0, kFrameSize, kFrameSize));
}

void TfrmVDOPrintProgress::showEvent(QShowEvent *event)
{
    TfrmDlgGeneric::showEvent(event);
    // The animation runs only from the first show on; a form never shown never starts the timer.
    timPrinting->start();
}

void TfrmVDOPrintProgress::closeEvent(QCloseEvent *event)
{
    if (!m_closeAllowed) {
        // Ignoring the event keeps the window open and the timer running.
        event->ignore();
        return;
    }
    timPrinting->stop();
    TfrmDlgGeneric::closeEvent(event);
}

void TfrmVDOPrintProgress::done(int result)
{
    // Returning without calling the base leaves the dialog open, whatever result was passed.
    if (!m_closeAllowed)
        return;
    timPrinting->stop();
    TfrmDlgGeneric::done(result);
}
