/*
 * Builds the emission form's page data sources and binds its field controls to them. Each helper
 * sets a control's list, key or item properties and then calls ligar for the data source and
 * field, so every bound control ends with the same two settings. Two small helpers read the
 * current record's field and move focus only to a control that can take it.
 */
#include "src/shell/uEmiManifestoPaginas.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxDBCtrls.h"
#include "src/shell/uSeletorLista.h"

namespace paginas {

platform::db::DataSource *fonte(QObject *parent, const char *nome, platform::db::DataSet *dataSet)
{
    // The parent owns the source through Qt's object tree, so the pages never delete it.
    auto *source = new platform::db::DataSource(parent);
    source->setObjectName(QLatin1String(nome));
    source->setDataSet(dataSet);
    return source;
}

void ligar(ui::FieldControl *controle, platform::db::DataSource *source, const char *campo)
{
    controle->setDataSource(source);
    controle->setDataField(QLatin1String(campo));
}

void mostrar(ui::DbEdit *edit, platform::db::DataSource *source, const char *campo)
{
    ligar(edit, source, campo);
    // The edit stays bound and shows the current record's value but takes no typing.
    edit->setDataReadOnly(true);
}

void lookupUF(ui::DbLookupComboBox *combo,
              platform::db::DataSource *source,
              const char *campo,
              platform::db::DataSource *regioes)
{
    combo->setListSource(regioes);
    combo->setKeyField(QStringLiteral("AUF"));
    combo->setListField(QStringLiteral("ANOMEUF;AUF"));
    ligar(combo, source, campo);
}

void valores(TkxDbValueCombobox *combo,
             platform::db::DataSource *source,
             const char *campo,
             const QStringList &itens,
             const QStringList &valores)
{
    combo->SetStyle(csDropDownList);
    combo->SetItems(itens);
    combo->SetValues(valores);
    ligar(combo, source, campo);
}

void seletor(TSeletorLista *picker,
             platform::db::DataSource *lista,
             const char *chave,
             const char *mostrados)
{
    picker->SetKeyField(QLatin1String(chave));
    picker->SetListField(QLatin1String(mostrados));
    picker->SetListSource(lista);
}

QVariant valorAtual(platform::db::DataSet *dataSet, const char *campo)
{
    // A null, closed or empty data set gives a null QVariant before any field lookup; a field the
    // data set lacks gives the same.
    if (!dataSet || !dataSet->active() || dataSet->isEmpty())
        return {};
    platform::db::Field *f = dataSet->findField(QLatin1String(campo));
    return f ? f->value() : QVariant();
}

void focarSePuder(QWidget *controle)
{
    if (controle && controle->isEnabled() && controle->isVisible())
        controle->setFocus(Qt::OtherFocusReason);
}

} // namespace paginas
