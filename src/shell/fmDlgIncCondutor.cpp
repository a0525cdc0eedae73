/*
 * Registers one driver after another on an issued manifest whose key the dialog keeps. Leaving the
 * CPF field validates the CPF, shows it under its mask and fills name and phone from the company's
 * driver register. F3 or the search button fills all three fields from a chosen register row. Ok
 * checks the key, the CPF and the name, then has TServicosMDFe include the driver. On success it
 * empties the fields with the focus back on the CPF, and the dialog stays open until Fechar.
 */
#include "src/shell/fmDlgIncCondutor.h"

#include "ui_fmDlgIncCondutor.h"

#include "lib/core/uBundle.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/Params.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/data/IConsulta.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/registers/uCamposMDFe.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

// Bounds of the trimmed driver name that btnOkClick accepts: "A" (1 character) is refused, and so
// is any name of 61 characters or more.
constexpr int kNomeMinimo = 2;
constexpr int kNomeMaximo = 60;

} // namespace

TfrmDlgIncCondutor::TfrmDlgIncCondutor(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgIncCondutor>())
{
    m_ui->setupUi(this);
    lblMensagem = m_ui->lblMensagem;
    grpConfiguracoes = m_ui->grpConfiguracoes;
    lblChaveAcesso = m_ui->lblChaveAcesso;
    lblAmbiente = m_ui->lblAmbiente;
    lblPastaSchemas = m_ui->lblPastaSchemas;
    lblUF_SEFAZ = m_ui->lblUF_SEFAZ;
    lblNumSerieCert = m_ui->lblNumSerieCert;
    edtCPF = m_ui->edtCPF;
    spdFind = m_ui->spdFind;
    edtNome = m_ui->edtNome;
    edtFone = m_ui->edtFone;
    lblObrigatorio = m_ui->lblObrigatorio;

    edtNome->SetCharCase(ecUpperCase);
    QImage lupa;
    GetImagesDaBarraBitmap(24, lupa);
    spdFind->setIcon(QPixmap::fromImage(lupa));
    spdFind->setAutoRaise(true);
    // The search button stays out of the tab order; F3 in the CPF field reaches it from the
    // keyboard.
    spdFind->setFocusPolicy(Qt::NoFocus);

    // Ok does not close the dialog: btnOkClick runs and the dialog stays open for the next driver.
    btnOk->SetModalResult(ui::mrNone);
    btnCancela->SetCaption(QStringLiteral("&Fechar"));
    btnAjuda->setVisible(false);
    connect(btnOk, &TkxButton::clicked, this, ui::guarded([this] { btnOkClick(); }));
    connect(spdFind, &QToolButton::clicked, this, ui::guarded([this] { spdFindClick(); }));
    edtCPF->OnExit = [this](QObject *) { edtCPFExit(); };
}

TfrmDlgIncCondutor::~TfrmDlgIncCondutor() = default;

void TfrmDlgIncCondutor::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    // Fills the four configuration labels with the MDF-e settings in use.
    MostrarConfiguracoesMDFe(lblAmbiente, lblPastaSchemas, lblUF_SEFAZ, lblNumSerieCert);
}

void TfrmDlgIncCondutor::showEvent(QShowEvent *event)
{
    TfrmDlgOkCancelHelpApp::showEvent(event);
    edtCPF->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgIncCondutor::Execute(const QString &chave)
{
    // The right is checked before the dialog is built, so a refusal throws and nothing is shown.
    ExigirDireito(QStringLiteral("INC_CONDUT_MDFE"), TDireitoMDFe::Excluir);
    auto dialog = Create<TfrmDlgIncCondutor>();
    dialog->SetChave(chave);
    dialog->ShowModal();
}

void TfrmDlgIncCondutor::SetChave(const QString &chave)
{
    // Kept for btnOkClick, which sends the trimmed key with each driver.
    m_chave = chave;
    lblChaveAcesso->setText(chave);
}

void TfrmDlgIncCondutor::edtCPFExit()
{
    // An empty CPF is allowed on leaving, so the user can move on; btnOkClick refuses it later.
    if (edtCPF->text().trimmed().isEmpty())
        return;
    if (!RecusaDoDocumento(edtCPF->text(), TDocumentoAceito::Cpf).isEmpty())
        throw uTypes::EValidationError(QStringLiteral("O CPF informado é inválido"));
    const QString cpf = DocumentoSemPontuacao(edtCPF->text());
    edtCPF->setText(DocumentoComMascara(cpf));
    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(
        QStringLiteral("select nome, fone from mdfe_condutor_veiculo where cpf = :cpf and "
                       "acodempresa = :acodempresa"));
    query->ParamByName(QStringLiteral("cpf")).setAsString(cpf);
    // Only drivers of the current company are looked up.
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(CodigoEmpresaAtual());
    query->Open();
    // With no register row, name and phone are emptied so that values from a previous driver or
    // search are not sent with this CPF.
    if (query->IsEmpty()) {
        edtNome->clear();
        edtFone->clear();
        return;
    }
    edtNome->setText(query->GetFieldValue(QStringLiteral("nome")).toString());
    edtFone->setText(query->GetFieldValue(QStringLiteral("fone")).toString());
}

void TfrmDlgIncCondutor::spdFindClick()
{
    ExigirDireito(QStringLiteral("CONDUTOR_VEIC"),
                  TDireitoMDFe::Consultar,
                  QStringLiteral("Acesso Negado!"));
    std::shared_ptr<IBundle> escolhido;
    if (!TfrmDlgPesquisaCondutorVeiculo::Execute(escolhido))
        return;
    edtCPF->setText(DocumentoComMascara(escolhido->GetString(QStringLiteral("cpf"))));
    edtNome->setText(escolhido->GetString(QStringLiteral("nome")));
    edtFone->setText(escolhido->GetString(QStringLiteral("fone")));
}

void TfrmDlgIncCondutor::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    // Only a bare F3 counts, and only while the CPF field has focus. The key is zeroed so the base
    // form does nothing more with it, and the search runs under ui::runGuarded like the button's
    // click.
    if (key == Qt::Key_F3 && shift == Qt::NoModifier && focusWidget() == edtCPF) {
        key = 0;
        ui::runGuarded([this] { spdFindClick(); });
    }
}

void TfrmDlgIncCondutor::btnOkClick()
{
    // The checks run in this order and the first failure throws, leaving the fields as typed.
    if (m_chave.trimmed().isEmpty())
        throw uTypes::EValidationError(QStringLiteral("A chave de acesso não foi informada."));
    // The authority's schema takes only a CPF of 11 digits.
    const QString cpf = DocumentoSemPontuacao(edtCPF->text());
    if (edtCPF->text().trimmed().isEmpty()
        || !RecusaDoDocumento(edtCPF->text(), TDocumentoAceito::Cpf).isEmpty())
        throw uTypes::EValidationError(QStringLiteral("O CPF do condutor é inválido"));
    const QString nome = edtNome->text().trimmed();
    // The length is measured after trimming, so padding spaces do not count toward the 2..60
    // range.
    if (nome.size() < kNomeMinimo || nome.size() > kNomeMaximo)
        throw uTypes::EValidationError(
            QStringLiteral("O nome do condutor não foi informado corretamente"));
    {
        TContatoSefaz contato;
        TIncluirCondutorParams params;
        params.chave = m_chave.trimmed();
        params.nome = nome;
        params.cpf = cpf;
        params.fone = edtFone->text();
        // A throw here skips the message and ClearFields, so the user can correct the fields and
        // try again.
        TServicosMDFe().IncludeDriver(params);
    }
    MensagemSimples(QStringLiteral("Condutores incluidos com sucesso"));
    ClearFields();
}

void TfrmDlgIncCondutor::ClearFields()
{
    edtNome->clear();
    edtCPF->clear();
    edtFone->clear();
    // Focus returns to the CPF, ready for the next driver.
    edtCPF->setFocus(Qt::OtherFocusReason);
}
