/*
 * Checks TLocalConfig, which reads and writes the station's INI file, against one temporary file
 * per test. keyRows() expands the key-list include into KeyRow records, one per entry, each with a
 * name, a type, a default and optional getter and setter lambdas. The StationKey parameterised
 * suite runs each row through its default, a text read from the file, a bad text and a write-back.
 * StationKeyTable compares the same rows with two hand-written lists typed apart from the include.
 * The StationFile fixture points the executable path into the temporary folder, so defaults built
 * from the program folder follow it, and TearDown clears that path again. The remaining tests pin
 * the section.key name rule, the text conversions, the 2047-character limit, how writes keep the
 * rest of the file, how file errors reach the caller, and the accessors that have rules of their
 * own.
 */
#include "src/data/uImpressoraConfig.h"
#include "src/data/uLocalConfig.h"

#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using platform::os::IniFile;

namespace {

// Value type of a key. It chooses the Defaults() getter used for the key and the sample texts the
// key is tested with.
enum class Type { Bool, Integer, String, Float };

// One row of the station key table, as the accessors see it.
struct KeyRow
{
    std::string accessor; // getter name, or the key for a defaults-only entry
    std::string setter;   // empty: no setter
    QString name;         // "Section.Key"
    Type type;
    bool table; // default kept in the defaults table
    // Makes the default from the include's Default expression, cast to the C++ type that
    // MDFE_LOCAL_TYPE gives for T, so it compares equal to the getter's QVariant.
    std::function<QVariant()> expectedDefault;
    std::function<QVariant(const TLocalConfig &)> get;         // empty: no getter
    std::function<void(TLocalConfig &, const QVariant &)> set; // empty: no setter
};

// gtest calls this to print a KeyRow in its messages. Only the key name is printed, since the
// lambdas have no readable form.
void PrintTo(const KeyRow &row, std::ostream *os)
{
    *os << row.name.toStdString();
}

// Converts the QVariant given to a setter lambda into the setter's own parameter type.
template<class T>
T as(const QVariant &v)
{
    return v.value<T>();
}

// Defines each LOCAL_KEY macro so that it pushes one KeyRow, then includes uLocalConfigKeys.inc,
// so each entry of that include becomes one row. A new entry there becomes a new test case without
// any edit to this file.
std::vector<KeyRow> keyRows()
{
    std::vector<KeyRow> rows;
// Read-only rows leave the setter name and the set lambda empty. DefaultConversionAndWriteBack
// reads the empty lambda as "no setter" and stops before the write-back.
#define MDFE_ROW_GET(T, Name, Default, Getter, IsTable)                                            \
    rows.push_back(KeyRow{#Getter,                                                                 \
                          {},                                                                      \
                          QStringLiteral(Name),                                                    \
                          Type::T,                                                                 \
                          IsTable,                                                                 \
                          [] { return QVariant::fromValue(MDFE_LOCAL_TYPE(T)(Default)); },         \
                          [](const TLocalConfig &c) { return QVariant::fromValue(c.Getter()); },   \
                          {}});
#define MDFE_ROW_GETSET(T, Name, Default, Getter, Setter, IsTable)                                 \
    rows.push_back(KeyRow{#Getter,                                                                 \
                          #Setter,                                                                 \
                          QStringLiteral(Name),                                                    \
                          Type::T,                                                                 \
                          IsTable,                                                                 \
                          [] { return QVariant::fromValue(MDFE_LOCAL_TYPE(T)(Default)); },         \
                          [](const TLocalConfig &c) { return QVariant::fromValue(c.Getter()); },   \
                          [](TLocalConfig &c, const QVariant &v) {                                 \
                              c.Setter(as<MDFE_LOCAL_TYPE(T)>(v));                                 \
                          }});
// The plain variants mark the default as not kept in the defaults table, and the _TABLE variants
// mark it as kept there.
#define LOCAL_KEY(T, Name, Default, Getter) MDFE_ROW_GET(T, Name, Default, Getter, false)
#define LOCAL_KEY_RW(T, Name, Default, Getter, Setter)                                             \
    MDFE_ROW_GETSET(T, Name, Default, Getter, Setter, false)
#define LOCAL_KEY_TABLE(T, Name, Default, Getter) MDFE_ROW_GET(T, Name, Default, Getter, true)
#define LOCAL_KEY_TABLE_RW(T, Name, Default, Getter, Setter)                                       \
    MDFE_ROW_GETSET(T, Name, Default, Getter, Setter, true)
// A defaults-table entry with no accessor. The accessor field holds the key name itself and get
// stays empty, so the parameterised test stops after the defaults check, and StationKeyTable
// expects an empty getter.
#define LOCAL_KEY_TABLE_ONLY(T, Name, Default)                                                     \
    rows.push_back(KeyRow{Name,                                                                    \
                          {},                                                                      \
                          QStringLiteral(Name),                                                    \
                          Type::T,                                                                 \
                          true,                                                                    \
                          [] { return QVariant::fromValue(MDFE_LOCAL_TYPE(T)(Default)); },         \
                          {},                                                                      \
                          {}});
#include "src/data/uLocalConfigKeys.inc"
#undef MDFE_ROW_GET
#undef MDFE_ROW_GETSET
    return rows;
}

// A station file in a temporary folder, with the program pretending to live
// in that folder too.
class StationFile : public ::testing::Test
{
protected:
    // Pointing the executable path into the temporary folder makes the defaults based on the
    // program folder, and the search for a schemas/ folder, depend on this folder instead of the
    // real build location.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("pd_config.ini"));
        platform::os::setExecutablePath(m_dir.filePath(QStringLiteral("mdfe")));
    }
    // Clears the path so that the next test does not inherit a folder that is about to be deleted.
    void TearDown() override { platform::os::setExecutablePath(QString()); }

    // Replaces the whole file. An ASSERT inside a void helper returns only from the helper, so the
    // caller carries on after a failed open.
    void writeFile(const QByteArray &content)
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // A missing or unreadable file reads as empty bytes.
    QByteArray readFile() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lambda reads m_codCliente each time it is called, so a test can change the customer code
    // after the object is made.
    std::unique_ptr<TLocalConfig> make()
    {
        return std::make_unique<TLocalConfig>(m_path, [this] { return m_codCliente; });
    }
    // The raw text of a key, as the file holds it.
    QString raw(const QString &name) const
    {
        // Splits at the first dot only, so "A.B.C" means section A and key B.C. A key that is not
        // in the file reads as "<absent>".
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        return IniFile(m_path).readString(
            name.left(dot), name.mid(dot + 1), QStringLiteral("<absent>"));
    }
    // Writes the raw text with the section in lower case and the key in upper
    // case, so reads must ignore case.
    void putRaw(const QString &name, const QString &text)
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        IniFile(m_path).writeString(name.left(dot).toLower(), name.mid(dot + 1).toUpper(), text);
    }

    QTemporaryDir m_dir;
    QString m_path;
    // Customer code handed to TLocalConfig through make(). It stays 0 until a test changes it.
    int m_codCliente = 0;
};

// --- every key of the table -------------------------------------------------------

class StationKey : public StationFile, public ::testing::WithParamInterface<KeyRow>
{
};

// Reads the default from Defaults() with the getter that matches the key's type, so the QVariant
// compared with expectedDefault holds the same type.
QVariant typedFromDefaults(const TLocalConfig &config, const KeyRow &row)
{
    switch (row.type) {
    case Type::Bool:
        return config.Defaults()->GetBoolean(row.name);
    case Type::Integer:
        return config.Defaults()->GetInteger(row.name);
    case Type::String:
        return config.Defaults()->GetString(row.name);
    case Type::Float:
        return config.Defaults()->GetFloat(row.name);
    }
    return {};
}

// Each key starts out absent from a file that holds only an unrelated section. A key with a getter
// must return its default, then the value of a sample text, then its default again for a bad text.
// A key with a setter must write the text the getter reads back, and leave the lines already in
// the file in place.
TEST_P(StationKey, DefaultConversionAndWriteBack)
{
    const KeyRow &row = GetParam();
    writeFile("; estação de teste\n[Outra]\nChave=1\n");
    auto config = make();
    const QVariant dflt = row.expectedDefault();

    // Absent key: the default, from the defaults table when the row says so.
    if (row.table) {
        ASSERT_TRUE(config->Defaults()->Contains(row.name));
        EXPECT_EQ(typedFromDefaults(*config, row), dflt);
    } else {
        EXPECT_FALSE(config->Defaults()->Contains(row.name));
    }
    if (!row.get)
        return;
    EXPECT_EQ(row.get(*config), dflt);

    // A value in the file, section and key in another letter case.
    struct Sample
    {
        QString text;
        QVariant value;
        QString badText;
    };
    Sample sample;
    switch (row.type) {
    case Type::Bool:
        // The sample must differ from the default: "2" is nonzero and reads as true when the
        // default is false, and "0" is used when the default is true. "sim" is not a number, so
        // the default is expected back.
        sample = {QStringLiteral("2"), !dflt.toBool(), QStringLiteral("sim")};
        if (dflt.toBool())
            sample.text = QStringLiteral("0");
        break;
    case Type::Integer:
        // 0x1F is read as hex, 1 × 16 + 15 = 31. "12abc" is refused as a whole rather than read as
        // 12, so the default is expected.
        sample = {QStringLiteral("0x1F"), 31, QStringLiteral("12abc")};
        break;
    case Type::String:
        // String keys have no bad text. badText stays null, so the fallback check is skipped.
        sample = {QStringLiteral("valor de teste"), QStringLiteral("valor de teste"), QString()};
        break;
    case Type::Float:
        // A float is read only with a comma as decimal mark, so "0,5" gives 0.5 and "0.5" gives
        // back the default.
        sample = {QStringLiteral("0,5"), 0.5, QStringLiteral("0.5")};
        break;
    }
    putRaw(row.name, sample.text);
    EXPECT_EQ(row.get(*config), sample.value) << "file text " << sample.text.toStdString();
    if (!sample.badText.isNull()) {
        putRaw(row.name, sample.badText);
        EXPECT_EQ(row.get(*config), dflt) << "file text " << sample.badText.toStdString();
    }

    if (!row.set)
        return;
    // The setter writes the key the getter reads, in the file's form.
    writeFile("; estação de teste\n[Outra]\nChave=1\n");
    QVariant written;
    QString fileText;
    switch (row.type) {
    case Type::Bool:
        written = !dflt.toBool();
        // Booleans are expected in the file as 1 or 0.
        fileText = written.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Type::Integer:
        written = -42;
        fileText = QStringLiteral("-42");
        break;
    case Type::String:
        written = QStringLiteral("/dados/ação");
        fileText = written.toString();
        break;
    case Type::Float:
        FAIL() << "no float setter expected";
    }
    row.set(*config, written);
    EXPECT_EQ(raw(row.name), fileText);
    EXPECT_EQ(row.get(*config), written);
    EXPECT_TRUE(readFile().startsWith("; estação de teste\n[Outra]\nChave=1\n"));
}

// A test name may hold only letters, digits and underscores, so every other character of the
// accessor becomes '_'; for example "PAF-ECF.RecebContas" becomes "PAF_ECF_RecebContas". The cast
// to unsigned char keeps isalnum defined for bytes above 127.
std::string rowName(const ::testing::TestParamInfo<KeyRow> &info)
{
    std::string name = info.param.accessor;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Makes one test per key row, named by rowName.
INSTANTIATE_TEST_SUITE_P(KeyTable, StationKey, ::testing::ValuesIn(keyRows()), rowName);

// The station keys with a plain accessor or a defaults-table entry, as the
// station-file documentation lists them (key, type, defaults table, default,
// accessors), typed from that list and not from the program's table, so a
// wrong key, type, default or accessor name there fails here. Windows folders
// of the documentation have their Linux counterparts, noted on their rows.
enum class Base { None, Program, Schemas, UserCertificates };

// One documented key. defaultOf turns dflt into the expected QVariant according to type and base.
struct DocumentedKey
{
    const char *name;
    Type type;
    bool table;
    const char *dflt; // the value, or what follows the base folder
    // Folder put in front of dflt, used for String keys only.
    Base base;
    const char *getter; // "" for a defaults-table entry without accessor
    // Setter name, or "" when the key has none.
    const char *setter;
};

// clang-format off
const DocumentedKey kChavesDocumentadas[] = {
    {"Backup_CR.Diretorio", Type::String, false, "", Base::None, "GetBackupCrDiretorio", ""},
    {"Backup_CR.Intervalo", Type::Integer, false, "0", Base::None, "GetBackupCrIntervalo", ""},
    {"Balanca.CodigoBarra_InicioCodProd", Type::Integer, true, "3", Base::None, "GetCodigoBarraInicioCodProd", ""},
    {"Balanca.CodigoBarra_InicioPreco", Type::Integer, true, "3", Base::None, "GetCodigoBarraInicioPreco", ""},
    {"Balanca.Porta", Type::String, false, "COM2", Base::None, "GetBalancaPorta", ""},
    {"Boletos.ArquivoBoletoFastReport", Type::String, false, "BoletoFR.fr3", Base::Program, "GetArquivoBoletoFastReport", "SetArquivoBoletoFastReport"},
    {"CFe.pasta_schemas", Type::String, false, "", Base::None, "GetCfePastaSchemas", "SetCfePastaSchemas"},
    {"CFe.pasta_xml_ws", Type::String, false, "", Base::None, "GetCfePastaXmlWs", "SetCfePastaXmlWs"},
    {"Compatibilidade.NF", Type::Integer, true, "3", Base::None, "", ""},
    {"Compatibilidade.PermiteVersaoDiferente", Type::Bool, true, "false", Base::None, "IsPermiteVersaoDiferente", ""},
    {"Data Location.fazer_bck_aosair", Type::Bool, true, "true", Base::None, "IsFazerBckAoSair", "SetFazerBckAoSair"},
    {"Data Location.ModoStandAlone", Type::Bool, true, "false", Base::None, "IsModoStandAlone", ""},
    {"Data Location.Pradelo", Type::String, false, "", Base::None, "GetDataLocationPradelo", ""},
    {"Data Location.Pradelo_bck", Type::String, false, "", Base::None, "GetDataLocationPradeloBck", "SetDataLocationPradeloBck"},
    {"Data Location.ServerName", Type::String, false, "", Base::None, "GetServerName", ""},
    {"Dispositivos.AbrirGaveta", Type::Bool, true, "false", Base::None, "IsAbrirGaveta", ""},
    {"Dispositivos.CodBarrasBalanca", Type::String, true, "PSO", Base::None, "", ""},
    {"Dispositivos.DarumaUrmet", Type::Bool, true, "false", Base::None, "", ""},
    {"Dispositivos.FonteComprimida", Type::Bool, true, "true", Base::None, "IsFonteComprimida", ""},
    {"Dispositivos.ImprimirBoletosAuto", Type::Bool, true, "false", Base::None, "IsImprimirBoletosAuto", ""},
    {"Dispositivos.ImprimirCdaAuto", Type::Bool, true, "false", Base::None, "", ""},
    {"Dispositivos.ImprimirDuplicatasAuto", Type::Bool, true, "false", Base::None, "IsImprimirDuplicatasAuto", ""},
    {"Dispositivos.LinhasAvancar", Type::Integer, false, "16", Base::None, "GetLinhasAvancar", "SetLinhasAvancar"},
    {"Dispositivos.PortaECF", Type::Integer, false, "1", Base::None, "GetPortaECF", ""},
    {"Dispositivos.TipoImpressoraJatoTinta", Type::Bool, false, "false", Base::None, "IsTipoImpressoraJatoTinta", ""},
    {"Dispositivos.UsarBalanca", Type::Bool, false, "false", Base::None, "IsUsarBalanca", ""},
    {"Dispositivos.UsarCodBarras", Type::Bool, false, "true", Base::None, "IsUsarCodBarras", "SetUsarCodBarras"},
    {"Dispositivos.UsarF1PraConsultaProduto", Type::Bool, true, "false", Base::None, "IsUsarF1PraConsultaProduto", ""},
    {"Dispositivos.UsarMiniTeclado", Type::Bool, false, "false", Base::None, "IsUsarMiniTeclado", ""},
    {"Dispositivos.VenderItemCom3DecimaisQtde", Type::Bool, true, "false", Base::None, "IsVenderItemCom3DecimaisQtde", ""},
    {"Estacao.ID", Type::Integer, false, "1", Base::None, "GetEstacaoId", ""},
    {"log.log_level", Type::Integer, true, "0", Base::None, "GetLogLevel", ""},
    {"MDFe.pasta_schemas", Type::String, false, "", Base::Schemas, "GetMdfePastaSchemas", "SetMdfePastaSchemas"}, // empty in the documentation: here the schema package beside the program
    {"MDFe.QtdeCopias_DAMDFE", Type::Integer, false, "1", Base::None, "GetQtdeCopiasDAMDFE", "SetQtdeCopiasDAMDFE"},
    {"Miscelaneas.AgrupaProdAuto", Type::Bool, true, "true", Base::None, "IsAgrupaProdAuto", ""},
    {"Miscelaneas.AtualDescUnitNaCompra", Type::Bool, true, "false", Base::None, "", ""},
    {"Miscelaneas.AvisarItemRepetidoNoPedido", Type::Bool, true, "false", Base::None, "IsAvisarItemRepetidoNoPedido", "SetAvisarItemRepetidoNoPedido"},
    {"Miscelaneas.AvisarReferenciaRepetida", Type::Bool, true, "true", Base::None, "IsAvisarReferenciaRepetida", ""},
    {"Miscelaneas.BancoPadrao", Type::String, false, "", Base::None, "GetBancoPadrao", ""},
    {"Miscelaneas.CalcularJurosComposto", Type::Bool, false, "false", Base::None, "IsCalcularJurosComposto", ""},
    {"Miscelaneas.CategoriaPadrao", Type::Integer, true, "0", Base::None, "GetCategoriaPadrao", ""},
    {"Miscelaneas.CNF_Qtd_Format", Type::String, true, "##0.000", Base::None, "GetCNFQtdFormat", ""},
    {"Miscelaneas.CodigoBarra_TamPreco", Type::Integer, true, "3", Base::None, "GetCodigoBarraTamPreco", ""},
    {"Miscelaneas.DescontoPorPecas", Type::Bool, true, "false", Base::None, "", ""},
    {"Miscelaneas.DesdobramentoNumerico", Type::Bool, true, "false", Base::None, "IsDesdobramentoNumerico", ""},
    {"Miscelaneas.DiretorioBalanca_Prix5", Type::String, true, "", Base::Program, "GetDiretorioBalancaPrix5", ""},
    {"Miscelaneas.DiretorioBalanco", Type::String, true, "", Base::Program, "GetDiretorioBalanco", ""},
    {"Miscelaneas.EntregaDomicilio", Type::Bool, true, "true", Base::None, "IsEntregaDomicilio", ""},
    {"Miscelaneas.EnviarOrcamentoMovira", Type::Integer, false, "0", Base::None, "GetEnviarOrcamentoMovira", "SetEnviarOrcamentoMovira"},
    {"Miscelaneas.Etiqueta_Botton", Type::Float, false, "0.3", Base::None, "GetEtiquetaBotton", ""},
    {"Miscelaneas.Etiqueta_CPU_Botton", Type::Float, false, "0.3", Base::None, "GetEtiquetaCPUBotton", ""},
    {"Miscelaneas.Etiqueta_CPU_Left", Type::Float, false, "0.3", Base::None, "GetEtiquetaCPULeft", ""},
    {"Miscelaneas.Etiqueta_CPU_Right", Type::Float, false, "0.3", Base::None, "GetEtiquetaCPURight", ""},
    {"Miscelaneas.Etiqueta_CPU_Top", Type::Float, false, "0.3", Base::None, "GetEtiquetaCPUTop", ""},
    {"Miscelaneas.Etiqueta_Left", Type::Float, false, "0.3", Base::None, "GetEtiquetaLeft", ""},
    {"Miscelaneas.Etiqueta_Right", Type::Float, false, "0.3", Base::None, "GetEtiquetaRight", ""},
    {"Miscelaneas.Etiqueta_Top", Type::Float, false, "0.3", Base::None, "GetEtiquetaTop", ""},
    {"Miscelaneas.ExigirDadosParaLeiTransp", Type::Bool, true, "true", Base::None, "", ""},
    {"Miscelaneas.ForcarImpressaoRomSepCompleta", Type::Bool, false, "false", Base::None, "IsForcarImpressaoRomSepCompleta", "SetForcarImpressaoRomSepCompleta"},
    {"Miscelaneas.GerarAutenticacaoCaixa", Type::Bool, true, "false", Base::None, "IsGerarAutenticacaoCaixa", ""},
    {"Miscelaneas.GerarAutenticacaoPradelo", Type::Bool, true, "false", Base::None, "IsGerarAutenticacaoPradelo", ""},
    {"Miscelaneas.Imp_Fatura_Finalizar", Type::Integer, false, "0", Base::None, "GetImpFaturaFinalizar", ""},
    {"Miscelaneas.Imp_Fatura_Salvar", Type::Integer, false, "0", Base::None, "GetImpFaturaSalvar", ""},
    {"Miscelaneas.Imp_Orc_Salvar", Type::Integer, true, "0", Base::None, "GetImpOrcSalvar", ""},
    {"Miscelaneas.Imp_Ped_Finalizar", Type::Integer, true, "0", Base::None, "GetImpPedFinalizar", ""},
    {"Miscelaneas.Imp_Ped_Salvar", Type::Integer, true, "-1", Base::None, "GetImpPedSalvar", ""},
    {"Miscelaneas.ImprimeBarrasEtiqueta", Type::Bool, true, "true", Base::None, "IsImprimeBarrasEtiqueta", ""},
    {"Miscelaneas.ImprimePrecoEtiqueta", Type::Bool, true, "true", Base::None, "IsImprimePrecoEtiqueta", "SetImprimePrecoEtiqueta"},
    {"Miscelaneas.ImprimirDuplicatasNoCx", Type::Bool, true, "false", Base::None, "IsImprimirDuplicatasNoCx", ""},
    {"Miscelaneas.ImprimirRelAbertFechCaixa", Type::Integer, false, "0", Base::None, "GetImprimirRelAbertFechCaixa", "SetImprimirRelAbertFechCaixa"},
    {"Miscelaneas.ImprimirRomaneioSaida", Type::Integer, true, "-1", Base::None, "GetImprimirRomaneioSaida", ""},
    {"Miscelaneas.IndiceCampoPesquisaProduto", Type::Integer, false, "1", Base::None, "GetIndiceCampoPesquisaProduto", ""},
    {"Miscelaneas.InformarNumPedAoConcluir", Type::Bool, true, "true", Base::None, "IsInformarNumPedAoConcluir", ""},
    {"Miscelaneas.LanHistNotaAuto", Type::Bool, false, "false", Base::None, "IsLanHistNotaAuto", ""},
    {"Miscelaneas.ManterCursorNoUltItemPed", Type::Bool, false, "false", Base::None, "IsManterCursorNoUltItemPed", ""},
    {"Miscelaneas.ObsCpCrParaContas", Type::Bool, true, "true", Base::None, "IsObsCpCrParaContas", ""},
    {"Miscelaneas.ObservacaoPadraoRecibo", Type::String, true, "PAGAMENTO", Base::None, "GetObservacaoPadraoRecibo", ""},
    {"Miscelaneas.OcultarLinhasDeServicosExtras", Type::Bool, false, "false", Base::None, "IsOcultarLinhasDeServicosExtras", ""},
    {"Miscelaneas.PainelFavoritosVisivel", Type::Bool, true, "true", Base::None, "IsPainelFavoritosVisivel", ""},
    {"Miscelaneas.PedePrecoNFEnt_PC", Type::Bool, false, "false", Base::None, "IsPedePrecoNFEntPC", ""},
    {"Miscelaneas.PrecoPadraoTroca", Type::Integer, false, "0", Base::None, "GetPrecoPadraoTroca", ""},
    {"Miscelaneas.QtdeCopias_DANFE", Type::Integer, false, "1", Base::None, "GetQtdeCopiasDANFE", "SetQtdeCopiasDANFE"},
    {"Miscelaneas.ReduzirValorNFCx", Type::Bool, false, "false", Base::None, "IsReduzirValorNFCx", ""},
    {"Miscelaneas.SituacaoPadrao", Type::Integer, true, "0", Base::None, "GetSituacaoPadrao", "SetSituacaoPadrao"},
    {"Miscelaneas.TemaCaixa", Type::Integer, true, "0", Base::None, "", ""},
    {"Miscelaneas.TipoAtlzPrecoDefault", Type::String, true, "M", Base::None, "GetTipoAtlzPrecoDefault", "SetTipoAtlzPrecoDefault"},
    {"Miscelaneas.TipoCodigoEtiqueta", Type::Integer, false, "0", Base::None, "GetTipoCodigoEtiqueta", ""},
    {"Miscelaneas.TipoNomeEmpresaEtiqueta", Type::Integer, false, "0", Base::None, "GetTipoNomeEmpresaEtiqueta", ""},
    {"Miscelaneas.TipoPreVisualizacaoImagensProduto", Type::Integer, false, "0", Base::None, "GetTipoPreVisualizacaoImagensProduto", "SetTipoPreVisualizacaoImagensProduto"},
    {"Miscelaneas.UltimoCampoPesquisadoProduto", Type::Integer, true, "1", Base::None, "", ""},
    {"Miscelaneas.ValorAberturaCx", Type::String, false, "0", Base::None, "GetValorAberturaCx", ""},
    {"Miscelaneas.visualizar_romaneio_separacao", Type::Bool, true, "false", Base::None, "IsVisualizarRomaneioSeparacao", ""},
    {"Miscelaneas.Visualizar_DANFE", Type::Bool, false, "true", Base::None, "IsVisualizarDANFE", ""},
    {"NFe.num_serie_cert", Type::String, false, "", Base::None, "GetNumSerieCert", "SetNumSerieCert"},
    {"NFe.pasta_schemas", Type::String, true, "nfe/", Base::Schemas, "GetNfePastaSchemas", "SetNfePastaSchemas"}, // "C:\\schemas" in the documentation
    {"NFe.PastaUNIDANFE", Type::String, true, "unidanfe/", Base::Program, "GetPastaUNIDANFE", "SetPastaUNIDANFE"}, // "c:\\unidanfe\\" in the documentation
    {"paf.local_arq_aux", Type::String, false, "pdhelper.phf", Base::Program, "GetLocalArqAux", ""}, // the Windows system folder in the documentation
    {"PAF-ECF.DAVsEmitidos", Type::Integer, true, "-1", Base::None, "GetDAVsEmitidos", ""},
    {"PAF-ECF.IdentPAFECF", Type::Integer, true, "-1", Base::None, "GetIdentPAFECF", ""},
    {"PAF-ECF.IndiceParamConfig", Type::Integer, true, "-1", Base::None, "GetIndiceParamConfig", ""},
    {"PAF-ECF.MeiosPgto", Type::Integer, true, "-1", Base::None, "GetMeiosPgto", ""},
    {"PAF-ECF.RecebContas", Type::Integer, true, "-1", Base::None, "", ""},
    {"Precos.Digitos", Type::Integer, false, "2", Base::None, "GetPrecosDigitos", ""},
    {"Separacao.ImprimirRomaneioAoFinalizar", Type::Integer, true, "-1", Base::None, "GetImprimirRomaneioAoFinalizar", "SetImprimirRomaneioAoFinalizar"},
    {"Separacao.ImprimirRomaneioAoFinalizarOS", Type::Integer, true, "-1", Base::None, "GetImprimirRomaneioAoFinalizarOS", "SetImprimirRomaneioAoFinalizarOS"},
    {"Servidor_remoto.hostpath_database", Type::String, false, "", Base::None, "GetHostpathDatabase", ""},
    {"TEF.IndiceRGComprovante", Type::Integer, false, "-1", Base::None, "GetIndiceRGComprovante", ""},
    {"Transaction.Params", Type::String, true, "read_committed,no_rec_version,wait", Base::None, "GetTransactionParams", ""},
    {"Validacoes.ValidarIE", Type::Bool, true, "true", Base::None, "IsValidarIE", ""},
};
// clang-format on

// Keys this system adds for its platform layer: the two certificate stores,
// the service addresses that override the authority's, and the file of
// trusted roots.
const DocumentedKey kChavesProprias[] = {
    {"Certificados.PastaUsuario", Type::String, false, "", Base::UserCertificates,
     "GetPastaCertificadosUsuario", "SetPastaCertificadosUsuario"},
    {"Certificados.PastaMaquina", Type::String, false, "/etc/mdfe/certificados", Base::None,
     "GetPastaCertificadosMaquina", "SetPastaCertificadosMaquina"},
    {"WebServices.UrlMDFe", Type::String, false, "", Base::None, "GetUrlWebServicesMDFe",
     "SetUrlWebServicesMDFe"},
    {"WebServices.UrlNFe", Type::String, false, "", Base::None, "GetUrlWebServicesNFe",
     "SetUrlWebServicesNFe"},
    {"WebServices.ArquivoCA", Type::String, false, "", Base::None, "GetArquivoCA",
     "SetArquivoCA"},
};

QVariant defaultOf(const DocumentedKey &key)
{
    const QString text = QString::fromUtf8(key.dflt);
    switch (key.type) {
    case Type::Bool:
        return text == QLatin1String("true");
    case Type::Integer:
        return text.toInt();
    case Type::Float:
        return text.toDouble();
    case Type::String:
        break;
    }
    // Reached only for String keys, since the other types have already returned.
    switch (key.base) {
    case Base::Program:
        return ProgramFolder() + text;
    case Base::Schemas:
        return GetPastaSchemasPadrao() + text;
    case Base::UserCertificates:
        return PastaCertificadosUsuarioPadrao() + text;
    case Base::None:
        break;
    }
    return text;
}

// Checks both ways. Every key row must be found in the two lists with the same type, table flag,
// default, getter and setter. Every listed name must also have been seen among the rows, so a key
// missing from either side fails.
TEST(StationKeyTable, MatchesThePart)
{
    QHash<QString, const DocumentedKey *> esperadas;
    for (const DocumentedKey &k : kChavesDocumentadas)
        esperadas.insert(QString::fromLatin1(k.name), &k);
    // The own keys are inserted after the documented ones, so if a name appeared in both lists,
    // the entry from kChavesProprias would replace the documented one.
    for (const DocumentedKey &k : kChavesProprias)
        esperadas.insert(QString::fromLatin1(k.name), &k);
    QSet<QString> vistas;
    for (const KeyRow &row : keyRows()) {
        SCOPED_TRACE(row.name.toStdString());
        const DocumentedKey *esperada = esperadas.value(row.name);
        ASSERT_NE(esperada, nullptr) << "key not documented";
        vistas << row.name;
        EXPECT_EQ(int(row.type), int(esperada->type));
        EXPECT_EQ(row.table, esperada->table);
        EXPECT_EQ(row.expectedDefault(), defaultOf(*esperada));
        // Table-only rows keep the key name in accessor, so when the row has no get lambda its
        // getter compares as an empty name.
        EXPECT_EQ(row.get ? row.accessor : std::string(), std::string(esperada->getter));
        EXPECT_EQ(row.setter, std::string(esperada->setter));
    }
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_TRUE(vistas.contains(it.key())) << "missing key " << it.key().toStdString();
}

// For a name that is not in the defaults table, the Bool and Integer default reads throw
// EConvertError, while the String read gives an empty string.
TEST_F(StationFile, DefaultsTableHoldsTheFiftyEightTableKeys)
{
    writeFile("");
    auto config = make();
    EXPECT_EQ(config->Defaults()->Count(), 58);
    EXPECT_THROW(config->ReadBoolDef(QStringLiteral("Miscelaneas.NaoExiste")), EConvertError);
    EXPECT_THROW(config->ReadIntegerDef(QStringLiteral("Miscelaneas.NaoExiste")), EConvertError);
    EXPECT_EQ(config->ReadStringDef(QStringLiteral("Miscelaneas.NaoExiste")), QString());
}

// --- keys as a real station file spells them ------------------------------------------------

TEST_F(StationFile, ReadsAStationFileAsItIsWritten)
{
    // A file with CRLF line ends, keys in their own letter case and a comma decimal.
    // Etiqueta_Top=1,25 must come back as 1.25, and each key must reach its getter.
    writeFile("[Data Location]\r\n"
              "Pradelo=/var/lib/mdfe/MDFE.FDB\r\n"
              "ServerName=servidor\r\n"
              "fazer_bck_aosair=0\r\n"
              "[Estacao]\r\n"
              "ID=7\r\n"
              "[NFe]\r\n"
              "num_serie_cert=4A3F\r\n"
              "CertificadoCurrentUser=1\r\n"
              "pasta_schemas=/opt/schemas/nfe\r\n"
              "[MDFe]\r\n"
              "pasta_schemas=/opt/schemas/mdfe\r\n"
              "QtdeCopias_DAMDFE=2\r\n"
              "[Miscelaneas]\r\n"
              "Etiqueta_Top=1,25\r\n"
              "PainelFavoritosVisivel=0\r\n"
              "[Transaction]\r\n"
              "Params=read_committed,rec_version,nowait\r\n"
              "[Compatibilidade]\r\n"
              "PermiteVersaoDiferente=1\r\n"
              "[log]\r\n"
              "log_level=5\r\n");
    auto c = make();
    EXPECT_EQ(c->GetDataLocationPradelo(), "/var/lib/mdfe/MDFE.FDB");
    EXPECT_EQ(c->GetServerName(), "servidor");
    EXPECT_FALSE(c->IsFazerBckAoSair());
    EXPECT_EQ(c->GetEstacaoId(), 7);
    EXPECT_EQ(c->GetNumSerieCert(), "4A3F");
    EXPECT_EQ(c->GetCertificadoCurrentUser(), 1);
    EXPECT_EQ(c->GetNfePastaSchemas(), "/opt/schemas/nfe");
    EXPECT_EQ(c->GetMdfePastaSchemas(), "/opt/schemas/mdfe");
    EXPECT_EQ(c->GetQtdeCopiasDAMDFE(), 2);
    EXPECT_DOUBLE_EQ(c->GetEtiquetaTop(), 1.25);
    EXPECT_FALSE(c->IsPainelFavoritosVisivel());
    EXPECT_EQ(c->GetTransactionParams(), "read_committed,rec_version,nowait");
    EXPECT_TRUE(c->IsPermiteVersaoDiferente());
    EXPECT_EQ(c->GetLogLevel(), 5);
}

// --- the typed core ------------------------------------------------------------------------------

TEST_F(StationFile, NamesNeedASectionAndAKey)
{
    // A name needs a non-empty section before the first dot and a non-empty key after it; "..x",
    // for example, has an empty section. Reads and writes of any such name throw EAssertionFailed,
    // and the file stays empty.
    writeFile("");
    auto c = make();
    for (const char *bad : {"Miscelaneas", ".ModeloPedido", "Miscelaneas.", "", ".", "..x"}) {
        SCOPED_TRACE(bad);
        try {
            c->ReadBool(QLatin1String(bad), false);
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nome da propriedade inválido")));
        }
        EXPECT_THROW(c->WriteString(QLatin1String(bad), QStringLiteral("x")), EAssertionFailed);
    }
    EXPECT_EQ(readFile(), QByteArray());
}

// Only the first dot separates section from key: reading "A.B.C" finds key "B.C" of section A, and
// writing "A.X.Y.Z" lands in key "X.Y.Z".
TEST_F(StationFile, FurtherDotsBelongToTheKey)
{
    writeFile("[A]\nB.C=valor\n");
    auto c = make();
    EXPECT_EQ(c->ReadString(QStringLiteral("A.B.C"), QString()), "valor");
    c->WriteString(QStringLiteral("A.X.Y.Z"), QStringLiteral("novo"));
    EXPECT_EQ(IniFile(m_path).readString("A", "X.Y.Z"), "novo");
}

// The one key Etiqueta_Top is rewritten for each case and read as Bool, Integer or through its
// float getter. Any nonzero number reads as true, while a non-number or an empty text gives the
// default. Hex is accepted with either case of prefix, and so are surrounding spaces, but trailing
// letters are not.
TEST_F(StationFile, ConvertsTheFileText)
{
    struct Case
    {
        const char *text;
        Type type;
        QVariant dflt;
        QVariant expected;
    };
    const Case cases[] = {
        {"2", Type::Bool, false, true},
        {"-1", Type::Bool, false, true},
        {"0", Type::Bool, true, false},
        {"sim", Type::Bool, true, true},
        {"sim", Type::Bool, false, false},
        {"", Type::Bool, true, true},
        {"0x1F", Type::Integer, 7, 31},
        {"0X1f", Type::Integer, 7, 31},
        {"0x", Type::Integer, 7, 7},
        {"12abc", Type::Integer, 7, 7},
        {" 12 ", Type::Integer, 7, 12},
        {"-3", Type::Integer, 7, -3},
        {"0,5", Type::Float, 0.3, 0.5},
        {"0.5", Type::Float, 0.3, 0.3},
        {"abc", Type::Float, 0.3, 0.3},
        {"", Type::Float, 0.3, 0.3},
    };
    writeFile("");
    auto c = make();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        IniFile(m_path).writeString("Miscelaneas", "Etiqueta_Top", QLatin1String(k.text));
        switch (k.type) {
        case Type::Bool:
            EXPECT_EQ(c->ReadBool("Miscelaneas.Etiqueta_Top", k.dflt.toBool()),
                      k.expected.toBool());
            break;
        case Type::Integer:
            // The section and key are in lower case here, so the lookup must ignore case.
            EXPECT_EQ(c->ReadInteger("miscelaneas.etiqueta_top", k.dflt.toInt()),
                      k.expected.toInt());
            break;
        case Type::Float: // Etiqueta_Top defaults to 0.3
            EXPECT_DOUBLE_EQ(c->GetEtiquetaTop(), k.expected.toDouble());
            break;
        case Type::String:
            break;
        }
    }
}

// A 3000-character value reads back as its first 2047 characters.
TEST_F(StationFile, TextsAreReadUpTo2047Characters)
{
    writeFile("[Miscelaneas]\nLongo=" + QByteArray(3000, 'x') + "\n");
    auto c = make();
    EXPECT_EQ(c->ReadString(QStringLiteral("Miscelaneas.Longo"), QString()).size(), 2047);
}

// What could not be read back whole is refused, not stored to come back cut.
TEST_F(StationFile, ATextLongerThanItCanBeReadBackIsRefused)
{
    writeFile("[Miscelaneas]\nLongo=anterior\n");
    auto c = make();
    const QByteArray before = readFile();
    try {
        // 2048 is one past the longest value that can be read back. The write must throw
        // EValorLongoDemais before the file is touched.
        c->WriteString(QStringLiteral("Miscelaneas.Longo"), QString(2048, QLatin1Char('x')));
        ADD_FAILURE() << "accepted";
    } catch (const EValorLongoDemais &e) {
        EXPECT_EQ(e.message(), QStringLiteral("O valor de Miscelaneas.Longo tem 2048 caracteres; o "
                                              "arquivo de configuração da estação guarda até 2047"));
    }
    EXPECT_EQ(readFile(), before);
    const QString longest(2047, QLatin1Char('y'));
    // 2047 characters is the longest value accepted, and it reads back whole.
    c->WriteString(QStringLiteral("Miscelaneas.Longo"), longest);
    EXPECT_EQ(c->ReadString(QStringLiteral("Miscelaneas.Longo"), QString()), longest);
}

// Two objects on one file: a write through first is read by second at once. The write finds the
// key despite the different letter case, keeps the key's spelling in the file, and leaves the
// comments and the blank line unchanged.
TEST_F(StationFile, WritesReachTheFileAtOnceAndKeepTheRest)
{
    writeFile("; comentário\n"
              "[Miscelaneas]\n"
              "ModeloPedido=1\n"
              "OutraChave=abc\n"
              "\n"
              "# outro\n"
              "[Estacao]\n"
              "ID=3\n");
    auto first = make();
    auto second = make();
    first->WriteInteger(QStringLiteral("MISCELANEAS.modelopedido"), 4);
    EXPECT_EQ(second->ReadInteger(QStringLiteral("miscelaneas.ModeloPedido"), 0), 4);
    EXPECT_EQ(readFile(),
              QByteArray("; comentário\n"
                         "[Miscelaneas]\n"
                         "ModeloPedido=4\n"
                         "OutraChave=abc\n"
                         "\n"
                         "# outro\n"
                         "[Estacao]\n"
                         "ID=3\n"));
}

TEST_F(StationFile, RefusedWriteRaisesTheFileError)
{
    // The file's folder does not exist, so the write fails and IniFileError reaches the caller.
    // The getter still returns its default, true.
    TLocalConfig c(m_dir.filePath(QStringLiteral("nao-existe/pd_config.ini")), [] { return 0; });
    EXPECT_THROW(c.WriteBool(QStringLiteral("Miscelaneas.AgrupaProdAuto"), true),
                 platform::os::IniFileError);
    EXPECT_TRUE(c.IsAgrupaProdAuto());
}

// --- accessors with rules of their own ---------------------------------------------------------

TEST_F(StationFile, CustomerCodeRules)
{
    // With ImprimirCodCliente=0 in the file, the expected results per customer code are: 0 and 7
    // give ImprimirCupomCaixa 1 with no code printed, 6 gives 0, and 21 gives 1 with the code
    // printed.
    writeFile("[Recibo]\nImprimirCodCliente=0\n");
    auto c = make();
    struct Case
    {
        int code;
        int cupomCaixa;
        bool codCliente;
    };
    for (const Case k :
         {Case{0, 1, false}, Case{6, 0, false}, Case{21, 1, true}, Case{7, 1, false}}) {
        SCOPED_TRACE(k.code);
        m_codCliente = k.code;
        EXPECT_EQ(c->GetImprimirCupomCaixa(), k.cupomCaixa);
        EXPECT_EQ(c->IsImprimirCodCliente(), k.codCliente);
    }
    // With code 6, the value written by the setter is stored as "-1" and takes the place of the
    // code-based answer of 0.
    m_codCliente = 6;
    c->SetImprimirCupomCaixa(-1);
    EXPECT_EQ(raw("Miscelaneas.ImprimirCupomCaixa"), "-1");
    EXPECT_EQ(c->GetImprimirCupomCaixa(), -1);
    // With code 0, the value 1 written in the file decides the answer.
    m_codCliente = 0;
    putRaw("Recibo.ImprimirCodCliente", "1");
    EXPECT_TRUE(c->IsImprimirCodCliente());
}

// PSO is the default. The check ignores letter case but needs the whole text, so "PSOX", "PSO1"
// and an empty value written in the file are all not PSO.
TEST_F(StationFile, ScaleBarCodeKind)
{
    writeFile("");
    auto c = make();
    EXPECT_TRUE(c->IsCodBarrasBalancaPSO());
    for (const auto &[text, expected] : {std::pair{"pso", true},
                                         std::pair{"PsO", true},
                                         std::pair{"PSOX", false},
                                         std::pair{"PSO1", false},
                                         std::pair{"", false},
                                         std::pair{"TOLEDO", false}}) {
        SCOPED_TRACE(text);
        putRaw("Dispositivos.CodBarrasBalanca", QLatin1String(text));
        EXPECT_EQ(c->IsCodBarrasBalancaPSO(), expected);
    }
}

// An absent key reads as 2, a stored 1 reads as 1, and a stored 0 reads as 2 as well.
TEST_F(StationFile, CertificateStoreCode)
{
    writeFile("");
    auto c = make();
    EXPECT_EQ(c->GetCertificadoCurrentUser(), 2);
    putRaw("NFe.CertificadoCurrentUser", "1");
    EXPECT_EQ(c->GetCertificadoCurrentUser(), 1);
    putRaw("NFe.CertificadoCurrentUser", "0");
    EXPECT_EQ(c->GetCertificadoCurrentUser(), 2);
}

TEST_F(StationFile, FolderDefaultsFollowTheProgramFolder)
{
    writeFile("");
    // Set before make(), so every folder default below starts from /opt/transportes/bin/.
    platform::os::setExecutablePath(QStringLiteral("/opt/transportes/bin/mdfe"));
    auto c = make();
    EXPECT_EQ(ProgramFolder(), "/opt/transportes/bin/");
    EXPECT_EQ(c->GetDiretorioBalanco(), "/opt/transportes/bin/");
    EXPECT_EQ(c->GetDiretorioBalancaPrix5(), "/opt/transportes/bin/");
    EXPECT_EQ(c->GetArquivoBoletoFastReport(), "/opt/transportes/bin/BoletoFR.fr3");
    EXPECT_EQ(c->GetPastaUNIDANFE(), "/opt/transportes/bin/unidanfe/");
    EXPECT_EQ(c->GetLocalArqAux(), "/opt/transportes/bin/pdhelper.phf");
    EXPECT_EQ(c->GetProgramaDAMDFE(), "/opt/transportes/bin/mdfe-damdfe");
    EXPECT_EQ(c->GetPastaCertificadosMaquina(), "/etc/mdfe/certificados");
    EXPECT_TRUE(c->GetPastaCertificadosUsuario().endsWith("/mdfe/certificados"));

    // The folder defaults of the table were taken when the object was made.
    platform::os::setExecutablePath(QStringLiteral("/srv/mdfe"));
    EXPECT_EQ(c->GetDiretorioBalanco(), "/opt/transportes/bin/");
    // Unlike the table defaults, this one follows the new path, so its folder is worked out at
    // each call.
    EXPECT_EQ(c->GetArquivoBoletoFastReport(), "/srv/BoletoFR.fr3");

    // The printing program stays beside the executable whatever the UniDANFE
    // folder, until it is set itself.
    c->SetPastaUNIDANFE(QStringLiteral("/usr/local/unidanfe"));
    EXPECT_EQ(c->GetProgramaDAMDFE(), "/srv/mdfe-damdfe");
    c->SetProgramaDAMDFE(QStringLiteral("/usr/bin/imprime-damdfe"));
    EXPECT_EQ(c->GetProgramaDAMDFE(), "/usr/bin/imprime-damdfe");
}

TEST_F(StationFile, SchemaFolderDefaultsToTheShippedPackage)
{
    writeFile("");
    // No schemas/ beside this program: the built tree's package.
    auto c = make();
    const QString built = c->GetMdfePastaSchemas();
    EXPECT_TRUE(built.endsWith("/schemas/"));
    // The default must point at a real package, not merely a path that ends in schemas/.
    EXPECT_TRUE(QFile::exists(built + "mdfe_v3.00.xsd")) << built.toStdString();
    EXPECT_EQ(c->GetNfePastaSchemas(), built + "nfe/");

    // A package beside the program wins.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("schemas"));
    // A new object is made because table defaults, the NFe schema folder among them, are taken
    // when the object is made.
    auto beside = make();
    EXPECT_EQ(beside->GetMdfePastaSchemas(), m_dir.filePath("schemas") + "/");
    EXPECT_EQ(beside->GetNfePastaSchemas(), m_dir.filePath("schemas") + "/nfe/");
}

// --- note-print offsets
// -------------------------------------------------------------------------------

TEST_F(StationFile, NoteOffsetsAreReadOnce)
{
    // NotaConfig() reads the Nota Fiscal offsets once per TLocalConfig. With no such section,
    // DeltaX is 2 and DeltaY is -2. A later change to the file is not seen by the same object but
    // is seen by a new one, and a TNotaConfig with no file gives 0 and 0.
    writeFile("[Outra]\nX=1\n");
    auto c = make();
    EXPECT_EQ(c->NotaConfig().DeltaX(), 2);
    EXPECT_EQ(c->NotaConfig().DeltaY(), -2);

    IniFile(m_path).writeInteger("Nota Fiscal", "DeltaX", 9);
    EXPECT_EQ(c->NotaConfig().DeltaX(), 2);
    auto again = make();
    EXPECT_EQ(again->NotaConfig().DeltaX(), 9);
    EXPECT_EQ(again->NotaConfig().DeltaY(), -2);

    TNotaConfig withoutFile(nullptr);
    EXPECT_EQ(withoutFile.DeltaX(), 0);
    EXPECT_EQ(withoutFile.DeltaY(), 0);
}

} // namespace
