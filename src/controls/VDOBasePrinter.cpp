/*
 * The base of the print components: choosing a printer, the print dialog, the progress window and
 * a recording preview window. The selected printer is process-wide: SelectPrinter stores a name,
 * and CurrentPrinterName falls back to the system default when that name is empty or not
 * installed. At most one preview exists at a time, in g_preview. BeginPreview creates it and
 * starts recording, EndPreview stops recording and shows it modally, and DiscardPreview drops it
 * unseen. Event callbacks go through DoEvent, which skips empty callbacks and is silenced by
 * m_suppressEvents.
 */
#include "src/controls/VDOBasePrinter.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/print/PrintSystem.h"
#include "src/controls/VDOPreview.h"
#include "src/controls/VDOPrintConsts.h"
#include "src/controls/VDOPrintProgress.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// Shared by every printer object; empty means none chosen.
QString &selectedPrinter()
{
    static QString name;
    return name;
}

// Set through SetPlatformPrinterFactory; while empty, CreatePlatformPrinter builds a QPrinter
// itself.
TVDOBasePrinter::PlatformPrinterFactory &printerFactory()
{
    static TVDOBasePrinter::PlatformPrinterFactory factory;
    return factory;
}

// Owned by the printer that began the preview until EndPreview or
// DiscardPreview frees it.
TfrmVDOPreview *g_preview = nullptr;

} // namespace

TVDOBasePrinter::TVDOBasePrinter(QObject *owner)
    : QObject(owner)
    , m_title(VDOPrintConsts::Text(VDOPrintConsts::SDefaultTitle))
{}

TVDOBasePrinter::~TVDOBasePrinter() = default;

QString TVDOBasePrinter::Version() const
{
    return VDOPrintConsts::Text(VDOPrintConsts::SVersion);
}

bool TVDOBasePrinter::Previewing() const
{
    // g_preview is shared, so a preview begun by another printer object also counts here when
    // m_showPreview is set.
    return m_showPreview && g_preview;
}

void TVDOBasePrinter::DoEvent(const TNotifyEvent &event)
{
    if (event && !m_suppressEvents)
        event(this);
}

QStringList TVDOBasePrinter::GetPrinterNames()
{
    // The list is read on the first call and kept for the life of this object.
    if (!m_printerNames)
        m_printerNames = platform::print::printSystem().printerNames();
    return *m_printerNames;
}

bool TVDOBasePrinter::IsValidPrinter(const QString &name)
{
    return GetPrinterNames().contains(name, Qt::CaseSensitive);
}

bool TVDOBasePrinter::ShowPrintDialog()
{
    // Cleared first, so a cancelled dialog leaves no name behind.
    m_printerName.clear();
    auto printer = CreatePlatformPrinter(CurrentPrinterName());
    QPrintDialog dialog(printer.get());
    // The job is the whole document on a printer: no file, no page range.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    // The chosen printer becomes the process-wide selection. The configured QPrinter is kept for
    // TakeDialogPrinter.
    const QString chosen = printer->printerName();
    if (!chosen.isEmpty())
        SelectPrinter(chosen);
    m_dialogPrinter = std::move(printer);
    return true;
}

std::unique_ptr<QPrinter> TVDOBasePrinter::TakeDialogPrinter(const QString &name)
{
    // The dialog's printer is handed over at most once: it is moved out even when the name does
    // not match, so any later call gets null.
    auto printer = std::move(m_dialogPrinter);
    if (printer && !name.isEmpty() && printer->printerName() == name)
        return printer;
    return nullptr;
}

bool TVDOBasePrinter::ChoosePrinter(const char *noPrinterMessage)
{
    // A name that is no longer installed is reported and forces the dialog. Cancelling the dialog
    // returns false. Ending with no printer at all throws through RaiseError.
    if (!m_printerName.isEmpty()) {
        if (IsValidPrinter(m_printerName)) {
            SelectPrinter(m_printerName);
        } else {
            ExibirErro(VDOPrintConsts::Fmt(VDOPrintConsts::SInvalidPrinter, {m_printerName}));
            m_showDialog = true;
        }
    }
    if (m_showDialog && !ShowPrintDialog())
        return false;
    m_printerName = CurrentPrinterName();
    if (m_printerName.isEmpty())
        RaiseError(VDOPrintConsts::Text(noPrinterMessage));
    return true;
}

void TVDOBasePrinter::RaiseError(const QString &message)
{
    // onError runs before the throw, so listeners hear of the error even if the caller catches it.
    DoEvent(m_onError);
    throw EVDOPrinter(message);
}

void TVDOBasePrinter::ShowProgressWindow()
{
    // Created on first use and reused until HideProgressWindow destroys it.
    if (!m_progress)
        m_progress = std::make_unique<TfrmVDOPrintProgress>();
    m_progress->show();
    m_progress->raise();
}

void TVDOBasePrinter::HideProgressWindow()
{
    if (!m_progress)
        return;
    // SetCloseAllowed is called before close(); the window is then destroyed, so the next show
    // builds a new one.
    m_progress->SetCloseAllowed(true);
    m_progress->close();
    m_progress.reset();
}

void TVDOBasePrinter::BeginPreview()
{
    // Another preview is still open, since g_preview is shared by all printers.
    if (g_preview)
        RaiseError(VDOPrintConsts::Fmt(VDOPrintConsts::SPrintingInProgress, {m_printerName}));
    // Released from the unique_ptr; g_preview holds it until EndPreview or DiscardPreview.
    g_preview = TfrmDlgGeneric::Create<TfrmVDOPreview>().release();
    g_preview->StartRecording();
    m_printing = true;
    // onStart, then onNewPage for the first page.
    DoEvent(m_onStart);
    DoEvent(m_onNewPage);
    if (m_showProgress)
        ShowProgressWindow();
}

void TVDOBasePrinter::EndPreview()
{
    // Freed however the viewing ends.
    std::unique_ptr<TfrmVDOPreview> preview(g_preview);
    if (preview)
        preview->EndRecording();
    m_printing = false;
    DoEvent(m_onTerminate);
    if (m_showProgress)
        HideProgressWindow();
    // Declared after preview, so on exit g_preview is cleared first and the window deleted after.
    // While ShowModal runs, PreviewWindow still returns the window.
    struct Release
    {
        ~Release() { g_preview = nullptr; }
    } release;
    if (preview)
        preview->ShowModal();
}

void TVDOBasePrinter::DiscardPreview()
{
    std::unique_ptr<TfrmVDOPreview> preview(g_preview);
    // Cleared at once, because nothing is shown.
    g_preview = nullptr;
    if (preview)
        preview->EndRecording();
    m_printing = false;
    // Hidden even when m_showProgress is off; HideProgressWindow does nothing without a window.
    HideProgressWindow();
}

QString TVDOBasePrinter::CurrentPrinterName()
{
    auto &system = platform::print::printSystem();
    const QString selected = selectedPrinter();
    // A selected printer that has since been removed is ignored in favour of the system default.
    if (!selected.isEmpty() && system.printerNames().contains(selected))
        return selected;
    return system.defaultPrinterName();
}

void TVDOBasePrinter::SelectPrinter(const QString &name)
{
    selectedPrinter() = name;
}

std::unique_ptr<QPrinter> TVDOBasePrinter::CreatePlatformPrinter(const QString &name)
{
    // The factory, when set, decides everything. Otherwise the QPrinter is high resolution, named
    // when a name is given, and left at its own default when the name is empty.
    if (printerFactory())
        return printerFactory()(name);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!name.isEmpty())
        printer->setPrinterName(name);
    return printer;
}

void TVDOBasePrinter::SetPlatformPrinterFactory(PlatformPrinterFactory factory)
{
    printerFactory() = std::move(factory);
}

TfrmVDOPreview *TVDOBasePrinter::PreviewWindow()
{
    return g_preview;
}
