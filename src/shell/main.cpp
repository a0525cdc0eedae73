/*
 * Program entry: sets up shutdown handling, then within one scope creates the application,
 * initializes units, runs with the hint filter installed and finalizes units.
 */
#include "src/controls/Application.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uEncerramento.h"
#include "src/shell/uInicializacao.h"

int main(int argc, char **argv)
{
    PrepararEncerramento();
    int resultado = 0;
    {
        ui::Application app(argc, argv);
        TEncerramento encerramento;
        InicializarUnidades();
        TDicasAplicacao dicas;
        app.installEventFilter(&dicas);
        resultado = ExecutarPrograma(TPassosPrograma::Padrao());
        app.removeEventFilter(&dicas);
        FinalizarUnidades();
    }
    // Runs after the scope closes, once the application and TEncerramento are destroyed.
    EncerrarPeloSinalRecebido();
    return resultado;
}
