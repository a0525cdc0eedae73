/*
 * Checks every printer member of TLocalConfig against its own INI section: the default of each
 * key, the exact section and key spelling written back, round trips, and reading in any letter
 * case. The key lists come from the MDFE_IMPRESSORA_KEYS_COMPLETA and MDFE_IMPRESSORA_KEYS_SIMPLES
 * macros, expanded through MDFE_PRINTER_KEY into KeyAccess records whose getter and setter are
 * erased to QVariant. kMembers names each member with its section and with the separate spelling
 * used for the "Modelo" key's section, and checkKeys walks every key of one member. The remaining
 * tests pin member-specific behaviour: which boolean getters are named Is or Get, a write-only
 * preview flag, case-insensitive section reuse and a fallback key.
 */
#include "src/data/uImpressoraConfig.h"
#include "src/data/uLocalConfig.h"

#include "platform/os/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

using platform::os::IniFile;

namespace {

// One key of a member, reached through the member's base class.
template<class Base>
struct KeyAccess
{
    // Key name as written in the INI file.
    const char *key;
    // Expected value on a file without the key; its type also selects the test value in checkKeys.
    QVariant dflt;
    std::function<QVariant(Base &)> get;
    std::function<void(Base &, const QVariant &)> set;
};

// Declared but never defined, so only the two specializations below can be used.
template<class Base>
std::vector<KeyAccess<Base>> keysOf();

// The expansion expects a local vector named keys. Default is converted to the MDFE_LOCAL_TYPE(T)
// type before boxing, so the QVariant type matches what Getter returns, and EXPECT_EQ on QVariants
// compares like with like.
#define MDFE_PRINTER_KEY(T, Key, Default, Getter, Setter)                                          \
    keys.push_back({Key,                                                                           \
                    QVariant::fromValue(MDFE_LOCAL_TYPE(T)(Default)),                              \
                    [](auto &p) { return QVariant::fromValue(p.Getter()); },                       \
                    [](auto &p, const QVariant &v) {                                               \
                        p.Setter(v.value<MDFE_LOCAL_TYPE(T)>());                                   \
                    }});

template<>
std::vector<KeyAccess<TImpressoraCompletaConfig>> keysOf()
{
    std::vector<KeyAccess<TImpressoraCompletaConfig>> keys;
    MDFE_IMPRESSORA_KEYS_COMPLETA(MDFE_PRINTER_KEY)
    return keys;
}

template<>
std::vector<KeyAccess<TImpressoraSimplesConfig>> keysOf()
{
    std::vector<KeyAccess<TImpressoraSimplesConfig>> keys;
    MDFE_IMPRESSORA_KEYS_SIMPLES(MDFE_PRINTER_KEY)
    return keys;
}

// Exactly one of full and simple is set, which decides which key list checkKeys uses.
struct Member
{
    const char *name;
    const char *section;
    const char *modelSection; // how the "Modelo" key's section is spelled
    std::function<TImpressoraCompletaConfig *(TLocalConfig &)> full;
    std::function<TImpressoraSimplesConfig *(TLocalConfig &)> simple;
};

// Lets gtest print a parameter by its member name instead of as raw bytes.
void PrintTo(const Member &m, std::ostream *os)
{
    *os << m.name;
}

// #Prop both names the test case and names the accessor called; simple stays empty.
#define FULL(Prop, Section, ModelSection)                                                          \
    Member                                                                                         \
    {                                                                                              \
#Prop, Section, ModelSection, [](TLocalConfig & c) -> TImpressoraCompletaConfig * {        \
            return &c.Prop();                                                                      \
        },                                                                                         \
        {}                                                                                         \
    }
// Simple printers have no separate spelling for the Modelo section, so the section is repeated.
#define SHORT(Prop, Section)                                                                       \
    Member                                                                                         \
    {                                                                                              \
#Prop, Section, Section, {}, [](TLocalConfig & c) -> TImpressoraSimplesConfig * {          \
            return &c.Prop();                                                                      \
        }                                                                                          \
    }

// The section name can differ from the property, such as ImpressoraDAV writing to
// ImpressoraPedidos. The ServiceOS family spells its Modelo section with "Os", which later tests
// show still lands in the same section.
const Member kMembers[] = {
    FULL(ImpressoraOrcamento, "ImpressoraOrcamento", "ImpressoraOrcamento"),
    FULL(ImpressoraDAV, "ImpressoraPedidos", "ImpressoraPedidos"),
    FULL(ImpressoraPreVenda, "ImpressoraPreVenda", "ImpressoraPreVenda"),
    FULL(ImpressoraRomaneioSep, "ImpressoraRomaneioSep", "ImpressoraRomaneioSep"),
    FULL(ImpressoraComprovanteCredito,
         "ImpressoraComprovanteCredito",
         "ImpressoraComprovanteCredito"),
    FULL(ImpressoraCarne, "ImpressoraCarne", "ImpressoraCarne"),
    FULL(ImpressoraServiceOS, "ImpressoraServiceOS", "ImpressoraServiceOs"),
    FULL(ImpressoraServiceOrcamentos, "ImpressoraServiceOrcamento", "ImpressoraServiceOrcamento"),
    FULL(ImpressoraServiceOSTecnicaBobina,
         "ImpressoraServiceOSTecnicaBobina",
         "ImpressoraServiceOsTecnicaBobina"),
    FULL(ImpressoraPedidoCompra, "ImpressoraPedidoCompra", "ImpressoraPedidoCompra"),
    SHORT(ImpressoraRelatorios, "ImpressoraRelatorios"),
    SHORT(ImpressoraBloquetos, "ImpressoraBoletos"),
    SHORT(ImpressoraEtiquetaCodBarra, "ImpressoraEtiquetaCodBarra"),
    SHORT(ImpressoraNotaFiscal, "ImpressoraNotasFiscais"),
    SHORT(ImpressoraComandas, "ImpressoraComandas"),
    SHORT(ImpressoraOrcamentoPdfEmail, "ImpressoraOrcamentoPdfEmail"),
    SHORT(ImpressoraDAVPdfEmail, "ImpressoraPedidosPdfEmail"),
    SHORT(ImpressoraPreVendaPdfEmail, "ImpressoraPreVendaPdfEmail"),
    SHORT(ImpressoraServiceOSPdfEmail, "ImpressoraServiceOSPdfEmail"),
    SHORT(ImpressoraServiceOrcamentosPdfEmail, "ImpressoraServiceOrcamentoPdfEmail"),
};

class PrinterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("pd_config.ini"));
        reset();
    }
    // The file is rewritten with an unrelated section so that printer sections are always appended
    // after existing content, and a fresh TLocalConfig is built over it.
    void reset()
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Outra]\nChave=1\n");
        f.close();
        m_config = std::make_unique<TLocalConfig>(m_path, [] { return 0; });
    }
    QByteArray file() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<TLocalConfig> m_config;
};

class PrinterMember : public PrinterFile, public ::testing::WithParamInterface<Member>
{
};

// For each key, the default is checked first. For keys after the first, the file still holds the
// previous key's value, which must leave this key's default untouched.
template<class Base>
void checkKeys(Base &printer,
               const Member &m,
               const QString &path,
               const std::function<void()> &reset,
               const std::function<QByteArray()> &file)
{
    for (const KeyAccess<Base> &k : keysOf<Base>()) {
        SCOPED_TRACE(k.key);
        const QString key = QLatin1String(k.key);
        // Only the Modelo key uses the alternate section spelling.
        const QString section = key == QLatin1String("Modelo") ? QLatin1String(m.modelSection)
                                                               : QLatin1String(m.section);
        EXPECT_EQ(k.get(printer), k.dflt);

        QVariant value;
        QString text;
        // The test value always differs from the default: a bool is flipped, and an int becomes 17
        // since no default here is 17. Anything else becomes a non-ASCII string. For example, a
        // default true gives value false and the expected text "0".
        switch (k.dflt.typeId()) {
        case QMetaType::Bool:
            value = !k.dflt.toBool();
            text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case QMetaType::Int:
            value = 17;
            text = QStringLiteral("17");
            break;
        default:
            value = QStringLiteral("LPT da expedição");
            text = value.toString();
            break;
        }
        // Clearing the file before each write makes the written section new, so the
        // header-then-key check below applies.
        reset();
        k.set(printer, value);
        // A new section takes the spelling the writer used.
        EXPECT_TRUE(file().contains(("[" + section + "]\n" + key + "=" + text).toUtf8()))
            << file().toStdString();
        EXPECT_EQ(k.get(printer), value);
        // Read back from the file in any letter case.
        EXPECT_EQ(IniFile(path).readString(section.toUpper(), key.toLower()), text);
    }
}

TEST_P(PrinterMember, KeysDefaultsAndWriteBack)
{
    const Member &m = GetParam();
    // Unlike reset(), this only rewrites the file; the same TLocalConfig and printer object are
    // kept across all keys.
    auto resetFile = [this] {
        QFile f(m_path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("[Outra]\nChave=1\n");
    };
    auto readFile = [this] {
        return file();
    };
    if (m.full)
        checkKeys(*m.full(*m_config), m, m_path, resetFile, readFile);
    else
        checkKeys(*m.simple(*m_config), m, m_path, resetFile, readFile);
}

// Test names come from the member name, such as Family/PrinterMember.ImpressoraDAV.
INSTANTIATE_TEST_SUITE_P(Family,
                         PrinterMember,
                         ::testing::ValuesIn(kMembers),
                         [](const auto &info) { return std::string(info.param.name); });

// This printer exposes its booleans as IsAtivarGuilhotina and IsPreVisualizar, while the setters
// keep the Set prefix; the remaining values are its defaults.
TEST_F(PrinterFile, QuotationPrinterNamesItsTruthGettersWithIs)
{
    TImpressoraOrcamentoConfig &p = m_config->ImpressoraOrcamento();
    EXPECT_EQ(p.GetVelocidade(), "9600");
    EXPECT_EQ(p.GetNomeImpPadrao(), "");
    EXPECT_EQ(p.GetTipoComunicacao(), 0);
    EXPECT_EQ(p.GetModelo(), 0);
    EXPECT_EQ(p.GetPorta(), "");
    EXPECT_TRUE(p.IsAtivarGuilhotina());
    EXPECT_TRUE(p.IsPreVisualizar());
    EXPECT_EQ(p.GetQtdeLinhasAvancar(), 5);
    EXPECT_EQ(p.GetQtdeVias(), 1);
    p.SetPreVisualizar(false);
    p.SetAtivarGuilhotina(false);
    EXPECT_FALSE(p.IsPreVisualizar());
    EXPECT_FALSE(p.IsAtivarGuilhotina());
}

// These concepts detect at compile time whether a Get-prefixed boolean getter exists. The asserts
// below fix which printer types have one.
template<class T>
concept HasGetPreVisualizar = requires(T &t)
{
    t.GetPreVisualizar();
};
template<class T>
concept HasGetAtivarGuilhotina = requires(T &t)
{
    t.GetAtivarGuilhotina();
};

static_assert(!HasGetPreVisualizar<TImpressoraNotaFiscalConfig>);
static_assert(HasGetPreVisualizar<TImpressoraRelatoriosConfig>);
static_assert(!HasGetPreVisualizar<TImpressoraOrcamentoConfig>);
static_assert(!HasGetAtivarGuilhotina<TImpressoraOrcamentoConfig>);
static_assert(HasGetAtivarGuilhotina<TImpressoraDAVConfig>);

// The invoice printer has SetPreVisualizar but no getter, so the value is checked directly in the
// ImpressoraNotasFiscais section.
TEST_F(PrinterFile, InvoicePreviewIsOnlyWritten)
{
    m_config->ImpressoraNotaFiscal().SetPreVisualizar(false);
    EXPECT_EQ(IniFile(m_path).readString("ImpressoraNotasFiscais", "PreVisualizar"), "0");
}

// Velocidade creates [ImpressoraServiceOS]. Modelo, written under "ImpressoraServiceOs", is
// matched to that same section regardless of case instead of starting a second one.
TEST_F(PrinterFile, ServiceOrderModelLivesInTheSameSectionWhateverItsCase)
{
    TImpressoraServiceOSConfig &p = m_config->ImpressoraServiceOS();
    p.SetVelocidade(QStringLiteral("19200"));
    p.SetModelo(2);
    EXPECT_EQ(p.GetModelo(), 2);
    EXPECT_EQ(file(),
              QByteArray("[Outra]\nChave=1\n\n"
                         "[ImpressoraServiceOS]\nVelocidade=19200\nModelo=2\n"));
}

// While Nome_Imp_Padrao is unset, the getter falls back to the "Impressoras.RomaneioSeparacao"
// key. Once set, its own key is returned even though the fallback still holds EPSON.
TEST_F(PrinterFile, PickingListPrinterFallsBackToTheOlderKey)
{
    TImpressoraRomaneioSepConfig &p = m_config->ImpressoraRomaneioSep();
    EXPECT_EQ(p.GetNomeImpPadrao(), "");
    m_config->WriteString(QStringLiteral("Impressoras.RomaneioSeparacao"), QStringLiteral("EPSON"));
    EXPECT_EQ(p.GetNomeImpPadrao(), "EPSON");
    p.SetNomeImpPadrao(QStringLiteral("BEMATECH"));
    EXPECT_EQ(p.GetNomeImpPadrao(), "BEMATECH");
    EXPECT_EQ(IniFile(m_path).readString("ImpressoraRomaneioSep", "Nome_Imp_Padrao"), "BEMATECH");
}

} // namespace
