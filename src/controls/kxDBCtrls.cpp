#include "src/controls/kxDBCtrls.h"

#include "platform/db/DataSetError.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using platform::db::FieldDataLink;

TkxDbValueCombobox::TkxDbValueCombobox(QWidget *parent)
    : QComboBox(parent)
    , m_link(std::make_unique<FieldDataLink>())
{
    setMaxVisibleItems(8);
    SetStyle(csDropDown);
    m_link->onDataChange = [this](FieldDataLink &) { DataChange(); };
    m_link->onActiveChange = [this](FieldDataLink &) { DataChange(); };
    m_link->onUpdateData = [this](FieldDataLink &) { UpdateData(); };
    m_link->onEditingChange = [this](FieldDataLink &) { updateInnerEdit(); };
    m_link->onFocusControl = [this](FieldDataLink &) { setFocus(Qt::OtherFocusReason); };
    connect(this, &QComboBox::activated, this, [this] {
        if (m_showing)
            return;
        // A choice made while the data set cannot be edited is undone.
        if (!m_link->editing()) {
            DataChange();
            return;
        }
        m_link->modified();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (m_showing || !isEditable())
            return;
        if (startEdit())
            m_link->modified();
    });
}

TkxDbValueCombobox::~TkxDbValueCombobox()
{
    m_link->onDataChange = nullptr;
    m_link->onActiveChange = nullptr;
    m_link->onUpdateData = nullptr;
    m_link->onEditingChange = nullptr;
    m_link->onFocusControl = nullptr;
}

platform::db::DataSource *TkxDbValueCombobox::DataSource() const
{
    return m_link->dataSource();
}

void TkxDbValueCombobox::SetDataSource(platform::db::DataSource *source)
{
    m_link->setDataSource(source);
    ui::watchDataSource(this, *m_link, source, [this] { DataChange(); });
    DataChange();
}

QString TkxDbValueCombobox::DataField() const
{
    return m_link->fieldName();
}

void TkxDbValueCombobox::SetDataField(const QString &name)
{
    m_link->setFieldName(name);
    DataChange();
}

platform::db::Field *TkxDbValueCombobox::Field() const
{
    return m_link->field();
}

bool TkxDbValueCombobox::ReadOnly() const
{
    return m_link->readOnly();
}

void TkxDbValueCombobox::SetReadOnly(bool readOnly)
{
    m_link->setReadOnly(readOnly);
}

void TkxDbValueCombobox::SetItems(const QStringList &items)
{
    m_items = items;
    fillItems();
    DataChange();
}

void TkxDbValueCombobox::SetValues(const QStringList &values)
{
    m_values = values;
    DataChange();
}

void TkxDbValueCombobox::fillItems()
{
    m_showing = true;
    clear();
    addItems(m_items);
    m_showing = false;
}

void TkxDbValueCombobox::SetStyle(TComboBoxStyle style)
{
    if (style == csSimple) {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (w->inherits("TDBCtrlGrid"))
                throw platform::db::DataSetError(
                    QStringLiteral("Control cannot be used in a DBCtrlGrid"));
        }
    }
    m_style = style;
    m_showing = true;
    setEditable(style == csDropDown || style == csSimple);
    m_showing = false;
    updateInnerEdit();
    DataChange();
}

void TkxDbValueCombobox::updateInnerEdit()
{
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!m_link->editing());
}

bool TkxDbValueCombobox::startEdit()
{
    if (!m_link->field() || !m_link->canModify())
        return false;
    bool editing = false;
    ui::runGuarded([&] { editing = m_link->edit(); });
    return editing;
}

void TkxDbValueCombobox::DataChange()
{
    QString text;
    if (platform::db::Field *f = m_link->field()) {
        try {
            text = f->text();
        } catch (...) {
        }
    }
    const int index = text.isEmpty() ? -1 : int(m_values.indexOf(text));
    m_showing = true;
    if (index >= 0 && index < m_items.size()) {
        setCurrentIndex(index);
        if (isEditable())
            setEditText(m_items[index]);
    } else {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(QString());
    }
    m_showing = false;
}

void TkxDbValueCombobox::UpdateData()
{
    platform::db::Field *f = m_link->field();
    if (!f)
        return;
    int index = currentIndex();
    if (isEditable()) {
        const QString typed = currentText();
        index = typed.isEmpty() ? -1 : int(m_items.indexOf(typed));
        m_showing = true;
        setCurrentIndex(index);
        if (index < 0)
            setEditText(typed);
        m_showing = false;
    }
    f->setText(index >= 0 && index < m_values.size() ? m_values[index] : QString());
}

void TkxDbValueCombobox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && ui::KeyPreview::significant(event->modifiers()) == Qt::NoModifier) {
        m_link->reset();
        if (QLineEdit *edit = lineEdit())
            edit->selectAll();
        event->ignore();
        return;
    }
    const QString text = event->text();
    const QChar typed = text.isEmpty() ? QChar() : text.at(0);
    const bool printable = !typed.isNull() && typed.unicode() >= 32;
    if (printable && !ui::isValidFieldChar(m_link->field(), typed)) {
        QApplication::beep();
        event->accept();
        return;
    }
    const bool changing = printable || key == Qt::Key_Backspace || key == Qt::Key_Delete
                          || key == Qt::Key_Up || key == Qt::Key_Down
                          || event->matches(QKeySequence::Paste)
                          || event->matches(QKeySequence::Cut);
    if (changing && !startEdit()) {
        // Nothing may change: the arrows do not move the choice either.
        if (key == Qt::Key_Up || key == Qt::Key_Down || !isEditable() || printable) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TkxDbValueCombobox::showPopup()
{
    if (!startEdit())
        return;
    QComboBox::showPopup();
}

void TkxDbValueCombobox::hidePopup()
{
    QComboBox::hidePopup();
    // Closed without a change: the field shows again.
    if (!m_link->isModified())
        DataChange();
}

void TkxDbValueCombobox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    try {
        m_link->updateRecord();
    } catch (...) {
        if (QLineEdit *edit = lineEdit())
            edit->selectAll();
        setFocus(Qt::OtherFocusReason);
        ui::handleException();
    }
}
