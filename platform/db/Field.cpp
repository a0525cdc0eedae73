/*
 * Implements Field, the typed view of one column of a DataSet, and the text pictures used to show
 * values. A field holds no value of its own: reads go through readRaw to the data set, or to a
 * value under validation, and writes go through the data set's writeValue. convertForStore turns
 * an incoming QVariant into the field's stored form. A BCD field is stored as a qlonglong scaled
 * by 10^size, or 10^4 when size is 0. It is handed out as a double by value(), as a Decimal by
 * dbValue() and as 1/10000 units by asCurrency(). Display and edit text come from formatValue and
 * parseText, driven by the process-wide DisplaySettings and the masks and pictures parsed here.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace platform::db {

namespace {

// A function-local static, so the settings exist on first use. setDisplaySettings replaces them
// for every field in the process at once.
DisplaySettings &settingsRef()
{
    static DisplaySettings settings;
    return settings;
}

// Computes 10^n by repeated multiplication; the result fits in qint64 only for n up to 18.
qint64 pow10(int n)
{
    qint64 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

int bcdScale(const Field &f)
{
    return f.size() > 0 ? f.size() : 4;
}

enum class ConvertKind { Integer, Float, Boolean, Date, Time, DateTime };

// The clerk reads these where a typed value does not convert.
[[noreturn]] void convertError(const QString &text, ConvertKind kind)
{
    // Picks the Portuguese message for the kind and inserts the refused text at %1. The function
    // is noreturn, so callers need no value after calling it.
    QString message;
    switch (kind) {
    case ConvertKind::Integer:
        message = QStringLiteral("Número inteiro inválido: %1");
        break;
    case ConvertKind::Float:
        message = QStringLiteral("Valor numérico inválido: %1");
        break;
    case ConvertKind::Boolean:
        message = QStringLiteral("Valor lógico inválido: %1");
        break;
    case ConvertKind::Date:
        message = QStringLiteral("Data inválida: %1");
        break;
    case ConvertKind::Time:
        message = QStringLiteral("Hora inválida: %1");
        break;
    case ConvertKind::DateTime:
        message = QStringLiteral("Data e hora inválidas: %1");
        break;
    }
    throw EConvertError(message.arg(text));
}

// Exact decimal text ("-12.345", "1e3" refused) to an integer scaled by 10^scale,
// rounding half away from zero.
bool parseScaled(QString text, int scale, qint64 &out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    // The sign is applied only at the end, to the rounded magnitude.
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    qint64 intPart = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool seenDigit = false;
    bool roundUp = false;
    bool inFrac = false;
    for (; i < text.size(); ++i) {
        QChar c = text[i];
        // Only the first point switches to the fraction; a second point fails the digit test
        // below.
        if (c == QLatin1Char('.') && !inFrac) {
            inFrac = true;
            continue;
        }
        if (!c.isDigit())
            return false;
        seenDigit = true;
        int d = c.digitValue();
        if (!inFrac) {
            // Refuses a digit once intPart is large enough that intPart × 10^scale, plus the
            // fraction, could leave the qint64 range.
            if (intPart > (std::numeric_limits<qint64>::max() / 10 - 10) / pow10(scale))
                return false;
            intPart = intPart * 10 + d;
        } else if (fracDigits < scale) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == scale) {
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    // Texts with no digit, such as "-" or ".", are refused.
    if (!seenDigit)
        return false;
    // Pads a short fraction to the scale: "1.5" at scale 2 gives frac 50.
    while (fracDigits < scale) {
        frac *= 10;
        ++fracDigits;
    }
    // The rounding unit is added to the magnitude before the sign, so halves round away from zero:
    // "-0.125" at scale 2 gives 13, then -13.
    qint64 value = intPart * pow10(scale) + frac + (roundUp ? 1 : 0);
    out = negative ? -value : value;
    return true;
}

// Prints a scaled integer and drops trailing fractional zeros. Example at scale 4: 12500 gives
// "1.25" and 120000 gives "12", with no separator.
QString scaledToText(qint64 value, int scale, QChar decimal)
{
    bool negative = value < 0;
    // Computing -(value + 1) + 1 in unsigned yields the magnitude without negating the most
    // negative qint64.
    quint64 abs = negative ? quint64(-(value + 1)) + 1 : quint64(value);
    quint64 div = quint64(pow10(scale));
    QString text = QString::number(abs / div);
    if (scale > 0) {
        QString frac = QString::number(abs % div).rightJustified(scale, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty())
            text += decimal + frac;
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString generalFloat(double value, QChar decimal)
{
    // Fifteen significant digits suppress binary noise: 0.1 + 0.2 prints as 0.3, not
    // 0.30000000000000004.
    QString text = QString::number(value, 'g', 15);
    if (decimal != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimal);
    return text;
}

bool parseBool(const QString &text, bool &out)
{
    // Case-insensitive after trimming: true, t, 1, false, f, 0. Anything else, including an empty
    // text, is refused.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

QDateTime parseDateTimeText(const QString &text, bool &ok)
{
    // Formats are tried in order and the first valid parse wins, so day-first forms take
    // precedence over ISO ones.
    static const char *formats[] = {"dd/MM/yyyy HH:mm:ss.zzz",
                                    "dd/MM/yyyy HH:mm:ss",
                                    "dd/MM/yyyy HH:mm",
                                    "dd/MM/yyyy",
                                    "d/M/yyyy",
                                    "dd/MM/yy",
                                    "yyyy-MM-ddTHH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss",
                                    "yyyy-MM-dd HH:mm:ss",
                                    "yyyy-MM-dd",
                                    // typed as digits only
                                    "ddMMyyyy",
                                    "ddMMyy"};
    const QString t = text.trimmed();
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            // A two-digit year below 1950 is moved forward a century, so "01/02/30", parsed as
            // 1930, becomes 2030.
            if ((QLatin1String(f) == QLatin1String("dd/MM/yy")
                 || QLatin1String(f) == QLatin1String("ddMMyy"))
                && dt.date().year() < 1950)
                dt = dt.addYears(100);
            ok = true;
            return dt;
        }
    }
    ok = false;
    return {};
}

QString variantText(const QVariant &v)
{
    // Byte arrays are decoded as UTF-8 instead of going through QVariant's own text conversion.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace

const char *fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
        return "Unknown";
    case FieldType::String:
        return "String";
    case FieldType::Smallint:
        return "Smallint";
    case FieldType::Integer:
        return "Integer";
    case FieldType::LargeInt:
        return "LargeInt";
    case FieldType::Boolean:
        return "Boolean";
    case FieldType::Float:
        return "Float";
    case FieldType::BCD:
        return "BCD";
    case FieldType::Date:
        return "Date";
    case FieldType::Time:
        return "Time";
    case FieldType::DateTime:
        return "DateTime";
    case FieldType::Memo:
        return "Memo";
    case FieldType::Blob:
        return "Blob";
    case FieldType::DataSet:
        return "DataSet";
    }
    return "Unknown";
}

bool isBlobType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::Blob;
}

bool isNumericType(FieldType type)
{
    switch (type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::BCD:
        return true;
    default:
        return false;
    }
}

const DisplaySettings &displaySettings()
{
    return settingsRef();
}

void setDisplaySettings(const DisplaySettings &settings)
{
    settingsRef() = settings;
}

Field::Field(DataSet *dataSet, const QString &fieldName, FieldType type, int size, FieldKind kind)
    : m_dataSet(dataSet)
    , m_name(fieldName)
    , m_type(type)
    , m_kind(kind)
    , m_size(size)
{
    // Fields of any kind other than Data start with their provider flags cleared.
    if (kind != FieldKind::Data)
        m_providerFlags = 0;
}

Field::~Field() = default;

int Field::index() const
{
    // Linear search of the data set's field list by address; -1 when the field is not in it.
    const auto &list = m_dataSet->fields();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this)
            return int(i);
    return -1;
}

void Field::setDisplayLabel(const QString &label)
{
    m_displayLabel = label;
    // Notifies only when attached. A field with no data set just keeps the label.
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

// A mask changes what the bound controls show, not the layout: they show
// the record again. Lists put masks on and off as their rows are edited,
// and a grid laid out anew each time would drop the cell being typed in.
void Field::setEditMask(const QString &mask)
{
    m_editMask = mask;
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::DataSetChange);
}

// A display format also changes how wide the values are shown ("##,###,##0.00"
// adds separators), so grids size their columns again, as for the display
// width. Formats are set when a data set opens, not while it is edited.
void Field::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

int Field::displayWidth() const
{
    // Values below 0 mean no width was set, and a default in characters by type applies. A String
    // uses its size, or 20 when the size is 0.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String:
        return m_size > 0 ? m_size : 20;
    case FieldType::Smallint:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    case FieldType::DateTime:
        return 18;
    default:
        return 10;
    }
}

void Field::setDisplayWidth(int width)
{
    m_displayWidth = width;
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

Alignment Field::alignment() const
{
    // A stored value below 0 means unset: numeric types then align right and all others left.
    if (m_alignment >= 0)
        return Alignment(m_alignment);
    return isNumericType(m_type) ? Alignment::Right : Alignment::Left;
}

void Field::setAlignment(Alignment alignment)
{
    m_alignment = int(alignment);
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

QVariant Field::readRaw() const
{
    // While a value is under validation, every read sees that pending value instead of the stored
    // one.
    if (m_validating)
        return *m_validating;
    return m_dataSet->readValue(this);
}

QVariant Field::value() const
{
    QVariant raw = readRaw();
    // The raw BCD value is a scaled integer. value() divides it into a double, so 1234 at size 2
    // gives 12.34; dbValue keeps the exact form.
    if (m_type == FieldType::BCD && !raw.isNull())
        return double(raw.toLongLong()) / double(pow10(bcdScale(*this)));
    return raw;
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->writeValue(this, value);
}

bool Field::isNull() const
{
    return readRaw().isNull();
}

QVariant Field::oldValue() const
{
    QVariant raw = m_dataSet->readOldValue(this);
    if (m_type == FieldType::BCD && !raw.isNull())
        return double(raw.toLongLong()) / double(pow10(bcdScale(*this)));
    return raw;
}

QVariant Field::newValue() const
{
    return value();
}

void Field::setNewValue(const QVariant &value)
{
    m_dataSet->writeNewValue(this, value);
}

bool Field::isChanged() const
{
    QVariant now = readRaw();
    QVariant old = m_dataSet->readOldValue(this);
    // Null against non-null counts as changed and two nulls as unchanged. Otherwise the raw stored
    // forms are compared, so BCD compares scaled integers exactly.
    if (now.isNull() || old.isNull())
        return now.isNull() != old.isNull();
    return now != old;
}

QVariant Field::dbValue() const
{
    QVariant raw = readRaw();
    if (m_type == FieldType::BCD && !raw.isNull())
        return QVariant::fromValue(Decimal(raw.toLongLong(), bcdScale(*this)));
    return raw;
}

QVariant Field::dbOldValue() const
{
    QVariant raw = m_dataSet->readOldValue(this);
    if (m_type == FieldType::BCD && !raw.isNull())
        return QVariant::fromValue(Decimal(raw.toLongLong(), bcdScale(*this)));
    return raw;
}

QVariant Field::fromDb(const FieldDef &def, const QVariant &value)
{
    // Maps a value read from the database to the stored form; invalid or null input becomes a null
    // QVariant.
    if (value.isNull() || !value.isValid())
        return {};
    switch (def.type) {
    case FieldType::BCD: {
        // A Decimal is rescaled, a double is scaled and rounded, and anything else is treated as a
        // whole number. At scale 2: Decimal(1005, 3) rounds to 101, double 3.5 gives 350, integer
        // 7 gives 700.
        const int scale = def.size > 0 ? def.size : 4;
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return QVariant(qlonglong(value.value<Decimal>().rescaled(scale).unscaled()));
        if (value.typeId() == QMetaType::Double)
            return QVariant(qlonglong(std::llround(value.toDouble() * double(pow10(scale)))));
        return QVariant(qlonglong(value.toLongLong() * pow10(scale)));
    }
    case FieldType::String:
        // Empty text is stored as null, as convertForStore does for String fields.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return {};
        return value;
    case FieldType::Smallint:
    case FieldType::Integer:
        // A Decimal is rounded to whole units half away from zero, so (25, 1), which is 2.5,
        // becomes 3.
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return QVariant(int(value.value<Decimal>().rescaled(0).unscaled()));
        return QVariant(value.toInt());
    case FieldType::LargeInt:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return QVariant(qlonglong(value.value<Decimal>().rescaled(0).unscaled()));
        return QVariant(value.toLongLong());
    default:
        return value;
    }
}

QString Field::asString() const
{
    QVariant raw = readRaw();
    if (raw.isNull())
        return {};
    // Invariant text: BCD and Float always use '.', booleans read True or False, and dates use the
    // configured formats.
    switch (m_type) {
    case FieldType::BCD:
        return scaledToText(raw.toLongLong(), bcdScale(*this), QLatin1Char('.'));
    case FieldType::Float:
        return generalFloat(raw.toDouble(), QLatin1Char('.'));
    case FieldType::Boolean:
        return raw.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return raw.toDate().toString(displaySettings().dateFormat);
    case FieldType::Time:
        return raw.toTime().toString(displaySettings().timeFormat);
    case FieldType::DateTime:
        return raw.toDateTime().toString(displaySettings().dateFormat + QLatin1Char(' ')
                                         + displaySettings().timeFormat);
    default:
        return variantText(raw);
    }
}

void Field::setAsString(const QString &text)
{
    setValue(text);
}

int Field::asInteger() const
{
    // A value beyond 32 bits is refused, never wrapped.
    const qint64 v = asLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw DataSetError(QStringLiteral("%1 não é um número inteiro válido para o campo '%2'")
                               .arg(v)
                               .arg(displayName()));
    return int(v);
}

qint64 Field::asLargeInt() const
{
    QVariant raw = readRaw();
    if (raw.isNull())
        return 0;
    // BCD truncates toward zero: 1299 at scale 2 (12.99) gives 12.
    if (m_type == FieldType::BCD)
        return raw.toLongLong() / pow10(bcdScale(*this));
    // Text must hold a plain integer; "12.5" or a blank text throws EConvertError.
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        bool ok = false;
        qint64 v = raw.toString().trimmed().toLongLong(&ok);
        if (!ok)
            convertError(raw.toString(), ConvertKind::Integer);
        return v;
    }
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (m_type == FieldType::Float)
        return std::llround(raw.toDouble());
    return raw.toLongLong();
}

double Field::asFloat() const
{
    QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        QString t = v.toString().trimmed();
        bool ok = false;
        double d = t.toDouble(&ok);
        // Retries with the thousand separator removed and the decimal separator turned into '.'.
        // With '.' and ',' configured, "1.234,56" becomes 1234.56, but "1.234" already parses on
        // the first try as 1.234.
        if (!ok) {
            t.remove(displaySettings().thousandSeparator);
            t.replace(displaySettings().decimalSeparator, QLatin1Char('.'));
            d = t.toDouble(&ok);
        }
        if (!ok)
            convertError(v.toString(), ConvertKind::Float);
        return d;
    }
    return v.toDouble();
}

// Result in 1/10000 units, the fixed four-place currency form.
qint64 Field::asCurrency() const
{
    QVariant raw = readRaw();
    if (raw.isNull())
        return 0;
    if (m_type == FieldType::BCD) {
        int scale = bcdScale(*this);
        qint64 v = raw.toLongLong();
        if (scale == 4)
            return v;
        // Fewer places are multiplied up: 1234 at scale 2 becomes 123400.
        if (scale < 4)
            return v * pow10(4 - scale);
        // More places are divided down, rounding half away from zero: 1234567 at scale 6 gives q
        // 12345 and r 67, and 134 reaches 100, so 12346.
        qint64 div = pow10(scale - 4);
        qint64 q = v / div;
        qint64 r = v % div;
        if (2 * std::llabs(r) >= div)
            q += v < 0 ? -1 : 1;
        return q;
    }
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        qint64 out = 0;
        // Text is parsed exactly at four places, so "1.23455" gives 12346.
        if (!parseScaled(raw.toString(), 4, out))
            convertError(raw.toString(), ConvertKind::Float);
        return out;
    }
    // Float is scaled and rounded: 1.23456 gives 12346.
    if (m_type == FieldType::Float)
        return std::llround(raw.toDouble() * 10000.0);
    return raw.toLongLong() * 10000;
}

void Field::setAsCurrency(qint64 scaled)
{
    // Passes text rather than a number so the field's own conversion parses it exactly: 123456
    // becomes "12.3456".
    setValue(scaledToText(scaled, 4, QLatin1Char('.')));
}

bool Field::asBoolean() const
{
    QVariant raw = readRaw();
    if (raw.isNull())
        return false;
    // Only text goes through parseBool; other types use QVariant's own conversion.
    if (raw.typeId() == QMetaType::QString) {
        bool b = false;
        if (!parseBool(raw.toString(), b))
            convertError(raw.toString(), ConvertKind::Boolean);
        return b;
    }
    return raw.toBool();
}

QDateTime Field::asDateTime() const
{
    QVariant raw = readRaw();
    if (raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QDate:
        return QDateTime(raw.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is set on 30 December 1899, the same base date formatValue uses for Time
        // pictures.
        return QDateTime(QDate(1899, 12, 30), raw.toTime());
    case QMetaType::QDateTime:
        return raw.toDateTime();
    case QMetaType::QString: {
        bool ok = false;
        QDateTime dt = parseDateTimeText(raw.toString(), ok);
        if (!ok)
            convertError(raw.toString(), ConvertKind::DateTime);
        return dt;
    }
    default:
        return raw.toDateTime();
    }
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

QByteArray Field::asBytes() const
{
    QVariant raw = readRaw();
    // Text is encoded as UTF-8; other values use QVariant's byte-array conversion.
    if (raw.typeId() == QMetaType::QString)
        return raw.toString().toUtf8();
    return raw.toByteArray();
}

QString Field::text() const
{
    QString result;
    // An onGetText handler replaces formatting entirely. Its last argument is false for edit text
    // and true for display text.
    if (onGetText) {
        onGetText(const_cast<Field &>(*this), result, false);
        return result;
    }
    return formatValue(readRaw(), false);
}

QString Field::displayText() const
{
    QString result;
    if (onGetText) {
        onGetText(const_cast<Field &>(*this), result, true);
        return result;
    }
    return formatValue(readRaw(), true);
}

void Field::setText(const QString &text)
{
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    // Without a handler, parseText checks and normalises the typed text before setValue stores it.
    setValue(parseText(text));
}

bool Field::canModify() const
{
    // Needs a writable field in an attached, modifiable data set; even then only Data fields that
    // are not nested data sets qualify.
    if (m_readOnly || !m_dataSet || !m_dataSet->canModify())
        return false;
    return m_kind == FieldKind::Data && m_type != FieldType::DataSet;
}

void Field::focusControl()
{
    if (m_dataSet)
        m_dataSet->dataEvent(DataEvent::FocusControl, this);
}

void Field::applyDef(const FieldDef &def)
{
    // Copies the column's properties only; name, type, kind and data set stay as constructed.
    m_size = def.size;
    m_precision = def.precision;
    m_required = def.required;
    m_readOnly = def.readOnly;
    m_visible = def.visible;
    m_providerFlags = def.providerFlags;
    m_displayLabel = def.displayLabel;
    m_editMask = def.editMask;
    m_displayFormat = def.displayFormat;
    m_editFormat = def.editFormat;
    m_origin = def.origin;
}

FieldDef Field::toDef() const
{
    FieldDef def;
    def.name = m_name;
    def.type = m_type;
    def.size = m_size;
    def.precision = m_precision;
    def.required = m_required;
    def.readOnly = m_readOnly;
    def.visible = m_visible;
    def.providerFlags = m_providerFlags;
    def.displayLabel = m_displayLabel;
    def.editMask = m_editMask;
    def.displayFormat = m_displayFormat;
    def.editFormat = m_editFormat;
    def.origin = m_origin;
    // A nested data set is described recursively, keeping only its Data children.
    if (m_nested)
        for (Field *child : m_nested->fields())
            if (child->fieldKind() == FieldKind::Data)
                def.children.push_back(child->toDef());
    return def;
}

QVariant Field::convertForStore(const QVariant &value) const
{
    // Each path returns the stored form for the type or throws. Text that does not parse raises
    // EConvertError; an integer outside the column's range raises DataSetError. Blank text stores
    // null.
    if (value.isNull() || !value.isValid())
        return {};
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        QString text = variantText(value);
        // Booleans become True or False, the same words asString gives.
        if (id == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Text longer than the declared size is cut to it; a size of 0 leaves it whole.
        if (m_type == FieldType::String && m_size > 0 && text.size() > m_size)
            text.truncate(m_size);
        // An empty String is stored as null; an empty Memo stays an empty text.
        if (text.isEmpty() && m_type == FieldType::String)
            return {};
        return text;
    }
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qint64 v = 0;
        if (id == QMetaType::LongLong || id == QMetaType::Int) {
            // Generator values and keys, the common case, straight through.
            v = value.toLongLong();
        } else if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            v = t.toLongLong(&ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::Integer);
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            double d = value.toDouble();
            // Doubles beyond about ±9.2e18 would not fit in qint64 and are refused before
            // rounding.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                convertError(value.toString(), ConvertKind::Integer);
            v = std::llround(d);
        } else if (id == QMetaType::Bool) {
            v = value.toBool() ? 1 : 0;
        } else if (value.metaType() == QMetaType::fromType<Decimal>()) {
            v = value.value<Decimal>().rescaled(0).unscaled();
        } else {
            bool ok = false;
            v = value.toLongLong(&ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::Integer);
        }
        if (m_type == FieldType::LargeInt)
            return QVariant(qlonglong(v));
        // Smallint accepts -32768 to 32767 and Integer the int range, so 40000 in a Smallint
        // throws DataSetError naming the field.
        const qint64 lo = m_type == FieldType::Smallint ? -32768 : std::numeric_limits<int>::min();
        const qint64 hi = m_type == FieldType::Smallint ? 32767 : std::numeric_limits<int>::max();
        if (v < lo || v > hi)
            throw DataSetError(
                QStringLiteral("%1 não é um valor válido para o campo '%2'. Os valores permitidos "
                               "vão de %3 a %4")
                    .arg(v)
                    .arg(displayName())
                    .arg(lo)
                    .arg(hi));
        return QVariant(int(v));
    }
    case FieldType::Boolean: {
        // Blank text stores null; other text must be one of parseBool's words.
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            bool b = false;
            if (!parseBool(value.toString(), b))
                convertError(value.toString(), ConvertKind::Boolean);
            return b;
        }
        return value.toBool();
    }
    case FieldType::Float: {
        if (isText) {
            QString t = value.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            // Text is parsed with C-locale rules, so only '.' is accepted as the decimal point
            // here.
            double d = t.toDouble(&ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::Float);
            return d;
        }
        bool ok = false;
        double d = value.toDouble(&ok);
        if (!ok)
            convertError(value.toString(), ConvertKind::Float);
        return d;
    }
    case FieldType::BCD: {
        const int scale = bcdScale(*this);
        qint64 out = 0;
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            // Text goes through parseScaled, so "1.235" at scale 2 gives 124 exactly. A double is
            // instead multiplied and rounded by llround, which depends on its binary value.
            if (!parseScaled(value.toString(), scale, out))
                convertError(value.toString(), ConvertKind::Float);
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            double d = value.toDouble();
            if (!std::isfinite(d))
                convertError(value.toString(), ConvertKind::Float);
            out = std::llround(d * double(pow10(scale)));
        } else if (id == QMetaType::Bool) {
            // true stores one whole unit, 10^scale.
            out = value.toBool() ? pow10(scale) : 0;
        } else if (value.metaType() == QMetaType::fromType<Decimal>()) {
            // Exact: the decimal's own converters would keep only its integer part.
            out = value.value<Decimal>().rescaled(scale).unscaled();
        } else {
            bool ok = false;
            qint64 v = value.toLongLong(&ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::Float);
            // Other values count as whole numbers: 7 at scale 2 stores 700.
            out = v * pow10(scale);
        }
        return QVariant(qlonglong(out));
    }
    case FieldType::Date: {
        if (id == QMetaType::QDate)
            return value;
        // A DateTime keeps only its date part.
        if (id == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            bool ok = false;
            QDateTime dt = parseDateTimeText(value.toString(), ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::Date);
            return dt.date();
        }
        // Any other type is refused; convertError throws, so no case falls into the next one.
        convertError(value.toString(), ConvertKind::Date);
    }
    case FieldType::Time: {
        if (id == QMetaType::QTime)
            return value;
        if (id == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return {};
            // The formats are tried from the longest down, and the first valid time is returned.
            for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
                QTime time = QTime::fromString(t, QLatin1String(f));
                if (time.isValid())
                    return time;
            }
        }
        convertError(value.toString(), ConvertKind::Time);
    }
    case FieldType::DateTime: {
        if (id == QMetaType::QDateTime)
            return value;
        if (id == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (isText) {
            if (value.toString().trimmed().isEmpty())
                return {};
            bool ok = false;
            QDateTime dt = parseDateTimeText(value.toString(), ok);
            if (!ok)
                convertError(value.toString(), ConvertKind::DateTime);
            return dt;
        }
        convertError(value.toString(), ConvertKind::DateTime);
    }
    case FieldType::Blob:
        // Text is stored as its UTF-8 bytes.
        if (isText)
            return value.toString().toUtf8();
        return value.toByteArray();
    case FieldType::DataSet:
    case FieldType::Unknown:
        return value;
    }
    return value;
}

QString Field::formatValue(const QVariant &raw, bool display) const
{
    const DisplaySettings &s = displaySettings();
    // Display text shows a memo as a placeholder, upper case when it has content. Edit text falls
    // through to the memo's own text.
    if (m_type == FieldType::Memo && display)
        return raw.isNull() || raw.toString().isEmpty() ? QStringLiteral("(memo)")
                                                        : QStringLiteral("(MEMO)");
    // Blobs show the placeholder even as edit text, upper case when non-empty.
    if (m_type == FieldType::Blob)
        return raw.isNull() || raw.toByteArray().isEmpty() ? QStringLiteral("(blob)")
                                                           : QStringLiteral("(BLOB)");
    if (m_type == FieldType::DataSet)
        return QStringLiteral("(DATASET)");
    if (raw.isNull())
        return {};
    // Display text uses the display format and edit text the edit format.
    const QString &picture = display ? m_displayFormat : m_editFormat;
    switch (m_type) {
    case FieldType::String: {
        QString text = raw.toString();
        // An edit mask shapes display text only, so edit text stays as stored.
        if (display && !m_editMask.isEmpty())
            return formatMaskText(m_editMask, text);
        return text;
    }
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (!picture.isEmpty())
            return formatFloatPicture(picture, double(raw.toLongLong()), s);
        return QString::number(raw.toLongLong());
    case FieldType::Float:
        if (!picture.isEmpty())
            return formatFloatPicture(picture, raw.toDouble(), s);
        return generalFloat(raw.toDouble(), s.decimalSeparator);
    case FieldType::BCD:
        // With a picture, BCD is formatted from its double value; without one, from the exact
        // scaled integer.
        if (!picture.isEmpty())
            return formatFloatPicture(picture, value().toDouble(), s);
        return scaledToText(raw.toLongLong(), bcdScale(*this), s.decimalSeparator);
    case FieldType::Boolean:
        return raw.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        // Date and time pictures apply to display text only; edit text always uses the configured
        // formats.
        if (display && !picture.isEmpty())
            return formatDateTimePicture(picture, QDateTime(raw.toDate(), QTime(0, 0)));
        return raw.toDate().toString(s.dateFormat);
    case FieldType::Time:
        if (display && !picture.isEmpty())
            return formatDateTimePicture(picture, QDateTime(QDate(1899, 12, 30), raw.toTime()));
        return raw.toTime().toString(s.timeFormat);
    case FieldType::DateTime: {
        QDateTime dt = raw.toDateTime();
        if (display && !picture.isEmpty())
            return formatDateTimePicture(picture, dt);
        // A DateTime at midnight shows only its date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(s.dateFormat);
        return dt.toString(s.dateFormat + QLatin1Char(' ') + s.timeFormat);
    }
    default:
        return raw.toString();
    }
}

QVariant Field::parseText(const QString &text) const
{
    const DisplaySettings &s = displaySettings();
    // Returns the typed text checked and normalised, still as text, not as a number. Blank text
    // gives null.
    switch (m_type) {
    case FieldType::Float:
    case FieldType::BCD: {
        QString t = text.trimmed();
        if (t.isEmpty())
            return {};
        QString normal = t;
        // With a decimal separator other than '.', "1.234,5" becomes "1234.5". With '.' as
        // separator the text is checked as typed.
        if (s.decimalSeparator != QLatin1Char('.')) {
            normal.remove(s.thousandSeparator);
            normal.replace(s.decimalSeparator, QLatin1Char('.'));
        }
        bool ok = false;
        if (m_type == FieldType::Float) {
            normal.toDouble(&ok);
        } else {
            qint64 dummy = 0;
            // parseScaled only validates here, at the field's own scale; its number is discarded.
            ok = parseScaled(normal, bcdScale(*this), dummy);
        }
        if (!ok)
            convertError(t, ConvertKind::Float);
        return normal;
    }
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        QString t = text.trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        t.toLongLong(&ok);
        // Separators are stripped only when the plain text fails: with '.' for thousands, "1.234"
        // becomes "1234".
        if (!ok) {
            QString stripped = t;
            stripped.remove(s.thousandSeparator);
            stripped.toLongLong(&ok);
            if (ok)
                t = stripped;
        }
        if (!ok)
            convertError(text, ConvertKind::Integer);
        return t;
    }
    default:
        return text;
    }
}

// --- pictures ------------------------------------------------------------------

QString formatMaskText(const QString &editMask, const QString &value)
{
    // Mask parts are separated by ';': the picture, whether literals are saved (any value but "0"
    // means yes), and the blank character, a space by default.
    QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    const bool saveLiterals = parts.size() < 2 || parts.at(1).trimmed() != QLatin1String("0");
    const QChar blank
        = parts.size() >= 3 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QLatin1Char(' ');
    // With literals saved, the value already contains them and is returned unchanged.
    if (saveLiterals)
        return value;
    QString out;
    int vi = 0;
    int caseMode = 0; // 1 upper, -1 lower
    // Each placeholder takes the next character of value, or blank once value runs out. '>' and
    // '<' switch case and "<>" turns it off. '\' makes the next mask character literal, and '!' is
    // skipped. Example: "000.000-00;0;_" with "12345" gives "123.45_-__".
    for (int i = 0; i < mask.size(); ++i) {
        QChar c = mask[i];
        switch (c.unicode()) {
        case '>':
            caseMode = 1;
            continue;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                caseMode = 0;
                ++i;
            } else {
                caseMode = -1;
            }
            continue;
        case '!':
            continue;
        case '\\':
            if (i + 1 < mask.size())
                out += mask[++i];
            continue;
        case '0':
        case '9':
        case '#':
        case 'L':
        case 'l':
        case 'A':
        case 'a':
        case 'C':
        case 'c': {
            QChar v = vi < value.size() ? value[vi++] : blank;
            if (caseMode > 0)
                v = v.toUpper();
            else if (caseMode < 0)
                v = v.toLower();
            out += v;
            continue;
        }
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// One ';' section of a number picture: literal text before and after the digit run, the minimum
// integer digits, the minimum and maximum fraction digits, and whether thousands are grouped.
struct PictureSection
{
    QString prefix, suffix;
    int minInt = 0;
    int minFrac = 0;
    int maxFrac = 0;
    bool thousands = false;
    bool hasDigits = false;
};

PictureSection parseSection(const QString &text)
{
    PictureSection sec;
    int first = -1, last = -1;
    bool quote = false;
    QChar quoteChar;
    // The digit run spans from the first to the last of '0', '#', '.' and ',' outside quotes.
    // Everything before and after it becomes prefix and suffix, with the quote marks removed.
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (quote) {
            if (c == quoteChar)
                quote = false;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = true;
            quoteChar = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')
            || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literal = [](const QString &s) {
        QString out;
        bool q = false;
        QChar qc;
        for (QChar c : s) {
            if (q) {
                if (c == qc)
                    q = false;
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = true;
                qc = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section with no digit characters is all prefix, printed alone by formatFloatPicture.
    if (first < 0) {
        sec.prefix = literal(text);
        return sec;
    }
    sec.hasDigits = true;
    sec.prefix = literal(text.left(first));
    sec.suffix = literal(text.mid(last + 1));
    const QString body = text.mid(first, last - first + 1);
    int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    sec.thousands = intPart.contains(QLatin1Char(','));
    // minInt counts placeholders from the first '0' of the integer part onward: "#,##0" gives 1
    // and "000" gives 3.
    int firstZero = intPart.indexOf(QLatin1Char('0'));
    if (firstZero >= 0) {
        for (int i = firstZero; i < intPart.size(); ++i)
            if (intPart[i] == QLatin1Char('0') || intPart[i] == QLatin1Char('#'))
                ++sec.minInt;
    }
    // Each '0' or '#' raises maxFrac, and minFrac reaches the position of the last '0': ".0#"
    // gives minFrac 1 and maxFrac 2.
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0')) {
            ++sec.maxFrac;
            sec.minFrac = sec.maxFrac;
        } else if (c == QLatin1Char('#')) {
            ++sec.maxFrac;
        }
    }
    return sec;
}

} // namespace

QString formatFloatPicture(const QString &picture, double value, const DisplaySettings &settings)
{
    // Splits at ';' outside quotes into positive, negative and zero sections. Quote marks stay in
    // the text for parseSection to strip.
    QStringList sections;
    {
        QString cur;
        bool quote = false;
        QChar qc;
        for (QChar c : picture) {
            if (quote) {
                if (c == qc)
                    quote = false;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = true;
                qc = c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
                continue;
            }
            cur += c;
        }
        sections << cur;
    }
    QString sectionText = sections.value(0);
    bool negativeSection = false;
    // A non-empty negative section replaces the minus sign and is formatted with the magnitude.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        sectionText = sections.at(1);
        negativeSection = true;
    }
    PictureSection sec = parseSection(sectionText);
    if (!std::isfinite(value))
        return QString::number(value);
    // Round half away from zero at the last shown decimal.
    const double factor = std::pow(10.0, sec.maxFrac);
    // Rounds the magnitude to maxFrac places. The tiny offset is added only when the scaled value
    // exceeds 1 and lifts values that double holds just below a half.
    double rounded
        = std::round(std::fabs(value) * factor + 1e-9 * (std::fabs(value) * factor > 1 ? 1 : 0))
          / factor;
    // The zero section applies when the value rounds to 0, including small negatives.
    if (rounded == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        sec = parseSection(sections.at(2));
        negativeSection = true;
    }
    if (!sec.hasDigits)
        return sec.prefix;
    QString digits = QString::number(rounded, 'f', sec.maxFrac);
    QString intDigits = digits;
    QString frac;
    int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intDigits = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    while (frac.size() > sec.minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // A zero integer part is dropped when the picture has no '0' in its integer part, so "#.##"
    // prints 0.5 with no leading zero.
    if (intDigits == QLatin1String("0") && sec.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < sec.minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Groups from the right every three digits: with '.' as separator, 1234567 becomes
    // "1.234.567".
    if (sec.thousands && intDigits.size() > 3) {
        QString grouped;
        int count = 0;
        for (int i = intDigits.size() - 1; i >= 0; --i) {
            grouped.prepend(intDigits[i]);
            if (++count % 3 == 0 && i > 0)
                grouped.prepend(settings.thousandSeparator);
        }
        intDigits = grouped;
    }
    QString out = intDigits;
    if (!frac.isEmpty())
        out += settings.decimalSeparator + frac;
    // A result left with no digits, such as 0 under "#.##", prints "0".
    if (out.isEmpty())
        out = QStringLiteral("0");
    // A minus shows only when no negative or zero section took over and the value does not round
    // to zero. Under "0.00", -0.001 prints as 0 and 00 around the separator, with no sign.
    const bool showMinus = value < 0 && !negativeSection && rounded != 0;
    return (showMinus ? QStringLiteral("-") : QString()) + sec.prefix + out + sec.suffix;
}

QString formatDateTimePicture(const QString &picture, const QDateTime &value)
{
    // Letters are read case-insensitively: d for day or weekday, m for month or minute, y for
    // year, h, n and s for time, z for milliseconds. Quoted text is copied literally.
    const QDate d = value.date();
    const QTime t = value.time();
    static const char *shortMonths[]
        = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    static const char *longMonths[] = {"janeiro",
                                       "fevereiro",
                                       "março",
                                       "abril",
                                       "maio",
                                       "junho",
                                       "julho",
                                       "agosto",
                                       "setembro",
                                       "outubro",
                                       "novembro",
                                       "dezembro"};
    static const char *shortDays[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    static const char *longDays[] = {"domingo",
                                     "segunda-feira",
                                     "terça-feira",
                                     "quarta-feira",
                                     "quinta-feira",
                                     "sexta-feira",
                                     "sábado"};
    const QString p = picture;
    QString out;
    bool lastWasHour = false;
    int i = 0;
    auto count = [&](QChar c) {
        int n = 0;
        while (i + n < p.size() && p[i + n].toLower() == c)
            ++n;
        return n;
    };
    // "h" gives 7, "hh" gives 07.
    auto number = [](int value, int letters) {
        return letters == 1 ? QString::number(value)
                            : QString::number(value).rightJustified(2, QLatin1Char('0'));
    };
    while (i < p.size()) {
        QChar c = p[i];
        QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = p.indexOf(c, i + 1);
            if (end < 0)
                end = p.size();
            out += p.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            int n = count(lc);
            // dayOfWeek runs from 1 for Monday to 7 for Sunday; % 7 maps Sunday to 0, the index of
            // domingo.
            int dow = d.dayOfWeek() % 7;
            switch (n) {
            case 1:
            case 2:
                out += number(d.day(), n);
                break;
            case 3:
                out += QString::fromUtf8(shortDays[dow]);
                break;
            case 4:
                out += QString::fromUtf8(longDays[dow]);
                break;
            default:
                // Five or more d's print the whole date.
                out += d.toString(QStringLiteral("dd/MM/yyyy"));
                break;
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            int n = count(lc);
            // m right after an hour, with only ':' or spaces between, means minutes: "hh:mm" shows
            // the minute while "dd/mm" shows the month.
            if (lastWasHour && n <= 2) {
                out += number(t.minute(), n);
            } else {
                switch (n) {
                case 1:
                case 2:
                    out += number(d.month(), n);
                    break;
                case 3:
                    out += QString::fromUtf8(shortMonths[d.month() - 1]);
                    break;
                default:
                    out += QString::fromUtf8(longMonths[d.month() - 1]);
                    break;
                }
            }
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            int n = count(lc);
            // Up to two y's print the year modulo 100 with two digits; more print it padded to
            // four.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
            int n = count(lc);
            const int value = lc == QLatin1Char('h')
                                  ? t.hour()
                                  : (lc == QLatin1Char('n') ? t.minute() : t.second());
            out += number(value, n);
            i += n;
            lastWasHour = lc == QLatin1Char('h');
            continue;
        }
        if (lc == QLatin1Char('z')) {
            int n = count(lc);
            // Three or more z's pad milliseconds to three digits; fewer leave them unpadded, so 5
            // ms prints "005" or "5".
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0'))
                          : QString::number(t.msec());
            i += n;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        out += c;
        // Any other character ends the minute context, except ':' and ' ', which may separate an
        // hour from its minutes.
        if (c != QLatin1Char(':') && c != QLatin1Char(' '))
            lastWasHour = false;
        ++i;
    }
    return out;
}

} // namespace platform::db
