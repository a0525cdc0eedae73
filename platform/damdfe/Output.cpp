/*
 * Sends a rendered DAMDFE to its destinations. writePdf saves it as a PDF, and printDamdfe
 * resolves a printer (named, default, or chosen in the print dialog) and prints. The Renderer
 * supplies the page layout and does all drawing, so both paths share it. Failures raise
 * OutputError with a message for the user.
 */
#include "platform/damdfe/Output.h"

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/Options.h"
#include "platform/damdfe/Renderer.h"

#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace platform::damdfe {

// Any non-zero integer in the variable turns it on. An unset or non-numeric value reads as 0.
bool autoClose()
{
    return qEnvironmentVariableIntValue("MDFE_DAMDFE_AUTOCLOSE") != 0;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
// leaves any existing file at that path untouched.
void writePdf(const Renderer &renderer, const Manifest &manifest, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OutputError(QStringLiteral("Não foi possível criar o arquivo PDF %1: %2")
                              .arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(renderer.pageLayout());
        writer.setResolution(600);
        writer.setTitle(QStringLiteral("DAMDFE %1").arg(manifest.key));
        writer.setCreator(QStringLiteral("mdfe-damdfe"));
        renderer.render(writer);
    }
    if (!file.commit())
        throw OutputError(QStringLiteral("Não foi possível gravar o arquivo PDF %1: %2")
                              .arg(path, file.errorString()));
}

// setFullPage puts the origin at the paper corner rather than inside the printer margins, so the
// renderer's page layout positions are kept.
void preparePrinter(QPrinter &printer, const Renderer &renderer, const Manifest &manifest,
                    int copies)
{
    printer.setPageLayout(renderer.pageLayout());
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("DAMDFE %1").arg(manifest.key));
    printer.setCreator(QStringLiteral("mdfe-damdfe"));
    printer.setCopyCount(copies);
}

// Sends the whole job. For example, with 3 copies on a driver that supports copies, one rendering
// is sent and the driver repeats it; otherwise three are rendered into the job. max guards against
// a copy count of 0.
void printOn(QPrinter &printer, const Renderer &renderer)
{
    // Some drivers take no copy count; then every copy goes in the job.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    renderer.render(printer, std::max(1, copies));
}

// Returns true once the job has been sent, and false when nothing was printed: with auto-close in
// the dialog path, or when the dialog is cancelled.
bool printDamdfe(const Renderer &renderer, const Manifest &manifest, const Options &options)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString name = options.printer.value_or(QString());
    if (name.compare(kSelectPrinter, Qt::CaseInsensitive) == 0) {
        // Prepared before the dialog, so the dialog opens with the layout and copy count already
        // set; the user's changes then apply to the same printer.
        preparePrinter(printer, renderer, manifest, options.copies);
        if (autoClose())
            return false;
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QStringLiteral("Imprimir DAMDFE"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    } else {
        const QStringList available = QPrinterInfo::availablePrinterNames();
        QString chosen = name;
        if (chosen.isEmpty()) {
            chosen = QPrinterInfo::defaultPrinterName();
            if (chosen.isEmpty())
                throw OutputError(
                    QStringLiteral("Não há impressora padrão definida no sistema para o DAMDFE"));
        } else if (!available.contains(chosen)) {
            throw OutputError(QStringLiteral("Impressora não encontrada: %1 (disponíveis: %2)")
                                  .arg(chosen,
                                       available.isEmpty() ? QStringLiteral("nenhuma")
                                                           : available.join(QStringLiteral(", "))));
        }
        printer.setPrinterName(chosen);
        preparePrinter(printer, renderer, manifest, options.copies);
    }
    // Checked on both paths, since the name chosen in the dialog or the default printer can still
    // be unusable.
    if (!printer.isValid())
        throw OutputError(
            QStringLiteral("A impressora %1 não está disponível").arg(printer.printerName()));
    printOn(printer, renderer);
    return true;
}

} // namespace platform::damdfe
