/*
 * Implements the MDF-e cancellation dialog, built from a Designer form. The constructor copies the
 * form's widget pointers into public members and wires the two action buttons through ui::guarded.
 * FormCreate shows the MDF-e settings and seeds the justification text. btnAbrirClick fills the
 * protocol from the local mdfe table by access key. btnCancelarClick validates the three fields,
 * sends the cancellation, and clears the form for the next key.
 */
#include "src/shell/fmDlgCancMDFe.h"

#include "ui_fmDlgCancMDFe.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uAppCore.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/Params.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/IConsulta.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/shell/uFerramentasMDFe.h"

namespace {

// The authority takes a justification of 15 to 255 characters.
constexpr int kJustificativaMinima = 15;
constexpr int kJustificativaMaxima = 255;

} // namespace

TfrmDlgCancMDFe::TfrmDlgCancMDFe(QWidget *parent)
    : TfrmDlgGeneric(parent)
    , m_ui(std::make_unique<Ui::frmDlgCancMDFe>())
{
    // setupUi must run before the pointers are copied, since it creates the widgets they point to.
    m_ui->setupUi(this);
    shpQuadroBranco = m_ui->shpQuadroBranco;
    lblCancMDFe = m_ui->lblCancMDFe;
    pnlTop = m_ui->pnlTop;
    graLateral = m_ui->graLateral;
    lblMensagem = m_ui->lblMensagem;
    edtChave_Acesso = m_ui->edtChave_Acesso;
    edtNumProt = m_ui->edtNumProt;
    btnAbrir = m_ui->btnAbrir;
    edtJustif = m_ui->edtJustif;
    btnCancelar = m_ui->btnCancelar;
    btnFechar = m_ui->btnFechar;
    grpConfiguracoes = m_ui->grpConfiguracoes;
    lblAmbiente = m_ui->lblAmbiente;
    lblPastaSchemas = m_ui->lblPastaSchemas;
    lblUF_SEFAZ = m_ui->lblUF_SEFAZ;
    lblNumSerieCert = m_ui->lblNumSerieCert;

    PintarCabecalhoMDFe(shpQuadroBranco, lblCancMDFe, graLateral);
    // The justification is upper-cased as it is typed.
    edtJustif->SetCharCase(ecUpperCase);
    // Fechar closes the dialog with Cancel and also answers the Escape key.
    btnFechar->SetModalResult(ui::mrCancel);
    btnFechar->SetCancel(true);

    connect(btnAbrir, &TkxButton::clicked, this, ui::guarded([this] { btnAbrirClick(); }));
    connect(btnCancelar, &TkxButton::clicked, this, ui::guarded([this] { btnCancelarClick(); }));
}

TfrmDlgCancMDFe::~TfrmDlgCancMDFe() = default;

void TfrmDlgCancMDFe::FormCreate()
{
    TfrmDlgGeneric::FormCreate();
    MostrarConfiguracoesMDFe(lblAmbiente, lblPastaSchemas, lblUF_SEFAZ, lblNumSerieCert);
    edtJustif->setText(kJustificativaInicial);
}

void TfrmDlgCancMDFe::Execute(const QString &chave, const QString &protocolo)
{
    // The right is checked before the dialog is created or filled.
    ExigirDireito(QStringLiteral("CANCELAR_MDFE"), TDireitoMDFe::Excluir);
    auto dialog = Create<TfrmDlgCancMDFe>();
    dialog->edtChave_Acesso->setText(chave);
    dialog->edtNumProt->setText(protocolo);
    dialog->ShowModal();
}

void TfrmDlgCancMDFe::btnAbrirClick()
{
    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(
        QStringLiteral("select num_protocolo from mdfe where chave_acesso = :chave_acesso"));
    // The key is used as typed, without the trimming btnCancelarClick applies.
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(edtChave_Acesso->text());
    query->Open();
    // An unknown key only warns and leaves the protocol field as it was.
    if (query->IsEmpty()) {
        ExibirAviso(QStringLiteral("MDF-e não encontrado"));
        return;
    }
    edtNumProt->setText(query->GetFieldValue(QStringLiteral("num_protocolo")).toString());
}

void TfrmDlgCancMDFe::btnCancelarClick()
{
    const QString chave = edtChave_Acesso->text().trimmed();
    const QString protocolo = edtNumProt->text().trimmed();
    const QString justificativa = edtJustif->text();
    if (chave.isEmpty())
        throw uAppCore::EValidationError(QStringLiteral("A chave de acesso não foi informada."));
    if (protocolo.isEmpty())
        throw uAppCore::EValidationError(
            QStringLiteral("O número do protocolo não foi informado."));
    // The length is measured after trimming, but the justification is sent untrimmed. For example,
    // 14 letters padded with spaces to 20 characters is still refused.
    const int tamanho = justificativa.trimmed().size();
    if (tamanho < kJustificativaMinima || tamanho > kJustificativaMaxima)
        throw uAppCore::EValidationError(
            QStringLiteral("A justificativa do cancelamento deve ter de %1 a %2 caracteres.")
                .arg(kJustificativaMinima)
                .arg(kJustificativaMaxima));
    {
        // TContatoSefaz lives only for this block around the request and is gone before the
        // success message.
        TContatoSefaz contato;
        TServicosMDFe().CancelManifest({chave, protocolo, justificativa});
    }
    MensagemSimples(QStringLiteral("Cancelamento efetuado com sucesso"));
    // The fields are cleared only after a successful request; an exception above skips this and
    // keeps the entries.
    ClearFields();
}

void TfrmDlgCancMDFe::ClearFields()
{
    edtChave_Acesso->clear();
    edtNumProt->clear();
    // The justification goes back to its initial text rather than empty, and focus returns to the
    // key for the next manifest.
    edtJustif->setText(kJustificativaInicial);
    edtChave_Acesso->setFocus(Qt::OtherFocusReason);
}
