/*
 * Implements the exact decimal value: parsing invariant text, conversion to and from double,
 * printing, rescaling with half-away-from-zero rounding, and ordering. Steps that could exceed 64
 * bits run in __int128, so comparisons and the overflow checks in rescaled never wrap. The
 * QVariant converters are registered at most once, whether the startup hook or an explicit
 * registerMetaType call gets there first. After that, a QVariant holding a Decimal can be read as
 * double, text, qlonglong or int.
 */
#include "platform/db/Decimal.h"

#include "platform/db/DbError.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::db {

namespace {

// Powers of ten from 10^0 to 10^18, the largest that fits in qint64; nineteen entries, indexed 0
// to kMaxScale.
constexpr qint64 kPowers[] = {1LL,
                              10LL,
                              100LL,
                              1000LL,
                              10000LL,
                              100000LL,
                              1000000LL,
                              10000000LL,
                              100000000LL,
                              1000000000LL,
                              10000000000LL,
                              100000000000LL,
                              1000000000000LL,
                              10000000000000LL,
                              100000000000000LL,
                              1000000000000000LL,
                              10000000000000000LL,
                              100000000000000000LL,
                              1000000000000000000LL};
// The scale ceiling shared by parsing, fromDouble and rescaled. It matches the last index of
// kPowers, so a clamped scale is always a valid index.
constexpr int kMaxScale = 18;

// Plain table lookup with no range check: n must lie between 0 and kMaxScale.
qint64 pow10(int n)
{
    return kPowers[n];
}

// Both values at the larger scale; 128 bits cannot overflow here.
void align(const Decimal &a, const Decimal &b, __int128 &x, __int128 &y)
{
    // Multiplies the value with fewer places up to the larger scale, so both compare as integers.
    // Example: 1.5 is (15, 1) and 1.50 is (150, 2); x becomes 150 and y stays 150, so they are
    // equal.
    const int scale = std::max(a.scale(), b.scale());
    x = static_cast<__int128>(a.unscaled()) * pow10(scale - a.scale());
    y = static_cast<__int128>(b.unscaled()) * pow10(scale - b.scale());
}

} // namespace

std::optional<Decimal> Decimal::fromString(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    __int128 value = 0;
    // scale stays -1 until a point is seen. A second point is then refused, and a text without one
    // ends with scale 0.
    int scale = -1;
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.')) {
            if (scale >= 0)
                return std::nullopt;
            scale = 0;
            continue;
        }
        // QChar::isDigit also accepts non-ASCII digits; the upper bound keeps only '0' to '9'.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        ++digits;
        if (scale >= 0)
            ++scale;
        // The most negative value has one more unit of magnitude.
        const __int128 limit
            = static_cast<__int128>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        // The check runs after every digit, so value never grows far past the limit.
        // 9223372036854775808 is accepted only after a minus sign.
        if (value > limit || scale > kMaxScale)
            return std::nullopt;
    }
    // A lone sign or point ("-", ".") has no digits and is refused. "12." is accepted with scale
    // 0.
    if (digits == 0)
        return std::nullopt;
    // Example: "-12.50" gives value 1250, scale 2, negated to Decimal(-1250, 2).
    return Decimal(static_cast<qint64>(negative ? -value : value), std::max(scale, 0));
}

// std::round rounds halves away from zero. Example: fromDouble(1.25, 1) scales to 12.5, which
// rounds to 13, so the result is 1.3. NaN, infinity and magnitudes beyond qint64 throw a
// Conversion DbError.
Decimal Decimal::fromDouble(double value, int scale)
{
    scale = std::clamp(scale, 0, kMaxScale);
    const long double scaled = std::round(static_cast<long double>(value) * pow10(scale));
    if (!std::isfinite(static_cast<double>(scaled))
        || std::fabs(scaled) > static_cast<long double>(std::numeric_limits<qint64>::max()))
        throw DbError(DbError::Category::Conversion,
                      QStringLiteral("Valor fora do intervalo numérico: %1").arg(value));
    return Decimal(static_cast<qint64>(scaled), scale);
}

// Example: Decimal(-5, 3) has magnitude 5, giving "5". Three zeros are prepended ("0005"), then
// the point goes three places from the end ("0.005"), and the sign makes "-0.005".
QString Decimal::toString() const
{
    const bool negative = m_value < 0;
    // Work in unsigned to print the most negative value too.
    quint64 magnitude
        = negative ? 0 - static_cast<quint64>(m_value) : static_cast<quint64>(m_value);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - m_scale, QLatin1Char('.'));
    }
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

double Decimal::toDouble() const
{
    // The division runs in long double so the quotient keeps its precision until the final
    // narrowing.
    return static_cast<double>(static_cast<long double>(m_value) / pow10(m_scale));
}

Decimal Decimal::rescaled(int scale) const
{
    scale = std::clamp(scale, 0, kMaxScale);
    if (scale == m_scale)
        return *this;
    // Adding places multiplies in 128 bits, then checks the qint64 range before narrowing.
    if (scale > m_scale) {
        const __int128 v = static_cast<__int128>(m_value) * pow10(scale - m_scale);
        if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
            throw DbError(DbError::Category::Conversion,
                          QStringLiteral("Valor fora do intervalo numérico: %1").arg(toString()));
        return Decimal(static_cast<qint64>(v), scale);
    }
    // Example: Decimal(-1250, 3) to scale 1 divides by 100. q is -12 and r is -50; 2 × 50 reaches
    // 100, so q becomes -13, which is -1.3.
    const qint64 divisor = pow10(m_scale - scale);
    qint64 q = m_value / divisor;
    const qint64 r = m_value % divisor;
    // Integer division truncates toward zero, and r carries the sign of m_value, so its magnitude
    // is compared against half the divisor.
    if (2 * (r < 0 ? -r : r) >= divisor)
        q += m_value < 0 ? -1 : 1;
    return Decimal(q, scale);
}

bool operator==(const Decimal &a, const Decimal &b)
{
    // Equality goes through the aligned ordering, so 1.5 and 1.50 compare equal even though their
    // members differ.
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    __int128 x = 0;
    __int128 y = 0;
    align(a, b, x, y);
    return x <=> y;
}

void Decimal::registerMetaType()
{
    // A function-local static initializer runs its lambda once, even under concurrent calls, so
    // repeated calls register nothing twice.
    static const bool registered = [] {
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
        // The integer converters truncate toward zero: 12.99 becomes 12 and -12.99 becomes -12.
        QMetaType::registerConverter<Decimal, qlonglong>(
            [](const Decimal &d) -> qlonglong { return d.unscaled() / pow10(d.scale()); });
        QMetaType::registerConverter<Decimal, int>([](const Decimal &d) -> int {
            return static_cast<int>(d.unscaled() / pow10(d.scale()));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
void registerAtStartup()
{
    Decimal::registerMetaType();
}
} // namespace
// Runs when QCoreApplication is constructed, so the conversions exist before the first explicit
// call.
Q_COREAPP_STARTUP_FUNCTION(registerAtStartup)

} // namespace platform::db
