#pragma once

// Windows whose background colour is transparent (a colour key): the parts
// painted in that colour do not belong to the window, so only the shape of
// what is drawn over it shows. The window is rendered once with its
// children and every pixel of the key colour is cut out of its mask, which
// the window system honours with or without a compositor.

#include <QColor>

class QImage;
class QWidget;

// The mask of an image: every pixel but those of exactly the key colour,
// read straight from the image's rows.
class QRegion;
QRegion MascaraSemCor(const QImage &imagem, const QColor &chave);

// Renders the window (which must already paint its background in the key
// colour) and sets its mask from it.
void RecortarJanela(QWidget *janela, const QColor &chave);
