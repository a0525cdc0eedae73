#pragma once

// The base window of every document window that works on one data set: a
// child of the main window's document area (QMdiArea) with a title strip, a
// tool bar of standard buttons, the data source DSDados to which a
// descendant connects its data set, the data-set actions whose enabling
// follows the data set, Enter moving like Tab, the save and insert keys,
// copying and pasting a whole record, and eleven key filters for edits.
//
// Making one (descendants construct their controls in their constructor,
// as children of Client(), at the form's client coordinates; the title
// strip, 31 pixels high, and the tool bar below it take the top):
//
//     auto *form = TfrmToolBarForm::Create<TfrmCadVeiculos>(mdiArea);
//
// Create adds the window to the area, runs FormCreate once (descendants
// extend it and call the base first) and shows it; the window is destroyed
// when it closes.
//
// What a descendant overrides (calling the base where it extends):
//  - FormCreate, FormKeyDown, FormKeyPress, FormCloseQuery, FormClose;
//  - actDataSetInsertExecute, actDataSetPostExecute, actDataSetDeleteExecute,
//    actDataSetCancelExecute (the tool buttons and Ctrl+G/Ctrl+S/F9 run them
//    through their actions, only while the action is enabled);
//  - CopiarRegistro, ColarRegistro, AbrirDados, UpdateActions;
//  - MainToolBarCustomDraw (the tool bar's background).
// actImprimir has no handler here: a descendant connects its triggered
// signal. The key filters attach to an edit's OnKeyPress:
//
//     edtCep->OnKeyPress = [this](QObject *s, QChar &k) { SomenteNumerosKeyPress(s, k); };
//
// Pending changes (the test of the enabling rules and of the close
// question): a query data set (the kind that holds cached updates) has them
// while editing or with cached changes; a client data set while editing or
// with a change log; any other data set while editing.

#include "lib/core/Formatting.h"
#include "src/controls/ControlTypes.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPair>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QMdiArea;
class QPainter;
class QToolBar;
class QToolButton;
class TkxLabel;

namespace platform::db {
class DataSet;
class DataSource;
enum class DataSetState;
} // namespace platform::db

// --- rules, free of widgets --------------------------------------------------------------------

// The eleven key filters of the edits (names as the form's handlers).
enum TFiltroTecla {
    fkSomenteNumeros,
    fkFone,
    fkData,
    fkObservacao,
    fkPalavra,
    fkPercentual,
    fkAlfanumerico,
    fkReferencia,
    fkLocalizacao,
    fkNomesMaiusculos,
    fkNomes,
};

// The character a filter lets through for a typed key (upper-cased or
// otherwise replaced where the filter says so), or the null character when
// the key is refused. Texts are of the single-byte code page of the
// database: upper-casing never yields a character outside it.
QChar FiltrarTecla(TFiltroTecla filtro,
                   QChar key,
                   const FormatSettings &settings = FormatSettings::brazilian());

// The kinds of data set the pending-changes test tells apart.
enum class TTipoDataSet { Servidor, Cliente, Outro };

bool HaAlteracoesPendentes(TTipoDataSet tipo,
                           platform::db::DataSetState estado,
                           bool cachedUpdatesPendentes,
                           int changeCount);
// The same for a data set (a closed one has none).
bool HaAlteracoesPendentes(const platform::db::DataSet &dataSet);

// What the update handlers enable.
struct THabilitacaoAcoes
{
    bool Excluir = false;
    bool Incluir = false;
    bool Gravar = false;
    bool Cancelar = false;
    bool Colar = false;
    bool Imprimir = false;
    bool operator==(const THabilitacaoAcoes &) const = default;
};

THabilitacaoAcoes HabilitacaoDasAcoes(bool temDataSet,
                                      bool vazio,
                                      bool pendente,
                                      platform::db::DataSetState estado,
                                      bool nadaCopiado);

// Posts an edit in progress and writes the data set's pending changes: a
// query's cached updates in its transaction (committed retaining; rolled
// back retaining on failure, the changes stay cached), a client data set's
// change log through its provider (the provider's transaction committed or
// rolled back retaining). A refused change log raises its first error, or
// ends silently when the data set shows its errors itself (a reconcile
// handler).
void AplicarAlteracoesPendentes(platform::db::DataSet &dataSet);

// --- the form ------------------------------------------------------------------------------------

class TfrmToolBarForm : public QMdiSubWindow
{
    Q_OBJECT

public:
    enum THelpType { htKeyword, htContext };
    // Values of the copied record by field name, in field order.
    using TRegistroCopiado = QList<QPair<QString, QVariant>>;

    explicit TfrmToolBarForm(QWidget *parent = nullptr);
    ~TfrmToolBarForm() override;

    // Constructs a form, adds it to the area (when given), finishes its
    // creation and shows it.
    template<class T, class... Args>
    static T *Create(QMdiArea *area, Args &&...args)
    {
        auto *form = new T(std::forward<Args>(args)...);
        form->AddTo(area);
        form->FinishCreation();
        form->show();
        return form;
    }
    // Runs AfterConstruction once (a form shown without it finishes its
    // creation when first shown).
    void FinishCreation();

    // The form's client area (white, the form's font); its size is the
    // form's client size.
    QWidget *Client() const { return m_client; }
    void SetClientSize(int width, int height);
    // Sizes the shown window to its client and frame; when that is larger
    // than a space (the document area), the window fits the space and the
    // client scrolls inside it.
    void CaberEm(const QSize &espaco);

    // --- components -------------------------------------------------------------------------
    TkxLabel *pnlTituloDaJanela = nullptr;
    QToolBar *MainToolBar = nullptr;
    QToolButton *tbVoltar = nullptr;
    QToolButton *tbAvancar = nullptr;
    QToolButton *tbIncluir = nullptr;
    QToolButton *tbSalvar = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *tbExcluir = nullptr;
    QToolButton *tbCancelar = nullptr;
    QToolButton *tbLocalizar = nullptr;
    QToolButton *tbImprimir = nullptr;
    QToolButton *tbFechar = nullptr;
    QToolButton *tbAjuda = nullptr;
    platform::db::DataSource *DSDados = nullptr;
    QObject *ActionList1 = nullptr;
    QAction *actDataSetDelete = nullptr;
    QAction *actDataSetCancel = nullptr;
    QAction *actDataSetInsert = nullptr;
    QAction *actDataSetPost = nullptr;
    QAction *actCopiar = nullptr;
    QAction *actColar = nullptr;
    QAction *actImprimir = nullptr;

    // --- state ------------------------------------------------------------------------------
    // True until the first copy.
    bool NadaCopiado = true;
    const TRegistroCopiado &RegistroCopiado() const { return m_registroCopiado; }

    THelpType HelpType = htContext;
    int HelpContext = 0;
    // Where the Ajuda button sends the help context (the shell's help
    // system, shared with the dialogs: SetSistemaAjuda of fmAjuda.h);
    // without one, nothing happens.
    static void SetHelpSystem(std::function<void(int helpContext)> helpSystem);

    // The data set of DSDados, or null.
    platform::db::DataSet *GetDataSet() const;
    bool TemAlteracoesPendentes() const;

    // --- virtual operations -----------------------------------------------------------------
    // Copies the current record's values (bound controls write their
    // pending edits first).
    virtual void CopiarRegistro();
    // Writes the copied values, by field name, into the editable fields of
    // the current record that are neither key nor computed nor read-only;
    // every value is checked before any is written, and a write that fails
    // takes back the ones before it.
    virtual void ColarRegistro();
    // Opens the data set of DSDados when there is one, it is closed and it
    // has something to open (a query needs its statement).
    virtual void AbrirDados();

    // --- handlers ----------------------------------------------------------------------------
    virtual void FormCreate();
    // Asks before closing with pending changes: Yes saves (the post action,
    // then whatever is still pending is applied), No drops them, Cancel
    // keeps the window open. An error keeps it open too.
    virtual void FormCloseQuery(bool &CanClose);
    virtual void FormClose();
    void tbVoltarClick();
    void tbAvancarClick();
    void tbFecharClick();
    virtual void tbAjudaClick();
    virtual void actDataSetInsertExecute();
    virtual void actDataSetPostExecute();
    virtual void actDataSetDeleteExecute();
    virtual void actDataSetCancelExecute();
    virtual void actCopiarExecute();
    virtual void actColarExecute();
    // The update handlers: the enabling rules of the actions and of
    // tbImprimir. They run when the data set changes, after every action
    // and before a button or key runs an action.
    virtual void UpdateActions();
    // Enter as Tab (sender: the focused control).
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    // Ctrl+G and Ctrl+S click tbSalvar, F9 clicks tbIncluir (exact
    // modifiers); the key is swallowed then.
    virtual void FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);

    // Image index of the tool-bar image list (normal and disabled), as the
    // tool buttons and the forms' search buttons show it.
    static QIcon IconeDaBarra(int index);

    // Clicks a tool button as the user does: the update handlers run first,
    // so a disabled action does nothing.
    void ClicarBotao(QToolButton *button);

    // --- key filters --------------------------------------------------------------------------
    void SomenteNumerosKeyPress(QObject *Sender, QChar &Key);
    void FoneKeyPress(QObject *Sender, QChar &Key);
    void DataKeyPress(QObject *Sender, QChar &Key);
    void ObservacaoKeyPress(QObject *Sender, QChar &Key);
    void PalavraKeyPress(QObject *Sender, QChar &Key);
    void PercentualKeyPress(QObject *Sender, QChar &Key);
    void AlfanumericoKeyPress(QObject *Sender, QChar &Key);
    void ReferenciaKeyPress(QObject *Sender, QChar &Key);
    void LocalizacaoKeyPress(QObject *Sender, QChar &Key);
    void NomesMaiusculosKeyPress(QObject *Sender, QChar &Key);
    void NomesKeyPress(QObject *Sender, QChar &Key);

protected:
    virtual void AfterConstruction();
    // Paints the tool bar's background (light grey); the buttons paint
    // themselves over it.
    virtual void MainToolBarCustomDraw(QPainter &painter, const QRect &rect);
    // Connects a tool button to an action: the button follows the action's
    // enabled state and a click triggers it.
    void LigarBotao(QToolButton *button, QAction *action);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    class ToolBar;
    class ActionsLink;

    void AddTo(QMdiArea *area);
    void criarBarra();
    void filtrar(TFiltroTecla filtro, QChar &key);

    QWidget *m_client = nullptr;
    std::unique_ptr<ActionsLink> m_actionsLink;
    TRegistroCopiado m_registroCopiado;
    bool m_created = false;
};
