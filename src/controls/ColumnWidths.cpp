#include "src/controls/ColumnWidths.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHash>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The most room a text's line takes in one font, summed from its letters:
// the advance of each, the kerning of each pair (all the shaping a Latin-1
// text gets) and what the last letter reaches beyond its advance (an
// italic's overhang); trailing spaces, which a line does not count, are
// counted. Each letter and pair is measured by laying it out, the first
// time it is met; the pairs are kept in a table of the letters met so far.
class LatinWidths
{
public:
    explicit LatinWidths(const QFont &font)
        : m_metrics(font)
    {
        m_slot.fill(kNone);
    }

    // Empty for a text with a character outside printable Latin-1 (the
    // soft hyphen, which shows only at a line break, among them).
    std::optional<qreal> width(QStringView text)
    {
        qreal width = 0;
        int before = -1;
        int lastInk = -1;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (!((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff && c != 0xad)))
                return std::nullopt;
            const int slot = slotOf(c);
            width += m_letters[size_t(slot)].advance;
            if (before >= 0)
                width += kerning(before, slot);
            before = slot;
            if (c != 0x20 && c != 0xa0)
                lastInk = slot;
        }
        if (lastInk >= 0)
            width += m_letters[size_t(lastInk)].overhang;
        return width;
    }

private:
    static constexpr quint8 kNone = 0xff;

    struct Letter
    {
        QChar ch;
        qreal advance;
        qreal overhang;
    };

    int slotOf(char16_t c)
    {
        if (m_slot[c] == kNone) {
            m_slot[c] = quint8(m_letters.size());
            m_letters.push_back({QChar(c),
                                 m_metrics.horizontalAdvance(QChar(c)),
                                 std::max<qreal>(0, -m_metrics.rightBearing(QChar(c)))});
            // The table of pairs grows by whole rows and columns.
            const size_t letters = m_letters.size();
            if (letters > m_side) {
                const size_t side = std::max<size_t>(2 * m_side, 64);
                std::vector<qreal> pairs(side * side, kUnknown);
                for (size_t a = 0; a < m_side; ++a)
                    std::copy_n(m_pairs.begin() + ptrdiff_t(a * m_side),
                                m_side,
                                pairs.begin() + ptrdiff_t(a * side));
                m_pairs = std::move(pairs);
                m_side = side;
            }
        }
        return m_slot[c];
    }

    qreal kerning(int first, int second)
    {
        qreal &kerning = m_pairs[size_t(first) * m_side + size_t(second)];
        if (kerning == kUnknown) {
            const Letter &a = m_letters[size_t(first)];
            const Letter &b = m_letters[size_t(second)];
            const QChar pair[] = {a.ch, b.ch};
            kerning = m_metrics.horizontalAdvance(QString(pair, 2)) - a.advance - b.advance;
        }
        return kerning;
    }

    // No pair kerns a whole line's width.
    static constexpr qreal kUnknown = -1e9;

    QFontMetricsF m_metrics;
    std::array<quint8, 256> m_slot;
    std::vector<Letter> m_letters;
    size_t m_side = 0;
    std::vector<qreal> m_pairs; // m_side x m_side, by slot
};

LatinWidths &latinWidths(const QFont &font)
{
    static QHash<QString, std::shared_ptr<LatinWidths>> byFont;
    std::shared_ptr<LatinWidths> &widths = byFont[font.key()];
    if (!widths)
        widths = std::make_shared<LatinWidths>(font);
    return *widths;
}

} // namespace

int ColumnContentWidth(const QAbstractItemView &view,
                       const QStyleOptionViewItem &option,
                       int column,
                       bool plainText)
{
    const QAbstractItemModel *model = view.model();
    if (!model)
        return 0;
    const QModelIndex root = view.rootIndex();
    LatinWidths *latin = plainText ? &latinWidths(option.font) : nullptr;
    int widest = 0;
    std::vector<std::pair<qreal, int>> summed; // a cell's summed width, its row
    const int rows = model->rowCount(root);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, column, root);
        QAbstractItemDelegate *delegate = view.itemDelegateForIndex(index);
        if (!delegate)
            continue;
        if (latin && typeid(std::as_const(*delegate)) == typeid(QStyledItemDelegate)) {
            const QVariant value = index.data(Qt::DisplayRole);
            if (value.isNull() || value.typeId() == QMetaType::QString)
                if (const std::optional<qreal> width = latin->width(value.toString())) {
                    summed.emplace_back(*width, row);
                    continue;
                }
        }
        widest = std::max(widest, delegate->sizeHint(option, index).width());
    }
    // The plain delegate gives a text the width of its line, rounded up, and
    // the style's margins on both sides: no cell whose sum leaves it within
    // the widest found can be wider, so the delegate measures the widest sums
    // only (one of the codes of a list, whose digits are all as wide). A
    // delegate that gives more than that is not measuring as this assumes,
    // and measures every cell.
    const int margins
        = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &view) + 1);
    std::sort(summed.begin(), summed.end(), std::greater<>());
    bool measureAll = false;
    for (const auto &[width, row] : summed) {
        const int most = int(std::ceil(width)) + margins;
        if (!measureAll && most <= widest)
            break;
        const QModelIndex index = model->index(row, column, root);
        const int measured = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
        measureAll = measureAll || measured > most;
        widest = std::max(widest, measured);
    }
    return widest;
}

} // namespace ui
