/*
 * The seller and broker search: the constructor sets four search fields and grid columns and adds
 * nickname and broker-code edits below the base's code and name. MontarCriterios passes the combo
 * index, the typed text and Filtro to the static Criterios, which checks the field, applies the
 * type and inactive filters from Filtro's bits, then the text. CampoAlterado limits what may be
 * typed for each field. Execute stores Filtro on a new dialog before it shows, so the first search
 * already uses it, and returns code, broker code and name.
 */
#include "src/registers/fmDlgPesquisaVendedor.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/data/kxIBQuery.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Only the letters a to z change case, as the register stores its names.
QString maiusculasAscii(const QString &texto)
{
    // Accented letters keep their case: "joão" becomes "JOãO".
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

} // namespace

TfrmDlgPesquisaVendedor::TfrmDlgPesquisaVendedor(QWidget *parent)
    : TfrmDlgPesquisaPessoa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaVendedor"));
    HelpContext = hcPesquisaVendedores;
    setWindowTitle(QStringLiteral("Pesquisa Vendedor/Corretor"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Codigo"),
                        QStringLiteral("Nome"),
                        QStringLiteral("Apelido"),
                        QStringLiteral("Corretor")});
    cboCampo->setCurrentIndex(1);
    // Four columns, each named as the register stores it, with the grid's title and width.
    DefinirColunas({{QStringLiteral("ACODVENDEDOR"), QStringLiteral("Código"), 50},
                    {QStringLiteral("ANOME"), QStringLiteral("Nome"), 260},
                    {QStringLiteral("AAPELIDO"), QStringLiteral("Apelido"), 140},
                    {QStringLiteral("ACODCORRETOR"), QStringLiteral("Corretor"), 60}});

    auto *lblApelido = new QLabel(QStringLiteral("Apelido:"), pnlDetalhe);
    lblApelido->setObjectName(QStringLiteral("lblApelido"));
    lblApelido->setGeometry(0, 30, 44, 17);
    edtApelido = new ui::DbEdit(pnlDetalhe);
    edtApelido->setObjectName(QStringLiteral("edtApelido"));
    edtApelido->setGeometry(44, 26, 200, 21);
    auto *lblCorretor = new QLabel(QStringLiteral("Corretor:"), pnlDetalhe);
    lblCorretor->setObjectName(QStringLiteral("lblCodCorretor"));
    lblCorretor->setGeometry(252, 30, 50, 17);
    edtCodCorretor = new ui::DbEdit(pnlDetalhe);
    edtCodCorretor->setObjectName(QStringLiteral("edtCodCorretor"));
    edtCodCorretor->setGeometry(304, 26, 60, 21);
    LigarDetalhes(QStringLiteral("ACODVENDEDOR"), QStringLiteral("ANOME"));
    LigarDetalhe(edtApelido, QStringLiteral("AAPELIDO"));
    LigarDetalhe(edtCodCorretor, QStringLiteral("ACODCORRETOR"));
    // 50 px fits two rows: code and name at y 0, nickname and broker at y 26, 21 high (26 + 21 =
    // 47).
    SetAlturaDetalhe(50);
    resize(560, 440);
}

TfrmDlgPesquisaVendedor::~TfrmDlgPesquisaVendedor() = default;

TCriteriosPesquisa TfrmDlgPesquisaVendedor::Criterios(int campo, const QString &texto, int filtro)
{
    static const QStringList ordens = {QStringLiteral("o.acodvendedor"),
                                       QStringLiteral("o.anome"),
                                       QStringLiteral("o.aapelido"),
                                       QStringLiteral("o.acodcorretor")};
    // Checked before anything is built, so every ordens.at(campo) below is in range.
    if (campo < 0 || campo >= ordens.size())
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Campo de Pesquisa não implementado"));
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // 7 is tested whole because its bit 1 alone would keep sellers only; otherwise bit 1 wins over
    // bit 2, so 3 gives sellers only, and without either bit (0 or 4) no type restriction is
    // added.
    if (filtro != 7) {
        if (filtro & 1)
            c->Add(r->Eq(QStringLiteral("atipo_vendedor"), QStringLiteral("V"),
                         CritDataType::ftVariant));
        else if (filtro & 2)
            c->Add(r->Eq(QStringLiteral("atipo_vendedor"), QStringLiteral("C"),
                         CritDataType::ftVariant));
    }
    // Without bit 4 only rows whose inativo is false are listed; Filtro 1, the default, gives
    // active sellers.
    if (!(filtro & 4))
        c->Add(r->Eq(QStringLiteral("inativo"), false, CritDataType::ftBoolean));
    // A blank text adds nothing. Fields 0 and 3 are numeric columns compared for equality with the
    // code as CodigoDaPesquisa reads it, so campo 3 with "15" gives o.acodcorretor = 15; the name
    // is upper-cased in ASCII before the Like, and the nickname goes as typed.
    if (!texto.trimmed().isEmpty()) {
        switch (campo) {
        case 0:
        case 3:
            c->Add(r->Eq(ordens.at(campo), CodigoDaPesquisa(texto), CritDataType::ftInteger));
            break;
        case 1:
            c->Add(r->Like(ordens.at(campo), maiusculasAscii(texto)));
            break;
        default:
            c->Add(r->Like(ordens.at(campo), texto));
        }
    }
    // The order is the searched field's column.
    return TCriteriosPesquisa::De(
        QStringLiteral("o.acodvendedor, o.anome, o.aapelido, o.acodcorretor"),
        QStringLiteral("vendedores o"),
        c,
        ordens.at(campo));
}

void TfrmDlgPesquisaVendedor::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), Filtro));
}

void TfrmDlgPesquisaVendedor::CampoAlterado()
{
    // 45 is set first so that leaving a code field drops its limit of 10; codes take digits only,
    // the nickname up to 30, the name and any other field 45.
    edtWhat->setMaxLength(45);
    switch (cboCampo->currentIndex()) {
    case 0:
    case 3:
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(10);
        break;
    case 2:
        edtWhat->SetOptions(foAlpha | foNumeric | foChar);
        edtWhat->setMaxLength(30);
        break;
    default:
        edtWhat->SetOptions(foAlpha | foNumeric | foChar);
    }
}

bool TfrmDlgPesquisaVendedor::Execute(std::shared_ptr<IBundle> &Resultado, int Filtro)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaVendedor>();
    dialog->Filtro = Filtro;
    // A null code becomes 0 and a null broker code or name an empty text; the broker code goes
    // back as text.
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        platform::db::Field *codigo = dialog->Query1->fieldByName(QStringLiteral("acodvendedor"));
        platform::db::Field *corretor = dialog->Query1->fieldByName(QStringLiteral("acodcorretor"));
        platform::db::Field *nome = dialog->Query1->fieldByName(QStringLiteral("anome"));
        b.SetInteger(QStringLiteral("codigo"), codigo->isNull() ? 0 : codigo->asInteger());
        b.SetString(QStringLiteral("codigo_corretor"),
                    corretor->isNull() ? QString() : corretor->asString());
        b.SetString(QStringLiteral("nome"), nome->isNull() ? QString() : nome->asString());
    });
}
