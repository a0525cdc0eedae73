/*
 * Defines the getter and setter of each row of MDFE_NFCE_COLUMNS, each passing its column name to
 * the TConfig Read or Write function of that row's type.
 */
#include "src/data/uNFCeConfig.h"

#define MDFE_NFCE_DEF(T, Column, Getter, Setter)                                                   \
    MDFE_CONFIG_TYPE(T) TNFCeConfig::Getter() const                                                \
    {                                                                                              \
        return m_config->Read##T(QStringLiteral(Column));                                          \
    }                                                                                              \
    void TNFCeConfig::Setter(const MDFE_CONFIG_TYPE(T) & value)                                    \
    {                                                                                              \
        m_config->Write##T(QStringLiteral(Column), value);                                         \
    }
// For example, the Integer row "nfce_serie" makes GetSerie return
// m_config->ReadInteger("nfce_serie").
MDFE_NFCE_COLUMNS(MDFE_NFCE_DEF)
#undef MDFE_NFCE_DEF
