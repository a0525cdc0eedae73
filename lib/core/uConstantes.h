#pragma once

// Codes of the Brazilian fiscal layouts (document states, models, operation
// types) and the process-wide objects that forms share: the display-option
// bundles, the application configuration and the permission catalogue.

#include "lib/core/uBundle.h"
#include "lib/core/uPermissoes.h"

#include <QString>

#include <memory>

// Document states, index 0 to 9. An index outside the range raises
// uAppCore::EValidationError.
class TStatusDocFiscal
{
public:
    static int Count();
    static QString Descricao(int indice);
    static QString Codigo(int indice);
};

// Document models, index 0 to 18. An index outside the range raises
// uAppCore::EValidationError.
class TModelosDocFiscal
{
public:
    static int Count();
    static QString Descricao(int indice);
    static QString Codigo(int indice);

    static QString Romaneio() { return QStringLiteral("00"); }
    static QString NotaFiscal() { return QStringLiteral("01"); }
    static QString NotaConsumidor() { return QStringLiteral("02"); }
    static QString CupomFiscal() { return QStringLiteral("37"); }
    static QString NFe() { return QStringLiteral("55"); }
    static QString CTe() { return QStringLiteral("57"); }
    static QString MDFe() { return QStringLiteral("58"); }
    static QString CFe() { return QStringLiteral("59"); }
    static QString NFCe() { return QStringLiteral("65"); }
};

// Operation types.
class TTiposDocFiscal
{
public:
    static QString Venda() { return QStringLiteral("01"); }
    static QString Compra() { return QStringLiteral("02"); }
    static QString DevolucaoVenda() { return QStringLiteral("03"); }
    static QString DevolucaoCompra() { return QStringLiteral("04"); }
    static QString TransferenciaSaida() { return QStringLiteral("05"); }
    static QString TransferenciaEntrada() { return QStringLiteral("06"); }
    static QString OutrasEntradas() { return QStringLiteral("07"); }
    static QString OutrasSaidas() { return QStringLiteral("08"); }
    static QString SimplesEmissao() { return QStringLiteral("09"); }
};

using IConfigurationPtr = std::shared_ptr<IConfiguration>;

// The process-wide objects, made together on first use: the five option
// bundles with their start-up switches, then the catalogue, then the empty
// application configuration.
IConfigurationPtr OpcoesTitulos();
IConfigurationPtr OpcoesClientes();
IConfigurationPtr OpcoesFornecedores();
IConfigurationPtr OpcoesContas();
IConfigurationPtr OpcoesConfiguracao();
// Filled from the settings row's "app_config" on every reload.
IConfigurationPtr ConfiguracaoApp();
TPermissoes &PermissoesCatalogo();

// Names the shell, the registers and the configuration dialog use.
inline IConfigurationPtr OpcoesTelaClientes()
{
    return OpcoesClientes();
}
inline IConfigurationPtr OpcoesTelaConfiguracoes()
{
    return OpcoesConfiguracao();
}
inline IConfigurationPtr OpcoesPesquisaFornecedor()
{
    return OpcoesFornecedores();
}

// Releases them all; the next access makes them afresh, as at start-up.
void FinalizarConstantes();
