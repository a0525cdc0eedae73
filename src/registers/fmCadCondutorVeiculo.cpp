/*
 * Driver register window on TfrmCadMDFe. The constructor builds the designed form in a temporary
 * container, keeps pointers to its CPF and phone controls, moves them onto the client area with
 * MontarControles and binds them to DSDados. CriarCadastro supplies the driver module, FormCreate
 * adds the driver search, and a failed code look-up raises a not-found error.
 */
#include "src/registers/fmCadCondutorVeiculo.h"

#include "ui_fmCadCondutorVeiculo.h"

#include "lib/core/uAppCore.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/registers/dmCondutorVeiculo.h"

#include <QLabel>

namespace {

const QString kChave = QStringLiteral("CONDUTOR_VEIC");

} // namespace

TfrmCadCondutorVeiculo::TfrmCadCondutorVeiculo(QWidget *parent)
    : TfrmCadMDFe(kChave, parent)
{
    setObjectName(QStringLiteral("frmCadCondutorVeiculo"));
    HelpContext = hcCadCondutores;
    setWindowTitle(QStringLiteral("Cadastro de condutor de veículo"));

    // MontarControles deletes the container once its controls are moved, so the pointers are taken
    // before that call. The widgets outlive the container because they are reparented.
    auto *container = new QWidget;
    Ui::frmCadCondutorVeiculo form;
    form.setupUi(container);
    lblCPF = form.lblCPF;
    edtCPF = form.edtCPF;
    lblFone = form.lblFone;
    edtFone = form.edtFone;
    MontarControles(container);

    // Label2 and edtDescricao come from the base. The base's FormCreate binds edtDescricao to
    // CampoDescricao, nome here.
    Label2->setText(QStringLiteral("Nome"));
    Label2->adjustSize();
    edtDescricao->setToolTip(QStringLiteral("Nome do condutor do veículo"));
    edtCPF->setDataSource(DSDados);
    edtCPF->setDataField(QStringLiteral("cpf"));
    edtFone->setDataSource(DSDados);
    edtFone->setDataField(QStringLiteral("fone"));

    setTabOrder(edtCodigo, edtDescricao);
    setTabOrder(edtDescricao, edtCPF);
    setTabOrder(edtCPF, edtFone);
}

TfrmCadCondutorVeiculo::~TfrmCadCondutorVeiculo() = default;

TfrmCadCondutorVeiculo *TfrmCadCondutorVeiculo::Abrir(QMdiArea *area)
{
    return AbrirCadastro<TfrmCadCondutorVeiculo>(area, kChave);
}

std::shared_ptr<TCadastroMDFe> TfrmCadCondutorVeiculo::CriarCadastro()
{
    return TBizObj::New<TCondutorVeiculo>(nullptr);
}

void TfrmCadCondutorVeiculo::FormCreate()
{
    // The base runs first because it creates the module and binds the data set. The search
    // function is set after it.
    TfrmCadMDFe::FormCreate();
    FuncaoPesquisa = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaCondutorVeiculo::Execute(resultado);
    };
}

void TfrmCadCondutorVeiculo::RegistroNaoEncontrado()
{
    // Raising here also stops edtCodigoExit, which has just put focus back on the code.
    throw uAppCore::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
}
