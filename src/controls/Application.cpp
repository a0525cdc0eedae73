#include "src/controls/Application.h"

#include "lib/core/ui/ModalRunner.h"
#include "src/controls/DCCpuInfo.h"
#include "src/controls/ErrorHandling.h"

namespace ui {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    SetupFloatingPoint();
    DCCpuInfo();
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException();
        return false;
    }
}

int Application::run()
{
    if (terminationRequested())
        return 0;
    return exec();
}

} // namespace ui
