#pragma once

// The 18 data grids of the emission form, made and driven through these
// functions. The grid's headers declare global names (TAlignment,
// TBorderStyle, TColor) that the form's control headers declare too, so
// this unit is the one place of the form that includes them; the pages
// hold the grids as plain widgets.
//
// Every grid has the form's shared look (no gradient, the custom spacing,
// a narrow indicator), its columns with their titles, pick lists, check
// boxes and read-only flags, and a hint naming its list.

#include <QString>
#include <QStringList>

class QWidget;

namespace platform::db {
class DataSource;
}

namespace gradesmanifesto {

// The object names of the 18 grids.
const QStringList &NomesDasGrades();

// Replaces the placeholder widget (whose object name is one of the grids'
// names) in its parent's layout by that grid, bound to the source; returns
// the grid. An unknown name raises Exception.
QWidget *Criar(QWidget *placeholder, platform::db::DataSource *source);

// Whether the widget is one of these grids (or the editor inside one);
// returns the grid, or null.
QWidget *GradeDe(QWidget *widget);

// A read-only grid takes no typing, no new row and no deletion.
void DefinirSomenteLeitura(QWidget *grid, bool somenteLeitura);
// Every one of these grids inside the widget goes back to its first column,
// as a newly loaded manifest is shown.
void VoltarAoInicio(QWidget *raiz);

// The field name of the grid's selected column (empty without one).
QString CampoSelecionado(QWidget *grid);
// Makes the column of that field the selected one; false when the grid
// has no such column.
bool SelecionarCampo(QWidget *grid, const QString &campo);

// The drivers grid paints the rows of drivers added to an issued
// manifest (a non-blank num_protocolo) light grey, others white, in cells
// that are neither selected nor focused.
void PintarCondutoresIncluidos(QWidget *grid);
// The background a driver row gets.
quint32 CorDaLinhaDoCondutor(const QString &numProtocolo);

// What a grid shows in a column, for the tests and the form's checks: the
// text of the current record's cell.
QString TextoDaCelula(QWidget *grid, const QString &campo);
// What a grid shows in a column, row by row: the text of every record of
// its window (the editor's text in place of the current record's while the
// editor is shown on that column); empty for a grid with no record.
QStringList TextosDaColuna(QWidget *grid, const QString &campo);
// The column titles, in order.
QStringList Titulos(QWidget *grid);
// The column shown at the grid's left edge (0: the first).
int ColunaAEsquerda(QWidget *grid);
// The fields whose columns are narrower than their title or the text the
// current record shows in them.
QStringList ColunasCortadas(QWidget *grid);
// The hint of the grid.
QString Dica(QWidget *grid);

} // namespace gradesmanifesto
