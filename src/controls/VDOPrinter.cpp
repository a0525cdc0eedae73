/*
 * Forwards text-printing calls to one of two owned back ends, chosen by m_printerType. At BeginDoc
 * it copies the settings of the matching settings object into that back end, and before every
 * Print it copies the font. The line and page counters live here, not in the back ends: NewLine
 * advances one line at a time and calls NewPage when the paper's automatic page break is due, and
 * NewPage resets the line to 1. m_printing mirrors the back end's Printing() after BeginDoc,
 * EndDoc and Abort, even when EndDoc or Abort throws, and each event fires after the back end has
 * done its part.
 */
#include "src/controls/VDOPrinter.h"

#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDODmPrinter.h"
#include "src/controls/VDOPrinterTypeDlg.h"

// All four objects exist from construction on, so Current() and the settings accessors never
// dereference null.
TVDOPrinter::TVDOPrinter(QObject *owner)
    : TVDOBasePrinter(owner)
    , m_canvasPrinter(std::make_unique<TVDOCaPrinter>())
    , m_dotMatrixPrinter(std::make_unique<TVDODmPrinter>())
    , m_canvasSets(std::make_unique<TVDOCaSets>())
    , m_dotMatrixSets(std::make_unique<TVDODmSets>())
{}

TVDOPrinter::~TVDOPrinter() = default;

TVDOBasePrinter &TVDOPrinter::Current()
{
    // Current() rereads m_printerType at every call, so the calls of one document reach the back
    // end chosen at BeginDoc only while the type is left unchanged.
    if (m_printerType == ptDotMatrix)
        return *m_dotMatrixPrinter;
    return *m_canvasPrinter;
}

void TVDOPrinter::BeginDoc()
{
    m_line = 1;
    m_page = 1;
    if (m_showTypeDialog) {
        auto dialog = TfrmDlgGeneric::Create<TfrmVDOPrinterTypeDlg>();
        // Choice 0 maps to ptCanvas and 1 to ptDotMatrix in both directions; the answer stays in
        // m_printerType and preselects the next dialog.
        dialog->SetChoice(m_printerType == ptCanvas ? 0 : 1);
        dialog->ShowModal();
        m_printerType = dialog->Choice() == 0 ? ptCanvas : ptDotMatrix;
    }
    if (m_printerType == ptCanvas) {
        TVDOCaPrinter &canvas = *m_canvasPrinter;
        canvas.SetLineSpacing(m_canvasSets->LineSpacing());
        canvas.SetOrientation(m_canvasSets->Orientation());
        const TVDOCaPaper &paper = m_canvasSets->Paper();
        // Only columns, lines and margins are copied; AutoNewPage and AutoNewPageLines stay in the
        // settings and are read there by AutoNewPageDue.
        canvas.Paper().Columns = paper.Columns;
        canvas.Paper().Lines = paper.Lines;
        canvas.Paper().MarginLeft = paper.MarginLeft;
        canvas.Paper().MarginRight = paper.MarginRight;
    } else {
        TVDODmPrinter &dotMatrix = *m_dotMatrixPrinter;
        dotMatrix.SetCharMode(m_dotMatrixSets->CharMode());
        dotMatrix.SetLineSpacing(m_dotMatrixSets->LineSpacing());
        dotMatrix.SetLineSpacingCustomValue(m_dotMatrixSets->LineSpacingCustomValue());
        const TVDODmPaper &paper = m_dotMatrixSets->Paper();
        dotMatrix.Paper().Columns = paper.Columns;
        dotMatrix.Paper().Lines = paper.Lines;
        dotMatrix.Paper().MarginLeft = paper.MarginLeft;
        dotMatrix.Paper().MarginRight = paper.MarginRight;
    }
    // The job settings are copied after the type-specific ones, to whichever back end the type now
    // selects.
    TVDOBasePrinter &backEnd = Current();
    backEnd.SetPrinterName(PrinterName());
    backEnd.SetShowDialog(ShowDialog());
    backEnd.SetShowPreview(ShowPreview());
    backEnd.SetShowProgress(ShowProgress());
    backEnd.SetTitle(Title());
    backEnd.BeginDoc();
    // Read after the back end's BeginDoc, which may leave it false, for instance when the print
    // dialog was cancelled.
    m_printing = backEnd.Printing();
    DoEvent(OnStart());
    DoEvent(OnNewPage());
}

void TVDOPrinter::Print(int column, const QString &text)
{
    if (m_printerType == ptCanvas) {
        // The font is copied at each call, so a change to the settings' font between calls takes
        // effect from the next piece of text.
        m_canvasPrinter->Font() = m_canvasSets->Font();
        m_canvasPrinter->Print(column, text);
    } else {
        m_dotMatrixPrinter->Font() = m_dotMatrixSets->Font();
        m_dotMatrixPrinter->Print(column, text);
    }
    DoEvent(OnPrint());
}

void TVDOPrinter::PrintLn(int column, const QString &text)
{
    Print(column, text);
    NewLine(1);
}

bool TVDOPrinter::AutoNewPageDue() const
{
    if (m_printerType == ptCanvas) {
        const TVDOCaPaper &paper = m_canvasSets->Paper();
        return paper.AutoNewPage && paper.Lines > 0 && m_line > paper.Lines;
    }
    const TVDODmPaper &paper = m_dotMatrixSets->Paper();
    return paper.AutoNewPage && paper.Lines > 0 && m_line > paper.Lines - paper.AutoNewPageLines;
}

void TVDOPrinter::NewLine(int count)
{
    for (int i = 0; i < count; ++i) {
        // Lines go to the back end one at a time so that the page check runs between them;
        // NewLine(3) can end a page after its first line.
        Current().NewLine(1);
        ++m_line;
        DoEvent(OnNewLine());
        if (AutoNewPageDue())
            NewPage(1);
    }
}

void TVDOPrinter::NewPage(int count)
{
    for (int i = 0; i < count; ++i) {
        Current().NewPage(1);
        ++m_page;
        m_line = 1;
        DoEvent(OnNewPage());
    }
}

void TVDOPrinter::EndDoc(bool formFeed)
{
    TVDOBasePrinter &backEnd = Current();
    try {
        backEnd.EndDoc(formFeed);
    } catch (...) {
        m_printing = backEnd.Printing();
        throw;
    }
    m_printing = backEnd.Printing();
    DoEvent(OnTerminate());
}

void TVDOPrinter::Abort()
{
    TVDOBasePrinter &backEnd = Current();
    try {
        backEnd.Abort();
    } catch (...) {
        m_printing = backEnd.Printing();
        throw;
    }
    m_printing = backEnd.Printing();
    DoEvent(OnAbort());
}
