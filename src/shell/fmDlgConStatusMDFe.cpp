/*
 * Implements the dialog that asks the authority for one MDF-e's situation by access key and prints
 * the reply in a read-only monospaced box. The constructor copies the Designer widgets into
 * members. FormCreate clears the fields and shows the MDF-e settings. FormKeyDown passes F2 in the
 * key field to the access-key generator. btnConsultarClick trims the key, checks that it belongs
 * to model 58, sends the query through the MDF-e controller, and turns the XML reply into aligned
 * lines.
 */
#include "src/shell/fmDlgConStatusMDFe.h"

#include "ui_fmDlgConStatusMDFe.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/dmConfig.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeProxy.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/shell/fmDlgGerarChaveAcesso.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSet>

#include <libxml/tree.h>

namespace {

// The access key's model must equal this code before the query is sent.
const QString kModeloMDFe = QStringLiteral("58");

} // namespace

TfrmDlgConStatusMDFe::TfrmDlgConStatusMDFe(QWidget *parent)
    : TfrmDlgGeneric(parent)
    , m_ui(std::make_unique<Ui::frmDlgConStatusMDFe>())
{
    m_ui->setupUi(this);
    shpQuadroBranco = m_ui->shpQuadroBranco;
    lblCancMDFe = m_ui->lblCancMDFe;
    pnlTop = m_ui->pnlTop;
    graLateral = m_ui->graLateral;
    lblMensagem = m_ui->lblMensagem;
    edtChaveAcesso = m_ui->edtChaveAcesso;
    btnConsultar = m_ui->btnConsultar;
    memResultado = m_ui->memResultado;
    grpConfiguracoes = m_ui->grpConfiguracoes;
    lblAmbiente = m_ui->lblAmbiente;
    lblPastaSchemas = m_ui->lblPastaSchemas;
    lblUF_SEFAZ = m_ui->lblUF_SEFAZ;
    lblNumSerieCert = m_ui->lblNumSerieCert;
    btnFechar = m_ui->btnFechar;

    // These flags keep only the title bar, system menu and close button, leaving out minimise and
    // maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    PintarCabecalhoMDFe(shpQuadroBranco, lblCancMDFe, graLateral);
    SomenteLeituraCinza(memResultado);
    // The labels are padded so that the values line up.
    memResultado->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btnFechar->SetModalResult(ui::mrCancel);
    btnFechar->SetCancel(true);
    connect(btnConsultar, &TkxButton::clicked, this, ui::guarded([this] { btnConsultarClick(); }));
}

TfrmDlgConStatusMDFe::~TfrmDlgConStatusMDFe() = default;

void TfrmDlgConStatusMDFe::FormCreate()
{
    TfrmDlgGeneric::FormCreate();
    Limpar();
    MostrarConfiguracoesMDFe(lblAmbiente, lblPastaSchemas, lblUF_SEFAZ, lblNumSerieCert);
    // When the emission mode is 0, the UF label is overwritten with "VN" after
    // MostrarConfiguracoesMDFe has filled it.
    if (ConfigMDFe().GetModoEmissaoMdfe() == 0)
        lblUF_SEFAZ->setText(QStringLiteral("VN"));
}

void TfrmDlgConStatusMDFe::showEvent(QShowEvent *event)
{
    TfrmDlgGeneric::showEvent(event);
    edtChaveAcesso->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgConStatusMDFe::Limpar()
{
    edtChaveAcesso->clear();
    memResultado->clear();
}

void TfrmDlgConStatusMDFe::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    TfrmDlgGeneric::FormKeyDown(sender, key, shift);
    // The key is passed on only if the base handler left it non-zero and the key field has focus.
    if (key != 0 && focusWidget() == edtChaveAcesso)
        edtChaveAcessoKeyDown(key);
}

void TfrmDlgConStatusMDFe::edtChaveAcessoKeyDown(int &key)
{
    if (key != Qt::Key_F2)
        return;
    // Setting key to 0 marks F2 as handled. The generator runs under ui::runGuarded, and the key
    // field changes only when it returns true.
    key = 0;
    ui::runGuarded([this] {
        QString chave;
        if (GenerateAccessKeyDialog(UsuarioMestreLogado(), chave))
            edtChaveAcesso->setText(chave);
    });
}

void TfrmDlgConStatusMDFe::btnConsultarClick()
{
    // Trimmed once: the same key is checked and asked for.
    const QString chave = edtChaveAcesso->text().trimmed();
    if (chave.isEmpty()) {
        // An empty key gets a message box rather than an exception, and no request is made.
        ui::messageBox(QStringLiteral("A chave de acesso não foi informada."),
                       QStringLiteral("Consultar status MDF-e"),
                       ui::MessageButtons::Ok,
                       ui::MessageIcon::Error);
        return;
    }
    TXmlDocument resposta;
    {
        // TContatoSefaz spans both the model check and the request, and is destroyed before the
        // reply is parsed.
        TContatoSefaz contato;
        if (TChaveAcesso(chave).GetModelo() != kModeloMDFe)
            throw uAppCore::EValidationError(
                QStringLiteral("Erro: Modelo de documento não suportado.\r\nChave de acesso não "
                               "pertence a um MDF-e"));
        // A controller is created from the current MDF-e configuration for each query.
        resposta = CreateControladorMDFe(ConfigMDFe())->ConsultarSituacao(chave);
    }

    using uControlador::TextoFilho;
    xmlNode *raiz = uControlador::Raiz(resposta);
    // cStat decides below whether the protocol lines are added.
    const QString cStat = TextoFilho(raiz, "cStat");
    QStringList linhas;
    // Only a tpAmb of "1" reads as Produção; any other value, including a missing one, reads as
    // Homologação.
    linhas << QStringLiteral("Ambiente        : %1")
                  .arg(TextoFilho(raiz, "tpAmb") == QLatin1String("1")
                           ? QStringLiteral("Produção")
                           : QStringLiteral("Homologação"))
           << QStringLiteral("Código retorno  : %1").arg(cStat)
           << QStringLiteral("Descrição       : %1").arg(TextoFilho(raiz, "xMotivo"));
    // Authorised, cancelled or denied: the manifest has a protocol.
    static const QSet<QString> comProtocolo{QStringLiteral("100"),
                                            QStringLiteral("101"),
                                            QStringLiteral("110")};
    // For any other code, only the first three lines are printed.
    if (comProtocolo.contains(cStat)) {
        // protMDFe is looked up under the reply's root and infProt under it; dhRecbto and nProt
        // are then read from infProt.
        xmlNode *prot = platform::fiscalcom::xml::firstChildElement(raiz, "protMDFe");
        xmlNode *infProt = platform::fiscalcom::xml::firstChildElement(prot, "infProt");
        // The day at this station: late in the evening the authority's
        // zone may already be on the next one.
        const QDateTime recebimento = DataHoraLocalDaAutoridade(TextoFilho(infProt, "dhRecbto"));
        // Printed with the Brazilian short date format.
        linhas << QStringLiteral("Data/Hora Recbto: %1")
                      .arg(FormatDateTime(FormatSettings::brazilian().shortDateFormat, recebimento))
               << QStringLiteral("Num Protocolo   : %1").arg(TextoFilho(infProt, "nProt"));
    }
    // The lines are joined with newlines and replace any previous result.
    memResultado->setPlainText(linhas.join(QLatin1Char('\n')));
}

void ShowMdfeStatusDialog()
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgConStatusMDFe>();
    dialog->ShowModal();
}
