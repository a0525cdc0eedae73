#pragma once

// Data-aware controls: each shows one field of the current record of its
// data source and writes the user's edit back, following the field-link
// protocol of platform/db/DataSource.h:
//  - typing (or clicking, or choosing) first puts the data set into edit
//    through the link (the data source's auto-edit permitting); a control
//    whose field or data set cannot be modified, or that is ReadOnly, takes
//    no change;
//  - the control marks the link modified, and writes its value into the
//    field when the link asks (a post, a scroll, leaving the control);
//  - Esc drops the control's pending change and shows the field again;
//  - leaving the control writes the record through the link; when the field
//    refuses the value, the control keeps the focus with its text selected
//    and the error goes to the application's error handler.
//
//     auto *edit = new ui::DbEdit(this);
//     edit->setDataSource(DSDados);
//     edit->setDataField("placa");
//
// DbCheckBox stores "T" and "F" unless other values are given; DbRadioGroup
// and DbLookupComboBox store a value and show its caption; DbNavigator moves
// through and edits the data set with buttons.

#include "src/controls/ControlTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace platform::db {
class DataSet;
class DataSource;
class Field;
class FieldDataLink;
class DataLink;
} // namespace platform::db

namespace ui {

class DataSetTableModel;

// Whether a field takes a typed character: numbers take digits, signs,
// the decimal separator and an exponent; other fields take anything.
bool isValidFieldChar(const platform::db::Field *field, QChar ch);

// What every control bound to one field shares: its field link, the
// binding (data source and field name, the control's own read-only switch)
// and the protocol steps. A control derives from its widget class first and
// from this, and says how it shows and writes the field.
class FieldControl
{
public:
    virtual ~FieldControl();
    FieldControl(const FieldControl &) = delete;
    FieldControl &operator=(const FieldControl &) = delete;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    // The control's own read-only switch (the field's and data set's apply too).
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

protected:
    explicit FieldControl(QWidget *control);
    platform::db::FieldDataLink &link() const { return *m_link; }
    // Shows the field's value (or the empty state without a field).
    virtual void showField() = 0;
    // Writes the control's pending value into the field when the link asks.
    virtual void writeField() {}
    // Editing began or ended.
    virtual void editingChanged() {}
    // Puts the data set into edit for a change the user makes; false when
    // the field, the data set or the control may not change (an error of the
    // data set's own handlers is reported).
    bool startEdit();
    // Writes the record when the control is left; when the field refuses,
    // the control keeps the focus (select() marks the text) and the error is
    // reported. False in that case.
    bool writeOnExit(const std::function<void()> &select = {});

private:
    QWidget *m_control;
    std::unique_ptr<platform::db::FieldDataLink> m_link;
};

// --- DbEdit ------------------------------------------------------------------------------------

class DbEdit : public QLineEdit, public FieldControl
{
    Q_OBJECT

public:
    explicit DbEdit(QWidget *parent = nullptr);
    ~DbEdit() override;

    TEditCharCase charCase() const { return EditCharCase(this); }
    void setCharCase(TEditCharCase charCase) { SetEditCharCase(this, charCase); }

    // Runs after the field check on every typed character; set it to 0 to
    // drop the key (the form's key filters attach here).
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

    void showField() override;
    void writeField() override;
    void editingChanged() override;

private:
    bool m_focused = false;
    bool m_showing = false;
};

// --- DbMemo ------------------------------------------------------------------------------------

class DbMemo : public QPlainTextEdit, public FieldControl
{
    Q_OBJECT

public:
    explicit DbMemo(QWidget *parent = nullptr);
    ~DbMemo() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

    void showField() override;
    void writeField() override;
    void editingChanged() override;

private:
    bool m_showing = false;
};

// --- DbCheckBox --------------------------------------------------------------------------------

class DbCheckBox : public QCheckBox, public FieldControl
{
    Q_OBJECT

public:
    explicit DbCheckBox(QWidget *parent = nullptr);
    DbCheckBox(const QString &caption, QWidget *parent);
    ~DbCheckBox() override;

    // Texts that mean checked and unchecked, several separated by ";" (the
    // first is the one written); compared without regard to case. A value
    // that is neither, or a null field, shows the third (grey) state.
    QString valueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &values);
    QString valueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &values);

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void showField() override;
    void writeField() override;

private:
    QString m_valueChecked = QStringLiteral("T");
    QString m_valueUnchecked = QStringLiteral("F");
};

// --- DbRadioGroup ------------------------------------------------------------------------------

class DbRadioGroup : public QGroupBox, public FieldControl
{
    Q_OBJECT

public:
    explicit DbRadioGroup(QWidget *parent = nullptr);
    ~DbRadioGroup() override;

    // The captions, and the values stored for them (position for
    // position; without a value an item stores its caption).
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    QStringList values() const { return m_values; }
    void setValues(const QStringList &values);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // The selected item, -1 for none.
    int itemIndex() const;
    // The value of the selected item, empty for none.
    QString value() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showField() override;
    void writeField() override;

private:
    void rebuild();
    void select(int index);
    QString valueOf(int index) const;

    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    QButtonGroup *m_group = nullptr;
    std::vector<QAbstractButton *> m_buttons;
};

// --- DbLookupComboBox --------------------------------------------------------------------------

// The drop-down of a look-up list: a plain list for one column, a table
// without headers or grid for more.
void SetListColumnsView(QComboBox *combo, int columns);

// The field of the data source (dataField) holds the key. Without a data
// source and field the box is a plain lookup list: the user's choice (or
// setKeyValue) makes that row the list data set's current record, so that a
// dependent list can follow its scroll, and keyValue() gives the row's key.
// Typing into it searches the list as uBuscaNaLista.h says.
class DbLookupComboBox : public QComboBox, public FieldControl
{
    Q_OBJECT

public:
    explicit DbLookupComboBox(QWidget *parent = nullptr);
    ~DbLookupComboBox() override;

    // The list: its data source, the key field matched with the field above
    // and the fields shown (";"-separated; the first one in the box, all of
    // them in the list).
    platform::db::DataSource *listSource() const;
    void setListSource(platform::db::DataSource *source);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &name);
    QString listField() const { return m_listField; }
    void setListField(const QString &names);

    // The key of the shown entry (null when none).
    QVariant keyValue() const;
    // Unbound only: shows the row with that key and makes it the list's
    // current record; a key the list lacks (or null) shows nothing.
    void setKeyValue(const QVariant &key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showPopup() override;

    void showField() override;

private:
    void choose(int row);
    void configureList();
    bool unbound() const;

    DataSetTableModel *m_listModel = nullptr;
    QVariant m_unboundKey;
    QString m_keyField;
    QString m_listField;
    bool m_showing = false;
};

// --- DbNavigator ---------------------------------------------------------------------------------

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};

class DbNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit DbNavigator(QWidget *parent = nullptr);
    ~DbNavigator() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);

    // Buttons shown, in the order of TNavigateBtn.
    std::vector<TNavigateBtn> visibleButtons() const { return m_visible; }
    void setVisibleButtons(const std::vector<TNavigateBtn> &buttons);
    bool flat() const { return m_flat; }
    void setFlat(bool flat);
    // Tool tips, one per button in the order of TNavigateBtn; missing ones
    // keep their default.
    void setHints(const QStringList &hints);
    // Asks "Excluir registro?" before deleting (on by default).
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    QToolButton *button(TNavigateBtn which) const;
    // Does what the button does (the buttons call it).
    void btnClick(TNavigateBtn which);

signals:
    void clicked(TNavigateBtn button);

private:
    class Link;
    friend class Link;
    void updateButtons();
    void layoutButtons();

    std::unique_ptr<Link> m_link;
    std::vector<QToolButton *> m_buttons;
    std::vector<TNavigateBtn> m_visible;
    bool m_flat = false;
    bool m_confirmDelete = true;
};

} // namespace ui
