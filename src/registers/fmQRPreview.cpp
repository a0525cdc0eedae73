/*
 * Shows a generated report in a maximized preview window, with zoom, paging, printer setup,
 * printing, saving or exporting, and loading of saved reports. The window works on a ReportPrinter
 * it does not own, and tolerates a null one. Progress signals from the preview control and the
 * first show both refresh the status panels for progress, page n/total and state. Keys come
 * through the key preview into FormKeyDown, wheel events through the viewport filter into
 * FormMouseWheel. done tells the printer, once, that the preview closed, and frees the window when
 * it was opened non-modally through TQRSimplePreviewInterface::Show.
 */
#include "src/registers/fmQRPreview.h"

#include "ui_fmQRPreview.h"

#include "lib/core/Formatting.h"
#include "lib/core/ui/ModalResult.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/report/ExportFilters.h"
#include "platform/report/PreviewControl.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/registers/FileDialogs.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

using platform::report::ExportFilterLibrary;
using platform::report::ReportPrinter;

// A static library's resources must be registered by hand, from the global
// namespace.
static void RegistrarIconesPreview()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope
    // helper.
    Q_INIT_RESOURCE(fmQRPreview);
}

namespace {

constexpr int kPassoZoom = 20;
constexpr int kPassoRolagem = 50;

void Rolar(QScrollBar *barra, int passo)
{
    // The scroll bar clamps the new value to its own range.
    barra->setValue(barra->value() + passo);
}

QLabel *NovoPainel(QStatusBar *barra, const char *nome, int largura, int esticar)
{
    auto *painel = new QLabel(barra);
    painel->setObjectName(QString::fromLatin1(nome));
    painel->setMinimumWidth(largura);
    // A panel with zero stretch keeps exactly its width; a stretching one grows from the minimum
    // to fill the bar.
    if (!esticar)
        painel->setFixedWidth(largura);
    barra->addWidget(painel, esticar);
    return painel;
}

} // namespace

TfrmQRPreview::TfrmQRPreview(QWidget *AOwner, ReportPrinter *Printer)
    : QDialog(AOwner)
    , m_ui(std::make_unique<Ui::frmQRPreview>())
    , m_printer(Printer)
{
    // A function-local static is initialised only once, so the resources are registered on the
    // first window and never again.
    static const bool registrados = (RegistrarIconesPreview(), true);
    (void)registrados;
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The window opens maximized, with the min/max and close buttons of a normal window.
    setWindowState(windowState() | Qt::WindowMaximized);

    QRPreview = m_ui->QRPreview;
    ToolBar1 = m_ui->ToolBar1;
    StatusBar1 = m_ui->StatusBar1;
    tbZoomToWidth = m_ui->tbZoomToWidth;
    tbZoom100 = m_ui->tbZoom100;
    tbZoomToFit = m_ui->tbZoomToFit;
    tbZoomIn = m_ui->tbZoomIn;
    tbZoomOut = m_ui->tbZoomOut;
    tbFirstPage = m_ui->tbFirstPage;
    tbPreviousPage = m_ui->tbPreviousPage;
    tbNextPage = m_ui->tbNextPage;
    tbLastPage = m_ui->tbLastPage;
    tbPrinterSetup = m_ui->tbPrinterSetup;
    tbPrint = m_ui->tbPrint;
    tbSaveToFile = m_ui->tbSaveToFile;
    tbLoadFromFile = m_ui->tbLoadFromFile;
    tbClose = m_ui->tbClose;

    // The tool buttons carry the names of their actions.
    for (QAction *acao : ToolBar1->actions()) {
        // Separators are skipped; named buttons can then be found by their action's name.
        if (QWidget *botao = ToolBar1->widgetForAction(acao); botao && !acao->isSeparator())
            botao->setObjectName(acao->objectName());
    }
    if (auto *fechar = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(tbClose)))
        fechar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The exclusive group keeps exactly one of the three fit modes checked; zoom in and out are
    // not in it.
    m_ajustes = new QActionGroup(this);
    m_ajustes->setExclusive(true);
    for (QAction *ajuste : {tbZoomToWidth, tbZoom100, tbZoomToFit})
        m_ajustes->addAction(ajuste);

    StatusPanel0 = NovoPainel(StatusBar1, "StatusPanel0", 50, 0);
    StatusPanel1 = NovoPainel(StatusBar1, "StatusPanel1", 50, 0);
    // Panel 0 shows progress, panel 1 the page as n/total, and panel 2, which stretches, the state
    // text.
    StatusPanel2 = NovoPainel(StatusBar1, "StatusPanel2", 50, 1);

    QRPreview->setPrinter(Printer);
    QRPreview->setPageNumber(1);
    QRPreview->setZoom(100);
    // The filter on the viewport routes wheel events to FormMouseWheel instead of the scroll area.
    QRPreview->viewport()->installEventFilter(this);
    if (Printer && !Printer->title().isEmpty())
        setWindowTitle(Printer->title());

    m_keyPreview = new ui::KeyPreview(this);
    // Keys reach FormKeyDown through the key preview, which can consume them by setting key to 0.
    m_keyPreview->onKeyDown = [this](QWidget *, int &key, Qt::KeyboardModifiers shift) {
        FormKeyDown(this, key, shift);
    };

    for (QAction *zoom : {tbZoomToWidth, tbZoom100, tbZoomToFit, tbZoomIn, tbZoomOut})
        connect(zoom, &QAction::triggered, this, ui::guarded([this, zoom] { Zoom(zoom); }));
    connect(tbFirstPage, &QAction::triggered, this, ui::guarded([this] { IrParaPagina(1); }));
    connect(tbPreviousPage, &QAction::triggered, this, ui::guarded([this] {
                IrParaPagina(QRPreview->pageNumber() - 1);
            }));
    connect(tbNextPage, &QAction::triggered, this, ui::guarded([this] {
                IrParaPagina(QRPreview->pageNumber() + 1);
            }));
    connect(
        tbLastPage, &QAction::triggered, this, ui::guarded([this] { IrParaPagina(PageCount()); }));
    // These four share one handler that picks the operation by the action's Tag property.
    for (QAction *porTag : {tbPrinterSetup, tbPrint, tbSaveToFile, tbLoadFromFile})
        connect(porTag, &QAction::triggered, this, ui::guarded([this, porTag] {
                    ToolButtonClick(porTag);
                }));
    connect(tbClose, &QAction::triggered, this, [this] { close(); });
    connect(QRPreview, &platform::report::PreviewControl::progressUpdate, this, ui::guarded([this] {
                QRPreviewProgressUpdate();
            }));

    // Sets the initial state text, which QRPreviewProgressUpdate later replaces with "Concluído".
    FormCreate();
}

TfrmQRPreview::~TfrmQRPreview() = default;

int TfrmQRPreview::PageCount() const
{
    // With no printer the count is 0, so page and range code sees an empty report.
    return m_printer ? m_printer->pageCount() : 0;
}

void TfrmQRPreview::FormCreate()
{
    StatusPanel2->setText(QStringLiteral("Gerando o relatório"));
}

void TfrmQRPreview::FormShow()
{
    AtualizarPagina();
    // A report that was finished before its preview opened sends no more
    // progress: its state is shown at once.
    if (m_printer && m_printer->status() == ReportPrinter::Status::Finished)
        QRPreviewProgressUpdate();
}

void TfrmQRPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TfrmQRPreview::AtualizarPagina()
{
    StatusPanel1->setText(QStringLiteral("%1/%2").arg(QRPreview->pageNumber()).arg(PageCount()));
    // The file and print buttons are enabled on every page refresh.
    tbPrint->setEnabled(true);
    tbSaveToFile->setEnabled(true);
    tbLoadFromFile->setEnabled(true);
}

void TfrmQRPreview::QRPreviewProgressUpdate()
{
    AtualizarPagina();
    if (!m_printer)
        return;
    // Shows the printer's progress with a percent sign; once finished it is forced to 100% and the
    // state becomes "Concluído".
    StatusPanel0->setText(QString::number(m_printer->progress()) + u'%');
    if (m_printer->status() == ReportPrinter::Status::Finished) {
        StatusPanel0->setText(QStringLiteral("100%"));
        StatusPanel2->setText(QStringLiteral("Concluído"));
    }
}

void TfrmQRPreview::IrParaPagina(int pagina)
{
    QRPreview->setPageNumber(pagina);
    AtualizarPagina();
}

void TfrmQRPreview::Zoom(QAction *botao)
{
    // Pending events are processed before the zoom changes.
    QApplication::processEvents();
    if (botao == tbZoomIn || botao == tbZoomOut) {
        // Zoom in and out return the view to the top, then step by 20: 100 becomes 120 or 80. They
        // check none of the fit buttons.
        QRPreview->verticalScrollBar()->setValue(0);
        QRPreview->setZoom(QRPreview->zoom() + (botao == tbZoomIn ? kPassoZoom : -kPassoZoom));
        return;
    }
    // Checking one fit button unchecks the others through the exclusive group.
    botao->setChecked(true);
    if (botao == tbZoomToWidth)
        QRPreview->zoomToWidth();
    else if (botao == tbZoomToFit)
        QRPreview->zoomToFit();
    else
        QRPreview->setZoom(100);
}

void TfrmQRPreview::ToolButtonClick(QAction *button)
{
    if (!m_printer)
        return;
    // Tags 7 to 10 choose setup, print, save and load; any other tag does nothing. With no printer
    // nothing runs at all.
    switch (button->property("Tag").toInt()) {
    case 7:
        PrinterSetup();
        break;
    case 8:
        m_printer->print();
        break;
    case 9:
        SalvarArquivo();
        break;
    case 10:
        CarregarArquivo();
        break;
    }
}

void TfrmQRPreview::PrinterSetup()
{
    // The dialog edits the printer's own platform printer, so the chosen settings stay with it for
    // tbPrint.
    QPrintDialog PrintDialog(&m_printer->platformPrinter(), this);
    PrintDialog.setObjectName(QStringLiteral("PrintDialog"));
    PrintDialog.setOptions(QAbstractPrintDialog::PrintToFile
                           | QAbstractPrintDialog::PrintPageRange);
    // The page range is at least 1 to 1, so a report with no pages still gives a valid range.
    PrintDialog.setMinMax(1, std::max(1, PageCount()));
    PrintDialog.setFromTo(1, std::max(1, PageCount()));
    ui::execModal(PrintDialog);
}

void TfrmQRPreview::SalvarArquivo()
{
    const ExportFilterLibrary &filtros = ExportFilterLibrary::instance();
    QFileDialog SaveDialog1(this);
    SetUpFileDialog(SaveDialog1,
                    QStringLiteral("SaveDialog1"),
                    true,
                    filtros.saveDialogFilter(),
                    QStringLiteral("QRP"));
    SaveDialog1.setWindowTitle(QStringLiteral("Salvar para Arquivo"));
    // The names are kept so a filter's text can be turned back into its index.
    const QStringList nomes = SaveDialog1.nameFilters();
    // A name typed without an extension takes the chosen format's.
    connect(&SaveDialog1,
            &QFileDialog::filterSelected,
            &SaveDialog1,
            [&SaveDialog1, &nomes, &filtros](const QString &filtro) {
                // Indexes below 2 use the report's own QRP extension; from 2 up, index n takes
                // export filter n-2's extension, e.g. index 3 uses filter 1's.
                const int n = FilterIndex(nomes, filtro);
                SaveDialog1.setDefaultSuffix(n >= 2 ? filtros.extension(n - 2)
                                                    : QStringLiteral("QRP"));
            });
    if (ui::execModal(SaveDialog1) != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty())
        return;
    const QString arquivo = SaveDialog1.selectedFiles().constFirst();
    const int filtro = FilterIndex(nomes, SaveDialog1.selectedNameFilter());
    try {
        // The same split applies on saving: below 2 the report is saved in its own format,
        // otherwise the matching export filter writes it.
        if (filtro <= 1)
            m_printer->save(arquivo);
        else
            filtros.create(filtro - 2, arquivo)->exportReport(*m_printer);
    } catch (const std::exception &) {
        // A standard exception becomes an Exception carrying its message in the user-facing text;
        // other exception types pass through unchanged.
        throw Exception(Format(
            QStringLiteral("Ocorreu um erro inesperado tentando executar operação. Erro: %s"),
            {ui::exceptionMessage(std::current_exception())}));
    }
}

void TfrmQRPreview::CarregarArquivo()
{
    QFileDialog OpenDialog1(this);
    SetUpFileDialog(OpenDialog1,
                    QStringLiteral("OpenDialog1"),
                    false,
                    QString::fromLatin1(platform::report::kOwnFormatFilter),
                    QStringLiteral("QRP"));
    if (ui::execModal(OpenDialog1) != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty())
        return;
    const QString arquivo = OpenDialog1.selectedFiles().constFirst();
    // The loaded report replaces the current one, and the view restarts at page 1.
    m_printer->load(arquivo);
    QRPreview->setPageNumber(1);
    // A loaded report without a title is titled with its file name.
    if (m_printer->title().isEmpty())
        m_printer->setTitle(arquivo);
    const int paginas = PageCount();
    // The caption adds the page count, e.g. "Vendas - 3 pages", or "1 page" for one.
    setWindowTitle(m_printer->title() + QStringLiteral(" - ") + QString::number(paginas)
                   + (paginas == 1 ? QStringLiteral(" page") : QStringLiteral(" pages")));
    // Fit to width is checked through the group and applied, so the buttons match the new view.
    tbZoomToWidth->setChecked(true);
    QRPreview->zoomToWidth();
    AtualizarPagina();
}

void TfrmQRPreview::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers shift)
{
    // Only a plain Ctrl counts; Ctrl with another modifier acts like an unmodified key here.
    const bool soCtrl = ui::KeyPreview::significant(shift) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_PageUp:
        // Ctrl+PageUp goes to the first page, Ctrl+PageDown to the last; without Ctrl they move
        // one page.
        IrParaPagina(soCtrl ? 1 : QRPreview->pageNumber() - 1);
        break;
    case Qt::Key_Home:
        IrParaPagina(1);
        break;
    case Qt::Key_PageDown:
        IrParaPagina(soCtrl ? PageCount() : QRPreview->pageNumber() + 1);
        break;
    case Qt::Key_End:
        IrParaPagina(PageCount());
        break;
    case Qt::Key_Up:
        // Arrow keys scroll by 50 in their direction.
        Rolar(QRPreview->verticalScrollBar(), -kPassoRolagem);
        break;
    case Qt::Key_Down:
        Rolar(QRPreview->verticalScrollBar(), kPassoRolagem);
        break;
    case Qt::Key_Left:
        Rolar(QRPreview->horizontalScrollBar(), -kPassoRolagem);
        break;
    case Qt::Key_Right:
        Rolar(QRPreview->horizontalScrollBar(), kPassoRolagem);
        break;
    default:
        // Unlisted keys return with key unchanged, so they go on to their usual handling.
        return;
    }
    // The preview control would otherwise move again.
    key = 0;
}

void TfrmQRPreview::FormMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta)
{
    if (ui::KeyPreview::significant(shift) == Qt::ControlModifier) {
        // Ctrl+wheel zooms by a quarter of the delta: one notch of 120 adds 30.
        QRPreview->setZoom(QRPreview->zoom() + wheelDelta / 4);
    } else {
        // Without Ctrl the wheel scrolls vertically; rolling up, a positive delta, lowers the
        // value.
        Rolar(QRPreview->verticalScrollBar(), -wheelDelta);
    }
}

bool TfrmQRPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *roda = static_cast<QWheelEvent *>(event);
        ui::runGuarded([&] { FormMouseWheel(roda->modifiers(), roda->angleDelta().y()); });
        // Returning true consumes every wheel event on the viewport, so the scroll area never
        // scrolls by itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmQRPreview::FormClose()
{
    if (m_printer)
        m_printer->previewClosed();
}

void TfrmQRPreview::done(int result)
{
    // m_fechado makes the printer's notification run once, even when done is reached more than
    // once.
    if (!m_fechado) {
        m_fechado = true;
        ui::runGuarded([this] { FormClose(); });
    }
    QDialog::done(result);
    // Only a window marked to free itself on close is deleted, and later, after done has returned.
    if (m_liberarAoFechar)
        deleteLater();
}

QWidget *TQRSimplePreviewInterface::Show(ReportPrinter &Printer)
{
    // A parentless non-modal window that deletes itself when closed; the caller gets the pointer
    // but does not own it.
    auto *janela = new TfrmQRPreview(nullptr, &Printer);
    janela->SetLiberarAoFechar(true);
    janela->show();
    return janela;
}

void TQRSimplePreviewInterface::ShowModal(ReportPrinter &Printer)
{
    // The modal window lives on the stack and is freed on return, so it is not marked to free
    // itself.
    TfrmQRPreview janela(nullptr, &Printer);
    ui::execModal(janela);
}

void RegistrarPreviewRelatorios()
{
    // The shared interface is registered so the report platform can open previews through Show and
    // ShowModal.
    platform::report::registerPreviewInterface(std::make_shared<TQRSimplePreviewInterface>());
}
