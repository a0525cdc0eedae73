// The grid's keyboard and editing: what the in-place editor may show and
// change, the edit style of a cell, the keys that move between cells and
// records, insert, append and delete records, toggle check boxes and open
// the editor, and what happens when the focus leaves the grid.

#include "src/grid/XDBGrids.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XGridDataLinks.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;
using platform::db::FieldType;

namespace {

// Types the editor shows as text only when something converts them.
bool isTextlessType(FieldType type)
{
    // Memo, Blob, nested DataSet and Unknown fields count as textless; CellReadOnly treats such a
    // cell as read-only unless the field has an onSetText handler or it is a memo the column lets
    // the user edit.
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::DataSet
           || type == FieldType::Unknown;
}

// The characters a field takes while being typed into.
bool fieldAcceptsChar(const Field &field, QChar ch)
{
    // The decimal separator is read from the display settings on every call, so a change to those
    // settings applies from the next key typed.
    const QChar decimal = platform::db::displaySettings().decimalSeparator;
    switch (field.dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-');
    // Float accepts E or e for an exponent, as in 1.5e3, while BCD accepts no exponent; every
    // other type, strings and dates included, takes any character.
    case FieldType::Float:
        return ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == decimal
               || ch == QLatin1Char('E') || ch == QLatin1Char('e');
    case FieldType::BCD:
        return ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == decimal;
    default:
        return true;
    }
}

} // namespace

// --- what the editor may do ------------------------------------------------------------------

TInplaceEdit *TXCustomDBGrid::CreateEditor()
{
    // Creating the database editor here is what lets GridEditor's cast succeed; the grid owns the
    // returned editor.
    auto *editor = new TXDBGridInplaceEdit(this);
    return editor;
}

TXDBGridInplaceEdit *TXCustomDBGrid::GridEditor() const
{
    // qobject_cast gives null when there is no editor or it is of another class, so every caller
    // checks the result.
    return qobject_cast<TXDBGridInplaceEdit *>(InplaceEditor());
}

bool TXCustomDBGrid::CanEditShow()
{
    // While m_layoutLock is above zero the editor is never shown.
    if (m_layoutLock > 0 || !TCustomGrid::CanEditShow())
        return false;
    TXColumn *c = SelectedColumn();
    if (!c || !c->CanShowEditor())
        return false;
    // An editor over a cell that refuses every key would still look like a
    // field to fill (an edit mask shows its blanks) and swallow the typing.
    TXListKind kind = lkPickList;
    // A read-only cell still gets an editor when its style is anything but esSimple, so its button
    // or list stays reachable; the list kind computed here is discarded.
    return !CellReadOnly() || ColumnEditStyle(c, kind) != esSimple;
}

bool TXCustomDBGrid::CellReadOnly()
{
    // Checks go from the grid to the link, then the column, then the field; the first that refuses
    // makes the cell read-only.
    if (m_readOnly || !LinkActive() || m_dataLink->readOnly())
        return true;
    TXColumn *c = SelectedColumn();
    if (!c || c->ReadOnly())
        return true;
    Field *f = c->GetField();
    if (!f || !f->canModify())
        return true;
    // For example, a Blob field with no onSetText is read-only, while a Memo field whose column
    // has EditMemo set stays editable.
    return isTextlessType(f->dataType()) && !f->onSetText
           && !(f->dataType() == FieldType::Memo && c->EditMemo());
}

bool TXCustomDBGrid::CanEditModify()
{
    if (CellReadOnly())
        return false;
    // Asks the link to put the record in edit; if it is still not editing afterwards, the edit is
    // refused. Marking the link modified also makes untouchedInsert treat an inserted row as
    // touched.
    m_dataLink->edit();
    const bool editing = m_dataLink->editing();
    if (editing)
        m_dataLink->Modified();
    return editing;
}

bool TXCustomDBGrid::CanEditAcceptKey(QChar key)
{
    // With no active link, no column or no field, every key is refused.
    if (!LinkActive())
        return false;
    TXColumn *c = SelectedColumn();
    Field *f = c ? c->GetField() : nullptr;
    return f && fieldAcceptsChar(*f, key);
}

namespace {

bool pickTextApplies(TXColumn *c)
{
    // When the column shows pick text in place of the field's value, GetEditLimit and GetEditMask
    // drop the field's size limit and edit mask, so that text is neither cut short nor forced
    // through the mask.
    return c->PickOptions().Contains(poSelectPickText) && c->HasPickText()
           && !c->PickText().isEmpty();
}

} // namespace

int TXCustomDBGrid::GetEditLimit()
{
    TXColumn *c = SelectedColumn();
    Field *f = c ? c->GetField() : nullptr;
    // Non-string fields, a missing field and pick-text columns all get 0 rather than a size.
    if (!f || f->dataType() != FieldType::String || pickTextApplies(c))
        return 0;
    // A field that both shows and takes its text through its own handlers
    // (a CPF or CNPJ typed or pasted with its punctuation) stores fewer
    // characters than the clerk types: it judges the whole text itself.
    if (f->onGetText && f->onSetText)
        return 0;
    // For example, a String field of size 11 limits the editor to 11 characters.
    return f->size();
}

QString TXCustomDBGrid::GetEditMask(int col, int row)
{
    (void)row;
    // The row is unused because the column reads its text from the current record, not from a row
    // index.
    TXColumn *c = ColumnAtRaw(col);
    if (!LinkActive() || !c || pickTextApplies(c))
        return {};
    Field *f = c->GetField();
    return f ? f->editMask() : QString();
}

QString TXCustomDBGrid::GetEditText(int col, int row)
{
    (void)row;
    TXColumn *c = ColumnAtRaw(col);
    // The text is cached in m_editText, which is empty when the link is inactive or the column is
    // missing.
    m_editText = LinkActive() && c ? c->GetEditText() : QString();
    return m_editText;
}

void TXCustomDBGrid::SetEditText(int col, int row, const QString &value)
{
    (void)col, (void)row;
    // Only the cached text changes; nothing is written to the field here.
    m_editText = value;
}

TXEditStyle TXCustomDBGrid::GetEditStyle(int col, int row)
{
    (void)row;
    TXListKind kind = lkPickList;
    // The editor's list kind is set only for drop-down lists, so for other styles it keeps
    // whatever kind the last drop-down list cell gave it.
    const TXEditStyle style = ColumnEditStyle(ColumnAtRaw(col), kind);
    if (style == esDropDownList)
        if (TXDBGridInplaceEdit *e = GridEditor())
            e->SetListKind(kind);
    return style;
}

TXEditStyle TXCustomDBGrid::ColumnEditStyle(TXColumn *c, TXListKind &kind) const
{
    // Every path starts from a simple edit and a pick list, and only the cases below change them.
    kind = lkPickList;
    TXEditStyle style = esSimple;
    Field *f = c ? c->GetField() : nullptr;
    if (c) {
        switch (c->ButtonStyle()) {
        case cbsEllipsis:
            style = esEllipsis;
            break;
        case cbsNone:
            break;
        case cbsDropDown:
        case cbsDropDownMenu:
            style = esDropDownButton;
            break;
        // Calendar and calculator buttons force their popups whatever the field type. cbsAuto is
        // the only case that uses the field, and it never picks the calculator.
        case cbsCalendar:
            style = esDropDownList;
            kind = lkCalendar;
            break;
        case cbsCalculator:
            style = esDropDownList;
            kind = lkCalculator;
            break;
        case cbsAuto:
            if (!f)
                break;
            // For a lookup field, the key is the field of its own data set that keyFields names. A
            // column with its own lookup data set and key field uses its own field as the key.
            if (f->isLookup() || (c->LookupDataSet() && !c->LookupKeyField().isEmpty())) {
                Field *key
                    = f->isLookup() && f->dataSet() ? f->dataSet()->findField(f->keyFields()) : f;
                // The column's ReadOnly counts here only when it was set explicitly on the column.
                const bool columnReadOnly = c->IsAssigned(cvReadOnly) && c->ReadOnly();
                if (key && key->canModify() && !columnReadOnly && !key->readOnly() && LinkActive()
                    && !m_dataLink->readOnly()) {
                    style = esDropDownList;
                    kind = lkLookupList;
                }
            } else if (pickTextApplies(c)
                       || (c->HasPickList() && !c->PickList().isEmpty() && !c->ReadOnly())) {
                // A pick list keeps the lkPickList kind. It also applies to a read-only column
                // that shows pick text, because pickTextApplies does not look at ReadOnly.
                style = esDropDownList;
            } else if ((f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime)
                       && !c->ReadOnly()) {
                style = esDropDownList;
                kind = lkCalendar;
            } else if (f->dataType() == FieldType::DataSet) {
                // A nested data set gets an ellipsis button, which EditButtonClick uses to open
                // its grid.
                style = esEllipsis;
            }
            break;
        }
    }
    return style;
}

void TXCustomDBGrid::EditButtonClick()
{
    // An assigned handler replaces the default action completely, so the nested data set grid
    // opens only when no handler is set.
    if (OnEditButtonClick) {
        OnEditButtonClick(this);
        return;
    }
    TXColumn *c = SelectedColumn();
    Field *f = c ? c->GetField() : nullptr;
    if (f && f->dataType() == FieldType::DataSet)
        ShowNestedDataSetGrid(c);
}

// --- columns -----------------------------------------------------------------------------------

void TXCustomDBGrid::GoToColumn(int rawCol, int direction)
{
    // Pending edit text is written back before the column changes.
    m_dataLink->UpdateData();
    // Clamps the target to the range FixedCols through ColCount-1.
    rawCol = std::min(rawCol, ColCount() - 1);
    rawCol = std::max(rawCol, TCustomGrid::FixedCols());
    if (direction != 0) {
        // Skips hidden columns (width 0 or less) in the given direction. For example, with column
        // 3 hidden, a move to 3 with direction 1 lands on 4. If the walk runs off either edge,
        // nothing moves. With direction 0 a hidden column can be selected.
        while (rawCol >= TCustomGrid::FixedCols() && rawCol < ColCount() && ColWidths(rawCol) <= 0)
            rawCol += direction;
        if (rawCol < TCustomGrid::FixedCols() || rawCol >= ColCount())
            return;
    }
    if (rawCol == Col())
        return;
    // m_colExiting keeps an OnColExit handler that moves the column itself from running the
    // handler again. If the handler changed Col, its move stands and this one is dropped. The flag
    // is cleared even when the handler throws.
    if (OnColExit && !m_colExiting) {
        const int before = Col();
        m_colExiting = true;
        try {
            OnColExit(this);
        } catch (...) {
            m_colExiting = false;
            throw;
        }
        m_colExiting = false;
        if (Col() != before)
            return;
    }
    if (!m_options.Contains(dgAlwaysShowEditor))
        HideEditor();
    SetCol(rawCol);
    // The input method is set after SetCol so that it follows the newly selected column.
    applyEditorIme();
    if (OnColEnter)
        OnColEnter(this);
}

void TXCustomDBGrid::applyEditorIme()
{
    // Only on Far East systems: a column whose ImeMode is imDisable turns the input method off for
    // both the grid and its editor.
    if (!IsFarEastSystem())
        return;
    TXColumn *c = SelectedColumn();
    const bool enabled = !c || c->ImeMode() != imDisable;
    setAttribute(Qt::WA_InputMethodEnabled, enabled);
    if (TInplaceEdit *e = InplaceEditor())
        e->setAttribute(Qt::WA_InputMethodEnabled, enabled);
}

namespace {

// A column the Tab key stops at.
bool tabStop(TXColumn *c, bool linkActive)
{
    // Calculated and internal-calc fields are skipped. A lookup field is a stop only when the key
    // field in its own data set can be written.
    if (!c || !c->Showing() || c->ReadOnly() || !linkActive)
        return false;
    Field *f = c->GetField();
    if (!f || f->fieldKind() == platform::db::FieldKind::Calculated
        || f->fieldKind() == platform::db::FieldKind::InternalCalc)
        return false;
    if (f->isLookup()) {
        Field *key = f->lookupDataSet() && !f->keyFields().isEmpty() && f->dataSet()
                         ? f->dataSet()->findField(f->keyFields())
                         : nullptr;
        return key && !key->readOnly();
    }
    return !f->readOnly();
}

} // namespace

// --- rows ----------------------------------------------------------------------------------------

bool TXCustomDBGrid::untouchedInsert() const
{
    // True for a record in Insert state that nothing has changed yet, neither through the data set
    // nor through the link.
    platform::db::DataSet *ds = DataSet();
    return ds && ds->state() == DataSetState::Insert && !ds->modified()
           && !m_dataLink->IsModified();
}

void TXCustomDBGrid::nextRow(bool select, bool mayAppend)
{
    platform::db::DataSet *ds = DataSet();
    // On an untouched insert at Eof, Down does nothing, so no second blank row is added. Elsewhere
    // the empty insert is cancelled instead of stepping the selection.
    if (untouchedInsert()) {
        if (m_dataLink->Eof())
            return;
        ds->cancel();
    } else {
        selectionStep(select, 1);
    }
    // A new record is appended only at Eof and only under the same permissions insertRecord
    // checks; pending updates are flushed first.
    if (mayAppend && !m_options.Contains(dgAllowInsertOff) && m_dataLink->Eof() && ds->canModify()
        && !m_readOnly && m_options.Contains(dgEditing)) {
        FlushPendingUpdates();
        ds->append();
    }
}

void TXCustomDBGrid::priorRow(bool select)
{
    // Up from an untouched appended row at Eof removes that row instead of moving.
    if (untouchedInsert() && m_dataLink->Eof())
        DataSet()->cancel();
    else
        selectionStep(select, -1);
}

void TXCustomDBGrid::tabMove(bool forward)
{
    // Walks column by column, wrapping to the next or prior record at either edge. For example,
    // with ColCount 4 and FixedCols 1, going forward from column 3 calls nextRow, which may
    // append, and continues at column 1. The walk stops at the first tab stop, or on reaching the
    // starting column again.
    int col = Col();
    const int original = col;
    const int first = TCustomGrid::FixedCols();
    BeginUpdate();
    try {
        while (true) {
            col += forward ? 1 : -1;
            if (col >= ColCount()) {
                nextRow(false, true);
                col = first;
            } else if (col < first) {
                priorRow(false);
                col = ColCount() - 1;
            }
            if (col == original)
                break;
            if (tabStop(ColumnAtRaw(col), LinkActive())) {
                GoToColumn(col, 0);
                break;
            }
        }
    } catch (...) {
        // EndUpdate pairs with BeginUpdate even when a move throws.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TXCustomDBGrid::insertRecord()
{
    platform::db::DataSet *ds = DataSet();
    if (m_options.Contains(dgAllowInsertOff) || !ds->canModify() || m_readOnly
        || !m_options.Contains(dgEditing))
        return;
    // The selection is cleared and pending updates flushed before the insert.
    selectionReset();
    FlushPendingUpdates();
    ds->insert();
}

void TXCustomDBGrid::DeleteRecords()
{
    if (m_options.Contains(dgAllowDeleteOff) || m_readOnly || !LinkActive())
        return;
    platform::db::DataSet *ds = DataSet();
    if (ds->isEmpty() || !ds->canModify())
        return;
    if (m_options.Contains(dgConfirmDelete)) {
        // Fewer than two selected rows, zero included, asks about one record.
        const QString question = m_selectedRows->Count() < 2
                                     ? QString::fromLatin1(xgrid::kDeleteRecord)
                                     : QString::fromLatin1(xgrid::kDeleteSelected);
        if (!GridConfirm(question))
            return;
    }
    // With no selection the current record is deleted; otherwise every selected row is.
    if (m_selectedRows->Count() == 0)
        ds->deleteRecord();
    else
        m_selectedRows->DeleteSelected();
}

// --- keys
// ------------------------------------------------------------------------------------------

void TXCustomDBGrid::KeyDownEvent(int &key, Qt::KeyboardModifiers shift)
{
    // A handler can set key to 0 to consume it, and KeyDown then returns at once.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TXCustomDBGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    m_lastShiftState = shift;
    KeyDownEvent(key, shift);
    if (key == 0 || !LinkActive())
        return;
    // In right-to-left layouts Left and Right swap, so the code below sees the logical direction.
    if (UseRightToLeftAlignment()) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Right;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Left;
    }
    platform::db::DataSet *ds = DataSet();
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shifted = shift & Qt::ShiftModifier;
    const bool alt = shift & Qt::AltModifier;
    const bool extended = m_options.Contains(dgMultiSelect) && m_options.Contains(dgExtendedSelect);
    const bool rowScroll = m_options.Contains(dgRowSelect) && m_options.Contains(dgRowScroll);
    // Handled keys are set to 0 at the end to mark them consumed, while unknown keys return
    // unchanged.
    const int handled = key;

    // With extended multi-select, Shift+PageUp or PageDown selects a page of records.
    if (extended && shifted && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        pageSelect(key == Qt::Key_PageUp ? -1 : 1);
        key = 0;
        return;
    }
    if (ctrl) {
        // Ctrl+Shift+End or Home extends the selection record by record to the last or first
        // record; the selection update is closed even on failure.
        if (extended && shifted && (key == Qt::Key_End || key == Qt::Key_Home)) {
            BeginSelectionUpdate();
            try {
                if (key == Qt::Key_End)
                    while (!m_dataLink->Eof())
                        nextRow(true, false);
                else
                    while (!m_dataLink->Bof())
                        priorRow(true);
            } catch (...) {
                EndSelectionUpdate();
                throw;
            }
            EndSelectionUpdate();
            key = 0;
            return;
        }
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            selectionReset();
            if (key == Qt::Key_PageUp || key == Qt::Key_Up) {
                // Moves to the top visible record: with activeRecord 4, MoveBy(-4). Moving down,
                // with recordCount 10 and active 4, MoveBy(5) lands on the last buffered row.
                m_dataLink->MoveBy(-m_dataLink->activeRecord());
            } else if (key == Qt::Key_PageDown || key == Qt::Key_Down) {
                m_dataLink->MoveBy(m_dataLink->recordCount() - 1 - m_dataLink->activeRecord());
            } else {
                // The m_suppressResize counter is raised around first and last, and lowered again
                // even if they throw.
                ++m_suppressResize;
                try {
                    if (key == Qt::Key_End)
                        ds->last();
                    else
                        ds->first();
                } catch (...) {
                    --m_suppressResize;
                    throw;
                }
                --m_suppressResize;
            }
            break;
        case Qt::Key_Left:
            // Row scrolling shifts the view by a page of visible columns, at least one.
            if (rowScroll)
                SetLeftCol(LeftCol() - std::max(1, VisibleColCount()));
            else
                GoToColumn(m_indicatorOffset, 1);
            break;
        case Qt::Key_Right:
            if (rowScroll)
                SetLeftCol(LeftCol() + std::max(1, VisibleColCount()));
            else
                GoToColumn(ColCount() - 1, -1);
            break;
        case Qt::Key_Delete:
            DeleteRecords();
            break;
        case Qt::Key_A:
            // Ctrl+A selects all only when Control is the sole one of the three modifiers held.
            if ((shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
                    == Qt::ControlModifier
                && extended)
                SelectAllRows();
            break;
        default:
            // Other Ctrl combinations leave key unchanged and skip the plain-key handling below.
            return;
        }
        if (key == handled)
            key = 0;
        return;
    }
    switch (key) {
    case Qt::Key_Tab:
        // Alt+Tab is left to the system.
        if (alt)
            return;
        tabMove(!shifted);
        break;
    case Qt::Key_Escape:
        // The Korean escape flag is cleared by the next KeyPress.
        if (IsKoreanSystem())
            m_koreanEscape = true;
        m_dataLink->Reset();
        selectionReset();
        if (!m_options.Contains(dgAlwaysShowEditor))
            HideEditor();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        selectionReset();
        // PageUp and PageDown move by the number of visible data rows.
        m_dataLink->MoveBy(key == Qt::Key_PageUp ? -VisibleDataRows() : VisibleDataRows());
        break;
    case Qt::Key_End:
    case Qt::Key_Home:
        // Home and End scroll when rows scroll, jump to the first or last record with one column
        // or row select, and otherwise go to the first or last visible column.
        if (rowScroll) {
            SetLeftCol(key == Qt::Key_End ? MaxLeftCol() : TCustomGrid::FixedCols());
        } else if (m_showingColumns.size() == 1 || m_options.Contains(dgRowSelect)) {
            selectionReset();
            if (key == Qt::Key_End)
                ds->last();
            else
                ds->first();
        } else if (key == Qt::Key_End) {
            GoToColumn(ColCount() - 1, -1);
        } else {
            GoToColumn(m_indicatorOffset, 1);
        }
        break;
    case Qt::Key_Left:
        if (rowScroll)
            SetLeftCol(LeftCol() - 1);
        else if (m_options.Contains(dgRowSelect))
            priorRow(false);
        else
            GoToColumn(Col() - 1, -1);
        break;
    case Qt::Key_Right:
        if (rowScroll)
            SetLeftCol(LeftCol() + 1);
        else if (m_options.Contains(dgRowSelect))
            nextRow(false, true);
        else
            GoToColumn(Col() + 1, 1);
        break;
    case Qt::Key_Up:
        // Up and Down extend the selection, and Down may append a record at Eof.
        priorRow(true);
        break;
    case Qt::Key_Down:
        nextRow(true, true);
        break;
    case Qt::Key_Insert:
        insertRecord();
        break;
    case Qt::Key_F2:
        // F2 opens the editor only when the column allows one.
        if (TXColumn *c = SelectedColumn(); c && c->CanShowEditor())
            ShowEditor();
        break;
    default:
        return;
    }
    if (key == handled)
        key = 0;
}

void TXCustomDBGrid::KeyPress(QChar &key)
{
    m_koreanEscape = false;
    const bool enter = key == QLatin1Char('\r') || key == QLatin1Char('\n');
    TXColumn *c = SelectedColumn();
    // Enter or Space toggles a check-box column unless its toggle is custom, provided the column
    // shows an editor and is either unbound or in a grid that allows editing; the key is consumed.
    if ((enter || key == QLatin1Char(' ')) && c && c->CheckBox()
        && c->CheckBoxToggle() != ctCustomToggle && c->ShowEdit()
        && (c->FieldName().isEmpty() || m_options.Contains(dgEditing))) {
        c->ToggleCheckBox();
        key = QChar();
        return;
    }
    // Enter writes the pending edit unless the editor is always shown.
    if (enter && !m_options.Contains(dgAlwaysShowEditor))
        m_dataLink->UpdateData();
    if (OnKeyPress) {
        OnKeyPress(this, key);
        // A handler that nulls the key keeps the base grid from seeing it.
        if (key.isNull())
            return;
    }
    TCustomGrid::KeyPress(key);
}

void TXCustomDBGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TXCustomDBGrid::keyPressEvent(QKeyEvent *event)
{
    // A key typed outside the editor lets the popup open by itself again.
    if (!EditorMode())
        if (TXDBGridInplaceEdit *e = GridEditor())
            e->SetAutoDropDownCell(-1, -1);
    // The event is always accepted, so it never reaches the parent widget.
    GridGuarded([&] { TCustomGrid::keyPressEvent(event); });
    event->accept();
}

void TXCustomDBGrid::keyReleaseEvent(QKeyEvent *event)
{
    // Updating the shift state on release keeps m_lastShiftState current between presses.
    m_lastShiftState = event->modifiers();
    TCustomGrid::keyReleaseEvent(event);
}

void TXCustomDBGrid::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text (an input method, a dead key) opens the editor with it.
    GridGuarded([&] {
        // Composed text opens the editor only when editing is allowed and it is not already open,
        // then goes to the visible editor after it takes the focus.
        if (!EditorMode() && m_options.Contains(dgEditing)
            && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
            ShowEditor();
        if (TInplaceEdit *e = InplaceEditor(); e && e->isVisible()) {
            e->setFocus();
            QCoreApplication::sendEvent(e, event);
        }
    });
    event->accept();
}

// --- leaving the grid
// -------------------------------------------------------------------------------

void TXCustomDBGrid::focusChanged(QWidget *old, QWidget *now)
{
    // m_exiting keeps focus changes caused by DoExit itself from starting it again, and changes to
    // another window are ignored.
    if (m_exiting || !old || !now || now->window() != window())
        return;
    auto inside = [this](QWidget *w) {
        return w == this || isAncestorOf(w);
    };
    // Runs only when the focus moves from the grid or one of its children, such as the editor, to
    // a widget outside it.
    if (!inside(old) || inside(now))
        return;
    GridGuarded([&] { DoExit(); });
}

void TXCustomDBGrid::DoExit()
{
    if (LinkActive()) {
        m_exiting = true;
        try {
            // With dgCancelOnExit an untouched insert is dropped; otherwise the pending edit is
            // written. If either throws, the focus returns to the grid and the flag is cleared.
            if (m_options.Contains(dgCancelOnExit) && untouchedInsert())
                DataSet()->cancel();
            else
                m_dataLink->UpdateData();
        } catch (...) {
            setFocus(Qt::OtherFocusReason);
            m_exiting = false;
            throw;
        }
        m_exiting = false;
    }
    // A grid without the focus shows its cells, not an editor: the editor
    // follows the data only while the grid can show it, so one left open
    // would keep the text of a row that another control has since replaced
    // or removed (a master row deleted in another grid), and typing into it
    // later would store that text in whatever row is current then.
    if (!m_options.Contains(dgAlwaysShowEditor))
        HideEditor();
}
