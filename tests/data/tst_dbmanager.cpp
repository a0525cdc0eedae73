// ctest-labels: db
// The database guard of every start: the version check, the catalogue merge
// into cadprog and the one-time corrections.

#include "lib/core/uConstantes.h"
#include "lib/core/uPermissoes.h"
#include "platform/os/BuildInfo.h"
#include "platform/os/IniFile.h"
#include "src/data/uDatabaseManager.h"
#include "src/data/uImpressoraConfig.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

using testsupport::services::ServicesTest;

namespace {

// --------------------------------------------------------------- versions

struct VersionCase
{
    // Checks the start-up guard of TPDDatabaseManager. VerificarVersoes compares the database and
    // program versions as (major, minor, build) triples. UpdateProgramCatalogue merges the
    // permission catalogue into cadprog. ApplyCorrections runs numbered one-time corrections in a
    // fixed order and records each finished code in correcoes_db. VersionCheck is a table of
    // version pairs with their expected outcome. DbManager tests each start from a recreated
    // database because the manager commits. The correction tests prepare old data, run the
    // manager, check the outcome, then run again to show that recorded corrections are skipped and
    // that a failing one records nothing.
    const char *name;
    TVersaoBanco banco;
    TVersaoBanco programa;
    // When true, a database that is equal to or newer than the program is accepted. When false,
    // the two must be equal.
    bool permiteDiferente;
    // True means no exception is expected; false means EDatabaseWrongVersion is expected.
    bool accepted;
};

class VersionCheck : public ::testing::TestWithParam<VersionCase>
{
};

// The triples compare in order, major first, so {8,2,0} counts as newer than {8,1,5} despite its
// lower build, and {8,0,9} counts as older than {8,1,0}.
TEST_P(VersionCheck, ComparesMajorMinorBuildAsOneVersion)
{
    const VersionCase &c = GetParam();
    if (c.accepted) {
        EXPECT_NO_THROW(
            TPDDatabaseManager::VerificarVersoes(c.banco, c.programa, c.permiteDiferente));
        return;
    }
    EXPECT_THROW(TPDDatabaseManager::VerificarVersoes(c.banco, c.programa, c.permiteDiferente),
                 EDatabaseWrongVersion);
}

// A program file version a.b.c.d is checked as (a, b, d).
INSTANTIATE_TEST_SUITE_P(
    Versions,
    VersionCheck,
    ::testing::Values(VersionCase{"StrictEqual", {8, 1, 5}, {8, 1, 5}, false, true},
                      VersionCase{"StrictOtherBuild", {8, 1, 5}, {8, 1, 6}, false, false},
                      VersionCase{"StrictNewerDatabase", {9, 0, 0}, {8, 1, 5}, false, false},
                      VersionCase{"AllowedEqual", {8, 1, 5}, {8, 1, 5}, true, true},
                      VersionCase{"AllowedNewerMinorOlderBuild", {8, 2, 0}, {8, 1, 5}, true, true},
                      VersionCase{"AllowedNewerMajor", {9, 0, 0}, {8, 9, 9}, true, true},
                      VersionCase{"AllowedOlderBuild", {8, 1, 4}, {8, 1, 5}, true, false},
                      VersionCase{"AllowedOlderMinorNewerBuild", {8, 0, 9}, {8, 1, 0}, true, false},
                      VersionCase{"AllowedOlderMajor", {7, 9, 9}, {8, 0, 0}, true, false}),
    [](const ::testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

// The messages are matched character for character, including CR LF pairs and trailing spaces. The
// strict text names both versions and demands equality; the allowed-different text names the
// minimum version required.
TEST(VersionMessages, AreThoseOfTheSystem)
{
    try {
        TPDDatabaseManager::VerificarVersoes({9, 0, 0}, {8, 1, 5}, false);
        FAIL() << "accepted";
    } catch (const EDatabaseWrongVersion &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("ATENÇÃO! A versão do seu Banco de Dados é: 9.0.0 \r\n"
                                 "A sua versão é: 8.1.5.\r\nPara executar o sistema as "
                                 "duas versões precisam ser iguais."));
    }
    try {
        TPDDatabaseManager::VerificarVersoes({8, 1, 4}, {8, 1, 5}, true);
        FAIL() << "accepted";
    } catch (const EDatabaseWrongVersion &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("ATENÇÃO! A versão do seu Banco de Dados é: 8.1.4 \r\n"
                                 "A versão mínima requerida para executar esta versão "
                                 "é: 8.1.5. "));
    }
    // ProgramVersion must be the build info's major, minor and build.
    const platform::os::BuildInfo &build = platform::os::buildInfo();
    EXPECT_EQ(TPDDatabaseManager::ProgramVersion(),
              (TVersaoBanco{build.major, build.minor, build.build}));
}

// ------------------------------------------------------------ the database

class DbManager : public ServicesTest
{
protected:
    // The new database has to exist before ServicesTest::SetUp runs on it.
    void SetUp() override
    {
        // Every test commits: each one gets a database of its own.
        recreateDatabase();
        ServicesTest::SetUp();
    }

    void sql(const QString &statement, const QVariantList &params = {})
    {
        database().execute(statement, params);
    }
    QVariant value(const QString &statement, const QVariantList &params = {})
    {
        return database().scalar(statement, params);
    }
    QString caption(const QString &key)
    {
        return value("select adescprograma from cadprog where acodprograma = ?", {key}).toString();
    }
    // Codes of the corrections recorded as done. A set is used, so row order does not matter.
    QSet<int> recorded()
    {
        QSet<int> codes;
        for (const QVariantList &row : database().select("select cod_correcao from correcoes_db"))
            codes.insert(row.at(0).toInt());
        return codes;
    }
};

// Each recreated database carries this build's version, so the check passes in both modes.
TEST_F(DbManager, SeededDatabaseHasThisBuildsVersion)
{
    TPDDatabaseManager manager(&connection());
    EXPECT_EQ(manager.GetDatabaseVersion(), TPDDatabaseManager::ProgramVersion());
    EXPECT_NO_THROW(manager.CheckDatabaseVersion(false));
    EXPECT_NO_THROW(manager.CheckDatabaseVersion(true));
}

TEST_F(DbManager, NewerDatabaseIsRefused)
{
    const TVersaoBanco program = TPDDatabaseManager::ProgramVersion();
    // Raises major by one and zeroes minor and build, so a program at 8.1.5 sees a database at
    // 9.0.0.
    sql("update tabparam set ver_major = ?, ver_minor = 0, ver_build = 0", {program.major + 1});
    TPDDatabaseManager manager(&connection());
    try {
        manager.CheckDatabaseVersion(false);
        FAIL() << "accepted";
    } catch (const EDatabaseWrongVersion &e) {
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("Para executar o sistema as duas versões precisam ser iguais.")));
    }
    // With different versions allowed, a newer database serves an older program.
    EXPECT_NO_THROW(manager.CheckDatabaseVersion(true));
    // The program is now two majors ahead, which makes the database older. That is refused even
    // when different versions are allowed.
    manager.SetProgramVersion({program.major + 2, 0, 0});
    EXPECT_THROW(manager.CheckDatabaseVersion(true), EDatabaseWrongVersion);
}

// Merges the built-in catalogue. cadprog ends with one row per distinct key, so its count is
// keys.size() rather than catalogue.Count().
TEST_F(DbManager, CatalogueIsMergedWithEveryKey)
{
    TPDDatabaseManager manager(&connection());
    QStringList progress;
    // Collects progress texts: the first is the start message, a commit message appears, and the
    // last is empty.
    manager.SetOnProgress([&](TPDDatabaseManager &, const QString &text) { progress << text; });
    manager.UpdateProgramCatalogue();
    QSet<QString> keys;
    const TPermissoes &catalogue = PermissoesCatalogo();
    for (int i = 0; i < catalogue.Count(); ++i)
        keys.insert(catalogue.Get(i)->GetKey());
    EXPECT_EQ(value("select count(*) from cadprog").toInt(), keys.size());
    EXPECT_EQ(caption(QStringLiteral("MDFE")), QStringLiteral("Cadastro de MDF-e"));
    // Of a key listed twice, the later entry is merged last.
    EXPECT_EQ(caption(QStringLiteral("NRELPEDCOMPRA")), QStringLiteral("Cadastro de Seguradoras"));
    // The merge also records correction 5.
    EXPECT_TRUE(recorded().contains(5));
    EXPECT_EQ(progress.first(), QStringLiteral("Atualizando todos os programas..."));
    EXPECT_TRUE(progress.contains(QStringLiteral("Comitando alterações...")));
    EXPECT_EQ(progress.last(), QString());

    // Merging again writes nothing, not even the keys listed twice with
    // different captions.
    sql("create generator gen_cadprog_writes");
    sql("create trigger cadprog_writes for cadprog after insert or update as "
        "declare n bigint; begin n = gen_id(gen_cadprog_writes, 1); end");
    manager.UpdateProgramCatalogue();
    EXPECT_EQ(value("select gen_id(gen_cadprog_writes, 0) from rdb$database").toInt(), 0);
    EXPECT_EQ(value("select count(*) from cadprog").toInt(), keys.size());
    EXPECT_EQ(caption(QStringLiteral("NRELPEDCOMPRA")), QStringLiteral("Cadastro de Seguradoras"));
    EXPECT_EQ(caption(QStringLiteral("NOTASCOMPRA")), QStringLiteral("Lançamento de Notas de Compra"));
}

TEST_F(DbManager, MergeKeepsAStoredCaptionWhenTheProgramHasNone)
{
    // Both stored keys are also in the catalogue below, so the merge adds 43 rows: 3 named keys
    // plus 42 numbered ones make 45 distinct keys.
    sql("insert into cadprog (acodprograma, adescprograma) values ('K_VAZIA', 'Legenda guardada')");
    sql("insert into cadprog (acodprograma, adescprograma) values ('K_NOVA', 'Legenda velha')");
    TPermissoes catalogue;
    catalogue.Add(std::make_shared<TPermissao>(QStringLiteral("K_VAZIA"), 0, QString()));
    catalogue.Add(
        std::make_shared<TPermissao>(QStringLiteral("K_NOVA"), 0, QStringLiteral("Legenda nova")));
    // The apostrophe must be stored exactly as given.
    catalogue.Add(
        std::make_shared<TPermissao>(QStringLiteral("K_ASPAS"), 0, QStringLiteral("D'Água")));
    // More than two batches of 20.
    for (int i = 0; i < 42; ++i)
        catalogue.Add(std::make_shared<TPermissao>(
            QStringLiteral("K_%1").arg(i), 0, QStringLiteral("Legenda %1").arg(i)));
    // SetCatalogue replaces the built-in catalogue for this manager's merges.
    TPDDatabaseManager manager(&connection());
    manager.SetCatalogue(&catalogue);
    manager.UpdateProgramCatalogue();
    EXPECT_EQ(caption(QStringLiteral("K_VAZIA")), QStringLiteral("Legenda guardada"));
    EXPECT_EQ(caption(QStringLiteral("K_NOVA")), QStringLiteral("Legenda nova"));
    EXPECT_EQ(caption(QStringLiteral("K_ASPAS")), QStringLiteral("D'Água"));
    EXPECT_EQ(caption(QStringLiteral("K_41")), QStringLiteral("Legenda 41"));
    EXPECT_EQ(value("select count(*) from cadprog").toInt(), 45);

    // A key listed more than once ends with the last caption given; an
    // empty one later keeps it, and none at all keeps the stored one.
    TPermissoes twice;
    // Adds a key with a Latin-1 caption; "" gives an empty caption.
    auto add = [&twice](const char *key, const char *caption) {
        twice.Add(std::make_shared<TPermissao>(QString::fromLatin1(key), 0,
                                               QString::fromLatin1(caption)));
    };
    // Traced by key. K_NOVA goes Primeira, then Segunda, then empty, and ends on Segunda. K_VAZIA
    // is only ever given empty captions and keeps its stored one. K_DUAS goes empty, then "Dada
    // depois", and ends on the latter. K_SEM is new and never captioned, so it gets one row with
    // an empty caption.
    add("K_NOVA", "Primeira");
    add("K_NOVA", "Segunda");
    add("K_NOVA", "");
    add("K_VAZIA", "");
    add("K_VAZIA", "");
    add("K_DUAS", "");
    add("K_DUAS", "Dada depois");
    add("K_SEM", "");
    add("K_SEM", "");
    manager.SetCatalogue(&twice);
    manager.UpdateProgramCatalogue();
    EXPECT_EQ(caption(QStringLiteral("K_NOVA")), QStringLiteral("Segunda"));
    EXPECT_EQ(caption(QStringLiteral("K_VAZIA")), QStringLiteral("Legenda guardada"));
    EXPECT_EQ(caption(QStringLiteral("K_DUAS")), QStringLiteral("Dada depois"));
    EXPECT_EQ(value("select count(*) from cadprog where acodprograma = 'K_SEM'").toInt(), 1);
    EXPECT_EQ(caption(QStringLiteral("K_SEM")), QString());
}

// Correction 5 runs with the merge even when the catalogue is empty. Of the four old keys, only
// FZ_SANGRIA and FZ_SUPRIMENTO remain afterwards.
TEST_F(DbManager, CorrectionFiveRemovesAndRenamesOldKeysOnce)
{
    for (const char *key : {"LANFATURAS", "EMI_NF_ESTN_SAI", "FAZERREFORCO", "FAZERSANGRIA"})
        sql("insert into cadprog (acodprograma, adescprograma) values (?, 'x')",
            {QLatin1String(key)});
    TPermissoes empty;
    TPDDatabaseManager manager(&connection());
    manager.SetCatalogue(&empty);
    manager.UpdateProgramCatalogue();
    QStringList keys;
    for (const QVariantList &row : database().select("select acodprograma from cadprog order by 1"))
        keys << row.at(0).toString();
    EXPECT_EQ(keys, (QStringList{"FZ_SANGRIA", "FZ_SUPRIMENTO"}));
    // Recorded: the same old key stored again later stays.
    sql("insert into cadprog (acodprograma, adescprograma) values ('LANFATURAS', 'x')");
    manager.UpdateProgramCatalogue();
    EXPECT_EQ(value("select count(*) from cadprog where acodprograma = 'LANFATURAS'").toInt(), 1);
}

// The data each correction changes, prepared before the first run and
// checked after it.
struct CorrectionCase
{
    int code;
    // Statements run before ApplyCorrections so the correction has old data to change.
    QStringList prepare;
    // Single-value query read after the run.
    QString check;
    // Compared by its toString() form, so 4 and "4" match.
    QVariant expected;
};

const QList<CorrectionCase> &correctionCases()
{
    // Some worked cases. For 25, each 'E' invoice whose pedido_id holds the number of a 'C' order
    // gets that order's id: invoice 1 goes 77→500, invoice 2 keeps 88 because order 88 is 'V', and
    // invoice 3 keeps 77 because it is 'S'. For 27, a packaging of 0 or null becomes 1 and 6 stays
    // 6. For 12, with cod_cliente 20, the value 11 means both models are 1.
    static const QList<CorrectionCase> cases{
        {2, {"update tabparam set layout_nfe = 3"}, "select layout_nfe from tabparam", 4},
        {3,
         {"create table movcaixa (id integer)",
          "create trigger movcaixa_insert for movcaixa before insert as begin end"},
         "select count(*) from rdb$triggers where rdb$trigger_name = 'MOVCAIXA_INSERT'",
         0},
        {9, {}, "select desconto_por_pecas || qtde_pecas_para_desconto from tabparam", "F-1"},
        {12,
         {"update tabparam set cod_cliente = 20"},
         "select modelo_service_os * 10 + modelo_service_orcamento from tabparam",
         11},
        {13,
         {"update tabparam set versao_layout_mfe_cfe = '00.07'"},
         "select versao_layout_mfe_cfe from tabparam",
         "0.07"},
        {14, {}, "select tema_sistema from tabparam", 1},
        {15,
         {"insert into formas_pgto (codigo, descricao, is_cash, pode_emitir_romaneio) values (1, "
          "'DINHEIRO', 'T', 'F')",
          "insert into formas_pgto (codigo, descricao, is_cash, pode_emitir_romaneio) values (2, "
          "'CARTAO', 'F', 'F')"},
         "select list(pode_emitir_romaneio) from (select pode_emitir_romaneio from formas_pgto "
         "order by codigo)",
         "T,F"},
        {16,
         {"insert into cadprog (acodprograma) values ('CANCELAR_DAV')"},
         "select count(*) from cadprog where acodprograma = 'CANCELAR_DAV'",
         0},
        {17,
         {"insert into cadprog (acodprograma) values ('S_CANC_ESTO_OS')",
          "insert into tabperm (acodusuario, acodprograma, lacessar, lexcluir) values (1, "
          "'S_CANC_ESTO_OS', 'T', 'T')",
          "insert into tabperm (acodusuario, acodprograma, lacessar, lexcluir) values (1, "
          "'S_CANC_OS', 'F', 'F')",
          "insert into tabperm (acodusuario, acodprograma, lacessar, lexcluir) values (1, "
          "'S_ESTO_OS', 'F', 'F')"},
         "select count(*) from tabperm where acodusuario = 1 and acodprograma in ('S_CANC_OS', "
         "'S_ESTO_OS') and lacessar = 'T' and lexcluir = 'T'",
         2},
        {20,
         {"insert into tabperm (acodusuario, acodprograma, limprimir) values (1, "
          "'VER_HIST_CV_PRD', 'T')",
          "insert into tabperm (acodusuario, acodprograma, limprimir) values (1, "
          "'VER_HIST_VD_PRD', 'F')"},
         "select limprimir from tabperm where acodusuario = 1 and acodprograma = 'VER_HIST_VD_PRD'",
         "T"},
        {22,
         {"insert into tabperm (acodusuario, acodprograma, lincluir) values (1, "
          "'SOLIC_CPR_REJEI', 'T')",
          "insert into tabperm (acodusuario, acodprograma, lincluir) values (1, "
          "'SOLIC_CPR_RECUS', 'F')"},
         "select lincluir from tabperm where acodusuario = 1 and acodprograma = 'SOLIC_CPR_RECUS'",
         "T"},
        {24,
         {"insert into cadprog (acodprograma) values ('LAN_NFENT_S_PED')"},
         "select count(*) from cadprog where acodprograma = 'LAN_NFENT_S_PED'",
         0},
        {25,
         {"insert into pedidos (id, numero, tipo) values (500, 77, 'C')",
          "insert into pedidos (id, numero, tipo) values (501, 88, 'V')",
          "insert into notas (id, tipo, pedido_id) values (1, 'E', 77)",
          "insert into notas (id, tipo, pedido_id) values (2, 'E', 88)",
          "insert into notas (id, tipo, pedido_id) values (3, 'S', 77)"},
         "select list(pedido_id) from (select pedido_id from notas order by id)",
         "500,88,77"},
        // Another company's counter, stored first, is not the one continued.
        {26,
         {"delete from ultimos_numeros",
          "insert into ultimos_numeros (acodempresa, ult_pedido_compra) values ('9', 999)",
          "insert into ultimos_numeros (acodempresa, ult_pedido_compra) values ('1', 123)"},
         "select valor from tbl_sequencias where nome = 'pedidos_compra' and acodempresa = '1'",
         123},
        {27,
         {"insert into produtos (acodproduto, aembalagem) values (1, 0)",
          "insert into produtos (acodproduto, aembalagem) values (2, null)",
          "insert into produtos (acodproduto, aembalagem) values (3, 6)"},
         "select list(aembalagem) from (select aembalagem from produtos order by acodproduto)",
         "1,1,6"},
        {29,
         {"insert into cadprog (acodprograma) values ('ATLZ_CUSTO_MED')"},
         "select count(*) from cadprog where acodprograma = 'ATLZ_CUSTO_MED'",
         0},
        {30,
         {"insert into pedidos (id, numero, tipo, validade) values (600, 1, 'V', 400)"},
         "select validade || ind_intermed || ind_pres from pedidos where id = 600",
         "36501"},
    };
    return cases;
}

// The fixed order of the one-time corrections (34: the indexes of a
// manifest history and their statistics; 35: the municipalities a database
// lacks; 36: the table of events whose outcome is unknown; 37: the index of
// the municipalities' names in the pickers' order).
const QList<int> kOrdemDaParte{3,  2,  9,  12, 13, 14, 15, 16, 17, 20, 21, 29, 23,
                               22, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37};

TEST_F(DbManager, CorrectionsRunInTheFixedOrder)
{
    // Every record of a correction, in the order the rows arrive, whichever
    // connection writes it.
    sql("create generator g_ordem_correcoes");
    sql("create table ordem_correcoes (n integer, cod_correcao integer)");
    // The trigger numbers each insert into correcoes_db from a generator. Ordering by n therefore
    // gives the order of the records, whichever connection commits them.
    sql("create trigger t_ordem_correcoes for correcoes_db after insert as begin "
        "insert into ordem_correcoes values (gen_id(g_ordem_correcoes, 1), new.cod_correcao); end");

    // The declared order must equal the list, and the actual run must follow it too.
    EXPECT_EQ(TPDDatabaseManager::OrdemCorrecoes(), kOrdemDaParte);
    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();
    QList<int> ordem;
    for (const QVariantList &row :
         database().select("select cod_correcao from ordem_correcoes order by n"))
        ordem << row.at(0).toInt();
    EXPECT_EQ(ordem, kOrdemDaParte);
}

TEST_F(DbManager, EveryCorrectionIsAppliedOnceAndSkippedNextTime)
{
    // Set before any preparation, so every correction runs with cod_cliente 20.
    sql("update tabparam set cod_cliente = 20");
    for (const CorrectionCase &c : correctionCases())
        for (const QString &statement : c.prepare)
            sql(statement);
    // Reloads the configuration so it reflects the rows just changed by SQL.
    m_config->Reload();
    // Correction 9 deletes this station key. The check below confirms it is gone.
    writeStationKey(QStringLiteral("miscelaneas"), QStringLiteral("DescontoPorPecas"), "1");
    // After the run, OutraTela.col is the only .col file left in the program folder; the other
    // three are deleted.
    for (const char *file : {"DlgFerramentaCalcSugestaoCompra.col",
                             "ConAvanProdutos.col",
                             "ConPagamentos.col",
                             "OutraTela.col"}) {
        QFile f(QDir(programFolder().path()).filePath(QLatin1String(file)));
        // Opening for writing creates an empty file, which closes when f leaves scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();

    QSet<int> all;
    for (int code : kOrdemDaParte)
        all.insert(code);
    // After one run, correcoes_db holds exactly the codes of kOrdemDaParte.
    EXPECT_EQ(recorded(), all);
    for (const CorrectionCase &c : correctionCases()) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(value(c.check).toString(), c.expected.toString());
    }
    const QStringList files = QDir(programFolder().path()).entryList({"*.col"}, QDir::Files);
    EXPECT_EQ(files, QStringList{"OutraTela.col"});
    platform::os::IniFile station(stationFile());
    EXPECT_FALSE(
        station.valueExists(QStringLiteral("miscelaneas"), QStringLiteral("DescontoPorPecas")));

    // A second start finds everything recorded and changes nothing, except
    // that the station keys of correction 9 still go.
    sql("update produtos set aembalagem = 0 where acodproduto = 1");
    sql("update tabparam set layout_nfe = 3");
    sql("insert into cadprog (acodprograma) values ('ATLZ_CUSTO_MED')");
    writeStationKey(QStringLiteral("miscelaneas"), QStringLiteral("QtdePecasParaDesconto"), "5");
    TPDDatabaseManager second(&connection());
    second.ApplyCorrections();
    EXPECT_EQ(value("select aembalagem from produtos where acodproduto = 1").toInt(), 0);
    EXPECT_EQ(value("select layout_nfe from tabparam").toInt(), 3);
    EXPECT_EQ(value("select count(*) from cadprog where acodprograma = 'ATLZ_CUSTO_MED'").toInt(),
              1);
    // No code is recorded twice.
    EXPECT_EQ(value("select count(*) from correcoes_db").toInt(), all.size());
    EXPECT_FALSE(
        platform::os::IniFile(stationFile())
            .valueExists(QStringLiteral("miscelaneas"), QStringLiteral("QtdePecasParaDesconto")));
}

TEST_F(DbManager, StationPrinterCorrections)
{
    // Corrections 21 and 23 work on the station's local configuration, not on the database.
    TLocalConfig &local = GetLocalConfig();
    local.ImpressoraOrcamento().SetModelo(3);
    local.ImpressoraOrcamento().SetNomeImpPadrao(QStringLiteral("EPSON"));
    local.ImpressoraOrcamento().SetPreVisualizar(false);
    local.ImpressoraDAV().SetPorta(QStringLiteral("COM3"));
    local.ImpressoraDAV().SetNomeImpPadrao(QStringLiteral("BEMA"));
    // Values in the old Impressoras section. After correction 21 the section is gone, but
    // Relatorios and RomaneioSeparacao survive in the reports printer and the picking-list
    // printer.
    writeStationKey(
        QStringLiteral("Impressoras"), QStringLiteral("Relatorios"), QStringLiteral("HP"));
    writeStationKey(QStringLiteral("Impressoras"),
                    QStringLiteral("RomaneioSeparacao"),
                    QStringLiteral("ZEBRA"));

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();

    // 21: service printers take the quotation's and the order's settings.
    EXPECT_EQ(local.ImpressoraServiceOrcamentos().GetModelo(), 3);
    EXPECT_EQ(local.ImpressoraServiceOrcamentos().GetNomeImpPadrao(), QStringLiteral("EPSON"));
    EXPECT_EQ(local.ImpressoraServiceOS().GetPorta(), QStringLiteral("COM3"));
    EXPECT_EQ(local.ImpressoraRelatorios().GetNomeImpPadrao(), QStringLiteral("HP"));
    EXPECT_TRUE(local.ImpressoraRelatorios().GetPreVisualizar());
    EXPECT_FALSE(local.IniFile().sectionExists(QStringLiteral("Impressoras")));
    // The picking-list printer is not lost with the old section.
    EXPECT_EQ(local.ImpressoraRomaneioSep().GetNomeImpPadrao(), QStringLiteral("ZEBRA"));
    // 23: the PDF/e-mail printers take the name and preview of theirs.
    EXPECT_EQ(local.ImpressoraOrcamentoPdfEmail().GetNomeImpPadrao(), QStringLiteral("EPSON"));
    EXPECT_FALSE(local.ImpressoraOrcamentoPdfEmail().GetPreVisualizar());
    EXPECT_EQ(local.ImpressoraDAVPdfEmail().GetNomeImpPadrao(), QStringLiteral("BEMA"));
    EXPECT_EQ(local.ImpressoraServiceOSPdfEmail().GetNomeImpPadrao(), QStringLiteral("BEMA"));
}

TEST_F(DbManager, HistoryIndexesAreMadeAndTheirStatisticsRecomputed)
{
    // A database made before the indexes were in the schema, with a history
    // grown since its indexes were created.
    sql("drop index ix_mdfe_dh_encerramento");
    sql("drop index ix_mdfe_doc_vinculado_pai");
    // lpad(:i, 44, '0') gives 50 distinct 44-character access keys.
    sql("execute block as declare i integer = 1; begin while (i <= 50) do begin "
        "insert into mdfe (row_id, acodempresa, status, chave_acesso) values "
        "(:i, '1', 'F', lpad(:i, 44, '0')); i = i + 1; end end");
    auto selectividade = [this](const char *indice) {
        return value("select rdb$statistics from rdb$indices where rdb$index_name = ?",
                     {QLatin1String(indice)});
    };
    auto existe = [this](const char *indice) {
        return value("select count(*) from rdb$indices where rdb$index_name = ?",
                     {QLatin1String(indice)})
                   .toInt()
               == 1;
    };
    // The index's selectivity as stored when it was created, before the history grew.
    EXPECT_EQ(selectividade("IX_MDFE_CHAVE_ACESSO").toDouble(), 0.0) << "as created";

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();
    EXPECT_TRUE(recorded().contains(34));
    EXPECT_TRUE(existe("IX_MDFE_DH_ENCERRAMENTO"));
    EXPECT_TRUE(existe("IX_MDFE_DOC_VINCULADO_PAI"));
    // Recomputed statistics: 50 distinct keys give a selectivity of 1/50 = 0.02.
    EXPECT_NEAR(selectividade("IX_MDFE_CHAVE_ACESSO").toDouble(), 1.0 / 50, 1e-6)
        << "50 distinct keys";
    const QString segmentos
        = database()
              .select("select list(trim(rdb$field_name), ',') from (select rdb$field_name from "
                      "rdb$index_segments where rdb$index_name = 'IX_MDFE_DOC_VINCULADO_PAI' "
                      "order by rdb$field_position)")
              .value(0)
              .value(0)
              .toString();
    // The index segments are listed in field-position order, so the order of the two columns is
    // checked as well.
    EXPECT_EQ(segmentos, QStringLiteral("MDFE_MUN_DESCARREGA_ROW_ID,ROW_ID"));
}

// A database made when a new installation held the state capitals only,
// one of them renamed by the site and a row of the site's own, gets every
// municipality it lacks; no row it has changes.
TEST_F(DbManager, MunicipalitiesADatabaseLacksAreAddedAndItsRowsKept)
{
    struct Linha
    {
        const char *codigo;
        // A null here means the code gets no row before the run.
        const char *antes; // null: not in the database before
        const char *ufAntes;
        const char *depois;
        // "-" is what coalesce returns for a null uf.
        const char *ufDepois; // "-": none
    };
    const Linha linhas[] = {
        {"3550308", "SAO PAULO", "35", "SAO PAULO", "35"},
        {"2304400", "FORTALEZA - CE", "23", "FORTALEZA - CE", "23"},
        {"2927408", "SALVADOR", nullptr, "SALVADOR", "-"},
        {"2399999", "POVOADO DA FILIAL", "23", "POVOADO DA FILIAL", "23"},
        {"3509502", nullptr, nullptr, "CAMPINAS", "35"},
        {"3170206", nullptr, nullptr, "UBERLÂNDIA", "31"},
        {"2910800", nullptr, nullptr, "FEIRA DE SANTANA", "29"},
        {"5105507", nullptr, nullptr, "VILA BELA DA SANTÍSSIMA TRINDADE", "51"},
    };
    // The 27 codes to keep. Every other row of cidade is deleted so the database looks like an
    // early installation.
    const QString capitais = QStringLiteral(
        "'1100205', '1200401', '1302603', '1400100', '1501402', '1600303', '1721000', "
        "'2111300', '2211001', '2304400', '2408102', '2507507', '2611606', '2704302', "
        "'2800308', '2927408', '3106200', '3205309', '3304557', '3550308', '4106902', "
        "'4205407', '4314902', '5002704', '5103403', '5208707', '5300108'");
    sql(QStringLiteral("delete from cidade where cidade_cod_ibge not in (%1)").arg(capitais));
    ASSERT_EQ(value("select count(*) from cidade").toInt(), 27);
    // Only rows with antes are written. Fortaleza is renamed, Salvador loses its uf and 2399999 is
    // added as a site row, leaving 28 rows. update or insert matches on the code, so the capitals
    // change in place.
    for (const Linha &l : linhas)
        if (l.antes)
            sql("update or insert into cidade (cidade_cod_ibge, cidade_descricao, uf_cod_ibge) "
                "values (?, ?, ?) matching (cidade_cod_ibge)",
                {QLatin1String(l.codigo),
                 QString::fromUtf8(l.antes),
                 l.ufAntes ? QVariant(QLatin1String(l.ufAntes)) : QVariant()});

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();

    EXPECT_TRUE(recorded().contains(35));
    // The full list's 5570 municipalities plus the site's own row 2399999. The renamed rows and
    // the row without a uf keep what they had.
    EXPECT_EQ(value("select count(*) from cidade").toInt(), 5570 + 1);
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.codigo);
        const QVariantList linha
            = database()
                  .select("select cidade_descricao, coalesce(uf_cod_ibge, '-') from cidade "
                          "where cidade_cod_ibge = ?",
                          {QLatin1String(l.codigo)})
                  .value(0);
        EXPECT_EQ(linha.value(0).toString().toStdString(), l.depois);
        EXPECT_EQ(linha.value(1).toString().toStdString(), l.ufDepois);
    }
}

TEST_F(DbManager, EventsWithoutAReplyGetTheirTableInADatabaseMadeBeforeIt)
{
    // Its columns as db/schema.sql makes them.
    const QString colunas = QStringLiteral(
        "select list(trim(rdb$field_name), ',') from (select rdb$field_name from "
        "rdb$relation_fields where rdb$relation_name = 'MDFE_EVENTO_PENDENTE' order by "
        "rdb$field_position)");
    // The column list as the schema creates it, taken before the drop so the recreated table can
    // be compared against it.
    const QString doEsquema = value(colunas).toString();
    ASSERT_FALSE(doEsquema.isEmpty());
    sql("drop table mdfe_evento_pendente");
    sql("drop generator mdfe_evento_pendente_idgen");

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();

    EXPECT_TRUE(recorded().contains(36));
    EXPECT_EQ(value(colunas).toString(), doEsquema);
    // An insert that uses the recreated generator shows that both the table and the generator
    // exist again.
    sql("insert into mdfe_evento_pendente (row_id, chave_acesso, tp_evento) values "
        "(gen_id(mdfe_evento_pendente_idgen, 1), '1', '110111')");
    EXPECT_EQ(value("select count(*) from mdfe_evento_pendente").toInt(), 1);
}

TEST_F(DbManager, TheMunicipalitiesNamesGetTheirIndexInADatabaseMadeBeforeIt)
{
    // Its definition as db/schema.sql makes it.
    const QString definicao = QStringLiteral(
        "select trim(rdb$expression_source) from rdb$indices where rdb$index_name = "
        "'IX_CIDADE_NOME_PTBR'");
    // The index's expression text as the schema creates it, captured before the drop.
    const QString doEsquema = value(definicao).toString();
    ASSERT_FALSE(doEsquema.isEmpty());
    sql("drop index ix_cidade_nome_ptbr");

    TPDDatabaseManager manager(&connection());
    manager.ApplyCorrections();

    EXPECT_TRUE(recorded().contains(37));
    EXPECT_EQ(value(definicao).toString(), doEsquema);
}

TEST_F(DbManager, AFailedCorrectionRecordsNothingAndRunsAgain)
{
    sql("insert into pedidos (id, numero, tipo) values (500, 77, 'C')");
    // Order number 500 is also order 500's id. Running the conversion twice would map invoice 1
    // from 77 to 500 and then from 500 to 501.
    sql("insert into pedidos (id, numero, tipo) values (501, 500, 'C')");
    sql("insert into notas (id, tipo, pedido_id) values (1, 'E', 77)");
    sql("insert into notas (id, tipo, pedido_id) values (2, 'E', 500)");
    sql("create exception e_teste 'falha de teste'");
    // Makes correction 25 fail on invoice 2, after invoice 1 has been converted in the same step.
    sql("create trigger notas_falha for notas before update as begin "
        "if (new.id = 2) then exception e_teste; end");

    TPDDatabaseManager manager(&connection());
    // The failure surfaces from ApplyCorrections. 24, which runs before 25, is recorded; 25 and
    // the later 26 are not.
    EXPECT_THROW(manager.ApplyCorrections(), Exception);
    QSet<int> done = recorded();
    EXPECT_FALSE(done.contains(25));
    EXPECT_FALSE(done.contains(26)); // the later ones wait for the next start
    EXPECT_TRUE(done.contains(24));
    // No invoice was converted: a second run cannot take the order id 500
    // written into invoice 1 for the order number 500.
    EXPECT_EQ(value("select pedido_id from notas where id = 1").toInt(), 77);

    sql("drop trigger notas_falha");
    // With the trigger dropped, a new manager converts each invoice once: 77 becomes 500 and 500
    // becomes 501.
    TPDDatabaseManager again(&connection());
    again.ApplyCorrections();
    EXPECT_TRUE(recorded().contains(25));
    EXPECT_EQ(value("select pedido_id from notas where id = 1").toInt(), 500);
    EXPECT_EQ(value("select pedido_id from notas where id = 2").toInt(), 501);
}

} // namespace
