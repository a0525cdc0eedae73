#pragma once

// The common base of the text-mode printer (TVDOPrinter, VDOPrinter.h) and of
// its two back ends (TVDOCaPrinter, TVDODmPrinter): the settings every job
// has (printer name, print dialog, preview, progress window, title), the
// events, the printer list, errors, and the progress and preview windows.
//
// The platform's printers are the print system's queues (platform/print).
// Like the platform's printer object, one printer is current for the whole
// program: the one a print dialog or a printer name chose last, or else the
// print system's default (CurrentPrinterName, SelectPrinter).
//
// Every error of the family is raised as EVDOPrinter through RaiseError,
// which first fires OnError.

#include "lib/core/Exception.h"
#include "src/controls/ColorUtil.h"
#include "src/controls/ControlTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QPrinter;
class TfrmVDOPreview;
class TfrmVDOPrintProgress;

// The family's exception.
MDFE_DECLARE_EXCEPTION(EVDOPrinter, Exception);

// A set of the values of a small enumeration (at most 8 values).
template<class E>
class TVDOSet
{
public:
    constexpr TVDOSet() = default;
    constexpr TVDOSet(std::initializer_list<E> values)
    {
        for (E value : values)
            m_bits |= bit(value);
    }
    constexpr bool contains(E value) const { return m_bits & bit(value); }
    constexpr void insert(E value) { m_bits |= bit(value); }
    constexpr void remove(E value) { m_bits &= quint8(~bit(value)); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    // Value n is bit n.
    constexpr quint8 bits() const { return m_bits; }
    friend constexpr bool operator==(TVDOSet a, TVDOSet b) { return a.m_bits == b.m_bits; }

private:
    static constexpr quint8 bit(E value) { return quint8(1u << unsigned(value)); }
    quint8 m_bits = 0;
};

// The font of a recorded text as the preview window shows it (and the canvas
// back end prints it again). Style bits: bold 1, italic 2, underline 4,
// strike-out 8.
struct TVDOPreviewFont
{
    ui::TColor Color = 0;
    QString Name;
    quint8 Size = 10; // points
    quint8 Style = 0;
};
inline constexpr quint8 VDOPreviewBold = 1;
inline constexpr quint8 VDOPreviewItalic = 2;
inline constexpr quint8 VDOPreviewUnderline = 4;
inline constexpr quint8 VDOPreviewStrikeOut = 8;

class TVDOBasePrinter : public QObject
{
    Q_OBJECT

public:
    explicit TVDOBasePrinter(QObject *owner = nullptr);
    ~TVDOBasePrinter() override;

    // --- the job, as the component and both back ends run it --------------
    // Columns are 0-based character columns counted after the left margin.
    virtual void BeginDoc() = 0;
    virtual void Print(int column, const QString &text) = 0;
    virtual void NewLine(int count = 1) = 0;
    virtual void NewPage(int count = 1) = 0;
    // formFeed: the dot-matrix printer ejects the last page first; the
    // canvas back end ignores it.
    virtual void EndDoc(bool formFeed) = 0;
    virtual void Abort() = 0;

    // --- settings ----------------------------------------------------------
    QString PrinterName() const { return m_printerName; }
    void SetPrinterName(const QString &name) { m_printerName = name; }
    bool ShowDialog() const { return m_showDialog; }
    void SetShowDialog(bool show) { m_showDialog = show; }
    bool ShowPreview() const { return m_showPreview; }
    void SetShowPreview(bool show) { m_showPreview = show; }
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool show) { m_showProgress = show; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    // Always "3.1.0"; setting it does nothing.
    QString Version() const;
    void SetVersion(const QString &) {}

    // --- events (plain notifications, the printer is the sender) ----------
    const TNotifyEvent &OnAbort() const { return m_onAbort; }
    void SetOnAbort(TNotifyEvent handler) { m_onAbort = std::move(handler); }
    const TNotifyEvent &OnError() const { return m_onError; }
    void SetOnError(TNotifyEvent handler) { m_onError = std::move(handler); }
    const TNotifyEvent &OnNewLine() const { return m_onNewLine; }
    void SetOnNewLine(TNotifyEvent handler) { m_onNewLine = std::move(handler); }
    const TNotifyEvent &OnNewPage() const { return m_onNewPage; }
    void SetOnNewPage(TNotifyEvent handler) { m_onNewPage = std::move(handler); }
    const TNotifyEvent &OnPrint() const { return m_onPrint; }
    void SetOnPrint(TNotifyEvent handler) { m_onPrint = std::move(handler); }
    const TNotifyEvent &OnStart() const { return m_onStart; }
    void SetOnStart(TNotifyEvent handler) { m_onStart = std::move(handler); }
    const TNotifyEvent &OnTerminate() const { return m_onTerminate; }
    void SetOnTerminate(TNotifyEvent handler) { m_onTerminate = std::move(handler); }
    // While set no event fires (the preview sets it while it prints again).
    bool EventsSuppressed() const { return m_suppressEvents; }
    void SetEventsSuppressed(bool suppressed) { m_suppressEvents = suppressed; }

    // --- state of the job ----------------------------------------------------
    // True from a start that reached the printer (or the preview) to EndDoc
    // or Abort.
    bool Printing() const { return m_printing; }
    int Line() const { return m_line; } // 1-based
    int Page() const { return m_page; } // 1-based

    // --- common operations -------------------------------------------------
    // The names of the installed printers in the print system's order, read
    // once and kept; empty when there are none.
    QStringList GetPrinterNames();
    // True when name is one of them (exact, case-sensitive).
    bool IsValidPrinter(const QString &name);
    // Clears PrinterName and runs the platform's print dialog; true when the
    // user confirmed it. The chosen printer becomes the current one.
    bool ShowPrintDialog();
    // Fires OnError and raises EVDOPrinter with the message.
    [[noreturn]] void RaiseError(const QString &message);
    // The "Imprimindo" window: made on first use and shown, not modal.
    void ShowProgressWindow();
    // Closes and frees it when it exists.
    void HideProgressWindow();
    TfrmVDOPrintProgress *ProgressWindow() const { return m_progress.get(); }
    // Starts recording the document into a new preview window.
    void BeginPreview();
    // Ends the recording and shows the preview modally; frees it afterwards.
    void EndPreview();

    // --- the platform's current printer (process-wide) --------------------
    // The printer selected last while it is still installed, else the print
    // system's default; empty when there is none.
    static QString CurrentPrinterName();
    // Selects a printer; an empty name goes back to the default.
    static void SelectPrinter(const QString &name);
    // The graphical printer object the canvas back end and the print dialog
    // work on. By default a high-resolution QPrinter of that name; tests
    // install a factory that prints to PDF files. An empty factory restores
    // the default.
    using PlatformPrinterFactory = std::function<std::unique_ptr<QPrinter>(const QString &name)>;
    static std::unique_ptr<QPrinter> CreatePlatformPrinter(const QString &name);
    static void SetPlatformPrinterFactory(PlatformPrinterFactory factory);
    // The preview window while a document is recorded into it or shown;
    // nullptr otherwise. One exists at a time.
    static TfrmVDOPreview *PreviewWindow();

protected:
    // The running job is being recorded into the preview window.
    bool Previewing() const;
    // Fires the event with this printer as sender unless events are
    // suppressed.
    void DoEvent(const TNotifyEvent &event);
    // The printer the last confirmed print dialog set up (copies, paper,
    // ...), when it is the named one; nullptr otherwise. Taken once.
    std::unique_ptr<QPrinter> TakeDialogPrinter(const QString &name);
    // Throws the recording away without showing it (a job aborted while it
    // was being previewed).
    void DiscardPreview();
    // Chooses the printer of a job that starts: the one PrinterName names
    // (an unknown name is reported in an error box and the print dialog
    // forced), then the print dialog when ShowDialog is set. False when the
    // user cancelled the dialog; otherwise PrinterName is the current
    // printer, and when there is none noPrinterMessage is raised.
    bool ChoosePrinter(const char *noPrinterMessage);

    int m_lastColumn = 0; // column after the last text printed on the line
    QString m_pendingText;
    int m_line = 1;
    int m_page = 1;
    bool m_printing = false;

private:
    std::optional<QStringList> m_printerNames;
    bool m_suppressEvents = false;
    QString m_printerName;
    bool m_showDialog = true;
    bool m_showPreview = false;
    bool m_showProgress = true;
    QString m_title;
    TNotifyEvent m_onAbort;
    TNotifyEvent m_onError;
    TNotifyEvent m_onNewLine;
    TNotifyEvent m_onNewPage;
    TNotifyEvent m_onPrint;
    TNotifyEvent m_onStart;
    TNotifyEvent m_onTerminate;
    std::unique_ptr<TfrmVDOPrintProgress> m_progress;
    std::unique_ptr<QPrinter> m_dialogPrinter;
};
