/*
 * Tests the table of Brazilian states and its lookups. CarregarTabela returns, or fills, a table
 * of 27 rows ordered by state name, each with region, two-letter code, upper-case name and IBGE
 * code. The index functions work on that same order. Lookups by letters are exact and
 * case-sensitive, an index outside the table throws EArgumentoInvalido, and an IBGE lookup that
 * finds nothing leaves the output record as it was.
 */
#include "lib/core/uUFs.h"

#include "lib/core/uAppCore.h"

#include <gtest/gtest.h>

#include <QSet>

// Lets gtest print QString values as readable text in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

TEST(UFs, TableHoldsEveryStateInOrder)
{
    const TUFArray tabela = TUFs::CarregarTabela();
    ASSERT_EQ(tabela.size(), 27);
    // The sets catch duplicates: 27 rows must give 27 distinct codes and 27 distinct letter pairs.
    QSet<qint32> codes;
    QSet<QString> letters;
    for (const TUFRec &rec : tabela) {
        codes.insert(rec.CodigoIBGE);
        letters.insert(rec.UF);
        EXPECT_EQ(rec.UF.size(), 2);
        // Names are stored in upper case with their accents, so toUpper must leave them unchanged.
        EXPECT_EQ(rec.Nome, rec.Nome.toUpper());
    }
    EXPECT_EQ(codes.size(), 27);
    EXPECT_EQ(letters.size(), 27);

    struct Row
    {
        int index;
        const char *regiao, *uf, *nome;
        qint32 ibge;
    };
    // The expected row at each index. The test fixes the exact order, so any change of order shows
    // up here and in the index tests below.
    const Row rows[] = {
        {0, "N", "AC", "ACRE", 12},
        {1, "NE", "AL", "ALAGOAS", 27},
        {2, "N", "AP", "AMAPÁ", 16},
        {3, "N", "AM", "AMAZONAS", 13},
        {4, "NE", "BA", "BAHIA", 29},
        {5, "NE", "CE", "CEARÁ", 23},
        {6, "CO", "DF", "DISTRITO FEDERAL", 53},
        {7, "SE", "ES", "ESPÍRITO SANTO", 32},
        {8, "CO", "GO", "GOIÁS", 52},
        {9, "NE", "MA", "MARANHÃO", 21},
        {10, "CO", "MT", "MATO GROSSO", 51},
        {11, "CO", "MS", "MATO GROSSO DO SUL", 50},
        {12, "SE", "MG", "MINAS GERAIS", 31},
        {13, "N", "PA", "PARÁ", 15},
        {14, "NE", "PB", "PARAÍBA", 25},
        {15, "S", "PR", "PARANÁ", 41},
        {16, "NE", "PE", "PERNAMBUCO", 26},
        {17, "NE", "PI", "PIAUÍ", 22},
        {18, "SE", "RJ", "RIO DE JANEIRO", 33},
        {19, "NE", "RN", "RIO GRANDE DO NORTE", 24},
        {20, "S", "RS", "RIO GRANDE DO SUL", 43},
        {21, "N", "RO", "RONDÔNIA", 11},
        {22, "N", "RR", "RORAIMA", 14},
        {23, "S", "SC", "SANTA CATARINA", 42},
        {24, "SE", "SP", "SÃO PAULO", 35},
        {25, "NE", "SE", "SERGIPE", 28},
        {26, "N", "TO", "TOCANTINS", 17},
    };
    // Guards this expected list itself against a missing row.
    ASSERT_EQ(std::size(rows), std::size_t(27));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.uf);
        const TUFRec &rec = tabela.at(row.index);
        // The literals are UTF-8, so the accented names compare correctly.
        EXPECT_EQ(rec.Regiao, QString::fromUtf8(row.regiao));
        EXPECT_EQ(rec.UF, QString::fromUtf8(row.uf));
        EXPECT_EQ(rec.Nome, QString::fromUtf8(row.nome));
        EXPECT_EQ(rec.CodigoIBGE, row.ibge);
    }
}

TEST(UFs, CallersGetAFreshTableEveryTime)
{
    // The caller gets its own copy, so the edit below must not reach the table.
    TUFArray tabela = TUFs::CarregarTabela();
    tabela[0].UF = QStringLiteral("XX");
    // This overload overwrites the array it is given rather than appending, since the size stays
    // 27 and "AC" comes back.
    TUFs::CarregarTabela(tabela);
    EXPECT_EQ(tabela.size(), 27);
    EXPECT_EQ(tabela.at(0).UF, QStringLiteral("AC"));
}

TEST(UFs, ListsOfLetters)
{
    const QString siglas = TUFs::ListaSiglas();
    // 27 two-letter codes joined by 26 commas: 27 × 2 + 26 = 80.
    EXPECT_EQ(siglas.size(), 80);
    EXPECT_TRUE(siglas.startsWith(QStringLiteral("AC,AL,AP,AM,")));
    EXPECT_TRUE(siglas.endsWith(QStringLiteral(",SE,TO")));

    QStringList lista{QStringLiteral("old")};
    // The "old" entry must be gone, so PreencherLista replaces what the list held.
    TUFs::PreencherLista(lista);
    EXPECT_EQ(lista.join(QLatin1Char(',')), siglas);
}

TEST(UFs, LookupsByLettersAreExact)
{
    // "EX" has no index yet CodigoIBGE gives 99 for it. Every other unknown text, whether lower
    // case, too short, with a trailing blank or a list, gives -1 for both lookups.
    const struct
    {
        const char *uf;
        int indice;
        qint32 ibge;
    } cases[] = {{"SP", 24, 35},
                 {"AC", 0, 12},
                 {"TO", 26, 17},
                 {"sp", -1, -1},
                 {"EX", -1, 99},
                 {"", -1, -1},
                 {"S", -1, -1},
                 {"SP ", -1, -1},
                 {"AC,AL", -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(TUFs::IndiceDaUF(QString::fromLatin1(c.uf)), c.indice);
        EXPECT_EQ(TUFs::CodigoIBGE(QString::fromLatin1(c.uf)), c.ibge);
    }
}

TEST(UFs, LettersByIndexStayInsideTheTable)
{
    // UFPorIndice and IndiceDaUF undo each other for every index from 0 to Count - 1.
    for (int i = 0; i < TUFs::Count; ++i)
        EXPECT_EQ(TUFs::IndiceDaUF(TUFs::UFPorIndice(i)), i);
    for (int bad : {-1, 27, 1000}) {
        SCOPED_TRACE(bad);
        try {
            TUFs::UFPorIndice(bad);
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            // The exception message must name the rejected index.
            EXPECT_TRUE(e.message().contains(QString::number(bad)));
        }
    }
}

TEST(UFs, RowByIbgeCode)
{
    TUFRec rec;
    ASSERT_TRUE(TUFs::ObterPorCodigoIBGE(35, rec));
    EXPECT_EQ(rec.UF, QStringLiteral("SP"));
    EXPECT_EQ(rec.Nome, QStringLiteral("SÃO PAULO"));

    // A filled record that each failed lookup must leave unchanged.
    TUFRec untouched{QStringLiteral("r"), QStringLiteral("u"), QStringLiteral("n"), 7};
    // 10 also fails, one below 11, the lowest code in the table.
    for (qint32 code : {99, 0, -1, 10}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(TUFs::ObterPorCodigoIBGE(code, untouched));
        EXPECT_EQ(untouched.UF, QStringLiteral("u"));
        EXPECT_EQ(untouched.CodigoIBGE, 7);
    }
}

} // namespace
