#pragma once

// TVDOPrinter prints plain text line by line, each piece of text at a
// character column, like a line printer: either through the platform's
// graphical printer (PrinterType ptCanvas: ink-jet and laser printers, fonts
// of CanvasSets) or as a raw job in the ESC/P language of dot-matrix printers
// (ptDotMatrix, settings of DotMatrixSets). Optionally a dialog asks which
// kind of printer to use (ShowTypeDialog), the print dialog picks the printer
// (ShowDialog), a small window says that printing is in progress
// (ShowProgress), and a preview collects the whole document instead of
// printing it (ShowPreview) and lets the user print or save it from there.
//
// Driving it (the text viewer prints its lines so):
//
//     TVDOPrinter printer;                      // or one placed on a form
//     printer.SetTitle("Relatorio");
//     printer.CanvasSets().Font().Size = 7;
//     try {
//         printer.BeginDoc();                   // dialogs; may raise EVDOPrinter
//         for (int i = 0; i < linhas.size(); ++i) {
//             if (i > 0 && i % 90 == 0)
//                 printer.NewPage(1);
//             printer.PrintLn(4, linhas[i]);
//         }
//         printer.EndDoc(true);                 // dot matrix: eject the last page
//     } catch (...) {
//         printer.Abort();                      // nothing half printed stays queued
//         throw;
//     }
//
// Columns are 0-based, counted after the left margin. When the user cancels
// the print dialog, BeginDoc returns without starting a job: Printing() stays
// false, every later call of that document does nothing on the printer, and
// the component still counts lines and pages and fires its events. Errors
// are EVDOPrinter (after OnError) with the family's messages
// (VDOPrintConsts.h); an unknown PrinterName is reported in an error box and
// answered by the print dialog.
//
// Events (plain notifications, the component is the sender): OnStart and
// OnNewPage after BeginDoc, OnPrint after every Print, OnNewLine per line,
// OnNewPage per page, OnTerminate after EndDoc, OnAbort after Abort.

#include "src/controls/VDOBasePrinter.h"

#include <memory>

class TVDOCaPrinter;
class TVDOCaSets;
class TVDODmPrinter;
class TVDODmSets;

enum TVDOPrinterType { ptCanvas, ptDotMatrix };

class TVDOPrinter : public TVDOBasePrinter
{
    Q_OBJECT

public:
    explicit TVDOPrinter(QObject *owner = nullptr);
    ~TVDOPrinter() override;

    // Line 1 of page 1; the type dialog when ShowTypeDialog is set; the
    // settings of the chosen type and the job settings go to its back end,
    // which starts the document (printer choice, print dialog, preview).
    void BeginDoc() override;
    // The text at the column, in the font of the current type's settings.
    void Print(int column, const QString &text) override;
    // Print, then NewLine(1).
    void PrintLn(int column, const QString &text);
    // With AutoNewPage on the current type's paper, a page ends by itself
    // once the line passes Paper.Lines (canvas) or Lines - AutoNewPageLines
    // (dot matrix).
    void NewLine(int count = 1) override;
    void NewPage(int count = 1) override;
    // formFeed: the dot-matrix printer ejects the last page before the
    // document ends; the canvas ignores it. With ShowPreview, the preview is
    // shown here (modally).
    void EndDoc(bool formFeed) override;
    // Cancels the job (nothing of it prints); a preview being recorded is
    // dropped.
    void Abort() override;

    TVDOCaSets &CanvasSets() { return *m_canvasSets; }
    const TVDOCaSets &CanvasSets() const { return *m_canvasSets; }
    TVDODmSets &DotMatrixSets() { return *m_dotMatrixSets; }
    const TVDODmSets &DotMatrixSets() const { return *m_dotMatrixSets; }
    TVDOPrinterType PrinterType() const { return m_printerType; }
    void SetPrinterType(TVDOPrinterType type) { m_printerType = type; }
    // Ask the printer type at every BeginDoc (preselected with PrinterType,
    // which keeps the answer).
    bool ShowTypeDialog() const { return m_showTypeDialog; }
    void SetShowTypeDialog(bool show) { m_showTypeDialog = show; }

    // The back ends (their settings are overwritten at every BeginDoc).
    TVDOCaPrinter &CanvasPrinter() { return *m_canvasPrinter; }
    TVDODmPrinter &DotMatrixPrinter() { return *m_dotMatrixPrinter; }

private:
    TVDOBasePrinter &Current();
    bool AutoNewPageDue() const;

    std::unique_ptr<TVDOCaPrinter> m_canvasPrinter;
    std::unique_ptr<TVDODmPrinter> m_dotMatrixPrinter;
    std::unique_ptr<TVDOCaSets> m_canvasSets;
    std::unique_ptr<TVDODmSets> m_dotMatrixSets;
    TVDOPrinterType m_printerType = ptCanvas;
    bool m_showTypeDialog = true;
};
