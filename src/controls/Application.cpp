#include "src/controls/Application.h"

#include "lib/core/ui/ModalRunner.h"
#include "platform/os/ProgramIcon.h"
#include "platform/os/QtTranslations.h"
#include "platform/os/ui/IconFiles.h"
#include "src/controls/DCCpuInfo.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/WheelFocus.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>

namespace ui {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    SetupFloatingPoint();
    DCCpuInfo();
    installEventFilter(new WheelFocusFilter(this));
    platform::os::installQtTranslations();
    setWindowIcon(platform::os::iconFromFiles(platform::os::programIconFiles()));
}

Application::~Application() = default;

namespace {

// The child window that a press on a widget would focus: Qt walks up from the
// pressed widget to the first one that takes focus by click. A press on a
// tool-bar button or a bare part of a form ends at the child window itself.
QMdiSubWindow *childWindowFocusedByPress(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(receiver);
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
            return qobject_cast<QMdiSubWindow *>(w);
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // A press on what takes no focus leaves the focus where it is, as a
        // form's tool buttons and empty areas always did: otherwise the child
        // window took the focus and the edit being typed in ran its exit
        // handler (a code looked up, a value refused) before the button's
        // action, which then saw the edit as left.
        if (QMdiSubWindow *child = childWindowFocusedByPress(receiver, event)) {
            QWidget *focused = focusWidget();
            if (focused && focused != child && child->isAncestorOf(focused)) {
                const Qt::FocusPolicy policy = child->focusPolicy();
                child->setFocusPolicy(Qt::NoFocus);
                // The press may close the child window.
                struct Restore
                {
                    QPointer<QMdiSubWindow> child;
                    Qt::FocusPolicy policy;
                    ~Restore()
                    {
                        if (child)
                            child->setFocusPolicy(policy);
                    }
                } restore{child, policy};
                return QApplication::notify(receiver, event);
            }
        }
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
