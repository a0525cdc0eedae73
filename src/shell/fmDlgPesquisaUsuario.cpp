#include "src/shell/fmDlgPesquisaUsuario.h"

#include "lib/core/uBundle.h"

bool PesquisarUsuario(std::shared_ptr<IBundle> &resultado, int opcoes)
{
    resultado = std::make_shared<TBundle>();
    (void)opcoes;
    return false;
}
