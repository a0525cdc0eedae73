/*
 * Driver register built on TCadastroMDFe: a local helper fills the table, generator, counter and
 * per-company flag that the base constructor receives. PrepararCampos puts the CPF mask on the cpf
 * field and hooks a document check on it, and Validar refuses a record whose name or CPF does not
 * pass. FindAll and CheckExist are not offered and always raise EPDApplicationError.
 */
#include "src/registers/dmCondutorVeiculo.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uNumDoc.h"
#include "lib/core/uTypes.h"
#include "platform/db/Field.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/registers/uCamposMDFe.h"

using platform::db::Field;

namespace {

TCadastroMDFe::Definicao definicaoCondutores()
{
    TCadastroMDFe::Definicao d;
    d.tabela = QStringLiteral("mdfe_condutor_veiculo");
    d.gerador = QStringLiteral("mdfe_condutor_veiculo_idgen");
    d.contador = QStringLiteral("ult_cond_veiculo");
    d.porEmpresa = true;
    return d;
}

} // namespace

TCondutorVeiculo::TCondutorVeiculo(QObject *owner)
    : TCadastroMDFe(owner, definicaoCondutores())
{}

TCondutorVeiculo::~TCondutorVeiculo() = default;

bool TCondutorVeiculo::FindAll(const QString &)
{
    throw uTypes::EPDApplicationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.FindAll"));
}

bool TCondutorVeiculo::CheckExist(const QVariant &)
{
    throw uTypes::EPDApplicationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.CheckExist"));
}

void TCondutorVeiculo::PrepararCampos()
{
    // findField is used rather than fieldByName, so a data set without a cpf column skips the
    // preparation instead of failing.
    Field *cpf = cdsDados->findField(QStringLiteral("cpf"));
    if (!cpf)
        return;
    cpf->setEditMask(kMascaraCpf);
    // The hook refuses a value only when RecusaDoDocumento returns a non-empty reason, which is
    // raised as EValidationError; an empty reason accepts the CPF.
    HookDocumento(cpf, [](const QString &valor) {
        const QString recusa
            = RecusaDoDocumento(valor,
                                TDocumentoAceito::Cpf,
                                RotuloDoCampo(QStringLiteral("condutor"), QStringLiteral("CPF")));
        if (!recusa.isEmpty())
            throw uAppCore::EValidationError(recusa);
    });
}

void TCondutorVeiculo::Validar()
{
    // Names shorter than three characters, the empty name included, are refused before the CPF is
    // looked at.
    if (Texto(QStringLiteral("nome")).size() < 3)
        throw Exception(QStringLiteral("Informe o nome do condutor do veículo corretamente"));
    const QString cpf = Texto(QStringLiteral("cpf"));
    if (cpf.isEmpty())
        throw Exception(QStringLiteral("CPF não informado"));
    // The digits are checked only after the emptiness test, so a blank CPF gets the plainer "CPF
    // não informado" message instead.
    TCPF().Validar(cpf, false);
}
