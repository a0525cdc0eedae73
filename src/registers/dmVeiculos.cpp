/*
 * Vehicle register on TCadastroMDFe with a joined listing. The definition aliases mdfe_veiculos as
 * o, selects its columns plus text descriptions built from the type codes by case expressions, and
 * left-joins the owner's name. NovoRegistro sets numeric and code defaults. PrepararCampos hooks
 * the plate, weight, volume and RENAVAM validators. Validar checks the plate length, the state and
 * the plate's uniqueness within the company through a count query on the module's database and
 * transaction.
 */
#include "src/registers/dmVeiculos.h"

#include "lib/core/uTypes.h"
#include "lib/core/uValidador.h"
#include "platform/db/Field.h"
#include "src/data/IConsulta.h"
#include "src/data/dmEmpresas.h"
#include "src/registers/uCamposMDFe.h"

using platform::db::Field;

namespace {

TCadastroMDFe::Definicao definicaoVeiculos()
{
    TCadastroMDFe::Definicao d;
    d.tabela = QStringLiteral("mdfe_veiculos");
    d.alias = QStringLiteral("o");
    d.gerador = QStringLiteral("mdfe_veiculos_idgen");
    d.contador = QStringLiteral("ult_veiculo");
    d.porEmpresa = true;
    // tipo 0 reads Tração and any other value Reboque. A tipo_rodado outside 01..06, or a
    // tipo_carroceria outside 00..05, reads Não Aplicável.
    d.campos = {
        QStringLiteral("o.row_id, o.codigo, o.placa, o.renavam, o.tipo, o.tipo_rodado, "
                       "o.tipo_carroceria"),
        QStringLiteral("trim(case o.tipo when 0 then 'Tração' else 'Reboque' end) "
                       "desc_tipo_veiculo"),
        QStringLiteral("o.tara, o.capacidade_kg, o.capacidade_m3, o.acodempresa"),
        QStringLiteral("trim(case o.tipo_rodado when '01' then 'Truck' when '02' then 'Toco' "
                       "when '03' then 'Cavalo Mecânico' when '04' then 'VAN' when '05' then "
                       "'Utilitário' when '06' then 'Outros' else 'Não Aplicável' end) "
                       "desc_tipo_rodado"),
        QStringLiteral("trim(case o.tipo_carroceria when '00' then 'Não aplicável' when '01' "
                       "then 'Aberta' when '02' then 'Fechada/Baú' when '03' then 'Granelera' "
                       "when '04' then 'Porta Container' when '05' then 'Sider' else "
                       "'Não Aplicável' end) desc_tipo_carroceria"),
        QStringLiteral("o.uf, o.codigo_proprietario, pv.nome nome_proprietario"),
    };
    // The owner of the code in the vehicle's own company: owners of other
    // companies may share the code.
    d.tabelas = QStringLiteral(
        "mdfe_veiculos o left join mdfe_proprietario_veiculo pv on (o.codigo_proprietario = "
        "pv.codigo and pv.acodempresa = o.acodempresa)");
    // These four names come from the join or the case expressions, not from columns of
    // mdfe_veiculos.
    d.calculados = {QStringLiteral("nome_proprietario"),
                    QStringLiteral("desc_tipo_veiculo"),
                    QStringLiteral("desc_tipo_rodado"),
                    QStringLiteral("desc_tipo_carroceria")};
    return d;
}

} // namespace

TVeiculos::TVeiculos(QObject *owner)
    : TCadastroMDFe(owner, definicaoVeiculos())
{}

TVeiculos::~TVeiculos() = default;

bool TVeiculos::FindAll(const QString &)
{
    throw uTypes::EPDApplicationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.FindAll"));
}

bool TVeiculos::CheckExist(const QVariant &key)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // Counts across all companies, unlike the check in Validar.
    query->GetSQL().SetText(
        QStringLiteral("select count(*) from mdfe_veiculos where placa = :placa"));
    // A null key is bound as an empty QString.
    query->ParamByName(QStringLiteral("placa"))
        .setAsString(key.isNull() ? QString() : key.toString());
    query->Open();
    const bool exists = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return exists;
}

void TVeiculos::SetCodigoProprietario(const QVariant &codigo)
{
    Field *field = cdsDados->fieldByName(QStringLiteral("codigo_proprietario"));
    // Null, "" or "  " clear the field, and " 12 " stores 12. A text that is not a number, such as
    // "ab", gives toInt 0, so 0 is stored.
    if (codigo.isNull() || codigo.toString().trimmed().isEmpty())
        field->clear();
    else
        field->setAsInteger(codigo.toString().trimmed().toInt());
}

void TVeiculos::NovoRegistro()
{
    // Weights, volume and tipo start at 0, a traction unit. By the listing's case expressions,
    // tipo_rodado "06" reads Outros and tipo_carroceria "00" reads Não aplicável.
    for (const char *name : {"tara", "capacidade_kg", "capacidade_m3", "tipo"})
        cdsDados->fieldByName(QLatin1String(name))->setAsInteger(0);
    cdsDados->fieldByName(QStringLiteral("tipo_rodado"))->setAsString(QStringLiteral("06"));
    cdsDados->fieldByName(QStringLiteral("tipo_carroceria"))->setAsString(QStringLiteral("00"));
}

void TVeiculos::PrepararCampos()
{
    if (Field *placa = cdsDados->findField(QStringLiteral("placa"))) {
        // The plate goes through the shared validator service with the field's display name, so
        // its message names the field as shown.
        placa->onValidate = [](Field &f) {
            TServicoValidador::Instance()->ValidarPlaca(
                TCampoValidado::DoValor(f.displayName(), f.value()));
        };
    }
    // tara and capacidade_kg share the 999999 range, and capacidade_m3 has the 999 one.
    HookValidator(cdsDados->findField(QStringLiteral("tara")),
                  &TValidadorCamposMDFe::ValidarFaixa999999);
    HookValidator(cdsDados->findField(QStringLiteral("capacidade_kg")),
                  &TValidadorCamposMDFe::ValidarFaixa999999);
    HookValidator(cdsDados->findField(QStringLiteral("capacidade_m3")),
                  &TValidadorCamposMDFe::ValidarFaixa999);
    HookValidator(cdsDados->findField(QStringLiteral("renavam")),
                  &TValidadorCamposMDFe::ValidarRenavam);
}

void TVeiculos::Validar()
{
    const QString placa = cdsDados->fieldByName(QStringLiteral("placa"))->asString();
    // Exactly 7 characters, such as "ABC1D23". The format itself is left to the field validator
    // hooked in PrepararCampos.
    if (placa.size() != 7)
        throw Exception(QStringLiteral("Informe a placa do veículo corretamente"));
    if (Texto(QStringLiteral("uf")).isEmpty())
        throw Exception(QStringLiteral("A UF não foi informada, verifique e tente novamente"));

    // One plate, one vehicle of the company: a second row would make the
    // manifest's look-up by plate pick either of them.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // "is distinct from" treats a null row_id, as on a new row, as different from every stored
    // row, so an insert counts all rows with the plate. An edit skips only its own row: editing
    // row 10 counts only the other rows with that plate.
    query->GetSQL().SetText(QStringLiteral(
        "select count(*) from mdfe_veiculos where acodempresa = :acodempresa and placa = :placa "
        "and row_id is distinct from :row_id"));
    // The company is the current one from CodigoEmpresaAtual, not the row's acodempresa.
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(CodigoEmpresaAtual());
    query->ParamByName(QStringLiteral("placa")).setAsString(placa);
    query->ParamByName(QStringLiteral("row_id"))
        .setValue(cdsDados->fieldByName(QStringLiteral("row_id"))->value());
    query->Open();
    const bool repetida = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    if (repetida)
        throw uTypes::EValidationError(
            QStringLiteral("A placa %1 já está cadastrada em outro veículo desta empresa")
                .arg(placa));
}
