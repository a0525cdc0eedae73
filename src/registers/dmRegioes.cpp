/*
 * States module over qryDados, a query whose refresh, modify, insert and delete statements are set
 * here and keyed on the state letters AUF. Find and FindAll rebuild the query's SQL from its
 * Conditions and reopen it. CheckExist counts in a separate query on the same database and
 * transaction. LocalizarCodigoUF combines Find with GetCodigoUF, and ObterCodigoUF does the same
 * through a module of its own. The open and new-record hooks attach percentage validators and zero
 * the rate columns.
 */
#include "src/registers/dmRegioes.h"

#include "lib/core/uAppCore.h"
#include "platform/db/Field.h"
#include "platform/db/UpdateSql.h"
#include "src/data/IConsulta.h"
#include "src/registers/uCamposMDFe.h"

TRegioes::TRegioes(QObject *owner)
    : TDataSetBizObj(owner)
{
    setObjectName(QStringLiteral("Regioes"));
    qryDados->setSql({QStringLiteral("select * from regioes")});
    IBUpdateSQL1->refreshSql = QStringLiteral("Select *\nfrom regioes \nwhere\n  AUF = :AUF");
    // Modify and delete match on OLD_AUF, the letters as they were read, so a row whose letters
    // are edited is still found by its former key.
    IBUpdateSQL1->modifySql = QStringLiteral(
        "update regioes\nset\n  ACODUF = :ACODUF,\n  ANOMEUF = :ANOMEUF,\n  AUF = :AUF,\n"
        "  CALC_DIFAL_POR_DENTRO = :CALC_DIFAL_POR_DENTRO,\n"
        "  DESTACAIMPOSTOPRAFORA = :DESTACAIMPOSTOPRAFORA,\n  IE_ST = :IE_ST,\n  MVA = :MVA,\n"
        "  NICMSCOMPRA = :NICMSCOMPRA,\n  NICMSLOCAL = :NICMSLOCAL,\n"
        "  NICMSVENDA = :NICMSVENDA,\n  NICMSVENDA_IMP = :NICMSVENDA_IMP,\n"
        "  NICMSVENDA_IMP_NC = :NICMSVENDA_IMP_NC,\n  NICMSVENDA_NC = :NICMSVENDA_NC\n"
        "where\n  AUF = :OLD_AUF");
    IBUpdateSQL1->insertSql = QStringLiteral(
        "insert into regioes\n  (ACODUF, ANOMEUF, AUF, CALC_DIFAL_POR_DENTRO, "
        "DESTACAIMPOSTOPRAFORA, IE_ST, MVA, NICMSCOMPRA, NICMSLOCAL, NICMSVENDA, "
        "NICMSVENDA_IMP, NICMSVENDA_IMP_NC, NICMSVENDA_NC)\nvalues\n  (:ACODUF, :ANOMEUF, "
        ":AUF, :CALC_DIFAL_POR_DENTRO, :DESTACAIMPOSTOPRAFORA, :IE_ST, :MVA, :NICMSCOMPRA, "
        ":NICMSLOCAL, :NICMSVENDA, :NICMSVENDA_IMP, :NICMSVENDA_IMP_NC, :NICMSVENDA_NC)");
    IBUpdateSQL1->deleteSql = QStringLiteral("delete from regioes\nwhere\n  AUF = :OLD_AUF");
    // FieldList and TableName feed BuildSQL, which Find and FindAll call after setting Conditions.
    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("regioes");
    qryDados->afterOpen = [this](platform::db::DataSet &) {
        qryDadosAfterOpenRegioes();
    };
    qryDados->onNewRecord = [this](platform::db::DataSet &) {
        qryDadosNewRecord();
    };
}

TRegioes::~TRegioes() = default;

bool TRegioes::Find(const QVariant &key)
{
    // The query is closed first so its conditions and parameter can change. The previous result is
    // dropped.
    qryDados->close();
    qryDados->Conditions.clear();
    // Typed wider than the column: letters that cannot be a state find
    // nothing instead of failing on the column's size.
    qryDados->Conditions << QStringLiteral("auf = cast(:auf as varchar(255))");
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("auf")).setAsString(key.toString());
    qryDados->open();
    // An empty result means no such state. The query stays open either way.
    return !qryDados->isEmpty();
}

bool TRegioes::FindAll(const QString &)
{
    qryDados->close();
    // No conditions, so every state row is returned.
    qryDados->Conditions.clear();
    qryDados->BuildSQL();
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TRegioes::CheckExist(const QVariant &key)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(
        QStringLiteral("select count(*) from regioes where auf = cast(:auf as varchar(255))"));
    query->ParamByName(QStringLiteral("auf")).setAsString(key.toString());
    query->Open();
    // count(*) always returns one row, so field 0 exists. Any count above zero means the letters
    // are taken.
    const bool existe = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return existe;
}

double TRegioes::GetIcmsVenda()
{
    return qryDados->fieldByName(QStringLiteral("nicmsvenda"))->asFloat();
}

QString TRegioes::GetCodigoUF()
{
    return qryDados->fieldByName(QStringLiteral("acoduf"))->asString();
}

QString TRegioes::LocalizarCodigoUF(const QString &uf)
{
    // Stays empty unless Find succeeds. For example, "SP" with a row yields its acoduf, and
    // letters with no row yield "".
    QString codigo;
    if (Find(uf))
        codigo = GetCodigoUF();
    return codigo;
}

QString TRegioes::ObterCodigoUF(const QString &uf)
{
    // The shared pointer holds the module from TBizObj::New and releases it on return, or when the
    // look-up throws.
    const std::shared_ptr<TRegioes> regioes = TBizObj::New<TRegioes>(nullptr);
    return regioes->LocalizarCodigoUF(uf);
}

void TRegioes::qryDadosAfterOpenRegioes()
{
    // Runs after each open of qryDados. Only these three columns get the percentage validator;
    // nicmslocal and the other rate columns are not hooked here.
    for (const char *coluna : {"nicmsvenda", "nicmscompra", "mva"})
        HookValidator(qryDados->findField(QString::fromLatin1(coluna)),
                      &TValidadorCampos::ValidarPercentual);
}

void TRegioes::qryDadosNewRecord()
{
    // Every rate column of a new state starts at 0. destacaimpostoprafora starts as the false
    // character of BoolChars.
    for (const char *coluna : {"nicmsvenda",
                               "nicmscompra",
                               "nicmslocal",
                               "nicmsvenda_nc",
                               "nicmsvenda_imp",
                               "nicmsvenda_imp_nc",
                               "mva"})
        qryDados->fieldByName(QString::fromLatin1(coluna))->setAsFloat(0);
    qryDados->fieldByName(QStringLiteral("destacaimpostoprafora"))
        ->setAsString(QString(BoolChars[false]));
}
