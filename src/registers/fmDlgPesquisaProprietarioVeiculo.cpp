/*
 * The vehicle-owner search: the constructor sets the four search fields and six grid columns,
 * builds the detail panel from a designer form, and binds the base's code and name edits and the
 * form's edits to the owner's columns. MontarCriterios passes the combo index, the typed text and
 * the current company's code to the static Criterios. Query1AfterOpen adds the document text hook
 * to cpf_cnpj after every open, and Execute returns the chosen row's code and name.
 */
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"

#include "ui_fmDlgPesquisaProprietarioVeiculo.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uBundle.h"
#include "platform/db/DataSet.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uCpfCnpj.h"

#include <QComboBox>

TfrmDlgPesquisaProprietarioVeiculo::TfrmDlgPesquisaProprietarioVeiculo(QWidget *parent)
    : TfrmDlgPesquisaPessoa(parent)
    , m_detalhe(std::make_unique<Ui::DetalheProprietarioVeiculo>())
{
    setObjectName(QStringLiteral("frmDlgPesquisaProprietarioVeiculo"));
    HelpContext = hcPesquisaProprietarios;
    setWindowTitle(QStringLiteral("Pesquisa de proprietário do veículo"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Codigo"),
                        QStringLiteral("Nome"),
                        QStringLiteral("CPF / CNPJ"),
                        QStringLiteral("RNTRC")});
    cboCampo->setCurrentIndex(1);
    // The six columns show side by side in the dialog's width.
    DefinirColunas({{QStringLiteral("codigo"), QStringLiteral("Código"), 50},
                    {QStringLiteral("nome"), QStringLiteral("Nome"), 160},
                    {QStringLiteral("cpf_cnpj"), QStringLiteral("CPF / CNPJ"), 120},
                    {QStringLiteral("ie"), QStringLiteral("IE"), 100},
                    {QStringLiteral("uf"), QStringLiteral("UF"), 30},
                    {QStringLiteral("rntrc"), QStringLiteral("RNTRC"), 70}});
    // The form fills pnlDetalhe; the base's labels and edits, also children of pnlDetalhe, are
    // then moved into a top row, each label 14 high at y 0 over its edit at y 15.
    m_detalhe->setupUi(pnlDetalhe);
    // The base's code and name above the owner's other columns.
    lblCodigo->setText(QStringLiteral("Código:"));
    lblCodigo->setGeometry(0, 0, 50, 14);
    lblCodigo->setBuddy(edtCodigo);
    edtCodigo->setGeometry(0, 15, 50, 21);
    lblNome->setText(QStringLiteral("Nome:"));
    lblNome->setGeometry(56, 0, 300, 14);
    lblNome->setBuddy(edtNome);
    edtNome->setGeometry(56, 15, 300, 21);
    // The public edit fields point at the designer form's widgets, which belong to pnlDetalhe, so
    // they are bound like the base's edits.
    edtCPF_CNPJ = m_detalhe->edtCPF_CNPJ;
    edtIE = m_detalhe->edtIE;
    edtRNTRC = m_detalhe->edtRNTRC;
    edtUF = m_detalhe->edtUF;
    LigarDetalhes(QStringLiteral("codigo"), QStringLiteral("nome"));
    LigarDetalhe(edtCPF_CNPJ, QStringLiteral("cpf_cnpj"));
    LigarDetalhe(edtIE, QStringLiteral("ie"));
    LigarDetalhe(edtRNTRC, QStringLiteral("rntrc"));
    LigarDetalhe(edtUF, QStringLiteral("uf"));
    // Taller than the base's 24 px, for the form's rows below the code and name.
    SetAlturaDetalhe(76);
    resize(590, 478);
}

TfrmDlgPesquisaProprietarioVeiculo::~TfrmDlgPesquisaProprietarioVeiculo() = default;

TCriteriosPesquisa TfrmDlgPesquisaProprietarioVeiculo::Criterios(int campo,
                                                                 const QString &texto,
                                                                 const QString &empresa)
{
    // The list order matches the combo: index 0 is the code column, 1 to 3 the text columns, and
    // ordens[campo] also gives the order.
    static const QStringList ordens = {QStringLiteral("o.codigo"),
                                       QStringLiteral("o.nome"),
                                       QStringLiteral("o.cpf_cnpj"),
                                       QStringLiteral("o.rntrc")};
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // Added first and for every field, so even a blank text lists only the current company's
    // owners; for campo 2 the order is o.cpf_cnpj.
    c->Add(r->Eq(QStringLiteral("o.acodempresa"), empresa, CritDataType::ftVariant));
    // The code column goes apart from the three text columns, which AdicionarCodigoOuTexto handles
    // as a group.
    AdicionarCodigoOuTexto(*c, campo, texto, ordens.at(0), ordens.mid(1));
    return TCriteriosPesquisa::De(
        QStringLiteral("o.codigo, o.nome, o.ie, o.uf, o.rntrc, o.cpf_cnpj"),
        QStringLiteral("mdfe_proprietario_veiculo o"),
        c,
        ordens[campo]);
}

void TfrmDlgPesquisaProprietarioVeiculo::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), CodigoEmpresaAtual()));
}

void TfrmDlgPesquisaProprietarioVeiculo::Query1AfterOpen(platform::db::DataSet &DataSet)
{
    // The base's handling runs before the hook, which then covers the grid column and the detail
    // edit bound to cpf_cnpj.
    TfrmDlgPesquisaPessoa::Query1AfterOpen(DataSet);
    HookDocumentoGetText(DataSet.findField(QStringLiteral("cpf_cnpj")));
}

bool TfrmDlgPesquisaProprietarioVeiculo::Execute(std::shared_ptr<IBundle> &Resultado)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaProprietarioVeiculo>();
    // Only code and name go back, though the row also holds CPF/CNPJ, IE, UF and RNTRC.
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("codigo"));
        dialog->LerTexto(b, QStringLiteral("nome"));
    });
}
