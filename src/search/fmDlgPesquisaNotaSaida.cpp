/*
 * Provides the search of outgoing invoices. Criterios combines an optional sale-date period, the
 * caller's option bits and one search text into a query over notes joined to their type and order.
 * MontarCriterios feeds it the edit, the period strip and Opcoes, and Execute sets Opcoes and the
 * period before showing the dialog, then copies the chosen row. The option bits decide which
 * models, statuses and note types qualify; a group with no bit set is not filtered.
 */
#include "src/search/fmDlgPesquisaNotaSaida.h"

#include "lib/core/uBundle.h"
#include "lib/core/uConstantes.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/frPeriodo.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// The inner join needs a tipos_nota row for every note; the left join keeps a note without an
// order, with a null p.numero.
const QString kTabelas = QStringLiteral(
    "notas n\r\ninner join tipos_nota tn on (n.tipo_nota_id = tn.id)\r\nleft join pedidos p on "
    "(n.pedido_id = p.id)");

// Upper case of the letters a to z only.
QString maiusculasAscii(const QString &texto)
{
    // Only a to z change, so "joão" gives "JOãO"; accented letters and everything else stay as
    // typed.
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

QString TfrmDlgPesquisaNotaSaida::ListaDeCampos()
{
    const QString crlf = QStringLiteral("\r\n");
    // Two case expressions turn each model and status code listed in TModelosDocFiscal and
    // TStatusDocFiscal into its description, as desc_modelo and desc_status, so a code added there
    // adds a branch here.
    QString s = QStringLiteral("n.id, n.tipo, n.documento, n.astatus,");
    s += QStringLiteral(" n.valor_contabil, n.dvenda, n.dentsaid, n.serie, ") + crlf;
    s += QStringLiteral(" n.anomecliente, n.nvalordesc, n.modelo, n.numero_serie_ecf, ") + crlf;
    s += QStringLiteral(" case n.modelo ") + crlf;
    for (int i = 0; i < TModelosDocFiscal::Count(); ++i)
        s += QStringLiteral("  when '%1' then '%2'")
                 .arg(TModelosDocFiscal::Codigo(i), TModelosDocFiscal::Descricao(i))
             + crlf;
    s += QStringLiteral(" end desc_modelo,") + crlf;
    s += QStringLiteral(" n.cfop, n.acodcliente,") + crlf;
    s += QStringLiteral(" p.numero, n.acgc, num_ecf, ") + crlf;
    s += QStringLiteral(" case n.astatus") + crlf;
    for (int i = 0; i < TStatusDocFiscal::Count(); ++i)
        s += QStringLiteral("   when '%1' then '%2' ")
                 .arg(TStatusDocFiscal::Codigo(i), TStatusDocFiscal::Descricao(i))
             + crlf;
    s += QStringLiteral(" end desc_status, n.chave_acesso, n.sestacao ") + crlf;
    return s;
}

TCriteriosPesquisa TfrmDlgPesquisaNotaSaida::Criterios(int campo,
                                                       const QString &texto,
                                                       quint32 opcoes,
                                                       bool comPeriodo,
                                                       const QDate &inicio,
                                                       const QDate &fim)
{
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // The period filters the sale date n.dvenda over whole days from inicio to fim; without a
    // period, no date limits the search.
    if (comPeriodo)
        AdicionarDiasInteiros(*c, QStringLiteral("n.dvenda"), inicio, fim);

    // Gathers the code of each pair whose bit is set in opcoes, in the listed order. With opNFe
    // and opNFCe set, the models give "55" and "65"; with no bit of a group set, the list is empty
    // and that group adds no condition.
    const auto lista = [opcoes](std::initializer_list<std::pair<quint32, const char *>> itens) {
        QVariantList valores;
        for (const auto &[bit, codigo] : itens)
            if (opcoes & bit)
                valores.append(QString::fromLatin1(codigo));
        return valores;
    };
    const QVariantList modelos = lista({{opRomaneio, "00"},
                                        {opModelo01, "01"},
                                        {opModelo02, "02"},
                                        {opCupomFiscal, "37"},
                                        {opNFe, "55"},
                                        {opCFe, "59"},
                                        {opNFCe, "65"}});
    if (!modelos.isEmpty())
        c->Add(r->In(QStringLiteral("n.modelo"), modelos, CritDataType::ftVariant));
    QVariantList estados;
    // Regular notes are the statuses E and T and cancelled ones C and M; both bits give all four,
    // and neither gives no status condition.
    if (opcoes & opRegulares)
        estados << QStringLiteral("E") << QStringLiteral("T");
    if (opcoes & opCanceladas)
        estados << QStringLiteral("C") << QStringLiteral("M");
    if (!estados.isEmpty())
        c->Add(r->In(QStringLiteral("n.astatus"), estados, CritDataType::ftVariant));
    const QVariantList tipos = lista({{opVenda, "01"},
                                      {opCompra, "02"},
                                      {opDevolucaoVenda, "03"},
                                      {opDevolucaoCompra, "04"},
                                      {opTransfSaida, "05"},
                                      {opTransfEntrada, "06"},
                                      {opOutrasEntradas, "07"},
                                      {opOutrasSaidas, "08"},
                                      {opSimplesEmissao, "09"}});
    if (!tipos.isEmpty())
        c->Add(r->In(QStringLiteral("tn.atipo"), tipos, CritDataType::ftVariant));
    // Only notes of tipo "S" qualify, whatever the options.
    c->Add(r->Eq(QStringLiteral("n.tipo"), QStringLiteral("S"), CritDataType::ftVariant));

    // A blank text adds no condition. Field 0 matches the number, 1 the participant name
    // upper-cased from a to z, 2 the order number and 3 the access key, each as a like; any other
    // field is ignored rather than raised.
    if (!texto.trimmed().isEmpty()) {
        switch (campo) {
        case 0:
            c->Add(r->Like(QStringLiteral("n.documento"), texto));
            break;
        case 1:
            c->Add(r->Like(QStringLiteral("n.anomecliente"), maiusculasAscii(texto)));
            break;
        case 2:
            c->Add(r->Like(QStringLiteral("p.numero"), texto));
            break;
        case 3:
            c->Add(r->Like(QStringLiteral("n.chave_acesso"), texto));
            break;
        default:
            break;
        }
    }
    // The order is always the newest sale first, whatever field is chosen.
    return TCriteriosPesquisa::De(ListaDeCampos(), kTabelas, c, QStringLiteral("n.dvenda desc"));
}

TfrmDlgPesquisaNotaSaida::TfrmDlgPesquisaNotaSaida(QWidget *parent)
    : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaNotaSaida"));
    HelpContext = hcPesquisaNotas;
    setWindowTitle(QStringLiteral("Pesquisa Notas Fiscais de Saída"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Nº Nota"),
                        QStringLiteral("Nome Clie./Forn."),
                        QStringLiteral("Nº Pedido"),
                        QStringLiteral("Chave Acesso")});
    cboCampo->setCurrentIndex(0);
    DefinirColunas({{QStringLiteral("DOCUMENTO"), QStringLiteral("Nº Nota/Cupom"), 80},
                    {QStringLiteral("ACODCLIENTE"), QStringLiteral("Codigo"), 50},
                    {QStringLiteral("ANOMECLIENTE"), QStringLiteral("Participante"), 250},
                    {QStringLiteral("VALOR_CONTABIL"), QStringLiteral("Vr. Nota"), 80},
                    {QStringLiteral("DENTSAID"), QStringLiteral("Data Ent / Sai"), 80},
                    {QStringLiteral("DVENDA"), QStringLiteral("Data Venda"), 70},
                    {QStringLiteral("DESC_STATUS"), QStringLiteral("Status"), 110},
                    {QStringLiteral("NUMERO"), QStringLiteral("Nº Pedido"), 70},
                    {QStringLiteral("CFOP"), QString(), 45},
                    {QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave de Acesso"), 300},
                    {QStringLiteral("DESC_MODELO"), QStringLiteral("Modelo"), 200}});

    fmePeriodo1 = new TfmePeriodo(pnlDetalhe);
    fmePeriodo1->setObjectName(QStringLiteral("fmePeriodo1"));
    // Only the two dates and their buttons show: they sit on the strip's
    // line, right of the check box (made after the frame, so above it).
    fmePeriodo1->setGeometry(50, -33, 250, 57);
    chkPeriodo = new QCheckBox(QStringLiteral("Período"), pnlDetalhe);
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    chkPeriodo->setGeometry(0, 4, 86, 17);
    fmePeriodo1->Label21->hide();
    fmePeriodo1->cboPeriodo->hide();
    // The frame takes the dialog's Hoje, so a clock set through SetClock governs the frame's today
    // as well.
    fmePeriodo1->SetClock([] { return Hoje(); });
    // Entering either date makes Pesquisar the default button instead of Ok, so Enter there runs
    // the search rather than confirming a row.
    for (TkxEdit *edit : {fmePeriodo1->edtDataIni, fmePeriodo1->edtDataFin})
        edit->OnEnter = [this](QObject *) {
            btnPesquisar->SetDefault(true);
            btnOk->SetDefault(false);
        };
    // Tab goes from the check box to the first date, then to the second.
    setTabOrder(chkPeriodo, fmePeriodo1->edtDataIni);
    setTabOrder(fmePeriodo1->edtDataIni, fmePeriodo1->edtDataFin);
    // Height 24 shows the strip as the single line holding the check box and the dates.
    SetAlturaDetalhe(24);
    resize(792, 498);
}

void TfrmDlgPesquisaNotaSaida::MontarCriterios()
{
    const bool comPeriodo = chkPeriodo->isChecked();
    QDate inicio;
    QDate fim;
    // The dates are read only with the period ticked; otherwise two null dates go along, and
    // Criterios does not use them.
    if (comPeriodo) {
        inicio = fmePeriodo1->edtDataIni->GetAsDateTime().date();
        fim = fmePeriodo1->edtDataFin->GetAsDateTime().date();
    }
    // An edit that its IsEmpty reports as empty passes the empty text, which adds no condition.
    const QString texto = edtWhat->IsEmpty() ? QString() : edtWhat->text();
    DefinirCriterios(Criterios(cboCampo->currentIndex(), texto, Opcoes, comPeriodo, inicio, fim));
}

QString TfrmDlgPesquisaNotaSaida::CampoOrdenacao(const TColunaGrade &Column)
{
    // The column's field name in lower case; the Status column sorts by the stored code astatus
    // instead of its description.
    const QString campo = Column.FieldName.toLower();
    return campo == QLatin1String("desc_status") ? QStringLiteral("astatus") : campo;
}

void TfrmDlgPesquisaNotaSaida::Query1AfterOpen(platform::db::DataSet &DataSet)
{
    TfrmDlgPesquisa::Query1AfterOpen(DataSet);
    // Each display format applies only when findField finds the column in the open result.
    if (platform::db::Field *f = DataSet.findField(QStringLiteral("valor_contabil")))
        f->setDisplayFormat(QStringLiteral(",0.00"));
    for (const char *nome : {"dvenda", "dentsaid"})
        if (platform::db::Field *f = DataSet.findField(QLatin1String(nome)))
            f->setDisplayFormat(QStringLiteral("dd/mm/yy"));
}

bool TfrmDlgPesquisaNotaSaida::Execute(std::shared_ptr<IBundle> &Resultado, quint32 Opcoes)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaNotaSaida>();
    // Opcoes is set before the dialog shows, so every search of this dialog uses these bits; here
    // the opPeriodo bit only ticks the period box.
    dialog->Opcoes = Opcoes;
    dialog->chkPeriodo->setChecked(Opcoes & opPeriodo);
    IPeriodo &periodo = *dialog->fmePeriodo1;
    // The period starts at midnight 30 days before today and ends at midnight today, both from
    // Hoje.
    periodo.SetDataIni(QDateTime(Hoje().addDays(-30), QTime(0, 0)));
    periodo.SetDataFin(QDateTime(Hoje(), QTime(0, 0)));
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("id"));
        dialog->LerTexto(b, QStringLiteral("documento"));
        dialog->LerTexto(b, QStringLiteral("serie"));
        dialog->LerTexto(b, QStringLiteral("modelo"));
        dialog->LerInteiro(b, QStringLiteral("acodcliente"));
        dialog->LerInteiro(b, QStringLiteral("sestacao"));
        dialog->LerTexto(b, QStringLiteral("chave_acesso"));
        dialog->LerTexto(b, QStringLiteral("num_ecf"));
        // The stored serial number goes to num_serie_mfe when the model is
        // TModelosDocFiscal::CFe() and to num_serie_ecf otherwise. The other key gets the empty
        // text, and a null serial gives the empty text in both.
        platform::db::Field *serie
            = dialog->Query1->fieldByName(QStringLiteral("numero_serie_ecf"));
        const QString numeroSerie = serie->isNull() ? QString() : serie->asString();
        const bool cfe = dialog->Query1->fieldByName(QStringLiteral("modelo"))->asString()
                         == TModelosDocFiscal::CFe();
        b.SetString(QStringLiteral("num_serie_ecf"), cfe ? QString() : numeroSerie);
        b.SetString(QStringLiteral("num_serie_mfe"), cfe ? numeroSerie : QString());
    });
}
