/*
 * Holds the title settings of one grid column and the column's place in the grid's sort order.
 * Caption, alignment, colour and font count as set only while the column marks them assigned (the
 * cvTitle flags). Until then their getters return defaults drawn from the field or the grid, and
 * each setter marks the flag and calls the column's Changed. Header texts split on '|' into
 * levels, and matching neighbours join into bands. Sort markers keep the column in its
 * collection's order list with an index whose even values mean ascending and odd values
 * descending, set through SetMarkerIndexInternal inside an OrderBracket.
 */
#include "src/grid/XColumnTitle.h"

#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/Field.h"

#include <QMenu>

#include "src/grid/XFSGraph.h"

#include <algorithm>

TXColumnTitle::TXColumnTitle(TXColumn *column)
    : m_column(column)
{
    m_font = DefaultFont();
    // Any edit of the font through Font() fires this hook, which marks the title font assigned.
    // RefreshDefaultFont copies without it, so following the default never marks it.
    m_font.OnChange = [this] { fontChanged(); };
}

TXColumnTitle::~TXColumnTitle() = default;

TXCustomDBGrid *TXColumnTitle::grid() const
{
    return m_column ? m_column->GetGrid() : nullptr;
}

void TXColumnTitle::changed(bool allColumns)
{
    // An expanded column always asks for all columns to change.
    if (m_column)
        m_column->Changed(allColumns || m_column->Expanded());
}

void TXColumnTitle::fontChanged()
{
    if (m_column)
        m_column->markAssigned(cvTitleFont);
    if (m_column)
        m_column->Changed(true);
    if (TXCustomDBGrid *g = grid())
        g->InvalidateEditor();
}

// --- caption, colour, alignment, font ------------------------------------------------------

QString TXColumnTitle::DefaultCaption() const
{
    if (!m_column)
        return {};
    if (platform::db::Field *f = m_column->GetField())
        return f->displayName();
    return m_column->FieldName();
}

QString TXColumnTitle::Caption() const
{
    return m_column && m_column->IsAssigned(cvTitleCaption) ? m_caption : DefaultCaption();
}

void TXColumnTitle::SetCaption(const QString &caption)
{
    if (!m_column)
        return;
    // When Stored() is false the caption is not kept here: it goes into the field's display label,
    // and only while the grid's data link is active.
    if (!m_column->Stored()) {
        TXCustomDBGrid *g = grid();
        platform::db::Field *f = m_column->GetField();
        if (g && f && g->DataLink().active() && f->displayLabel() != caption)
            f->setDisplayLabel(caption);
        return;
    }
    if (m_column->IsAssigned(cvTitleCaption) && m_caption == caption)
        return;
    m_caption = caption;
    m_column->markAssigned(cvTitleCaption);
    changed(false);
}

bool TXColumnTitle::IsCaptionStored() const
{
    // An assigned caption equal to the default counts as not stored.
    return m_column && m_column->IsAssigned(cvTitleCaption) && m_caption != DefaultCaption();
}

TAlignment TXColumnTitle::Alignment() const
{
    return m_column && m_column->IsAssigned(cvTitleAlignment) ? m_alignment : taLeftJustify;
}

void TXColumnTitle::SetAlignment(TAlignment alignment)
{
    if (m_column && m_column->IsAssigned(cvTitleAlignment) && m_alignment == alignment)
        return;
    m_alignment = alignment;
    if (m_column)
        m_column->markAssigned(cvTitleAlignment);
    changed(false);
}

TColor TXColumnTitle::DefaultColor() const
{
    TXCustomDBGrid *g = grid();
    return g ? g->FixedColor() : clBtnFace;
}

TColor TXColumnTitle::Color() const
{
    return m_column && m_column->IsAssigned(cvTitleColor) ? m_color : DefaultColor();
}

void TXColumnTitle::SetColor(TColor color)
{
    if (m_column && m_column->IsAssigned(cvTitleColor) && m_color == color)
        return;
    m_color = color;
    if (m_column)
        m_column->markAssigned(cvTitleColor);
    TXCustomDBGrid *g = grid();
    // Only a themed grid on Vista or later has every column change for a colour change.
    changed(g && g->IsGridThemed() && IsVistaOrLater());
}

TFont TXColumnTitle::DefaultFont() const
{
    if (TXCustomDBGrid *g = grid())
        return g->TitleFont();
    // Without a grid the column's font is used; without a column, a default TFont.
    return m_column ? TFont(m_column->Font()) : TFont();
}

void TXColumnTitle::RefreshDefaultFont()
{
    // An assigned font is left as set; an unassigned one follows the current default.
    if (m_column && m_column->IsAssigned(cvTitleFont))
        return;
    const TFont def = DefaultFont();
    if (m_font != def)
        m_font.AssignSilently(def);
}

TFont &TXColumnTitle::Font()
{
    // Refreshed first, so an unassigned font returned here reflects the grid's current title font.
    RefreshDefaultFont();
    return m_font;
}

void TXColumnTitle::SetFont(const TFont &font)
{
    m_font.Assign(font);
    // If Assign did not already mark the font assigned, fontChanged marks it and notifies.
    if (m_column && !m_column->IsAssigned(cvTitleFont))
        fontChanged();
}

bool TXColumnTitle::IsFontStored() const
{
    return m_column && m_column->IsAssigned(cvTitleFont);
}

// --- plain settings -------------------------------------------------------------------

void TXColumnTitle::SetHeader(const QString &header)
{
    if (header == m_header)
        return;
    m_header = header;
    // Header texts decide which neighbours join into bands (headerNeighbour), so every column is
    // told to change.
    if (m_column)
        m_column->Changed(true);
}

void TXColumnTitle::SetHeaderHint(const QString &hint)
{
    m_headerHint = hint;
}

void TXColumnTitle::SetHint(const QString &hint)
{
    m_hint = hint;
}

void TXColumnTitle::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    changed(false);
}

void TXColumnTitle::SetButton(bool v)
{
    if (v == m_button)
        return;
    m_button = v;
    changed(false);
}

void TXColumnTitle::SetEllipsis(bool v)
{
    if (v == m_ellipsis)
        return;
    m_ellipsis = v;
    changed(false);
}

void TXColumnTitle::SetWordWrap(bool v)
{
    if (v == m_wordWrap)
        return;
    m_wordWrap = v;
    changed(false);
}

void TXColumnTitle::SetVAlignment(TVAlignment v)
{
    if (v == m_vAlignment)
        return;
    m_vAlignment = v;
    changed(false);
}

void TXColumnTitle::SetDropDownMenu(QMenu *menu)
{
    if (menu == m_dropDownMenu)
        return;
    m_dropDownMenu = menu;
    if (!m_column)
        return;
    // Only the automatic and drop-down expand styles are switched; any other expand style stays.
    if (menu && m_column->ExpandStyle() == cesAuto)
        m_column->SetExpandStyle(cesDropDownMenu);
    else if (!menu && m_column->ExpandStyle() == cesDropDownMenu)
        m_column->SetExpandStyle(cesAuto);
}

// --- header levels --------------------------------------------------------------------------

int TXColumnTitle::HeaderLevelCount() const
{
    // "A|B|C" has three levels, and so does "A||" (two of them empty); an empty header has none.
    return m_header.isEmpty() ? 0 : int(m_header.count(QLatin1Char('|'))) + 1;
}

QString TXColumnTitle::HeaderLevelText(int level) const
{
    if (m_header.isEmpty() || level < 0)
        return {};
    const QStringList parts = m_header.split(QLatin1Char('|'));
    return level < parts.size() ? parts.at(level) : QString();
}

QString TXColumnTitle::HeaderHintLevelText(int level) const
{
    if (m_headerHint.isEmpty() || level < 0)
        return {};
    const QStringList parts = m_headerHint.split(QLatin1Char('|'));
    return level < parts.size() ? parts.at(level) : QString();
}

TXColumn *TXColumnTitle::headerNeighbour(int level, int step) const
{
    if (!m_column || level < 0 || level >= HeaderLevelCount())
        return nullptr;
    TXDBGridColumns *cols = m_column->Collection();
    if (!cols)
        return nullptr;
    TXColumn *parent = m_column->ParentColumn();
    TXColumn *found = nullptr;
    // The scan stops at the nearest visible column under the same parent; if that one does not
    // match, there is no neighbour.
    for (int i = m_column->Index() + step; i >= 0 && i < cols->Count(); i += step) {
        TXColumn *c = cols->Items(i);
        if (c->Visible() && c->ParentColumn() == parent) {
            found = c;
            break;
        }
    }
    if (!found || found->Title()->HeaderLevelCount() <= level)
        return nullptr;
    if (TXCustomDBGrid *g = grid()) {
        // Bands never join across the frozen boundary.
        const int boundary = g->FixedCols();
        if ((m_column->Index() < boundary) != (found->Index() < boundary))
            return nullptr;
    }
    // Every level up to this one must match: "Address|Street" and "Address|City" join at level 0
    // but not at level 1.
    for (int n = 0; n <= level; ++n)
        if (found->Title()->HeaderLevelText(n) != HeaderLevelText(n))
            return nullptr;
    return found;
}

TXColumn *TXColumnTitle::PrevHeaderColumn(int level) const
{
    return headerNeighbour(level, -1);
}

TXColumn *TXColumnTitle::NextHeaderColumn(int level) const
{
    return headerNeighbour(level, +1);
}

// --- sort markers ----------------------------------------------------------------------------

namespace {

// Pairs BeginOrderUpdate with EndOrderUpdate on every return path of the marker setters below.
struct OrderBracket
{
    TXCustomDBGrid *grid;
    explicit OrderBracket(TXCustomDBGrid *g)
        : grid(g)
    {
        grid->BeginOrderUpdate();
    }
    ~OrderBracket() { grid->EndOrderUpdate(); }
};

} // namespace

void TXColumnTitle::SetMarkerIndexInternal(int v)
{
    TXCustomDBGrid *g = grid();
    if (!g || !m_column)
        return;
    const TXDBGridOptions o = g->Options();
    auto &list = m_column->Collection()->OrderListRef();
    // In ascend-only mode an odd (descending) index drops to the even one below it: 3 becomes 2.
    if (o.Contains(dgMarkerAscendOnly) && v >= 0 && v % 2 == 1)
        v -= 1;
    auto it = std::find(list.begin(), list.end(), m_column);
    if (v >= 0) {
        if (it == list.end()) {
            list.push_back(m_column);
            it = list.end() - 1;
        }
        // In auto-switch mode only 0 or 1 remain. In auto-toggle mode the index follows the
        // column's list position: third place descending gives 2*2 + 1 + 2 = 7.
        if (o.Contains(dgMarkerAutoSwitch))
            v = v % 2;
        else if (o.Contains(dgMarkerAutoToggle))
            v = 2 * int(it - list.begin()) + v % 2 + 2;
    } else if (it != list.end()) {
        list.erase(it);
        m_markerIndex = -1;
        m_marker = tmNone;
        // Removing a column renumbers the rest, except in auto-switch mode.
        if (!o.Contains(dgMarkerAutoSwitch))
            m_column->Collection()->RenumberMarkers();
    }
    m_markerIndex = v < 0 ? -1 : v;
    m_marker = m_markerIndex < 0 ? tmNone : (m_markerIndex % 2 == 0 ? tmAscend : tmDescend);
    g->InvalidateColumnTitle(m_column);
}

void TXColumnTitle::SetMarkerIndex(int index)
{
    TXCustomDBGrid *g = grid();
    if (!g)
        return;
    OrderBracket bracket(g);
    SetMarkerIndexInternal(index);
}

void TXColumnTitle::SetMarker(TMarker marker)
{
    TXCustomDBGrid *g = grid();
    if (!g)
        return;
    OrderBracket bracket(g);
    const TXDBGridOptions o = g->Options();
    if (marker == tmDescend && o.Contains(dgMarkerAscendOnly))
        marker = tmAscend;
    if (o.Contains(dgMarkerAutoSwitch) && marker != tmNone)
        m_column->Collection()->ClearMarkers();
    if (marker == tmNone) {
        SetMarkerIndexInternal(-1);
        return;
    }
    // Keeps the position and sets only the direction bit: index 5 gives 4 for ascending and 5 for
    // descending.
    const int base = std::max(0, m_markerIndex) & ~1;
    SetMarkerIndexInternal(base + (marker == tmDescend ? 1 : 0));
}

void TXColumnTitle::SetOrderIndex(int k)
{
    TXCustomDBGrid *g = grid();
    if (!g)
        return;
    OrderBracket bracket(g);
    const TXDBGridOptions o = g->Options();
    if (k < 0) {
        SetMarkerIndexInternal(-1);
        return;
    }
    // In auto-toggle mode the index comes from the list position. k therefore moves the column to
    // place k-1 (past the end means last), adding it first with its current direction when absent;
    // k of 0 changes nothing.
    if (o.Contains(dgMarkerAutoToggle) && !o.Contains(dgMarkerAutoSwitch)) {
        if (k > 0) {
            auto &list = m_column->Collection()->OrderListRef();
            auto it = std::find(list.begin(), list.end(), m_column);
            if (it == list.end()) {
                SetMarkerIndexInternal(m_marker == tmDescend ? 1 : 0);
                it = std::find(list.begin(), list.end(), m_column);
            }
            list.erase(it);
            const size_t pos = std::min(size_t(k - 1), list.size());
            list.insert(list.begin() + long(pos), m_column);
            m_column->Collection()->RenumberMarkers();
        }
        return;
    }
    // Otherwise k and the direction give the index directly: k = 1 descending gives 3.
    SetMarkerIndexInternal(2 * k + (m_marker == tmDescend ? 1 : 0));
}

void TXColumnTitle::ToggleMarker(bool clear)
{
    TXCustomDBGrid *g = grid();
    if (!g || !m_column)
        return;
    OrderBracket bracket(g);
    const TXDBGridOptions o = g->Options();
    const bool ascendOnly = o.Contains(dgMarkerAscendOnly);
    bool wasAscending = false;
    if (clear || o.Contains(dgMarkerAutoSwitch)) {
        // Remembered before the clear so that a column that was ascending comes back descending
        // when it is added again below.
        wasAscending = m_marker == tmAscend && !ascendOnly;
        m_column->Collection()->ClearMarkers();
    }
    // A column with no field name gets no marker, though the clear above has still happened.
    if (m_column->FieldName().isEmpty())
        return;
    auto &list = m_column->Collection()->OrderListRef();
    auto it = std::find(list.begin(), list.end(), m_column);
    if (it == list.end()) {
        // At most nine columns join the order list; a further one is ignored.
        if (list.size() < 9) {
            list.push_back(m_column);
            SetMarkerIndexInternal(wasAscending ? 1 : 0);
        }
    } else if (m_marker == tmAscend && !ascendOnly) {
        // Ascending turns descending at the same position.
        SetMarkerIndexInternal((m_markerIndex & ~1) + 1);
    } else if (list.size() >= 2 && it == list.end() - 1) {
        // A descending (or ascend-only) column that is last of two or more leaves the order; a
        // single column or an earlier one goes back to ascending.
        SetMarkerIndexInternal(-1);
    } else {
        SetMarkerIndexInternal(m_markerIndex & ~1);
    }
}

// --- assign and defaults ----------------------------------------------------------------------

void TXColumnTitle::Assign(const TXColumnTitle &s)
{
    // Caption, alignment, colour and font are copied only when the source marks them assigned, so
    // its defaults stay defaults here.
    if (s.m_column && s.m_column->IsAssigned(cvTitleAlignment))
        SetAlignment(s.m_alignment);
    if (s.m_column && s.m_column->IsAssigned(cvTitleColor))
        SetColor(s.m_color);
    if (s.m_column && s.m_column->IsAssigned(cvTitleCaption))
        SetCaption(s.m_caption);
    if (s.m_column && s.m_column->IsAssigned(cvTitleFont))
        SetFont(s.m_font);
    SetButton(s.m_button);
    SetEllipsis(s.m_ellipsis);
    // Markers need a grid, so a title without one keeps its own.
    if (grid())
        SetMarker(s.m_marker);
    SetHeader(s.m_header);
    SetWordWrap(s.m_wordWrap);
    SetVAlignment(s.m_vAlignment);
    SetHint(s.m_hint);
    SetHeaderHint(s.m_headerHint);
    SetImageIndex(s.m_imageIndex);
    if (grid())
        SetMarkerIndex(s.m_markerIndex);
    SetAutoToggle(s.m_autoToggle);
    SetPopupMenu(s.m_popupMenu);
    SetDropDownMenu(s.m_dropDownMenu);
}

void TXColumnTitle::RestoreDefaults()
{
    const bool fontWasAssigned = m_column && m_column->IsAssigned(cvTitleFont);
    if (m_column) {
        // Dropping the flags first lets RefreshDefaultFont put the default font back.
        m_column->m_assigned.Exclude(cvTitleColor)
            .Exclude(cvTitleCaption)
            .Exclude(cvTitleAlignment)
            .Exclude(cvTitleFont);
    }
    m_caption.clear();
    RefreshDefaultFont();
    m_button = m_ellipsis = m_wordWrap = true;
    m_header.clear();
    m_hint.clear();
    m_headerHint.clear();
    m_vAlignment = tvCenter;
    m_imageIndex = -1;
    // Through SetMarkerIndex the column also leaves the order list; without a grid only the fields
    // below are reset.
    if (grid() && m_markerIndex >= 0)
        SetMarkerIndex(-1);
    m_marker = tmNone;
    m_markerIndex = -1;
    m_autoToggle = true;
    m_popupMenu = nullptr;
    // A font that was assigned affected all columns, as in fontChanged.
    if (m_column)
        m_column->Changed(fontWasAssigned);
}

// --- references to menus and data sets (watched: they may go away first) ---

QMenu *TXColumnTitle::PopupMenu() const
{
    return m_popupMenu;
}

QMenu *TXColumnTitle::DropDownMenu() const
{
    return m_dropDownMenu;
}

void TXColumnTitle::SetPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}
