#pragma once

// The station settings kept in "pd_config.ini" (devices, printers, folders,
// print behaviour, station number, database location, certificates).
//
// Every value is addressed by one dotted name: the text before the first "."
// is the section, the rest is the key ("A.B.C" is key "B.C" of section "A").
// Sections and keys compare without regard to case. Nothing is cached: each
// read goes to the file and each write reaches it at once, so a value written
// by one part of the program is seen at once by every other.
//
// Conversions of the file: truth values are written "1"/"0" and read as an
// integer that is true when not 0; integers are written in decimal and read
// as decimal or, after "0x", hexadecimal; floats are read with the decimal
// comma; a text that does not convert reads the default. Texts are read up
// to 2047 characters, and a longer one is refused on writing rather than
// read back cut.

#include "lib/core/Exception.h"
#include "lib/core/uBundle.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform::os {
class IniFile;
}

class TBalancaConfig;
class TImpressoraBloquetosConfig;
class TImpressoraCaixaConfig;
class TImpressoraCarneConfig;
class TImpressoraComandasConfig;
class TImpressoraComprovanteCreditoConfig;
class TImpressoraCupomCaixaConfig;
class TImpressoraDAVConfig;
class TImpressoraDAVPdfEmailConfig;
class TImpressoraEtiquetaCodBarraConfig;
class TImpressoraNotaFiscalConfig;
class TImpressoraOrcamentoConfig;
class TImpressoraOrcamentoPdfEmailConfig;
class TImpressoraPedidoCompraConfig;
class TImpressoraPreVendaConfig;
class TImpressoraPreVendaPdfEmailConfig;
class TImpressoraRelatoriosConfig;
class TImpressoraRomaneioSepConfig;
class TImpressoraServiceOrcamentosConfig;
class TImpressoraServiceOrcamentosPdfEmailConfig;
class TImpressoraServiceOSConfig;
class TImpressoraServiceOSPdfEmailConfig;
class TImpressoraServiceOSTecnicaBobinaConfig;

// A broken internal rule, such as a setting name without section or key.
MDFE_DECLARE_EXCEPTION(EAssertionFailed, Exception);
// A text too long for the station file to give back whole.
MDFE_DECLARE_EXCEPTION(EValorLongoDemais, Exception);

// Folder of the running program, with its trailing "/".
QString ProgramFolder();
// The MDF-e schema package shipped with the program, with a trailing "/":
// schemas/ beside the executable, or else the package of the built tree.
QString GetPastaSchemasPadrao();
// The user's certificate store when the station names none.
QString PastaCertificadosUsuarioPadrao();

// The two print offsets of pre-printed invoice forms, section "Nota Fiscal",
// read once when the object is made.
class TNotaConfig
{
public:
    // Without a file both offsets are 0.
    explicit TNotaConfig(platform::os::IniFile *iniFile);

    int DeltaX() const { return m_deltaX; }
    int DeltaY() const { return m_deltaY; }

private:
    platform::os::IniFile *m_iniFile;
    int m_deltaX = 0;
    int m_deltaY = 0;
};

class TLocalConfig;

// Holder of the scale settings; they are read through TLocalConfig
// (IsUsarBalanca, GetBalancaPorta, IsCodBarrasBalancaPSO, the bar-code
// positions and GetDiretorioBalancaPrix5).
class TBalancaConfig
{
public:
    explicit TBalancaConfig(TLocalConfig *owner)
        : m_owner(owner)
    {}

private:
    [[maybe_unused]] TLocalConfig *m_owner;
};

#define MDFE_LOCAL_TYPE_Bool bool
#define MDFE_LOCAL_TYPE_Integer int
#define MDFE_LOCAL_TYPE_String QString
#define MDFE_LOCAL_TYPE_Float double
#define MDFE_LOCAL_TYPE(T) MDFE_LOCAL_TYPE_##T

class TLocalConfig
{
public:
    // Opens the station file. codCliente gives the customer-customisation
    // code of the process-wide settings row, consulted by two keys.
    TLocalConfig(const QString &fileName, std::function<int()> codCliente);
    ~TLocalConfig();
    TLocalConfig(const TLocalConfig &) = delete;
    TLocalConfig &operator=(const TLocalConfig &) = delete;

    // --- typed core ---------------------------------------------------------
    // A name with fewer than two parts, or an empty section or key, raises
    // EAssertionFailed "Nome da propriedade inválido".
    bool ReadBool(const QString &name, bool defaultValue) const;
    int ReadInteger(const QString &name, int defaultValue) const;
    QString ReadString(const QString &name, const QString &defaultValue) const;
    // A write the file system refuses raises platform::os::IniFileError.
    void WriteBool(const QString &name, bool value);
    void WriteInteger(const QString &name, int value);
    // A text longer than MaxValueLength raises EValorLongoDemais and leaves
    // the file as it was.
    void WriteString(const QString &name, const QString &value);
    static constexpr int MaxValueLength = 2047;
    // Defaults from the defaults table; a Boolean or integer name without an
    // entry raises the table's EConvertError, a text one reads as empty.
    bool ReadBoolDef(const QString &name) const;
    int ReadIntegerDef(const QString &name) const;
    QString ReadStringDef(const QString &name) const;

    // --- named accessors (key table in uLocalConfigKeys.inc) ----------------
#define LOCAL_KEY(T, Name, Default, Getter) MDFE_LOCAL_TYPE(T) Getter() const;
#define LOCAL_KEY_RW(T, Name, Default, Getter, Setter)                                             \
    MDFE_LOCAL_TYPE(T) Getter() const;                                                             \
    void Setter(const MDFE_LOCAL_TYPE(T) & value);
#define LOCAL_KEY_TABLE(T, Name, Default, Getter) LOCAL_KEY(T, Name, Default, Getter)
#define LOCAL_KEY_TABLE_RW(T, Name, Default, Getter, Setter)                                       \
    LOCAL_KEY_RW(T, Name, Default, Getter, Setter)
#define LOCAL_KEY_TABLE_ONLY(T, Name, Default)
#include "src/data/uLocalConfigKeys.inc"

    // Miscelaneas.ImprimirCupomCaixa; absent, 0 for customer code 6, else 1.
    int GetImprimirCupomCaixa() const;
    void SetImprimirCupomCaixa(int value);
    // True for customer code 21 without reading; else Recibo.ImprimirCodCliente.
    bool IsImprimirCodCliente() const;
    // Dispositivos.CodBarrasBalanca equals "PSO" in any letter case.
    bool IsCodBarrasBalancaPSO() const;
    // The certificate store code: 1 (the user's store) when
    // NFe.CertificadoCurrentUser is true, else 2 (the machine's).
    int GetCertificadoCurrentUser() const;
    // MDFe.ProgramaDAMDFE, the program that prints the DAMDFE; absent, the
    // printing program built with the application, "mdfe-damdfe" beside the
    // executable.
    QString GetProgramaDAMDFE() const;
    void SetProgramaDAMDFE(const QString &value);

    // --- owned objects --------------------------------------------------------
    platform::os::IniFile &IniFile() const
    {
        return *m_iniFile;
    }
    TNotaConfig &NotaConfig() const
    {
        return *m_notaConfig;
    }
    const std::shared_ptr<IConfiguration> &Defaults() const
    {
        return m_defaults;
    }

    TImpressoraBloquetosConfig &ImpressoraBloquetos() const
    {
        return *m_impressoraBloquetos;
    }
    TImpressoraCaixaConfig &ImpressoraCaixa() const
    {
        return *m_impressoraCaixa;
    }
    TImpressoraComandasConfig &ImpressoraComandas() const
    {
        return *m_impressoraComandas;
    }
    TImpressoraCupomCaixaConfig &ImpressoraCupomCaixa() const
    {
        return *m_impressoraCupomCaixa;
    }
    TImpressoraOrcamentoConfig &ImpressoraOrcamento() const
    {
        return *m_impressoraOrcamento;
    }
    TImpressoraOrcamentoPdfEmailConfig &ImpressoraOrcamentoPdfEmail() const
    {
        return *m_impressoraOrcamentoPdfEmail;
    }
    TImpressoraDAVConfig &ImpressoraDAV() const
    {
        return *m_impressoraDAV;
    }
    TImpressoraDAVPdfEmailConfig &ImpressoraDAVPdfEmail() const
    {
        return *m_impressoraDAVPdfEmail;
    }
    TImpressoraPreVendaConfig &ImpressoraPreVenda() const
    {
        return *m_impressoraPreVenda;
    }
    TImpressoraPreVendaPdfEmailConfig &ImpressoraPreVendaPdfEmail() const
    {
        return *m_impressoraPreVendaPdfEmail;
    }
    TImpressoraRomaneioSepConfig &ImpressoraRomaneioSep() const
    {
        return *m_impressoraRomaneioSep;
    }
    TImpressoraComprovanteCreditoConfig &ImpressoraComprovanteCredito() const
    {
        return *m_impressoraComprovanteCredito;
    }
    TImpressoraEtiquetaCodBarraConfig &ImpressoraEtiquetaCodBarra() const
    {
        return *m_impressoraEtiquetaCodBarra;
    }
    TImpressoraNotaFiscalConfig &ImpressoraNotaFiscal() const
    {
        return *m_impressoraNotaFiscal;
    }
    TImpressoraRelatoriosConfig &ImpressoraRelatorios() const
    {
        return *m_impressoraRelatorios;
    }
    TImpressoraServiceOrcamentosConfig &ImpressoraServiceOrcamentos() const
    {
        return *m_impressoraServiceOrcamentos;
    }
    TImpressoraServiceOSConfig &ImpressoraServiceOS() const
    {
        return *m_impressoraServiceOS;
    }
    TImpressoraServiceOSTecnicaBobinaConfig &ImpressoraServiceOSTecnicaBobina() const
    {
        return *m_impressoraServiceOSTecnicaBobina;
    }
    TImpressoraCarneConfig &ImpressoraCarne() const
    {
        return *m_impressoraCarne;
    }
    TImpressoraServiceOrcamentosPdfEmailConfig &ImpressoraServiceOrcamentosPdfEmail() const
    {
        return *m_impressoraServiceOrcamentosPdfEmail;
    }
    TImpressoraServiceOSPdfEmailConfig &ImpressoraServiceOSPdfEmail() const
    {
        return *m_impressoraServiceOSPdfEmail;
    }
    TImpressoraPedidoCompraConfig &ImpressoraPedidoCompra() const
    {
        return *m_impressoraPedidoCompra;
    }

private:
    struct Address
    {
        QString section;
        QString key;
    };
    static Address split(const QString &name);
    double ReadFloat(const QString &name, double defaultValue) const;
    void InitDefaults();

    std::function<int()> m_codCliente;
    // Destroyed in reverse order: the printer objects, the scale holder, the
    // defaults, the note offsets, the file last.
    std::unique_ptr<platform::os::IniFile> m_iniFile;
    std::unique_ptr<TNotaConfig> m_notaConfig;
    std::shared_ptr<IConfiguration> m_defaults;
    std::unique_ptr<TBalancaConfig> m_balancaConfig;
    std::unique_ptr<TImpressoraBloquetosConfig> m_impressoraBloquetos;
    std::unique_ptr<TImpressoraCaixaConfig> m_impressoraCaixa;
    std::unique_ptr<TImpressoraComandasConfig> m_impressoraComandas;
    std::unique_ptr<TImpressoraCupomCaixaConfig> m_impressoraCupomCaixa;
    std::unique_ptr<TImpressoraOrcamentoConfig> m_impressoraOrcamento;
    std::unique_ptr<TImpressoraOrcamentoPdfEmailConfig> m_impressoraOrcamentoPdfEmail;
    std::unique_ptr<TImpressoraDAVConfig> m_impressoraDAV;
    std::unique_ptr<TImpressoraDAVPdfEmailConfig> m_impressoraDAVPdfEmail;
    std::unique_ptr<TImpressoraPreVendaConfig> m_impressoraPreVenda;
    std::unique_ptr<TImpressoraPreVendaPdfEmailConfig> m_impressoraPreVendaPdfEmail;
    std::unique_ptr<TImpressoraRomaneioSepConfig> m_impressoraRomaneioSep;
    std::unique_ptr<TImpressoraComprovanteCreditoConfig> m_impressoraComprovanteCredito;
    std::unique_ptr<TImpressoraEtiquetaCodBarraConfig> m_impressoraEtiquetaCodBarra;
    std::unique_ptr<TImpressoraNotaFiscalConfig> m_impressoraNotaFiscal;
    std::unique_ptr<TImpressoraRelatoriosConfig> m_impressoraRelatorios;
    std::unique_ptr<TImpressoraServiceOrcamentosConfig> m_impressoraServiceOrcamentos;
    std::unique_ptr<TImpressoraServiceOSConfig> m_impressoraServiceOS;
    std::unique_ptr<TImpressoraServiceOSTecnicaBobinaConfig> m_impressoraServiceOSTecnicaBobina;
    std::unique_ptr<TImpressoraCarneConfig> m_impressoraCarne;
    std::unique_ptr<TImpressoraServiceOrcamentosPdfEmailConfig>
        m_impressoraServiceOrcamentosPdfEmail;
    std::unique_ptr<TImpressoraServiceOSPdfEmailConfig> m_impressoraServiceOSPdfEmail;
    std::unique_ptr<TImpressoraPedidoCompraConfig> m_impressoraPedidoCompra;
};

// The process-wide station settings over ConfigFileName(), made on first use
// (the program folder's "pd_config.ini" when the loader has not run) and kept
// for the run. Its customer code is that of the process-wide settings row
// (0 while none is loaded).
TLocalConfig &GetLocalConfig();
// Frees the process-wide instance; the next GetLocalConfig makes a new one.
void ResetLocalConfig();
