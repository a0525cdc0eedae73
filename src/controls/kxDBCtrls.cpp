/*
 * Implements the value combo box, which shows m_items and writes the entry of m_values at the same
 * position to the linked field. Every programmatic change of the widget (clear, fill, setEditable,
 * setCurrentIndex, setEditText) is bracketed by m_showing, so the activated and editTextChanged
 * handlers ignore it and only user changes mark the link modified. DataChange() reads field to
 * widget and UpdateData() reads widget to field. Key presses, popup opening and text edits first
 * try startEdit(), and when it fails they are swallowed or undone.
 */
#include "src/controls/kxDBCtrls.h"

#include "platform/db/DataSetError.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/FieldExit.h"
#include "src/controls/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>


TkxDbValueCombobox::TkxDbValueCombobox(QWidget *parent)
    : QComboBox(parent)
    , FieldControl(this)
{
    setMaxVisibleItems(8);
    SetStyle(csDropDown);
    connect(this, &QComboBox::activated, this, [this] {
        if (m_showing)
            return;
        // A choice made while the data set cannot be edited is undone.
        if (!link().editing()) {
            DataChange();
            return;
        }
        link().modified();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (m_showing || !isEditable())
            return;
        // A typed change counts only after startEdit() succeeds.
        if (startEdit())
            link().modified();
    });
}

TkxDbValueCombobox::~TkxDbValueCombobox() = default;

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
    // Checks every ancestor, not just the direct parent.
    if (style == csSimple) {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (w->inherits("TDBCtrlGrid"))
                throw platform::db::DataSetError(
                    QStringLiteral("Control cannot be used in a DBCtrlGrid"));
        }
    }
    m_style = style;
    m_showing = true;
    // Guarded because switching editability may emit signals that must not count as user edits.
    setEditable(style == csDropDown || style == csSimple);
    m_showing = false;
    editingChanged();
    DataChange();
}

void TkxDbValueCombobox::editingChanged()
{
    // The edit part is read-only whenever the link is not editing, so typing cannot slip past
    // startEdit().
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!link().editing());
}

void TkxDbValueCombobox::DataChange()
{
    QString text;
    if (platform::db::Field *f = link().field()) {
        try {
            // A field whose text cannot be read shows as no choice.
            text = f->text();
        } catch (...) {
        }
    }
    // An empty field text never matches, even if Values holds an empty string.
    const int index = text.isEmpty() ? -1 : int(m_values.indexOf(text));
    m_showing = true;
    // A match past the end of Items (Values longer than Items) shows nothing.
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
    platform::db::Field *f = link().field();
    if (!f)
        return;
    int index = currentIndex();
    if (isEditable()) {
        const QString typed = currentText();
        // Typed text is matched against Items, the displayed list, not Values; a non-item keeps
        // the typed text on screen but writes the empty text.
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
        link().reset();
        if (QLineEdit *edit = lineEdit())
            edit->selectAll();
        // Ignored so the Esc also reaches the parent, such as a dialog.
        event->ignore();
        return;
    }
    const QString text = event->text();
    const QChar typed = text.isEmpty() ? QChar() : text.at(0);
    // Control characters (below 32) bypass the field's character check.
    const bool printable = !typed.isNull() && typed.unicode() >= 32;
    if (printable && !ui::isValidFieldChar(link().field(), typed)) {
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
    // No list opens while the data set cannot be edited.
    if (!startEdit())
        return;
    QComboBox::showPopup();
}

void TkxDbValueCombobox::hidePopup()
{
    QComboBox::hidePopup();
    // Closed without a change: the field shows again.
    if (!link().isModified())
        DataChange();
}

void TkxDbValueCombobox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // Only a focus loss that counts as leaving the field writes the record; on a failed write the
    // callback selects the edit text.
    if (!ui::isFieldExit(this, *event))
        return;
    writeOnExit([this] {
        if (QLineEdit *edit = lineEdit())
            edit->selectAll();
    });
}
