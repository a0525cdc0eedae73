#pragma once

// Header-only: code without Qt Widgets may compare with these values.

namespace ui {

// The results a modal window ends with (the values callers compare with;
// QDialog::Rejected is mrNone). Message boxes answer with the button's value.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

} // namespace ui
