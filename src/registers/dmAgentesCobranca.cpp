#include "src/registers/dmAgentesCobranca.h"

#include "lib/core/kxFunc.h"
#include "platform/db/Field.h"
#include "platform/db/UpdateSql.h"
#include "platform/os/Executable.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/registers/uConsultasSuite.h"

using namespace platform::db;

namespace {

const QStringList kColunas = {
    QStringLiteral("ACODBANCO"),          QStringLiteral("ACODEMPRESA"),
    QStringLiteral("AGENCIA"),            QStringLiteral("CARTEIRA"),
    QStringLiteral("COD_INSTR_COB1"),     QStringLiteral("COD_INSTR_COB2"),
    QStringLiteral("COD_RESPONS"),        QStringLiteral("CODIGO_TRANSMISSAO"),
    QStringLiteral("CONTA"),              QStringLiteral("CONTA_AGENTE_COB_ID"),
    QStringLiteral("CONVENIO"),           QStringLiteral("DIAS_PROTESTO"),
    QStringLiteral("DIG_AGENCIA"),        QStringLiteral("DIG_COD_RESPONS"),
    QStringLiteral("DIG_CONTA"),          QStringLiteral("EMITE_BOLETO"),
    QStringLiteral("ESPECIE"),            QStringLiteral("IMPRIMIR_MSG_PROTESTO_AUTO"),
    QStringLiteral("LOCAL_ARQ_REMESSA"),  QStringLiteral("LOCAL_PAGAMENTO"),
    QStringLiteral("MSG_INSTRUCAO1"),     QStringLiteral("MSG_INSTRUCAO2"),
    QStringLiteral("MSG_INSTRUCAO3"),     QStringLiteral("MSG_PROTESTO"),
    QStringLiteral("NOME"),               QStringLiteral("NOME_ARQ_REMESSA"),
    QStringLiteral("NOSSO_NUMERO"),       QStringLiteral("NUM_ULT_LOTE"),
    QStringLiteral("QTDE_DIG_NOSSO_NUMERO"), QStringLiteral("SEQ_REMESSA"),
    QStringLiteral("TIPO_CARTEIRA"),      QStringLiteral("TIPO_DIAS_PROTESTO"),
    QStringLiteral("TIPO_IMPRESSAO_BOLETO"), QStringLiteral("MODALIDADE"),
};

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
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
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

    QStringList sets;
    QStringList params;
    for (const QString &column : kColunas) {
        sets << QStringLiteral("%1 = :%1").arg(column);
        params << QLatin1Char(':') + column;
    }
    IBUpdateSQL1->modifySql = QStringLiteral("update AGENTES_COBRANCA set %1 where CODIGO = "
                                             ":OLD_CODIGO")
                                  .arg(sets.join(QStringLiteral(", ")));
    IBUpdateSQL1->insertSql = QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, %1) values "
                                             "(:CODIGO, %2)")
                                  .arg(kColunas.join(QStringLiteral(", ")),
                                       params.join(QStringLiteral(", ")));
    IBUpdateSQL1->deleteSql = QStringLiteral(
        "delete from AGENTES_COBRANCA where CODIGO = :OLD_CODIGO");
}

TAgentesCobranca::~TAgentesCobranca() = default;

bool TAgentesCobranca::Find(const QVariant &key)
{
    bool ok = false;
    const int codigo = key.isNull() ? 0 : key.toString().trimmed().toInt(&ok);
    qryDados->close();
    qryDados->Conditions = {QStringLiteral("a.codigo = :codigo")};
    qryDados->OrderBy.clear();
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("codigo")).setValue(ok ? QVariant(codigo) : QVariant());
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TAgentesCobranca::FindAll(const QString &order)
{
    qryDados->close();
    qryDados->Conditions.clear();
    qryDados->OrderBy = order;
    qryDados->BuildSQL();
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TAgentesCobranca::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int codigo = key.toString().trimmed().toInt(&ok);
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
    if (major > 7 || (Config() && Config()->GetCodCliente() == 4))
        set("tipo_impressao_boleto", QStringLiteral("F"));
    set("emite_boleto", QStringLiteral("T"));
}

void TAgentesCobranca::qryDadosBeforePost()
{
    if (qryDados->state() != DataSetState::Insert)
        return;
    Field *codigo = qryDados->fieldByName(QStringLiteral("codigo"));
    if (codigo->isNull())
        codigo->setValue(ProximoValorGerador(qryDados->database(),
                                             qryDados->transaction(),
                                             QStringLiteral("GEN_AGENTES_COBRANCA_ID")));
}
