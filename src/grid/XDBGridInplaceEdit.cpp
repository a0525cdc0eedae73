/*
 * Implements the grid's in-place cell editor and its drop-down lists. TXDBGridInplaceEdit picks
 * the popup for the selected column by m_listKind: a pick list, a lookup list filled from a
 * dataset, a calendar or a calculator, each created on first use. DropDown loads and shows the
 * popup, ListValue reads it, and CloseUp writes the choice into the lookup target field or the
 * cell's edit text. Keypad plus and minus, Delete, and double clicks in the list step through or
 * clear values without opening the list. ToolTip events show the column's editor hint.
 */
#include "src/grid/XDBGridInplaceEdit.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridStyle.h"
#include "src/grid/XPopupCalculator.h"
#include "src/grid/XPopupCalendar.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>

using platform::db::DataSet;
using platform::db::Field;
using platform::db::FieldType;

namespace {

bool sameKey(const QVariant &a, const QVariant &b)
{
    // Two nulls match, and a null never matches a value. Otherwise values match when equal or when
    // their string forms are, so an integer 5 matches the string "5".
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b || a.toString() == b.toString();
}

} // namespace

// --- TXPopupDataList -----------------------------------------------------------------------

TXPopupDataList::TXPopupDataList(TXInplaceEditList *editor)
    : TXPopupListBox(editor)
{}

void TXPopupDataList::Load(DataSet *dataSet, const QString &keyField, const QString &listFields)
{
    // One row per record holds the listed fields' display texts joined by two spaces, and the key
    // value in Qt::UserRole. Field names are split at semicolons; none lists the key field.
    // Controls are re-enabled on both paths, and the starting record is restored by bookmark when
    // still valid.
    clear();
    if (!dataSet || !dataSet->active())
        return;
    Field *key = dataSet->fieldByName(keyField);
    std::vector<Field *> shown;
    for (const QString &name : listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        shown.push_back(dataSet->fieldByName(name.trimmed()));
    if (shown.empty())
        shown.push_back(key);
    const QByteArray mark = dataSet->bookmark();
    dataSet->disableControls();
    try {
        dataSet->first();
        while (!dataSet->eof()) {
            QStringList parts;
            for (Field *f : shown)
                parts << f->displayText();
            auto *row = new QListWidgetItem(parts.join(QStringLiteral("  ")), this);
            row->setData(Qt::UserRole, key->value());
            dataSet->next();
        }
        if (!mark.isEmpty() && dataSet->bookmarkValid(mark))
            dataSet->gotoBookmark(mark);
    } catch (...) {
        dataSet->enableControls();
        throw;
    }
    dataSet->enableControls();
}

void TXPopupDataList::SetKeyValue(const QVariant &value)
{
    // Clears the current row and selection first, so a null or missing key leaves nothing
    // selected; the first row whose key matches becomes current.
    setCurrentRow(-1);
    clearSelection();
    if (value.isNull())
        return;
    for (int i = 0; i < count(); ++i)
        if (sameKey(item(i)->data(Qt::UserRole), value)) {
            setCurrentRow(i);
            return;
        }
}

QVariant TXPopupDataList::KeyValue() const
{
    const QListWidgetItem *current = currentItem();
    // Returns null unless the current row is also selected, so a list with no chosen row yields no
    // key.
    if (!current || !current->isSelected())
        return {};
    return current->data(Qt::UserRole);
}

// --- TXDBGridInplaceEdit ---------------------------------------------------------------------

TXDBGridInplaceEdit::TXDBGridInplaceEdit(TXCustomDBGrid *grid)
    : TXInplaceEditList(grid)
    , m_dbGrid(grid)
{
    OnEditButtonClick = [this] {
        // The edit button callback goes straight to the grid's EditButtonClick.
        m_dbGrid->EditButtonClick();
    };
}

TXDBGridInplaceEdit::~TXDBGridInplaceEdit() = default;

TXColumn *TXDBGridInplaceEdit::column() const
{
    // The editor always works on the grid's selected column, so every column-dependent choice
    // below follows the selection.
    return m_dbGrid->SelectedColumn();
}

TXPopupDataList *TXDBGridInplaceEdit::DataList()
{
    // Created on first use; later calls reuse the same list.
    if (!m_dataList)
        m_dataList = new TXPopupDataList(this);
    return m_dataList;
}

QWidget *TXDBGridInplaceEdit::CreateCalendar()
{
    auto *calendar = new TXPopupCalendar(m_dbGrid, this);
    // The popup's CloseUp goes back to this editor's CloseUp, so dates and results take the same
    // path as list choices.
    calendar->CloseUp = [this](bool accept) { CloseUp(accept); };
    return calendar;
}

QWidget *TXDBGridInplaceEdit::CreateCalculator()
{
    auto *calculator = new TXPopupCalculator(m_dbGrid, this);
    calculator->CloseUp = [this](bool accept) { CloseUp(accept); };
    return calculator;
}

QWidget *TXDBGridInplaceEdit::Calendar()
{
    if (!m_calendar)
        m_calendar = CreateCalendar();
    return m_calendar;
}

QWidget *TXDBGridInplaceEdit::Calculator()
{
    if (!m_calculator)
        m_calculator = CreateCalculator();
    return m_calculator;
}

QWidget *TXDBGridInplaceEdit::popupOfKind()
{
    switch (m_listKind) {
    case lkLookupList:
        return DataList();
    case lkCalendar:
        return Calendar();
    case lkCalculator:
        return Calculator();
    case lkPickList:
        break;
    }
    // Pick lists use the base class's list box.
    return PickListBox();
}

bool TXDBGridInplaceEdit::FlatButton() const
{
    return m_dbGrid->UsesFlatScrollBars();
}

TListBorder TXDBGridInplaceEdit::ListBorderStyle() const
{
    return m_dbGrid->EffectiveListBorder();
}

void TXDBGridInplaceEdit::ApplyScrollProps()
{
    if (!m_dbGrid->UsesFlatScrollBars())
        return;
    // Flat scroll bar settings go to the pick list and, once created, the lookup list; the
    // calendar and calculator are left alone.
    for (QWidget *popup :
         {static_cast<QWidget *>(PickListBox()), static_cast<QWidget *>(m_dataList)})
        if (popup)
            m_dbGrid->ScrollProp().ApplyScrollProp(popup);
}

void TXDBGridInplaceEdit::UpdateContents()
{
    // The base class first sets the editor up for the new cell; drop-down-list editors then
    // activate the popup chosen by m_listKind.
    TXInplaceEditList::UpdateContents();
    TXColumn *c = column();
    if (EditStyle() == esDropDownList)
        SetActiveList(popupOfKind());
    // Colour, read-only state, font and reading order of the cell.
    QPalette pal = m_dbGrid->palette();
    const TColor colour = m_dbGrid->EditorColor();
    // clNone gives the window colour, clDefault the tool-tip background, and any other colour is
    // used as is.
    pal.setColor(QPalette::Base,
                 colour == clNone      ? ColorToQColor(clWindow, pal)
                 : colour == clDefault ? pal.color(QPalette::ToolTipBase)
                                       : ColorToQColor(colour, pal));
    if (c)
        pal.setColor(QPalette::Text, ColorToQColor(c->Font().Color(), pal));
    setPalette(pal);
    // Read-only also when the base found the whole cell so.
    setReadOnly(isReadOnly()
                || (c && (c->ReadOnly() || c->PickOptions().Contains(poDropDownList))));
    if (c)
        setFont(c->Font().Font());
    const bool rtl = m_dbGrid->UseRightToLeftAlignment() && !(c && c->SuppressRTL());
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    ApplyTextMargins();
    // Calendar and calculator popups copy the editor's look.
    if (auto *value = dynamic_cast<IXPopupValue *>(ActiveList()))
        value->UpdateLook(*this);
    ApplyScrollProps();
    // The popup that opens by itself on entering a cell.
    const int col = m_dbGrid->Col();
    const int row = m_dbGrid->Row();
    // m_autoCol and m_autoRow remember the cell the auto drop-down last ran for, so F2 fires once
    // per cell entered; m_autoCol -2 turns this off. The key press is posted, so it is handled
    // after this update returns.
    if (m_autoCol != -2 && (col != m_autoCol || row != m_autoRow)) {
        m_autoCol = col;
        m_autoRow = row;
        if (c && c->ListOptions().Contains(loAutoDropDown) && EditStyle() != esSimple)
            QCoreApplication::postEvent(
                this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
    }
}

TXDBGridInplaceEdit::Lookup TXDBGridInplaceEdit::lookup() const
{
    // For a lookup field, the list comes from the field's lookup dataset and the choice goes into
    // the field named by its key fields. For a plain field, the column gives the dataset and key,
    // and the field itself receives the choice. List fields default to the result field or the key
    // field.
    Lookup l;
    TXColumn *c = column();
    Field *f = c ? c->GetField() : nullptr;
    if (!f)
        return l;
    if (f->isLookup()) {
        l.dataSet = f->lookupDataSet();
        l.keyField = f->lookupKeyFields();
        l.listFields
            = c->LookupListFields().isEmpty() ? f->lookupResultField() : c->LookupListFields();
        l.target = f->dataSet() ? f->dataSet()->findField(f->keyFields()) : nullptr;
    } else {
        l.dataSet = c->LookupDataSet();
        l.keyField = c->LookupKeyField();
        l.listFields
            = c->LookupListFields().isEmpty() ? c->LookupKeyField() : c->LookupListFields();
        l.target = f;
    }
    return l;
}

void TXDBGridInplaceEdit::DropDown()
{
    // Does nothing when a list is already open or no popup is active; the popup is the column's
    // drop-down width or the editor's width plus 2, whichever is larger.
    if (ListVisible() || !ActiveList())
        return;
    TXColumn *c = column();
    const int width = std::max(c ? c->DropDownWidth() : 0, this->width() + 2);
    switch (m_listKind) {
    case lkCalendar:
    case lkCalculator:
        if (auto *value = dynamic_cast<IXPopupValue *>(ActiveList())) {
            // A mask with nothing typed into it is an empty cell.
            QString cellText = text();
            if (!inputMask().isEmpty()
                && !std::any_of(cellText.cbegin(), cellText.cend(),
                                [](QChar ch) { return ch.isLetterOrNumber(); }))
                cellText.clear();
            value->SetValueText(cellText);
        }
        ShowPopup(ActiveList());
        return;
    case lkLookupList: {
        TXPopupDataList *list = DataList();
        const Lookup l = lookup();
        if (!l.dataSet)
            return;
        if (!l.dataSet->active()) {
            // A closed lookup dataset is opened here and remembered in m_openedLookup, so CloseUp
            // closes it again; one already open stays open.
            l.dataSet->open();
            m_openedLookup = l.dataSet;
        }
        list->SetListBorder(ListBorderStyle());
        list->TakeLook(palette(), font());
        list->SetKeyValue(QVariant());
        list->Load(l.dataSet, l.keyField, l.listFields);
        // After loading, the row matching the target field's current value is selected.
        list->SetKeyValue(l.target ? l.target->value() : QVariant());
        // The column's row count is capped at the rows loaded, or all rows show when it is unset,
        // and never fewer than one row; e.g. 8 wanted and 5 loaded gives 5 rows plus 4 pixels.
        const int rows = c && c->DropDownRows() > 0 ? std::min(c->DropDownRows(), list->count())
                                                    : list->count();
        list->resize(width, list->ItemHeight() * std::max(rows, 1) + 4);
        ShowPopup(list);
        return;
    }
    case lkPickList:
        break;
    }
    TXPopupListBox *list = PickListBox();
    list->clear();
    if (c) {
        // With poSelectPickText and a non-empty pick text, the pick text is listed instead of the
        // pick list.
        const bool pickText = c->PickOptions().Contains(poSelectPickText) && c->HasPickText()
                              && !c->PickText().isEmpty();
        list->addItems(pickText ? c->PickText()
                                : (c->HasPickList() ? c->PickList() : QStringList()));
        SetDropDownRowCount(c->DropDownRows());
    }
    list->resize(width, list->height());
    TXInplaceEditList::DropDown();
}

QVariant TXDBGridInplaceEdit::ListValue()
{
    // Calendar and calculator give their value text; the lookup list gives its selected key, or
    // null when none is selected.
    switch (m_listKind) {
    case lkCalendar:
    case lkCalculator:
        if (auto *value = dynamic_cast<IXPopupValue *>(ActiveList()))
            return value->ValueText();
        return {};
    case lkLookupList:
        return m_dataList ? m_dataList->KeyValue() : QVariant();
    case lkPickList:
        break;
    }
    return TXInplaceEditList::ListValue();
}

void TXDBGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    // A mouse grab still held is released before the popup hides.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The value is read before the popup hides; a lookup dataset this editor opened is closed even
    // when the choice is cancelled.
    const QVariant value = ListValue();
    HidePopup();
    if (m_openedLookup) {
        DataSet *opened = m_openedLookup;
        m_openedLookup = nullptr;
        opened->close();
    }
    if (!accept)
        return;
    TXColumn *c = column();
    if (m_listKind == lkLookupList) {
        const Lookup l = lookup();
        // A lookup choice is written only when the target field can be modified and the grid's
        // data link enters edit mode.
        if (l.target && l.target->canModify() && m_dbGrid->DataLink().edit())
            l.target->setValue(value);
        return;
    }
    // Other choices need a valid, non-null value and an editable cell. The text then goes to the
    // editor, the grid's edit text and the column, and InvalidateEditor is called.
    if (value.isNull() || !value.isValid() || !c || !m_dbGrid->CanEditModify())
        return;
    const QString chosen = value.toString();
    setText(chosen);
    m_dbGrid->SetEditText(m_dbGrid->Col(), m_dbGrid->Row(), chosen);
    c->SetEditText(chosen);
    m_dbGrid->InvalidateEditor();
    selectAll();
}

void TXDBGridInplaceEdit::DoEditButtonClick()
{
    TXColumn *c = column();
    // A drop-down-menu button first offers the column's menu; the grid's EditButtonClick runs only
    // when ShowDropDownMenu returns false.
    if (c && c->ButtonStyle() == cbsDropDownMenu && m_dbGrid->ShowDropDownMenu(c, false))
        return;
    m_dbGrid->EditButtonClick();
}

bool TXDBGridInplaceEdit::SelectNextValue(bool forward)
{
    TXColumn *c = column();
    // Steps the cell to the next or previous value without opening the list, wrapping at both
    // ends; false means nothing changed, so callers fall back to their default handling.
    if (!c || !c->ListOptions().Contains(loSelectNextValue))
        return false;
    if (ActiveList() && m_listKind == lkLookupList) {
        const Lookup l = lookup();
        if (!l.dataSet || !l.target || !l.target->canModify() || !m_dbGrid->DataLink().edit()
            || !l.dataSet->active())
            return false;
        DataSet *ds = l.dataSet;
        // The lookup dataset moves from the record holding the current key; when moveBy reports no
        // move, or the key is not found, it jumps to the first or last record.
        if (ds->locate(l.keyField, l.target->value())) {
            const int moved = ds->moveBy(forward ? 1 : -1);
            if (moved == 0) {
                if (forward)
                    ds->first();
                else
                    ds->last();
            }
        } else if (forward) {
            ds->first();
        } else {
            ds->last();
        }
        // An empty lookup dataset leaves the target unchanged.
        if (!ds->isEmpty())
            l.target->setValue(ds->fieldByName(l.keyField)->value());
        selectAll();
        return true;
    }
    if (!m_dbGrid->CanEditModify())
        return false;
    const bool pickText = c->PickOptions().Contains(poSelectPickText) && c->HasPickText()
                          && !c->PickText().isEmpty();
    const QStringList list
        = pickText ? c->PickText() : (c->HasPickList() ? c->PickList() : QStringList());
    if (list.isEmpty())
        return false;
    // The text is matched case-insensitively. Example with 3 entries: a match on the last steps
    // forward to 0; no match (-1) gives 0 forward and 2 backward.
    int index = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text(), Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (forward)
        index = index + 1 >= list.size() ? 0 : index + 1;
    else
        index = index - 1 < 0 ? int(list.size()) - 1 : index - 1;
    c->SetEditText(list.at(index));
    m_dbGrid->InvalidateEditor();
    selectAll();
    return true;
}

bool TXDBGridInplaceEdit::ClearValue()
{
    // Clears only when the whole non-empty text is selected and the column has loAllowClearValue.
    // Lookup targets get an empty text; other cells are cleared only when they are drop-down-only.
    if (text().isEmpty() || selectedText() != text())
        return false;
    TXColumn *c = column();
    if (!c || !c->ListOptions().Contains(loAllowClearValue))
        return false;
    if (ActiveList() && m_listKind == lkLookupList) {
        const Lookup l = lookup();
        if (!l.target || !l.target->canModify() || !m_dbGrid->DataLink().edit())
            return false;
        l.target->setText(QString());
    } else {
        if (!c->PickOptions().Contains(poDropDownList) || !m_dbGrid->CanEditModify())
            return false;
        c->SetEditText(QString());
        m_dbGrid->InvalidateEditor();
    }
    selectAll();
    return true;
}

void TXDBGridInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Keypad plus and minus without Alt or Ctrl step the value, and Delete clears it. A handled
    // key is zeroed and the base class is skipped; anything unhandled goes to the base class.
    const bool plain = !(shift & (Qt::AltModifier | Qt::ControlModifier));
    if (plain && (shift & Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        if (SelectNextValue(key == Qt::Key_Plus)) {
            key = 0;
            return;
        }
    } else if (plain && key == Qt::Key_Delete) {
        if (ClearValue()) {
            key = 0;
            return;
        }
    }
    TXInplaceEditList::KeyDown(key, shift);
}

void TXDBGridInplaceEdit::ListDblClick(QMouseEvent *event)
{
    bool acted = false;
    // Errors from stepping are shown by GridGuarded and count as not handled, so the base class
    // then gets the double click.
    GridGuarded([&] { acted = SelectNextValue(true); });
    if (acted) {
        event->accept();
        return;
    }
    TXInplaceEditList::ListDblClick(event);
}

QString TXDBGridInplaceEdit::EditorHint()
{
    TXColumn *c = column();
    // Without hoEditorHints, the grid's general hint is used. Otherwise OnCellHint may change the
    // column's editor hint, with index -1 when there is no column. Exceptions from the handler are
    // left to the caller, which guards them.
    if (!m_dbGrid->HintOptions().Contains(hoEditorHints))
        return m_dbGrid->Hint();
    QString hint = c ? c->EditorHint() : QString();
    if (m_dbGrid->OnCellHint)
        m_dbGrid->OnCellHint(m_dbGrid, c, c ? c->Index() : -1, hcEditor, hint);
    return hint;
}

bool TXDBGridInplaceEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const TXHintOptions o = m_dbGrid->HintOptions();
        // A hint is computed only when both hoShowEditorHints and hoEditorHints are set; in every
        // other case, or with an empty hint, the tip is hidden. The event is always consumed.
        const bool shows = o.Contains(hoEditorHints) || !o.Contains(hoShowEditorHints);
        QString hint;
        if (shows && o.Contains(hoShowEditorHints))
            GridGuarded([&] { hint = EditorHint(); });
        if (!hint.isEmpty())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, this);
        else
            QToolTip::hideText();
        event->accept();
        return true;
    }
    return TXInplaceEditList::event(event);
}
