#pragma once

// The template of every search dialog: the user chooses a search field
// (cboCampo, or F2..F8), types what to look for (edtWhat; "%" is a wild
// card), runs the search (btnPesquisar), browses the result in the grid
// DBGrid1 (a title click sorts by that column, again for descending) and
// confirms one row (Ok, a double click on a row, Ctrl+Enter). Ok is enabled
// only while the result has rows.
//
// The query Query1 runs in the dialog's own read-only transaction
// (IBTransaction1); with "Contar registros" ticked, Query2 counts the rows
// first. The last search (field and text) is kept per dialog in the station
// file ("Pesquisas.<name without its first 3 characters>", Base64 without
// line breaks); the grid's columns are kept in "<name without its first 6
// characters>.col" in the user's configuration folder, written when the
// dialog closes and read when it is created (a missing, unreadable or stale
// file is ignored with a log line).
//
// A concrete search:
//  - fills cboCampo and names the grid's columns (DefinirColunas) in its
//    constructor, and may place its own controls in pnlDetalhe
//    (SetAlturaDetalhe);
//  - overrides MontarCriterios, which hands the select list, the tables, the
//    condition with its bound values and the order to DefinirCriterios;
//  - may override AntesPesquisar, CampoOrdenacao and CampoAlterado;
//  - offers a class-level Execute(std::shared_ptr<IBundle> &Resultado, ...):
//
//     bool TfrmDlgPesquisaX::Execute(std::shared_ptr<IBundle> &Resultado)
//     {
//         Resultado = TBundle::Create();          // empty on cancel
//         auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaX>();
//         return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
//             dialog->LerInteiro(b, "codigo");
//             dialog->LerTexto(b, "nome");
//         });
//     }

#include "lib/core/uCriteria.h"
#include "src/controls/fmDlgOkCancelHelpApp.h"
#include "src/search/SearchGrid.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class IBundle;
class QCheckBox;
class QComboBox;
class QLabel;
class QStatusBar;
class TkxEdit;
class TkxIBQuery;

namespace platform::db {
class DataSet;
class DataSource;
class Transaction;
} // namespace platform::db

namespace ui {
class DbEdit;
class DbNavigator;
} // namespace ui

namespace Ui {
class frmDlgPesquisa;
}

// What a search makes of the query: the select list, the tables, one
// condition whose values are bound parameters, and the order.
struct TCriteriosPesquisa
{
    QString FieldList;
    QString TableName;
    QString Where;
    TCritParams Params;
    QString Ordem;

    // The condition of the criteria, rendered with bound parameters.
    static TCriteriosPesquisa De(const QString &fieldList,
                                 const QString &tableName,
                                 const ICriteriaPtr &criteria,
                                 const QString &ordem);
};

// Field 0 of a code search: the text must be digits only and fit a 32-bit
// code ("Informe somente números para pesquisar pelo código" otherwise);
// the code as an integer.
int CodigoDaPesquisa(const QString &texto);
// Adds the whole days from inicio to fim to the criteria: from the start of
// the first day to before the start of the day after the last.
void AdicionarDiasInteiros(ICriteria &criteria,
                           const QString &coluna,
                           const QDate &inicio,
                           const QDate &fim);
// The text upper-cased as the database's code page has it ("ç" → "Ç").
QString MaiusculasDaPesquisa(const QString &texto);
// The search of a register by code or by one of its texts: field 0 is the
// code column equal to the code (CodigoDaPesquisa; an empty text adds
// nothing), field n the n-th text column like the upper-cased text. A field
// outside the list raises "Campo de Pesquisa não implementado".
void AdicionarCodigoOuTexto(ICriteria &criteria,
                            int campo,
                            const QString &texto,
                            const QString &colunaCodigo,
                            const QStringList &colunasTexto);

// The last search as the station file keeps it: the lines "campo=<index>"
// and "valor=<text>" (none for an empty text) in Base64 without line breaks.
QString CodificarUltimaPesquisa(int campo, const QString &valor);
// False when the text is no Base64; a missing or bad "campo" reads 1, a
// missing "valor" the empty text.
bool DecodificarUltimaPesquisa(const QString &texto, int &campo, QString &valor);

class TfrmDlgPesquisa : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisa(QWidget *parent = nullptr);
    ~TfrmDlgPesquisa() override;

    // --- components -----------------------------------------------------------------------
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *cboCampo = nullptr;
    TkxEdit *edtWhat = nullptr;
    TkxButton *btnPesquisar = nullptr;
    ui::DbNavigator *DBNavigator1 = nullptr;
    TkxIBQuery *Query1 = nullptr;
    platform::db::DataSource *DataSource1 = nullptr;
    // The data grid (a TXDBGrid; driven through src/search/SearchGrid.h).
    QWidget *DBGrid1 = nullptr;
    TkxIBQuery *Query2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QCheckBox *chkContarRegistros = nullptr;
    platform::db::Transaction *IBTransaction1 = nullptr;
    // Where a concrete search places the controls that show the current
    // row, between the grid and the buttons; hidden while its height is 0.
    QWidget *pnlDetalhe = nullptr;

    // --- set-up for concrete searches --------------------------------------------------------
    void DefinirColunas(const QList<TColunaGrade> &colunas);
    void SetAlturaDetalhe(int altura);
    // Hands the search to Query1 (MontarCriterios calls it).
    void DefinirCriterios(const TCriteriosPesquisa &criterios);
    // Binds a read-only grey edit of pnlDetalhe to a column of the result
    // (not a tab stop).
    void LigarDetalhe(ui::DbEdit *edit, const QString &campo);
    // The ORDER BY text of the current search; empty until a search or a
    // title click sets it.
    QString Ordem;

    // --- virtual operations -------------------------------------------------------------------
    virtual void AntesPesquisar();
    virtual void MontarCriterios();
    // The column a title click sorts by: the column's field name.
    virtual QString CampoOrdenacao(const TColunaGrade &Column);
    virtual void CampoAlterado();
    virtual void AlternarOrdenacao(const TColunaGrade &Column);
    virtual void AtualizarBotaoPadrao();
    virtual void ExecutarPesquisa();
    virtual void CarregarUltimaPesquisa();
    virtual void SalvarUltimaPesquisa();

    // --- handlers ------------------------------------------------------------------------------
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;
    void cboCampoChange();
    void btnPesquisarClick();
    void btnOkClick();
    void DBGrid1DblClick();
    void DBGrid1Enter();
    void DBGrid1Exit();
    void DBGrid1KeyPress(QChar &Key);
    void DBGrid1TitleClick(const TColunaGrade &Column);
    void edtWhatChange();
    void edtWhatEnter();
    virtual void Query1BeforeOpen(platform::db::DataSet &DataSet);
    virtual void Query1AfterOpen(platform::db::DataSet &DataSet);
    virtual void Query1AfterClose(platform::db::DataSet &DataSet);

    // --- results ------------------------------------------------------------------------------
    // True when Query1 has no row (or is closed).
    bool ResultadoVazio() const;
    // Shows the dialog; on Ok fills the bundle and answers true.
    bool MostrarEPreencher(IBundle &resultado, const std::function<void(IBundle &)> &preencher);
    // A column of the current row into the bundle: an integer (null: 0) or
    // a text (null: empty).
    void LerInteiro(IBundle &resultado, const QString &campo) const;
    void LerTexto(IBundle &resultado, const QString &campo) const;

    // The text of a status panel.
    QString PainelStatus(int indice) const;
    // The column layout file of this dialog.
    QString ArquivoDeColunas() const;
    // The station-file key of the last search.
    QString ChaveUltimaPesquisa() const;

    // Where "today" comes from for the search dialogs (the current date by
    // default; an empty function restores it).
    static void SetClock(std::function<QDate()> hoje);
    static QDate Hoje();

    void done(int result) override;

protected:
    void FormCreate() override;
    // FormShow: the last search, the field hint, the focus in edtWhat.
    virtual void FormShow();
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void escreverStatus(int painel, const QString &texto);
    void reconstruirSQL(TkxIBQuery &query);
    void posicionar();
    void carregarColunas();
    void salvarColunas();

    std::unique_ptr<Ui::frmDlgPesquisa> m_ui;
    QList<QLabel *> m_paineis;
    TCritParams m_params;
    int m_alturaDetalhe = 0;
    bool m_mostrado = false;
};
