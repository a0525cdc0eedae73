// ctest-labels: gui
// The text-mode printer component: the printer-type dialog, line and page
// counting with automatic page ends, the print dialog (cancelled, confirmed,
// forced by an unknown printer name), the canvas back end read back from its
// PDF, and both back ends through a private CUPS scheduler when one can run.

#include "src/controls/VDOPrinter.h"

#include "lib/core/ui/ModalRunner.h"
#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDODmPrinter.h"
#include "src/controls/VDOPrintProgress.h"
#include "src/controls/VDOPrinterTypeDlg.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/print/LocalCups.h"
#include "tests/support/print/MemoryPrintSystem.h"
#include "tests/support/print/PdfPrinters.h"
#include "tests/support/print/PdfText.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;
using testsupport::print::MemoryPrintSystemScope;
using testsupport::print::PdfPrinters;

namespace {

// The escape byte that the dot-matrix back end puts before its control sequences; expected raw
// output is built by joining it with the sequence characters.
const QByteArray kEsc("\x1b");

// The component's events as a list of short names, in order.
class EventLog
{
public:
    // The page and line handlers read Page() and Line() when the event fires, so each entry shows
    // the counter value the event came with. The lambdas hold this and the printer by reference,
    // so the log must stay alive and in place while the printer can still fire events.
    explicit EventLog(TVDOPrinter &printer)
    {
        printer.SetOnStart([this](QObject *) { events << "start"; });
        printer.SetOnNewPage([this, &printer](QObject *) {
            events << QStringLiteral("page%1").arg(printer.Page());
        });
        printer.SetOnNewLine([this, &printer](QObject *) {
            events << QStringLiteral("line%1").arg(printer.Line());
        });
        printer.SetOnPrint([this](QObject *) { events << "print"; });
        printer.SetOnTerminate([this](QObject *) { events << "end"; });
        printer.SetOnAbort([this](QObject *) { events << "abort"; });
        printer.SetOnError([this](QObject *) { events << "error"; });
    }
    // Filled in firing order; tests compare either the whole list or its last entries.
    QStringList events;
};

// Each test starts with an in-memory print system that has two printers, with Laser as the
// default, and with every dialog turned off. Members are built in declaration order and destroyed
// in reverse, so the printer is built after its support scopes and destroyed before them.
class VDOPrinterTest : public ::testing::Test
{
protected:
    VDOPrinterTest()
        : system({QStringLiteral("Laser"), QStringLiteral("Matricial")}, QStringLiteral("Laser"))
    {
        // The printer choice is set through the class, not the instance, so it is cleared here and
        // a selection made by one test cannot carry over to the next.
        TVDOBasePrinter::SelectPrinter({});
        printer.SetShowTypeDialog(false);
        printer.SetShowDialog(false);
        printer.SetShowProgress(false);
        printer.SetTitle(QStringLiteral("Relatorio"));
    }

    QByteArray rawOutput() const
    {
        // Bytes of the most recent job the memory system recorded, or empty when no dot-matrix job
        // opened a printer.
        return system->printers().isEmpty() ? QByteArray() : system->printers().last()->data;
    }

    MemoryPrintSystemScope system;
    testsupport::ScriptedUserInterfaceScope ui;
    ModalDriverScope driver;
    // Canvas jobs are routed through this factory into PDF files, which the tests read back with
    // pdfText, pdfInfo and pdfWords.
    PdfPrinters pdf{&TVDOBasePrinter::SetPlatformPrinterFactory};
    TVDOPrinter printer;
};

TEST_F(VDOPrinterTest, TypeDialogIsAskedAtEveryStartWithTheLastChoice)
{
    // With the type dialog on, BeginDoc blocks in that dialog until the handler queued on the
    // driver closes it.
    printer.SetShowTypeDialog(true);
    printer.SetPrinterName(QStringLiteral("Matricial"));
    driver->queue([](QDialog &d) {
        auto &dialog = static_cast<TfrmVDOPrinterTypeDlg &>(d);
        // The first showing preselects canvas even though the printer name is Matricial, so the
        // preselection does not come from the name.
        EXPECT_TRUE(dialog.rbtCanvas->isChecked());
        dialog.rbtDotMatrix->click();
        dialog.btnOK->click();
    });
    printer.BeginDoc();
    EXPECT_EQ(printer.PrinterType(), ptDotMatrix);
    EXPECT_TRUE(printer.Printing());
    printer.EndDoc(false);
    // One recorded job in the memory system shows the dot-matrix back end ran, since canvas output
    // goes to PDF instead.
    ASSERT_EQ(system->printers().size(), 1);

    // Preselected with the last choice; closing without OK is refused and the
    // choice on screen is what counts.
    driver->queue([](QDialog &d) {
        auto &dialog = static_cast<TfrmVDOPrinterTypeDlg &>(d);
        EXPECT_TRUE(dialog.rbtDotMatrix->isChecked());
        dialog.rbtCanvas->click();
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        // Choice() reflects the radio button clicked last, 0 here for canvas, and PrinterType()
        // then agrees with it.
        EXPECT_EQ(dialog.Choice(), 0);
    });
    printer.BeginDoc();
    EXPECT_EQ(printer.PrinterType(), ptCanvas);
    printer.Abort();
    // One dialog per BeginDoc; the caption is the type dialog's own window title.
    ASSERT_EQ(driver->shown().size(), 2);
    EXPECT_EQ(driver->shown()[0].windowTitle, "Seleção de impressora");
}

// One printer type per case, with the number of new lines that still stay on page 1.
struct AutoPageCase
{
    const char *name;
    TVDOPrinterType type;
    int newLinesBeforeBreak; // the line that passes the limit is one more
};

class VDOPrinterAutoPage : public VDOPrinterTest,
                           public ::testing::WithParamInterface<AutoPageCase>
{
};

// For DotMatrix, BeginDoc leaves Line at 1. NewLine(62) moves it to 63, still on page 1. The next
// NewLine makes it 64, which is logged as line64 and followed at once by page2, after which Line
// restarts at 1.
TEST_P(VDOPrinterAutoPage, PageEndsOnceTheLinePassesTheLimit)
{
    const AutoPageCase &c = GetParam();
    printer.SetPrinterType(c.type);
    // Both settings objects are changed, so automatic page ends are on whichever type the case
    // uses.
    printer.CanvasSets().Paper().AutoNewPage = true;
    printer.DotMatrixSets().Paper().AutoNewPage = true;
    EventLog log(printer);
    printer.BeginDoc();
    // BeginDoc fires start and then page1 before anything is printed.
    EXPECT_EQ(log.events, QStringList({"start", "page1"}));
    log.events.clear();
    printer.NewLine(c.newLinesBeforeBreak - 1);
    EXPECT_EQ(printer.Page(), 1);
    printer.NewLine(1);
    EXPECT_EQ(log.events.mid(log.events.size() - 2),
              QStringList({QStringLiteral("line%1").arg(c.newLinesBeforeBreak + 1), "page2"}));
    EXPECT_EQ(printer.Page(), 2);
    EXPECT_EQ(printer.Line(), 1);
    printer.PrintLn(0, QStringLiteral("X"));
    printer.EndDoc(false);
    if (c.type == ptDotMatrix) {
        // The back end follows the component: page length 66 without its own
        // skip, and the form feed right after the 63rd line.
        const QByteArray data = rawOutput();
        EXPECT_TRUE(data.startsWith(kEsc + "C\x42" + kEsc + "O" + kEsc + "2"));
        // The total is 64 line ends: the 63 new lines of page 1 plus the PrintLn of X on page 2.
        EXPECT_EQ(data.count("\r\n"), 64);
        const qsizetype formFeed = data.indexOf('\x0c');
        EXPECT_EQ(data.left(formFeed).count("\r\n"), 63);
        // The form feed comes directly after the line end, with no extra line break between them.
        EXPECT_EQ(data.mid(formFeed - 2, 3), "\r\n\x0c");
    } else {
        ASSERT_EQ(pdf.files().size(), 1);
        // The canvas case has no raw bytes, so it checks the PDF page count instead.
        EXPECT_EQ(testsupport::print::pdfInfo(pdf.file(1)).value("Pages"), "2");
    }
}

// The name lambda gives each case a readable test name, Canvas or DotMatrix.
INSTANTIATE_TEST_SUITE_P(Types,
                         VDOPrinterAutoPage,
                         ::testing::Values(AutoPageCase{"Canvas", ptCanvas, 72},
                                           AutoPageCase{"DotMatrix", ptDotMatrix, 63}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VDOPrinterTest, DotMatrixLinesKeepTheirColumnAndTheLastPageIsEjectedOnRequest)
{
    printer.SetPrinterType(ptDotMatrix);
    // The same component runs twice, which also shows that a finished job leaves it ready for
    // another BeginDoc.
    for (bool formFeed : {true, false}) {
        SCOPED_TRACE(formFeed);
        EventLog log(printer);
        printer.BeginDoc();
        printer.PrintLn(4, QStringLiteral("ABC"));
        printer.PrintLn(4, QStringLiteral("DEF"));
        printer.EndDoc(formFeed);
        // This sequence appears twice on the first line, around the four blanks that column 4
        // becomes. The second line gets only the blanks.
        const QByteArray prefix = kEsc + "2" + kEsc + "P" + kEsc + "x0\x12" + kEsc + "W0" + kEsc
                                  + "F" + kEsc + "5" + kEsc + "H" + kEsc + "T" + kEsc + "T" + kEsc
                                  + "-0";
        EXPECT_EQ(rawOutput(), kEsc + "C\x42" + kEsc + "O" + kEsc + "2" + prefix + "    " + prefix
                                   + "ABC\r\n    DEF\r\n" + (formFeed ? "\x0c" : "") + kEsc + "@");
        // Each PrintLn fires print and then line with the new line number. EndDoc fires end
        // without a page event for the last page.
        EXPECT_EQ(log.events, QStringList({"start", "page1", "print", "line2", "print", "line3",
                                           "end"}));
        EXPECT_FALSE(printer.Printing());
    }
}

TEST_F(VDOPrinterTest, CanvasDocumentRendersToPdf)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI()
            << "pdftotext and pdfinfo are not installed (package poppler-utils)";
    printer.SetPrinterType(ptCanvas);
    printer.CanvasSets().SetOrientation(poLandscape);
    printer.CanvasSets().Font().Size = 10;
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    // The non-ASCII characters here check that text survives the trip through the PDF unchanged.
    printer.PrintLn(4, QStringLiteral("Manifesto nº 123 – emissão"));
    printer.PrintLn(4, QStringLiteral("Placa ABC1D23"));
    printer.Print(0, QStringLiteral("A"));
    printer.Print(10, QStringLiteral("B"));
    printer.PrintLn(30, QStringLiteral("C"));
    // NewPage(1) starts page 2, which is why pdfInfo must report 2 pages.
    printer.NewPage(1);
    printer.PrintLn(0, QStringLiteral("Segunda página"));
    printer.EndDoc(true);
    EXPECT_FALSE(printer.Printing());
    // No printer name was set, so the job uses the default printer of the memory system.
    EXPECT_EQ(pdf.names(), QStringList{"Laser"});

    const QString text = testsupport::print::pdfText(pdf.file(1));
    EXPECT_TRUE(text.contains("Manifesto nº 123 – emissão")) << text.toStdString();
    EXPECT_TRUE(text.contains("Placa ABC1D23")) << text.toStdString();
    EXPECT_TRUE(text.contains("Segunda página")) << text.toStdString();
    const auto info = testsupport::print::pdfInfo(pdf.file(1));
    EXPECT_EQ(info.value("Title"), "Relatorio");
    EXPECT_EQ(info.value("Pages"), "2");
    const QStringList size = info.value("Page size").split(' ');
    ASSERT_GE(size.size(), 3);
    // The page-size value is split on spaces, with the width in field 0 and the height in field 2.
    EXPECT_GT(size[0].toDouble(), size[2].toDouble()) << "landscape";

    // Columns are blank widths: B at 10 and C at 30 blanks from A, both
    // texts of PrintLn(4, ...) start at the same place, one line apart.
    QMap<QString, QRectF> at;
    // When a word appears twice, insert keeps its last box. The words checked below each appear
    // once.
    for (const auto &word : testsupport::print::pdfWords(pdf.file(1)))
        at.insert(word.text, word.box);
    // The blank width is taken from B's offset over its 10 columns. If B lies 60 points right of
    // A, a blank is 6 points and C is expected 180 points from A, give or take 0.5.
    const double blank = (at["B"].left() - at["A"].left()) / 10;
    // Guards against A and B landing on the same spot, which would make the blank zero and let the
    // checks below pass without meaning.
    EXPECT_GT(blank, 1.0);
    EXPECT_NEAR(at["C"].left() - at["A"].left(), 30 * blank, 0.5);
    EXPECT_NEAR(at["Manifesto"].left(), at["Placa"].left(), 0.01);
    EXPECT_NEAR(at["Manifesto"].left() - at["A"].left(), 4 * blank, 0.5);
    // A later line has a larger top value, so a positive step means Placa lies below Manifesto.
    // The A/B/C line must lie one more step below.
    const double lineStep = at["Placa"].top() - at["Manifesto"].top();
    EXPECT_GT(lineStep, 0);
    EXPECT_NEAR(at["A"].top() - at["Placa"].top(), lineStep, 0.5);
}

TEST_F(VDOPrinterTest, CancelledPrintDialogProducesNothingAndNoError)
{
    for (TVDOPrinterType type : {ptCanvas, ptDotMatrix}) {
        SCOPED_TRACE(int(type));
        printer.SetPrinterType(type);
        printer.SetShowDialog(true);
        printer.SetPrinterName(QStringLiteral("Matricial"));
        EventLog log(printer);
        printer.BeginDoc(); // the print dialog is cancelled
        // The job did not start, but the component keeps counting. The calls below still fire
        // events and move Page and Line without producing any output.
        EXPECT_FALSE(printer.Printing());
        printer.PrintLn(0, QStringLiteral("nada"));
        printer.NewPage(1);
        // NewPage(1) from page 1 gives page 2 and sets Line back to 1.
        EXPECT_EQ(printer.Page(), 2);
        EXPECT_EQ(printer.Line(), 1);
        printer.EndDoc(true);
        // Abort after EndDoc is still logged, as the last event.
        printer.Abort();
        EXPECT_EQ(log.events,
                  QStringList({"start", "page1", "print", "line2", "page2", "end", "abort"}));
    }
    ASSERT_EQ(driver->shown().size(), 2);
    // One dialog per printer type, and both have the same object name.
    EXPECT_EQ(driver->shown()[0].objectName, driver->shown()[1].objectName);
    EXPECT_TRUE(system->printers().isEmpty());
    EXPECT_TRUE(pdf.files().isEmpty());
    // A cancelled dialog is not an error, so no message reaches the user interface.
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(VDOPrinterTest, UnknownPrinterNameIsReportedAndTheDialogForced)
{
    printer.SetPrinterType(ptDotMatrix);
    printer.SetPrinterName(QStringLiteral("Inexistente"));
    bool dialogShown = false;
    // The handler only records whether the forced dialog is a print dialog. The job must not start
    // after it.
    driver->queue([&](QDialog &d) { dialogShown = qobject_cast<QPrintDialog *>(&d) != nullptr; });
    printer.BeginDoc();
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(printer.Printing());
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(ui->messages()[0].caption, "Erro");
    // The message quotes the unknown name inside parentheses with spaces.
    EXPECT_EQ(ui->messages()[0].text, "A impressora selecionada ( Inexistente ) não é válida");
    EXPECT_TRUE(system->printers().isEmpty());
}

TEST_F(VDOPrinterTest, ConfirmedPrintDialogPrintsOnTheCurrentPrinter)
{
    printer.SetPrinterType(ptDotMatrix);
    printer.SetShowDialog(true);
    // The class-wide selection decides the printer the job goes to. Accepting the dialog keeps it,
    // so the job reaches Matricial even though the component's own name was never set.
    TVDOBasePrinter::SelectPrinter(QStringLiteral("Matricial"));
    driver->queue([](QDialog &d) { d.accept(); });
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    printer.EndDoc(true);
    ASSERT_EQ(system->printers().size(), 1);
    EXPECT_EQ(system->printers()[0]->name, "Matricial");
    // The dot-matrix back end takes over the name of the printer that was used.
    EXPECT_EQ(printer.DotMatrixPrinter().PrinterName(), "Matricial");
}

TEST_F(VDOPrinterTest, AbortCancelsTheJobOfEitherType)
{
    printer.SetPrinterType(ptDotMatrix);
    EventLog log(printer);
    printer.BeginDoc();
    printer.PrintLn(0, QStringLiteral("metade"));
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    ASSERT_EQ(system->printers().size(), 1);
    // The memory system counts ended and aborted documents separately, so an abort must show as
    // aborted, not ended, and the printer must be closed.
    EXPECT_EQ(system->printers()[0]->documentsAborted, 1);
    EXPECT_EQ(system->printers()[0]->documentsEnded, 0);
    EXPECT_TRUE(system->printers()[0]->closed);
    EXPECT_EQ(log.events.last(), "abort");

    printer.SetPrinterType(ptCanvas);
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    printer.PrintLn(0, QStringLiteral("metade"));
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    // The canvas back end's own Printing flag must also be cleared; otherwise the next BeginDoc
    // could not start.
    EXPECT_FALSE(printer.CanvasPrinter().Printing());
    // Both back ends are free for the next document.
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    printer.EndDoc(false);
}

TEST_F(VDOPrinterTest, ProgressWindowShowsWhilePrinting)
{
    printer.SetPrinterType(ptDotMatrix);
    printer.SetShowProgress(true);
    printer.BeginDoc();
    // The progress window exists only while a job runs; EndDoc clears it.
    ASSERT_NE(printer.DotMatrixPrinter().ProgressWindow(), nullptr);
    EXPECT_TRUE(printer.DotMatrixPrinter().ProgressWindow()->isVisible());
    printer.EndDoc(true);
    EXPECT_EQ(printer.DotMatrixPrinter().ProgressWindow(), nullptr);
}

// --- through a private CUPS scheduler -------------------------------------------

class VDOPrinterCups : public testsupport::print::LocalCupsTest
{
protected:
    // Runs the base SetUp first and then repeats the main fixture's resets, because printers here
    // come from the local scheduler rather than the memory system.
    void SetUp() override
    {
        LocalCupsTest::SetUp();
        TVDOBasePrinter::SelectPrinter({});
        printer.SetShowTypeDialog(false);
        printer.SetShowDialog(false);
        printer.SetShowProgress(false);
    }

    TVDOPrinter printer;
};

TEST_F(VDOPrinterCups, DotMatrixJobReachesTheRawQueue)
{
    printer.SetPrinterType(ptDotMatrix);
    printer.SetPrinterName(QStringLiteral("Matricial"));
    printer.DotMatrixSets().SetCharMode(cmNormal);
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    // Column 2 becomes two blanks between the two copies of the sequence.
    printer.PrintLn(2, QStringLiteral("Emissão"));
    printer.EndDoc(true);
    // Jobs reach the queue after EndDoc returns, so the test waits for them before reading the
    // output.
    ASSERT_TRUE(cups->waitForJobs());
    const QByteArray prefix = kEsc + "2" + kEsc + "P" + kEsc + "x0\x12" + kEsc + "W0" + kEsc + "F"
                              + kEsc + "5" + kEsc + "H" + kEsc + "T" + kEsc + "T" + kEsc + "-0";
    EXPECT_EQ(cups->output("Matricial"), kEsc + "C\x42" + kEsc + "O" + kEsc + "2" + prefix + "  "
                                             + prefix + "Emiss\xe3o\r\n\x0c" + kEsc + "@");
}

TEST_F(VDOPrinterCups, CanvasJobReachesTheQueueAsPdf)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI() << "pdftotext is not installed (package poppler-utils)";
    printer.SetPrinterType(ptCanvas);
    printer.SetPrinterName(QStringLiteral("Laser"));
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    printer.PrintLn(2, QStringLiteral("Relatório de veículos"));
    printer.EndDoc(true);
    ASSERT_TRUE(cups->waitForJobs());
    const QByteArray data = cups->output("Laser");
    // The canvas back end sends PDF to the queue. The data is written to a temporary file because
    // pdfText reads from a path.
    ASSERT_TRUE(data.startsWith("%PDF")) << data.left(40).toStdString();
    QTemporaryDir dir;
    QFile file(dir.filePath("laser.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    EXPECT_TRUE(testsupport::print::pdfText(file.fileName()).contains("Relatório de veículos"));
}

} // namespace
