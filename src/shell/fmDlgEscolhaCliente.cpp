/*
 * Builds the customer chooser: a fixed, non-editable combo whose item index is the customer code.
 * FormCreate selects the stored code, and ChooseCustomerPersonalization selects the caller's index
 * and hands back the chosen index on Ok.
 */
#include "src/shell/fmDlgEscolhaCliente.h"

#include "lib/core/ui/ModalResult.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxCtrls.h"
#include "src/data/dmConfig.h"

#include <QComboBox>

QStringList ClientesPersonalizados()
{
    QStringList itens{QStringLiteral("Padrao")};
    // Numbers 1 to 41 are padded to two digits: "Cliente 01" up to "Cliente 41". With "Padrao" at
    // index 0 this makes 42 items.
    for (int i = 1; i <= 41; ++i)
        itens << QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0'));
    return itens;
}

TfrmDlgEscolhaCliente::TfrmDlgEscolhaCliente(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgEscolhaCliente"));
    HelpContext = hcEscolhaCliente;
    setWindowTitle(QStringLiteral("Personalização de Clientes"));
    resize(360, 122);
    Label1 = new TkxLabel(QStringLiteral("Cliente:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetTransparent(true);
    Label1->move(12, 56);
    cboCliente = new QComboBox(this);
    cboCliente->setObjectName(QStringLiteral("cboCliente"));
    cboCliente->setEditable(false);
    cboCliente->addItems(ClientesPersonalizados());
    cboCliente->setGeometry(60, 52, 288, 22);
}

TfrmDlgEscolhaCliente::~TfrmDlgEscolhaCliente() = default;

void TfrmDlgEscolhaCliente::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    // Without a configuration, the combo keeps whatever it had.
    if (TConfig *config = Config())
        cboCliente->setCurrentIndex(config->GetCodCliente());
}

bool ChooseCustomerPersonalization(int &index)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgEscolhaCliente>();
    // The caller's index is applied to the created dialog before it shows.
    dialogo->cboCliente->setCurrentIndex(index);
    if (dialogo->ShowModal() != ui::mrOk)
        return false;
    // The combo's position is the value returned, not its text.
    index = dialogo->cboCliente->currentIndex();
    return true;
}
