#include "src/grid/XDBGridTotals.h"

#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QMenu>

#include "src/grid/XFSGraph.h"

// --- TXDBGridTotals ------------------------------------------------------------------

TXDBGridTotals::TXDBGridTotals(TXCustomDBGrid *grid)
    : m_grid(grid)
    , m_link(std::make_unique<TXTotalDataLink>(grid))
{
    m_font.OnChange = [this] {
        if (m_grid && !m_grid->IsLoading())
            m_grid->SetParentFont(false);
        relayoutWhenShown();
        if (m_grid)
            m_grid->InvalidateEditor();
    };
}

TXDBGridTotals::~TXDBGridTotals() = default;

void TXDBGridTotals::relayoutWhenShown()
{
    if (m_grid && TotalsShown())
        m_grid->RequestLayout();
}

platform::db::DataSource *TXDBGridTotals::DataSource() const
{
    return m_link->dataSource();
}

void TXDBGridTotals::SetDataSource(platform::db::DataSource *source)
{
    if (source == m_link->dataSource())
        return;
    if (source && source->dataSet() && source->dataSet()->isUniDirectional())
        throw EDatabaseError(QString::fromLatin1(xgrid::kUniDirectional));
    if (source && m_grid && source == m_grid->DataSource()) {
        if (m_grid->IsLoading())
            return;
        throw EInvalidGridOperation(QString::fromLatin1(xgrid::kCircularDataLink));
    }
    m_link->setDataSource(source);
    relayoutWhenShown();
}

void TXDBGridTotals::SetDataMaxRow(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_dataMaxRow)
        return;
    m_dataMaxRow = rows;
    if (m_link->active())
        m_link->Reactivate();
}

void TXDBGridTotals::SetLinesCount(int count)
{
    count = std::max(count, 1);
    if (count == m_linesCount)
        return;
    m_linesCount = count;
    relayoutWhenShown();
    if (m_grid)
        m_grid->InvalidateEditor();
}

void TXDBGridTotals::SetColor(TColor color)
{
    m_colorStored = true;
    if (color == m_color)
        return;
    m_color = color;
    relayoutWhenShown();
}

void TXDBGridTotals::FollowFixedColor(TColor color)
{
    if (!m_colorStored)
        m_color = color;
}

void TXDBGridTotals::SetSelectedColor(TColor color)
{
    if (color == m_selectedColor)
        return;
    m_selectedColor = color;
    if (m_hasSelectedRows)
        relayoutWhenShown();
}

void TXDBGridTotals::SetBoxStyle(TCheckBoxStyle style)
{
    if (style == m_boxStyle)
        return;
    m_boxStyle = style;
    if (!m_grid)
        return;
    const TXDBGridOptionsEx o = m_grid->OptionsEx();
    if ((o.Contains(dgTotalHeader) && o.Contains(dgTotalHeaderBox))
        || (o.Contains(dgTotalValues) && o.Contains(dgTotalValuesBox))
        || (o.Contains(dgTotalFields) && o.Contains(dgTotalFieldsBox))
        || (o.Contains(dgTotalFooter) && o.Contains(dgTotalFooterBox)))
        m_grid->RequestLayout();
}

void TXDBGridTotals::SetImages(TImageList *images)
{
    if (images == m_images)
        return;
    m_images = images;
    relayoutWhenShown();
}

bool TXDBGridTotals::TotalsShown() const
{
    return m_grid && m_grid->TotalRowCount() > 0;
}

TColor TXDBGridTotals::DefaultSelectedColor() const
{
    if (m_grid && m_grid->IsGridThemed()
        && !(IsVistaOrLater() && m_grid->FixedTheme() == ftDefault))
        return clHighlight;
    return clGradientInactiveCaption;
}

// --- TXColumnTotal ---------------------------------------------------------------------

TXColumnTotal::TXColumnTotal(TXColumn *column)
    : m_column(column)
{
    RefreshDefaultFont();
    m_font.OnChange = [this] {
        m_fontAssigned = true;
        if (m_column)
            m_column->TotalChanged(nullptr);
    };
}

TXColumnTotal::~TXColumnTotal() = default;

TXCustomDBGrid *TXColumnTotal::Grid() const
{
    return m_column ? m_column->GetGrid() : nullptr;
}

void TXColumnTotal::changed()
{
    if (m_column)
        m_column->TotalChanged(this);
}

void TXColumnTotal::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_field = nullptr;
    changed();
}

void TXColumnTotal::SetCaption(const QString &caption)
{
    if (m_captionAssigned && caption == m_caption)
        return;
    m_caption = caption;
    m_captionAssigned = true;
    changed();
}

TAlignment TXColumnTotal::Alignment() const
{
    if (m_alignmentAssigned || !m_column)
        return m_alignment;
    return m_column->Alignment();
}

void TXColumnTotal::SetAlignment(TAlignment alignment)
{
    if (m_alignmentAssigned && alignment == m_alignment)
        return;
    m_alignment = alignment;
    m_alignmentAssigned = true;
    changed();
}

TColor TXColumnTotal::Color() const
{
    if (m_colorAssigned)
        return m_color;
    TXCustomDBGrid *g = Grid();
    return g ? g->Totals().Color() : clBtnFace;
}

void TXColumnTotal::SetColor(TColor color)
{
    if (m_colorAssigned && color == m_color)
        return;
    m_color = color;
    m_colorAssigned = true;
    changed();
}

void TXColumnTotal::RefreshDefaultFont()
{
    if (m_fontAssigned)
        return;
    TXCustomDBGrid *g = Grid();
    const TFont def = g ? g->Totals().Font() : (m_column ? TFont(m_column->Font()) : TFont());
    if (m_font != def)
        m_font.AssignSilently(def);
}

TFont &TXColumnTotal::Font()
{
    RefreshDefaultFont();
    return m_font;
}

void TXColumnTotal::SetFont(const TFont &font)
{
    m_font.Assign(font);
    m_fontAssigned = true;
}

#define XTOT_SETTER(Name, member)                                                                  \
    void TXColumnTotal::Set##Name(decltype(member) v)                                             \
    {                                                                                              \
        if (member == v)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        changed();                                                                                 \
    }
XTOT_SETTER(Ellipsis, m_ellipsis)
XTOT_SETTER(WordWrap, m_wordWrap)
XTOT_SETTER(VAlignment, m_vAlignment)
XTOT_SETTER(TotalBox, m_totalBox)
XTOT_SETTER(Visible, m_visible)
XTOT_SETTER(ImageIndex, m_imageIndex)
#undef XTOT_SETTER

void TXColumnTotal::SetTotalResult(TTotalResult result)
{
    if (result == m_totalResult)
        return;
    m_totalResult = result;
    m_field = nullptr;
    changed();
}

void TXColumnTotal::SetTotalField(platform::db::Field *field)
{
    m_field = field;
    if (field && !m_fieldName.isEmpty())
        m_fieldName = field->fieldName();
}

QString TXColumnTotal::CaptionPart() const
{
    const int p = int(m_caption.indexOf(QLatin1Char('|')));
    if (p < 0)
        return m_caption;
    TXCustomDBGrid *g = Grid();
    return g && g->Totals().HasSelectedRows() ? m_caption.mid(p + 1) : m_caption.left(p);
}

QString TXColumnTotal::TotalText()
{
    switch (m_totalResult) {
    case trNone:
        return {};
    case trCaption:
        return CaptionPart();
    case trCalcValue:
        return m_caption;
    case trDataField:
        if (m_fieldName.isEmpty())
            return m_column ? m_column->GetDisplayText() : QString();
        if (TXCustomDBGrid *g = Grid(); g && g->DataSet())
            if (platform::db::Field *f = g->DataSet()->findField(m_fieldName))
                return f->displayText();
        return {};
    case trTotalField: {
        TXCustomDBGrid *g = Grid();
        if (!g || m_fieldName.isEmpty())
            return {};
        TXTotalDataLink *link = g->Totals().DataLink();
        if (!link->active() || !link->dataSet())
            return {};
        platform::db::Field *f = link->dataSet()->findField(m_fieldName);
        return f ? f->displayText() : QString();
    }
    }
    return {};
}

void TXColumnTotal::RestoreDefaults()
{
    const bool fontWasAssigned = m_fontAssigned;
    m_colorAssigned = m_alignmentAssigned = m_fontAssigned = false;
    RefreshDefaultFont();
    m_ellipsis = m_wordWrap = true;
    m_vAlignment = tvCenter;
    m_hint.clear();
    m_toolTips = true;
    m_toolTipsWidth = ttAutoWidth;
    m_imageIndex = -1;
    m_popupMenu = nullptr;
    m_totalBox = tbAuto;
    m_visible = true;
    if (m_column)
        m_column->TotalChanged(fontWasAssigned ? nullptr : this);
}

// --- TXColumnTotalValue ----------------------------------------------------------------

void TXColumnTotalValue::SetValue(const QVariant &value)
{
    m_value = value;
    m_captionAssigned = false;
    m_caption = FormatValue(value);
    changed();
}

void TXColumnTotalValue::SetCaption(const QString &caption)
{
    m_value = QVariant();
    TXColumnTotal::SetCaption(caption);
}

QString TXColumnTotalValue::FormatValue(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

// --- TXColumnTotalValues ---------------------------------------------------------------

TXColumnTotalValues::TXColumnTotalValues(TXColumn *column)
    : m_column(column)
{}

TXColumnTotalValues::~TXColumnTotalValues() = default;

TXColumnTotalValue *TXColumnTotalValues::Add()
{
    m_items.push_back(std::make_unique<TXColumnTotalValue>(m_column));
    if (m_column)
        m_column->TotalChanged(nullptr);
    return m_items.back().get();
}

void TXColumnTotalValues::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    if (m_column)
        m_column->TotalChanged(nullptr);
}

void TXColumnTotalValues::RestoreDefaults()
{
    for (auto &item : m_items)
        item->RestoreDefaults();
}

// --- references to menus and data sets (watched: they may go away first) ---

QMenu *TXColumnTotal::PopupMenu() const
{
    return m_popupMenu;
}

void TXColumnTotal::SetPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}
