/*
 * Holds two fixed code/description tables for fiscal document statuses and models, read through
 * index-checked lookups, plus one process-wide set of configuration bundles that is built lazily.
 * The first call to any accessor creates the set under a mutex: five option bundles preset with
 * boolean switches, a permissions catalog from CriarPermissoes and an empty app configuration. The
 * accessors hand out shared pointers, so every caller reads and changes the same bundles.
 * FinalizarConstantes drops the set, and the next accessor call builds a new one with the default
 * switches.
 */
#include "lib/core/uConstantes.h"

#include "lib/core/uAppCore.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Entry
{
    const char *codigo;
    const char *descricao;
};

// The array position is the index that Count, Descricao and Codigo use, so reordering entries
// changes what each index returns.
const Entry kStatus[] = {
    {"E", "Regular"},
    {"T", "Regular Extempor."},
    {"C", "Cancelado"},
    {"M", "Cancelado Extempor."},
    {"V", "Ag. Envio"},
    {"A", "Ag. Autorização"},
    {"X", "Cancelada na SEFAZ"},
    {"D", "Denegado"},
    {"S", "Estornado"},
    {"P", "Pendente"},
};

const Entry kModelos[] = {
    {"00", "Romaneio"},
    {"01", "NF Modelo 1/1A"},
    {"02", "NF Consumidor"},
    {"06", "Conta de Energia Elétrica"},
    {"1B", "NFA"},
    {"21", "Serviço de Comunicação"},
    {"22", "Serviço de Telecomunicação"},
    {"37", "Cupom Fiscal"},
    {"55", "NF Eletrônica"},
    {"57", "Conhecim. de Transp. Eletrônico"},
    {"58", "Manifesto Eletrônico de Doc. Fiscais"},
    {"59", "Cupom Fiscal Eletrônico CFe-MFe"},
    {"65", "Nota Fiscal ao Consumidor Eletrônica"},
    {"78", "Sangria"},
    {"79", "Suprimento"},
    {"80", "Comp. de Crédito/Débito"},
    {"81", "Comp. Não-Fiscal"},
    {"82", "Comp. Não-Fiscal Cancelamento"},
    {"83", "Relatório Gerencial"},
};

template<std::size_t N>
const Entry &entryAt(const Entry (&table)[N], const char *nome, int indice)
{
    // Valid indices run from 0 to N-1. With the 10 status entries, index 10 throws with the range
    // "(0..9)"; with the 19 model entries, the range is "(0..18)".
    if (indice < 0 || indice >= int(N)) {
        throw uAppCore::EValidationError(QStringLiteral("%1: Indice fora da faixa (%2..%3): %4")
                                             .arg(QLatin1String(nome))
                                             .arg(0)
                                             .arg(int(N) - 1)
                                             .arg(indice));
    }
    return table[indice];
}

struct Globals
{
    IConfigurationPtr opcoesTitulos;
    IConfigurationPtr opcoesClientes;
    IConfigurationPtr opcoesFornecedores;
    IConfigurationPtr opcoesContas;
    IConfigurationPtr opcoesConfiguracao;
    std::unique_ptr<TPermissoes> permissoesCatalogo;
    IConfigurationPtr configuracaoApp;
};

// Each name/value pair is stored with SetBoolean, so it becomes a text line in the bundle and
// callers read it back with GetBoolean.
IConfigurationPtr optionBundle(std::initializer_list<std::pair<const char *, bool>> switches)
{
    IConfigurationPtr bundle = TConfiguration::Create();
    for (const auto &[name, value] : switches)
        bundle->SetBoolean(QLatin1String(name), value);
    return bundle;
}

std::unique_ptr<Globals> makeGlobals()
{
    auto g = std::make_unique<Globals>();
    g->opcoesTitulos = optionBundle(
        {{"ExibirAbertos", true}, {"ExibirBaixados", false}, {"ExibirCancelados", false}});
    g->opcoesClientes = optionBundle({{"ExibirClientes", true},
                                      {"ExibirConvenios", true},
                                      {"ExibirClientesDeCheque", true},
                                      {"ExibirAdmCartao", true}});
    g->opcoesFornecedores = optionBundle({{"ExibirFornecedores", true},
                                          {"ExibirFabricantes", true},
                                          {"ExibirTransportadores", true},
                                          {"ExibirRepresentantes", true},
                                          {"ExibirVendedores", true}});
    g->opcoesContas = optionBundle({{"ExibirCtasAnaliticas", true},
                                    {"ExibirCtasSinteticas", true},
                                    {"ExibirCtasDebito", true},
                                    {"ExibirCtasCredito", true}});
    g->opcoesConfiguracao = optionBundle({{"ExibirAbaPreferencias", true}});
    g->permissoesCatalogo = CriarPermissoes();
    // The app configuration starts with no keys.
    g->configuracaoApp = TConfiguration::Create();
    return g;
}

QMutex &globalsLock()
{
    static QMutex lock;
    return lock;
}

std::unique_ptr<Globals> &globalsSlot()
{
    static std::unique_ptr<Globals> globals;
    return globals;
}

// The lock makes concurrent first calls build only one set, but it is released on return, so
// callers use the returned reference without holding it.
Globals &globals()
{
    QMutexLocker locker(&globalsLock());
    std::unique_ptr<Globals> &slot = globalsSlot();
    if (!slot)
        slot = makeGlobals();
    return *slot;
}

} // namespace

int TStatusDocFiscal::Count()
{
    return int(std::size(kStatus));
}

QString TStatusDocFiscal::Descricao(int indice)
{
    // Descriptions contain accented characters and are decoded as UTF-8, while the codes are plain
    // ASCII and are read as Latin-1.
    return QString::fromUtf8(entryAt(kStatus, "StatusDocFiscal", indice).descricao);
}

QString TStatusDocFiscal::Codigo(int indice)
{
    return QString::fromLatin1(entryAt(kStatus, "StatusDocFiscal", indice).codigo);
}

int TModelosDocFiscal::Count()
{
    return int(std::size(kModelos));
}

QString TModelosDocFiscal::Descricao(int indice)
{
    return QString::fromUtf8(entryAt(kModelos, "ModelosDocFiscal", indice).descricao);
}

QString TModelosDocFiscal::Codigo(int indice)
{
    return QString::fromLatin1(entryAt(kModelos, "ModelosDocFiscal", indice).codigo);
}

IConfigurationPtr OpcoesTitulos()
{
    return globals().opcoesTitulos;
}

IConfigurationPtr OpcoesClientes()
{
    return globals().opcoesClientes;
}

IConfigurationPtr OpcoesFornecedores()
{
    return globals().opcoesFornecedores;
}

IConfigurationPtr OpcoesContas()
{
    return globals().opcoesContas;
}

IConfigurationPtr OpcoesConfiguracao()
{
    return globals().opcoesConfiguracao;
}

IConfigurationPtr ConfiguracaoApp()
{
    return globals().configuracaoApp;
}

TPermissoes &PermissoesCatalogo()
{
    // The reference stays valid only until FinalizarConstantes resets the globals.
    return *globals().permissoesCatalogo;
}

void FinalizarConstantes()
{
    QMutexLocker locker(&globalsLock());
    // Shared pointers already handed out keep their old bundles alive after the reset, so callers
    // that hold them stop seeing the bundles that later accessor calls return.
    globalsSlot().reset();
}
