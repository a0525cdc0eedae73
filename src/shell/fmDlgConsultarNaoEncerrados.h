#pragma once

// The manifests of the company that the authority still holds open, with the
// status the local database gives each key; a chosen one is closed through
// the closing dialog. The main window opens it:
//
//     ShowOpenMdfeList();
//
// "Consultar" asks the authority (under a status window whose "Interromper"
// stops the query between its steps); "Encerrar" (button and the grid's
// popup menu) opens the closing dialog for the current row.

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace platform::db {
class ClientDataSet;
class DataSource;
class Field;
} // namespace platform::db

namespace Ui {
class frmDlgConsultarNaoEncerrados;
}

// The text of the local status letter of a manifest (a null or unknown
// letter: "Não existe no banco local").
QString TextoStatusLocal(const QVariant &status);

class TfrmDlgConsultarNaoEncerrados : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgConsultarNaoEncerrados(QWidget *parent = nullptr);
    ~TfrmDlgConsultarNaoEncerrados() override;

    void btnAjudaClick();
    void actEncerrarUpdate();
    void actEncerrarExecute();

    QLabel *lblTitulo = nullptr;
    QLabel *lblInstrucao = nullptr;
    TkxButton *btnEncerrar = nullptr;
    QWidget *dbgCondutores = nullptr;
    QMenu *popNaoEncerrados = nullptr;
    QAction *actEncerrar = nullptr;
    QAction *Encerrar1 = nullptr;
    platform::db::ClientDataSet *cdsMDFe = nullptr;
    platform::db::DataSource *DSMDFe = nullptr;

private:
    void DSMDFeDataChange(platform::db::Field *field);

    std::unique_ptr<Ui::frmDlgConsultarNaoEncerrados> m_ui;
};

// Creates the dialog without owner and shows it modally.
void ShowOpenMdfeList();
