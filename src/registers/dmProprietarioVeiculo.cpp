/*
 * Vehicle-owner register built on TCadastroMDFe: a definition names the table, its id generator
 * and the company counter, and the overrides supply field hooks, defaults and checks.
 * PrepararCampos wires validators onto cdsDados fields, NovoRegistro fills in a new row, and
 * Validar runs before a row is stored, repeating the document check as a last gate.
 */
#include "src/registers/dmProprietarioVeiculo.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uTypes.h"
#include "platform/db/Field.h"
#include "src/registers/uCamposMDFe.h"

using platform::db::Field;

namespace {

TCadastroMDFe::Definicao definicaoProprietarios()
{
    TCadastroMDFe::Definicao d;
    d.tabela = QStringLiteral("mdfe_proprietario_veiculo");
    d.gerador = QStringLiteral("mdfe_proprietario_veiculo_idgen");
    d.contador = QStringLiteral("ult_prop_veiculo");
    // Owners belong to a company, unlike insurers, whose definition sets porEmpresa to false.
    d.porEmpresa = true;
    return d;
}

} // namespace

TProprietarioVeiculo::TProprietarioVeiculo(QObject *owner)
    : TCadastroMDFe(owner, definicaoProprietarios())
{}

TProprietarioVeiculo::~TProprietarioVeiculo() = default;

// Listing every owner is not offered: any call raises instead of returning false.
bool TProprietarioVeiculo::FindAll(const QString &)
{
    throw uTypes::EPDApplicationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.FindAll"));
}

bool TProprietarioVeiculo::CheckExist(const QVariant &)
{
    throw uTypes::EPDApplicationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.CheckExist"));
}

QString TProprietarioVeiculo::GetNome()
{
    return cdsDados->fieldByName(QStringLiteral("nome"))->asString();
}

QString TProprietarioVeiculo::GetRntrc()
{
    return cdsDados->fieldByName(QStringLiteral("rntrc"))->asString();
}

void TProprietarioVeiculo::NovoRegistro()
{
    // Not a TAC unless the user says so (the form's third option).
    cdsDados->fieldByName(QStringLiteral("tipo"))->setAsInteger(2);
}

void TProprietarioVeiculo::PrepararCampos()
{
    HookValidator(cdsDados->findField(QStringLiteral("rntrc")), &ValidarRNTRC);
    // findField can give null. When cpf_cnpj is absent the document hooks are skipped, while the
    // rntrc validator is hooked with whatever was found.
    Field *documento = cdsDados->findField(QStringLiteral("cpf_cnpj"));
    if (!documento)
        return;
    // The same rule that Validar applies, run as the field is set, so a refused CPF or CNPJ is
    // caught when typed and not only at save.
    HookDocumento(documento, [](const QString &valor) {
        const QString recusa = RecusaDoDocumento(valor, TDocumentoAceito::CpfOuCnpj);
        if (!recusa.isEmpty())
            throw uTypes::EValidationError(recusa);
    });
    HookDocumentoGetText(documento);
}

void TProprietarioVeiculo::Validar()
{
    // Checks run in order: name, document length, state, then the document's own rule. The first
    // failure raises and the rest do not run. A 2-character document gets the length message, not
    // the CPF/CNPJ refusal.
    if (Texto(QStringLiteral("nome")).size() < 3)
        throw Exception(QStringLiteral("Informe o nome do proprietário do veículo corretamente"));
    const QString documento = Texto(QStringLiteral("cpf_cnpj"));
    if (documento.size() < 3)
        throw Exception(
            QStringLiteral("Informe o cpf/cnpj do proprietário do veículo corretamente"));
    if (Texto(QStringLiteral("uf")).isEmpty())
        throw Exception(QStringLiteral("A UF não foi informada, verifique e tente novamente"));
    const QString recusa = RecusaDoDocumento(documento, TDocumentoAceito::CpfOuCnpj);
    if (!recusa.isEmpty())
        throw uAppCore::EValidationError(recusa);
}
