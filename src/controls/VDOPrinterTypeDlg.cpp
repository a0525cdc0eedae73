/*
 * Builds the printer-type dialog: two radio buttons in a group box and an OK button, with captions
 * set in FormCreate. The choice preset through SetChoice is applied to the radio buttons each time
 * the dialog is shown. Every done or close attempt first copies the radio buttons back into
 * m_choice. The base done or close then goes through only after OK has been clicked, or while
 * ui::terminationRequested() is true; other attempts are swallowed.
 */
#include "src/controls/VDOPrinterTypeDlg.h"

#include "lib/core/ui/ModalResult.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/VDOPrintConsts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TfrmVDOPrinterTypeDlg::TfrmVDOPrinterTypeDlg(QWidget *parent)
    : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmVDOPrinterTypeDlg"));
    // A dialog frame without the title-bar buttons: only OK closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(242, 123);

    gbxMain = new QGroupBox(this);
    gbxMain->setObjectName(QStringLiteral("gbxMain"));
    gbxMain->setGeometry(6, 5, 230, 75);

    VDOPrintConsts::InitResources();
    imgCanvasIcon = new QLabel(gbxMain);
    imgCanvasIcon->setObjectName(QStringLiteral("imgCanvasIcon"));
    imgCanvasIcon->setGeometry(12, 18, 24, 24);
    imgCanvasIcon->setPixmap(QPixmap(QStringLiteral(":/vdoprint/canvas.png")));

    imgDotMatrixIcon = new QLabel(gbxMain);
    imgDotMatrixIcon->setObjectName(QStringLiteral("imgDotMatrixIcon"));
    imgDotMatrixIcon->setGeometry(12, 45, 24, 24);
    imgDotMatrixIcon->setPixmap(QPixmap(QStringLiteral(":/vdoprint/dotmatrix.png")));

    rbtCanvas = new QRadioButton(gbxMain);
    rbtCanvas->setObjectName(QStringLiteral("rbtCanvas"));
    rbtCanvas->setGeometry(44, 20, 180, 20);
    // Both radio buttons share the parent gbxMain and are auto-exclusive, so checking one unchecks
    // the other; showEvent later sets the real state from m_choice.
    rbtCanvas->setChecked(true);

    rbtDotMatrix = new QRadioButton(gbxMain);
    rbtDotMatrix->setObjectName(QStringLiteral("rbtDotMatrix"));
    rbtDotMatrix->setGeometry(44, 47, 180, 20);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(83, 90, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVDOPrinterTypeDlg::btnOKClick);
}

TfrmVDOPrinterTypeDlg::~TfrmVDOPrinterTypeDlg() = default;

void TfrmVDOPrinterTypeDlg::FormCreate()
{
    TfrmDlgGeneric::FormCreate();
    using namespace VDOPrintConsts;
    // The captions come from the message table here rather than in the constructor.
    setWindowTitle(Text(STypeDlgCaption));
    gbxMain->setTitle(Text(STypeDlgGroup));
    rbtCanvas->setText(Text(STypeDlgCanvas));
    rbtDotMatrix->setText(Text(STypeDlgDotMatrix));
    btnOK->setText(Text(STypeDlgOK));
}

void TfrmVDOPrinterTypeDlg::showEvent(QShowEvent *event)
{
    TfrmDlgGeneric::showEvent(event);
    // Any choice other than 0 selects the dot-matrix button.
    if (m_choice == 0)
        rbtCanvas->setChecked(true);
    else
        rbtDotMatrix->setChecked(true);
}

void TfrmVDOPrinterTypeDlg::btnOKClick()
{
    // The flag is set before done, so the override lets this call through to the base.
    m_okPressed = true;
    done(ui::mrOk);
}

void TfrmVDOPrinterTypeDlg::RecordChoice()
{
    // Anything but a checked canvas button reads as 1.
    m_choice = rbtCanvas->isChecked() ? 0 : 1;
}

void TfrmVDOPrinterTypeDlg::done(int result)
{
    // The choice is recorded before the refusal, so Choice() is current even while the dialog
    // stays open.
    RecordChoice();
    // A program that is ending closes every form, this one too.
    if (!m_okPressed && !ui::terminationRequested())
        return;
    TfrmDlgGeneric::done(result);
}

void TfrmVDOPrinterTypeDlg::closeEvent(QCloseEvent *event)
{
    RecordChoice();
    // As in done: recorded first, then the close is refused unless OK was pressed or the program
    // is ending.
    if (!m_okPressed && !ui::terminationRequested()) {
        event->ignore();
        return;
    }
    TfrmDlgGeneric::closeEvent(event);
}
