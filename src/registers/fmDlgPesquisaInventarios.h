#pragma once

// The search of stock inventories ("Pesquisa de Inventários") by number or
// description, with the date and notes of the current one below the grid.

#include "src/search/fmDlgPesquisaCodDesc.h"

#include <memory>

class IBundle;
class QLabel;

namespace ui {
class DbMemo;
}

class TfrmDlgPesquisaInventarios : public TfrmDlgPesquisaCodDesc
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaInventarios(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaInventarios() override;

    ui::DbEdit *edtCodigo = nullptr;
    ui::DbEdit *edtDescricao = nullptr;
    ui::DbEdit *edtData = nullptr;
    ui::DbMemo *memObservacoes = nullptr;

    QString CampoCodigo() override { return QStringLiteral("id"); }
    QString CampoDescricao() override { return QStringLiteral("descricao"); }
    QString NomeTabela() override { return QStringLiteral("inventarios"); }

    // Field 0 "Código" (the number; a text that is no number is refused),
    // 1 "Descrição" (upper-cased, as a prefix); an empty text lists all.
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const QString &ordemAtual);

    // On Ok: "codigo" (integer), "nome" and "descricao" (both the
    // description).
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void MontarCriterios() override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;
};
