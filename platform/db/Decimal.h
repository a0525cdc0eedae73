#pragma once

// Exact value of a NUMERIC/DECIMAL column: a 64-bit integer and the number
// of decimal places. Scaled numerics are read into this type, never into a
// double, so amounts keep their cents. A QVariant holding a Decimal converts
// to double, QString (invariant, "." as separator) and qlonglong (truncated).

#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>

namespace platform::db {

class Decimal
{
public:
    constexpr Decimal() = default;
    constexpr Decimal(qint64 unscaled, int scale)
        : m_value(unscaled)
        , m_scale(scale)
    {}

    qint64 unscaled() const { return m_value; }
    int scale() const { return m_scale; }

    // Parses an invariant decimal text ("-12.50"); nullopt when malformed or
    // out of range. The scale is the number of digits after the point.
    static std::optional<Decimal> fromString(const QString &text);
    // Rounds half away from zero to `scale` places.
    static Decimal fromDouble(double value, int scale);

    QString toString() const;
    double toDouble() const;
    // The same value with another scale, rounding half away from zero when
    // places are dropped. Raises DbError (Conversion) on overflow.
    Decimal rescaled(int scale) const;

    friend bool operator==(const Decimal &a, const Decimal &b);
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

    // Makes QVariant conversions of Decimal available; called by the
    // database layer before it hands out values, safe to call repeatedly.
    static void registerMetaType();

private:
    qint64 m_value = 0;
    int m_scale = 0;
};

} // namespace platform::db

Q_DECLARE_METATYPE(platform::db::Decimal)
