#pragma once

// The user-interface implementation the shell registers at start-up:
//
//     ui::setUserInterface(std::make_shared<ui::ControlsUserInterface>());
//
// It is ui::QtUserInterface (message boxes, general boxes, prompts, wait
// cursor) with the program's own status window: showStatusWindow shows a
// TfrmDlgStatus (src/controls/fmDlgStatus.h) and the window is destroyed with
// the handle it returns. setProgress moves its progress bar; an interrupt
// callback shows "Interromper", whose press calls it. processEvents lets
// windows repaint while long work runs, with user input reaching only the
// status windows.

#include "lib/core/ui/QtUserInterface.h"

namespace ui {

class ControlsUserInterface : public QtUserInterface
{
public:
    std::unique_ptr<IStatusWindow> showStatusWindow(const StatusWindowOptions &options) override;
    void processEvents() override;
};

} // namespace ui
