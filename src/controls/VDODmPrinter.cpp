/*
 * Turns the text-mode job into raw printer-language bytes and sends them through the print
 * system's raw printer, or records the bytes with their visible text into the preview window.
 * BeginDoc chooses a printer, and StartDocument opens the raw printer, starts a document and a
 * page, and sends the paper and line-spacing set-up. Print writes gap blanks and text, prefixed by
 * line-spacing and font commands only when these differ from the last ones sent (m_lastPrefix).
 * NewLine sends CR LF and NewPage a form feed. Every byte goes through Send, which routes it to
 * the preview or the printer.
 */
#include "src/controls/VDODmPrinter.h"

#include "platform/print/PrintSystem.h"
#include "src/controls/VDOPreview.h"
#include "src/controls/VDOPrintConsts.h"

#include <cmath>
#include <utility>

using namespace VDOPrintConsts;

namespace {

constexpr char ESC = 0x1B;
constexpr char FF = 0x0C;
const QByteArray kLineBreak("\r\n");

QByteArray esc(const char *command)
{
    return QByteArray(1, ESC) + command;
}

QByteArray esc(char command, int parameter)
{
    QByteArray bytes(1, ESC);
    bytes += command;
    // Only the low byte is sent, so a parameter of 300 goes out as 44.
    bytes += char(parameter & 0xFF);
    return bytes;
}

// Rounds to the nearest integer, halves to the even one.
int roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return int(lower) + 1;
    if (fraction < 0.5)
        return int(lower);
    // A tie goes to the even neighbour: 37.5 gives 38, and 38.5 also gives 38.
    return std::fmod(lower, 2.0) == 0.0 ? int(lower) : int(lower) + 1;
}

// Windows-1252 has these in 0x80..0x9F where Latin-1 has control codes.
constexpr std::pair<char16_t, char> kCp1252High[] = {
    {0x20AC, char(0x80)}, {0x201A, char(0x82)}, {0x0192, char(0x83)}, {0x201E, char(0x84)},
    {0x2026, char(0x85)}, {0x2020, char(0x86)}, {0x2021, char(0x87)}, {0x02C6, char(0x88)},
    {0x2030, char(0x89)}, {0x0160, char(0x8A)}, {0x2039, char(0x8B)}, {0x0152, char(0x8C)},
    {0x017D, char(0x8E)}, {0x2018, char(0x91)}, {0x2019, char(0x92)}, {0x201C, char(0x93)},
    {0x201D, char(0x94)}, {0x2022, char(0x95)}, {0x2013, char(0x96)}, {0x2014, char(0x97)},
    {0x02DC, char(0x98)}, {0x2122, char(0x99)}, {0x0161, char(0x9A)}, {0x203A, char(0x9B)},
    {0x0153, char(0x9C)}, {0x017E, char(0x9E)}, {0x0178, char(0x9F)},
};

} // namespace

// --- line spacing ------------------------------------------------------------

void TVDODmSets::SetLineSpacing(TVDODmLineSpacing spacing)
{
    m_lineSpacing = spacing;
    // The custom value is kept in step with the named spacings. lsCustom keeps whatever value was
    // set before.
    if (spacing == ls6lpp)
        m_customValue = 36;
    else if (spacing == ls8lpp)
        m_customValue = 27;
}

void TVDODmSets::SetLineSpacingCustomValue(quint8 value)
{
    m_customValue = value;
    // This is the reverse mapping: 27 and 36 read back as ls8lpp and ls6lpp, and any other value
    // as lsCustom.
    m_lineSpacing = value == 27 ? ls8lpp : value == 36 ? ls6lpp : lsCustom;
}

// --- the printer language ----------------------------------------------------

QByteArray TVDODmPrinter::PaperSetupCommands(const TVDODmPaper &paper)
{
    QByteArray bytes;
    // With Lines zero or less, no page-length or auto-new-page command is sent. Right-margin
    // example: Columns 80 with MarginRight 5 sends column 75, and a MarginRight at or past Columns
    // sends nothing.
    if (paper.Lines > 0) {
        bytes += esc('C', paper.Lines);
        bytes += paper.AutoNewPage ? esc('N', paper.AutoNewPageLines) : esc("O");
    }
    if (paper.MarginLeft > 0)
        bytes += esc('l', paper.MarginLeft);
    // The printer counts the right margin's column from the left edge, while
    // MarginRight is the width left blank on the right of the line.
    if (paper.MarginRight > 0 && paper.Columns > paper.MarginRight)
        bytes += esc('Q', paper.Columns - paper.MarginRight);
    return bytes;
}

QByteArray TVDODmPrinter::LineSpacingCommand(TVDODmLineSpacing spacing, quint8 customValue)
{
    switch (spacing) {
    case ls6lpp:
        return esc("2");
    case ls8lpp:
        return esc("0");
    case lsCustom:
        return esc('3', customValue);
    }
    // A value outside the enumeration gives no bytes, and Send skips empty bytes.
    return {};
}

QByteArray TVDODmPrinter::FontCommands(const TVDODmFont &font)
{
    // Every setting is sent, whether on or off, so the bytes fully describe the font whatever came
    // before. That is why comparing two prefixes for equality is enough to skip a resend.
    QByteArray bytes;
    bytes += esc(font.Pitch == fp12cpp ? "M" : "P");
    if (font.FontType == ftNLQ)
        bytes += esc("x1") + esc(font.NLQFont == ntRoman ? "k0" : "k1");
    else
        bytes += esc("x0");
    switch (font.Size) {
    case fsCondensed:
        bytes += QByteArray(1, 0x0F) + esc("W0");
        break;
    case fsDefault:
        bytes += QByteArray(1, 0x12) + esc("W0");
        break;
    case fsLargeCondensed:
        bytes += QByteArray(1, 0x0F) + esc("W1");
        break;
    case fsLarge:
        bytes += QByteArray(1, 0x12) + esc("W1");
        break;
    }
    const TVDODmFontStyles style = font.Style;
    bytes += esc(style.contains(fsDmBold) ? "E" : "F");
    bytes += esc(style.contains(fsDmItalic) ? "4" : "5");
    bytes += esc(style.contains(fsDmDoubleStrike) ? "G" : "H");
    // ESC T cancels super- and subscript, so the cancelling commands go
    // first: ESC "S0" selects superscript, ESC "S1" subscript. A font with
    // neither sends ESC T twice.
    if (!style.contains(fsDmSuperScript))
        bytes += esc("T");
    if (!style.contains(fsDmSubScript))
        bytes += esc("T");
    if (style.contains(fsDmSuperScript))
        bytes += esc("S0");
    if (style.contains(fsDmSubScript))
        bytes += esc("S1");
    bytes += esc(style.contains(fsDmUnderline) ? "-1" : "-0");
    return bytes;
}

QString TVDODmPrinter::AlignText(const QString &text,
                                 const TVDODmFont &font,
                                 const TVDODmPaper &paper)
{
    if (paper.Columns <= 0)
        return text;
    // The 12 cpp pitch scales the whole column count before the margins come off; the size factors
    // apply after. Example: Columns 80, 10 cpp, margins 2 and 3, fsLarge: 75 * 0.5 = 37.5 rounds
    // to 38, and a centred 10-character text gets (38 - 10) / 2 = 14 blanks.
    int width = paper.Columns;
    if (font.Pitch == fp12cpp)
        width = roundHalfEven(width * 1.2);
    width -= paper.MarginLeft + paper.MarginRight;
    const bool twelve = font.Pitch == fp12cpp;
    switch (font.Size) {
    case fsCondensed:
        width = roundHalfEven(width * (twelve ? 1.66 : 1.7));
        break;
    case fsLargeCondensed:
        width = roundHalfEven(width * (twelve ? 0.83 : 0.85));
        break;
    case fsLarge:
        width = roundHalfEven(width * 0.5);
        break;
    case fsDefault:
        break;
    }
    int blanks = 0;
    if (font.Align == faCenter)
        blanks = (width - int(text.size())) / 2;
    else if (font.Align == faRight)
        blanks = width - int(text.size());
    return blanks > 0 ? QString(blanks, QLatin1Char(' ')) + text : text;
}

QString TVDODmPrinter::ClearText(const QString &text)
{
    // The two strings pair up by position, so each accented letter becomes its plain one: "Ação"
    // becomes "Acao". Characters not listed pass through unchanged.
    static const QString accented = QStringLiteral(
        "áéíóúÁÉÍÓÚàèìòùÀÈÌÒÙâêîôûÂÊÎÔÛäëïöüÄËÏÖÜãõÃÕçÇ");
    static const QString plain = QStringLiteral("aeiouAEIOUaeiouAEIOUaeiouAEIOUaeiouAEIOUaoAOcC");
    QString result = text;
    for (QChar &c : result) {
        const qsizetype at = accented.indexOf(c);
        if (at >= 0)
            c = plain.at(at);
    }
    return result;
}

QByteArray TVDODmPrinter::EncodeText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // ASCII and U+00A0..U+00FF keep their code as the byte, so é goes out as 0xE9. Any
        // character neither in those ranges nor in kCp1252High becomes '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        char mapped = '?';
        for (const auto &[code, byte] : kCp1252High) {
            if (code == u)
                mapped = byte;
        }
        // A character outside the basic plane is one '?', not two.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        bytes += mapped;
    }
    return bytes;
}

// --- the back end ------------------------------------------------------------

TVDODmPrinter::TVDODmPrinter(QObject *owner)
    : TVDOBasePrinter(owner)
{}

// Abort raises when the spooler fails to abort or close. The catch drops the spooler without
// closing it and clears Printing, so nothing leaves the destructor.
TVDODmPrinter::~TVDODmPrinter()
{
    if (!Printing())
        return;
    try {
        Abort();
    } catch (...) {
        m_spooler.reset();
        m_printing = false;
    }
}

QByteArray TVDODmPrinter::BuildPrefix() const
{
    // The same settings always give the same bytes, which Print compares against m_lastPrefix to
    // skip commands that have not changed.
    return LineSpacingCommand(LineSpacing(), LineSpacingCustomValue()) + FontCommands(Font());
}

TVDOPreviewFont TVDODmPrinter::PreviewFont() const
{
    TVDOPreviewFont font;
    font.Name = QStringLiteral("Courier New");
    switch (Font().Size) {
    case fsCondensed:
        font.Size = 8;
        break;
    case fsDefault:
        font.Size = 10;
        break;
    case fsLargeCondensed:
        font.Size = 12;
        break;
    case fsLarge:
        font.Size = 20;
        break;
    }
    if (Font().Style.contains(fsDmBold))
        font.Style |= VDOPreviewBold;
    if (Font().Style.contains(fsDmItalic))
        font.Style |= VDOPreviewItalic;
    if (Font().Style.contains(fsDmUnderline))
        font.Style |= VDOPreviewUnderline;
    return font;
}

void TVDODmPrinter::BeginDoc()
{
    if (Printing())
        RaiseError(Fmt(SPrintingInProgress, {PrinterName()}));
    m_line = 1;
    m_page = 1;
    // Clearing m_lastPrefix makes the first Print send the full prefix.
    m_prefix.clear();
    m_lastPrefix.clear();
    m_lastColumn = 0;
    if (ShowPreview()) {
        BeginPreview();
        PreviewWindow()->SetDmPrinter(this);
        // The set-up bytes are recorded with no visible text, so the preview's recording begins
        // the way a real job does.
        Send(PaperSetupCommands(Paper()), {});
        Send(LineSpacingCommand(LineSpacing(), LineSpacingCustomValue()), {});
        return;
    }
    if (ChoosePrinter(SNoPrinterInstalled))
        StartDocument();
}

void TVDODmPrinter::StartDocument()
{
    const QString name = PrinterName();
    // Each step that fails undoes the ones before it, closing the raw printer and cancelling a
    // started document, before raising.
    m_spooler = platform::print::printSystem().openRawPrinter(name, nullptr);
    if (!m_spooler)
        RaiseError(Fmt(SOpenPrinterError, {name}));
    // A start that fails leaves nothing open behind it.
    if (!m_spooler->startDocument(Title())) {
        ClosePrinter();
        RaiseError(Fmt(SStartDocError, {Title(), name}));
    }
    if (!m_spooler->startPage()) {
        m_spooler->abortDocument();
        ClosePrinter();
        RaiseError(Fmt(SStartPageError, {name}));
    }
    // Printing must be true before the set-up goes out, because Send raises SNotPrinting
    // otherwise.
    m_printing = true;
    DoEvent(OnStart());
    DoEvent(OnNewPage());
    if (ShowProgress())
        ShowProgressWindow();
    try {
        Send(PaperSetupCommands(Paper()), {});
        Send(LineSpacingCommand(LineSpacing(), LineSpacingCustomValue()), {});
    } catch (...) {
        // The set-up belongs to the start: a document that never got it is
        // cancelled, not left for the caller.
        if (m_spooler)
            m_spooler->abortDocument();
        ClosePrinter();
        m_printing = false;
        HideProgressWindow();
        throw;
    }
}

void TVDODmPrinter::ClosePrinter()
{
    if (m_spooler)
        m_spooler->close();
    m_spooler.reset();
}

void TVDODmPrinter::Send(const QByteArray &raw, const QString &previewText)
{
    if (Previewing()) {
        if (!raw.isEmpty() || !previewText.isEmpty())
            PreviewWindow()->AddRawText(previewText, raw, PreviewFont());
        return;
    }
    if (!Printing() || !m_spooler)
        RaiseError(Fmt(SNotPrinting, {PrinterName()}));
    // Empty data is a no-op, so callers can pass a prefix that may be empty. A write shorter than
    // the data counts as failure.
    if (raw.isEmpty())
        return;
    if (m_spooler->write(raw) < raw.size())
        RaiseError(Fmt(SSendDataError, {PrinterName()}));
}

void TVDODmPrinter::Print(int column, const QString &text)
{
    if (!Printing())
        return;
    // Example: on a fresh line with the same font as the last text, Print(10, "ABC") sends 10
    // blanks and then ABC, both without a prefix, and m_lastColumn becomes 13. A following
    // Print(5, "X") adds no blanks and writes X right after.
    const QString gap = column > m_lastColumn ? QString(column - m_lastColumn, QLatin1Char(' '))
                                              : QString();
    // At the start of a line the prefix goes ahead of the gap blanks. It is dropped when it equals
    // what was last sent.
    if (m_lastColumn == 0) {
        m_prefix = BuildPrefix();
        if (m_prefix == m_lastPrefix)
            m_prefix.clear();
    }
    Send(m_prefix + EncodeText(gap), gap);
    m_prefix = BuildPrefix();
    m_pendingText = AlignText(text, Font(), Paper());
    if (CharMode() == cmClear)
        m_pendingText = ClearText(m_pendingText);
    // m_lastPrefix still holds what was sent before this call, and only now takes the new prefix.
    if (m_prefix != m_lastPrefix)
        Send(m_prefix + EncodeText(m_pendingText), m_pendingText);
    else
        Send(EncodeText(m_pendingText), m_pendingText);
    m_lastColumn = column + int(m_pendingText.size());
    m_lastPrefix = m_prefix;
    m_prefix.clear();
    m_pendingText.clear();
    DoEvent(OnPrint());
}

void TVDODmPrinter::NewLine(int count)
{
    if (!Printing())
        return;
    for (int i = 0; i < count; ++i) {
        if (Previewing()) {
            // The bytes stay with the page, so that printing the preview
            // again keeps its lines.
            PreviewWindow()->AddRawText({}, kLineBreak, PreviewFont());
            PreviewWindow()->AddLineBreaks(1);
        } else {
            Send(kLineBreak, {});
        }
        ++m_line;
        DoEvent(OnNewLine());
        if (Paper().AutoNewPage && Paper().Lines > 0
            && m_line > Paper().Lines - Paper().AutoNewPageLines)
            NewPage(1);
    }
    m_lastColumn = 0;
}

void TVDODmPrinter::NewPage(int count)
{
    if (!Printing())
        return;
    for (int i = 0; i < count; ++i) {
        if (Previewing()) {
            // The form feed ends the page it ejects.
            PreviewWindow()->AddRawText({}, QByteArray(1, FF), PreviewFont());
            PreviewWindow()->AddPage();
        } else {
            Send(QByteArray(1, FF), {});
        }
        ++m_page;
        m_line = 1;
        m_lastColumn = 0;
        DoEvent(OnNewPage());
    }
}

void TVDODmPrinter::EndDoc(bool formFeed)
{
    if (!Printing())
        return;
    // The final bytes go through Send, so the preview records them too before EndPreview shows it.
    if (formFeed)
        Send(QByteArray(1, FF), {});
    Send(esc("@"), {});
    m_prefix.clear();
    m_lastPrefix.clear();
    m_pendingText.clear();
    m_lastColumn = 0;
    if (Previewing()) {
        EndPreview();
        return;
    }
    const QString name = PrinterName();
    // A failure here raises with the spooler still open and Printing still true, so Abort or the
    // destructor can still cancel the job.
    if (!m_spooler->endPage())
        RaiseError(Fmt(SEndPageError, {name}));
    if (!m_spooler->endDocument())
        RaiseError(Fmt(SEndDocError, {Title(), name}));
    // The spooler is freed and Printing cleared before a close failure is raised, so no job stays
    // open.
    const bool closed = m_spooler->close();
    m_spooler.reset();
    m_printing = false;
    if (!closed) {
        HideProgressWindow();
        RaiseError(Fmt(SClosePrinterError, {name}));
    }
    DoEvent(OnTerminate());
    HideProgressWindow();
}

void TVDODmPrinter::Abort()
{
    if (!Printing())
        return;
    m_prefix.clear();
    m_lastPrefix.clear();
    m_pendingText.clear();
    m_lastColumn = 0;
    if (Previewing()) {
        // The recording goes; the next document starts afresh.
        DiscardPreview();
        DoEvent(OnAbort());
        return;
    }
    // Both the cancel and the close run before either error is raised. Because RaiseError does not
    // return, an abort failure is reported ahead of a close failure, and OnAbort fires only when
    // both worked.
    const bool aborted = m_spooler->abortDocument();
    const bool closed = m_spooler->close();
    m_spooler.reset();
    m_printing = false;
    HideProgressWindow();
    if (!aborted)
        RaiseError(Fmt(SAbortJobError, {PrinterName()}));
    if (!closed)
        RaiseError(Fmt(SClosePrinterError, {PrinterName()}));
    DoEvent(OnAbort());
}
