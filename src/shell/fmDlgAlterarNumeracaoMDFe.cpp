/*
 * Builds and runs a dialog that shows the stored MDF-e environment and series, lets the user pick
 * an environment and series, and reads or overwrites the last manifest number kept for that pair.
 * FormCreate calls Recarregar, which fills the current-setting fields from the MDF-e configuration
 * row and then calls CarregarNumero. Choosing an environment or leaving the series field reloads
 * the number the same way. The plus and minus buttons and the keys handled in FormKeyDown change
 * only the number shown. Nothing is stored until Ok is confirmed, when btnOkClick writes the
 * number for model 58 under the chosen series and environment.
 */
#include "src/shell/fmDlgAlterarNumeracaoMDFe.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uAppCore.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/dmConfig.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Model code passed to every sequence read and write in this file, so the counter touched is
// always the MDF-e one.
const QString kModeloMDFe = QStringLiteral("58");

// Places the label 3 pixels below y so its text sits level with a 21-pixel field at the same y.
QLabel *rotulo(QWidget *parent, const char *texto, int x, int y)
{
    auto *label = new QLabel(QString::fromUtf8(texto), parent);
    label->setGeometry(x, y + 3, 90, 14);
    return label;
}

// Creates a named edit box 21 pixels high at the given position and width.
TkxEdit *campo(QWidget *parent, const char *nome, int x, int y, int largura)
{
    auto *edit = new TkxEdit(parent);
    edit->setObjectName(QLatin1String(nome));
    edit->setGeometry(x, y, largura, 21);
    return edit;
}

} // namespace

TfrmDlgAlterarNumeracaoMDFe::TfrmDlgAlterarNumeracaoMDFe(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
{
    setWindowTitle(QStringLiteral("Alterar Numeração da MDF-e"));
    resize(299, 183);

    lblAmbienteAtual = rotulo(this, "Ambiente Atual:", 8, 50);
    edtAmbienteAtual = campo(this, "edtAmbienteAtual", 100, 50, 120);
    lblSerieMDFeAtual = rotulo(this, "Série Atual:", 8, 74);
    edtSerieMDFeAtual = campo(this, "edtSerieMDFeAtual", 100, 74, 40);
    // The two "Atual" fields only show the stored configuration. They are read-only and take no
    // focus, so the tab order begins at the environment combo.
    SomenteLeituraCinza(edtAmbienteAtual);
    SomenteLeituraCinza(edtSerieMDFeAtual);
    edtAmbienteAtual->setFocusPolicy(Qt::NoFocus);
    edtSerieMDFeAtual->setFocusPolicy(Qt::NoFocus);

    lblAmbiente = rotulo(this, "Ambiente:", 8, 98);
    cboAmbiente = new QComboBox(this);
    cboAmbiente->setObjectName(QStringLiteral("cboAmbiente"));
    cboAmbiente->setGeometry(100, 98, 120, 21);
    cboAmbiente->addItems({QStringLiteral("1. Produção"), QStringLiteral("2. Homologação")});
    lblSerie = rotulo(this, "Série:", 228, 98);
    // Narrowed to 30 pixels after rotulo so it fits between the combo and the 31-pixel series
    // field.
    lblSerie->setGeometry(228, 101, 30, 14);
    edtSerie = campo(this, "edtSerie", 260, 98, 31);
    // The series takes integers of up to 3 digits, matching the 3-digit padding Recarregar uses
    // when it shows the series.
    edtSerie->SetEditStyle(esInteger);
    edtSerie->setMaxLength(3);

    lblUltNumero = rotulo(this, "Nº Ult. Doc.:", 8, 122);
    edtUltNumero = campo(this, "edtUltNumero", 100, 122, 120);
    edtUltNumero->SetEditStyle(esInteger);
    // Up to 10 digits can be typed, while loaded numbers are shown padded to 9.
    edtUltNumero->setMaxLength(10);
    btnAdicionar = new TkxButton(QStringLiteral("+"), this);
    btnAdicionar->setObjectName(QStringLiteral("btnAdicionar"));
    btnAdicionar->setGeometry(228, 120, 30, 25);
    btnSubtrair = new TkxButton(QStringLiteral("-"), this);
    btnSubtrair->setObjectName(QStringLiteral("btnSubtrair"));
    btnSubtrair->setGeometry(261, 120, 30, 25);
    btnAjuda->setVisible(false);

    setTabOrder(cboAmbiente, edtSerie);
    setTabOrder(edtSerie, edtUltNumero);
    setTabOrder(edtUltNumero, btnAdicionar);
    setTabOrder(btnAdicionar, btnSubtrair);

    connect(btnAdicionar, &TkxButton::clicked, this, ui::guarded([this] { Somar(1); }));
    connect(btnSubtrair, &TkxButton::clicked, this, ui::guarded([this] { Somar(-1); }));
    connect(cboAmbiente, &QComboBox::activated, this, ui::guarded([this] { CarregarNumero(); }));
    // The number reloads when focus leaves the series field, not on each keystroke, so a partly
    // typed series is never looked up.
    edtSerie->OnExit = [this](QObject *) { CarregarNumero(); };
    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
}

TfrmDlgAlterarNumeracaoMDFe::~TfrmDlgAlterarNumeracaoMDFe() = default;

void TfrmDlgAlterarNumeracaoMDFe::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    // Recarregar runs after the base FormCreate, so each new dialog is filled from a freshly
    // refreshed configuration row.
    Recarregar();
}

void TfrmDlgAlterarNumeracaoMDFe::showEvent(QShowEvent *event)
{
    TfrmDlgOkCancelHelpApp::showEvent(event);
    // Focus goes to the environment combo once the window shows; it is the first stop of the tab
    // order set in the constructor.
    cboAmbiente->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgAlterarNumeracaoMDFe::Recarregar()
{
    TConfig &config = ConfigMDFe();
    // RefreshRow rereads the row so the "Atual" fields show the latest stored environment and
    // series.
    config.RefreshRow();
    const int ambiente = config.GetAmbienteMdfe();
    edtAmbienteAtual->setText(ambiente == 1 ? QStringLiteral("1. Produção")
                                            : QStringLiteral("2. Homologação"));
    // The series is padded to 3 digits (1 becomes 001) and copied into both the read-only field
    // and the editable one, so the first number loaded is for the stored series.
    const QString serie = NumeroComZeros(config.GetSerieMdfe(), 3);
    edtSerieMDFeAtual->setText(serie);
    edtSerie->setText(serie);
    // Starts at nine zeros; CarregarNumero below replaces it with the stored value.
    edtUltNumero->setText(NumeroComZeros(0, 9));
    // Environment 0 leaves no item chosen, which counts as environment 2.
    cboAmbiente->setCurrentIndex(ambiente >= 1 && ambiente <= 2 ? ambiente - 1 : -1);
    CarregarNumero();
}

int TfrmDlgAlterarNumeracaoMDFe::AmbienteSelecionado() const
{
    // Index 0 gives 1; index 1 and the -1 of no selection both give 2.
    return cboAmbiente->currentIndex() == 0 ? 1 : 2;
}

void TfrmDlgAlterarNumeracaoMDFe::CarregarNumero()
{
    // The counter read is keyed by model, series and environment. For example, series 001 with the
    // second item chosen reads the counter for 58, series 1, environment 2.
    const int serie = int(edtSerie->GetAsInteger());
    const int ambiente = AmbienteSelecionado();
    int numero = 0;
    // EmSessaoSequencias hands the TSequencias object to the lambda, which stores the result into
    // numero by reference.
    EmSessaoSequencias([&](TSequencias &sequencias) {
        numero = sequencias.DocNumber(kModeloMDFe, serie, ambiente, 0);
    });
    // Shown padded to 9 digits, so 42 becomes 000000042.
    edtUltNumero->setText(NumeroComZeros(numero, 9));
}

void TfrmDlgAlterarNumeracaoMDFe::Somar(int passo)
{
    // Applies the step to the number field with 9 as the width argument, the same width used when
    // loading.
    SomarAoCampo(edtUltNumero, passo, 9);
}

void TfrmDlgAlterarNumeracaoMDFe::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // The base handler runs first; then TeclaSomarAoCampo gets the same key for the number field,
    // with width 9.
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    TeclaSomarAoCampo(edtUltNumero, key, 9);
}

void TfrmDlgAlterarNumeracaoMDFe::btnOkClick()
{
    // Returning closes the dialog (No included); a refusal or a failure
    // raises, which keeps it open with what was typed.
    const qint64 numero = edtUltNumero->GetAsInteger();
    // A negative number is refused before the confirmation is asked.
    if (numero < 0)
        throw uAppCore::EValidationError(QStringLiteral("O número do MDF-e não pode ser negativo"));
    if (!ConfirmarSimNao(
            QStringLiteral("Atenção, essa operação requer muita atenção, pois no periodo em que a "
                           "tela de configurações ficou aberta, \ro registro pode ter sido "
                           "alterado por outro usuario, emissão e/ou venda no caixa de NFe. "
                           "\rDeseja continuar mesmo assim?"),
            QStringLiteral("Atualizar números NFe")))
        return;
    // Series and environment are read again when saving. The number is written for whatever pair
    // the fields show when Ok is pressed, even if it was loaded for another pair.
    const int serie = int(edtSerie->GetAsInteger());
    const int ambiente = AmbienteSelecionado();
    EmSessaoSequencias([&](TSequencias &sequencias) {
        sequencias.SetDocNumberForEnv(kModeloMDFe, serie, ambiente, int(numero));
    });
    MensagemSimples(QStringLiteral("Alteração realizada com sucesso"));
}

void ShowMdfeNumberingDialog()
{
    // The right is checked before the dialog is created.
    ExigirDireito(QStringLiteral("ALT_NUM_MDFE"), TDireitoMDFe::Acessar);
    // ShowModal blocks until the dialog closes.
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgAlterarNumeracaoMDFe>();
    dialog->ShowModal();
}
