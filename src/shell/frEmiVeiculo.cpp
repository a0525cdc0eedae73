/*
 * Builds the vehicle sub-page of the road page. The constructor binds the traction vehicle and
 * owner edits to fields of the road modal row. It fills the body, wheel and owner type combos with
 * shown texts and stored codes, and creates five data grids over sources made from the data
 * module's datasets. It wires the "belongs to the company" box in two ways. Any state change of
 * the box, and the constructor once, recompute which owner controls are enabled. Only a user click
 * also asks the data module to clear the owner, and only while the manifest or modal row is being
 * edited.
 */
#include "src/shell/frEmiVeiculo.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxDBCtrls.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uEmiManifestoPaginas.h"

#include "ui_frEmiVeiculo.h"

using platform::db::DataSource;

TfrEmiVeiculo::TfrEmiVeiculo(TManifestoDocFiscal &dm,
                             DataSource *dsModal,
                             DataSource *dsRegioes,
                             QWidget *parent)
    : QWidget(parent)
    , Controles(std::make_unique<Ui::frEmiVeiculo>())
    , DSCondutorVeiculo(paginas::fonte(this, "DSCondutorVeiculo", dm.cdsCondutorVeiculo))
    , DSValePedagio(paginas::fonte(this, "DSValePedagio", dm.cdsValePedagio))
    , DSCIOT(paginas::fonte(this, "DSCIOT", dm.cdsCIOT))
    , DSContratante(paginas::fonte(this, "DSContratante", dm.cdsContratante))
    , DSLacresRodo(paginas::fonte(this, "DSLacresRodo", dm.cdsLacresRodo))
    , m_dm(dm)
    , m_dsModal(dsModal)
{
    Ui::frEmiVeiculo &c = *Controles;
    c.setupUi(this);
    paginas::ligar(c.edtPlacaVeiculo, dsModal, "veiculo_placa");
    c.edtPlacaVeiculo->setCharCase(ecUpperCase);
    // The plate is kept to seven characters, forced to upper case as typed.
    c.edtPlacaVeiculo->setMaxLength(7);
    paginas::ligar(c.edtRenavamVeiculo, dsModal, "veiculo_renavam");
    paginas::lookupUF(c.dlcbUFVeiculo, dsModal, "veiculo_uf", dsRegioes);
    paginas::ligar(c.edtTaraVeiculo, dsModal, "veiculo_tara");
    paginas::ligar(c.edtCapKGVeiculo, dsModal, "veiculo_capacidade_kg");
    paginas::ligar(c.edtCapM3Veiculo, dsModal, "veiculo_capacidade_m3");
    // The first list is what the combo shows and the second what it stores in
    // veiculo_tipo_carroceria, paired by position: picking "02 - Fechada/Baú" writes "02". Both
    // lists hold six entries and must keep the same order.
    paginas::valores(c.dvcbTipoCarroceriaVeiculo,
                     dsModal,
                     "veiculo_tipo_carroceria",
                     {QStringLiteral("00 - Não aplicável"),
                      QStringLiteral("01 - Aberta"),
                      QStringLiteral("02 - Fechada/Baú"),
                      QStringLiteral("03 - Granelera"),
                      QStringLiteral("04 - Porta Container"),
                      QStringLiteral("05 - Sider")},
                     {QStringLiteral("00"),
                      QStringLiteral("01"),
                      QStringLiteral("02"),
                      QStringLiteral("03"),
                      QStringLiteral("04"),
                      QStringLiteral("05")});
    // Wheel type codes run from 01 to 06; unlike the body type, there is no 00 entry.
    paginas::valores(c.dvcbTipoRodadoVeiculo,
                     dsModal,
                     "veiculo_tipo_rodado",
                     {QStringLiteral("01 - Truck"),
                      QStringLiteral("02 - Toco"),
                      QStringLiteral("03 - Cavalo Mecanico"),
                      QStringLiteral("04 - VAN"),
                      QStringLiteral("05 - Utilitario"),
                      QStringLiteral("06 - Outros")},
                     {QStringLiteral("01"),
                      QStringLiteral("02"),
                      QStringLiteral("03"),
                      QStringLiteral("04"),
                      QStringLiteral("05"),
                      QStringLiteral("06")});
    paginas::ligar(c.chkVeicPertenceEmpresa, dsModal, "veiculo_pertence_empresa");
    // The box stores "T" when checked and "F" when not, the same pair the trailers grid uses for
    // its check column.
    c.chkVeicPertenceEmpresa->setValueChecked(QStringLiteral("T"));
    c.chkVeicPertenceEmpresa->setValueUnchecked(QStringLiteral("F"));

    paginas::ligar(c.edtCPFCNPJProp, dsModal, "prop_veiculo_cpf_cnpj");
    paginas::ligar(c.edtRNTRCProp, dsModal, "prop_veiculo_rntrc");
    paginas::ligar(c.edtNomeProp, dsModal, "prop_veiculo_nome");
    c.edtNomeProp->setCharCase(ecUpperCase);
    paginas::ligar(c.edtIEProp, dsModal, "prop_veiculo_ie");
    paginas::lookupUF(c.dlcbUFProprietario, dsModal, "prop_veiculo_uf", dsRegioes);
    // Owner type codes are single digits, 0 to 2, stored as the text shown before the dash.
    paginas::valores(c.dvcbTipoProprietario,
                     dsModal,
                     "prop_veiculo_tipo_proprietario",
                     {QStringLiteral("0 - TAC Agregado"),
                      QStringLiteral("1 - TAC Independente"),
                      QStringLiteral("2 - Outros")},
                     {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});

    // Each grid placeholder's object name must be one of the grid table's names, or Criar throws;
    // the returned grid replaces the deleted placeholder in Controles.
    c.dbgCondutores = gradesmanifesto::Criar(c.dbgCondutores, DSCondutorVeiculo);
    // Painting is set on the grid Criar returned: driver rows with a protocol number show light
    // grey, the others white.
    gradesmanifesto::PintarCondutoresIncluidos(c.dbgCondutores);
    c.dbgValePedagio = gradesmanifesto::Criar(c.dbgValePedagio, DSValePedagio);
    c.dbgCIOT = gradesmanifesto::Criar(c.dbgCIOT, DSCIOT);
    c.dbgContratantes = gradesmanifesto::Criar(c.dbgContratantes, DSContratante);
    c.dbgLacresRodo = gradesmanifesto::Criar(c.dbgLacresRodo, DSLacresRodo);

    // The user's click only: a change of the shown record is no click.
    connect(c.chkVeicPertenceEmpresa, &QCheckBox::clicked, this, ui::guarded([this] {
                // Runs the enable step and, while editing, clears the owner; a record change that
                // flips the box does not reach this handler.
                chkVeicPertenceEmpresaClick();
            }));
    // The group follows the box whatever changed it (another record, a
    // plate looked up).
    connect(c.chkVeicPertenceEmpresa, &QCheckBox::stateChanged, this, [this] {
        // Fires for programmatic changes too, so moving to a record whose vehicle is a third
        // party's enables the owner fields without a click.
        AtualizarProprietario();
    });
    // Called once here so the controls match the box before any state change arrives; the
    // connection above reacts only to later changes.
    AtualizarProprietario();
}

TfrEmiVeiculo::~TfrEmiVeiculo() = default;

void TfrEmiVeiculo::AtualizarProprietario()
{
    Ui::frEmiVeiculo &c = *Controles;
    // terceiro is true when the box is unchecked: the vehicle belongs to someone else, so its
    // owner must be filled in.
    const bool terceiro = !c.chkVeicPertenceEmpresa->isChecked();
    c.grpProprietario->setEnabled(terceiro);
    // Each of the six owner controls is set as well as their group, so all seven follow the same
    // flag.
    for (QWidget *w : std::initializer_list<QWidget *>{c.edtCPFCNPJProp,
                                                       c.edtRNTRCProp,
                                                       c.edtNomeProp,
                                                       c.edtIEProp,
                                                       c.dlcbUFProprietario,
                                                       c.dvcbTipoProprietario})
        w->setEnabled(terceiro);
}

void TfrEmiVeiculo::chkVeicPertenceEmpresaClick()
{
    // The controls are updated before the data change, so they already match the box when the
    // owner is cleared.
    AtualizarProprietario();
    // The modal source may have no dataset; then only the manifest row's state decides whether the
    // owner is cleared.
    platform::db::DataSet *modal = m_dsModal->dataSet();
    // The owner is cleared only while the manifest row or the modal row is being edited; a click
    // on a browsed record only changes which controls are enabled.
    if (platform::db::isEditing(*m_dm.cdsDados) || (modal && platform::db::isEditing(*modal)))
        m_dm.ClearVehicleOwner();
}
