#pragma once

// The register of the application's operators (table USUARIOS, rows of type
// "U"; groups are rows of type "G" linked through usuarios_grupos) and the
// loader of the logged operator's rights.
//
// Positioning the users object on an operator loads that operator's rights
// into Permissoes: the union of the operator's own rights and those of all
// his groups; operator 0 has every right of the catalogue. A private object
// with rights loading switched off serves to check a name and password.
//
// Operators are written through qryDados' cached updates; saving an operator
// also writes his group changes. Changing the password leaves one event of
// type 4 in the system event log, in the same transaction.

#include "lib/core/uPermissoes.h"
#include "platform/db/DataSource.h"
#include "src/data/dmPessoas.h"

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform::db {
class Statement;
}

class TCustomUsuarios : public TPessoas
{
    Q_OBJECT

public:
    using PermissoesCarregadasEvent = std::function<void(QObject *sender)>;

    explicit TCustomUsuarios(QObject *owner = nullptr);
    ~TCustomUsuarios() override;

    platform::db::QueryDataSet *const qryGrupos;
    platform::db::UpdateSql *const updGrupos;
    platform::db::DataSource *const DSDados;
    // The design's rights statement (the loader uses its own).
    std::unique_ptr<platform::db::Statement> sqlCheckPrivileges;

    // The current operator's rights.
    TPermissoes &Permissoes() const { return *m_permissoes; }

    QVariant GetCodigo() override;
    void SetCodigo(const QVariant &value) override;
    QString GetNome() override;
    // A name longer than its column (30) raises uAppCore::EValidationError
    // instead of being cut.
    void SetNome(const QString &value) override;

    // The operator whose name equals the given name in upper case (any
    // company, any type); true when found.
    bool FindByName(const QString &name);
    // Stores the password scrambled; GetSenha gives it back in clear. One
    // longer than its column (10) raises uAppCore::EValidationError instead
    // of being cut (a cut password could never be typed again).
    void SetSenha(const QString &plain);
    QString GetSenha();
    bool IsSupervisor();
    bool IsInativo();

    // Loads the current operator's rights (when loading is on), then calls
    // the rights-loaded event when one is assigned.
    void CarregarPermissoes();
    void SetOnPermissoesCarregadas(PermissoesCarregadasEvent handler)
    {
        m_onPermissoesCarregadas = std::move(handler);
    }

    // An operator (type "U") of the name exists, whatever the letter case.
    bool ExisteUsuarioComNome(const QString &name);
    // The same, leaving out the operator of the given code.
    bool ExisteOutroUsuarioComNome(const QString &name, const QVariant &code);

protected:
    void AfterConstruction() override;
    void qryDadosAfterOpen(platform::db::DataSet &dataSet) override;
    void qryDadosAfterPost(platform::db::DataSet &dataSet) override;
    void qryDadosAfterCancel(platform::db::DataSet &dataSet) override;
    // Defaults of a new operator that the concrete class adds.
    virtual void DoNewRecord() = 0;
    void LerPermissoes();

    bool m_carregarPermissoes = true;

private:
    void AbrirGrupos();
    void qryDadosNewRecord();
    void qryDadosBeforePost();
    void qryDadosUpdateRecord(platform::db::UpdateKind kind, platform::db::UpdateAction &action);
    void LogPasswordChange();
    QByteArray StoredPassword() const;

    QVariant m_senhaAoEditar;
    PermissoesCarregadasEvent m_onPermissoesCarregadas;
    std::unique_ptr<TPermissoes> m_permissoes;
};

class TUsuarios : public TCustomUsuarios
{
    Q_OBJECT

public:
    explicit TUsuarios(QObject *owner = nullptr);

    // The operator of the code in the current company (a null key gives an
    // empty result); the code is bound as a parameter.
    bool Find(const QVariant &key) override;
    // Every operator of the current company, in the given order (none when
    // empty).
    bool FindAll(const QString &order = QString()) override;
    bool CheckExist(const QVariant &key) override;

    void SetCarregarPermissoes(bool load) { m_carregarPermissoes = load; }

protected:
    void DoNewRecord() override;
};

// The process-wide users object (null until the start-up makes it).
TUsuarios *Usuarios();
// Sets it (not owned); returns the previous one.
TUsuarios *SetUsuarios(TUsuarios *usuarios);
