// mdfe-damdfe: prints the DAMDFE of an MDF-e. The command line is described
// in Options.h and in the README; errors go to standard error with an exit
// code of their own (Errors.h).

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/ManifestReader.h"
#include "platform/damdfe/Options.h"
#include "platform/damdfe/Output.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "platform/os/QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace platform::damdfe;

namespace {

void report(const QString &message, bool window)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    if (window && !autoClose())
        QMessageBox::critical(nullptr, QStringLiteral("DAMDFE"), message);
}

// With MDFE_SCREENSHOTS set, the preview leaves a picture of itself there.
void saveScreenshot(QWidget &window, const QString &key)
{
    const QString folder = qEnvironmentVariable("MDFE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(QStringLiteral("damdfe-preview-%1.png").arg(key)));
}

int run(QApplication &app, const Options &options)
{
    const Manifest manifest = readManifestFile(options.file);
    const Renderer renderer(manifest);
    if (!options.pdf.isEmpty())
        writePdf(renderer, manifest, options.pdf);
    switch (options.target()) {
    case Options::Target::None:
        break;
    case Options::Target::Printer:
        printDamdfe(renderer, manifest, options);
        break;
    case Options::Target::Preview: {
        PreviewWindow window(renderer, manifest, options.copies, options.printer.value_or(QString()));
        window.show();
        if (autoClose()) {
            QTimer::singleShot(0, &window, [&window, &manifest] {
                saveScreenshot(window, manifest.key);
                window.close();
            });
        }
        app.exec();
        break;
    }
    }
    return ExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    std::optional<Options> options;
    QString usageError;
    try {
        options = parseOptions(arguments);
    } catch (const UsageError &e) {
        usageError = e.message();
    }
    if (options && options->help) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    // Writing a PDF needs no screen: such a run works without a display.
    if (options && options->target() == Options::Target::None && !options->errorWindow
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mdfe-damdfe"));
    platform::os::installQtTranslations();
    if (!options) {
        report(QStringLiteral("%1\nmdfe-damdfe --help mostra as opções.").arg(usageError), false);
        return ExitUsage;
    }
    try {
        return run(app, *options);
    } catch (const Error &e) {
        report(e.message(), options->errorWindow);
        return e.code();
    } catch (const std::exception &e) {
        report(QStringLiteral("Erro inesperado ao imprimir o DAMDFE: %1").arg(QString::fromUtf8(e.what())),
               options->errorWindow);
        return ExitUnexpected;
    }
}
