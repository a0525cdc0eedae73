#pragma once

// The code-and-description search that registers of a code and a name
// specialise: field 0 "Código" (the code exactly), field 1 "Descrição" (the
// description, ignoring case and accents). A descendant names the columns
// and the table (CampoCodigo, CampoDescricao, NomeTabela) and offers its
// own Execute.

#include "src/search/fmDlgPesquisa.h"

class TfrmDlgPesquisaCodDesc : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaCodDesc(QWidget *parent = nullptr);

    virtual QString CampoCodigo() = 0;
    virtual QString CampoDescricao() = 0;
    virtual QString NomeTabela() = 0;

    // An empty text adds no condition; another field than 0 and 1 adds none
    // and keeps the order given.
    static TCriteriosPesquisa Criterios(const QString &campoCodigo,
                                        const QString &campoDescricao,
                                        const QString &nomeTabela,
                                        int campo,
                                        const QString &texto,
                                        const QString &ordemAtual);

    void MontarCriterios() override;

protected:
    // The grid's two columns, field 1 chosen, CampoAlterado.
    void FormCreate() override;
};
