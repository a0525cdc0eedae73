#pragma once

// Colours as the form data and the control families give them: packed
// 0x00BBGGRR values, where a top byte 0xFF names a system colour (its low
// byte is the system colour's index). System colours resolve to the roles of
// the application's palette, so the style decides what "button face" is.

#include <QColor>

namespace ui {

using TColor = quint32;

// A few system colours by their indexes.
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clHighlightText = 0xFF00000E;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DDkShadow = 0xFF000015;
inline constexpr TColor cl3DLight = 0xFF000016;
inline constexpr TColor clInfoText = 0xFF000017;
inline constexpr TColor clInfoBk = 0xFF000018;

// The colour to paint with: system colours resolved, the top byte dropped.
QColor toQColor(TColor color);
// The packed value of a colour (never a system colour).
TColor fromQColor(const QColor &color);
// The packed value of red, green and blue.
constexpr TColor rgb(int red, int green, int blue)
{
    return TColor(red & 0xFF) | (TColor(green & 0xFF) << 8) | (TColor(blue & 0xFF) << 16);
}

} // namespace ui
