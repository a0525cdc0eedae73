/*
 * Declares the value types that the grid units share: the enumerations, plus the XSet template
 * that keeps a set of enumeration members as bits in one 64-bit word. Each member's bit position
 * is its enumeration value. Reordering, inserting or removing a member therefore changes what
 * every stored set or bit mask means. XSet builds its results through fromBits, so the operators
 * never rebuild a set from a member list. The option enumerations' positions are also read
 * directly as bit ranges, in TXCustomDBGrid::SetOptionsEx.
 */
#pragma once

// Enumerations and small sets shared by the grid's units. The member order of
// each enumeration is part of its meaning: several rules compare positions
// ("values above idCenter", "styles from fsNice on").

#include "src/controls/ControlTypes.h"

#include <cstdint>
#include <initializer_list>

// A set of enumeration members stored as bits (up to 64 members).
template<typename E>
class XSet
{
public:
    // A default-constructed set has no bits, so Empty() is true and Contains is false for every
    // member.
    constexpr XSet() = default;
    // Each listed member ORs in its own bit, and repeating a member changes nothing. Example:
    // {dgTitles, dgIndicator} holds values 2 and 3, so m_bits is 0b1100, which is 12.
    constexpr XSet(std::initializer_list<E> members)
    {
        for (E m : members)
            m_bits |= bit(m);
    }
    // Wraps a raw mask without checking it, so any bit pattern is accepted, including bits past
    // the enumeration's last member.
    static constexpr XSet fromBits(std::uint64_t bits)
    {
        XSet s;
        s.m_bits = bits;
        return s;
    }

    // True only when the member's own bit is set; the other members' bits play no part.
    constexpr bool Contains(E m) const { return (m_bits & bit(m)) != 0; }
    // Returns the set itself so that calls chain, as in
    // v.Exclude(dgEditing).Exclude(dgAlwaysShowEditor). Including a member that is already present
    // leaves the bits unchanged.
    constexpr XSet &Include(E m)
    {
        m_bits |= bit(m);
        return *this;
    }
    // Clears only this member's bit. Excluding a member that is absent is harmless.
    constexpr XSet &Exclude(E m)
    {
        m_bits &= ~bit(m);
        return *this;
    }
    // Lets a setter copy a flag straight into the set, as applyBaseOptions does with o.Set(goTabs,
    // ...).
    constexpr XSet &Set(E m, bool on) { return on ? Include(m) : Exclude(m); }
    constexpr bool Empty() const { return m_bits == 0; }
    // Exposes the raw mask. SetOptionsEx tests it against position ranges, so such callers depend
    // on the member order.
    constexpr std::uint64_t bits() const { return m_bits; }
    // Members present in exactly one of the two sets.
    constexpr XSet Changed(XSet other) const { return fromBits(m_bits ^ other.m_bits); }
    // True when at least one member is in both sets. Two empty sets do not intersect.
    constexpr bool Intersects(XSet other) const { return (m_bits & other.m_bits) != 0; }

    // Union of the two sets.
    constexpr XSet operator|(XSet o) const { return fromBits(m_bits | o.m_bits); }
    // Members present in both sets.
    constexpr XSet operator&(XSet o) const { return fromBits(m_bits & o.m_bits); }
    // Set difference: this set's members that are absent from the other. Example: in SetOptionsEx,
    // (v - old) yields only the members newly switched on.
    constexpr XSet operator-(XSet o) const { return fromBits(m_bits & ~o.m_bits); }
    // Two sets are equal exactly when their masks are equal, so the order in which members were
    // added does not matter.
    constexpr bool operator==(const XSet &) const = default;

private:
    // The shift amount is the member's enumeration value, which is why the member order fixes the
    // meaning of stored masks.
    static constexpr std::uint64_t bit(E m) { return std::uint64_t(1) << unsigned(m); }
    std::uint64_t m_bits = 0;
};

enum TVAlignment { tvTopJustify, tvBottomJustify, tvCenter };

// Grid options. SetOptions drops dgEditing and dgAlwaysShowEditor whenever dgRowSelect is present,
// and applyBaseOptions maps several of these options onto the base grid's options.
enum TXDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect,
    dgExtendedSelect,
    dgInternalSelect,
    dgRowResize,
    dgRowScroll,
    dgHotButtons,
    dgTitleButtons,
    dgTitleHeaders,
    dgTitleWidthOff,
    dgAllowDeleteOff,
    dgAllowInsertOff,
    dgAutoUnselectOff,
    dgIndicatorMarkOff,
    dgMarkerAutoAlign,
    dgMarkerAutoSwitch,
    dgMarkerAutoToggle,
    dgMarkerAscendOnly,
    dgForceSequence,
    dgThumbTracking,
    dgRightMoving,
};
using TXDBGridOptions = XSet<TXDBGridOption>;

// Extended options. SetOptionsEx reads this order as bit ranges: positions 0 to 10 (dgBlankRow
// through dgTotalDataBoxOnly) trigger a layout, and positions 0 to 4 (dgBlankRow through
// dgTotalFooter) refresh the editor. Inserting a member ahead of these would shift both ranges.
enum TXDBGridOptionEx {
    dgBlankRow,
    dgTotalHeader,
    dgTotalValues,
    dgTotalFields,
    dgTotalFooter,
    dgTotalColLines,
    dgTotalHeaderBox,
    dgTotalValuesBox,
    dgTotalFieldsBox,
    dgTotalFooterBox,
    dgTotalDataBoxOnly,
    dgLoadCurrentOrder,
    dgAutoUpdateOrder,
    dgAutoAscendOrder,
    dgAutoUpdateSequence,
    dgDelayUpdateSequence,
    dgAutoUpdateTotals,
    dgDelayUpdateTotals,
    dgCalcInvisibleRows,
    dgCalcWholeDataSet,
    dgCalcSelectedRows,
    dgDelaySelectedRows,
    dgTotalHeaderSelected,
    dgTotalValuesSelected,
    dgTotalFooterSelected,
    dgSelectedAutoHidden,
    dgClickSelectOff,
};
using TXDBGridOptionsEx = XSet<TXDBGridOptionEx>;

// EffectiveListBorder, ApplyFrame and UpdateCtl3D compare against individual members of this
// enumeration. No ordering test on it appears in these files.
enum TFixedStyle { fsDefault, fsSoft, fsNice, fsFlat, fsGreat, fsGray, fsFine, fsMild };
// Any value other than ftNone counts as a fixed theme. SetFixedTheme acts specially only when a
// change crosses between ftNone and a themed value.
enum TFixedTheme { ftNone, ftDefault, ftButtons, ftTabs };
enum TFocusRect { frAuto, frDefault, frGray, frMild, frNone };
enum THotButtons { hbAuto, hbNone, hbBump, hbTile, hbLowered, hbRaised };
enum TListBorder { lbAuto, lbDefault, lbGray, lbMild };
enum TMarkerStyle {
    msAuto,
    msAutoGray,
    msDefault,
    msSoft,
    msRaisedDark,
    msRaisedGray,
    msRaisedMild,
    msLoweredDark,
    msLoweredGray,
    msLoweredMild,
    msFlat,
    msGray,
    msMild,
};
enum TMarkerTransparent { mtAuto, mtFalse, mtTrue };
enum TMarker { tmNone, tmAscend, tmDescend };

// SetResizeOptions drops roOptimalWidth and roDefaultWidth when roColumnResize is absent. Column
// moving additionally needs dgColumnResize.
enum TXResizeOption { roColumnResize, roOptimalWidth, roDefaultWidth, roColumnMoving };
using TXResizeOptions = XSet<TXResizeOption>;

// The horizontal and vertical scroll bars are read as two separate flags: ssBoth counts as both,
// ssNone as neither.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
inline bool ScrollHasHorizontal(TScrollStyle s) { return s == ssHorizontal || s == ssBoth; }
inline bool ScrollHasVertical(TScrollStyle s) { return s == ssVertical || s == ssBoth; }
enum TScrollBarStyle { ssRegular, ssFlat, ssHotTrack };
enum TVisualStyle { vsDefault, vsStandard, vsXPStyle, vsCustom };

enum TXColumnExpandStyle { cesAuto, cesNone, cesDropDown, cesDropDownMenu };
enum TXColumnButtonStyle {
    cbsAuto,
    cbsEllipsis,
    cbsNone,
    cbsDropDown,
    cbsDropDownMenu,
    cbsCalendar,
    cbsCalculator,
};
enum TXPickOption {
    poDropDownList,
    poListItemsOnly,
    poSelectPickText,
    poStoreItemIndex,
    poAcceptPickList,
    poAcceptItemIndex,
};
using TXPickOptions = XSet<TXPickOption>;
enum TXListOption {
    loSelectNextValue,
    loAllowClearValue,
    loShowToday,
    loShowTodayCircle,
    loShowWeekNumbers,
    loAutoTodayClose,
    loAutoDropDown,
};
using TXListOptions = XSet<TXListOption>;

// Glyph sets of check-box cells: three images each (unchecked, checked,
// grayed). cbBox is the name the box set is known by in older layouts.
enum TCheckBoxKind { ckCheck, ckCross, ckBox, cbBox = ckBox };
enum TCheckBoxStyle {
    cbAuto,
    cbAutoGray,
    cbAutoLowered,
    cbDefault,
    cbSoft,
    cbLoweredDark,
    cbLoweredGray,
    cbLoweredMild,
    cbFlat,
    cbGray,
    cbMild,
};
enum TCheckBoxToggle { ctCustomToggle, ctKeyPressOnly, ctOnCellClick, ctSelectClick };

// Check-box columns accept only the modes up to idCenter.
enum TImageDraw {
    idAlignment,
    idOpposite,
    idCenter,
    idStretch,
    idScaled,
    idTileCell,
    idTileGrid,
    idTileCol,
    idTileRow,
};
enum TToolTipsWidth { ttAutoWidth, ttFixedWidth };
enum TDialogOption { doShowColumn, doItemEnabled };
using TDialogOptions = XSet<TDialogOption>;
// Each kind of total row maps to one calculation. The TXColumnTotalValue cells use TCalcValue
// below instead.
enum TTotalType { ttNone, ttSum, ttAvg, ttCount, ttMax, ttMin };
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel, imHanguel };

enum TSelection { slCellSelected, slRowSelected, slMultiSelected, slCellFixed, slRowStriped };
using TSelections = XSet<TSelection>;
enum TSelectAction { saUnselect, saSelect, saClear, saDelete, saRefresh };
enum TGridDrawStateMember { gdSelected, gdFocused, gdFixed };
using TGridDrawState = XSet<TGridDrawStateMember>;
enum TTextKind { tkEdit, tkDisplay, tkReport };
enum THintCell { hcTitle, hcHeader, hcFiller, hcEditor, hcData, hcIndicator, hcTotal };
// The three passes that TXColumnTotalValue::Calculate takes: a reset, one call per record, and a
// final pass.
enum TCalcPass { cpReset, cpCalcRec, cpFinal };
enum TCalcValue { cvSum, cvAvg, cvCount, cvMax, cvMin, cvFirst, cvLast, cvUnique, cvCustom };
// How null field values enter a calculation. The cells default to nvExclude.
enum TNullValue { nvExclude, nvInclude, nvAsZero };
// Which records a computed total covers. The cells default to caBoth.
enum TCalcApply { caWholeDataSet, caSelectedRows, caBoth };
// The kind of content a total cell shows. TXColumnTotal starts at trCaption, which shows its
// caption.
enum TTotalResult { trNone, trCaption, trDataField, trTotalField, trCalcValue };
enum TTotalBox { tbAuto, tbTrue, tbFalse };

// What the in-place editor offers for the current cell: a plain editor, an
// ellipsis button, a drop-down list, or a drop-down button without a list;
// and, for a drop-down list, which list.
enum TXEditStyle { esSimple, esEllipsis, esDropDownList, esDropDownButton };
enum TXListKind { lkPickList, lkLookupList, lkCalendar, lkCalculator };

// The standard data-set actions a data-aware control passes to its link.
enum TXDataSetAction {
    daFirst,
    daPrior,
    daNext,
    daLast,
    daInsert,
    daDelete,
    daEdit,
    daPost,
    daCancel,
    daRefresh
};
