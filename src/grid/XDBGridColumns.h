#pragma once

// Grid columns and their collection. A column binds one field by name and
// carries what the grid needs to show, size and edit it. Properties that
// default from the field or the grid read that default until they are
// written (the assigned-values set); on a default column (made by the grid
// from the data set's fields) a few setters write the field instead.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMenu;
class QPixmap;
class TXColumnTitle;
class TXColumnTotal;
class TXColumnTotalValue;
class TXColumnTotalValues;
class TXCustomDBGrid;
class TXDBGridColumns;

namespace platform::db {
class DataSet;
class Field;
} // namespace platform::db

// Bits of the assigned-values set, in their stored order.
enum TXColumnValue {
    cvColor,
    cvWidth,
    cvFont,
    cvAlignment,
    cvReadOnly,
    cvTitleColor,
    cvTitleCaption,
    cvTitleAlignment,
    cvTitleFont,
    cvImeMode,
    cvImeName,
};
using TXColumnValues = XSet<TXColumnValue>;

class TXColumnReport
{
public:
    virtual ~TXColumnReport() = default;
    bool Visible = true;
    TTotalType TotalType = ttNone;
    QString TotalText;
    QString TotalMask;
    bool AutoHeight = false;
    TDialogOptions DialogOptions{doShowColumn, doItemEnabled};
    virtual void RestoreDefaults();
    virtual void Assign(const TXColumnReport &source);
};

class TXColumn
{
public:
    explicit TXColumn(TXDBGridColumns *collection);
    virtual ~TXColumn();
    TXColumn(const TXColumn &) = delete;
    TXColumn &operator=(const TXColumn &) = delete;

    TXDBGridColumns *Collection() const { return m_collection; }
    TXCustomDBGrid *GetGrid() const;
    int Index() const;
    // Moves the column (stored: with its sub-columns; default: its field).
    virtual void SetIndex(int value);
    bool Stored() const { return m_stored; }
    QString DisplayName() const;

    // --- field ----------------------------------------------------------------
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    platform::db::Field *GetField();
    virtual void SetField(platform::db::Field *field);
    // Forgets the binding; the column finds its field by name again.
    void ClearFieldBinding() { m_field = nullptr; }
    platform::db::Field *BoundField() const { return m_field; }
    // Drops the bound fields of the column and its totals, keeping their
    // names: the data set closed, and its fields may be gone.
    void ForgetFields();

    // --- values that default from the field or the grid ----------------------------
    TAlignment Alignment();
    virtual void SetAlignment(TAlignment alignment);
    TColor Color() const;
    void SetColor(TColor color);
    TFont &Font();
    void SetFont(const TFont &font);
    bool ReadOnly();
    virtual void SetReadOnly(bool readOnly);
    TImeMode ImeMode() const;
    virtual void SetImeMode(TImeMode mode);
    QString ImeName() const;
    virtual void SetImeName(const QString &name);
    int Width();
    virtual void SetWidth(int width);
    int WidthBase();
    void SetWidthBase(int width);
    int WidthMin() const { return m_widthMin; }
    void SetWidthMin(int width);
    int WidthMax() const { return m_widthMax; }
    void SetWidthMax(int width);
    TXColumnValues AssignedValues() const { return m_assigned; }
    bool IsAssigned(TXColumnValue v) const { return m_assigned.Contains(v); }
    TAlignment DefaultAlignment();
    TColor DefaultColor() const;
    TFont DefaultFont() const;
    bool DefaultReadOnly();
    // Brings an unassigned font back to the grid's font (no notification).
    void RefreshDefaultFont();

    // --- visibility and groups --------------------------------------------------------
    bool Visible() const;
    void SetVisible(bool visible);
    bool RawVisible() const { return m_visible; }
    bool Expanded() const;
    void SetExpanded(bool expanded);
    bool RawExpanded() const { return m_expanded; }
    int ExpandCols() const { return m_expandCols; }
    void SetExpandCols(int count);
    TXColumnExpandStyle ExpandStyle() const { return m_expandStyle; }
    void SetExpandStyle(TXColumnExpandStyle style);
    TXColumn *ParentColumn() const;
    // Nesting level: 0 for a top-level column.
    int Depth() const;
    bool Showing() const;
    bool IsExpandable() const;
    int LastSubColumnIndex() const;
    int ExpandedWidth();

    // --- widths ----------------------------------------------------------------------
    int DefaultWidth();
    int GetOptimalWidth();

    // --- title and owned settings ---------------------------------------------------
    TXColumnTitle *Title() const { return m_title.get(); }
    TXColumnReport *Report() const { return m_report.get(); }
    TXColumnTotalValue *TotalHeader() const { return m_totalHeader.get(); }
    TXColumnTotalValues *TotalValues() const { return m_totalValues.get(); }
    TXColumnTotal *TotalFields() const { return m_totalFields.get(); }
    TXColumnTotalValue *TotalFooter() const { return m_totalFooter.get(); }
    // The total object of a total row (0-based among the total rows after
    // the blank row), or null.
    TXColumnTotal *TotalAt(int row) const;
    virtual void TotalChanged(TXColumnTotal *total);

    // --- editor ----------------------------------------------------------------------
    TXColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TXColumnButtonStyle style);
    QMenu *DropDownMenu() const;
    void SetDropDownMenu(QMenu *menu);
    int DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(int rows) { m_dropDownRows = std::max(rows, 0); }
    int DropDownWidth() const { return m_dropDownWidth; }
    void SetDropDownWidth(int width) { m_dropDownWidth = std::max(width, 0); }
    QStringList &PickList();
    void SetPickList(const QStringList &list) { PickList() = list; }
    QStringList &PickText();
    void SetPickText(const QStringList &list) { PickText() = list; }
    bool HasPickList() const { return m_pickList != nullptr; }
    bool HasPickText() const { return m_pickText != nullptr; }
    TXPickOptions PickOptions() const { return m_pickOptions; }
    void SetPickOptions(TXPickOptions options) { m_pickOptions = options; }
    TXListOptions ListOptions() const { return m_listOptions; }
    void SetListOptions(TXListOptions options) { m_listOptions = options; }
    platform::db::DataSet *LookupDataSet() const;
    void SetLookupDataSet(platform::db::DataSet *dataSet);
    const QString &LookupKeyField() const { return m_lookupKeyField; }
    void SetLookupKeyField(const QString &name) { m_lookupKeyField = name; }
    const QString &LookupListFields() const { return m_lookupListFields; }
    void SetLookupListFields(const QString &names) { m_lookupListFields = names; }
    bool EditMemo() const { return m_editMemo; }
    void SetEditMemo(bool v) { m_editMemo = v; }
    bool ShowEdit() const { return m_showEdit; }
    void SetShowEdit(bool v);
    virtual bool CanShowEditor() const;

    // --- cell content ----------------------------------------------------------------
    bool ShowBlob() const { return m_showBlob; }
    void SetShowBlob(bool v);
    bool AutoNumber() const { return m_autoNumber; }
    void SetAutoNumber(bool v);
    bool CheckBox() const { return m_checkBox; }
    void SetCheckBox(bool v);
    QString CheckBoxValues() const;
    void SetCheckBoxValues(const QString &values);
    QString CheckedText() const { return m_checkedText; }
    QString UncheckedText() const { return m_uncheckedText; }
    TCheckBoxKind CheckBoxKind() const { return m_checkBoxKind; }
    void SetCheckBoxKind(TCheckBoxKind kind);
    TCheckBoxStyle CheckBoxStyle() const { return m_checkBoxStyle; }
    void SetCheckBoxStyle(TCheckBoxStyle style);
    TCheckBoxToggle CheckBoxToggle() const { return m_checkBoxToggle; }
    void SetCheckBoxToggle(TCheckBoxToggle toggle) { m_checkBoxToggle = toggle; }
    TXImageList *Images() const { return m_images; }
    void SetImages(TXImageList *images);
    TImageDraw ImageDraw() const { return m_imageDraw; }
    void SetImageDraw(TImageDraw mode);
    int ImageOffsetX() const { return m_imageOffsetX; }
    void SetImageOffsetX(int v);
    int ImageOffsetY() const { return m_imageOffsetY; }
    void SetImageOffsetY(int v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    TColor TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor c);
    bool Wallpaper() const { return m_wallpaper; }
    void SetWallpaper(bool v);
    bool QuickDraw() const { return m_quickDraw; }
    void SetQuickDraw(bool v);
    bool SuppressRTL() const { return m_suppressRTL; }
    void SetSuppressRTL(bool v);
    bool Ellipsis() const { return m_ellipsis; }
    void SetEllipsis(bool v);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    TVAlignment VAlignment() const { return m_vAlignment; }
    void SetVAlignment(TVAlignment v);
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &hint) { m_hint = hint; }
    const QString &EditorHint() const { return m_editorHint; }
    void SetEditorHint(const QString &hint) { m_editorHint = hint; }
    bool ToolTips() const { return m_toolTips; }
    void SetToolTips(bool v) { m_toolTips = v; }
    TToolTipsWidth ToolTipsWidth() const { return m_toolTipsWidth; }
    void SetToolTipsWidth(TToolTipsWidth v) { m_toolTipsWidth = v; }
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    TDialogOptions DialogOptions() const { return m_dialogOptions; }
    void SetDialogOptions(TDialogOptions options) { m_dialogOptions = options; }

    QString GetDisplayText();
    QString GetEditText();
    void SetEditText(const QString &text);

    // 1 checked, 0 unchecked, 2 neither.
    int CheckBoxState();
    bool IsChecked(bool checked);
    virtual bool IsCheckBoxColumn() const { return m_checkBox; }
    int CheckBoxImageIndex();
    void ToggleCheckBox();
    // The check box of the current record, framed (transparent white); held
    // down or under the pointer as the grid tracks it.
    bool GetCheckBoxBitmap(QPixmap &bitmap, bool pressed = false, bool hot = false);
    int GetCellImageIndex();
    bool GetCellImage(int index, QPixmap &bitmap);
    // The picture of a graphic field, or null when the field holds none.
    bool GetCellGraphic(QPixmap &picture);

    void SyncLinkedColumn();
    void MoveColumnLinked(int index);

    virtual void Assign(const TXColumn &source);
    virtual void RestoreDefaults();

    // Announces a change: of this column alone or of all columns.
    void Changed(bool allColumns);

protected:
    virtual std::unique_ptr<TXColumnReport> CreateReport();
    virtual std::unique_ptr<TXColumnTitle> CreateTitle();
    virtual std::unique_ptr<TXColumnTotal> CreateTotalFields();
    virtual std::unique_ptr<TXColumnTotalValue> CreateTotalFooter();
    virtual std::unique_ptr<TXColumnTotalValue> CreateTotalHeader();
    virtual std::unique_ptr<TXColumnTotalValues> CreateTotalValues();

private:
    friend class TXDBGridColumns;
    friend class TXColumnTitle;
    friend class TXCustomDBGrid;
    // The width of "0" in the column font; fractional, as the text is laid
    // out, so that n characters measure what n digits take on screen.
    qreal charWidth(int *overhang) const;
    void fontChanged();
    void markAssigned(TXColumnValue v) { m_assigned.Include(v); }
    void setStored(bool stored) { m_stored = stored; }
    void createOwned();

    TXDBGridColumns *m_collection;
    platform::db::Field *m_field = nullptr;
    QString m_fieldName;
    bool m_stored = true;
    TXColumnValues m_assigned;
    TAlignment m_alignment = taLeftJustify;
    TColor m_color = clWindow;
    TFont m_font;
    bool m_readOnly = false;
    TImeMode m_imeMode = imDontCare;
    QString m_imeName;
    int m_width = 64;
    int m_widthBase = 64;
    int m_widthMin = -1;
    int m_widthMax = -1;
    bool m_visible = true;
    bool m_expanded = true;
    int m_expandCols = 0;
    TXColumnExpandStyle m_expandStyle = cesAuto;
    TXColumnButtonStyle m_buttonStyle = cbsAuto;
    QPointer<QMenu> m_dropDownMenu;
    int m_dropDownRows = 7;
    int m_dropDownWidth = 0;
    std::unique_ptr<QStringList> m_pickList;
    std::unique_ptr<QStringList> m_pickText;
    TXPickOptions m_pickOptions{poSelectPickText, poAcceptPickList};
    TXListOptions m_listOptions{loSelectNextValue, loAllowClearValue, loShowToday};
    QPointer<platform::db::DataSet> m_lookupDataSet;
    QString m_lookupKeyField;
    QString m_lookupListFields;
    bool m_editMemo = false;
    bool m_showEdit = true;
    bool m_showBlob = true;
    bool m_autoNumber = false;
    bool m_checkBox = false;
    QString m_checkedText;
    QString m_uncheckedText;
    TCheckBoxKind m_checkBoxKind = ckCheck;
    TCheckBoxStyle m_checkBoxStyle = cbAuto;
    TCheckBoxToggle m_checkBoxToggle = ctOnCellClick;
    QPointer<TXImageList> m_images;
    TImageDraw m_imageDraw = idCenter;
    int m_imageOffsetX = 0;
    int m_imageOffsetY = 0;
    bool m_transparent = false;
    TColor m_transparentColor = clNone;
    bool m_wallpaper = false;
    bool m_quickDraw = true;
    bool m_suppressRTL = false;
    bool m_ellipsis = true;
    bool m_wordWrap = true;
    TVAlignment m_vAlignment = tvCenter;
    QString m_hint;
    QString m_editorHint;
    bool m_toolTips = true;
    TToolTipsWidth m_toolTipsWidth = ttAutoWidth;
    QPointer<QMenu> m_popupMenu;
    TDialogOptions m_dialogOptions{doShowColumn, doItemEnabled};
    std::unique_ptr<TXColumnTitle> m_title;
    std::unique_ptr<TXColumnReport> m_report;
    std::unique_ptr<TXColumnTotalValue> m_totalHeader;
    std::unique_ptr<TXColumnTotalValues> m_totalValues;
    std::unique_ptr<TXColumnTotal> m_totalFields;
    std::unique_ptr<TXColumnTotalValue> m_totalFooter;
};

enum TXDBGridColumnsState { csDefault, csCustomized };

class TXDBGridColumns
{
public:
    explicit TXDBGridColumns(TXCustomDBGrid *grid);
    virtual ~TXDBGridColumns();
    TXDBGridColumns(const TXDBGridColumns &) = delete;
    TXDBGridColumns &operator=(const TXDBGridColumns &) = delete;

    TXCustomDBGrid *Grid() const { return m_grid; }
    int Count() const { return int(m_items.size()); }
    TXColumn *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TXColumn *operator[](int index) const { return Items(index); }
    int IndexOf(const TXColumn *column) const;

    // A stored (customised) column.
    TXColumn *Add();
    // A column made by the grid from a field (not stored).
    TXColumn *AddDefaultColumn(platform::db::Field *field);
    void Delete(int index);
    void Clear();
    // Moves the item without any column rules (the column's SetIndex has them).
    void Move(int fromIndex, int toIndex);

    TXDBGridColumnsState State() const;
    void SetState(TXDBGridColumnsState state);
    void RebuildColumns();
    virtual void Assign(const TXDBGridColumns &source);

    // Update bracket: changes announced inside it reach the grid once, at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }
    // Forgets changes announced inside the bracket (a rebuild took them in).
    void DiscardPendingUpdate() { m_pendingAll = false; }
    // A column (or, with null, all columns) changed.
    virtual void Update(TXColumn *column);

    // The columns that carry a sort marker, in sort order.
    const std::vector<TXColumn *> &OrderList() const { return m_orderList; }
    std::vector<TXColumn *> &OrderListRef() { return m_orderList; }
    void ClearMarkers();
    void RenumberMarkers();

protected:
    virtual std::unique_ptr<TXColumn> CreateColumn();

private:
    friend class TXColumn;
    TXColumn *insertNew(bool stored);

    TXCustomDBGrid *m_grid;
    std::vector<std::unique_ptr<TXColumn>> m_items;
    std::vector<TXColumn *> m_orderList;
    int m_updateCount = 0;
    bool m_pendingAll = false;
};
