#pragma once

// The NFC-e (consumer electronic invoice) columns of the settings row, with
// the settings row's conventions. The two consultation addresses lose their
// query part when the row is posted (TConfig).

#include "src/data/dmConfig.h"

#include <QString>

// Type, column, getter, setter.
#define MDFE_NFCE_COLUMNS(X)                                                                       \
    X(Byte, "nfce_ambiente", GetAmbiente, SetAmbiente)                                             \
    X(Integer, "nfce_serie", GetSerie, SetSerie)                                                   \
    X(String, "nfce_csc", GetCsc, SetCsc)                                                          \
    X(Integer, "nfce_id_token", GetIdToken, SetIdToken)                                            \
    X(String, "nfce_uf_sefaz", GetUfSefaz, SetUfSefaz)                                             \
    X(String, "pasta_xml_ws_nfce", GetPastaXmlWs, SetPastaXmlWs)                                   \
    X(String, "nfce_ws_cons_prod", GetWsConsProd, SetWsConsProd)                                   \
    X(String, "nfce_ws_cons_hom", GetWsConsHom, SetWsConsHom)                                      \
    X(String, "nfce_ws_cons_qrcode_chave", GetWsConsQrcodeChave, SetWsConsQrcodeChave)

class TNFCeConfig
{
public:
    explicit TNFCeConfig(TConfig *config)
        : m_config(config)
    {}

#define MDFE_NFCE_DECL(T, Column, Getter, Setter)                                                  \
    MDFE_CONFIG_TYPE(T) Getter() const;                                                            \
    void Setter(const MDFE_CONFIG_TYPE(T) & value);
    MDFE_NFCE_COLUMNS(MDFE_NFCE_DECL)
#undef MDFE_NFCE_DECL

private:
    TConfig *m_config;
};
