/*
 * Implements a single parameter's value accessors and a parameter list's name lookup and
 * rebuilding. Param holds a QVariant plus a blob kind. Each setter goes through setValue or clear,
 * and both reset the kind, so only loadFromStream leaves it set. ParamList matches names
 * case-insensitively with a linear scan, and reset rebuilds the vector so that parameters whose
 * names survive keep their values.
 */
#include "platform/db/Params.h"

#include "platform/db/DbError.h"

#include <QIODevice>

#include <limits>

namespace platform::db {

void Param::setValue(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        Decimal::registerMetaType();
    m_value = std::move(value);
    m_blobKind = BlobKind::None;
}

void Param::clear()
{
    m_value = QVariant();
    m_blobKind = BlobKind::None;
}

void Param::setAsDecimal(const Decimal &value)
{
    setValue(QVariant::fromValue(value));
}

void Param::loadFromStream(QIODevice &stream, BlobKind kind)
{
    const QByteArray bytes = stream.readAll();
    // A null array from readAll is replaced by an empty one, so the parameter holds empty content.
    m_value = bytes.isNull() ? QByteArray("") : bytes;
    // None becomes Binary, so blobKind() is never None after a load.
    m_blobKind = kind == BlobKind::None ? BlobKind::Binary : kind;
}

QString Param::asString() const
{
    // Bytes are read as Latin-1, one character per byte, instead of going through QVariant's own
    // conversion.
    if (m_value.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromLatin1(m_value.toByteArray());
    return m_value.toString();
}

int Param::asInteger() const
{
    // A value beyond 32 bits is refused, never wrapped.
    const qint64 v = asInt64();
    // Example: 3000000000 exceeds 2147483647, so this raises a Conversion error that names the
    // parameter's label.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw DbError(DbError::Category::Conversion,
                      QStringLiteral("O parâmetro %1 vale %2, valor que não cabe em 32 bits")
                          .arg(label())
                          .arg(v));
    return int(v);
}

qint64 Param::asInt64() const
{
    // A null or non-numeric value yields 0.
    return m_value.toLongLong();
}

double Param::asDouble() const
{
    return m_value.toDouble();
}

QDateTime Param::asDateTime() const
{
    if (m_value.metaType() == QMetaType::fromType<QDate>())
        return m_value.toDate().startOfDay();
    return m_value.toDateTime();
}

Param &ParamList::byName(const QString &name)
{
    Param *p = find(name);
    if (!p)
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Parâmetro não encontrado: %1").arg(name));
    return *p;
}

const Param &ParamList::byName(const QString &name) const
{
    // Both const overloads share the non-const lookup, which only reads.
    return const_cast<ParamList *>(this)->byName(name);
}

Param *ParamList::find(const QString &name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_params[static_cast<size_t>(i)];
}

const Param *ParamList::find(const QString &name) const
{
    return const_cast<ParamList *>(this)->find(name);
}

int ParamList::indexOf(const QString &name) const
{
    // An empty name never matches, so unnamed parameters cannot be reached by name.
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QStringList ParamList::names() const
{
    QStringList result;
    for (const Param &p : m_params)
        result.append(p.name());
    return result;
}

void ParamList::clearValues()
{
    for (Param &p : m_params)
        p.clear();
}

// Example: old [A=1, B=2] with names ["b", "", "c", "B"] gives B with value 2 (its old spelling
// kept), an unnamed parameter, a new c, and the repeated B dropped.
void ParamList::reset(const QStringList &names)
{
    std::vector<Param> next;
    for (const QString &name : names) {
        if (!name.isEmpty()) {
            bool seen = false;
            for (const Param &p : next) {
                if (p.name().compare(name, Qt::CaseInsensitive) == 0) {
                    seen = true;
                    break;
                }
            }
            // Duplicates are checked case-insensitively. Empty names skip this check, so each one
            // becomes its own parameter.
            if (seen)
                continue;
            if (const Param *old = find(name)) {
                next.push_back(*old);
                continue;
            }
        }
        next.emplace_back(name);
    }
    m_params = std::move(next);
}

} // namespace platform::db
