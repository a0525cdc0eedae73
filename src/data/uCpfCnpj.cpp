/*
 * Chooses the CPF or CNPJ mask from the text's length and installs that choice as a field's text
 * hook.
 */
#include "src/data/uCpfCnpj.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

using platform::db::Field;

QString DocumentoComMascara(const QString &documento)
{
    switch (documento.size()) {
    case 11:
        return platform::db::formatMaskText(kMascaraCpf, documento);
    case 14:
        return platform::db::formatMaskText(kMascaraCnpj, documento);
    default:
        return documento;
    }
}

void HookDocumentoGetText(Field *field)
{
    if (!field)
        return;
    field->onGetText = [](Field &f, QString &text, bool displayText) {
        text = f.isNull() ? QString() : f.asString();
        // Only the display text is masked; the edit text stays the raw value.
        if (displayText)
            text = DocumentoComMascara(text);
    };
    // The layout-change event makes bound controls show the field again through the new hook.
    if (platform::db::DataSet *ds = field->dataSet())
        ds->dataEvent(platform::db::DataEvent::LayoutChange);
}
