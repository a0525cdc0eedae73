#pragma once

// What the emission form's pages share to bind their controls: a data
// source of the page over one of the module's lists, and the look of each
// kind of bound control (state look-ups, value combos, edits that only
// show, the list pickers).

#include <QStringList>
#include <QVariant>

class QWidget;
class TSeletorLista;
class TkxDbValueCombobox;

namespace platform::db {
class DataSet;
class DataSource;
} // namespace platform::db

namespace ui {
class DbEdit;
class DbLookupComboBox;
class FieldControl;
} // namespace ui

namespace paginas {

// A data source named `nome`, child of `parent`, over the data set.
platform::db::DataSource *fonte(QObject *parent, const char *nome, platform::db::DataSet *dataSet);

// A field control bound to the field of the source.
void ligar(ui::FieldControl *controle, platform::db::DataSource *source, const char *campo);
// The same for an edit that only shows its field.
void mostrar(ui::DbEdit *edit, platform::db::DataSource *source, const char *campo);
// A state look-up: the field holds the state letters, the list shows the
// states' names.
void lookupUF(ui::DbLookupComboBox *combo,
              platform::db::DataSource *source,
              const char *campo,
              platform::db::DataSource *regioes);
// A value combo that only chooses among its items.
void valores(TkxDbValueCombobox *combo,
             platform::db::DataSource *source,
             const char *campo,
             const QStringList &itens,
             const QStringList &valores);
// A picker over a list, keyed and shown by the given fields.
void seletor(TSeletorLista *picker,
             platform::db::DataSource *lista,
             const char *chave,
             const char *mostrados);

// The field of the data set's current record; null when the data set is
// closed or empty.
QVariant valorAtual(platform::db::DataSet *dataSet, const char *campo);
// Focuses the control when it can take the focus (enabled and shown).
void focarSePuder(QWidget *controle);

} // namespace paginas
