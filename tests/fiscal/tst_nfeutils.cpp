// The NF-e side's key, codes, texts, offsets, exceptions and reply catalogue.

#include "src/fiscal/uNFeUtils.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <gtest/gtest.h>

#include <vector>

using mdfedoc::FixedFiscalClock;

namespace {

TEST(NFeException, CreatePorCodigoTakesTheLastRowOfTheCode)
{
    // Each row pairs a reply code with the whole message CreatePorCodigo should build; 135 appears
    // twice in the catalogue and its expected text is the later NFC-e row, which shows the last
    // row of a code is the one used.
    struct
    {
        int code;
        const char *message;
    } cases[] = {
        {128, "Erro: 128-Lote de Evento Processado\r\nAmbiente: 2"},
        {135, "Erro: 135-Evento registrado e vinculado a NFC-e\r\nAmbiente: 2"},
        {100, "Erro: 100-Autorizado o uso da NF-e\r\nAmbiente: 2"},
        // Outside the catalogue the message still names the code.
        {1, "Erro: 001-\r\nAmbiente: 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Ambiente 2 and a tiny XML are passed so each accessor can be checked against exactly
        // what went in.
        const ENfeException e = ENfeException::CreatePorCodigo(c.code, 2, QStringLiteral("<r/>"));
        EXPECT_EQ(e.message().toStdString(), c.message);
        EXPECT_EQ(e.cStat(), c.code);
        EXPECT_EQ(e.ambiente(), 2);
        EXPECT_EQ(e.Xml(), QStringLiteral("<r/>"));
    }
}

TEST(NFeException, OtherConstructors)
{
    const ENfeException codigo
        = ENfeException::CreateCodigo(7, QStringLiteral("falha"), 1, QStringLiteral("<x/>"));
    // CreateCodigo pads the code to three digits, 7 becoming "007", in the same layout as
    // CreatePorCodigo, but the text comes from the caller and not from the catalogue.
    EXPECT_EQ(codigo.message(), QStringLiteral("Erro: 007-falha\r\nAmbiente: 1"));
    EXPECT_EQ(codigo.cStat(), 7);
    EXPECT_EQ(codigo.ambiente(), 1);
    EXPECT_EQ(codigo.Xml(), QStringLiteral("<x/>"));

    // The list fills the printf-style placeholders in order: %d takes 12 and %s takes "ok", giving
    // "Lote 12: ok".
    const ENfeException fmt = ENfeException::CreateFmt(
        QStringLiteral("Lote %d: %s"), QStringLiteral("<y/>"), {12, QStringLiteral("ok")});
    EXPECT_EQ(fmt.message(), QStringLiteral("Lote 12: ok"));
    EXPECT_EQ(fmt.Xml(), QStringLiteral("<y/>"));

    EXPECT_EQ(ENfeRespostaInvalida::Create(QStringLiteral("vazio")).message(),
              QStringLiteral("NF-E: O servidor retornou uma resposta inválida: vazio"));

    // A timeout is expected to be catchable as EnfeCoreError with its message kept; the second
    // block expects Create to be catchable as EnfeXmlError.
    try {
        throw ENfeTimeOutException(QStringLiteral("t"));
    } catch (const EnfeCoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("t"));
    }
    try {
        throw ENfeException::Create(QStringLiteral("x"), QString());
    } catch (const EnfeXmlError &) {
    }
}

TEST(NFeReplyCatalogue, CodesInTheCatalogueOrder)
{
    // The ranges follow the catalogue's own order, not numeric order: 128 and 135 come back after
    // 124, and 369 sits before 344. Each part "a-b" expands to a through b inclusive.
    const char *ranges = "100-114,128,135,124,128,135-140,142,150-151,155,201-299,301-303,321-322,"
                         "327-343,369,344-362,364-368,370,401-411,417-418,420,450-455,461,465-468,"
                         "478-494,501-565,567-568,570,572-580,587-588,590-592,594-619,621-635,"
                         "650-651,653-657,659-663,678-695,697-721,723-743,745-746,748-763,765-769,"
                         "771-775,777-783,785-794,796,798-800,805-807,998-999";
    std::vector<int> codes;
    // A part with no dash splits into a single bound, so first() and last() agree and the part
    // adds just that one code.
    for (const QString &part : QString::fromLatin1(ranges).split(QLatin1Char(','))) {
        const QStringList bounds = part.split(QLatin1Char('-'));
        for (int c = bounds.first().toInt(); c <= bounds.last().toInt(); ++c)
            codes.push_back(c);
    }
    // The sizes are asserted first so that the row-by-row comparison below cannot index past the
    // end of the catalogue.
    ASSERT_EQ(codes.size(), NFeMensagensRetorno.size());
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(NFeMensagensRetorno[i].Codigo, codes[i]) << "row " << i;

    // The texts of the two repeated codes are gathered in catalogue order, so the check also shows
    // which row comes first.
    std::vector<QString> rows128, rows135;
    for (const auto &row : NFeMensagensRetorno) {
        if (row.Codigo == 128)
            rows128.push_back(QString::fromUtf8(row.Mensagem));
        if (row.Codigo == 135)
            rows135.push_back(QString::fromUtf8(row.Mensagem));
    }
    EXPECT_EQ(rows128,
              (std::vector<QString>{QStringLiteral("Lote de Evento Processado"),
                                    QStringLiteral("Lote de Evento Processado")}));
    EXPECT_EQ(rows135,
              (std::vector<QString>{QStringLiteral("Evento registrado e vinculado a NF-e"),
                                    QStringLiteral("Evento registrado e vinculado a NFC-e")}));
    // The lambda returns the message of the first row with the code, or an empty string when no
    // row has it.
    auto text = [](int code) {
        for (const auto &row : NFeMensagensRetorno) {
            if (row.Codigo == code)
                return QString::fromUtf8(row.Mensagem);
        }
        return QString();
    };
    EXPECT_EQ(text(103), QStringLiteral("Lote recebido com sucesso"));
    EXPECT_EQ(text(110), QStringLiteral("Uso Denegado"));
    EXPECT_EQ(text(150),
              QStringLiteral("Autorizado o uso da NF-e, autorização concedida fora de prazo"));
    EXPECT_EQ(text(204), QStringLiteral("Rejeição: Duplicidade de NF-e"));
    EXPECT_EQ(text(999),
              QStringLiteral("Rejeição: Erro não catalogado (informar a mensagem de erro "
                             "capturado no tratamento da exceção)"));
}

TEST(NFeKey, BuiltLikeTheManifestKey)
{
    const TDateTime emissao = EncodeDataHora(QDate(2024, 3, 15), QTime(9, 0));
    QString chave;
    // The formatted CNPJ is accepted: only its 14 digits land in the key at offset 6, the model 55
    // at offset 20, and the seventh argument 0 gives '1' at offset 34.
    GerarChaveAcessoNFe(
        35, QStringLiteral("12.345.678/0001-95"), 55, emissao, 1, 124, 0, 1234567, chave);
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12345678000195"));
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("55"));
    EXPECT_EQ(chave.at(34), QLatin1Char('1'));
    EXPECT_TRUE(ValidarChaveAcesso(chave));
    // Only the first 43 characters are compared with GerarChaveAcesso called with the bare digits;
    // the 44th is kept out of the comparison on both sides.
    EXPECT_EQ(
        chave.left(43) + QLatin1Char('x'),
        GerarChaveAcesso(35, QStringLiteral("12345678000195"), 55, emissao, 1, 124, 0, 1234567)
                .left(43)
            + QLatin1Char('x'));

    // The same call with model 65 and seventh argument 1 gives '2' at offset 34.
    GerarChaveAcessoNFe(
        35, QStringLiteral("12345678000195"), 65, emissao, 1, 124, 1, 1234567, chave);
    EXPECT_EQ(chave.at(34), QLatin1Char('2'));

    EXPECT_EQ(GerarCodigoNumericoNFe(QStringLiteral("12.345.678/0001-95"), 124, 1), 26690626);
}

TEST(NFeStateCode, AddsAN)
{
    // CodigoUFNFe knows "AN" while CodigoUF does not; an unknown code gives an empty string in
    // both.
    EXPECT_EQ(CodigoUFNFe(QStringLiteral("AN")), QStringLiteral("91"));
    EXPECT_EQ(CodigoUFNFe(QStringLiteral("SP")), QStringLiteral("35"));
    EXPECT_EQ(CodigoUFNFe(QStringLiteral("XX")), QString());
    EXPECT_EQ(CodigoUF(QStringLiteral("AN")), QString());
}

TEST(NFeText, CollapseOnlyWhenAsked)
{
    // Without collapse a tab becomes two spaces. With collapse, runs become one space and the ends
    // are trimmed. The dash becomes '-', "Nº" becomes "No", & and quotes are escaped, and CR, LF
    // and control characters are dropped.
    struct
    {
        QString input;
        bool collapse;
        QString expected;
    } cases[] = {
        {QStringLiteral("a  b\tc"), false, QStringLiteral("a  b  c")},
        {QStringLiteral("a  b\tc"), true, QStringLiteral("a b c")},
        {QStringLiteral(" 10 \u2013 20 "), true, QStringLiteral("10 - 20")},
        {QStringLiteral("N\u00BA & \"x\""), false, QStringLiteral("No &amp; &quot;x&quot;")},
        {QStringLiteral("a\r\nb\x02"), true, QStringLiteral("ab")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(TratarTextoXmlNFe(c.input, c.collapse), c.expected);
    }
}

TEST(NFeDates, OffsetTexts)
{
    {
        // The clock is fixed at an offset of -180 minutes with 600 ms in its time; the expected
        // texts below show the milliseconds dropped.
        FixedFiscalClock clock(-180, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 600)));
        EXPECT_EQ(FusoHorarioMinutosNFe(), -180);
        EXPECT_EQ(FusoHorarioTextoNFe(), QStringLiteral("-03:00"));
        // The offset written is the clock's -03:00, not one worked out for the January date passed
        // in.
        EXPECT_EQ(DataHoraComFusoNFe(EncodeDataHora(QDate(2024, 1, 2), QTime(3, 4, 5))),
                  QStringLiteral("2024-01-02T03:04:05-03:00"));
        EXPECT_EQ(DataHoraAtualComFusoNFe(), QStringLiteral("2024-03-05T14:07:09-03:00"));
    }
    {
        // A clock ahead of UTC is written as ahead.
        FixedFiscalClock clock(120, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        EXPECT_EQ(DataHoraAtualComFusoNFe(), QStringLiteral("2024-03-05T14:07:09+02:00"));
    }
    // A null variant gives a null result. Unpadded fields such as "3-5T9:07" are read, and the
    // missing seconds become zero.
    EXPECT_TRUE(VarToDataHoraNFe(QVariant()).isNull());
    EXPECT_EQ(VarToDataHoraNFe(QStringLiteral("2024-3-5T9:07")).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    EXPECT_TRUE(CarregarXmlNFe(QStringLiteral("<NFe/>")));
    // With true the digits in the set are dropped and the rest kept, so "1.2-3" gives ".-".
    EXPECT_EQ(FiltrarCaracteresNFe(QStringLiteral("1.2-3"), DigitosSet(), true),
              QStringLiteral(".-"));
}

} // namespace
