/*
 * The base for person registers builds cdsDados on the inherited provider dspDados and routes its
 * open, new-record, post and delete events, and the provider's after-update event, to virtual
 * handlers that subclasses override. It also offers helpers for the automatic ledger check,
 * null-safe field text and duplicate-document messages.
 */
#include "src/registers/dmPessoasSuite.h"

#include "platform/db/Field.h"
#include "src/data/dmConfig.h"
#include "src/registers/uCamposMDFe.h"

using namespace platform::db;

TPessoasSuite::TPessoasSuite(QObject *owner)
    : TPessoas(owner)
    , cdsDados(new ClientDataSet(this))
{
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    // The provider's after-update event reaches a virtual handler that does nothing here.
    dspDados->afterUpdateRecord = [this](DataSetProvider &,
                                         platform::db::DataSet *source,
                                         ClientDataSet &delta,
                                         UpdateKind kind) {
        dspDadosAfterUpdateRecord(source, delta, kind);
    };
    cdsDados->setProvider(dspDados);
    cdsDados->afterOpen = [this](platform::db::DataSet &) {
        cdsDadosAfterOpen();
    };
    cdsDados->onNewRecord = [this](platform::db::DataSet &) {
        cdsDadosNewRecord();
    };
    cdsDados->beforePost = [this](platform::db::DataSet &) {
        cdsDadosBeforePost();
    };
    cdsDados->beforeDelete = [this](platform::db::DataSet &) {
        cdsDadosBeforeDelete();
    };
    HookReconcileBox(*cdsDados);
}

TPessoasSuite::~TPessoasSuite() = default;

platform::db::DataSet *TPessoasSuite::GetDataSet()
{
    return cdsDados;
}

bool TPessoasSuite::FindAll(const QString &order)
{
    // Flags -1 list every register type and person kind in the supplier register.
    return FindAll(order, -1);
}

void TPessoasSuite::dspDadosAfterUpdateRecord(platform::db::DataSet *, ClientDataSet &, UpdateKind)
{}

bool TPessoasSuite::ContabilidadeAutomatica()
{
    // False when no configuration exists.
    return Config() && Config()->GetCodCliente() == 4;
}

QString TPessoasSuite::Texto(const Field *field)
{
    // A null pointer or null field gives an empty string.
    return field && !field->isNull() ? field->asString() : QString();
}

QString TPessoasSuite::MensagemCpfDuplicado()
{
    return QStringLiteral("Já existe um registro cadastrado com o mesmo CPF");
}

QString TPessoasSuite::MensagemCnpjDuplicado()
{
    return QStringLiteral(
        "Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente");
}
