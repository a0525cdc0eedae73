#pragma once

// The base of the searches over the suite's people (operators, owners,
// suppliers): "Nome" is the field searched first, a search by code needs a
// code, and the code and name of the current row show below the grid.

#include "src/search/fmDlgPesquisa.h"

class TfrmDlgPesquisaPessoa : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaPessoa(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaPessoa() override;

    QLabel *lblCodigo = nullptr;
    ui::DbEdit *edtCodigo = nullptr;
    QLabel *lblNome = nullptr;
    ui::DbEdit *edtNome = nullptr;

    // Field 0 ("Codigo") with a blank text: the warning "Digite o código a
    // pesquisar", then the search is abandoned without a word.
    void AntesPesquisar() override;

protected:
    // The columns the two detail edits show (the name is "ANOME" until a
    // descendant binds another).
    void LigarDetalhes(const QString &campoCodigo, const QString &campoNome);
};
