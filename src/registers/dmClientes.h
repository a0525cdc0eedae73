#pragma once

// The customer register (table cliente). No screen of this program edits
// customers, but a customer stored through this business object follows the
// suite's rules:
//   - before the row is posted: street numbers present and not negative,
//     valid CNPJ and CPF, the seller and the broker codes naming a seller and
//     a broker, the state registration reduced to its digits, e-mails and the
//     web site well formed;
//   - when the row is written: no other customer with its CPF, nor with its
//     CNPJ and the same state registration; the code from the generator
//     clientes_idgen; the automatic ledger account when the configured
//     customer code is 4; the integrity digest md5 of the row being written;
//   - a modified customer copies its changed name, address, phone, e-mail
//     and documents to the supplier row linked to it (fornecedor.cliente_id).
// The checks and the writes run in the query's transaction (the connection's
// default one unless the module was bound to another); the caller commits.
// SetPularValidacao(true) leaves out the checks before posting.
//
// The start-up data module keeps one instance (TBizObj::New, no owner).

#include "src/registers/dmPessoasSuite.h"

#include <QString>
#include <QVariant>

class TClientes : public TPessoasSuite
{
    Q_OBJECT

public:
    explicit TClientes(QObject *owner = nullptr);
    ~TClientes() override;

    // The current company's customer of that code; a null key gives an
    // empty result.
    bool Find(const QVariant &key) override;
    using TPessoasSuite::FindAll;
    // The current company's customers in that order (an ORDER BY text of the
    // code). Flags -1 and 7 list them all; otherwise bit 4 keeps the
    // customers of register type "C", bits 1 "F" and 2 "J" those person kinds.
    bool FindAll(const QString &order, int flags) override;
    bool CheckExist(const QVariant &key) override;

    bool IsPularValidacao() const { return m_pularValidacao; }
    void SetPularValidacao(bool value) { m_pularValidacao = value; }

    QVariant GetCodigo() override;
    void SetCodigo(const QVariant &value) override;
    // anome.
    QString GetNome() override;
    void SetNome(const QString &value) override;
    // Customers have no photo: the picture is left as it is.
    void CarregarFoto(QImage &picture) override;

    // Field validators for the seller and the broker code: a code must name
    // an active seller ("V") / broker ("C"); they raise
    // uAppCore::EValidationError. Nothing is checked for a null code or
    // while validation is left out.
    virtual void ValidarVendedor(platform::db::Field &Sender);
    virtual void ValidarCorretor(platform::db::Field &Sender);

    // The integrity digest of a customer row: the upper-case hexadecimal MD5
    // of a fixed salt followed by the canonical texts (TUtilidades) of anome,
    // acgc and acgf, the text taken as ISO-8859-1 bytes.
    static QString CalcularMd5(const platform::db::DataSet &row);

protected:
    void qryDadosAfterOpen(platform::db::DataSet &dataSet) override;
    void cdsDadosAfterOpen() override;
    void cdsDadosNewRecord() override;
    void cdsDadosBeforePost() override;
    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;
    void dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                   platform::db::ClientDataSet &delta,
                                   platform::db::UpdateKind kind) override;

private:
    void ValidarVendedorCorretor(platform::db::Field &Sender, bool corretor);
    void VerificarDuplicidade(platform::db::ClientDataSet &delta, platform::db::UpdateKind kind);

    bool m_pularValidacao = false;
};

// The process-wide instance the start-up makes and frees at exit (not
// owned here); null outside that time.
TClientes *Clientes();
// Sets the process-wide instance; returns the previous one.
TClientes *SetClientes(TClientes *instance);
