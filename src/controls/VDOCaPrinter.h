#pragma once

// The canvas back end of the text-mode printer: each text is drawn at its
// character column on the platform's graphical printer (QPrinter: any printer
// with a driver, ink-jet or laser). Column c starts (Paper.MarginLeft + c)
// blank widths from the left edge of the printable area, whatever the font's
// pitch; lines are the height of a blank plus LineSpacing printer pixels
// apart, the first one a line step below the top.
//
// With ShowPreview set the document is recorded into the preview window
// instead (VDOPreview.h) and shown at EndDoc.

#include "src/controls/VDOBasePrinter.h"

#include <memory>

class QFont;
class QPainter;
class QPrinter;

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPrinterOrientation { poPortrait, poLandscape };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// Value n is bit n, as the preview font's style byte has them.
using TFontStyles = TVDOSet<TFontStyle>;

struct TVDOCaFont
{
    TAlignment Align = taLeftJustify;
    ui::TColor Color = 0; // black
    QString Name = QStringLiteral("Courier New");
    TFontPitch Pitch = fpFixed; // not applied to the printer's font
    int Size = 10;              // points
    TFontStyles Style;
};

struct TVDOCaPaper
{
    bool AutoNewPage = false;
    int Columns = 119;
    int Lines = 72;
    int MarginLeft = 0;
    int MarginRight = 0;
};

// The canvas settings: the component keeps one set and copies it into the
// back end, which has the same properties.
class TVDOCaSets
{
public:
    TVDOCaFont &Font() { return m_font; }
    const TVDOCaFont &Font() const { return m_font; }
    // Extra space between lines, in printer pixels.
    int LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(int spacing) { m_lineSpacing = spacing; }
    TVDOCaPaper &Paper() { return m_paper; }
    const TVDOCaPaper &Paper() const { return m_paper; }
    TPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation orientation) { m_orientation = orientation; }

private:
    TVDOCaFont m_font;
    int m_lineSpacing = 10;
    TVDOCaPaper m_paper;
    TPrinterOrientation m_orientation = poPortrait;
};

class TVDOCaPrinter : public TVDOBasePrinter, public TVDOCaSets
{
    Q_OBJECT

public:
    explicit TVDOCaPrinter(QObject *owner = nullptr);
    // Aborts a document still printing.
    ~TVDOCaPrinter() override;

    void BeginDoc() override;
    void Print(int column, const QString &text) override;
    void NewLine(int count = 1) override;
    void NewPage(int count = 1) override;
    // formFeed is ignored: the platform ends the last page itself.
    void EndDoc(bool formFeed = false) override;
    void Abort() override;

    // The printer of the running document (nullptr when none runs).
    QPrinter *Printer() const { return m_printer.get(); }
    // Where the next line is drawn, in printer pixels from the top of the
    // printable area, and the line step.
    int Y() const { return m_y; }
    int LineStep() const { return m_lineStep; }

    // The text with the blanks its alignment puts before it, in a line of
    // Columns - MarginLeft - MarginRight characters.
    static QString AlignText(const QString &text, const TVDOCaFont &font, const TVDOCaPaper &paper);

private:
    void StartDocument();
    void ApplyFont();
    TVDOPreviewFont PreviewFont() const;
    void Discard();

    int m_x = 0;
    int m_lineStep = 0;
    int m_y = 0;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    int m_charHeight = 0;
};
