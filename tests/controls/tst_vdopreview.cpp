// ctest-labels: gui
// The windows of the text-mode printer: the preview (recording from both back
// ends, paging by buttons, keys and the page list, the close question,
// printing again, saving as text, its painted sheet), the progress window
// and the printer-type dialog.

#include "src/controls/VDOPreview.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDODmPrinter.h"
#include "src/controls/VDOPrintProgress.h"
#include "src/controls/VDOPrinter.h"
#include "src/controls/VDOPrinterTypeDlg.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/print/MemoryPrintSystem.h"
#include "tests/support/print/PdfPrinters.h"
#include "tests/support/print/PdfText.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;
using testsupport::print::MemoryPrintSystemScope;
using testsupport::print::PdfPrinters;

namespace {

// Tests the text-mode printer's preview window, its progress window and its printer-type dialog
// through real Qt widgets. The fixture sets up an in-memory print system with two named printers,
// a scripted user interface that answers message boxes and tracks the wait cursor, a modal driver
// and a PDF printer factory, then builds the printer last. Most preview tests queue a callback
// with the driver and then print a document. Because EndDoc shows the preview modally, the
// callback inspects and drives the live preview before the print call returns, and the test checks
// the aftermath once it does. The progress and type-dialog tests build their windows directly,
// without the fixture.
class PreviewTest : public ::testing::Test
{
protected:
    // The members are built in declaration order, so the print system, user interface, driver and
    // PDF factory already exist when the printer member is constructed.
    PreviewTest()
        : system({QStringLiteral("Laser"), QStringLiteral("Matricial")}, QStringLiteral("Matricial"))
    {
        // The selection is static on the base printer, so it is set the same way at the start of
        // every test rather than inherited from the one before.
        TVDOBasePrinter::SelectPrinter({});
        // Only the preview is left on, so the one modal window that appears while printing is the
        // preview the queued callback expects.
        printer.SetShowTypeDialog(false);
        printer.SetShowDialog(false);
        printer.SetShowProgress(false);
        printer.SetShowPreview(true);
    }

    // Three pages of two numbered lines each, printed at column 2.
    void printThreePages()
    {
        printer.BeginDoc();
        for (int page = 1; page <= 3; ++page) {
            // Page breaks go only before pages 2 and 3, giving exactly three pages and no blank
            // one in front.
            if (page > 1)
                printer.NewPage(1);
            printer.PrintLn(2, QStringLiteral("Página %1, linha 1").arg(page));
            printer.PrintLn(2, QStringLiteral("Página %1, linha 2").arg(page));
        }
        // With the preview on, this call blocks inside the modal preview, and any queued callback
        // runs there.
        printer.EndDoc(true);
    }

    // A key as the user types it: to the control that has the focus.
    static void key(TfrmVDOPreview &preview, int key, Qt::KeyboardModifiers modifiers)
    {
        // Sending the key to the focused control lets shortcuts resolve as they would for a user;
        // the preview itself is the fallback when no widget has focus.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &preview, Qt::Key(key), modifiers);
    }

    MemoryPrintSystemScope system;
    testsupport::ScriptedUserInterfaceScope ui;
    ModalDriverScope driver;
    // Registers the PDF factory with the printer, so canvas jobs land in files that later tests
    // can read back.
    PdfPrinters pdf{&TVDOBasePrinter::SetPlatformPrinterFactory};
    TVDOPrinter printer;
};

TEST_F(PreviewTest, PagesThroughADocumentByButtonsKeysAndList)
{
    printer.SetPrinterType(ptDotMatrix);
    bool ran = false;
    driver->queue([&](QDialog &d) {
        ran = true;
        auto &preview = static_cast<TfrmVDOPreview &>(d);
        // The static accessor points at the open preview only while it exists; after it closes it
        // must be null again.
        EXPECT_EQ(TVDOBasePrinter::PreviewWindow(), &preview);
        EXPECT_EQ(preview.windowTitle(), "Visualizar impressão");
        EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
        EXPECT_FALSE(preview.tbtPDF->isVisible());
        EXPECT_FALSE(preview.tbtMail->isVisible());
        EXPECT_EQ(preview.tbtPageNext->toolTip(), "Ir para a próxima página\nCtrl + PageDown");
        EXPECT_EQ(preview.cbxGoToPage->width(), 50);
        testsupport::gui::saveScreenshot(&preview, QStringLiteral("VDOPreview"));

        // The status bar and the zero-based list index must agree with the shown page, so page 2
        // is index 1. The back buttons are enabled only past page 1, and the forward buttons only
        // before page 3.
        const auto expectPage = [&](int shown, bool back, bool forward) {
            EXPECT_EQ(preview.stbPanel->text(), QStringLiteral("Página %1 de 3").arg(shown));
            EXPECT_EQ(preview.cbxGoToPage->currentIndex(), shown - 1);
            EXPECT_EQ(preview.tbtPageFirst->isEnabled(), back);
            EXPECT_EQ(preview.tbtPagePrior->isEnabled(), back);
            EXPECT_EQ(preview.tbtPageNext->isEnabled(), forward);
            EXPECT_EQ(preview.tbtPageLast->isEnabled(), forward);
            // Accents go as plain letters (cmClear), as the printer gets them.
            EXPECT_EQ(preview.redPreviewPage->toPlainText(),
                      QStringLiteral("  Pagina %1, linha 1\n  Pagina %1, linha 2\n").arg(shown));
        };
        {
            SCOPED_TRACE("shown");
            expectPage(1, false, true);
            EXPECT_TRUE(preview.redPreviewPage->hasFocus());
        }
        {
            SCOPED_TRACE("Ctrl+End");
            key(preview, Qt::Key_End, Qt::ControlModifier);
            expectPage(3, true, false);
        }
        {
            SCOPED_TRACE("Ctrl+Shift+Home does nothing");
            // Adding Shift makes the combination match no shortcut, so the page stays at 3.
            key(preview, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
            expectPage(3, true, false);
        }
        {
            SCOPED_TRACE("Ctrl+PageUp");
            key(preview, Qt::Key_PageUp, Qt::ControlModifier);
            expectPage(2, true, true);
        }
        {
            SCOPED_TRACE("Ctrl+Home, Ctrl+PageUp");
            // Ctrl+Home reaches page 1, and Ctrl+PageUp there does not wrap around to the last
            // page.
            key(preview, Qt::Key_Home, Qt::ControlModifier);
            key(preview, Qt::Key_PageUp, Qt::ControlModifier);
            expectPage(1, false, true);
        }
        {
            SCOPED_TRACE("Ctrl+PageDown, next button");
            // From page 1, the key goes to page 2 and the button to page 3, so keys and buttons
            // move through the same page state.
            key(preview, Qt::Key_PageDown, Qt::ControlModifier);
            preview.tbtPageNext->click();
            expectPage(3, true, false);
        }
        {
            SCOPED_TRACE("first button, page list");
            preview.tbtPageFirst->click();
            expectPage(1, false, true);
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to
            // stand for the user picking the second entry.
            preview.cbxGoToPage->setCurrentIndex(1);
            emit preview.cbxGoToPage->activated(1);
            expectPage(2, true, true);
            // Choosing from the list hands focus back to the page text, so the paging keys keep
            // working.
            EXPECT_TRUE(preview.redPreviewPage->hasFocus());
        }
        {
            SCOPED_TRACE("Esc, No");
            // The queued answer is consumed by the close question; with No the preview must stay
            // open.
            ui->queueMessageBoxAnswer(ui::mrNo);
            key(preview, Qt::Key_Escape, Qt::NoModifier);
            EXPECT_TRUE(preview.isVisible());
            ASSERT_EQ(ui->messageBoxes().size(), 1);
            EXPECT_EQ(ui->messageBoxes()[0].text, "Fechar visualização?");
            EXPECT_EQ(ui->messageBoxes()[0].caption, "Confirmação");
            EXPECT_EQ(ui->messageBoxes()[0].buttons, ui::MessageButtons::YesNo);
            EXPECT_EQ(ui->messageBoxes()[0].icon, ui::MessageIcon::Question);
        }
        {
            SCOPED_TRACE("Esc, Yes");
            ui->queueMessageBoxAnswer(ui::mrYes);
            key(preview, Qt::Key_Escape, Qt::NoModifier);
            EXPECT_FALSE(preview.isVisible());
        }
    });
    printThreePages();
    EXPECT_TRUE(ran);
    // Closing the preview ends the document without printing it, so no job reaches the in-memory
    // system.
    EXPECT_EQ(TVDOBasePrinter::PreviewWindow(), nullptr);
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(system->printers().isEmpty());
}

TEST_F(PreviewTest, AltKeysPrintSaveAndClose)
{
    printer.SetPrinterType(ptDotMatrix);
    QTemporaryDir dir;
    driver->queue([&](QDialog &d) {
        auto &preview = static_cast<TfrmVDOPreview &>(d);
        // Alt+P prints one job straight away while the preview stays open.
        key(preview, Qt::Key_P, Qt::AltModifier);
        EXPECT_EQ(system->printers().size(), 1);
        // The save dialog is modal inside the preview's callback, so it is handled by a second
        // callback queued from within the first.
        driver->queue([&](QDialog &save) {
            auto &files = static_cast<QFileDialog &>(save);
            EXPECT_EQ(files.windowTitle(), "Salvar");
            EXPECT_EQ(files.nameFilters(), QStringList{"Documento de texto (*.txt)"});
            EXPECT_EQ(files.defaultSuffix(), "txt");
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            // The name has no suffix; the saved file must still end in .txt, coming from the
            // dialog's default suffix.
            files.selectFile(dir.filePath(QStringLiteral("saida")));
            // A direct invocation runs accept synchronously, before this callback returns to the
            // driver.
            QMetaObject::invokeMethod(&files, "accept", Qt::DirectConnection);
        });
        key(preview, Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saida.txt"))));
        // Alt+X closes without the question that Esc asks, so the test ends with no message boxes
        // recorded.
        key(preview, Qt::Key_X, Qt::AltModifier);
        EXPECT_FALSE(preview.isVisible());
    });
    printThreePages();
    EXPECT_TRUE(ui->messageBoxes().isEmpty());
}

TEST_F(PreviewTest, SavingWritesEveryPageTextOneAfterTheOther)
{
    printer.SetPrinterType(ptCanvas);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("relatorio.txt"));
    {
        // An earlier file of the name is replaced.
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than everything the document writes, so the exact comparison
        // below also shows the file is truncated rather than overwritten in place.
        old.write("conteúdo antigo, mais longo que o novo documento inteiro");
    }
    driver->queue([&](QDialog &d) {
        // SaveToFile is called with a name directly, bypassing the file dialog.
        static_cast<TfrmVDOPreview &>(d).SaveToFile(fileName);
    });
    printer.BeginDoc();
    printer.PrintLn(0, QStringLiteral("Primeira"));
    printer.Print(3, QStringLiteral("página"));
    printer.NewPage(1);
    printer.PrintLn(1, QStringLiteral("Segunda: R$ 5 ou € 1"));
    printer.EndDoc(true);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The printed text's single-byte code page, not UTF-8: "á" is one byte,
    // and so is the euro sign (0x80 of that code page).
    EXPECT_EQ(file.readAll(),
              QByteArray("Primeira\r\n   p\xE1gina") + QByteArray(" Segunda: R$ 5 ou \x80 1\r\n"));
}

TEST_F(PreviewTest, FileThatCannotBeWrittenRaisesAndTheCursorComesBack)
{
    // The preview is fed by hand through the recording calls, with no printer involved.
    auto preview = TfrmDlgGeneric::Create<TfrmVDOPreview>();
    preview->StartRecording();
    preview->AddText(QStringLiteral("texto"), 0, {});
    preview->EndRecording();
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("arquivo"));
    // A plain file with this name makes the path below impossible to create, since it would have
    // to be a directory.
    QFile(blocked).open(QIODevice::WriteOnly);
    EXPECT_THROW(preview->SaveToFile(blocked + QStringLiteral("/dentro.txt")), EFCreateError);
    // The wait cursor is taken back even though saving threw.
    EXPECT_FALSE(ui->waitCursor());
}

TEST_F(PreviewTest, CanvasTextsKeepTheirFontsOnEveryLine)
{
    printer.SetPrinterType(ptCanvas);
    // Canvas output keeps per-text fonts in the preview, unlike the plain text checked for dot
    // matrix.
    driver->queue([&](QDialog &d) {
        auto &preview = static_cast<TfrmVDOPreview &>(d);
        testsupport::gui::saveScreenshot(&preview, QStringLiteral("VDOPreviewCanvas"));
        QTextDocument *document = preview.redPreviewPage->document();
        // Line 3 of the page: its position must account for the line breaks
        // before it.
        const QTextBlock line = document->findBlockByNumber(2);
        // Column 4 becomes four spaces, so position 5 of this line lands on the second letter of
        // "Total", inside the bold red text.
        EXPECT_EQ(line.text(), "    Total: 1.234,56");
        QTextCursor cursor(line);
        cursor.setPosition(line.position() + 5);
        EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
        EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 13);
        EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
        // The first line was printed before the font changed, so it must keep the default weight
        // and size.
        cursor.setPosition(document->findBlockByNumber(0).position() + 1);
        EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
        EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 11);
    });
    printer.BeginDoc();
    printer.PrintLn(0, QStringLiteral("Relatório de veículos"));
    printer.PrintLn(0, QStringLiteral("Placa ABC1D23"));
    // The font is changed only after the first two lines, so one document mixes the default and
    // the changed font.
    printer.CanvasSets().Font().Style = {fsBold};
    printer.CanvasSets().Font().Size = 12;
    printer.CanvasSets().Font().Color = ui::rgb(255, 0, 0);
    printer.PrintLn(4, QStringLiteral("Total: 1.234,56"));
    printer.EndDoc(true);
}

// What printing the preview again sends equals what printing the document
// directly sends, inside one more start and reset.
TEST_F(PreviewTest, PrintingADotMatrixPreviewAgainSendsTheRecordedBytes)
{
    printer.SetPrinterType(ptDotMatrix);
    printer.DotMatrixSets().Font().Style = {fsDmBold};
    const auto document = [&] {
        printer.BeginDoc();
        printer.PrintLn(4, QStringLiteral("Emissão"));
        printer.NewLine(2);
        printer.PrintLn(10, QStringLiteral("fim da página"));
        printer.NewPage(1);
        printer.PrintLn(0, QStringLiteral("segunda"));
        printer.EndDoc(true);
    };
    // First the document is printed with no preview, to capture the bytes of a direct job as the
    // reference.
    printer.SetShowPreview(false);
    document();
    ASSERT_EQ(system->printers().size(), 1);
    const QByteArray direct = system->printers()[0]->data;

    int backEndEvents = 0;
    driver->queue([&](QDialog &d) {
        TVDODmPrinter &backEnd = printer.DotMatrixPrinter();
        // Each setter is a member-function pointer applied to the dot-matrix back end, so one
        // counting handler is attached to every one of its events during the preview.
        for (auto set : {&TVDOBasePrinter::SetOnStart, &TVDOBasePrinter::SetOnNewPage,
                         &TVDOBasePrinter::SetOnNewLine, &TVDOBasePrinter::SetOnPrint,
                         &TVDOBasePrinter::SetOnTerminate})
            (backEnd.*set)([&](QObject *) { ++backEndEvents; });
        // Clicking the print button reprints what was recorded while the preview is still open.
        static_cast<TfrmVDOPreview &>(d).tbtPrint->click();
    });
    printer.SetShowPreview(true);
    document();
    ASSERT_EQ(system->printers().size(), 2);
    const QByteArray start = direct.left(5); // page length, no skip
    const QByteArray reset("\x1b@");
    // The reprinted job is the first five bytes of the direct job, then an escape pair, then the
    // whole direct job unchanged, then the reset pair.
    EXPECT_EQ(system->printers()[1]->data, start + QByteArray("\x1b" "2") + direct + reset);
    EXPECT_EQ(system->printers()[1]->documentsEnded, 1);
    // The back end's own events stayed quiet and its preview mode came back.
    EXPECT_EQ(backEndEvents, 0);
    // After reprinting, the back end is again in preview mode and its events are no longer
    // suppressed.
    EXPECT_TRUE(printer.DotMatrixPrinter().ShowPreview());
    EXPECT_FALSE(printer.DotMatrixPrinter().EventsSuppressed());
}

TEST_F(PreviewTest, PrintingACanvasPreviewAgainPlacesTextsAsPrintedDirectly)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI() << "pdftotext is not installed (package poppler-utils)";
    printer.SetPrinterType(ptCanvas);
    const auto document = [&] {
        printer.BeginDoc();
        // Alignment changes in the middle of the document; after the reprint the back end must be
        // left with the last alignment set, left justify, and not centre.
        printer.CanvasSets().Font().Align = taCenter;
        printer.PrintLn(0, QStringLiteral("Centro"));
        printer.CanvasSets().Font().Align = taLeftJustify;
        printer.NewLine(2);
        printer.PrintLn(8, QStringLiteral("Coluna"));
        printer.NewPage(1);
        printer.PrintLn(0, QStringLiteral("Seguinte"));
        printer.EndDoc(true);
    };
    printer.SetShowPreview(false);
    document();
    // PrintAgain is called directly on the preview instead of through its button.
    driver->queue([&](QDialog &d) { static_cast<TfrmVDOPreview &>(d).PrintAgain(); });
    printer.SetShowPreview(true);
    document();
    // PDF files are numbered from 1 in the order the jobs ran, so file 1 is the direct job and
    // file 2 is the reprint.
    ASSERT_EQ(pdf.jobs(), 2);
    const auto direct = testsupport::print::pdfWords(pdf.file(1));
    const auto again = testsupport::print::pdfWords(pdf.file(2));
    // The three words are Centro, Coluna and Seguinte, so centring, column placement and the
    // second page are all compared.
    ASSERT_EQ(direct.size(), 3);
    ASSERT_EQ(again.size(), direct.size());
    for (int i = 0; i < direct.size(); ++i) {
        SCOPED_TRACE(direct[i].text.toStdString());
        EXPECT_EQ(again[i].text, direct[i].text);
        EXPECT_EQ(again[i].page, direct[i].page);
        // Positions may differ by at most 0.01 between the two jobs.
        EXPECT_NEAR(again[i].box.left(), direct[i].box.left(), 0.01);
        EXPECT_NEAR(again[i].box.top(), direct[i].box.top(), 0.01);
    }
    EXPECT_EQ(printer.CanvasPrinter().Font().Align, taLeftJustify);
}

TEST_F(PreviewTest, AbortWhileRecordingDropsThePreview)
{
    // Both back ends must behave the same when a recording document is aborted.
    for (TVDOPrinterType type : {ptCanvas, ptDotMatrix}) {
        SCOPED_TRACE(int(type));
        printer.SetPrinterType(type);
        printer.BeginDoc();
        printer.PrintLn(0, QStringLiteral("nunca visto"));
        // With the preview on, the preview window exists from the start of the document, before
        // EndDoc.
        ASSERT_NE(TVDOBasePrinter::PreviewWindow(), nullptr);
        printer.Abort();
        EXPECT_EQ(TVDOBasePrinter::PreviewWindow(), nullptr);
        EXPECT_FALSE(printer.Printing());
        // The next document starts afresh.
        printer.BeginDoc();
        EXPECT_TRUE(printer.Printing());
        printer.Abort();
    }
    // Neither abort ever showed the preview.
    EXPECT_TRUE(driver->shown().isEmpty());
}

TEST(PreviewWindow, SheetIsPaintedAroundThePageOnTheWorkspace)
{
    auto preview = TfrmDlgGeneric::Create<TfrmVDOPreview>();
    preview->StartRecording();
    preview->AddText(QStringLiteral("Linha"), 0, {});
    preview->EndRecording();
    // A normal 400 by 300 window replaces the maximized state so the sheet has workspace around it
    // to sample.
    preview->setWindowState(Qt::WindowNoState);
    preview->resize(400, 300);
    preview->show();
    const QRect page = preview->redPreviewPage->geometry();
    const QImage image = preview->grab().toImage();
    const auto pixel = [&](int x, int y) { return QColor(image.pixel(x, y)).rgb(); };
    const QRgb white = QColor(Qt::white).rgb();
    const QRgb black = QColor(Qt::black).rgb();
    const QRgb workspace = preview->palette().color(QPalette::Dark).rgb();
    const int middle = page.center().y();
    // Stepping outward from the page's left edge at mid height: 4 px is the white sheet, 8 px its
    // black border, and 12 px the workspace beyond it.
    EXPECT_EQ(pixel(page.left() - 4, middle), white);
    EXPECT_EQ(pixel(page.left() - 8, middle), black);
    EXPECT_EQ(pixel(page.right() + 8, middle), black);
    // The shadow: below the sheet and right of it, not above it.
    EXPECT_EQ(pixel(page.center().x(), page.bottom() + 10), black);
    EXPECT_EQ(pixel(page.right() + 10, middle), black);
    // Above the sheet's top right corner there is no shadow, only workspace, so the shadow falls
    // only below and to the right.
    EXPECT_EQ(pixel(page.right() + 10, page.top() - 8), workspace);
    EXPECT_EQ(pixel(page.left() - 12, middle), workspace);
    // The window background uses the Dark palette colour, the same as the sampled workspace.
    EXPECT_EQ(preview->palette().color(QPalette::Window), preview->palette().color(QPalette::Dark));
}

// --- progress window ------------------------------------------------------------

TEST(PrintProgress, RefusesToCloseUntilAllowedAndAnimatesItsPrinter)
{
    TfrmVDOPrintProgress progress;
    progress.show();
    // The progress window is a fixed-size, frameless, always-on-top, non-modal window, so printing
    // continues behind it.
    EXPECT_EQ(progress.size(), QSize(240, 71));
    EXPECT_TRUE(progress.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.isModal());
    EXPECT_EQ(progress.lblPrinting->text(), "Imprimindo. Por favor, aguarde...");
    EXPECT_EQ(progress.lblPrinting->pos(), QPoint(64, 30));
    EXPECT_EQ(progress.ptbPrinting->geometry(), QRect(20, 20, 32, 32));
    EXPECT_TRUE(progress.timPrinting->isActive());
    EXPECT_EQ(progress.timPrinting->interval(), 500);
    testsupport::gui::saveScreenshot(&progress, QStringLiteral("VDOPrintProgress"));

    // Closing, Escape and reject are each refused until closing is allowed.
    progress.close();
    QTest::keyClick(&progress, Qt::Key_Escape);
    progress.reject();
    EXPECT_TRUE(progress.isVisible());

    // Every frame is drawn on the form's colour, never on the strip's magenta.
    const QColor form = progress.palette().color(QPalette::Window);
    // Six frames are checked, and after each one the timer slot is called directly instead of
    // waiting its 500 ms interval.
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(progress.Frame(), tick);
        const QImage frame = progress.ptbPrinting->grab().toImage();
        // The corner pixel must be the form colour, which shows the frame's background is filled
        // with it.
        EXPECT_EQ(QColor(frame.pixel(0, 0)), form);
        bool magenta = false;
        bool drawn = false;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c(frame.pixel(x, y));
                // Magenta must never show, and at least one pixel must differ from the form
                // colour, so each frame draws something.
                magenta |= c == QColor(255, 0, 255);
                drawn |= c != form;
            }
        }
        EXPECT_FALSE(magenta);
        EXPECT_TRUE(drawn);
        progress.timPrintingTimer();
    }
    // Six ticks bring the frame index back to 0.
    EXPECT_EQ(progress.Frame(), 0);

    // Once closing is allowed, close hides the window and stops the animation timer.
    progress.SetCloseAllowed(true);
    progress.close();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.timPrinting->isActive());
}

// --- printer-type dialog --------------------------------------------------------

TEST(PrinterTypeDialog, ClosesOnlyThroughOkAndRecordsTheChoice)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmVDOPrinterTypeDlg>();
    // Choice 1 checks the dot-matrix button, and choice 0, read back after clicking the canvas
    // button, belongs to the canvas button.
    dialog->SetChoice(1);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Seleção de impressora");
    EXPECT_EQ(dialog->gbxMain->title(), " Selecione o tipo de impressora: ");
    EXPECT_EQ(dialog->rbtCanvas->text(), "Jato de tinta ou Laser");
    EXPECT_EQ(dialog->rbtDotMatrix->text(), "Matricial");
    EXPECT_EQ(dialog->btnOK->text(), "OK");
    EXPECT_TRUE(dialog->btnOK->isDefault());
    EXPECT_EQ(dialog->size(), QSize(242, 123));
    EXPECT_EQ(dialog->gbxMain->geometry(), QRect(6, 5, 230, 75));
    EXPECT_EQ(dialog->btnOK->pos(), QPoint(83, 90));
    EXPECT_FALSE(dialog->imgCanvasIcon->pixmap().isNull());
    EXPECT_FALSE(dialog->imgDotMatrixIcon->pixmap().isNull());
    EXPECT_TRUE(dialog->rbtDotMatrix->isChecked());
    testsupport::gui::saveScreenshot(dialog.get(), QStringLiteral("VDOPrinterTypeDlg"));

    dialog->rbtCanvas->click();
    // Reject, Escape and close all leave the dialog open. The choice still follows the clicked
    // button at once, while OKPressed stays false.
    dialog->reject();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Choice(), 0);
    EXPECT_FALSE(dialog->OKPressed());

    dialog->rbtDotMatrix->click();
    // Only OK closes the dialog; it records OKPressed, the last choice and a modal result of mrOk.
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->OKPressed());
    EXPECT_EQ(dialog->Choice(), 1);
    EXPECT_EQ(dialog->ModalResult(), ui::mrOk);
}

} // namespace
