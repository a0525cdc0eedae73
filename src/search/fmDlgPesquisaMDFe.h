#pragma once

// The manifest search ("Pesquisa de MDF-e"): by number, access key or one of
// the four dates (whole days), among the current company's manifests.

#include "src/search/fmDlgPesquisa.h"

namespace Ui {
class DetalheMDFe;
}

class TfrmDlgPesquisaMDFe : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaMDFe(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaMDFe() override;

    // Search field 0 "Documento" (digits: the 9-digit number exactly; an
    // empty text: every number), 1 "Chave de Acesso", 2 "Data de
    // lançamento", 3 "Data de emissão", 4 "Data de encerramento", 5 "Data de
    // cancelamento" (the whole day of the date in the text; a text that is
    // no date raises the conversion error); another raises "Campo de
    // Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const QString &empresa);

    // On Ok: "row_id" (integer), "documento", "chave_acesso" and "serie"
    // (integer).
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void MontarCriterios() override;
    // The search text takes a number, an access key or a date (today).
    void CampoAlterado() override;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<Ui::DetalheMDFe> m_detalhe;
};
