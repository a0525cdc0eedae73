/*
 * Builds the closing dialog. The constructor takes the widgets from the generated form and routes
 * Ok to btnOkClick. FormCreate fills the configuration labels, prepares a municipality query keyed
 * on a state's IBGE code and opens the state list. Each scroll of the state list reruns the
 * municipality query for that state. Execute checks the right, passes key and protocol and
 * preselects state and municipality, then shows the dialog modally. btnOkClick validates the four
 * values, throwing EValidationError on the first bad one, and hands them to
 * TServicosMDFe::CloseManifest.
 */
#include "src/shell/fmDlgEncerramento.h"

#include "ui_fmDlgEncerramento.h"

#include "lib/core/uTypes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/IConsulta.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QGroupBox>
#include <QLabel>

TfrmDlgEncerramento::TfrmDlgEncerramento(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgEncerramento>())
{
    m_ui->setupUi(this);
    grpConfiguracoes = m_ui->grpConfiguracoes;
    lblChaveAcesso = m_ui->lblChaveAcesso;
    lblNumProtocolo = m_ui->lblNumProtocolo;
    lblAmbiente = m_ui->lblAmbiente;
    lblPastaSchemas = m_ui->lblPastaSchemas;
    lblUF_SEFAZ = m_ui->lblUF_SEFAZ;
    lblNumSerieCert = m_ui->lblNumSerieCert;
    dlcbUF = m_ui->dlcbUF;
    dlcbCidade = m_ui->dlcbCidade;
    lblObrigatorio = m_ui->lblObrigatorio;

    // With mrNone, pressing Ok does not close the dialog; only the connected btnOkClick runs.
    btnOk->SetModalResult(ui::mrNone);
    btnAjuda->setVisible(false);
    connect(btnOk, &TkxButton::clicked, this, ui::guarded([this] { btnOkClick(); }));
}

TfrmDlgEncerramento::~TfrmDlgEncerramento()
{
    // The boxes let go of the lists before the queries go.
    dlcbCidade->setListSource(nullptr);
    dlcbUF->setListSource(nullptr);
}

void TfrmDlgEncerramento::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    MostrarConfiguracoesMDFe(lblAmbiente, lblPastaSchemas, lblUF_SEFAZ, lblNumSerieCert);

    // The query is only prepared here, with its :acoduf parameter unset; AbrirCidades is what
    // fills the parameter and opens it.
    m_qryCidade = ConsultaFactory()->NewConsulta();
    // Alphabetical as a clerk reads it, accented letters among their plain
    // ones.
    m_qryCidade->GetSQL().SetText(
        QStringLiteral("select cidade_cod_ibge, cidade_descricao from cidade where uf_cod_ibge = "
                       ":acoduf order by cidade_descricao collate pt_br"));
    // The sources are children of the dialog, while the queries are shared pointers held by it.
    m_dsCidade = new platform::db::DataSource(this);
    m_dsCidade->setDataSet(m_qryCidade->DataSet());
    dlcbCidade->setKeyField(QStringLiteral("CIDADE_COD_IBGE"));
    dlcbCidade->setListField(QStringLiteral("CIDADE_COD_IBGE;CIDADE_DESCRICAO"));
    dlcbCidade->setListSource(m_dsCidade);

    m_qryUF = ConsultaFactory()->NewConsulta();
    m_qryUF->GetSQL().SetText(
        QStringLiteral("select auf, anomeuf, acoduf from regioes order by auf"));
    // The municipalities follow the state the list stands on.
    m_qryUF->DataSet()->afterScroll = [this](platform::db::DataSet &) { AbrirCidades(); };
    m_dsUF = new platform::db::DataSource(this);
    m_dsUF->setDataSet(m_qryUF->DataSet());
    dlcbUF->setKeyField(QStringLiteral("AUF"));
    dlcbUF->setListField(QStringLiteral("AUF;ANOMEUF"));
    dlcbUF->setListSource(m_dsUF);
    // The municipality query and its source are set up above this Open, because AbrirCidades uses
    // them whenever the state list scrolls.
    m_qryUF->Open();
}

void TfrmDlgEncerramento::AbrirCidades()
{
    platform::db::ClientDataSet *estados = m_qryUF->DataSet();
    // A closed or empty state list leaves codigoUF null, so the municipality query still runs, but
    // with a null state.
    QVariant codigoUF;
    if (estados->active() && !estados->isEmpty())
        codigoUF = estados->fieldByName(QStringLiteral("acoduf"))->value();
    // The query is closed before the parameter changes so that Open runs it again with the new
    // state.
    m_qryCidade->Close();
    m_qryCidade->ParamByName(QStringLiteral("acoduf")).setValue(codigoUF);
    m_qryCidade->Open();
}

void TfrmDlgEncerramento::SetManifesto(const QString &chave, const QString &protocolo)
{
    m_chave = chave;
    m_protocolo = protocolo;
    lblChaveAcesso->setText(chave);
    lblNumProtocolo->setText(protocolo);
}

void TfrmDlgEncerramento::Execute(const QString &chave,
                                  const QString &protocolo,
                                  const QVariant &uf,
                                  const QVariant &municipio)
{
    // The right is checked before any dialog exists, so a refused user never sees one.
    ExigirDireito(QStringLiteral("ENCERRAR_MDFE"), TDireitoMDFe::Excluir);
    auto dialog = Create<TfrmDlgEncerramento>();
    dialog->SetManifesto(chave, protocolo);
    // Only non-null values are applied. The state is set before the municipality, whose list
    // depends on the state.
    if (!uf.isNull())
        dialog->dlcbUF->setKeyValue(uf);
    if (!municipio.isNull())
        dialog->dlcbCidade->setKeyValue(municipio);
    dialog->ShowModal();
}

void TfrmDlgEncerramento::btnOkClick()
{
    // The checks run in order and the first failure throws. For example, a protocol of "  " passes
    // the key check but trims to empty and raises the protocol message.
    if (m_chave.trimmed().isEmpty())
        throw uTypes::EValidationError(QStringLiteral("A chave de acesso não foi informada"));
    if (m_protocolo.trimmed().isEmpty())
        throw uTypes::EValidationError(QStringLiteral("O número do protocolo não foi informado"));
    const QVariant uf = dlcbUF->keyValue();
    // A null key value and a value that is blank as text are both refused.
    if (uf.isNull() || uf.toString().trimmed().isEmpty())
        throw uTypes::EValidationError(
            QStringLiteral("A UF de encerramento não foi informada corretamente"));
    const QVariant municipio = dlcbCidade->keyValue();
    if (municipio.isNull() || municipio.toString().trimmed().isEmpty())
        throw uTypes::EValidationError(
            QStringLiteral("O código do município não foi informado corretamente"));
    {
        // contato lives only while CloseManifest runs; the braces end it before the success
        // message.
        TContatoSefaz contato;
        // Key, protocol and state letters are trimmed; the municipality code is passed as its
        // plain string.
        TServicosMDFe().CloseManifest(
            {m_chave.trimmed(), m_protocolo.trimmed(), uf.toString().trimmed(), municipio.toString()});
    }
    // Reached only when CloseManifest returned without throwing.
    MensagemSimples(QStringLiteral("Encerramento concluído com sucesso"));
}
