/*
 * The information box: the constructor builds the designer form, exposes its label and text box
 * and sets the help topic. ShowInfo creates the box, sets caption and text, and runs it modally;
 * FormCreate is left empty.
 */
#include "src/registers/fmDlgShowInfo.h"

#include "ui_fmDlgShowInfo.h"

#include "src/controls/fmAjuda.h"

#include <QPlainTextEdit>

TfrmDlgShowInfo::TfrmDlgShowInfo(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgShowInfo>())
{
    m_ui->setupUi(this);
    lblInformacoes = m_ui->lblInformacoes;
    memInformacoes = m_ui->memInformacoes;
    HelpContext = hcInformacoes;
}

TfrmDlgShowInfo::~TfrmDlgShowInfo() = default;

void TfrmDlgShowInfo::FormCreate() {}

void ShowInfo(const QString &Caption, const QString &Text)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgShowInfo>();
    dialog->setWindowTitle(Caption);
    // Plain text, so any markup in Text shows literally.
    dialog->memInformacoes->setPlainText(Text);
    dialog->ShowModal();
}
