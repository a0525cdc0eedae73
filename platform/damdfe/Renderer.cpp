/*
 * Lays out and paints the DAMDFE on any paged device. Renderer keeps a copy of the manifest and
 * its two barcode shapes; render opens a painter and, for each copy, calls Private::paintPages.
 * paintPages builds a Sheet for millimetre drawing on that device and uses RowBuilder to turn the
 * manifest into body rows, each holding a measured height and a paint closure. paginate then
 * distributes the rows over pages, repeating table headings after a break. Each page gets the
 * fixed header, its rows and, in homologation, a watermark. Rows are measured and painted with the
 * same Sheet, so heights match the target device's font metrics.
 */
#include "platform/damdfe/Renderer.h"

#include "platform/damdfe/Barcode.h"
#include "platform/damdfe/Errors.h"
#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/Texts.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <functional>
#include <vector>

namespace platform::damdfe {

namespace {

// Page geometry in millimetres. The layout is drawn on the width of a
// portrait A4 page; on a landscape page the sheet stretches it across, so
// every box keeps its proportions and the text gets the room.
constexpr double kPortraitWidth = 210.0;
constexpr double kPortraitHeight = 297.0;
constexpr double kMargin = 7.0;
// 210 − 2 × 7 = 196 mm. The widths of every row of cells and every table add up to this, e.g.
// 28+66+24+36+20+22 in the first body row.
constexpr double kWidth = kPortraitWidth - 2 * kMargin;
constexpr double kHeaderHeight = 70.0;
// The body starts at 7 + 70 + 2 = 79 mm, just under the fixed 70 mm header, on every page.
constexpr double kBodyTop = kMargin + kHeaderHeight + 2.0;
constexpr double kPad = 0.8;
// Border pen width in millimetres, about 0.2 mm on any device.
constexpr double kLine = 0.2;

const QColor kBarFill(0xdd, 0xdd, 0xdd);
const QColor kHeadingFill(0xf0, 0xf0, 0xf0);

QFont font(double points, bool bold = false)
{
    // If the named family is not installed, the SansSerif style hint steers font matching to
    // another sans-serif face.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

const QFont &labelFont()
{
    // Each font is built once, on first use, and shared by every later render.
    static const QFont f = font(5.5);
    return f;
}
const QFont &valueFont()
{
    static const QFont f = font(8, true);
    return f;
}
const QFont &listFont()
{
    static const QFont f = font(7);
    return f;
}
const QFont &headingFont()
{
    static const QFont f = font(6, true);
    return f;
}

// Millimetre drawing on a device of any resolution.
class Sheet
{
public:
    // k converts millimetres to device pixels, e.g. 1200 dpi / 25.4 ≈ 47.2. In landscape sx = (297
    // − 14) / 196 ≈ 1.444, which stretches the 196 mm layout over the 283 mm between the side
    // margins. Page width and height swap.
    Sheet(QPainter &painter, QPaintDevice &device, bool landscape)
        : p(painter)
        , dev(device)
        , k(device.logicalDpiX() / 25.4)
        , sx(landscape ? (kPortraitHeight - 2 * kMargin) / kWidth : 1.0)
        , pageWidth(landscape ? kPortraitHeight : kPortraitWidth)
        , pageHeight(landscape ? kPortraitWidth : kPortraitHeight)
    {}

    // A box of the layout on the page.
    QRectF px(double x, double y, double w, double h) const
    {
        // Only horizontal values are stretched, measured from the left margin: x = 7 stays at 7
        // mm, and the right edge 7 + 196 becomes 7 + 196 × 1.444 ≈ 290 = 297 − 7 in landscape.
        // Heights and y stay as given.
        return QRectF((kMargin + (x - kMargin) * sx) * k, y * k, w * sx * k, h * k);
    }
    // A box in page millimetres, outside the layout.
    QRectF mm(double x, double y, double w, double h) const
    {
        // Used for the watermark, whose size must not follow the layout's horizontal stretch.
        return QRectF(x * k, y * k, w * k, h * k);
    }

    // 290 mm on a portrait page, 203 mm on a landscape one; paginate breaks pages at this line.
    double bodyBottom() const { return pageHeight - kMargin; }

    // Font metrics are taken on the target device and turned back into millimetres, so row heights
    // fit what is actually drawn there.
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &dev).height() / k; }

    // Height of the text wrapped to w; one line at least.
    double textHeight(const QFont &f, double w, const QString &text) const
    {
        const QFontMetricsF fm(f, &dev);
        if (text.isEmpty())
            return fm.height() / k;
        // The wrap width includes sx. A landscape page therefore wraps the same text over fewer
        // lines, and rows get shorter. The very tall rectangle keeps the measurement from being
        // cut off.
        const QRectF r = fm.boundingRect(QRectF(0, 0, w * sx * k, 1e7), Qt::TextWordWrap, text);
        // Text shorter than a line still counts as one full line, so every cell keeps room for at
        // least one line.
        return std::max(r.height(), fm.height()) / k;
    }

    void text(double x, double y, double w, double h, const QFont &f, const QString &text,
              int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap)
    {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(px(x, y, w, h), flags, text);
    }

    // One line, cut with an ellipsis when it does not fit.
    void line(double x, double y, double w, double h, const QFont &f, const QString &text,
              Qt::Alignment align = Qt::AlignLeft)
    {
        const QFontMetricsF fm(f, &dev);
        p.setFont(f);
        p.setPen(Qt::black);
        // The elision width is stretched the same way as the box, so text is cut only where the
        // drawn box really ends.
        p.drawText(px(x, y, w, h),
                   int(align | Qt::AlignVCenter),
                   fm.elidedText(text, Qt::ElideRight, w * sx * k));
    }

    void box(double x, double y, double w, double h, const QColor &fill = QColor())
    {
        QPen pen(Qt::black);
        // The pen width is set in device pixels so borders look the same on screen and at high
        // printer resolution.
        pen.setWidthF(kLine * k);
        p.setPen(pen);
        // A default-constructed QColor is invalid and means an unfilled box.
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        p.drawRect(px(x, y, w, h));
    }

    QPainter &p;
    QPaintDevice &dev;
    double k;  // device pixels per millimetre
    double sx; // page millimetres per layout millimetre across
    double pageWidth;
    double pageHeight;
};

// One horizontal strip of the body. Its height is in millimetres and it is painted at a given top
// y. Rows are built once per render and placed by paginate.
struct Row
{
    double height = 0;
    std::function<void(Sheet &, double y)> paint;
    // When set, paginate reserves room for this row and every following row of the chain, so a
    // title or heading is not left alone at the foot of a page.
    bool keepWithNext = false;
    int group = -1;       // rows of one table: its heading rows repeat on a new page
    bool heading = false; // a heading row of its group
    // Index into the row list, −1 for none.
    int caption = -1;     // the row that names this row's part of the table, repeated too
};

struct Cell
{
    QString label;
    QString value;
    double width;
    // Only changes the value font; the label line stays the same.
    bool list = false; // plain small text that may wrap over several lines
};

struct Column
{
    QString title;
    // Width in layout millimetres; the widths of one table add up to the page width.
    double width;
    Qt::Alignment align = Qt::AlignLeft;
};

// Turns the parts of the DAMDFE into Rows and measures their heights with the Sheet at build time.
// Paint closures capture copies of their data, so rows do not depend on the builder after it is
// gone.
class RowBuilder
{
public:
    explicit RowBuilder(Sheet &sheet)
        : s(sheet)
    {}

    std::vector<Row> rows;

    void gap(double height = 1.2)
    {
        Row r;
        r.height = height;
        // A gap draws nothing; it only pushes later rows down.
        r.paint = [](Sheet &, double) {};
        rows.push_back(r);
    }

    // A shaded bar with a title; never left alone at the foot of a page.
    void bar(const QString &title, int group = -1, bool small = false)
    {
        Row r;
        const QFont f = font(small ? 6.5 : 7.5, true);
        // Height is one line of the bar font plus 0.5 mm above and below.
        r.height = s.lineHeight(f) + 2 * 0.5;
        r.keepWithNext = true;
        r.group = group;
        // A bar given a group becomes that group's heading and is repeated with the column titles
        // on later pages.
        r.heading = group >= 0;
        const QColor fill = small ? kHeadingFill : kBarFill;
        r.paint = [f, title, h = r.height, fill](Sheet &sh, double y) {
            sh.box(kMargin, y, kWidth, h, fill);
            sh.line(kMargin + 1.5, y, kWidth - 3, h, f, title);
        };
        rows.push_back(r);
    }

    // Labelled cells side by side; the widths add up to the page width.
    void cells(const QList<Cell> &cells)
    {
        // Every cell of the row takes the height of the tallest one: padding, the label line, a
        // 0.3 mm gap, the wrapped value and padding again.
        double height = 0;
        for (const Cell &c : cells) {
            const QFont &vf = c.list ? listFont() : valueFont();
            const double h = kPad + s.lineHeight(labelFont()) + 0.3
                             + s.textHeight(vf, c.width - 2 * kPad, c.value) + kPad;
            height = std::max(height, h);
        }
        Row r;
        r.height = height;
        r.paint = [cells, height](Sheet &sh, double y) {
            double x = kMargin;
            for (const Cell &c : cells) {
                sh.box(x, y, c.width, height);
                const double lh = sh.lineHeight(labelFont());
                // Labels are uppercased when painted and cut with an ellipsis if too long; values
                // wrap instead.
                sh.line(x + kPad, y + kPad, c.width - 2 * kPad, lh, labelFont(), c.label.toUpper());
                sh.text(x + kPad,
                        y + kPad + lh + 0.3,
                        c.width - 2 * kPad,
                        height - 2 * kPad - lh,
                        c.list ? listFont() : valueFont(),
                        c.value);
                x += c.width;
            }
        };
        rows.push_back(r);
    }

    // A table: an optional title bar and the column titles, both repeated
    // when the table goes on over a page, then one row per entry.
    void table(const QString &title, const QList<Column> &columns,
               const QList<QStringList> &entries)
    {
        // Group numbers come from a counter shared with documents, so each table and the document
        // list get their own group.
        const int group = m_nextGroup++;
        // With an empty title only the column titles repeat after a page break.
        if (!title.isEmpty())
            bar(title, group, true);
        Row header;
        double hh = 0;
        for (const Column &c : columns)
            hh = std::max(hh, s.textHeight(headingFont(), c.width - 2 * kPad, c.title));
        // The header is as tall as the column title that wraps the most, plus 0.5 mm above and
        // below.
        header.height = hh + 2 * 0.5;
        // The header is chained to the first entry, so a table never starts with its header alone
        // at the foot of a page.
        header.keepWithNext = true;
        header.group = group;
        header.heading = true;
        header.paint = [columns, h = header.height](Sheet &sh, double y) {
            double x = kMargin;
            for (const Column &c : columns) {
                sh.box(x, y, c.width, h);
                sh.text(x + kPad, y + 0.5, c.width - 2 * kPad, h - 1, headingFont(), c.title,
                        int(c.align | Qt::AlignVCenter | Qt::TextWordWrap));
                x += c.width;
            }
        };
        rows.push_back(header);
        for (const QStringList &entry : entries) {
            Row r;
            double h = 0;
            for (int i = 0; i < columns.size(); ++i)
                h = std::max(h, s.textHeight(listFont(), columns[i].width - 2 * kPad, entry.value(i)));
            // 0.6 mm of padding above and below the tallest wrapped cell of the entry.
            r.height = h + 2 * 0.6;
            r.group = group;
            r.paint = [columns, entry, h = r.height](Sheet &sh, double y) {
                double x = kMargin;
                for (int i = 0; i < columns.size(); ++i) {
                    const Column &c = columns[i];
                    sh.box(x, y, c.width, h);
                    sh.text(x + kPad, y + 0.6, c.width - 2 * kPad, h - 1.2, listFont(), entry.value(i),
                            int(c.align | Qt::AlignTop | Qt::TextWordWrap));
                    x += c.width;
                }
            };
            rows.push_back(r);
        }
    }

    // The linked documents, two to a line, under the municipality where
    // they are unloaded.
    void documents(const Manifest &m)
    {
        const int group = m_nextGroup++;
        // The title bar carries the group and is repeated after a page break together with the
        // TIPO / CHAVE DE ACESSO header.
        bar(QStringLiteral("Documentos fiscais vinculados (%1)").arg(m.documentCount()).toUpper(),
            group);
        // Each half is 98 mm: a 12 mm type box and an 86 mm key box.
        const double half = kWidth / 2;
        const double typeWidth = 12;
        const QFont keyFont = font(7);
        const QFont typeFont = font(7, true);
        Row header;
        header.height = s.lineHeight(headingFont()) + 1.0;
        header.keepWithNext = true;
        header.group = group;
        header.heading = true;
        header.paint = [=, h = header.height](Sheet &sh, double y) {
            for (int side = 0; side < 2; ++side) {
                const double x = kMargin + side * half;
                sh.box(x, y, typeWidth, h);
                sh.box(x + typeWidth, y, half - typeWidth, h);
                sh.line(x + kPad, y, typeWidth - 2 * kPad, h, headingFont(), QStringLiteral("TIPO"));
                sh.line(x + typeWidth + kPad, y, half - typeWidth - 2 * kPad, h, headingFont(),
                        QStringLiteral("CHAVE DE ACESSO"));
            }
        };
        rows.push_back(header);
        const double lineH = s.lineHeight(keyFont) + 1.0;
        for (const Unloading &u : m.unloading) {
            Row place;
            place.height = s.lineHeight(typeFont) + 1.0;
            place.keepWithNext = true;
            place.group = group;
            // E.g. "Descarregamento em Name (code): 3 documento(s)", built once and captured by
            // the row.
            const QString caption
                = QStringLiteral("Descarregamento em %1 (%2): %3 documento(s)")
                      .arg(u.municipality.name, u.municipality.code)
                      .arg(u.documents.size());
            // The municipality row is chained to its first pair. It is not a group heading;
            // instead each pair row points back to it through caption.
            place.paint = [=, h = place.height](Sheet &sh, double y) {
                sh.box(kMargin, y, kWidth, h, kHeadingFill);
                sh.line(kMargin + kPad, y, kWidth - 2 * kPad, h, typeFont, caption);
            };
            // The row's index is taken before it is added, so it names the municipality row
            // itself.
            const int captionRow = int(rows.size());
            rows.push_back(place);
            // Documents go two to a row: 5 documents make rows (0,1), (2,3) and (4).
            for (qsizetype i = 0; i < u.documents.size(); i += 2) {
                QList<LinkedDocument> pair{u.documents[i]};
                if (i + 1 < u.documents.size())
                    pair << u.documents[i + 1];
                Row r;
                r.height = lineH;
                r.group = group;
                r.caption = captionRow;
                r.paint = [=](Sheet &sh, double y) {
                    for (int side = 0; side < 2; ++side) {
                        const double x = kMargin + side * half;
                        sh.box(x, y, typeWidth, lineH);
                        sh.box(x + typeWidth, y, half - typeWidth, lineH);
                        // A side without a document keeps its empty boxes, so the grid stays whole
                        // on the last odd row.
                        if (side >= pair.size())
                            continue;
                        sh.line(x + kPad, y, typeWidth - 2 * kPad, lineH, typeFont, pair[side].type);
                        sh.line(x + typeWidth + kPad, y, half - typeWidth - 2 * kPad, lineH, keyFont,
                                formatKey(pair[side].key));
                    }
                };
                rows.push_back(r);
            }
        }
    }

    // Paragraphs of free text inside a box each.
    void paragraphs(const QStringList &texts)
    {
        for (const QString &t : texts) {
            Row r;
            // Height is the text wrapped 1.2 mm inside each side of the full width plus kPad above
            // and below.
            r.height = s.textHeight(listFont(), kWidth - 2 * 1.2, t) + 2 * kPad;
            r.paint = [t, h = r.height](Sheet &sh, double y) {
                sh.box(kMargin, y, kWidth, h);
                sh.text(kMargin + 1.2, y + kPad, kWidth - 2.4, h - 2 * kPad, listFont(), t);
            };
            rows.push_back(r);
        }
    }

private:
    Sheet &s;
    int m_nextGroup = 0;
};

// Gives "Name (code)" items joined by commas; an empty list gives an empty string.
QString municipalities(const QList<Municipality> &list)
{
    QStringList names;
    for (const Municipality &m : list)
        names << QStringLiteral("%1 (%2)").arg(m.name, m.code);
    return names.join(QStringLiteral(", "));
}

QString yesNo(const QString &flag)
{
    // Only the exact string "1" gives "Sim"; an empty or any other value shows "Não".
    return flag == QLatin1String("1") ? QStringLiteral("Sim") : QStringLiteral("Não");
}

QString placeText(const Place &p)
{
    // A CEP takes precedence; coordinates are shown only without one, and with neither the cell
    // stays empty.
    if (!p.cep.isEmpty())
        return QStringLiteral("CEP %1").arg(formatCep(p.cep));
    if (!p.latitude.isEmpty() || !p.longitude.isEmpty())
        return QStringLiteral("Latitude %1, longitude %2").arg(p.latitude, p.longitude);
    return {};
}

QString money(const QString &value)
{
    // An empty amount stays empty instead of being formatted.
    return value.isEmpty() ? QString() : formatDecimal(value, 2);
}

void buildRoad(RowBuilder &b, const Manifest &m)
{
    const RoadModal &road = m.road;
    // 40 + 90 + 66 = 196 mm.
    b.cells({{QStringLiteral("RNTRC do emitente"), road.rntrc, 40},
             {QStringLiteral("Categoria de combinação veicular"),
              road.vehicleCategory.isEmpty() ? QString() : vehicleCategoryName(road.vehicleCategory),
              90},
             {QStringLiteral("Código de agendamento no porto"), road.portSchedule, 66}});

    QList<QStringList> vehicles;
    for (const Vehicle &v : road.vehicles) {
        // A vehicle without a registered owner is shown as belonging to the issuer.
        const QString owner = v.hasOwner
                                  ? QStringList{v.owner.name, personDocument(v.owner)}.join(
                                        QStringLiteral(" - "))
                                  : QStringLiteral("Emitente");
        vehicles << QStringList{v.traction ? QStringLiteral("Tração") : QStringLiteral("Reboque"),
                                v.plate,
                                v.uf,
                                v.renavam,
                                v.hasOwner && !v.ownerRntrc.isEmpty() ? v.ownerRntrc : road.rntrc,
                                formatDecimal(v.tare),
                                formatDecimal(v.capacityKg),
                                formatDecimal(v.capacityM3),
                                owner};
    }
    b.table(QStringLiteral("VEÍCULOS"),
            {{QStringLiteral("TIPO"), 16},
             {QStringLiteral("PLACA"), 20},
             {QStringLiteral("UF"), 9},
             {QStringLiteral("RENAVAM"), 24},
             {QStringLiteral("RNTRC"), 19},
             {QStringLiteral("TARA (KG)"), 17, Qt::AlignRight},
             {QStringLiteral("CAP. (KG)"), 17, Qt::AlignRight},
             {QStringLiteral("CAP. (M³)"), 14, Qt::AlignRight},
             {QStringLiteral("PROPRIETÁRIO"), 60}},
            vehicles);

    QList<QStringList> drivers;
    for (const Person &p : road.drivers)
        drivers << QStringList{formatCnpjCpf(p.cpf), p.name};
    // The drivers table is always added, even with no drivers. The CIOT, toll and contractor
    // tables below appear only when they have entries.
    b.table(QStringLiteral("CONDUTORES"),
            {{QStringLiteral("CPF"), 40}, {QStringLiteral("NOME"), kWidth - 40}},
            drivers);

    if (!road.ciots.isEmpty()) {
        QList<QStringList> ciots;
        for (const Ciot &c : road.ciots)
            ciots << QStringList{c.code, formatCnpjCpf(c.cnpj.isEmpty() ? c.cpf : c.cnpj)};
        b.table(QStringLiteral("CIOT"),
                {{QStringLiteral("CIOT"), 60},
                 {QStringLiteral("RESPONSÁVEL PELA GERAÇÃO (CPF/CNPJ)"), kWidth - 60}},
                ciots);
    }
    if (!road.tollVouchers.isEmpty()) {
        QList<QStringList> vouchers;
        for (const TollVoucher &v : road.tollVouchers)
            vouchers << QStringList{formatCnpjCpf(v.supplierCnpj),
                                    formatCnpjCpf(v.payerCnpj.isEmpty() ? v.payerCpf : v.payerCnpj),
                                    v.purchase,
                                    v.type.isEmpty() ? QString() : tollVoucherTypeName(v.type),
                                    money(v.value)};
        // 40 + 44 + 52 + 30 + 30 = 196 mm.
        b.table(QStringLiteral("VALE-PEDÁGIO"),
                {{QStringLiteral("FORNECEDORA (CNPJ)"), 40},
                 {QStringLiteral("RESPONSÁVEL PELO PAGAMENTO"), 44},
                 {QStringLiteral("NÚMERO DO COMPROVANTE"), 52},
                 {QStringLiteral("TIPO"), 30},
                 {QStringLiteral("VALOR (R$)"), 30, Qt::AlignRight}},
                vouchers);
    }
    if (!road.contractors.isEmpty()) {
        QList<QStringList> contractors;
        for (const Contractor &c : road.contractors) {
            QString contract = c.contract;
            if (!c.contractValue.isEmpty())
                contract += QStringLiteral(" - R$ %1").arg(money(c.contractValue));
            contractors << QStringList{c.person.name, personDocument(c.person), contract};
        }
        b.table(QStringLiteral("CONTRATANTES"),
                {{QStringLiteral("NOME"), 86},
                 {QStringLiteral("CPF/CNPJ"), 50},
                 {QStringLiteral("CONTRATO"), 60}},
                contractors);
    }
}

void buildOtherModal(RowBuilder &b, const Manifest &m)
{
    // Four cells of 49 mm per row. The last row is filled with empty cells, so 6 fields give one
    // full row and one with two blank cells.
    constexpr int perRow = 4;
    for (qsizetype i = 0; i < m.otherModal.size(); i += perRow) {
        QList<Cell> row;
        for (qsizetype j = i; j < i + perRow; ++j) {
            if (j < m.otherModal.size()) {
                const auto &field = m.otherModal[j];
                row << Cell{field.first, formatDateTime(field.second), kWidth / perRow, true};
            } else {
                row << Cell{QString(), QString(), kWidth / perRow, true};
            }
        }
        b.cells(row);
    }
}

std::vector<Row> buildBody(Sheet &sheet, const Manifest &m)
{
    RowBuilder b(sheet);
    b.cells({{QStringLiteral("Modal"), modalName(m.modal), 28},
             {QStringLiteral("Tipo do emitente"), issuerTypeName(m.issuerType), 66},
             {QStringLiteral("Transportador"),
              m.carrierType.isEmpty() ? QString() : carrierTypeName(m.carrierType),
              24},
             {QStringLiteral("Início da viagem"), formatDateTime(m.tripStart), 36},
             {QStringLiteral("Canal verde"), yesNo(m.greenChannel), 20},
             {QStringLiteral("Carga posterior"), yesNo(m.laterLoading), 22}});
    // A missing count shows as "0" instead of an empty cell.
    b.cells({{QStringLiteral("Qtd. CT-e"), m.countCte.isEmpty() ? QStringLiteral("0") : m.countCte, 24},
             {QStringLiteral("Qtd. NF-e"), m.countNfe.isEmpty() ? QStringLiteral("0") : m.countNfe, 24},
             {QStringLiteral("Qtd. MDF-e"), m.countMdfe.isEmpty() ? QStringLiteral("0") : m.countMdfe, 24},
             {QStringLiteral("Valor total da carga (R$)"), money(m.cargoValue), 62},
             {QStringLiteral("Peso bruto total (%1)").arg(weightUnitName(m.weightUnit)),
              formatDecimal(m.weight, 4),
              62}});
    // The route reads start UF, the intermediate UFs, then end UF, e.g. "SP > MG > BA".
    QStringList route{m.ufStart};
    route << m.route << m.ufEnd;
    QList<Municipality> unloading;
    for (const Unloading &u : m.unloading)
        unloading << u.municipality;
    // 80 + 40 + 76 = 196 mm; the three cells wrap as lists, since municipality names can be long.
    b.cells({{QStringLiteral("Municípios de carregamento (%1)").arg(m.ufStart),
              municipalities(m.loading),
              80,
              true},
             {QStringLiteral("Percurso"), route.join(QStringLiteral(" > ")), 40, true},
             {QStringLiteral("Municípios de descarregamento (%1)").arg(m.ufEnd),
              municipalities(unloading),
              76,
              true}});
    if (m.hasProduct) {
        b.cells({{QStringLiteral("Tipo de carga"),
                  m.cargoType.isEmpty() ? QString() : cargoTypeName(m.cargoType),
                  44,
                  true},
                 {QStringLiteral("Produto predominante"), m.product, 84, true},
                 {QStringLiteral("GTIN"), m.gtin, 34, true},
                 {QStringLiteral("NCM"), m.ncm, 34, true}});
        // The lotação places appear only when there is also a product block.
        if (m.hasLotacao)
            b.cells({{QStringLiteral("Local de carregamento (carga lotação)"),
                      placeText(m.loadPlace),
                      kWidth / 2,
                      true},
                     {QStringLiteral("Local de descarregamento (carga lotação)"),
                      placeText(m.unloadPlace),
                      kWidth / 2,
                      true}});
    }

    b.gap();
    // Outside road transport, the title uses the part of modalName after the first '-', trimmed
    // and uppercased. A name with no '-' leaves only "MODAL ".
    b.bar(QStringLiteral("MODAL %1").arg(m.hasRoad ? QStringLiteral("RODOVIÁRIO DE CARGA")
                                                   : modalName(m.modal).section(QLatin1Char('-'), 1)
                                                         .trimmed()
                                                         .toUpper()));
    if (m.hasRoad)
        buildRoad(b, m);
    else
        buildOtherModal(b, m);

    if (!m.insurance.isEmpty()) {
        b.gap();
        QList<QStringList> entries;
        for (const Insurance &s : m.insurance) {
            QString responsible = insuranceResponsibleName(s.responsible);
            const QString doc = formatCnpjCpf(s.responsibleCnpj.isEmpty() ? s.responsibleCpf
                                                                          : s.responsibleCnpj);
            // The responsible party's document is appended only when its formatted form is
            // non-empty.
            if (!doc.isEmpty())
                responsible += QStringLiteral(" - ") + doc;
            QString insurer = s.insurer;
            if (!s.insurerCnpj.isEmpty())
                insurer += QStringLiteral(" - ") + formatCnpjCpf(s.insurerCnpj);
            entries << QStringList{responsible, insurer, s.policy,
                                   s.endorsements.join(QStringLiteral(", "))};
        }
        b.table(QStringLiteral("SEGURO DA CARGA"),
                {{QStringLiteral("RESPONSÁVEL"), 48},
                 {QStringLiteral("SEGURADORA"), 62},
                 {QStringLiteral("APÓLICE"), 36},
                 {QStringLiteral("AVERBAÇÕES"), 50}},
                entries);
    }

    b.gap();
    b.documents(m);

    QStringList notes;
    if (!m.complementaryInfo.isEmpty())
        notes << m.complementaryInfo;
    if (!m.fiscoInfo.isEmpty())
        notes << QStringLiteral("Informações de interesse do fisco: %1").arg(m.fiscoInfo);
    if (!m.seals.isEmpty())
        notes << QStringLiteral("Lacres: %1").arg(m.seals.join(QStringLiteral(", ")));
    if (m.hasRoad && !m.road.seals.isEmpty())
        notes << QStringLiteral("Lacres do veículo: %1").arg(m.road.seals.join(QStringLiteral(", ")));
    // Each note becomes its own boxed paragraph; the OBSERVAÇÕES bar appears only when there is at
    // least one note.
    if (!notes.isEmpty()) {
        b.gap();
        b.bar(QStringLiteral("OBSERVAÇÕES"));
        b.paragraphs(notes);
    }
    return std::move(b.rows);
}

// One row placed on a page: its index in the row list and its top y in millimetres. A heading row
// can be placed on several pages.
struct Placed
{
    int row;
    double y;
};
using Page = std::vector<Placed>;

// Starts at the top of the body of the first page and places rows one after another. A break
// happens only when the chained height would pass bodyBottom and the current page already has
// something on it. So a row taller than a whole page still goes on an empty page, and the loop
// always moves forward.
std::vector<Page> paginate(const std::vector<Row> &rows, double bodyBottom)
{
    std::vector<Page> pages(1);
    double y = kBodyTop;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        // A row kept with the next one needs room for the whole chain.
        double need = rows[i].height;
        // E.g. a title bar (kept) and a column header (kept) followed by an entry need the sum of
        // all three heights.
        for (int j = i; j + 1 < n && rows[j].keepWithNext; ++j)
            need += rows[j + 1].height;
        if (y + need > bodyBottom && !pages.back().empty()) {
            pages.emplace_back();
            y = kBodyTop;
            const int group = rows[i].group;
            // After a break inside a table, every earlier heading row of that group (title bar,
            // then column titles) is placed again at the top, then the row's caption if it has
            // one. A heading row that itself starts the new page is placed without repeats.
            if (group >= 0 && !rows[i].heading) {
                for (int j = 0; j < i; ++j)
                    if (rows[j].group == group && rows[j].heading) {
                        pages.back().push_back({j, y});
                        y += rows[j].height;
                    }
                if (rows[i].caption >= 0) {
                    pages.back().push_back({rows[i].caption, y});
                    y += rows[rows[i].caption].height;
                }
            }
        }
        pages.back().push_back({i, y});
        y += rows[i].height;
    }
    return pages;
}

} // namespace

// Rendering state: a copy of the manifest, so the renderer does not depend on the caller's one,
// and the two barcode shapes computed once in the constructor and reused on every page and copy.
struct Renderer::Private
{
    Manifest manifest;
    bool landscape = false;
    BarcodeShape keyBars;
    BarcodeShape qr;

    void paintHeader(Sheet &s, int page, int pages) const;
    void paintWatermark(Sheet &s) const;
    void paintPages(QPainter &painter, QPaintDevice &device,
                    const std::function<void()> &newPage) const;
};

// Paints the fixed 70 mm header of each page: a 27 mm issuer and title band, a 9 mm identification
// band, then a 34 mm band with the fiscal control and QR code.
void Renderer::Private::paintHeader(Sheet &s, int page, int pages) const
{
    const Manifest &m = manifest;
    // Issuer and title.
    double y = kMargin;
    const double issuerWidth = 124;
    s.box(kMargin, y, issuerWidth, 27);
    const QFont nameFont = font(9.5, true);
    // The issuer name takes at most two lines; the address lines start right below it.
    const double nameHeight = std::min(s.textHeight(nameFont, issuerWidth - 4, m.issuer.name),
                                       2 * s.lineHeight(nameFont));
    s.text(kMargin + 2, y + 1.5, issuerWidth - 4, nameHeight, nameFont, m.issuer.name);
    QStringList lines;
    QString ids = m.issuer.cnpj.isEmpty() ? QStringLiteral("CPF: %1").arg(formatCnpjCpf(m.issuer.cpf))
                                          : QStringLiteral("CNPJ: %1").arg(formatCnpjCpf(m.issuer.cnpj));
    if (!m.issuerIe.isEmpty())
        ids += QStringLiteral("    IE: %1").arg(m.issuerIe);
    lines << ids;
    QString street = m.street;
    if (!m.streetNumber.isEmpty())
        street += QStringLiteral(", ") + m.streetNumber;
    if (!m.complement.isEmpty())
        street += QStringLiteral(", ") + m.complement;
    if (!m.district.isEmpty())
        street += QStringLiteral(" - ") + m.district;
    lines << street;
    QString city = m.city;
    if (!m.uf.isEmpty())
        city += QStringLiteral(" - ") + m.uf;
    if (!m.cep.isEmpty())
        city += QStringLiteral("    CEP: %1").arg(formatCep(m.cep));
    lines << city;
    QStringList contact;
    if (!m.phone.isEmpty())
        contact << QStringLiteral("Fone: %1").arg(m.phone);
    if (!m.email.isEmpty())
        contact << QStringLiteral("E-mail: %1").arg(m.email);
    lines << contact.join(QStringLiteral("    "));
    const QFont small = font(7);
    double ly = y + 1.5 + nameHeight + 0.8;
    const double lh = s.lineHeight(small);
    for (const QString &l : lines) {
        // Lines that would pass the bottom of the 27 mm box are dropped, so a long name leaves
        // less room for the address.
        if (ly + lh > y + 27)
            break;
        s.line(kMargin + 2, ly, issuerWidth - 4, lh, small, l);
        ly += lh;
    }
    const double titleX = kMargin + issuerWidth;
    const double titleWidth = kWidth - issuerWidth;
    s.box(titleX, y, titleWidth, 27);
    s.text(titleX, y + 3, titleWidth, 9, font(16, true), QStringLiteral("DAMDFE"),
           Qt::AlignHCenter | Qt::AlignTop);
    s.text(titleX + 3, y + 12, titleWidth - 6, 8, font(7),
           QStringLiteral("Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"),
           Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
    if (m.homologation())
        s.text(titleX + 2, y + 20, titleWidth - 4, 6.5, font(7, true),
               QStringLiteral("SEM VALOR FISCAL\nAmbiente de homologação"),
               Qt::AlignHCenter | Qt::AlignTop);

    // Identification.
    y += 27;
    const QList<QPair<QString, double>> idCells{{QStringLiteral("MODELO"), 14},
                                                {QStringLiteral("SÉRIE"), 14},
                                                {QStringLiteral("NÚMERO"), 30},
                                                {QStringLiteral("FOLHA"), 18},
                                                {QStringLiteral("DATA E HORA DE EMISSÃO"), 40},
                                                {QStringLiteral("UF CARREG."), 20},
                                                {QStringLiteral("UF DESCARREG."), 22},
                                                {QStringLiteral("FORMA DE EMISSÃO"), 38}};
    const QStringList idValues{m.model,
                               m.series,
                               m.number,
                               QStringLiteral("%1/%2").arg(page).arg(pages),
                               formatDateTime(m.issued),
                               m.ufStart,
                               m.ufEnd,
                               emissionName(m.emission)};
    double x = kMargin;
    const double labelH = s.lineHeight(labelFont());
    for (int i = 0; i < idCells.size(); ++i) {
        const double w = idCells[i].second;
        s.box(x, y, w, 9);
        s.line(x + kPad, y + kPad, w - 2 * kPad, labelH, labelFont(), idCells[i].first);
        s.line(x + kPad, y + kPad + labelH, w - 2 * kPad, 9 - 2 * kPad - labelH, valueFont(),
               idValues[i], Qt::AlignHCenter);
        x += w;
    }

    // Fiscal control: bar code, key, protocol; QR code beside.
    y += 9;
    const double controlWidth = 154;
    // 70 − 27 − 9 = 34 mm.
    const double controlHeight = kHeaderHeight - 27 - 9;
    s.box(kMargin, y, controlWidth, controlHeight);
    s.line(kMargin + kPad, y + kPad, 60, labelH, labelFont(), QStringLiteral("CONTROLE DO FISCO"));
    const double barWidth = 112;
    s.p.save();
    // Anti-aliasing is turned off while the bars are drawn so their edges are not blended, then
    // restored with the painter state.
    s.p.setRenderHint(QPainter::Antialiasing, false);
    paintBarcode(s.p, keyBars,
                 s.px(kMargin + (controlWidth - barWidth) / 2, y + 3.2, barWidth, 11));
    s.p.restore();
    s.line(kMargin + kPad, y + 15, controlWidth - 2 * kPad, labelH, labelFont(),
           QStringLiteral("CHAVE DE ACESSO"));
    s.line(kMargin, y + 15 + labelH, controlWidth, 4.5, font(10, true), formatKey(m.key),
           Qt::AlignHCenter);
    const double py = y + 21.5 + labelH;
    // Without an authorisation protocol the header announces contingency issuance in its place.
    if (m.hasProtocol) {
        s.line(kMargin + kPad, py, controlWidth - 2 * kPad, labelH, labelFont(),
               QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
        s.line(kMargin, py + labelH, controlWidth, 4.5, font(9, true),
               m.protocol.received.isEmpty()
                   ? m.protocol.number
                   : QStringLiteral("%1 - %2").arg(m.protocol.number,
                                                   formatDateTimeIn(m.protocol.received,
                                                                    m.issued)),
               Qt::AlignHCenter);
    } else {
        s.line(kMargin, py, controlWidth, 4.5, font(9, true),
               QStringLiteral("EMISSÃO EM CONTINGÊNCIA"), Qt::AlignHCenter);
        s.line(kMargin, py + 4.3, controlWidth, 3.5, font(7),
               QStringLiteral("MDF-e pendente de autorização de uso pela SEFAZ"), Qt::AlignHCenter);
    }
    const double qrX = kMargin + controlWidth;
    const double qrBox = kWidth - controlWidth;
    s.box(qrX, y, qrBox, controlHeight);
    if (qr.isNull()) {
        s.text(qrX + 2, y, qrBox - 4, controlHeight, font(6), QStringLiteral("QR Code não informado"),
               Qt::AlignCenter | Qt::TextWordWrap);
    } else {
        // Square on the page whatever the sheet's stretch.
        const QRectF box = s.px(qrX, y, qrBox, controlHeight);
        // The side is taken from the device rectangle, after the landscape stretch, minus 3 mm, so
        // the code stays square. In portrait the 42 × 34 mm box gives a 31 mm side.
        const double side = std::min(box.width(), box.height()) - 3 * s.k;
        s.p.save();
        s.p.setRenderHint(QPainter::Antialiasing, false);
        paintBarcode(s.p, qr,
                     QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
        s.p.restore();
    }
}

void Renderer::Private::paintWatermark(Sheet &s) const
{
    s.p.save();
    // The origin is moved to 20 mm below the page centre; both texts are then placed around it
    // after the −35° rotation.
    s.p.translate(s.mm(s.pageWidth / 2, s.pageHeight / 2 + 20, 0, 0).topLeft());
    s.p.rotate(-35);
    // A translucent grey, so the content painted before stays readable under it.
    s.p.setPen(QColor(120, 120, 120, 90));
    s.p.setFont(font(50, true));
    s.p.drawText(s.mm(-150, -25, 300, 25), Qt::AlignHCenter | Qt::AlignBottom,
                 QStringLiteral("SEM VALOR FISCAL"));
    s.p.setFont(font(16, true));
    s.p.drawText(s.mm(-150, 1, 300, 10), Qt::AlignHCenter | Qt::AlignTop,
                 QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO"));
    s.p.restore();
}

void Renderer::Private::paintPages(QPainter &painter, QPaintDevice &device,
                                   const std::function<void()> &newPage) const
{
    // Rows are rebuilt and paginated on each call, since their heights depend on the device the
    // painter draws on.
    Sheet sheet(painter, device, landscape);
    const std::vector<Row> rows = buildBody(sheet, manifest);
    const std::vector<Page> pages = paginate(rows, sheet.bodyBottom());
    for (size_t i = 0; i < pages.size(); ++i) {
        // Only pages after the first of a copy start a new page here; render starts the new page
        // between copies.
        if (i > 0)
            newPage();
        paintHeader(sheet, int(i) + 1, int(pages.size()));
        for (const Placed &placed : pages[i])
            rows[placed.row].paint(sheet, placed.y);
        // The watermark is painted last so it lies over the page's content.
        if (manifest.homologation())
            paintWatermark(sheet);
    }
}

Renderer::Renderer(const Manifest &manifest, Orientation orientation)
    : d(std::make_unique<Private>())
{
    d->manifest = manifest;
    d->landscape = orientation == Orientation::Landscape;
    // The bar code shape is computed once from the access key; an empty QR text leaves qr null,
    // and the header then says the QR code was not provided.
    d->keyBars = code128(manifest.key.toLatin1());
    if (!manifest.qrCode.isEmpty())
        d->qr = qrCode(manifest.qrCode.toUtf8());
}

Renderer::~Renderer() = default;

void Renderer::render(QPagedPaintDevice &device, int copies) const
{
    QPainter painter;
    // If the device cannot be opened nothing is painted and OutputError is raised.
    if (!painter.begin(&device))
        throw OutputError(QStringLiteral("Não foi possível iniciar a impressão do DAMDFE"));
    // Every page break goes through this lambda, so a device that refuses a new page stops the
    // render with OutputError.
    const auto newPage = [&] {
        if (!device.newPage())
            throw OutputError(QStringLiteral("Não foi possível começar uma nova folha do DAMDFE"));
    };
    // Each copy is painted in full, header numbering included, after the previous one. With copies
    // of zero or less the loop paints nothing.
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            newPage();
        d->paintPages(painter, device, newPage);
    }
    if (!painter.end())
        throw OutputError(QStringLiteral("Não foi possível concluir a impressão do DAMDFE"));
}

QPageLayout Renderer::pageLayout() const
{
    // The margins are zero because the Sheet measures everything from the corner of the sheet,
    // including its own 7 mm margin.
    return QPageLayout(QPageSize(QPageSize::A4),
                       d->landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace platform::damdfe
