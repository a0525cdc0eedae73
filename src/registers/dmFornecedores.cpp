/*
 * Supplier register with two nested details, contacts and supplied classes. qryDados joins each
 * supplier to its representative and, through DSMD, is the master of qryContatos and
 * qryFornecimentos; all three read in trsConsulta. dspDados picks the table each source writes,
 * keys the master by acodfornecedor and the details by id, and keeps joined columns out of the
 * writes. cdsDados exposes the master, and cdsContatos and cdsFornecimentos are bound to its
 * nested fields once it opens. When changes are applied, master inserts are checked for duplicate
 * documents, keyed from fornecedores_idgen and given a linked financial account, modifies copy
 * shared columns to the linked customer, and deletes are logged; Save commits or rolls back only
 * when the query runs in trsConsulta.
 */
#include "src/registers/dmFornecedores.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uValidador.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uDesfazer.h"
#include "src/data/uEventos.h"
#include "src/registers/dmContas.h"
#include "src/registers/dmContasContabeis.h"
#include "src/registers/uCamposMDFe.h"
#include "src/registers/uConsultasSuite.h"

#include <QDate>

#include <algorithm>

using namespace platform::db;

namespace {

// The supplier columns its linked customer keeps in step, and their customer
// names.
const QList<QPair<QString, QString>> kCopiaCliente = {
    {QStringLiteral("arazaosocial"), QStringLiteral("anome")},
    {QStringLiteral("afantasia"), QStringLiteral("aapelido")},
    {QStringLiteral("aendereco"), QStringLiteral("aendereco")},
    {QStringLiteral("nnumero"), QStringLiteral("nnumero")},
    {QStringLiteral("abairro"), QStringLiteral("abairro")},
    {QStringLiteral("acidade"), QStringLiteral("acidade")},
    {QStringLiteral("auf"), QStringLiteral("auf")},
    {QStringLiteral("acep"), QStringLiteral("acep")},
    {QStringLiteral("afone"), QStringLiteral("afone")},
    {QStringLiteral("aemail"), QStringLiteral("aemail")},
    {QStringLiteral("arg"), QStringLiteral("arg")},
    {QStringLiteral("acgf"), QStringLiteral("acgf")},
    {QStringLiteral("ind_ie"), QStringLiteral("ind_ie")},
};

// The position of a column among the rows' values.
int Coluna(const platform::db::DataSet &dataSet, const QString &name)
{
    // The lookup is case-insensitive, so "ID" finds "id". The index is meant for a row's values
    // list, and -1 means the column is absent.
    const FieldDefs &defs = dataSet.fieldDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Highest id among the rows of a detail data set (0 when none), read from
// the rows themselves so that a row being edited does not hide it.
int MaiorId(const platform::db::DataSet &dataSet)
{
    const int coluna = Coluna(dataSet, QStringLiteral("id"));
    int maior = 0;
    if (coluna < 0 || !dataSet.rowSet())
        return maior;
    // Deleted rows are not skipped, so an id still held by a deleted row is not handed out again.
    // Example: ids 3, 7 and a null give 7, so the next new row gets 8.
    for (const auto &row : dataSet.rowSet()->rows)
        if (coluna < row->values.size() && !row->values.at(coluna).isNull())
            maior = std::max(maior, row->values.at(coluna).toInt());
    return maior;
}

// True when another row (not deleted, not the one being edited) of the
// detail holds the value in that column.
bool OutraLinhaTem(const platform::db::DataSet &dataSet,
                   const QString &column,
                   const QVariant &value)
{
    const int coluna = Coluna(dataSet, column);
    if (coluna < 0 || !dataSet.rowSet())
        return false;
    // The current row is left out so that a value does not count as a duplicate of itself.
    const Row *atual = dataSet.currentRow();
    for (const auto &row : dataSet.rowSet()->rows) {
        if (row.get() == atual || row->status == UpdateStatus::Deleted
            || coluna >= row->values.size())
            continue;
        const QVariant &v = row->values.at(coluna);
        // Values are compared as 64-bit integers, so 5 and "5" count as equal; null values never
        // match.
        if (!v.isNull() && v.toLongLong() == value.toLongLong())
            return true;
    }
    return false;
}

} // namespace

TFornecedores::TFornecedores(QObject *owner)
    : TPessoasSuite(owner)
    , DSMD(new DataSource(this))
    , qryContatos(new QueryDataSet(this))
    , qryFornecimentos(new QueryDataSet(this))
    , cdsContatos(new ClientDataSet(this))
    , cdsFornecimentos(new ClientDataSet(this))
{
    DSMD->setObjectName(QStringLiteral("DSMD"));
    qryContatos->setObjectName(QStringLiteral("qryContatos"));
    qryFornecimentos->setObjectName(QStringLiteral("qryFornecimentos"));
    cdsContatos->setObjectName(QStringLiteral("cdsContatos"));
    cdsFornecimentos->setObjectName(QStringLiteral("cdsFornecimentos"));

    // The master and both detail queries are moved into trsConsulta, which is what Save compares
    // against to decide whether it owns the transaction.
    trsConsulta->setParams({QStringLiteral("read_committed"),
                            QStringLiteral("no_rec_version"),
                            QStringLiteral("nowait")});
    for (QueryDataSet *q : {static_cast<QueryDataSet *>(qryDados), qryContatos, qryFornecimentos})
        q->setTransaction(trsConsulta);
    qryContatos->setDatabase(qryDados->database());
    qryFornecimentos->setDatabase(qryDados->database());

    // The alias fornecedor_id gives the master a column named like the details' :fornecedor_id
    // parameter, and nome_representante comes from the self-join on representante_id.
    qryDados->FieldList = QStringLiteral(
        "f.*, f.acodfornecedor fornecedor_id, rep.arazaosocial nome_representante");
    qryDados->TableName = QStringLiteral(
        "fornecedor f left join fornecedor rep on (f.representante_id = rep.acodfornecedor)");
    qryDados->OrderBy = QStringLiteral("f.acodfornecedor");
    // With 1 = 0 the register opens empty until Find or FindAll set real conditions.
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
    DSMD->setDataSet(qryDados);

    qryContatos->setSql({QStringLiteral("select * from fornecedores_contatos"),
                         QStringLiteral("where fornecedor_id = :fornecedor_id"),
                         QStringLiteral("order by id")});
    // Both details take DSMD as their data source, which shows qryDados as master.
    qryContatos->setDataSource(DSMD);
    qryContatos->afterOpen = [](platform::db::DataSet &ds) {
        for (Field *f : ds.fields())
            f->setRequired(false);
    };
    qryFornecimentos->setSql(
        {QStringLiteral("select fc.id, fc.fornecedor_id, fc.classe_id, c.adescricao desc_classe,"),
         QStringLiteral("  fc.subclasse_id, s.adescricao desc_subclasse"),
         QStringLiteral("from fornecedores_classes fc"),
         QStringLiteral("  left join classes c on (c.acodclasse = fc.classe_id)"),
         QStringLiteral("  left join subclasses s on (s.acodsubclasse = fc.subclasse_id)"),
         QStringLiteral("where fc.fornecedor_id = :fornecedor_id"),
         QStringLiteral("order by fc.id")});
    qryFornecimentos->setDataSource(DSMD);
    qryFornecimentos->afterOpen = [this](platform::db::DataSet &ds) {
        PrepararFornecimentos(ds);
    };

    // Table names depend on the source, so master rows go to FORNECEDOR and detail rows to their
    // own tables.
    dspDados->onGetTableName
        = [this](DataSetProvider &, platform::db::DataSet *source, QString &name) {
              if (source == qryContatos)
                  name = QStringLiteral("FORNECEDORES_CONTATOS");
              else if (source == qryFornecimentos)
                  name = QStringLiteral("FORNECEDORES_CLASSES");
              else
                  name = QStringLiteral("FORNECEDOR");
          };
    // The key is flagged for update, where and key; the alias fornecedor_id, the joined
    // nome_representante and the class descriptions get no flags, so none of them is written.
    dspDados->onUpdateData = [](DataSetProvider &, ClientDataSet &delta) {
        const ProviderFlags chave = InUpdate | InWhere | InKey;
        if (Field *f = delta.findField(QStringLiteral("acodfornecedor")))
            f->setProviderFlags(chave);
        for (const char *name : {"fornecedor_id", "nome_representante"})
            if (Field *f = delta.findField(QString::fromLatin1(name)))
                f->setProviderFlags(0);
        // Detail rows arrive as nested data sets inside the master delta, under fields named after
        // the detail queries; a missing one is skipped.
        for (const char *detail : {"qryContatos", "qryFornecimentos"}) {
            Field *nested = delta.findField(QString::fromLatin1(detail));
            platform::db::DataSet *rows = nested ? nested->nestedDataSet() : nullptr;
            if (!rows)
                continue;
            if (Field *f = rows->findField(QStringLiteral("id")))
                f->setProviderFlags(chave);
            for (const char *name : {"desc_classe", "desc_subclasse"})
                if (Field *f = rows->findField(QString::fromLatin1(name)))
                    f->setProviderFlags(0);
        }
    };

    // Detail rows get a provisional id until the generators key them.
    for (ClientDataSet *detail : {cdsContatos, cdsFornecimentos}) {
        // Example: rows with ids 1 and 4 give a new row id 5; the provisional value is replaced
        // from the detail's generator when the insert is applied.
        detail->onNewRecord = [detail](platform::db::DataSet &) {
            detail->fieldByName(QStringLiteral("id"))->setValue(MaiorId(*detail) + 1);
        };
    }
    cdsContatos->afterOpen = [this](platform::db::DataSet &) {
        for (Field *f : cdsContatos->fields())
            f->setRequired(false);
        for (const char *name : {"id", "fornecedor_id"})
            if (Field *f = cdsContatos->findField(QString::fromLatin1(name)))
                f->setVisible(false);
    };
    cdsFornecimentos->afterOpen = [this](platform::db::DataSet &ds) {
        PrepararFornecimentos(ds);
        for (const char *name : {"id", "fornecedor_id"})
            if (Field *f = cdsFornecimentos->findField(QString::fromLatin1(name)))
                f->setVisible(false);
        // Class and subclass columns share ClasseAlterada, told apart by the flag, which selects
        // the description column and lookup table.
        if (Field *f = cdsFornecimentos->findField(QStringLiteral("classe_id")))
            f->onChange = [this](Field &field) {
                ClasseAlterada(field, false);
            };
        if (Field *f = cdsFornecimentos->findField(QStringLiteral("subclasse_id")))
            f->onChange = [this](Field &field) {
                ClasseAlterada(field, true);
            };
    };
}

TFornecedores::~TFornecedores() = default;

bool TFornecedores::Find(const QVariant &key)
{
    // The conditions are rebuilt from scratch on every call. m_filtroTipos uses bits 1 'F', 2 'R',
    // 4 'B' and 8 'T', a different order from FindAll's flags.
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("f.acodempresa = :acodempresa")};
    // -1 and 15 (all four bits) mean no type filter; the company and code conditions are always
    // present.
    if (m_filtroTipos != -1 && m_filtroTipos != 15) {
        QStringList tipos;
        if (m_filtroTipos & 1)
            tipos << QStringLiteral("'F'");
        if (m_filtroTipos & 4)
            tipos << QStringLiteral("'B'");
        if (m_filtroTipos & 2)
            tipos << QStringLiteral("'R'");
        if (m_filtroTipos & 8)
            tipos << QStringLiteral("'T'");
        if (!tipos.isEmpty())
            qryDados->Conditions
                << QStringLiteral("f.atipocadastro in (%1)").arg(tipos.join(QLatin1Char(',')));
    }
    qryDados->Conditions << QStringLiteral("f.acodfornecedor = :fornecedor_id");
    qryDados->OrderBy = QStringLiteral("f.acodfornecedor");
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    bool ok = false;
    // Example: " 12 " binds 12; null or "x" binds null, which matches no row, so Find answers
    // false.
    const int codigo = key.isNull() ? 0 : key.toString().trimmed().toInt(&ok);
    // A key that is no number finds nothing, as a null one does.
    qryDados->paramByName(QStringLiteral("fornecedor_id"))
        .setValue(ok ? QVariant(codigo) : QVariant());
    cdsDados->params().reset({});
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TFornecedores::FindAll(const QString &order, int flags)
{
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("f.acodempresa = :acodempresa")};
    // FindAll bits: 0x20 'F', 4 'R', 0x10 'B' and 8 'T' on atipocadastro, and 1 'F' and 2 'J' on
    // atipo; -1 and 63 skip both. Example: flags 0x22 give "atipocadastro in ('F')" and "atipo in
    // ('J')".
    if (flags != -1 && flags != 63) {
        QStringList tipos;
        if (flags & 0x20)
            tipos << QStringLiteral("'F'");
        if (flags & 4)
            tipos << QStringLiteral("'R'");
        if (flags & 0x10)
            tipos << QStringLiteral("'B'");
        if (flags & 8)
            tipos << QStringLiteral("'T'");
        if (!tipos.isEmpty())
            qryDados->Conditions
                << QStringLiteral("f.atipocadastro in (%1)").arg(tipos.join(QLatin1Char(',')));
        QStringList pessoas;
        if (flags & 1)
            pessoas << QStringLiteral("'F'");
        if (flags & 2)
            pessoas << QStringLiteral("'J'");
        if (!pessoas.isEmpty())
            qryDados->Conditions
                << QStringLiteral("f.atipo in (%1)").arg(pessoas.join(QLatin1Char(',')));
    }
    // A blank order falls back to ordering by supplier code.
    qryDados->OrderBy = order.trimmed().isEmpty() ? QStringLiteral("f.acodfornecedor") : order;
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    cdsDados->params().reset({});
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TFornecedores::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int codigo = key.toString().trimmed().toInt(&ok);
    // A key that does not convert answers false without a query; the count covers every company.
    return ok
           && ContarMaiorQueZero(qryDados->database(),
                                 qryDados->transaction(),
                                 QStringLiteral("select count(*) from fornecedor where "
                                                "acodfornecedor = :acodfornecedor"),
                                 {{QStringLiteral("acodfornecedor"), codigo}});
}

void TFornecedores::Save()
{
    Transaction *transaction = qryDados->transaction();
    // The register owns the transaction only when qryDados runs in trsConsulta; otherwise the
    // caller commits or rolls back.
    const bool propria = transaction == trsConsulta;
    try {
        TPessoasSuite::Save();
    } catch (...) {
        if (propria && transaction->inTransaction())
            DesfazerSemEncobrir([transaction] { transaction->rollback(); });
        throw;
    }
    // The commit happens only after a successful save and only while a transaction is active.
    if (propria && transaction->inTransaction())
        transaction->commit();
}

QVariant TFornecedores::GetCodigo()
{
    return GetDataSet()->fieldByName(QStringLiteral("ACodFornecedor"))->value();
}

void TFornecedores::SetCodigo(const QVariant &value)
{
    GetDataSet()->fieldByName(QStringLiteral("ACodFornecedor"))->setValue(value);
}

QString TFornecedores::GetNome()
{
    return GetText(QStringLiteral("arazaosocial"));
}

void TFornecedores::SetNome(const QString &value)
{
    SetText(QStringLiteral("arazaosocial"), value);
}

void TFornecedores::SetRepresentante(const QVariant &value)
{
    GetDataSet()->fieldByName(QStringLiteral("Representante_ID"))->setValue(value);
}

QVariant TFornecedores::GetRepresentante()
{
    return GetDataSet()->fieldByName(QStringLiteral("Representante_ID"))->value();
}

void TFornecedores::SetTipoCadastro(const QString &value)
{
    SetText(QStringLiteral("ATipoCadastro"), value);
}

QString TFornecedores::GetTipoCadastro()
{
    return GetText(QStringLiteral("ATipoCadastro"));
}

void TFornecedores::ValidarRepresentante(Field &Sender)
{
    // An empty representative is allowed and skips the lookup.
    if (Sender.isNull())
        return;
    // The code must belong to a supplier whose atipocadastro is 'R'; the lookup is not limited to
    // the current company.
    if (!ContarMaiorQueZero(qryDados->database(),
                            qryDados->transaction(),
                            QStringLiteral("select count(*) from fornecedor where acodfornecedor = "
                                           ":acodfornecedor and atipocadastro = 'R'"),
                            {{QStringLiteral("acodfornecedor"), Sender.value()}}))
        throw uAppCore::EValidationError(
            QStringLiteral("Representante não cadastrado, verifique e tente novamente."));
}

void TFornecedores::qryDadosAfterOpen(platform::db::DataSet &dataSet)
{
    TPessoasSuite::qryDadosAfterOpen(dataSet);
    for (Field *f : dataSet.fields())
        f->setRequired(false);
    // "00000" pads the code to five digits, so 42 shows as 00042.
    if (Field *f = dataSet.findField(QStringLiteral("acodfornecedor")))
        f->setDisplayFormat(QStringLiteral("00000"));
    if (Field *f = dataSet.findField(QStringLiteral("dcadastro"))) {
        f->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        f->setDisplayLabel(QStringLiteral("Data Cadastro"));
    }
    for (const auto &[name, label] : {std::pair{"whatsapp", "Whatsapp"},
                                      std::pair{"instagram", "Instagram"},
                                      std::pair{"facebook", "Facebook"},
                                      std::pair{"twitter", "Twitter"}})
        if (Field *f = dataSet.findField(QString::fromLatin1(name)))
            f->setDisplayLabel(QString::fromLatin1(label));
}

void TFornecedores::PrepararFornecimentos(platform::db::DataSet &dataSet)
{
    for (Field *f : dataSet.fields())
        f->setRequired(false);
    for (const auto &[name, label] : {std::pair{"classe_id", "Cod. Classe"},
                                      std::pair{"subclasse_id", "Cod. Sub-Classe"},
                                      std::pair{"desc_classe", "Descrição Classe"},
                                      std::pair{"desc_subclasse", "Descrição Sub-Classe"}})
        if (Field *f = dataSet.findField(QString::fromLatin1(name)))
            f->setDisplayLabel(QString::fromUtf8(label));
    // "0000" shows class 7 as 0007.
    for (const char *name : {"classe_id", "subclasse_id"})
        if (Field *f = dataSet.findField(QString::fromLatin1(name)))
            f->setDisplayFormat(QStringLiteral("0000"));
}

void TFornecedores::cdsDadosAfterOpen()
{
    // Binding here makes the detail sets show the nested rows of whichever supplier cdsDados is
    // on.
    cdsContatos->setDataSetField(cdsDados->fieldByName(QStringLiteral("qryContatos")));
    cdsFornecimentos->setDataSetField(cdsDados->fieldByName(QStringLiteral("qryFornecimentos")));
    const auto hook = [this](const char *name, TValidarCampoEvent check) {
        HookValidator(cdsDados->findField(QString::fromLatin1(name)), check);
    };
    hook("aemail", &TValidadorCampos::ValidarEmail);
    hook("email_nfe", &TValidadorCampos::ValidarEmail);
    hook("asite", &TValidadorCampos::ValidarURL);
    hook("cod_municipio", &TValidadorCampos::ValidarMunicipio);
    for (const char *name : {"afone", "acelular", "whatsapp", "afax"})
        hook(name, &TValidadorCampos::ValidarTelefone);
    hook("nnumero", &TValidadorCampos::ValidarNumeros);
    hook("acgf", &TValidadorCampos::ValidarNumeros);
    hook("acep", &TValidadorCampos::ValidarCep);
    hook("dultcontato", &TValidadorCampos::ValidarData);
    hook("ncomissao_atacado", &TValidadorCampos::ValidarPercentual);
    hook("ncomissao_varejo", &TValidadorCampos::ValidarPercentual);
    // The representative is checked through onValidate, so a code that is not a registered
    // representative is refused when it is set.
    if (Field *f = cdsDados->findField(QStringLiteral("representante_id")))
        f->onValidate = [this](Field &field) {
            ValidarRepresentante(field);
        };
}

// Defaults for a new supplier: atipo "J", atipocadastro "F", today's date, delivery term 1, the
// current company, zero commissions and number, cod_pais "1058", ind_ie "9", and
// nao_destac_ref_prod_nfe "T".
void TFornecedores::cdsDadosNewRecord()
{
    const auto set = [this](const char *name, const QVariant &value) {
        cdsDados->fieldByName(QString::fromLatin1(name))->setValue(value);
    };
    set("atipo", QStringLiteral("J"));
    set("dcadastro", QDate::currentDate());
    set("atipocadastro", QStringLiteral("F"));
    set("prz_entrg", 1);
    set("acodempresa", CodigoEmpresaAtual());
    set("ncomissao_atacado", 0);
    set("ncomissao_varejo", 0);
    set("nnumero", 0);
    set("cod_pais", QStringLiteral("1058"));
    set("ind_ie", QStringLiteral("9"));
    set("nao_destac_ref_prod_nfe", QStringLiteral("T"));
}

void TFornecedores::cdsDadosBeforePost()
{
    // The e-mail and site columns are checked again at post time, using each field's display name
    // and current value.
    for (const char *name : {"aemail", "email_nfe"})
        if (Field *f = cdsDados->findField(QString::fromLatin1(name)))
            TValidadorCampos::ValidarEmail(TCampoValidado::DoValor(f->displayName(), f->value()));
    if (Field *f = cdsDados->findField(QStringLiteral("asite")))
        TValidadorCampos::ValidarURL(TCampoValidado::DoValor(f->displayName(), f->value()));
    // A blank or spaces-only country code is refused.
    if (Texto(cdsDados->findField(QStringLiteral("cod_pais"))).trimmed().isEmpty())
        throw uAppCore::EValidationError(QStringLiteral("O Código do País é requerido"));
    // A CNPJ or IE of only spaces is stored as null through SetSemValidar rather than kept as
    // blank text.
    for (const char *name : {"acgc", "acgf"}) {
        Field *f = cdsDados->fieldByName(QString::fromLatin1(name));
        if (!f->isNull() && f->asString().trimmed().isEmpty())
            SetSemValidar(f, QVariant());
    }
}

void TFornecedores::cdsDadosBeforeDelete()
{
    // Each open detail is emptied one row at a time from its first row, so the nested deletes
    // travel with the master's delete.
    for (ClientDataSet *detail : {cdsContatos, cdsFornecimentos}) {
        if (!detail->active())
            continue;
        detail->first();
        while (!detail->isEmpty())
            detail->deleteRecord();
    }
}

void TFornecedores::ClasseAlterada(Field &field, bool subclasse)
{
    // Clearing the code does nothing, leaving the description as it was.
    if (field.isNull())
        return;
    Field *descricao = cdsFornecimentos->fieldByName(subclasse ? QStringLiteral("desc_subclasse")
                                                               : QStringLiteral("desc_classe"));
    const QVariant codigo = field.value();
    // A code already used in another row clears both the code and its description before the error
    // is raised.
    if (OutraLinhaTem(*cdsFornecimentos, field.fieldName(), codigo)) {
        field.clear();
        descricao->clear();
        throw uAppCore::EValidationError(subclasse ? QStringLiteral("Sub Classe já cadastrada!")
                                                   : QStringLiteral("Classe já cadastrada!"));
    }
    const QVariant texto = ConsultarValor(
        qryDados->database(),
        qryDados->transaction(),
        subclasse
            ? QStringLiteral("select adescricao from subclasses where acodsubclasse = :codigo")
            : QStringLiteral("select adescricao from classes where acodclasse = :codigo"),
        {{QStringLiteral("codigo"), codigo}});
    // An unknown code shows a warning rather than raising, and clears code and description so no
    // stale description stays.
    if (texto.isNull()) {
        ui::userInterface().showMessage(ui::MessageKind::Warning,
                                        QStringLiteral("Aviso"),
                                        subclasse ? QStringLiteral("Sub-Classe não cadastrada!")
                                                  : QStringLiteral("Classe não cadastrada!"));
        field.clear();
        descricao->clear();
        return;
    }
    descricao->setValue(texto);
}

void TFornecedores::VerificarDuplicidade(ClientDataSet &delta, UpdateKind kind)
{
    Database *db = qryDados->database();
    Transaction *tr = qryDados->transaction();
    const auto valor = [&delta](const char *name) {
        return Texto(delta.fieldByName(QString::fromLatin1(name))).trimmed();
    };
    const QString cpf = valor("acpf");
    const QString cnpj = valor("acgc");
    const QString ie = valor("acgf");
    const QString tipo = valor("atipocadastro");
    const QString cpfDuplicado = MensagemCpfDuplicado();
    const QString cnpjDuplicado = MensagemCnpjDuplicado();

    // On insert the CPF is checked against all suppliers of any type; the CNPJ is checked together
    // with the register type and the IE criterion that CriterioInscricaoEstadual builds from
    // params before the query uses them.
    if (kind == UpdateKind::Insert) {
        if (!cpf.isEmpty()
            && ContarMaiorQueZero(
                db,
                tr,
                QStringLiteral("select count(*) from fornecedor where acpf = :acpf"),
                {{QStringLiteral("acpf"), cpf}}))
            throw uAppCore::EValidationError(cpfDuplicado);
        QVariantMap params{{QStringLiteral("acgc"), cnpj}, {QStringLiteral("atipocadastro"), tipo}};
        const QString criterioIe = CriterioInscricaoEstadual(ie, params);
        if (!cnpj.isEmpty()
            && ContarMaiorQueZero(db,
                                  tr,
                                  QStringLiteral("select count(*) from fornecedor c where acgc = "
                                                 ":acgc and %1 and atipocadastro = :atipocadastro")
                                      .arg(criterioIe),
                                  params))
            throw uAppCore::EValidationError(cnpjDuplicado);
        return;
    }

    // A modified row is checked against the other rows of its register type:
    // the CPF always, the CNPJ and state registration when one of them or the
    // type changed.
    const QVariant codigo = delta.fieldByName(QStringLiteral("acodfornecedor"))->oldValue();
    if (!cpf.isEmpty()
        && ContarMaiorQueZero(db,
                              tr,
                              QStringLiteral("select count(*) from fornecedor where acodfornecedor "
                                             "<> :acodfornecedor and atipocadastro = "
                                             ":atipocadastro and acpf = :acpf"),
                              {{QStringLiteral("acodfornecedor"), codigo},
                               {QStringLiteral("atipocadastro"), tipo},
                               {QStringLiteral("acpf"), cpf}}))
        throw uAppCore::EValidationError(cpfDuplicado);
    const bool mudou = delta.fieldByName(QStringLiteral("acgc"))->isChanged()
                       || delta.fieldByName(QStringLiteral("acgf"))->isChanged()
                       || delta.fieldByName(QStringLiteral("atipocadastro"))->isChanged();
    // The old key value is bound so the row's own record is left out of the count.
    QVariantMap params{{QStringLiteral("acodfornecedor"), codigo},
                       {QStringLiteral("acgc"), cnpj},
                       {QStringLiteral("atipocadastro"), tipo}};
    const QString criterioIe = CriterioInscricaoEstadual(ie, params);
    if (mudou && !cnpj.isEmpty()
        && ContarMaiorQueZero(db,
                              tr,
                              QStringLiteral("select count(*) from fornecedor c where "
                                             "acodfornecedor <> :acodfornecedor and acgc = :acgc "
                                             "and %1 and atipocadastro = :atipocadastro")
                                  .arg(criterioIe),
                              params))
        throw uAppCore::EValidationError(cnpjDuplicado);
}

void TFornecedores::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                               platform::db::DataSet *source,
                                               ClientDataSet &delta,
                                               UpdateKind kind,
                                               bool &applied)
{
    TPessoasSuite::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    // Master deletes skip every check; modifies are only checked; inserts are checked and then
    // keyed.
    if (source == qryDados) {
        if (kind == UpdateKind::Delete)
            return;
        VerificarDuplicidade(delta, kind);
        if (kind != UpdateKind::Insert)
            return;
        // One generator value feeds both the key and its alias, so the two always match on a new
        // supplier.
        const QVariant codigo = provider.generatorValue(QStringLiteral("fornecedores_idgen"));
        delta.fieldByName(QStringLiteral("acodfornecedor"))->setNewValue(codigo);
        delta.fieldByName(QStringLiteral("fornecedor_id"))->setNewValue(codigo);
        // When ContabilidadeAutomatica holds, the supplier's ledger account is found or created in
        // the same transaction before the row is written.
        if (ContabilidadeAutomatica())
            TContasContabeis::ContaAutomaticaFornecedor(
                qryDados->database(), qryDados->transaction(), codigo.toInt());
        return;
    }
    // Detail rows act only on insert: the provisional id is replaced from the detail's generator
    // and fornecedor_id is taken from the master's current code.
    if (kind != UpdateKind::Insert)
        return;
    const QString gerador = source == qryContatos ? QStringLiteral("gen_fornecedores_contatos_id")
                                                  : QStringLiteral("gen_fornecedores_classes_id");
    delta.fieldByName(QStringLiteral("id"))->setNewValue(provider.generatorValue(gerador));
    if (platform::db::DataSet *master = delta.masterDataSet())
        delta.fieldByName(QStringLiteral("fornecedor_id"))
            ->setNewValue(master->fieldByName(QStringLiteral("acodfornecedor"))->value());
}

void TFornecedores::dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                              ClientDataSet &delta,
                                              UpdateKind kind)
{
    // Only master rows have after-steps; detail rows end here.
    if (source != qryDados)
        return;
    Database *db = qryDados->database();
    Transaction *tr = qryDados->transaction();
    switch (kind) {
    case UpdateKind::Insert: {
        const int codigo = delta.fieldByName(QStringLiteral("acodfornecedor"))->asInteger();
        // The account register runs on the same transaction and database, so the account is saved
        // or undone together with the supplier. Example: supplier 42 gets an account named
        // "F/0042" numbered "42", type "C", with zero limit and balance.
        auto contas = TBizObj::Create<TContas>(nullptr, tr, db);
        contas->CriarConta(Format(QStringLiteral("F/%.4d"), {codigo}),
                           QString::number(codigo),
                           QVariant(),
                           false,
                           Currency(),
                           false,
                           false,
                           Currency(),
                           QDate::currentDate());
        // CriarConta leaves the new account current, so this links that account; an account
        // already linked would raise EContaError.
        contas->VincularFornecedor(codigo);
        break;
    }
    case UpdateKind::Modify:
        // The kCopiaCliente columns are copied to the customer whose acodcliente equals the old
        // cliente_id.
        AtualizarVinculado(db,
                           tr,
                           delta,
                           kCopiaCliente,
                           QStringLiteral("cliente"),
                           QStringLiteral("acodcliente"),
                           delta.fieldByName(QStringLiteral("cliente_id"))->oldValue());
        break;
    case UpdateKind::Delete: {
        const auto antigo = [&delta](const char *name) {
            const QVariant v = delta.fieldByName(QString::fromLatin1(name))->oldValue();
            return v.isNull() ? QString() : v.toString();
        };
        // Legal persons (atipo "J") are logged with CNPJ and IE, others with CPF and RG; null old
        // values become empty text. Example: supplier 42 starts the text "Fornecedor Excluído:
        // 00042-".
        const bool juridica = antigo("atipo") == QLatin1String("J");
        const QString texto
            = Format(QStringLiteral("Fornecedor Excluído: %.5d-%s %s: %s %s: %s Fone: %s"),
                     {delta.fieldByName(QStringLiteral("acodfornecedor"))->oldValue().toInt(),
                      antigo("arazaosocial"),
                      juridica ? QStringLiteral("CNPJ") : QStringLiteral("CPF"),
                      juridica ? antigo("acgc") : antigo("acpf"),
                      juridica ? QStringLiteral("IE") : QStringLiteral("RG"),
                      juridica ? antigo("acgf") : antigo("arg"),
                      antigo("afone") + QStringLiteral(" / ") + antigo("acelular")
                          + QStringLiteral(" / ") + antigo("whatsapp")});
        // The event is recorded for the current user in the same transaction as the delete.
        TSysEventLogger(db, tr).LogEventOfCurrentUser(3, texto);
        break;
    }
    }
}

// --- process-wide instance ------------------------------------------------------------

namespace {
// Not owned here: SetFornecedores replaces it and hands back the old pointer.
TFornecedores *g_instanciaFornecedores = nullptr;
}

TFornecedores *Fornecedores()
{
    return g_instanciaFornecedores;
}

TFornecedores *SetFornecedores(TFornecedores *instance)
{
    TFornecedores *previous = g_instanciaFornecedores;
    g_instanciaFornecedores = instance;
    return previous;
}
