/*
 * Reads and writes the station's INI file through names of the form "<section>.<key>" and serves
 * as the process-wide station configuration. Typed Read methods take an explicit default, while
 * the Def variants take it from an in-memory configuration that InitDefaults fills from the key
 * table. The same key table is included twice under different macro definitions: first it stores
 * defaults, then it generates the named getters and setters. The constructor also creates every
 * printer-kind settings object with itself as owner. GetLocalConfig builds a single instance
 * lazily, and ResetLocalConfig drops it.
 */
#include "src/data/uLocalConfig.h"

#include "src/data/dmConfig.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uImpressoraConfig.h"

#include "lib/core/Formatting.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString folder)
{
    // Adds a slash only when it is missing, so "/opt/x" and "/opt/x/" both give "/opt/x/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Texts of the station file are read up to this length, as the platform's
// profile routines return them.
constexpr int kMaxValueLength = TLocalConfig::MaxValueLength;

std::unique_ptr<TLocalConfig> &instance()
{
    static std::unique_ptr<TLocalConfig> value;
    return value;
}

} // namespace

QString ProgramFolder()
{
    return platform::os::executableFolder();
}

QString GetPastaSchemasPadrao()
{
    // The schemas folder beside the executable wins; the build-time folder is tried only when that
    // one is not a directory.
    const QString beside = ProgramFolder() + QStringLiteral("schemas/");
    if (QFileInfo(beside).isDir())
        return beside;
#ifdef MDFE_SHIPPED_SCHEMAS_DIR
    const QString built = withSlash(QStringLiteral(MDFE_SHIPPED_SCHEMAS_DIR));
    if (QFileInfo(built).isDir())
        return built;
#endif
    // When neither folder exists, the path beside the executable is still returned, so the result
    // may not exist on disk.
    return beside;
}

QString PastaCertificadosUsuarioPadrao()
{
    // Lives under the platform's generic data location, with no trailing slash.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/mdfe/certificados");
}

// --- TNotaConfig --------------------------------------------------------------

TNotaConfig::TNotaConfig(platform::os::IniFile *iniFile)
    : m_iniFile(iniFile)
{
    // Without an INI file nothing is read. With one, DeltaX and DeltaY fall back to 2 and -2 only
    // when the file lacks them.
    if (m_iniFile) {
        m_deltaX
            = m_iniFile->readInteger(QStringLiteral("Nota Fiscal"), QStringLiteral("DeltaX"), 2);
        m_deltaY
            = m_iniFile->readInteger(QStringLiteral("Nota Fiscal"), QStringLiteral("DeltaY"), -2);
    }
}

// --- TLocalConfig -----------------------------------------------------------------

TLocalConfig::TLocalConfig(const QString &fileName, std::function<int()> codCliente)
    : m_codCliente(std::move(codCliente))
    , m_iniFile(std::make_unique<platform::os::IniFile>(fileName))
    , m_notaConfig(std::make_unique<TNotaConfig>(m_iniFile.get()))
    , m_defaults(TConfiguration::Create())
    , m_balancaConfig(std::make_unique<TBalancaConfig>(this))
    , m_impressoraBloquetos(std::make_unique<TImpressoraBloquetosConfig>(this))
    , m_impressoraCaixa(std::make_unique<TImpressoraCaixaConfig>(this))
    , m_impressoraComandas(std::make_unique<TImpressoraComandasConfig>(this))
    , m_impressoraCupomCaixa(std::make_unique<TImpressoraCupomCaixaConfig>(this))
    , m_impressoraOrcamento(std::make_unique<TImpressoraOrcamentoConfig>(this))
    , m_impressoraOrcamentoPdfEmail(std::make_unique<TImpressoraOrcamentoPdfEmailConfig>(this))
    , m_impressoraDAV(std::make_unique<TImpressoraDAVConfig>(this))
    , m_impressoraDAVPdfEmail(std::make_unique<TImpressoraDAVPdfEmailConfig>(this))
    , m_impressoraPreVenda(std::make_unique<TImpressoraPreVendaConfig>(this))
    , m_impressoraPreVendaPdfEmail(std::make_unique<TImpressoraPreVendaPdfEmailConfig>(this))
    , m_impressoraRomaneioSep(std::make_unique<TImpressoraRomaneioSepConfig>(this))
    , m_impressoraComprovanteCredito(std::make_unique<TImpressoraComprovanteCreditoConfig>(this))
    , m_impressoraEtiquetaCodBarra(std::make_unique<TImpressoraEtiquetaCodBarraConfig>(this))
    , m_impressoraNotaFiscal(std::make_unique<TImpressoraNotaFiscalConfig>(this))
    , m_impressoraRelatorios(std::make_unique<TImpressoraRelatoriosConfig>(this))
    , m_impressoraServiceOrcamentos(std::make_unique<TImpressoraServiceOrcamentosConfig>(this))
    , m_impressoraServiceOS(std::make_unique<TImpressoraServiceOSConfig>(this))
    , m_impressoraServiceOSTecnicaBobina(
          std::make_unique<TImpressoraServiceOSTecnicaBobinaConfig>(this))
    , m_impressoraCarne(std::make_unique<TImpressoraCarneConfig>(this))
    , m_impressoraServiceOrcamentosPdfEmail(
          std::make_unique<TImpressoraServiceOrcamentosPdfEmailConfig>(this))
    , m_impressoraServiceOSPdfEmail(std::make_unique<TImpressoraServiceOSPdfEmailConfig>(this))
    , m_impressoraPedidoCompra(std::make_unique<TImpressoraPedidoCompraConfig>(this))
{
    // Called in the body, so m_defaults already exists when the table's defaults are stored.
    InitDefaults();
}

TLocalConfig::~TLocalConfig() = default;

TLocalConfig::Address TLocalConfig::split(const QString &name)
{
    // Splits at every dot but rejoins all parts after the first: "NFe.Pasta.Xml" gives section
    // "NFe" and key "Pasta.Xml". "NFe", ".x", "x." and "a..b" throw EAssertionFailed.
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
        throw EAssertionFailed(QStringLiteral("Nome da propriedade inválido (dmConfig)"));
    return {parts[0], parts.mid(1).join(QLatin1Char('.'))};
}

bool TLocalConfig::ReadBool(const QString &name, bool defaultValue) const
{
    const Address a = split(name);
    return m_iniFile->readBool(a.section, a.key, defaultValue);
}

int TLocalConfig::ReadInteger(const QString &name, int defaultValue) const
{
    const Address a = split(name);
    return m_iniFile->readInteger(a.section, a.key, defaultValue);
}

QString TLocalConfig::ReadString(const QString &name, const QString &defaultValue) const
{
    const Address a = split(name);
    // A longer stored text is cut to kMaxValueLength, the same limit WriteString enforces.
    return m_iniFile->readString(a.section, a.key, defaultValue).left(kMaxValueLength);
}

double TLocalConfig::ReadFloat(const QString &name, double defaultValue) const
{
    // Read as text with an empty default, so both an absent key and an empty value give
    // defaultValue.
    const QString text = ReadString(name, QString());
    if (text.isEmpty())
        return defaultValue;
    // Parsed with the Brazilian format settings, where the comma is the decimal separator;
    // defaultValue is also the fallback StrToFloatDef receives.
    return StrToFloatDef(text, defaultValue, FormatSettings::brazilian());
}

void TLocalConfig::WriteBool(const QString &name, bool value)
{
    // The name is checked before any write, so a malformed name throws and leaves the file as it
    // was.
    const Address a = split(name);
    m_iniFile->writeBool(a.section, a.key, value);
}

void TLocalConfig::WriteInteger(const QString &name, int value)
{
    const Address a = split(name);
    m_iniFile->writeInteger(a.section, a.key, value);
}

void TLocalConfig::WriteString(const QString &name, const QString &value)
{
    const Address a = split(name);
    // A too-long value is refused with EValorLongoDemais rather than stored and later cut by
    // ReadString.
    if (value.size() > kMaxValueLength)
        throw EValorLongoDemais(
            QStringLiteral("O valor de %1 tem %2 caracteres; o arquivo de configuração da estação "
                           "guarda até %3")
                .arg(name)
                .arg(value.size())
                .arg(kMaxValueLength));
    m_iniFile->writeString(a.section, a.key, value);
}

bool TLocalConfig::ReadBoolDef(const QString &name) const
{
    // The default comes from m_defaults, which InitDefaults fills from the key table.
    return ReadBool(name, m_defaults->GetBoolean(name));
}

int TLocalConfig::ReadIntegerDef(const QString &name) const
{
    return ReadInteger(name, m_defaults->GetInteger(name));
}

QString TLocalConfig::ReadStringDef(const QString &name) const
{
    return ReadString(name, m_defaults->GetString(name));
}

namespace {

void storeDefault(IConfiguration &defaults, const QString &name, bool value)
{
    defaults.SetBoolean(name, value);
}

void storeDefault(IConfiguration &defaults, const QString &name, int value)
{
    defaults.SetInteger(name, value);
}

void storeDefault(IConfiguration &defaults, const QString &name, const QString &value)
{
    defaults.SetString(name, value);
}

} // namespace

void TLocalConfig::InitDefaults()
{
// Here only the TABLE entries expand, each storing its default under its full name; LOCAL_KEY and
// LOCAL_KEY_RW expand to nothing.
#define LOCAL_KEY(T, Name, Default, Getter)
#define LOCAL_KEY_RW(T, Name, Default, Getter, Setter)
#define LOCAL_KEY_TABLE(T, Name, Default, Getter)                                                  \
    storeDefault(*m_defaults, QStringLiteral(Name), MDFE_LOCAL_TYPE(T)(Default));
#define LOCAL_KEY_TABLE_RW(T, Name, Default, Getter, Setter)                                       \
    LOCAL_KEY_TABLE(T, Name, Default, Getter)
// Table-only keys have no getter, so a placeholder fills the Getter slot, which is unused here.
#define LOCAL_KEY_TABLE_ONLY(T, Name, Default) LOCAL_KEY_TABLE(T, Name, Default, _)
#include "src/data/uLocalConfigKeys.inc"
}

// Named accessors of the key table.
#define LOCAL_KEY(T, Name, Default, Getter)                                                        \
    MDFE_LOCAL_TYPE(T) TLocalConfig::Getter() const                                                \
    {                                                                                              \
        return Read##T(QStringLiteral(Name), Default);                                             \
    }
#define LOCAL_KEY_RW(T, Name, Default, Getter, Setter)                                             \
    LOCAL_KEY(T, Name, Default, Getter)                                                            \
    void TLocalConfig::Setter(const MDFE_LOCAL_TYPE(T) & value)                                    \
    {                                                                                              \
        Write##T(QStringLiteral(Name), value);                                                     \
    }
// LOCAL_KEY getters pass the entry's own Default, while TABLE getters use the Def reads, so their
// default comes from m_defaults.
#define LOCAL_KEY_TABLE(T, Name, Default, Getter)                                                  \
    MDFE_LOCAL_TYPE(T) TLocalConfig::Getter() const                                                \
    {                                                                                              \
        return Read##T##Def(QStringLiteral(Name));                                                 \
    }
#define LOCAL_KEY_TABLE_RW(T, Name, Default, Getter, Setter)                                       \
    LOCAL_KEY_TABLE(T, Name, Default, Getter)                                                      \
    void TLocalConfig::Setter(const MDFE_LOCAL_TYPE(T) & value)                                    \
    {                                                                                              \
        Write##T(QStringLiteral(Name), value);                                                     \
    }
// Table-only keys get no named accessor and are reached only by name through the Def reads.
#define LOCAL_KEY_TABLE_ONLY(T, Name, Default)
#include "src/data/uLocalConfigKeys.inc"

int TLocalConfig::GetImprimirCupomCaixa() const
{
    // The default depends on the client code: 6 gives 0 and any other code gives 1. With the
    // function GetLocalConfig passes, a missing settings row counts as code 0 and so gives 1.
    return ReadInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"),
                       m_codCliente() == 6 ? 0 : 1);
}

void TLocalConfig::SetImprimirCupomCaixa(int value)
{
    WriteInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"), value);
}

bool TLocalConfig::IsImprimirCodCliente() const
{
    // Client 21 always prints the code; this check runs before the file is read, so the file
    // cannot turn it off.
    if (m_codCliente() == 21)
        return true;
    return ReadBool(QStringLiteral("Recibo.ImprimirCodCliente"), false);
}

bool TLocalConfig::IsCodBarrasBalancaPSO() const
{
    // Compared case-insensitively, so "pso" also counts.
    return ReadStringDef(QStringLiteral("Dispositivos.CodBarrasBalanca"))
               .compare(QLatin1String("PSO"), Qt::CaseInsensitive)
           == 0;
}

int TLocalConfig::GetCertificadoCurrentUser() const
{
    // Maps the Boolean to 1 when true and 2 when false or absent.
    return ReadBool(QStringLiteral("NFe.CertificadoCurrentUser"), false) ? 1 : 2;
}

QString TLocalConfig::GetProgramaDAMDFE() const
{
    // The default is "mdfe-damdfe" in the program folder.
    return ReadString(QStringLiteral("MDFe.ProgramaDAMDFE"),
                      ProgramFolder() + QStringLiteral("mdfe-damdfe"));
}

void TLocalConfig::SetProgramaDAMDFE(const QString &value)
{
    WriteString(QStringLiteral("MDFe.ProgramaDAMDFE"), value);
}

// --- process-wide instance ------------------------------------------------------------

TLocalConfig &GetLocalConfig()
{
    auto &config = instance();
    if (!config) {
        QString fileName = ConfigFileName();
        // An empty configured name falls back to pd_config.ini in the program folder.
        if (fileName.isEmpty())
            fileName = ProgramFolder() + QStringLiteral("pd_config.ini");
        // The lambda asks for the client code on every call instead of capturing it once, so it
        // follows the current settings row and gives 0 without one.
        config = std::make_unique<TLocalConfig>(fileName, [] {
            const TConfig *settings = Config();
            return settings ? settings->GetCodCliente() : 0;
        });
    }
    return *config;
}

void ResetLocalConfig()
{
    // References from earlier GetLocalConfig calls, and the printer objects' owner pointers, point
    // to a freed object after this; the next call builds a fresh instance.
    instance().reset();
}
