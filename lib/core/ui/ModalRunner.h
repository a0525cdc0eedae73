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
// requested ends the same way.
int execModal(QDialog &dialog, ModalKind kind = ModalKind::Form);

// The program is to end: modal forms from now on close as cancelled and the
// event loop of the application ends (at once when it is running, as soon as
// it starts otherwise: callers of exec check terminationRequested()).
void requestTermination();
bool terminationRequested();
// Forgets a termination request (tests).
void resetTermination();

} // namespace ui
