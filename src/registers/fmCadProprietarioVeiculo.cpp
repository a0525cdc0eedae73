/*
 * Builds the vehicle-owner register on the shared MDF-e register form. The constructor places the
 * Designer controls in the client area, binds each one to a column of the base's DSDados and sets
 * the tab order. FormCreate then installs the owner search as the base's FuncaoPesquisa. The base
 * calls back CriarCadastro for the TProprietarioVeiculo business object, ConfirmarGravacao before
 * a save and RegistroNaoEncontrado when a code look-up fails.
 */
#include "src/registers/fmCadProprietarioVeiculo.h"

#include "ui_fmCadProprietarioVeiculo.h"

#include "lib/core/uAppCore.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/registers/dmProprietarioVeiculo.h"
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"

#include <QLabel>

namespace {

// The same key the vehicle form checks before its owner search.
const QString kChave = QStringLiteral("VEICULO_PROP");

} // namespace

TfrmCadProprietarioVeiculo::TfrmCadProprietarioVeiculo(QWidget *parent)
    : TfrmCadMDFe(kChave, parent)
{
    setObjectName(QStringLiteral("frmCadProprietarioVeiculo"));
    HelpContext = hcCadProprietarios;
    setWindowTitle(QStringLiteral("Cadastro do Proprietário de Veículo "));

    // MontarControles moves the controls laid out on this container into the client area, beside
    // the base's code and description edits.
    auto *container = new QWidget;
    // form is a local object; only the widget pointers it fills are kept, and they are copied into
    // members before the widgets move.
    Ui::frmCadProprietarioVeiculo form;
    form.setupUi(container);
    lblCPF_CNPJ = form.lblCPF_CNPJ;
    edtCPF_CNPJ = form.edtCPF_CNPJ;
    lblIE = form.lblIE;
    edtIE = form.edtIE;
    lblRNTRC = form.lblRNTRC;
    edtRNTRC = form.edtRNTRC;
    lblUF = form.lblUF;
    lkEditUF = form.lkEditUF;
    rgTipo = form.rgTipo;
    MontarControles(container);

    // The base's second label reads "Nome" because CampoDescricao binds edtDescricao to NOME;
    // adjustSize fits the label to the new text.
    Label2->setText(QStringLiteral("Nome"));
    Label2->adjustSize();
    edtDescricao->setToolTip(QStringLiteral("Nome do proprietário do veículo"));

    edtCPF_CNPJ->setDataSource(DSDados);
    edtCPF_CNPJ->setDataField(QStringLiteral("cpf_cnpj"));
    edtIE->setCharCase(ecUpperCase);
    edtIE->setDataSource(DSDados);
    edtIE->setDataField(QStringLiteral("ie"));
    edtRNTRC->setDataSource(DSDados);
    edtRNTRC->setDataField(QStringLiteral("rntrc"));
    // LigarUFs makes qryUFs and binds the look-up to uf; the base's FormCreate opens the state
    // list.
    LigarUFs(lkEditUF, QStringLiteral("uf"));
    rgTipo->setColumns(3);
    rgTipo->setItems({QStringLiteral("&0. TAC - Agregado"),
                      QStringLiteral("&1. TAC Independente"),
                      QStringLiteral("&2. Outros")});
    // Values pair with items by position: choosing "&1. TAC Independente" stores "1" in tipo.
    rgTipo->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    rgTipo->setDataSource(DSDados);
    rgTipo->setDataField(QStringLiteral("tipo"));

    setTabOrder(edtCodigo, edtDescricao);
    setTabOrder(edtDescricao, edtCPF_CNPJ);
    setTabOrder(edtCPF_CNPJ, edtIE);
    setTabOrder(edtIE, edtRNTRC);
    setTabOrder(edtRNTRC, lkEditUF);
    setTabOrder(lkEditUF, rgTipo);
}

TfrmCadProprietarioVeiculo::~TfrmCadProprietarioVeiculo() = default;

TfrmCadProprietarioVeiculo *TfrmCadProprietarioVeiculo::Abrir(QMdiArea *area)
{
    return AbrirCadastro<TfrmCadProprietarioVeiculo>(area, kChave);
}

TProprietarioVeiculo *TfrmCadProprietarioVeiculo::Proprietarios() const
{
    // The cast holds because CriarCadastro makes a TProprietarioVeiculo; the pointer is null
    // before FormCreate.
    return static_cast<TProprietarioVeiculo *>(Cadastro());
}

std::shared_ptr<TCadastroMDFe> TfrmCadProprietarioVeiculo::CriarCadastro()
{
    return TBizObj::New<TProprietarioVeiculo>(nullptr);
}

void TfrmCadProprietarioVeiculo::FormCreate()
{
    // The base runs first, so the business object exists before the search is hooked in.
    TfrmCadMDFe::FormCreate();
    FuncaoPesquisa = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaProprietarioVeiculo::Execute(resultado);
    };
}

bool TfrmCadProprietarioVeiculo::ConfirmarGravacao()
{
    // Reads the business object's field, not the edit; trimming makes a value of spaces count as
    // empty.
    const QString rntrc
        = Proprietarios()->cdsDados->fieldByName(QStringLiteral("rntrc"))->asString().trimmed();
    if (!rntrc.isEmpty())
        return true;
    // Only Yes continues; No returns false, and the base then ends the save silently.
    return ui::messageBox(QStringLiteral("o RNTRC não informado deseja continuar mesmo assim?"),
                          QStringLiteral("Validar Dados"),
                          ui::MessageButtons::YesNo,
                          ui::MessageIcon::Question)
           == ui::mrYes;
}

void TfrmCadProprietarioVeiculo::RegistroNaoEncontrado()
{
    throw uAppCore::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
}
