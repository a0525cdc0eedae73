#pragma once

// Total rows: the grid-wide settings (TXDBGridTotals) and the cell objects a
// column owns for each kind of total row. Colours, fonts and alignment read
// their defaults from the totals settings and the column until assigned.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QMenu;
class TXColumn;
class TXCustomDBGrid;
class TXTotalDataLink;

namespace platform::db {
class DataSource;
class Field;
} // namespace platform::db

class TXDBGridTotals
{
public:
    explicit TXDBGridTotals(TXCustomDBGrid *grid);
    virtual ~TXDBGridTotals();
    TXDBGridTotals(const TXDBGridTotals &) = delete;
    TXDBGridTotals &operator=(const TXDBGridTotals &) = delete;

    TXCustomDBGrid *Grid() const { return m_grid; }
    TXTotalDataLink *DataLink() const { return m_link.get(); }

    platform::db::DataSource *DataSource() const;
    virtual void SetDataSource(platform::db::DataSource *source);
    int DataMaxRow() const { return m_dataMaxRow; }
    void SetDataMaxRow(int rows);
    int LinesCount() const { return m_linesCount; }
    void SetLinesCount(int count);
    TFont &Font() { return m_font; }
    const TFont &Font() const { return m_font; }
    void SetFont(const TFont &font) { m_font.Assign(font); }
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ColorStored() const { return m_colorStored; }
    // Follows the grid's FixedColor while never set explicitly.
    void FollowFixedColor(TColor color);
    TColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(TColor color);
    TCheckBoxStyle BoxStyle() const { return m_boxStyle; }
    void SetBoxStyle(TCheckBoxStyle style);
    TXImageList *Images() const { return m_images; }
    void SetImages(TXImageList *images);
    bool CalcValues() const { return m_calcValues; }
    void SetCalcValues(bool v);
    bool HasSelectedRows() const { return m_hasSelectedRows; }
    void SetHasSelectedRows(bool v) { m_hasSelectedRows = v; }

    // Whether any total row shows.
    bool TotalsShown() const;
    TColor DefaultSelectedColor() const;

private:
    void relayoutWhenShown();

    TXCustomDBGrid *m_grid;
    std::unique_ptr<TXTotalDataLink> m_link;
    int m_dataMaxRow = 5;
    int m_linesCount = 1;
    TFont m_font;
    TColor m_color = clBtnFace;
    bool m_colorStored = false;
    TColor m_selectedColor = clDefault;
    TCheckBoxStyle m_boxStyle = cbAuto;
    QPointer<TXImageList> m_images;
    bool m_calcValues = true;
    bool m_hasSelectedRows = false;
};

// One total cell of a column: a caption, a field of the current record, a
// field of the totals data set or (value cells) a value computed over the
// grid's records.
class TXColumnTotal
{
public:
    explicit TXColumnTotal(TXColumn *column);
    virtual ~TXColumnTotal();
    TXColumnTotal(const TXColumnTotal &) = delete;
    TXColumnTotal &operator=(const TXColumnTotal &) = delete;

    TXColumn *Column() const { return m_column; }
    TXCustomDBGrid *Grid() const;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    QString Caption() const { return m_caption; }
    virtual void SetCaption(const QString &caption);
    bool CaptionAssigned() const { return m_captionAssigned; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    bool AlignmentAssigned() const { return m_alignmentAssigned; }
    TColor Color() const;
    void SetColor(TColor color);
    bool ColorAssigned() const { return m_colorAssigned; }
    TFont &Font();
    void SetFont(const TFont &font);
    bool FontAssigned() const { return m_fontAssigned; }
    bool Ellipsis() const { return m_ellipsis; }
    void SetEllipsis(bool v);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    TVAlignment VAlignment() const { return m_vAlignment; }
    void SetVAlignment(TVAlignment v);
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &hint) { m_hint = hint; }
    bool ToolTips() const { return m_toolTips; }
    void SetToolTips(bool v) { m_toolTips = v; }
    TToolTipsWidth ToolTipsWidth() const { return m_toolTipsWidth; }
    void SetToolTipsWidth(TToolTipsWidth v) { m_toolTipsWidth = v; }
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    TTotalBox TotalBox() const { return m_totalBox; }
    void SetTotalBox(TTotalBox box);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    TTotalResult TotalResult() const { return m_totalResult; }
    virtual void SetTotalResult(TTotalResult result);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // The field shown or computed (looked up by name when first needed).
    platform::db::Field *TotalField();
    // The cached field, without a look-up.
    platform::db::Field *BoundTotalField() const { return m_field; }
    virtual void SetTotalField(platform::db::Field *field);
    // What the cell shows.
    virtual QString TotalText();
    QString CaptionPart() const;
    // The name the collection editors show.
    virtual QString DisplayName();
    void RefreshDefaultFont();
    virtual void RestoreDefaults();
    virtual void Assign(const TXColumnTotal &source);
    // Drops the bound field (its data set closed or rebuilt its fields);
    // the next use looks it up again by name.
    void ForgetField() { m_field = nullptr; }

protected:
    // A change of what the cell shows: repaints it.
    void changed();
    // The field or the result kind changed: the field is looked up again and
    // the cell recalculated (computed cells) or repainted.
    void bindingChanged();
    // The field, the total's own name or the column's, or "<Unknown>".
    QString displayFieldName();
    // The field's display text at a record of the totals data set (-1: the
    // link's current active record); empty when there is none.
    QString totalFieldText(int record);

    TXColumn *m_column;
    platform::db::Field *m_field = nullptr;
    QString m_fieldName;
    QString m_caption;
    bool m_captionAssigned = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_alignmentAssigned = false;
    TColor m_color = clBtnFace;
    bool m_colorAssigned = false;
    TFont m_font;
    bool m_fontAssigned = false;
    bool m_ellipsis = true;
    bool m_wordWrap = true;
    TVAlignment m_vAlignment = tvCenter;
    QString m_hint;
    bool m_toolTips = true;
    TToolTipsWidth m_toolTipsWidth = ttAutoWidth;
    QPointer<QMenu> m_popupMenu;
    TTotalBox m_totalBox = tbAuto;
    bool m_visible = true;
    TTotalResult m_totalResult = trCaption;
    int m_imageIndex = -1;
};

// A total cell that can hold a computed value.
class TXColumnTotalValue : public TXColumnTotal
{
public:
    using TXColumnTotal::TXColumnTotal;

    TCalcValue CalcValue() const { return m_calcValue; }
    void SetCalcValue(TCalcValue v);
    TCalcApply CalcApply() const { return m_calcApply; }
    void SetCalcApply(TCalcApply v);
    TNullValue NullValue() const { return m_nullValue; }
    void SetNullValue(TNullValue v);
    const QString &Format() const { return m_format; }
    void SetFormat(const QString &format);
    bool FormatAsFloat() const { return m_formatAsFloat; }
    void SetFormatAsFloat(bool v);
    int TotalRecNo() const { return m_totalRecNo; }
    void SetTotalRecNo(int v);
    const QVariant &Value() const { return m_value; }
    virtual void SetValue(const QVariant &value);
    void SetCaption(const QString &caption) override;
    QString TotalText() override;
    QString DisplayName() override;
    void Assign(const TXColumnTotal &source) override;

    // One pass of the grid's totals calculation; true when the cell took part.
    virtual bool Calculate(TCalcPass pass);
    virtual QString FormatValue(const QVariant &value) const;
    // The working state of a calculation.
    int CountedRecords() const { return m_count; }
    const QVariant &Accumulator() const { return m_accumulator; }

private:
    void requestTotals();
    void reformat();

    TCalcValue m_calcValue = cvSum;
    TCalcApply m_calcApply = caBoth;
    TNullValue m_nullValue = nvExclude;
    QString m_format;
    bool m_formatAsFloat = false;
    int m_totalRecNo = 1;
    QVariant m_value;
    int m_count = 0;
    QVariant m_accumulator;
};

class TXColumnTotalHeader : public TXColumnTotalValue
{
public:
    using TXColumnTotalValue::TXColumnTotalValue;
};

class TXColumnTotalFooter : public TXColumnTotalValue
{
public:
    using TXColumnTotalValue::TXColumnTotalValue;
};

// The cell of the total-fields rows: always a field of the totals data set,
// at the record the grid sets for each of those rows.
class TXColumnTotalFields : public TXColumnTotal
{
public:
    explicit TXColumnTotalFields(TXColumn *column);
    void SetTotalResult(TTotalResult result) override;
};

class TXColumnTotalValues
{
public:
    explicit TXColumnTotalValues(TXColumn *column);
    virtual ~TXColumnTotalValues();
    TXColumnTotalValues(const TXColumnTotalValues &) = delete;
    TXColumnTotalValues &operator=(const TXColumnTotalValues &) = delete;

    TXColumn *Column() const { return m_column; }
    int Count() const { return int(m_items.size()); }
    TXColumnTotalValue *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TXColumnTotalValue *Add();
    void Clear();
    // The same number of cells, each a copy of the source's.
    void Assign(const TXColumnTotalValues &source);
    virtual void RestoreDefaults();

private:
    TXColumn *m_column;
    std::vector<std::unique_ptr<TXColumnTotalValue>> m_items;
};

// Formatting helpers of total values (the text rules of FormatValue).
// Format = prefix "%" date format "%" suffix; false when it has no two "%".
bool FormatDateTotal(const QString &format, const QVariant &value, QString &text);
// Format = prefix "%" true text [";" false text] "%" suffix.
bool FormatBooleanTotal(const QString &format, bool value, QString &text);
// The plain text of a value as the grid shows it.
QString TotalPlainText(const QVariant &value);
