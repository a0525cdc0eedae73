/*
 * Builds an access key for a note or manifest from typed data. The model group decides which
 * emission types the second group lists and which key routine runs. Gerar validates the state and
 * CNPJ, builds the key and shows it in a read-only field. FormCreate fills date, series, state and
 * CNPJ from the configuration and the company. GenerateAccessKeyDialog returns the shown key when
 * the dialog closes with Ok. In both groups a button's id is its index into the tables below.
 */
#include "src/shell/fmDlgGerarChaveAcesso.h"

#include "ui_fmDlgGerarChaveAcesso.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uNumDoc.h"
#include "lib/core/uUFs.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uNFeUtils.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One emission type: the radio text and its digit. The button id in its group is the entry's index
// in the table.
struct TipoEmissao
{
    const char *texto;
    int digito; // written into the key
};

// The emission types offered when MDF-e is the checked model.
const TipoEmissao kTiposMDFe[] = {{"Normal", 1}, {"Contingência", 2}};
// The emission types offered for each model other than MDF-e.
const TipoEmissao kTiposNFe[] = {
    {"Normal", 1},
    {"FS-DA", 5},
    {"SVC-AN (p/ os estados AC, AL, AP, DF, ES, MG, PB, RJ, RN, RO, RR, RS, SC, SE, SP e TO)", 6},
    {"SVC-RS (p/ os estados AM, BA, CE, GO, MA, MS, MT, PA, PE, PI e PR)", 7},
    {"EPEC (AN - Ambiente Nacional)", 9},
};

// Indexed by the checked model id: 0 NF-e gives 55, 1 NFC-e gives 65, 2 MDF-e gives 58.
constexpr int kCodigosModelo[] = {55, 65, 58};

} // namespace

TfrmDlgGerarChaveAcesso::TfrmDlgGerarChaveAcesso(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgGerarChaveAcesso>())
{
    m_ui->setupUi(this);
    lblAno = m_ui->lblAno;
    edtDataEmissao = m_ui->edtDataEmissao;
    lblSerie = m_ui->lblSerie;
    edtSerie = m_ui->edtSerie;
    lblNumero = m_ui->lblNumero;
    edtNumero = m_ui->edtNumero;
    lblUF = m_ui->lblUF;
    edtUF = m_ui->edtUF;
    lblCNPJ = m_ui->lblCNPJ;
    edtCNPJ = m_ui->edtCNPJ;
    radModelo = m_ui->radModelo;
    radTipoEmissao = m_ui->radTipoEmissao;
    btnGerar = m_ui->btnGerar;
    edtChaveAcesso = m_ui->edtChaveAcesso;

    edtDataEmissao->SetEditStyle(esDateTime);
    edtSerie->SetEditStyle(esInteger);
    edtNumero->SetEditStyle(esInteger);
    edtUF->SetCharCase(ecUpperCase);
    SomenteLeituraCinza(edtChaveAcesso);
    btnAjuda->setVisible(false);

    // The model ids are 0, 1 and 2 in the order of the texts below.
    m_modelos = new QButtonGroup(this);
    auto *colunas = new QGridLayout(radModelo);
    // The longest emission type takes the group's whole width.
    colunas->setContentsMargins(4, 2, 4, 2);
    const char *modelos[] = {"NF-e", "NFC-e", "MDF-e"};
    for (int i = 0; i < 3; ++i) {
        auto *botao = new QRadioButton(QString::fromUtf8(modelos[i]), radModelo);
        m_modelos->addButton(botao, i);
        colunas->addWidget(botao, 0, i);
    }
    // This group starts empty; PreencherTiposEmissao fills it each time the model changes.
    m_tiposEmissao = new QButtonGroup(this);
    auto *lista = new QVBoxLayout(radTipoEmissao);
    lista->setContentsMargins(4, 2, 4, 2);
    lista->setSpacing(2);

    // idClicked fires only on user clicks. SelecionarModelo calls radModeloClick itself, because
    // setChecked does not emit it.
    connect(m_modelos, &QButtonGroup::idClicked, this, ui::guarded([this] { radModeloClick(); }));
    connect(edtCNPJ, &QLineEdit::textChanged, this, [this] { edtCNPJChange(); });
    connect(btnGerar, &TkxButton::clicked, this, ui::guarded([this] { btnGerarClick(); }));
}

TfrmDlgGerarChaveAcesso::~TfrmDlgGerarChaveAcesso() = default;

void TfrmDlgGerarChaveAcesso::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    // Today's date at midnight.
    edtDataEmissao->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
    TConfig &config = ConfigMDFe();
    // The row is refreshed so that the series read next is its current stored value.
    config.RefreshRow();
    edtSerie->SetAsInteger(config.GetSerieNfe());
    edtChaveAcesso->clear();
    TEmpresas &empresa = EmpresaMDFe();
    edtUF->setText(empresa.GetUf());
    edtCNPJ->setText(empresa.GetCgc());
    // Selecting the model also builds and selects the emission types.
    SelecionarModelo(NFe);
}

void TfrmDlgGerarChaveAcesso::MostrarUFeCNPJ(bool mostrar)
{
    for (QWidget *w : {static_cast<QWidget *>(lblUF), static_cast<QWidget *>(edtUF),
                       static_cast<QWidget *>(lblCNPJ), static_cast<QWidget *>(edtCNPJ)})
        w->setVisible(mostrar);
}

int TfrmDlgGerarChaveAcesso::ModeloSelecionado() const
{
    // The result is -1 when no model is checked.
    return m_modelos->checkedId();
}

void TfrmDlgGerarChaveAcesso::SelecionarModelo(int modelo)
{
    // An id with no button checks nothing, but the type list is still rebuilt.
    if (QAbstractButton *botao = m_modelos->button(modelo))
        botao->setChecked(true);
    radModeloClick();
}

int TfrmDlgGerarChaveAcesso::TipoEmissaoSelecionado() const
{
    return m_tiposEmissao->checkedId();
}

void TfrmDlgGerarChaveAcesso::SelecionarTipoEmissao(int item)
{
    if (QAbstractButton *botao = m_tiposEmissao->button(item))
        botao->setChecked(true);
}

void TfrmDlgGerarChaveAcesso::PreencherTiposEmissao()
{
    // The old buttons are removed and deleted so the new ones take ids from 0 again and the list
    // does not grow.
    for (QAbstractButton *botao : m_tiposEmissao->buttons()) {
        m_tiposEmissao->removeButton(botao);
        delete botao;
    }
    const bool mdfe = ModeloSelecionado() == MDFe;
    const int quantos = mdfe ? int(std::size(kTiposMDFe)) : int(std::size(kTiposNFe));
    for (int i = 0; i < quantos; ++i) {
        const TipoEmissao &tipo = mdfe ? kTiposMDFe[i] : kTiposNFe[i];
        auto *botao = new QRadioButton(QString::fromUtf8(tipo.texto), radTipoEmissao);
        // Watching each type button lets focus on any of them make Gerar the default button.
        botao->installEventFilter(this);
        m_tiposEmissao->addButton(botao, i);
        radTipoEmissao->layout()->addWidget(botao);
        // Made while the dialog may be showing already.
        botao->show();
    }
}

void TfrmDlgGerarChaveAcesso::radModeloClick()
{
    PreencherTiposEmissao();
    // After each rebuild the first type, "Normal", is selected; a type chosen under another model
    // is not kept.
    SelecionarTipoEmissao(0);
}

void TfrmDlgGerarChaveAcesso::edtCNPJChange()
{
    // Only digits are kept: "12.345.678/0001-90" becomes "12345678000190".
    const QString digitos
        = TString::FilterChars(edtCNPJ->text(), TString::CharRange(u'0', u'9'), true);
    // The setText fires textChanged again, but the text is then all digits, so this branch is
    // skipped and the loop ends.
    if (digitos != edtCNPJ->text())
        edtCNPJ->setText(digitos);
}

bool TfrmDlgGerarChaveAcesso::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus events on the current type buttons are acted on; every event still goes on to the
    // base filter.
    if (m_tiposEmissao && watched->isWidgetType()
        && m_tiposEmissao->buttons().contains(static_cast<QAbstractButton *>(watched))) {
        if (event->type() == QEvent::FocusIn)
            radTipoEmissaoEnter();
        else if (event->type() == QEvent::FocusOut)
            radTipoEmissaoExit();
    }
    return TfrmDlgOkCancelHelpApp::eventFilter(watched, event);
}

void TfrmDlgGerarChaveAcesso::radTipoEmissaoEnter()
{
    // While a type button has focus, Enter presses Gerar.
    btnGerar->SetDefault(true);
}

void TfrmDlgGerarChaveAcesso::radTipoEmissaoExit()
{
    btnGerar->SetDefault(false);
}

void TfrmDlgGerarChaveAcesso::btnGerarClick()
{
    const QString uf = edtUF->text();
    // A whole state's letters: "C" or "P,M" are no state.
    if (TUFs::IndiceDaUF(uf) < 0)
        throw uAppCore::EValidationError(
            QStringLiteral("A UF não foi informada ou é inválida: %1").arg(uf));
    const QString cnpj = edtCNPJ->text();
    // The typed CNPJ is validated; the company CNPJ read below is used only for the numeric code.
    if (!TCNPJ().IsValido(cnpj, true))
        throw uAppCore::EValidationError(
            QStringLiteral("O CNPJ não foi informado ou é inválido: %1").arg(cnpj));

    const int modelo = ModeloSelecionado();
    const int serie = int(edtSerie->GetAsInteger());
    const int numero = int(edtNumero->GetAsInteger());
    // With no type checked (-1), the first entry of the table is used.
    const int tipo = std::max(TipoEmissaoSelecionado(), 0);
    const int digito = modelo == MDFe ? kTiposMDFe[tipo].digito : kTiposNFe[tipo].digito;
    const TDateTime emissao = DateTimeToTDateTime(edtDataEmissao->GetAsDateTime());
    // The numeric code is derived from the company's CNPJ, while the key itself carries the typed
    // CNPJ.
    const QString cnpjEmpresa = EmpresaMDFe().GetCgc();
    const int cUF = TUFs::CodigoIBGE(uf);

    QString chave;
    if (modelo == MDFe) {
        // The MDF-e routines return the key; the NF-e routine writes it into chave.
        const int codigo = GerarCodigoNumerico(cnpjEmpresa, numero, serie);
        chave = GerarChaveAcesso(
            cUF, cnpj, kCodigosModelo[modelo], emissao, serie, numero, digito - 1, codigo);
    } else {
        const int codigo = GerarCodigoNumericoNFe(cnpjEmpresa, numero, serie);
        GerarChaveAcessoNFe(
            cUF, cnpj, kCodigosModelo[modelo], emissao, serie, numero, digito - 1, codigo, chave);
    }
    edtChaveAcesso->setText(chave);
    // Ok becomes the default only once a key is shown, so Enter then accepts it.
    if (!chave.trimmed().isEmpty())
        btnOk->SetDefault(true);
}

bool GenerateAccessKeyDialog(bool mostrarUFeCNPJ, QString &chave)
{
    // The key is cleared first, so a false result always leaves it empty.
    chave.clear();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgGerarChaveAcesso>();
    // When hidden, the state and CNPJ fields still hold the company's values and are still
    // validated by Gerar.
    dialog->MostrarUFeCNPJ(mostrarUFeCNPJ);
    if (dialog->ShowModal() != ui::mrOk)
        return false;
    chave = dialog->edtChaveAcesso->text();
    return true;
}
