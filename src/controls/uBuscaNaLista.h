#pragma once

// Typing into a list of choices, closed or open (the state and city pickers,
// a combo of state letters): the characters typed within a short pause of
// each other make one search text, and the row that text names becomes the
// choice. A state is found by its two letters (SP is São Paulo, even in a
// list that shows names first and holds Sergipe before it) and by the start
// of its name; a text that names no row leaves the choice where it was
// before the typing began.
//
//     ui::BuscarAoDigitar(combo);   // again after combo->setView()

#include <QString>

class QAbstractItemModel;
class QComboBox;

namespace ui {

// The typed characters that follow each other within this pause make one
// search text, as in the grid's pick list.
inline constexpr int kPausaDaBuscaMs = 2000;

// The row a typed text names in a list whose rows show every column of
// model, colunaMostrada being the one a closed box shows: the first row one
// of whose columns is that text whole; else the first whose shown column
// starts with it; else the first where another column starts with it. Case
// and accents do not count. -1 when none, or for an empty text.
int LinhaDoTextoDigitado(const QAbstractItemModel &model, int colunaMostrada, const QString &texto);

// Makes typing into the combo, and into its open list, search that way.
// In the closed box the row found becomes the current one and is activated
// (QComboBox::activated), as the box's own search does; in the open list it
// is only marked, for Enter or a click to choose. A text that names no row
// goes back to the row that was current before the typing. Any other key
// that types nothing (Backspace, an arrow), or leaving the box, ends the
// search; Shift and the other keys that only change a key do not. A space
// is searched inside a text ("RIO G") and keeps its own meaning before one.
// Calling it again is harmless and needed after the combo's view is
// replaced.
void BuscarAoDigitar(QComboBox *combo);

// The text as a clerk compares it, case and accents aside: "São" and "SAO"
// give one text.
QString SemAcentos(const QString &texto);

} // namespace ui
