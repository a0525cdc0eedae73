#pragma once

// The register of a code and a description. The code (edtCodigo, not bound
// to the data set) is typed, or found with the search button spdFind (or F3
// in the code edit) through the form's search function; leaving the code
// edit looks the code up through the form's business object (BizObj). A new
// record gets its code from the server: while inserting the code edit and
// the search button are locked and show "(Auto)". The description
// (edtDescricao) is bound to the field ADESCRICAO of DSDados unless a
// descendant binds it to another.
//
// Saving posts and applies the data set's pending changes and commits them
// (AplicarAlteracoesPendentes): a duplicate key shows "Já existe outro
// registro com o mesmo código", any other database error the application's
// error box, and the save then ends silently with the data set as it was.
// Deleting asks "Quer realmente excluir o registro?" and applies at once.
//
// Descendants (the register forms) set in their FormCreate, after calling
// the base: the business object (SetBizObj), the search function
// (FuncaoPesquisa), DSDados' data set and edtDescricao's field, and extend
// actDataSetInsertExecute, actDataSetPostExecute, actDataSetDeleteExecute,
// actDataSetCancelExecute, FormKeyDown, PesquisarCodigo and LiberarCodigo as
// they need.

#include "src/controls/fmCadDataSet.h"

#include <functional>
#include <memory>

class IBundle;
class QLabel;
class QToolButton;
class TkxEdit;

namespace ui {
class DbEdit;
}

class TfrmCad2Flds : public TfrmCadDataSet
{
    Q_OBJECT

public:
    // A search dialog's Execute: true when the user chose a row, which the
    // bundle then holds ("codigo" among its keys).
    using TFuncaoPesquisa = std::function<bool(std::shared_ptr<IBundle> &Resultado)>;

    explicit TfrmCad2Flds(QWidget *parent = nullptr);
    ~TfrmCad2Flds() override;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    ui::DbEdit *edtDescricao = nullptr;
    TkxEdit *edtCodigo = nullptr;
    QToolButton *spdFind = nullptr;

    // May stay empty: the search button then does nothing.
    TFuncaoPesquisa FuncaoPesquisa;

    void FormCreate() override;
    void actDataSetInsertExecute() override;
    void actDataSetPostExecute() override;
    void actDataSetDeleteExecute() override;
    void actDataSetCancelExecute() override;
    // F3 without modifiers in the code edit searches.
    void FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift) override;
    // Unless inserting: looks the typed code up (an empty code looks nothing
    // up); "Registro não encontrado" and the focus back when it is not found.
    virtual void edtCodigoExit(QObject *Sender);
    void spdFindClick();

    // Runs the search function and, on a choice, puts its "codigo" into the
    // code edit and moves on to the description (the code is looked up).
    virtual void PesquisarCodigo();
    // Frees the code edit and the search button, empties and focuses the
    // code edit.
    virtual void LiberarCodigo();

protected:
    // The save's database work and its error messages (see above).
    void GravarAlteracoes();

private:
    bool m_exitRan = false;
};
