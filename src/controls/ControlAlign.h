#pragma once

// Docking of a child to a side of its parent, as the forms of the program lay
// out banners, strips and bevels: alTop children stack from the top edge
// (keeping their height), alBottom from the bottom, alLeft and alRight from
// the sides (keeping their width), and an alClient child fills what is left.
// Children of one kind stack in the order of their position; the parent
// re-arranges them whenever it or one of them resizes, shows or hides.

class QWidget;

namespace ui {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget *widget, TAlign align);
TAlign Align(const QWidget *widget);
// Lays out the aligned children of parent now.
void ArrangeAligned(QWidget *parent);

} // namespace ui
