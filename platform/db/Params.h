#pragma once

// Parameters of a statement. A parameter holds a QVariant (null = SQL NULL)
// and is bound to the type the server describes for its position, the
// server converting where the types differ (a text "12" to an integer
// column). Values:
//   QString → text (ISO-8859-1; a character outside it raises DbError
//             CharacterSet naming the parameter)
//   int, qint64 → integer; double → double precision; Decimal → exact
//   QDate, QTime, QDateTime (taken as wall-clock, no zone conversion)
//   bool → "T"/"F" text, or a real BOOLEAN where the server expects one
//   QByteArray → binary (OCTETS text or binary blob)
// loadFromStream() reads a whole stream into the parameter as blob content:
// as a text blob the bytes go to the database unchanged.

#include "platform/db/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <vector>

class QIODevice;

namespace platform::db {

enum class BlobKind { None, Text, Binary };

class Param
{
public:
    explicit Param(QString name = {})
        : m_name(std::move(name))
    {}

    const QString &name() const { return m_name; }
    // The name errors show: the field the value comes from when the
    // statement's own parameter names mean nothing to the user.
    const QString &label() const { return m_label.isEmpty() ? m_name : m_label; }
    void setLabel(const QString &label) { m_label = label; }

    bool isNull() const { return m_value.isNull(); }
    const QVariant &value() const { return m_value; }
    // Taken by value: a temporary is moved in, not copied.
    void setValue(QVariant value);
    void clear();

    void setAsString(const QString &value) { setValue(value); }
    void setAsInteger(int value) { setValue(value); }
    void setAsInt64(qint64 value) { setValue(value); }
    void setAsDouble(double value) { setValue(value); }
    void setAsDecimal(const Decimal &value);
    void setAsDate(const QDate &value) { setValue(value); }
    void setAsTime(const QTime &value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsBytes(const QByteArray &value) { setValue(value); }
    // Reads the stream from its current position to its end.
    void loadFromStream(QIODevice &stream, BlobKind kind = BlobKind::Text);

    QString asString() const;
    int asInteger() const;
    qint64 asInt64() const;
    double asDouble() const;
    QDateTime asDateTime() const;

    // Text or Binary after loadFromStream(), None otherwise.
    BlobKind blobKind() const { return m_blobKind; }

private:
    QString m_name;
    QString m_label;
    QVariant m_value;
    BlobKind m_blobKind = BlobKind::None;
};

class ParamList
{
public:
    int count() const { return static_cast<int>(m_params.size()); }
    bool isEmpty() const { return m_params.empty(); }
    Param &operator[](int index) { return m_params.at(static_cast<size_t>(index)); }
    const Param &operator[](int index) const { return m_params.at(static_cast<size_t>(index)); }

    // Case-insensitive; raises DbError (Usage) naming the parameter when absent.
    Param &byName(const QString &name);
    const Param &byName(const QString &name) const;
    Param *find(const QString &name);
    const Param *find(const QString &name) const;
    int indexOf(const QString &name) const;
    QStringList names() const;

    void clearValues();
    // Replaces the list by parameters of the given names (unnamed ones
    // stay separate); a parameter whose name survives keeps its value.
    void reset(const QStringList &names);

private:
    std::vector<Param> m_params;
};

} // namespace platform::db
