/*
 * Provides the manifest search of the current company. The constructor lists six fields, names the
 * grid's columns and binds the detail strip's edits to result columns. Criterios builds the query
 * for a field and a text, MontarCriterios feeds it the dialog's state, and CampoAlterado shapes
 * the search edit for the chosen field. The maximum lengths CampoAlterado sets for number and key
 * match the digit counts Criterios checks.
 */
#include "src/search/fmDlgPesquisaMDFe.h"

#include "ui_fmDlgPesquisaMDFe.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/data/dmEmpresas.h"

#include <QComboBox>

#include <optional>

namespace {

// Besides the stored columns, two case expressions turn the modality and status codes into the
// texts desc_modalidade and desc_status, which the grid and detail strip show; a code outside a
// case gives null.
const QString kCampos = QStringLiteral(
    "o.row_id, o.documento, o.chave_acesso, o.dh_emissao, o.dh_encerramento, "
    "o.dh_cancelamento, o.dh_lancamento, o.vr_total_carga, o.serie, case o.modalidade  when "
    "'1' then 'Rodoviário'  when '2' then 'Aéreo'  when '3' then 'Aquaviário'  when '4' then "
    "'Ferroviário' end desc_modalidade, case o.status  when 'A' then 'Aberto'  when 'E' then "
    "'Emitido'  when 'X' then 'Emitido em Contingência'  when 'F' then 'Encerrado'  when 'C' "
    "then 'Cancelado' end desc_status ");

constexpr int kDigitosDocumento = 9;
constexpr int kDigitosChave = 44;

// Only the ASCII characters 0 to 9 count, so a space or any other character makes it false, and
// the empty text is false too.
bool somenteDigitos(const QString &texto)
{
    if (texto.isEmpty())
        return false;
    for (QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

TfrmDlgPesquisaMDFe::TfrmDlgPesquisaMDFe(QWidget *parent)
    : TfrmDlgPesquisa(parent)
    , m_detalhe(std::make_unique<Ui::DetalheMDFe>())
{
    setObjectName(QStringLiteral("frmDlgPesquisaMDFe"));
    setWindowTitle(QStringLiteral("Pesquisa de MDF-e"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Documento"),
                        QStringLiteral("Chave de Acesso"),
                        QStringLiteral("Data de lançamento"),
                        QStringLiteral("Data de emissão"),
                        QStringLiteral("Data de encerramento"),
                        QStringLiteral("Data de cancelamento")});
    DefinirColunas(
        {{QStringLiteral("documento"), QStringLiteral("Nº Doc."), 75},
         {QStringLiteral("desc_status"), QStringLiteral("Status"), 150},
         {QStringLiteral("dh_lancamento"), QStringLiteral("Data/Hora Lançamento"), 130},
         {QStringLiteral("chave_acesso"), QStringLiteral("Chave de Acesso"), 300},
         {QStringLiteral("dh_emissao"), QStringLiteral("Data/Hora emissão"), 130},
         {QStringLiteral("desc_modalidade"), QStringLiteral("Modalidade"), 90},
         {QStringLiteral("dh_encerramento"), QStringLiteral("Data/Hora Encerramento"), 130},
         {QStringLiteral("dh_cancelamento"), QStringLiteral("Data/Hora cancelamento"), 130}});
    // The detail widgets are built inside pnlDetalhe, and each edit then follows its named column
    // of the current row; height 76 makes the strip show.
    m_detalhe->setupUi(pnlDetalhe);
    LigarDetalhe(m_detalhe->edtDocumento, QStringLiteral("documento"));
    LigarDetalhe(m_detalhe->edtChaveAcesso, QStringLiteral("chave_acesso"));
    LigarDetalhe(m_detalhe->edtStatus, QStringLiteral("desc_status"));
    LigarDetalhe(m_detalhe->edtSerie, QStringLiteral("serie"));
    LigarDetalhe(m_detalhe->edtDataEmissao, QStringLiteral("dh_emissao"));
    LigarDetalhe(m_detalhe->edtDataEncerramento, QStringLiteral("dh_encerramento"));
    LigarDetalhe(m_detalhe->edtDataCancelamento, QStringLiteral("dh_cancelamento"));
    LigarDetalhe(m_detalhe->edtModalidade, QStringLiteral("desc_modalidade"));
    LigarDetalhe(m_detalhe->edtDataLancamento, QStringLiteral("dh_lancamento"));
    SetAlturaDetalhe(76);
    resize(728, 540);
}

TfrmDlgPesquisaMDFe::~TfrmDlgPesquisaMDFe() = default;

void TfrmDlgPesquisaMDFe::FormCreate()
{
    cboCampo->setCurrentIndex(0);
    TfrmDlgPesquisa::FormCreate();
}

TCriteriosPesquisa
TfrmDlgPesquisaMDFe::Criterios(int campo, const QString &texto, const QString &empresa)
{
    static const QString ordens[] = {QStringLiteral("o.documento desc"),
                                     QStringLiteral("o.chave_acesso"),
                                     QStringLiteral("o.dh_lancamento desc"),
                                     QStringLiteral("o.dh_emissao desc"),
                                     QStringLiteral("o.dh_encerramento desc"),
                                     QStringLiteral("o.dh_cancelamento desc")};
    static const QString datas[] = {QStringLiteral("o.dh_lancamento"),
                                    QStringLiteral("o.dh_emissao"),
                                    QStringLiteral("o.dh_encerramento"),
                                    QStringLiteral("o.dh_cancelamento")};
    // The range check comes first, so ordens and datas are never indexed outside their six and
    // four entries.
    if (campo < 0 || campo > 5)
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Campo de Pesquisa não implementado"));
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // The company condition is always present, so the rendered condition is never empty.
    c->Add(r->Eq(QStringLiteral("o.acodempresa"), empresa, CritDataType::ftVariant));
    // The beginning of a key: "starting with" reads the key's index, where a
    // "like" with a bound value reads the whole history.
    std::optional<QString> inicioDaChave;
    switch (campo) {
    case 0: {
        const QString numero = texto.trimmed();
        // An empty number leaves only the company condition. Up to nine digits are padded with
        // zeros on the left for an exact match, so "123" looks for "000000123"; anything else,
        // such as "12%", becomes a like on the upper-cased text.
        if (numero.isEmpty())
            break;
        // A number typed as digits names one manifest: documento holds 9 digits.
        if (somenteDigitos(numero) && numero.size() <= kDigitosDocumento)
            c->Add(r->Eq(QStringLiteral("o.documento"),
                         numero.rightJustified(kDigitosDocumento, QLatin1Char('0')),
                         CritDataType::ftVariant));
        else
            c->Add(r->Like(QStringLiteral("o.documento"), MaiusculasDaPesquisa(texto)));
        break;
    }
    case 1: {
        // The key is trimmed and upper-cased. A text with "%" becomes a like and exactly 44
        // characters an exact match; any other text, such as a partial key, becomes a
        // starting-with test added after the criteria are rendered.
        const QString chave = MaiusculasDaPesquisa(texto.trimmed());
        if (chave.contains(QLatin1Char('%')))
            c->Add(r->Like(QStringLiteral("o.chave_acesso"), chave));
        else if (chave.size() == kDigitosChave)
            c->Add(r->Eq(QStringLiteral("o.chave_acesso"), chave, CritDataType::ftVariant));
        else
            inicioDaChave = chave;
        break;
    }
    default: {
        // Fields 2 to 5 read the text as a date in the Brazilian format and search the whole of
        // that day in datas[campo - 2], so field 3 searches o.dh_emissao.
        const QDate dia = StrToDateTime(texto, FormatSettings::brazilian()).date();
        AdicionarDiasInteiros(*c, datas[campo - 2], dia, dia);
        break;
    }
    }
    TCriteriosPesquisa criterios
        = TCriteriosPesquisa::De(kCampos, QStringLiteral("mdfe o"), c, ordens[campo]);
    // The starting-with test is joined with "and" to the rendered condition, which the company
    // condition keeps non-empty. The key goes through Params.Add, and what Add answers stands in
    // the text in its place, so the key stays a bound value.
    if (inicioDaChave)
        criterios.Where += QStringLiteral(" and (o.chave_acesso starting with %1)")
                               .arg(criterios.Params.Add(*inicioDaChave));
    return criterios;
}

void TfrmDlgPesquisaMDFe::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), CodigoEmpresaAtual()));
}

void TfrmDlgPesquisaMDFe::CampoAlterado()
{
    // Each change first resets the edit to a general ten-character text. Fields 0 and 1 then clear
    // it and take only digits, up to the nine of a number or the 44 of a key. The date fields keep
    // ten characters, accept "/" and start at midnight of today from Hoje.
    edtWhat->SetEditStyle(esGeneral);
    edtWhat->SetOptions(foAlpha | foNumeric | foChar);
    edtWhat->SetAcceptChars(QString());
    edtWhat->setMaxLength(10);
    switch (cboCampo->currentIndex()) {
    case 0:
        edtWhat->clear();
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(9);
        break;
    case 1:
        edtWhat->clear();
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(44);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        edtWhat->SetEditStyle(esDateTime);
        edtWhat->SetOptions(foNumeric | foChar);
        edtWhat->SetAcceptChars(QStringLiteral("/"));
        edtWhat->SetAsDateTime(QDateTime(Hoje(), QTime(0, 0)));
        break;
    default:
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Campo de Pesquisa não implementado"));
    }
}

bool TfrmDlgPesquisaMDFe::Execute(std::shared_ptr<IBundle> &Resultado)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaMDFe>();
    // The lambda fills the bundle only on Ok and reads the row that is current then; row_id and
    // serie go in as integers.
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("row_id"));
        dialog->LerTexto(b, QStringLiteral("documento"));
        dialog->LerTexto(b, QStringLiteral("chave_acesso"));
        dialog->LerInteiro(b, QStringLiteral("serie"));
    });
}
