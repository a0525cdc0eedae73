#pragma once

// The dot-matrix back end of the text-mode printer: the document goes to the
// printer as a raw job (platform/print) in the ESC/P command language. At the
// start it sends the page length and perforation skip, the margins and the
// line spacing; before the text of a line it sends the line spacing and the
// font commands (pitch, quality, width, bold, italic, double strike, super-
// and subscript, underline), but only when they differ from those sent last;
// blanks place the text at its column; CR LF ends a line, FF a page, and the
// document ends with a printer reset (ESC @).
//
// With CharMode cmClear accented letters go out as their plain letters (for
// printers without the code page). Text is sent in the 8-bit Western code
// page.
//
// With ShowPreview set the document is recorded into the preview window
// (text and bytes) and shown at EndDoc; it can be printed from there.

#include "src/controls/VDOBasePrinter.h"

#include <QByteArray>

#include <memory>

namespace platform::print {
class RawPrinter;
}

enum TVDODmCharMode { cmClear, cmNormal };
enum TVDODmFontAlign { faCenter, faLeft, faRight };
enum TVDODmFontType { ftDraft, ftNLQ };
enum TVDODmNLQFont { ntRoman, ntSansSerif };
enum TVDODmFontPitch { fp10cpp, fp12cpp };
enum TVDODmFontSize { fsCondensed, fsDefault, fsLargeCondensed, fsLarge };
enum TVDODmFontStyle {
    fsDmBold,
    fsDmDoubleStrike,
    fsDmItalic,
    fsDmSuperScript,
    fsDmSubScript,
    fsDmUnderline
};
using TVDODmFontStyles = TVDOSet<TVDODmFontStyle>;
enum TVDODmLineSpacing { ls6lpp, ls8lpp, lsCustom };

struct TVDODmFont
{
    TVDODmFontAlign Align = faLeft;
    TVDODmFontType FontType = ftDraft;
    TVDODmNLQFont NLQFont = ntSansSerif;
    TVDODmFontPitch Pitch = fp10cpp;
    TVDODmFontSize Size = fsDefault;
    TVDODmFontStyles Style;
};

struct TVDODmPaper
{
    bool AutoNewPage = false;
    int AutoNewPageLines = 3;
    int Columns = 80;
    int Lines = 66;
    int MarginLeft = 0;
    int MarginRight = 0;
};

// The dot-matrix settings: the component keeps one set and copies it into the
// back end, which has the same properties. Line spacing and its value in
// 1/216 inch go together: ls6lpp is 36, ls8lpp 27; setting the value picks
// the matching spacing (lsCustom for any other).
class TVDODmSets
{
public:
    TVDODmCharMode CharMode() const { return m_charMode; }
    void SetCharMode(TVDODmCharMode mode) { m_charMode = mode; }
    TVDODmFont &Font() { return m_font; }
    const TVDODmFont &Font() const { return m_font; }
    TVDODmLineSpacing LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(TVDODmLineSpacing spacing);
    quint8 LineSpacingCustomValue() const { return m_customValue; }
    void SetLineSpacingCustomValue(quint8 value);
    TVDODmPaper &Paper() { return m_paper; }
    const TVDODmPaper &Paper() const { return m_paper; }

private:
    TVDODmCharMode m_charMode = cmClear;
    TVDODmFont m_font;
    TVDODmLineSpacing m_lineSpacing = ls6lpp;
    quint8 m_customValue = 36;
    TVDODmPaper m_paper;
};

class TVDODmPrinter : public TVDOBasePrinter, public TVDODmSets
{
    Q_OBJECT

public:
    explicit TVDODmPrinter(QObject *owner = nullptr);
    // Aborts a document still printing.
    ~TVDODmPrinter() override;

    void BeginDoc() override;
    void Print(int column, const QString &text) override;
    void NewLine(int count = 1) override;
    void NewPage(int count = 1) override;
    void EndDoc(bool formFeed) override;
    void Abort() override;
    // Sends raw bytes to the printer, or in preview records them with the
    // text that shows them.
    void Send(const QByteArray &raw, const QString &previewText);

    // --- the printer language, as pure functions ------------------------
    // Page length, perforation skip and margins (sent at the start).
    static QByteArray PaperSetupCommands(const TVDODmPaper &paper);
    static QByteArray LineSpacingCommand(TVDODmLineSpacing spacing, quint8 customValue);
    // Pitch, quality, width and styles, in that order.
    static QByteArray FontCommands(const TVDODmFont &font);
    // The text with the blanks its alignment puts before it, in the width
    // of a line at the font's pitch and size.
    static QString AlignText(const QString &text, const TVDODmFont &font, const TVDODmPaper &paper);
    // Accented letters replaced by their plain letters.
    static QString ClearText(const QString &text);
    // The 8-bit Western code page; characters it lacks become '?'.
    static QByteArray EncodeText(const QString &text);

private:
    void StartDocument();
    QByteArray BuildPrefix() const;
    TVDOPreviewFont PreviewFont() const;
    void ClosePrinter();

    QByteArray m_prefix;
    QByteArray m_lastPrefix;
    std::unique_ptr<platform::print::RawPrinter> m_spooler;
};
