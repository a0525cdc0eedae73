#pragma once

// "Seleção de impressora": the modal dialog in which the user says whether
// the document goes to an ink-jet or laser printer (choice 0, printed through
// the graphical printer) or to a dot-matrix one (choice 1, raw). The caller
// sets the choice before showing it; the dialog closes only through OK, and
// every attempt to close it records the choice.
//
//     auto dialog = TfrmDlgGeneric::Create<TfrmVDOPrinterTypeDlg>();
//     dialog->SetChoice(1);
//     dialog->ShowModal();
//     tipo = dialog->Choice();

#include "src/controls/fmDlgGeneric.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TfrmVDOPrinterTypeDlg : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmVDOPrinterTypeDlg(QWidget *parent = nullptr);
    ~TfrmVDOPrinterTypeDlg() override;

    // 0 graphical, 1 dot matrix.
    int Choice() const { return m_choice; }
    void SetChoice(int choice) { m_choice = choice; }
    bool OKPressed() const { return m_okPressed; }

    void done(int result) override;

    QGroupBox *gbxMain = nullptr;
    QLabel *imgCanvasIcon = nullptr;
    QLabel *imgDotMatrixIcon = nullptr;
    QRadioButton *rbtCanvas = nullptr;
    QRadioButton *rbtDotMatrix = nullptr;
    QPushButton *btnOK = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void btnOKClick();
    void RecordChoice();

    int m_choice = 0;
    bool m_okPressed = false;
};
