#pragma once

// The caption markup of the DC family: text mixed with tags that switch
// font styles, size, name and colour, draw lines, move the pen and place
// images from an image list or from the family's bitmap resources.
//
//   /#            new line              /b /b0  /i /i0  /u /u0  /s /s0
//   /s{n}         font size (+n, -n relative; 0 back to the size on entry)
//   /c{colour}    font colour ("clRed", a number)
//   /f{name} /f0  font name; back to the name on entry
//   /l{colour}    line from the pen to the right edge at the line top
//   /ow{n} /oW{n} move right / left     /oh{n} /oH{n}  move down / up
//   /im{i[,o]}    image i (overlay o)   /ip{i}  image, line as high as it
//   /id{i[,a]}    image faded (weight a, 125 by default)
//   /is /in /ih /ix {i}   image tinted, inverted, hatched, shadowed
//   /{ ... /}     tags off and on again
//
// An image argument starting with a digit is an index into the given list;
// any other is a bitmap resource name.

class QPainter;
class QRect;
class QSize;
class QString;
class TDCImageList;

// Measures (draw = false) or draws (draw = true) `text` in `rect` on
// `canvas`, with its font, pen (the text colour) and brush (the background
// of image cells). Text runs are drawn with DrawText `format` (DT_*
// values). `size` receives (rect.Left + the widest line, total height).
void RenderMarkup(QPainter &canvas, const QString &text, const QRect &rect, QSize &size,
                  const TDCImageList *images, unsigned format, bool draw);
