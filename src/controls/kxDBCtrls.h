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

#include <QComboBox>
#include <QStringList>

#include <memory>

namespace platform::db {
class DataSource;
class Field;
class FieldDataLink;
} // namespace platform::db

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TkxDbValueCombobox : public QComboBox
{
    Q_OBJECT

public:
    explicit TkxDbValueCombobox(QWidget *parent = nullptr);
    ~TkxDbValueCombobox() override;

    platform::db::DataSource *DataSource() const;
    void SetDataSource(platform::db::DataSource *source);
    QString DataField() const;
    void SetDataField(const QString &name);
    platform::db::Field *Field() const;
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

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

private:
    bool startEdit();
    void updateInnerEdit();
    void fillItems();

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    QStringList m_items;
    QStringList m_values;
    TComboBoxStyle m_style = csDropDown;
    bool m_showing = false;
};
