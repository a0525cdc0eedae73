/*
 * Implements grid columns bound to data-set fields, and the collection that owns and orders them.
 * A column keeps its own value for a property only once that property is set, and records it in an
 * assigned-values set; until then the getters fall back to the field or the grid. Columns report
 * edits through Changed. The collection passes them to the grid's ColumnsChanged, or, while a
 * BeginUpdate/EndUpdate pair is open, folds them into one whole-grid update at the end. Expandable
 * groups are purely positional: a column with ExpandCols n is the parent of the next n columns.
 * Stored columns hold their own settings, while default columns write width, alignment, read-only
 * and order back to the field or data set.
 */
#include "src/grid/XDBGridColumns.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBFields.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridPaint.h"
#include "src/grid/XGridStyle.h"
#include "src/grid/XInplaceEdit.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

using platform::db::Field;
using platform::db::FieldType;

namespace {

// Maps the data set's alignment to the grid's; any value other than Right or Center becomes
// left-justified.
TAlignment fromFieldAlignment(platform::db::Alignment a)
{
    switch (a) {
    case platform::db::Alignment::Right:
        return taRightJustify;
    case platform::db::Alignment::Center:
        return taCenter;
    default:
        return taLeftJustify;
    }
}

// Inverse of fromFieldAlignment; any value other than right or center maps to Left.
platform::db::Alignment toFieldAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return platform::db::Alignment::Right;
    case taCenter:
        return platform::db::Alignment::Center;
    default:
        return platform::db::Alignment::Left;
    }
}

// The characters a number's display format writes for the widest value it
// is made for ("##,###,##0.00": 13): its first section without the quotes
// around literal text. A negative value's sign is not counted, as the
// field's display width does not count it either.
int formatLength(const QString &format)
{
    int length = 0;
    QChar quote;
    for (const QChar c : format) {
        // Inside a quoted literal each character counts, and the matching quote closes the literal
        // without being counted itself.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                ++length;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            // Only the first section is measured, so whatever follows the first unquoted ';' is
            // ignored.
            break;
        } else {
            ++length;
        }
    }
    // Example: "0.00 'kg'" gives 5 for "0.00 " plus 2 for kg, so 7.
    return length;
}

// Collection bracket that also holds a grid layout level when there is a grid.
struct LayoutBracket
{
    TXCustomDBGrid *grid;
    // Opens a grid layout level on construction and closes it on destruction, so every exit from
    // the enclosing scope, including an exception, closes the level it opened; a null grid does
    // nothing.
    explicit LayoutBracket(TXCustomDBGrid *g)
        : grid(g)
    {
        if (grid)
            grid->BeginLayout();
    }
    ~LayoutBracket()
    {
        if (grid) {
            // Exceptions from EndLayout are swallowed because a destructor must not throw, least
            // of all while another exception is unwinding.
            try {
                grid->EndLayout();
            } catch (...) {
            }
        }
    }
};

} // namespace

// --- TXColumnReport -------------------------------------------------------------------------

void TXColumnReport::RestoreDefaults()
{
    Visible = true;
    TotalType = ttNone;
    TotalText.clear();
    TotalMask.clear();
    AutoHeight = false;
    DialogOptions = TDialogOptions{doShowColumn, doItemEnabled};
}

// Copies every report setting, so the report is a full copy of the source.
void TXColumnReport::Assign(const TXColumnReport &s)
{
    Visible = s.Visible;
    TotalType = s.TotalType;
    TotalText = s.TotalText;
    TotalMask = s.TotalMask;
    AutoHeight = s.AutoHeight;
    DialogOptions = s.DialogOptions;
}

// --- TXColumn: life -------------------------------------------------------------------------

TXColumn::TXColumn(TXDBGridColumns *collection)
    : m_collection(collection)
{
    // Same True/False pair that RestoreDefaults and an empty SetCheckBoxValues use.
    m_checkedText = QStringLiteral("True");
    m_uncheckedText = QStringLiteral("False");
    // The collection is already set here, so the column starts with the grid's font, or a plain
    // font when there is no grid.
    m_font = DefaultFont();
    // Edits made through the font object reach fontChanged, which marks the font as the column's
    // own and stops it following the grid's font.
    m_font.OnChange = [this] { fontChanged(); };
}

// Builds the owned title, totals and report through the Create* methods. insertNew calls it right
// after CreateColumn and before the column joins the list. Assign, DefaultWidth and TotalAt
// dereference these members without checking, so every column in use must have gone through this
// step.
void TXColumn::createOwned()
{
    m_title = CreateTitle();
    m_totalHeader = CreateTotalHeader();
    m_totalValues = CreateTotalValues();
    m_totalFields = CreateTotalFields();
    m_totalFooter = CreateTotalFooter();
    m_report = CreateReport();
}

// Takes the column out of the collection's sort-order list and clears the grid's last-resized
// pointer, so neither keeps a pointer to a destroyed column.
TXColumn::~TXColumn()
{
    if (m_collection) {
        auto &list = m_collection->m_orderList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (TXCustomDBGrid *g = GetGrid(); g && g->LastResizedColumn() == this)
        g->SetLastResizedColumn(nullptr);
}

std::unique_ptr<TXColumnReport> TXColumn::CreateReport()
{
    return std::make_unique<TXColumnReport>();
}

std::unique_ptr<TXColumnTitle> TXColumn::CreateTitle()
{
    return std::make_unique<TXColumnTitle>(this);
}

std::unique_ptr<TXColumnTotal> TXColumn::CreateTotalFields()
{
    auto t = std::make_unique<TXColumnTotalFields>(this);
    return t;
}

std::unique_ptr<TXColumnTotalValue> TXColumn::CreateTotalFooter()
{
    return std::make_unique<TXColumnTotalFooter>(this);
}

std::unique_ptr<TXColumnTotalValue> TXColumn::CreateTotalHeader()
{
    return std::make_unique<TXColumnTotalHeader>(this);
}

std::unique_ptr<TXColumnTotalValues> TXColumn::CreateTotalValues()
{
    return std::make_unique<TXColumnTotalValues>(this);
}

// Null when the column has no collection or the collection has no grid; most methods check for
// that.
TXCustomDBGrid *TXColumn::GetGrid() const
{
    return m_collection ? m_collection->Grid() : nullptr;
}

// Linear search in the collection; -1 for a column without a collection.
int TXColumn::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

// Passing nullptr to Update means every column changed.
void TXColumn::Changed(bool allColumns)
{
    if (m_collection)
        m_collection->Update(allColumns ? nullptr : this);
}

// Field name first, otherwise the title caption cut to 20 characters and put in parentheses. A
// nested column gets its parents' names joined by dots. Example: no field, caption "Customer
// billing address line", parent named Address gives "Address.(Customer billing add...)".
QString TXColumn::DisplayName() const
{
    QString name = m_fieldName;
    if (name.isEmpty() && m_title) {
        QString caption = m_title->Caption();
        if (!caption.isEmpty()) {
            if (caption.size() > 20)
                caption = caption.left(20) + QStringLiteral("...");
            name = QLatin1Char('(') + caption + QLatin1Char(')');
        }
    }
    if (name.isEmpty())
        name = QStringLiteral("TXColumn");
    if (TXColumn *parent = ParentColumn())
        name = parent->DisplayName() + QLatin1Char('.') + name;
    return name;
}

// --- field binding --------------------------------------------------------------------------

void TXColumn::SetFieldName(const QString &name)
{
    // The field is looked up only when the grid is not loading, has a data set and the name is not
    // empty. The data set must also be active or use persistent fields. Otherwise the field stays
    // null, and GetField resolves it later by name.
    Field *field = nullptr;
    TXCustomDBGrid *g = GetGrid();
    if (g && !g->IsLoading() && g->DataSet() && !name.isEmpty()) {
        platform::db::DataSet *ds = g->DataSet();
        if (ds->active() || !ds->defaultFields())
            field = ds->findField(name);
    }
    m_fieldName = name;
    // If the lookup fails and the column had a field, a default column drops the name again and
    // restores its defaults. A stored column keeps the name so it can be resolved later.
    SetField(field);
    Changed(true);
}

// Setting the same field again does nothing; binding a field copies the field's own spelling of
// the name.
void TXColumn::SetField(Field *field)
{
    if (field == m_field)
        return;
    m_field = field;
    if (field)
        m_fieldName = field->fieldName();
    else if (!m_stored) {
        m_fieldName.clear();
        RestoreDefaults();
    }
}

// Drops the cached field pointers of the column and of every total, so the next GetField resolves
// them again by name.
void TXColumn::ForgetFields()
{
    m_field = nullptr;
    for (TXColumnTotal *total :
         {static_cast<TXColumnTotal *>(m_totalHeader.get()), m_totalFields.get(),
          static_cast<TXColumnTotal *>(m_totalFooter.get())})
        if (total)
            total->ForgetField();
    if (m_totalValues)
        for (int i = 0; i < m_totalValues->Count(); ++i)
            m_totalValues->Items(i)->ForgetField();
}

// Lazy binding: the field is found by name on first use once the data set is active or has
// persistent fields, and it is cached until ForgetFields or SetField changes it.
Field *TXColumn::GetField()
{
    if (!m_field && !m_fieldName.isEmpty()) {
        TXCustomDBGrid *g = GetGrid();
        platform::db::DataSet *ds = g ? g->DataSet() : nullptr;
        if (ds && (ds->active() || !ds->defaultFields()))
            SetField(ds->findField(m_fieldName));
    }
    return m_field;
}

// --- assignable values ---------------------------------------------------------------------

TAlignment TXColumn::DefaultAlignment()
{
    if (Field *f = GetField())
        return fromFieldAlignment(f->alignment());
    return taLeftJustify;
}

TAlignment TXColumn::Alignment()
{
    // Same pattern as the other assignable values: the column's own value once assigned, the
    // field's alignment otherwise.
    return m_assigned.Contains(cvAlignment) ? m_alignment : DefaultAlignment();
}

void TXColumn::SetAlignment(TAlignment alignment)
{
    // For a default column the alignment belongs to the field. It is written only while the data
    // link is active and the value differs, and nothing is recorded in the column, so Alignment
    // keeps reading the field.
    if (!m_stored) {
        TXCustomDBGrid *g = GetGrid();
        Field *f = GetField();
        if (g && f && g->DataLink().active() && fromFieldAlignment(f->alignment()) != alignment)
            f->setAlignment(toFieldAlignment(alignment));
        return;
    }
    // The equality test applies only to an already assigned value, so setting a value equal to the
    // default still marks it assigned and pins it against later field changes.
    if (m_assigned.Contains(cvAlignment) && alignment == m_alignment)
        return;
    m_alignment = alignment;
    m_assigned.Include(cvAlignment);
    Changed(false);
}

TColor TXColumn::DefaultColor() const
{
    TXCustomDBGrid *g = GetGrid();
    // Follows the grid's colour until one is assigned; clWindow without a grid.
    return g ? g->Color() : clWindow;
}

TColor TXColumn::Color() const
{
    return m_assigned.Contains(cvColor) ? m_color : DefaultColor();
}

void TXColumn::SetColor(TColor color)
{
    if (m_assigned.Contains(cvColor) && color == m_color)
        return;
    m_color = color;
    m_assigned.Include(cvColor);
    Changed(false);
}

TFont TXColumn::DefaultFont() const
{
    TXCustomDBGrid *g = GetGrid();
    return g ? g->Font() : TFont();
}

// Called on every Font() read, so an unassigned font tracks the grid's font as it changes; the
// comparison avoids copying when nothing differs.
void TXColumn::RefreshDefaultFont()
{
    if (m_assigned.Contains(cvFont))
        return;
    const TFont def = DefaultFont();
    if (m_font != def)
        m_font.AssignSilently(def);
}

TFont &TXColumn::Font()
{
    RefreshDefaultFont();
    return m_font;
}

// Once the font is marked assigned, RefreshDefaultFont stops following the grid's font.
void TXColumn::SetFont(const TFont &font)
{
    m_font.Assign(font);
    if (!m_assigned.Contains(cvFont))
        fontChanged();
}

void TXColumn::fontChanged()
{
    // Reports a change for this column only.
    m_assigned.Include(cvFont);
    Changed(false);
}

// Read-only when either the grid or the field is read-only.
bool TXColumn::DefaultReadOnly()
{
    TXCustomDBGrid *g = GetGrid();
    Field *f = GetField();
    return (g && g->ReadOnly()) || (f && f->readOnly());
}

bool TXColumn::ReadOnly()
{
    return m_assigned.Contains(cvReadOnly) ? m_readOnly : DefaultReadOnly();
}

void TXColumn::SetReadOnly(bool readOnly)
{
    // A default column writes the flag straight to the field while the data link is active and
    // records nothing itself.
    if (!m_stored) {
        TXCustomDBGrid *g = GetGrid();
        Field *f = GetField();
        if (g && f && g->DataLink().active())
            f->setReadOnly(readOnly);
        return;
    }
    if (m_assigned.Contains(cvReadOnly) && readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    m_assigned.Include(cvReadOnly);
    Changed(false);
}

TImeMode TXColumn::ImeMode() const
{
    // Without an assigned value the column leaves the input method alone.
    return m_assigned.Contains(cvImeMode) ? m_imeMode : imDontCare;
}

void TXColumn::SetImeMode(TImeMode mode)
{
    if (m_assigned.Contains(cvImeMode) && mode == m_imeMode)
        return;
    m_imeMode = mode;
    m_assigned.Include(cvImeMode);
    Changed(false);
}

QString TXColumn::ImeName() const
{
    return m_assigned.Contains(cvImeName) ? m_imeName : QString();
}

void TXColumn::SetImeName(const QString &name)
{
    if (m_assigned.Contains(cvImeName) && name == m_imeName)
        return;
    m_imeName = name;
    m_assigned.Include(cvImeName);
    Changed(false);
}

// --- widths ----------------------------------------------------------------------------------

// Width of "0" less the font's overhang; the overhang of a screen font is 0.
qreal TXColumn::charWidth(int *overhang) const
{
    if (overhang)
        *overhang = 0;
    // Font() may refresh the default font, so the const method has to cast away constness to call
    // it.
    QFontMetricsF fm(const_cast<TXColumn *>(this)->Font().Font());
    return fm.horizontalAdvance(QLatin1Char('0'));
}

// Width in pixels is characters times char width plus 4, widened for masks, number formats, pick
// texts and the title. Example: char width 7, overhang 0, display width 10 gives ceil(70)+4 = 74.
// A format of "##,###,##0.00" raises the count to 13 and the width to 95. Without a grid the width
// is 64; without a field it is the grid's default column width.
int TXColumn::DefaultWidth()
{
    TXCustomDBGrid *g = GetGrid();
    if (!g)
        return 64;
    Field *f = GetField();
    if (!f)
        return g->DefaultColWidth();
    int overhang = 0;
    const qreal c = charWidth(&overhang);
    // A mask shows its literals too: "999.999.999-99" is wider than the
    // eleven digits it stores.
    int chars = f->displayWidth();
    if (!f->editMask().isEmpty())
        chars = std::max(chars, int(TXEditMask::FromEditMask(f->editMask()).literal.size()));
    // So does a number's display format: "##,###,##0.00" shows its
    // thousands separators besides the digits.
    if (platform::db::isNumericType(f->dataType()) && !f->displayFormat().isEmpty())
        chars = std::max(chars, formatLength(f->displayFormat()));
    int w = int(std::ceil((c - overhang) * chars)) + overhang + 4;
    // A column that shows texts for its stored values shows the widest.
    if (m_pickOptions.Contains(poSelectPickText) && m_pickText)
        for (const QString &text : *m_pickText)
            w = std::max(w, g->TextWidth(Font(), text) + 4);
    // The title can widen the column only when titles are shown and dgTitleWidthOff is not set.
    if (g->Options().Contains(dgTitles) && !g->Options().Contains(dgTitleWidthOff)) {
        w = std::max(w, g->TitleCellWidth(m_title->Font(), m_title->Caption()));
    }
    return w;
}

int TXColumn::Width()
{
    TXCustomDBGrid *g = GetGrid();
    // A column that does not show reports minus the grid line width when column lines are on, 0
    // when they are off, and -1 without a grid.
    if (!Showing())
        return g ? -(g->Options().Contains(dgColLines) ? g->GridLineWidth() : 0) : -1;
    return m_assigned.Contains(cvWidth) ? m_width : DefaultWidth();
}

void TXColumn::SetWidth(int w)
{
    TXCustomDBGrid *g = GetGrid();
    // For a default column the pixel width is turned back into the field's display width, the
    // inverse of DefaultWidth. Example: 74 pixels with char width 7 gives round(70/7) = 10
    // characters. When the char width is not positive, the font's average character width, at
    // least 1, is used instead, with rounding.
    if (!m_stored) {
        Field *f = GetField();
        if (g && f && w > 0) {
            int overhang = 0;
            const qreal c = charWidth(&overhang) - overhang;
            int chars;
            if (c > 0) {
                chars = int(std::lround((w - overhang - 4) / c));
            } else {
                const int a = std::max(1, QFontMetrics(Font().Font()).averageCharWidth());
                chars = (w - overhang - 3 + a / 2) / a;
            }
            if (chars != f->displayWidth())
                f->setDisplayWidth(std::max(chars, 0));
        }
        // During a data-link layout change, a default column whose width was never set stops here,
        // so the layout does not pin a width on it.
        if (g && g->DataLink().InLayoutChange() && !m_assigned.Contains(cvWidth))
            return;
    }
    // Clamps to the limits; -1 in m_widthMin or m_widthMax means no limit, and a negative width is
    // left unclamped.
    if (w >= 0) {
        if (m_widthMin >= 0 && w < m_widthMin)
            w = m_widthMin;
        else if (m_widthMax >= 0 && w > m_widthMax)
            w = m_widthMax;
    }
    const bool lines = g && g->Options().Contains(dgColLines);
    // Goes on only if the width is already assigned, differs from the default, or the grid is
    // loading. The width must also be positive, or at least 0 with column lines. So an unassigned
    // column set to its default width keeps following the field.
    if (!((m_assigned.Contains(cvWidth) || w != DefaultWidth() || (g && g->IsLoading()))
          && (lines ? w > -1 : w > 0)))
        return;
    const int shownBefore = Showing() ? Width() : 0;
    // A width set by the user in stretch mode, not one applied by stretching, is converted back to
    // a base width. Example: 150 pixels with ratio 2/3 gives a base of 100; a zero denominator
    // keeps the width as is.
    if (g && g->StretchActive() && !g->ApplyingStretch() && w != Width())
        m_widthBase = g->StretchDenominator() > 0
                          ? int(qint64(w) * g->StretchNumerator() / g->StretchDenominator())
                          : w;
    m_width = w;
    m_assigned.Include(cvWidth);
    if (g) {
        // The grid remembers this column as last resized only when it shows and its shown width
        // really changed.
        if (Showing() && shownBefore != w)
            g->SetLastResizedColumn(this);
        Changed(false);
        // Stretching again spreads the remaining room over the other columns after this one's new
        // base.
        if (g->StretchActive() && !g->ApplyingStretch())
            g->StretchColumns();
    }
    SyncLinkedColumn();
}

// In stretch mode the unscaled base width, otherwise the assigned or default width without the
// hidden-column case of Width.
int TXColumn::WidthBase()
{
    TXCustomDBGrid *g = GetGrid();
    if (g && g->StretchActive())
        return m_widthBase;
    return m_assigned.Contains(cvWidth) ? m_width : DefaultWidth();
}

void TXColumn::SetWidthBase(int width)
{
    TXCustomDBGrid *g = GetGrid();
    // In stretch mode only the base changes and the grid re-stretches; a negative width is ignored
    // there.
    if (g && g->StretchActive()) {
        if (width >= 0) {
            m_widthBase = width;
            g->StretchColumns();
        }
        return;
    }
    SetWidth(width);
}

void TXColumn::SetWidthMin(int width)
{
    // -1 clears the minimum and lower values are ignored. A minimum above the maximum is cut to
    // the maximum, and an assigned width below the new minimum is raised to it.
    if (width < -1 || width == m_widthMin)
        return;
    if (width >= 0 && m_widthMax >= 0 && width > m_widthMax)
        width = m_widthMax;
    m_widthMin = width;
    if (m_assigned.Contains(cvWidth) && m_widthMin >= 0 && m_width >= 0 && m_width < m_widthMin)
        SetWidth(m_widthMin);
}

void TXColumn::SetWidthMax(int width)
{
    // -1 clears the maximum and lower values are ignored. A maximum below the minimum is raised to
    // the minimum, and an assigned width above the new maximum is cut to it.
    if (width < -1 || width == m_widthMax)
        return;
    if (width >= 0 && m_widthMin >= 0 && width < m_widthMin)
        width = m_widthMin;
    m_widthMax = width;
    if (m_assigned.Contains(cvWidth) && m_widthMax >= 0 && m_width > m_widthMax)
        SetWidth(m_widthMax);
}

// Measures the display text of each buffered record of the data link by moving its active record.
// The saved record is put back on both the normal path and the exception path. Without an active
// link it returns WidthBase.
int TXColumn::GetOptimalWidth()
{
    TXCustomDBGrid *g = GetGrid();
    if (!g || !g->DataLink().active())
        return WidthBase();
    TXGridDataLink &link = g->DataLink();
    const int saved = link.activeRecord();
    int best = 0;
    try {
        for (int i = 0; i < link.recordCount(); ++i) {
            link.setActiveRecord(i);
            best = std::max(best, g->TextWidth(Font(), GetDisplayText()) + 4);
        }
    } catch (...) {
        link.setActiveRecord(saved);
        throw;
    }
    link.setActiveRecord(saved);
    // Room for the button of every column whose editor shows one.
    TXListKind kind = lkPickList;
    // A column whose editor is not simple gets room for the editor's button, taken as the style's
    // scroll-bar width.
    if (CanShowEditor() && g->ColumnEditStyle(this, kind) != esSimple)
        best += g->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return best;
}

// --- visibility and groups --------------------------------------------------------------

bool TXColumn::Visible() const
{
    // A column counts as visible only if it and every ancestor group are visible.
    if (!m_visible)
        return false;
    TXColumn *p = ParentColumn();
    return !p || p->Visible();
}

void TXColumn::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    TXCustomDBGrid *g = GetGrid();
    // ApplyingStretch is set around the sync so that widths changed by the linked grid neither
    // recompute stretch bases nor re-stretch one by one. One StretchColumns runs at the end.
    if (g && g->StretchActive())
        g->SetApplyingStretch(true);
    SyncLinkedColumn();
    if (g && g->StretchActive())
        g->SetApplyingStretch(false);
    Changed(true);
    if (g && g->StretchActive())
        g->StretchColumns();
}

// Only ExpandCols decides whether the column can expand.
bool TXColumn::IsExpandable() const
{
    if (m_expandCols > 0)
        return true;
    // Object and array fields carry sub-fields; nested data sets do not.
    return false;
}

bool TXColumn::Expanded() const
{
    return m_expanded && IsExpandable();
}

// While loading or without a grid only the flag is stored. Otherwise the editor is hidden and
// stretch mode is paused unless AutoStretch is set, and the selection is moved if its column
// vanished. The search starts at that column, going right when expanding and left when collapsing.
// Example: collapsing group 3 while child 5 is selected checks 5, 4, 3 and selects parent 3, which
// shows again.
void TXColumn::SetExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    TXCustomDBGrid *g = GetGrid();
    if (!g || g->IsLoading()) {
        m_expanded = expanded;
        Changed(true);
        return;
    }
    TXColumn *current = g->SelectedColumn();
    const bool currentShowing = current && current->Showing();
    g->HideEditor();
    const bool pauseStretch = g->StretchMode() && !g->ScrollProp().AutoStretch();
    if (pauseStretch)
        g->SetStretchMode(false);
    m_expanded = expanded;
    SyncLinkedColumn();
    Changed(true);
    if (current && currentShowing && !current->Showing()) {
        // Move to the column that now shows in the direction of the change.
        const int from = current->Index();
        const int step = expanded ? 1 : -1;
        for (int i = from; i >= 0 && i < m_collection->Count(); i += step) {
            if (m_collection->Items(i)->Showing()) {
                g->SetSelectedIndex(i);
                break;
            }
        }
    } else if (current && current->Showing()) {
        g->SetSelectedIndex(current->Index());
    }
    if (pauseStretch)
        g->SetStretchMode(true);
    g->RequestLayout();
    // DoColExpand runs only for a column that can expand, even though the flag changed in any
    // case.
    if (IsExpandable())
        g->DoColExpand(this);
}

void TXColumn::SetExpandCols(int count)
{
    // Negative counts become 0, which makes the column an ordinary one.
    count = std::max(count, 0);
    if (count == m_expandCols)
        return;
    m_expandCols = count;
    Changed(true);
}

void TXColumn::SetExpandStyle(TXColumnExpandStyle style)
{
    if (style == m_expandStyle)
        return;
    m_expandStyle = style;
    Changed(true);
}

// The parent is the nearest column to the left whose ExpandCols reaches this index. Example:
// column 0 with ExpandCols 3 and column 2 with ExpandCols 1 give column 3 the parent 2, and column
// 1 the parent 0.
TXColumn *TXColumn::ParentColumn() const
{
    if (!m_collection)
        return nullptr;
    const int index = Index();
    for (int i = index - 1; i >= 0; --i) {
        TXColumn *c = m_collection->Items(i);
        if (c->m_expandCols >= index - i)
            return c;
    }
    return nullptr;
}

int TXColumn::Depth() const
{
    int depth = 0;
    for (TXColumn *p = ParentColumn(); p; p = p->ParentColumn())
        ++depth;
    return depth;
}

// An expanded column gives way to its sub-columns, so a column shows only when it is visible, not
// expanded itself and every ancestor is expanded.
bool TXColumn::Showing() const
{
    if (!Visible() || Expanded())
        return false;
    for (TXColumn *p = ParentColumn(); p; p = p->ParentColumn())
        if (!p->Expanded())
            return false;
    return true;
}

// Scans right while each column has this one among its ancestors. In the ParentColumn example
// column 0 gives 3, and a column without sub-columns gives its own index.
int TXColumn::LastSubColumnIndex() const
{
    const int index = Index();
    int last = index;
    if (!m_collection)
        return last;
    for (int i = index + 1; i < m_collection->Count(); ++i) {
        bool inside = false;
        for (TXColumn *p = m_collection->Items(i)->ParentColumn(); p; p = p->ParentColumn())
            if (p == this) {
                inside = true;
                break;
            }
        if (!inside)
            break;
        last = i;
    }
    return last;
}

// A collapsed column counts its width plus a grid line; an expanded one counts the sum of its
// direct children, each counted the same way. A hidden column counts 0.
int TXColumn::ExpandedWidth()
{
    if (!Visible())
        return 0;
    TXCustomDBGrid *g = GetGrid();
    const int lw = g && g->Options().Contains(dgColLines) ? g->GridLineWidth() : 0;
    if (!Expanded())
        return Width() + lw;
    int sum = 0;
    for (int i = Index() + 1; i <= LastSubColumnIndex(); ++i) {
        TXColumn *c = m_collection->Items(i);
        if (c->ParentColumn() == this)
            sum += c->ExpandedWidth();
    }
    return sum;
}

// --- totals ------------------------------------------------------------------------------------

TXColumnTotal *TXColumn::TotalAt(int row) const
{
    // Total rows are laid out as header rows, value rows, field rows, then footer rows. Example:
    // 1, 2, 1 and 1 rows give row 0 header, rows 1 and 2 values 0 and 1, row 3 fields, row 4
    // footer, and null from row 5.
    TXCustomDBGrid *g = GetGrid();
    if (!g || row < 0)
        return nullptr;
    const int h = g->TotalHeaderRows();
    const int v = g->TotalValueRows();
    const int f = g->TotalFooterRows();
    const int n = h + v + g->TotalFieldRows() + f;
    if (row < h)
        return m_totalHeader.get();
    if (row < h + v) {
        const int i = row - h;
        // A value row without a matching item yields null.
        return i < m_totalValues->Count() ? m_totalValues->Items(i) : nullptr;
    }
    if (row < n - f)
        return m_totalFields.get();
    if (row < n)
        return m_totalFooter.get();
    return nullptr;
}

void TXColumn::TotalChanged(TXColumnTotal *total)
{
    TXCustomDBGrid *g = GetGrid();
    if (!g || g->IsLoading())
        return;
    // A null total means the total rows themselves changed, so the grid lays out again instead of
    // repainting cells.
    if (!total) {
        g->RequestLayout();
        return;
    }
    const int raw = g->DataToRawColumn(Index());
    // First grid row of the totals, one row later when the grid has a blank row; only cells whose
    // total is the changed one are repainted.
    const int first = g->RowCount() - g->TotalRowCount() + (g->HasBlankRow() ? 1 : 0);
    for (int row = first; row < g->RowCount(); ++row)
        if (TotalAt(row - first) == total)
            g->InvalidateGridCell(raw, row);
}

// --- editor settings ---------------------------------------------------------------------------

void TXColumn::SetButtonStyle(TXColumnButtonStyle style)
{
    if (style == m_buttonStyle)
        return;
    m_buttonStyle = style;
    Changed(false);
}

// Keeps the button style in step with the menu: cbsAuto becomes cbsDropDownMenu when a menu is
// set, and goes back when it is cleared. Any other style is left as it is.
void TXColumn::SetDropDownMenu(QMenu *menu)
{
    if (menu == m_dropDownMenu)
        return;
    m_dropDownMenu = menu;
    if (menu && m_buttonStyle == cbsAuto)
        SetButtonStyle(cbsDropDownMenu);
    else if (!menu && m_buttonStyle == cbsDropDownMenu)
        SetButtonStyle(cbsAuto);
}

QStringList &TXColumn::PickList()
{
    // Created on first access; RestoreDefaults drops both lists, so a null list means the column
    // has none.
    if (!m_pickList)
        m_pickList = std::make_unique<QStringList>();
    return *m_pickList;
}

QStringList &TXColumn::PickText()
{
    if (!m_pickText)
        m_pickText = std::make_unique<QStringList>();
    return *m_pickText;
}

// No change is reported for a new lookup data set.
void TXColumn::SetLookupDataSet(platform::db::DataSet *dataSet)
{
    m_lookupDataSet = dataSet;
}

void TXColumn::SetShowEdit(bool v)
{
    if (v == m_showEdit)
        return;
    m_showEdit = v;
    Changed(true);
}

bool TXColumn::CanShowEditor() const
{
    // Check-box and auto-number columns do not get the inline editor.
    return m_showEdit && !m_checkBox && !m_autoNumber;
}

// --- content settings -------------------------------------------------------------------------

#define XCOL_SETTER(Name, member, all)                                                            \
    void TXColumn::Set##Name(decltype(member) v)                                                  \
    {                                                                                              \
        if (member == v)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        Changed(all);                                                                              \
    }

// Each generated setter ignores an unchanged value. Only AutoNumber reports a change for all
// columns; the others report one for their own column.
XCOL_SETTER(ShowBlob, m_showBlob, false)
XCOL_SETTER(AutoNumber, m_autoNumber, true)
XCOL_SETTER(CheckBoxKind, m_checkBoxKind, false)
XCOL_SETTER(CheckBoxStyle, m_checkBoxStyle, false)
XCOL_SETTER(ImageOffsetX, m_imageOffsetX, false)
XCOL_SETTER(ImageOffsetY, m_imageOffsetY, false)
XCOL_SETTER(Transparent, m_transparent, false)
XCOL_SETTER(TransparentColor, m_transparentColor, false)
XCOL_SETTER(Wallpaper, m_wallpaper, false)
XCOL_SETTER(QuickDraw, m_quickDraw, false)
XCOL_SETTER(SuppressRTL, m_suppressRTL, false)
XCOL_SETTER(Ellipsis, m_ellipsis, false)
XCOL_SETTER(WordWrap, m_wordWrap, false)
XCOL_SETTER(VAlignment, m_vAlignment, false)
#undef XCOL_SETTER

void TXColumn::SetCheckBox(bool v)
{
    if (v == m_checkBox)
        return;
    m_checkBox = v;
    // Re-applying the current mode clamps any mode beyond idCenter once the column becomes a check
    // box.
    if (v)
        SetImageDraw(m_imageDraw);
    Changed(true);
}

QString TXColumn::CheckBoxValues() const
{
    return m_checkedText + QLatin1Char(';') + m_uncheckedText;
}

// Splits at the first ';' into checked and unchecked text. Empty input restores True and False;
// without ';' the whole string is the checked text and the unchecked text is empty. Example:
// "Yes;No;Maybe" gives "Yes" and "No;Maybe".
void TXColumn::SetCheckBoxValues(const QString &values)
{
    QString checked, unchecked;
    if (values.isEmpty()) {
        checked = QStringLiteral("True");
        unchecked = QStringLiteral("False");
    } else {
        const int p = int(values.indexOf(QLatin1Char(';')));
        if (p < 0) {
            checked = values;
        } else {
            checked = values.left(p);
            unchecked = values.mid(p + 1);
        }
    }
    if (checked == m_checkedText && unchecked == m_uncheckedText)
        return;
    m_checkedText = checked;
    m_uncheckedText = unchecked;
    Changed(false);
}

void TXColumn::SetImages(TXImageList *images)
{
    if (images == m_images)
        return;
    m_images = images;
    // An image list without a background colour turns Transparent on, but only while the grid
    // loads or there is no grid.
    if (images && !m_transparent && images->BkColor() == clNone) {
        TXCustomDBGrid *g = GetGrid();
        // Set at design time in the original; here, whenever a form assigns it.
        if (!g || g->IsLoading())
            m_transparent = true;
    }
    Changed(false);
}

void TXColumn::SetImageDraw(TImageDraw mode)
{
    // Check boxes accept only modes up to idCenter in enum order.
    if (m_checkBox && mode > idCenter)
        mode = idCenter;
    if (mode == m_imageDraw)
        return;
    m_imageDraw = mode;
    Changed(false);
}

// --- texts ------------------------------------------------------------------------------------

QString TXColumn::GetDisplayText()
{
    Field *f = GetField();
    QString text;
    if (f) {
        // Memo fields show their full string when ShowBlob is on; in every case the grid's
        // GetColumnText hook may rewrite the text last.
        if (f->dataType() == FieldType::Memo && m_showBlob)
            text = f->asString();
        else
            text = f->displayText();
    }
    if (TXCustomDBGrid *g = GetGrid())
        g->GetColumnText(this, text, tkDisplay);
    return text;
}

QString TXColumn::GetEditText()
{
    Field *f = GetField();
    QString text;
    if (f) {
        // A memo is edited as its raw string only when the field has no onGetText handler, so a
        // handler's text takes precedence.
        if (m_editMemo && f->dataType() == FieldType::Memo && !f->onGetText)
            text = f->asString();
        else
            text = f->text();
    }
    if (TXCustomDBGrid *g = GetGrid())
        g->GetColumnText(this, text, tkEdit);
    return text;
}

void TXColumn::SetEditText(const QString &value)
{
    // Unchanged text writes nothing. Otherwise the grid's SetColumnText hook may rewrite the text
    // before it reaches the field.
    if (value == GetEditText())
        return;
    QString text = value;
    if (TXCustomDBGrid *g = GetGrid())
        g->SetColumnText(this, text);
    Field *f = GetField();
    if (!f)
        return;
    if (m_editMemo && f->dataType() == FieldType::Memo && !f->onSetText)
        f->setAsString(text);
    else
        f->setText(text);
}

// --- check boxes ---------------------------------------------------------------------------------

int TXColumn::CheckBoxState()
{
    // 1 checked, 0 unchecked, 2 when the text matches neither, shown as the grayed state.
    if (IsChecked(true))
        return 1;
    if (IsChecked(false))
        return 0;
    return 2;
}

bool TXColumn::IsChecked(bool checked)
{
    TXCustomDBGrid *g = GetGrid();
    Field *f = GetField();
    // A column without a field name and without a field shows whether the current row is selected.
    // A name that does not resolve gives false for both states.
    if (!f) {
        if (!m_fieldName.isEmpty() || !g || !g->DataLink().active())
            return false;
        return g->SelectedRows().CurrentRowSelected() == checked;
    }
    QString text = f->text();
    if (g)
        g->GetColumnText(this, text, tkEdit);
    // Comparison ignores case, so "TRUE" matches the default checked text.
    const QString &want = checked ? m_checkedText : m_uncheckedText;
    return text.compare(want, Qt::CaseInsensitive) == 0;
}

int TXColumn::CheckBoxImageIndex()
{
    // Three images per kind, in the order unchecked, checked, grayed. Example: kind 2 and checked
    // give 7; a list of 6 images reduces that to 7 % 3 = 1, the first kind's checked image. A
    // themed grid without images counts 0, so only the state index remains.
    int index = CheckBoxState() + 3 * int(m_checkBoxKind);
    TXCustomDBGrid *g = GetGrid();
    const int count = m_images ? m_images->Count()
                               : (g && !g->IsGridThemed() ? g->BuiltInCheckBoxes().Count() : 0);
    if (index >= count)
        index %= 3;
    return index;
}

void TXColumn::ToggleCheckBox()
{
    TXCustomDBGrid *g = GetGrid();
    if (!m_checkBox || !g)
        return;
    Field *f = GetField();
    // The selection column flips the current row's selection. With multiselect it does so only
    // when click-select is off and no Shift, Ctrl or Alt was held, and then also moves the
    // selection anchor.
    if (!f && m_fieldName.isEmpty()) {
        if (!g->DataLink().active())
            return;
        TXBookmarkList &rows = g->SelectedRows();
        if (!g->Options().Contains(dgMultiSelect)) {
            rows.SetCurrentRowSelected(!rows.CurrentRowSelected());
        } else if (g->OptionsEx().Contains(dgClickSelectOff)
                   && (g->LastShiftState() & (Qt::ShiftModifier | Qt::ControlModifier
                                              | Qt::AltModifier))
                          == 0) {
            rows.SetCurrentRowSelected(!rows.CurrentRowSelected());
            g->SetSelectionAnchor(rows.CurrentRow());
        }
        return;
    }
    if (!f || !g->CanEditCheckBox(this))
        return;
    QString text = f->text();
    g->GetColumnText(this, text, tkEdit);
    // Any text other than the checked text, including the grayed state, becomes checked, and
    // checked becomes unchecked.
    QString next = text.compare(m_checkedText, Qt::CaseInsensitive) != 0 ? m_checkedText
                                                                         : m_uncheckedText;
    g->SetColumnText(this, next);
    f->setText(next);
}

bool TXColumn::GetCheckBoxBitmap(QPixmap &bitmap, bool pressed, bool hot)
{
    TXCustomDBGrid *g = GetGrid();
    if (!g)
        return false;
    const int index = CheckBoxImageIndex();
    const TXImageList *list = m_images ? m_images.data() : &g->BuiltInCheckBoxes();
    // The bitmap is square, sized by the image list's width.
    const int size = list->Width();
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (g->IsGridThemed() && !m_images) {
        QStyleOptionButton opt;
        opt.rect = QRect(0, 0, size, size);
        opt.state = QStyle::State_Enabled;
        const int state = CheckBoxState();
        opt.state |= state == 1 ? QStyle::State_On
                                : (state == 0 ? QStyle::State_Off : QStyle::State_NoChange);
        if (!g->isEnabled())
            opt.state &= ~QStyle::State_Enabled;
        if (pressed)
            opt.state |= QStyle::State_Sunken;
        if (hot)
            opt.state |= QStyle::State_MouseOver;
        g->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, g);
    } else {
        list->Draw(p, 0, 0, index, g->isEnabled(), g->FixedColor());
        if (pressed && !m_images) {
            // A box held down shows the button face inside.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(QRect(2, 2, size - 4, size - 4), ColorToQColor(clBtnFace, g->palette()));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (!m_images) {
            // A disabled grid draws the frame in the mild style whatever the column's setting.
            TCheckBoxStyle style = g->isEnabled() ? m_checkBoxStyle : cbMild;
            XGridDrawBoxFrame(p, QRect(0, 0, size, size), style, g->FixedStyle(), g->palette());
        }
    }
    p.end();
    bitmap = pm;
    return true;
}

int TXColumn::GetCellImageIndex()
{
    if (m_checkBox)
        return CheckBoxImageIndex();
    Field *f = GetField();
    if (!f)
        return -1;
    // Boolean fields give -1 when null, 1 for true and 0 for false. Other fields parse their
    // trimmed text, so " 3 " gives 3 and "abc" gives -1.
    if (f->dataType() == FieldType::Boolean)
        return f->isNull() ? -1 : (f->asBoolean() ? 1 : 0);
    bool ok = false;
    const int v = f->text().trimmed().toInt(&ok);
    return ok ? v : -1;
}

bool TXColumn::GetCellImage(int index, QPixmap &bitmap)
{
    if (!m_images || index < 0 || index >= m_images->Count())
        return false;
    TXCustomDBGrid *g = GetGrid();
    QPixmap pm(m_images->Width(), m_images->Height());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    m_images->Draw(p, 0, 0, index, !g || g->isEnabled(), g ? g->FixedColor() : clNone);
    p.end();
    // Pixels of the transparent colour are masked out of the drawn image.
    if (m_transparentColor != clNone) {
        const QColor key = ColorToQColor(m_transparentColor);
        pm.setMask(pm.createMaskFromColor(key, Qt::MaskInColor));
    }
    bitmap = pm;
    return true;
}

bool TXColumn::GetCellGraphic(QPixmap &picture)
{
    Field *f = GetField();
    if (!f || f->dataType() != FieldType::Blob || f->isNull())
        return false;
    QByteArray bytes = f->asBytes();
    QPixmap pm;
    // The picture classes recognised by their first bytes; other data goes
    // to the plain bitmap reading.
    if (std::unique_ptr<TGraphic> graphic = LoadGraphicFromBlob(bytes))
        pm = QPixmap::fromImage(graphic->Image());
    // When the recognised picture classes give nothing, the raw bytes are tried, then the bytes
    // without the first eight; if both fail or the blob is too short, there is no picture.
    if (pm.isNull() && !pm.loadFromData(bytes) && bytes.size() > 8
        && pm.loadFromData(bytes.mid(8)) == false)
        return false;
    if (pm.isNull())
        return false;
    picture = pm;
    return true;
}

// --- linked grids ------------------------------------------------------------------------------

void TXColumn::SyncLinkedColumn()
{
    TXCustomDBGrid *g = GetGrid();
    // Only a grid with a follower and not loading passes layout changes on.
    if (g && g->FollowerGrid() && !g->IsLoading())
        g->SyncLinkedGrid();
}

void TXColumn::MoveColumnLinked(int index)
{
    TXCustomDBGrid *g = GetGrid();
    const int old = Index();
    // The column at the old index in the follower grid is moved to the same index. The
    // MovingLinked flag on this grid stops a chain of followers that leads back here from moving
    // again, and it is reset on the exception path too.
    SetIndex(index);
    if (!g || g->MovingLinked())
        return;
    TXCustomDBGrid *next = g->FollowerGrid();
    if (next && old < next->Columns().Count()) {
        g->SetMovingLinked(true);
        try {
            next->Columns().Items(old)->MoveColumnLinked(index);
        } catch (...) {
            g->SetMovingLinked(false);
            throw;
        }
        g->SetMovingLinked(false);
    }
}

// --- moving ------------------------------------------------------------------------------------

void TXColumn::SetIndex(int value)
{
    const int current = Index();
    if (value < 0 || value == current || !m_collection)
        return;
    TXCustomDBGrid *g = GetGrid();
    // A stored column moves together with its sub-columns. The target is clamped to the last
    // index, and a target inside its own block is ignored. Moving right, Move(current, value) is
    // repeated so the block ends at value in order: block 2..3 to 5 lands at 4..5. Moving left,
    // block 3..4 to 1 lands at 1..2.
    if (m_stored) {
        LayoutBracket bracket(g);
        value = std::min(value, m_collection->Count() - 1);
        const int last = LastSubColumnIndex();
        if (value >= current && value <= last)
            return;
        const int blockSize = last - current + 1;
        if (value > current) {
            // Moving right: the block ends at the target, in its order.
            for (int i = 0; i < blockSize; ++i)
                m_collection->Move(current, value);
        } else {
            for (int i = 0; i < blockSize; ++i)
                m_collection->Move(current + i, value + i);
        }
        return;
    }
    // A default column moves its field.
    if (g && g->DataLink().active() && g->AcquireLayoutLock()) {
        try {
            value = std::min(value, m_collection->Count() - 1);
            TXColumn *target = m_collection->Items(value);
            Field *mine = GetField();
            Field *theirs = target->GetField();
            if (mine && theirs && mine->dataSet()) {
                platform::db::DataSet *ds = mine->dataSet();
                ds->moveField(mine, theirs->index());
            }
        } catch (...) {
            g->EndLayout();
            throw;
        }
        g->EndLayout();
    }
}

// --- assign and defaults -------------------------------------------------------------------------

void TXColumn::Assign(const TXColumn &s)
{
    // BeginUpdate/EndUpdate fold the setters' Changed calls into one whole-grid update. EndUpdate
    // runs on the exception path too.
    if (m_collection)
        m_collection->BeginUpdate();
    try {
        // Defaults come first, so only values the source had assigned are set again through the
        // setters; that marks them assigned here as well.
        RestoreDefaults();
        SetFieldName(s.m_fieldName);
        if (s.m_assigned.Contains(cvColor))
            SetColor(s.m_color);
        if (s.m_assigned.Contains(cvWidth))
            SetWidth(const_cast<TXColumn &>(s).WidthBase());
        if (s.m_assigned.Contains(cvFont))
            SetFont(s.m_font);
        if (s.m_assigned.Contains(cvImeMode))
            SetImeMode(s.m_imeMode);
        if (s.m_assigned.Contains(cvImeName))
            SetImeName(s.m_imeName);
        if (s.m_assigned.Contains(cvAlignment))
            SetAlignment(s.m_alignment);
        if (s.m_assigned.Contains(cvReadOnly))
            SetReadOnly(s.m_readOnly);
        m_widthMin = s.m_widthMin;
        m_widthMax = s.m_widthMax;
        m_visible = s.m_visible;
        m_expanded = s.m_expanded;
        m_expandCols = s.m_expandCols;
        m_expandStyle = s.m_expandStyle;
        m_buttonStyle = s.m_buttonStyle;
        m_dropDownMenu = s.m_dropDownMenu;
        m_dropDownRows = s.m_dropDownRows;
        m_dropDownWidth = s.m_dropDownWidth;
        if (s.m_pickList)
            PickList() = *s.m_pickList;
        if (s.m_pickText)
            PickText() = *s.m_pickText;
        m_pickOptions = s.m_pickOptions;
        m_listOptions = s.m_listOptions;
        m_lookupDataSet = s.m_lookupDataSet;
        m_lookupKeyField = s.m_lookupKeyField;
        m_lookupListFields = s.m_lookupListFields;
        m_editMemo = s.m_editMemo;
        m_showEdit = s.m_showEdit;
        m_showBlob = s.m_showBlob;
        m_autoNumber = s.m_autoNumber;
        m_checkBox = s.m_checkBox;
        m_checkedText = s.m_checkedText;
        m_uncheckedText = s.m_uncheckedText;
        m_checkBoxKind = s.m_checkBoxKind;
        m_checkBoxStyle = s.m_checkBoxStyle;
        m_checkBoxToggle = s.m_checkBoxToggle;
        m_images = s.m_images;
        m_imageDraw = s.m_imageDraw;
        m_imageOffsetX = s.m_imageOffsetX;
        m_imageOffsetY = s.m_imageOffsetY;
        m_transparent = s.m_transparent;
        m_transparentColor = s.m_transparentColor;
        m_wallpaper = s.m_wallpaper;
        m_quickDraw = s.m_quickDraw;
        m_suppressRTL = s.m_suppressRTL;
        m_ellipsis = s.m_ellipsis;
        m_wordWrap = s.m_wordWrap;
        m_vAlignment = s.m_vAlignment;
        m_hint = s.m_hint;
        m_editorHint = s.m_editorHint;
        m_toolTips = s.m_toolTips;
        m_toolTipsWidth = s.m_toolTipsWidth;
        m_popupMenu = s.m_popupMenu;
        m_dialogOptions = s.m_dialogOptions;
        m_title->Assign(*s.m_title);
        m_totalHeader->Assign(*s.m_totalHeader);
        m_totalValues->Assign(*s.m_totalValues);
        m_totalFields->Assign(*s.m_totalFields);
        m_totalFooter->Assign(*s.m_totalFooter);
        m_report->Assign(*s.m_report);
        Changed(true);
    } catch (...) {
        if (m_collection)
            m_collection->EndUpdate();
        throw;
    }
    if (m_collection)
        m_collection->EndUpdate();
}

// Emptying the assigned set makes every default-following getter read the field or grid again.
void TXColumn::RestoreDefaults()
{
    const bool fontWasAssigned = m_assigned.Contains(cvFont);
    if (m_title)
        m_title->RestoreDefaults();
    if (m_totalHeader)
        m_totalHeader->RestoreDefaults();
    if (m_totalValues)
        m_totalValues->RestoreDefaults();
    if (m_totalFields)
        m_totalFields->RestoreDefaults();
    if (m_totalFooter)
        m_totalFooter->RestoreDefaults();
    if (m_report)
        m_report->RestoreDefaults();
    m_assigned = TXColumnValues{};
    // Puts the font back in step with the grid's font.
    RefreshDefaultFont();
    m_pickList.reset();
    m_pickText.reset();
    m_widthMin = m_widthMax = -1;
    m_expandCols = 0;
    m_expandStyle = cesAuto;
    m_buttonStyle = cbsAuto;
    m_dropDownMenu = nullptr;
    m_dropDownRows = 7;
    m_dropDownWidth = 0;
    m_pickOptions = TXPickOptions{poSelectPickText, poAcceptPickList};
    m_listOptions = TXListOptions{loSelectNextValue, loAllowClearValue, loShowToday};
    m_lookupDataSet = nullptr;
    m_lookupKeyField.clear();
    m_lookupListFields.clear();
    m_editMemo = false;
    m_showEdit = true;
    m_showBlob = true;
    m_autoNumber = false;
    m_checkBox = false;
    m_checkedText = QStringLiteral("True");
    m_uncheckedText = QStringLiteral("False");
    m_checkBoxKind = ckCheck;
    m_checkBoxStyle = cbAuto;
    m_checkBoxToggle = ctOnCellClick;
    m_imageDraw = idCenter;
    m_imageOffsetX = m_imageOffsetY = 0;
    m_transparent = false;
    m_transparentColor = clNone;
    m_wallpaper = false;
    m_quickDraw = true;
    m_suppressRTL = false;
    m_ellipsis = m_wordWrap = true;
    m_vAlignment = tvCenter;
    m_hint.clear();
    m_editorHint.clear();
    m_toolTips = true;
    m_toolTipsWidth = ttAutoWidth;
    m_popupMenu = nullptr;
    m_dialogOptions = TDialogOptions{doShowColumn, doItemEnabled};
    // Reports a change for all columns when the font had been assigned, since the column's font
    // may now differ, and for this column otherwise.
    Changed(fontWasAssigned);
}

// --- TXDBGridColumns ------------------------------------------------------------------------

TXDBGridColumns::TXDBGridColumns(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

TXDBGridColumns::~TXDBGridColumns()
{
    // The order list holds plain pointers into m_items, so it is emptied before the columns
    // themselves are destroyed.
    m_orderList.clear();
    m_items.clear();
}

std::unique_ptr<TXColumn> TXDBGridColumns::CreateColumn()
{
    return std::make_unique<TXColumn>(this);
}

int TXDBGridColumns::IndexOf(const TXColumn *column) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == column)
            return int(i);
    return -1;
}

// Creates the column, builds its owned parts and sets its stored flag before appending, all inside
// one layout bracket; the whole grid is then updated.
TXColumn *TXDBGridColumns::insertNew(bool stored)
{
    LayoutBracket bracket(m_grid);
    auto column = CreateColumn();
    column->createOwned();
    column->setStored(stored);
    TXColumn *raw = column.get();
    m_items.push_back(std::move(column));
    Update(nullptr);
    return raw;
}

TXColumn *TXDBGridColumns::Add()
{
    return insertNew(true);
}

TXColumn *TXDBGridColumns::AddDefaultColumn(Field *field)
{
    // Name and field are set directly, bypassing SetFieldName, so no lookup runs and no change is
    // reported.
    TXColumn *c = insertNew(false);
    if (field) {
        c->m_fieldName = field->fieldName();
        c->m_field = field;
    }
    return c;
}

void TXDBGridColumns::Delete(int index)
{
    // An index out of range is ignored; destroying the column also removes it from the sort-order
    // list.
    if (index < 0 || index >= Count())
        return;
    LayoutBracket bracket(m_grid);
    m_items.erase(m_items.begin() + index);
    Update(nullptr);
}

void TXDBGridColumns::Clear()
{
    if (m_items.empty())
        return;
    LayoutBracket bracket(m_grid);
    m_orderList.clear();
    m_items.clear();
    Update(nullptr);
}

void TXDBGridColumns::Move(int from, int to)
{
    // Equal or out-of-range indices are ignored.
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Update(nullptr);
}

TXDBGridColumnsState TXDBGridColumns::State() const
{
    // Only the first column's stored flag decides the state, and an empty collection counts as
    // default.
    return !m_items.empty() && m_items.front()->Stored() ? csCustomized : csDefault;
}

void TXDBGridColumns::SetState(TXDBGridColumnsState state)
{
    if (state == State())
        return;
    // Switching to customized rebuilds stored columns from the fields; switching to default clears
    // them.
    if (state == csCustomized)
        RebuildColumns();
    else
        Clear();
}

void TXDBGridColumns::RebuildColumns()
{
    platform::db::DataSet *ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds) {
        Clear();
        return;
    }
    LayoutBracket bracket(m_grid);
    Clear();
    // One stored column per field with only its name set; the field pointer is resolved later by
    // GetField.
    for (Field *f : ds->fields()) {
        TXColumn *c = Add();
        c->m_fieldName = f->fieldName();
    }
}

void TXDBGridColumns::Assign(const TXDBGridColumns &source)
{
    // Stretch mode is switched off during the copy and back on afterwards, also when an exception
    // leaves. Each source column keeps its stored or default kind.
    const bool stretch = m_grid && m_grid->StretchMode();
    LayoutBracket bracket(m_grid);
    if (stretch)
        m_grid->SetStretchMode(false);
    try {
        m_orderList.clear();
        m_items.clear();
        for (const auto &src : source.m_items) {
            TXColumn *c = src->Stored() ? Add() : insertNew(false);
            c->Assign(*src);
        }
    } catch (...) {
        if (stretch)
            m_grid->SetStretchMode(true);
        throw;
    }
    if (stretch)
        m_grid->SetStretchMode(true);
}

void TXDBGridColumns::BeginUpdate()
{
    ++m_updateCount;
}

void TXDBGridColumns::EndUpdate()
{
    // An unmatched EndUpdate is ignored. Any update requested inside the bracket, for one column
    // or all, becomes one whole-grid update when the outermost bracket closes.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_pendingAll) {
        m_pendingAll = false;
        Update(nullptr);
    }
}

void TXDBGridColumns::Update(TXColumn *column)
{
    if (m_updateCount > 0) {
        m_pendingAll = true;
        return;
    }
    // Updates while the grid loads are dropped rather than remembered.
    if (!m_grid || m_grid->IsLoading())
        return;
    m_grid->ColumnsChanged(column);
}

void TXDBGridColumns::ClearMarkers()
{
    std::vector<TXColumn *> list;
    // Swapping empties the order list first, then each former entry's marker is cleared. Any
    // marker left on a column outside the list is cleared as well.
    list.swap(m_orderList);
    for (TXColumn *c : list) {
        c->Title()->SetMarkerIndexInternal(-1);
    }
    for (const auto &c : m_items)
        if (c->Title()->MarkerIndex() >= 0)
            c->Title()->SetMarkerIndexInternal(-1);
}

void TXDBGridColumns::RenumberMarkers()
{
    if (!m_grid)
        return;
    // The order list gives the sort priority. With auto-switch only the first column keeps a
    // marker, 0 ascending or 1 descending. With auto-toggle position i gets 2i+2, plus 1 when
    // descending and not ascend-only, so a descending second column gets 5. Ascend-only alone
    // clears the low bit, turning 5 into 4.
    const TXDBGridOptions o = m_grid->Options();
    std::vector<TXColumn *> list = m_orderList;
    if (o.Contains(dgMarkerAutoSwitch)) {
        for (size_t i = 0; i < list.size(); ++i) {
            TXColumnTitle *t = list[i]->Title();
            if (i == 0)
                t->SetMarkerIndexInternal(t->Marker() == tmDescend ? 1 : 0);
            else
                t->SetMarkerIndexInternal(-1);
        }
        return;
    }
    if (o.Contains(dgMarkerAutoToggle)) {
        const bool ascendOnly = o.Contains(dgMarkerAscendOnly);
        for (size_t i = 0; i < list.size(); ++i) {
            TXColumnTitle *t = list[i]->Title();
            t->SetMarkerIndexInternal(2 * int(i) + 2
                                      + (t->Marker() == tmDescend && !ascendOnly ? 1 : 0));
        }
        return;
    }
    if (o.Contains(dgMarkerAscendOnly))
        for (TXColumn *c : list)
            c->Title()->SetMarkerIndexInternal(c->Title()->MarkerIndex() & ~1);
}

// --- references to menus and data sets (watched: they may go away first) ---

QMenu *TXColumn::DropDownMenu() const
{
    return m_dropDownMenu;
}

platform::db::DataSet *TXColumn::LookupDataSet() const
{
    return m_lookupDataSet;
}

QMenu *TXColumn::PopupMenu() const
{
    return m_popupMenu;
}

void TXColumn::SetPopupMenu(QMenu *menu)
{
    // No change is reported for a new popup menu.
    m_popupMenu = menu;
}
