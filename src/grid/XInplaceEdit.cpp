/*
 * Provides the grid's in-place cell editor, a QLineEdit placed on the grid's viewport that uses a
 * converted edit mask, plus a variant with an ellipsis or drop-down button and a popup pick list.
 * keyPressEvent sends each key first through KeyDown for the grid's navigation keys and then
 * through KeyPress for typed characters. Only what the grid leaves unhandled and permits reaches
 * the line edit. Text the user changes is written back to the grid at once through SetEditText.
 * The list variant shows its TXPopupListBox as a separate non-activating window, watches the whole
 * application for outside mouse presses while it is open, and writes the chosen item back in
 * CloseUp.
 */
#include "src/grid/XInplaceEdit.h"

#include "src/grid/XCustomGrid.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XGraphics.h"
#include "src/grid/XGridPaint.h"
#include "src/controls/KeyPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

// --- edit masks ---------------------------------------------------------------------------

TXEditMask TXEditMask::FromEditMask(const QString &editMask)
{
    // An empty edit mask returns a default mask.
    TXEditMask m;
    if (editMask.isEmpty())
        return m;
    // The source has up to three parts separated by semicolons: the mask, a save-literals flag and
    // the blank character. E.g. "(000);0;_" gives inputMask "(999);_", literal flags true, false,
    // false, false, true, and saveLiterals false.
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    // Literals are saved unless the second part, once trimmed, is exactly "0"; a missing part
    // saves them.
    m.saveLiterals = parts.size() < 2 || parts.at(1).trimmed() != QLatin1String("0");
    if (parts.size() >= 3 && !parts.at(2).isEmpty())
        m.blank = parts.at(2).at(0);
    // The line edit's mask letters differ: its 9 is a required digit, its
    // A a letter, its N a letter or digit, its X any character.
    static const QString qtSpecial = QStringLiteral("AaNnXx90DdHhBb#><!\\");
    QString out;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // Both helpers add to the line-edit mask and record, for each text position, whether that
        // position is fixed; case markers add no position.
        auto literal = [&](QChar l) {
            if (qtSpecial.contains(l))
                out += QLatin1Char('\\');
            out += l;
            m.literal.push_back(true);
        };
        auto input = [&](QChar q) {
            out += q;
            m.literal.push_back(false);
        };
        switch (c.unicode()) {
        // '!' is dropped without a counterpart.
        case '!':
            break;
        case '>':
            out += QLatin1Char('>');
            break;
        case '<':
            // "<>" turns case conversion off, which the line edit writes as "!".
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        // A backslash makes the next character a literal; a trailing backslash is dropped.
        case '\\':
            if (i + 1 < mask.size())
                literal(mask.at(++i));
            break;
        case 'L':
            input(QLatin1Char('A'));
            break;
        case 'l':
            input(QLatin1Char('a'));
            break;
        case 'A':
            input(QLatin1Char('N'));
            break;
        case 'a':
            input(QLatin1Char('n'));
            break;
        case 'C':
            input(QLatin1Char('X'));
            break;
        case 'c':
            input(QLatin1Char('x'));
            break;
        // 0 and 9 swap, so the source's 0 becomes the line edit's 9 and the source's 9 becomes the
        // line edit's 0.
        case '0':
            input(QLatin1Char('9'));
            break;
        case '9':
            input(QLatin1Char('0'));
            break;
        case '#':
            input(QLatin1Char('#'));
            break;
        // An underscore becomes a literal space.
        case '_':
            literal(QLatin1Char(' '));
            break;
        default:
            literal(c);
            break;
        }
    }
    // The blank shown for unfilled positions; a blank that is itself a mask
    // letter of the line edit would confuse it, so those show a space.
    const QChar shown = qtSpecial.contains(m.blank) ? QLatin1Char(' ') : m.blank;
    m.blank = shown;
    // The shown blank also becomes the line edit's blank character after the semicolon.
    m.inputMask = out + QLatin1Char(';') + shown;
    return m;
}

// Without a mask the display text is returned as it is. Otherwise literals are kept only when
// saveLiterals is set, and input positions still showing the blank are left out. E.g. with
// "(000);0;_", "(12_)" gives "12"; with literals saved it would give "(12)".
QString TXEditMask::StoredText(const QString &displayText) const
{
    if (inputMask.isEmpty())
        return displayText;
    QString out;
    for (int i = 0; i < displayText.size(); ++i) {
        // Positions past the recorded flags count as input.
        const bool lit = i < int(literal.size()) && literal[size_t(i)];
        if (lit) {
            if (saveLiterals)
                out += displayText.at(i);
            continue;
        }
        if (displayText.at(i) != blank)
            out += displayText.at(i);
    }
    return out;
}

QString TypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    // Text that starts with character 127 counts as no text, so it neither types anything nor
    // counts as a modifying key.
    return !text.isEmpty() && text.at(0).unicode() == 127 ? QString() : text;
}

// --- TInplaceEdit ---------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TCustomGrid *grid)
    : QLineEdit(grid->viewport())
    , m_grid(grid)
{
    setFrame(false);
    // Stays hidden until Move gives it a non-empty cell.
    setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    // A form's key preview sees the editor's keys as the grid's.
    ui::KeyPreview::setPartOf(this, grid);
    ApplyTextMargins();
    // textEdited fires only for user edits and not for setText, so loading a value does not write
    // it back to the grid.
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
}

void TInplaceEdit::ApplyTextMargins()
{
    // The line edit keeps 2 pixels free at each side itself: the text then
    // sits where the cell draws it, and a value that fits the cell fits the
    // editor without scrolling its first characters away.
    const int button = ButtonSpace();
    // The button's space is kept on the left in right-to-left layout and on the right otherwise.
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(button, 0, 0, 0);
    else
        setTextMargins(0, 0, button, 0);
}

void TInplaceEdit::UpdateContents()
{
    const int col = m_grid->Col();
    const int row = m_grid->Row();
    // A read-only cell's editor (there for its button) shows the text as it
    // is, without a mask's blanks that would ask for typing.
    const bool readOnly = m_grid->CellReadOnly();
    // A read-only cell gets a default mask, and the mask is set before the text so the loaded
    // value is laid into the new mask.
    m_mask = readOnly ? TXEditMask() : TXEditMask::FromEditMask(m_grid->GetEditMask(col, row));
    // Signals are blocked for the whole load.
    const QSignalBlocker block(this);
    setReadOnly(readOnly);
    setInputMask(m_mask.inputMask);
    const int limit = m_grid->GetEditLimit();
    // A grid limit of 0 or less means no limit from the grid; 32767 is the line edit's own default
    // maximum length.
    setMaxLength(limit > 0 ? limit : 32767);
    setText(m_grid->GetEditText(col, row));
    // The loaded value counts as unmodified and is fully selected, so typing replaces it.
    setModified(false);
    selectAll();
}

void TInplaceEdit::Move(const QRect &cell)
{
    // An empty cell rectangle hides the editor; geometry and visibility are changed only when they
    // differ.
    if (cell.isEmpty()) {
        hide();
        return;
    }
    if (geometry() != cell)
        setGeometry(cell);
    if (!isVisible())
        show();
}

void TInplaceEdit::Deselect()
{
    deselect();
    setCursorPosition(int(text().size()));
}

QString TInplaceEdit::EditValue() const
{
    // With a mask, the value comes from the display text, which shows blanks and literals, passed
    // through StoredText.
    return m_mask.inputMask.isEmpty() ? text() : m_mask.StoredText(displayText());
}

// setText alone would not fire textEdited, so the write-back is called directly and the text is
// marked modified.
void TInplaceEdit::SetUserText(const QString &value)
{
    setText(value);
    setModified(true);
    textWasEdited();
}

void TInplaceEdit::textWasEdited()
{
    GridGuarded([&] { m_grid->SetEditText(m_grid->Col(), m_grid->Row(), EditValue()); });
}

void TInplaceEdit::SendToParent(int &key, Qt::KeyboardModifiers shift)
{
    // The key is cleared first so the editor treats it as handled; the grid gets the original
    // code.
    int k = key;
    key = 0;
    m_grid->KeyDown(k, shift);
}

void TInplaceEdit::ParentEvent(int &key, Qt::KeyboardModifiers shift)
{
    // The grid's KeyDownEvent may change or clear the key in place; whatever remains goes on to
    // the line edit.
    m_grid->KeyDownEvent(key, shift);
}

void TInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    // Keys that leave the text go to the grid only while the editor stays
    // open anyway; otherwise they move the caret.
    const bool forward = m_grid->GridOptions().Contains(goAlwaysShowEditor);
    const bool noSelection = !hasSelectedText();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        SendToParent(key, shift);
        break;
    case Qt::Key_Insert:
        // Insert on its own goes to the grid; with Shift, Ctrl or Alt it stays with the line edit.
        if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
            SendToParent(key, shift);
        else
            ParentEvent(key, shift);
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        // With goAlwaysShowEditor, Left or Home go to the grid only with Ctrl held or with the
        // caret at the start and nothing selected. E.g. in "abc", the caret at 0 hands the key
        // over, while the caret at 2 just moves the caret.
        if (forward && (ctrl || (noSelection && cursorPosition() == 0)))
            SendToParent(key, shift);
        else
            ParentEvent(key, shift);
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (forward && (ctrl || (noSelection && cursorPosition() == int(text().size()))))
            SendToParent(key, shift);
        else
            ParentEvent(key, shift);
        break;
    case Qt::Key_Tab:
        // Alt+Tab is left alone; Shift+Tab arrives here as Tab with Shift held.
        if (!(shift & Qt::AltModifier))
            SendToParent(key, shift);
        break;
    case Qt::Key_Delete:
        // Ctrl+Delete goes to the grid; plain Delete edits the text.
        if (ctrl)
            SendToParent(key, shift);
        else
            ParentEvent(key, shift);
        break;
    case Qt::Key_F2:
        // If the handler leaves F2 unchanged, F2 drops the selection, puts the caret at the end
        // and is consumed.
        ParentEvent(key, shift);
        if (key == Qt::Key_F2) {
            Deselect();
            key = 0;
        }
        break;
    default:
        ParentEvent(key, shift);
        break;
    }
}

void TInplaceEdit::KeyPress(QChar &key)
{
    // The grid sees the character first; a null result means the grid took it.
    m_grid->KeyPress(key);
    if (key.isNull())
        return;
    const ushort c = key.unicode();
    // A printable character the grid rejects beeps and is dropped; control characters skip this
    // check.
    if (c >= 32 && !m_grid->CanEditAcceptKey(key)) {
        key = QChar();
        QApplication::beep();
        return;
    }
    // Tab, 27, CR and LF never enter the text.
    switch (c) {
    case '\t':
    case 27:
    case '\r':
    case '\n':
        key = QChar();
        return;
    default:
        break;
    }
    // Printable characters and codes 8, 22 and 24 are dropped while the grid refuses modification.
    if ((c >= 32 || c == 8 || c == 22 || c == 24) && !m_grid->CanEditModify())
        key = QChar();
}

bool TInplaceEdit::IsModifyingKey(const QKeyEvent *event)
{
    // Reports keys that change the text: deletion keys, editing shortcuts, and printable
    // characters typed without Ctrl or Alt.
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine)
        || event->matches(QKeySequence::DeleteCompleteLine))
        return true;
    const QString t = TypedText(event);
    return !t.isEmpty() && t.at(0).unicode() >= 32
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

namespace {

// Runs a key step; an error is shown and consumes the key.
template<typename F>
bool keyStep(F &&step)
{
    // Returns false when the step threw, after the error has been handled.
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        GridHandleException(e);
    } catch (...) {
        GridHandleUnknownException();
    }
    return false;
}

} // namespace

void TInplaceEdit::keyPressEvent(QKeyEvent *event)
{
    // Backtab becomes Tab; Shift stays in the modifiers, so the grid sees Shift+Tab.
    int key = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    const Qt::KeyboardModifiers shift = event->modifiers();
    // A step that threw clears the key, so the event stops here.
    if (!keyStep([&] { KeyDown(key, shift); }))
        key = 0;
    // The keys the grid acts on never travel on to the grid's own handler.
    if (key == 0 || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        event->accept();
    if (key == 0)
        return;
    const QString text = TypedText(event);
    bool consumed = false;
    // Only text typed without Ctrl or Alt is checked, and only its first character.
    if (!text.isEmpty() && !(shift & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar ch = text.at(0);
        const QChar typed = ch;
        if (!keyStep([&] { KeyPress(ch); }))
            ch = QChar();
        consumed = ch.isNull();
        // A character the grid changed is typed as given.
        if (!consumed && ch != typed) {
            // E.g. if the grid turned 'a' into 'A', the line edit receives a new event carrying
            // 'A'.
            QKeyEvent changed(event->type(), event->key(), shift, QString(ch));
            QLineEdit::keyPressEvent(&changed);
            return;
        }
        // A hidden editor types nothing.
        if (!consumed && !isVisible())
            consumed = true;
        // Printable characters and code 8 reach the line edit through the original event.
        if (!consumed && (ch.unicode() >= 32 || ch.unicode() == 8)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
    } else if (IsModifyingKey(event)) {
        bool may = false;
        GridGuarded([&] { may = m_grid->CanEditModify(); });
        consumed = !may;
    }
    // Return, Enter and Escape never reach the line edit.
    if (consumed || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::TypeChar(QChar ch)
{
    // A synthetic Key_unknown press carrying the character runs the same path as typing, grid
    // checks included.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    keyPressEvent(&typed);
}

void TInplaceEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text needs permission; composition in progress passes through.
    if (!event->commitString().isEmpty()) {
        bool may = false;
        GridGuarded([&] { may = m_grid->CanEditModify(); });
        if (!may) {
            event->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void TInplaceEdit::DefaultDblClick(QMouseEvent *event)
{
    // The line edit's own double click runs first, then the grid's.
    QLineEdit::mouseDoubleClickEvent(event);
    GridGuarded([&] { m_grid->DblClick(); });
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    DefaultDblClick(event);
}

// --- TXPopupListBox ---------------------------------------------------------------------------

namespace {

TXPopupListBox::Clock &searchClock()
{
    // One clock for the whole process, empty until SetClock sets it.
    static TXPopupListBox::Clock clock;
    return clock;
}

} // namespace

void TXPopupListBox::SetClock(Clock clock)
{
    searchClock() = std::move(clock);
}

// Milliseconds from the injected clock when one is set; otherwise from a timer started on the
// first call, so only differences between calls mean anything.
qint64 TXPopupListBox::Now()
{
    if (searchClock())
        return searchClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TXPopupListBox::TXPopupListBox(TXInplaceEditList *editor)
    : QListWidget(editor)
    , m_editor(editor)
{
    // A tool-tip window is top-most and never takes the activation, so
    // the keys stay with the editor.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Starts with the boxed frame of lbDefault.
    SetListBorder(lbDefault);
    setVisible(false);
}

int TXPopupListBox::ItemHeight() const
{
    // Uses the first row's size hint, or the font height plus 2 when the list is empty or gives no
    // hint.
    const int h = count() > 0 ? sizeHintForRow(0) : -1;
    return h > 0 ? h : fontMetrics().height() + 2;
}

void TXPopupListBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Backspace and Escape only reset the search here.
    if (key == Qt::Key_Backspace || key == Qt::Key_Escape) {
        m_searchText.clear();
        event->accept();
        return;
    }
    const QString text = TypedText(event);
    // Characters from 32 to 255 typed without Ctrl or Alt extend an incremental search.
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() <= 255
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const qint64 now = Now();
        // A pause longer than SearchDelay starts a new search: 'b' then a quick 'r' searches "br",
        // while a slow 'r' searches "r".
        if (now - m_searchTime > SearchDelay)
            m_searchText.clear();
        m_searchTime = now;
        // Past SearchMaxLength further characters are not added, but the search still runs.
        if (m_searchText.size() < SearchMaxLength)
            m_searchText += text.at(0);
        for (int i = 0; i < count(); ++i) {
            // Selects the first item whose text starts with the search, ignoring case; with no
            // match the current row stays.
            if (item(i)->text().startsWith(m_searchText, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        }
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TXPopupListBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the clicked item is current and selected before the editor
    // reads it.
    QListWidget::mouseReleaseEvent(event);
    m_editor->ListMouseUp(this, event);
}

void TXPopupListBox::SetListBorder(TListBorder border)
{
    m_border = border;
    // Gray and mild borders drop the frame and keep 2-pixel margins for the frame that event
    // paints; other borders use a one-pixel box.
    if (border == lbGray || border == lbMild) {
        setFrameStyle(QFrame::NoFrame);
        setViewportMargins(2, 2, 2, 2);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setViewportMargins(0, 0, 0, 0);
    }
}

void TXPopupListBox::TakeLook(const QPalette &palette, const QFont &font)
{
    QPalette p = palette;
    // The popup never becomes the active window, so its selection would otherwise use the inactive
    // colours; those are copied from the active ones.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    setPalette(p);
    setFont(font);
}

bool TXPopupListBox::event(QEvent *event)
{
    const bool result = QListWidget::event(event);
    // After the base paint, the two-pixel frame is drawn over the margins for gray and mild
    // borders.
    if (event->type() == QEvent::Paint && (m_border == lbGray || m_border == lbMild)) {
        QPainter painter(this);
        XGridDrawWindowFrame(painter, rect(), m_border == lbMild, palette());
    }
    return result;
}

// --- TXInplaceEditList -------------------------------------------------------------------------

TXInplaceEditList::TXInplaceEditList(TCustomGrid *grid)
    : TInplaceEdit(grid)
    , m_buttonWidth(grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent))
{
    // Tracking lets mouseMoveEvent update the hot state and cursor without a button held.
    setMouseTracking(true);
}

TXInplaceEditList::~TXInplaceEditList()
{
    // The application-wide filter from ShowPopup must not outlive the editor.
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void TXInplaceEditList::SetButtonWidth(int width)
{
    // Negative widths become 0.
    m_buttonWidth = std::max(width, 0);
    ApplyTextMargins();
    update();
}

TXPopupListBox *TXInplaceEditList::PickListBox()
{
    // Created on first use as a child of the editor.
    if (!m_pickList)
        m_pickList = new TXPopupListBox(this);
    return m_pickList;
}

void TXInplaceEditList::SetEditStyle(TXEditStyle style)
{
    m_editStyle = style;
    ApplyTextMargins();
    update();
}

int TXInplaceEditList::ButtonSpace() const
{
    return m_editStyle == esSimple ? 0 : m_buttonWidth;
}

QRect TXInplaceEditList::ButtonRect() const
{
    if (m_editStyle == esSimple)
        return {};
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(0, 0, m_buttonWidth, height());
    return QRect(width() - m_buttonWidth, 0, m_buttonWidth, height());
}

void TXInplaceEditList::UpdateContents()
{
    // Reset for each cell: only esDropDownList uses the pick list, and its items are fetched
    // again.
    m_activeList = nullptr;
    m_pickListLoaded = false;
    SetEditStyle(Grid()->GetEditStyle(Grid()->Col(), Grid()->Row()));
    if (m_editStyle == esDropDownList)
        m_activeList = PickListBox();
    TInplaceEdit::UpdateContents();
}

bool TXInplaceEditList::ButtonDisabled() const
{
    // A drop-down list style with no list shows a disabled button.
    return m_editStyle == esDropDownList && !m_activeList;
}

void TXInplaceEditList::DoDropDownKeys(int &key, Qt::KeyboardModifiers shift)
{
    const bool alt = shift & Qt::AltModifier;
    const bool ctrl = shift & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Ctrl+Return or Ctrl+Enter toggles the list. Return, Enter or Escape with the list open
        // and no Alt closes it, accepting the choice except for Escape; Ctrl+Escape falls to that
        // second case. A key that acts is cleared.
        if (ctrl && key != Qt::Key_Escape) {
            if (!m_listVisible)
                DropDown();
            else
                CloseUp(true);
            key = 0;
        } else if (m_listVisible && !alt) {
            CloseUp(key != Qt::Key_Escape);
            key = 0;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt+Up or Alt+Down toggles the list.
        if (alt) {
            if (m_listVisible)
                CloseUp(true);
            else
                DropDown();
            key = 0;
        }
        break;
    case Qt::Key_F2:
        // Plain F2 toggles the list.
        if (!alt && !ctrl) {
            if (m_listVisible)
                CloseUp(true);
            else
                DropDown();
            key = 0;
        }
        break;
    default:
        break;
    }
}

void TXInplaceEditList::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // For button styles, Ctrl+Return, Ctrl+Enter and plain F2 press the button; other keys follow
    // the base rules.
    if (m_editStyle == esEllipsis || m_editStyle == esDropDownButton) {
        const bool alt = shift & Qt::AltModifier;
        const bool ctrl = shift & Qt::ControlModifier;
        if ((ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter))
            || (key == Qt::Key_F2 && !alt && !ctrl)) {
            key = 0;
            DoEditButtonClick();
            return;
        }
    }
    TInplaceEdit::KeyDown(key, shift);
}

void TXInplaceEditList::keyPressEvent(QKeyEvent *event)
{
    // Only esDropDownList: keys the drop-down rules leave alone go to the open list as copies, so
    // arrows and search work there.
    if (m_editStyle == esDropDownList) {
        int key = event->key();
        GridGuarded([&] { DoDropDownKeys(key, event->modifiers()); });
        if (key == 0) {
            event->accept();
            return;
        }
        if (m_listVisible && m_activeList) {
            QKeyEvent copy(event->type(),
                           event->key(),
                           event->modifiers(),
                           event->text(),
                           event->isAutoRepeat(),
                           ushort(event->count()));
            QCoreApplication::sendEvent(m_activeList, &copy);
            event->accept();
            return;
        }
    }
    TInplaceEdit::keyPressEvent(event);
}

bool TXInplaceEditList::event(QEvent *event)
{
    // Alt+Down and the other drop-down keys must not be taken as shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_editStyle == esDropDownList) {
        // Accepting ShortcutOverride makes Qt deliver Alt+Up and Alt+Down to the editor as key
        // presses.
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::AltModifier)
            && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            event->accept();
            return true;
        }
    }
    return TInplaceEdit::event(event);
}

// Runs once per cell: the handler gets the current items, may rewrite them, and the list is
// refilled from its result.
void TXInplaceEditList::DoGetPickListItems()
{
    if (m_pickListLoaded)
        return;
    TXPopupListBox *list = PickListBox();
    if (OnGetPickListItems) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        OnGetPickListItems(Grid()->Col(), Grid()->Row(), items);
        list->clear();
        list->addItems(items);
    }
    // The loaded flag is set only when items exist, so an empty list asks again at the next
    // drop-down.
    m_pickListLoaded = list->count() > 0;
}

void TXInplaceEditList::DropDown()
{
    if (m_listVisible || !m_activeList)
        return;
    if (m_activeList == m_pickList) {
        DoGetPickListItems();
        TXPopupListBox *list = m_pickList;
        list->SetListBorder(ListBorderStyle());
        list->TakeLook(palette(), font());
        const int itemHeight = list->ItemHeight();
        // E.g. with 20 items, a row count of 8 and items 16 high, the list is 8 * 16 + 4 = 132
        // high and scrolls; with 5 items it shows all 5.
        const int rows = m_dropDownRowCount > 0 && list->count() >= m_dropDownRowCount
                             ? m_dropDownRowCount
                             : list->count();
        list->resize(list->width(), itemHeight * std::max(rows, 1) + 4);
        // No row is selected unless an item equals the text, so ListValue gives nothing until the
        // user picks.
        list->setCurrentRow(-1);
        if (!text().isEmpty()) {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == text()) {
                    list->setCurrentRow(i);
                    break;
                }
        }
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        // The item view adds its own padding around each text.
        widest = std::max(widest + 5, list->sizeHintForColumn(0));
        // The frame is the outer width less the viewport width: frame, margins and a vertical bar
        // when shown.
        const int frame = list->width() - list->viewport()->width();
        if (widest > list->viewport()->width())
            list->resize(widest + frame, list->height());
    }
    ShowPopup(m_activeList);
}

void TXInplaceEditList::ShowPopup(QWidget *list)
{
    const QRect area
        = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QPoint editorTopLeft = mapToGlobal(QPoint(0, 0));
    QSize size = list->size();
    size.setHeight(std::min(size.height(), area.height()));
    // The list opens below the editor at its left edge minus 1. If that would pass the screen's
    // right edge, it is aligned to the editor's right edge plus 2. In right-to-left layout it is
    // aligned to the right edge plus 1 when that stays on screen.
    int x = editorTopLeft.x() - 1;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (rtl) {
        const int right = editorTopLeft.x() + width() + 1;
        if (right - size.width() >= area.left())
            x = right - size.width();
    } else if (x + size.width() > area.right() + 1) {
        x = editorTopLeft.x() + width() + 2 - size.width();
    }
    int y = editorTopLeft.y() + height();
    // Below the editor if it fits, otherwise above, otherwise pinned to the screen's bottom; the
    // height was already capped at the screen height.
    if (y + size.height() > area.bottom() + 1) {
        if (editorTopLeft.y() - size.height() >= area.top())
            y = editorTopLeft.y() - size.height();
        else
            y = area.bottom() + 1 - size.height();
    }
    list->setGeometry(QRect(QPoint(x, y), size));
    list->show();
    list->raise();
    m_listVisible = true;
    // One application-wide filter is installed for the popup's lifetime.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    update();
}

void TXInplaceEditList::HidePopup()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (m_activeList)
        m_activeList->hide();
    m_listVisible = false;
    update();
}

QVariant TXInplaceEditList::ListValue()
{
    // Gives a value only when the current item is also selected.
    if (m_activeList == m_pickList && m_pickList && m_pickList->currentItem()
        && m_pickList->currentItem()->isSelected())
        return m_pickList->currentItem()->text();
    return {};
}

void TXInplaceEditList::CloseUp(bool accept)
{
    if (!m_listVisible)
        return;
    // Releases a mouse grab held by the editor or the list, as after a drag was handed to the
    // list.
    if (QWidget *grabber = QWidget::mouseGrabber();
        grabber && (grabber == this || grabber == m_activeList))
        grabber->releaseMouse();
    // The value is read before hiding.
    const QVariant value = ListValue();
    HidePopup();
    // A cancelled close, or a list other than the pick list, writes nothing.
    if (!accept || m_activeList != m_pickList)
        return;
    if (value.isNull() || !value.isValid())
        return;
    const QString chosen = value.toString();
    // An unchanged text or a refused modification writes nothing; otherwise the choice goes in as
    // user text and is selected.
    if (chosen != text() && Grid()->CanEditModify()) {
        SetUserText(chosen);
        selectAll();
    }
}

void TXInplaceEditList::ListMouseUp(QWidget *list, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release inside the list accepts the item; one outside, as after a drag, cancels.
    const bool inside = list->rect().contains(event->position().toPoint());
    GridGuarded([&] { CloseUp(inside); });
}

void TXInplaceEditList::DoEditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick();
}

bool TXInplaceEditList::eventFilter(QObject *watched, QEvent *event)
{
    // Any other control that starts a mouse action closes the popup.
    if (m_listVisible && watched->isWidgetType()
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        // The popup's own menus (the calendar's years) are windows of their
        // own, so the whole object tree counts, not only the window.
        bool ours = watched == this;
        // Walks up the parents, so presses inside the popup or any child of it do not close it.
        for (QObject *o = watched; o && !ours && m_activeList; o = o->parent())
            ours = o == m_activeList.data();
        if (!ours)
            GridGuarded([&] { CloseUp(false); });
    }
    // The event is never consumed, so the press still reaches its target.
    return TInplaceEdit::eventFilter(watched, event);
}

void TXInplaceEditList::focusOutEvent(QFocusEvent *event)
{
    // Focus lost to a popup keeps the list open.
    if (event->reason() != Qt::PopupFocusReason)
        GridGuarded([&] { CloseUp(false); });
    TInplaceEdit::focusOutEvent(event);
}

void TXInplaceEditList::resizeEvent(QResizeEvent *event)
{
    TInplaceEdit::resizeEvent(event);
    // The text margins follow the new size.
    ApplyTextMargins();
}

void TXInplaceEditList::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    // Only the button is repainted.
    update(ButtonRect());
}

void TXInplaceEditList::stopTracking()
{
    if (m_tracking) {
        m_tracking = false;
        setPressed(false);
    }
}

void TXInplaceEditList::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A press on the button closes an open list without accepting it. Otherwise it starts
    // tracking, shows the button pressed and drops the list down when there is one; button styles
    // fire their click on release.
    if (event->button() == Qt::LeftButton && ButtonRect().contains(p)) {
        GridGuarded([&] {
            if (m_listVisible) {
                CloseUp(false);
            } else {
                m_tracking = true;
                setPressed(true);
                if (m_activeList)
                    DropDown();
            }
        });
        event->accept();
        return;
    }
    TInplaceEdit::mousePressEvent(event);
}

void TXInplaceEditList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool onButton = ButtonRect().contains(p);
    // The cursor is an arrow over the button and an I-beam elsewhere.
    setCursor(onButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (onButton != m_hot) {
        m_hot = onButton;
        update(ButtonRect());
    }
    if (m_tracking) {
        // While tracking, the pressed look follows the pointer.
        setPressed(onButton);
        if (m_listVisible && m_activeList) {
            const QPoint global = event->globalPosition().toPoint();
            const QPoint inList = m_activeList->mapFromGlobal(global);
            // Moving into the open list with the button held ends tracking, sends the list a
            // synthetic press and lets it grab the mouse. The release then reaches the list's
            // mouseReleaseEvent, which calls ListMouseUp and CloseUp.
            if (m_activeList->rect().contains(inList)) {
                stopTracking();
                // The list takes the held button over, so dragging selects.
                QWidget *target = m_activeList;
                if (auto *view = qobject_cast<QAbstractScrollArea *>(target))
                    target = view->viewport();
                const QPoint local = target->mapFromGlobal(global);
                QMouseEvent press(QEvent::MouseButtonPress,
                                  local,
                                  global,
                                  Qt::LeftButton,
                                  Qt::LeftButton,
                                  event->modifiers());
                QCoreApplication::sendEvent(target, &press);
                target->grabMouse();
            }
        }
        event->accept();
        return;
    }
    TInplaceEdit::mouseMoveEvent(event);
}

void TXInplaceEditList::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts only if the pointer is still over the button at release.
    const bool wasPressed = m_tracking && m_pressed;
    const bool wasTracking = m_tracking;
    stopTracking();
    if (wasTracking) {
        if (wasPressed && (m_editStyle == esEllipsis || m_editStyle == esDropDownButton))
            GridGuarded([&] { DoEditButtonClick(); });
        event->accept();
        return;
    }
    TInplaceEdit::mouseReleaseEvent(event);
}

void TXInplaceEditList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double clicks on the button are swallowed.
    if (ButtonRect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    ListDblClick(event);
}

void TXInplaceEditList::ListDblClick(QMouseEvent *event)
{
    // The simple style, or a grid with its own double-click handler, keeps the normal double
    // click.
    if (m_editStyle == esSimple || Grid()->HasDblClickHandler()) {
        DefaultDblClick(event);
        return;
    }
    GridGuarded([&] {
        if (m_editStyle == esEllipsis || m_editStyle == esDropDownButton) {
            DoEditButtonClick();
            return;
        }
        if (m_activeList != m_pickList || !m_pickList)
            return;
        DoGetPickListItems();
        TXPopupListBox *list = m_pickList;
        if (list->count() == 0)
            return;
        int index = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text()) {
                index = i;
                break;
            }
        // Cycles to the item after the one matching the text: with 3 items and a match at 2 it
        // wraps to 0; with no match, -1 + 1 gives the first item.
        index = (index + 1) % list->count();
        if (!Grid()->CanEditModify())
            return;
        SetUserText(list->item(index)->text());
        selectAll();
    });
    event->accept();
}

// --- the button ---------------------------------------------------------------------------------

void TXInplaceEditList::paintEvent(QPaintEvent *event)
{
    // The button is painted over the line edit after the base paint.
    TInplaceEdit::paintEvent(event);
    if (m_editStyle == esSimple)
        return;
    QPainter painter(this);
    PaintButton(painter);
}

void TXInplaceEditList::PaintButton(QPainter &p)
{
    const QRect r = ButtonRect();
    if (r.isEmpty())
        return;
    const QPalette &pal = palette();
    const bool flat = FlatButton();
    // Themed drawing is used only for non-flat buttons while themes are active.
    const bool themed = ThemesActive() && !flat;
    const bool disabled = ButtonDisabled() || !isEnabled();
    p.save();
    if (themed) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state = disabled ? QStyle::State_None : QStyle::State_Enabled;
        opt.state |= m_pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (m_hot)
            opt.state |= QStyle::State_MouseOver;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
    } else {
        p.fillRect(r, pal.color(QPalette::Button));
        if (flat)
            DrawEdge(p, r, m_pressed ? edSunkenOuter : edRaisedInner, esRect | esFlat, pal);
        else
            DrawEdge(
                p, r, m_pressed ? edSunken : edRaised, esRect | (m_pressed ? esFlat : 0u), pal);
    }
    // Unthemed pressed buttons shift their glyph one pixel right and down.
    const int shift = m_pressed && !themed ? 1 : 0;
    const QPoint centre = r.center() + QPoint(shift, shift);
    const QColor ink = disabled ? pal.color(QPalette::Disabled, QPalette::ButtonText) : Qt::black;
    if (m_editStyle == esEllipsis) {
        // E.g. a button 16 wide gives 2-pixel dots; the three dots start 4 pixels apart, centred
        // on the button's centre.
        const int w = m_buttonWidth < 8 ? 1 : m_buttonWidth / 8;
        const int y = centre.y() - w / 2;
        const int x = centre.x() - w / 2;
        for (int k = -1; k <= 1; ++k)
            p.fillRect(QRect(x + k * 2 * w, y, w, w), ink);
    } else {
        // The combo box's arrow.
        const int half = std::max(2, std::min(r.width(), r.height()) / 5);
        // E.g. a 16 x 20 button gives half 3: a triangle from 3 pixels left to 3 right, one pixel
        // above the centre, down to 2 pixels below it.
        QPolygon arrow;
        arrow << QPoint(centre.x() - half, centre.y() - half / 2)
              << QPoint(centre.x() + half, centre.y() - half / 2)
              << QPoint(centre.x(), centre.y() + half / 2 + 1);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(arrow);
    }
    // Flat buttons draw an extra inner edge on top of the glyph when pressed or hot.
    if (flat) {
        if (m_pressed)
            DrawEdge(p, r, edSunkenInner, esRect, pal);
        else if (m_hot)
            DrawEdge(p, r, edRaisedInner, esRect, pal);
    }
    p.restore();
}
