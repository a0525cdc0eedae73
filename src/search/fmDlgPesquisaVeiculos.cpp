/*
 * Runs the vehicle search dialog over the mdfe_veiculos table. kCampos turns the coded columns
 * into descriptions, and the constructor binds those columns both to the grid and to a detail
 * panel built from a Designer form. Criterios always limits rows to one company and, depending on
 * TiposVeiculo, to one kind of vehicle. Execute sets that member before the dialog shows, so
 * MontarCriterios reads it when the query is built.
 */
#include "src/search/fmDlgPesquisaVeiculos.h"

#include "ui_fmDlgPesquisaVeiculos.h"

#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/data/dmEmpresas.h"

#include <QComboBox>

namespace {

// The select list decodes tipo, tipo_rodado and tipo_carroceria with case expressions. Any code
// not listed shows as "Não Aplicável", or "Reboque" for tipo. The aliases are the field names that
// DefinirColunas and LigarDetalhe refer to.
const QString kCampos = QStringLiteral(
    "o.codigo, o.placa, o.renavam, case tipo when 0 then 'Tração' else 'Reboque' end "
    "tipo_veiculo, o.tara, o.capacidade_kg, o.capacidade_m3, case o.tipo_rodado when '01' then "
    "'Truck' when '02' then 'Toco' when '03' then 'Cavalo Mecânico' when '04' then 'VAN' when "
    "'05' then 'Utilitário' when '06' then 'Outros' else 'Não Aplicável' end tipo_rodado, case "
    "tipo_carroceria when '00' then 'Não aplicável' when '01' then 'Aberta' when '02' then "
    "'Fechada/Baú' when '03' then 'Granelera' when '04' then 'Porta Container' when '05' then "
    "'Sider' else 'Não Aplicável' end tipo_carroceria, o.uf");

} // namespace

// m_detalhe is created in the initializer list because setupUi below builds its widgets inside
// pnlDetalhe.
TfrmDlgPesquisaVeiculos::TfrmDlgPesquisaVeiculos(QWidget *parent)
    : TfrmDlgPesquisa(parent)
    , m_detalhe(std::make_unique<Ui::DetalheVeiculos>())
{
    setObjectName(QStringLiteral("frmDlgPesquisaVeiculos"));
    HelpContext = hcPesquisaVeiculos;
    setWindowTitle(QStringLiteral("Pesquisa de Veículos"));
    cboCampo->clear();
    cboCampo->addItems(
        {QStringLiteral("Código"), QStringLiteral("Placa"), QStringLiteral("Renavam")});
    DefinirColunas({{QStringLiteral("codigo"), QStringLiteral("Código"), 50},
                    {QStringLiteral("placa"), QStringLiteral("Placa"), 70},
                    {QStringLiteral("renavam"), QStringLiteral("Renavam"), 90},
                    {QStringLiteral("tipo_veiculo"), QStringLiteral("Tipo de veículo"), 90},
                    {QStringLiteral("tipo_rodado"), QStringLiteral("Tipo de Rodado"), 110},
                    {QStringLiteral("tipo_carroceria"), QStringLiteral("Tipo de carroceria"), 110},
                    {QStringLiteral("tara"), QStringLiteral("Tara"), 60},
                    {QStringLiteral("capacidade_kg"), QStringLiteral("Cap. KG"), 60},
                    {QStringLiteral("capacidade_m3"), QStringLiteral("Cap. M3"), 60},
                    {QStringLiteral("uf"), QStringLiteral("UF"), 30}});
    m_detalhe->setupUi(pnlDetalhe);
    // Each LigarDetalhe pairs a detail edit with the field it shows from the current row.
    LigarDetalhe(m_detalhe->edtCodigo, QStringLiteral("codigo"));
    LigarDetalhe(m_detalhe->edtPlaca, QStringLiteral("placa"));
    LigarDetalhe(m_detalhe->edtRenavam, QStringLiteral("renavam"));
    LigarDetalhe(m_detalhe->edtTipoRodado, QStringLiteral("tipo_rodado"));
    LigarDetalhe(m_detalhe->edtIE, QStringLiteral("tara"));
    LigarDetalhe(m_detalhe->edtUF, QStringLiteral("uf"));
    LigarDetalhe(m_detalhe->edtCapKG, QStringLiteral("capacidade_kg"));
    LigarDetalhe(m_detalhe->edtCapM3, QStringLiteral("capacidade_m3"));
    LigarDetalhe(m_detalhe->edtTipoCarroceria, QStringLiteral("tipo_carroceria"));
    LigarDetalhe(m_detalhe->edtTipoVeiculo, QStringLiteral("tipo_veiculo"));
    SetAlturaDetalhe(76);
    resize(572, 478);
}

// Defined here, where Ui::DetalheVeiculos is a complete type, because the unique_ptr's deleter
// needs the full type and the header only declares it.
TfrmDlgPesquisaVeiculos::~TfrmDlgPesquisaVeiculos() = default;

void TfrmDlgPesquisaVeiculos::FormCreate()
{
    // Placa is selected before the base FormCreate runs, so whatever that does with the current
    // field already sees field 1.
    cboCampo->setCurrentIndex(1);
    TfrmDlgPesquisa::FormCreate();
}

TCriteriosPesquisa TfrmDlgPesquisaVeiculos::Criterios(int campo,
                                                      const QString &texto,
                                                      int tiposVeiculo,
                                                      const QString &empresa)
{
    static const QStringList ordens
        = {QStringLiteral("o.codigo"), QStringLiteral("o.placa"), QStringLiteral("o.renavam")};
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // The company condition is added on every call, whatever the field and text are.
    c->Add(r->Eq(QStringLiteral("o.acodempresa"), empresa, CritDataType::ftVariant));
    // -1 and 3 skip the tipo condition altogether. A value with neither bit set, such as 0 or 4,
    // leaves tipos empty and so adds no condition either. For example, 2 gives tipos ["1"], and
    // only trailers are listed.
    if (tiposVeiculo != -1 && tiposVeiculo != 3) {
        QVariantList tipos;
        if (tiposVeiculo & 1)
            tipos.append(QStringLiteral("0"));
        if (tiposVeiculo & 2)
            tipos.append(QStringLiteral("1"));
        if (!tipos.isEmpty())
            c->Add(r->In(QStringLiteral("o.tipo"), tipos, CritDataType::ftVariant));
    }
    // The code column goes apart from plate and RENAVAM, in the order of cboCampo's items;
    // ordens[campo] then sorts by the chosen field.
    AdicionarCodigoOuTexto(*c, campo, texto, ordens.at(0), ordens.mid(1));
    return TCriteriosPesquisa::De(kCampos, QStringLiteral("mdfe_veiculos o"), c, ordens[campo]);
}

void TfrmDlgPesquisaVeiculos::MontarCriterios()
{
    // The company is the current one at the moment the criteria are built.
    DefinirCriterios(
        Criterios(cboCampo->currentIndex(), edtWhat->text(), TiposVeiculo, CodigoEmpresaAtual()));
}

bool TfrmDlgPesquisaVeiculos::Execute(std::shared_ptr<IBundle> &Resultado, int TiposVeiculo)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaVeiculos>();
    // Set before MostrarEPreencher, which is the point where the criteria are built.
    dialog->TiposVeiculo = TiposVeiculo;
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("codigo"));
        dialog->LerTexto(b, QStringLiteral("placa"));
    });
}
