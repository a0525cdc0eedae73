/*
 * Builds the insurer register on the shared MDF-e form with a single extra field, the CNPJ, bound
 * to the base's DSDados. FormCreate hooks the insurer search into the base's FuncaoPesquisa. No
 * save question is overridden, so the base's default ConfirmarGravacao lets every save through.
 */
#include "src/registers/fmCadSeguradora.h"

#include "ui_fmCadSeguradora.h"

#include "lib/core/uTypes.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/registers/dmSeguradora.h"

#include <QLabel>

namespace {

const QString kChave = QStringLiteral("SEGURADORA");

} // namespace

TfrmCadSeguradora::TfrmCadSeguradora(QWidget *parent)
    : TfrmCadMDFe(kChave, parent)
{
    setObjectName(QStringLiteral("frmCadSeguradora"));
    HelpContext = hcCadSeguradoras;
    setWindowTitle(QStringLiteral("Cadastro de Seguradoras"));

    // MontarControles moves the Designer's controls from this container into the client area, next
    // to the base's code and name edits.
    auto *container = new QWidget;
    Ui::frmCadSeguradora form;
    form.setupUi(container);
    lblCNPJ = form.lblCNPJ;
    edtCNPJ = form.edtCNPJ;
    MontarControles(container);

    // The label becomes "Nome" because CampoDescricao binds edtDescricao to NOME.
    Label2->setText(QStringLiteral("Nome"));
    Label2->adjustSize();
    edtCNPJ->setToolTip(QStringLiteral("Nº do CNPJ da seguradora"));
    edtCNPJ->setDataSource(DSDados);
    edtCNPJ->setDataField(QStringLiteral("cnpj"));

    setTabOrder(edtCodigo, edtDescricao);
    setTabOrder(edtDescricao, edtCNPJ);
}

TfrmCadSeguradora::~TfrmCadSeguradora() = default;

TfrmCadSeguradora *TfrmCadSeguradora::Abrir(QMdiArea *area)
{
    return AbrirCadastro<TfrmCadSeguradora>(area, kChave);
}

std::shared_ptr<TCadastroMDFe> TfrmCadSeguradora::CriarCadastro()
{
    return TBizObj::New<TSeguradora>(nullptr);
}

void TfrmCadSeguradora::FormCreate()
{
    TfrmCadMDFe::FormCreate();
    FuncaoPesquisa = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaSeguradora::Execute(resultado);
    };
}

void TfrmCadSeguradora::RegistroNaoEncontrado()
{
    // The base calls this when a looked-up code has no row.
    throw uTypes::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
}
