/*
 * A main window that previews the DAMDFE through a QPrintPreviewWidget drawing on a QPrinter the
 * window owns. The preview asks for pages through paintPages, which hands the printer to the
 * Renderer and shows any render error in the status bar instead of letting it escape. The toolbar
 * moves between sheets, zooms, prints and closes. printDocument runs the print dialog on that same
 * printer, so what the user picks there carries over to the next print. The renderer is held by
 * reference and must outlive the window.
 */
#include "platform/damdfe/PreviewWindow.h"

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/Output.h"
#include "platform/damdfe/Renderer.h"
#include "platform/damdfe/ScreenFit.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace platform::damdfe {

namespace {

// Tall enough for a whole A4 page where the screen allows it.
const QSize kPreferredSize(900, 1000);

} // namespace

PreviewWindow::PreviewWindow(const Renderer &renderer, const Manifest &manifest, int copies,
                             const QString &printerName, QWidget *parent)
    : QMainWindow(parent)
    , m_renderer(renderer)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The number and series come from the manifest; the window keeps only the renderer and printer
    // afterwards.
    setWindowTitle(QStringLiteral("DAMDFE - MDF-e %1 série %2").arg(manifest.number, manifest.series));
    // A requested printer is applied only if the print system lists it. An unknown or empty name
    // leaves the printer QPrinter chose by itself, with no error.
    if (!printerName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(printerName))
        m_printer->setPrinterName(printerName);
    // Paper, orientation, margins, job name and copies are set before the preview widget exists,
    // so its first paint already uses the DAMDFE layout.
    preparePrinter(*m_printer, renderer, manifest, copies);

    // The preview draws on the window's own printer, which is why printing afterwards reuses every
    // setting the preview showed.
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // Every time the preview needs its pages it emits paintRequested, and paintPages renders them
    // on the printer it passes.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::paintPages);
    // previewChanged fires after each repaint, so the "Folha x de y" label tracks the page count
    // once rendering is done.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updatePageLabel);
    setCentralWidget(m_preview);

    QToolBar *bar = addToolBar(QStringLiteral("Visualização"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *print = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print")),
                                    QStringLiteral("&Imprimir..."));
    print->setObjectName(QStringLiteral("actImprimir"));
    print->setShortcut(QKeySequence::Print);
    QFont bold = print->font();
    bold.setBold(true);
    print->setFont(bold);
    // The lambda drops printDocument's result; the status bar or a message box has already told
    // the user what happened.
    connect(print, &QAction::triggered, this, [this] { printDocument(); });
    bar->addSeparator();
    QAction *previous = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                                       QStringLiteral("Folha anterior"));
    previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    connect(previous, &QAction::triggered, this, [this] {
        // The label is refreshed here after each page move.
        m_preview->setCurrentPage(m_preview->currentPage() - 1);
        updatePageLabel();
    });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageLabel);
    QAction *next = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                   QStringLiteral("Próxima folha"));
    next->setShortcut(QKeySequence(Qt::Key_PageDown));
    connect(next, &QAction::triggered, this, [this] {
        m_preview->setCurrentPage(m_preview->currentPage() + 1);
        updatePageLabel();
    });
    bar->addSeparator();
    QAction *zoomIn = bar->addAction(QStringLiteral("Ampliar"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    // The preview is the connection's context, so the zoom actions disconnect if the preview goes
    // away first.
    connect(zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    QAction *zoomOut = bar->addAction(QStringLiteral("Reduzir"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    QAction *width = bar->addAction(QStringLiteral("Largura da folha"));
    connect(width, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitToWidth);
    QAction *whole = bar->addAction(QStringLiteral("Folha inteira"));
    connect(whole, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitInView);
    bar->addSeparator();
    QAction *closeAction = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                          QStringLiteral("&Fechar"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);

    // statusBar() creates the status bar on its first call. Creating it here means it takes its
    // room before the window is sized, and paintPages always has one to write on.
    statusBar();
    // This first fit runs before the window is shown and uses only the requested size; showEvent
    // fits it again once the frame is known.
    fitOnScreen(*this, kPreferredSize);
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window manager's frame is known only once the window is shown.
    if (!event->spontaneous() && !m_fitted) {
        m_fitted = true;
        // A zero-delay timer runs the refit after this event has been handled, when the frame
        // geometry has been set.
        QTimer::singleShot(0, this, [this] { fitOnScreen(*this, kPreferredSize); });
    }
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::paintPages(QPrinter *printer)
{
    // Called from the preview's event handling: nothing may escape.
    try {
        // The renderer is called without a copy count, so the preview shows the document once,
        // whatever number of copies the printer holds.
        m_renderer.render(*printer);
    } catch (const Exception &e) {
        statusBar()->showMessage(e.message());
    }
}

int PreviewWindow::pageCount() const
{
    return m_preview->pageCount();
}

int PreviewWindow::currentPage() const
{
    return m_preview->currentPage();
}

void PreviewWindow::updatePageLabel()
{
    // The preview numbers pages from 1, so a three-sheet document reads "Folha 1 de 3" on the
    // first sheet.
    m_pageLabel->setText(
        QStringLiteral("Folha %1 de %2").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

bool PreviewWindow::printDocument()
{
    // In auto-close mode the dialog counts as cancelled and nothing is printed.
    if (autoClose())
        return false;
    // The dialog edits m_printer directly. The printer, copies and range the user accepts stay on
    // it for later prints and for the preview.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Imprimir DAMDFE"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        // printOn makes the copies itself when the print system cannot, so the copy count from the
        // dialog is honoured either way.
        printOn(*m_printer, m_renderer);
    } catch (const Exception &e) {
        QMessageBox::critical(this, QStringLiteral("DAMDFE"), e.message());
        return false;
    }
    // The message names the printer the dialog left selected, which may differ from the one given
    // to the constructor.
    statusBar()->showMessage(
        QStringLiteral("DAMDFE enviado para a impressora %1").arg(m_printer->printerName()));
    return true;
}

} // namespace platform::damdfe
