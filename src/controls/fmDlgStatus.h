#pragma once

// The modeless status window shown while a long operation runs on the
// user-interface thread: a message, optionally a progress bar and an
// "Interromper" button. It has no title bar and takes no input but that
// button.
//
//     auto status = ShowStatusDialog("Aguarde, processando...", false, 100, {});
//     ... status->SetMessage("Carregando dados"); ...
//     CloseStatusDialog(status);          // hides, destroys, empties the handle
//
// "Interromper" never raises: it calls the interrupt handler (with the
// window as sender) and sets the window's interruption flag. What the handler
// raises is kept as the reason. The running operation finds out by polling:
// CheckInterrompido() between its own steps, and PollInterruption() from a
// transfer's progress callback (the shell makes it the web services' poll),
// which also lets the window repaint and its button be pressed.

#include "src/controls/ControlTypes.h"
#include "src/controls/fmDlgGeneric.h"

#include <exception>
#include <memory>
#include <optional>

class QProgressBar;
class TBevel;
class TPanel;
class TkxButton;
class TkxLabel;

class TfrmDlgStatus : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmDlgStatus(QWidget *parent = nullptr);
    ~TfrmDlgStatus() override;

    // Caption of Label1, painted at once.
    void SetMessage(const QString &text);
    QString Message() const;

    void SetOnInterromper(TNotifyEvent handler);
    bool Interrompido() const { return m_interrompido; }
    // After "Interromper": raises what the interrupt handler raised, or
    // EAbort when it raised nothing. Before: nothing.
    void CheckInterrompido() const;
    // The message the interruption stops an operation with.
    QString InterruptReason() const;

    // For a transfer's progress callback: repaints the open status windows
    // and lets their buttons be pressed (every other input is dropped),
    // then returns the reason when one of them was interrupted. Once the
    // program was asked from outside to end (ui::quietTerminationRequested),
    // every transfer is interrupted, status window or not.
    static std::optional<QString> PollInterruption();
    // One turn of the event loop during long work: windows repaint and
    // timers run, but user input reaches only the status windows.
    static void ProcessStatusEvents();

    TkxLabel *Label1 = nullptr;
    TkxButton *btnCancelar = nullptr;
    TBevel *Bevel1 = nullptr;
    TPanel *Panel1 = nullptr;
    TkxLabel *kxLabel1 = nullptr;
    QProgressBar *pbStatus = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void btnCancelarClick();

    TNotifyEvent m_onInterromper;
    bool m_interrompido = false;
    std::exception_ptr m_interruptError;
};

// Creates and shows a status window (see above). With an interrupt handler
// the "Interromper" button shows and the progress bar, 290 pixels wide, gets
// the given maximum; without one the bar keeps 365 pixels and maximum 100.
// The bar shows when MostrarProgresso is true.
std::unique_ptr<TfrmDlgStatus> ShowStatusDialog(const QString &Mensagem,
                                                bool MostrarProgresso,
                                                int Maximo,
                                                TNotifyEvent OnInterromper);

// Hides and destroys the window and empties the handle; an empty handle is
// left alone.
void CloseStatusDialog(std::unique_ptr<TfrmDlgStatus> &Dialog);
