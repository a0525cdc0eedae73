#include "lib/core/ui/ModalRunner.h"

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

int closeAsCancelled(QDialog &dialog)
{
    // reject() gives the program's dialogs mrCancel and a plain QDialog
    // Rejected; either way the caller sees a cancelled form.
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
    if (kind == ModalKind::Form && terminated())
        return closeAsCancelled(dialog);
    // Keep the runner alive even if the dialog replaces it while it runs.
    const std::shared_ptr<IModalRunner> runner = current();
    const int result = runner->run(dialog, kind);
    if (kind == ModalKind::Form && terminated())
        return closeAsCancelled(dialog);
    return result;
}

void requestTermination()
{
    terminated() = true;
    // Ends every event loop that runs now, modal ones included; before the
    // loop starts, its caller checks terminationRequested().
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool terminationRequested()
{
    return terminated();
}

void resetTermination()
{
    terminated() = false;
}

} // namespace ui
