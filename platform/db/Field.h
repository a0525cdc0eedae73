#pragma once

// Typed fields of a data set. A field reads and writes one column of the data
// set's active record; its value is a QVariant (a null QVariant is a database
// NULL). Metadata (size, required, read-only, provider flags, labels, masks and
// formats) travels with the field definitions of a data packet.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <vector>

namespace platform::db {

class DataSet;

enum class FieldType {
    Unknown,
    String,   // text of at most size() characters
    Smallint, // 16-bit integer
    Integer,  // 32-bit integer
    LargeInt, // 64-bit integer
    Boolean,
    Float, // double precision
    BCD,   // exact decimal: precision() digits, size() of them after the point
    Date,
    Time,
    DateTime,
    Memo,    // text blob
    Blob,    // binary blob
    DataSet, // nested data set (the rows of a detail table)
};

enum class FieldKind { Data, Calculated, Lookup, InternalCalc };

// How a provider may use a field when it writes a change: in the column list
// of INSERT/UPDATE, in the WHERE of updates and deletes, as part of the key.
enum ProviderFlag : unsigned {
    InUpdate = 0x1,
    InWhere = 0x2,
    InKey = 0x4,
    Hidden = 0x8,
};
using ProviderFlags = unsigned;
constexpr ProviderFlags defaultProviderFlags = InUpdate | InWhere;

enum class Alignment { Left, Right, Center };

// Definition of one column as it travels in a data packet.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;      // characters (String), scale (BCD)
    int precision = 0; // digits (BCD)
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    ProviderFlags providerFlags = defaultProviderFlags;
    QString displayLabel;
    QString editMask;
    QString displayFormat;
    QString editFormat;
    QString origin;                 // "RELATION.COLUMN" when known
    std::vector<FieldDef> children; // columns of a nested data set

    static FieldDef of(const QString &name, FieldType type, int size = 0)
    {
        FieldDef def;
        def.name = name;
        def.type = type;
        def.size = size;
        return def;
    }

    bool operator==(const FieldDef &) const = default;
};
using FieldDefs = std::vector<FieldDef>;

const char *fieldTypeName(FieldType type);
bool isBlobType(FieldType type);
bool isNumericType(FieldType type);

class Field
{
public:
    using Notify = std::function<void(Field &)>;
    using GetTextEvent = std::function<void(Field &, QString &text, bool displayText)>;
    using SetTextEvent = std::function<void(Field &, const QString &text)>;

    // Persistent fields are created before the data set opens; they bind to
    // the column of the same name (data fields) or are computed (calculated
    // and lookup fields). Default fields are created by the data set.
    Field(DataSet *dataSet,
          const QString &fieldName,
          FieldType type,
          int size = 0,
          FieldKind kind = FieldKind::Data);
    virtual ~Field();
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet *dataSet() const { return m_dataSet; }
    const QString &fieldName() const { return m_name; }
    QString displayName() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    FieldType dataType() const { return m_type; }
    FieldKind fieldKind() const { return m_kind; }
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    int precision() const { return m_precision; }
    void setPrecision(int precision) { m_precision = precision; }
    // Position in the data set's field list.
    int index() const;
    bool isBlob() const { return isBlobType(m_type); }
    bool isCalculated() const { return m_kind != FieldKind::Data; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }

    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    ProviderFlags providerFlags() const { return m_providerFlags; }
    void setProviderFlags(ProviderFlags flags) { m_providerFlags = flags; }
    bool hasProviderFlag(ProviderFlag flag) const { return (m_providerFlags & flag) != 0; }
    const QString &displayLabel() const { return m_displayLabel; }
    void setDisplayLabel(const QString &label);
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask);
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    int displayWidth() const;
    void setDisplayWidth(int width);
    Alignment alignment() const;
    void setAlignment(Alignment alignment);
    const QString &origin() const { return m_origin; }
    void setOrigin(const QString &origin) { m_origin = origin; }

    // Lookup fields: keyFields of this data set matched against
    // lookupKeyFields of lookupDataSet give lookupResultField.
    DataSet *lookupDataSet() const { return m_lookupDataSet; }
    void setLookupDataSet(DataSet *dataSet) { m_lookupDataSet = dataSet; }
    const QString &keyFields() const { return m_keyFields; }
    void setKeyFields(const QString &names) { m_keyFields = names; }
    const QString &lookupKeyFields() const { return m_lookupKeyFields; }
    void setLookupKeyFields(const QString &names) { m_lookupKeyFields = names; }
    const QString &lookupResultField() const { return m_lookupResultField; }
    void setLookupResultField(const QString &name) { m_lookupResultField = name; }

    // The value in the active record.
    QVariant value() const;
    void setValue(const QVariant &value);
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    // Value before the pending change of the active record (its stored
    // original); null for an inserted record.
    QVariant oldValue() const;
    // In a change being applied: the value to write; for any other record the
    // current value. setNewValue changes what is written without the checks
    // of the editing states (for before-update-record hooks).
    QVariant newValue() const;
    void setNewValue(const QVariant &value);
    // True when the active record's value differs from its original value.
    bool isChanged() const;
    // Values as the database layer binds them (exact decimals as Decimal).
    QVariant dbValue() const;
    QVariant dbOldValue() const;
    // A value read from the database in the form this field stores.
    static QVariant fromDb(const FieldDef &def, const QVariant &value);

    QString asString() const;
    void setAsString(const QString &text);
    int asInteger() const;
    void setAsInteger(int value) { setValue(value); }
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 value) { setValue(value); }
    double asFloat() const;
    void setAsFloat(double value) { setValue(value); }
    // Exact decimal as a 64-bit integer scaled by 10,000.
    qint64 asCurrency() const;
    void setAsCurrency(qint64 scaled);
    bool asBoolean() const;
    void setAsBoolean(bool value) { setValue(value); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value) { setValue(value); }
    QDate asDate() const;
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &value) { setValue(value); }

    // Text for editing (edit format) and for display (display format, edit
    // mask literals); OnGetText overrides both.
    QString text() const;
    QString displayText() const;
    // Parses text according to the field's type (OnSetText overrides).
    void setText(const QString &text);

    bool canModify() const;
    // Moves the focus of bound controls to this field.
    void focusControl();

    // OnValidate runs before a new value is stored; inside it value() gives the
    // new value and raising an exception refuses it. OnChange runs after.
    Notify onValidate;
    Notify onChange;
    GetTextEvent onGetText;
    SetTextEvent onSetText;

    // Nested data set of a DataSet-type field (the detail rows of the active
    // record), null for other fields.
    DataSet *nestedDataSet() const { return m_nested; }

    // Applies definition metadata (labels, flags, masks) to the field.
    void applyDef(const FieldDef &def);
    FieldDef toDef() const;

protected:
    QVariant convertForStore(const QVariant &value) const;
    QString formatValue(const QVariant &value, bool display) const;
    QVariant parseText(const QString &text) const;

private:
    friend class DataSet;
    QVariant readRaw() const;

    DataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_precision = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    ProviderFlags m_providerFlags = defaultProviderFlags;
    QString m_displayLabel;
    QString m_editMask;
    QString m_displayFormat;
    QString m_editFormat;
    int m_displayWidth = -1;
    int m_alignment = -1;
    QString m_origin;
    DataSet *m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    DataSet *m_nested = nullptr;
    int m_fieldNo = -1; // slot in a record's values (data fields) or calc values
    const QVariant *m_validating = nullptr; // value under validation
};

// Formatting of values for display: Brazilian conventions unless changed.
struct DisplaySettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss");
};
const DisplaySettings &displaySettings();
void setDisplaySettings(const DisplaySettings &settings);

// Applies an edit mask ("99.999.999/9999-99;0;_") to raw text the way a
// masked edit shows it.
QString formatMaskText(const QString &editMask, const QString &value);
// Delphi-style numeric picture ("#,##0.00", "000000", "0.00;-0.00").
QString formatFloatPicture(const QString &picture, double value, const DisplaySettings &settings);
// Delphi-style date picture ("dd/mm/yyyy hh:nn").
QString formatDateTimePicture(const QString &picture, const QDateTime &value);

} // namespace platform::db
