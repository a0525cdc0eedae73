#include "src/controls/Application.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uInicializacao.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InicializarUnidades();
    TDicasAplicacao dicas;
    app.installEventFilter(&dicas);
    const int resultado = ExecutarPrograma(TPassosPrograma::Padrao());
    app.removeEventFilter(&dicas);
    FinalizarUnidades();
    return resultado;
}
