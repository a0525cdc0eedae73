#pragma once

// The grid's bitmap strips: "XDBINDICATORS" (20 images of 16 pixels),
// "XDBCHECKBOXES" (9 of 13) and "XDBMARKERS" (20 of 16). Each is one
// horizontal strip of square images whose transparent pixels are olive
// (RGB 128,128,0). The marker strip is drawn in five key colours that the
// marker styles replace.

#include <QImage>
#include <QString>

// The strip of that name (drawn once and cached); a null image for any
// other name.
QImage LoadGridBitmap(const QString &name);

// Key colours of the marker strip.
namespace markerkeys {
constexpr unsigned Face = 0x00FF00;         // RGB 0,255,0
constexpr unsigned LightHighlight = 0x00FFFF; // RGB 0,255,255
constexpr unsigned LightEdge = 0x008080;    // RGB 0,128,128
constexpr unsigned DarkEdge = 0x0000FF;     // RGB 0,0,255
constexpr unsigned DarkShadow = 0x000080;   // RGB 0,0,128
} // namespace markerkeys
