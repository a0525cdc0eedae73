#pragma once

// What the four MDF-e register forms (vehicles, owners, drivers, insurers)
// share over the code-and-description form: the register's business object,
// made when the form is created and freed with it; the operator's rights,
// tested under the register's key before each action; and saving and
// deleting through the business object, ended with commit-retaining of the
// connection's default transaction (rollback-retaining, and the error goes
// on, when anything fails).
//
//  - Incluir: the inclusion right ("Acesso negado" otherwise); the code
//    shows "(Auto)" and the server draws it when the row is stored.
//  - Gravar: the alteration right when an existing row was edited; the
//    register's question, if it has one (No ends the save silently); the
//    row is stored and read back, and the code edit shows its code.
//  - Excluir: the deletion right; "Quer realmente excluir o registro?".
//  - Cancelar: drops the edit and empties the form.
//  - Leaving the code edit (not while inserting): the consultation right;
//    the code is looked up, "Registro não encontrado" when there is none
//    (an empty code looks up 0).
//  - The search button and F3 in the code edit (not while inserting): the
//    consultation right ("Acesso Negado!" otherwise), then the register's
//    search; the chosen row is loaded.
//
// A register form opens through its class's Abrir(area), which checks the
// access right of the register's key first:
//
//     QWidget *form = TfrmCadVeiculos::Abrir(mdiArea);

#include "src/controls/fmCad2Flds.h"

#include <QString>

#include <memory>

class QMdiArea;
class TCadastroMDFe;
class TkxIBQuery;
class TPermissoes;

namespace platform::db {
class DataSource;
}

namespace ui {
class DbLookupComboBox;
}

// The logged-on operator's rights; null before the start-up has an operator
// (every right is refused then).
TPermissoes *PermissoesDoOperador();

class TfrmCadMDFe : public TfrmCad2Flds
{
    Q_OBJECT

public:
    ~TfrmCadMDFe() override;

    // The key of the register's rights ("VEICULOS").
    const QString &ChaveDireito() const { return m_chaveDireito; }
    // The business object (from FormCreate on).
    TCadastroMDFe *Cadastro() const { return m_cadastro.get(); }

    // The states listed by the registers with a state look-up ("select *
    // from regioes"); null in the others.
    TkxIBQuery *qryUFs = nullptr;
    platform::db::DataSource *dsUFs = nullptr;

    void FormCreate() override;
    void actDataSetInsertExecute() override;
    void actDataSetPostExecute() override;
    void actDataSetDeleteExecute() override;
    void actDataSetCancelExecute() override;
    void edtCodigoExit(QObject *Sender) override;
    void PesquisarCodigo() override;

    // Raises uTypes::ESecurityPolicyError with the message unless the
    // operator has the access right of the key.
    static void ExigirAcesso(const QString &chave, const QString &mensagem);

protected:
    TfrmCadMDFe(const QString &chaveDireito, QWidget *parent);

    // Opens a register form of class T as a child of the area (see above).
    template<class T>
    static T *AbrirCadastro(QMdiArea *area, const QString &chave)
    {
        ExigirAcesso(chave, QStringLiteral("Acesso negado"));
        return TfrmToolBarForm::Create<T>(area);
    }

    virtual std::shared_ptr<TCadastroMDFe> CriarCadastro() = 0;
    // The column edtDescricao shows.
    virtual QString CampoDescricao() const = 0;
    // The register's question before saving; false ends the save silently.
    virtual bool ConfirmarGravacao() { return true; }
    // Raises "Registro não encontrado" in the register's exception class.
    [[noreturn]] virtual void RegistroNaoEncontrado() = 0;

    bool Inserindo() const;
    // Raises uTypes::ESecurityPolicyError with the message unless permitido.
    static void Exigir(bool permitido, const QString &mensagem);
    bool PodeConsultar(const QString &chave) const;

    // Makes qryUFs and lists it in the look-up bound to the field (the
    // state's name and letters; the letters are stored). FormCreate opens it.
    void LigarUFs(ui::DbLookupComboBox *lookup, const QString &campo);

    // Places the controls of the form's Designer file: the file lays them
    // out at client coordinates on a container of the client's size; they
    // move into the client area, where the base's code and description
    // edits are.
    void MontarControles(QWidget *container);

private:
    // Runs work on the default transaction: commit-retaining after it,
    // rollback-retaining when it fails (the error goes on).
    template<class Work>
    void NaTransacao(Work &&work);

    QString m_chaveDireito;
    std::shared_ptr<TCadastroMDFe> m_cadastro;
};
