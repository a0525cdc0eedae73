/*
 * Builds the printer settings object of each document kind; every constructor only fixes the INI
 * section its keys live under. Name joins that section and a key into "<section>.<key>", the form
 * TLocalConfig splits at the first dot, and switches to the second spelling for the key "Modelo".
 * Only the picking-list kind overrides a getter.
 */
#include "src/data/uImpressoraConfig.h"

TImpressoraConfig::TImpressoraConfig(TLocalConfig *owner, QString section, QString modelSection)
    : m_owner(owner)
    , m_section(std::move(section))
    , m_modelSection(modelSection.isEmpty() ? m_section : std::move(modelSection))
{}

QString TImpressoraConfig::Name(const char *key) const
{
    const QString k = QLatin1String(key);
    // Example: for the service-order kind, "Modelo" gives "ImpressoraServiceOs.Modelo" and "Porta"
    // gives "ImpressoraServiceOS.Porta".
    const QString &section = k == QLatin1String("Modelo") ? m_modelSection : m_section;
    return section + QLatin1Char('.') + k;
}

TImpressoraOrcamentoConfig::TImpressoraOrcamentoConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraOrcamento"))
{}

TImpressoraDAVConfig::TImpressoraDAVConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraPedidos"))
{}

TImpressoraPreVendaConfig::TImpressoraPreVendaConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraPreVenda"))
{}

TImpressoraRomaneioSepConfig::TImpressoraRomaneioSepConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraRomaneioSep"))
{}

QString TImpressoraRomaneioSepConfig::GetNomeImpPadrao() const
{
    // The kind's own key wins. When it is absent, the older key Impressoras.RomaneioSeparacao is
    // read, with the key table's default behind it.
    return m_owner->ReadString(
        Name("Nome_Imp_Padrao"),
        m_owner->ReadStringDef(QStringLiteral("Impressoras.RomaneioSeparacao")));
}

TImpressoraComprovanteCreditoConfig::TImpressoraComprovanteCreditoConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraComprovanteCredito"))
{}

TImpressoraCarneConfig::TImpressoraCarneConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraCarne"))
{}

TImpressoraServiceOSConfig::TImpressoraServiceOSConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(
        owner, QStringLiteral("ImpressoraServiceOS"), QStringLiteral("ImpressoraServiceOs"))
{}

TImpressoraServiceOrcamentosConfig::TImpressoraServiceOrcamentosConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraServiceOrcamento"))
{}

TImpressoraServiceOSTecnicaBobinaConfig::TImpressoraServiceOSTecnicaBobinaConfig(
    TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner,
                                QStringLiteral("ImpressoraServiceOSTecnicaBobina"),
                                QStringLiteral("ImpressoraServiceOsTecnicaBobina"))
{}

TImpressoraPedidoCompraConfig::TImpressoraPedidoCompraConfig(TLocalConfig *owner)
    : TImpressoraCompletaConfig(owner, QStringLiteral("ImpressoraPedidoCompra"))
{}

TImpressoraRelatoriosConfig::TImpressoraRelatoriosConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraRelatorios"))
{}

TImpressoraBloquetosConfig::TImpressoraBloquetosConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraBoletos"))
{}

TImpressoraEtiquetaCodBarraConfig::TImpressoraEtiquetaCodBarraConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraEtiquetaCodBarra"))
{}

TImpressoraNotaFiscalConfig::TImpressoraNotaFiscalConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraNotasFiscais"))
{}

TImpressoraComandasConfig::TImpressoraComandasConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraComandas"))
{}

TImpressoraOrcamentoPdfEmailConfig::TImpressoraOrcamentoPdfEmailConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraOrcamentoPdfEmail"))
{}

TImpressoraDAVPdfEmailConfig::TImpressoraDAVPdfEmailConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraPedidosPdfEmail"))
{}

TImpressoraPreVendaPdfEmailConfig::TImpressoraPreVendaPdfEmailConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraPreVendaPdfEmail"))
{}

TImpressoraServiceOSPdfEmailConfig::TImpressoraServiceOSPdfEmailConfig(TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraServiceOSPdfEmail"))
{}

TImpressoraServiceOrcamentosPdfEmailConfig::TImpressoraServiceOrcamentosPdfEmailConfig(
    TLocalConfig *owner)
    : TImpressoraSimplesConfig(owner, QStringLiteral("ImpressoraServiceOrcamentoPdfEmail"))
{}
