/*
 * Turns a text into a bar code through the zint library and keeps only its rectangles, measured in
 * modules, so a symbol can be drawn sharply at any size. code128 and qrCode both go through
 * encode, which builds the symbol, has zint lay it out as vectors and divides every coordinate by
 * the module width. paintBarcode then stretches the bars separately in x and y to fill a target
 * rectangle.
 */
#include "platform/damdfe/Barcode.h"

#include "platform/damdfe/Errors.h"

#include <QPainter>

#include <zint.h>

#include <cstring>
#include <memory>

namespace platform::damdfe {

namespace {

// Lets unique_ptr free the zint symbol on every path out of encode, including the throws.
struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

BarcodeShape encode(int symbology, const QByteArray &text, int option1)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw OutputError(QStringLiteral("Memória insuficiente para o código de barras"));
    // Raw bytes, no human-readable text and no quiet zones, so the shape's size covers the symbol
    // alone.
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options = BARCODE_NO_QUIET_ZONES;
    symbol->scale = 0.5f; // vectors in X-dimension units
    // Zero keeps zint's default for option_1; qrCode passes 2.
    if (option1 > 0)
        symbol->option_1 = option1;
    const auto *data = reinterpret_cast<const unsigned char *>(text.constData());
    int rc = ZBarcode_Encode(symbol.get(), data, int(text.size()));
    // Layout runs only when encoding returned a code below ZINT_ERROR, so warnings pass; a missing
    // vector also counts as a failure.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw OutputError(QStringLiteral("Não foi possível gerar o código de barras de \"%1\": %2")
                              .arg(QString::fromUtf8(text), QString::fromUtf8(symbol->errtxt)));
    // The vector is scaled so that one module is `unit` wide.
    const double unit = 2.0 * symbol->scale;
    BarcodeShape shape;
    shape.size = QSizeF(symbol->vector->width / unit, symbol->vector->height / unit);
    for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        shape.bars << QRectF(r->x / unit, r->y / unit, r->width / unit, r->height / unit);
    return shape;
}

} // namespace

BarcodeShape code128(const QByteArray &text)
{
    return encode(BARCODE_CODE128, text, 0);
}

BarcodeShape qrCode(const QByteArray &text)
{
    return encode(BARCODE_QRCODE, text, 2);
}

void paintBarcode(QPainter &painter, const BarcodeShape &shape, const QRectF &target)
{
    // An empty shape draws nothing, which also keeps the divisions below from using a zero width
    // or height.
    if (shape.isNull() || shape.size.isEmpty())
        return;
    // Example: a 50-module shape in a target 100 wide gives sx 2, so a bar at module 10 starts at
    // left + 20.
    const double sx = target.width() / shape.size.width();
    const double sy = target.height() / shape.size.height();
    // Pen and brush are saved and restored, so the caller's painter settings survive.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : shape.bars)
        painter.drawRect(QRectF(target.left() + bar.left() * sx,
                                target.top() + bar.top() * sy,
                                bar.width() * sx,
                                bar.height() * sy));
    painter.restore();
}

} // namespace platform::damdfe
