#pragma once

// The width a view's column needs to show the value of every row whole on
// one line: the widest of its cells as their delegates measure them.
//
// A delegate lays each text out to measure it, which for a list of many rows
// (the 853 municipalities of a state, every time another state is chosen)
// costs many times what the rest of opening the list does. Where the caller
// knows the cells hold plain text only (no icon, check box or font of
// their own), a cell whose text is Latin-1 and whose delegate is the plain
// styled one is not laid out: its width is summed from the advances of its
// letters and the kerning of each pair of them, measured once per font,
// which is how such a text is laid out; the delegate then measures only
// the cells whose sum could be the widest. Any other cell is measured by
// its delegate.
//
//     QStyleOptionViewItem option;
//     initViewItemOption(&option);      // inside the view
//     const int width = ui::ColumnContentWidth(*this, option, column, true);

class QAbstractItemView;
class QStyleOptionViewItem;

namespace ui {

int ColumnContentWidth(const QAbstractItemView &view,
                       const QStyleOptionViewItem &option,
                       int column,
                       bool plainText);

} // namespace ui
