/*
 * Builds the route page of the manifest emission form. The constructor lays out the designer
 * controls and binds the start and end state pickers to the manifest row. It binds the
 * loading-municipality and route pickers to data sources made over the data module's client
 * datasets, and swaps the two grid placeholders for data grids. The two "Incluir" handlers hand
 * the chosen value to the data module and send the focus back to a picker for the next entry.
 */
#include "src/shell/frEmiPercurso.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "src/controls/ErrorHandling.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uEmiManifestoPaginas.h"

#include "ui_frEmiPercurso.h"

using platform::db::DataSource;

TfrEmiPercurso::TfrEmiPercurso(TManifestoDocFiscal &dm,
                               DataSource *dsDados,
                               DataSource *dsRegioes,
                               QWidget *parent)
    : QWidget(parent)
    , Controles(std::make_unique<Ui::frEmiPercurso>())
    , DSMunCarrega(paginas::fonte(this, "DSMunCarrega", dm.cdsMunCarrega))
    , DSInfPercurso(paginas::fonte(this, "DSInfPercurso", dm.cdsInfPercurso))
    , DSRegioesMunCarrega(paginas::fonte(this, "DSRegioesMunCarrega", dm.cdsRegioesMunCarrega))
    , DSCidadesMunCarrega(paginas::fonte(this, "DSCidadesMunCarrega", dm.cdsCidadesMunCarrega))
    , m_dm(dm)
{
    // setupUi must run first: every later line reaches the controls through Controles, and they
    // exist only after it.
    Controles->setupUi(this);
    paginas::lookupUF(Controles->cboUFIni, dsDados, "uf_ini", dsRegioes);
    paginas::lookupUF(Controles->cboUFFim, dsDados, "uf_fim", dsRegioes);
    paginas::seletor(Controles->dlcbUFCarreg, DSRegioesMunCarrega, "AUF", "AUF;ANOMEUF");
    paginas::seletor(Controles->dlcbCidadeCarreg,
                     DSCidadesMunCarrega,
                     "CIDADE_DESCRICAO",
                     "CIDADE_DESCRICAO;CIDADE_COD_IBGE");
    paginas::seletor(Controles->dlcbUfsPercurso, dsRegioes, "AUF", "AUF;ANOMEUF");
    Controles->lblNotaPercurso->setWordWrap(true);
    Controles->lblNotaPercurso->setFixedHeight(28);
    // The note wraps inside a box 28 pixels high, moved to y 34 while keeping its designed x.
    Controles->lblNotaPercurso->move(Controles->lblNotaPercurso->x(), 34);

    // Criar deletes the placeholder and returns the new grid, so the pointer kept in Controles is
    // replaced with the returned one.
    Controles->dbgMunCarrega = gradesmanifesto::Criar(Controles->dbgMunCarrega, DSMunCarrega);
    Controles->dbgInfPercurso = gradesmanifesto::Criar(Controles->dbgInfPercurso, DSInfPercurso);

    connect(Controles->btnIncluirUFCarreg,
            &QPushButton::clicked,
            this,
            ui::guarded([this] { btnIncluirUFCarregClick(); }));
    connect(Controles->btnIncluirUFPercurso,
            &QPushButton::clicked,
            this,
            ui::guarded([this] { btnIncluirUFPercursoClick(); }));
}

TfrEmiPercurso::~TfrEmiPercurso() = default;

void TfrEmiPercurso::btnIncluirUFCarregClick()
{
    // The code comes from the current record of the cities dataset, the one the city picker moves
    // over, not from the picker's text.
    m_dm.AddLoadingMunicipality(paginas::valorAtual(m_dm.cdsCidadesMunCarrega, "cidade_cod_ibge"));
    paginas::focarSePuder(Controles->dlcbUFCarreg);
}

void TfrEmiPercurso::btnIncluirUFPercursoClick()
{
    // Here the key is read from the picker itself, whose list is every state of dsRegioes.
    m_dm.AddRouteUF(Controles->dlcbUfsPercurso->KeyValue());
    paginas::focarSePuder(Controles->dlcbUfsPercurso);
}
