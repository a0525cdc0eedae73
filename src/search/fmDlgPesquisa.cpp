/*
 * Implements a generic search dialog over a read-only query, together with free functions that
 * build search criteria and store the last search. A derived dialog supplies its criteria through
 * the virtual MontarCriterios and DefinirCriterios. The Pesquisar button runs ExecutarPesquisa,
 * which rebuilds Query1's SQL and opens it. Query1's open and close callbacks then update the
 * status panels, the optional record count taken with Query2, and the Ok button. A title click
 * re-sorts by reopening the query. The last search and the column layout are read when the dialog
 * is created and shown, and written on done. posicionar lays out every control by hand each time
 * the size, font or detail-panel height changes.
 */
#include "src/search/fmDlgPesquisa.h"

#include "ui_fmDlgPesquisa.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/os/SafeFile.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxButton.h"
#include "src/data/dmConnection.h"
#include "src/data/kxIBQuery.h"
#include "src/data/uLocalConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolTip>

#include <algorithm>
#include <limits>

// --- rules ---------------------------------------------------------------------------------------

TCriteriosPesquisa TCriteriosPesquisa::De(const QString &fieldList,
                                          const QString &tableName,
                                          const ICriteriaPtr &criteria,
                                          const QString &ordem)
{
    TCriteriosPesquisa c;
    c.FieldList = fieldList;
    c.TableName = tableName;
    // The criteria fill c.Params as they produce the WHERE text; reconstruirSQL later binds these
    // by name.
    c.Where = criteria->GetWhere(c.Params);
    c.Ordem = ordem;
    return c;
}

int CodigoDaPesquisa(const QString &texto)
{
    // Only ASCII digits pass, after trimming: " 123 " gives 123. "12a", "-5" or an empty text
    // throw. "3000000000" also throws, because it exceeds the int32 maximum.
    const QString codigo = texto.trimmed();
    bool ok = !codigo.isEmpty();
    for (QChar c : codigo)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qlonglong valor = ok ? codigo.toLongLong(&ok) : 0;
    if (!ok || valor > std::numeric_limits<qint32>::max())
        throw uAppCore::EValidationError(
            QStringLiteral("Informe somente números para pesquisar pelo código"));
    return int(valor);
}

void AdicionarDiasInteiros(ICriteria &criteria,
                           const QString &coluna,
                           const QDate &inicio,
                           const QDate &fim)
{
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    // Covers whole days: the range runs from inicio at 00:00 to strictly before 00:00 of the day
    // after fim, so every time on the end day matches.
    criteria.Add(r->Ge(coluna, QDateTime(inicio, QTime(0, 0)), CritDataType::ftDateTime));
    criteria.Add(r->Lt(coluna, QDateTime(fim.addDays(1), QTime(0, 0)), CritDataType::ftDateTime));
}

QString MaiusculasDaPesquisa(const QString &texto)
{
    return texto.toUpper();
}

void AdicionarCodigoOuTexto(ICriteria &criteria,
                            int campo,
                            const QString &texto,
                            const QString &colunaCodigo,
                            const QStringList &colunasTexto)
{
    // Field 0 searches by code and field k (1..size) by colunasTexto[k-1]. With {"NOME","CIDADE"},
    // field 2 uses LIKE on CIDADE and field 3 throws.
    if (campo < 0 || campo > colunasTexto.size())
        throw uAppCore::EOperacaoInvalida(QStringLiteral("Campo de Pesquisa não implementado"));
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    if (campo > 0)
        criteria.Add(r->Like(colunasTexto.at(campo - 1), MaiusculasDaPesquisa(texto)));
    else if (!texto.trimmed().isEmpty())
        criteria.Add(r->Eq(colunaCodigo, CodigoDaPesquisa(texto), CritDataType::ftInteger));
}

QString CodificarUltimaPesquisa(int campo, const QString &valor)
{
    // Stores "campo=N" and, when there is a value, "valor=...", each ending with CRLF. The UTF-8
    // bytes are then Base64-encoded into the returned Latin-1 text.
    QString linhas = QStringLiteral("campo=%1\r\n").arg(campo);
    if (!valor.isEmpty())
        linhas += QStringLiteral("valor=") + valor + QStringLiteral("\r\n");
    return QString::fromLatin1(linhas.toUtf8().toBase64());
}

bool DecodificarUltimaPesquisa(const QString &texto, int &campo, QString &valor)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Text that is not valid Base64 is rejected and leaves campo and valor untouched.
    if (!decoded)
        return false;
    campo = 1;
    valor.clear();
    bool temCampo = false;
    const QStringList linhas
        = QString::fromUtf8(*decoded).split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString &linha : linhas) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // Lines with no '=' or with '=' first have no name and are skipped.
        if (igual <= 0)
            continue;
        const QString nome = linha.left(igual).trimmed();
        const QString conteudo = linha.mid(igual + 1);
        // Only the first campo line counts, and a non-numeric one gives 1. A later valor line
        // overrides an earlier one. The value is kept untrimmed.
        if (nome.compare(QLatin1String("campo"), Qt::CaseInsensitive) == 0 && !temCampo) {
            bool ok = false;
            const int n = conteudo.trimmed().toInt(&ok);
            campo = ok ? n : 1;
            temCampo = true;
        } else if (nome.compare(QLatin1String("valor"), Qt::CaseInsensitive) == 0) {
            valor = conteudo;
        }
    }
    return true;
}

// --- the dialog ----------------------------------------------------------------------------------

namespace {

std::function<QDate()> &relogio()
{
    // Holds the date source that SetClock installs. While it is empty, Hoje uses the system date.
    static std::function<QDate()> hoje;
    return hoje;
}

constexpr int kAlturaStatus = 19;

} // namespace

void TfrmDlgPesquisa::SetClock(std::function<QDate()> hoje)
{
    relogio() = std::move(hoje);
}

QDate TfrmDlgPesquisa::Hoje()
{
    return relogio() ? relogio()() : QDate::currentDate();
}

TfrmDlgPesquisa::TfrmDlgPesquisa(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgPesquisa>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("frmDlgPesquisa"));
    HelpContext = hcPesquisa;
    Label7 = m_ui->Label7;
    Label8 = m_ui->Label8;
    cboCampo = m_ui->cboCampo;
    edtWhat = m_ui->edtWhat;
    btnPesquisar = m_ui->btnPesquisar;
    DBNavigator1 = m_ui->DBNavigator1;
    StatusBar1 = m_ui->StatusBar1;
    chkContarRegistros = m_ui->chkContarRegistros;
    pnlDetalhe = m_ui->pnlDetalhe;
    pnlDetalhe->hide();

    btnOk->SetCaption(QStringLiteral("&Ok"));
    btnOk->SetModalResult(ui::mrNone);
    btnOk->setEnabled(false);
    btnCancela->SetCaption(QStringLiteral("Ca&ncela"));
    btnAjuda->SetCaption(QStringLiteral("Aj&uda"));

    edtWhat->SetCharCase(ecUpperCase);
    edtWhat->SetOptions(foAlpha | foNumeric | foChar);

    // Without a connection, the transaction and queries are created with a null database.
    platform::db::Database *database = Connection() ? Connection()->GetDatabase() : nullptr;
    IBTransaction1 = new platform::db::Transaction(database, this);
    IBTransaction1->setObjectName(QStringLiteral("IBTransaction1"));
    // Both queries run in a read-only, read-committed, no-wait transaction that rolls back by
    // default, since they only read.
    IBTransaction1->setParams({QStringLiteral("read_committed"),
                               QStringLiteral("rec_version"),
                               QStringLiteral("nowait"),
                               QStringLiteral("read")});
    IBTransaction1->setDefaultAction(platform::db::Transaction::Action::Rollback);

    Query1 = new TkxIBQuery(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setDatabase(database);
    Query1->setTransaction(IBTransaction1);
    // A search may match the whole history: the grid gets its first screen
    // and the rest is read as the user scrolls to it.
    Query1->setFetchOnDemand(true);
    // The callbacks capture this; the destructor clears them.
    Query1->beforeOpen = [this](platform::db::DataSet &ds) {
        Query1BeforeOpen(ds);
    };
    Query1->afterOpen = [this](platform::db::DataSet &ds) {
        Query1AfterOpen(ds);
    };
    Query1->afterClose = [this](platform::db::DataSet &ds) {
        Query1AfterClose(ds);
    };
    Query2 = new TkxIBQuery(this);
    Query2->setObjectName(QStringLiteral("Query2"));
    Query2->setDatabase(database);
    Query2->setTransaction(IBTransaction1);

    DataSource1 = new platform::db::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query1);

    DBNavigator1->setDataSource(DataSource1);
    DBNavigator1->setVisibleButtons({ui::nbFirst, ui::nbPrior, ui::nbNext, ui::nbLast});
    DBNavigator1->setFlat(true);
    DBNavigator1->setHints({QStringLiteral("Primeiro registro"),
                            QStringLiteral("Registro anterior"),
                            QStringLiteral("Próximo registro"),
                            QStringLiteral("Último registro")});

    DBGrid1 = searchgrid::Criar(this, DataSource1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->installEventFilter(this);
    // Double clicks arrive at the scroll area's viewport, not the grid itself, so the filter is
    // installed there as well.
    for (QObject *child : DBGrid1->children())
        if (child->objectName() == QLatin1String("qt_scrollarea_viewport"))
            child->installEventFilter(this);
    searchgrid::SetOnTitleClick(DBGrid1, [this](const TColunaGrade &coluna) {
        ui::runGuarded([&] { DBGrid1TitleClick(coluna); });
    });
    setTabOrder(btnPesquisar, DBGrid1);
    setTabOrder(DBGrid1, chkContarRegistros);

    QPalette branco = StatusBar1->palette();
    branco.setColor(QPalette::Window, Qt::white);
    StatusBar1->setPalette(branco);
    StatusBar1->setAutoFillBackground(true);
    // The last panel reaches the right edge, as status bars draw it.
    for (int largura : {130, 120, 50}) {
        auto *painel = new QLabel(StatusBar1);
        painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (largura == 50) {
            painel->setMinimumWidth(largura);
            StatusBar1->addWidget(painel, 1);
        } else {
            painel->setFixedWidth(largura);
            StatusBar1->addWidget(painel);
        }
        m_paineis.append(painel);
    }

    connect(cboCampo, &QComboBox::activated, this, ui::guarded([this] { cboCampoChange(); }));
    connect(btnPesquisar, &TkxButton::clicked, this, [this] { btnPesquisarClick(); });
    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
    connect(edtWhat, &QLineEdit::textChanged, this, ui::guarded([this] { edtWhatChange(); }));
    edtWhat->OnEnter = [this](QObject *) {
        edtWhatEnter();
    };
    edtWhat->installEventFilter(this);

    posicionar();
}

TfrmDlgPesquisa::~TfrmDlgPesquisa()
{
    // Unhooks every callback that captures this before the base class tears down the child
    // objects, so none of them calls back into a dialog that is partly destroyed.
    Query1->beforeOpen = nullptr;
    Query1->afterOpen = nullptr;
    Query1->afterClose = nullptr;
    edtWhat->OnEnter = nullptr;
    edtWhat->removeEventFilter(this);
    DBGrid1->removeEventFilter(this);
    searchgrid::SetOnTitleClick(DBGrid1, {});
}

// --- set-up
// ----------------------------------------------------------------------------------------

void TfrmDlgPesquisa::DefinirColunas(const QList<TColunaGrade> &colunas)
{
    // A width given for a column is at least what its title needs: a title
    // cut short in the title row names nothing.
    QList<TColunaGrade> largas = colunas;
    // Example: a width of 40 with a title that needs 70 becomes 70. Width -1 keeps the grid
    // default and is not widened.
    for (TColunaGrade &coluna : largas)
        if (coluna.Width > 0)
            coluna.Width = std::max(
                coluna.Width,
                searchgrid::LarguraDoTitulo(
                    DBGrid1, coluna.Caption.isEmpty() ? coluna.FieldName : coluna.Caption));
    searchgrid::DefinirColunas(DBGrid1, largas);
}

void TfrmDlgPesquisa::SetAlturaDetalhe(int altura)
{
    // A negative height is treated as 0, which hides the detail panel.
    m_alturaDetalhe = std::max(altura, 0);
    posicionar();
}

void TfrmDlgPesquisa::LigarDetalhe(ui::DbEdit *edit, const QString &campo)
{
    // The edit follows Query1's current row. It is read-only, takes focus only by click and gets
    // the button colour as its background, so it shows as display only.
    edit->setDataSource(DataSource1);
    edit->setDataField(campo);
    edit->setDataReadOnly(true);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette cinza = edit->palette();
    cinza.setColor(QPalette::Base, cinza.color(QPalette::Button));
    edit->setPalette(cinza);
}

void TfrmDlgPesquisa::DefinirCriterios(const TCriteriosPesquisa &criterios)
{
    Query1->FieldList = criterios.FieldList;
    Query1->TableName = criterios.TableName;
    // Replaces the previous conditions, so criteria from an earlier search do not pile up. An
    // empty WHERE leaves the query with no condition.
    Query1->Conditions.clear();
    if (!criterios.Where.isEmpty())
        Query1->Conditions.append(criterios.Where);
    m_params = criterios.Params;
    Ordem = criterios.Ordem;
}

void TfrmDlgPesquisa::reconstruirSQL(TkxIBQuery &query)
{
    // Values are bound only after BuildSQL has produced the parameters. A stored name that the SQL
    // does not use is skipped.
    query.BuildSQL();
    for (int i = 0; i < m_params.Count(); ++i)
        if (platform::db::Param *param = query.params().find(m_params.NameAt(i)))
            param->setValue(m_params.ValueAt(i));
}

// --- virtual operations ----------------------------------------------------------------------

void TfrmDlgPesquisa::AntesPesquisar() {}

// Virtual and empty here. DefinirCriterios is the shown way to set the table, conditions and
// m_params that ExecutarPesquisa then uses.
void TfrmDlgPesquisa::MontarCriterios() {}

QString TfrmDlgPesquisa::CampoOrdenacao(const TColunaGrade &Column)
{
    return Column.FieldName;
}

void TfrmDlgPesquisa::CampoAlterado() {}

void TfrmDlgPesquisa::AlternarOrdenacao(const TColunaGrade &Column)
{
    const QString campo = CampoOrdenacao(Column);
    // Clicking the same column toggles the order. With NOME, the first click gives "NOME", the
    // second "NOME DESC", and the third "NOME" again, since "NOME DESC" no longer equals "NOME".
    if (campo.compare(Ordem, Qt::CaseInsensitive) == 0)
        Ordem = campo + QStringLiteral(" DESC");
    else
        Ordem = campo;
}

void TfrmDlgPesquisa::AtualizarBotaoPadrao()
{
    btnPesquisar->SetDefault(false);
    btnOk->SetDefault(!ResultadoVazio());
}

void TfrmDlgPesquisa::ExecutarPesquisa()
{
    Query1->setSql({});
    // Parameters are reset before MontarCriterios so that only this search's values get bound.
    m_params = TCritParams();
    MontarCriterios();
    if (!Ordem.isEmpty())
        Query1->OrderBy = Ordem;
    reconstruirSQL(*Query1);
    Query1->open();
}

QString TfrmDlgPesquisa::ChaveUltimaPesquisa() const
{
    // Drops the first three characters of the object name: an object named "abcXyz" uses the key
    // "Pesquisas.Xyz".
    return QStringLiteral("Pesquisas.") + objectName().mid(3);
}

void TfrmDlgPesquisa::CarregarUltimaPesquisa()
{
    try {
        // A missing or undecodable entry keeps the combo and edit as they are, and any exception
        // is only logged. The text is selected in every case, so typing replaces it.
        const QString texto = GetLocalConfig().ReadString(ChaveUltimaPesquisa(), QString());
        int campo = 1;
        QString valor;
        if (DecodificarUltimaPesquisa(texto, campo, valor)) {
            cboCampo->setCurrentIndex(campo);
            edtWhat->setText(valor);
        }
    } catch (const std::exception &e) {
        GetLogger()->Warn(QStringLiteral("Última pesquisa de %1 não lida: %2")
                              .arg(objectName(), QString::fromUtf8(e.what())));
    }
    edtWhat->selectAll();
}

void TfrmDlgPesquisa::SalvarUltimaPesquisa()
{
    QString texto = CodificarUltimaPesquisa(cboCampo->currentIndex(), edtWhat->text());
    // A search the station file cannot give back whole is not kept: the next
    // run opens on the field alone rather than on a search cut short.
    if (texto.size() > TLocalConfig::MaxValueLength) {
        GetLogger()->Warn(QStringLiteral("Última pesquisa de %1 longa demais para guardar (%2 "
                                         "caracteres); fica só o campo")
                              .arg(objectName())
                              .arg(edtWhat->text().size()));
        texto = CodificarUltimaPesquisa(cboCampo->currentIndex(), {});
    }
    GetLocalConfig().WriteString(ChaveUltimaPesquisa(), texto);
}

// --- handlers ----------------------------------------------------------------------------------

void TfrmDlgPesquisa::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    carregarColunas();
    // Index -1 clears every status panel.
    escreverStatus(-1, QString());
}

void TfrmDlgPesquisa::FormShow()
{
    CarregarUltimaPesquisa();
    QString dica = QStringLiteral("Campo de Pesquisa. Use as teclas:");
    // Item i is bound to key F(i+2), matching FormKeyDown: the first field is F2.
    for (int i = 0; i < cboCampo->count(); ++i)
        dica += QStringLiteral("\r\n<F%1> - %2").arg(i + 2).arg(cboCampo->itemText(i));
    cboCampo->setToolTip(dica);
    QToolTip::showText(cboCampo->mapToGlobal(QPoint(2, 2)), dica, cboCampo);
    edtWhat->setFocus();
    // Runs the field-change hook for the field just restored.
    cboCampoChange();
    edtWhat->selectAll();
}

void TfrmDlgPesquisa::showEvent(QShowEvent *event)
{
    TfrmDlgOkCancelHelpApp::showEvent(event);
    ui::runGuarded([this] { FormShow(); });
}

void TfrmDlgPesquisa::done(int result)
{
    // Closing never fails because of what the dialog keeps for next time.
    ui::runGuarded([this] {
        try {
            SalvarUltimaPesquisa();
        } catch (const std::exception &e) {
            GetLogger()->Warn(QStringLiteral("Última pesquisa de %1 não gravada: %2")
                                  .arg(objectName(), QString::fromUtf8(e.what())));
        }
        salvarColunas();
    });
    TfrmDlgOkCancelHelpApp::done(result);
}

void TfrmDlgPesquisa::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    // Only F2 to F8 with no significant modifier pick a field. This relies on Qt's consecutive key
    // codes, so F2 gives index 0 and F8 gives index 6.
    if (key < Qt::Key_F2 || key > Qt::Key_F8
        || ui::KeyPreview::significant(shift) != Qt::NoModifier)
        return;
    const int indice = key - Qt::Key_F2;
    // Keys past the last field are left for others to handle.
    if (indice >= cboCampo->count())
        return;
    cboCampo->setCurrentIndex(indice);
    CampoAlterado();
    btnPesquisar->SetDefault(true);
    // Zeroing the key tells the caller it was handled.
    key = 0;
}

void TfrmDlgPesquisa::cboCampoChange()
{
    CampoAlterado();
}

void TfrmDlgPesquisa::btnPesquisarClick()
{
    AntesPesquisar();
    ui::IUserInterface &tela = ui::userInterface();
    tela.setWaitCursor(true);
    try {
        ExecutarPesquisa();
    } catch (...) {
        tela.setWaitCursor(false);
        throw;
    }
    tela.setWaitCursor(false);
    AtualizarBotaoPadrao();
}

void TfrmDlgPesquisa::btnOkClick()
{
    if (!ResultadoVazio())
        SetModalResult(ui::mrOk);
}

void TfrmDlgPesquisa::DBGrid1DblClick()
{
    if (!ResultadoVazio())
        SetModalResult(ui::mrOk);
}

void TfrmDlgPesquisa::DBGrid1Enter()
{
    btnOk->SetDefault(true);
}

void TfrmDlgPesquisa::DBGrid1Exit()
{
    btnOk->SetDefault(false);
}

void TfrmDlgPesquisa::DBGrid1KeyPress(QChar &Key)
{
    // Control characters stay with the grid; printable ones start a new search text.
    if (Key.unicode() < 32)
        return;
    edtWhat->setFocus();
    // Replaces the search text with the typed character rather than appending, so typing in the
    // grid begins a fresh search.
    edtWhat->setText(QString(Key));
    edtWhat->setCursorPosition(int(edtWhat->text().size()));
    // A null key tells eventFilter that the press was consumed.
    Key = QChar(0);
}

void TfrmDlgPesquisa::DBGrid1TitleClick(const TColunaGrade &Column)
{
    // An empty result has nothing to sort, so the order is not toggled.
    if (ResultadoVazio())
        return;
    AlternarOrdenacao(Column);
    searchgrid::BeginUpdate(DBGrid1);
    // The destructor pairs EndUpdate with BeginUpdate even when reopening throws, so the grid
    // never stays frozen.
    struct Fim
    {
        TfrmDlgPesquisa *form;
        ~Fim() { searchgrid::EndUpdate(form->DBGrid1); }
    } fim{this};
    Query1->close();
    Query1->OrderBy = Ordem;
    reconstruirSQL(*Query1);
    Query1->open();
    escreverStatus(2, QStringLiteral("Ordernado por: ") + Column.Caption);
}

void TfrmDlgPesquisa::edtWhatChange()
{
    btnOk->SetDefault(false);
    btnPesquisar->SetDefault(true);
}

void TfrmDlgPesquisa::edtWhatEnter()
{
    btnPesquisar->SetDefault(true);
}

void TfrmDlgPesquisa::Query1BeforeOpen(platform::db::DataSet &)
{
    escreverStatus(0, QStringLiteral("Aguarde, processando..."));
    ui::userInterface().setWaitCursor(true);
    // The count is optional because it is a second full query over the same table and conditions,
    // with no ORDER BY. Each open then costs two reads.
    if (!chkContarRegistros->isChecked())
        return;
    Query2->close();
    Query2->FieldList = QStringLiteral("Count(*)");
    Query2->TableName = Query1->TableName;
    Query2->Conditions = Query1->Conditions;
    Query2->OrderBy.clear();
    reconstruirSQL(*Query2);
    Query2->open();
    // A count query that returns no field shows an empty count.
    const QString quantidade = Query2->fields().empty() ? QString() : Query2->field(0)->asString();
    escreverStatus(1, QStringLiteral("Qtd registros: ") + quantidade);
    Query2->close();
}

void TfrmDlgPesquisa::Query1AfterOpen(platform::db::DataSet &)
{
    // Clears the processing message and restores the cursor set in Query1BeforeOpen. Ok is enabled
    // only when rows came back.
    btnOk->setEnabled(!ResultadoVazio());
    escreverStatus(0, QString());
    ui::userInterface().setWaitCursor(false);
}

void TfrmDlgPesquisa::Query1AfterClose(platform::db::DataSet &)
{
    btnOk->setEnabled(false);
    escreverStatus(-1, QString());
}

// --- results -------------------------------------------------------------------------------------

bool TfrmDlgPesquisa::ResultadoVazio() const
{
    // A closed query counts as empty, so Ok, double click and title clicks do nothing before the
    // first search.
    return !Query1->active() || IsDataSetEmpty(*Query1);
}

bool TfrmDlgPesquisa::MostrarEPreencher(IBundle &resultado,
                                        const std::function<void(IBundle &)> &preencher)
{
    // preencher runs only after Ok, while Query1 still sits on the chosen row, so LerInteiro and
    // LerTexto read that row.
    if (ShowModal() != ui::mrOk)
        return false;
    preencher(resultado);
    return true;
}

void TfrmDlgPesquisa::LerInteiro(IBundle &resultado, const QString &campo) const
{
    platform::db::Field *field = Query1->fieldByName(campo);
    // A NULL field becomes 0, and in LerTexto an empty string, so the caller always gets a value.
    resultado.SetInteger(campo, field->isNull() ? 0 : field->asInteger());
}

void TfrmDlgPesquisa::LerTexto(IBundle &resultado, const QString &campo) const
{
    platform::db::Field *field = Query1->fieldByName(campo);
    resultado.SetString(campo, field->isNull() ? QString() : field->asString());
}

QString TfrmDlgPesquisa::PainelStatus(int indice) const
{
    // An index outside the panels gives an empty text.
    return indice >= 0 && indice < m_paineis.size() ? m_paineis.at(indice)->text() : QString();
}

void TfrmDlgPesquisa::escreverStatus(int painel, const QString &texto)
{
    // Panel -1 writes every panel.
    for (int i = 0; i < m_paineis.size(); ++i)
        if (painel == -1 || painel == i)
            m_paineis.at(i)->setText(texto);
    // repaint draws at once, so "processing" shows before a long query blocks the event loop.
    StatusBar1->repaint();
}

// --- column layout ---------------------------------------------------------------------------

QString TfrmDlgPesquisa::ArquivoDeColunas() const
{
    // Uses the object name without its first six characters, plus ".col", in the user's
    // application config folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/')
           + objectName().mid(6) + QStringLiteral(".col");
}

void TfrmDlgPesquisa::carregarColunas()
{
    const QString arquivo = ArquivoDeColunas();
    // A missing file is normal and is not logged. An open failure or a refused layout is logged,
    // and the grid keeps its default columns.
    if (!QFileInfo::exists(arquivo))
        return;
    QFile file(arquivo);
    QString motivo;
    if (!file.open(QIODevice::ReadOnly))
        motivo = file.errorString();
    else if (searchgrid::CarregarLayout(DBGrid1, file.readAll(), motivo))
        return;
    GetLogger()->Warn(QStringLiteral("Colunas de %1 ignoradas: %2").arg(arquivo, motivo));
}

void TfrmDlgPesquisa::salvarColunas()
{
    // The user's own file: private, in a private folder.
    const QString arquivo = ArquivoDeColunas();
    // The file is written only if the private folder could be made. Either error is logged, not
    // thrown.
    QString erro = platform::os::makePrivateFolder(QFileInfo(arquivo).absolutePath());
    if (erro.isEmpty())
        erro = platform::os::writeFileDurably(arquivo, searchgrid::SalvarLayout(DBGrid1));
    if (!erro.isEmpty())
        GetLogger()->Warn(QStringLiteral("Colunas de %1 não gravadas: %2").arg(arquivo, erro));
}

// --- geometry and events -----------------------------------------------------------------------

void TfrmDlgPesquisa::posicionar()
{
    // Guards calls from resize or font events that arrive before the constructor has made the
    // grid.
    if (!m_ui || !DBGrid1)
        return;
    const int w = width();
    const int h = height();
    // The panels' font may need more than the classic height: the bar grows
    // so that they show whole.
    const int alturaStatus = std::max(kAlturaStatus, StatusBar1->sizeHint().height());
    StatusBar1->setGeometry(0, h - alturaStatus, w, alturaStatus);
    // The buttons sit 6 px above the status bar and are 25 px tall. Example: height 400 with a 19
    // px bar gives yBotoes 350 and fundo 344. A 60 px detail panel then fills 284 to 344, and the
    // grid runs from 96 to 278, which is 182 px tall.
    const int yBotoes = h - alturaStatus - 6 - 25;
    for (TkxButton *button : {btnOk, btnCancela, btnAjuda})
        button->move(button->x(), yBotoes);
    const int larguraNavegador = std::max(DBNavigator1->sizeHint().width(), 100);
    DBNavigator1->setGeometry(8, yBotoes, larguraNavegador, 25);
    chkContarRegistros->move(8 + larguraNavegador + 10, yBotoes + 4);
    chkContarRegistros->adjustSize();
    btnPesquisar->move(w - 8 - 75, 64);
    // The edit fills the space from x 166 to just left of the Pesquisar button, and is never
    // narrower than 40 px.
    edtWhat->setGeometry(166, 66, std::max(w - 166 - 8 - 75 - 8, 40), 21);
    int fundo = yBotoes - 6;
    if (m_alturaDetalhe > 0) {
        pnlDetalhe->setGeometry(8, fundo - m_alturaDetalhe, w - 16, m_alturaDetalhe);
        pnlDetalhe->show();
        fundo -= m_alturaDetalhe + 6;
    } else {
        pnlDetalhe->hide();
    }
    DBGrid1->setGeometry(8, 96, w - 16, std::max(fundo - 96, 40));
}

void TfrmDlgPesquisa::resizeEvent(QResizeEvent *event)
{
    TfrmDlgOkCancelHelpApp::resizeEvent(event);
    posicionar();
}

void TfrmDlgPesquisa::changeEvent(QEvent *event)
{
    TfrmDlgOkCancelHelpApp::changeEvent(event);
    // The dialog keeps its size: another font lays the status bar and the
    // buttons above it out anew inside it, once the bar has taken the font.
    if (event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(
            this, [this] { posicionar(); }, Qt::QueuedConnection);
}

bool TfrmDlgPesquisa::eventFilter(QObject *watched, QEvent *event)
{
    bool consumido = false;
    if (watched == edtWhat && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Paging and arrow keys typed in the search edit move the grid's cursor without leaving
        // the text to type.
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // The grid moves its cursor as if the key had been pressed in it.
            DBGrid1->setFocus(Qt::OtherFocusReason);
            QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers());
            QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers());
            QCoreApplication::sendEvent(DBGrid1, &press);
            QCoreApplication::sendEvent(DBGrid1, &release);
            consumido = true;
            break;
        }
        default:
            break;
        }
    } else if (watched == DBGrid1) {
        switch (event->type()) {
        // While the grid has focus, Enter goes to Ok; leaving the grid removes that default.
        case QEvent::FocusIn:
            DBGrid1Enter();
            break;
        case QEvent::FocusOut:
            DBGrid1Exit();
            break;
        case QEvent::KeyPress: {
            QChar key = ui::keyChar(*static_cast<QKeyEvent *>(event));
            // Only printable characters are offered to DBGrid1KeyPress. The event is consumed only
            // when that handler nulls the key.
            if (!key.isNull() && key.unicode() >= 32) {
                DBGrid1KeyPress(key);
                consumido = key.isNull();
            }
            break;
        }
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched->parent() == DBGrid1) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left double click on a row holding data accepts the dialog. A click on a title or
        // empty space does nothing.
        if (mouse->button() == Qt::LeftButton
            && searchgrid::LinhaDeDadosEm(DBGrid1, mouse->position().toPoint()))
            ui::runGuarded([this] { DBGrid1DblClick(); });
    }
    return consumido || TfrmDlgOkCancelHelpApp::eventFilter(watched, event);
}
