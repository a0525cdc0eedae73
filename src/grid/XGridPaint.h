#pragma once

// Drawing routines the grid's cells share: wrapped and cut text, pictures
// placed by the image-draw modes, image-list entries, box frames of check
// boxes and total cells, and the two-pixel window frame.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QPalette;
class QPixmap;

// Breaks text into the lines the text routine draws (before cutting the
// last line with "..."). Exposed for the tests and the hint window.
QStringList XGridWrapText(const QFont &font, const QString &text, int width, int maxLines,
                          bool wordWrap, bool ellipsis);
// Cuts one line from its end until it and "..." fit the width.
QString XGridEllipsisLine(const QFont &font, const QString &line, int width);

// The text routine: the canvas's font and brush; the rectangle is filled
// from the first line's top unless the brush is clear.
void XGridDrawText(TCanvas &canvas, const QRect &rect, int hMargin, TVAlignment vAlignment,
                   bool wordWrap, bool ellipsis, bool rightToLeft, TAlignment alignment,
                   const QString &text, int vMargin);

// The picture routine.
void XGridDrawPicture(TCanvas &canvas, const QRect &rect, const QPixmap &picture,
                      bool copyBackground, bool transparent, int offsetY, int offsetX,
                      TImageDraw mode, TVAlignment vAlignment, bool rightToLeft,
                      TAlignment alignment, const QPoint &gridOrigin);

// The image routine: one image of a list at x, y, clipped to the rectangle;
// on a right-to-left canvas noMirror images move one pixel right, others
// are mirrored.
void XGridDrawImage(TCanvas &canvas, const TXImageList &images, const QRect &rect, bool noMirror,
                    int index, int y, int x, bool enabled = true);

// Resolves the automatic box styles by the grid's FixedStyle.
TCheckBoxStyle XGridResolveBoxStyle(TCheckBoxStyle style, TFixedStyle fixedStyle);
// Frames a check box or a boxed total cell.
void XGridDrawBoxFrame(QPainter &painter, const QRect &rect, TCheckBoxStyle style,
                       TFixedStyle fixedStyle, const QPalette &palette);

// Two-pixel 3-D border: sunkenOuterRaisedInner chooses the sunken outer
// edge at top-left with a raised inner edge at bottom-right, otherwise a
// sunken inner edge at top-left with a raised outer edge at bottom-right.
void XGridDrawWindowFrame(QPainter &painter, const QRect &rect, bool sunkenOuterRaisedInner,
                          const QPalette &palette);
