/*
 * Implements the preview window that a text-mode printer back end fills while it prints and then
 * shows. During recording, AddPage, AddLineBreaks, AddText and AddRawText append to each page's
 * text and, where given, its raw bytes, and log a block for every text run and line break with its
 * 1-based page and line. ShowPage rebuilds the read-only text box from one page's text and formats
 * it from that page's blocks. The window can reprint the recording, either as the dot-matrix bytes
 * or by replaying the blocks on the canvas printer, or save all page texts to a file.
 */
#include "src/controls/VDOPreview.h"

#include "lib/core/Exception.h"
#include "lib/core/UserInterface.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDODmPrinter.h"
#include "src/controls/VDOPrintConsts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

using namespace VDOPrintConsts;

namespace {

// kPageLeft is the text box's side and bottom inset, and kPageTop its lowest top edge.
// kSheetBorder is how far the painted sheet reaches beyond the box on each side.
constexpr int kPageLeft = 16;
constexpr int kPageTop = 46;
constexpr int kSheetBorder = 8;

// Tooltips break lines at '\n', so the '\r' between a hint's two lines is turned into one.
QString hint(const char *text)
{
    return Text(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Restores a back end's preview mode and events however printing again ends.
class ReprintScope
{
public:
    // ShowPreview is turned off so that reprinting sends output to the printer instead of
    // recording it again. The destructor turns it back on even when BeginDoc or the printing
    // throws.
    explicit ReprintScope(TVDOBasePrinter &printer)
        : m_printer(printer)
    {
        m_printer.SetShowPreview(false);
        m_printer.SetEventsSuppressed(true);
    }
    ~ReprintScope()
    {
        m_printer.SetEventsSuppressed(false);
        m_printer.SetShowPreview(true);
    }
    ReprintScope(const ReprintScope &) = delete;
    ReprintScope &operator=(const ReprintScope &) = delete;

private:
    TVDOBasePrinter &m_printer;
};

// Runs work on a printer whose document has started; a failure aborts the
// document before it is passed on, so no job stays half open.
template<class Work>
void printStarted(TVDOBasePrinter &printer, Work &&work)
{
    try {
        work();
    } catch (...) {
        // A failing Abort is swallowed so that the first exception is the one rethrown.
        try {
            printer.Abort();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

TfrmVDOPreview::TfrmVDOPreview(QWidget *parent)
    : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmVDOPreview"));
    setWindowTitle(QStringLiteral("frmVDOPreview"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(640, 480);
    SetSizeable(true);
    setWindowState(Qt::WindowMaximized);
    // The sheet lies on the workspace colour of document windows.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Dark));
    setPalette(p);

    // Resources must be registered before AddToolButton loads its ":/vdoprint/" icons below.
    VDOPrintConsts::InitResources();
    tobMain = new QToolBar(this);
    tobMain->setObjectName(QStringLiteral("tobMain"));
    tobMain->setIconSize(QSize(24, 24));
    tbtPrint = AddToolButton("tbtPrint", "print", SHintPrint);
    tbtSave = AddToolButton("tbtSave", "save", SHintSave);
    tbtPDF = AddToolButton("tbtPDF", "pdf", SHintPDF);
    tbtMail = AddToolButton("tbtMail", "mail", SHintMail);
    tobMain->addSeparator();
    tbtPageFirst = AddToolButton("tbtPageFirst", "first", SHintFirstPage);
    tbtPagePrior = AddToolButton("tbtPagePrior", "prior", SHintPriorPage);
    tbtPageNext = AddToolButton("tbtPageNext", "next", SHintNextPage);
    tbtPageLast = AddToolButton("tbtPageLast", "last", SHintLastPage);
    cbxGoToPage = new QComboBox(tobMain);
    cbxGoToPage->setObjectName(QStringLiteral("cbxGoToPage"));
    cbxGoToPage->setFixedWidth(50);
    cbxGoToPage->setEditable(false);
    cbxGoToPage->setToolTip(hint(SHintGoToPage));
    tobMain->addWidget(cbxGoToPage);
    tobMain->addSeparator();
    tbtClose = AddToolButton("tbtClose", "close", SHintClose);
    // Exporting and mailing have no action: their buttons stay out of sight.
    for (QToolButton *button : {tbtPDF, tbtMail}) {
        button->setEnabled(false);
        for (QAction *action : tobMain->actions()) {
            // The button was added with addWidget, so hiding the QAction that the tool bar made
            // for it is what removes it from the bar.
            if (tobMain->widgetForAction(action) == button)
                action->setVisible(false);
        }
    }

    redPreviewPage = new QTextEdit(this);
    redPreviewPage->setObjectName(QStringLiteral("redPreviewPage"));
    redPreviewPage->setReadOnly(true);
    redPreviewPage->setFrameShape(QFrame::NoFrame);
    redPreviewPage->setLineWrapMode(QTextEdit::NoWrap);
    redPreviewPage->setAcceptRichText(false);
    QFont pageFont(QStringList{QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    pageFont.setStyleHint(QFont::Monospace);
    pageFont.setPixelSize(11);
    redPreviewPage->setFont(pageFont);

    stbMain = new QStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    stbMain->setSizeGripEnabled(false);
    stbPanel = new QLabel(stbMain);
    stbPanel->setObjectName(QStringLiteral("stbPanel"));
    stbPanel->setAlignment(Qt::AlignCenter);
    stbPanel->setMinimumWidth(50);
    stbMain->addWidget(stbPanel);

    connect(tbtPrint, &QToolButton::clicked, this, ui::guarded([this] { PrintAgain(); }));
    connect(tbtSave, &QToolButton::clicked, this, ui::guarded([this] { SaveAsText(); }));
    connect(tbtPageFirst, &QToolButton::clicked, this, ui::guarded([this] { FirstPage(); }));
    connect(tbtPagePrior, &QToolButton::clicked, this, ui::guarded([this] { PriorPage(); }));
    connect(tbtPageNext, &QToolButton::clicked, this, ui::guarded([this] { NextPage(); }));
    connect(tbtPageLast, &QToolButton::clicked, this, ui::guarded([this] { LastPage(); }));
    connect(tbtClose, &QToolButton::clicked, this, [this] { close(); });
    // Combo items are added in page order, so the activated index is the 0-based page index that
    // ShowPage expects.
    connect(cbxGoToPage, &QComboBox::activated, this, ui::guarded([this](int index) {
                ShowPage(index);
                redPreviewPage->setFocus();
            }));

    ui::KeyPreview *keys = keyPreview();
    keys->addShortcut(Qt::Key_PageUp, Qt::ControlModifier, [this] { PriorPage(); });
    keys->addShortcut(Qt::Key_PageDown, Qt::ControlModifier, [this] { NextPage(); });
    keys->addShortcut(Qt::Key_End, Qt::ControlModifier, [this] { LastPage(); });
    keys->addShortcut(Qt::Key_Home, Qt::ControlModifier, [this] { FirstPage(); });
    keys->addShortcut(Qt::Key_P, Qt::AltModifier, [this] { PrintAgain(); });
    keys->addShortcut(Qt::Key_S, Qt::AltModifier, [this] { SaveAsText(); });
    keys->addShortcut(Qt::Key_X, Qt::AltModifier, [this] { close(); });

    // All child geometry is set by hand in LayoutPage, here and on every resize.
    LayoutPage();
}

TfrmVDOPreview::~TfrmVDOPreview() = default;

QToolButton *TfrmVDOPreview::AddToolButton(const char *name, const char *icon, const char *text)
{
    auto *button = new QToolButton(tobMain);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(QStringLiteral(":/vdoprint/%1.png").arg(QString::fromLatin1(icon))));
    button->setToolTip(hint(text));
    button->setAutoRaise(true);
    tobMain->addWidget(button);
    return button;
}

void TfrmVDOPreview::FormCreate()
{
    TfrmDlgGeneric::FormCreate();
    setWindowTitle(Text(SPreviewCaption));
}

// --- recording ------------------------------------------------------------------

TVDOPreviewPage &TfrmVDOPreview::RecordingPage()
{
    // This lets text or line breaks that arrive before StartRecording or AddPage go to a first
    // page instead of reaching into an empty vector.
    if (m_pages.empty())
        AddPage();
    return m_pages.back();
}

void TfrmVDOPreview::StartRecording()
{
    ui::userInterface().setWaitCursor(true);
    AddPage();
}

void TfrmVDOPreview::EndRecording()
{
    ui::userInterface().setWaitCursor(false);
}

void TfrmVDOPreview::AddPage()
{
    // During recording m_currentPage starts at 0 and counts pages 1-based, so the first page is 1
    // and its combo item reads "1". Lines restart at 1 on each new page.
    ++m_pageCount;
    ++m_currentPage;
    m_currentLine = 1;
    m_pages.emplace_back();
    cbxGoToPage->addItem(QString::number(m_currentPage));
}

void TfrmVDOPreview::AddPages(int count)
{
    for (int i = 0; i < count; ++i)
        AddPage();
}

void TfrmVDOPreview::AddLineBreaks(int count)
{
    TVDOPreviewPage &page = RecordingPage();
    for (int i = 0; i < count; ++i) {
        TVDOTextBlock block;
        block.Kind = TVDOTextBlock::LineBreak;
        block.Page = m_currentPage;
        block.Line = m_currentLine;
        block.Position = int(page.Text.size());
        m_blocks.push_back(block);
        page.Text += QStringLiteral("\r\n");
    }
    m_currentLine += count;
}

void TfrmVDOPreview::AddText(const QString &text, int column, const TVDOPreviewFont &font)
{
    TVDOPreviewPage &page = RecordingPage();
    TVDOTextBlock block;
    block.Font = font;
    block.Page = m_currentPage;
    block.Line = m_currentLine;
    block.Column = column;
    // Position and Length are in QString units of the page text. ShowPage and PrintAgainCanvas
    // depend on this to cut the run back out.
    block.Position = int(page.Text.size());
    block.Length = int(text.size());
    m_blocks.push_back(block);
    page.Text += text;
}

void TfrmVDOPreview::AddRawText(const QString &displayText,
                                const QByteArray &raw,
                                const TVDOPreviewFont &font)
{
    // Dot-matrix text is always logged at column 0. The raw bytes go to the same page, which
    // AddText has just ensured exists.
    AddText(displayText, 0, font);
    m_pages.back().Raw += raw;
}

// --- viewing ----------------------------------------------------------------------

void TfrmVDOPreview::ShowPage(int index)
{
    // index is 0-based here, while blocks keep 1-based page numbers (hence index + 1 below). An
    // index out of range does nothing.
    if (index < 0 || index >= m_pageCount)
        return;
    ui::WaitCursorScope wait;
    const TVDOPreviewPage &page = m_pages[size_t(index)];
    // Hidden while it is refilled; the keyboard stays with it.
    const bool focused = redPreviewPage->hasFocus();
    redPreviewPage->hide();
    redPreviewPage->clear();
    // The box holds one paragraph end where the page has CR LF: positions
    // in the page's text move back by one for every line break before them.
    std::vector<int> breaks;
    // Each entry is the position of a CR LF's '\r' in the page text, and the entries come out
    // ascending, as lower_bound requires.
    for (qsizetype at = page.Text.indexOf(QLatin1String("\r\n")); at >= 0;
         at = page.Text.indexOf(QLatin1String("\r\n"), at + 2))
        breaks.push_back(int(at));
    // The mapping counts the breaks lying before position - 1. Example: in "AB\r\nCD", breaks =
    // {2}, so the "CD" block at 4 with length 2 maps to 3 and 5, which is "CD" in "AB\nCD".
    const auto toDocument = [&breaks](int position) {
        const auto before = std::lower_bound(breaks.begin(), breaks.end(), position - 1);
        return position - int(before - breaks.begin());
    };
    QString plain = page.Text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    redPreviewPage->setPlainText(plain);
    QTextCursor cursor(redPreviewPage->document());
    for (const TVDOTextBlock &block : m_blocks) {
        // Only text blocks of this page with at least one character get a format. Line-break
        // blocks only stand for the '\n' that is already there.
        if (block.Page != index + 1 || block.Kind != TVDOTextBlock::Text || block.Length == 0)
            continue;
        cursor.setPosition(toDocument(block.Position));
        cursor.setPosition(toDocument(block.Position + block.Length), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(ui::toQColor(block.Font.Color));
        format.setFontFamilies({block.Font.Name, QStringLiteral("DejaVu Sans Mono")});
        // The box shows each run one point larger than the recorded size, and DejaVu Sans Mono is
        // the fallback family.
        format.setFontPointSize(block.Font.Size + 1);
        format.setFontWeight(block.Font.Style & VDOPreviewBold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(block.Font.Style & VDOPreviewItalic);
        format.setFontUnderline(block.Font.Style & VDOPreviewUnderline);
        format.setFontStrikeOut(block.Font.Style & VDOPreviewStrikeOut);
        cursor.setCharFormat(format);
    }
    redPreviewPage->moveCursor(QTextCursor::Start);
    redPreviewPage->show();
    if (focused)
        redPreviewPage->setFocus();
    // From here on m_currentPage holds the 0-based index of the page shown, which PriorPage and
    // NextPage step from.
    m_currentPage = index;
    tbtPageFirst->setEnabled(index > 0);
    tbtPagePrior->setEnabled(index > 0);
    tbtPageNext->setEnabled(index < m_pageCount - 1);
    tbtPageLast->setEnabled(index < m_pageCount - 1);
    stbPanel->setText(Fmt(SPageOf, {index + 1, m_pageCount}));
    cbxGoToPage->setCurrentIndex(index);
}

void TfrmVDOPreview::FirstPage()
{
    ShowPage(0);
}

void TfrmVDOPreview::PriorPage()
{
    if (m_currentPage > 0)
        ShowPage(m_currentPage - 1);
}

void TfrmVDOPreview::NextPage()
{
    if (m_currentPage < m_pageCount - 1)
        ShowPage(m_currentPage + 1);
}

void TfrmVDOPreview::LastPage()
{
    ShowPage(m_pageCount - 1);
}

void TfrmVDOPreview::showEvent(QShowEvent *event)
{
    TfrmDlgGeneric::showEvent(event);
    // Only the first show selects page 0. Later shows keep the page that was displayed, and an
    // empty recording shows nothing.
    if (m_firstShow) {
        m_firstShow = false;
        if (m_pageCount > 0)
            ShowPage(0);
        redPreviewPage->setFocus();
    }
}

void TfrmVDOPreview::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Escape) {
        // Setting the key to 0 consumes Escape, so the base dialog never handles it and the window
        // closes only when the user answers Yes.
        key = 0;
        if (ui::messageBox(Text(SClosePreview), Text(SConfirmation), ui::MessageButtons::YesNo,
                           ui::MessageIcon::Question)
            == ui::mrYes)
            close();
        return;
    }
    TfrmDlgGeneric::FormKeyDown(sender, key, shift);
}

// --- painting and layout ------------------------------------------------------------

void TfrmVDOPreview::LayoutPage()
{
    const int toolBarHeight = tobMain->sizeHint().height();
    tobMain->setGeometry(0, 0, width(), toolBarHeight);
    const int statusHeight = stbMain->sizeHint().height();
    stbMain->setGeometry(0, height() - statusHeight, width(), statusHeight);
    // The top sits at least kSheetBorder + 4 pixels below the tool bar, so the sheet's top border
    // does not slip under it. Widths and heights are clamped to 0 for tiny windows.
    const int top = std::max(kPageTop, toolBarHeight + kSheetBorder + 4);
    redPreviewPage->setGeometry(kPageLeft, top, std::max(0, width() - 2 * kPageLeft),
                                std::max(0, height() - top - statusHeight - kPageLeft));
}

void TfrmVDOPreview::resizeEvent(QResizeEvent *event)
{
    TfrmDlgGeneric::resizeEvent(event);
    LayoutPage();
    // The sheet is painted on the window itself, not in a child widget, so it must be repainted
    // whenever the box moves.
    update();
}

void TfrmVDOPreview::paintEvent(QPaintEvent *event)
{
    TfrmDlgGeneric::paintEvent(event);
    // A sheet of paper under the page, with a shadow to its right and below.
    QPainter painter(this);
    const QRect sheet = redPreviewPage->geometry().adjusted(-kSheetBorder, -kSheetBorder,
                                                            kSheetBorder, kSheetBorder);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::black);
    // Shrinking the rectangle by one keeps the one-pixel outline inside the filled sheet.
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
    // These are one past the sheet's last pixel (QRect::right() would be one less), so the 2-pixel
    // shadow lies just outside the right and bottom edges. It starts 2 pixels in from the left and
    // top corners.
    const int right = sheet.left() + sheet.width();
    const int bottom = sheet.top() + sheet.height();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QPoint shadow[] = {{sheet.left() + 2, bottom + 1},
                             {right + 1, bottom + 1},
                             {right + 1, sheet.top() + 2}};
    painter.drawPolyline(shadow, 3);
}

// --- actions ------------------------------------------------------------------------

void TfrmVDOPreview::PrintAgain()
{
    // When both back ends are set, the dot-matrix one is used.
    if (m_dmPrinter)
        PrintAgainDotMatrix();
    else if (m_caPrinter)
        PrintAgainCanvas();
}

void TfrmVDOPreview::PrintAgainDotMatrix()
{
    TVDODmPrinter &printer = *m_dmPrinter;
    ReprintScope scope(printer);
    printer.BeginDoc();
    // When BeginDoc leaves the printer not printing, nothing is sent and no abort is needed.
    if (!printer.Printing())
        return;
    printStarted(printer, [&] {
        for (const TVDOPreviewPage &page : m_pages)
            printer.Send(page.Raw, {});
        printer.EndDoc(false);
    });
}

void TfrmVDOPreview::PrintAgainCanvas()
{
    TVDOCaPrinter &printer = *m_caPrinter;
    ReprintScope scope(printer);
    printer.BeginDoc();
    if (!printer.Printing())
        return;
    // The recorded texts carry their alignment already.
    const TVDOCaFont font = printer.Font();
    // Its destructor puts the user's font back whether the replay returns or throws.
    struct RestoreFont
    {
        TVDOCaPrinter &printer;
        TVDOCaFont font;
        ~RestoreFont() { printer.Font() = font; }
    } restore{printer, font};
    printer.Font().Align = taLeftJustify;
    printStarted(printer, [&] {
        // The replay follows the log in order. A block on another page triggers one NewPage. Line
        // breaks are then made until the printer reaches the block's line, and each text run is
        // printed at its column with its recorded font.
        int page = 1;
        for (const TVDOTextBlock &block : m_blocks) {
            if (block.Page != page) {
                printer.NewPage(1);
                page = block.Page;
            }
            while (printer.Line() < block.Line)
                printer.NewLine(1);
            // A line-break block has already done its work through the loop above.
            if (block.Kind != TVDOTextBlock::Text)
                continue;
            TVDOCaFont &target = printer.Font();
            target.Color = block.Font.Color;
            target.Name = block.Font.Name;
            target.Size = block.Font.Size;
            // The style set is cleared first, so styles of the previous run do not carry over.
            target.Style = TFontStyles();
            if (block.Font.Style & VDOPreviewBold)
                target.Style.insert(fsBold);
            if (block.Font.Style & VDOPreviewItalic)
                target.Style.insert(fsItalic);
            if (block.Font.Style & VDOPreviewUnderline)
                target.Style.insert(fsUnderline);
            if (block.Font.Style & VDOPreviewStrikeOut)
                target.Style.insert(fsStrikeOut);
            // Pages are 1-based in blocks but 0-based in m_pages.
            const QString &text = m_pages[size_t(block.Page - 1)].Text;
            printer.Print(block.Column, text.mid(block.Position, block.Length));
        }
        printer.EndDoc(false);
    });
}

void TfrmVDOPreview::SaveAsText()
{
    QFileDialog dialog(this, Text(SSaveTitle));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Text(STextDefaultExt));
    // The filter is "name (mask)|pattern"; the dialog shows "name (mask)".
    const QString filter = Text(STextFilterName) + Text(STextFilterMask).section(QLatin1Char('|'), 0, 0);
    dialog.setNameFilter(filter);
    dialog.selectNameFilter(filter);
    // A cancelled dialog, or one that returns no file, saves nothing.
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveToFile(dialog.selectedFiles().constFirst());
}

void TfrmVDOPreview::SaveToFile(const QString &fileName) const
{
    ui::WaitCursorScope wait;
    // QSaveFile writes to a temporary file, and commit() replaces the target only when every write
    // succeeded.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // The text as the printers get it: the single-byte code page of the
    // printed text, which the text editors of a clerk's desk read too.
    for (const TVDOPreviewPage &page : m_pages)
        file.write(TVDODmPrinter::EncodeText(page.Text));
    if (!file.commit())
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}
