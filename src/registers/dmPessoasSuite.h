#pragma once

// What the customer and supplier registers share: the working client data
// set cdsDados over the provider dspDados, its handlers and the provider's
// after-update hook as virtual operations, the reconcile box of a refused
// apply, the listing with flags, and the rules both apply when a row is
// stored (the duplicate messages, the automatic ledger accounts).

#include "platform/db/ClientDataSet.h"
#include "src/data/dmPessoas.h"

#include <QString>

class TPessoasSuite : public TPessoas
{
    Q_OBJECT

public:
    ~TPessoasSuite() override;

    platform::db::ClientDataSet *const cdsDados;

    // cdsDados.
    platform::db::DataSet *GetDataSet() override;
    // FindAll(order, -1).
    bool FindAll(const QString &order) override;
    virtual bool FindAll(const QString &order, int flags) = 0;

protected:
    explicit TPessoasSuite(QObject *owner);

    virtual void cdsDadosAfterOpen() {}
    virtual void cdsDadosNewRecord() {}
    virtual void cdsDadosBeforePost() {}
    virtual void cdsDadosBeforeDelete() {}
    // After the provider wrote a row.
    virtual void dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                           platform::db::ClientDataSet &delta,
                                           platform::db::UpdateKind kind);

    // The configured customer code (4) asks for automatic ledger accounts.
    static bool ContabilidadeAutomatica();
    // The field's text; empty for a null value or no field.
    static QString Texto(const platform::db::Field *field);
    static QString MensagemCpfDuplicado();
    static QString MensagemCnpjDuplicado();
};
