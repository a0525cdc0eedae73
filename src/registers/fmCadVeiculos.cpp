/*
 * Builds the vehicle register on the shared MDF-e form and adds the owner link. The constructor
 * binds the controls to DSDados columns and wires the kind radio buttons, the owner search button
 * and a data-change handler; the destructor unhooks that handler again. Whenever
 * codigo_proprietario changes in the row, DSDadosDataChange looks the owner up and writes or
 * clears nome_proprietario. rgTipoVeiculoChange enables the wheel and body combos only while the
 * first radio button, traction, is checked; FormCreate runs it once so the first row shown gets
 * the same state.
 */
#include "src/registers/fmCadVeiculos.h"

#include "ui_fmCadVeiculos.h"

#include "lib/core/uBundle.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxDBCtrls.h"
#include "src/search/fmDlgPesquisaVeiculos.h"
#include "src/registers/dmProprietarioVeiculo.h"
#include "src/registers/dmVeiculos.h"
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"

#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace {

const QString kChave = QStringLiteral("VEICULOS");
// The owner register's key: the owner search checks this key, not the vehicle key.
const QString kChaveProprietario = QStringLiteral("VEICULO_PROP");

// The vehicle search's filter that lists traction units and trailers.
constexpr int kTodosOsTipos = 3;

} // namespace

TfrmCadVeiculos::TfrmCadVeiculos(QWidget *parent)
    : TfrmCadMDFe(kChave, parent)
{
    setObjectName(QStringLiteral("frmCadVeiculos"));
    HelpContext = hcCadVeiculos;
    setWindowTitle(QStringLiteral("Cadastro de veículos"));

    auto *container = new QWidget;
    Ui::frmCadVeiculos form;
    form.setupUi(container);
    lblRenavam = form.lblRenavam;
    edtRenavam = form.edtRenavam;
    lblUF = form.lblUF;
    lkEditUF = form.lkEditUF;
    rgTipoVeiculo = form.rgTipoVeiculo;
    lblTipoRodado = form.lblTipoRodado;
    cboTipoRodado = form.cboTipoRodado;
    lblTipoCarroceria = form.lblTipoCarroceria;
    cboTipoCarroceria = form.cboTipoCarroceria;
    lblTara = form.lblTara;
    edtTara = form.edtTara;
    lblCapKG = form.lblCapKG;
    edtCapKG = form.edtCapKG;
    lblCapM3 = form.lblCapM3;
    edtCapM3 = form.edtCapM3;
    lblProprietario = form.lblProprietario;
    edtCodigoProprietario = form.edtCodigoProprietario;
    spdFindProprietario = form.spdFindProprietario;
    edtNomeProprietario = form.edtNomeProprietario;
    MontarControles(container);

    Label2->setText(QStringLiteral("Placa"));
    Label2->adjustSize();
    edtDescricao->setToolTip(QStringLiteral("Informe a placa do veículo"));
    // Narrows the plate edit to 80 pixels and keeps its height.
    edtDescricao->resize(80, edtDescricao->height());

    edtRenavam->setDataSource(DSDados);
    edtRenavam->setDataField(QStringLiteral("renavam"));
    LigarUFs(lkEditUF, QStringLiteral("uf"));

    rgTipoVeiculo->setColumns(2);
    rgTipoVeiculo->setItems({QStringLiteral("Tração"), QStringLiteral("Reboque")});
    rgTipoVeiculo->setValues({QStringLiteral("0"), QStringLiteral("1")});
    rgTipoVeiculo->setDataSource(DSDados);
    rgTipoVeiculo->setDataField(QStringLiteral("tipo"));
    // Each button's toggled signal runs rgTipoVeiculoChange. A change in an exclusive group
    // toggles two buttons, so the handler runs twice; this is harmless because it only reads which
    // button is checked.
    for (QRadioButton *botao : rgTipoVeiculo->findChildren<QRadioButton *>())
        connect(botao, &QAbstractButton::toggled, this, ui::guarded([this] {
                    rgTipoVeiculoChange();
                }));

    // csDropDownList lets the user pick only a listed item.
    cboTipoRodado->SetStyle(csDropDownList);
    cboTipoRodado->SetItems({QStringLiteral("01. Truck"),
                             QStringLiteral("02. Toco"),
                             QStringLiteral("03. Cavalo Mecânico"),
                             QStringLiteral("04. VAN"),
                             QStringLiteral("05. Utilitário"),
                             QStringLiteral("06. Outros")});
    // Values pair with items by position: "03. Cavalo Mecânico" stores "03" in tipo_rodado.
    cboTipoRodado->SetValues({QStringLiteral("01"),
                              QStringLiteral("02"),
                              QStringLiteral("03"),
                              QStringLiteral("04"),
                              QStringLiteral("05"),
                              QStringLiteral("06")});
    cboTipoRodado->SetDataSource(DSDados);
    cboTipoRodado->SetDataField(QStringLiteral("tipo_rodado"));
    cboTipoCarroceria->SetStyle(csDropDownList);
    cboTipoCarroceria->SetItems({QStringLiteral("00. Não aplicável"),
                                 QStringLiteral("01. Aberta"),
                                 QStringLiteral("02. Fechada/Baú"),
                                 QStringLiteral("03. Granelera"),
                                 QStringLiteral("04. Porta Container"),
                                 QStringLiteral("05. Sider")});
    // Same pairing for the body type: "02. Fechada/Baú" stores "02" in tipo_carroceria.
    cboTipoCarroceria->SetValues({QStringLiteral("00"),
                                  QStringLiteral("01"),
                                  QStringLiteral("02"),
                                  QStringLiteral("03"),
                                  QStringLiteral("04"),
                                  QStringLiteral("05")});
    cboTipoCarroceria->SetDataSource(DSDados);
    cboTipoCarroceria->SetDataField(QStringLiteral("tipo_carroceria"));

    edtTara->setDataSource(DSDados);
    edtTara->setDataField(QStringLiteral("tara"));
    edtCapKG->setDataSource(DSDados);
    edtCapKG->setDataField(QStringLiteral("capacidade_kg"));
    edtCapM3->setDataSource(DSDados);
    edtCapM3->setDataField(QStringLiteral("capacidade_m3"));

    edtCodigoProprietario->setDataSource(DSDados);
    edtCodigoProprietario->setDataField(QStringLiteral("codigo_proprietario"));
    connect(spdFindProprietario, &QToolButton::clicked, this, ui::guarded([this] {
                spdFindProprietarioClick();
            }));
    edtNomeProprietario->setDataSource(DSDados);
    edtNomeProprietario->setDataField(QStringLiteral("nome_proprietario"));
    // The name edit gets the button colour as its background, which sets it apart from the typed
    // fields; DSDadosDataChange fills it from the code.
    QPalette cinza = edtNomeProprietario->palette();
    cinza.setColor(QPalette::Base, cinza.color(QPalette::Button));
    edtNomeProprietario->setPalette(cinza);

    // Every data change of DSDados goes to DSDadosDataChange. A null field is ignored by the
    // handler.
    DSDados->onDataChange = [this](platform::db::DataSource &, platform::db::Field *field) {
        ui::runGuarded([&] { DSDadosDataChange(field); });
    };

    setTabOrder(edtCodigo, edtDescricao);
    setTabOrder(edtDescricao, edtRenavam);
    setTabOrder(edtRenavam, lkEditUF);
    setTabOrder(lkEditUF, rgTipoVeiculo);
    setTabOrder(rgTipoVeiculo, cboTipoRodado);
    setTabOrder(cboTipoRodado, cboTipoCarroceria);
    setTabOrder(cboTipoCarroceria, edtTara);
    setTabOrder(edtTara, edtCapKG);
    setTabOrder(edtCapKG, edtCapM3);
    setTabOrder(edtCapM3, edtCodigoProprietario);
}

TfrmCadVeiculos::~TfrmCadVeiculos()
{
    // DSDados belongs to the base and outlives this destructor body, so the lambda that captures
    // this is removed before the derived part is gone.
    DSDados->onDataChange = nullptr;
}

TfrmCadVeiculos *TfrmCadVeiculos::Abrir(QMdiArea *area)
{
    return AbrirCadastro<TfrmCadVeiculos>(area, kChave);
}

TVeiculos *TfrmCadVeiculos::Veiculos() const
{
    // The cast holds because CriarCadastro makes a TVeiculos; the pointer is null before
    // FormCreate.
    return static_cast<TVeiculos *>(Cadastro());
}

std::shared_ptr<TCadastroMDFe> TfrmCadVeiculos::CriarCadastro()
{
    return TBizObj::New<TVeiculos>(nullptr);
}

void TfrmCadVeiculos::FormCreate()
{
    // The base runs first so the business object exists; the search and the combo state are set
    // after it.
    TfrmCadMDFe::FormCreate();
    spdFindProprietario->setIcon(IconeDaBarra(24));
    spdFindProprietario->setIconSize(QSize(16, 16));
    FuncaoPesquisa = [](std::shared_ptr<IBundle> &resultado) {
        // With kTodosOsTipos the search lists trailers as well as traction units.
        return TfrmDlgPesquisaVeiculos::Execute(resultado, kTodosOsTipos);
    };
    // Sets the combos' enabled state for the row shown when the form opens, before any button has
    // toggled.
    rgTipoVeiculoChange();
}

void TfrmCadVeiculos::FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    // The base handles its own keys first, including F3 in the code edit. Here F3 counts only when
    // the owner's code has focus, and Key = 0 marks the key as handled.
    TfrmCadMDFe::FormKeyDown(Sender, Key, Shift);
    if (Key == Qt::Key_F3 && edtCodigoProprietario->hasFocus()) {
        Key = 0;
        spdFindProprietarioClick();
    }
}

void TfrmCadVeiculos::spdFindProprietarioClick()
{
    // Also while a new vehicle is being entered: that is when its owner is
    // chosen.
    Exigir(PodeConsultar(kChaveProprietario), QStringLiteral("Acesso Negado!"));
    std::shared_ptr<IBundle> resultado;
    // Closing the search without a choice leaves the row untouched.
    if (!TfrmDlgPesquisaProprietarioVeiculo::Execute(resultado))
        return;
    // Puts the row into editing before the code is set. The name then follows through
    // DSDadosDataChange when codigo_proprietario changes.
    Veiculos()->Edit();
    Veiculos()->SetCodigoProprietario(resultado->GetInteger(QStringLiteral("codigo")));
}

void TfrmCadVeiculos::DSDadosDataChange(platform::db::Field *field)
{
    // Only codigo_proprietario passes, compared without case. Writing nome_proprietario below
    // raises a further change, and this test stops that change from looking up again.
    if (!field
        || field->fieldName().compare(QLatin1String("codigo_proprietario"), Qt::CaseInsensitive)
               != 0)
        return;
    platform::db::Field *nome = Veiculos()->cdsDados->fieldByName(
        QStringLiteral("nome_proprietario"));
    // A business object of its own, so the look-up does not move the vehicle's dataset.
    auto proprietario = TBizObj::New<TProprietarioVeiculo>(nullptr);
    // If a code is typed that has no owner, the name is cleared, so no name from an earlier owner
    // stays.
    if (proprietario->Find(field->asString()))
        nome->setAsString(proprietario->GetNome());
    else
        nome->clear();
}

void TfrmCadVeiculos::rgTipoVeiculoChange()
{
    const QList<QRadioButton *> botoes = rgTipoVeiculo->findChildren<QRadioButton *>();
    // The first button is "Tração" (value "0"). With no buttons found, or with "Reboque" checked,
    // both combos are disabled but keep their values.
    const bool tracao = !botoes.isEmpty() && botoes.first()->isChecked();
    cboTipoRodado->setEnabled(tracao);
    cboTipoCarroceria->setEnabled(tracao);
}

bool TfrmCadVeiculos::ConfirmarGravacao()
{
    // Reads the edit's text, not the field. The owner form reads the field instead.
    if (!edtRenavam->text().trimmed().isEmpty())
        return true;
    return ui::messageBox(QStringLiteral("O RENAVAM não informado deseja continuar mesmo assim?"),
                          QStringLiteral("Validar Dados"),
                          ui::MessageButtons::YesNo,
                          ui::MessageIcon::Question)
           == ui::mrYes;
}

void TfrmCadVeiculos::RegistroNaoEncontrado()
{
    throw uTypes::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
}
