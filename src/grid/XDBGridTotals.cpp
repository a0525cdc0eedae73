/*
 * Maintains totals rows for a data grid: grid-wide settings (TXDBGridTotals), per-column total
 * cells (TXColumnTotal) that turn a caption, a data field or a field of the totals data set into
 * text, and calculated values (TXColumnTotalValue) that accumulate sum, average, count, max, min,
 * first, last or unique over records. Helpers in the anonymous namespace keep integer, decimal and
 * currency sums exact, switch to double once a float is involved, and report non-numeric operands
 * or overflow by throwing CalcError. Setters return early on equal values and pass changes on
 * through the column's TotalChanged or the grid's RequestLayout and RequestTotals. Calculate
 * expects cpReset first, then cpCalcRec once per record with the data set positioned on it, then
 * cpFinal, which formats the result into the caption through SetValue.
 */
#include "src/grid/XDBGridTotals.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XGridDataLinks.h"
#include "lib/core/Formatting.h"
#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "platform/db/Field.h"

#include <QMenu>

#include <cmath>
#include <limits>
#include <optional>

// --- TXDBGridTotals ------------------------------------------------------------------

TXDBGridTotals::TXDBGridTotals(TXCustomDBGrid *grid)
    : m_grid(grid)
    , m_link(std::make_unique<TXTotalDataLink>(grid))
{
    // Unless the grid is loading or copying its parent's font, a change to the totals font turns
    // off the grid's parent-font setting; the layout and the editor are then refreshed either way.
    m_font.OnChange = [this] {
        if (m_grid && !m_grid->IsLoading() && !m_grid->CopyingParentFont())
            m_grid->SetParentFont(false);
        relayoutWhenShown();
        if (m_grid)
            m_grid->InvalidateEditor();
    };
}

TXDBGridTotals::~TXDBGridTotals() = default;

void TXDBGridTotals::relayoutWhenShown()
{
    // Layout is requested only while at least one totals row is shown, so settings changed on
    // hidden totals cause no relayout.
    if (m_grid && TotalsShown())
        m_grid->RequestLayout();
}

platform::db::DataSource *TXDBGridTotals::DataSource() const
{
    return m_link->dataSource();
}

void TXDBGridTotals::SetDataSource(platform::db::DataSource *source)
{
    // Setting the current source again returns here, before any check can throw.
    if (source == m_link->dataSource())
        return;
    // A uni-directional data set is rejected before the circular check, even while loading.
    if (source && source->dataSet() && source->dataSet()->isUniDirectional())
        throw EDatabaseError(QString::fromLatin1(xgrid::kUniDirectional));
    // Using the grid's own data source for the totals link is circular; while the grid is loading
    // it is ignored without error and the link keeps its current source.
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
    // Negative limits clamp to zero, e.g. -3 becomes 0; the link is reactivated only if already
    // active so that the new limit applies.
    rows = std::max(rows, 0);
    if (rows == m_dataMaxRow)
        return;
    m_dataMaxRow = rows;
    if (m_link->active())
        m_link->Reactivate();
}

void TXDBGridTotals::SetLinesCount(int count)
{
    // At least one line is kept, so 0 or a negative count becomes 1.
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
    // The color counts as set even when it equals the current one, so FollowFixedColor leaves it
    // alone from now on.
    m_colorStored = true;
    if (color == m_color)
        return;
    m_color = color;
    relayoutWhenShown();
}

void TXDBGridTotals::FollowFixedColor(TColor color)
{
    // Until SetColor has been called once, the totals color follows the color passed in here.
    if (!m_colorStored)
        m_color = color;
}

void TXDBGridTotals::SetSelectedColor(TColor color)
{
    if (color == m_selectedColor)
        return;
    m_selectedColor = color;
    // The selected color only affects drawing while selected rows are present.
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
    // Relayout happens only if some totals row kind is both enabled and has its box option on,
    // since only those rows use the box style.
    if ((o.Contains(dgTotalHeader) && o.Contains(dgTotalHeaderBox))
        || (o.Contains(dgTotalValues) && o.Contains(dgTotalValuesBox))
        || (o.Contains(dgTotalFields) && o.Contains(dgTotalFieldsBox))
        || (o.Contains(dgTotalFooter) && o.Contains(dgTotalFooterBox)))
        m_grid->RequestLayout();
}

void TXDBGridTotals::SetCalcValues(bool v)
{
    if (v == m_calcValues)
        return;
    m_calcValues = v;
    // Turning calculation on requests totals; turning it off leaves the values already calculated
    // in place.
    if (v && m_grid)
        m_grid->RequestTotals(false);
}

void TXDBGridTotals::SetImages(TXImageList *images)
{
    if (images == m_images)
        return;
    m_images = images;
    relayoutWhenShown();
}

bool TXDBGridTotals::TotalsShown() const
{
    // True only with a grid that reports at least one totals row.
    return m_grid && m_grid->TotalRowCount() > 0;
}

TColor TXDBGridTotals::DefaultSelectedColor() const
{
    // A themed grid uses clHighlight, except on Vista or later with the default fixed theme; that
    // case and unthemed grids use clGradientInactiveCaption.
    if (m_grid && m_grid->IsGridThemed()
        && !(IsVistaOrLater() && m_grid->FixedTheme() == ftDefault))
        return clHighlight;
    return clGradientInactiveCaption;
}

// --- values of a calculation --------------------------------------------------------------

namespace {

using platform::db::Decimal;

// The typed null of a value (a null database value), distinct from the
// empty (invalid) variant that stands for "no value yet".
QVariant nullValue()
{
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

bool isNullValue(const QVariant &v)
{
    // True only for a typed null; an invalid variant (no value yet) is not a null value here.
    return v.isValid() && v.isNull();
}

enum class NumKind { None, Int, Float, Decimal, Currency };

NumKind numKind(const QVariant &v)
{
    // A null of any type has no numeric kind, so the arithmetic helpers throw on it.
    if (!v.isValid() || v.isNull())
        return NumKind::None;
    // Every built-in integer width, including the char types, counts as Int.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return NumKind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumKind::Float;
    default:
        break;
    }
    // Decimal and Currency are custom types, so they are matched by meta type after the built-in
    // switch falls through.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return NumKind::Decimal;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return NumKind::Currency;
    return NumKind::None;
}

// Thrown by the value helpers on a non-numeric operand, an uncomparable pair or overflow;
// Calculate catches it and empties the accumulator.
struct CalcError
{};

// An exact value at scale 4 or more as a decimal (integers and amounts).
Decimal asDecimal(const QVariant &v)
{
    // Int becomes scale 0 and Currency its scaled integer at scale 4, e.g. scaled 12345 gives
    // 1.2345; Float and non-numbers throw, so floats never enter exact arithmetic.
    switch (numKind(v)) {
    case NumKind::Int:
        return Decimal(v.toLongLong(), 0);
    case NumKind::Decimal:
        return v.value<Decimal>();
    case NumKind::Currency:
        return Decimal(v.value<Currency>().scaled, 4);
    default:
        throw CalcError{};
    }
}

double asDouble(const QVariant &v)
{
    switch (numKind(v)) {
    case NumKind::Decimal:
        return v.value<Decimal>().toDouble();
    case NumKind::Currency:
        return v.value<Currency>().toDouble();
    case NumKind::Int:
    case NumKind::Float:
        return v.toDouble();
    default:
        throw CalcError{};
    }
}

Decimal addDecimals(const Decimal &a, const Decimal &b)
{
    // Both operands move to the larger scale before adding, e.g. 1.5 (15, scale 1) + 2.25 (225,
    // scale 2) gives 150 + 225 = 375 at scale 2, i.e. 3.75.
    const int scale = std::max(a.scale(), b.scale());
    try {
        const qint64 x = a.rescaled(scale).unscaled();
        const qint64 y = b.rescaled(scale).unscaled();
        qint64 sum = 0;
        // CalcError is not a std::exception, so this throw passes the handler below, which only
        // converts errors from rescaling.
        if (__builtin_add_overflow(x, y, &sum))
            throw CalcError{};
        return Decimal(sum, scale);
    } catch (const std::exception &) {
        throw CalcError{};
    }
}

// Sums keep the exact kinds exact: integers stay integers, amounts and
// decimals stay decimal; a float makes the sum a float.
QVariant addValues(const QVariant &a, const QVariant &b)
{
    const NumKind ka = numKind(a);
    const NumKind kb = numKind(b);
    // Nulls and non-numbers cannot be summed.
    if (ka == NumKind::None || kb == NumKind::None)
        throw CalcError{};
    // Any float operand makes the sum a double; an infinite or NaN result throws.
    if (ka == NumKind::Float || kb == NumKind::Float) {
        const double r = asDouble(a) + asDouble(b);
        if (!std::isfinite(r))
            throw CalcError{};
        return r;
    }
    // Two integers stay a 64-bit integer, with overflow throwing.
    if (ka == NumKind::Int && kb == NumKind::Int) {
        qlonglong r = 0;
        if (__builtin_add_overflow(a.toLongLong(), b.toLongLong(), &r))
            throw CalcError{};
        return r;
    }
    // Currency plus Int or Currency stays Currency; once a Decimal is involved the sum is a
    // Decimal, e.g. Currency + Decimal or Int + Decimal.
    const bool amounts = (ka == NumKind::Currency && kb != NumKind::Decimal)
                         || (kb == NumKind::Currency && ka != NumKind::Decimal);
    if (amounts) {
        const Decimal d = addDecimals(asDecimal(a), asDecimal(b));
        // The larger scale here is 4 (from the currency side), so the unscaled sum is already in
        // currency units, e.g. 1.5000 (15000) + Int 2 (rescaled to 20000) gives 35000, i.e. 3.5.
        return QVariant::fromValue(Currency::fromScaled(d.unscaled()));
    }
    return QVariant::fromValue(addDecimals(asDecimal(a), asDecimal(b)));
}

// Order of two values; none when they cannot be compared (a null takes no
// part in a comparison, as in SQL).
std::optional<int> compareValues(const QVariant &a, const QVariant &b)
{
    // Any null or invalid operand gives no order, so Max and Min pass over such values.
    if (isNullValue(a) || isNullValue(b) || !a.isValid() || !b.isValid())
        return std::nullopt;
    const NumKind ka = numKind(a);
    const NumKind kb = numKind(b);
    // Numbers of different kinds compare by value: as doubles if either is a float, otherwise
    // exactly as decimals, e.g. Int 2 against Currency 1.9999.
    if (ka != NumKind::None && kb != NumKind::None) {
        if (ka == NumKind::Float || kb == NumKind::Float) {
            const double x = asDouble(a);
            const double y = asDouble(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const auto order = asDecimal(a) <=> asDecimal(b);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // A number against a non-number cannot be ordered and throws.
    if (ka != NumKind::None || kb != NumKind::None)
        throw CalcError{};
    // QString::compare may return any negative or positive number, not only -1 or 1; callers only
    // look at the sign.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString());
    // Other types go through QVariant::compare; an unordered result throws.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    throw CalcError{};
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are the same here although compareValues would give them no order; a comparison
    // that throws counts as different.
    if (isNullValue(a) && isNullValue(b))
        return true;
    try {
        const std::optional<int> c = compareValues(a, b);
        return c && *c == 0;
    } catch (const CalcError &) {
        return false;
    }
}

// Decimal sum / count with four places, at most 18 digits.
QVariant decimalAverage(const Decimal &sum, int count)
{
    try {
        // A scale above 4 is rounded to 4 first; a smaller scale is raised by multiplying in 128
        // bits, so the product cannot overflow.
        const Decimal s = sum.scale() > 4 ? sum.rescaled(4) : sum;
        __int128 v = static_cast<__int128>(s.unscaled());
        for (int i = s.scale(); i < 4; ++i)
            v *= 10;
        // Division rounds half away from zero, e.g. sum 2 at scale 0 over 3 gives 20000 / 3 = 6666
        // rest 2; 2 * 2 >= 3, so 6667, i.e. 0.6667.
        __int128 q = v / count;
        const __int128 r = v % count;
        if (2 * (r < 0 ? -r : r) >= count)
            q += v < 0 ? -1 : 1;
        // A quotient of 19 or more digits does not fit the decimal and gives an empty result, like
        // a failed rescale.
        constexpr __int128 limit = static_cast<__int128>(1000000000000000000LL);
        if (q >= limit || q <= -limit)
            return {};
        return QVariant::fromValue(Decimal(static_cast<qint64>(q), 4));
    } catch (const std::exception &) {
        return {};
    }
}

QString decimalText(const Decimal &d)
{
    // Only the decimal point is replaced by the Brazilian separator; no grouping is added.
    QString t = d.toString();
    return t.replace(QLatin1Char('.'), FormatSettings::brazilian().decimalSeparator);
}

} // namespace

QString TotalPlainText(const QVariant &value)
{
    // Null and invalid values show as empty text; everything uses the Brazilian format settings.
    if (!value.isValid() || value.isNull())
        return {};
    const FormatSettings &fs = FormatSettings::brazilian();
    switch (numKind(value)) {
    case NumKind::Float:
        return FloatToStr(value.toDouble(), fs);
    case NumKind::Decimal:
        return decimalText(value.value<Decimal>());
    case NumKind::Currency:
        return CurrToStr(value.value<Currency>(), fs);
    case NumKind::Int:
        return value.toString();
    case NumKind::None:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans show as fixed English words, not localized ones.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateToStr(value.toDate().startOfDay(), fs);
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime(), fs);
    case QMetaType::QTime:
        // A time without a date is placed on 1899-12-30 before formatting.
        return TimeToStr(QDateTime(QDate(1899, 12, 30), value.toTime()), fs);
    default:
        return value.toString();
    }
}

bool FormatDateTotal(const QString &format, const QVariant &value, QString &text)
{
    // The format needs two percent signs; the text between them is handed to FormatDateTime as the
    // pattern and the text around them is kept as is.
    const int first = int(format.indexOf(QLatin1Char('%')));
    const int second = first < 0 ? -1 : int(format.indexOf(QLatin1Char('%'), first + 1));
    // Fewer than two percent signs return false, and callers fall back to plain text.
    if (second < 0)
        return false;
    // A date is formatted at the start of its day; anything that does not convert to a valid
    // date-time fails.
    const QDateTime when = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                              : value.toDateTime();
    if (!when.isValid())
        return false;
    text = format.left(first) + FormatDateTime(format.mid(first + 1, second - first - 1), when)
           + format.mid(second + 1);
    return true;
}

bool FormatBooleanTotal(const QString &format, bool value, QString &text)
{
    const int first = int(format.indexOf(QLatin1Char('%')));
    const int second = first < 0 ? -1 : int(format.indexOf(QLatin1Char('%'), first + 1));
    if (second < 0)
        return false;
    // Between the percent signs, text before the first semicolon is the true text and text after
    // it the false text, e.g. "Ativo: %Sim;Não%" with true gives "Ativo: Sim"; without a semicolon
    // false gives empty text.
    const QString middle = format.mid(first + 1, second - first - 1);
    const int semicolon = int(middle.indexOf(QLatin1Char(';')));
    const QString trueText = semicolon < 0 ? middle : middle.left(semicolon);
    const QString falseText = semicolon < 0 ? QString() : middle.mid(semicolon + 1);
    text = format.left(first) + (value ? trueText : falseText) + format.mid(second + 1);
    return true;
}

// --- TXColumnTotal ---------------------------------------------------------------------

TXColumnTotal::TXColumnTotal(TXColumn *column)
    : m_column(column)
{
    // The default font is copied before the change handler exists.
    RefreshDefaultFont();
    m_font.OnChange = [this] {
        // Any change made through the font marks it as assigned, so RefreshDefaultFont no longer
        // replaces it.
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

void TXColumnTotal::bindingChanged()
{
    // Clearing the cached field makes TotalField look it up again under the new name and result
    // kind.
    m_field = nullptr;
    TotalField();
    // A calculated value needs a recalculation, not just a redraw.
    if (m_totalResult == trCalcValue) {
        if (TXCustomDBGrid *g = Grid())
            g->RequestTotals(true);
    } else {
        changed();
    }
}

void TXColumnTotal::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    bindingChanged();
}

void TXColumnTotal::SetTotalResult(TTotalResult result)
{
    if (result == m_totalResult)
        return;
    m_totalResult = result;
    bindingChanged();
}

platform::db::Field *TXColumnTotal::TotalField()
{
    // A cached field is returned without checking its data set again; bindingChanged and Assign
    // clear the cache.
    if (m_field)
        return m_field;
    TXCustomDBGrid *g = Grid();
    if (!g)
        return nullptr;
    platform::db::Field *found = nullptr;
    // Data fields and calculated values look in the grid's data set, using the column's field name
    // when this total has none, and only while the grid's link is active and the data set is open
    // or has persistent fields.
    if (m_totalResult == trDataField || m_totalResult == trCalcValue) {
        platform::db::DataSet *ds = g->DataSet();
        if (g->DataLink().active() && ds && (ds->active() || !ds->defaultFields())) {
            const QString name = m_fieldName.isEmpty() && m_column ? m_column->FieldName()
                                                                   : m_fieldName;
            if (!name.isEmpty())
                found = ds->findField(name);
        }
    } else if (m_totalResult == trTotalField && !m_fieldName.isEmpty()) {
        TXTotalDataLink *link = g->Totals().DataLink();
        if (link->active() && link->dataSet())
            found = link->dataSet()->findField(m_fieldName);
    }
    if (found)
        SetTotalField(found);
    return found;
}

void TXColumnTotal::SetCaption(const QString &caption)
{
    // The first call always stores the caption, even when equal, so that it becomes assigned.
    if (m_captionAssigned && caption == m_caption)
        return;
    m_caption = caption;
    m_captionAssigned = true;
    changed();
}

TAlignment TXColumnTotal::Alignment() const
{
    // Until set, the alignment follows the column's.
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
    // Until set, the color follows the totals color, or clBtnFace without a grid.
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
    // An assigned font is kept; otherwise the totals font, or without a grid the column's font, is
    // copied silently so the handler does not mark it as assigned.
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

// Each generated setter skips equal values and notifies through changed().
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

void TXColumnTotal::SetTotalField(platform::db::Field *field)
{
    m_field = field;
    // The stored name takes the field's own name only when a name was already set, so a name taken
    // from the column is not copied into this total.
    if (field && !m_fieldName.isEmpty())
        m_fieldName = field->fieldName();
}

QString TXColumnTotal::CaptionPart() const
{
    // A caption "A|B" shows A normally and B while the grid has selected rows, e.g.
    // "Total|Selecionados"; without '|' the whole caption is used.
    const int p = int(m_caption.indexOf(QLatin1Char('|')));
    if (p < 0)
        return m_caption;
    TXCustomDBGrid *g = Grid();
    return g && g->Totals().HasSelectedRows() ? m_caption.mid(p + 1) : m_caption.left(p);
}

QString TXColumnTotal::totalFieldText(int record)
{
    TXCustomDBGrid *g = Grid();
    if (!g)
        return {};
    TXTotalDataLink *link = g->Totals().DataLink();
    platform::db::Field *f = TotalField();
    if (!f || !link->active())
        return {};
    // A negative record reads the current record of the totals link.
    if (record < 0)
        return f->displayText();
    // A record past the link's record count gives empty text.
    if (record >= link->recordCount())
        return {};
    // The link's active record is moved only for reading and restored afterwards, also when
    // displayText throws.
    const int saved = link->activeRecord();
    QString text;
    try {
        link->setActiveRecord(record);
        text = f->displayText();
    } catch (...) {
        link->setActiveRecord(saved);
        throw;
    }
    link->setActiveRecord(saved);
    return text;
}

QString TXColumnTotal::TotalText()
{
    switch (m_totalResult) {
    case trNone:
        return {};
    case trCaption:
        return CaptionPart();
    case trCalcValue:
        // For calculated values the caption holds the formatted result written by SetValue.
        return m_caption;
    case trDataField: {
        // A data field without its own name shows the column's display text.
        if (m_fieldName.isEmpty())
            return m_column ? m_column->GetDisplayText() : QString();
        platform::db::Field *f = TotalField();
        return f ? f->displayText() : QString();
    }
    case trTotalField:
        return totalFieldText(-1);
    }
    return {};
}

QString TXColumnTotal::displayFieldName()
{
    // The name falls back from the resolved field to this total's name, the column's field name,
    // the column title in parentheses for column data, and finally "<Unknown>".
    if (platform::db::Field *f = TotalField())
        return f->fieldName();
    if (!m_fieldName.isEmpty())
        return m_fieldName;
    if (m_column && !m_column->FieldName().isEmpty())
        return m_column->FieldName();
    if (m_totalResult == trDataField && m_column)
        return QLatin1Char('(') + m_column->Title()->Caption() + QLatin1Char(')');
    return QStringLiteral("<Unknown>");
}

QString TXColumnTotal::DisplayName()
{
    switch (m_totalResult) {
    case trNone:
        return QStringLiteral("<None>");
    case trCaption:
        return m_caption.isEmpty() ? QStringLiteral("<Empty>") : m_caption;
    case trDataField:
        return m_fieldName.isEmpty() ? QStringLiteral("ColumnData: ") + displayFieldName()
                                     : QStringLiteral("DataField: ") + displayFieldName();
    case trTotalField:
        return QStringLiteral("TotalField: <Unknown>");
    case trCalcValue:
        break;
    }
    return QStringLiteral("<Unknown>");
}

void TXColumnTotal::RestoreDefaults()
{
    // The earlier font state decides which argument TotalChanged gets at the end.
    const bool fontWasAssigned = m_fontAssigned;
    // Color, alignment and font go back to following their defaults; caption, field name and
    // result kind are kept.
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

void TXColumnTotal::Assign(const TXColumnTotal &s)
{
    if (&s == this)
        return;
    m_fieldName = s.m_fieldName;
    // The field cache is dropped, so the copied name is looked up on the next TotalField call.
    m_field = nullptr;
    m_colorAssigned = s.m_colorAssigned;
    m_color = s.m_color;
    m_alignmentAssigned = s.m_alignmentAssigned;
    m_alignment = s.m_alignment;
    m_captionAssigned = s.m_captionAssigned;
    m_caption = s.m_caption;
    // An unassigned source font is not copied; this total takes the default from its own grid or
    // column.
    if (s.m_fontAssigned) {
        m_font.AssignSilently(s.m_font);
        m_fontAssigned = true;
    } else {
        m_fontAssigned = false;
        RefreshDefaultFont();
    }
    m_ellipsis = s.m_ellipsis;
    m_wordWrap = s.m_wordWrap;
    m_vAlignment = s.m_vAlignment;
    m_hint = s.m_hint;
    m_toolTips = s.m_toolTips;
    m_toolTipsWidth = s.m_toolTipsWidth;
    m_popupMenu = s.m_popupMenu;
    m_totalBox = s.m_totalBox;
    m_visible = s.m_visible;
    m_imageIndex = s.m_imageIndex;
    // The result kind goes through SetTotalResult, after the field name is copied, so that the
    // binding change sees the new name.
    if (m_totalResult != s.m_totalResult)
        SetTotalResult(s.m_totalResult);
    // The column is notified at the end even when the result kind was unchanged.
    if (m_column)
        m_column->TotalChanged(nullptr);
}

// --- TXColumnTotalValue ----------------------------------------------------------------

void TXColumnTotalValue::requestTotals()
{
    // Only calculated values ask the grid for new totals.
    if (m_totalResult != trCalcValue)
        return;
    if (TXCustomDBGrid *g = Grid())
        g->RequestTotals(true);
}

void TXColumnTotalValue::SetCalcValue(TCalcValue v)
{
    if (v == m_calcValue)
        return;
    m_calcValue = v;
    requestTotals();
}

void TXColumnTotalValue::SetCalcApply(TCalcApply v)
{
    if (v == m_calcApply)
        return;
    m_calcApply = v;
    requestTotals();
}

void TXColumnTotalValue::SetNullValue(TNullValue v)
{
    if (v == m_nullValue)
        return;
    m_nullValue = v;
    requestTotals();
}

void TXColumnTotalValue::reformat()
{
    // Only a held value is reformatted; a caption set through SetCaption has no value and keeps
    // its text.
    if (m_value.isValid() && !m_value.isNull()) {
        m_caption = FormatValue(m_value);
        changed();
    }
}

void TXColumnTotalValue::SetFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    reformat();
}

void TXColumnTotalValue::SetFormatAsFloat(bool v)
{
    if (v == m_formatAsFloat)
        return;
    m_formatAsFloat = v;
    reformat();
}

void TXColumnTotalValue::SetTotalRecNo(int v)
{
    // Record numbers start at 1 and clamp up to 1; TotalText reads record m_totalRecNo - 1.
    v = std::max(v, 1);
    if (v == m_totalRecNo)
        return;
    m_totalRecNo = v;
    if (m_totalResult == trTotalField)
        changed();
}

void TXColumnTotalValue::SetValue(const QVariant &value)
{
    // The new value replaces the caption with its formatted text, and the caption no longer counts
    // as assigned.
    m_value = value;
    m_captionAssigned = false;
    m_caption = FormatValue(value);
    changed();
}

void TXColumnTotalValue::SetCaption(const QString &caption)
{
    // An explicit caption drops the value, so later format changes leave the caption alone.
    m_value = QVariant();
    TXColumnTotal::SetCaption(caption);
}

QString TXColumnTotalValue::TotalText()
{
    // Totals fields here read the chosen record of the totals link instead of its current one.
    if (m_totalResult == trTotalField)
        return totalFieldText(m_totalRecNo - 1);
    return TXColumnTotal::TotalText();
}

QString TXColumnTotalValue::DisplayName()
{
    switch (m_totalResult) {
    case trCaption:
        if (!m_caption.isEmpty())
            return m_caption;
        // An empty caption shows "<Null>" for a typed null value and "<Empty>" otherwise.
        return isNullValue(m_value) ? QStringLiteral("<Null>") : QStringLiteral("<Empty>");
    case trTotalField:
        if (m_fieldName.isEmpty())
            return QStringLiteral("TotalField: <Unknown>");
        return QStringLiteral("TotalField: ") + displayFieldName() + QLatin1Char('[')
               + QString::number(m_totalRecNo) + QLatin1Char(']');
    case trCalcValue: {
        // The table is indexed by the TCalcValue value, so its order must follow the enum's.
        static const char *const names[] = {"Sum(",  "Avg(",  "Count(",  "Max(",   "Min(",
                                            "First(", "Last(", "Unique(", "Custom("};
        return QString::fromLatin1(names[m_calcValue]) + displayFieldName() + QLatin1Char(')');
    }
    default:
        return TXColumnTotal::DisplayName();
    }
}

void TXColumnTotalValue::Assign(const TXColumnTotal &source)
{
    TXColumnTotal::Assign(source);
    // Calculation settings are copied only from another value total; the value only when the
    // source holds one.
    if (auto *s = dynamic_cast<const TXColumnTotalValue *>(&source)) {
        m_calcApply = s->m_calcApply;
        m_calcValue = s->m_calcValue;
        m_format = s->m_format;
        m_formatAsFloat = s->m_formatAsFloat;
        m_nullValue = s->m_nullValue;
        m_totalRecNo = s->m_totalRecNo;
        if (s->m_value.isValid())
            m_value = s->m_value;
        requestTotals();
    }
}

QString TXColumnTotalValue::FormatValue(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    QVariant v = value;
    const NumKind kind = numKind(v);
    // With FormatAsFloat, or a decimal under a format, the value becomes a double: numbers
    // convert, strings are parsed, true becomes -1 and false 0.
    if (m_formatAsFloat || (kind == NumKind::Decimal && !m_format.isEmpty())) {
        bool ok = false;
        double d = 0;
        if (kind != NumKind::None) {
            d = asDouble(v);
            ok = true;
        } else if (v.typeId() == QMetaType::QString) {
            ok = TryStrToFloat(v.toString(), d);
        } else if (v.typeId() == QMetaType::Bool) {
            d = v.toBool() ? -1 : 0;
            ok = true;
        }
        // A value that cannot become a double shows as plain text of the original.
        if (!ok)
            return TotalPlainText(value);
        v = d;
    }
    if (m_format.isEmpty()) {
        // Without a format, currency goes through the "%m" money format and everything else
        // through plain text.
        if (numKind(v) == NumKind::Currency)
            return ::Format(QStringLiteral("%m"), {v});
        return TotalPlainText(v);
    }
    try {
        QString text;
        // With a format, dates and booleans use the two-percent forms, 64-bit integers pass as
        // long long, floats are widened and other integers pass as int.
        switch (v.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return FormatDateTotal(m_format, v, text) ? text : TotalPlainText(v);
        case QMetaType::Bool:
            return FormatBooleanTotal(m_format, v.toBool(), text) ? text : TotalPlainText(v);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return ::Format(m_format, {QVariant(v.toLongLong())});
        case QMetaType::Float:
            return ::Format(m_format, {QVariant(v.toDouble())});
        default:
            break;
        }
        switch (numKind(v)) {
        case NumKind::Int:
            return ::Format(m_format, {QVariant(v.toInt())});
        case NumKind::Float:
        case NumKind::Currency:
            return ::Format(m_format, {v});
        default:
            // Other values reach Format as strings.
            return ::Format(m_format,
                            {v.typeId() == QMetaType::QString ? v : QVariant(v.toString())});
        }
    } catch (const std::exception &) {
        // A std::exception from Format gives plain text.
        return TotalPlainText(v);
    }
}

bool TXColumnTotalValue::Calculate(TCalcPass pass)
{
    TXCustomDBGrid *g = Grid();
    // Non-calculated totals compute nothing; caption totals are redrawn on the final pass, and
    // false reports that nothing was calculated.
    if (m_totalResult != trCalcValue) {
        if (pass == cpFinal && m_totalResult == trCaption)
            changed();
        return false;
    }
    // Whole-data-set totals skip records while rows are selected, and selected-row totals skip
    // them while none are; false means the record was not counted.
    if (pass == cpCalcRec && g) {
        const bool selected = g->Totals().HasSelectedRows();
        if ((m_calcApply == caWholeDataSet && selected)
            || (m_calcApply == caSelectedRows && !selected))
            return false;
    }
    switch (pass) {
    case cpReset: {
        // The count restarts at zero and the grid's handler may supply a starting accumulator,
        // which is empty otherwise.
        m_count = 0;
        QVariant value;
        if (g)
            g->DoTotalCalcValue(this, cpReset, value);
        m_accumulator = value;
        return true;
    }
    case cpCalcRec: {
        QVariant value;
        // A null field gives a typed null and a missing field an invalid variant; BCD fields are
        // read through dbValue instead of value.
        if (platform::db::Field *f = TotalField()) {
            if (f->isNull())
                value = nullValue();
            else
                value = f->dataType() == platform::db::FieldType::BCD ? f->dbValue() : f->value();
        }
        // The grid's handler may replace the record's value before it is counted.
        if (g)
            g->DoTotalCalcValue(this, cpCalcRec, value);
        // With nvExclude a null is neither counted nor accumulated; with nvAsZero it becomes Int
        // 0; otherwise it is counted as a null.
        if (isNullValue(value)) {
            if (m_nullValue == nvExclude)
                return true;
            if (m_nullValue == nvAsZero)
                value = 0;
        }
        // Every record that gets here is counted, whatever its value; previous is 0 only for the
        // first counted record.
        const int previous = m_count++;
        try {
            switch (m_calcValue) {
            case cvSum:
            case cvAvg:
                // Sum and average skip non-numeric values; the first numeric one starts the
                // accumulator.
                if (numKind(value) != NumKind::None)
                    m_accumulator = m_accumulator.isValid() ? addValues(m_accumulator, value)
                                                            : value;
                break;
            case cvCount:
                // Count adds 1 per counted record, nulls included unless excluded.
                m_accumulator = m_accumulator.isValid() ? addValues(m_accumulator, 1)
                                                        : QVariant(1);
                break;
            case cvMax:
            case cvMin:
                if (!m_accumulator.isValid()) {
                    m_accumulator = value;
                } else {
                    // A value replaces the accumulator only when strictly greater (max) or smaller
                    // (min), so ties keep the earlier value.
                    const std::optional<int> c = compareValues(value, m_accumulator);
                    if (c && (m_calcValue == cvMax ? *c > 0 : *c < 0))
                        m_accumulator = value;
                }
                break;
            case cvFirst:
                if (previous == 0)
                    m_accumulator = value;
                break;
            case cvLast:
                m_accumulator = value;
                break;
            case cvUnique:
                // The first value is kept; any differing value turns the result into a typed null,
                // and it stays null.
                if (previous == 0)
                    m_accumulator = value;
                else if (!sameValue(value, m_accumulator))
                    m_accumulator = nullValue();
                break;
            case cvCustom:
                break;
            }
        } catch (const CalcError &) {
            // Any calculation error empties the accumulator.
            m_accumulator = QVariant();
        }
        return true;
    }
    case cpFinal: {
        QVariant value = m_accumulator;
        // Decimal averages stay exact with four places; Int, Float and Currency sums are divided
        // as doubles, e.g. Int 7 over 2 records gives 3.5.
        if (m_calcValue == cvAvg) {
            const NumKind kind = numKind(value);
            if (m_count == 0 || kind == NumKind::None) {
                value = QVariant();
            } else if (kind == NumKind::Decimal) {
                value = decimalAverage(value.value<Decimal>(), m_count);
            } else {
                try {
                    const double r = asDouble(value) / m_count;
                    value = std::isfinite(r) ? QVariant(r) : QVariant();
                } catch (const CalcError &) {
                    value = QVariant();
                }
            }
        }
        // The grid's handler may adjust the final value before SetValue formats it into the
        // caption.
        if (g)
            g->DoTotalCalcValue(this, cpFinal, value);
        SetValue(value);
        return true;
    }
    }
    return false;
}

// --- TXColumnTotalFields ---------------------------------------------------------------

TXColumnTotalFields::TXColumnTotalFields(TXColumn *column)
    : TXColumnTotal(column)
{
    // Set directly, as this class's SetTotalResult ignores every change.
    m_totalResult = trTotalField;
}

void TXColumnTotalFields::SetTotalResult(TTotalResult result)
{
    // The total-fields rows always show the totals data set.
    (void)result;
}

// --- TXColumnTotalValues ---------------------------------------------------------------

TXColumnTotalValues::TXColumnTotalValues(TXColumn *column)
    : m_column(column)
{}

TXColumnTotalValues::~TXColumnTotalValues() = default;

TXColumnTotalValue *TXColumnTotalValues::Add()
{
    // Each new value total belongs to this list's column, and the column is notified after the
    // add.
    m_items.push_back(std::make_unique<TXColumnTotalValue>(m_column));
    if (m_column)
        m_column->TotalChanged(nullptr);
    return m_items.back().get();
}

void TXColumnTotalValues::Clear()
{
    // Clearing an empty list sends no notification.
    if (m_items.empty())
        return;
    m_items.clear();
    if (m_column)
        m_column->TotalChanged(nullptr);
}

void TXColumnTotalValues::Assign(const TXColumnTotalValues &source)
{
    if (&source == this)
        return;
    // Items are rebuilt as new objects bound to this list's column and copied through Assign, so
    // no item is shared with the source.
    m_items.clear();
    for (const auto &item : source.m_items) {
        m_items.push_back(std::make_unique<TXColumnTotalValue>(m_column));
        m_items.back()->Assign(*item);
    }
    if (m_column)
        m_column->TotalChanged(nullptr);
}

void TXColumnTotalValues::RestoreDefaults()
{
    // Each item is reset in place; the number of items stays the same.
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
