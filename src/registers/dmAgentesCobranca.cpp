/*
 * Sets up the collection-agent register on qryDados. The select joins each agent to its bank and
 * to both instruction descriptions, and the write commands cover the listed columns keyed on
 * CODIGO. The record hooks fill defaults on insert and a generated code before posting. Find,
 * FindAll and CheckExist reopen or count through the suite's query helpers.
 */
#include "src/registers/dmAgentesCobranca.h"

#include "lib/core/kxFunc.h"
#include "platform/db/Field.h"
#include "platform/os/Executable.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/registers/uConsultasSuite.h"

using namespace platform::db;

namespace {

// Column names are split at single spaces; these are the columns the write commands store, with
// CODIGO passed apart as the key.
const QStringList kColunas
    = QStringLiteral("ACODBANCO ACODEMPRESA AGENCIA CARTEIRA COD_INSTR_COB1 COD_INSTR_COB2 "
                     "COD_RESPONS CODIGO_TRANSMISSAO CONTA CONTA_AGENTE_COB_ID CONVENIO "
                     "DIAS_PROTESTO DIG_AGENCIA DIG_COD_RESPONS DIG_CONTA EMITE_BOLETO "
                     "ESPECIE IMPRIMIR_MSG_PROTESTO_AUTO LOCAL_ARQ_REMESSA LOCAL_PAGAMENTO "
                     "MSG_INSTRUCAO1 MSG_INSTRUCAO2 MSG_INSTRUCAO3 MSG_PROTESTO NOME "
                     "NOME_ARQ_REMESSA NOSSO_NUMERO NUM_ULT_LOTE QTDE_DIG_NOSSO_NUMERO "
                     "SEQ_REMESSA TIPO_CARTEIRA TIPO_DIAS_PROTESTO TIPO_IMPRESSAO_BOLETO "
                     "MODALIDADE")
          .split(QLatin1Char(' '));

} // namespace

TAgentesCobranca::TAgentesCobranca(QObject *owner)
    : TDataSetBizObj(owner)
{
    qryDados->FieldList = QStringLiteral("a.*, b.adescricao nome_banco, i1.descricao "
                                         "descr_instr_cob1, i2.descricao descr_instr_cob2");
    qryDados->TableName = QStringLiteral(
        "agentes_cobranca a left join instrucoes_cobranca i1 on ((a.cod_instr_cob1 = i1.codigo) "
        "and (a.acodbanco = i1.acodbanco)) left join instrucoes_cobranca i2 on ((a.cod_instr_cob2 "
        "= i2.codigo) and (a.acodbanco = i2.acodbanco)) left join bancos b on (a.acodbanco = "
        "b.acodbanco) ");
    // "1 = 0" matches no row, so the query built here returns nothing until it is reopened through
    // ReabrirConsulta.
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
    // Clearing required after every open lets a new row with an empty codigo reach beforePost,
    // which fills it from the generator.
    qryDados->afterOpen = [](platform::db::DataSet &ds) {
        for (Field *f : ds.fields())
            f->setRequired(false);
    };
    qryDados->onNewRecord = [this](platform::db::DataSet &) {
        qryDadosNewRecord();
    };
    qryDados->beforePost = [this](platform::db::DataSet &) {
        qryDadosBeforePost();
    };

    DefinirComandosDeGravacao(
        *IBUpdateSQL1, QStringLiteral("AGENTES_COBRANCA"), QStringLiteral("CODIGO"), kColunas);
}

TAgentesCobranca::~TAgentesCobranca() = default;

bool TAgentesCobranca::Find(const QVariant &key)
{
    bool ok = false;
    // A null key or a text that is no number binds a null parameter, and "codigo = null" matches
    // no row in SQL. So " 12 " finds agent 12 and "abc" finds nothing.
    const int codigo = key.isNull() ? 0 : key.toString().trimmed().toInt(&ok);
    return ReabrirConsulta(*qryDados,
                           {QStringLiteral("a.codigo = :codigo")},
                           QString(),
                           {{QStringLiteral("codigo"), ok ? QVariant(codigo) : QVariant()}});
}

bool TAgentesCobranca::FindAll(const QString &order)
{
    return ReabrirConsulta(*qryDados, {}, order);
}

bool TAgentesCobranca::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int codigo = key.toString().trimmed().toInt(&ok);
    // A key that is no number returns false without querying the database.
    return ok
           && ContarMaiorQueZero(qryDados->database(),
                                 qryDados->transaction(),
                                 QStringLiteral("select count(*) from agentes_cobranca a where "
                                                "a.codigo = :codigo"),
                                 {{QStringLiteral("codigo"), codigo}});
}

QString TAgentesCobranca::GetNome()
{
    Field *nome = qryDados->fieldByName(QStringLiteral("nome"));
    return nome->isNull() ? QString() : nome->asString();
}

void TAgentesCobranca::qryDadosNewRecord()
{
    const auto set = [this](const char *name, const QVariant &value) {
        qryDados->fieldByName(QString::fromLatin1(name))->setValue(value);
    };
    set("acodempresa", CodigoEmpresaAtual());
    set("tipo_dias_protesto", 0);
    set("imprimir_msg_protesto_auto", QStringLiteral("F"));
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
    GetFileVersionNumbers(platform::os::executablePath(), major, minor, release, build);
    // An executable whose major file version is above 7, such as 8.0, or client code 4 in the
    // settings, sets the print type of new agents to F; otherwise that field is left unset here.
    if (major > 7 || (Config() && Config()->GetCodCliente() == 4))
        set("tipo_impressao_boleto", QStringLiteral("F"));
    set("emite_boleto", QStringLiteral("T"));
}

void TAgentesCobranca::qryDadosBeforePost()
{
    // Only inserts get a code: a codigo set before posting is kept, and edits never take a
    // generator value.
    if (qryDados->state() != DataSetState::Insert)
        return;
    Field *codigo = qryDados->fieldByName(QStringLiteral("codigo"));
    if (codigo->isNull())
        codigo->setValue(ProximoValorGerador(qryDados->database(),
                                             qryDados->transaction(),
                                             QStringLiteral("GEN_AGENTES_COBRANCA_ID")));
}
