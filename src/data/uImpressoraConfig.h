/*
 * Declares one settings class per printed document, all built on a base that holds the station
 * config and a section name. Two key tables generate the accessors through
 * MDFE_IMPRESSORA_ACCESSORS: nine getter and setter pairs for full members and two for short ones,
 * each reading or writing one key with the table's default. Concrete classes add only a
 * constructor that names their section. A few of them hide or rename inherited getters with
 * private using declarations. The two cash-register holders keep just the config pointer and
 * expose no keys.
 */
#pragma once

// The station's printer for each printed document kind: one section of
// "pd_config.ini" per kind, read and written through TLocalConfig with the
// name "<section>.<key>". Each change reaches the file at once; no setter
// checks a range.

#include "src/data/uLocalConfig.h"

#include <QString>

// Keys of a full member: type, key, default, getter, setter.
#define MDFE_IMPRESSORA_KEYS_COMPLETA(X)                                                           \
    X(String, "Velocidade", QStringLiteral("9600"), GetVelocidade, SetVelocidade)                  \
    X(String, "Nome_Imp_Padrao", QString(), GetNomeImpPadrao, SetNomeImpPadrao)                    \
    X(Integer, "Tipo_Comunicacao", 0, GetTipoComunicacao, SetTipoComunicacao)                      \
    X(Integer, "Modelo", 0, GetModelo, SetModelo)                                                  \
    X(String, "Porta", QString(), GetPorta, SetPorta)                                              \
    X(Bool, "AtivarGuilhotina", true, GetAtivarGuilhotina, SetAtivarGuilhotina)                    \
    X(Bool, "PreVisualizar", true, GetPreVisualizar, SetPreVisualizar)                             \
    X(Integer, "QtdeLinhasAvancar", 5, GetQtdeLinhasAvancar, SetQtdeLinhasAvancar)                 \
    X(Integer, "QtdeVias", 1, GetQtdeVias, SetQtdeVias)

// Keys of a short member.
#define MDFE_IMPRESSORA_KEYS_SIMPLES(X)                                                            \
    X(String, "Nome_Imp_Padrao", QString(), GetNomeImpPadrao, SetNomeImpPadrao)                    \
    X(Bool, "PreVisualizar", true, GetPreVisualizar, SetPreVisualizar)

// T picks both the value type and TLocalConfig's Read or Write method. The getter passes Default,
// so an absent key reads as the table's value, e.g. QtdeVias as 1 and Velocidade as "9600".
#define MDFE_IMPRESSORA_ACCESSORS(T, Key, Default, Getter, Setter)                                 \
    MDFE_LOCAL_TYPE(T) Getter() const                                                              \
    {                                                                                              \
        return m_owner->Read##T(Name(Key), Default);                                               \
    }                                                                                              \
    void Setter(const MDFE_LOCAL_TYPE(T) & value)                                                  \
    {                                                                                              \
        m_owner->Write##T(Name(Key), value);                                                       \
    }

// The constructor is protected, so only subclasses make instances.
class TImpressoraConfig
{
protected:
    // modelSection: how the section is spelled for the key "Modelo" (the
    // same section, since sections compare without regard to case).
    TImpressoraConfig(TLocalConfig *owner, QString section, QString modelSection = {});

    // Returns "<section>.<key>", with m_modelSection as the section when key is "Modelo".
    QString Name(const char *key) const;

    // Not owned; every read and write goes through it, so it must outlive this object.
    TLocalConfig *m_owner;
    QString m_section;
    // Equal to m_section unless the constructor got another spelling.
    QString m_modelSection;
};

// Base of the full members; the inherited constructors stay protected.
class TImpressoraCompletaConfig : public TImpressoraConfig
{
public:
    // The generated accessors are not virtual, so a subclass getter with the same name only hides
    // them.
    MDFE_IMPRESSORA_KEYS_COMPLETA(MDFE_IMPRESSORA_ACCESSORS)

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

// Base of the short members, which carry only the printer name and preview keys.
class TImpressoraSimplesConfig : public TImpressoraConfig
{
public:
    MDFE_IMPRESSORA_KEYS_SIMPLES(MDFE_IMPRESSORA_ACCESSORS)

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

// --- full members -------------------------------------------------------------

class TImpressoraOrcamentoConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraOrcamentoConfig(TLocalConfig *owner);
    // Forwards to the generated getter, which is made private below so that only the Is name is
    // reachable from outside.
    bool IsAtivarGuilhotina() const { return TImpressoraCompletaConfig::GetAtivarGuilhotina(); }
    bool IsPreVisualizar() const { return TImpressoraCompletaConfig::GetPreVisualizar(); }

private:
    // This kind names its two Boolean getters with "Is".
    using TImpressoraCompletaConfig::GetAtivarGuilhotina;
    using TImpressoraCompletaConfig::GetPreVisualizar;
};

class TImpressoraDAVConfig : public TImpressoraCompletaConfig
{
public:
    // Its keys live under the section ImpressoraPedidos.
    explicit TImpressoraDAVConfig(TLocalConfig *owner);
};

class TImpressoraPreVendaConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraPreVendaConfig(TLocalConfig *owner);
};

// Its own GetNomeImpPadrao hides the generated one. Called through a TImpressoraCompletaConfig
// reference or pointer, the generated getter without the fallback runs.
class TImpressoraRomaneioSepConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraRomaneioSepConfig(TLocalConfig *owner);
    // Absent, the older station key Impressoras.RomaneioSeparacao, so a
    // station keeps its picking-list printer until the new key is written.
    QString GetNomeImpPadrao() const;
};

class TImpressoraComprovanteCreditoConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraComprovanteCreditoConfig(TLocalConfig *owner);
};

class TImpressoraCarneConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraCarneConfig(TLocalConfig *owner);
};

class TImpressoraServiceOSConfig : public TImpressoraCompletaConfig
{
public:
    // Its Modelo key is read under the spelling ImpressoraServiceOs.
    explicit TImpressoraServiceOSConfig(TLocalConfig *owner);
};

class TImpressoraServiceOrcamentosConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraServiceOrcamentosConfig(TLocalConfig *owner);
};

class TImpressoraServiceOSTecnicaBobinaConfig : public TImpressoraCompletaConfig
{
public:
    // It also reads Modelo under the spelling with "Os".
    explicit TImpressoraServiceOSTecnicaBobinaConfig(TLocalConfig *owner);
};

class TImpressoraPedidoCompraConfig : public TImpressoraCompletaConfig
{
public:
    explicit TImpressoraPedidoCompraConfig(TLocalConfig *owner);
};

// --- short members --------------------------------------------------------------

class TImpressoraRelatoriosConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraRelatoriosConfig(TLocalConfig *owner);
};

class TImpressoraBloquetosConfig : public TImpressoraSimplesConfig
{
public:
    // Its keys live under ImpressoraBoletos, not a section named after the class.
    explicit TImpressoraBloquetosConfig(TLocalConfig *owner);
};

class TImpressoraEtiquetaCodBarraConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraEtiquetaCodBarraConfig(TLocalConfig *owner);
};

// Only the preview getter is hidden; the printer name keeps both accessors.
class TImpressoraNotaFiscalConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraNotaFiscalConfig(TLocalConfig *owner);

private:
    // The preview key of invoices is only ever written.
    using TImpressoraSimplesConfig::GetPreVisualizar;
};

class TImpressoraComandasConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraComandasConfig(TLocalConfig *owner);
};

class TImpressoraOrcamentoPdfEmailConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraOrcamentoPdfEmailConfig(TLocalConfig *owner);
};

class TImpressoraDAVPdfEmailConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraDAVPdfEmailConfig(TLocalConfig *owner);
};

class TImpressoraPreVendaPdfEmailConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraPreVendaPdfEmailConfig(TLocalConfig *owner);
};

class TImpressoraServiceOSPdfEmailConfig : public TImpressoraSimplesConfig
{
public:
    explicit TImpressoraServiceOSPdfEmailConfig(TLocalConfig *owner);
};

class TImpressoraServiceOrcamentosPdfEmailConfig : public TImpressoraSimplesConfig
{
public:
    // Its section uses the singular form: ImpressoraServiceOrcamentoPdfEmail.
    explicit TImpressoraServiceOrcamentosPdfEmailConfig(TLocalConfig *owner);
};

// --- holders without keys ---------------------------------------------------------

class TImpressoraCaixaConfig
{
public:
    // Only stores the pointer; nothing is read or written through it.
    explicit TImpressoraCaixaConfig(TLocalConfig *owner)
        : m_owner(owner)
    {}

private:
    [[maybe_unused]] TLocalConfig *m_owner;
};

class TImpressoraCupomCaixaConfig
{
public:
    // Like TImpressoraCaixaConfig, it holds a pointer and no keys.
    explicit TImpressoraCupomCaixaConfig(TLocalConfig *owner)
        : m_owner(owner)
    {}

private:
    [[maybe_unused]] TLocalConfig *m_owner;
};
