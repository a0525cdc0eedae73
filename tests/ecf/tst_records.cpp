/*
 * Checks the ECF record types through their setters and getters. It covers how TTotalizador
 * derives its code from name and rate, and how TDadosUltimaRZ lays out its CRLF-terminated
 * summary. It also checks that driver-style setter names reach the same members, how Find and the
 * list operations behave on TMeiosPgto and TTotalizadores, and the error and status-set types. The
 * helpers in the anonymous namespace build a record in one call, and Lines turns a summary into
 * its lines. Each test builds its own objects, so the tests share no state.
 */
#include "lib/ecf/uEcfRecords.h"

#include <gtest/gtest.h>

namespace {

// Goes through Currency::fromDouble, so expected values are built the same way the setters receive
// them. For example, 1234567.891 later prints as 1.234.567,89.
Currency Money(double value)
{
    return Currency::fromDouble(value);
}

// GetCodigo depends only on name and rate, so the code tests pass 0 as the value. The summary
// tests use the value as the printed amount.
std::shared_ptr<TTotalizador> Totalizador(const QString &nome, double aliquota, double valor)
{
    auto t = std::make_shared<TTotalizador>();
    t->SetNome(nome);
    t->SetAliquota(aliquota);
    t->SetValor(Money(valor));
    return t;
}

std::shared_ptr<TMeioPgto> Meio(const QString &descricao)
{
    auto m = std::make_shared<TMeioPgto>();
    m->SetDescricao(descricao);
    return m;
}

// Checks that the text ends in CRLF, then splits on it. The split leaves one empty element after
// the final CRLF, and removeLast drops it, so a summary of n lines gives n entries.
QStringList Lines(const QString &text)
{
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

} // namespace

TEST(EcfRecords, TotalizerCode)
{
    // In the rows whose name is a capital T or S followed by two digits, the code is those digits,
    // then the letter, then the rate times 100 padded to four digits. So 7.5 gives 0750 and 0.07
    // gives 0007, while 123.45 keeps all five digits (12345). Every other row keeps its name
    // unchanged, whatever the rate.
    struct Case
    {
        const char *nome;
        double aliquota;
        const char *codigo;
    } cases[] = {
        {"T01", 18.0, "01T1800"},
        {"S02", 5.0, "02S0500"},
        {"T03", 7.5, "03T0750"},
        {"T04", 0.07, "04T0007"},
        {"T10", 123.45, "10T12345"},
        {"F1", 18.0, "F1"},
        {"I1", 0.0, "I1"},
        {"Can-T", 0.0, "Can-T"},
        {"t01", 18.0, "t01"}, // only a capital T or S marks a rate totalizer
    };
    for (const Case &c : cases) {
        // Labels each failure with the row's name, since a failure inside the loop otherwise
        // reports only the shared line.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Totalizador(QString::fromUtf8(c.nome), c.aliquota, 0)->GetCodigo(),
                  QString::fromUtf8(c.codigo));
    }
}

TEST(EcfRecords, SummaryOfNewReductionData)
{
    // Declared const, so GetResumo and GetTotalizadores must both be callable on a const object.
    // Fresh counters print as six zeros, the zero date prints as 30/12/1899, and amounts print as
    // 0,00.
    const TDadosUltimaRZ dados;
    const QString expected = QStringLiteral("COO     = 000000\r\n"
                                            "COO_INI = 000000\r\n"
                                            "COO_FIN = 000000\r\n"
                                            "CDC     = 000000\r\n"
                                            "GRG     = 000000\r\n"
                                            "CRZ     = 000000\r\n"
                                            "CFD     = 000000\r\n"
                                            "GNF     = 000000\r\n"
                                            "CCF     = 000000\r\n"
                                            "CER     = 000000\r\n"
                                            "CFC     = 000000\r\n"
                                            "CRO     = 000000\r\n"
                                            "Data Mov    = 30/12/1899\r\n"
                                            "Acres ICMS  = 0,00\r\n"
                                            "Desc. ICMS  = 0,00\r\n"
                                            "Canc. ICMS  = 0,00\r\n"
                                            "Acres ISS   = 0,00\r\n"
                                            "Desc. ISS   = 0,00\r\n"
                                            "Canc. ISS   = 0,00\r\n"
                                            "Acres NF    = 0,00\r\n"
                                            "Desc. NF    = 0,00\r\n"
                                            "Canc. NF    = 0,00\r\n"
                                            "GT          = 0,00\r\n"
                                            "Vda. Brt Dia= 0,00\r\n"
                                            "Sangrias    = 0,00\r\n"
                                            "Suprimentos = 0,00\r\n"
                                            "Isentas ICMS= 0,00\r\n"
                                            "Isentas ISS = 0,00\r\n"
                                            "N Incid ICMS= 0,00\r\n"
                                            "N Incid ISS = 0,00\r\n"
                                            "S Trib  ICMS= 0,00\r\n"
                                            "S Trib  ISS = 0,00\r\n"
                                            "--------------------------------------------\r\n");
    EXPECT_EQ(dados.GetResumo(), expected);
    // The totalizer list exists from construction, so callers can Add to it directly. With it
    // empty, the summary ends at the dashed line.
    ASSERT_NE(dados.GetTotalizadores(), nullptr);
    EXPECT_EQ(dados.GetTotalizadores()->Count(), 0);
}

TEST(EcfRecords, SummaryPlacesEachMemberOnItsOwnLine)
{
    // Distinct values for every member, so a member printed on the wrong line shows.
    TDadosUltimaRZ d;
    d.SetCOO(1);
    d.SetCOOInicial(2);
    d.SetCOOFinal(3);
    d.SetCDC(4);
    d.SetGRG(5);
    d.SetCRZ(6);
    d.SetCFD(7);
    d.SetGNF(8);
    d.SetCCF(9);
    d.SetCER(10);
    d.SetCFC(11);
    // Counters are padded to six digits but never cut: CRO's seven digits print whole.
    d.SetCRO(1234567);
    // The three auxiliary counters and the indicator are set here but get no line in the summary;
    // the expected list below has nothing for them.
    d.SetContadorA(99);
    d.SetContadorB(98);
    d.SetContadorC(97);
    d.SetIndicador(true);
    d.SetDataMovimento(QDate(2024, 2, 29));
    d.SetAcrescimoICMS(Money(1.01));
    d.SetDescontoICMS(Money(1.02));
    d.SetCancelamentoICMS(Money(1.03));
    d.SetAcrescimoISS(Money(1.04));
    d.SetDescontoISS(Money(1.05));
    d.SetCancelamentoISS(Money(1.06));
    d.SetAcrescimoNF(Money(1.07));
    d.SetDescontoNF(Money(1.08));
    d.SetCancelamentoNF(Money(1.09));
    // Three decimals go in; the summary rounds to two and groups thousands with dots.
    d.SetGT(Money(1234567.891));
    // Unlike the other amounts, this setter takes a plain double rather than a Currency.
    d.SetVendaBrutaDiaria(1.11);
    d.SetSangrias(Money(1.12));
    d.SetSuprimentos(Money(1.13));
    d.SetIsentasICMS(Money(1.14));
    d.SetIsentasISS(Money(1.15));
    d.SetNaoIncidenciaICMS(Money(1.16));
    d.SetNaoIncidenciaISS(Money(1.17));
    d.SetSubstituicaoICMS(Money(1.18));
    // A negative amount keeps its minus sign in the summary: -1,19.
    d.SetSubstituicaoISS(Money(-1.19));
    d.GetTotalizadores()->Add(Totalizador(QStringLiteral("T01"), 18, 1234.5));
    d.GetTotalizadores()->Add(Totalizador(QStringLiteral("I1"), 0, 12.5));
    // A fourteen-letter name with value 0.004: the code column keeps only the first ten
    // characters, and the value rounds to 0,00.
    d.GetTotalizadores()->Add(Totalizador(QStringLiteral("ABCDEFGHIJKLMN"), 0, 0.004));

    const QStringList lines = Lines(d.GetResumo());
    // After the separator of 44 dashes, each totalizer prints its code, not its name, in a column
    // eleven characters wide (at most ten characters plus padding), then "= " and its value. For
    // example, 01T1800 takes seven characters plus four spaces.
    const QStringList expected = {
        QStringLiteral("COO     = 000001"),
        QStringLiteral("COO_INI = 000002"),
        QStringLiteral("COO_FIN = 000003"),
        QStringLiteral("CDC     = 000004"),
        QStringLiteral("GRG     = 000005"),
        QStringLiteral("CRZ     = 000006"),
        QStringLiteral("CFD     = 000007"),
        QStringLiteral("GNF     = 000008"),
        QStringLiteral("CCF     = 000009"),
        QStringLiteral("CER     = 000010"),
        QStringLiteral("CFC     = 000011"),
        QStringLiteral("CRO     = 1234567"),
        QStringLiteral("Data Mov    = 29/02/2024"),
        QStringLiteral("Acres ICMS  = 1,01"),
        QStringLiteral("Desc. ICMS  = 1,02"),
        QStringLiteral("Canc. ICMS  = 1,03"),
        QStringLiteral("Acres ISS   = 1,04"),
        QStringLiteral("Desc. ISS   = 1,05"),
        QStringLiteral("Canc. ISS   = 1,06"),
        QStringLiteral("Acres NF    = 1,07"),
        QStringLiteral("Desc. NF    = 1,08"),
        QStringLiteral("Canc. NF    = 1,09"),
        QStringLiteral("GT          = 1.234.567,89"),
        QStringLiteral("Vda. Brt Dia= 1,11"),
        QStringLiteral("Sangrias    = 1,12"),
        QStringLiteral("Suprimentos = 1,13"),
        QStringLiteral("Isentas ICMS= 1,14"),
        QStringLiteral("Isentas ISS = 1,15"),
        QStringLiteral("N Incid ICMS= 1,16"),
        QStringLiteral("N Incid ISS = 1,17"),
        QStringLiteral("S Trib  ICMS= 1,18"),
        QStringLiteral("S Trib  ISS = -1,19"),
        QString(44, u'-'),
        QStringLiteral("01T1800    = 1.234,50"),
        QStringLiteral("I1         = 12,50"),
        QStringLiteral("ABCDEFGHIJ = 0,00"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(EcfRecords, DriverNamesReachTheSameMembers)
{
    TDadosUltimaRZ d;
    // Each of these setters writes the same member that a summary-named getter reads back below,
    // so either naming can be used for the same record.
    d.SetCOO_INI(11);
    d.SetCOO_FIN(12);
    d.SetContadorAuxiliar1(21);
    d.SetContadorAuxiliar2(22);
    d.SetContadorAuxiliar3(23);
    d.SetSinalizadorRZ(true);
    d.SetAcrescimosICMS(Money(1));
    d.SetAcrescimosISS(Money(2));
    d.SetAcrescimosNF(Money(3));
    d.SetCancelamentosICMS(Money(4));
    d.SetCancelamentosISS(Money(5));
    d.SetCancelamentosNF(Money(6));
    d.SetDescontosICMS(Money(7));
    d.SetDescontosISS(Money(8));
    d.SetDescontosNF(Money(9));
    d.SetVendaBrutaDia(10.5);

    EXPECT_EQ(d.GetCOOInicial(), 11);
    EXPECT_EQ(d.GetCOOFinal(), 12);
    EXPECT_EQ(d.GetContadorA(), 21);
    EXPECT_EQ(d.GetContadorB(), 22);
    EXPECT_EQ(d.GetContadorC(), 23);
    EXPECT_TRUE(d.GetIndicador());
    EXPECT_EQ(d.GetAcrescimoICMS(), Money(1));
    EXPECT_EQ(d.GetAcrescimoISS(), Money(2));
    EXPECT_EQ(d.GetAcrescimoNF(), Money(3));
    EXPECT_EQ(d.GetCancelamentoICMS(), Money(4));
    EXPECT_EQ(d.GetCancelamentoISS(), Money(5));
    EXPECT_EQ(d.GetCancelamentoNF(), Money(6));
    EXPECT_EQ(d.GetDescontoICMS(), Money(7));
    EXPECT_EQ(d.GetDescontoISS(), Money(8));
    EXPECT_EQ(d.GetDescontoNF(), Money(9));
    EXPECT_EQ(d.GetVendaBrutaDiaria(), 10.5);

    // On TMeioPgto, SetIndicador and GetVinculado share one flag.
    TMeioPgto meio;
    meio.SetIndicador(true);
    EXPECT_TRUE(meio.GetVinculado());
}

TEST(EcfRecords, FindMatchesExactlyAndReturnsTheFirst)
{
    TMeiosPgto meios;
    // With the null entry at index 0, the three Add calls land at indexes 1 to 3, so Find has to
    // step past the null before any comparison.
    meios.SetCount(1); // a null entry must not trip the search
    auto dinheiro = Meio(QStringLiteral("Dinheiro"));
    auto primeiro = Meio(QStringLiteral("Cartao"));
    auto segundo = Meio(QStringLiteral("Cartao"));
    meios.Add(dinheiro);
    meios.Add(primeiro);
    meios.Add(segundo);

    // Two entries share the description; Find returns the one added first.
    EXPECT_EQ(meios.Find(QStringLiteral("Cartao")), primeiro);
    // Matching is exact: a difference in case or a trailing blank finds nothing and returns null.
    EXPECT_EQ(meios.Find(QStringLiteral("DINHEIRO")), nullptr);
    EXPECT_EQ(meios.Find(QStringLiteral("Dinheiro ")), nullptr);
    EXPECT_EQ(meios.Find(QStringLiteral("Dinheiro")), dinheiro);

    TTotalizadores totais;
    auto t01 = Totalizador(QStringLiteral("T01"), 18, 1);
    totais.Add(t01);
    totais.Add(Totalizador(QStringLiteral("T01"), 7, 2));
    // TTotalizadores::Find compares names the same way: of two entries named T01 with different
    // rates, the first one added comes back.
    EXPECT_EQ(totais.Find(QStringLiteral("T01")), t01);
    EXPECT_EQ(totais.Find(QStringLiteral("t01")), nullptr);
    EXPECT_EQ(totais.Find(QStringLiteral("01T1800")), nullptr); // by name, not by code
}

TEST(EcfRecords, ListOperations)
{
    TTotalizadores lista;
    auto a = Totalizador(QStringLiteral("A"), 0, 0);
    auto b = Totalizador(QStringLiteral("B"), 0, 0);
    auto c = Totalizador(QStringLiteral("C"), 0, 0);

    // Add returns the index the item took: 0, then 1.
    EXPECT_EQ(lista.Add(a), 0);
    EXPECT_EQ(lista.Add(c), 1);
    // Insert at 1 shifts c to index 2, giving a, b, c.
    lista.Insert(1, b);
    EXPECT_EQ(lista.First(), a);
    EXPECT_EQ(lista.Get(1), b);
    EXPECT_EQ(lista.Last(), c);
    EXPECT_EQ(lista.IndexOf(c), 2);

    // Remove returns the index the item had, and -1 when it is absent, leaving the list unchanged.
    EXPECT_EQ(lista.Remove(b), 1);
    EXPECT_EQ(lista.Remove(b), -1);
    EXPECT_EQ(lista.IndexOf(b), -1);
    EXPECT_EQ(lista.Count(), 2);

    // Put overwrites index 0 in place without shifting, so the list becomes b, c.
    lista.Put(0, b);
    EXPECT_EQ(lista.First(), b);

    // Growing through SetCount pads with null entries; shrinking drops items from the end, so
    // SetCount(1) keeps only b.
    lista.SetCount(4);
    EXPECT_EQ(lista.Count(), 4);
    EXPECT_EQ(lista.Get(3), nullptr);
    lista.SetCount(1);
    EXPECT_EQ(lista.Last(), b);

    // An index outside 0..Count-1 throws EListError rather than returning null. Insert at 3 in a
    // one-item list is past the end and throws too.
    EXPECT_THROW(lista.Get(1), EListError);
    EXPECT_THROW(lista.Get(-1), EListError);
    EXPECT_THROW(lista.Insert(3, a), EListError);
    // On an empty list, First and Last throw rather than returning null.
    lista.SetCount(0);
    EXPECT_THROW(lista.First(), EListError);
    EXPECT_THROW(lista.Last(), EListError);
}

TEST(EcfRecords, PrinterErrorCarriesCode)
{
    try {
        throw EECFError(-1, QStringLiteral("Impressora Desligada"));
    } catch (const EECFError &e) {
        EXPECT_EQ(e.Codigo(), -1);
        EXPECT_EQ(e.message(), QStringLiteral("Impressora Desligada"));
    }

    // Built from a message alone, the error's code starts at 0; SetCodigo changes it afterwards
    // without touching the message.
    EECFError semCodigo(QStringLiteral("x"));
    EXPECT_EQ(semCodigo.Codigo(), 0);
    semCodigo.SetCodigo(42);
    EXPECT_EQ(semCodigo.Codigo(), 42);
    EXPECT_EQ(semCodigo.message(), QStringLiteral("x"));
}

TEST(EcfRecords, StatusSetBits)
{
    // Elements 0 to 12 live as bits of Value(): including 0, 2 and 12 gives 1 + 4 + 4096 = 4109.
    TEcfStatus status;
    EXPECT_TRUE(status.IsEmpty());
    status.Include(0);
    status.Include(2);
    status.Include(12);
    EXPECT_EQ(status.Value(), 1 + 4 + 4096);
    EXPECT_TRUE(status.Contains(2));
    EXPECT_FALSE(status.Contains(1));
    status.Exclude(2);
    EXPECT_EQ(status.Value(), 1 + 4096);

    // FromValue drops bits above element 12 rather than refusing them.
    EXPECT_EQ(TEcfStatus::FromValue(0xFFFF).Value(), 0x1FFF); // only the 13 elements
    // An element outside 0..12 throws Exception, in Include and Contains alike.
    EXPECT_THROW(status.Include(13), Exception);
    EXPECT_THROW(status.Contains(-1), Exception);

    TEcfStatus outro;
    outro.Include(5);
    // The += operator is a union: element 5 joins while 0 and 12 stay.
    status += outro;
    EXPECT_TRUE(status.Contains(5));
    EXPECT_TRUE(status.Contains(12));
}
