/*
 * Qt widgets bound to one database field each (edit, memo, check box, radio group, look-up combo),
 * plus a navigator bar bound to a data set. Each field control gets a FieldDataLink through
 * FieldControl. The link calls showField when the data or its activity changes, editingChanged
 * when the data set enters or leaves edit, and writeField when the record takes the control's
 * value. Any user action that would change the value first goes through startEdit. Leaving the
 * control, as isFieldExit decides, goes through writeOnExit, which keeps the focus when the write
 * fails. The m_showing flags keep the controls' own display updates from counting as user changes.
 * ListColumnsView sizes the pop-up of a look-up combo that has several columns.
 */
#include "src/controls/DBCtrls.h"

#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/controls/ColumnWidths.h"
#include "src/controls/DataSetTableModel.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/FieldExit.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/ListChanges.h"
#include "src/controls/uBuscaNaLista.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace ui {

using platform::db::DataSet;
using platform::db::DataSource;
using platform::db::Field;
using platform::db::FieldDataLink;
using platform::db::FieldType;

bool isValidFieldChar(const Field *field, QChar ch)
{
    // With no field, every character is accepted.
    if (!field)
        return true;
    const auto digitOrSign = [ch] {
        return ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-');
    };
    switch (field->dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt:
        // The unicode() < 128 check keeps out digits from other scripts, which QChar::isDigit also
        // accepts.
        return ch.unicode() < 128 && digitOrSign();
    case FieldType::Float:
        return (ch.unicode() < 128 && digitOrSign()) || ch == QLatin1Char('E')
               || ch == QLatin1Char('e')
               || ch == platform::db::displaySettings().decimalSeparator;
    case FieldType::BCD:
        return (ch.unicode() < 128 && digitOrSign())
               || ch == platform::db::displaySettings().decimalSeparator;
    default:
        return true;
    }
}

namespace {

// Keys that change the text of an edit control.
bool changesText(const QKeyEvent &event)
{
    // The edit and clipboard shortcuts count as changing the text whatever characters they carry.
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut)
        || event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)
        || event.matches(QKeySequence::Delete) || event.matches(QKeySequence::DeleteEndOfWord)
        || event.matches(QKeySequence::DeleteStartOfWord))
        return true;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    const QString text = event.text();
    // A typed printable character counts, except DEL (127). Ctrl without Alt does not count. Ctrl
    // with Alt still counts, as a combination that can type a character.
    return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0) != QChar(127)
           && !(event.modifiers() & Qt::ControlModifier && !(event.modifiers() & Qt::AltModifier));
}

bool isPlainEscape(const QKeyEvent &event)
{
    // Modifiers are compared as KeyPreview::significant reports them, so Esc with only ignored
    // modifiers still counts as plain.
    return event.key() == Qt::Key_Escape
           && KeyPreview::significant(event.modifiers()) == Qt::NoModifier;
}

} // namespace

// --- FieldControl ------------------------------------------------------------------------------

FieldControl::FieldControl(QWidget *control)
    : m_control(control)
    , m_link(std::make_unique<FieldDataLink>())
{
    // Every link notification is routed to the control's virtual showField, editingChanged or
    // writeField.
    m_link->onDataChange = [this](FieldDataLink &) { showField(); };
    m_link->onActiveChange = [this](FieldDataLink &) { showField(); };
    m_link->onEditingChange = [this](FieldDataLink &) { editingChanged(); };
    m_link->onUpdateData = [this](FieldDataLink &) { writeField(); };
    m_link->onFocusControl = [this](FieldDataLink &) { m_control->setFocus(Qt::OtherFocusReason); };
}

FieldControl::~FieldControl()
{
    // The callbacks capture this. They are cleared here, once the derived control is already
    // destroyed, so that nothing the link does later calls back into it.
    m_link->onDataChange = nullptr;
    m_link->onActiveChange = nullptr;
    m_link->onEditingChange = nullptr;
    m_link->onUpdateData = nullptr;
    m_link->onFocusControl = nullptr;
}

DataSource *FieldControl::dataSource() const
{
    return m_link->dataSource();
}

void FieldControl::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
    if (source) {
        // m_control is the connection's context, so the connection goes away with the control.
        QObject::connect(source, &QObject::destroyed, m_control, [this] {
            // The source already told the link it is gone; the field it knew
            // goes with it.
            const QString name = m_link->fieldName();
            m_link->setFieldName(QString());
            m_link->setFieldName(name);
            showField();
        });
    }
    showField();
}

QString FieldControl::dataField() const
{
    return m_link->fieldName();
}

void FieldControl::setDataField(const QString &name)
{
    m_link->setFieldName(name);
    showField();
}

Field *FieldControl::field() const
{
    return m_link->field();
}

bool FieldControl::isDataReadOnly() const
{
    return m_link->readOnly();
}

void FieldControl::setDataReadOnly(bool readOnly)
{
    m_link->setReadOnly(readOnly);
}

bool FieldControl::startEdit()
{
    // Without a field, or with a link that cannot modify, no edit is tried.
    if (!m_link->field() || !m_link->canModify())
        return false;
    bool editing = false;
    // Any error raised while the data set enters edit is left to runGuarded, and editing stays
    // false.
    runGuarded([&] { editing = m_link->edit(); });
    return editing;
}

bool FieldControl::writeOnExit(const std::function<void()> &select)
{
    // updateRecord makes the link ask the control for its value through writeField.
    try {
        m_link->updateRecord();
        return true;
    } catch (...) {
        // On failure the caller's select runs and the focus comes back before the error is
        // reported, so the user returns to the control. Returning false tells the caller the exit
        // was refused.
        if (select)
            select();
        m_control->setFocus(Qt::OtherFocusReason);
        handleException();
        return false;
    }
}

// --- DbEdit ----------------------------------------------------------------------------------------

DbEdit::DbEdit(QWidget *parent)
    : QLineEdit(parent)
    , FieldControl(this)
{
    // The edit stays read-only until the data set is in edit. editingChanged switches it back and
    // forth.
    setReadOnly(true);
    connect(this, &QLineEdit::textEdited, this, [this] {
        // textEdited fires only on user edits. m_showing also covers the setText calls inside
        // showField.
        if (!m_showing)
            link().modified();
    });
}

DbEdit::~DbEdit() = default;

void DbEdit::editingChanged()
{
    setReadOnly(!link().editing());
}

void DbEdit::showField()
{
    const auto align = [this](Qt::Alignment wanted) {
        if (alignment() != wanted)
            setAlignment(wanted);
    };
    m_showing = true;
    if (Field *f = link().field()) {
        switch (f->alignment()) {
        case platform::db::Alignment::Right:
            align(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case platform::db::Alignment::Center:
            align(Qt::AlignHCenter | Qt::AlignVCenter);
            break;
        case platform::db::Alignment::Left:
            align(Qt::AlignLeft | Qt::AlignVCenter);
            break;
        }
        // Setting the length again would drop the selection. A masked text
        // (a CPF with its points and dash) is longer than what is stored, and
        // so may be a text the field's own handlers show or convert before
        // storing it: the field then judges the length.
        int length = f->dataType() == FieldType::String && f->size() > 0 ? f->size() : 32767;
        if (f->onSetText || f->onGetText)
            length = 32767;
        else if (length != 32767 && !f->editMask().isEmpty())
            length = std::max<int>(
                length,
                int(platform::db::formatMaskText(f->editMask(), QString(length, QLatin1Char('0')))
                        .size()));
        if (length != maxLength())
            setMaxLength(length);
        QString shown;
        try {
            // While focused and editable the edit shows the field's editing text, otherwise its
            // display text. A failing field leaves the text empty.
            shown = m_focused && link().canModify() ? f->text() : f->displayText();
        } catch (...) {
        }
        // The same text again keeps the caret and the selection.
        if (shown != text())
            setText(shown);
    } else if (!text().isEmpty()) {
        // Without a field the edit is emptied.
        setText(QString());
    }
    m_showing = false;
}

void DbEdit::writeField()
{
    if (Field *f = link().field())
        f->setText(text());
}

void DbEdit::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(*event)) {
        // The pending change is dropped; the window still sees Esc.
        link().reset();
        selectAll();
        event->ignore();
        return;
    }
    QChar typed = keyChar(*event);
    // OnKeyPress can change the character or null it. A nulled character is swallowed.
    if (typed.unicode() >= 32 && OnKeyPress) {
        const QChar before = typed;
        OnKeyPress(this, typed);
        if (typed.isNull()) {
            event->accept();
            return;
        }
        if (typed != before) {
            // A changed character is sent through this handler again as a new event. The handler
            // sees it again, and the recursion ends once it leaves the character as it is.
            QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), QString(typed),
                               event->isAutoRepeat(), ushort(event->count()));
            keyPressEvent(&replaced);
            event->setAccepted(replaced.isAccepted());
            return;
        }
    }
    // A character the field type refuses beeps and is consumed.
    if (typed.unicode() >= 32 && !event->text().isEmpty()
        && !isValidFieldChar(link().field(), event->text().at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    // The data set must be in edit before QLineEdit changes the text. Otherwise the textEdited
    // handler would mark a change on a record that is not being edited.
    if (changesText(*event))
        startEdit();
    QLineEdit::keyPressEvent(event);
}

void DbEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Committed input-method text also changes the value.
    if (!event->commitString().isEmpty())
        startEdit();
    QLineEdit::inputMethodEvent(event);
}

void DbEdit::focusInEvent(QFocusEvent *event)
{
    // Back from a refused exit the user's text stays as it is.
    if (!m_focused) {
        m_focused = true;
        // Since m_focused is now true, showField switches to the field's editing text.
        if (link().canModify())
            showField();
    }
    QLineEdit::focusInEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Focus moving to places that isFieldExit does not count as an exit keeps the typed text
    // unwritten.
    if (!isFieldExit(this, *event))
        return;
    // On a refused write m_focused stays true and the text stays as typed.
    if (!writeOnExit([this] { selectAll(); }))
        return;
    m_focused = false;
    // After a successful write the edit goes back to the display text.
    showField();
}

// --- DbMemo ----------------------------------------------------------------------------------------

DbMemo::DbMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , FieldControl(this)
{
    // The link is not editing yet, so the memo starts read-only.
    editingChanged();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            link().modified();
    });
}

DbMemo::~DbMemo() = default;

void DbMemo::editingChanged()
{
    const bool locked = !link().editing();
    setReadOnly(locked);
    // While locked, the text can still be selected by mouse and keyboard.
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void DbMemo::showField()
{
    m_showing = true;
    QString text;
    if (Field *f = link().field()) {
        try {
            text = f->asString();
        } catch (...) {
        }
    }
    // The dynamic property records whether the stored text used CRLF, for writeField to restore
    // it.
    setProperty("mdfeCrLf", text.contains(QLatin1String("\r\n")));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The same text again keeps the caret where it is.
    if (text != toPlainText())
        setPlainText(text);
    m_showing = false;
}

void DbMemo::writeField()
{
    Field *f = link().field();
    if (!f)
        return;
    QString text = toPlainText();
    // Lines end as they did in the stored text.
    if (property("mdfeCrLf").toBool())
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    f->setAsString(text);
}

void DbMemo::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(*event)) {
        link().reset();
        event->ignore();
        return;
    }
    // In a memo, Return, Enter and Tab also insert text.
    if (changesText(*event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Tab)
        startEdit();
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData *source)
{
    // Pasted and dropped data is inserted only once the data set has entered edit.
    if (startEdit())
        QPlainTextEdit::insertFromMimeData(source);
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (isFieldExit(this, *event))
        writeOnExit([this] { selectAll(); });
}

// --- DbCheckBox ------------------------------------------------------------------------------------

DbCheckBox::DbCheckBox(QWidget *parent)
    : DbCheckBox(QString(), parent)
{}

DbCheckBox::DbCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
    , FieldControl(this)
{
    // The third state stands for a null or unmatched value.
    setTristate(true);
    showField();
}

DbCheckBox::~DbCheckBox() = default;

// Values are separated by ";". Any of them reads as checked, and the first one is the one written.
void DbCheckBox::setValueChecked(const QString &values)
{
    m_valueChecked = values;
    showField();
}

void DbCheckBox::setValueUnchecked(const QString &values)
{
    m_valueUnchecked = values;
    showField();
}

namespace {

bool matchesOne(const QString &values, const QString &text)
{
    // An empty values string splits into one empty item, so it matches a field whose text is
    // empty.
    const QStringList list = values.split(QLatin1Char(';'));
    for (const QString &value : list) {
        // Values match without case, so "S;Sim" matches a field text of "sim".
        if (value.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString firstOf(const QString &values)
{
    return values.section(QLatin1Char(';'), 0, 0);
}

} // namespace

void DbCheckBox::showField()
{
    Qt::CheckState state = Qt::Unchecked;
    if (Field *f = link().field()) {
        try {
            // The checks run in order: null, boolean type, the checked values, the unchecked
            // values. A text in both lists shows as checked.
            if (f->isNull())
                state = Qt::PartiallyChecked;
            else if (f->dataType() == FieldType::Boolean)
                state = f->asBoolean() ? Qt::Checked : Qt::Unchecked;
            else if (matchesOne(m_valueChecked, f->text()))
                state = Qt::Checked;
            else if (matchesOne(m_valueUnchecked, f->text()))
                state = Qt::Unchecked;
            else
                state = Qt::PartiallyChecked;
        } catch (...) {
            // A field that fails to read shows the third state.
            state = Qt::PartiallyChecked;
        }
    }
    setCheckState(state);
}

void DbCheckBox::writeField()
{
    Field *f = link().field();
    if (!f)
        return;
    if (checkState() == Qt::PartiallyChecked)
        f->clear();
    else if (f->dataType() == FieldType::Boolean)
        f->setAsBoolean(checkState() == Qt::Checked);
    else
        f->setText(firstOf(checkState() == Qt::Checked ? m_valueChecked : m_valueUnchecked));
}

// A click moves only between checked and unchecked. The third state comes only from the data.
void DbCheckBox::nextCheckState()
{
    if (!startEdit())
        return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // modified is called after the new state is set, so writeField reads the new state.
    link().modified();
}

void DbCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(*event)) {
        link().reset();
        event->ignore();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void DbCheckBox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    if (isFieldExit(this, *event))
        writeOnExit({});
}

// --- DbRadioGroup ----------------------------------------------------------------------------------

DbRadioGroup::DbRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , FieldControl(this)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    // The group owns this grid. rebuild relies on layout() being a QGridLayout.
    new QGridLayout(this);
    // The group itself takes no focus. It gets focus through its first button, as rebuild sets up.
    setFocusPolicy(Qt::NoFocus);
    connect(m_group, &QButtonGroup::idClicked, this, [this] { link().modified(); });
}

DbRadioGroup::~DbRadioGroup() = default;

void DbRadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void DbRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    showField();
}

void DbRadioGroup::setColumns(int columns)
{
    // At least one column, so the row count in rebuild never divides by zero.
    m_columns = std::max(columns, 1);
    rebuild();
}

void DbRadioGroup::rebuild()
{
    for (QAbstractButton *b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    auto *grid = static_cast<QGridLayout *>(layout());
    // The rows are the ceiling of items over columns, and buttons fill column by column. With 5
    // items in 2 columns there are 3 rows: items 0 to 2 go in the first column and 3 to 4 in the
    // second.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(m_items[i], this);
        // Each button's events pass through eventFilter, which gates changes on startEdit.
        button->installEventFilter(this);
        m_group->addButton(button, i);
        m_buttons.push_back(button);
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    // The group takes the focus through its first button.
    setFocusProxy(m_buttons.empty() ? nullptr : m_buttons.front());
    showField();
}

QString DbRadioGroup::valueOf(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    // An item with no matching value stores its caption. An index out of range gives an empty
    // text.
    return index < m_values.size() ? m_values[index] : m_items[index];
}

int DbRadioGroup::itemIndex() const
{
    // The button id is the item index, and -1 means nothing is checked.
    return m_group->checkedId();
}

QString DbRadioGroup::value() const
{
    return valueOf(itemIndex());
}

void DbRadioGroup::select(int index)
{
    // An exclusive group cannot show "none" while a button is checked.
    m_group->setExclusive(false);
    for (int i = 0; i < int(m_buttons.size()); ++i)
        m_buttons[size_t(i)]->setChecked(i == index);
    m_group->setExclusive(true);
}

void DbRadioGroup::showField()
{
    int index = -1;
    if (Field *f = link().field()) {
        QString text;
        try {
            text = f->text();
        } catch (...) {
        }
        for (int i = 0; i < m_items.size() && index < 0; ++i) {
            // An empty field text never matches, so an empty or null field selects nothing.
            if (!text.isEmpty() && valueOf(i) == text)
                index = i;
        }
    }
    select(index);
}

void DbRadioGroup::writeField()
{
    if (Field *f = link().field())
        f->setText(value());
}

bool DbRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the group (not moving between its buttons) writes the record.
    if (event->type() == QEvent::FocusOut) {
        if (isFieldExit(this, *static_cast<QFocusEvent *>(event)))
            writeOnExit();
        return QGroupBox::eventFilter(watched, event);
    }
    // A button changes the value only once the data set is in edit.
    bool changing = false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        changing = true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        changing = key == Qt::Key_Space || key == Qt::Key_Up || key == Qt::Key_Down
                   || key == Qt::Key_Left || key == Qt::Key_Right;
        if (isPlainEscape(*static_cast<QKeyEvent *>(event))) {
            link().reset();
            event->ignore();
            return true;
        }
    }
    // When the data set cannot enter edit, the event is consumed and the button keeps its state.
    if (changing && !startEdit())
        return true;
    return QGroupBox::eventFilter(watched, event);
}

void DbRadioGroup::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(*event)) {
        link().reset();
        event->ignore();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

void DbRadioGroup::focusOutEvent(QFocusEvent *event)
{
    QGroupBox::focusOutEvent(event);
    if (isFieldExit(this, *event))
        writeOnExit({});
}

// --- DbLookupComboBox --------------------------------------------------------------------------

DbLookupComboBox::DbLookupComboBox(QWidget *parent)
    : QComboBox(parent)
    , FieldControl(this)
    , m_listModel(new DataSetTableModel(this))
{
    // The combo's own model is the list, and each row of the look-up data set is one entry.
    setModel(m_listModel);
    // activated fires only on user choices, not on the setCurrentIndex calls made by showField.
    connect(this, &QComboBox::activated, this, &DbLookupComboBox::choose);
    // After the list reloads, the current key is looked up again in the new rows.
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &DbLookupComboBox::showField);
}

DbLookupComboBox::~DbLookupComboBox() = default;

DataSource *DbLookupComboBox::listSource() const
{
    return m_listModel->dataSource();
}

void DbLookupComboBox::setListSource(DataSource *source)
{
    m_listModel->setDataSource(source);
    configureList();
}

void DbLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    showField();
}

void DbLookupComboBox::setListField(const QString &names)
{
    m_listField = names;
    configureList();
}

namespace {

// The table of a look-up list with several columns. Each column is as wide
// as its widest value on one line, over every row of the list (not only
// the rows in view), and the table asks for the width of them all: the
// combo sizes its pop-up to at least that (inside the screen), which it
// otherwise sizes for the box or the first column only. The widths are
// measured when the list is first shown or sized after its rows change
// (the municipalities of another state, a refresh, an edited row), and
// kept until they change again.
class ListColumnsView final : public QTableView
{
public:
    using QTableView::QTableView;

    void setModel(QAbstractItemModel *list) override
    {
        // The connections to the previous model are dropped before the new one is set.
        for (const QMetaObject::Connection &c : m_listConnections)
            disconnect(c);
        m_listConnections.clear();
        QTableView::setModel(list);
        listChanged();
        if (!list)
            return;
        m_listConnections = WhenListChanges(list, this, [this] { listChanged(); });
    }

    QSize minimumSizeHint() const override
    {
        int columns = 0;
        for (const int width : columnWidths())
            columns += width;
        // Room for the scroll bar whether or not this list needs it.
        const int needed = columns + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
        const QSize base = QTableView::minimumSizeHint();
        return {std::max(base.width(), needed), base.height()};
    }
    // The pop-up's layout bounds the minimum by this.
    QSize sizeHint() const override
    {
        const QSize base = QTableView::sizeHint();
        return {std::max(base.width(), minimumSizeHint().width()), base.height()};
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The measured widths are applied just before the table appears, so the columns match the
        // size hint.
        const QList<int> widths = columnWidths();
        for (int c = 0; c < int(widths.size()); ++c)
            setColumnWidth(c, widths.at(c));
        QTableView::showEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            listChanged();
        QTableView::changeEvent(event);
    }

private:
    // Its pop-up lays it out again when it opens.
    void listChanged()
    {
        // Dropping the cache makes the next columnWidths call measure every row again.
        m_widths.reset();
        updateGeometry();
        // The parent is the combo's pop-up container.
        if (QWidget *popup = parentWidget(); popup && popup->layout())
            popup->layout()->invalidate();
    }

    QList<int> columnWidths() const
    {
        const QAbstractItemModel *list = model();
        if (!list)
            return {};
        // The widths are measured once and kept in m_widths until listChanged resets them.
        if (!m_widths) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            // The look-up's own model shows each field as plain text.
            const bool plainText = qobject_cast<const DataSetTableModel *>(list) != nullptr;
            QList<int> widths;
            for (int c = 0; c < list->columnCount(rootIndex()); ++c)
                widths << ColumnContentWidth(*this, option, c, plainText);
            m_widths = widths;
        }
        QList<int> widths = *m_widths;
        // Hidden columns count as 0 but keep their measured width in the cache.
        for (int c = 0; c < int(widths.size()); ++c)
            if (isColumnHidden(c))
                widths[c] = 0;
        return widths;
    }

    // It is mutable so that the const size hints can fill it on first use.
    mutable std::optional<QList<int>> m_widths;
    std::vector<QMetaObject::Connection> m_listConnections;
};

} // namespace

void SetListColumnsView(QComboBox *combo, int columns)
{
    // One column keeps the combo's default list view.
    if (columns <= 1)
        return;
    auto *table = new ListColumnsView(combo);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // The last column takes what is left, so a chosen row is marked across.
    table->horizontalHeader()->setStretchLastSection(true);
    combo->setView(table);
    // The pop-up ignores what its view asks for unless told otherwise; its
    // height stays the combo's to choose.
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
}

void DbLookupComboBox::configureList()
{
    // Empty names are skipped, so "Nome;;UF" gives two columns.
    const QStringList names = m_listField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_listModel->setFieldNames(names);
    // The box shows the first list field.
    setModelColumn(0);
    SetListColumnsView(this, int(names.size()));
    BuscarAoDigitar(this);
    showField();
}

QVariant DbLookupComboBox::keyValue() const
{
    const int row = currentIndex();
    // With no current row the key is null.
    return row < 0 ? QVariant() : m_listModel->value(row, m_keyField);
}

bool DbLookupComboBox::unbound() const
{
    // An unbound combo keeps its key in m_unboundKey instead of a field.
    return !dataSource() && dataField().isEmpty();
}

void DbLookupComboBox::setKeyValue(const QVariant &key)
{
    m_unboundKey = key;
    showField();
    // The list model's current row follows the chosen entry.
    if (currentIndex() >= 0)
        m_listModel->setCurrentRow(currentIndex());
}

void DbLookupComboBox::showField()
{
    // This guards against nested calls while the index is being set.
    if (m_showing)
        return;
    m_showing = true;
    QVariant key;
    if (unbound()) {
        key = m_unboundKey;
    } else if (Field *f = link().field()) {
        try {
            key = f->value();
        } catch (...) {
        }
    }
    int found = -1;
    // The search stops at the first match. An empty key field or a null key finds nothing.
    for (int row = 0; !m_keyField.isEmpty() && !key.isNull() && row < m_listModel->rowCount()
                      && found < 0;
         ++row) {
        // Keys compare as text: a list read as numbers still finds a code
        // given as text.
        const QVariant listed = m_listModel->value(row, m_keyField);
        // A listed 35 matches the key "35" through its text, although the QVariant comparison
        // fails.
        if (listed == key || (!listed.isNull() && listed.toString() == key.toString()))
            found = row;
    }
    // -1 empties the box when the key is not in the list.
    setCurrentIndex(found);
    m_showing = false;
}

void DbLookupComboBox::choose(int row)
{
    if (unbound()) {
        m_unboundKey = m_listModel->value(row, m_keyField);
        m_listModel->setCurrentRow(row);
        showField();
        return;
    }
    Field *f = link().field();
    // startEdit fails when there is no field, so f is set past this check. On failure the box goes
    // back to the stored key.
    if (!startEdit()) {
        showField();
        return;
    }
    const QVariant key = m_listModel->value(row, m_keyField);
    // A value the field refuses also puts the box back on the stored key.
    if (!runGuarded([&] { f->setValue(key); }))
        showField();
}

void DbLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (unbound()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (isPlainEscape(*event)) {
        link().reset();
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Keys that move through the list must first get the data set into edit. When that fails
        // they are consumed.
        if (!startEdit()) {
            event->accept();
            return;
        }
        break;
    default:
        // Printable keys that search the list need edit too.
        if (!event->text().isEmpty() && event->text().at(0).isPrint() && !startEdit()) {
            event->accept();
            return;
        }
        break;
    }
    QComboBox::keyPressEvent(event);
}

void DbLookupComboBox::showPopup()
{
    // A bound combo opens its list only once the data set can enter edit.
    if (!unbound() && !startEdit())
        return;
    QComboBox::showPopup();
}

// --- DbNavigator ---------------------------------------------------------------------------------

class DbNavigator::Link final : public platform::db::DataLink
{
public:
    explicit Link(DbNavigator &navigator)
        : m_navigator(navigator)
    {}

protected:
    // Every data link notification refreshes the enabled state of the buttons.
    void activeChanged() override { m_navigator.updateButtons(); }
    void editingChanged() override { m_navigator.updateButtons(); }
    void dataSetChanged() override { m_navigator.updateButtons(); }
    void dataSetScrolled(int) override { m_navigator.updateButtons(); }
    void recordChanged(Field *) override { m_navigator.updateButtons(); }

private:
    DbNavigator &m_navigator;
};

namespace {

// Indexed by TNavigateBtn, from nbFirst to nbRefresh.
const char *const kDefaultHints[] = {
    "Primeiro registro", "Registro anterior", "Próximo registro", "Último registro",
    "Inserir registro",  "Excluir registro",  "Editar registro",  "Gravar alterações",
    "Cancelar alterações", "Atualizar dados",
};

QIcon glyph(TNavigateBtn which)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    const auto triangle = [&](bool left, int x) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 5, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 5, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 5, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (which) {
    case nbFirst:
        p.drawRect(4, 3, 2, 10);
        triangle(true, 7);
        break;
    case nbPrior:
        triangle(true, 5);
        break;
    case nbNext:
        triangle(false, 6);
        break;
    case nbLast:
        triangle(false, 4);
        p.drawRect(10, 3, 2, 10);
        break;
    case nbInsert:
        p.drawRect(7, 3, 2, 10);
        p.drawRect(3, 7, 10, 2);
        break;
    case nbDelete:
        p.drawRect(3, 7, 10, 2);
        break;
    case nbEdit: {
        QPainterPath path;
        path.moveTo(3, 11);
        path.lineTo(8, 5);
        path.lineTo(13, 11);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case nbPost:
        p.setPen(QPen(QColor(0, 110, 0), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case nbCancel:
        p.setPen(QPen(QColor(170, 0, 0), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case nbRefresh: {
        p.setPen(QPen(QColor(0, 0, 0), 1.8));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 60° and spans 280°, which leaves
        // a gap where the arrowhead is drawn.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0));
        QPainterPath head;
        head.moveTo(9, 1);
        head.lineTo(13, 4);
        head.lineTo(9, 6);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

DbNavigator::DbNavigator(QWidget *parent)
    : QWidget(parent)
    , m_link(std::make_unique<Link>(*this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Every button is created, and its position in m_buttons equals its enum value, which button()
    // relies on.
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        const auto which = TNavigateBtn(i);
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("nav%1").arg(i));
        button->setIcon(glyph(which));
        button->setToolTip(QString::fromUtf8(kDefaultHints[i]));
        // A click leaves the focus where it is.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, which] { btnClick(which); });
        m_buttons.push_back(button);
        m_visible.push_back(which);
    }
    layoutButtons();
    updateButtons();
}

DbNavigator::~DbNavigator() = default;

DataSource *DbNavigator::dataSource() const
{
    return m_link->dataSource();
}

void DbNavigator::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
    updateButtons();
}

void DbNavigator::setVisibleButtons(const std::vector<TNavigateBtn> &buttons)
{
    m_visible = buttons;
    layoutButtons();
}

void DbNavigator::setFlat(bool flat)
{
    m_flat = flat;
    for (QToolButton *b : m_buttons)
        b->setAutoRaise(flat);
}

void DbNavigator::setHints(const QStringList &hints)
{
    // Hints apply by position. Extra hints are ignored, and missing ones keep the current tooltip.
    for (int i = 0; i < hints.size() && i < int(m_buttons.size()); ++i)
        m_buttons[size_t(i)]->setToolTip(hints[i]);
}

QToolButton *DbNavigator::button(TNavigateBtn which) const
{
    return m_buttons[size_t(which)];
}

void DbNavigator::layoutButtons()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    for (QToolButton *b : m_buttons) {
        row->removeWidget(b);
        b->hide();
    }
    // Buttons are laid out in enum order, whatever order m_visible lists them in.
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        const auto which = TNavigateBtn(i);
        if (std::find(m_visible.begin(), m_visible.end(), which) == m_visible.end())
            continue;
        row->addWidget(m_buttons[size_t(i)]);
        m_buttons[size_t(i)]->show();
    }
}

void DbNavigator::updateButtons()
{
    DataSet *ds = m_link->dataSet();
    const bool active = isEnabled() && m_link->active() && ds;
    // The first and prior buttons need the data set off its start; next and last need it off its
    // end.
    const bool up = active && !ds->bof();
    const bool down = active && !ds->eof();
    const bool canModify = active && ds->canModify();
    const bool editing = m_link->editing();
    button(nbFirst)->setEnabled(up);
    button(nbPrior)->setEnabled(up);
    button(nbNext)->setEnabled(down);
    button(nbLast)->setEnabled(down);
    button(nbInsert)->setEnabled(canModify);
    // An empty data set, at both start and end, has nothing to delete.
    button(nbDelete)->setEnabled(canModify && !(ds->bof() && ds->eof()));
    button(nbEdit)->setEnabled(canModify && !editing);
    button(nbPost)->setEnabled(canModify && editing);
    button(nbCancel)->setEnabled(canModify && editing);
    button(nbRefresh)->setEnabled(active && !editing);
}

void DbNavigator::btnClick(TNavigateBtn which)
{
    DataSet *ds = m_link->dataSet();
    if (!ds || !m_link->active())
        return;
    runGuarded([&] {
        switch (which) {
        case nbFirst:
            ds->first();
            break;
        case nbPrior:
            ds->prior();
            break;
        case nbNext:
            ds->next();
            break;
        case nbLast:
            ds->last();
            break;
        case nbInsert:
            ds->insert();
            break;
        case nbDelete:
            // Deleting asks for confirmation only when m_confirmDelete is set. Any answer but
            // Cancel deletes.
            if (!m_confirmDelete
                || messageBox(QStringLiteral("Excluir registro?"), QStringLiteral("Confirmação"),
                              MessageButtons::OkCancel, MessageIcon::Question)
                       != mrCancel)
                ds->deleteRecord();
            break;
        case nbEdit:
            ds->edit();
            break;
        case nbPost:
            ds->post();
            break;
        case nbCancel:
            ds->cancel();
            break;
        case nbRefresh:
            ds->refresh();
            break;
        }
        // clicked is emitted inside the guarded call, after the action has returned without
        // throwing.
        emit clicked(which);
    });
    // The buttons are refreshed even when the action failed.
    updateButtons();
}

} // namespace ui
