/*
 * Serves a fixed table of the federative units from one constant array. Every lookup scans that
 * array in order, and the public TUFRec records are built from its rows only on request, through
 * toRec. The letters are read as Latin-1, while the regions and names, some of them accented, are
 * decoded as UTF-8. The rows are sorted by name, and that order fixes both the indexes and the
 * order of the letter list.
 */
#include "lib/core/uUFs.h"

#include "lib/core/uAppCore.h"

namespace {

struct Row
{
    const char *regiao;
    const char *uf;
    const char *nome;
    qint32 ibge;
};

// The size is tied to Count: one row too many fails to compile, and one too few leaves a trailing
// row with null pointers and code 0.
const Row kTabela[TUFs::Count] = {
    {"N", "AC", "ACRE", 12},
    {"NE", "AL", "ALAGOAS", 27},
    {"N", "AP", "AMAPÁ", 16},
    {"N", "AM", "AMAZONAS", 13},
    {"NE", "BA", "BAHIA", 29},
    {"NE", "CE", "CEARÁ", 23},
    {"CO", "DF", "DISTRITO FEDERAL", 53},
    {"SE", "ES", "ESPÍRITO SANTO", 32},
    {"CO", "GO", "GOIÁS", 52},
    {"NE", "MA", "MARANHÃO", 21},
    {"CO", "MT", "MATO GROSSO", 51},
    {"CO", "MS", "MATO GROSSO DO SUL", 50},
    {"SE", "MG", "MINAS GERAIS", 31},
    {"N", "PA", "PARÁ", 15},
    {"NE", "PB", "PARAÍBA", 25},
    {"S", "PR", "PARANÁ", 41},
    {"NE", "PE", "PERNAMBUCO", 26},
    {"NE", "PI", "PIAUÍ", 22},
    {"SE", "RJ", "RIO DE JANEIRO", 33},
    {"NE", "RN", "RIO GRANDE DO NORTE", 24},
    {"S", "RS", "RIO GRANDE DO SUL", 43},
    {"N", "RO", "RONDÔNIA", 11},
    {"N", "RR", "RORAIMA", 14},
    {"S", "SC", "SANTA CATARINA", 42},
    {"SE", "SP", "SÃO PAULO", 35},
    {"NE", "SE", "SERGIPE", 28},
    {"N", "TO", "TOCANTINS", 17},
};

TUFRec toRec(const Row &row)
{
    return TUFRec{QString::fromUtf8(row.regiao),
                  QString::fromLatin1(row.uf),
                  QString::fromUtf8(row.nome),
                  row.ibge};
}

} // namespace

void TUFs::CarregarTabela(TUFArray &tabela)
{
    // Clearing first means the caller's list holds exactly Count records afterwards, whatever it
    // held before.
    tabela.clear();
    tabela.reserve(Count);
    for (const Row &row : kTabela)
        tabela.append(toRec(row));
}

TUFArray TUFs::CarregarTabela()
{
    TUFArray tabela;
    CarregarTabela(tabela);
    return tabela;
}

QString TUFs::ListaSiglas()
{
    // For example, the result begins "AC,AL,AP", in table order.
    QStringList siglas;
    PreencherLista(siglas);
    return siglas.join(QLatin1Char(','));
}

void TUFs::PreencherLista(QStringList &lista)
{
    lista.clear();
    for (const Row &row : kTabela)
        lista.append(QString::fromLatin1(row.uf));
}

int TUFs::IndiceDaUF(const QString &uf)
{
    for (int i = 0; i < Count; ++i) {
        // The comparison is exact, so "sp" or " SP" answers -1.
        if (uf == QLatin1String(kTabela[i].uf))
            return i;
    }
    return -1;
}

qint32 TUFs::CodigoIBGE(const QString &uf)
{
    // "EX" has no row and is checked before the table. So CodigoIBGE("EX") is 99 even though
    // IndiceDaUF("EX") is -1.
    if (uf == QLatin1String("EX"))
        return 99;
    const int indice = IndiceDaUF(uf);
    // For example, "SP" is at index 24, which gives 35.
    return indice < 0 ? -1 : kTabela[indice].ibge;
}

QString TUFs::UFPorIndice(int indice)
{
    if (indice < 0 || indice >= Count) {
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Índice de UF fora da faixa (0..%1): %2").arg(Count - 1).arg(indice));
    }
    return QString::fromLatin1(kTabela[indice].uf);
}

// Each code in the table is distinct, so the first match is the only one. 99 finds no row, so "EX"
// cannot be looked up by code.
bool TUFs::ObterPorCodigoIBGE(qint32 codigo, TUFRec &rec)
{
    for (const Row &row : kTabela) {
        if (row.ibge == codigo) {
            rec = toRec(row);
            return true;
        }
    }
    return false;
}
