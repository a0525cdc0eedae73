// ctest-labels: db
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>

#include <ibase.h>

#include <vector>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// Holds the one database that every test in the suite connects to. SetUpTestSuite creates it and
// TearDownTestSuite drops it. Rows that a test commits stay there for the tests that run after it,
// so the tests that commit use ids no other test uses (10, 20–22, 30, 40, 41, 50, 51, 60–62), and
// types_t rows take fresh ids from the generator.
std::unique_ptr<TestDatabase> g_db;

// Read-committed, record-version, no-wait parameter words for Transaction::setParams. With nowait,
// a row locked by another transaction is reported at once as an error instead of being waited for,
// and NowaitLockConflictIsAClearError depends on that.
const QStringList kNowait = {"read_committed", "rec_version", "nowait"};

// Fixture that gives each test its own connection and a transaction that is already started. Its
// default action is rollback, so work a test never commits is not kept, and parameterised cases
// can insert the same keys again.
class Client : public ::testing::Test
{
public:
    // Creates the empty database once per suite, then runs each DDL text in its own transaction:
    // start, execute, commit. Each table, generator and procedure is therefore committed before
    // the next statement is prepared, for example parent_t before child_t's reference to it.
    static void SetUpTestSuite()
    {
        g_db = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        auto db = g_db->connect();
        Transaction tr(db.get());
        for (const char *ddl : {
                 "create table types_t (id integer not null primary key,"
                 " c_smallint smallint, c_integer integer, c_bigint bigint,"
                 " c_num152 numeric(15,2), c_num184 numeric(18,4), c_dec93 decimal(9,3),"
                 " c_double double precision, c_float float,"
                 " c_date date, c_time time, c_timestamp timestamp,"
                 " c_char char(5), c_varchar varchar(40), c_flag char(1),"
                 " c_memo blob sub_type text, c_blob blob sub_type binary,"
                 " c_bool boolean, c_octets varchar(8) character set octets)",
                 "create table parent_t (id integer not null primary key,"
                 " nome varchar(20) not null unique, qtd integer check (qtd >= 0))",
                 "create table child_t (id integer not null primary key,"
                 " parent_id integer references parent_t(id))",
                 "create generator types_idgen",
                 "create procedure dobro (v integer) returns (r integer) as"
                 " declare x integer; begin x = :v * 2; r = :x; end",
             }) {
            // Restarted on each pass because commit ends the transaction, and start on an active
            // transaction throws, as RetainingFormsKeepTheTransactionActive shows.
            tr.start();
            Statement st(*db, &tr);
            // The procedure body uses :v and :x as its own variables. With parameter checking left
            // on, ':name' text becomes a bound parameter (see RepeatedNameBindsEveryPosition), so
            // the check is turned off and each DDL text is sent unchanged.
            st.setParamCheck(false);
            st.setSql(QString::fromLatin1(ddl));
            st.execute();
            tr.commit();
        }
    }
    // Drops the shared database after the suite's last test.
    static void TearDownTestSuite() { g_db.reset(); }

protected:
    // Each test connects again, and its transaction uses kNowait with rollback as the default
    // action, the action ClosingEndsTransactionsWithTheirDefaultAction shows is taken on an open
    // transaction when its connection closes.
    void SetUp() override
    {
        db = g_db->connect();
        tr = std::make_unique<Transaction>(db.get());
        tr->setParams(kNowait);
        tr->setDefaultAction(Transaction::Action::Rollback);
        tr->start();
    }
    // The transaction was built on db.get(), so it is released before the Database it points to.
    void TearDown() override
    {
        tr.reset();
        db.reset();
    }

    // Runs sql in 'in', or in the fixture's transaction when 'in' is null. It returns the first
    // column of the first row, or an invalid QVariant when the query gives no row.
    QVariant scalar(const QString &sql, Transaction *in = nullptr)
    {
        Statement st(*db, in ? in : tr.get());
        st.setSql(sql);
        st.execute();
        return st.eof() ? QVariant() : st.value(0);
    }

    // Takes the next types_idgen value. Generator increments are not undone by rollback, so each
    // call gives a number never handed out before, even across tests that rolled back.
    int nextId() { return scalar("select gen_id(types_idgen, 1) from rdb$database").toInt(); }

    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

// ---------------------------------------------------------------- values

struct RoundTrip
{
    // Test name suffix, built by the name lambda of INSTANTIATE_TEST_SUITE_P.
    const char *name;
    // Column of types_t that the value is written to. It is spliced into the SQL text, because a
    // column name cannot be a bound parameter.
    const char *column;
    // Value handed to Param::setValue. Its type may differ from the column's, as with text into an
    // integer column or a bool into char(1).
    QVariant input;
    // Value expected back; both its QMetaType and its value are compared.
    QVariant expected;
};

// Adds the RoundTrip parameter to the Client fixture, so each case gets its own connection and
// transaction.
class ClientRoundTrip : public Client, public ::testing::WithParamInterface<RoundTrip>
{
};

// Builds text whose characters are all between U+0020 and U+00F9, within Latin-1. Because 7
// divides 0xE0 (224), the values repeat every 32 characters: i = 32 gives 224 % 224 = 0, so back
// to U+0020.
QString latin1Text(int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(QChar(0x20 + (i * 7) % 0xE0));
    return s;
}

// Every byte value 0–255 in order, repeated 'repeat' times, giving 256 × repeat bytes that include
// zero bytes and high bytes.
QByteArray allBytes(int repeat)
{
    QByteArray b;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(static_cast<char>(i));
    return b;
}

// Writes one value into a fresh row and reads it back through a second statement in the same
// uncommitted transaction.
TEST_P(ClientRoundTrip, ValueComesBackAsWritten)
{
    const RoundTrip &c = GetParam();
    const int id = nextId();
    Statement ins(*db, tr.get());
    ins.setSql(QStringLiteral("insert into types_t (id, %1) values (:id, :v)").arg(c.column));
    ins.param("id").setAsInteger(id);
    ins.param("v").setValue(c.input);
    ins.execute();
    // Confirms that exactly one row was stored before it is read back.
    ASSERT_EQ(ins.rowsAffected(), 1);

    Statement sel(*db, tr.get());
    sel.setSql(QStringLiteral("select %1 from types_t where id = :id").arg(c.column));
    sel.param("id").setAsInteger(id);
    sel.execute();
    ASSERT_FALSE(sel.eof());
    const QVariant got = sel.value(0);
    // The type is checked before the value, so a value of the wrong type fails here. FlagTrue, for
    // instance, must come back as QString "T", not as bool.
    EXPECT_EQ(got.metaType(), c.expected.metaType()) << got.metaType().name();
    // Decimal results are compared through Decimal's own equality, and the text is printed when
    // they differ.
    if (c.expected.metaType() == QMetaType::fromType<Decimal>())
        EXPECT_EQ(got.value<Decimal>(), c.expected.value<Decimal>())
            << got.toString().toStdString();
    else
        EXPECT_EQ(got, c.expected);
}

// The milliseconds check that timestamps keep their sub-second part.
const QDateTime kStamp(QDate(2024, 2, 29), QTime(13, 14, 15, 678));

// Decimal(n, s) stands for n × 10^-s: Decimal(-123456, 4) is -12.3456. In NumericFromDouble, 0.1 +
// 0.2 is 0.30000000000000004 as a double, and numeric(15,2) returns Decimal(30, 2), i.e. 0.30.
// BigInt uses 2^53 + 1, a number a double cannot hold exactly. DecimalFromInteger turns 7 into
// 7.000. CharLosesPadding expects char(5)'s trailing spaces to be gone. FlagTrue and FlagFalse
// store a bool as "T" or "F" in char(1), and BooleanFromFlagText reads "F" as false.
INSTANTIATE_TEST_SUITE_P(
    Types,
    ClientRoundTrip,
    ::testing::Values(
        RoundTrip{"SmallInt", "c_smallint", -32768, -32768},
        RoundTrip{"Integer", "c_integer", 2147483647, 2147483647},
        RoundTrip{
            "BigInt", "c_bigint", qlonglong(9007199254740993LL), qlonglong(9007199254740993LL)},
        RoundTrip{"IntegerFromText", "c_integer", QStringLiteral("42"), 42},
        RoundTrip{"NumericFromDecimal",
                  "c_num152",
                  QVariant::fromValue(Decimal(123456789012345LL, 2)),
                  QVariant::fromValue(Decimal(123456789012345LL, 2))},
        RoundTrip{"NumericFromDouble", "c_num152", 0.1 + 0.2, QVariant::fromValue(Decimal(30, 2))},
        RoundTrip{"NumericFromText",
                  "c_num184",
                  QStringLiteral("-12.3456"),
                  QVariant::fromValue(Decimal(-123456, 4))},
        RoundTrip{"DecimalFromInteger", "c_dec93", 7, QVariant::fromValue(Decimal(7000, 3))},
        RoundTrip{"Double", "c_double", 1.5e300, 1.5e300},
        RoundTrip{"Float", "c_float", 0.5, 0.5},
        RoundTrip{"Date", "c_date", QDate(2099, 12, 31), QDate(2099, 12, 31)},
        RoundTrip{"DateBeforeEngineEpoch", "c_date", QDate(1800, 1, 1), QDate(1800, 1, 1)},
        RoundTrip{"Time", "c_time", QTime(23, 59, 59, 999), QTime(23, 59, 59, 999)},
        RoundTrip{"Timestamp", "c_timestamp", kStamp, kStamp},
        RoundTrip{"DateIntoTimestamp",
                  "c_timestamp",
                  QDate(2024, 1, 2),
                  QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        RoundTrip{"CharLosesPadding", "c_char", QStringLiteral("ab"), QStringLiteral("ab")},
        RoundTrip{"VarCharLatin1",
                  "c_varchar",
                  QString::fromUtf8("Ação ÿ ÇÃÕ éü ª º"),
                  QString::fromUtf8("Ação ÿ ÇÃÕ éü ª º")},
        RoundTrip{"EmptyTextIsNotNull", "c_varchar", QString(""), QString("")},
        RoundTrip{"FlagTrue", "c_flag", true, QStringLiteral("T")},
        RoundTrip{"FlagFalse", "c_flag", false, QStringLiteral("F")},
        RoundTrip{"Boolean", "c_bool", true, true},
        RoundTrip{"BooleanFromFlagText", "c_bool", QStringLiteral("F"), false},
        RoundTrip{"TextBlob", "c_memo", latin1Text(100000), latin1Text(100000)},
        RoundTrip{"BinaryBlob", "c_blob", allBytes(300), allBytes(300)},
        RoundTrip{
            "Octets", "c_octets", QByteArray("\x00\xff\x10", 3), QByteArray("\x00\xff\x10", 3)}),
    [](const auto &info) { return std::string(info.param.name); });

// Binds only :id, so the other 18 parameters go as nulls into the remaining 18 columns. types_t
// has 19 columns, and the check loop skips column 0, the id.
TEST_F(Client, NullsRoundTripInEveryColumn)
{
    const int id = nextId();
    Statement ins(*db, tr.get());
    ins.setSql("insert into types_t values (:id, :a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k,"
               " :l, :m, :n, :o, :p, :q, :r)");
    ins.param("id").setAsInteger(id);
    ins.execute();
    Statement sel(*db, tr.get());
    sel.setSql("select * from types_t where id = :id");
    sel.param("id").setAsInteger(id);
    sel.execute();
    ASSERT_FALSE(sel.eof());
    for (int i = 1; i < sel.columnCount(); ++i) {
        SCOPED_TRACE(sel.column(i).name.toStdString());
        EXPECT_TRUE(sel.value(i).isNull());
        // A null comes back as a default, invalid QVariant, not as a typed null value.
        EXPECT_FALSE(sel.value(i).isValid());
    }
}

// Loads blob and varchar parameters from QIODevices. The text holds CR LF and two bytes above
// 0x7F, and it must come back byte for byte when read as Latin-1, so no line-ending or
// character-set change is allowed.
TEST_F(Client, StreamLoadsBlobBytesUnchanged)
{
    const QByteArray text = QByteArray("linha 1\r\nlinha 2 ") + char(0xE9) + char(0xE7);
    const int id = nextId();
    QBuffer memo;
    memo.setData(text);
    memo.open(QIODevice::ReadOnly);
    QBuffer bin;
    bin.setData(allBytes(2));
    bin.open(QIODevice::ReadOnly);

    Statement ins(*db, tr.get());
    ins.setSql("insert into types_t (id, c_memo, c_blob, c_varchar) values (:id, :m, :b, :v)");
    ins.param("id").setAsInteger(id);
    ins.param("m").loadFromStream(memo, BlobKind::Text);
    ins.param("b").loadFromStream(bin, BlobKind::Binary);
    // The memo load read the buffer to its end, so it is rewound before the same bytes are loaded
    // again for c_varchar.
    memo.seek(0);
    ins.param("v").loadFromStream(memo, BlobKind::Text);
    ins.execute();

    Statement sel(*db, tr.get());
    sel.setSql("select c_memo, c_blob, c_varchar from types_t where id = :id");
    sel.param("id").setAsInteger(id);
    sel.execute();
    EXPECT_EQ(sel.value(0).toString(), QString::fromLatin1(text));
    EXPECT_EQ(sel.value(1).toByteArray(), allBytes(2));
    EXPECT_EQ(sel.value(2).toString(), QString::fromLatin1(text));
}

// Column descriptions are available after prepare alone, without executing. numeric(15,2) and
// numeric(18,4) are described as 64-bit integers with their scale. Both blob kinds have size 8,
// and the octets varchar is a VarChar flagged binaryText.
TEST_F(Client, ColumnsDescribeTheirTypes)
{
    Statement st(*db, tr.get());
    st.setSql("select c_smallint, c_num152 as valor, c_num184, c_varchar, c_char, c_memo, c_blob,"
              " c_bool, c_octets, c_timestamp, 1 + 1 from types_t");
    st.prepare();
    struct
    {
        const char *name;
        SqlType type;
        int scale;
        int size;
    } expected[] = {
        {"C_SMALLINT", SqlType::SmallInt, 0, 2},
        {"VALOR", SqlType::BigInt, 2, 8},
        {"C_NUM184", SqlType::BigInt, 4, 8},
        {"C_VARCHAR", SqlType::VarChar, 0, 40},
        {"C_CHAR", SqlType::Char, 0, 5},
        {"C_MEMO", SqlType::TextBlob, 0, 8},
        {"C_BLOB", SqlType::Blob, 0, 8},
        {"C_BOOL", SqlType::Boolean, 0, 1},
        {"C_OCTETS", SqlType::VarChar, 0, 8},
        {"C_TIMESTAMP", SqlType::Timestamp, 0, 8},
    };
    // The ten described columns plus the '1 + 1' expression. The expression has no table, so the
    // loop checks only the first ten.
    ASSERT_EQ(st.columnCount(), 11);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(st.column(i).name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(st.column(i).type, expected[i].type);
        EXPECT_EQ(st.column(i).scale, expected[i].scale);
        EXPECT_EQ(st.column(i).size, expected[i].size);
        EXPECT_EQ(st.column(i).relation, QStringLiteral("TYPES_T"));
    }
    // The alias gives the column its name (VALOR), while fieldName keeps the table column it
    // reads.
    EXPECT_EQ(st.column(1).fieldName, QStringLiteral("C_NUM152"));
    EXPECT_TRUE(st.column(8).binaryText);
    EXPECT_TRUE(st.column(10).relation.isEmpty());
    // The lookup ignores case, since "valor" finds the column named VALOR. An unknown name gives
    // -1.
    EXPECT_EQ(st.columnIndex("valor"), 1);
    EXPECT_EQ(st.columnIndex("nope"), -1);
}

// ------------------------------------------------------- character set

TEST_F(Client, TextOutsideLatin1IsRefusedNamingTheField)
{
    // Each text holds one character outside Latin-1. The parameter is named after the case, so the
    // error must name both the field and the character's code point.
    const struct
    {
        const char *name;
        const char *column;
        QString text;
        const char *code;
    } cases[] = {
        {"observacao", "c_varchar", QString::fromUtf8("preço 10 €"), "U+20AC"},
        {"memo", "c_memo", QString::fromUtf8("aspas “curvas”"), "U+201C"},
        {"emoji", "c_varchar", QString::fromUtf8("ok 😀"), "U+1F600"},
    };
    // Counted first, so the check at the end proves that none of the refused inserts stored a row.
    const int before = scalar("select count(*) from types_t").toInt();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Statement ins(*db, tr.get());
        ins.setSql(
            QStringLiteral("insert into types_t (id, %1) values (:id, :%2)").arg(c.column, c.name));
        ins.param("id").setAsInteger(nextId());
        ins.param(c.name).setAsString(c.text);
        try {
            ins.execute();
            // ADD_FAILURE rather than FAIL, so the loop still checks the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.category(), DbError::Category::CharacterSet);
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.code))) << e.what();
        }
    }
    EXPECT_EQ(scalar("select count(*) from types_t").toInt(), before);

    // The same refusal for a character written into the SQL text itself. There is no field to
    // name, so the message must mention SQL instead.
    Statement literal(*db, tr.get());
    literal.setSql(QString::fromUtf8("select '€' from rdb$database"));
    try {
        literal.execute();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::CharacterSet);
        EXPECT_TRUE(e.message().contains("SQL")) << e.what();
    }
}

// ------------------------------------------------------------- errors

struct ErrorCase
{
    const char *name;
    const char *sql;
    DbError::Category category;
    // The first two characters of the SQLSTATE: 23 for integrity constraints, 42 for syntax or
    // unknown objects, 22 for data exceptions.
    const char *sqlStateClass;
};

class ClientErrors : public Client, public ::testing::WithParamInterface<ErrorCase>
{
};

// Inserts row (1, 'um', 1) first, so the PrimaryKey and UniqueKey cases collide with it. Each
// instance inserts it again, which works only because the fixture's transaction never commits it.
TEST_P(ClientErrors, MapToCategory)
{
    Statement setup(*db, tr.get());
    setup.setSql("insert into parent_t (id, nome, qtd) values (1, 'um', 1)");
    setup.execute();

    const ErrorCase &c = GetParam();
    Statement st(*db, tr.get());
    st.setSql(QString::fromLatin1(c.sql));
    try {
        st.execute();
        FAIL() << "no error";
    } catch (const DbError &e) {
        // Compared by name so that a failure prints readable categories instead of enum numbers.
        EXPECT_EQ(DbError::categoryName(e.category()), DbError::categoryName(c.category))
            << e.what();
        EXPECT_NE(e.firebirdCode(), 0);
        // Engine SQLCODEs for errors are negative.
        EXPECT_LT(e.sqlCode(), 0);
        EXPECT_TRUE(e.sqlState().startsWith(QString::fromLatin1(c.sqlStateClass)))
            << e.sqlState().toStdString();
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// Truncation puts 21 characters into nome, a varchar(20). BadNumber puts 'abc' into an integer.
// ForeignKey refers to parent 999, which does not exist. Unknown tables and generators fall under
// the same Syntax category as malformed SQL.
INSTANTIATE_TEST_SUITE_P(
    Firebird,
    ClientErrors,
    ::testing::Values(
        ErrorCase{"PrimaryKey",
                  "insert into parent_t (id, nome) values (1, 'outro')",
                  DbError::Category::UniqueViolation,
                  "23"},
        ErrorCase{"UniqueKey",
                  "insert into parent_t (id, nome) values (2, 'um')",
                  DbError::Category::UniqueViolation,
                  "23"},
        ErrorCase{"ForeignKey",
                  "insert into child_t (id, parent_id) values (1, 999)",
                  DbError::Category::ForeignKeyViolation,
                  "23"},
        ErrorCase{"Check",
                  "insert into parent_t (id, nome, qtd) values (3, 'tres', -1)",
                  DbError::Category::CheckViolation,
                  "23"},
        ErrorCase{"NotNull",
                  "insert into parent_t (id) values (4)",
                  DbError::Category::NotNullViolation,
                  "23"},
        ErrorCase{"Syntax", "selec 1 from rdb$database", DbError::Category::Syntax, "42"},
        ErrorCase{"UnknownTable", "select * from nao_existe", DbError::Category::Syntax, "42"},
        ErrorCase{"UnknownGenerator",
                  "select gen_id(nao_existe, 1) from rdb$database",
                  DbError::Category::Syntax,
                  "42"},
        ErrorCase{"BadNumber",
                  "insert into types_t (id, c_integer) values (0, 'abc')",
                  DbError::Category::Conversion,
                  "22"},
        ErrorCase{"Truncation",
                  "insert into parent_t (id, nome) values (5, '123456789012345678901')",
                  DbError::Category::Conversion,
                  "22"}),
    [](const auto &info) { return std::string(info.param.name); });

// Two transactions update the same committed row. The first holds an uncommitted update, and the
// second, with nowait, must fail at once with an update conflict that has its own category, engine
// code and text.
TEST_F(Client, NowaitLockConflictIsAClearError)
{
    Statement setup(*db, tr.get());
    setup.setSql("insert into parent_t (id, nome) values (10, 'dez')");
    setup.execute();
    // The row is committed so that the second transaction, which is read-committed, sees it. The
    // transaction is then started again for the first update.
    tr->commit();
    tr->start();

    Statement first(*db, tr.get());
    first.setSql("update parent_t set qtd = 1 where id = 10");
    first.execute();

    // Opened on the same connection as the fixture's transaction, so conflicts arise between
    // transactions even within one attachment.
    Transaction other(db.get());
    other.setParams(kNowait);
    other.start();
    Statement second(*db, &other);
    second.setSql("update parent_t set qtd = 2 where id = 10");
    try {
        second.execute();
        FAIL() << "no conflict";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::LockConflict) << e.what();
        EXPECT_TRUE(e.firebirdCodes().contains(isc_update_conflict)) << e.what();
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update")) << e.what();
    }
}

// -------------------------------------------------------- statements

TEST_F(Client, RepeatedNameBindsEveryPosition)
{
    Statement st(*db, tr.get());
    // Three uses of one name, in differing case, are one parameter: with v = 5 the row is 5 + 5 =
    // 10 and 5 × 3 = 15.
    st.setSql("select cast(:v as integer) + cast(:v as integer), cast(:V as integer) * 3"
              " from rdb$database");
    ASSERT_EQ(st.params().count(), 1);
    st.param("v").setAsInteger(5);
    st.execute();
    EXPECT_EQ(st.value(0).toLongLong(), 10);
    EXPECT_EQ(st.value(1).toLongLong(), 15);
}

// A new SQL text keeps the values of the parameters whose names it shares: a = 3 survives and b =
// 4 is added, giving 7. Asking for a parameter or column that does not exist throws, and the error
// names it.
TEST_F(Client, ParamValuesSurviveANewTextWithTheSameNames)
{
    Statement st(*db, tr.get());
    st.setSql("select cast(:a as integer) from rdb$database");
    st.param("a").setAsInteger(3);
    st.setSql("select cast(:a as integer) + cast(:b as integer) from rdb$database");
    st.param("b").setAsInteger(4);
    st.execute();
    EXPECT_EQ(st.value(0).toLongLong(), 7);
    try {
        st.param("c");
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Usage);
        EXPECT_TRUE(e.message().contains("c"));
    }
    EXPECT_THROW(st.value("nope"), DbError);
}

// Works on a Param alone, without a connection. 2^32 (4294967296) fits in 64 bits but not in an
// int, so asInteger refuses it with a Conversion error naming the parameter. INT_MIN, at the edge
// of the range, is accepted.
TEST(ClientParam, IntegerBeyond32BitsIsRefused)
{
    Param p(QStringLiteral("numero"));
    p.setAsInt64(qint64(1) << 32);
    EXPECT_EQ(p.asInt64(), qint64(1) << 32);
    try {
        p.asInteger();
        FAIL() << "a 64-bit value was read as a 32-bit one";
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Conversion);
        EXPECT_TRUE(e.message().contains(QStringLiteral("numero")));
    }
    p.setAsInt64(std::numeric_limits<int>::min());
    EXPECT_EQ(p.asInteger(), std::numeric_limits<int>::min());
}

// Ids 20–22 are inserted through one statement re-executed with new values, then read back one row
// at a time until eof.
TEST_F(Client, SelectFetchesRowByRow)
{
    Statement ins(*db, tr.get());
    ins.setSql("insert into parent_t (id, nome) values (:id, :nome)");
    for (int i = 20; i < 23; ++i) {
        ins.param("id").setAsInteger(i);
        ins.param("nome").setAsString(QStringLiteral("n%1").arg(i));
        ins.execute();
    }
    Statement sel(*db, tr.get());
    sel.setSql("select id from parent_t where id >= 20 order by id");
    sel.execute();
    QList<int> ids;
    while (!sel.eof()) {
        ids.append(sel.value("ID").toInt());
        sel.next();
    }
    EXPECT_EQ(ids, (QList<int>{20, 21, 22}));
    // Once at eof, next returns false instead of throwing.
    EXPECT_FALSE(sel.next());

    Statement upd(*db, tr.get());
    upd.setSql("update parent_t set qtd = 5 where id >= :id");
    upd.param("id").setAsInteger(21);
    upd.execute();
    // id >= 21 matches rows 21 and 22; the later run with 1000 matches none and reports 0.
    EXPECT_EQ(upd.rowsAffected(), 2);
    upd.param("id").setAsInteger(1000);
    upd.execute();
    EXPECT_EQ(upd.rowsAffected(), 0);

    // Not asked for, the count says so instead of keeping the last one; the
    // statement's work is done all the same.
    upd.param("id").setAsInteger(20);
    upd.execute(RowCount::NotCounted);
    EXPECT_EQ(upd.rowsAffected(), -1);
    sel.setSql("select count(*) from parent_t where id >= 20 and qtd = 5");
    sel.execute();
    // 3 means rows 21 and 22 from the first update plus row 20 from the uncounted run.
    EXPECT_EQ(sel.value(0).toLongLong(), 3);
    upd.param("id").setAsInteger(22);
    upd.execute();
    // A plain execute counts again after an uncounted one: only row 22 matches.
    EXPECT_EQ(upd.rowsAffected(), 1);
}

// An insert with RETURNING and an executed procedure each give exactly one row, read like a
// select's: the row is there after execute, and next then reaches eof. dobro(21) returns 42.
TEST_F(Client, ReturningAndProcedureOutputIsTheOneRow)
{
    Statement ins(*db, tr.get());
    ins.setSql("insert into parent_t (id, nome) values (30, 'trinta') returning id, nome");
    ins.execute();
    ASSERT_FALSE(ins.eof());
    EXPECT_EQ(ins.value("NOME").toString(), QStringLiteral("trinta"));
    EXPECT_FALSE(ins.next());
    EXPECT_TRUE(ins.eof());

    Statement proc(*db, tr.get());
    proc.setSql("execute procedure dobro(:v)");
    proc.param("v").setAsInteger(21);
    proc.execute();
    EXPECT_EQ(proc.type(), StatementType::ExecProcedure);
    EXPECT_EQ(proc.value("R").toInt(), 42);
}

// The block's ':x' and ':z' are its own variables, so the text is left unrewritten and only its
// '?' is a parameter, set by position. With x = 4 the block yields (4 + 1) × 10 = 50.
TEST_F(Client, ExecuteBlockIsSentAsItIs)
{
    Statement st(*db, tr.get());
    st.setSql("execute block (x integer = ?) returns (y integer) as"
              " declare z integer; begin z = :x + 1; y = :z * 10; suspend; end");
    EXPECT_EQ(st.rewrittenSql(), st.sql());
    st.prepare();
    ASSERT_EQ(st.params().count(), 1);
    st.params()[0].setAsInteger(4);
    st.execute();
    EXPECT_EQ(st.value("Y").toInt(), 50);
}

TEST_F(Client, StatementNeedsAnActiveTransaction)
{
    // Committing ends the fixture's transaction, so the statement has no active transaction to run
    // in.
    tr->commit();
    Statement st(*db, tr.get());
    st.setSql("select 1 from rdb$database");
    try {
        st.execute();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Transaction);
    }
}

// ------------------------------------------------------ transactions

TEST(ClientTpb, ParameterWordsBuildTheBlock)
{
    // buildTpb is static and needs no connection. Words may carry spaces, any case or an isc_tpb_
    // prefix, and empty words are skipped. An unknown word throws a Usage error that names it.
    EXPECT_EQ(Transaction::buildTpb({"read_committed", "rec_version", "nowait"}),
              QByteArray("\x03\x0f\x11\x07"));
    EXPECT_EQ(Transaction::buildTpb({" READ_COMMITTED ", "", "no_rec_version", "wait"}),
              QByteArray("\x03\x0f\x12\x06"));
    EXPECT_EQ(Transaction::buildTpb({"isc_tpb_concurrency", "write"}), QByteArray("\x03\x02\x09"));
    EXPECT_EQ(Transaction::buildTpb({"consistency", "read"}), QByteArray("\x03\x01\x08"));
    try {
        Transaction::buildTpb({"read_committed", "autocommit_please"});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Usage);
        EXPECT_TRUE(e.message().contains("autocommit_please"));
    }
}

// Retaining forms end the work but keep the transaction active. After commitRetaining, a second
// read-committed transaction sees row 40. After rollbackRetaining the delete is undone and the row
// is still counted.
TEST_F(Client, RetainingFormsKeepTheTransactionActive)
{
    Transaction reader(db.get());
    reader.setParams(kNowait);
    reader.start();
    const QString count = "select count(*) from parent_t where id = 40";

    Statement ins(*db, tr.get());
    ins.setSql("insert into parent_t (id, nome) values (40, 'quarenta')");
    ins.execute();
    tr->commitRetaining();
    EXPECT_TRUE(tr->inTransaction());
    EXPECT_EQ(scalar(count, &reader).toInt(), 1);

    Statement del(*db, tr.get());
    del.setSql("delete from parent_t where id = 40");
    del.execute();
    tr->rollbackRetaining();
    EXPECT_TRUE(tr->inTransaction());
    EXPECT_EQ(scalar(count).toInt(), 1);

    tr->commit();
    EXPECT_FALSE(tr->inTransaction());
    // On an ended transaction, commit and the retaining forms throw. Start throws on one that is
    // already active.
    EXPECT_THROW(tr->commit(), DbError);
    EXPECT_THROW(tr->rollbackRetaining(), DbError);
    tr->start();
    EXPECT_THROW(tr->start(), DbError);
}

// The snapshot counts row 41 before the insert and keeps seeing 0 after it is committed. The
// read-committed transaction sees 0 only until the commit, then 1.
TEST_F(Client, SnapshotDoesNotSeeLaterCommitsReadCommittedDoes)
{
    Transaction snapshot(db.get());
    snapshot.setParams({"concurrency", "nowait"});
    snapshot.start();
    Transaction committed(db.get());
    committed.setParams(kNowait);
    committed.start();
    const QString count = "select count(*) from parent_t where id = 41";
    EXPECT_EQ(scalar(count, &snapshot).toInt(), 0);

    Statement ins(*db, tr.get());
    ins.setSql("insert into parent_t (id, nome) values (41, 'quarenta e um')");
    ins.execute();
    EXPECT_EQ(scalar(count, &committed).toInt(), 0);
    tr->commit();
    EXPECT_EQ(scalar(count, &committed).toInt(), 1);
    EXPECT_EQ(scalar(count, &snapshot).toInt(), 0);
}

// keep has no default action set and drop rolls back. Closing the connection ends both, and a
// separate connection through g_db then finds row 50 stored and row 51 not.
TEST_F(Client, ClosingEndsTransactionsWithTheirDefaultAction)
{
    tr->commit();
    Transaction keep(db.get());
    keep.start();
    Transaction drop(db.get());
    drop.setDefaultAction(Transaction::Action::RollbackRetaining);
    drop.start();
    Statement a(*db, &keep);
    a.setSql("insert into parent_t (id, nome) values (50, 'kept')");
    a.execute();
    Statement b(*db, &drop);
    b.setSql("insert into parent_t (id, nome) values (51, 'dropped')");
    b.execute();

    db->close();
    EXPECT_FALSE(keep.inTransaction());
    EXPECT_FALSE(drop.inTransaction());
    EXPECT_EQ(g_db->scalar("select count(*) from parent_t where id = 50").toInt(), 1);
    EXPECT_EQ(g_db->scalar("select count(*) from parent_t where id = 51").toInt(), 0);

    // Statements prepared before the close prepare again on the new connection.
    db->open();
    // Both transactions must be started again after open: closing ended them.
    keep.start();
    a.setSql("select nome from parent_t where id = 50");
    a.execute();
    EXPECT_EQ(a.value(0).toString(), QStringLiteral("kept"));
    b.setSql("select nome from parent_t where id = 50");
    drop.start();
    b.execute();
    db->close();
    // b was last prepared before this close, and it must prepare again on the reopened connection.
    db->open();
    drop.start();
    b.execute();
    EXPECT_EQ(b.value(0).toString(), QStringLiteral("kept"));
}

// A TransactionGuard rolls back on scope exit unless committed. In the first two blocks 'work' is
// inactive when the guard is built and the inserts still run, so the guard begins it. The third
// block starts it itself.
TEST_F(Client, GuardRollsBackUnlessCommitted)
{
    tr->commit();
    Transaction work(db.get());
    work.setParams(kNowait);
    try {
        TransactionGuard guard(work);
        Statement st(*db, &work);
        st.setSql("insert into parent_t (id, nome) values (60, 'guard lost')");
        st.execute();
        throw std::runtime_error("failure in the middle");
    } catch (const std::runtime_error &) {
    }
    // The exception unwound the guard, which rolled back: the transaction is ended and row 60 was
    // never stored.
    EXPECT_FALSE(work.inTransaction());
    EXPECT_EQ(g_db->scalar("select count(*) from parent_t where id = 60").toInt(), 0);

    {
        TransactionGuard guard(work);
        Statement st(*db, &work);
        st.setSql("insert into parent_t (id, nome) values (61, 'guarded')");
        st.execute();
        guard.commit();
        // Once the guard has committed, a second commit through it throws.
        EXPECT_THROW(guard.commit(), DbError);
    }
    EXPECT_EQ(g_db->scalar("select count(*) from parent_t where id = 61").toInt(), 1);

    work.start();
    {
        TransactionGuard guard(work, TransactionGuard::Mode::Retaining);
        Statement st(*db, &work);
        st.setSql("insert into parent_t (id, nome) values (62, 'lost too')");
        st.execute();
    }
    // A Retaining guard left uncommitted rolls back but keeps the transaction active, so row 62 is
    // gone while 'work' is still usable.
    EXPECT_TRUE(work.inTransaction());
    EXPECT_EQ(scalar("select count(*) from parent_t where id = 62", &work).toInt(), 0);
}

// A login the server refused: said in Portuguese with what to do, by its
// cause (the user and password, or the server's own check), with the
// engine's text kept for the log. Other errors keep the engine's text.
TEST(ClientLogin, RefusalsAreSaidByCauseWithTheEngineTextKept)
{
    // Each login code maps to text shown to the user. Only isc_login blames the user name and
    // password; the other codes point to the server's log.
    const struct
    {
        ISC_STATUS code;
        const char *says;
    } cases[] = {
        {isc_login, "recusou o usuário e a senha"},
        {isc_login_error, "firebird.log"},
        {isc_auth_handshake_limit, "firebird.log"},
        {isc_auth_data, "firebird.log"},
        {isc_login_changed, "firebird.log"},
        {isc_wirecrypt_incompatible, "firebird.log"},
        {isc_miss_wirecrypt, "firebird.log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The smallest status vector: one engine code and the end marker.
        const ISC_STATUS vector[] = {isc_arg_gds, c.code, isc_arg_end};
        // fromStatusVector takes intptr_t pointers, so the ISC_STATUS array is passed through a
        // cast.
        const DbError e = DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(vector));
        const ISC_STATUS *p = vector;
        char text[512];
        // fb_interpret writes the text of the vector's first message into 'text' and advances p. A
        // result above 0 means it produced text to compare with engineMessage.
        ASSERT_GT(fb_interpret(text, sizeof text, &p), 0);
        EXPECT_EQ(e.engineMessage().toStdString(), QString::fromLocal8Bit(text).toStdString());
        EXPECT_EQ(DbError::categoryName(e.category()),
                  DbError::categoryName(DbError::Category::Authentication));
        EXPECT_TRUE(e.loginRefused());
        EXPECT_FALSE(e.connectionLost());
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("tente novamente"))) << e.what();
        // The engine's own text is kept in engineMessage for the log and left out of the user's
        // message.
        EXPECT_FALSE(e.message().contains(e.engineMessage())) << e.what();
    }

    // On a server the administrator's script registers the user: its whole
    // command, for the connection's server and path.
    const ISC_STATUS login[] = {isc_arg_gds, isc_login, isc_arg_end};
    // For a database on a server, the login message ends with the grant script's whole command for
    // that server and path. For a bare local path, command is empty and the sentence runs straight
    // on.
    for (const auto &[database, command] :
         {std::pair{"servidor/3051:/srv/mdfe/mdfe.fdb",
                    " (comando scripts/server-database.sh grant servidor/3051 /srv/mdfe/mdfe.fdb)"},
          std::pair{"/data/mdfe.fdb", ""}}) {
        SCOPED_TRACE(database);
        const DbError e = DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(login),
                                                    QStringLiteral("PRADELO"),
                                                    QString::fromLatin1(database));
        EXPECT_TRUE(e.message().contains(QStringLiteral("com a senha do sistema%1 e tente novamente")
                                             .arg(QString::fromLatin1(command))))
            << e.what();
    }

    // Other errors are not login refusals: engineMessage stays empty and the message carries the
    // engine's text itself.
    const ISC_STATUS conflict[] = {isc_arg_gds, isc_lock_conflict, isc_arg_end};
    const DbError other = DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(conflict));
    EXPECT_FALSE(other.loginRefused());
    EXPECT_TRUE(other.engineMessage().isEmpty());
    EXPECT_TRUE(other.message().contains(QStringLiteral("lock conflict"))) << other.what();
}

// isc_no_priv names a right on an object of the database, or the write
// access to the database file the engine could only open read-only: only
// the first is a right the administrator grants. Its message names the
// right, the object and the statement that grants it, for the login and on
// the database of the connection; the engine's text is kept for the log.
TEST(ClientRights, AMissingRightIsToldFromAFileOpenedReadOnly)
{
    // isc_arg_string entries carry a pointer to text, so each C string is stored in the vector as
    // an ISC_STATUS value.
    const auto text = [](const char *t) {
        return reinterpret_cast<ISC_STATUS>(t);
    };
    // The metadata case puts isc_no_priv after another code and passes its right as
    // isc_arg_cstring with length 5, the length of "ALTER". Its grant is "alter any table" instead
    // of a grant on the object. The quoted-name case expects the procedure name in double quotes
    // in the grant but bare in the missing-right text.
    const struct
    {
        const char *name;
        std::vector<ISC_STATUS> vector;
        bool objectRight;
        const char *missing = nullptr; // missingRightText()
        const char *grant = nullptr;   // grantStatement("PRADELO"); nullptr: none
    } cases[] = {
        {"table",
         {isc_arg_gds,
          isc_no_priv,
          isc_arg_string,
          text("SELECT"),
          isc_arg_string,
          text("TABLE"),
          isc_arg_string,
          text("TABPARAM"),
          isc_arg_end},
         true,
         "permissão de SELECT na tabela TABPARAM",
         "grant all on TABPARAM to user PRADELO"},
        {"generator",
         {isc_arg_gds,
          isc_no_priv,
          isc_arg_string,
          text("USAGE"),
          isc_arg_string,
          text("GENERATOR"),
          isc_arg_string,
          text("GEN_MDFE"),
          isc_arg_end},
         true,
         "permissão de USAGE no gerador GEN_MDFE",
         "grant usage on generator GEN_MDFE to user PRADELO"},
        {"procedure of a quoted name",
         {isc_arg_gds,
          isc_no_priv,
          isc_arg_string,
          text("EXECUTE"),
          isc_arg_string,
          text("PROCEDURE"),
          isc_arg_string,
          text("Obter valor"),
          isc_arg_end},
         true,
         "permissão de EXECUTE no procedimento Obter valor",
         "grant execute on procedure \"Obter valor\" to user PRADELO"},
        {"metadata right behind another code",
         {isc_arg_gds,
          isc_no_meta_update,
          isc_arg_gds,
          isc_no_priv,
          isc_arg_cstring,
          5,
          text("ALTER"),
          isc_arg_string,
          text("TABLE"),
          isc_arg_string,
          text("MDFE"),
          isc_arg_end},
         true,
         "permissão de ALTER na tabela MDFE",
         "grant alter any table to user PRADELO"},
        {"file",
         {isc_arg_gds,
          isc_no_priv,
          isc_arg_string,
          text("read-write"),
          isc_arg_string,
          text("database"),
          isc_arg_string,
          text("/data/mdfe.fdb"),
          isc_arg_end},
         false},
        {"another error", {isc_arg_gds, isc_lock_conflict, isc_arg_end}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DbError e
            = DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(c.vector.data()),
                                        QStringLiteral("PRADELO"),
                                        QStringLiteral("servidor/3051:/srv/mdfe/mdfe.fdb"));
        // Only the object-right cases keep the engine text. The file and lock cases are checked
        // for an empty engineMessage and skipped.
        EXPECT_EQ(e.objectRightMissing(), c.objectRight) << e.what();
        if (!c.objectRight) {
            EXPECT_TRUE(e.engineMessage().isEmpty()) << e.what();
            continue;
        }
        const ISC_STATUS *p = c.vector.data();
        char engine[512];
        ASSERT_GT(fb_interpret(engine, sizeof engine, &p), 0);
        // fb_interpret gives only the vector's first message, so engineMessage is checked to
        // contain it. That also holds where isc_no_priv follows another code.
        EXPECT_TRUE(e.engineMessage().contains(QString::fromLocal8Bit(engine)));
        EXPECT_EQ(e.missingRightText(), QString::fromUtf8(c.missing));
        EXPECT_EQ(e.grantStatement(QStringLiteral("PRADELO")), QString::fromUtf8(c.grant));
        // The user's message opens with one fixed sentence that names the login and the missing
        // right, followed by a newline.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O usuário PRADELO, com que o sistema se conecta ao banco de dados, não "
                           "tem %1.\n")
                .arg(QString::fromUtf8(c.missing))))
            << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.grant))) << e.what();
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("scripts/server-database.sh grant servidor/3051 /srv/mdfe/mdfe.fdb")))
            << e.what();
        // The engine's English wording is not repeated in the user's message.
        EXPECT_FALSE(e.message().contains(QStringLiteral("no permission"))) << e.what();
    }

    // The grant names the user the server knows: a login in upper case
    // unless it was given quoted.
    const DbError tabela
        = DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(cases[0].vector.data()),
                                    QStringLiteral("pradelo"),
                                    QStringLiteral("servidor/3051:/srv/mdfe/mdfe.fdb"));
    // An unquoted login is turned to upper case, and a quoted one keeps its case and quotes. A
    // quoted all-upper-case login comes out without quotes, the same as the unquoted form.
    for (const auto &[login, grant] :
         {std::pair{"pradelo", "grant all on TABPARAM to user PRADELO"},
          std::pair{"\"Pradelo\"", "grant all on TABPARAM to user \"Pradelo\""},
          std::pair{"\"PRADELO\"", "grant all on TABPARAM to user PRADELO"}})
        EXPECT_EQ(tabela.grantStatement(QString::fromUtf8(login)), QString::fromUtf8(grant));
}

// The script's command as the administrator types it: a shell reads its
// two words back as the server and the path, whatever the path holds. A
// database the embedded engine opens has no server, and no command.
TEST(ClientRights, TheScriptsCommandIsReadBackByAShellAsTheServerAndThePath)
{
    const QString prefix = QStringLiteral("scripts/server-database.sh grant ");
    // The paths hold spaces, a single quote, '$', ';' and '*', all of which the command must quote
    // so that a shell keeps them literal. embedded:, a bare path and a drive-letter path name no
    // server and give no command.
    const struct
    {
        const char *database;
        const char *server; // nullptr: no command
        const char *path;
    } cases[] = {
        {"servidor:/srv/mdfe/mdfe.fdb", "servidor", "/srv/mdfe/mdfe.fdb"},
        {"127.0.0.1/3051:/srv/mdfe/mdfe.fdb", "127.0.0.1/3051", "/srv/mdfe/mdfe.fdb"},
        {"servidor:/srv/dados da filial/mdfe.fdb", "servidor", "/srv/dados da filial/mdfe.fdb"},
        {"servidor:/srv/d'oeste/$HOME;*.fdb", "servidor", "/srv/d'oeste/$HOME;*.fdb"},
        {"servidor:mdfe", "servidor", "mdfe"},
        {"embedded:/srv/mdfe/mdfe.fdb", nullptr, nullptr},
        {"/srv/mdfe/mdfe.fdb", nullptr, nullptr},
        {"C:\\dados\\mdfe.fdb", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.database);
        const QString command = DbError::grantScriptCommand(QString::fromUtf8(c.database));
        if (!c.server) {
            EXPECT_TRUE(command.isEmpty()) << command.toStdString();
            continue;
        }
        ASSERT_TRUE(command.startsWith(prefix)) << command.toStdString();
        // printf '%s\n' prints each of its arguments on its own line, so output of exactly the
        // server line and the path line shows that the shell split and unquoted the command into
        // those two words only.
        QProcess shell;
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("printf '%s\\n' ") + command.mid(prefix.size())});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).toStdString(),
                  QStringLiteral("%1\n%2\n")
                      .arg(QString::fromUtf8(c.server), QString::fromUtf8(c.path))
                      .toStdString());
    }
}

// ---------------------------------------------------------- database

TEST(ClientNames, EmbeddedServerMeansABarePath)
{
    // resolveName drops an 'embedded:' prefix in any case and leaves every other server name,
    // localhost included, unchanged. connectionString gives a bare path for 'embedded' or an empty
    // server and 'server:path' otherwise.
    const struct
    {
        const char *name;
        const char *resolved;
    } cases[] = {
        {"embedded:/data/mdfe.fdb", "/data/mdfe.fdb"},
        {"EMBEDDED:/data/mdfe.fdb", "/data/mdfe.fdb"},
        {"/data/mdfe.fdb", "/data/mdfe.fdb"},
        {"localhost:/data/mdfe.fdb", "localhost:/data/mdfe.fdb"},
        {"127.0.0.1/3051:/data/mdfe.fdb", "127.0.0.1/3051:/data/mdfe.fdb"},
        {"servidor:mdfe", "servidor:mdfe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Database::resolveName(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.resolved));
    }
    EXPECT_EQ(Database::connectionString("embedded", "/x.fdb"), QStringLiteral("/x.fdb"));
    EXPECT_EQ(Database::connectionString("", "/x.fdb"), QStringLiteral("/x.fdb"));
    EXPECT_EQ(Database::connectionString("srv", "/x.fdb"), QStringLiteral("srv:/x.fdb"));
}

// A database file that does not exist fails with a Connection error naming the file and leaves the
// object disconnected. A parameter list with lc_type is refused as a Usage error naming it. A
// connected database refuses a new name.
TEST_F(Client, ConnectingFailsClearly)
{
    Database missing;
    missing.setDatabaseName(g_db->folder() + "/nao_existe.fdb");
    missing.setParams(TestDatabase::connectParams());
    try {
        missing.open();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Connection) << e.what();
        EXPECT_TRUE(e.message().contains("nao_existe.fdb")) << e.what();
    }
    EXPECT_FALSE(missing.isConnected());

    Database badParam;
    badParam.setDatabaseName("embedded:" + g_db->path());
    badParam.setParams({"user_name=PRADELO", "lc_type=ISO8859_1"});
    try {
        badParam.open();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.category(), DbError::Category::Usage);
        EXPECT_TRUE(e.message().contains("lc_type"));
    }
    EXPECT_THROW(db->setDatabaseName("/outro.fdb"), DbError);
}

// The second open and the second close do nothing, so each handler runs once. isConnected is false
// before connecting and after disconnecting, and true from afterConnect to beforeDisconnect.
TEST_F(Client, HandlersRunAroundConnectAndDisconnect)
{
    Database other;
    other.setDatabaseName("embedded:" + g_db->path());
    other.setParams(TestDatabase::connectParams());
    QStringList order;
    other.setBeforeConnect(
        [&] { order << QStringLiteral("beforeConnect:%1").arg(other.isConnected()); });
    other.setAfterConnect(
        [&] { order << QStringLiteral("afterConnect:%1").arg(other.isConnected()); });
    other.setBeforeDisconnect(
        [&] { order << QStringLiteral("beforeDisconnect:%1").arg(other.isConnected()); });
    other.setAfterDisconnect(
        [&] { order << QStringLiteral("afterDisconnect:%1").arg(other.isConnected()); });
    other.open();
    other.open();
    other.close();
    other.close();
    EXPECT_EQ(order,
              (QStringList{
                  "beforeConnect:0", "afterConnect:1", "beforeDisconnect:1", "afterDisconnect:0"}));
}

} // namespace
