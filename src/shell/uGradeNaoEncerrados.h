#pragma once

// The grid of the list of manifests not yet closed, built apart from the
// dialog: the grid's headers and the controls' headers declare enumerations
// of the same names, so no unit includes both.

#include <QString>

class QWidget;

namespace platform::db {
class DataSource;
}

// A read-only grid over the source with white columns "ChaveAcesso" (310
// pixels), "NumProtocolo" (183) and "Status" (278), titled with the fields'
// display labels.
QWidget *CriarGradeNaoEncerrados(QWidget *parent, platform::db::DataSource *source);
// The width of a column of that grid, by field name (-1 when it has none).
int LarguraColunaNaoEncerrados(QWidget *grid, const QString &campo);
