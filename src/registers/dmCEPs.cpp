/*
 * Implements the postal-code register over qryDados and its web fallback. Find reads the database
 * first. For an unknown eight-character code it asks the look-up service, normalises the answer
 * and stores it in ceps_ce in a separate committed session, then reopens the query. A process-wide
 * raw pointer, set and read through SetCEPS and CEPS, gives other code the shared instance.
 */
#include "src/registers/dmCEPs.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConsultaCEP.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/Field.h"
#include "src/data/dmConnection.h"
#include "src/data/uLocalConfig.h"
#include "src/registers/uConsultasSuite.h"

using namespace platform::db;

namespace {

QString Digitos(const QString &text)
{
    return TString::FilterChars(text, TString::CharRange(u'0', u'9'), true);
}

// Replaces the first occurrence only.
QString TrocarPrimeiro(QString text, const QString &de, const QString &para)
{
    // The search ignores letter case, so "Rua Nova" becomes "R. Nova"; any later match stays as it
    // is.
    const qsizetype at = text.indexOf(de, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, de.size(), para);
    return text;
}

} // namespace

TCEPS::TCEPS(QObject *owner)
    : TDataSetBizObj(owner)
{
    qryDados->FieldList = QStringLiteral(
        "c.*, t.tipo, b.bairro_descricao, cd.cidade_descricao, cd.cidade_cod_ibge");
    qryDados->TableName = QStringLiteral(
        "ceps c left join bairro b on (c.bairro_id = b.bairro_id)left join tipos_lograd t on "
        "(c.tipo_id = t.id)left join cidade cd on (cd.cidade_cod_ibge = b.cidade_cod_ibge)");
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
    qryDados->afterOpen = [](platform::db::DataSet &ds) {
        for (Field *f : ds.fields())
            f->setRequired(false);
    };
    qryDados->onNewRecord = [this](platform::db::DataSet &) {
        qryDados->fieldByName(QStringLiteral("tipo_id"))->setValue(20);
    };

    DefinirComandosDeGravacao(*IBUpdateSQL1,
                              QStringLiteral("CEPS"),
                              QStringLiteral("ACEP"),
                              {QStringLiteral("ALOGRADOURO"),
                               QStringLiteral("ANUMCEP"),
                               QStringLiteral("AUF"),
                               QStringLiteral("BAIRRO_ID"),
                               QStringLiteral("CIDADE_ID"),
                               QStringLiteral("TIPO_ID")});
}

TCEPS::~TCEPS() = default;

bool TCEPS::Find(const QVariant &key)
{
    const QString cep = key.isNull() ? QString() : key.toString();
    // Typed wider than the column: a longer text (with punctuation) is simply
    // not found instead of failing as too long for the column.
    const bool achou
        = ReabrirConsulta(*qryDados,
                          {QStringLiteral("ACEP = cast(:acep as varchar(100))")},
                          QString(),
                          {{QStringLiteral("acep"), key.isNull() ? QVariant() : QVariant(cep)}});
    // The web is asked only when the database had no row and the text has exactly eight
    // characters: "12345678" qualifies, "12345-678" does not. The station key counts as on when
    // unset.
    if (!achou && cep.size() == 8
        && GetLocalConfig().ReadBool(QStringLiteral("miscelaneas.consultar_cep_auto"), true)) {
        if (const std::shared_ptr<ICepInfo> info = ConsultarWeb(cep)) {
            // The query is closed before storing and reopened afterwards so the row mirrored into
            // ceps is read; if storing throws, the query stays closed.
            qryDados->close();
            GravarCepWeb(*info);
            qryDados->open();
        }
    }
    // The result comes from the query's content, so a stored web answer that does not show up in
    // ceps still returns false.
    return !qryDados->isEmpty();
}

bool TCEPS::FindAll(const QString &order)
{
    return ReabrirConsulta(*qryDados, {}, order);
}

bool TCEPS::CheckExist(const QVariant &key)
{
    return ContarMaiorQueZero(
        qryDados->database(),
        qryDados->transaction(),
        QStringLiteral("select count(*) from ceps where acep = "
                       "cast(:acep as varchar(100))"),
        {{QStringLiteral("acep"), key.isNull() ? QVariant() : QVariant(key.toString())}});
}

std::shared_ptr<ICepInfo> TCEPS::ConsultarWeb(const QString &cep)
{
    // Only network and HTTP protocol errors are logged as warnings and turned into null; any other
    // exception from the look-up reaches Find's caller.
    try {
        return ConsultarCEP(cep);
    } catch (const net::ENetworkError &e) {
        GetLogger()->Warn(
            QStringLiteral("Consulta de CEP %1 na web falhou: %2").arg(cep, e.message()));
    } catch (const net::EHttpProtocolError &e) {
        GetLogger()->Warn(
            QStringLiteral("Consulta de CEP %1 na web falhou: %2").arg(cep, e.message()));
    }
    return nullptr;
}

TCEPS::TCepWeb TCEPS::NormalizarCepWeb(const ICepInfo &info)
{
    TCepWeb row;
    // The text is upper-cased first and then only digits are kept, so "12345-678" gives
    // "12345678". The street is upper-cased before the abbreviations, so "Avenida Brasil" gives
    // "AV. BRASIL".
    row.acep = Digitos(info.GetCEP().toUpper());
    QString rua = info.GetLogradouro().toUpper();
    rua = TrocarPrimeiro(rua, QStringLiteral("AVENIDA "), QStringLiteral("AV. "));
    rua = TrocarPrimeiro(rua, QStringLiteral("RUA "), QStringLiteral("R. "));
    row.alogradouro = rua;
    row.acomplement = info.GetComplemento().trimmed().toUpper();
    row.nome_bairro = info.GetBairro().trimmed().toUpper();
    row.nome_cidade = info.GetLocalidade().trimmed().toUpper();
    row.auf = info.GetUF().trimmed().toUpper();
    row.cod_municipio = Digitos(info.GetIBGE().trimmed());
    return row;
}

void TCEPS::GravarCepWeb(const ICepInfo &info)
{
    const TCepWeb row = NormalizarCepWeb(info);
    // A session with a transaction of its own, committed here apart from qryDados's transaction;
    // nowait makes a lock conflict fail at once instead of waiting.
    IConnectionSessionPtr session
        = Connection()->NewSession(QStringLiteral("read_committed\r\nrec_version\r\nnowait"));
    session->StartTransaction();
    try {
        // A code learnt before (its ceps row since removed) is written over,
        // never stored twice.
        IConsultaPtr insert = session->NewConsulta();
        insert->GetSQL().SetText(QStringLiteral(
            "update or insert into ceps_ce (acep, tipo, alogradouro, acomplement, nome_bairro, "
            "nome_cidade, auf, cod_municipio, aviso_desativado) values (:acep, :tipo, "
            ":alogradouro, :acomplement, :nome_bairro, :nome_cidade, :auf, :cod_municipio, "
            ":aviso_desativado) matching (acep)"));
        const auto set = [&insert](const char *name, const QVariant &value) {
            insert->ParamByName(QString::fromLatin1(name)).setValue(value);
        };
        set("acep", row.acep);
        set("tipo", QString());
        set("alogradouro", row.alogradouro);
        set("acomplement", row.acomplement);
        set("nome_bairro", row.nome_bairro);
        set("nome_cidade", row.nome_cidade);
        set("auf", row.auf);
        set("cod_municipio", row.cod_municipio);
        set("aviso_desativado", QStringLiteral("F"));
        insert->Execute();
        session->Commit();
    } catch (...) {
        // The insert's own error is the one the caller needs.
        try {
            session->Rollback();
        } catch (const Exception &) {
        }
        throw;
    }
}

// --- process-wide instance ------------------------------------------------------------

namespace {
// Not owned: SetCEPS only swaps the pointer, so whoever sets it must free the instance and clear
// the pointer.
TCEPS *g_instanciaCEPS = nullptr;
}

TCEPS *CEPS()
{
    return g_instanciaCEPS;
}

TCEPS *SetCEPS(TCEPS *instance)
{
    // Returning the previous pointer lets the caller restore or free it.
    TCEPS *previous = g_instanciaCEPS;
    g_instanciaCEPS = instance;
    return previous;
}
