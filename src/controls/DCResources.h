#pragma once

// The DC family's shared resources: its bitmaps (looked up by resource
// name), the small-image and data-control image lists built from them, and
// the family's screen cursors in the application's cursor table. Everything
// is created on first use and lives to the end of the run.

#include <QString>

class QCursor;
class QImage;
class TDCImageList;

// Screen cursor numbers of the family.
constexpr int crDCSelect = 53249;
constexpr int crDCSelectC = 53250;
constexpr int crDCSelectR = 53251;
constexpr int crDCLinkSelect = 53252;

// Loads the bitmap resource `name` (case-insensitive, e.g. "DC_BTNCLOSE")
// as an opaque bitmap. False, and `bitmap` untouched, for an unknown name.
bool LoadBitmapResource(const QString &name, QImage &bitmap);

// DC_SMALL_IMAGE00..12, masked by each bitmap's top-left pixel; overlay
// slots 0..3 are images 0..3.
TDCImageList *DCSmallImages();
// The eleven data-control glyphs, from "DC_DBGARROW" to "DC_HDCHECK".
TDCImageList *DCDataImages();
// The spare bitmap kept beside the data-control images.
QImage &DCSpareBitmap();

// The application's cursor table: custom cursors by number. An unknown
// number gives the arrow cursor.
void RegisterScreenCursor(int id, const QCursor &cursor);
QCursor ScreenCursor(int id);
bool HasScreenCursor(int id);
// Loads the cursor resource `name` with its hot spot at `hotX`, `hotY`.
QCursor LoadCursorResource(const QString &name, int hotX = 0, int hotY = 0);
