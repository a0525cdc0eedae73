/*
 * Searches the operator table usuarios for the operator search dialog. The constructor sets the
 * grid's code and name columns. MontarCriterios turns the chosen field, the typed text and Opcoes
 * into criteria through Criterios. CampoAlterado limits what the text field accepts for the chosen
 * field. PesquisarUsuario runs the dialog and copies the chosen row's code and name into a bundle.
 */
#include "src/shell/fmDlgPesquisaUsuario.h"

#include "lib/core/uBundle.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/data/kxIBQuery.h"

#include <QComboBox>

TfrmDlgPesquisaUsuario::TfrmDlgPesquisaUsuario(QWidget *parent)
    : TfrmDlgPesquisaPessoa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaUsuario"));
    HelpContext = hcPesquisaUsuarios;
    setWindowTitle(QStringLiteral("Pesquisa Usuario"));
    // Column widths are in pixels: 50 for the code and 330 for the name.
    DefinirColunas({{QStringLiteral("ACODUSUARIO"), QStringLiteral("Cód."), 50},
                    {QStringLiteral("ANOMEUSUARIO"), QStringLiteral("Nome"), 330}});
    LigarDetalhes(QStringLiteral("ACODUSUARIO"), QStringLiteral("ANOMEUSUARIO"));
}

TCriteriosPesquisa TfrmDlgPesquisaUsuario::Criterios(int campo, const QString &texto, int opcoes)
{
    static const QStringList ordens = {QStringLiteral("o.acodusuario"),
                                       QStringLiteral("o.anomeusuario")};
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // With bit 1 clear, only active operators are listed. Bits 4 and 8 each add an equality on
    // o.tipo; for example, opcoes 4 lists active operators of type U.
    if (!(opcoes & 1))
        c->Add(r->Eq(QStringLiteral("o.inativo"), false, CritDataType::ftBoolean));
    if (opcoes & 4)
        c->Add(r->Eq(QStringLiteral("o.tipo"), QStringLiteral("U"), CritDataType::ftVariant));
    if (opcoes & 8)
        c->Add(r->Eq(QStringLiteral("o.tipo"), QStringLiteral("G"), CritDataType::ftVariant));
    // The first order column is passed as the code column and the rest as the text columns. The
    // same list, indexed by the field, gives the sort order below.
    AdicionarCodigoOuTexto(*c, campo, texto, ordens.at(0), ordens.mid(1));
    return TCriteriosPesquisa::De(QStringLiteral("o.acodusuario, o.anomeusuario"),
                                  QStringLiteral("usuarios o"),
                                  c,
                                  ordens[campo]);
}

void TfrmDlgPesquisaUsuario::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), Opcoes));
}

void TfrmDlgPesquisaUsuario::CampoAlterado()
{
    // The field is reset on each change. The code field takes only digits, up to 10 of them; the
    // name field takes letters, digits and symbols, up to 30.
    edtWhat->SetAcceptChars(QString());
    edtWhat->setMaxLength(30);
    if (cboCampo->currentIndex() == 0) {
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(10);
    } else {
        edtWhat->SetOptions(foAlpha | foNumeric | foChar);
    }
}

bool PesquisarUsuario(std::shared_ptr<IBundle> &resultado, int opcoes)
{
    // The bundle is made before the dialog runs, so the caller gets an empty bundle even when the
    // dialog is cancelled.
    resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaUsuario>();
    dialog->Opcoes = opcoes;
    return dialog->MostrarEPreencher(*resultado, [&](IBundle &b) {
        platform::db::Field *codigo = dialog->Query1->fieldByName(QStringLiteral("acodusuario"));
        platform::db::Field *nome = dialog->Query1->fieldByName(QStringLiteral("anomeusuario"));
        // A null code becomes 0 and a null name becomes an empty string.
        b.SetInteger(QStringLiteral("codigo"), codigo->isNull() ? 0 : codigo->asInteger());
        b.SetString(QStringLiteral("nome"), nome->isNull() ? QString() : nome->asString());
    });
}
