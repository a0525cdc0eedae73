/*
 * The inventory search: the constructor points the code/description search base at table
 * "inventarios" with every column, selects the description field and builds a detail panel of
 * number, date, description and notes bound to the current row. MontarCriterios passes the combo
 * index, the typed text and the current order to the static Criterios, which returns the columns,
 * table, restrictions and order to search with. Query1AfterOpen pads the number's display after
 * each open, and Execute shows a new dialog and fills a fresh bundle from the chosen row through
 * MostrarEPreencher.
 */
#include "src/registers/fmDlgPesquisaInventarios.h"

#include "lib/core/uBundle.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/data/kxIBQuery.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Parents the label to pai, so the Qt parent owns and deletes it; the constructor ignores the
// returned pointer.
QLabel *rotulo(const QString &texto, QWidget *pai, const char *nome, const QRect &geometria)
{
    auto *label = new QLabel(texto, pai);
    label->setObjectName(QLatin1String(nome));
    label->setGeometry(geometria);
    return label;
}

} // namespace

TfrmDlgPesquisaInventarios::TfrmDlgPesquisaInventarios(QWidget *parent)
    : TfrmDlgPesquisaCodDesc(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaInventarios"));
    HelpContext = hcPesquisaInventarios;
    setWindowTitle(QStringLiteral("Pesquisa de Inventários"));
    // Any conditions the base query holds are dropped before the column list and table are set.
    Query1->Conditions.clear();
    Query1->FieldList = QStringLiteral("*");
    Query1->TableName = QStringLiteral("inventarios");
    // Index 1 is the description field, so the dialog opens searching by description.
    cboCampo->setCurrentIndex(1);

    rotulo(QStringLiteral("Código:"), pnlDetalhe, "lblCodigo", QRect(0, 4, 44, 17));
    edtCodigo = new ui::DbEdit(pnlDetalhe);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setGeometry(48, 0, 60, 21);
    rotulo(QStringLiteral("Data:"), pnlDetalhe, "lblData", QRect(116, 4, 30, 17));
    edtData = new ui::DbEdit(pnlDetalhe);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setGeometry(148, 0, 80, 21);
    rotulo(QStringLiteral("Descrição:"), pnlDetalhe, "lblDescricao", QRect(0, 30, 56, 17));
    edtDescricao = new ui::DbEdit(pnlDetalhe);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setGeometry(60, 26, 380, 21);
    rotulo(QStringLiteral("Observações:"), pnlDetalhe, "lblObservacoes", QRect(0, 54, 80, 17));
    memObservacoes = new ui::DbMemo(pnlDetalhe);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setGeometry(0, 72, 440, 50);
    // The memo is bound by hand below: read-only as data and as an editor, taking focus only on a
    // click so Tab skips it, with the description edit's palette so it looks like the other detail
    // fields.
    LigarDetalhe(edtCodigo, QStringLiteral("ID"));
    LigarDetalhe(edtDescricao, QStringLiteral("DESCRICAO"));
    LigarDetalhe(edtData, QStringLiteral("DATA"));
    memObservacoes->setDataSource(DataSource1);
    memObservacoes->setDataField(QStringLiteral("OBSERVACOES"));
    memObservacoes->setDataReadOnly(true);
    memObservacoes->setReadOnly(true);
    memObservacoes->setFocusPolicy(Qt::ClickFocus);
    memObservacoes->setPalette(edtDescricao->palette());
    // 124 px holds the memo, which starts at y 72 and is 50 high (72 + 50 = 122).
    SetAlturaDetalhe(124);
    resize(520, 480);
}

TfrmDlgPesquisaInventarios::~TfrmDlgPesquisaInventarios() = default;

TCriteriosPesquisa TfrmDlgPesquisaInventarios::Criterios(int campo,
                                                         const QString &texto,
                                                         const QString &ordemAtual)
{
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    QString ordem = ordemAtual;
    // A blank text adds no restriction and lists every inventory, yet the chosen field still sets
    // the order; any field but 0 or 1 adds nothing and keeps ordemAtual. For campo 1 and "caixa",
    // descricao is matched with the text as MaiusculasDaPesquisa prepares it, ordered by
    // "descricao".
    if (campo == 0) {
        if (!texto.trimmed().isEmpty())
            c->Add(r->Eq(QStringLiteral("id"), CodigoDaPesquisa(texto), CritDataType::ftInteger));
        ordem = QStringLiteral("id");
    } else if (campo == 1) {
        if (!texto.trimmed().isEmpty())
            c->Add(r->Like(QStringLiteral("descricao"), MaiusculasDaPesquisa(texto)));
        ordem = QStringLiteral("descricao");
    }
    return TCriteriosPesquisa::De(QStringLiteral("*"), QStringLiteral("inventarios"), c, ordem);
}

void TfrmDlgPesquisaInventarios::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), Ordem));
}

void TfrmDlgPesquisaInventarios::Query1AfterOpen(platform::db::DataSet &DataSet)
{
    // findField gives no field when the column is absent, and then no format is set; with "000000"
    // the id 42 shows as 000042. The base's handling runs afterwards.
    if (platform::db::Field *id = DataSet.findField(QStringLiteral("id")))
        id->setDisplayFormat(QStringLiteral("000000"));
    TfrmDlgPesquisaCodDesc::Query1AfterOpen(DataSet);
}

bool TfrmDlgPesquisaInventarios::Execute(std::shared_ptr<IBundle> &Resultado)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaInventarios>();
    // Reads the current row of the dialog's query: a null id becomes 0 and a null description an
    // empty text, stored under both "nome" and "descricao" so a caller may read either key.
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        platform::db::Field *id = dialog->Query1->fieldByName(QStringLiteral("id"));
        platform::db::Field *descricao = dialog->Query1->fieldByName(QStringLiteral("descricao"));
        const QString texto = descricao->isNull() ? QString() : descricao->asString();
        b.SetInteger(QStringLiteral("codigo"), id->isNull() ? 0 : id->asInteger());
        b.SetString(QStringLiteral("nome"), texto);
        b.SetString(QStringLiteral("descricao"), texto);
    });
}
