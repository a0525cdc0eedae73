#pragma once

// The vehicle sub-page of the road page: the traction vehicle (plate with
// its search button, RENAVAM, state, tare, capacities, body and wheel
// types), whether it belongs to the company, its owner when it does not,
// and the grids of drivers, toll vouchers, CIOT, contractors and seals.

#include <QWidget>

#include <memory>

class TManifestoDocFiscal;

namespace platform::db {
class DataSource;
}

namespace Ui {
class frEmiVeiculo;
}

class TfrEmiVeiculo : public QWidget
{
    Q_OBJECT

public:
    // dsModal: the road modal row; dsRegioes: every state.
    TfrEmiVeiculo(TManifestoDocFiscal &dm,
                  platform::db::DataSource *dsModal,
                  platform::db::DataSource *dsRegioes,
                  QWidget *parent = nullptr);
    ~TfrEmiVeiculo() override;

    // The sub-page's controls; the grids (dbg...) are the form's data grids.
    std::unique_ptr<Ui::frEmiVeiculo> Controles;
    platform::db::DataSource *DSCondutorVeiculo = nullptr;
    platform::db::DataSource *DSValePedagio = nullptr;
    platform::db::DataSource *DSCIOT = nullptr;
    platform::db::DataSource *DSContratante = nullptr;
    platform::db::DataSource *DSLacresRodo = nullptr;

    // The owner group and its six fields follow the box: disabled while
    // the vehicle is the company's. A click while the manifest is being
    // edited or inserted also clears the owner.
    void chkVeicPertenceEmpresaClick();
    // Enables the owner group by the box's state.
    void AtualizarProprietario();

private:
    TManifestoDocFiscal &m_dm;
    platform::db::DataSource *m_dsModal;
};
