#pragma once

// Drives a search dialog as its user does: chooses the field, types the
// text and clicks Pesquisar; reads a column of every row found.
//
// Header-only: the tests that use it link the search dialogs already.

#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/search/fmDlgPesquisa.h"
#include "src/data/kxIBQuery.h"

#include <QComboBox>
#include <QStringList>

namespace testsupport::gui {

inline void pesquisar(TfrmDlgPesquisa &dialog, int campo, const QString &texto)
{
    dialog.cboCampo->setCurrentIndex(campo);
    dialog.cboCampoChange();
    dialog.edtWhat->setText(texto);
    dialog.btnPesquisar->Click();
}

// The column's values in the order found (none while the result is
// closed); the first row is current afterwards.
inline QStringList colunaDoResultado(TfrmDlgPesquisa &dialog, const QString &campo)
{
    QStringList valores;
    TkxIBQuery &query = *dialog.Query1;
    if (!query.active())
        return valores;
    for (query.first(); !query.eof(); query.next())
        valores << query.fieldByName(campo)->asString();
    query.first();
    return valores;
}

} // namespace testsupport::gui
