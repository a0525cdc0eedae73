// ctest-labels: gui
// The report preview window over a three-page document: registered as the
// documents' preview, it pages (buttons, keys), zooms (buttons, Ctrl+wheel)
// and scrolls, follows the preparation's progress, saves the report in its
// own format or as PDF, loads a saved one, prints, and tells the document
// when it closes.

#include "src/registers/fmQRPreview.h"

#include "lib/core/ui/ModalRunner.h"
#include "platform/report/PreviewControl.h"
#include "platform/report/ReportPrinter.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/print/PdfPrinters.h"
#include "tests/support/print/PdfText.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QPrintDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using platform::report::PreviewControl;
using platform::report::ReportPrinter;
using testsupport::gui::ModalDriverScope;

namespace {

// Tests the report preview window over a ReportPrinter whose pages are drawn as QPicture, each
// with a coloured square and its number, so the page on screen is told by a pixel's colour and a
// printed page by its PDF text. The fixture prepares a titled three-page document, registers the
// window as the documents' preview and unregisters it on teardown, runs scripts on the window
// through the modal driver, and answers file dialogs by object name and filter. Tests cover
// paging, zoom and scroll, progress while preparing, save, load, PDF export, a failed save and
// printing a page range. Colours are indexed by page number minus one.
const QList<QColor> kCores{QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200)};

// Page n has a square of its colour one inch in from the top-left corner
// and its number as text.
QPicture Pagina(int n)
{
    QPicture pagina;
    QPainter p(&pagina);
    // The picture's logical dpi is one inch in its own units, so the square spans inches 1 to 2
    // both ways and the text sits at 3 inches down.
    const double polegada = pagina.logicalDpiX();
    p.fillRect(QRectF(polegada, polegada, polegada, polegada), kCores.at(n - 1));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QPointF(polegada, 3 * polegada), QStringLiteral("Página %1 de 3").arg(n));
    return pagina;
}

// beginDoc, the pages, then endDoc: the whole preparation, in order.
void Preparar(ReportPrinter &relatorio, int paginas)
{
    relatorio.beginDoc();
    for (int n = 1; n <= paginas; ++n)
        relatorio.addPage(Pagina(n));
    relatorio.endDoc();
}

// The colour in the middle of the page's square, as the window paints it.
QColor CorDoQuadrado(TfrmQRPreview &janela)
{
    PreviewControl *preview = janela.QRPreview;
    const QImage imagem = preview->widget()->grab().toImage();
    // Pixels per page inch at the current zoom; 1.5 inches in from the page's top-left is the
    // square's middle, 144 pixels each way at 96 dpi and zoom 100.
    const double escala = preview->logicalDpiX() * preview->zoom() / 100.0;
    const QPoint meio
        = preview->pageRect().topLeft() + QPoint(int(escala * 1.5), int(escala * 1.5));
    return imagem.pixelColor(meio);
}

class PreviewTest : public ::testing::Test
{
protected:
    PreviewTest()
    {
        relatorio.setTitle(QStringLiteral("Vendas do mês"));
        Preparar(relatorio, 3);
        // Registered for every test; the destructor passes nullptr so no later test finds this
        // window still registered.
        RegistrarPreviewRelatorios();
    }
    ~PreviewTest() override { platform::report::registerPreviewInterface(nullptr); }

    // Opens the preview of the document modally and runs the script on it.
    void Visualizar(const std::function<void(TfrmQRPreview &)> &script)
    {
        // script is copied into the lambda, which runs during previewModal after it has been
        // queued here.
        driver->queue([script](QDialog &d) { script(dynamic_cast<TfrmQRPreview &>(d)); });
        relatorio.previewModal();
    }

    // Answers the next file dialog with the file and the filter (1-based).
    void Arquivo(const QString &nome, const QString &caminho, int filtro = 1)
    {
        driver->queue([nome, caminho, filtro](QDialog &d) {
            auto &dialogo = dynamic_cast<QFileDialog &>(d);
            EXPECT_EQ(dialogo.objectName(), nome);
            // filtro counts from 1; value() gives an empty string for an index out of range.
            dialogo.selectNameFilter(dialogo.nameFilters().value(filtro - 1));
            // As the dialog tells of a filter the user picks.
            emit dialogo.filterSelected(dialogo.selectedNameFilter());
            dialogo.selectFile(caminho);
            d.accept();
        });
    }

    // temp is declared first, so it is destroyed last, after the driver, interface and document
    // that may still use files in it.
    QTemporaryDir temp;
    ReportPrinter relatorio;
    testsupport::ScriptedUserInterfaceScope ui;
    ModalDriverScope driver;
};

TEST_F(PreviewTest, PagesThroughTheDocumentWithButtonsAndKeys)
{
    // The spy is set before the preview opens, so the single closing signal is counted.
    QSignalSpy fechada(&relatorio, &ReportPrinter::previewWindowClosed);
    Visualizar([](TfrmQRPreview &janela) {
        EXPECT_EQ(janela.windowTitle(), "Vendas do mês");
        EXPECT_TRUE(janela.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(janela.StatusPanel1->text(), "1/3");
        EXPECT_EQ(janela.StatusPanel0->text(), "100%");
        EXPECT_EQ(janela.StatusPanel2->text(), "Concluído");
        EXPECT_TRUE(janela.tbPrint->isEnabled());
        EXPECT_EQ(CorDoQuadrado(janela), kCores[0]);
        testsupport::gui::saveScreenshot(&janela, QStringLiteral("fmQRPreview"));

        struct Passo
        {
            std::function<void()> acao;
            int pagina;
        };
        QWidget *foco = janela.QRPreview->viewport();
        // Each step pairs an action with the page expected after it, ends included: Next on page 3
        // stays on 3, Previous on page 1 stays on 1.
        const QList<Passo> passos{
            {[&] { janela.tbNextPage->trigger(); }, 2},
            {[&] { janela.tbNextPage->trigger(); }, 3},
            {[&] { janela.tbNextPage->trigger(); }, 3},
            {[&] { janela.tbFirstPage->trigger(); }, 1},
            {[&] { janela.tbPreviousPage->trigger(); }, 1},
            {[&] { janela.tbLastPage->trigger(); }, 3},
            {[&] { janela.tbPreviousPage->trigger(); }, 2},
            {[&] { QTest::keyClick(foco, Qt::Key_Home); }, 1},
            {[&] { QTest::keyClick(foco, Qt::Key_PageDown); }, 2},
            {[&] { QTest::keyClick(foco, Qt::Key_PageUp); }, 1},
            {[&] { QTest::keyClick(foco, Qt::Key_PageDown, Qt::ControlModifier); }, 3},
            {[&] { QTest::keyClick(foco, Qt::Key_PageUp, Qt::ControlModifier); }, 1},
            // Ctrl with another modifier is not Ctrl alone.
            {[&] {
                 // Ctrl+Shift+PageDown is expected to move one page, from 1 to 2, like PageDown
                 // alone, not to the last page.
                 QTest::keyClick(foco, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
             },
             2},
            {[&] { QTest::keyClick(foco, Qt::Key_End); }, 3},
        };
        for (int i = 0; i < passos.size(); ++i) {
            SCOPED_TRACE(i);
            passos[i].acao();
            EXPECT_EQ(janela.QRPreview->pageNumber(), passos[i].pagina);
            EXPECT_EQ(janela.StatusPanel1->text(), QStringLiteral("%1/3").arg(passos[i].pagina));
            EXPECT_EQ(CorDoQuadrado(janela), kCores[passos[i].pagina - 1]);
        }

        // Escape hides the window, ending the modal call; the spy must then count one
        // previewWindowClosed.
        QTest::keyClick(foco, Qt::Key_Escape);
        EXPECT_FALSE(janela.isVisible());
    });
    EXPECT_EQ(fechada.count(), 1);
}

TEST_F(PreviewTest, ZoomsAndScrolls)
{
    Visualizar([](TfrmQRPreview &janela) {
        PreviewControl *preview = janela.QRPreview;
        QScrollBar *vertical = preview->verticalScrollBar();
        QScrollBar *horizontal = preview->horizontalScrollBar();
        EXPECT_EQ(preview->zoom(), 100);
        EXPECT_TRUE(janela.tbZoomToWidth->isChecked());

        // Real size: the A4 page is 8.27 inches wide on the screen.
        EXPECT_NEAR(preview->pageRect().width(), 595.0 / 72 * preview->logicalDpiX(), 1);

        vertical->setValue(200);
        // Zoom steps by 20, and each change resets the vertical scroll to 0: 100 to 120, then two
        // steps down to 80.
        janela.tbZoomIn->trigger();
        EXPECT_EQ(preview->zoom(), 120);
        EXPECT_EQ(vertical->value(), 0);
        vertical->setValue(200);
        janela.tbZoomOut->trigger();
        janela.tbZoomOut->trigger();
        EXPECT_EQ(preview->zoom(), 80);
        EXPECT_EQ(vertical->value(), 0);

        // The three fit buttons: exactly one pressed.
        janela.tbZoomToFit->trigger();
        EXPECT_LE(preview->pageRect().height(), preview->viewport()->height());
        testsupport::gui::saveScreenshot(&janela, QStringLiteral("fmQRPreview_paginaInteira"));
        EXPECT_TRUE(janela.tbZoomToFit->isChecked());
        EXPECT_FALSE(janela.tbZoomToWidth->isChecked());
        janela.tbZoomToWidth->trigger();
        EXPECT_LE(preview->pageRect().width(), preview->viewport()->width());
        // Fit to width: the page may be up to 40 pixels narrower than the viewport, never wider.
        EXPECT_GT(preview->pageRect().width(), preview->viewport()->width() - 40);
        janela.tbZoom100->trigger();
        EXPECT_EQ(preview->zoom(), 100);
        EXPECT_TRUE(janela.tbZoom100->isChecked());
        EXPECT_FALSE(janela.tbZoomToWidth->isChecked());
        // A second trigger on 100% must not uncheck it.
        janela.tbZoom100->trigger();
        EXPECT_TRUE(janela.tbZoom100->isChecked());

        // The wheel: Ctrl alone zooms by a quarter of the delta (towards
        // zero), otherwise it scrolls against it.
        auto roda = [&](int delta, Qt::KeyboardModifiers teclas) {
            const QPointF ponto(10, 10);
            QWheelEvent evento(ponto,
                               preview->viewport()->mapToGlobal(ponto),
                               QPoint(),
                               QPoint(0, delta),
                               Qt::NoButton,
                               teclas,
                               Qt::NoScrollPhase,
                               false);
            QApplication::sendEvent(preview->viewport(), &evento);
        };
        // From 100: 120 / 4 = 30 gives 130; -30 / 4 = -7.5, cut toward zero to -7, gives 123; -3 /
        // 4 = -0.75 is 0, no change.
        roda(120, Qt::ControlModifier);
        EXPECT_EQ(preview->zoom(), 130);
        roda(-30, Qt::ControlModifier);
        EXPECT_EQ(preview->zoom(), 123);
        roda(-3, Qt::ControlModifier);
        EXPECT_EQ(preview->zoom(), 123);
        vertical->setValue(300);
        // Without Ctrl a delta of -120 scrolls down 120, from 300 to 420; with Ctrl+Shift, +120
        // scrolls back to 300 and the zoom stays 123.
        roda(-120, Qt::NoModifier);
        EXPECT_EQ(vertical->value(), 420);
        roda(120, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(vertical->value(), 300);
        EXPECT_EQ(preview->zoom(), 123);

        // The arrows scroll by 50.
        QWidget *foco = preview->viewport();
        QTest::keyClick(foco, Qt::Key_Down);
        EXPECT_EQ(vertical->value(), 350);
        QTest::keyClick(foco, Qt::Key_Up);
        EXPECT_EQ(vertical->value(), 300);
        // Two zoom steps widen the page past the viewport, so the horizontal bar has room to move
        // by 50.
        janela.tbZoomIn->trigger();
        janela.tbZoomIn->trigger();
        ASSERT_GT(horizontal->maximum(), 100);
        QTest::keyClick(foco, Qt::Key_Right);
        EXPECT_EQ(horizontal->value(), 50);
        QTest::keyClick(foco, Qt::Key_Left);
        EXPECT_EQ(horizontal->value(), 0);
    });
}

TEST_F(PreviewTest, FollowsThePreparationOfTheReport)
{
    ReportPrinter emPreparo;
    emPreparo.beginDoc();
    // preview() is expected to return the window at once, without a modal loop; QPointer becomes
    // null when that window is deleted.
    QPointer<QWidget> janela = emPreparo.preview();
    auto *preview = dynamic_cast<TfrmQRPreview *>(janela.data());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), "Pré-visualização");
    EXPECT_EQ(preview->StatusPanel2->text(), "Gerando o relatório");
    // The current page reads 1 before any page has been added.
    EXPECT_EQ(preview->StatusPanel1->text(), "1/0");

    emPreparo.addPage(Pagina(1));
    emPreparo.setProgress(40);
    EXPECT_EQ(preview->StatusPanel0->text(), "40%");
    EXPECT_EQ(preview->StatusPanel1->text(), "1/1");
    EXPECT_EQ(preview->StatusPanel2->text(), "Gerando o relatório");
    emPreparo.addPage(Pagina(2));
    emPreparo.endDoc();
    EXPECT_EQ(preview->StatusPanel0->text(), "100%");
    EXPECT_EQ(preview->StatusPanel1->text(), "1/2");
    EXPECT_EQ(preview->StatusPanel2->text(), "Concluído");

    // Shown without waiting, it is freed once closed.
    QSignalSpy fechada(&emPreparo, &ReportPrinter::previewWindowClosed);
    preview->close();
    // No event loop runs here, so deferred deletes are flushed by hand before checking that the
    // window has been freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(fechada.count(), 1);
}

TEST_F(PreviewTest, SavesAndLoadsTheReportAndExportsItAsPdf)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI()
            << "pdftotext and pdfinfo are not installed (package poppler-utils)";
    // Names without extension: each save is expected to add .QRP or .pdf according to the chosen
    // filter.
    const QString proprio = QDir(temp.path()).filePath("vendas");
    const QString pdf = QDir(temp.path()).filePath("vendas-pdf");
    Visualizar([&](TfrmQRPreview &janela) {
        // The first save dialog is inspected and rejected, writing nothing; the next two pick
        // filter 1 and filter 2.
        driver->queue([](QDialog &d) {
            auto &dialogo = dynamic_cast<QFileDialog &>(d);
            EXPECT_EQ(dialogo.windowTitle(), "Salvar para Arquivo");
            EXPECT_EQ(dialogo.nameFilters(),
                      QStringList({"Quick Report File (*.QRP)", "Documento PDF (*.pdf)"}));
            EXPECT_EQ(dialogo.defaultSuffix(), "QRP");
            d.reject();
        });
        janela.tbSaveToFile->trigger();
        Arquivo("SaveDialog1", proprio, 1);
        janela.tbSaveToFile->trigger();
        Arquivo("SaveDialog1", pdf, 2);
        janela.tbSaveToFile->trigger();
    });
    ASSERT_TRUE(QFile::exists(proprio + ".QRP"));
    ASSERT_TRUE(QFile::exists(pdf + ".pdf"));
    EXPECT_EQ(testsupport::print::pdfInfo(pdf + ".pdf").value("Pages"), "3");
    EXPECT_TRUE(testsupport::print::pdfText(pdf + ".pdf").contains("Página 3 de 3"));

    // Loaded into the preview of another document: its pages, its title.
    ReportPrinter outro;
    Preparar(outro, 1);
    // The other document has one page of its own; loading the saved file must replace its pages
    // and title with the loaded three-page report.
    driver->queue([&](QDialog &d) {
        auto &janela = dynamic_cast<TfrmQRPreview &>(d);
        EXPECT_EQ(janela.windowTitle(), "Pré-visualização");
        // Zoom set to 50 before loading, so the fit-to-width state checked afterwards has to come
        // from the load.
        janela.QRPreview->setZoom(50);
        Arquivo("OpenDialog1", proprio + ".QRP");
        janela.tbLoadFromFile->trigger();
        EXPECT_EQ(janela.windowTitle(), "Vendas do mês - 3 pages");
        EXPECT_EQ(janela.StatusPanel1->text(), "1/3");
        EXPECT_EQ(CorDoQuadrado(janela), kCores[0]);
        EXPECT_TRUE(janela.tbZoomToWidth->isChecked());
        EXPECT_GT(janela.QRPreview->pageRect().width(), janela.QRPreview->viewport()->width() - 40);
        janela.tbLastPage->trigger();
        EXPECT_EQ(CorDoQuadrado(janela), kCores[2]);
    });
    outro.previewModal();
    EXPECT_EQ(outro.pageCount(), 3);
    EXPECT_EQ(outro.title(), "Vendas do mês");
}

TEST_F(PreviewTest, ALoadedReportWithoutTitleIsNamedAfterItsFile)
{
    ReportPrinter semTitulo;
    Preparar(semTitulo, 1);
    // Saved with no title, so after loading, the caption is the full path with the singular
    // "page".
    const QString arquivo = QDir(temp.path()).filePath("uma.QRP");
    semTitulo.save(arquivo);
    Visualizar([&](TfrmQRPreview &janela) {
        Arquivo("OpenDialog1", arquivo);
        janela.tbLoadFromFile->trigger();
        EXPECT_EQ(janela.windowTitle(), arquivo + " - 1 page");
    });
}

TEST_F(PreviewTest, AFailedSaveIsReportedAsAnUnexpectedError)
{
    // A path inside a folder that does not exist, so the save must fail and be reported.
    const QString semPasta = QDir(temp.path()).filePath("nao-existe/relatorio.QRP");
    Visualizar([&](TfrmQRPreview &janela) {
        Arquivo("SaveDialog1", semPasta, 1);
        janela.tbSaveToFile->trigger();
    });
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_TRUE(ui->messageBoxes()[0].text.startsWith(
        "Ocorreu um erro inesperado tentando executar operação. Erro: "));
    EXPECT_TRUE(ui->messageBoxes()[0].text.contains(semPasta));
}

TEST_F(PreviewTest, PrintsTheRangeTheSetupChose)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI()
            << "pdftotext and pdfinfo are not installed (package poppler-utils)";
    // The PdfPrinters factory takes a printer name while ReportPrinter's takes none, so the
    // adapter passes an empty name; an empty factory clears ReportPrinter's.
    testsupport::print::PdfPrinters impressoras(
        [](testsupport::print::PdfPrinters::Factory fabrica) {
            if (!fabrica) {
                ReportPrinter::setPrinterFactory({});
                return;
            }
            ReportPrinter::setPrinterFactory([fabrica] { return fabrica(QString()); });
        });
    Visualizar([&](TfrmQRPreview &janela) {
        // Printed before any setup: the whole document, three pages.
        janela.tbPrint->trigger();
        ASSERT_EQ(impressoras.jobs(), 1);
        EXPECT_EQ(testsupport::print::pdfInfo(impressoras.file(1)).value("Pages"), "3");

        driver->queue([](QDialog &d) {
            auto &dialogo = dynamic_cast<QPrintDialog &>(d);
            EXPECT_EQ(dialogo.objectName(), "PrintDialog");
            EXPECT_EQ(dialogo.fromPage(), 1);
            EXPECT_TRUE(dialogo.testOption(QAbstractPrintDialog::PrintToFile));
            EXPECT_TRUE(dialogo.testOption(QAbstractPrintDialog::PrintPageRange));
            // What the user would set: pages 2 to 3.
            dialogo.printer()->setPrintRange(QPrinter::PageRange);
            dialogo.printer()->setFromTo(2, 3);
            // The setup dialog is rejected, yet the test expects the range set on its printer to
            // apply to the print that follows.
            d.reject();
        });
        janela.tbPrinterSetup->trigger();
        janela.tbPrint->trigger();
    });
    const QString texto = testsupport::print::pdfText(impressoras.file(1));
    EXPECT_TRUE(texto.contains("Página 2 de 3"));
    EXPECT_TRUE(texto.contains("Página 3 de 3"));
    EXPECT_FALSE(texto.contains("Página 1 de 3"));
}

} // namespace
