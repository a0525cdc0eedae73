#pragma once

// The application object of the program. Its notify() lets no exception
// reach the Qt event loop: an error raised by any event handler (a paint, a
// key, a timer, a slot called from an event) goes to ui::handleException and
// so to the application's error handler (src/controls/ErrorHandling.h).
//
// Constructing it also does what the program's start-up units do before any
// window exists: the floating-point set-up and the processor identification
// (src/controls/DCCpuInfo.h), Qt's own texts in Portuguese
// (platform/os/QtTranslations.h), the program's icon on every window
// (platform/os/ProgramIcon.h), and the wheel reaching combo and spin boxes
// only when they have the focus (src/controls/WheelFocus.h).
//
//     ui::Application app(argc, argv);
//     ... start-up ...
//     return app.run();   // 0 at once when termination was requested

#include <QApplication>

namespace ui {

class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the event loop unless termination was requested before it could
    // start (ui::requestTermination, lib/core/ui/ModalRunner.h).
    static int run();
};

} // namespace ui
