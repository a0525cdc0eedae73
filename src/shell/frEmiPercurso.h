#pragma once

// Page 1 of the emission form, "Informações do percurso": the states where
// the trip starts and ends, the loading municipalities (state and city
// pickers, "Incluir", their grid) and the route states (picker, "Incluir",
// their grid).

#include <QWidget>

#include <memory>

class TManifestoDocFiscal;

namespace platform::db {
class DataSource;
}

namespace Ui {
class frEmiPercurso;
}

class TfrEmiPercurso : public QWidget
{
    Q_OBJECT

public:
    // dsDados: the manifest row; dsRegioes: every state (the form's list).
    TfrEmiPercurso(TManifestoDocFiscal &dm,
                   platform::db::DataSource *dsDados,
                   platform::db::DataSource *dsRegioes,
                   QWidget *parent = nullptr);
    ~TfrEmiPercurso() override;

    // The page's controls; the grids (dbg...) are the form's data grids.
    std::unique_ptr<Ui::frEmiPercurso> Controles;
    platform::db::DataSource *DSMunCarrega = nullptr;
    platform::db::DataSource *DSInfPercurso = nullptr;
    platform::db::DataSource *DSRegioesMunCarrega = nullptr;
    platform::db::DataSource *DSCidadesMunCarrega = nullptr;

    // "Incluir": the city chosen in dlcbCidadeCarreg becomes a loading
    // municipality; the state chosen in dlcbUfsPercurso a route state. The
    // focus goes back to the state picker for the next one.
    void btnIncluirUFCarregClick();
    void btnIncluirUFPercursoClick();

private:
    TManifestoDocFiscal &m_dm;
};
