#pragma once

// TkxDbValueCombobox: a data-aware combo box that shows Items and stores
// Values. The field's text is looked up in Values (exactly) and the item at
// the same position is shown; choosing an item writes the value at its
// position. A value not in Values, or Values shorter than Items, shows
// nothing and saves the empty text. It follows the field-link protocol of the
// other data-aware controls (src/controls/DBCtrls.h): a change puts the data
// set into edit first, a read-only field or data set keeps the list from
// changing it, Esc restores the field, leaving writes the record.
//
// Styles: csDropDown and csSimple have an edit part, where a typed text that
// is no item saves the empty text; csDropDownList and the owner-drawn styles
// only choose.

#include "src/controls/DBCtrls.h"

#include <QComboBox>
#include <QStringList>

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TkxDbValueCombobox : public QComboBox, public ui::FieldControl
{
    Q_OBJECT

public:
    explicit TkxDbValueCombobox(QWidget *parent = nullptr);
    ~TkxDbValueCombobox() override;

    platform::db::DataSource *DataSource() const { return dataSource(); }
    void SetDataSource(platform::db::DataSource *source) { setDataSource(source); }
    QString DataField() const { return dataField(); }
    void SetDataField(const QString &name) { setDataField(name); }
    platform::db::Field *Field() const { return field(); }
    // The link's read-only flag.
    bool ReadOnly() const { return isDataReadOnly(); }
    void SetReadOnly(bool readOnly) { setDataReadOnly(readOnly); }

    // Setting either copies the list and shows the field again.
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items);
    QStringList Values() const { return m_values; }
    void SetValues(const QStringList &values);

    TComboBoxStyle Style() const { return m_style; }
    // csSimple raises EDatabaseError "Control cannot be used in a DBCtrlGrid"
    // inside a replicating data grid.
    void SetStyle(TComboBoxStyle style);

    // The link asks for the control's value: the value of the chosen item.
    void UpdateData();
    // Shows the field's value.
    void DataChange();

    // Opening the list puts the data set into edit (no list when it cannot);
    // closing it without a change shows the field again.
    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showField() override { DataChange(); }
    void writeField() override { UpdateData(); }
    void editingChanged() override;

private:
    void fillItems();

    QStringList m_items;
    QStringList m_values;
    TComboBoxStyle m_style = csDropDown;
    bool m_showing = false;
};
