/*
 * Turns a field's value into a fixed text form. Whole numbers and decimals scaled by 10000 are
 * zero-padded by DezoitoDigitos, and dates go through ComoDataHora, which gives null the
 * 1899-12-30 base date. Each factory keeps a function-local static Slot that is reached only
 * through Access, which carries out requests 0, 1 and 2. A factory's destructor empties its slot
 * when it is the current instance. The Slot destructor frees whatever remains when the program
 * ends.
 */
#include "src/registers/uUtilidades.h"

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"
#include "platform/db/Field.h"

#include <QDateTime>

#include <cmath>
#include <utility>

using platform::db::Field;
using platform::db::FieldType;

namespace {

// The digits of a whole number zero-padded to 18, a minus sign before them.
QString DezoitoDigitos(qint64 value)
{
    const bool negative = value < 0;
    // The magnitude of the smallest 64-bit value does not fit a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    // For example, -42 gives the magnitude 42, then "000000000000000042", then
    // "-000000000000000042". Numbers longer than 18 digits are not cut.
    QString digits = QString::number(magnitude).rightJustified(18, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DezoitoDigitos(long double value)
{
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const long double rounded = value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L);
    // Inside the qint64 range the integer path gives exact digits. Beyond it, an 18-zero mask
    // formats the double.
    if (rounded >= -9.2e18L && rounded <= 9.2e18L)
        return DezoitoDigitos(qint64(rounded));
    return FormatFloat(QStringLiteral("000000000000000000"), double(rounded));
}

QDateTime ComoDataHora(const QVariant &value)
{
    static const QDate zero(1899, 12, 30);
    if (value.isNull())
        return QDateTime(zero, QTime(0, 0));
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is placed on the base date, and a bare date is placed at midnight.
        return QDateTime(zero, value.toTime());
    default:
        return value.toDateTime();
    }
}

template<class T>
struct Slot
{
    T *instance = nullptr;
    // The unit's finalisation: whatever is still in the slot is freed.
    ~Slot() { delete std::exchange(instance, nullptr); }
};

template<class T>
T *Access(Slot<T> &slot, int request)
{
    switch (request) {
    case 0:
        break;
    case 1:
        if (!slot.instance)
            slot.instance = new T;
        break;
    case 2:
        // The slot is emptied without freeing the instance, so whoever holds the pointer now owns
        // it.
        slot.instance = nullptr;
        break;
    default:
        throw Exception(Format(QStringLiteral("Illegal request %d in AccessInstance"), {request}));
    }
    return slot.instance;
}

Slot<TDescontoFactory> &DescontoSlot()
{
    static Slot<TDescontoFactory> slot;
    return slot;
}

Slot<TAcrescimoFactory> &AcrescimoSlot()
{
    static Slot<TAcrescimoFactory> slot;
    return slot;
}

} // namespace

void TUtilidades::ValorCampoTexto(const Field *Field, QString &Text)
{
    if (!Field)
        return;
    const QVariant value = Field->newValue();
    switch (Field->dataType()) {
    case FieldType::String:
    case FieldType::Memo:
        Text = value.isNull() ? QString() : value.toString();
        return;
    case FieldType::Smallint:
    case FieldType::Integer: {
        bool ok = false;
        // The value is parsed as text, and anything that does not parse becomes 0.
        const int number = value.toString().trimmed().toInt(&ok);
        Text = DezoitoDigitos(qint64(ok ? number : 0));
        return;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        Text = FormatDateTime(QStringLiteral("yyyymmddhhnnss"), ComoDataHora(value));
        return;
    case FieldType::BCD:
        // Exact decimals are already kept scaled by 10000.
        Text = DezoitoDigitos(value.isNull() ? qint64(0) : Field->asCurrency());
        return;
    case FieldType::LargeInt: {
        const qint64 number = value.isNull() ? 0 : value.toLongLong();
        qint64 scaled = 0;
        // For example, 42 becomes 420000, "000000000000420000". If the product overflows, the long
        // double path rounds it instead.
        if (!__builtin_mul_overflow(number, qint64(10000), &scaled))
            Text = DezoitoDigitos(scaled);
        else
            Text = DezoitoDigitos((long double)number * 10000.0L);
        return;
    }
    case FieldType::Float: {
        bool ok = false;
        double number = value.isNull() ? 0.0 : value.toDouble(&ok);
        // NaN and infinities count as zero, so the text is always digits.
        if (!ok || !std::isfinite(number))
            number = 0.0;
        // For example, 1.5 becomes 15000.
        Text = DezoitoDigitos((long double)number * 10000.0L);
        return;
    }
    default:
        return;
    }
}

TDescontoFactory::~TDescontoFactory()
{
    // Only the current instance clears the slot. Destroying any other instance leaves the slot
    // alone.
    if (AccessInstance(0) == this)
        AccessInstance(2);
}

TDescontoFactory *TDescontoFactory::AccessInstance(int Request)
{
    return Access(DescontoSlot(), Request);
}

void TDescontoFactory::ReleaseInstance()
{
    // The destructor empties the slot before it is freed, so the slot's own destructor at exit
    // does not free it a second time.
    delete AccessInstance(0);
}

TAcrescimoFactory::~TAcrescimoFactory()
{
    if (AccessInstance(0) == this)
        AccessInstance(2);
}

TAcrescimoFactory *TAcrescimoFactory::AccessInstance(int Request)
{
    return Access(AcrescimoSlot(), Request);
}
