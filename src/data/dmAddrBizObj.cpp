/*
 * Maps each address property to one fixed column of the working data set; every string accessor
 * goes through SetText and GetText, which look the column up by name on each call, so a descendant
 * changes a column by overriding a single getter or setter.
 */
#include "src/data/dmAddrBizObj.h"

TAddrBizObj::TAddrBizObj(QObject *owner)
    : TDataSetBizObj(owner)
{}

void TAddrBizObj::SetText(const QString &field, const QString &value)
{
    // Writes the value through the field's string form; the data set returned by GetDataSet() must
    // have a column of that name.
    GetDataSet()->fieldByName(field)->setAsString(value);
}

QString TAddrBizObj::GetText(const QString &field)
{
    return GetDataSet()->fieldByName(field)->asString();
}

void TAddrBizObj::SetEndereco(const QString &value)
{
    SetText(QStringLiteral("aendereco"), value);
}
QString TAddrBizObj::GetEndereco()
{
    return GetText(QStringLiteral("aendereco"));
}
void TAddrBizObj::SetBairro(const QString &value)
{
    SetText(QStringLiteral("abairro"), value);
}
QString TAddrBizObj::GetBairro()
{
    return GetText(QStringLiteral("abairro"));
}
void TAddrBizObj::SetCidade(const QString &value)
{
    SetText(QStringLiteral("acidade"), value);
}
QString TAddrBizObj::GetCidade()
{
    return GetText(QStringLiteral("acidade"));
}
void TAddrBizObj::SetUf(const QString &value)
{
    SetText(QStringLiteral("auf"), value);
}
QString TAddrBizObj::GetUf()
{
    return GetText(QStringLiteral("auf"));
}
void TAddrBizObj::SetCep(const QString &value)
{
    SetText(QStringLiteral("acep"), value);
}
QString TAddrBizObj::GetCep()
{
    return GetText(QStringLiteral("acep"));
}
void TAddrBizObj::SetFone(const QString &value)
{
    SetText(QStringLiteral("afone"), value);
}
QString TAddrBizObj::GetFone()
{
    return GetText(QStringLiteral("afone"));
}
void TAddrBizObj::SetEmail(const QString &value)
{
    SetText(QStringLiteral("aemail"), value);
}
QString TAddrBizObj::GetEmail()
{
    return GetText(QStringLiteral("aemail"));
}
void TAddrBizObj::SetSite(const QString &value)
{
    SetText(QStringLiteral("asite"), value);
}
QString TAddrBizObj::GetSite()
{
    return GetText(QStringLiteral("asite"));
}

qint32 TAddrBizObj::GetNumero()
{
    // Read as an integer straight from the field rather than through GetText, and not virtual, so
    // descendants cannot redirect it.
    return GetDataSet()->fieldByName(QStringLiteral("nnumero"))->asInteger();
}

QString TAddrBizObj::GetCodMunicipio()
{
    return GetText(QStringLiteral("cod_municipio"));
}
