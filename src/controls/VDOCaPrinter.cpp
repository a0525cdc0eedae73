/*
 * Draws the text-mode job with a QPainter on a graphical printer, or records it into the preview
 * window when ShowPreview is set. BeginDoc either starts the preview or chooses a printer and
 * calls StartDocument, which opens the painter and places the first line. Print, NewLine and
 * NewPage then move m_y and m_lastColumn, and EndDoc or Abort release the painter and printer.
 * Print, NewLine, NewPage, EndDoc and Abort return at once while Printing is false, so after a
 * cancelled dialog they do nothing.
 */
#include "src/controls/VDOCaPrinter.h"

#include "src/controls/VDOPreview.h"
#include "src/controls/VDOPrintConsts.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

using namespace VDOPrintConsts;

TVDOCaPrinter::TVDOCaPrinter(QObject *owner)
    : TVDOBasePrinter(owner)
{}

TVDOCaPrinter::~TVDOCaPrinter()
{
    // Nothing may escape a destructor. If Abort throws, Discard still releases the painter and
    // printer, and no event fires.
    if (!Printing())
        return;
    try {
        Abort();
    } catch (...) {
        Discard();
    }
}

QString TVDOCaPrinter::AlignText(const QString &text,
                                 const TVDOCaFont &font,
                                 const TVDOCaPaper &paper)
{
    // A text longer than the line gives negative blanks and comes back unchanged. Example: Columns
    // 119, no margins, 9 characters: right-justified gets 110 blanks, and centred gets (119 - 9) /
    // 2 = 55.
    if (paper.Columns <= 0)
        return text;
    const int width = paper.Columns - paper.MarginLeft - paper.MarginRight;
    int blanks = 0;
    if (font.Align == taRightJustify)
        blanks = width - int(text.size());
    else if (font.Align == taCenter)
        blanks = (width - int(text.size())) / 2;
    return blanks > 0 ? QString(blanks, QLatin1Char(' ')) + text : text;
}

void TVDOCaPrinter::BeginDoc()
{
    if (Printing())
        RaiseError(Fmt(SPrintingInProgress, {PrinterName()}));
    m_line = 1;
    m_page = 1;
    if (ShowPreview()) {
        BeginPreview();
        PreviewWindow()->SetCaPrinter(this);
        return;
    }
    if (ChoosePrinter(SNoDefaultPrinter))
        StartDocument();
}

void TVDOCaPrinter::StartDocument()
{
    // A printer set up by the confirmed print dialog is reused when it is the named one. The
    // orientation set next overrides the dialog's.
    m_printer = TakeDialogPrinter(PrinterName());
    if (!m_printer)
        m_printer = CreatePlatformPrinter(PrinterName());
    m_printer->setPageOrientation(Orientation() == poLandscape ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    m_printer->setDocName(Title());
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        // Nothing of the job stays open.
        Discard();
        RaiseError(Fmt(SStartDocError, {Title(), PrinterName()}));
    }
    ApplyFont();
    m_charHeight = m_painter->fontMetrics().height();
    m_lineStep = m_charHeight + LineSpacing();
    m_y = m_lineStep;
    m_printing = m_painter->isActive();
    DoEvent(OnStart());
    DoEvent(OnNewPage());
    if (ShowProgress())
        ShowProgressWindow();
}

void TVDOCaPrinter::ApplyFont()
{
    QFont font(Font().Name);
    // QFont needs a positive point size, so a size of zero or less becomes 1.
    font.setPointSize(Font().Size > 0 ? Font().Size : 1);
    font.setBold(Font().Style.contains(fsBold));
    font.setItalic(Font().Style.contains(fsItalic));
    font.setUnderline(Font().Style.contains(fsUnderline));
    font.setStrikeOut(Font().Style.contains(fsStrikeOut));
    m_painter->setFont(font);
    m_painter->setPen(ui::toQColor(Font().Color));
}

TVDOPreviewFont TVDOCaPrinter::PreviewFont() const
{
    TVDOPreviewFont font;
    font.Color = Font().Color;
    font.Name = Font().Name;
    // The size is clamped to fit the byte, so 300 points shows as 255. The style bits copy
    // unchanged because TFontStyle's order matches the preview's bits.
    font.Size = quint8(qBound(0, Font().Size, 255));
    font.Style = Font().Style.bits();
    return font;
}

void TVDOCaPrinter::Print(int column, const QString &text)
{
    if (!Printing())
        return;
    const QString aligned = AlignText(text, Font(), Paper());
    if (Previewing()) {
        TfrmVDOPreview *preview = PreviewWindow();
        // A column at or before m_lastColumn adds no blanks, so the text follows straight on from
        // the previous one.
        if (column > m_lastColumn)
            preview->AddText(QString(column - m_lastColumn, QLatin1Char(' ')), m_lastColumn,
                             PreviewFont());
        preview->AddText(aligned, column, PreviewFont());
    } else {
        ApplyFont();
        const QFontMetrics metrics = m_painter->fontMetrics();
        // Example: with a blank 50 pixels wide, MarginLeft 2 and column 10, the text is drawn at x
        // = 600.
        m_x = metrics.horizontalAdvance(QLatin1Char(' ')) * (Paper().MarginLeft + column);
        // The position is the top of the text, as the line steps count it.
        m_painter->drawText(m_x, m_y + metrics.ascent(), aligned);
        m_charHeight = metrics.height();
    }
    m_lastColumn = column + int(aligned.size());
    DoEvent(OnPrint());
}

void TVDOCaPrinter::NewLine(int count)
{
    if (!Printing())
        return;
    // The last font drawn sets the step, so a font change alters the line spacing.
    m_lineStep = m_charHeight + LineSpacing();
    for (int i = 0; i < count; ++i) {
        m_y += m_lineStep;
        if (Previewing())
            PreviewWindow()->AddLineBreaks(1);
        ++m_line;
        DoEvent(OnNewLine());
        if (Paper().AutoNewPage && Paper().Lines > 0 && m_line > Paper().Lines)
            NewPage(1);
    }
    m_lastColumn = 0;
}

void TVDOCaPrinter::NewPage(int count)
{
    if (!Printing())
        return;
    for (int i = 0; i < count; ++i) {
        if (Previewing()) {
            PreviewWindow()->AddPage();
        } else if (!m_printer->newPage()) {
            RaiseError(Fmt(SStartPageError, {PrinterName()}));
        }
        ++m_page;
        m_line = 1;
        m_y = m_charHeight + LineSpacing();
        DoEvent(OnNewPage());
    }
    m_lastColumn = 0;
}

void TVDOCaPrinter::EndDoc(bool)
{
    if (!Printing())
        return;
    m_lastColumn = 0;
    m_pendingText.clear();
    if (Previewing()) {
        EndPreview();
        return;
    }
    // Failure is judged before the printer is freed. The progress window is hidden first because
    // RaiseError does not return, so OnTerminate fires only on success.
    const bool ended = m_painter->end();
    const bool failed = !ended || m_printer->printerState() == QPrinter::Error;
    m_printing = m_painter->isActive();
    m_painter.reset();
    m_printer.reset();
    if (failed) {
        HideProgressWindow();
        RaiseError(Fmt(SEndDocError, {Title(), PrinterName()}));
    }
    DoEvent(OnTerminate());
    HideProgressWindow();
}

void TVDOCaPrinter::Abort()
{
    if (!Printing())
        return;
    if (Previewing()) {
        // The recording goes; the next document starts afresh.
        DiscardPreview();
        DoEvent(OnAbort());
        return;
    }
    m_printer->abort();
    Discard();
    DoEvent(OnAbort());
    HideProgressWindow();
}

void TVDOCaPrinter::Discard()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_printer.reset();
    m_printing = false;
    m_lastColumn = 0;
}
