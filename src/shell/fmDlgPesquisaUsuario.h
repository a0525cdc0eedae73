#pragma once

// The operator search "Pesquisa Usuario" (codes and names of table
// USUARIOS). Option flags: 1 also lists inactive operators, 4 only
// operators (type "U"), 8 only groups (type "G").

#include <memory>

class IBundle;

// Runs the search; true on Ok with "codigo" (integer) and "nome" of the row
// chosen in the bundle, which is made first in every case.
bool PesquisarUsuario(std::shared_ptr<IBundle> &resultado, int opcoes);
