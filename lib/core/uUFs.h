#pragma once

// The 27 federative units with their letters, names, regions and IBGE codes.
// The key and web-service code of the fiscal layer keep a wider list of their
// own; this one fills state combo boxes and checks typed states.

#include <QList>
#include <QString>
#include <QStringList>

struct TUFRec
{
    QString Regiao;
    QString UF;
    QString Nome;
    qint32 CodigoIBGE = 0;
};

using TUFArray = QList<TUFRec>;

class TUFs
{
public:
    static constexpr int Count = 27;

    // A fresh copy of the table on every call.
    static void CarregarTabela(TUFArray &tabela);
    static TUFArray CarregarTabela();
    // "AC,AL,...,TO": the letters in table order, no blanks.
    static QString ListaSiglas();
    static void PreencherLista(QStringList &lista);
    // Exact, case-sensitive match; -1 when none.
    static int IndiceDaUF(const QString &uf);
    // 99 for "EX" (abroad); -1 when the letters name no state.
    static qint32 CodigoIBGE(const QString &uf);
    // Raises uAppCore::EArgumentoInvalido for an index outside 0..26.
    static QString UFPorIndice(int indice);
    // Copies the first row of that code into rec and answers true; leaves rec
    // untouched and answers false when none.
    static bool ObterPorCodigoIBGE(qint32 codigo, TUFRec &rec);
};
