#pragma once

// Bar codes drawn as vectors: the modules of a symbol as rectangles in
// module units, so that a PDF and a printer get sharp edges at any size.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace platform::damdfe {

struct BarcodeShape
{
    QSizeF size; // in modules, without quiet zones
    QList<QRectF> bars;
    bool isNull() const { return bars.isEmpty(); }
};

// Code 128; a text of an even number of digits is encoded in subset C.
// Raises OutputError when the text cannot be encoded.
BarcodeShape code128(const QByteArray &text);
// QR code with error correction level M.
BarcodeShape qrCode(const QByteArray &text);

// Fills the bars in black, stretched to `target` (device coordinates).
void paintBarcode(QPainter &painter, const BarcodeShape &shape, const QRectF &target);

} // namespace platform::damdfe
