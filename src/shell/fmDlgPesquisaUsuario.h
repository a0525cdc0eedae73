#pragma once

// The operator search "Pesquisa Usuario" (codes and names of table
// USUARIOS). Option flags: 1 also lists inactive operators, 4 only
// operators (type "U"), 8 only groups (type "G").

#include "src/registers/fmDlgPesquisaPessoa.h"

#include <memory>

class IBundle;

class TfrmDlgPesquisaUsuario : public TfrmDlgPesquisaPessoa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaUsuario(QWidget *parent = nullptr);

    int Opcoes = 0;

    // Field 0 "Codigo", 1 "Nome"; another raises "Campo de Pesquisa não
    // implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, int opcoes);

    void MontarCriterios() override;
    void CampoAlterado() override;
};

// Runs the search; true on Ok with "codigo" (integer) and "nome" of the row
// chosen in the bundle, which is made first in every case.
bool PesquisarUsuario(std::shared_ptr<IBundle> &resultado, int opcoes);
