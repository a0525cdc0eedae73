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

// Keeps a field link safe when its data source is destroyed before the
// control: the link lets go of its field and refresh() shows the empty state.
void watchDataSource(QObject *control,
                     platform::db::FieldDataLink &link,
                     platform::db::DataSource *source,
                     std::function<void()> refresh);

// Whether a field takes a typed character: numbers take digits, signs,
// the decimal separator and an exponent; other fields take anything.
bool isValidFieldChar(const platform::db::Field *field, QChar ch);

// --- DbEdit ------------------------------------------------------------------------------------

class DbEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DbEdit(QWidget *parent = nullptr);
    ~DbEdit() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    // The control's own read-only switch (the field's and data set's apply too).
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

    // Runs after the field check on every typed character; set it to 0 to
    // drop the key (the form's key filters attach here).
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void showField();
    void writeField();
    bool focused() const { return m_focused; }

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    bool m_focused = false;
    bool m_showing = false;
};

// --- DbMemo ------------------------------------------------------------------------------------

class DbMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DbMemo(QWidget *parent = nullptr);
    ~DbMemo() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void showField();
    void writeField();
    void updateReadOnly();

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    bool m_showing = false;
};

// --- DbCheckBox --------------------------------------------------------------------------------

class DbCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DbCheckBox(QWidget *parent = nullptr);
    DbCheckBox(const QString &caption, QWidget *parent);
    ~DbCheckBox() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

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

private:
    void init();
    void showField();
    void writeField();

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    QString m_valueChecked = QStringLiteral("T");
    QString m_valueUnchecked = QStringLiteral("F");
};

// --- DbRadioGroup ------------------------------------------------------------------------------

class DbRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit DbRadioGroup(QWidget *parent = nullptr);
    ~DbRadioGroup() override;

    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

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

private:
    void rebuild();
    void showField();
    void writeField();
    void select(int index);
    QString valueOf(int index) const;

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    QButtonGroup *m_group = nullptr;
    std::vector<QAbstractButton *> m_buttons;
};

// --- DbLookupComboBox --------------------------------------------------------------------------

class DbLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DbLookupComboBox(QWidget *parent = nullptr);
    ~DbLookupComboBox() override;

    // The field that holds the key (in the data source's data set).
    platform::db::DataSource *dataSource() const;
    void setDataSource(platform::db::DataSource *source);
    QString dataField() const;
    void setDataField(const QString &name);
    platform::db::Field *field() const;
    bool isDataReadOnly() const;
    void setDataReadOnly(bool readOnly);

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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showPopup() override;

private:
    void showField();
    void choose(int row);
    void configureList();

    std::unique_ptr<platform::db::FieldDataLink> m_link;
    DataSetTableModel *m_listModel = nullptr;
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
