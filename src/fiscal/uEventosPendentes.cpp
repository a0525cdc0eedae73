/*
 * Stores and reads the marks of events whose outcome is still open, rows of mdfe_evento_pendente.
 * MarcarEventoPendente inserts one row in a transaction of its own and commits it;
 * EventosPendentes and ChavesComEventosPendentes read through query objects made by
 * ConsultaFactory; RemoverEventoPendente deletes through a query object the caller supplies, so
 * the deletion belongs to the caller's transaction. NomeDoEvento turns an event code into the
 * clerk's wording.
 */
#include "src/fiscal/uEventosPendentes.h"

#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uEventos.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"

using platform::db::Statement;
using platform::db::Transaction;

int MarcarEventoPendente(const TEventoPendente &evento)
{
    TConnection &connection = ConexaoMDFe();
    // Committed before the request goes out, whatever the default
    // transaction holds: a program ended while it waits must leave it.
    Transaction transaction(connection.GetDatabase());
    transaction.setParams(TConnection::DefaultSessionParams());
    // With rollback as the default action, leaving before the commit, for instance through an
    // exception from execute, is meant to leave no row behind.
    transaction.setDefaultAction(Transaction::Action::Rollback);
    transaction.start();
    int rowId = 0;
    {
        Statement st(*connection.GetDatabase(), &transaction);
        // row_id comes from the generator inside the insert itself; the returning clause hands it
        // back as column 0, read after execute.
        st.setSql(QStringLiteral(
            "insert into mdfe_evento_pendente (row_id, chave_acesso, tp_evento, dh_pedido, "
            "estacao_id, acodusuario, justificativa, nome, cpf, fone) values "
            "(gen_id(mdfe_evento_pendente_idgen, 1), :chave_acesso, :tp_evento, :dh_pedido, "
            ":estacao_id, :acodusuario, :justificativa, :nome, :cpf, :fone) returning row_id"));
        // A null string goes in as SQL null, while an empty but non-null string is stored as empty
        // text.
        auto texto = [](const QString &valor) {
            return valor.isNull() ? QVariant() : QVariant(valor);
        };
        st.param(QStringLiteral("chave_acesso")).setValue(evento.chave);
        st.param(QStringLiteral("tp_evento")).setValue(evento.tpEvento);
        // An invalid request time falls back to the fiscal clock's present time.
        st.param(QStringLiteral("dh_pedido"))
            .setValue(evento.dhPedido.isValid() ? evento.dhPedido : TRelogioFiscal::Agora());
        // Station and operator come from the current session, not from the event passed in.
        st.param(QStringLiteral("estacao_id")).setValue(EstacaoAtual());
        st.param(QStringLiteral("acodusuario")).setValue(CodigoUsuarioLogado());
        st.param(QStringLiteral("justificativa")).setValue(texto(evento.justificativa));
        st.param(QStringLiteral("nome")).setValue(texto(evento.nome));
        st.param(QStringLiteral("cpf")).setValue(texto(evento.cpf));
        st.param(QStringLiteral("fone")).setValue(texto(evento.fone));
        st.execute();
        rowId = st.value(0).toInt();
        st.close();
    }
    transaction.commit();
    return rowId;
}

QList<TEventoPendente> EventosPendentes(const QString &chave)
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral(
        "select row_id, chave_acesso, tp_evento, dh_pedido, justificativa, nome, cpf, fone from "
        "mdfe_evento_pendente where chave_acesso = :chave_acesso order by row_id"));
    consulta->ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    consulta->Open();
    QList<TEventoPendente> eventos;
    // No row for the key gives an empty list.
    for (; !consulta->Eof(); consulta->Next()) {
        TEventoPendente evento;
        evento.rowId = consulta->GetFieldValue(QStringLiteral("row_id")).toInt();
        evento.chave = consulta->GetFieldValue(QStringLiteral("chave_acesso")).toString();
        // Trimmed so that a padded column value still compares equal to the tpevento codes.
        evento.tpEvento = consulta->GetFieldValue(QStringLiteral("tp_evento")).toString().trimmed();
        evento.dhPedido = consulta->GetFieldValue(QStringLiteral("dh_pedido")).toDateTime();
        evento.justificativa = consulta->GetFieldValue(QStringLiteral("justificativa")).toString();
        evento.nome = consulta->GetFieldValue(QStringLiteral("nome")).toString();
        evento.cpf = consulta->GetFieldValue(QStringLiteral("cpf")).toString();
        evento.fone = consulta->GetFieldValue(QStringLiteral("fone")).toString();
        eventos << evento;
    }
    consulta->Close();
    return eventos;
}

QStringList ChavesComEventosPendentes()
{
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral(
        "select distinct p.chave_acesso from mdfe_evento_pendente p where exists (select 1 from "
        "mdfe m where m.chave_acesso = p.chave_acesso and m.acodempresa = :acodempresa)"));
    consulta->ParamByName(QStringLiteral("acodempresa"))
        .setAsString(EmpresaMDFe().GetCodigo().toString());
    consulta->Open();
    QStringList chaves;
    for (; !consulta->Eof(); consulta->Next())
        chaves << consulta->GetFieldValue(QStringLiteral("chave_acesso")).toString();
    consulta->Close();
    return chaves;
}

void RemoverEventoPendente(IConsulta &consulta, int rowId)
{
    // Replaces whatever SQL the query object held before.
    consulta.GetSQL().SetText(
        QStringLiteral("delete from mdfe_evento_pendente where row_id = :row_id"));
    consulta.ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
    consulta.Execute();
}

// A code not listed comes back as "evento " followed by the code, e.g. "evento 123".
QString NomeDoEvento(const QString &tpEvento)
{
    if (tpEvento == tpevento::Cancelamento)
        return QStringLiteral("cancelamento");
    if (tpEvento == tpevento::Encerramento)
        return QStringLiteral("encerramento");
    if (tpEvento == tpevento::InclusaoCondutor)
        return QStringLiteral("inclusão de condutor");
    return QStringLiteral("evento %1").arg(tpEvento);
}
