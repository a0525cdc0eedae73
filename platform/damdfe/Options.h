#pragma once

// The command line of the printing program: key=value arguments.
//   a=<file>     the mdfeProc (or an MDFe issued in contingency); required
//   p=<n>        copies, 1 to 999 (default 1)
//   v=<n>        not 0: show the preview window, from which the user prints
//   i=<printer>  print on that printer; "selecionar" asks with the print dialog;
//                empty: the default printer
//   e=<file>     write the DAMDFE as a PDF file
//   iex=<n>      0: errors only on standard error (the caller reports them);
//                other values: errors also in a message window
//   o=<name>     "retrato" (portrait, the default) or "paisagem" (landscape)
// Without v, i or e the DAMDFE goes to the default printer.

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::damdfe {

inline const QString kSelectPrinter = QStringLiteral("selecionar");

struct Options
{
    QString file;
    int copies = 1;
    bool preview = false;
    std::optional<QString> printer; // given, possibly empty (the default printer)
    QString pdf;
    bool errorWindow = false;
    bool landscape = false;
    bool help = false;

    // What the run does after writing the PDF (if asked).
    enum class Target { None, Preview, Printer };
    Target target() const;
    // The preview or the print dialog: a run that cannot go on without a screen.
    bool needsWindow() const;
};

// Raises UsageError for an unknown, repeated or malformed option, a missing
// file or a bad number. "-h" or "--help" alone sets help.
Options parseOptions(const QStringList &arguments);

// The text printed for --help.
QString usageText();

} // namespace platform::damdfe
