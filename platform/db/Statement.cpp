/*
 * Wraps one Firebird statement through its object API. setSql rewrites named parameters to
 * positions, and prepare asks the server for the input and output descriptions and caches them
 * with the output layout. execute turns each Param into a typed input message, then opens a cursor
 * for selects or runs once otherwise. Rows are decoded from one output buffer into QVariants, and
 * blobs are read and written in the statement's transaction. execute closes and prepares, and
 * unprepare closes, so handles are released in order; Savepoint runs its SQL through a statement
 * the database keeps.
 */
#include "platform/db/Statement.h"

#include "platform/db/Charset.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbClient.h"
#include "platform/db/ParamRewrite.h"
#include "platform/db/Transaction.h"

#include <cstring>
#include <limits>

namespace platform::db {

namespace {

// ISC_DATE counts days from 1858-11-17 (Julian day 2400001).
constexpr qint64 kIscDateEpoch = 2400001;
// Cap on a text parameter's bytes; longer values are refused, not truncated.
constexpr unsigned kMaxVarchar = 32765;
// Blob segment size for both reading and writing.
constexpr unsigned kSegment = 32768;

ISC_DATE encodeDate(const QDate &date)
{
    return static_cast<ISC_DATE>(date.toJulianDay() - kIscDateEpoch);
}

QDate decodeDate(ISC_DATE date)
{
    return QDate::fromJulianDay(static_cast<qint64>(date) + kIscDateEpoch);
}

// ISC_TIME counts tenths of a millisecond: 00:00:01.5 is 1500 ms and encodes as 15000; decoding
// divides by 10 and drops finer digits.
ISC_TIME encodeTime(const QTime &time)
{
    return static_cast<ISC_TIME>(time.msecsSinceStartOfDay()) * 10;
}

QTime decodeTime(ISC_TIME time)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

// Reads segments until the server reports no more data. A segment may be shorter than the buffer,
// so only the bytes received are appended.
QByteArray readBlob(Database &db, Transaction &tr, ISC_QUAD id)
{
    fb::Status status(&db);
    fb::Ref<Firebird::IBlob> blob(
        db.attachment()->openBlob(status.get(), tr.handle(), &id, 0, nullptr));
    status.check();
    QByteArray data;
    char buffer[kSegment];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(status.get(), sizeof buffer, buffer, &got);
        status.check();
        if (rc == Firebird::IStatus::RESULT_NO_DATA)
            break;
        data.append(buffer, got);
    }
    blob->close(status.get());
    status.check();
    blob.release(); // close() released it
    return data;
}

// Writes in kSegment pieces: 70000 bytes go as 32768, 32768 and 4464. An empty array creates an
// empty blob. The returned id is what the parameter message carries.
ISC_QUAD writeBlob(Database &db, Transaction &tr, const QByteArray &data)
{
    fb::Status status(&db);
    ISC_QUAD id{};
    fb::Ref<Firebird::IBlob> blob(
        db.attachment()->createBlob(status.get(), tr.handle(), &id, 0, nullptr));
    status.check();
    for (qsizetype pos = 0; pos < data.size(); pos += kSegment) {
        const auto len = static_cast<unsigned>(std::min<qsizetype>(kSegment, data.size() - pos));
        blob->putSegment(status.get(), len, data.constData() + pos);
        status.check();
    }
    blob->close(status.get());
    status.check();
    blob.release();
    return id;
}

} // namespace

namespace detail {

// One input field as it will travel: its SQL type and its bytes. Values of
// a fixed size are held in place, a text as its bytes (the length the
// message carries before them is written with them): a row's values are
// put together without a trip to the heap each.
struct InField
{
    unsigned type = SQL_NULL;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    bool null = true;
    bool varying = false; // data is a text's bytes
    unsigned fixedSize = 0;
    // Room for the largest fixed value, an 8-byte integer, double or timestamp; setFixed's
    // static_assert holds to it.
    char fixed[8] = {};
    QByteArray data;

    template<typename T>
    void setFixed(T value)
    {
        static_assert(sizeof value <= sizeof fixed);
        std::memcpy(fixed, &value, sizeof value);
        fixedSize = sizeof value;
    }
    // The bytes the message carries for a value that is not null.
    void copyTo(char *target) const
    {
        // A text goes as a 2-byte length followed by its bytes, so the declared length in the
        // layout must cover its size.
        if (varying) {
            const auto size = static_cast<ISC_USHORT>(data.size());
            std::memcpy(target, &size, sizeof size);
            std::memcpy(target + sizeof size, data.constData(), size_t(size));
        } else {
            std::memcpy(target, fixed, fixedSize);
        }
    }
};

} // namespace detail

namespace {

using detail::InField;

// Refuses texts over kMaxVarchar bytes. The declared length rounds up to the next multiple of 64
// above the size: 0 bytes gives 64, 70 gives 128, 64 gives 128; near the cap it stops at
// kMaxVarchar.
InField varchar(const QByteArray &bytes, unsigned charset, const QString &name)
{
    if (static_cast<unsigned>(bytes.size()) > kMaxVarchar)
        throw DbError(DbError::Category::Conversion,
                      QStringLiteral("O valor do campo \"%1\" é longo demais (%2 bytes)")
                          .arg(name)
                          .arg(bytes.size()));
    InField f;
    f.type = SQL_VARYING;
    // Declared a little longer than the value (the server reads the length
    // the value carries), so texts of similar length share a message layout.
    constexpr qsizetype kStep = 64;
    f.length = static_cast<unsigned>(
        std::min<qsizetype>((bytes.size() / kStep + 1) * kStep, kMaxVarchar));
    f.charset = charset;
    f.null = false;
    f.varying = true;
    f.data = bytes;
    return f;
}

InField integerField(unsigned type, qint64 value)
{
    InField f;
    f.type = type;
    f.null = false;
    // Any type but SQL_LONG becomes a 64-bit integer.
    if (type == SQL_LONG) {
        f.length = 4;
        f.setFixed(static_cast<ISC_LONG>(value));
    } else {
        f.type = SQL_INT64;
        f.length = 8;
        f.setFixed(static_cast<ISC_INT64>(value));
    }
    return f;
}

bool isIntegerType(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

bool parseBoolean(const QVariant &v)
{
    // Only strings are matched by text: after trimming and upper-casing, T, TRUE, S and 1 are true
    // and anything else is false. Other types follow QVariant::toBool.
    if (v.metaType() == QMetaType::fromType<QString>()) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("S")
               || s == QLatin1String("1");
    }
    return v.toBool();
}

QString paramLabel(const Param &p, int position)
{
    // Labels an unnamed parameter by its 1-based position for error messages.
    return p.label().isEmpty() ? QStringLiteral("parâmetro %1").arg(position + 1) : p.label();
}

} // namespace

Statement::Statement(Database &database, Transaction *transaction)
    : m_database(&database)
    , m_transaction(transaction)
{
    // Registers the Decimal meta type used by decode and execute, then registers this statement
    // with its database; the destructor undoes the latter.
    Decimal::registerMetaType();
    database.registerStatement(this);
}

Statement::~Statement()
{
    // Releases the server handles before unregistering.
    releaseHandles();
    if (m_database)
        m_database->unregisterStatement(this);
}

Database *Statement::database() const
{
    return m_database;
}

Transaction *Statement::transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->defaultTransaction() : nullptr;
}

void Statement::setTransaction(Transaction *transaction)
{
    close();
    m_transaction = transaction;
}

Transaction &Statement::activeTransaction(bool recover) const
{
    // With recover set, the database first gets a chance to recover a lost connection; decode
    // passes false while reading blobs mid-fetch. An inactive transaction whose work was lost
    // raises a lost-connection error, kept apart from one that is simply not started.
    if (recover && m_database)
        m_database->recoverIfLost();
    Transaction *tr = transaction();
    if (!tr)
        throw DbError(DbError::Category::Usage, QStringLiteral("O comando não tem transação"));
    if (!tr->inTransaction()) {
        if (tr->workLost())
            throw DbError::lostConnection(
                QStringLiteral("o trabalho da transação se perdeu com a conexão"));
        throw DbError(DbError::Category::Transaction, QStringLiteral("A transação não está ativa"));
    }
    return *tr;
}

void Statement::setSql(const QString &sql)
{
    // A null m_rewritten means no SQL has been processed yet, so even equal text is handled the
    // first time; setParamCheck clears it to force a new rewrite.
    if (sql == m_sql && !m_rewritten.isNull())
        return;
    unprepare();
    m_sql = sql;
    if (m_paramCheck) {
        const RewrittenSql r = rewriteNamedParams(sql);
        m_rewritten = r.sql;
        m_positions = r.positions;
        m_executeBlock = r.executeBlock;
    } else {
        // Without parameter checking the text goes unchanged and is handled as a block whose
        // positions are learned at prepare.
        m_rewritten = sql;
        m_positions.clear();
        m_executeBlock = true;
    }
    m_params.reset(m_positions);
    mapPositions();
    m_columns.clear();
    m_outSlots.clear();
    m_row.clear();
    // There is no cursor yet, so reading before execute finds the end of data.
    m_eof = true;
}

void Statement::mapPositions()
{
    // Caches where each named position sits in the parameter list. It stores -1 for unnamed
    // positions and for names the list lacks, which execute then looks up by name.
    m_positionIndex.assign(std::size_t(m_positions.size()), -1);
    for (qsizetype i = 0; i < m_positions.size(); ++i)
        if (!m_positions.at(i).isEmpty())
            m_positionIndex[std::size_t(i)] = m_params.indexOf(m_positions.at(i));
}

void Statement::setParamCheck(bool on)
{
    if (on == m_paramCheck)
        return;
    m_paramCheck = on;
    const QString sql = m_sql;
    m_sql.clear();
    m_rewritten = QString();
    setSql(sql);
}

// Does nothing while a handle exists. It prepares in the active transaction, then reads the
// statement type, the input descriptions and the output columns. Any failure after the handle
// exists unprepares, so no half-described state remains.
void Statement::prepare()
{
    if (m_statement)
        return;
    if (!m_database)
        throw DbError(DbError::Category::Usage, QStringLiteral("O comando não tem banco de dados"));
    if (m_rewritten.trimmed().isEmpty())
        throw DbError(DbError::Category::Usage, QStringLiteral("O comando SQL está vazio"));
    Transaction &tr = activeTransaction();
    const QByteArray text = encodeText(m_rewritten, m_database->charset(), QStringLiteral("SQL"));
    fb::Status status(m_database);
    Firebird::IStatement *stmt
        = m_database->attachment()->prepare(status.get(),
                                            tr.handle(),
                                            static_cast<unsigned>(text.size()),
                                            text.constData(),
                                            3,
                                            Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    m_statement = stmt;
    try {
        m_inMeta = m_statement->getInputMetadata(status.get());
        status.check();
        m_outMeta = m_statement->getOutputMetadata(status.get());
        status.check();

        switch (m_statement->getType(status.get())) {
        case isc_info_sql_stmt_select:
            m_type = StatementType::Select;
            break;
        case isc_info_sql_stmt_select_for_upd:
            m_type = StatementType::SelectForUpdate;
            break;
        case isc_info_sql_stmt_insert:
            m_type = StatementType::Insert;
            break;
        case isc_info_sql_stmt_update:
            m_type = StatementType::Update;
            break;
        case isc_info_sql_stmt_delete:
            m_type = StatementType::Delete;
            break;
        case isc_info_sql_stmt_exec_procedure:
            m_type = StatementType::ExecProcedure;
            break;
        case isc_info_sql_stmt_ddl:
            m_type = StatementType::Ddl;
            break;
        default:
            m_type = StatementType::Other;
            break;
        }
        status.check();

        const unsigned inCount = m_inMeta->getCount(status.get());
        status.check();
        // What the server expects of each parameter does not change until the
        // next prepare: read once, not on every execute.
        m_inDescribed.clear();
        m_inDescribed.reserve(inCount);
        for (unsigned i = 0; i < inCount; ++i) {
            InDescription d;
            // The low type bit is Firebird's nullable flag; clearing it lets types be compared
            // plainly.
            d.type = m_inMeta->getType(status.get(), i) & ~1u;
            d.subType = m_inMeta->getSubType(status.get(), i);
            d.length = m_inMeta->getLength(status.get(), i);
            d.scale = m_inMeta->getScale(status.get(), i);
            status.check();
            m_inDescribed.push_back(d);
        }
        if (m_executeBlock) {
            // The block's "?" are known only now.
            m_positions = QStringList();
            for (unsigned i = 0; i < inCount; ++i)
                m_positions.append(QString());
            // The parameter list is reset only when the count changed, so values set before a
            // re-prepare survive.
            if (m_params.count() != static_cast<int>(inCount))
                m_params.reset(m_positions);
            mapPositions();
        } else if (inCount != static_cast<unsigned>(m_positions.size())) {
            throw DbError(DbError::Category::Usage,
                          QStringLiteral("O comando tem %1 parâmetros, o servidor descreveu %2")
                              .arg(m_positions.size())
                              .arg(inCount));
        }

        m_columns.clear();
        m_outSlots.clear();
        const unsigned outCount = m_outMeta->getCount(status.get());
        status.check();
        for (unsigned i = 0; i < outCount; ++i) {
            Column c;
            c.name = QString::fromUtf8(m_outMeta->getAlias(status.get(), i));
            c.fieldName = QString::fromUtf8(m_outMeta->getField(status.get(), i));
            c.relation = QString::fromUtf8(m_outMeta->getRelation(status.get(), i));
            // An expression without an alias reports an empty alias, so the field name is used
            // instead.
            if (c.name.isEmpty())
                c.name = c.fieldName;
            const unsigned type = m_outMeta->getType(status.get(), i) & ~1u;
            const int subType = m_outMeta->getSubType(status.get(), i);
            const unsigned length = m_outMeta->getLength(status.get(), i);
            const int scale = m_outMeta->getScale(status.get(), i);
            const unsigned charset = m_outMeta->getCharSet(status.get(), i);
            c.nullable = m_outMeta->isNullable(status.get(), i);
            const unsigned offset = m_outMeta->getOffset(status.get(), i);
            const unsigned nullOffset = m_outMeta->getNullOffset(status.get(), i);
            status.check();
            m_outSlots.push_back({offset, nullOffset, type, length});
            // The server reports scale as a negative number: a column with 2 decimals reports -2
            // and is stored as scale 2.
            c.scale = scale < 0 ? -scale : 0;
            c.size = static_cast<int>(length);
            switch (type) {
            case SQL_SHORT:
                c.type = SqlType::SmallInt;
                break;
            case SQL_LONG:
                c.type = SqlType::Integer;
                break;
            case SQL_INT64:
                c.type = SqlType::BigInt;
                break;
            case SQL_FLOAT:
                c.type = SqlType::Float;
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                c.type = SqlType::Double;
                break;
            case SQL_TYPE_DATE:
                c.type = SqlType::Date;
                break;
            case SQL_TYPE_TIME:
                c.type = SqlType::Time;
                break;
            case SQL_TIMESTAMP:
                c.type = SqlType::Timestamp;
                break;
            case SQL_TEXT:
            case SQL_VARYING:
                c.type = type == SQL_TEXT ? SqlType::Char : SqlType::VarChar;
                c.binaryText = (charset & 0xFF) == 1;
                // The size becomes characters by dividing bytes by the charset's width: 40 bytes
                // at 4 bytes a character gives 10.
                if (!c.binaryText)
                    c.size = static_cast<int>(length) / bytesPerChar(m_database->charset());
                break;
            case SQL_BLOB:
                c.type = subType == 1 ? SqlType::TextBlob : SqlType::Blob;
                break;
            case SQL_BOOLEAN:
                c.type = SqlType::Boolean;
                break;
            case SQL_NULL:
                c.type = SqlType::Null;
                break;
            default:
                c.type = SqlType::Unknown;
                break;
            }
            m_columns.append(c);
        }
        const unsigned outLength = m_outMeta->getMessageLength(status.get());
        status.check();
        // One zeroed buffer sized to the whole output message, reused for every fetched row.
        m_outBuffer = QByteArray(static_cast<qsizetype>(outLength), '\0');
    } catch (...) {
        unprepare();
        throw;
    }
}

// Closes the cursor first, then drops the cached input descriptions and input layout, the metadata
// and the statement handle. If free fails, the interface is released directly so it is not leaked.
void Statement::unprepare()
{
    close();
    m_inDescribed.clear();
    m_inLayoutParts.clear();
    m_inOffsets.clear();
    if (m_inLayout) {
        m_inLayout->release();
        m_inLayout = nullptr;
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_statement) {
        fb::Status status(m_database);
        m_statement->free(status.get());
        if (status.failed())
            m_statement->release();
        m_statement = nullptr;
    }
    m_type = StatementType::Unknown;
}

void Statement::releaseHandles()
{
    unprepare();
}

void Statement::abandonHandles()
{
    // Unprepares and then records whether a cursor was open with rows left, so the next call to
    // next() reports a lost connection instead of a plain end.
    const bool open = m_cursor != nullptr && !m_eof;
    unprepare();
    m_cursorLost = open;
}

StatementType Statement::type()
{
    // Both type and plan prepare on demand.
    prepare();
    return m_type;
}

QString Statement::plan()
{
    prepare();
    fb::Status status;
    const char *text = m_statement->getPlan(status.get(), false);
    status.check();
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

void Statement::close()
{
    // Also clears a pending lost-cursor mark; if closing the cursor fails, the cursor is released
    // directly.
    m_cursorLost = false;
    if (m_cursor) {
        fb::Status status(m_database);
        m_cursor->close(status.get());
        if (status.failed())
            m_cursor->release();
        m_cursor = nullptr;
    }
    m_row.clear();
    m_eof = true;
}

// Runs in this order: close any cursor, check the transaction, prepare, build the input message,
// then open a cursor for a select or execute once for anything else.
void Statement::execute(RowCount rowCount)
{
    close();
    Transaction &tr = activeTransaction();
    prepare();
    if (m_type != StatementType::Select && m_type != StatementType::SelectForUpdate) {
        // Whatever this changes would be committed without the work that
        // went before it, lost with the connection.
        if (tr.workLost())
            throw DbError::lostConnection(
                QStringLiteral("o trabalho da transação se perdeu com a conexão"));
        // Records that the transaction now holds changes.
        tr.noteWork();
    }
    fb::Status status(m_database);

    // The message carries each value in the type it has on our side; the
    // server converts to the column's type. Nulls and blobs follow the
    // described type.
    const int count = static_cast<int>(m_positions.size());
    std::vector<InField> &fields = m_inFields;
    fields.assign(static_cast<size_t>(count), InField());
    const Charset cs = m_database->charset();
    for (int i = 0; i < count; ++i) {
        const QString &name = m_positions.at(i);
        const int index = m_positionIndex.at(std::size_t(i));
        // An unnamed position takes the parameter at the same index; a named one uses the cached
        // index, or a lookup by name when that index is -1.
        const Param &p = name.isEmpty() ? m_params[i]
                         : index >= 0    ? m_params[index]
                                         : m_params.byName(name);
        const InDescription &describedIn = m_inDescribed.at(static_cast<size_t>(i));
        const unsigned described = describedIn.type;
        const int describedSub = describedIn.subType;
        InField &f = fields[static_cast<size_t>(i)];
        const QVariant &v = p.value();
        const QString label = paramLabel(p, i);
        const QMetaType mt = v.metaType();

        // Invalid dates, times and timestamps go as null.
        bool isNull = p.isNull();
        if (!isNull && (mt == QMetaType::fromType<QDate>() && !v.toDate().isValid()))
            isNull = true;
        if (!isNull && (mt == QMetaType::fromType<QTime>() && !v.toTime().isValid()))
            isNull = true;
        if (!isNull && (mt == QMetaType::fromType<QDateTime>() && !v.toDateTime().isValid()))
            isNull = true;
        if (isNull) {
            // A null still needs a concrete type: a described SQL_NULL becomes a varchar, texts
            // get length 1, and other types keep the described length and scale.
            f.type = described == SQL_NULL ? SQL_VARYING : described;
            f.subType = describedSub;
            f.length = f.type == SQL_VARYING || f.type == SQL_TEXT ? 1 : describedIn.length;
            f.scale = describedIn.scale;
            f.null = true;
            continue;
        }

        // A blob column gets the value written as a new blob in this transaction first, and the
        // message carries its id. Byte arrays go as they are, a Decimal as its text, and anything
        // else as encoded text.
        if (described == SQL_BLOB) {
            QByteArray content;
            if (mt == QMetaType::fromType<QByteArray>())
                content = v.toByteArray();
            else if (mt == QMetaType::fromType<Decimal>())
                content = v.value<Decimal>().toString().toLatin1();
            else
                content = encodeText(v.toString(), cs, label);
            f.type = SQL_BLOB;
            f.subType = describedSub;
            f.length = sizeof(ISC_QUAD);
            f.null = false;
            f.setFixed(writeBlob(*m_database, tr, content));
            continue;
        }
        // Boolean columns take parseBoolean's reading of any value type.
        if (described == SQL_BOOLEAN) {
            f.type = SQL_BOOLEAN;
            f.length = 1;
            f.null = false;
            f.setFixed(static_cast<FB_BOOLEAN>(parseBoolean(v) ? FB_TRUE : FB_FALSE));
            continue;
        }

        // Other values go in their own type and the server converts them. Strings go as varchar in
        // the connection charset, byte arrays as binary or text by blob kind, small integers as
        // 32-bit and wider ones as 64-bit.
        switch (mt.id()) {
        case QMetaType::QString:
        case QMetaType::QChar:
            f = varchar(encodeText(v.toString(), cs, label), charsetId(cs), label);
            break;
        case QMetaType::QByteArray:
            f = varchar(v.toByteArray(),
                        p.blobKind() == BlobKind::Text ? charsetId(cs) : charsetId(Charset::Octets),
                        label);
            break;
        case QMetaType::Bool:
            // A bool goes as 1 or 0 to an integer column, and as T or F text to any other.
            if (isIntegerType(described))
                f = integerField(SQL_LONG, v.toBool() ? 1 : 0);
            else
                f = varchar(v.toBool() ? "T" : "F", charsetId(cs), label);
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            f = integerField(SQL_LONG, v.toInt());
            break;
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
            f = integerField(SQL_INT64, v.toLongLong());
            break;
        case QMetaType::ULongLong:
            // Values above the signed 64-bit maximum are refused, not wrapped.
            if (v.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                throw DbError(DbError::Category::Conversion,
                              QStringLiteral("Valor fora do intervalo no campo \"%1\"").arg(label));
            f = integerField(SQL_INT64, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            f.type = SQL_DOUBLE;
            f.length = 8;
            f.null = false;
            f.setFixed(v.toDouble());
            break;
        case QMetaType::QDate:
            f.type = SQL_TYPE_DATE;
            f.length = 4;
            f.null = false;
            f.setFixed(encodeDate(v.toDate()));
            break;
        case QMetaType::QTime:
            f.type = SQL_TYPE_TIME;
            f.length = 4;
            f.null = false;
            f.setFixed(encodeTime(v.toTime()));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            f.type = SQL_TIMESTAMP;
            f.length = 8;
            f.null = false;
            const ISC_TIMESTAMP stamp{encodeDate(dt.date()), encodeTime(dt.time())};
            f.setFixed(stamp);
            break;
        }
        default:
            // A Decimal goes as its unscaled integer with a negative scale: one with unscaled()
            // 1234 and scale() 2 travels as 1234 with scale -2.
            if (mt == QMetaType::fromType<Decimal>()) {
                const Decimal d = v.value<Decimal>();
                f = integerField(SQL_INT64, d.unscaled());
                f.scale = -d.scale();
            } else if (v.canConvert<QString>()) {
                f = varchar(encodeText(v.toString(), cs, label), charsetId(cs), label);
            } else {
                throw DbError(DbError::Category::Usage,
                              QStringLiteral("Tipo de valor não suportado no campo \"%1\": %2")
                                  .arg(label, QString::fromLatin1(mt.name())));
            }
            break;
        }
    }

    // The message layout follows the values' types and sizes; rows written
    // one after another mostly keep them, so the last layout is reused.
    // Compared in place: this runs for every row written.
    auto sameLayout = [&] {
        if (!m_inLayout || m_inLayoutParts.size() != fields.size())
            return false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const InField &f = fields[i];
            const InDescription &part = m_inLayoutParts[i];
            if (part.type != f.type || part.subType != f.subType || part.length != f.length
                || part.scale != f.scale || part.charset != f.charset)
                return false;
        }
        return true;
    };
    if (count > 0 && !sameLayout()) {
        if (m_inLayout) {
            m_inLayout->release();
            m_inLayout = nullptr;
        }
        m_inLayoutParts.clear();
        fb::Ref<Firebird::IMetadataBuilder> builder(
            fb::master()->getMetadataBuilder(status.get(), static_cast<unsigned>(count)));
        status.check();
        for (int i = 0; i < count; ++i) {
            const InField &f = fields[static_cast<size_t>(i)];
            const auto idx = static_cast<unsigned>(i);
            // The low bit marks each part nullable, so the null flag written with each value is
            // honored.
            builder->setType(status.get(), idx, f.type | 1u);
            builder->setSubType(status.get(), idx, f.subType);
            builder->setLength(status.get(), idx, f.length);
            builder->setScale(status.get(), idx, f.scale);
            builder->setCharSet(status.get(), idx, f.charset);
            status.check();
        }
        fb::Ref<Firebird::IMessageMetadata> layout(builder->getMetadata(status.get()));
        status.check();
        const unsigned length = layout->getMessageLength(status.get());
        status.check();
        std::vector<std::pair<unsigned, unsigned>> offsets;
        offsets.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const auto idx = static_cast<unsigned>(i);
            const unsigned offset = layout->getOffset(status.get(), idx);
            const unsigned nullOffset = layout->getNullOffset(status.get(), idx);
            status.check();
            offsets.emplace_back(offset, nullOffset);
        }
        // The layout, its parts, its offsets and its length are stored together, so the next call
        // compares and writes against the same layout.
        m_inLayout = layout.release();
        m_inLayoutParts.reserve(fields.size());
        for (const InField &f : fields)
            m_inLayoutParts.push_back({f.type, f.subType, f.length, f.scale, f.charset});
        m_inOffsets = std::move(offsets);
        m_inLength = length;
    }
    Firebird::IMessageMetadata *inMeta = count > 0 ? m_inLayout : nullptr;
    // The message buffer is kept from one execute to the next.
    std::vector<char> &inBuffer = m_inBuffer;
    if (count > 0) {
        // Zeroed on each execute. Each part gets its null flag, -1 for null and 0 otherwise, and
        // when not null its bytes at the layout's offset.
        inBuffer.assign(static_cast<size_t>(m_inLength), '\0');
        for (int i = 0; i < count; ++i) {
            const InField &f = fields[static_cast<size_t>(i)];
            const auto [offset, nullOffset] = m_inOffsets[static_cast<size_t>(i)];
            const short nullFlag = f.null ? -1 : 0;
            std::memcpy(inBuffer.data() + nullOffset, &nullFlag, sizeof nullFlag);
            if (!f.null)
                f.copyTo(inBuffer.data() + offset);
        }
    }

    // A statement without parameters passes null metadata and null data.
    auto *inData = count > 0 && !inBuffer.empty() ? inBuffer.data() : nullptr;
    m_rowsAffected = 0;
    if (m_type == StatementType::Select || m_type == StatementType::SelectForUpdate) {
        m_cursor = m_statement->openCursor(
            status.get(), tr.handle(), inMeta, inData, m_outMeta, 0);
        status.check();
        // The first row is fetched at once, so row() holds it when execute returns, and eof() is
        // already true for an empty result.
        m_eof = false;
        next();
        return;
    }
    // An execute procedure or RETURNING writes its single row into the output buffer.
    const bool hasOutput = !m_columns.isEmpty();
    m_statement->execute(status.get(),
                         tr.handle(),
                         inMeta,
                         inData,
                         hasOutput ? m_outMeta : nullptr,
                         hasOutput ? m_outBuffer.data() : nullptr);
    status.check();
    // NotCounted skips the extra server call and leaves rowsAffected at -1.
    if (rowCount == RowCount::Counted) {
        m_rowsAffected = static_cast<qint64>(m_statement->getAffectedRecords(status.get()));
        status.check();
    } else {
        m_rowsAffected = -1;
    }
    // The single output row is decoded now; with no cursor, the next call to next() ends it.
    if (hasOutput) {
        m_eof = false;
        fetchRow();
    } else {
        m_eof = true;
    }
}

bool Statement::next()
{
    // A cursor lost with the connection is reported once as a connection error; after that the
    // statement is at the end.
    if (m_cursorLost) {
        m_cursorLost = false;
        m_row.clear();
        m_eof = true;
        throw DbError(DbError::Category::Connection,
                      DbError::connectionLostMessage(),
                      static_cast<int>(isc_lost_db_connection));
    }
    if (!m_cursor || m_eof) {
        // The single row of an execute procedure or "returning" is gone.
        m_row.clear();
        m_eof = true;
        return false;
    }
    fb::Status status(m_database);
    const int rc = m_cursor->fetchNext(status.get(), m_outBuffer.data());
    status.check();
    if (rc == Firebird::IStatus::RESULT_NO_DATA) {
        m_row.clear();
        m_eof = true;
        return false;
    }
    fetchRow();
    return true;
}

void Statement::fetchRow()
{
    // Decodes every column at once, so value() works from m_row without reading the buffer again.
    m_row.clear();
    m_row.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_row.append(decode(i));
}

QVariant Statement::decode(int index)
{
    const OutSlot &slot = m_outSlots.at(static_cast<std::size_t>(index));
    const unsigned offset = slot.offset;
    const unsigned nullOffset = slot.nullOffset;
    const unsigned type = slot.type;
    const unsigned length = slot.length;
    const char *base = m_outBuffer.constData();
    short nullFlag = 0;
    std::memcpy(&nullFlag, base + nullOffset, sizeof nullFlag);
    // A non-zero null flag means NULL, whatever the buffer's bytes hold.
    if (nullFlag != 0)
        return QVariant();
    const char *p = base + offset;
    const Column &c = m_columns.at(index);
    auto read = [p](auto value) {
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    auto scaled = [&c](qint64 raw) -> QVariant {
        return QVariant::fromValue(Decimal(raw, c.scale));
    };
    switch (type) {
    case SQL_SHORT: {
        const auto v = read(ISC_SHORT{});
        // Scaled integers become Decimal, so raw 1234 with scale 2 gives Decimal(1234, 2);
        // unscaled ones become int or qlonglong.
        return c.scale > 0 ? scaled(v) : QVariant(static_cast<int>(v));
    }
    case SQL_LONG: {
        const auto v = read(ISC_LONG{});
        return c.scale > 0 ? scaled(v) : QVariant(static_cast<int>(v));
    }
    case SQL_INT64: {
        const auto v = read(ISC_INT64{});
        return c.scale > 0 ? scaled(v) : QVariant(static_cast<qlonglong>(v));
    }
    case SQL_FLOAT:
        return QVariant(static_cast<double>(read(float{})));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QVariant(read(double{}));
    case SQL_TYPE_DATE:
        return QVariant(decodeDate(read(ISC_DATE{})));
    case SQL_TYPE_TIME:
        return QVariant(decodeTime(read(ISC_TIME{})));
    case SQL_TIMESTAMP: {
        // A timestamp holds the date followed right after by the time.
        const auto d = read(ISC_DATE{});
        ISC_TIME t = 0;
        std::memcpy(&t, p + sizeof(ISC_DATE), sizeof t);
        return QVariant(QDateTime(decodeDate(d), decodeTime(t)));
    }
    case SQL_BOOLEAN:
        return QVariant(read(FB_BOOLEAN{}) != FB_FALSE);
    case SQL_TEXT: {
        QByteArray bytes(p, static_cast<qsizetype>(length));
        // Binary text comes back as bytes, untouched and with its padding.
        if (c.binaryText)
            return bytes;
        // CHAR comes padded to its size; the padding is not part of the value.
        qsizetype end = bytes.size();
        while (end > 0 && bytes.at(end - 1) == ' ')
            --end;
        bytes.truncate(end);
        return decodeText(bytes, m_database->charset());
    }
    case SQL_VARYING: {
        const auto len = read(ISC_USHORT{});
        const QByteArray bytes(p + sizeof(ISC_USHORT), len);
        if (c.binaryText)
            return bytes;
        return decodeText(bytes, m_database->charset());
    }
    case SQL_BLOB: {
        // Blobs are read at decode time in the statement's transaction, without attempting
        // recovery; a text blob is decoded in the connection charset.
        const QByteArray data = readBlob(*m_database, activeTransaction(false), read(ISC_QUAD{}));
        if (c.type == SqlType::TextBlob)
            return decodeText(data, m_database->charset());
        return data;
    }
    default:
        return QVariant();
    }
}

int Statement::columnIndex(const QString &name) const
{
    // Compares names case-insensitively; the first match wins when names repeat.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Statement::value(int index) const
{
    // Valid only while a row is held; at the end m_row is empty and any index raises.
    if (index < 0 || index >= m_row.size())
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Coluna %1 fora do resultado").arg(index));
    return m_row.at(index);
}

QVariant Statement::value(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Campo não encontrado: %1").arg(name));
    return value(i);
}

Savepoint::Savepoint(Database &database, Transaction *transaction, const QString &name)
    : m_database(database)
    , m_transaction(transaction)
    , m_name(name)
{
    // Creating the object sets the savepoint at once in the given transaction.
    run(QStringLiteral("savepoint %1").arg(m_name));
}

Savepoint::~Savepoint()
{
    // Rolls back to the savepoint unless release or rollback already ran; errors are swallowed so
    // the destructor never throws.
    if (m_finished)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Savepoint::release()
{
    // Marked finished before running, so if the release itself fails the destructor does not also
    // roll back.
    m_finished = true;
    run(QStringLiteral("release savepoint %1 only").arg(m_name));
}

void Savepoint::rollback()
{
    m_finished = true;
    run(QStringLiteral("rollback to savepoint %1").arg(m_name));
}

void Savepoint::run(const QString &sql)
{
    // Kept by the connection: an apply takes and releases a savepoint every time.
    Statement &statement = m_database.keptStatement(sql);
    // setTransaction closes the kept statement first; the statement then runs without counting
    // rows.
    statement.setTransaction(m_transaction);
    statement.execute(RowCount::NotCounted);
}

} // namespace platform::db
