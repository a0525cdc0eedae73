/*
 * Binds a combo box to a read-only table model over the list source and keeps the box's shown
 * entry and the list's current row in step both ways. A choice in the box goes through escolher to
 * move the list's row. Any move of that row, or a reset of the model, comes back through
 * mostrarCursor. The m_mostrando flag stops mostrarCursor from re-entering while setCurrentIndex
 * runs.
 */
#include "src/shell/uSeletorLista.h"

#include "src/controls/DBCtrls.h"
#include "src/controls/DataSetTableModel.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/uBuscaNaLista.h"

TSeletorLista::TSeletorLista(QWidget *parent)
    : QComboBox(parent)
    , m_model(new ui::DataSetTableModel(this))
{
    m_model->setReadOnly(true);
    setModel(m_model);
    connect(this, &QComboBox::activated, this, ui::guarded([this](int row) { escolher(row); }));
    connect(m_model, &ui::DataSetTableModel::currentRowChanged, this, [this] { mostrarCursor(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { mostrarCursor(); });
}

TSeletorLista::~TSeletorLista() = default;

platform::db::DataSource *TSeletorLista::ListSource() const
{
    return m_model->dataSource();
}

void TSeletorLista::SetListSource(platform::db::DataSource *source)
{
    m_model->setDataSource(source);
    mostrarCursor();
}

void TSeletorLista::SetListField(const QString &names)
{
    m_listField = names;
    const QStringList campos = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_model->setFieldNames(campos);
    setModelColumn(0);
    ui::SetListColumnsView(this, int(campos.size()));
    ui::BuscarAoDigitar(this);
    mostrarCursor();
}

QVariant TSeletorLista::KeyValue() const
{
    const int row = m_model->currentRow();
    return row < 0 ? QVariant() : m_model->value(row, m_keyField);
}

bool TSeletorLista::SetKeyValue(const QVariant &key)
{
    // A null key matches nothing. The first row whose key field equals the key wins, and the
    // result is whatever setCurrentRow reports.
    for (int row = 0; !key.isNull() && row < m_model->rowCount(); ++row)
        if (m_model->value(row, m_keyField) == key)
            return m_model->setCurrentRow(row);
    return false;
}

void TSeletorLista::escolher(int row)
{
    // When the list refuses to move, the box is set back to the row the list still holds, so it
    // never shows a record the cursor is not on.
    if (!m_model->setCurrentRow(row))
        mostrarCursor();
}

void TSeletorLista::mostrarCursor()
{
    if (m_mostrando)
        return;
    m_mostrando = true;
    // A current row of -1 (empty or closed list) clears the box.
    setCurrentIndex(m_model->currentRow());
    m_mostrando = false;
}
