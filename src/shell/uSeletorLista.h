#pragma once

// A look-up box bound to a list only: it shows the list's current record
// and choosing an entry moves the list's cursor to it, so that what hangs
// on that cursor (a city list below a state list) follows and the caller
// reads the chosen row from the list itself. It writes no field. The
// municipality and route-state pickers of the emission form are these.
// Typing into it searches the list as src/controls/uBuscaNaLista.h says.
//
//     auto *uf = new TSeletorLista(parent);
//     uf->SetListSource(DSRegioes);
//     uf->SetKeyField("AUF");
//     uf->SetListField("ANOMEUF");          // ";" for more columns in the list
//     ... uf->KeyValue() ...

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace platform::db {
class DataSource;
}

namespace ui {
class DataSetTableModel;
}

class TSeletorLista : public QComboBox
{
    Q_OBJECT

public:
    explicit TSeletorLista(QWidget *parent = nullptr);
    ~TSeletorLista() override;

    platform::db::DataSource *ListSource() const;
    void SetListSource(platform::db::DataSource *source);
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString &name) { m_keyField = name; }
    // The fields shown (";"-separated): the first in the box, all in the list.
    QString ListField() const { return m_listField; }
    void SetListField(const QString &names);

    // The key of the list's current record; null when the list is empty or
    // closed.
    QVariant KeyValue() const;
    // Moves the list to the record of that key; false when there is none.
    bool SetKeyValue(const QVariant &key);

private:
    void escolher(int row);
    void mostrarCursor();

    ui::DataSetTableModel *m_model;
    QString m_keyField;
    QString m_listField;
    bool m_mostrando = false;
};
