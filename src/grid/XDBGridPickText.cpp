// What a column shows for a stored value and stores for a typed text (pick
// lists with their display texts, item positions), the numbers of AutoNumber
// columns, the floating grid of a nested data set, the drop-down menus of
// titles, cells, the filler and the indicator, and the clicks on the expand
// button, the filler, header bands and the indicator.

#include "src/grid/XDBGrids.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridStyle.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

using platform::db::DataSet;
using platform::db::Field;
using platform::db::FieldType;

namespace {

// Position in a list by the list's own comparison, which ignores case.
int indexOfText(const QStringList &list, const QString &text)
{
    // Scans from the front, so among duplicate entries the first one wins; an empty list or no
    // match gives -1.
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A 1-based position typed or stored as text; -1 when it is not a number.
int positionOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // A failed parse counts as 0, so "abc" and "0" both give -1, while " 3 " gives 2. Other
    // negative input such as "-2" gives -3, which callers reject by checking p >= 0.
    return (ok ? n : 0) - 1;
}

// Items count only when the column both has the list and the list is not empty; text chooses the
// display texts (PickText) over the stored values (PickList).
bool hasItems(TXColumn *column, bool text)
{
    return text ? column->HasPickText() && !column->PickText().isEmpty()
                : column->HasPickList() && !column->PickList().isEmpty();
}

} // namespace

// --- column text -----------------------------------------------------------------------------

int TXCustomDBGrid::RecordNumber()
{
    // Gives -1 without an active link. In sequence mode the number is the stored sequence position
    // shifted by the row offset; otherwise it is the data set's recNo, but only when the data set
    // is sequenced.
    if (!LinkActive())
        return -1;
    if (SequenceMode())
        return m_seqRecNo + m_rowOffset;
    platform::db::DataSet *ds = DataSet();
    return DataSetSequenced() ? ds->recNo() : -1;
}

// Turns a stored value into display text. AutoNumber wins except for reports, and report text of
// an AutoNumber column still goes through the pick handling. Example: PickList {"A","B"}, PickText
// {"Alpha","Beta"}, stored "b" matches position 1 and shows "Beta"; with poStoreItemIndex the
// stored "2" shows "Beta".
void TXCustomDBGrid::GetColumnText(TXColumn *column, QString &text, TTextKind kind)
{
    if (!column)
        return;
    const TXPickOptions o = column->PickOptions();
    if (column->AutoNumber() && kind != tkReport) {
        const int n = RecordNumber();
        // A record number of 0 or less shows nothing; 5 shows "5.".
        text = n <= 0 ? QString() : QString::number(n) + QLatin1Char('.');
    } else if (o.Contains(poSelectPickText) && hasItems(column, true)) {
        const QStringList &texts = column->PickText();
        int p;
        // The stored value is found as a position, in the pick list, or, when there is no pick
        // list, among the display texts themselves.
        if (o.Contains(poStoreItemIndex))
            p = positionOf(text);
        else if (hasItems(column, false))
            p = indexOfText(column->PickList(), text);
        else
            p = indexOfText(texts, text);
        // An unmatched value is shown as stored unless poListItemsOnly blanks it.
        if (p >= 0 && p < texts.size())
            text = texts.at(p);
        else if (o.Contains(poListItemsOnly))
            text.clear();
    } else if (hasItems(column, false) && o.Contains(poListItemsOnly)
               && indexOfText(column->PickList(), text) < 0) {
        text.clear();
    }
    // The handler runs after all translation, so it sees the display text and may replace it.
    if (OnColGetText)
        OnColGetText(column, text, kind);
}

// The reverse of GetColumnText. Here the handler runs first, so whatever it rewrites is what gets
// looked up.
void TXCustomDBGrid::SetColumnText(TXColumn *column, QString &text)
{
    if (!column)
        return;
    if (OnColSetText)
        OnColSetText(column, text);
    const TXPickOptions o = column->PickOptions();
    if (o.Contains(poSelectPickText) && hasItems(column, true)) {
        const QStringList &texts = column->PickText();
        // Typed text is matched against the display texts, then the stored values
        // (poAcceptPickList), then read as a position (poAcceptItemIndex). Example: texts
        // {"Alpha","Beta"}, typed "2" with poAcceptItemIndex gives p = 1.
        int p = indexOfText(texts, text);
        if (p < 0 && o.Contains(poAcceptPickList) && column->HasPickList())
            p = indexOfText(column->PickList(), text);
        if (p < 0 && o.Contains(poAcceptItemIndex))
            p = positionOf(text);
        // A position past the display texts is rejected even if the pick list is longer.
        if (p >= texts.size())
            p = -1;
        if (p >= 0) {
            if (o.Contains(poStoreItemIndex)) {
                // The 1-based position is stored. For a string field of size 3, p = 1 becomes "
                // 2", padded on the left to the field size.
                text = QString::number(p + 1);
                Field *f = column->GetField();
                if (f && f->dataType() == FieldType::String)
                    text = text.rightJustified(f->size(), QLatin1Char(' '));
            } else if (hasItems(column, false)) {
                // A pick list shorter than the texts has no stored value for this position, so the
                // text counts as unmatched.
                if (p < column->PickList().size())
                    text = column->PickList().at(p);
                else
                    p = -1;
            } else {
                text = texts.at(p);
            }
        }
        if (o.Contains(poListItemsOnly) && p < 0)
            text.clear();
    } else if (hasItems(column, false)) {
        // A match stores the list's own spelling, so typed "beta" is stored as "Beta".
        const QStringList &list = column->PickList();
        int p = indexOfText(list, text);
        if (p < 0 && o.Contains(poAcceptItemIndex))
            p = positionOf(text);
        if (p >= 0 && p < list.size())
            text = list.at(p);
        else if (o.Contains(poListItemsOnly))
            text.clear();
    }
}

// --- the floating grid of a nested data set
// -------------------------------------------------------

TXCustomDBGrid *TXCustomDBGrid::CreateFloatingGrid(QWidget *host)
{
    // ShowNestedDataSetGrid places the grid this returns inside the floating window and links it
    // to the nested records; host becomes its parent.
    return new TXDBGrid(host);
}

// Returns false unless the column's field is of DataSet type with a nested data set, so nothing
// opens for other columns.
bool TXCustomDBGrid::ShowNestedDataSetGrid(TXColumn *column, int x, int y)
{
    Field *f = column ? column->GetField() : nullptr;
    platform::db::DataSet *nested
        = f && f->dataType() == FieldType::DataSet ? f->nestedDataSet() : nullptr;
    if (!nested)
        return false;
    // A floating grid already showing these records takes the focus again.
    for (const QPointer<QWidget> &host : m_floatingGrids) {
        // Entries are QPointers, so windows that have closed and deleted themselves read as null
        // and are skipped; the list is not pruned here.
        if (!host)
            continue;
        auto *g = host->findChild<TXCustomDBGrid *>();
        // Only an enabled grid that can take focus is reused; otherwise a second window is made
        // for the same records.
        if (g && g->DataSet() == nested && g->focusPolicy() != Qt::NoFocus && g->isEnabled()) {
            host->show();
            host->raise();
            host->activateWindow();
            g->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // A tool window owned by this grid, so it is destroyed with the grid if not closed before.
    auto *host = new QWidget(this, Qt::Tool);
    // If anything throws while the window is built, the half-made window is deleted, which also
    // nulls its list entry, and the exception goes on.
    try {
        host->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        TXCustomDBGrid *g = CreateFloatingGrid(host);
        layout->addWidget(g);
        // A nested data set still in edit or insert state is brought to browse mode before the new
        // grid links to it.
        if (isEditing(*nested))
            nested->checkBrowseMode();
        // The data source is owned by the floating grid and goes with it.
        auto *source = new platform::db::DataSource(g);
        source->setDataSet(nested);
        g->SetDataSource(source);
        g->Columns().SetState(m_columns->State());
        if (g->Columns().Count() > 0)
            g->Columns().Items(0)->SetExpanded(true);
        // Copied looks and behaviour.
        g->SetColor(m_color);
        g->SetCtl3D(m_ctl3D);
        g->setCursor(cursor());
        g->SetEditorColor(m_editorColor);
        g->setEnabled(isEnabled());
        g->SetFixedColor(m_fixedColor);
        g->SetFixedStyle(m_fixedStyle);
        g->SetFixedTheme(m_fixedTheme);
        g->SetFocusRect(m_focusRect);
        g->SetFont(m_font);
        g->SetHotButtons(m_hotButtons);
        g->SetListBorder(m_listBorder);
        g->SetMarkerStyle(m_markerStyle);
        g->SetMarkerTransparent(m_markerTransparent);
        // Title buttons and marker auto-toggle are not carried over.
        g->SetOptions(m_options - TXDBGridOptions{dgTitleButtons, dgMarkerAutoToggle});
        g->SetResizeOptions(m_resizeOptions);
        g->SetSelectCellColor(m_selectCellColor);
        g->SetSelectionColor(m_selectionColor);
        g->SetSelectRowColor(m_selectRowColor);
        g->SetStripeColor(m_stripeColor);
        g->SetTitleFont(m_titleFont);
        g->SetFillerIndex(-1);
        // Walks up from this grid to the first ancestor using an actions context menu with
        // actions, and gives the floating grid the same actions.
        for (QWidget *w = this; w; w = w->parentWidget())
            if (w->contextMenuPolicy() == Qt::ActionsContextMenu && !w->actions().isEmpty()) {
                g->addActions(w->actions());
                g->setContextMenuPolicy(Qt::ActionsContextMenu);
                break;
            }
        host->setLayoutDirection(layoutDirection());
        // Placed at the current cell's bottom-right corner (or at x, y).
        QPoint at;
        const QRect cell = CellRect(Col(), Row());
        const QPoint corner = viewport()->mapToGlobal(cell.bottomRight() + QPoint(1, 1));
        // Each axis independently takes either the given coordinate or the corner's.
        at.setX(x == kCurrentCell ? corner.x() : x);
        at.setY(y == kCurrentCell ? corner.y() : y);
        const QRect screen
            = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
        // Shown at this grid's size first, so that its columns are laid out.
        host->setGeometry(QRect(at, size()));
        m_floatingGrids.emplace_back(host);
        host->show();
        int lastRight = 0;
        if (g->ColCount() > 0) {
            const int last = g->ColCount() - 1;
            lastRight = g->ColLeft(last) + g->ColWidths(last);
        }
        // A quarter of the screen wide unless the columns end between 1 and half the screen, then
        // exactly the columns plus the frame. Example: screen 1920x1080, last column ending at
        // 600, frame 20: 620x270.
        int width = screen.width() / 4;
        if (lastRight >= 1 && lastRight <= screen.width() / 2)
            width = lastRight + g->width() - g->ClientWidth();
        host->resize(width, screen.height() / 4);
    } catch (...) {
        delete host;
        throw;
    }
    return true;
}

void TXCustomDBGrid::FreeFloatingGrids()
{
    // Deleting a null QPointer target does nothing, so windows already closed are harmless here.
    for (QPointer<QWidget> &host : m_floatingGrids)
        delete host.data();
    m_floatingGrids.clear();
}

// --- drop-down menus
// ---------------------------------------------------------------------------------

QPoint TXCustomDBGrid::DropDownMenuPoint(TXColumn *column, bool forTitle) const
{
    const bool rtl = UseRightToLeftAlignment();
    QPoint p;
    // A title or a grid-wide menu always counts as opening from a fixed area.
    bool fixedPoint = forTitle || !column;
    if (column) {
        // The menu opens under the title, or under the column's cell in the current row, at its
        // left edge, or at right edge plus one in right-to-left layout.
        const QRect r
            = forTitle ? TitleRect(column) : CellRect(DataToRawColumn(column->Index()), Row());
        p.setX(rtl ? r.right() + 1 : r.left());
        p.setY(r.bottom() + 1 + RowLineWidth());
        fixedPoint = fixedPoint || DataToRawColumn(column->Index()) < TCustomGrid::FixedCols();
    } else {
        p.setX(rtl ? ClientWidth() : 0);
        if (forTitle) {
            // Without a column the title menu opens under the last title row, or at the top when
            // there are no title rows.
            const int last = m_titleOffset - 1;
            p.setY(last >= 0 ? RowTop(last) + RowHeights(last) : 0);
        } else {
            const QRect r = CellRect(0, Row());
            p.setY(r.bottom() + 1 + RowLineWidth());
        }
    }
    // Except from a fixed area with a non-default fixed theme, the point moves one column line
    // outward and one row line up.
    if (!(IsFixedThemed() && m_fixedTheme != ftDefault && fixedPoint)) {
        p.rx() += rtl ? ColLineWidth() : -ColLineWidth();
        p.ry() -= RowLineWidth();
    }
    return viewport()->mapToGlobal(p);
}

bool TXCustomDBGrid::ShowDropDownMenu(TXColumn *column, bool forTitle, QMenu *menu)
{
    // With no menu given, the menu is the column's title or cell menu, or the filler or indicator
    // menu when there is no column.
    if (!menu) {
        if (forTitle)
            menu = column ? column->Title()->DropDownMenu() : FillerPopupMenu();
        else
            menu = column ? column->DropDownMenu() : IndicatorPopupMenu();
    }
    // False lets callers such as ExpandClick fall back to their handler.
    if (!menu)
        return false;
    endTitlePress();
    m_checkBoxPress = false;
    m_dragPending = false;
    // A mouse grab held by this grid or a child is released so the menu receives the mouse.
    if (QWidget *grabber = QWidget::mouseGrabber();
        grabber && (grabber == this || isAncestorOf(grabber)))
        grabber->releaseMouse();
    if (forTitle)
        HideEditor();
    PopupMenuAt(menu,
                DropDownMenuPoint(column, forTitle),
                forTitle && m_options.Contains(dgAlwaysShowEditor));
    return true;
}

void TXCustomDBGrid::PopupMenuAt(QMenu *menu, const QPoint &global, bool showEditorAfter)
{
    // Records on the menu which grid opened it, under the property name PopupComponent.
    menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
    if (showEditorAfter) {
        // The QPointer skips the call if the grid is gone; the single-shot connection brings the
        // editor back once, for this popup only.
        QPointer<TXCustomDBGrid> self(this);
        QObject::connect(
            menu,
            &QMenu::aboutToHide,
            this,
            [self] {
                if (self)
                    GridGuarded([&] { self->ShowEditor(); });
            },
            Qt::SingleShotConnection);
    }
    // popup returns at once; the menu runs without blocking.
    menu->popup(global);
}

// --- clicks
// ------------------------------------------------------------------------------------------

void TXCustomDBGrid::ExpandClick(TXColumn *column)
{
    if (!column)
        return;
    switch (column->ExpandStyle()) {
    case cesAuto:
        column->SetExpanded(!column->Expanded());
        break;
    case cesNone:
        break;
    case cesDropDown:
        if (OnExpandClick)
            OnExpandClick(column);
        break;
    case cesDropDownMenu:
        // A menu-style expand button without a menu falls back to the handler.
        if (!ShowDropDownMenu(column, true) && OnExpandClick)
            OnExpandClick(column);
        break;
    }
}

void TXCustomDBGrid::FillerClick()
{
    // The filler menu opens only when m_fillerIndex is -7; otherwise, or when there is no filler
    // menu, OnFillerClick runs.
    if (FillerPopupMenu() && m_fillerIndex == -7)
        ShowDropDownMenu(nullptr, true, FillerPopupMenu());
    else if (OnFillerClick)
        OnFillerClick(this);
}

void TXCustomDBGrid::HeaderClick(TXColumn *column, int index)
{
    if (OnHeaderClick)
        OnHeaderClick(column, index);
}

void TXCustomDBGrid::IndicatorClick()
{
    if (OnIndicatorClick)
        OnIndicatorClick(this);
}
