#pragma once

// Windows whose background colour is transparent (a colour key): the parts
// painted in that colour do not belong to the window, so only the shape of
// what is drawn over it shows. The window is rendered with its children and
// every pixel of the key colour is cut out of its mask, which the window
// system honours with or without a compositor.

#include <QColor>
#include <QList>

class QImage;
class QRegion;
class QWidget;

// The mask of an image: every pixel but those of exactly the key colour,
// read straight from the image's rows.
QRegion MascaraSemCor(const QImage &imagem, const QColor &chave);

// The mask of the whole window (which must paint its background in the key
// colour and have no mask yet) rendered with all its children.
QRegion MascaraDaJanela(QWidget *janela, const QColor &chave);

// Sets the window's mask: MascaraDaJanela. When the window names the
// children that draw its outline (shapes and pictures over the key colour),
// only those are rendered, provided every other visible child lies wholly
// inside the outline they leave: such a child paints its texts and controls
// over the outline's pixels in the colours of its palette, never in the key
// colour, so it cannot change the mask. A child that reaches beyond the
// outline (a text over the key colour itself) makes the whole window be
// rendered.
void RecortarJanela(QWidget *janela, const QColor &chave, const QList<QWidget *> &contorno = {});
