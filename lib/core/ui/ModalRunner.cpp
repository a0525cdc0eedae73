#include "lib/core/ui/ModalRunner.h"

#include "platform/os/EndSignals.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

namespace ui {
namespace {

class ExecRunner final : public IModalRunner
{
public:
    int run(QDialog &dialog, ModalKind) override { return dialog.exec(); }
};

std::shared_ptr<IModalRunner> &current()
{
    static std::shared_ptr<IModalRunner> runner = std::make_shared<ExecRunner>();
    return runner;
}

bool &terminated()
{
    static bool flag = false;
    return flag;
}

bool &quiet()
{
    static bool flag = false;
    return flag;
}

bool &interrupted()
{
    static bool flag = false;
    return flag;
}

bool closesAtOnce(ModalKind kind)
{
    return (kind == ModalKind::Form && terminated()) || quietTerminationRequested();
}

int closeAsCancelled(QDialog &dialog)
{
    // reject() gives the program's dialogs mrCancel and a plain QDialog
    // Rejected; either way the caller sees a cancelled form.
    if (quietTerminationRequested())
        noteEndInterruption();
    dialog.reject();
    return dialog.result();
}

} // namespace

IModalRunner &modalRunner()
{
    return *current();
}

void setModalRunner(std::shared_ptr<IModalRunner> runner)
{
    current() = runner ? std::move(runner) : std::make_shared<ExecRunner>();
}

int execModal(QDialog &dialog, ModalKind kind)
{
    if (closesAtOnce(kind))
        return closeAsCancelled(dialog);
    // Keep the runner alive even if the dialog replaces it while it runs.
    const std::shared_ptr<IModalRunner> runner = current();
    const int result = runner->run(dialog, kind);
    if (closesAtOnce(kind))
        return closeAsCancelled(dialog);
    return result;
}

void requestTermination(Termination how)
{
    terminated() = true;
    if (how == Termination::Quiet)
        quiet() = true;
    // Ends every event loop that runs now, modal ones included; before the
    // loop starts, its caller checks terminationRequested().
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool terminationRequested()
{
    return terminated();
}

bool quietTerminationRequested()
{
    return quiet() || platform::os::endSignal() != 0;
}

void noteEndInterruption()
{
    interrupted() = true;
}

bool endInterruptedAnOperation()
{
    return interrupted();
}

void resetTermination()
{
    terminated() = false;
    quiet() = false;
    interrupted() = false;
}

} // namespace ui
