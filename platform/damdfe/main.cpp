// mdfe-damdfe: prints the DAMDFE of an MDF-e. The command line is described
// in Options.h and in the README; errors go to standard error, marked, with an
// exit code of their own (Errors.h).

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/ManifestReader.h"
#include "platform/damdfe/Options.h"
#include "platform/damdfe/Output.h"
#include "platform/damdfe/PreviewWindow.h"
#include "platform/damdfe/Renderer.h"
#include "platform/os/ProgramIcon.h"
#include "platform/os/QtTranslations.h"
#include "platform/os/ui/IconFiles.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

using namespace platform::damdfe;

namespace {

void report(const QString &message, bool window)
{
    // Marked line by line: the caller tells it from Qt's own notes.
    for (const QString &line : message.split(QLatin1Char('\n')))
        std::fprintf(stderr, "%s%s\n", kMessageMarker, line.toLocal8Bit().constData());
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
    const Renderer renderer(manifest,
                            options.landscape ? Renderer::Orientation::Landscape
                                              : Renderer::Orientation::Portrait);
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

// How the run meets the screen, chosen before the application object exists:
// Qt aborts the process when the platform it was told to use cannot start.
enum class Screen {
    None,     // nothing is shown: the offscreen platform, no display needed
    Given,    // the platform the environment names (QT_QPA_PLATFORM)
    Fallback, // the desktop's display if it answers, otherwise none
    Missing,  // a window is needed and there is no display to show it on
};

Screen chooseScreen(const Options &options)
{
    const bool window = options.needsWindow() || options.errorWindow;
    if (!window)
        return Screen::None;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return Screen::Given;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return options.needsWindow() ? Screen::Missing : Screen::None;
    return Screen::Fallback;
}

QString noScreenMessage(const Options &options)
{
    return QStringLiteral("Não há tela disponível para %1: a variável DISPLAY não está definida "
                          "ou o servidor gráfico não responde. Sem tela, use e=<arquivo.pdf> para "
                          "gravar o PDF ou i=<impressora> para imprimir.")
        .arg(options.target() == Options::Target::Preview
                 ? QStringLiteral("a visualização do DAMDFE")
                 : QStringLiteral("o diálogo de impressão do DAMDFE"));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    Options options;
    try {
        options = parseOptions(arguments);
    } catch (const UsageError &e) {
        report(QStringLiteral("%1\nmdfe-damdfe --help mostra as opções.").arg(e.message()), false);
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }

    const Screen screen = chooseScreen(options);
    switch (screen) {
    case Screen::None:
        // A run that shows nothing never reaches for a display, whatever the
        // environment names.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        options.errorWindow = false;
        break;
    case Screen::Given:
        break;
    case Screen::Fallback:
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland;offscreen"
                                                                          : "xcb;offscreen");
        break;
    case Screen::Missing:
        report(noScreenMessage(options), false);
        return ExitUnexpected;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mdfe-damdfe"));
    platform::os::installQtTranslations();
    QApplication::setWindowIcon(platform::os::iconFromFiles(platform::os::programIconFiles()));
    if (screen == Screen::Fallback
        && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        if (options.needsWindow()) {
            report(noScreenMessage(options), false);
            return ExitUnexpected;
        }
        options.errorWindow = false;
    }
    try {
        return run(app, options);
    } catch (const Error &e) {
        report(e.message(), options.errorWindow);
        return e.code();
    } catch (const std::exception &e) {
        report(QStringLiteral("Erro inesperado ao imprimir o DAMDFE: %1").arg(QString::fromUtf8(e.what())),
               options.errorWindow);
        return ExitUnexpected;
    }
}
