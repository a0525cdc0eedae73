#pragma once

// The grid of the stations' ECF payment-form codes on the configuration
// dialog's "Vendas" page (DBGrid1). Its data grid is made here, the one unit
// of the dialog that includes the grid's headers (their global names clash
// with those of the controls).

class QWidget;

namespace platform::db {
class DataSource;
}

// The grid inside `parent`, filling it, on the source: "Cód." (read-only),
// the description, the TEF and change columns (read-only, grey) and
// "Cod. ECF", the only column that takes an edit.
QWidget *CriarGradeFormasPgto(QWidget *parent, platform::db::DataSource *source);
