/*
 * Implements the operator register on top of TPessoas. Handlers on qryDados keep the groups
 * dataset qryGrupos on the current operator, reload rights on each scroll, fill the defaults and
 * the generated code of a new row, log password changes and refuse duplicate names before a row is
 * written. qryGrupos shares qryDados' database and transaction and holds its changes in cache
 * until the operator is posted or cancelled. Rights come from one union statement run in a
 * transaction of their own and are merged into clones of the catalogue entries. TUsuarios limits
 * searches to the current company and to rows of type U, and a process-wide pointer gives the
 * logged-on object.
 */
#include "src/data/dmUsuarios.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uValidador.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uEventos.h"
#include "src/data/uTableDataUpdater.h"

using namespace platform::db;

namespace {

// Not owned; SetUsuarios replaces it and LogPasswordChange reads it through Usuarios().
TUsuarios *g_usuarios = nullptr;

// Boolean columns store these one-letter texts.
const QString kTrue = QStringLiteral("T");
const QString kFalse = QStringLiteral("F");

// A null field gives false; the text is trimmed and upper-cased first, so " t" counts as true and
// any other text as false.
bool IsTrue(const Field *field)
{
    return field && field->asString().trimmed().toUpper() == kTrue;
}

// A missing field is skipped, so the check is attached only to columns the open dataset has; it
// receives the field's display name and current value on each validation.
void Validate(Field *field, TValidarCampoEvent check)
{
    if (!field)
        return;
    field->onValidate = [check](Field &f) {
        check(TCampoValidado::DoValor(f.displayName(), f.value()));
    };
}

// Rows of type U carry the operator's own rights as 0 or 1, and rows of type G sum each right over
// all his groups per program, so a count above zero means at least one group grants it. Ordering
// by type descending puts every U row before the G rows, which LerPermissoes relies on when
// merging.
const QStringList &RightsStatement()
{
    static const QStringList lines{
        QStringLiteral("select 'U' tipo, p.acodprograma cod_permissao,"),
        QStringLiteral("  case when p.lacessar = 'T' then 1 else 0 end f_ace,"),
        QStringLiteral("  case when p.lincluir = 'T' then 1 else 0 end f_inc,"),
        QStringLiteral("  case when p.lgravar = 'T' then 1 else 0 end f_alt,"),
        QStringLiteral("  case when p.lexcluir = 'T' then 1 else 0 end f_exc,"),
        QStringLiteral("  case when p.lconsultar = 'T' then 1 else 0 end f_con,"),
        QStringLiteral("  case when p.limprimir = 'T' then 1 else 0 end f_imp"),
        QStringLiteral("from tabperm p"),
        QStringLiteral("where p.acodusuario = :acodusuario"),
        QStringLiteral("union"),
        QStringLiteral("select 'G' tipo, p.acodprograma,"),
        QStringLiteral("  sum(case when p.lacessar = 'T' then 1 else 0 end),"),
        QStringLiteral("  sum(case when p.lincluir = 'T' then 1 else 0 end),"),
        QStringLiteral("  sum(case when p.lgravar = 'T' then 1 else 0 end),"),
        QStringLiteral("  sum(case when p.lexcluir = 'T' then 1 else 0 end),"),
        QStringLiteral("  sum(case when p.lconsultar = 'T' then 1 else 0 end),"),
        QStringLiteral("  sum(case when p.limprimir = 'T' then 1 else 0 end)"),
        QStringLiteral(
            "from usuarios_grupos g inner join tabperm p on (g.grupo_id = p.acodusuario)"),
        QStringLiteral("where g.usuario_id = :acodusuario"),
        QStringLiteral("group by 1, 2"),
        QStringLiteral("order by 1 desc, 2"),
    };
    return lines;
}

// Any positive value sets the flag: a group row with f_inc 2 means two groups allow inclusion, and
// FlagIncluir is set once.
qint32 RowFlags(const Statement &st)
{
    qint32 bits = 0;
    if (st.value(QStringLiteral("f_ace")).toLongLong() > 0)
        bits |= TPermissao::FlagAcessar();
    if (st.value(QStringLiteral("f_alt")).toLongLong() > 0)
        bits |= TPermissao::FlagAlterar();
    if (st.value(QStringLiteral("f_inc")).toLongLong() > 0)
        bits |= TPermissao::FlagIncluir();
    if (st.value(QStringLiteral("f_con")).toLongLong() > 0)
        bits |= TPermissao::FlagConsultar();
    if (st.value(QStringLiteral("f_exc")).toLongLong() > 0)
        bits |= TPermissao::FlagExcluir();
    if (st.value(QStringLiteral("f_imp")).toLongLong() > 0)
        bits |= TPermissao::FlagImprimir();
    return bits;
}

} // namespace

// ------------------------------------------------------------ TCustomUsuarios

TCustomUsuarios::TCustomUsuarios(QObject *owner)
    : TPessoas(owner)
    , qryGrupos(new QueryDataSet(this))
    , updGrupos(new UpdateSql(this))
    , DSDados(new DataSource(this))
{
    qryGrupos->setObjectName(QStringLiteral("qryGrupos"));
    updGrupos->setObjectName(QStringLiteral("updGrupos"));
    DSDados->setObjectName(QStringLiteral("DSDados"));

    // Selects every column of USUARIOS; the finders add their conditions and rebuild the text.
    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("USUARIOS");
    qryDados->onNewRecord = [this](platform::db::DataSet &) {
        qryDadosNewRecord();
    };
    // The stored password before the edit is kept so that qryDadosBeforePost can tell whether it
    // changed.
    qryDados->beforeEdit = [this](platform::db::DataSet &) {
        m_senhaAoEditar = qryDados->fieldByName(QStringLiteral("asenha"))->value();
    };
    qryDados->beforePost = [this](platform::db::DataSet &) {
        qryDadosBeforePost();
    };
    // Groups follow every move; rights are loaded only for a row with a code, so an empty result
    // or a new row leaves the previous rights in place.
    qryDados->afterScroll = [this](platform::db::DataSet &) {
        AbrirGrupos();
        if (!GetCodigo().isNull())
            CarregarPermissoes();
    };
    // Closing the operators also closes his groups, so the next AbrirGrupos opens them afresh.
    qryDados->beforeClose = [this](platform::db::DataSet &) {
        qryGrupos->close();
    };
    // Each cached row write goes through qryDadosUpdateRecord, which checks the name before
    // writing.
    qryDados->onUpdateRecord = [this](QueryDataSet &, UpdateKind kind, UpdateAction &action) {
        qryDadosUpdateRecord(kind, action);
    };

    DSDados->setDataSet(qryDados);
    // Group writes run on the operator's database and transaction.
    qryGrupos->setDatabase(qryDados->database());
    qryGrupos->setTransaction(qryDados->transaction());
    qryGrupos->setSql({QStringLiteral("select g.usuario_id, g.grupo_id, u.anomeusuario, "
                                      "u.protegido, u.tipo"),
                       QStringLiteral("from usuarios_grupos g inner join usuarios u on (g.grupo_id "
                                      "= u.acodusuario)"),
                       QStringLiteral("where g.usuario_id = :acodusuario")});
    // The groups follow the operator by the handlers of qryDados rather than
    // a master link, so that putting the operator into edit to save them
    // does not re-read them and lose the changes.
    qryGrupos->setCachedUpdates(true);
    // The statements the cached updates of qryGrupos run for inserted, deleted and changed group
    // rows.
    updGrupos->insertSql = QStringLiteral("insert into usuarios_grupos\r\n  (GRUPO_ID, "
                                          "USUARIO_ID)\r\nvalues\r\n  (:GRUPO_ID, :USUARIO_ID)");
    updGrupos->deleteSql = QStringLiteral("delete from usuarios_grupos\r\nwhere\r\n  GRUPO_ID = "
                                          ":OLD_GRUPO_ID and\r\n  USUARIO_ID = :OLD_USUARIO_ID");
    updGrupos->modifySql = QStringLiteral(
        "update usuarios_grupos\r\nset\r\n  GRUPO_ID = :GRUPO_ID,\r\n  USUARIO_ID = :USUARIO_ID\r\n"
        "where\r\n  GRUPO_ID = :OLD_GRUPO_ID and\r\n  USUARIO_ID = :OLD_USUARIO_ID");
    updGrupos->refreshSql = QStringLiteral(
        "Select \r\n  USUARIO_ID,\r\n  GRUPO_ID\r\nfrom usuarios_grupos \r\nwhere\r\n  GRUPO_ID = "
        ":GRUPO_ID and\r\n  USUARIO_ID = :USUARIO_ID");
    qryGrupos->setUpdateObject(updGrupos);
    // A new group row is tied to the operator currently shown in qryDados.
    qryGrupos->onNewRecord = [this](platform::db::DataSet &) {
        qryGrupos->fieldByName(QStringLiteral("usuario_id"))->setValue(GetCodigo());
    };
    // Saving the operator also saves his group changes.
    qryGrupos->afterPost = [this](platform::db::DataSet &) {
        // Putting qryDados into edit marks the operator as changed, so posting him runs
        // qryDadosAfterPost, which applies the cached group changes; if he is already being edited
        // or inserted, nothing more is needed.
        if (!IsDataSetEditing(*qryDados))
            qryDados->edit();
    };
    // A deleted group needs the same treatment, so both events share the handler.
    qryGrupos->afterDelete = qryGrupos->afterPost;
}

TCustomUsuarios::~TCustomUsuarios()
{
    m_permissoes.reset();
}

void TCustomUsuarios::AfterConstruction()
{
    TPessoas::AfterConstruction();
    // Without a database yet, sqlCheckPrivileges stays null; the rights loader does not use it.
    if (Database *database = qryDados->database()) {
        sqlCheckPrivileges = std::make_unique<Statement>(*database, qryDados->transaction());
        sqlCheckPrivileges->setSql(QStringLiteral(
            "SELECT ACODPROGRAMA, LACESSAR, LGRAVAR, LINCLUIR, LCONSULTAR, LEXCLUIR, "
            "LIMPRIMIR\r\nFROM TABPERM\r\nWHERE (ACODUSUARIO = :ACODUSUARIO)"));
    }
    // Permissoes() dereferences this, so it must not be called before AfterConstruction.
    m_permissoes = std::make_unique<TPermissoes>();
}

QVariant TCustomUsuarios::GetCodigo()
{
    platform::db::DataSet *ds = GetDataSet();
    // A closed dataset yields a null code, as does one without the column; callers test isNull for
    // both.
    if (!ds->active())
        return {};
    Field *field = ds->findField(QStringLiteral("ACodUsuario"));
    return field ? field->value() : QVariant();
}

void TCustomUsuarios::SetCodigo(const QVariant &value)
{
    GetDataSet()->fieldByName(QStringLiteral("ACodUsuario"))->setValue(value);
}

QString TCustomUsuarios::GetNome()
{
    return GetText(QStringLiteral("ANomeUsuario"));
}

void TCustomUsuarios::SetNome(const QString &value)
{
    // Cut to its column, the name would log on as another text than typed.
    const int tamanho = GetDataSet()->fieldByName(QStringLiteral("ANomeUsuario"))->size();
    // A column size of 0 skips the limit; with size 30, a 31-character name throws and the field
    // keeps its former text.
    if (tamanho > 0 && value.size() > tamanho)
        throw uAppCore::EValidationError(
            QStringLiteral("O nome do usuário pode ter no máximo %1 caracteres").arg(tamanho));
    SetText(QStringLiteral("ANomeUsuario"), value);
}

bool TCustomUsuarios::FindByName(const QString &name)
{
    // Any earlier conditions are replaced. The name is upper-cased but the column is compared as
    // stored, so it matches only a name stored in upper case.
    qryDados->close();
    qryDados->Conditions.clear();
    qryDados->Conditions << QStringLiteral("ANOMEUSUARIO = :ANOMEUSUARIO");
    qryDados->BuildSQL();
    // The parameter is bound after BuildSQL, once the rebuilt text declares it.
    qryDados->paramByName(QStringLiteral("ANOMEUSUARIO")).setAsString(name.toUpper());
    qryDados->open();
    return !qryDados->isEmpty();
}

QByteArray TCustomUsuarios::StoredPassword() const
{
    // Latin-1 turns each character of the column back into one byte, the inverse of the conversion
    // in SetSenha.
    return qryDados->fieldByName(QStringLiteral("asenha"))->asString().toLatin1();
}

void TCustomUsuarios::SetSenha(const QString &plain)
{
    // A password cut to its column would lock the operator out.
    platform::db::Field *senha = qryDados->fieldByName(QStringLiteral("asenha"));
    // The limit applies to the scrambled bytes the column actually holds, not to the typed length.
    const QByteArray embaralhada = ScrambleText(plain);
    if (senha->size() > 0 && embaralhada.size() > senha->size())
        throw uAppCore::EValidationError(
            QStringLiteral("A senha pode ter no máximo %1 caracteres").arg(senha->size()));
    // fromLatin1 maps every byte to one character, so StoredPassword gets the same bytes back.
    senha->setAsString(QString::fromLatin1(embaralhada));
}

QString TCustomUsuarios::GetSenha()
{
    return UnscrambleText(StoredPassword());
}

bool TCustomUsuarios::IsSupervisor()
{
    return IsTrue(GetDataSet()->findField(QStringLiteral("LSupervisor")));
}

bool TCustomUsuarios::IsInativo()
{
    return IsTrue(GetDataSet()->findField(QStringLiteral("Inativo")));
}

bool TCustomUsuarios::ExisteUsuarioComNome(const QString &name)
{
    // Runs on qryDados' own transaction, so rows written there but not yet committed are counted
    // too.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(
        QStringLiteral("select count(*) from usuarios where upper(anomeusuario) "
                       "= upper(:anomeusuario) and tipo = 'U' "));
    query->ParamByName(QStringLiteral("anomeusuario")).setAsString(name);
    query->Open();
    // Any count above zero is a match, whatever company the operator belongs to.
    const bool exists = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return exists;
}

bool TCustomUsuarios::ExisteOutroUsuarioComNome(const QString &name, const QVariant &code)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(
        QStringLiteral("select count(*) from usuarios where upper(anomeusuario) "
                       "= upper(:anomeusuario) and tipo = 'U' and acodusuario <> :acodusuario"));
    query->ParamByName(QStringLiteral("anomeusuario")).setAsString(name);
    // The caller passes the code the row had when read, so the renamed operator is not counted
    // against himself.
    query->ParamByName(QStringLiteral("acodusuario")).setValue(code);
    query->Open();
    const bool exists = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return exists;
}

void TCustomUsuarios::CarregarPermissoes()
{
    LerPermissoes();
    if (m_onPermissoesCarregadas)
        m_onPermissoesCarregadas(this);
}

void TCustomUsuarios::LerPermissoes()
{
    // With loading off, nothing is read and the previous rights stay as they were; the event in
    // CarregarPermissoes still fires.
    if (!m_carregarPermissoes)
        return;
    const TPermissoes &catalogue = PermissoesCatalogo();
    const QVariant code = GetCodigo();
    // Operator 0 gets a clone of each catalogue entry with every flag set, without reading the
    // database; a null code does not take this path.
    if (!code.isNull() && code.toInt() == 0) {
        m_permissoes->Clear();
        for (int i = 0; i < catalogue.Count(); ++i) {
            IPermissaoPtr entry = catalogue.Get(i)->Clone();
            entry->SetFlags(TPermissao::TodasAsFlags());
            m_permissoes->Add(entry);
        }
        return;
    }

    IConnectionSessionPtr session;
    std::unique_ptr<Transaction> own;
    Database *database = nullptr;
    Transaction *transaction = nullptr;
    // With an application connection, the read runs in a new session of its own. Otherwise a
    // transaction is started on qryDados' database with the default session parameters and freed
    // when the method returns.
    if (TConnection *connection = Connection()) {
        session = connection->NewSession(QString());
        session->StartTransaction();
        database = session->GetDatabase();
        transaction = session->GetTransaction();
    } else {
        database = qryDados->database();
        own = std::make_unique<Transaction>(database);
        own->setParams(TConnection::DefaultSessionParams());
        own->start();
        transaction = own.get();
    }
    // Ends whichever transaction was started; the same commit is used after success and after an
    // error.
    auto commit = [&] {
        if (session)
            session->Commit();
        else
            own->commit();
    };

    try {
        Statement st(*database, transaction);
        st.setSql(RightsStatement().join(QStringLiteral("\r\n")));
        st.param(QStringLiteral("acodusuario")).setAsInteger(code.toInt());
        st.execute();
        // Cleared only after the statement ran, so a failing execute leaves the previous rights.
        m_permissoes->Clear();
        for (; !st.eof(); st.next()) {
            const QString tipo = st.value(0).toString();
            const QString key = st.value(1).toString();
            const qint32 bits = RowFlags(st);
            IPermissaoPtr entry;
            // Operator rows come first: each program found in the catalogue gets a fresh clone
            // that keeps its catalogue flags and adds the operator's; programs missing from the
            // catalogue are dropped.
            if (tipo == QLatin1String("U")) {
                if (!catalogue.Find(key, entry))
                    continue;
                entry = entry->Clone();
                entry->SetFlags(entry->GetFlags() | bits);
                m_permissoes->Add(entry);
                continue;
            }
            // A group row adds to the operator's entry when there is one, else to a new clone.
            // Example: an operator row with only access plus a group row with f_alt 1 ends as
            // access and alteration.
            if (!m_permissoes->Find(key, entry)) {
                if (!catalogue.Find(key, entry))
                    continue;
                entry = entry->Clone();
                m_permissoes->Add(entry);
            }
            entry->SetFlags(entry->GetFlags() | bits);
        }
        st.close();
    } catch (...) {
        // The transaction is ended before the error is passed on.
        commit();
        throw;
    }
    commit();
}

void TCustomUsuarios::qryDadosAfterOpen(platform::db::DataSet &dataSet)
{
    TPessoas::qryDadosAfterOpen(dataSet);
    // The code is not required because qryDadosBeforePost draws it from the generator when it is
    // null on insert; the format 00 shows code 7 as 07.
    if (Field *code = dataSet.findField(QStringLiteral("ACODUSUARIO"))) {
        code->setDisplayFormat(QStringLiteral("00"));
        code->setRequired(false);
    }
    Validate(dataSet.findField(QStringLiteral("acep")), &TValidadorCampos::ValidarCEP);
    Validate(dataSet.findField(QStringLiteral("aemail")), &TValidadorCampos::ValidarEmail);
    // Opens the groups for the first row; afterScroll keeps them in step afterwards.
    AbrirGrupos();
}

void TCustomUsuarios::AbrirGrupos()
{
    const QVariant code = GetCodigo();
    if (qryGrupos->active()) {
        // Same operator with groups already open: they are not read again, so cached group changes
        // stay pending.
        if (qryGrupos->paramByName(QStringLiteral("acodusuario")).value() == code)
            return;
        qryGrupos->close();
    }
    qryGrupos->paramByName(QStringLiteral("acodusuario")).setValue(code);
    qryGrupos->open();
}

void TCustomUsuarios::qryDadosAfterPost(platform::db::DataSet &dataSet)
{
    TPessoas::qryDadosAfterPost(dataSet);
    // Once the operator row is posted, his cached group inserts and deletions are written.
    if (qryGrupos->active() && qryGrupos->updatesPending())
        qryGrupos->applyUpdates();
}

void TCustomUsuarios::qryDadosAfterCancel(platform::db::DataSet &dataSet)
{
    TPessoas::qryDadosAfterCancel(dataSet);
    // Cancelling the operator also discards his unsaved group changes.
    if (qryGrupos->active() && qryGrupos->updatesPending())
        qryGrupos->cancelUpdates();
}

void TCustomUsuarios::qryDadosNewRecord()
{
    // A new operator has no password yet: nothing kept from an earlier edit.
    m_senhaAoEditar = QVariant();
    // Flags start false and ACodEmpresa takes the value of CodigoEmpresaAtual.
    qryDados->fieldByName(QStringLiteral("LSupervisor"))->setAsString(kFalse);
    qryDados->fieldByName(QStringLiteral("LSupervisorDeCx"))->setAsString(kFalse);
    qryDados->fieldByName(QStringLiteral("LVendedor"))->setAsString(kFalse);
    qryDados->fieldByName(QStringLiteral("Inativo"))->setAsString(kFalse);
    qryDados->fieldByName(QStringLiteral("Updated"))->setAsString(kTrue);
    qryDados->fieldByName(QStringLiteral("ACodEmpresa"))->setAsString(CodigoEmpresaAtual());
    // Then the concrete class adds its own defaults.
    DoNewRecord();
}

void TCustomUsuarios::qryDadosBeforePost()
{
    // A code is drawn only for an insert with none set; a code set by the caller is kept.
    if (qryDados->state() == DataSetState::Insert
        && qryDados->fieldByName(QStringLiteral("ACODUSUARIO"))->isNull()) {
        Statement st(*qryDados->database(), qryDados->transaction());
        // gen_id with step 1 advances the generator, so the number is used up even if the post
        // fails later.
        st.setSql(QStringLiteral("select gen_id(USUARIOS_IDGEN, 1) from rdb$database"));
        st.execute();
        qryDados->fieldByName(QStringLiteral("ACODUSUARIO"))->setValue(st.value(0).toInt());
        st.close();
    }
    // A new row has a null saved password, read as empty: a new operator given any password is
    // logged, and one saved without a password is not.
    const QString before = m_senhaAoEditar.isNull() ? QString() : m_senhaAoEditar.toString();
    const QString now = qryDados->fieldByName(QStringLiteral("asenha"))->asString();
    if (before != now)
        LogPasswordChange();
}

void TCustomUsuarios::LogPasswordChange()
{
    const QString rowCode = qryDados->fieldByName(QStringLiteral("acodusuario"))->asString();
    const QString rowName = qryDados->fieldByName(QStringLiteral("anomeusuario"))->asString();
    const QString pattern = QStringLiteral("A senha do usuário (%s-%s) foi alterada por (%s-%s)");
    TSysEventLogger logger(qryDados->database(), qryDados->transaction());

    TUsuarios *logged = Usuarios();
    platform::db::DataSet *loggedSet = logged ? logged->GetDataSet() : nullptr;
    // No logged-on object, or one not on a row, counts as nobody logged on.
    if (!loggedSet || !loggedSet->active() || loggedSet->isEmpty() || loggedSet->eof()) {
        // Nobody is logged on yet: the operator changed his own password.
        logger.LogEventOfUser(
            4, Format(pattern, {rowCode, rowName, rowCode, rowName}), rowCode.toInt());
        return;
    }
    // Otherwise the logged-on operator is written as the author.
    logger.LogEventOfCurrentUser(
        4, Format(pattern, {rowCode, rowName, logged->GetCodigo().toString(), logged->GetNome()}));
}

void TCustomUsuarios::qryDadosUpdateRecord(UpdateKind kind, UpdateAction &action)
{
    const platform::db::Field *name = qryDados->fieldByName(QStringLiteral("anomeusuario"));
    // A rename onto another operator's name would make the logon by name
    // ambiguous just as a new operator of that name would.
    const bool renamed
        = kind == UpdateKind::Modify
          && name->asString().compare(name->oldValue().toString(), Qt::CaseInsensitive) != 0;
    // A duplicate throws before the row is written, so this cached update is not applied.
    if ((kind == UpdateKind::Insert && ExisteUsuarioComNome(name->asString()))
        || (renamed
            && ExisteOutroUsuarioComNome(
                name->asString(),
                qryDados->fieldByName(QStringLiteral("acodusuario"))->oldValue())))
        throw uAppCore::EValidationError(
            QStringLiteral("Já existe um usuário com este mesmo nome."));
    // The row itself is written by the shared table updater for USUARIOS.
    TTableDataUpdater::UpdateRecord(QStringLiteral("USUARIOS"),
                                    *qryDados,
                                    QStringLiteral("ACODUSUARIO,UPDATED"),
                                    QStringLiteral("ACODUSUARIO"),
                                    action,
                                    kind);
}

// ------------------------------------------------------------------ TUsuarios

TUsuarios::TUsuarios(QObject *owner)
    : TCustomUsuarios(owner)
{}

bool TUsuarios::Find(const QVariant &key)
{
    // Conditions are replaced on each call. A null key turns the code condition into IS NULL,
    // which needs no parameter.
    qryDados->close();
    qryDados->Conditions.clear();
    qryDados->Conditions << QStringLiteral("ACODEMPRESA = :ACODEMPRESA")
                         << QStringLiteral("TIPO = 'U'")
                         << (key.isNull() ? QStringLiteral("ACODUSUARIO IS NULL")
                                          : QStringLiteral("ACODUSUARIO = :ACODUSUARIO"));
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("ACODEMPRESA")).setAsString(CodigoEmpresaAtual());
    if (!key.isNull())
        qryDados->paramByName(QStringLiteral("ACODUSUARIO")).setValue(key);
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TUsuarios::FindAll(const QString &order)
{
    qryDados->close();
    qryDados->Conditions.clear();
    qryDados->Conditions << QStringLiteral("ACODEMPRESA = :ACODEMPRESA")
                         << QStringLiteral("TIPO = 'U'");
    // OrderBy is set only for this build and cleared afterwards, so a later Find does not inherit
    // the order.
    qryDados->OrderBy = order;
    qryDados->BuildSQL();
    qryDados->OrderBy.clear();
    qryDados->paramByName(QStringLiteral("ACODEMPRESA")).setAsString(CodigoEmpresaAtual());
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TUsuarios::CheckExist(const QVariant &key)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // Counts over every company, unlike Find, which is limited to the current one.
    query->GetSQL().SetText(QStringLiteral(
        "select count(*) from usuarios where acodusuario = :acodusuario and tipo = 'U' "));
    query->ParamByName(QStringLiteral("acodusuario")).setValue(key);
    query->Open();
    const bool exists = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return exists;
}

void TUsuarios::DoNewRecord()
{
    // Called by qryDadosNewRecord after the shared defaults.
    qryDados->fieldByName(QStringLiteral("Protegido"))->setAsString(kFalse);
    qryDados->fieldByName(QStringLiteral("tipo"))->setAsString(QStringLiteral("U"));
}

TUsuarios *Usuarios()
{
    return g_usuarios;
}

TUsuarios *SetUsuarios(TUsuarios *usuarios)
{
    // Returning the previous object lets a caller put it back later.
    TUsuarios *previous = g_usuarios;
    g_usuarios = usuarios;
    return previous;
}
