// The MDF-e exception family and the catalogue of reply codes.

#include "lib/core/uAppCore.h"
#include "src/fiscal/uMDFeExceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// CreateCodigo pads the code to three digits (5 becomes "005"), joins it to the text with "-",
// adds "\r\nAmbiente: " and the environment, and keeps the XML as given.
TEST(MDFeException, CreateCodigoKeepsCodeEnvironmentAndXml)
{
    const EMDFeException e
        = EMDFeException::CreateCodigo(5, QStringLiteral("x"), 2, QStringLiteral("<a/>"));
    EXPECT_EQ(e.message(), QStringLiteral("Erro: 005-x\r\nAmbiente: 2"));
    EXPECT_EQ(e.Codigo(), 5);
    EXPECT_EQ(e.Ambiente(), 2);
    EXPECT_EQ(e.Xml(), QStringLiteral("<a/>"));
}

// CreateRetorno copies cStat verbatim into the message but parses it for Codigo. Empty or
// non-numeric text ("", "abc") gives 0, and "1001" keeps all four digits. Unlike CreateCodigo, it
// adds a "Versão Aplicativo" line taken from verAplic.
TEST(MDFeException, CreateRetornoReadsTheReply)
{
    struct
    {
        const char *cStat;
        int codigo;
    } cases[] = {{"539", 539}, {"", 0}, {"abc", 0}, {"1001", 1001}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cStat);
        TmdfeRetornoEnvio retorno;
        retorno.cStat = QString::fromLatin1(c.cStat);
        retorno.xMotivo = QStringLiteral("Rejeição: motivo");
        retorno.tpAmb = 2;
        retorno.verAplic = QStringLiteral("SVRS2024");
        const EMDFeRejeitadoException e
            = EMDFeRejeitadoException::CreateRetorno(retorno, QStringLiteral("<MDFe/>"));
        EXPECT_EQ(e.message(),
                  QStringLiteral("Erro: %1-Rejeição: motivo\r\nAmbiente: 2\r\nVersão Aplicativo: "
                                 "SVRS2024")
                      .arg(QString::fromLatin1(c.cStat)));
        EXPECT_EQ(e.Codigo(), c.codigo);
        EXPECT_EQ(e.Ambiente(), 2);
        EXPECT_EQ(e.Xml(), QStringLiteral("<MDFe/>"));
    }
}

// Create uses the message verbatim and leaves code and environment at 0. CreateFmt replaces each
// %s with the next list item.
TEST(MDFeException, PlainAndFormattedConstructors)
{
    const EMDFeException plain = EMDFeException::Create(QStringLiteral("falhou"), QString());
    EXPECT_EQ(plain.message(), QStringLiteral("falhou"));
    EXPECT_TRUE(plain.Xml().isEmpty());
    EXPECT_EQ(plain.Codigo(), 0);
    EXPECT_EQ(plain.Ambiente(), 0);

    const EMDFeValidationError v
        = EMDFeValidationError::CreateFmt(QStringLiteral("Erro de validação do Lote: %s"),
                                          {QStringLiteral("cUF")},
                                          QStringLiteral("<x/>"));
    EXPECT_EQ(v.message(), QStringLiteral("Erro de validação do Lote: cUF"));
    EXPECT_EQ(v.Xml(), QStringLiteral("<x/>"));

    // Create for an invalid reply prefixes the given text with the fixed invalid-response
    // sentence.
    const EMDFeRespostaInvalida r = EMDFeRespostaInvalida::Create(QStringLiteral("<html>"));
    EXPECT_EQ(r.message(),
              QStringLiteral("MDF-E: O servidor retornou uma resposta inválida: <html>"));
}

// Throws a copy of raised typed by its declared type E and reports whether a Handler clause takes
// it. The catch-all turns any other outcome into false instead of letting the exception escape the
// test.
template<typename Handler, typename E>
bool caughtAs(const E &raised)
{
    try {
        throw raised;
    } catch (const Handler &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A rejection is caught as EMDFeException, EMDFeXmlError and EMDFeCoreError, but not as either
// core application error. A validation error is an EMDFeXmlError without being an EMDFeException.
// An invalid reply is only a plain Exception among these types.
TEST(MDFeException, Hierarchy)
{
    const auto rejeitado = EMDFeRejeitadoException::CreateRetorno(TmdfeRetornoEnvio{}, QString());
    EXPECT_TRUE(caughtAs<EMDFeException>(rejeitado));
    EXPECT_TRUE(caughtAs<EMDFeXmlError>(rejeitado));
    EXPECT_TRUE(caughtAs<EMDFeCoreError>(rejeitado));
    EXPECT_TRUE(caughtAs<EMDFeRejeitadoException>(rejeitado));
    EXPECT_FALSE(caughtAs<uAppCore::EValidationError>(rejeitado));
    EXPECT_FALSE(caughtAs<uAppCore::EAplicacaoLocalError>(rejeitado));

    const auto validation = EMDFeValidationError::Create(QStringLiteral("x"), QString());
    EXPECT_TRUE(caughtAs<EMDFeXmlError>(validation));
    EXPECT_FALSE(caughtAs<EMDFeException>(validation));

    const EMDFeRespostaInvalida resposta(QStringLiteral("x"));
    EXPECT_FALSE(caughtAs<EMDFeException>(resposta));
    EXPECT_FALSE(caughtAs<EMDFeXmlError>(resposta));
    EXPECT_FALSE(caughtAs<EMDFeCoreError>(resposta));
    EXPECT_TRUE(caughtAs<Exception>(resposta));
}

TEST(MDFeReplyCatalogue, CodesInOrderAndQuotedTexts)
{
    // The table must list these codes in exactly this ascending order, followed by the block from
    // 600 to 686 and a final 999.
    const QStringList expectedCodes
        = QStringLiteral(
              "100 101 103 104 105 106 107 108 109 111 112 132 135 136 137 203 204 207 209 212 213 "
              "214 "
              "215 216 217 218 219 220 222 223 225 226 227 228 229 230 231 236 238 239 242 243 245 "
              "247 "
              "248 249 250 252 253 280 281 282 283 284 285 286 290 291 292 293 294 295 296 297 298 "
              "299 "
              "402 404 409 410 411 455 456 473 494 539 579 580 592 593 594 595 596 598 599")
              .split(QLatin1Char(' '));
    std::vector<int> codes;
    for (const QString &c : expectedCodes)
        codes.push_back(c.toInt());
    // 600 through 686 inclusive adds 87 consecutive rows.
    for (int c = 600; c <= 686; ++c)
        codes.push_back(c);
    codes.push_back(999);
    // The size check comes first, so the row-by-row comparison below never indexes past either
    // sequence.
    ASSERT_EQ(codes.size(), MDFeMensagensRetorno.size());
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(MDFeMensagensRetorno[i].Codigo, codes[i]) << "row " << i;

    // Returns the text of the first row with the code, or "<missing>" so that an absent code shows
    // up as a visible mismatch.
    auto text = [](int code) {
        for (const auto &row : MDFeMensagensRetorno) {
            if (row.Codigo == code)
                return QString::fromUtf8(row.Mensagem);
        }
        return QStringLiteral("<missing>");
    };
    // Texts are compared verbatim, including placeholder digits such as the 9s in 204 and 686.
    const std::pair<int, const char *> quoted[] = {
        {100, "Autorizado o uso do MDF-e"},
        {101, "Cancelamento de MDF-e homologado"},
        {103, "Arquivo recebido com sucesso"},
        {107, "Serviço em Operação"},
        {108, "Serviço Paralisado Momentaneamente (curto prazo)"},
        {109, "Serviço Paralisado sem Previsão"},
        {111, "Consulta Não Encerrados localizou MDF-e nessa situação"},
        {112, "Consulta Não Encerrados não localizou MDF-e nessa situação"},
        {132, "Encerramento de MDF-e homologado"},
        {135, "Evento registrado e vinculado a MDF-e"},
        {136, "Evento registrado, mas não vinculado a MDF-e"},
        {137, "Evento registrado com alerta para situação"},
        {204, "Rejeição: Duplicidade de MDF-e [nRec:999999999999999]."},
        {215, "Rejeição: Falha no schema XML"},
        {236, "Rejeição: Chave de Acesso com dígito verificador inválido"},
        {595, "Rejeição: Chave de acesso inválida (modelo diferente de 58)"},
        {609, "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ"},
        {686,
         "Rejeição: Existe MDF-e não encerrado há mais de 30 dias para o emitente [chMDFe: "
         "99999999999999999999999999999999999999999999][nProt:999999999999999]"},
        {999,
         "Rejeição: Erro não catalogado (informar a msg de erro capturado no tratamento da "
         "exceção)"},
    };
    for (const auto &[code, expected] : quoted)
        EXPECT_EQ(text(code).toStdString(), expected) << code;

    // Every non-empty row from 203 upward is a rejection and must start with "Rejeição: ". The
    // exceptions are 231, which expects "Rejeição:IE" with no space, and 539, which expects the
    // unaccented "Rejeicao: ". Rows below 203 are status texts and are skipped.
    for (const auto &row : MDFeMensagensRetorno) {
        const QString m = QString::fromUtf8(row.Mensagem);
        if (row.Codigo < 203 || m.isEmpty())
            continue;
        SCOPED_TRACE(row.Codigo);
        if (row.Codigo == 231)
            EXPECT_TRUE(m.startsWith(QStringLiteral("Rejeição:IE")));
        else if (row.Codigo == 539)
            EXPECT_TRUE(m.startsWith(QStringLiteral("Rejeicao: ")));
        else
            EXPECT_TRUE(m.startsWith(QStringLiteral("Rejeição: ")));
    }
}

} // namespace
