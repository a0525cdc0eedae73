// ctest-labels: db
// The configuration report over a seeded embedded database and a private
// station file: the whole text against its golden file (the mail password
// masked, the edge cases of the settings row), the file's bytes and line
// ends, the order-behaviour lines and a second run replacing the file.

#include "platform/os/IniFile.h"
#include "src/data/uLocalConfig.h"
#include "src/registers/uRelConfigSistema.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// Sets known values on the settings row and in the station file before each test, so the report's
// text is fixed and can be compared.
class RelConfigSistema : public testsupport::services::ServicesTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because execute and writeStationKey need the database and
        // station file it opens.
        ServicesTest::SetUp();
        // Values whose rendering the report decides, on the test's own
        // transaction (rolled back when the test ends).
        execute(QStringLiteral(
            "update tabparam set metodo_calc_vr_icms = 2, modo_emissao_nfe = 9, "
            "dh_cont = '2025-03-05 14:07:09', comportamento_itens_ped = 'X', "
            "senhaemail_nfe = 'segredo', usuarioemail_nfe = 'nfe@empresa', "
            "npercmulta = 2.5, njurosmora = 1, fat_12_meses = 1234567.891, "
            "lim_isencao_sn = 3600000, aliq_cred_sn = 1.25, lreferenciaoucodigo = 'T', "
            "forma_danfe = 2, obs_default_duplicata = 'Pagável em qualquer banco', "
            "qtde_desconto_por_pecas = 12, desconto_por_pecas = 'T'"));
        // The last-used numbers are printed by the report too, so they are pinned as well.
        execute(QStringLiteral("update ultimos_numeros set ult_pedido_compra = 41, "
                               "ult_service_os = 7"));
        // The station value uses a decimal comma ("0,5"); the report shows it as stored in the
        // station file.
        writeStationKey(QStringLiteral("Miscelaneas"), QStringLiteral("Etiqueta_Top"),
                        QStringLiteral("0,5"));
        writeStationKey(QStringLiteral("ImpressoraPedidos"), QStringLiteral("Nome_Imp_Padrao"),
                        QStringLiteral("Laser"));
        writeStationKey(QStringLiteral("NFe"), QStringLiteral("num_serie_cert"),
                        QStringLiteral("0A1B2C"));
    }

    // The report names folders of this run; the golden file has stand-ins.
    QString semPastas(QString texto) const
    {
        // The schema folder is replaced before the program folder, so if it lies under the program
        // folder its longer path is matched whole instead of being cut by the shorter one.
        texto.replace(GetPastaSchemasPadrao(), QStringLiteral("<schemas>/"));
        texto.replace(ProgramFolder(), QStringLiteral("<programa>/"));
        return texto;
    }

    // The path is resolved against MDFE_SOURCE_DIR; with MDFE_UPDATE_GOLDEN set the file is
    // rewritten from the current text and the check passes, otherwise its bytes must match
    // exactly, compared as std::string so gtest prints a readable diff.
    static void esperarGolden(const QString &relativo, const QByteArray &atual)
    {
        QFile arquivo(QDir(QString::fromLocal8Bit(qgetenv("MDFE_SOURCE_DIR"))).filePath(relativo));
        if (qEnvironmentVariableIsSet("MDFE_UPDATE_GOLDEN")) {
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << relativo.toStdString();
            arquivo.write(atual);
            return;
        }
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << relativo.toStdString();
        EXPECT_EQ(arquivo.readAll().toStdString(), atual.toStdString());
    }
};

TEST_F(RelConfigSistema, WritesTheGoldenTextWithThePasswordMasked)
{
    QString arquivo;
    // Gerar fills its out parameter with the path of the file it wrote, in the program folder.
    TRelConfigSistema::Gerar(arquivo);
    EXPECT_EQ(arquivo, ProgramFolder() + QStringLiteral("rel_config_sistema.txt"));

    // The raw bytes are read so that the encoding and line ends are checked as written, before any
    // decoding.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 8-bit text: "ç" is one byte.
    EXPECT_TRUE(bytes.contains("Configura\xE7\xF5" "es Locais\r\n"));
    // The text ends with an empty line: the last line's CRLF followed by one more.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
    // The seeded password text must not appear anywhere in the file.
    EXPECT_FALSE(bytes.contains("segredo"));
    // Decoding as Latin-1 matches the one-byte-per-character file, so accented letters come back
    // as text.
    const QString texto = QStringDecoder(QStringDecoder::Latin1)(bytes);
    EXPECT_TRUE(texto.contains(QStringLiteral("Senha e-mail NFe: ********\r\n")));

    // The golden file is kept with LF line ends, readable in any editor.
    QString comparavel = semPastas(texto);
    // Equal counts mean every LF belongs to a CRLF, so the report has no bare LF line ends.
    EXPECT_EQ(comparavel.count(QStringLiteral("\r\n")), comparavel.count(QLatin1Char('\n')));
    // Only after that is the text turned to LF and UTF-8 for the compare, so the golden file does
    // not check line ends itself.
    comparavel.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    esperarGolden(QStringLiteral("tests/registers/golden/rel_config_sistema.txt"),
                  comparavel.toUtf8());
}

TEST_F(RelConfigSistema, AnEmptyPasswordShowsNoMask)
{
    // With a null password the label is followed directly by CRLF: the mask is shown only when
    // there is a value.
    execute(QStringLiteral("update tabparam set senhaemail_nfe = null"));
    // Texto builds the same text as Gerar without writing a file, which keeps these checks off the
    // disk.
    EXPECT_TRUE(TRelConfigSistema::Texto().contains(QStringLiteral("Senha e-mail NFe: \r\n")));
}

TEST_F(RelConfigSistema, OrderBehaviourLines)
{
    // The prefix has accented letters; the report must produce it exactly so the contains() checks
    // below can find it.
    const QString prefixo = QStringLiteral(
        "Comportamento do pedido ao lançar um pedido que já foi lançado: ");
    // "X", the value SetUp stores, stands for an unknown code, which must produce no behaviour
    // line at all.
    const struct
    {
        const char *codigo;
        const char *linha;
    } casos[] = {
        {"N", "N = Adiciona um novo item"},
        {"S", "S = Soma a qtde existente com a nova"},
        {"A", "A = Altera a qtde lancada pela nova"},
        {"X", nullptr},
    };
    // The line count with a null behaviour is the baseline: a known code must add exactly one line
    // and an unknown one none, so a stray empty line would fail too.
    const int linhasSemComportamento = [&] {
        execute(QStringLiteral("update tabparam set comportamento_itens_ped = null"));
        return int(TRelConfigSistema::Texto().count(QStringLiteral("\r\n")));
    }();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        // The code is bound as a parameter rather than spliced into the statement.
        execute(QStringLiteral("update tabparam set comportamento_itens_ped = :c"),
                {{QStringLiteral("c"), QString::fromLatin1(caso.codigo)}});
        const QString texto = TRelConfigSistema::Texto();
        if (caso.linha) {
            EXPECT_TRUE(texto.contains(prefixo + QString::fromUtf8(caso.linha) + "\r\n"));
            // Exactly one more CRLF than the baseline: the behaviour line and nothing else.
            EXPECT_EQ(texto.count(QStringLiteral("\r\n")), linhasSemComportamento + 1);
        } else {
            EXPECT_FALSE(texto.contains(prefixo));
            EXPECT_EQ(texto.count(QStringLiteral("\r\n")), linhasSemComportamento);
        }
    }
}

// Two runs into the same path check that the second file replaces the first and is not added to
// it.
TEST_F(RelConfigSistema, ASecondRunReplacesTheFile)
{
    QString arquivo;
    TRelConfigSistema::Gerar(arquivo);
    // Code 0 must give the rounding text, so the second run's content differs from the first.
    execute(QStringLiteral("update tabparam set metodo_calc_vr_icms = 0"));
    TRelConfigSistema::Gerar(arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("ICMS: Arredondar\r\n"));
    // Text of the first run must not survive in the file after the second run.
    EXPECT_FALSE(bytes.contains("Truncar"));
    // The section heading appears once: an appended second report would show it twice.
    EXPECT_EQ(bytes.count("Informa\xE7\xF5" "es B\xE1sicas"), 1);
}

} // namespace
