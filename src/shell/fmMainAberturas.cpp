#include "src/shell/fmMainAberturas.h"

#include "src/registers/fmDlgSobreSistemaAuto.h"

#include <memory>

namespace {

std::unique_ptr<TAberturasMain> &tabela()
{
    static std::unique_ptr<TAberturasMain> aberturas;
    return aberturas;
}

} // namespace

TAberturasMain &AberturasMain()
{
    if (!tabela()) {
        tabela() = std::make_unique<TAberturasMain>();
        PreencherAberturasMain(*tabela());
    }
    return *tabela();
}

void RestaurarAberturasMain()
{
    tabela().reset();
}

void PreencherAberturasMain(TAberturasMain &aberturas)
{
    // The forms of the registers, the emission form, the MDF-e tools and the
    // configuration dialogs are plugged in here as they are built.
    aberturas.SobreSistema = [](int tema) { MostrarSobreSistema(tema); };
}
