// ctest-labels: db
#include "src/data/dmConfig.h"

#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "src/data/dmConnection.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uEmailAccount.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uNFCeConfig.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uProductImages.h"
#include "lib/core/uSendMail.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/logging/CapturingAppender.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using testsupport::db::DatabaseTest;

namespace {

using testsupport::CapturingAppender;

// The process-wide settings row of the suite's database, with a station
// file beside a pretend executable. The connection and the settings object
// are the suite's: a new attachment and a first reading of the row's
// hundreds of columns for each of the many cases would take minutes on a
// loaded machine. Each case still starts from the same state: its
// uncommitted work rolled back, the rows it wrote replaced by one fresh
// company row, a new station file, and the row read again.
class SettingsRow : public DatabaseTest
{
public:
    // Runs the base suite setup before anything else, since everything below reaches the database
    // through testDatabase(). The temporary directory made here serves every case of the suite:
    // SetUp rewrites the station file inside it each time, and it is removed only in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        testDatabase().keepConnection();
        s_dir = std::make_unique<QTemporaryDir>();
    }

    // Tears down in the reverse order of creation: the shared settings object first, then the
    // shared connection, then the directory, and the base suite last. The resets also run when a
    // case already dropped the connection, since reset on an empty pointer does nothing.
    static void TearDownTestSuite()
    {
        s_config.reset();
        s_connection.reset();
        s_dir.reset();
        DatabaseTest::TearDownTestSuite();
    }

protected:
    // Gives each case the same start: one settings row for company 01 and no products, a freshly
    // written station file read back in, the suite's connection made current, and the shared
    // settings object reloaded from the new row. The connection and settings are swapped in
    // through SetConnection and SetConfig, whose earlier values are kept so TearDown can put them
    // back.
    void SetUp() override
    {
        // The deletes come before the insert so rows a case added are gone, such as the second
        // company of the contingency cases or the products of ProductCodeDigits. The new row names
        // only its company code, so every other column starts null.
        testDatabase().execute("delete from tabparam");
        testDatabase().execute("delete from produtos");
        testDatabase().execute("insert into tabparam (acodempresa) values ('01')");

        ASSERT_TRUE(s_dir->isValid());
        // The executable path points into the temporary directory, and the station file is written
        // beside that pretend executable in the same directory.
        platform::os::setExecutablePath(s_dir->filePath("mdfe"));
        QFile station(s_dir->filePath("pd_config.ini"));
        // Truncate replaces whatever the previous case left in the file, so every case sees the
        // same station settings.
        ASSERT_TRUE(station.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The station ID of 3 is the value the contingency cases expect in the sestacao column of
        // the log rows they write.
        station.write("[Data Location]\nPradelo=x\nServerName=embedded\n[Estacao]\nID=3\n");
        station.close();
        // Loading comes only after the write and close, so the new file content is what gets read.
        CarregarArquivoConfiguracoes();
        ResetLocalConfig();

        // The connection is opened on the first case, or on the first case after one closed it and
        // TearDown released it. Otherwise the open attachment is reused.
        if (!s_connection) {
            s_connection = std::make_unique<TConnection>();
            s_connection->SetDatabaseName(testDatabase().path());
            s_connection->Open();
        }
        m_connection = s_connection.get();
        m_previousConnection = SetConnection(m_connection);
        // The settings object is made once, after its connection is current, and then shared.
        // Reload runs every time because SetUp has just replaced the row it read.
        if (!s_config)
            s_config = TBizObj::New<TConfig>(nullptr);
        m_config = s_config;
        m_config->Reload();
        m_previousConfig = SetConfig(m_config.get());
    }

    // Puts back the previous settings and connection first. While the connection is still up, the
    // shared objects are kept for the next case, so any state a case can leave on them is undone:
    // an edit in progress, posted changes not yet applied, the change handler and clock, and an
    // open default transaction.
    void TearDown() override
    {
        SetConfig(m_previousConfig);
        SetConnection(m_previousConnection);
        if (m_connection && m_connection->GetDatabase()->isConnected()) {
            platform::db::QueryDataSet &row = tab();
            // Cancel comes before cancelUpdates: a row still in edit state is dropped first, then
            // any changes already posted to the cache but not applied.
            if (platform::db::isEditing(row))
                row.cancel();
            if (row.updatesPending())
                row.cancelUpdates();
            // The handler and clock are cleared because the Contingency cases set them with
            // lambdas that capture that fixture, which does not outlive the case.
            m_config->SetOnChange(nullptr);
            m_config->SetClock(nullptr);
            // rollbackRetaining undoes the case's uncommitted work while keeping the default
            // transaction for the next case.
            if (m_connection->GetTransaction()->inTransaction())
                m_connection->GetTransaction()->rollbackRetaining();
        } else {
            // The case closed the connection: the next one gets new ones.
            s_config.reset();
            s_connection.reset();
        }
        // m_config shares ownership with s_config. Dropping it here leaves s_config as the only
        // owner, or no owner when the else branch above reset it.
        m_config.reset();
        ResetLocalConfig();
        ResetArquivoConfiguracoes();
        platform::os::setExecutablePath(QString());
    }

    // The dataset holding the settings row. It is dereferenced without a check, so it may be used
    // only while m_config is set.
    platform::db::QueryDataSet &tab() const { return *m_config->Tab_Param(); }
    // Enters edit state only when the row is not already in it, so a case may call this before
    // each setter without restarting the edit.
    void edit()
    {
        if (!platform::db::isEditing(tab()))
            tab().edit();
    }
    // Posts and applies the row's pending changes, committing them, as the
    // configuration dialog does; then reloads.
    void save()
    {
        // Posting is skipped when the row is not in edit state, so save also works after a case
        // posted by itself. The cached changes are then applied on the connection's default
        // transaction and the row is read again, so getters called after save see what was stored.
        if (platform::db::isEditing(tab()))
            tab().post();
        platform::db::applyCachedUpdates(*m_connection->GetTransaction(), {&tab()});
        m_config->Reload();
    }
    // Reads a column straight from the table through the test database helper, bypassing the
    // settings dataset, so it shows what reached the database. The column name is pasted into the
    // SQL text, while the company code is a bound parameter; the code defaults to 01, the row
    // SetUp inserts.
    QVariant stored(const QString &column, const char *company = "01") const
    {
        return testDatabase().scalar(
            QStringLiteral("select %1 from tabparam where acodempresa = ?").arg(column),
            {QString::fromLatin1(company)});
    }
    // Changes a column behind the settings object's back, in every row of tabparam, since the
    // update has no condition. The dataset does not see the new value until a case calls refresh
    // or Reload.
    void storeBehind(const QString &column, const QVariant &value)
    {
        testDatabase().execute(QStringLiteral("update tabparam set %1 = ?").arg(column), {value});
    }

    // A non-owning view of the shared connection, set in SetUp. TearDown checks it before touching
    // the row.
    TConnection *m_connection = nullptr;
    // The values SetConnection and SetConfig returned in SetUp, handed back in TearDown.
    TConnection *m_previousConnection = nullptr;
    // A second owner of the shared settings object for the length of one case.
    std::shared_ptr<TConfig> m_config;
    TConfig *m_previousConfig = nullptr;

private:
    // The directory lives for the whole suite. The connection and settings object are made lazily
    // in SetUp and dropped by TearDown when a case leaves the connection closed.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<TConnection> s_connection;
    static inline std::shared_ptr<TConfig> s_config;
};

// --- every column accessor --------------------------------------------------------

enum class Type { Bool, Integer, Byte, Float, String, Variant };

// One accessor pair of a settings column, built by columnRows from the column list. get and set
// call the TConfig members the row names and carry values as QVariant.
struct ColumnRow
{
    std::string name; // the getter, or the setter of a row without one
    // Empty for a row built by CONFIG_COLUMN_GET. For the other two kinds it holds the stringized
    // setter name, which TableMatchesTheDocumentedColumns compares with the documentation.
    std::string setterName;
    // The table column the accessors use; the parameterised test also reads and writes it directly
    // through stored and storeBehind.
    QString column;
    // Chooses the null value, the sample and its stored text in zeroOf, sampleOf and storedText.
    Type type;
    std::function<QVariant(TConfig &)> get;               // empty: the getter has rules of its own
    std::function<void(TConfig &, const QVariant &)> set; // empty: no setter
};

// gtest calls this to print a parameter, so a failure names the column instead of dumping the
// struct's bytes.
void PrintTo(const ColumnRow &row, std::ostream *os)
{
    *os << row.column.toStdString();
}

// Converts the QVariant passed to a setter into the setter's own parameter type. QVariant::value
// gives a default-constructed value when the conversion is not possible.
template<class T>
T as(const QVariant &v)
{
    return v.value<T>();
}

// Expands the column list file once, each of its entries using one of the three macros below. The
// vector is built anew on every call: once for the instantiation and once for the table check.
std::vector<ColumnRow> columnRows()
{
    std::vector<ColumnRow> rows;
// A column with both accessors. The getter result is wrapped with QVariant::fromValue, which keeps
// its exact type, and the setter receives the QVariant converted to the type MDFE_CONFIG_TYPE
// gives for T.
#define CONFIG_COLUMN(T, Column, Getter, Setter)                                                   \
    rows.push_back({#Getter,                                                                       \
                    #Setter,                                                                       \
                    QStringLiteral(Column),                                                        \
                    Type::T,                                                                       \
                    [](TConfig &c) { return QVariant::fromValue(c.Getter()); },                    \
                    [](TConfig &c, const QVariant &v) {                                            \
                        c.Setter(as<MDFE_CONFIG_TYPE(T)>(v));                                      \
                    }});
// A column with only a getter. setterName and set stay empty, which sends the parameterised test
// down its getter-only branch.
#define CONFIG_COLUMN_GET(T, Column, Getter)                                                       \
    rows.push_back({#Getter,                                                                       \
                    {},                                                                            \
                    QStringLiteral(Column),                                                        \
                    Type::T,                                                                       \
                    [](TConfig &c) { return QVariant::fromValue(c.Getter()); },                    \
                    {}});
// A column with only a setter. The setter's name also fills the name field, since test names come
// from that field, and get stays empty, so the null and readback checks on the getter are skipped.
#define CONFIG_COLUMN_SET(T, Column, Setter)                                                       \
    rows.push_back(                                                                                \
        {#Setter, #Setter, QStringLiteral(Column), Type::T, {}, [](TConfig &c, const QVariant &v) { \
             c.Setter(as<MDFE_CONFIG_TYPE(T)>(v));                                                 \
         }});
#include "src/data/dmConfigColumns.inc"
    return rows;
}

// The value a getter is expected to return when its column is null. Byte is wrapped as quint8 so
// the QVariant has the same type as the getter's wrapped result. Variant stays an invalid
// QVariant, so a null passes through unchanged.
QVariant zeroOf(Type type)
{
    switch (type) {
    case Type::Bool:
        return false;
    case Type::Integer:
        return 0;
    case Type::Byte:
        return QVariant::fromValue(quint8(0));
    case Type::Float:
        return 0.0;
    case Type::String:
        return QString();
    case Type::Variant:
        return QVariant();
    }
    // Reached only with a value outside the enumerators, since the switch covers every one.
    return {};
}

// A non-zero value of each type, which the setters write and the getters must return. The byte
// sample of 200 lies within the 0 to 255 range ByteColumnsAreRangeChecked expects, and the string
// has a non-ASCII letter, so its encoding round trip is checked too.
QVariant sampleOf(Type type)
{
    switch (type) {
    case Type::Bool:
        return true;
    case Type::Integer:
        return 1234;
    case Type::Byte:
        return QVariant::fromValue(quint8(200));
    case Type::Float:
        return 12.5;
    case Type::String:
        return QStringLiteral("Sé"); // fits the two-letter state columns too
    case Type::Variant:
        return 77;
    }
    return {};
}

// The sample as the database keeps it.
QString storedText(Type type)
{
    // The text of each sample as it reads back through QVariant::toString: a true Bool is kept as
    // T, and numbers as their decimal digits. The float text is compared only by the account and
    // NFC-e checks; the column test compares floats as numbers.
    switch (type) {
    case Type::Bool:
        return QStringLiteral("T");
    case Type::Integer:
        return QStringLiteral("1234");
    case Type::Byte:
        return QStringLiteral("200");
    case Type::Float:
        return QStringLiteral("12.5");
    case Type::String:
        return QStringLiteral("Sé");
    case Type::Variant:
        return QStringLiteral("77");
    }
    return {};
}

// The row fixture, run once for each entry of columnRows.
class SettingsColumn : public SettingsRow, public ::testing::WithParamInterface<ColumnRow>
{
};

// Checks one column in three steps. A null column reads as the type's zero; a setter outside edit
// state throws and changes nothing; and a saved value lands in its own column alone and reads
// back. Getter-only columns instead check that the getter returns what was written into the table.
TEST_P(SettingsColumn, NullReadsAsZeroAndWritesGoBack)
{
    const ColumnRow &row = GetParam();
    const QVariant sample = sampleOf(row.type);

    // The column is nulled behind the dataset and the row refreshed, so the getter sees the null
    // rather than the value SetUp read.
    storeBehind(row.column, QVariant());
    tab().refresh();
    if (row.get) {
        EXPECT_EQ(row.get(*m_config), zeroOf(row.type));
    }

    // Without a setter, the value can only come from the table. A Bool column is given the text T,
    // the form storedText shows for true, while the other types store the sample itself.
    if (!row.set) {
        // Maintained in the database: the getter reads what is stored.
        storeBehind(row.column, row.type == Type::Bool ? QVariant("T") : sample);
        tab().refresh();
        EXPECT_EQ(row.get(*m_config), sample);
        return;
    }

    // Outside edit state the setter fails and the buffer keeps its value.
    EXPECT_THROW(row.set(*m_config, sample), platform::db::DataSetError);
    // isNull on the field shows that the buffer still holds the null stored at the start.
    EXPECT_TRUE(tab().fieldByName(row.column)->isNull());

    // Someone else changes another column meanwhile: only the changed
    // column is written, so that change survives.
    storeBehind("app_config", "outra=estacao");
    // edit follows the write behind, so the dataset's copy of app_config is still the old null. A
    // save that wrote every column would put that null back.
    edit();
    row.set(*m_config, sample);
    save();
    // The raw value is read from the table, not through the getter, so a getter and setter that
    // agreed on a wrong column would still fail here.
    const QVariant raw = stored(row.column);
    if (row.type == Type::Float)
        EXPECT_DOUBLE_EQ(raw.toDouble(), 12.5);
    else
        EXPECT_EQ(raw.toString(), storedText(row.type));
    EXPECT_EQ(stored("app_config").toString(), "outra=estacao");
    // Set-only rows have no getter, so the readback is skipped for them.
    if (row.get) {
        EXPECT_EQ(row.get(*m_config), sample);
    }
}

// Each instance is named by the row's name field, which is the getter or, for a set-only row, the
// setter, so every accessor gets its own test name.
INSTANTIATE_TEST_SUITE_P(Columns,
                         SettingsColumn,
                         ::testing::ValuesIn(columnRows()),
                         [](const auto &info) { return info.param.name; });

// The column accessors of the settings row as the settings documentation
// lists them (column, getter, setter, type), typed from that list and not from the
// program's table, so a wrong column, type or accessor name in that table
// fails here.
struct DocumentedColumn
{
    // The column name as the documentation spells it. The column strings of columnRows must match
    // it character for character, since the check looks them up as QHash keys.
    const char *column;
    const char *getter; // "" when the documentation names none
    // An empty string when the documentation names no setter, as for gravar_xml_ws.
    const char *setter;
    Type type;
};

// clang-format off
const DocumentedColumn kColunasDocumentadas[] = {
    {"uf", "GetUf", "SetUf", Type::String},
    {"layout_nfe", "GetLayoutNfe", "SetLayoutNfe", Type::Integer},
    {"NPIS", "GetPis", "SetPis", Type::Float},
    {"NCOFINS", "GetCofins", "SetCofins", Type::Float},
    {"NIRPJ", "GetIrpj", "SetIrpj", Type::Float},
    {"NContrSocial", "GetContrSocial", "SetContrSocial", Type::Float},
    {"TN_OUTRAS", "GetTnOutras", "SetTnOutras", Type::Integer},
    {"forma_danfe", "GetFormaDanfe", "SetFormaDanfe", Type::Integer},
    {"emite_nfe", "IsEmiteNfe", "SetEmiteNfe", Type::Bool},
    {"gravar_xml_ws", "IsGravarXmlWs", "", Type::Bool},
    {"pasta_xml_ws", "GetPastaXmlWs", "SetPastaXmlWs", Type::String},
    {"ambiente", "GetAmbiente", "SetAmbiente", Type::Byte},
    {"IntervaloEntreConsultasWS", "GetIntervaloEntreConsultasWS", "SetIntervaloEntreConsultasWS", Type::Integer},
    {"NumMaxTentativasWS", "GetNumMaxTentativasWS", "SetNumMaxTentativasWS", Type::Integer},
    {"num_serie_conting", "GetNumSerieConting", "SetNumSerieConting", Type::Integer},
    {"serie_nfe", "GetSerieNfe", "SetSerieNfe", Type::Integer},
    {"SubstituidoTributario", "IsSubstituidoTributario", "SetSubstituidoTributario", Type::Bool},
    {"aliq_cred_sn", "GetAliqCredSn", "SetAliqCredSn", Type::Float},
    {"fat_12_meses", "GetFat12Meses", "SetFat12Meses", Type::Float},
    {"lim_isencao_sn", "GetLimIsencaoSn", "", Type::Float},
    {"incluir_servicos_emi_nf", "IsIncluirServicosEmiNf", "SetIncluirServicosEmiNf", Type::Bool},
    {"colocar_refer_inf_ad_prod", "IsColocarReferInfAdProd", "SetColocarReferInfAdProd", Type::Bool},
    {"exigir_fci", "IsExigirFci", "SetExigirFci", Type::Bool},
    {"obs_default_nf_saida", "GetObsDefaultNfSaida", "SetObsDefaultNfSaida", Type::String},
    {"obs_obrigatorias_nota", "GetObsObrigatoriasNota", "SetObsObrigatoriasNota", Type::String},
    {"tabela_ibpt_id", "GetTabelaIbptId", "SetTabelaIbptId", Type::Variant},
    {"enviar_xml_nfe_por_email", "IsEnviarXmlNfePorEmail", "SetEnviarXmlNfePorEmail", Type::Bool},
    {"tn_dev_venda", "GetTnDevVenda", "SetTnDevVenda", Type::Integer},
    {"emitir_nfe_dev_venda_auto", "IsEmitirNfeDevVendaAuto", "SetEmitirNfeDevVendaAuto", Type::Bool},
    {"aliq_base_ibs_uf", "GetAliqBaseIbsUf", "SetAliqBaseIbsUf", Type::Float},
    {"aliq_base_cbs", "GetAliqBaseCbs", "SetAliqBaseCbs", Type::Float},
    {"aliq_base_ibs_mun", "GetAliqBaseIbsMun", "SetAliqBaseIbsMun", Type::Float},
    {"LCalcAutoPrecos", "IsCalcAutoPrecos", "SetCalcAutoPrecos", Type::Bool},
    {"NMaiorDescGlobal", "GetMaiorDescGlobal", "SetMaiorDescGlobal", Type::Float},
    {"LMudarPrecoUnit", "IsMudarPrecoUnit", "SetMudarPrecoUnit", Type::Bool},
    {"NMaiorDescUnit", "GetMaiorDescUnit", "SetMaiorDescUnit", Type::Float},
    {"NCustoFixo", "GetCustoFixo", "SetCustoFixo", Type::Float},
    {"NPerdas", "GetPerdas", "SetPerdas", Type::Float},
    {"NDesconto", "GetDesconto", "SetDesconto", Type::Float},
    {"Auditar_Alt_Precos_Produto", "IsAuditarAltPrecosProduto", "SetAuditarAltPrecosProduto", Type::Bool},
    {"RecalcDescAoMudarFormaPGTO_PED", "IsRecalcDescAoMudarFormaPgtoPed", "SetRecalcDescAoMudarFormaPgtoPed", Type::Bool},
    {"alt_pr_cpr_calc_pr_vda", "IsAltPrCprCalcPrVda", "SetAltPrCprCalcPrVda", Type::Bool},
    {"usa_tabela_precos", "IsUsaTabelaPrecos", "SetUsaTabelaPrecos", Type::Bool},
    {"compat_precos", "IsCompatPrecos", "SetCompatPrecos", Type::Bool},
    {"preco_av_auto", "IsPrecoAvAuto", "SetPrecoAvAuto", Type::Bool},
    {"dias_toleran_preco_prod_desat", "GetDiasToleranPrecoProdDesat", "SetDiasToleranPrecoProdDesat", Type::Integer},
    {"exibir_precos_ab", "IsExibirPrecosAb", "SetExibirPrecosAb", Type::Bool},
    {"exibir_precos_atacado", "IsExibirPrecosAtacado", "SetExibirPrecosAtacado", Type::Bool},
    {"converter_red_preco_desc_ped", "IsConverterRedPrecoDescPed", "SetConverterRedPrecoDescPed", Type::Bool},
    {"proibir_venda_prod_desat", "IsProibirVendaProdDesat", "SetProibirVendaProdDesat", Type::Bool},
    {"dias_limite_venda_prod_desat", "GetDiasLimiteVendaProdDesat", "SetDiasLimiteVendaProdDesat", Type::Integer},
    {"desconto_por_pecas", "IsDescontoPorPecas", "SetDescontoPorPecas", Type::Bool},
    {"qtde_pecas_para_desconto", "GetQtdePecasParaDesconto", "SetQtdePecasParaDesconto", Type::Integer},
    {"tabela_preco_cupom", "GetTabelaPrecoCupom", "SetTabelaPrecoCupom", Type::Integer},
    {"titulo_preco_prod_usuario_1", "GetTituloPrecoProdUsuario1", "SetTituloPrecoProdUsuario1", Type::String},
    {"titulo_preco_prod_usuario_2", "GetTituloPrecoProdUsuario2", "SetTituloPrecoProdUsuario2", Type::String},
    {"invent_base_calc_preco", "GetInventBaseCalcPreco", "SetInventBaseCalcPreco", Type::Integer},
    {"LREFERENCIAOUCODIGO", "IsReferenciaOuCodigo", "SetReferenciaOuCodigo", Type::Bool},
    {"LDIGITO_VERIFICADOR", "IsDigitoVerificador", "SetDigitoVerificador", Type::Bool},
    {"QtdeDigCodProduto", "GetQtdeDigCodProduto", "SetQtdeDigCodProduto", Type::Integer},
    {"bloq_estoq_marc_prc", "IsBloqEstoqMarcPrc", "SetBloqEstoqMarcPrc", Type::Bool},
    {"lvendersemestoque", "IsVenderSemEstoque", "SetVenderSemEstoque", Type::Bool},
    {"perm_manut_estoq", "IsPermManutEstoq", "SetPermManutEstoq", Type::Bool},
    {"perm_transf_estoq_setores", "IsPermTransfEstoqSetores", "SetPermTransfEstoqSetores", Type::Bool},
    {"layout_etiqueta", "GetLayoutEtiqueta", "SetLayoutEtiqueta", Type::Integer},
    {"tipo_alerta_falta_estoque", "GetTipoAlertaFaltaEstoque", "SetTipoAlertaFaltaEstoque", Type::Integer},
    {"cod_ident_servidor_fotos", "GetCodIdentServidorFotos", "SetCodIdentServidorFotos", Type::Integer},
    {"usa_servidor_fotos_compart", "IsUsaServidorFotosCompart", "SetUsaServidorFotosCompart", Type::Bool},
    {"LTab_Enter", "IsTabEnter", "SetTabEnter", Type::Bool},
    {"NCOMISSPZO", "GetComissPzo", "SetComissPzo", Type::Float},
    {"NCOMISSVST", "GetComissVst", "SetComissVst", Type::Float},
    {"UsarSenhaParaVendedor", "IsUsarSenhaParaVendedor", "SetUsarSenhaParaVendedor", Type::Bool},
    {"permite_fz_pre_vendas", "IsPermiteFzPreVendas", "SetPermiteFzPreVendas", Type::Bool},
    {"permite_fz_dav", "IsPermiteFzDav", "SetPermiteFzDav", Type::Bool},
    {"tef_habilitado", "IsTefHabilitado", "SetTefHabilitado", Type::Bool},
    {"recompor_gt", "IsRecomporGt", "SetRecomporGt", Type::Bool},
    {"tipo_frete_padrao", "GetTipoFretePadrao", "SetTipoFretePadrao", Type::Integer},
    {"MOSTRAR_OBS_CLIENTE_PEDIDO", "IsMostrarObsClientePedido", "SetMostrarObsClientePedido", Type::Bool},
    {"travar_vdr_cliente", "IsTravarVdrCliente", "SetTravarVdrCliente", Type::Bool},
    {"imp_caract_prod_dav", "IsImpCaractProdDav", "SetImpCaractProdDav", Type::Bool},
    {"agrupar_itens_rom_sep", "IsAgruparItensRomSep", "SetAgruparItensRomSep", Type::Bool},
    {"tipo_ordem_rom_sep", "GetTipoOrdemRomSep", "SetTipoOrdemRomSep", Type::Integer},
    {"prazo_validade_orc", "GetPrazoValidadeOrc", "SetPrazoValidadeOrc", Type::Integer},
    {"cond_pgto_default_orcamento", "GetCondPgtoDefaultOrcamento", "SetCondPgtoDefaultOrcamento", Type::String},
    {"usar_fp_cliente", "IsUsarFpCliente", "SetUsarFpCliente", Type::Bool},
    {"exigir_corretor_pedido", "IsExigirCorretorPedido", "SetExigirCorretorPedido", Type::Bool},
    {"exigir_vendedor_cx_stand_alone", "IsExigirVendedorCxStandAlone", "SetExigirVendedorCxStandAlone", Type::Bool},
    {"permite_emissao_romaneio", "IsPermiteEmissaoRomaneio", "SetPermiteEmissaoRomaneio", Type::Bool},
    {"id_categoria_comissoes", "GetIdCategoriaComissoes", "SetIdCategoriaComissoes", Type::Variant},
    {"dias_validade_cotacao", "GetDiasValidadeCotacao", "SetDiasValidadeCotacao", Type::Integer},
    {"imprimir_comprovante_entrega", "IsImprimirComprovanteEntrega", "SetImprimirComprovanteEntrega", Type::Bool},
    {"inf_end_entg_cupom", "IsInfEndEntgCupom", "SetInfEndEntgCupom", Type::Bool},
    {"vendedor_online_id", "GetVendedorOnlineId", "SetVendedorOnlineId", Type::Variant},
    {"obrigar_mecanico_item_os", "IsObrigarMecanicoItemOs", "SetObrigarMecanicoItemOs", Type::Bool},
    {"NJurosMora", "GetJurosMora", "SetJurosMora", Type::Float},
    {"NPercMulta", "GetPercMulta", "SetPercMulta", Type::Float},
    {"controlar_credito", "IsControlarCredito", "SetControlarCredito", Type::Bool},
    {"LBaixaAuto", "IsBaixaAuto", "SetBaixaAuto", Type::Bool},
    {"NDiasBxAuto", "GetDiasBxAuto", "SetDiasBxAuto", Type::Integer},
    {"ATiposDoc", "GetTiposDoc", "SetTiposDoc", Type::String},
    {"Bx_Conta_ID", "GetBxContaId", "SetBxContaId", Type::Variant},
    {"dias_atraso_contas", "GetDiasAtrasoContas", "SetDiasAtrasoContas", Type::Integer},
    {"cobranca_1", "GetCobranca1", "SetCobranca1", Type::String},
    {"cobranca_2", "GetCobranca2", "SetCobranca2", Type::String},
    {"cobranca_3", "GetCobranca3", "SetCobranca3", Type::String},
    {"cobranca_4", "GetCobranca4", "SetCobranca4", Type::String},
    {"ImprimeValeCredito", "IsImprimeValeCredito", "SetImprimeValeCredito", Type::Bool},
    {"Obs_Default_Duplicata", "GetObsDefaultDuplicata", "SetObsDefaultDuplicata", Type::String},
    {"BloquearContaAutoNDiasAtraso", "IsBloquearContaAutoNDiasAtraso", "SetBloquearContaAutoNDiasAtraso", Type::Bool},
    {"agente_cobranca_emissao_boleto", "GetAgenteCobrancaEmissaoBoleto", "SetAgenteCobrancaEmissaoBoleto", Type::Integer},
    {"fornecedor_padrao_dae_st", "GetFornecedorPadraoDaeSt", "SetFornecedorPadraoDaeSt", Type::Variant},
    {"dias_vencimento_dae_st", "GetDiasVencimentoDaeSt", "SetDiasVencimentoDaeSt", Type::Integer},
    {"perm_adiant_rec_titulos", "IsPermAdiantRecTitulos", "SetPermAdiantRecTitulos", Type::Bool},
    {"imp_saldo_credito_comp_credito", "IsImpSaldoCreditoCompCredito", "SetImpSaldoCreditoCompCredito", Type::Bool},
    {"mascarar_cpf_cnpj_comp_credito", "IsMascararCpfCnpjCompCredito", "SetMascararCpfCnpjCompCredito", Type::Bool},
    {"cod_banco_padrao", "GetCodBancoPadrao", "SetCodBancoPadrao", Type::Variant},
    {"cond_gerais_ped_compra", "GetCondGeraisPedCompra", "SetCondGeraisPedCompra", Type::String},
    {"tem_cotacao_on_line", "HasCotacaoOnLine", "SetTemCotacaoOnLine", Type::Bool},
    {"endereco_cotacao_web", "GetEnderecoCotacaoWeb", "SetEnderecoCotacaoWeb", Type::String},
    {"senha_cotacao_web", "GetSenhaCotacaoWeb", "SetSenhaCotacaoWeb", Type::String},
    {"tipo_inc_forn_auto_cotacao", "GetTipoIncFornAutoCotacao", "SetTipoIncFornAutoCotacao", Type::Integer},
    {"usuario_cotacao_web", "GetUsuarioCotacaoWeb", "SetUsuarioCotacaoWeb", Type::String},
    {"aprovar_solicit_compra_auto", "IsAprovarSolicitCompraAuto", "SetAprovarSolicitCompraAuto", Type::Bool},
    {"perm_lan_nf_sem_ped_comp", "IsPermLanNfSemPedComp", "SetPermLanNfSemPedComp", Type::Bool},
    {"enviar_solic_cmp_auto_cotacao", "IsEnviarSolicCmpAutoCotacao", "SetEnviarSolicCmpAutoCotacao", Type::Bool},
    {"categoria_id_compras", "GetCategoriaIdCompras", "SetCategoriaIdCompras", Type::Variant},
    {"cod_cliente", "GetCodCliente", "UpdateCodCliente", Type::Integer},
    {"Imprimir_Email_Nos_Relatorios", "IsImprimirEmailNosRelatorios", "SetImprimirEmailNosRelatorios", Type::Bool},
    {"imprimir_cnpj_nos_relatorios", "IsImprimirCnpjNosRelatorios", "SetImprimirCnpjNosRelatorios", Type::Bool},
    {"imprimir_raz_scl_nos_relatorios", "IsImprimirRazSclNosRelatorios", "SetImprimirRazSclNosRelatorios", Type::Bool},
    {"tema_sistema", "GetTemaSistema", "SetTemaSistema", Type::Integer},
    {"assinatura_ac", "GetAssinaturaAc", "SetAssinaturaAc", Type::String},
    {"codigo_ativacao_mfe", "GetCodigoAtivacaoMfe", "SetCodigoAtivacaoMfe", Type::String},
    {"chave_acesso_validador", "GetChaveAcessoValidador", "SetChaveAcessoValidador", Type::String},
    {"versao_layout_mfe_cfe", "GetVersaoLayoutMfeCfe", "SetVersaoLayoutMfeCfe", Type::String},
    {"end_point_movira", "GetEndPointMovira", "SetEndPointMovira", Type::String},
    {"api_key_movira", "GetApiKeyMovira", "SetApiKeyMovira", Type::String},
    {"tem_integracao_movira", "HasIntegracaoMovira", "", Type::Bool},
    {"end_point_wms", "GetEndPointWms", "SetEndPointWms", Type::String},
    {"tem_integracao_wms", "HasIntegracaoWms", "SetTemIntegracaoWms", Type::Bool},
    {"tem_separacao_mercadorias_wms", "HasSeparacaoMercadoriasWms", "SetTemSeparacaoMercadoriasWms", Type::Bool},
    {"tem_conferencia_mercadorias_wms", "HasConferenciaMercadoriasWms", "SetTemConferenciaMercadoriasWms", Type::Bool},
    {"usa_fotos_servidor_wms", "IsUsaFotosServidorWms", "SetUsaFotosServidorWms", Type::Bool},
    {"api_key_wms", "GetApiKeyWms", "SetApiKeyWms", Type::String},
    {"ambiente_mdfe", "GetAmbienteMdfe", "SetAmbienteMdfe", Type::Byte},
    {"serie_mdfe", "GetSerieMdfe", "", Type::Integer},
    {"num_serie_conting_mdfe", "GetNumSerieContingMdfe", "SetNumSerieContingMdfe", Type::Integer},
    {"forma_damdfe", "GetFormaDamdfe", "SetFormaDamdfe", Type::Integer},
    {"layout_mdfe", "", "SetLayoutMdfe", Type::Integer},
    {"modo_emissao_mdfe", "GetModoEmissaoMdfe", "", Type::Integer},
    {"tem_emissao_mdfe", "HasEmissaoMdfe", "", Type::Bool},
    {"gravar_xml_ws", "IsGravarXmlWs", "", Type::Bool},
    {"pasta_xml_ws_mdfe", "GetPastaXmlWsMdfe", "SetPastaXmlWsMdfe", Type::String},
    {"mdfe_ws_cons_qrcode", "GetMdfeWsConsQrcode", "SetMdfeWsConsQrcode", Type::String},
    {"cnpj_software_house", "GetCnpjSoftwareHouse", "", Type::String},
    {"contato_software_house", "GetContatoSoftwareHouse", "", Type::String},
    {"email_software_house", "GetEmailSoftwareHouse", "", Type::String},
    {"fone_software_house", "GetFoneSoftwareHouse", "", Type::String},
    {"id_csrt_software_house", "GetIdCsrtSoftwareHouse", "", Type::String},
    {"hash_csrt_software_house", "GetHashCsrtSoftwareHouse", "", Type::String},
};
// clang-format on

// Accessors the documentation gives rules of their own: written by hand and tested
// on their own, so the table carries at most the other half of their pair.
const QSet<QString> kAcessoresComRegras{
    "GetLayoutNfe",
    "SetLayoutNfe",
    "SetObsDefaultDuplicata",
    "SetQtdeDigCodProduto",
    "UpdateCodCliente",
    "IsControlarCredito",
    "IsTravarVdrCliente",
    "IsUsaTabelaPrecos",
};

// Checks the column table both ways. Each table row must name a documented column with the same
// type. Then, for each documented column, the accessor names the table holds must equal the
// documented ones, minus empty names and those in kAcessoresComRegras.
TEST(SettingsRowColumns, TableMatchesTheDocumentedColumns)
{
    QHash<QString, const DocumentedColumn *> documentada;
    for (const DocumentedColumn &c : kColunasDocumentadas)
        documentada.insert(QString::fromLatin1(c.column), &c);
    // Collects, for each column, the accessor names the table actually carries; a column with a
    // getter and a setter contributes both.
    QHash<QString, QSet<QString>> acessores;
    for (const ColumnRow &row : columnRows()) {
        SCOPED_TRACE(row.name);
        // value returns nullptr for a column the documentation lacks, and the next assertion
        // reports it.
        const DocumentedColumn *esperado = documentada.value(row.column);
        ASSERT_NE(esperado, nullptr) << "column not documented: " << row.column.toStdString();
        // The enum is compared as int so gtest can print both sides without a printer for Type.
        EXPECT_EQ(int(row.type), int(esperado->type));
        QSet<QString> &nomes = acessores[row.column];
        if (row.get)
            nomes << QString::fromStdString(row.name);
        if (row.set)
            nomes << QString::fromStdString(row.setterName);
    }
    // For example, layout_nfe has both of its accessors in kAcessoresComRegras, so its expected
    // set is empty, and acessores.value gives an empty set only when the table has no row for that
    // column. For cod_cliente only GetCodCliente is expected, because UpdateCodCliente is
    // excluded, so the table must carry that column as a getter-only row.
    for (const DocumentedColumn &c : kColunasDocumentadas) {
        SCOPED_TRACE(c.column);
        QSet<QString> esperados;
        // The brace list gives an initializer_list of the two names. A name is skipped when its
        // first character is the terminating null, that is, when it is empty.
        for (const char *nome : {c.getter, c.setter})
            if (*nome && !kAcessoresComRegras.contains(QLatin1String(nome)))
                esperados << QString::fromLatin1(nome);
        EXPECT_EQ(acessores.value(QString::fromLatin1(c.column)), esperados);
    }
}

// --- the row itself ---------------------------------------------------------------------

TEST_F(SettingsRow, FirstCompanyByCodeIsReadAndWrittenBack)
{
    // Starts from no rows at all, replacing the single row SetUp inserted, and adds three
    // companies out of code order.
    testDatabase().execute("delete from tabparam");
    // Each row's serie_mdfe equals its code as a number, so the series read shows which row was
    // picked: 1 means company 01, although 03 was inserted first.
    for (const char *code : {"03", "01", "02"})
        testDatabase().execute("insert into tabparam (acodempresa, serie_mdfe) values (?, ?)",
                               {QString::fromLatin1(code), QString::fromLatin1(code).toInt()});
    m_config->Reload();
    EXPECT_EQ(m_config->GetSerieMdfe(), 1);

    // Only the picked row takes the saved change; the other two companies keep their null.
    edit();
    m_config->SetPastaXmlWsMdfe("/srv/xml");
    save();
    EXPECT_EQ(stored("pasta_xml_ws_mdfe", "01").toString(), "/srv/xml");
    EXPECT_TRUE(stored("pasta_xml_ws_mdfe", "02").isNull());
    EXPECT_TRUE(stored("pasta_xml_ws_mdfe", "03").isNull());

    // There is no edit or save here: UpdateCodCliente writes the column by itself, and the getter
    // reflects it at once. Company 02 was inserted without cod_cliente, so its null reads as 0
    // through toInt.
    m_config->UpdateCodCliente(8);
    EXPECT_EQ(m_config->GetCodCliente(), 8);
    EXPECT_EQ(stored("cod_cliente", "01").toInt(), 8);
    EXPECT_EQ(stored("cod_cliente", "02").toInt(), 0);
}

// Acts out another station saving first. The dataset reads /antes, the table is then changed to
// /outra estacao, and this station's posted change is refused when applied, leaving the other
// station's value in place. TearDown drops any update still pending.
TEST_F(SettingsRow, ChangedRowIsNotOverwritten)
{
    storeBehind("pasta_xml_ws", "/antes");
    tab().refresh();
    storeBehind("pasta_xml_ws", "/outra estacao");
    edit();
    m_config->SetPastaXmlWs("/esta estacao");
    tab().post();
    EXPECT_THROW(platform::db::applyCachedUpdates(*m_connection->GetTransaction(), {&tab()}),
                 Exception);
    EXPECT_EQ(stored("pasta_xml_ws").toString(), "/outra estacao");
}

// Reload reads app_config, whose pairs here become the app settings read below, and installs a
// product image services factory after the factory was set to null. A second Reload installs a
// different factory object, so each reload replaces it.
TEST_F(SettingsRow, ReloadRefreshesTheSettingsThatDependOnTheRow)
{
    storeBehind("app_config", "cor=azul;limite=10");
    SetProductImagesServicesFactory(nullptr);
    m_config->Reload();
    EXPECT_EQ(ConfiguracaoApp()->GetString("cor"), "azul");
    EXPECT_EQ(ConfiguracaoApp()->GetInteger("limite"), 10);
    const auto first = ProductImagesServicesFactory();
    EXPECT_NE(dynamic_cast<TProductImagesServicesFactory *>(first.get()), nullptr);
    m_config->Reload();
    EXPECT_NE(ProductImagesServicesFactory(), first);
}

// Uses a database of its own instead of the suite's, since dropping columns would spoil every
// other case. With app_config, api_key_wms and tema_sistema gone, Reload still reads the row and
// leaves the app settings text and the installed factory as they were. Only the getters of the
// dropped columns throw.
TEST(SettingsRowSchema, OptionalColumnsAndMissingOnes)
{
    testsupport::db::TestDatabase database;
    database.execute("alter table tabparam drop app_config");
    database.execute("alter table tabparam drop api_key_wms");
    database.execute("alter table tabparam drop tema_sistema");
    database.execute("insert into tabparam (acodempresa, serie_mdfe) values ('01', 4)");
    auto db = database.connect();
    platform::db::Transaction transaction(db.get());
    // Created on a transaction and database of its own, rather than through the global connection.
    auto config = TBizObj::Create<TConfig>(nullptr, &transaction, db.get());
    ConfiguracaoApp()->SetText("antes=1");
    const auto images = std::make_shared<TProductImagesServicesFactory>("http://wms", "k");
    SetProductImagesServicesFactory(images);
    config->Reload();
    EXPECT_EQ(config->GetSerieMdfe(), 4);
    EXPECT_EQ(ConfiguracaoApp()->GetString("antes"), "1");
    EXPECT_EQ(ProductImagesServicesFactory(), images);
    // The factory is cleared again so the global installed here does not reach later cases.
    SetProductImagesServicesFactory(nullptr);
    EXPECT_THROW(config->GetTemaSistema(), platform::db::DataSetError);
    EXPECT_THROW(config->GetApiKeyWms(), platform::db::DataSetError);
}

// Each byte getter throws ERangeError for stored values outside 0 to 255, both 300 and 256 above
// the range and -1 below it, and returns the top value 255 unchanged.
TEST_F(SettingsRow, ByteColumnsAreRangeChecked)
{
    // Pairs each byte column with its getter. nfce_ambiente is read through the NFC-e settings
    // object rather than through TConfig itself.
    const std::pair<const char *, std::function<quint8()>> getters[] = {
        {"ambiente",
         [this] {
             return m_config->GetAmbiente();
         }},
        {"ambiente_mdfe",
         [this] {
             return m_config->GetAmbienteMdfe();
         }},
        {"nfce_ambiente",
         [this] {
             return m_config->GetNFCeConfig().GetAmbiente();
         }},
    };
    for (const auto &[column, get] : getters) {
        SCOPED_TRACE(column);
        for (int value : {300, -1, 256}) {
            storeBehind(column, value);
            tab().refresh();
            EXPECT_THROW(get(), ERangeError) << value;
        }
        storeBehind(column, 255);
        tab().refresh();
        EXPECT_EQ(get(), 255);
    }
}

// --- accessors with rules of their own -----------------------------------------------------

TEST_F(SettingsRow, DuplicateObservationKeepsTwoHundredCharacters)
{
    // Runs 201, 200 and 0 in that order, each one saved and reloaded. 201 characters come back cut
    // to 200, 200 come back whole, and an empty text stays empty.
    for (int length : {201, 200, 0}) {
        SCOPED_TRACE(length);
        const QString text(length, QLatin1Char('d'));
        edit();
        m_config->SetObsDefaultDuplicata(text);
        save();
        EXPECT_EQ(m_config->GetObsDefaultDuplicata(), text.left(200));
    }
}

// The index bases differ per accessor. GetLinhaCom counts from 0, so index 0 is alinhacom1 and
// index 7 is alinhacom8, while GetSituacao and GetLinhaComV use the column's own number. Each
// column is given its own name in upper case, so a value that lands in the wrong column shows up.
TEST_F(SettingsRow, IndexedTextColumns)
{
    struct Case
    {
        std::function<void(TConfig &, const QString &)> set;
        std::function<QString(TConfig &)> get;
        const char *column;
    };
    const Case cases[] = {
        {[](TConfig &c, const QString &v) { c.SetLinhaCom(0, v); },
         [](TConfig &c) { return c.GetLinhaCom(0); },
         "alinhacom1"},
        {[](TConfig &c, const QString &v) { c.SetLinhaCom(7, v); },
         [](TConfig &c) { return c.GetLinhaCom(7); },
         "alinhacom8"},
        {[](TConfig &c, const QString &v) { c.SetSituacao(1, v); },
         [](TConfig &c) { return c.GetSituacao(1); },
         "asituacao1"},
        {[](TConfig &c, const QString &v) { c.SetSituacao(5, v); },
         [](TConfig &c) { return c.GetSituacao(5); },
         "asituacao5"},
        {[](TConfig &c, const QString &v) { c.SetLinhaComV(3, v); },
         [](TConfig &c) { return c.GetLinhaComV(3); },
         "alinhacomv3"},
    };
    edit();
    for (const Case &k : cases)
        k.set(*m_config, QString::fromLatin1(k.column).toUpper());
    save();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(stored(k.column).toString(), QString::fromLatin1(k.column).toUpper());
        EXPECT_EQ(k.get(*m_config), QString::fromLatin1(k.column).toUpper());
    }
    // Indexes outside 0 to 7 read as an empty string rather than throwing.
    for (int index : {-1, 8})
        EXPECT_EQ(m_config->GetLinhaCom(index), "");
    // Situation indexes outside 1 to 5 also read as empty.
    for (int index : {0, 6})
        EXPECT_EQ(m_config->GetSituacao(index), "");
    // GetLinhaComV with 6 throws DataSetError instead of returning an empty string.
    EXPECT_THROW(m_config->GetLinhaComV(6), platform::db::DataSetError);
}

// When the NFC-e consult addresses are saved, everything from the first question mark on is
// dropped. An address with two question marks is still cut at the first, and one that starts with
// a question mark is stored empty or null, both of which read as empty text.
TEST_F(SettingsRow, NfceAddressesLoseTheirQueryPartWhenPosted)
{
    struct Case
    {
        const char *typed;
        const char *stored;
    };
    for (const Case k : {Case{"http://sefaz/qrcode?p=1&x=2", "http://sefaz/qrcode"},
                         Case{"http://sefaz/qrcode", "http://sefaz/qrcode"},
                         Case{"?p=1", nullptr},
                         Case{"http://a?b?c", "http://a"}}) {
        SCOPED_TRACE(k.typed);
        edit();
        m_config->GetNFCeConfig().SetWsConsProd(QString::fromLatin1(k.typed));
        m_config->GetNFCeConfig().SetWsConsHom(QString::fromLatin1(k.typed));
        save();
        for (const char *column : {"nfce_ws_cons_prod", "nfce_ws_cons_hom"}) {
            if (k.stored)
                EXPECT_EQ(stored(column).toString(), QLatin1String(k.stored));
            else
                EXPECT_TRUE(stored(column).toString().isEmpty());
        }
    }
}

// GetLayoutNfe accepts only 5: 4, null and 6 each throw EValidationError with the message below.
// SetLayoutNfe refuses 4 the same way before touching the buffer, so the row stays unmodified, and
// 5 is saved.
TEST_F(SettingsRow, NfeLayoutIsAlwaysFive)
{
    for (const QVariant &value : {QVariant(4), QVariant(), QVariant(6)}) {
        storeBehind("layout_nfe", value);
        tab().refresh();
        try {
            // Reaching the next line means no error was raised, which the case reports as a
            // failure.
            m_config->GetLayoutNfe();
            ADD_FAILURE() << "no error for " << value.toString().toStdString();
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), "Versao de Layout da NF-e não suportada.");
        }
    }
    storeBehind("layout_nfe", 5);
    tab().refresh();
    EXPECT_EQ(m_config->GetLayoutNfe(), 5);

    storeBehind("layout_nfe", 4);
    tab().refresh();
    edit();
    EXPECT_THROW(m_config->SetLayoutNfe(4), uAppCore::EValidationError);
    EXPECT_FALSE(tab().modified());
    m_config->SetLayoutNfe(5);
    save();
    EXPECT_EQ(stored("layout_nfe").toInt(), 5);
}

// SetLayoutMdfe stores whatever it is given, 4 here, but GetLayoutMdfe returns 3 whatever is
// stored.
TEST_F(SettingsRow, MdfeLayoutIsAlwaysThree)
{
    edit();
    m_config->SetLayoutMdfe(4);
    save();
    EXPECT_EQ(stored("layout_mdfe").toInt(), 4);
    EXPECT_EQ(m_config->GetLayoutMdfe(), 3);
}

// The scoped scripted interface records the messages the setter shows instead of opening dialogs.
// Zero throws with its message and leaves the value at 4. With no products a new count is taken, 9
// here, held in the edit buffer without a save.
TEST_F(SettingsRow, ProductCodeDigits)
{
    testsupport::ScriptedUserInterfaceScope ui;
    storeBehind("qtdedigcodproduto", 4);
    tab().refresh();
    edit();
    try {
        m_config->SetQtdeDigCodProduto(0);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Quantidade de dígitos do produto inválida!");
    }
    EXPECT_EQ(m_config->GetQtdeDigCodProduto(), 4);

    // No products: any value from 1 up.
    m_config->SetQtdeDigCodProduto(9);
    EXPECT_EQ(m_config->GetQtdeDigCodProduto(), 9);

    // The longest of these codes, 123456, has six digits. Setting 7 is refused with one warning
    // that names 6, and the value stays 9; setting 6 is taken with no further message.
    for (int code : {12, 123456, 99})
        testDatabase().execute("insert into produtos (acodproduto) values (?)", {code});
    m_config->SetQtdeDigCodProduto(7);
    EXPECT_EQ(m_config->GetQtdeDigCodProduto(), 9);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(ui->messages()[0].caption, "Aviso");
    EXPECT_EQ(ui->messages()[0].text,
              "Não é possível alterar a quantidade de dígitos do produto pois já existem produtos "
              "cadastrados com 6 dígitos.");
    m_config->SetQtdeDigCodProduto(6);
    EXPECT_EQ(m_config->GetQtdeDigCodProduto(), 6);
    EXPECT_EQ(ui->messages().size(), 1);
}

// In each case the customer code is stored and both flags are set to F. The expectations show that
// code 2 turns both rules on, 3 and 8 turn on only the seller lock, and 0 and 21 turn on neither.
// At the end the suite's row is refreshed before T is stored, so only the other instance's Reload
// sees T; both getters returning true shows that with code 0 the flags come from the instance's
// own reading.
TEST_F(SettingsRow, CustomerCodeRulesAskTheProcessWideRow)
{
    // Another instance on a transaction of its own; its own row says False.
    auto db = testDatabase().connect();
    platform::db::Transaction transaction(db.get());
    // Firebird transaction parameters: read committed with record versions, and no waiting on
    // locks.
    transaction.setParams({"read_committed", "rec_version", "nowait"});
    auto other = TBizObj::Create<TConfig>(nullptr, &transaction, db.get());
    struct Case
    {
        int code;
        bool travar;
        bool tabela;
    };
    for (const Case k : {Case{0, false, false},
                         Case{2, true, true},
                         Case{3, true, false},
                         Case{8, true, false},
                         Case{21, false, false}}) {
        SCOPED_TRACE(k.code);
        storeBehind("cod_cliente", k.code);
        storeBehind("travar_vdr_cliente", "F");
        storeBehind("usa_tabela_precos", "F");
        tab().refresh();
        other->Reload();
        EXPECT_EQ(other->IsTravarVdrCliente(), k.travar);
        EXPECT_EQ(other->IsUsaTabelaPrecos(), k.tabela);
        // The station file asks the same row.
        EXPECT_EQ(GetLocalConfig().GetImprimirCupomCaixa(), k.code == 6 ? 0 : 1);
        // ImprimirCupomCaixa is 0 only for code 6, which no case uses, so 1 is expected
        // throughout; IsImprimirCodCliente is true only for code 21.
        EXPECT_EQ(GetLocalConfig().IsImprimirCodCliente(), k.code == 21);
    }
    storeBehind("cod_cliente", 0);
    tab().refresh();
    storeBehind("travar_vdr_cliente", "T");
    storeBehind("usa_tabela_precos", "T");
    other->Reload();
    EXPECT_TRUE(other->IsTravarVdrCliente());
    EXPECT_TRUE(other->IsUsaTabelaPrecos());
}

// While the row is not in edit state, the getter reads the table afresh: the buffer holds F from
// the refresh, but the getter returns the T stored afterwards. Once editing, the buffer wins:
// false is returned although T was stored again, and save writes that F back.
TEST_F(SettingsRow, CreditControlIsReadFreshUnlessEditing)
{
    storeBehind("controlar_credito", "F");
    tab().refresh();
    storeBehind("controlar_credito", "T");
    EXPECT_TRUE(m_config->IsControlarCredito());

    edit();
    m_config->SetControlarCredito(false);
    storeBehind("controlar_credito", "T");
    EXPECT_FALSE(m_config->IsControlarCredito());
    save();
    EXPECT_EQ(stored("controlar_credito").toString(), "F");
}

// UpdateCodCliente writes the column at once, with no edit or save.
TEST_F(SettingsRow, CustomerCodeIsWrittenStraightToTheDatabase)
{
    m_config->UpdateCodCliente(21);
    EXPECT_EQ(stored("cod_cliente").toInt(), 21);
    EXPECT_EQ(m_config->GetCodCliente(), 21);

    // A lock held by another workstation: the error reaches the caller.
    auto db = testDatabase().connect();
    // A second attachment updates the row in a transaction left open, so it holds a lock on the
    // row. UpdateCodCliente then throws DbError, and the code already read, 21, stays. After the
    // rollback frees the row, the same call succeeds.
    platform::db::Transaction other(db.get());
    other.start();
    platform::db::Statement lock(*db, &other);
    lock.setSql("update tabparam set cod_cliente = 5");
    lock.execute();
    EXPECT_THROW(m_config->UpdateCodCliente(6), platform::db::DbError);
    other.rollback();
    EXPECT_EQ(m_config->GetCodCliente(), 21);
    m_config->UpdateCodCliente(6);
    EXPECT_EQ(stored("cod_cliente").toInt(), 6);
}

TEST_F(SettingsRow, ChangeEventCarriesTheRow)
{
    // With no handler set, DoChange does nothing and does not throw.
    m_config->DoChange();
    QObject *sender = nullptr;
    int calls = 0;
    // The handler receives the settings object itself as sender and runs once per DoChange.
    m_config->SetOnChange([&](QObject *s) {
        sender = s;
        ++calls;
    });
    m_config->DoChange();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, m_config.get());
}

// The five situation names are saved first so the numbered codes have captions to show.
TEST_F(SettingsRow, CollectionSituations)
{
    edit();
    for (int i = 1; i <= 5; ++i)
        m_config->SetSituacao(i, QStringLiteral("SIT %1").arg(i));
    save();
    struct Case
    {
        const char *code;
        const char *caption;
    };
    // The letter codes O, E, V, P, C and D and the digits 1 and 2 have fixed captions. The digits
    // 3 to 7 map to saved situations 1 to 5, so code 3 gives SIT 1 and code 7 gives SIT 5.
    // Lower-case letters, unknown letters, the empty code, 8 and two-character codes all give an
    // empty caption.
    for (const Case k : {Case{"O", "Ok"},
                         Case{"E", "Em Carteira"},
                         Case{"V", "Em Advogado"},
                         Case{"P", "Em Protesto"},
                         Case{"C", "Custodiado"},
                         Case{"1", "Devolvido 1 Vez"},
                         Case{"2", "Devolvido 2 Vezes"},
                         Case{"D", "Em Compensacao"},
                         Case{"3", "SIT 1"},
                         Case{"4", "SIT 2"},
                         Case{"7", "SIT 5"},
                         Case{"o", ""},
                         Case{"X", ""},
                         Case{"", ""},
                         Case{"8", ""},
                         Case{"34", ""},
                         Case{"67", ""}}) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(ObterDescricaoSituacao(QString::fromLatin1(k.code)),
                  QString::fromUtf8(k.caption));
    }
    // PreencherSituacoes replaces the list's content, so velho is gone. The list then holds the
    // eight fixed short names followed by the five saved situations.
    QStringList list{"velho"};
    PreencherSituacoes(list);
    EXPECT_EQ(list,
              (QStringList{"OK",
                           "CARTEIRA",
                           "ADVOGADO",
                           "PROTESTO",
                           "CUSTODIADO",
                           "DEV 1 VEZ",
                           "DEV 2 VEZES",
                           "COMPENSACAO",
                           "SIT 1",
                           "SIT 2",
                           "SIT 3",
                           "SIT 4",
                           "SIT 5"}));
}

// --- MDF-e contingency ------------------------------------------------------------------------

class Contingency : public SettingsRow
{
protected:
    // Adds a second company row so the cases can check that entering and leaving touch every row,
    // empties the system log and refreshes the row. The clock is fixed so the phrase and the
    // moment are known. The handler counts change events and records the mode it sees while
    // running.
    void SetUp() override
    {
        SettingsRow::SetUp();
        testDatabase().execute("delete from log_sys");
        testDatabase().execute("insert into tabparam (acodempresa) values ('02')");
        tab().refresh();
        // The phrase in the cases formats this moment as day, month and two-digit year, followed
        // by the time.
        m_config->SetClock([] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)); });
        m_config->SetOnChange([this](QObject *) {
            ++m_changes;
            // Reading the mode inside the handler shows whether the switch is already in place
            // when the change event fires.
            m_modeSeenByHandler = m_config->GetModoEmissaoMdfe();
        });
    }
    // The log columns come in this order: observation, type, station, user, XML file. The rows are
    // ordered by id, so index 0 is the oldest.
    QList<QVariantList> logRows() const
    {
        return testDatabase().select(
            "select observacoes, tipo, sestacao, acodusuario, arq_xml from log_sys order by id");
    }
    // Ordered by company code, so index 0 is company 01 and index 1 is company 02.
    QList<QVariantList> modeRows() const
    {
        return testDatabase().select("select acodempresa, modo_emissao_mdfe, frase_conting_mdfe, "
                                     "dh_cont_mdfe from tabparam order by acodempresa");
    }

    int m_changes = 0;
    int m_modeSeenByHandler = -1;
};

// Entering with mode 1 and a reason writes the same mode, phrase and moment into both company rows
// and adds one log row. It also fires the change event once, with the new mode already visible to
// the handler.
TEST_F(Contingency, EnteringStoresModePhraseAndMomentInEveryRow)
{
    m_config->EntrarEmContingenciaMDFe(1, "QUEDA DE ENERGIA");

    const QDateTime moment(QDate(2025, 3, 5), QTime(14, 7, 9));
    const auto rows = modeRows();
    ASSERT_EQ(rows.size(), 2);
    for (const QVariantList &row : rows) {
        SCOPED_TRACE(row[0].toString().toStdString());
        EXPECT_EQ(row[1].toInt(), 1);
        // The phrase puts the reason between fixed words, followed by the formatted clock moment
        // and a semicolon.
        EXPECT_EQ(row[2].toString(),
                  "ENT. EM CONTING. EM DECORRENCIA DE QUEDA DE ENERGIA DESDE 05/03/25 14:07:09;");
        EXPECT_EQ(row[3].toDateTime(), moment);
    }
    const auto log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][0].toString(), "ENTRADA DE MDFE NO MODO DE CONTINGENCIA");
    // The log type is 02 and the station is 3, the ID from the station file. No user and no XML
    // file are recorded.
    EXPECT_EQ(log[0][1].toString(), "02");
    EXPECT_EQ(log[0][2].toInt(), 3);
    EXPECT_TRUE(log[0][3].isNull());
    EXPECT_TRUE(log[0][4].toString().isEmpty());

    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_modeSeenByHandler, 1);
    EXPECT_EQ(m_config->GetModoEmissaoMdfe(), 1);
}

// An empty reason is inserted as it is, which leaves the spaces on either side of it next to each
// other.
TEST_F(Contingency, EmptyReasonLeavesTwoBlanks)
{
    m_config->EntrarEmContingenciaMDFe(1, QString());
    EXPECT_EQ(modeRows()[0][2].toString(),
              "ENT. EM CONTING. EM DECORRENCIA DE  DESDE 05/03/25 14:07:09;");
}

// Leaving resets the mode to 0 and nulls the phrase and moment in both rows. It adds a second log
// row and fires a second change event, in which the handler sees mode 0.
TEST_F(Contingency, LeavingClearsEveryRow)
{
    m_config->EntrarEmContingenciaMDFe(1, "SEM INTERNET");
    m_config->SairDaContingenciaMDFe();

    for (const QVariantList &row : modeRows()) {
        SCOPED_TRACE(row[0].toString().toStdString());
        EXPECT_EQ(row[1].toInt(), 0);
        EXPECT_TRUE(row[2].isNull());
        EXPECT_TRUE(row[3].isNull());
    }
    const auto log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1][0].toString(), "SAÍDA DO MODO DE CONTINGENCIA DO MDF-E");
    EXPECT_EQ(log[1][1].toString(), "02");
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(m_modeSeenByHandler, 0);
    EXPECT_EQ(m_config->GetModoEmissaoMdfe(), 0);
}

// Both calls throw while another attachment holds a lock on the row of company 02. Nothing remains
// afterwards: no log row, mode 0 and a null phrase in both rows, and no change event.
TEST_F(Contingency, FailuresReachTheCallerAndChangeNothing)
{
    // Another workstation holds the rows: the update fails, and the log row
    // written before it in the same transaction goes with it.
    auto db = testDatabase().connect();
    platform::db::Transaction other(db.get());
    other.start();
    platform::db::Statement lock(*db, &other);
    lock.setSql("update tabparam set serie_mdfe = 9 where acodempresa = '02'");
    lock.execute();
    EXPECT_THROW(m_config->EntrarEmContingenciaMDFe(1, "QUEDA DE ENERGIA"), Exception);
    EXPECT_THROW(m_config->SairDaContingenciaMDFe(), Exception);
    other.rollback();
    EXPECT_TRUE(logRows().isEmpty());
    for (const QVariantList &row : modeRows()) {
        EXPECT_EQ(row[1].toInt(), 0);
        EXPECT_TRUE(row[2].isNull());
    }
    EXPECT_EQ(m_changes, 0);

    // The database out of reach.
    m_connection->Close();
    // With the connection closed, both calls throw again without firing the event. The mode is
    // then read through the test database helper, which still reaches the table. TearDown later
    // finds the connection down and drops the shared connection and settings object.
    EXPECT_THROW(m_config->EntrarEmContingenciaMDFe(1, "QUEDA DE ENERGIA"), Exception);
    EXPECT_THROW(m_config->SairDaContingenciaMDFe(), Exception);
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(modeRows()[0][1].toInt(), 0);
}

// A change handler that throws neither undoes the switch nor reaches the caller. Both calls return
// normally and the mode is switched each time, while the handler's failure goes to the log, one
// line per call, as the capturing appender shows.
TEST_F(Contingency, FailureAfterTheSwitchIsLoggedNotRaised)
{
    // Added to the global logger's appenders so the log lines can be inspected after the calls.
    auto appender = std::make_shared<CapturingAppender>(false);
    GetLogger()->GetAppenders().Add(appender);
    m_config->SetOnChange([](QObject *) {
        throw Exception(QStringLiteral("Falha no aviso da troca"));
    });

    EXPECT_NO_THROW(m_config->EntrarEmContingenciaMDFe(1, "QUEDA DE ENERGIA"));
    EXPECT_EQ(modeRows()[0][1].toInt(), 1) << "the switch stands";
    EXPECT_EQ(m_config->GetModoEmissaoMdfe(), 1);
    EXPECT_NO_THROW(m_config->SairDaContingenciaMDFe());
    EXPECT_EQ(modeRows()[0][1].toInt(), 0);
    ResetLogger();

    ASSERT_EQ(appender->lines.size(), 2);
    for (const QString &line : std::as_const(appender->lines))
        EXPECT_TRUE(line.contains(QStringLiteral("Falha no aviso da troca"))) << line.toStdString();
}

// --- print models -------------------------------------------------------------------------------

struct PrintModelRow
{
    // The getter name, also used to name the test instance.
    std::string getterName;
    // The column used while the station switches are off.
    const char *column;
    // The station key that makes the getter read getKey instead of the column, and getDefault is
    // what the getter returns while getKey is absent.
    const char *getSwitch;
    const char *getKey;
    int getDefault;
    // The station key that makes the setter write setKey and leave the column alone.
    const char *setSwitch;
    const char *setKey;
    std::function<int(TConfig &)> get;
    std::function<void(TConfig &, int)> set;
};

void PrintTo(const PrintModelRow &row, std::ostream *os)
{
    *os << row.getterName;
}

// Builds one row per print model from the MDFE_CONFIG_PRINT_MODELS list, expanding each entry
// through MDFE_ROW. The setter lambda takes a plain int.
std::vector<PrintModelRow> printModelRows()
{
    std::vector<PrintModelRow> rows;
#define MDFE_ROW(Getter, Setter, Column, GetSwitch, GetKey, GetDefault, SetSwitch, SetKey)         \
    rows.push_back({#Getter,                                                                       \
                    Column,                                                                        \
                    GetSwitch,                                                                     \
                    GetKey,                                                                        \
                    GetDefault,                                                                    \
                    SetSwitch,                                                                     \
                    SetKey,                                                                        \
                    [](TConfig &c) { return c.Getter(); },                                         \
                    [](TConfig &c, int v) {                                                        \
                        c.Setter(v);                                                               \
                    }});
    MDFE_CONFIG_PRINT_MODELS(MDFE_ROW)
#undef MDFE_ROW
    return rows;
}

class PrintModel : public SettingsRow, public ::testing::WithParamInterface<PrintModelRow>
{
protected:
    // The station keys live in the Miscelaneas section; this adds that section prefix to a key
    // name.
    static QString misc(const char *key) { return QStringLiteral("Miscelaneas.") + key; }
};

// Checks a print model's accessor pair in three stages. With no station switch, both accessors use
// the column. With the getter's switch on, the getter reads the station key or its default. With
// the setter's switch on, the setter writes only the station key.
TEST_P(PrintModel, ColumnOrTheStationsOwnModel)
{
    const PrintModelRow &row = GetParam();
    TLocalConfig &local = GetLocalConfig();

    // Without the station switch: the column.
    storeBehind(row.column, 2);
    tab().refresh();
    EXPECT_EQ(row.get(*m_config), 2);
    edit();
    row.set(*m_config, 3);
    save();
    EXPECT_EQ(stored(row.column).toInt(), 3);
    // A default of -99 shows that setKey was never written: the setter kept to the column.
    EXPECT_EQ(local.ReadInteger(misc(row.setKey), -99), -99);

    // The getter's switch on: its key, with its default while absent.
    local.WriteBool(misc(row.getSwitch), true);
    // The key is still absent here, so the getter returns its default although the column holds 3.
    EXPECT_EQ(row.get(*m_config), row.getDefault);
    local.WriteInteger(misc(row.getKey), 5);
    EXPECT_EQ(row.get(*m_config), 5);

    // The setter's switch on: the station key, the column untouched.
    local.WriteBool(misc(row.setSwitch), true);
    edit();
    row.set(*m_config, 6);
    save();
    EXPECT_EQ(local.ReadInteger(misc(row.setKey), -99), 6);
    // The column keeps the 3 written in the first stage.
    EXPECT_EQ(stored(row.column).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Models,
                         PrintModel,
                         ::testing::ValuesIn(printModelRows()),
                         [](const auto &info) { return info.param.getterName; });

// GetModeloOrcamentoEmail follows the printed quotation's station switch and key, returning 4 over
// the column's 1. SetModeloOrcamentoEmail still writes the column and leaves the station's e-mail
// key unwritten.
TEST_F(SettingsRow, EmailQuotationReadsThePrintedQuotationsStationModel)
{
    TLocalConfig &local = GetLocalConfig();
    local.WriteBool("Miscelaneas.UsarModeloOrcamentoLocal", true);
    local.WriteInteger("Miscelaneas.ModeloOrcamento", 4);
    storeBehind("modelo_orcamento_email", 1);
    tab().refresh();
    EXPECT_EQ(m_config->GetModeloOrcamentoEmail(), 4);
    edit();
    m_config->SetModeloOrcamentoEmail(7);
    save();
    EXPECT_EQ(stored("modelo_orcamento_email").toInt(), 7);
    EXPECT_EQ(local.ReadInteger("Miscelaneas.ModeloOrcamentoEmail", -1), -1);

    // The packing-list switch alone, with its key absent, makes the getter return 1.
    local.WriteBool("Miscelaneas.UsarModeloRomaneioSeparacaoLocal", true);
    EXPECT_EQ(m_config->GetModeloRomaneioSeparacao(), 1);
}

// --- e-mail accounts and NFC-e settings
// -----------------------------------------------------------

struct AccountColumn
{
    // The column name without its account suffix; the account kind adds geral, nfe or boleto.
    const char *prefix;
    Type type;
    std::function<QVariant(TEmailAccount &)> get;
    std::function<void(TEmailAccount &, const QVariant &)> set;
};

// One entry per e-mail account column, expanded from MDFE_EMAIL_ACCOUNT_COLUMNS, with accessors on
// TEmailAccount.
std::vector<AccountColumn> accountColumns()
{
    std::vector<AccountColumn> columns;
#define MDFE_ROW(T, Prefix, Getter, Setter)                                                        \
    columns.push_back({Prefix,                                                                     \
                       Type::T,                                                                    \
                       [](TEmailAccount &a) { return QVariant::fromValue(a.Getter()); },           \
                       [](TEmailAccount &a, const QVariant &v) {                                   \
                           a.Setter(as<MDFE_CONFIG_TYPE(T)>(v));                                   \
                       }});
    MDFE_EMAIL_ACCOUNT_COLUMNS(MDFE_ROW)
#undef MDFE_ROW
    return columns;
}

// Kinds 0, 1 and 2 use the geral, nfe and boleto columns. Before each kind the general columns are
// nulled, so for the other two kinds a general column that is still null proves their writes did
// not spill into it.
TEST_F(SettingsRow, EmailAccountsUseTheirOwnColumns)
{
    struct Kind
    {
        quint8 kind;
        const char *suffix;
        // Returns the settings object's own account of that kind, fetched again on each use.
        std::function<TEmailAccount &()> owned;
    };
    const Kind kinds[] = {
        {0,
         "geral",
         [this]() -> TEmailAccount & {
             return m_config->GetEmailAccountGeral();
         }},
        {1,
         "nfe",
         [this]() -> TEmailAccount & {
             return m_config->GetEmailAccountNfe();
         }},
        {2,
         "boleto",
         [this]() -> TEmailAccount & {
             return m_config->GetEmailAccountBoleto();
         }},
    };
    for (const Kind &k : kinds) {
        for (const AccountColumn &c : accountColumns())
            storeBehind(QLatin1String(c.prefix) + "geral", QVariant());
        for (const AccountColumn &c : accountColumns()) {
            const QString column = QLatin1String(c.prefix) + QLatin1String(k.suffix);
            SCOPED_TRACE(column.toStdString());
            storeBehind(column, QVariant());
            tab().refresh();
            EXPECT_EQ(c.get(k.owned()), zeroOf(c.type));
            edit();
            c.set(k.owned(), sampleOf(c.type));
            save();
            EXPECT_EQ(stored(column).toString(), storedText(c.type));
            EXPECT_EQ(c.get(k.owned()), sampleOf(c.type));
            if (k.kind != 0) { // the general account is not touched
                EXPECT_TRUE(stored(QLatin1String(c.prefix) + "geral").isNull());
            }
        }
    }
    // Any other kind reads and writes the general account.
    TEmailAccount seven(m_config.get(), 7);
    // A TEmailAccount built directly with kind 7 reads the smtpserver_geral column.
    storeBehind("smtpserver_geral", "smtp.geral");
    tab().refresh();
    EXPECT_EQ(seven.GetSmtpServer(), "smtp.geral");
}

// All the account columns are set in one update: nfe in full, general with a null encryption type,
// and boleto with encryption type 1.
TEST_F(SettingsRow, SmtpRecordFromAnAccount)
{
    testDatabase().execute(
        "update tabparam set smtpserver_nfe = 'smtp.nfe', smtpserverport_nfe = 587, "
        "email_nfe = 'nfe@empresa', nome_amigavel_email_nfe = 'Fiscal', usuarioemail_nfe = 'u', "
        "senhaemail_nfe = 's', requer_autenticacao_nfe = 'T', tipocriptografia_nfe = 2, "
        "tipocriptografia_geral = null, smtpserver_geral = 'smtp.geral', "
        "tipocriptografia_boleto = 1");
    tab().refresh();

    TSMTPData data;
    data.Extra = "mantido";
    // Kind 1 fills every account field from the nfe columns. Encryption type 2 gives TLS with
    // UsaSSL on, and Extra, which is not an account column, keeps what the caller set.
    m_config->GetSMTPData(1, data);
    EXPECT_EQ(data.SmtpServer, "smtp.nfe");
    EXPECT_EQ(data.SmtpServerPort, 587);
    EXPECT_EQ(data.Email, "nfe@empresa");
    EXPECT_EQ(data.NomeAmigavel, "Fiscal");
    EXPECT_EQ(data.Usuario, "u");
    EXPECT_EQ(data.Senha, "s");
    EXPECT_TRUE(data.RequerAutenticacao);
    EXPECT_TRUE(data.UsaSSL);
    EXPECT_EQ(data.Criptografia, TSMTPCriptografia::TLS);
    EXPECT_EQ(data.Extra, "mantido");

    TSMTPData general;
    // A null encryption type gives Automatica with UsaSSL off.
    m_config->GetSMTPData(0, general);
    EXPECT_EQ(general.SmtpServer, "smtp.geral");
    EXPECT_FALSE(general.UsaSSL);
    EXPECT_EQ(general.Criptografia, TSMTPCriptografia::Automatica);

    TSMTPData boleto;
    // Encryption type 1 gives SSL, with UsaSSL on as for TLS.
    m_config->GetSMTPData(2, boleto);
    EXPECT_TRUE(boleto.UsaSSL);
    EXPECT_EQ(boleto.Criptografia, TSMTPCriptografia::SSL);

    TSMTPData untouched;
    untouched.SmtpServer = "antes";
    untouched.UsaSSL = true;
    // Unlike a TEmailAccount of an unknown kind, GetSMTPData with kind 3 fills nothing, so the
    // record keeps what it already had.
    m_config->GetSMTPData(3, untouched);
    EXPECT_EQ(untouched.SmtpServer, "antes");
    EXPECT_TRUE(untouched.UsaSSL);
}

// Runs the null, refused-outside-edit and round-trip checks of the column test over every NFC-e
// column, through the NFC-e settings object. Unlike the column test, every type, float included,
// is compared as stored text.
TEST_F(SettingsRow, NfceColumns)
{
    struct Column
    {
        const char *column;
        Type type;
        std::function<QVariant(TNFCeConfig &)> get;
        std::function<void(TNFCeConfig &, const QVariant &)> set;
    };
    std::vector<Column> columns;
// Expands MDFE_NFCE_COLUMNS into local rows with accessors on TNFCeConfig.
#define MDFE_ROW(T, Name, Getter, Setter)                                                          \
    columns.push_back({Name,                                                                       \
                       Type::T,                                                                    \
                       [](TNFCeConfig &n) { return QVariant::fromValue(n.Getter()); },             \
                       [](TNFCeConfig &n, const QVariant &v) {                                     \
                           n.Setter(as<MDFE_CONFIG_TYPE(T)>(v));                                   \
                       }});
    MDFE_NFCE_COLUMNS(MDFE_ROW)
#undef MDFE_ROW
    TNFCeConfig &nfce = m_config->GetNFCeConfig();
    for (const Column &c : columns) {
        SCOPED_TRACE(c.column);
        storeBehind(c.column, QVariant());
        tab().refresh();
        EXPECT_EQ(c.get(nfce), zeroOf(c.type));
        // Outside edit state the NFC-e setter throws DataSetError, just as the setters in the
        // column test do.
        EXPECT_THROW(c.set(nfce, sampleOf(c.type)), platform::db::DataSetError);
        edit();
        c.set(nfce, sampleOf(c.type));
        save();
        EXPECT_EQ(stored(c.column).toString(), storedText(c.type));
        EXPECT_EQ(c.get(nfce), sampleOf(c.type));
    }
}

} // namespace
