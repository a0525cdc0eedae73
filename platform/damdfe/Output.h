#pragma once

// Where the DAMDFE goes: a PDF file or a printer of the print system.

#include <QString>

class QPrinter;

namespace platform::damdfe {

class Renderer;
struct Manifest;
struct Options;

// Writes the PDF through a temporary file, so that a failure leaves no
// half-written file behind. Raises OutputError.
void writePdf(const Renderer &renderer, const Manifest &manifest, const QString &path);

// Prints on the printer the options name: "selecionar" asks with the print
// dialog (false when the user cancels it), an empty name means the default
// printer. Raises OutputError for an unknown printer, when there is no
// printer at all, or when the job fails.
bool printDamdfe(const Renderer &renderer, const Manifest &manifest, const Options &options);

// A printer set up for the DAMDFE: A4 in the renderer's orientation, the
// document's own margins, the job named after the key, the copies asked for.
void preparePrinter(QPrinter &printer, const Renderer &renderer, const Manifest &manifest,
                    int copies);

// Renders on a printer already chosen, making the copies itself when the
// print system cannot. Raises OutputError.
void printOn(QPrinter &printer, const Renderer &renderer);

// When set (MDFE_DAMDFE_AUTOCLOSE=1), windows close as soon as they are
// shown and dialogs count as cancelled: for tests and unattended runs.
bool autoClose();

} // namespace platform::damdfe
