/*
 * Searches the fornecedor table for suppliers, manufacturers, representatives, carriers and
 * sellers by code, name, trade name or CPF/CNPJ. Execute copies the caller's options, or those of
 * OpcoesPesquisaFornecedor when none are given, into the dialog's configuration. MontarCriterios
 * then passes the chosen field, the typed text and that configuration to Criterios, which builds
 * the filter and the select list. CampoAlterado sets what the search edit accepts for each field,
 * and inactive rows are drawn in red. On OK, the chosen row is copied into a new bundle.
 */
#include "src/registers/fmDlgPesquisaForn.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uConstantes.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/search/SearchGrid.h"
#include "src/data/kxIBQuery.h"
#include "src/grid/XGraphics.h"

#include <QComboBox>

namespace {

// The register types in the order their letters are listed.
struct TipoCadastro
{
    const char *chave;
    // The value stored in o.atipocadastro for this type.
    QChar letra;
};

constexpr TipoCadastro kTipos[] = {{"ExibirFornecedores", u'F'},
                                   {"ExibirFabricantes", u'B'},
                                   {"ExibirRepresentantes", u'R'},
                                   {"ExibirTransportadores", u'T'},
                                   {"ExibirVendedores", u'V'}};

bool opcao(const IBundle &opcoes, const char *chave)
{
    // A missing key reads as false.
    return opcoes.GetBooleanDef(QLatin1String(chave), false);
}

} // namespace

TfrmDlgPesquisaForn::TfrmDlgPesquisaForn(QWidget *parent)
    : TfrmDlgPesquisaPessoa(parent)
    , m_configuracao(TConfiguration::Create())
{
    setObjectName(QStringLiteral("frmDlgPesquisaForn"));
    HelpContext = hcPesquisaFornecedores;
    setWindowTitle(QStringLiteral("Pesquisa Fornecedor, Fabricante, Representante..."));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Codigo"),
                        QStringLiteral("Nome"),
                        QStringLiteral("Nome Fantasia"),
                        QStringLiteral("CPF/CNPJ")});
    cboCampo->setCurrentIndex(1);
    // Every type option and ExibirInativos start false. With nothing set, Criterios adds no type
    // filter and hides inactive rows.
    for (const TipoCadastro &tipo : kTipos)
        m_configuracao->SetBoolean(QLatin1String(tipo.chave), false);
    m_configuracao->SetBoolean(QStringLiteral("ExibirInativos"), false);
    DefinirColunas({{QStringLiteral("ACODFORNECEDOR"), QStringLiteral("Código"), 50},
                    {QStringLiteral("ARAZAOSOCIAL"), QStringLiteral("Razão Social"), 220},
                    {QStringLiteral("AFANTASIA"), QStringLiteral("Nome Fantasia"), 150},
                    {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), 110},
                    {QStringLiteral("ACGF"), QStringLiteral("IE"), 90},
                    {QStringLiteral("DESCR_TIPO_CADASTRO"), QStringLiteral("Tipo Cadastro"), 90},
                    {QStringLiteral("ACONTATO"), QStringLiteral("Contato"), 120},
                    {QStringLiteral("AFONE"), QStringLiteral("Fone"), 90},
                    {QStringLiteral("ACELULAR"), QStringLiteral("Celular"), 90},
                    {QStringLiteral("DESCR_INATIVO"), QStringLiteral("Inativo"), 45}});
    LigarDetalhes(QStringLiteral("ACODFORNECEDOR"), QStringLiteral("ARAZAOSOCIAL"));
    searchgrid::SetCorDoTexto(DBGrid1, &TfrmDlgPesquisaForn::DBGrid1DrawColumnCell);
    resize(640, 460);
}

TfrmDlgPesquisaForn::~TfrmDlgPesquisaForn()
{
    searchgrid::SetCorDoTexto(DBGrid1, nullptr);
    m_configuracao.reset();
}

TCriteriosPesquisa TfrmDlgPesquisaForn::Criterios(int campo,
                                                  const QString &texto,
                                                  const IBundle &opcoes)
{
    // The index is the combo's field: 0 code, 1 name, 2 trade name, 3 CPF/CNPJ. The entry for the
    // chosen field is passed last to TCriteriosPesquisa::De, and "5" is the position of cpf_cnpj
    // in the select list.
    static const QStringList ordens = {QStringLiteral("o.acodfornecedor"),
                                       QStringLiteral("o.arazaosocial"),
                                       QStringLiteral("o.afantasia"),
                                       QStringLiteral("5")};
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // A field outside 0..3, such as -1 from an empty combo, is refused before any filter is built.
    if (campo < 0 || campo >= ordens.size())
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Campo de Pesquisa não implementado"));
    // Blank or whitespace-only text adds no text filter, so only the type and inactive filters
    // apply.
    if (!texto.trimmed().isEmpty()) {
        switch (campo) {
        case 0:
            c->Add(r->Eq(ordens.at(0), CodigoDaPesquisa(texto), CritDataType::ftInteger));
            break;
        case 1:
        case 2:
            c->Add(r->Like(ordens.at(campo), MaiusculasDaPesquisa(texto)));
            break;
        default:
            // For CPF/CNPJ, the text is used as typed, digits and '%', against both the CNPJ and
            // the CPF column.
            c->Add(r->Or(r->Like(QStringLiteral("o.acgc"), texto),
                         r->Like(QStringLiteral("o.acpf"), texto)));
        }
    }

    QStringList letras;
    for (const TipoCadastro &tipo : kTipos)
        if (opcao(opcoes, tipo.chave))
            letras << QString(tipo.letra);
    // A type filter is added only for a proper subset, because no type chosen and all five chosen
    // both list every type. For example, only ExibirFornecedores and ExibirVendedores true gives
    // o.atipocadastro in ('F','V').
    if (letras.size() != qsizetype(std::size(kTipos)) && !letras.isEmpty())
        c->Add(r->In(QStringLiteral("o.atipocadastro"), letras, CritDataType::ftVariant));
    if (!opcao(opcoes, "ExibirInativos"))
        c->Add(r->Eq(QStringLiteral("o.linativo"), false, CritDataType::ftBoolean));

    // cpf_cnpj takes acgc unless it is null or empty, and then acpf. The two case expressions turn
    // linativo and atipocadastro into the texts shown in the grid.
    return TCriteriosPesquisa::De(
        QStringLiteral("o.acodfornecedor, o.arazaosocial, o.afantasia, o.acontato, "
                       "coalesce(nullif(o.acgc, ''), o.acpf) as cpf_cnpj, o.acgf, o.atipo, "
                       "o.afone, o.acelular, o.linativo, "
                       "case when o.linativo = 'T' then 'Sim' else 'Não' end as descr_inativo, "
                       "case o.atipocadastro when 'F' then 'Fornecedor' "
                       "when 'B' then 'Fabricante' when 'R' then 'Representante' "
                       "when 'T' then 'Transportador' when 'V' then 'Vendedor' end "
                       "as descr_tipo_cadastro"),
        QStringLiteral("fornecedor o"),
        c,
        ordens.at(campo));
}

void TfrmDlgPesquisaForn::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), *m_configuracao));
}

void TfrmDlgPesquisaForn::CampoAlterado()
{
    // The edit is first reset to the name rules (letters, digits and symbols, up to 55 characters)
    // and then narrowed. The code field takes up to 10 digits, and CPF/CNPJ takes up to 14 digits
    // plus '%' for partial matches.
    edtWhat->SetAcceptChars(QString());
    edtWhat->setMaxLength(55);
    edtWhat->SetOptions(foAlpha | foNumeric | foChar);
    switch (cboCampo->currentIndex()) {
    case 0:
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(10);
        break;
    case 3:
        edtWhat->SetOptions(foNumeric);
        edtWhat->SetAcceptChars(QStringLiteral("%"));
        edtWhat->setMaxLength(14);
        break;
    default:
        break;
    }
}

std::optional<quint32> TfrmDlgPesquisaForn::DBGrid1DrawColumnCell(platform::db::DataSet &linha)
{
    platform::db::Field *inativo = linha.findField(QStringLiteral("linativo"));
    // Only a non-null linativo equal to "T" turns the row red; any other row gets no colour of its
    // own.
    if (inativo && !inativo->isNull() && inativo->asString() == QLatin1String("T"))
        return quint32(clRed);
    return std::nullopt;
}

bool TfrmDlgPesquisaForn::Execute(std::shared_ptr<IBundle> &Resultado,
                                  const std::shared_ptr<IBundle> &Opcoes)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaForn>();
    std::shared_ptr<IBundle> opcoes = Opcoes;
    if (!opcoes)
        opcoes = OpcoesPesquisaFornecedor();
    if (opcoes)
        for (int i = 0; i < opcoes->Count(); ++i) {
            const QString chave = opcoes->KeyAt(i);
            dialog->Configuracao().SetString(chave, opcoes->GetString(chave));
        }
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        const platform::db::DataSet &q = *dialog->Query1;
        auto texto = [&](const char *coluna) {
            platform::db::Field *f = q.fieldByName(QLatin1String(coluna));
            return f->isNull() ? QString() : f->asString();
        };
        platform::db::Field *codigo = q.fieldByName(QStringLiteral("acodfornecedor"));
        // A null code becomes 0, and null text columns become empty strings.
        b.SetInteger(QStringLiteral("codigo"), codigo->isNull() ? 0 : codigo->asInteger());
        b.SetString(QStringLiteral("nome"), texto("arazaosocial"));
        b.SetString(QStringLiteral("tipo"), texto("atipo"));
        b.SetString(QStringLiteral("cpf_cnpj"), texto("cpf_cnpj"));
        b.SetString(QStringLiteral("ie"), texto("acgf"));
    });
}
