#pragma once

// The register of suppliers, manufacturers, carriers, representatives and
// sellers (table fornecedor, told apart by atipocadastro: "F" supplier, "B"
// manufacturer, "R" representative, "T" carrier, "V" seller), with their
// contacts (fornecedores_contatos) and the product classes they supply
// (fornecedores_classes) nested in the supplier's row of cdsDados.
//
// Every query runs in the module's own transaction trsConsulta, and a save
// writes the whole tree there and commits it (a failed save rolls it back).
// Stored through this register a supplier:
//   - gets its code from the generator fornecedores_idgen, its contacts and
//     supplies ids from theirs (provisional ids are replaced);
//   - is refused when another row has its CPF, or its CNPJ with the same
//     state registration and register type;
//   - receives a financial account "F/<code>" linked to it, and, when the
//     configured customer code is 4, its automatic ledger account;
//   - keeps the customer row it is linked to (cliente_id) in step with its
//     name, address, phone, e-mail and documents;
//   - leaves a line in the system event log when deleted.
//
// The start-up data module keeps one instance (TBizObj::New, no owner); the
// configuration dialog checks a typed supplier code through a private one
// (Find, then GetNome).

#include "platform/db/DataSource.h"
#include "src/registers/dmPessoasSuite.h"

#include <QString>
#include <QVariant>

class TFornecedores : public TPessoasSuite
{
    Q_OBJECT

public:
    explicit TFornecedores(QObject *owner = nullptr);
    ~TFornecedores() override;

    platform::db::DataSource *const DSMD;
    platform::db::QueryDataSet *const qryContatos;
    platform::db::QueryDataSet *const qryFornecimentos;
    platform::db::ClientDataSet *const cdsContatos;
    platform::db::ClientDataSet *const cdsFornecimentos;

    // The current company's supplier of that code among the register types
    // of the type filter; a null key gives an empty result.
    bool Find(const QVariant &key) override;
    using TPessoasSuite::FindAll;
    // The current company's suppliers in that order (an ORDER BY text of the
    // code; empty keeps the order by code). Flags -1 and 63 list them all;
    // otherwise bits 0x20 "F", 4 "R", 0x10 "B", 8 "T" keep those register
    // types and bits 1 "F", 2 "J" those person kinds.
    bool FindAll(const QString &order, int flags) override;
    bool CheckExist(const QVariant &key) override;
    // Saves in trsConsulta and commits it; a failure rolls it back.
    void Save() override;

    // Register types Find looks at: bit 1 "F", 4 "B", 2 "R", 8 "T"; -1 or 15
    // (the initial value) for all of them.
    int GetFiltroTipos() const { return m_filtroTipos; }
    void SetFiltroTipos(int value) { m_filtroTipos = value; }

    QVariant GetCodigo() override;
    void SetCodigo(const QVariant &value) override;
    // arazaosocial.
    QString GetNome() override;
    void SetNome(const QString &value) override;
    virtual void SetRepresentante(const QVariant &value);
    virtual QVariant GetRepresentante();
    virtual void SetTipoCadastro(const QString &value);
    virtual QString GetTipoCadastro();

    // Validator of representante_id: a code must name a representative
    // (type "R"), else uAppCore::EValidationError "Representante não
    // cadastrado, verifique e tente novamente.".
    void ValidarRepresentante(platform::db::Field &Sender);

protected:
    void qryDadosAfterOpen(platform::db::DataSet &dataSet) override;
    void cdsDadosAfterOpen() override;
    void cdsDadosNewRecord() override;
    void cdsDadosBeforePost() override;
    void cdsDadosBeforeDelete() override;
    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;
    void dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                   platform::db::ClientDataSet &delta,
                                   platform::db::UpdateKind kind) override;

private:
    void PrepararFornecimentos(platform::db::DataSet &dataSet);
    void ClasseAlterada(platform::db::Field &field, bool subclasse);
    void VerificarDuplicidade(platform::db::ClientDataSet &delta, platform::db::UpdateKind kind);

    int m_filtroTipos = 15;
};

// The process-wide instance the start-up makes and frees at exit (not
// owned here); null outside that time.
TFornecedores *Fornecedores();
// Sets the process-wide instance; returns the previous one.
TFornecedores *SetFornecedores(TFornecedores *instance);
