/*
 * Financial accounts register that works on qryDados directly. The constructor names the table,
 * builds the write commands from kColunas with ID as key, and hooks a before-post step that draws
 * an ID from contasidgen for new rows. Find, FindAll and CheckExist reopen or count through the
 * suite's query helpers. CriarConta inserts with a returning clause and then reopens the new row,
 * which VincularFornecedor can then edit and post. A refused delete becomes a warning box and a
 * silent abort, and the process-wide instance is a file-level pointer read by Contas and swapped
 * by SetContas.
 */
#include "src/registers/dmContas.h"

#include "lib/core/UserInterface.h"
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"
#include "platform/db/Field.h"
#include "src/data/dmEmpresas.h"
#include "src/registers/uConsultasSuite.h"

using namespace platform::db;

namespace {

// Built by splitting on single spaces, so the names must stay separated by exactly one space; a
// doubled space would add an empty column name.
const QStringList kColunas
    = QStringLiteral("NOME NUMERO SALDOINICIAL SALDO DATACRIACAO DATA_ULT_MOV TIPO "
                     "PERMITE_SALDO_NEGAT CLIENTE_ID LIMITE CHECK_LIMITE FORNECEDOR_ID "
                     "BLOQUEADA MOTIVO ACODEMPRESA GRUPO_ID SINAL")
          .split(QLatin1Char(' '));

// The initial balance and the limit both pass through here, reaching the insert as a Decimal built
// from the scaled integer with scale 4.
QVariant Valor(Currency amount)
{
    return QVariant::fromValue(Decimal(amount.scaled, 4));
}

} // namespace

TContas::TContas(QObject *owner)
    : TDataSetBizObj(owner)
{
    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("CONTAS");

    DefinirComandosDeGravacao(
        *IBUpdateSQL1, QStringLiteral("CONTAS"), QStringLiteral("ID"), kColunas);
    // Every post on qryDados runs this first, so a new row has its ID before it is written.
    qryDados->beforePost = [this](platform::db::DataSet &) {
        qryDadosBeforePost();
    };
}

TContas::~TContas() = default;

void TContas::AfterConstruction()
{
    TDataSetBizObj::AfterConstruction();
    // The id -1 is bound on purpose, so the register starts on the empty result the header
    // describes until a real find.
    Find(-1);
}

bool TContas::Find(const QVariant &key)
{
    // A null key returns before any query is run, so whatever result was open stays open.
    if (key.isNull())
        return false;
    bool ok = false;
    // Example: " 42 " trims to 42 and is bound; "abc" fails to convert and -1 is bound instead.
    const int id = key.toString().trimmed().toInt(&ok);
    // A key that is no number finds nothing, as a missing one does.
    return ReabrirConsulta(*qryDados,
                           {QStringLiteral("id = :id")},
                           QStringLiteral("NOME"),
                           {{QStringLiteral("id"), ok ? id : -1}});
}

bool TContas::FindAll(const QString &order)
{
    return FindAll(order, -1);
}

bool TContas::FindAll(const QString &order, int flags)
{
    QStringList condicoes;
    // -1 and 7 (bits 1, 2 and 4 together) skip filtering. Example: flags 10 (8 and 2) add
    // "cliente_id is null and fornecedor_id is null" and "tipo in ('D')"; flags 15 add the link
    // filter with all three types.
    if (flags != -1 && flags != 7) {
        if (flags & 8)
            condicoes << QStringLiteral("cliente_id is null and fornecedor_id is null");
        QStringList tipos;
        if (flags & 2)
            tipos << QStringLiteral("'D'");
        if (flags & 4)
            tipos << QStringLiteral("'C'");
        if (flags & 1)
            tipos << QStringLiteral("'G'");
        if (!tipos.isEmpty())
            condicoes << QStringLiteral("tipo in (%1)").arg(tipos.join(QLatin1Char(',')));
    }
    // The company condition is added in every case, so no listing reaches another company's
    // accounts; a blank order falls back to NOME.
    condicoes << QStringLiteral("ACODEMPRESA = :acodempresa");
    return ReabrirConsulta(*qryDados,
                           condicoes,
                           order.trimmed().isEmpty() ? QStringLiteral("NOME") : order,
                           {{QStringLiteral("acodempresa"), CodigoEmpresaAtual()}});
}

bool TContas::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int id = key.toString().trimmed().toInt(&ok);
    // A key that does not convert answers false without touching the database; the count is not
    // limited to the current company.
    return ok
           && ContarMaiorQueZero(qryDados->database(),
                                 qryDados->transaction(),
                                 QStringLiteral("select count(*) from contas where id = :id"),
                                 {{QStringLiteral("id"), id}});
}

int TContas::CriarConta(const QString &nome,
                        const QString &numero,
                        const QVariant &grupoId,
                        bool checkLimite,
                        Currency limite,
                        bool debito,
                        bool permiteSaldoNegativo,
                        Currency saldoInicial,
                        const QDate &dataCriacao)
{
    // A name of only spaces is refused before anything reaches the database.
    if (nome.trimmed().isEmpty())
        throw EContaError(QStringLiteral("Nome de Conta inválido"));
    const auto flag = [](bool on) {
        return on ? QStringLiteral("T") : QStringLiteral("F");
    };
    // The ID comes from gen_id inside the insert and is read back through the returning clause, so
    // the before-post step is not involved here. saldo starts equal to saldoinicial, data_ult_mov
    // equal to dataCriacao, and the account starts with bloqueada "F".
    const QVariant id = ConsultarValor(
        qryDados->database(),
        qryDados->transaction(),
        QStringLiteral(
            "insert into contas (id, nome, numero, saldoinicial, saldo, datacriacao, data_ult_mov, "
            "tipo, permite_saldo_negat, limite, check_limite, bloqueada, acodempresa, grupo_id) "
            "values (gen_id(contasidgen,1), :nome, :numero, :saldoinicial, :saldo, :datacriacao, "
            ":data_ult_mov, :tipo, :permite_saldo_negat, :limite, :check_limite, :bloqueada, "
            ":acodempresa, :grupo_id) returning id"),
        {{QStringLiteral("nome"), nome},
         {QStringLiteral("numero"), numero},
         {QStringLiteral("saldoinicial"), Valor(saldoInicial)},
         {QStringLiteral("saldo"), Valor(saldoInicial)},
         {QStringLiteral("datacriacao"), dataCriacao},
         {QStringLiteral("data_ult_mov"), dataCriacao},
         {QStringLiteral("tipo"), debito ? QStringLiteral("D") : QStringLiteral("C")},
         {QStringLiteral("permite_saldo_negat"), flag(permiteSaldoNegativo)},
         {QStringLiteral("limite"), Valor(limite)},
         {QStringLiteral("check_limite"), flag(checkLimite)},
         {QStringLiteral("bloqueada"), QStringLiteral("F")},
         {QStringLiteral("acodempresa"), CodigoEmpresaAtual()},
         {QStringLiteral("grupo_id"), grupoId}});
    // Reopening on the new ID leaves it as the current row, which is what VincularFornecedor works
    // on.
    Find(id);
    return id.toInt();
}

int TContas::TipoVinculo()
{
    // The customer link is tested first, so a row holding both IDs reports 1.
    if (!qryDados->fieldByName(QStringLiteral("Cliente_ID"))->isNull())
        return 1;
    if (!qryDados->fieldByName(QStringLiteral("Fornecedor_ID"))->isNull())
        return 2;
    return 0;
}

void TContas::VincularFornecedor(int codigoFornecedor)
{
    if (TipoVinculo() != 0)
        throw EContaError(QStringLiteral("Esta conta já está vinculada"));
    // The edit and post go through qryDados, so the update commands write the supplier link at
    // once; the link test above looks at this same current row.
    qryDados->edit();
    qryDados->fieldByName(QStringLiteral("Fornecedor_ID"))->setValue(codigoFornecedor);
    qryDados->post();
}

void TContas::qryDadosBeforePost()
{
    // Edits never draw from the generator, and an ID already filled in before an insert is posted
    // is kept.
    if (qryDados->state() != DataSetState::Insert)
        return;
    Field *id = qryDados->fieldByName(QStringLiteral("ID"));
    if (id->isNull())
        id->setValue(ProximoValorGerador(
            qryDados->database(), qryDados->transaction(), QStringLiteral("contasidgen")));
}

void TContas::qryDadosAfterDelete(platform::db::DataSet &dataSet)
{
    try {
        TDataSetBizObj::qryDadosAfterDelete(dataSet);
    } catch (const Exception &e) {
        // Only a DbError carries an SQL code; any other Exception keeps code 0 and so shows its
        // own message.
        const auto *dbError = dynamic_cast<const DbError *>(&e);
        const int code = dbError ? dbError->sqlCode() : 0;
        QString text = e.message();
        // Two SQL codes get fixed texts: -803 the duplicate-code message and -530 the in-use
        // message; any other code shows the error's own text.
        if (code == -803)
            text = QStringLiteral("Há um outro registro com o mesmo código");
        else if (code == -530)
            text = QStringLiteral(
                "Não é possível excluir este registro. Ele está sendo usado em outras tabelas");
        // The account goes back where it was.
        CancelUpdates();
        ui::userInterface().showMessage(ui::MessageKind::Warning, QStringLiteral("Aviso"), text);
        // EAbort follows the warning so that the caller stops without a second error box.
        throw EAbort();
    }
}

// --- process-wide instance ------------------------------------------------------------

namespace {
// Not owned here: SetContas replaces it and hands back the old pointer, so the caller can free or
// restore it.
TContas *g_instanciaContas = nullptr;
}

TContas *Contas()
{
    return g_instanciaContas;
}

TContas *SetContas(TContas *instance)
{
    TContas *previous = g_instanciaContas;
    g_instanciaContas = instance;
    return previous;
}
