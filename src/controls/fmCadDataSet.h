#pragma once

// The register window over one table: tblDados (the system's query
// component, on the connection's database and default transaction) is the
// data set of DSDados unless a descendant binds DSDados to its own (a
// business object's client data set). On tblDados:
//  - every post and delete is committed at once (commit-retaining of the
//    connection's default transaction), and a post refreshes the rows (not
//    while cached updates are pending: they would be lost);
//  - a delete asks "Quer realmente excluí-lo dos arquivos?" first;
//  - a post or delete the database refuses, however it was made (tool bar,
//    grid, Ctrl+Enter, the close question), shows a warning and is dropped
//    (the record stays in edit after a refused post): a duplicate key
//    "Há um outro registro com o mesmo código" with the server's message on
//    a second line, a row in use by other tables "Não é possível excluir
//    este registro. Ele está sendo usado em outras tabelas".
// A descendant may register its search button (SetFindButton): it is
// enabled only while the data set is bound and not being edited. actPesquisa
// (F3) runs the handler a descendant gives it (SetOnPesquisa); without one
// it stays disabled and F3 reaches the form's key handler.
//
// Descendants extend DSDadosStateChange (call the base) instead of
// replacing DSDados->onStateChange.

#include "src/controls/fmToolBarForm.h"

#include <exception>
#include <functional>

class QAbstractButton;
class TDataSetBizObj;
class TkxIBQuery;

namespace platform::db {
class Transaction;
}

// What a database error means to a register.
enum class TErroCadastro { Outro, ChaveDuplicada, RegistroEmUso };
// A unique-key violation is ChaveDuplicada and a foreign-key violation
// RegistroEmUso, whatever the server's numeric code; anything else Outro.
TErroCadastro ClassificarErroCadastro(const std::exception &error);

class TfrmCadDataSet : public TfrmToolBarForm
{
    Q_OBJECT

public:
    enum TDataAction { daFail, daAbort, daRetry };

    explicit TfrmCadDataSet(QWidget *parent = nullptr);
    ~TfrmCadDataSet() override;

    TkxIBQuery *tblDados = nullptr;
    QAction *actPesquisa = nullptr;

    // The form's search button (not owned).
    void SetFindButton(QAbstractButton *button);
    QAbstractButton *FindButton() const;
    // The register's business object (not owned); set by the descendant's
    // creation handler.
    void SetBizObj(TDataSetBizObj *bizObj) { m_bizObj = bizObj; }
    TDataSetBizObj *BizObj() const { return m_bizObj; }
    // The search handler of actPesquisa; an empty one disables the action.
    void SetOnPesquisa(std::function<void()> handler);

    virtual void DSDadosStateChange();
    virtual void tblDadosAfterPost(platform::db::DataSet &DataSet);
    virtual void tblDadosAfterDelete(platform::db::DataSet &DataSet);
    virtual void tblDadosBeforeDelete(platform::db::DataSet &DataSet);
    virtual void tblDadosDeleteError(platform::db::DataSet &DataSet,
                                     const std::exception &E,
                                     TDataAction &Action);
    virtual void
    tblDadosPostError(platform::db::DataSet &DataSet, const std::exception &E, TDataAction &Action);

    // The connection was made again after it was lost (TConnection::
    // Reconectada, delivered once the action that met the loss is over):
    // rows shown are read again from the database; a record being edited or
    // inserted, and changes posted but not written yet, stay as the clerk
    // typed them, to be saved on the new connection.
    virtual void RecarregarAposReconexao();

protected:
    // The connection's default transaction (tblDados' when there is no
    // process-wide connection).
    platform::db::Transaction *TransacaoPadrao() const;

private:
    class FindButtonRef;

    std::unique_ptr<FindButtonRef> m_findButton;
    TDataSetBizObj *m_bizObj = nullptr;
    std::function<void()> m_onPesquisa;
};
