#pragma once

// The small window shown while a text-mode document prints: a printer that
// moves (six frames, one every 500 ms while the event loop runs) and
// "Imprimindo. Por favor, aguarde...". It has no frame, stays on top, is not
// modal, and refuses to close until the printer allows it (SetCloseAllowed),
// so the user cannot dismiss it while the document prints.

#include "src/controls/fmDlgGeneric.h"

#include <QPixmap>

class QLabel;
class QTimer;
class TBevel;

class TfrmVDOPrintProgress : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmVDOPrintProgress(QWidget *parent = nullptr);
    ~TfrmVDOPrintProgress() override;

    bool CloseAllowed() const { return m_closeAllowed; }
    void SetCloseAllowed(bool allowed) { m_closeAllowed = allowed; }
    // The animation frame painted next (0..5).
    int Frame() const { return m_frame; }

    // The timer's tick: repaints the picture, then moves to the next frame.
    void timPrintingTimer();

    void done(int result) override;

    TBevel *Bevel1 = nullptr;
    QLabel *lblPrinting = nullptr;
    QWidget *ptbPrinting = nullptr;
    QTimer *timPrinting = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ptbPrintingPaint(class QPainter &painter);

    QPixmap m_bitmap;
    int m_frame = 0;
    bool m_closeAllowed = false;
};
