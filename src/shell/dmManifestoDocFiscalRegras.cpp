// The manifest module's rules while the user edits: field validators, masks,
// defaults and limits of the lists, row checks, and the look-ups that fill
// rows from the registers; and the whole-manifest check before a send.

#include "src/shell/dmManifestoDocFiscal.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uNumDoc.h"
#include "lib/core/uValidador.h"
#include "platform/db/Field.h"
#include "src/data/IConsulta.h"
#include "src/data/dmEmpresas.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/registers/uCamposMDFe.h"
#include "src/shell/dmManifestoDocFiscalPrivado.h"
#include "src/shell/uValidacaoManifesto.h"

using namespace platform::db;

namespace {

// Treats a missing field, a null value and text that is only spaces as empty, so callers can pass
// nullptr for a closed list and get the same refusal as for a blank column; for example "   "
// counts as empty.
bool vazio(const Field *field)
{
    return !field || field->isNull() || field->asString().trimmed().isEmpty();
}

// Every caller uses the returned field without a null check, so each name passed here must be a
// column of the given list.
Field *campo(platform::db::DataSet &ds, const char *nome)
{
    return ds.fieldByName(QLatin1String(nome));
}

// Every refusal in this file goes through this throw. Because it never returns, the check that
// calls it stops at the first failed rule, and later rules are not reached.
[[noreturn]] void recusar(const char *mensagem)
{
    throw uAppCore::EValidationError(QString::fromUtf8(mensagem));
}

// A look-up's result: column name to value.
using Linha = QVariantMap;

// Opens the query, copies only the first row into a map keyed by lower-cased column names, and
// closes it again. When there are no rows, the map is empty. Its value() then gives an invalid
// QVariant, which the look-ups below write back to clear their columns.
Linha primeiraLinha(IConsulta &query)
{
    Linha linha;
    query.Open();
    if (!query.IsEmpty())
        for (Field *f : query.Fields())
            linha.insert(f->fieldName().toLower(), f->value());
    query.Close();
    return linha;
}

} // namespace

// ---- field hooks ---------------------------------------------------------------------------

void TManifestoDocFiscal::HookValidadores(ClientDataSet &lista)
{
    // Attaches a static validator to one column of this list by name. Each branch below calls it
    // once per column it guards.
    auto hook = [&lista](const char *nome, TValidarCampoEvent check) {
        HookValidator(lista.findField(QLatin1String(nome)), check);
    };
    // A field of one kind names itself in its refusal of the other kind as
    // the send names it, by its element in the document (`pai`, `tag`).
    auto documento = [&lista](const char *nome,
                              TValidarCampoEvent check = &ValidateCpfCnpj,
                              const char *pai = nullptr,
                              const char *tag = nullptr) {
        // The label is worked out once, when the hook is attached. Without a parent element, the
        // refusal uses the field's display name, read when the check runs. For the driver's CPF,
        // the label comes from RotuloDoCampo("condutor", "CPF").
        Field *field = lista.findField(QLatin1String(nome));
        const QString rotulo
            = pai ? RotuloDoCampo(QLatin1String(pai), QLatin1String(tag)) : QString();
        // The closure captures the check, the field pointer and the label by value, because it
        // runs long after this lambda returns.
        HookDocumento(field, [check, field, rotulo](const QString &valor) {
            check(TCampoValidado::DoValor(rotulo.isEmpty() ? field->displayName() : rotulo, valor));
        });
        HookDocumentoGetText(field);
    };
    // A plate check is attached only when the column exists. It passes the field's display name
    // and its current value to the shared validator.
    auto placa = [&lista](const char *nome) {
        if (Field *f = lista.findField(QLatin1String(nome)))
            f->onValidate = [](Field &field) {
                TServicoValidador::Instance()->ValidarPlaca(
                    TCampoValidado::DoValor(field.displayName(), field.value()));
            };
    };
    using V = TValidadorCampos;
    using M = TValidadorCamposMDFe;

    // Lists are told apart by object identity, not by name. A list with no branch here gets no
    // validators at all.
    if (&lista == cdsDados) {
        hook("uf_ini", &ValidateUF);
        hook("uf_fim", &ValidateUF);
        hook("vr_total_carga", &V::ValidarNaoNegativo);
        hook("peso_bruto_total", &V::ValidarNaoNegativo);
        // The manifest's counters and its series accept digits only.
        for (const char *nome : {"qtde_cte", "qtde_nfe", "qtde_mdfe", "serie"})
            hook(nome, &V::ValidarNumeros);
    } else if (&lista == cdsMunCarrega || &lista == cdsMunDescarrega) {
        hook("cod_municipio", &V::ValidarMunicipio);
    } else if (&lista == cdsInfPercurso) {
        hook("uf", &ValidateUF);
        // Typed text is stored upper-cased, so "sp" is kept as "SP", and the later UF look-up and
        // duplicate check see one spelling.
        if (Field *f = lista.findField(QStringLiteral("uf")))
            f->onSetText = [](Field &field, const QString &text) {
                field.setAsString(text.toUpper());
            };
    } else if (&lista == cdsDocVinculado) {
        // The key check needs this module's lists and database, so it is a member call rather than
        // one of the static validators.
        if (Field *f = lista.findField(QStringLiteral("chave_acesso")))
            f->onValidate = [this](Field &field) {
                ValidateLinkedKey(field);
            };
        hook("valor_contabil", &V::ValidarNaoNegativo);
        hook("npeso_bruto", &V::ValidarNaoNegativo);
    } else if (&lista == cdsUnidadeTransp) {
        hook("tipo", &V::ValidarNumeros);
        hook("cod_identificacao", &V::ValidarAlfanumerico);
        hook("qtde_rateada", &V::ValidarNaoNegativo);
    } else if (&lista == cdsUnidadeCarga) {
        hook("tipo", &V::ValidarNumeros);
        hook("qtde_rateada", &V::ValidarNaoNegativo);
    } else if (&lista == cdsLacres || &lista == cdsLacreUnidadeTransp
               || &lista == cdsLacreUnidadeCarga) {
        hook("numero_lacre", &V::ValidarAlfanumerico);
    } else if (&lista == cdsPeri) {
        hook("numero_onu", &V::ValidarNumeros);
    } else if (&lista == cdsAutDownload || &lista == cdsCIOT || &lista == cdsContratante) {
        // These three lists share one CPF-or-CNPJ check, labelled with the field's display name.
        // The CIOT list also checks its own code.
        documento("cpf_cnpj");
        if (&lista == cdsCIOT)
            hook("ciot", &ValidarCIOT);
    } else if (&lista == cdsCondutorVeiculo) {
        // A driver accepts only a CPF. The refusal names the field as the send does, through its
        // element and tag.
        documento("cpf", &ValidateCpf, "condutor", "CPF");
    } else if (&lista == cdsModalRodoviario) {
        hook("veiculo_uf", &ValidateUF);
        hook("prop_veiculo_uf", &ValidateUF);
        placa("veiculo_placa");
        hook("veiculo_renavam", &V::ValidarNumeros);
        hook("rntrc", &ValidarRNTRC);
        hook("prop_veiculo_rntrc", &ValidarRNTRC);
        hook("veiculo_tara", &M::ValidarFaixa999999);
        hook("veiculo_capacidade_kg", &M::ValidarFaixa999999);
        hook("veiculo_capacidade_m3", &M::ValidarFaixa999);
        documento("prop_veiculo_cpf_cnpj");
    } else if (&lista == cdsRodoReboque) {
        placa("placa");
        hook("renavam", &V::ValidarNumeros);
        hook("uf", &ValidateUF);
        hook("prop_uf", &ValidateUF);
        documento("prop_cpf_cnpj");
        hook("tara", &M::ValidarFaixa999999);
        hook("capacidade_kg", &M::ValidarFaixa999999);
        hook("capacidade_m3", &M::ValidarFaixa999);
    } else if (&lista == cdsValePedagio) {
        // The toll supplier accepts only a CNPJ, labelled by its document element, while the payer
        // accepts either kind.
        documento("cnpj_fornecedor", &ValidateCnpj, "disp", "CNPJForn");
        documento("cpf_cnpj_pagador");
        hook("valor", &V::ValidarNaoNegativo);
    } else if (&lista == cdsSeguro) {
        documento("cpf_cnpj_responsavel");
        documento("cnpj_seguradora", &ValidateCnpj, "infSeg", "CNPJ");
        hook("responsavel", &V::ValidarNumeros);
    } else if (&lista == cdsSeguroAverbacao) {
        hook("numero_averbacao", &V::ValidarNumeros);
    }
}

// Runs once per open of a list. It clears every required flag, hides nested-dataset columns, then
// hides the bookkeeping columns and sets display formats. It ends by attaching the validators, so
// the hooks are attached again each time a list is reopened.
void TManifestoDocFiscal::ListaAfterOpen(ClientDataSet &lista)
{
    // def is null for a list outside the shared table. That list only gets the generic steps above
    // and the validators.
    const Lista *def = ListaDe(&lista);
    for (Field *f : lista.fields()) {
        // No column is mandatory at the dataset level. The explicit checks in ListaBeforePost,
        // ListaBeforeInsert and ValidateManifest decide which values must be present.
        f->setRequired(false);
        if (f->dataType() == FieldType::DataSet)
            f->setVisible(false);
    }
    if (def) {
        // The row id, the parent key and any calculated column ending in "_id" are hidden. With
        // calculados {"nome_x", "seguradora_row_id"}, only seguradora_row_id is added to the
        // hidden set.
        QStringList ocultos{QStringLiteral("row_id"), def->chavePai};
        for (const QString &nome : def->calculados)
            if (nome.endsWith(QLatin1String("_id")))
                ocultos << nome;
        for (const QString &nome : std::as_const(ocultos))
            if (Field *f = lista.findField(nome))
                f->setVisible(false);
    }
    if (&lista == cdsDocVinculado) {
        if (Field *f = lista.findField(QStringLiteral("valor_contabil")))
            f->setDisplayFormat(QStringLiteral("##,###,##0.00"));
        if (Field *f = lista.findField(QStringLiteral("npeso_bruto")))
            f->setDisplayFormat(QStringLiteral("##,###,##0.000"));
    } else if (&lista == cdsValePedagio) {
        if (Field *f = lista.findField(QStringLiteral("valor")))
            f->setDisplayFormat(QStringLiteral("###,##0.00"));
    } else if (&lista == cdsSeguro) {
        // Shows the insurer code padded to five digits, so 42 is displayed as 00042.
        if (Field *f = lista.findField(QStringLiteral("codigo_seguradora")))
            f->setDisplayFormat(QStringLiteral("00000"));
    }
    HookValidadores(lista);
}

// ---- new rows and limits ----------------------------------------------------------------------

void TManifestoDocFiscal::ListaNewRecord(ClientDataSet &lista)
{
    // Every new row of every list gets its row_id from NextRowId before any list-specific default
    // is set.
    campo(lista, "row_id")->setAsInteger(NextRowId(lista));
    if (&lista == cdsDocVinculado) {
        // A new linked document starts as not redelivered, with zero value and zero weight, so
        // those columns are never null before the key look-up fills them.
        campo(lista, "indicador_reentrega")->setAsString(QStringLiteral("F"));
        campo(lista, "valor_contabil")->setAsCurrency(0);
        campo(lista, "npeso_bruto")->setAsCurrency(0);
    } else if (&lista == cdsUnidadeTransp) {
        campo(lista, "tipo")->setAsInteger(7);
    } else if (&lista == cdsUnidadeCarga) {
        campo(lista, "tipo")->setAsInteger(4);
    } else if (&lista == cdsModalRodoviario) {
        // On a fresh row the owner document is normally null, so the vehicle starts as the
        // company's ("T"). A filled owner counts as the company's only when its digits, without
        // punctuation, equal CompanyCnpj().
        Field *dono = campo(lista, "prop_veiculo_cpf_cnpj");
        const bool daEmpresa
            = dono->isNull() || DocumentoSemPontuacao(dono->asString()) == CompanyCnpj();
        campo(lista, "veiculo_pertence_empresa")
            ->setAsString(daEmpresa ? QStringLiteral("T") : QStringLiteral("F"));
        // Owner type 2 is the same default that ClearVehicleOwner and the empty-vehicle branch of
        // DSModalRodoviarioDataChange write.
        campo(lista, "prop_veiculo_tipo_proprietario")->setAsInteger(2);
    } else if (&lista == cdsRodoReboque) {
        Field *dono = campo(lista, "prop_cpf_cnpj");
        const bool daEmpresa
            = dono->isNull() || DocumentoSemPontuacao(dono->asString()) == CompanyCnpj();
        campo(lista, "pertence_empresa")
            ->setAsString(daEmpresa ? QStringLiteral("T") : QStringLiteral("F"));
    } else if (&lista == cdsCondutorVeiculo) {
        // A driver added while the manifest's trimmed status is "E" or "X" is marked "T" in
        // inc_apos_enviado; for any other status it is marked "F".
        const QString status
            = cdsDados->fieldByName(QStringLiteral("status"))->asString().trimmed();
        const bool enviado = status == QLatin1String("E") || status == QLatin1String("X");
        campo(lista, "inc_apos_enviado")
            ->setAsString(enviado ? QStringLiteral("T") : QStringLiteral("F"));
    } else if (&lista == cdsSeguro) {
        campo(lista, "responsavel")->setAsInteger(0);
    } else if (&lista == cdsValePedagio) {
        campo(lista, "valor")->setAsCurrency(0);
    }
}

void TManifestoDocFiscal::ListaBeforeInsert(ClientDataSet &lista)
{
    // Refuses when the list already holds the maximum. With a limit of 3 trailers and 3 rows, 3 >=
    // 3 refuses the fourth insert.
    auto limite = [&lista](int maximo, const char *mensagem) {
        if (lista.recordCount() >= maximo)
            recusar(mensagem);
    };
    // Reads the tractor plate only when the road modal is open and is either being edited or holds
    // a row. In any other case the plate stays empty, and it is checked as it is.
    auto exigirTracao = [this] {
        QString placa;
        if (cdsModalRodoviario->active()
            && (isEditing(*cdsModalRodoviario) || !cdsModalRodoviario->isEmpty()))
            placa = campo(*cdsModalRodoviario, "veiculo_placa")->asString();
        if (!TValidador::PlacaValida(placa))
            recusar("Informe um veiculo de tração e tente novamente.");
    };
    auto exigirDocumento = [this] {
        // A closed linked-document list is passed as nullptr and counts as missing, just like a
        // blank access key.
        if (vazio(cdsDocVinculado->active() ? campo(*cdsDocVinculado, "chave_acesso") : nullptr))
            recusar("Informe um documento vinculado e tente novamente");
    };

    if (&lista == cdsMunCarrega) {
        limite(50, "Só é permitido incluir no máximo 50 municípios de carregamento por MDF-e");
    } else if (&lista == cdsMunDescarrega) {
        limite(100, "Só é permitido incluir no máximo 100 municípios de descarregamento por MDF-e");
    } else if (&lista == cdsInfPercurso) {
        limite(25, "Só é permitido incluir no máximo 25 UFs de percurso por MDF-e");
    } else if (&lista == cdsAutDownload) {
        limite(10,
               "Só é permitido incluir no máximo 10 autorizados para download do XML por MDF-e");
    } else if (&lista == cdsCondutorVeiculo) {
        // For drivers, the tractor check runs before the count limit. A missing tractor is
        // reported even when the list is already full.
        exigirTracao();
        limite(10, "Só é permitido incluir no máximo 10 condutores por MDF-e");
    } else if (&lista == cdsRodoReboque) {
        exigirTracao();
        limite(3, "Só é permitido incluir no máximo 3 reboques por MDF-e");
    } else if (&lista == cdsValePedagio) {
        exigirTracao();
    } else if (&lista == cdsDocVinculado) {
        // A linked document may only be added while the current unloading municipality has a code.
        if (vazio(cdsMunDescarrega->active() ? campo(*cdsMunDescarrega, "cod_municipio") : nullptr))
            recusar("Informe um município de descarregamento e tente novamente");
    } else if (&lista == cdsUnidadeTransp || &lista == cdsPeri || &lista == cdsUnidadeCarga) {
        exigirDocumento();
    } else if (&lista == cdsLacreUnidadeTransp) {
        // A seal of a transport unit needs the current unit to have an identification code. A
        // closed unit list counts as missing.
        if (vazio(cdsUnidadeTransp->active() ? campo(*cdsUnidadeTransp, "cod_identificacao")
                                             : nullptr))
            recusar("Informe uma unidade de carga e tente novamente");
    } else if (&lista == cdsLacreUnidadeCarga) {
        if (vazio(cdsUnidadeCarga->active() ? campo(*cdsUnidadeCarga, "cod_identificacao")
                                            : nullptr))
            recusar("Informe uma unidade de carga e tente novamente");
    }
}

// ---- row checks --------------------------------------------------------------------------------

void TManifestoDocFiscal::CheckDuplicate(ClientDataSet &lista,
                                         const QString &coluna,
                                         const QString &valor)
{
    // Finds the column's position case-insensitively in the field definitions. If several names
    // match, the last one wins. An unknown column or a list with no row set means nothing is
    // checked.
    int indice = -1;
    const FieldDefs &defs = lista.fieldDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(coluna, Qt::CaseInsensitive) == 0)
            indice = int(i);
    if (indice < 0 || !lista.rowSet())
        return;
    // The other rows of the list: the one being edited is not its own
    // duplicate.
    const Row *atual = lista.currentRow();
    for (const auto &row : lista.rowSet()->rows) {
        if (row.get() == atual || row->status == UpdateStatus::Deleted)
            continue;
        const QVariant outro = row->values.value(indice);
        // The comparison is case-insensitive on the string form, and nulls never clash. "abc1d23"
        // matches a stored "ABC1D23".
        if (!outro.isNull() && outro.toString().compare(valor, Qt::CaseInsensitive) == 0) {
            // The pending edit or insert is cancelled before the throw, so the clashing row is
            // discarded rather than left open in edit mode.
            if (isEditing(lista))
                lista.cancel();
            throw uAppCore::EValidationError(QStringLiteral("Registro já existe: %1").arg(valor));
        }
    }
}

void TManifestoDocFiscal::CheckDuplicate(ClientDataSet &lista, const QString &coluna)
{
    // Checks the column's current value in the row being posted.
    CheckDuplicate(lista, coluna, lista.fieldByName(coluna)->asString());
}

void TManifestoDocFiscal::ListaBeforePost(ClientDataSet &lista)
{
    // Both municipality lists reject the same IBGE code twice, but each list is checked only
    // against its own rows.
    if (&lista == cdsMunCarrega || &lista == cdsMunDescarrega) {
        CheckDuplicate(lista, QStringLiteral("cod_municipio"));
    } else if (&lista == cdsInfPercurso) {
        CheckDuplicate(lista, QStringLiteral("uf"));
    } else if (&lista == cdsLacres || &lista == cdsLacresRodo) {
        CheckDuplicate(lista, QStringLiteral("numero_lacre"));
    } else if (&lista == cdsRodoReboque) {
        CheckDuplicate(lista, QStringLiteral("placa"));
    } else if (&lista == cdsCondutorVeiculo) {
        CheckDuplicate(lista, QStringLiteral("cpf"));
    } else if (&lista == cdsContratante) {
        CheckDuplicate(lista, QStringLiteral("cpf_cnpj"));
    } else if (&lista == cdsSeguroAverbacao) {
        CheckDuplicate(lista, QStringLiteral("numero_averbacao"));
    } else if (&lista == cdsCIOT) {
        CheckDuplicate(lista, QStringLiteral("cpf_cnpj"));
        // For CIOT, the duplicate check on cpf_cnpj runs first. Then the CIOT code and the
        // document must both be non-null.
        if (campo(lista, "ciot")->isNull())
            recusar("Informe um número CIOT válido e tente novamente");
        if (campo(lista, "cpf_cnpj")->isNull())
            recusar("Informe um número CPF/CNPJ válido e tente novamente");
    } else if (&lista == cdsDocVinculado) {
        // Both the model and the key must be filled in. The key is then checked against the model
        // stored in the row, which the key look-up derived from the key.
        if (vazio(campo(lista, "modelo_documento")) || vazio(campo(lista, "chave_acesso")))
            recusar("A chave de acesso não foi informada, verifique e tente novamente");
        TChaveAcesso(campo(lista, "chave_acesso")->asString())
            .ValidarModelo(campo(lista, "modelo_documento")->asString());
    } else if (&lista == cdsPeri) {
        if (campo(lista, "numero_onu")->isNull())
            recusar("O número ONU/UN informado é inválido. Verifique e tente novamente");
        if (campo(lista, "qtde_total_produto")->isNull())
            recusar("A quantidade total por produto informada é inválida. Verifique e tente "
                    "novamente");
    } else if (&lista == cdsValePedagio) {
        if (vazio(campo(lista, "cnpj_fornecedor")))
            recusar("O CNPJ do fornecedor do vale pedágio não foi informado, verifique e tente "
                    "novamente");
        if (vazio(campo(lista, "numero_comprovante")))
            recusar("O número do comprovante do vale pedágio não foi informado, verifique e "
                    "tente novamente");
    } else if (&lista == cdsSeguro) {
        // The responsible party must be the text "0", "1" or "2" after trimming; anything else,
        // including null, is refused.
        const QString responsavel = campo(lista, "responsavel")->asString().trimmed();
        if (responsavel != QLatin1String("0") && responsavel != QLatin1String("1")
            && responsavel != QLatin1String("2"))
            recusar("Informe um responsável pelo seguro e tente novamente");
        if (campo(lista, "cpf_cnpj_responsavel")->isNull())
            recusar("Informe um CPF/CNPJ válido e tente novamente");
        if (campo(lista, "codigo_seguradora")->isNull())
            recusar("Informe uma seguradora válida e tente novamente");
        // Names shorter than three characters are refused; "AB" fails and "ABC" passes.
        if (campo(lista, "nome_seguradora")->asString().size() < 3)
            recusar("O nome da seguradora informado é inválido. Verifique e tente novamente");
        // The insurer's CNPJ is validated after its punctuation is removed, so both the formatted
        // and the plain digits are accepted.
        if (!TCNPJ().IsValido(DocumentoSemPontuacao(campo(lista, "cnpj_seguradora")->asString()),
                              true))
            recusar("O CNPJ da seguradora informado é inválido. Verifique e tente novamente");
    } else if (&lista == cdsUnidadeTransp) {
        // The state is read here, before the post, because ListaAfterPost has to know whether the
        // unit was just inserted.
        d->unidadeTranspNova = lista.state() == DataSetState::Insert;
    } else if (&lista == cdsUnidadeCarga) {
        d->unidadeCargaNova = lista.state() == DataSetState::Insert;
    }
}

void TManifestoDocFiscal::ListaAfterPost(ClientDataSet &lista)
{
    // A new unit gets one seal "0" when it was stored without any; later
    // posts of the same unit leave its seals alone.
    ClientDataSet *lacres = nullptr;
    // std::exchange returns the flag and resets it to false, so each insert adds at most one seal,
    // and a later edit-post of the same unit finds false.
    if (&lista == cdsUnidadeTransp && std::exchange(d->unidadeTranspNova, false))
        lacres = cdsLacreUnidadeTransp;
    else if (&lista == cdsUnidadeCarga && std::exchange(d->unidadeCargaNova, false))
        lacres = cdsLacreUnidadeCarga;
    // The seal "0" is only added when the unit's seal list is open and still empty.
    if (!lacres || !lacres->active() || !lacres->isEmpty())
        return;
    // Appends, fills and posts the seal at once, so it is stored together with its new unit.
    lacres->append();
    campo(*lacres, "numero_lacre")->setAsString(QStringLiteral("0"));
    lacres->post();
}

void TManifestoDocFiscal::ListaBeforeDelete(ClientDataSet &lista)
{
    // Empties every open list given to it. Closed lists are skipped.
    auto apagar = [](std::initializer_list<ClientDataSet *> listas) {
        for (ClientDataSet *l : listas)
            if (l->active())
                l->deleteAllRows();
    };
    // Deleting a linked document first empties its dangerous goods, then the seals of both unit
    // kinds, and only then the two unit lists. Deleting an insurance row empties its endorsements.
    if (&lista == cdsDocVinculado)
        apagar({cdsPeri,
                cdsLacreUnidadeTransp,
                cdsLacreUnidadeCarga,
                cdsUnidadeCarga,
                cdsUnidadeTransp});
    else if (&lista == cdsSeguro)
        apagar({cdsSeguroAverbacao});
}

// Counts the stored rows of mdfe_doc_vinculado that carry this key. It uses the same database and
// transaction as qryDados, and returns true when the count is above zero.
bool TManifestoDocFiscal::KeyInOtherManifest(const QString &chave)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(QStringLiteral(
        "select count(*) from mdfe_doc_vinculado where chave_acesso = :chave_acesso "));
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    query->Open();
    const bool existe = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return existe;
}

// Runs on each edit of the access key. An empty key is skipped. Otherwise the key's format is
// checked, then duplicates within this list, then use elsewhere. A declined confirmation refuses
// the value.
void TManifestoDocFiscal::ValidateLinkedKey(Field &field)
{
    const QString chave = field.asString();
    if (chave.trimmed().isEmpty())
        return;
    TChaveAcesso(chave).Validar();
    // The duplicate check cancels the pending row before it throws, as it does for posts.
    CheckDuplicate(*cdsDocVinculado, field.fieldName(), chave);
    if (KeyInOtherManifest(chave)
        && !ui::userInterface().confirm(
            QStringLiteral("Documento vinculado"),
            QStringLiteral("A chave de acesso informada já consta em "
                           "outro MDF-e, deseja continuar mesmo assim?")))
        throw uAppCore::EValidationError(QStringLiteral("Operação cancelada pelo usuario"));
}

// ---- look-ups
// ------------------------------------------------------------------------------------

void TManifestoDocFiscal::DSMunicipioDataChange(ClientDataSet &lista, Field *field)
{
    // compare returns non-zero for any other column, so this returns at once unless the changed
    // field is cod_municipio. The same handler serves both municipality lists.
    if (!field || field->fieldName().compare(QLatin1String("cod_municipio"), Qt::CaseInsensitive))
        return;
    Field *descricao = lista.findField(QStringLiteral("cidade_descricao"));
    if (!descricao)
        return;
    // Stays invalid when the code is null or the city is not found, so the description is cleared
    // rather than left from the previous code.
    QVariant nome;
    if (!field->isNull()) {
        IConsultaPtr query
            = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
        query->GetSQL().SetText(
            QStringLiteral("select cidade_descricao from cidade where cidade_cod_ibge = :codigo"));
        query->ParamByName(QStringLiteral("codigo")).setAsString(field->asString());
        nome = primeiraLinha(*query).value(QStringLiteral("cidade_descricao"));
    }
    SetSemValidar(descricao, nome);
}

void TManifestoDocFiscal::DSInfPercursoDataChange(Field *field)
{
    // Fills the state name for a typed UF, the same way as the city look-up. A null or unknown UF
    // clears anomeuf.
    if (!field || field->fieldName().compare(QLatin1String("uf"), Qt::CaseInsensitive))
        return;
    QVariant nome;
    if (!field->isNull()) {
        IConsultaPtr query
            = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
        query->GetSQL().SetText(QStringLiteral("select anomeuf from regioes where auf = :uf"));
        query->ParamByName(QStringLiteral("uf")).setAsString(field->asString());
        nome = primeiraLinha(*query).value(QStringLiteral("anomeuf"));
    }
    SetSemValidar(cdsInfPercurso->findField(QStringLiteral("anomeuf")), nome);
}

void TManifestoDocFiscal::DSCondutorVeiculoDataChange(Field *field)
{
    if (!field || field->fieldName().compare(QLatin1String("cpf"), Qt::CaseInsensitive))
        return;
    // The look-up uses the CPF without punctuation and is limited to the current company.
    Linha condutor;
    if (!field->isNull()) {
        IConsultaPtr query
            = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
        query->GetSQL().SetText(QStringLiteral(
            "select nome, cpf, fone from mdfe_condutor_veiculo where cpf = :cpf and acodempresa "
            "= :acodempresa"));
        query->ParamByName(QStringLiteral("cpf"))
            .setAsString(DocumentoSemPontuacao(field->asString()));
        query->ParamByName(QStringLiteral("acodempresa")).setAsString(CodigoEmpresaAtual());
        condutor = primeiraLinha(*query);
    }
    // An unknown or empty CPF clears only the name. The phone number keeps whatever it held
    // before.
    if (condutor.isEmpty()) {
        SetSemValidar(campo(*cdsCondutorVeiculo, "nome"), QVariant());
        return;
    }
    SetSemValidar(campo(*cdsCondutorVeiculo, "nome"), condutor.value(QStringLiteral("nome")));
    SetSemValidar(campo(*cdsCondutorVeiculo, "fone"), condutor.value(QStringLiteral("fone")));
}

void TManifestoDocFiscal::DSDocVinculadoDataChange(Field *field)
{
    if (!field || field->fieldName().compare(QLatin1String("chave_acesso"), Qt::CaseInsensitive))
        return;
    // A cleared key resets the model and zeroes the value and weight, matching the defaults of a
    // new row.
    if (field->isNull()) {
        SetSemValidar(campo(*cdsDocVinculado, "modelo_documento"), QVariant());
        campo(*cdsDocVinculado, "valor_contabil")->setAsCurrency(0);
        campo(*cdsDocVinculado, "npeso_bruto")->setAsCurrency(0);
        return;
    }
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // Adds up each item's quantity times its product's gross weight for the note with this key,
    // grouped by the accounting value. Only the first result row is read.
    query->GetSQL().SetText(QStringLiteral(
        "select valor_contabil,  sum(ni.nqtde * p.npeso_bruto) npeso_bruto from notas n  inner "
        "join notas_items ni on (n.id = ni.nota_id)  inner join produtos p on (ni.acodproduto = "
        "p.acodproduto) where n.chave_acesso = :chave_acesso group by 1"));
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(field->asString());
    query->Open();
    // When no note or no item matches, the value and weight keep their previous contents. The
    // model is still set below.
    if (!query->IsEmpty()) {
        const qint64 valor = query->FieldByName(QStringLiteral("valor_contabil"))->asCurrency();
        const qint64 peso = query->FieldByName(QStringLiteral("npeso_bruto"))->asCurrency();
        campo(*cdsDocVinculado, "valor_contabil")->setAsCurrency(valor);
        campo(*cdsDocVinculado, "npeso_bruto")->setAsCurrency(peso);
    }
    query->Close();
    // The model is always taken from the key itself, whether or not a note was found.
    SetSemValidar(campo(*cdsDocVinculado, "modelo_documento"),
                  TChaveAcesso(field->asString()).GetModelo());
}

// Clears the output first, so an empty plate or an unknown vehicle leaves an empty map. The
// callers pass 0 for the tractor and 1 for a trailer. The left join leaves the owner columns null
// when the vehicle has no owner.
void TManifestoDocFiscal::BuscarVeiculo(const QString &placa, int tipo, QVariantMap &veiculo)
{
    veiculo.clear();
    if (placa.isEmpty())
        return;
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // The vehicle and its owner of the current company.
    query->GetSQL().SetText(QStringLiteral(
        "select v.placa, v.renavam, v.tara, v.capacidade_kg, v.capacidade_m3, v.tipo_carroceria, "
        "v.tipo_rodado, v.uf, v.codigo_proprietario, p.nome, p.cpf_cnpj, p.ie, p.uf "
        "uf_proprietario, "
        "p.rntrc, p.tipo tipo_proprietario from mdfe_veiculos v left join "
        "mdfe_proprietario_veiculo "
        "p on (v.codigo_proprietario = p.codigo and p.acodempresa = v.acodempresa) where v.placa = "
        ":placa and v.tipo = :tipo and v.acodempresa = :acodempresa"));
    query->ParamByName(QStringLiteral("placa")).setAsString(placa);
    query->ParamByName(QStringLiteral("tipo")).setAsInteger(tipo);
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(CodigoEmpresaAtual());
    veiculo = primeiraLinha(*query);
}

void TManifestoDocFiscal::ClearVehicleOwner()
{
    // Clears the four owner columns, then sets the owner's UF to the company's and the owner type
    // to 2, the same defaults as a vehicle that is not found.
    for (const char *nome :
         {"prop_veiculo_cpf_cnpj", "prop_veiculo_rntrc", "prop_veiculo_nome", "prop_veiculo_ie"})
        SetSemValidar(campo(*cdsModalRodoviario, nome), QVariant());
    SetSemValidar(campo(*cdsModalRodoviario, "prop_veiculo_uf"), CompanyUf());
    campo(*cdsModalRodoviario, "prop_veiculo_tipo_proprietario")->setAsInteger(2);
}

void TManifestoDocFiscal::DSModalRodoviarioDataChange(Field *field)
{
    if (!field)
        return;
    const QString nome = field->fieldName().toLower();
    if (nome == QLatin1String("prop_veiculo_cpf_cnpj")) {
        // Uses the raw text length. "12345678901" (11) and the formatted "123.456.789-01" (14)
        // both set tipo_transportador to 2; a null or any other length sets it to 0.
        const int tamanho = field->isNull() ? 0 : int(field->asString().size());
        // Puts the manifest header into edit mode if needed, as a side effect of editing the modal
        // row.
        if (!isEditing(*cdsDados))
            cdsDados->edit();
        cdsDados->fieldByName(QStringLiteral("tipo_transportador"))
            ->setAsInteger(tamanho == 11 || tamanho == 14 ? 2 : 0);
        return;
    }
    if (nome != QLatin1String("veiculo_placa"))
        return;

    QVariantMap veiculo;
    // A null plate becomes an empty string, which gives an empty map and takes the clearing
    // branch.
    BuscarVeiculo(field->isNull() ? QString() : field->asString(), 0, veiculo);
    platform::db::DataSet &modal = *cdsModalRodoviario;
    // With no vehicle found, every vehicle and owner column is cleared, and the owner defaults to
    // the company's UF and type 2.
    if (veiculo.isEmpty()) {
        for (const char *coluna : {"veiculo_renavam",
                                   "veiculo_tara",
                                   "veiculo_capacidade_kg",
                                   "veiculo_capacidade_m3",
                                   "veiculo_tipo_rodado",
                                   "veiculo_tipo_carroceria",
                                   "veiculo_uf",
                                   "prop_veiculo_cpf_cnpj",
                                   "prop_veiculo_rntrc",
                                   "prop_veiculo_nome",
                                   "prop_veiculo_ie"})
            SetSemValidar(campo(modal, coluna), QVariant());
        SetSemValidar(campo(modal, "prop_veiculo_uf"), CompanyUf());
        campo(modal, "prop_veiculo_tipo_proprietario")->setAsInteger(2);
        return;
    }
    const QList<QPair<const char *, const char *>> copias{
        {"veiculo_renavam", "renavam"},
        {"veiculo_tara", "tara"},
        {"veiculo_capacidade_kg", "capacidade_kg"},
        {"veiculo_capacidade_m3", "capacidade_m3"},
        {"veiculo_tipo_rodado", "tipo_rodado"},
        {"veiculo_tipo_carroceria", "tipo_carroceria"},
        {"veiculo_uf", "uf"},
    };
    // Copies the vehicle's own columns into their veiculo_ names. A column missing from the map is
    // written as an invalid variant.
    for (const auto &[destino, origem] : copias)
        SetSemValidar(campo(modal, destino), veiculo.value(QLatin1String(origem)));

    const QString dono
        = DocumentoSemPontuacao(veiculo.value(QStringLiteral("cpf_cnpj")).toString());
    // A vehicle with no owner row gives an empty document. It counts as the company's, just as one
    // whose owner has the company's CNPJ.
    const bool daEmpresa = dono.isEmpty() || dono == CompanyCnpj();
    campo(modal, "veiculo_pertence_empresa")
        ->setAsString(daEmpresa ? QStringLiteral("T") : QStringLiteral("F"));
    // A company's vehicle carries no third-party owner, also when it takes
    // the place of one that had.
    if (daEmpresa) {
        ClearVehicleOwner();
        return;
    }
    // A third party's vehicle takes its owner's document, RNTRC, name, IE, UF and type from the
    // look-up.
    const QList<QPair<const char *, const char *>> dados{
        {"prop_veiculo_cpf_cnpj", "cpf_cnpj"},
        {"prop_veiculo_rntrc", "rntrc"},
        {"prop_veiculo_nome", "nome"},
        {"prop_veiculo_ie", "ie"},
        {"prop_veiculo_uf", "uf_proprietario"},
        {"prop_veiculo_tipo_proprietario", "tipo_proprietario"},
    };
    for (const auto &[destino, origem] : dados)
        SetSemValidar(campo(modal, destino), veiculo.value(QLatin1String(origem)));
}

void TManifestoDocFiscal::DSRodoReboqueDataChange(Field *field)
{
    if (!field || field->fieldName().compare(QLatin1String("placa"), Qt::CaseInsensitive))
        return;
    QVariantMap veiculo;
    // Trailers are looked up with type 1. Unlike the tractor, every owner column is copied as
    // found, and pertence_empresa is not changed here.
    BuscarVeiculo(field->isNull() ? QString() : field->asString(), 1, veiculo);
    const QList<QPair<const char *, const char *>> copias{
        {"renavam", "renavam"},
        {"tara", "tara"},
        {"capacidade_kg", "capacidade_kg"},
        {"capacidade_m3", "capacidade_m3"},
        {"tipo_carroceria", "tipo_carroceria"},
        {"uf", "uf"},
        {"prop_cpf_cnpj", "cpf_cnpj"},
        {"prop_rntrc", "rntrc"},
        {"prop_nome", "nome"},
        {"prop_ie", "ie"},
        {"prop_uf", "uf_proprietario"},
        {"prop_tipo_proprietario", "tipo_proprietario"},
    };
    // Not found: every column cleared (the map gives nulls).
    for (const auto &[destino, origem] : copias)
        SetSemValidar(campo(*cdsRodoReboque, destino), veiculo.value(QLatin1String(origem)));
}

void TManifestoDocFiscal::DSSeguroDataChange(Field *field)
{
    if (!field)
        return;
    const QString nome = field->fieldName().toLower();
    // The insurer is looked up by integer code. A null or unknown code clears its row id, name and
    // CNPJ together.
    if (nome == QLatin1String("codigo_seguradora")) {
        Linha seguradora;
        if (!field->isNull()) {
            IConsultaPtr query
                = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
            query->GetSQL().SetText(QStringLiteral("select s.row_id, s.codigo, s.nome, s.cnpj from "
                                                   "mdfe_seguradora s where s.codigo = :codigo"));
            query->ParamByName(QStringLiteral("codigo")).setAsInteger(field->asInteger());
            seguradora = primeiraLinha(*query);
        }
        SetSemValidar(campo(*cdsSeguro, "seguradora_row_id"),
                      seguradora.value(QStringLiteral("row_id")));
        SetSemValidar(campo(*cdsSeguro, "nome_seguradora"),
                      seguradora.value(QStringLiteral("nome")));
        SetSemValidar(campo(*cdsSeguro, "cnpj_seguradora"),
                      seguradora.value(QStringLiteral("cnpj")));
        return;
    }
    if (nome != QLatin1String("responsavel"))
        return;
    // Responsible "1" takes the company's CNPJ. Any other value clears the document. "0" and "2"
    // also clear the insurer code and the policy number.
    const QString responsavel = field->isNull() ? QString() : field->asString().trimmed();
    if (responsavel == QLatin1String("1")) {
        SetSemValidar(campo(*cdsSeguro, "cpf_cnpj_responsavel"), CompanyCnpj());
        return;
    }
    SetSemValidar(campo(*cdsSeguro, "cpf_cnpj_responsavel"), QVariant());
    if (responsavel == QLatin1String("0") || responsavel == QLatin1String("2")) {
        SetSemValidar(campo(*cdsSeguro, "codigo_seguradora"), QVariant());
        SetSemValidar(campo(*cdsSeguro, "numero_apolice"), QVariant());
    }
}

// ---- the whole manifest -------------------------------------------------------------------

void TManifestoDocFiscal::ValidateManifest()
{
    // Gathers the header values, the loading-municipality count, the road modal values and the
    // document sums into one record, then hands it to ValidarManifesto.
    TDadosValidacaoManifesto dados;
    auto valor = [this](const char *nome) {
        return cdsDados->fieldByName(QLatin1String(nome))->value();
    };
    dados.serie = valor("serie");
    dados.ufIni = valor("uf_ini");
    dados.tipoEmitente = valor("tipo_emitente");
    dados.tipoTransportador = valor("tipo_transportador");
    // A closed loading-municipality list counts as zero municipalities.
    dados.municipiosCarregamento = cdsMunCarrega->active() ? cdsMunCarrega->recordCount() : 0;
    dados.ufFim = valor("uf_fim");
    dados.codUnidadeMedida = valor("cod_unidade_medida");
    // Without an open modal row, all the vehicle and owner members stay at their defaults.
    if (cdsModalRodoviario->active() && !cdsModalRodoviario->isEmpty()) {
        auto modal = [this](const char *nome) {
            return cdsModalRodoviario->fieldByName(QLatin1String(nome))->value();
        };
        dados.veiculoTipoCarroceria = modal("veiculo_tipo_carroceria");
        dados.veiculoTipoRodado = modal("veiculo_tipo_rodado");
        dados.veiculoPlaca = modal("veiculo_placa");
        dados.veiculoTara = modal("veiculo_tara");
        dados.veiculoUf = modal("veiculo_uf");
        dados.veiculoPertenceEmpresa = modal("veiculo_pertence_empresa");
        dados.propRntrc = modal("prop_veiculo_rntrc");
        dados.propNome = modal("prop_veiculo_nome");
        dados.propUf = modal("prop_veiculo_uf");
        dados.propTipo = modal("prop_veiculo_tipo_proprietario");
    }
    dados.vrTotalCarga = cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->asCurrency();
    dados.pesoBrutoTotal = cdsDados->fieldByName(QStringLiteral("peso_bruto_total"))->asCurrency();
    dados.somaValorContabil = SumValorContabil();
    dados.somaPesoBruto = SumPesoBruto();
    // The callback lets the check ask the user a question and receive the answer from the
    // confirmation dialog.
    ValidarManifesto(dados, [](const QString &caption, const QString &text) {
        return ui::userInterface().confirm(caption, text);
    });
}
