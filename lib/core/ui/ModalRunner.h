#pragma once

// Every modal dialog of the program runs through one runner, so that
//  - tests can drive a dialog without blocking (they register a runner that
//    shows it, lets the test work on it and returns its result), and
//  - once termination of the program was requested (a start-up step failed),
//    every form shown afterwards closes at once as cancelled.
//
//     TfrmDlgAlgo dialog;
//     if (ui::execModal(dialog) == ui::mrOk) ...
//
// Message boxes run through the runner too, but with ModalKind::Message:
// they are still shown after a termination request, so no error is lost.
// A quiet termination (the program asked from outside to end: a signal)
// asks nothing at all: boxes close at once too, each with the answer its Esc
// gives (Cancel, else No, else its only button).

#include "lib/core/ui/ModalResult.h"

#include <memory>

class QDialog;

namespace ui {

enum class ModalKind { Form, Message };

class IModalRunner
{
public:
    virtual ~IModalRunner() = default;
    // Shows the dialog modally and returns its result once it is closed.
    virtual int run(QDialog &dialog, ModalKind kind) = 0;
};

// The runner in use: QDialog::exec unless one was registered.
IModalRunner &modalRunner();
// Replaces the runner; nullptr restores QDialog::exec.
void setModalRunner(std::shared_ptr<IModalRunner> runner);

// Runs the dialog through the runner. A form asked for after a termination
// request is not shown: it is rejected at once (mrCancel for the program's
// dialogs) and that result returned; a form still open when termination is
// requested ends the same way. After a quiet termination request message
// boxes do the same.
int execModal(QDialog &dialog, ModalKind kind = ModalKind::Form);

enum class Termination { ShowMessages, Quiet };

// The program is to end: modal forms from now on close as cancelled and every
// event loop running ends (the application's as soon as it starts, when it
// is not running yet: callers of exec check terminationRequested()). Quiet
// also closes message boxes at once; a quiet request is never made loud again.
void requestTermination(Termination how = Termination::ShowMessages);
bool terminationRequested();
// A quiet termination was requested, or an end signal arrived that the event
// loop has not yet handled (platform/os/EndSignals.h): from the signal on,
// nothing is asked, even while the thread was too busy to see it.
bool quietTerminationRequested();
// The end asked for from outside cut an operation short: a form, prompt or
// box closed as cancelled, a transfer cut off, a connection cut. What fails
// after that is the cut's doing; a failure while nothing was cut is a fault
// of its own.
void noteEndInterruption();
bool endInterruptedAnOperation();
// Forgets a termination request (tests).
void resetTermination();

} // namespace ui
