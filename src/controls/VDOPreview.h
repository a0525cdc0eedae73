#pragma once

// "Visualizar impressão": the preview of the text-mode printer. While a
// document is printed with ShowPreview set, the back end records it here page
// by page (the text as shown, with formatting runs; for the dot-matrix back
// end also the raw printer bytes); at EndDoc the window shows it modally and
// the user pages through it, prints it again on a printer or saves it as a
// text file.
//
// Keys: Esc asks whether to close; Ctrl+Home / Ctrl+PageUp / Ctrl+PageDown /
// Ctrl+End go to the first / prior / next / last page; Alt+P prints, Alt+S
// saves, Alt+X closes. The PDF and mail buttons are hidden.
//
// Only the printers of VDOBasePrinter.h make this window (BeginPreview).

#include "src/controls/VDOBasePrinter.h"
#include "src/controls/fmDlgGeneric.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class TVDOCaPrinter;
class TVDODmPrinter;

// One recorded page: its text as shown (lines separated by CR LF) and, for
// dot-matrix documents, the bytes that print it.
struct TVDOPreviewPage
{
    QString Text;
    QByteArray Raw;
};

// One recorded event, in recording order.
struct TVDOTextBlock
{
    enum Kind : quint8 { Text = 0, LineBreak = 1 };
    quint8 Kind = Text;
    TVDOPreviewFont Font;
    int Page = 1;     // 1-based
    int Line = 1;     // 1-based
    int Column = 0;   // 0 for dot-matrix text
    int Position = 0; // of the text in the page's Text
    int Length = 0;
};

class TfrmVDOPreview : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmVDOPreview(QWidget *parent = nullptr);
    ~TfrmVDOPreview() override;

    // --- recording -----------------------------------------------------------
    // The back end that records the document (and prints it again).
    void SetDmPrinter(TVDODmPrinter *printer) { m_dmPrinter = printer; }
    void SetCaPrinter(TVDOCaPrinter *printer) { m_caPrinter = printer; }
    TVDODmPrinter *DmPrinter() const { return m_dmPrinter; }
    TVDOCaPrinter *CaPrinter() const { return m_caPrinter; }

    // Wait cursor, then the first page.
    void StartRecording();
    void AddPage();
    void AddPages(int count);
    void AddLineBreaks(int count);
    void AddText(const QString &text, int column, const TVDOPreviewFont &font);
    // Dot-matrix output: displayText is shown, raw kept for printing again.
    void AddRawText(const QString &displayText, const QByteArray &raw, const TVDOPreviewFont &font);
    // Normal cursor.
    void EndRecording();

    const std::vector<TVDOPreviewPage> &Pages() const { return m_pages; }
    const std::vector<TVDOTextBlock> &Blocks() const { return m_blocks; }
    int PageCount() const { return m_pageCount; }
    // While recording the 1-based page being recorded; while viewing the
    // 0-based index of the page shown.
    int CurrentPage() const { return m_currentPage; }

    // --- viewing and actions ------------------------------------------------
    void ShowPage(int index);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Prints the recorded document on a printer the user chooses.
    void PrintAgain();
    // Writes every page's text to a file the user chooses.
    void SaveAsText();
    // Writes every page's text, in page order, to the file (replaced when it
    // exists; an existing file is untouched when writing fails). Raises
    // EFCreateError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    QToolBar *tobMain = nullptr;
    QToolButton *tbtPrint = nullptr;
    QToolButton *tbtSave = nullptr;
    QToolButton *tbtPDF = nullptr;
    QToolButton *tbtMail = nullptr;
    QToolButton *tbtPageFirst = nullptr;
    QToolButton *tbtPagePrior = nullptr;
    QToolButton *tbtPageNext = nullptr;
    QToolButton *tbtPageLast = nullptr;
    QComboBox *cbxGoToPage = nullptr;
    QToolButton *tbtClose = nullptr;
    QTextEdit *redPreviewPage = nullptr;
    QStatusBar *stbMain = nullptr;
    QLabel *stbPanel = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *AddToolButton(const char *name, const char *icon, const char *hint);
    void LayoutPage();
    void PrintAgainDotMatrix();
    void PrintAgainCanvas();
    TVDOPreviewPage &RecordingPage();

    std::vector<TVDOPreviewPage> m_pages;
    std::vector<TVDOTextBlock> m_blocks;
    TVDODmPrinter *m_dmPrinter = nullptr;
    TVDOCaPrinter *m_caPrinter = nullptr;
    int m_currentLine = 1;
    int m_currentPage = 0;
    int m_pageCount = 0;
    bool m_firstShow = true;
};
