/*
 * Adapts the status dialog to the IStatusWindow handle. Each StatusWindow owns the dialog returned
 * by ShowStatusDialog and closes it in its destructor, so the dialog lives exactly as long as the
 * handle.
 */
#include "src/controls/ControlsUserInterface.h"

#include "src/controls/fmDlgStatus.h"

#include <QProgressBar>

namespace ui {
namespace {

class StatusWindow final : public IStatusWindow
{
public:
    explicit StatusWindow(const StatusWindowOptions &options)
    {
        TNotifyEvent interrupt;
        if (options.onInterrupt) {
            // The interrupt callback ignores the sender; with no callback, the event stays empty.
            interrupt = [callback = options.onInterrupt](QObject *) { callback(); };
        }
        m_dialog = ShowStatusDialog(options.message, options.showProgress, options.maximum,
                                    std::move(interrupt));
    }
    ~StatusWindow() override { CloseStatusDialog(m_dialog); }

    void setMessage(const QString &message) override
    {
        // Calls do nothing when no dialog is held.
        if (m_dialog)
            m_dialog->SetMessage(message);
    }
    void setProgress(int position) override
    {
        if (!m_dialog)
            return;
        m_dialog->pbStatus->setValue(position);
        // repaint paints at once, so the bar moves even while the caller's long work keeps the
        // event loop from running.
        m_dialog->pbStatus->repaint();
    }

private:
    std::unique_ptr<TfrmDlgStatus> m_dialog;
};

} // namespace

std::unique_ptr<IStatusWindow> ControlsUserInterface::showStatusWindow(
    const StatusWindowOptions &options)
{
    return std::make_unique<StatusWindow>(options);
}

} // namespace ui

namespace ui {

void ControlsUserInterface::processEvents()
{
    TfrmDlgStatus::ProcessStatusEvents();
}

} // namespace ui
