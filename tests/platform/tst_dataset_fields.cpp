// Typed fields: conversions, text and display text, formats and masks, size
// limits, required and read-only checks, calculated and lookup fields.

#include "platform/db/ClientDataSet.h"
#include "platform/db/Decimal.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// One conversion: the field's type and size, the value written, the expected text and display
// text, and a display format and edit mask that are empty when unused.
struct ConversionCase
{
    const char *name;
    FieldType type;
    int size;
    QVariant input;
    QString text;        // Field::text() after storing input
    QString displayText; // with the format below
    QString displayFormat;
    QString editMask;
};

class FieldConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// Format and mask are set before the row is appended; the value is written during the append and
// posted, then both renderings are checked.
TEST_P(FieldConversion, StoresAndShows)
{
    const ConversionCase &c = GetParam();
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("f"), c.type, c.size)});
    Field *f = ds.fieldByName(QStringLiteral("f"));
    f->setDisplayFormat(c.displayFormat);
    f->setEditMask(c.editMask);
    ds.append();
    f->setValue(c.input);
    ds.post();
    EXPECT_EQ(f->text(), c.text);
    EXPECT_EQ(f->displayText(), c.displayText);
}

// Expected text uses a comma for decimals and a dot for thousands: "1234,5" as text, "1.234,50"
// through the format; -0.125 with "0.00" shows -0,13, rounded away from zero.
const ConversionCase conversionCases[] = {
    {"TextToInteger", FieldType::Integer, 0, QStringLiteral(" 42 "), "42", "42", {}, {}},
    {"IntegerPicture", FieldType::Integer, 0, 7, "7", "000007", QStringLiteral("000000"), {}},
    {"FloatBrazilian",
     FieldType::Float,
     0,
     1234.5,
     "1234,5",
     "1.234,50",
     QStringLiteral("##,###,##0.00"),
     {}},
    {"NegativeFloat", FieldType::Float, 0, -0.125, "-0,125", "-0,13", QStringLiteral("0.00"), {}},
    {"BcdFromTextIsExact", FieldType::BCD, 2, QStringLiteral("0.105"), "0,11", "0,11", {}, {}},
    {"BcdRoundsHalfAway", FieldType::BCD, 2, -2.675, "-2,68", "-2,68", {}, {}},
    // A value taken from another field's dbValue() keeps its decimals.
    {"BcdFromDecimalIsExact",
     FieldType::BCD,
     2,
     QVariant::fromValue(Decimal(123456, 3)),
     "123,46",
     "123,46",
     {},
     {}},
    {"IntegerFromDecimal",
     FieldType::Integer,
     0,
     QVariant::fromValue(Decimal(-75, 1)),
     "-8",
     "-8",
     {},
     {}},
    {"DateFromText",
     FieldType::Date,
     0,
     QStringLiteral("05/03/2024"),
     "05/03/2024",
     "05/03/2024",
     {},
     {}},
    // Typed as digits only: day, month and year.
    {"DateFromDigits",
     FieldType::Date,
     0,
     QStringLiteral("15022024"),
     "15/02/2024",
     "15/02/2024",
     {},
     {}},
    {"DateFromShortDigits",
     FieldType::Date,
     0,
     QStringLiteral("150224"),
     "15/02/2024",
     "15/02/2024",
     {},
     {}},
    {"DateTimeFromDigits",
     FieldType::DateTime,
     0,
     QStringLiteral("15022024"),
     "15/02/2024",
     "15/02/2024",
     {},
     {}},
    {"DateTimePicture",
     FieldType::DateTime,
     0,
     QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)),
     "05/03/2024 14:07:09",
     "05/03/24 14:07",
     QStringLiteral("dd/mm/yy hh:nn"),
     {}},
    // Single letters drop the leading zero; "mm" after an hour is minutes.
    {"DateTimePictureShortParts",
     FieldType::DateTime,
     0,
     QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9)),
     "05/03/2024 04:07:09",
     "5/3/2024 4:7:9 04:07 mar",
     QStringLiteral("d/m/yyyy h:n:s hh:mm mmm"),
     {}},
    {"CnpjMask",
     FieldType::String,
     14,
     QStringLiteral("12345678000195"),
     "12345678000195",
     "12.345.678/0001-95",
     {},
     QStringLiteral("99.999.999/9999-99;0;_")},
    {"CpfMaskShortValue",
     FieldType::String,
     11,
     QStringLiteral("123456789"),
     "123456789",
     "123.456.789-__",
     {},
     QStringLiteral("999.999.999-99;0;_")},
    {"StringCutToSize", FieldType::String, 3, QStringLiteral("ABCDE"), "ABC", "ABC", {}, {}},
    {"EmptyStringIsNull", FieldType::String, 5, QString(), "", "", {}, {}},
    {"BooleanFromT", FieldType::Boolean, 0, QStringLiteral("T"), "True", "True", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Field,
                         FieldConversion,
                         ::testing::ValuesIn(conversionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A value the field must refuse and the exact message it must raise.
struct BadInputCase
{
    const char *name;
    FieldType type;
    QVariant input;
    const char *message; // what the clerk reads
};

class FieldBadInput : public ::testing::TestWithParam<BadInputCase>
{
};

// After the refusal the field is still null and the set is not modified, so a bad value never
// half-reaches the row.
TEST_P(FieldBadInput, RefusesAndKeepsTheValue)
{
    const BadInputCase &c = GetParam();
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("f"), c.type)});
    Field *f = ds.fieldByName(QStringLiteral("f"));
    ds.append();
    try {
        f->setValue(c.input);
        ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(f->isNull());
    EXPECT_FALSE(ds.modified());
}

// Messages must match exactly, accents included, which is why they are read as UTF-8; the limits
// quoted are the 16-bit and 32-bit signed ranges.
const BadInputCase badInputCases[] = {
    {"LettersInInteger", FieldType::Integer, QStringLiteral("12a"), "Número inteiro inválido: 12a"},
    {"SmallintOverflow",
     FieldType::Smallint,
     40000,
     "40000 não é um valor válido para o campo 'f'. Os valores permitidos vão de -32768 a 32767"},
    {"IntegerOverflow",
     FieldType::Integer,
     qlonglong(1) << 40,
     "1099511627776 não é um valor válido para o campo 'f'. Os valores permitidos vão de "
     "-2147483648 a 2147483647"},
    {"BadDate", FieldType::Date, QStringLiteral("31/02/2024"), "Data inválida: 31/02/2024"},
    {"BadDateTime",
     FieldType::DateTime,
     QStringLiteral("31/02/2026"),
     "Data e hora inválidas: 31/02/2026"},
    {"BadDecimal", FieldType::BCD, QStringLiteral("1,2,3"), "Valor numérico inválido: 1,2,3"},
    // An access key typed into a value cell.
    {"KeyInDecimal",
     FieldType::BCD,
     QStringLiteral("23260212345678000195580010000000011000000015043"),
     "Valor numérico inválido: 23260212345678000195580010000000011000000015043"},
    {"BadBoolean", FieldType::Boolean, QStringLiteral("maybe"), "Valor lógico inválido: maybe"},
};

INSTANTIATE_TEST_SUITE_P(Field,
                         FieldBadInput,
                         ::testing::ValuesIn(badInputCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Reading a 32-bit integer from a wider value refuses what does not fit
// instead of wrapping it.
TEST(FieldRead, IntegerBeyond32BitsIsRefused)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("big"), FieldType::LargeInt),
                      FieldDef::of(QStringLiteral("money"), FieldType::BCD, 2),
                      FieldDef::of(QStringLiteral("text"), FieldType::String, 20)});
    ds.appendRecord(
        {qlonglong(1) << 32, QStringLiteral("3000000000.50"), QStringLiteral("4294967297")});
    for (const char *name : {"big", "money", "text"}) {
        SCOPED_TRACE(name);
        Field *f = ds.fieldByName(QLatin1String(name));
        EXPECT_THROW(f->asInteger(), DataSetError);
        EXPECT_GT(f->asLargeInt(), qint64(std::numeric_limits<int>::max()));
    }
    ds.edit();
    // The lowest 32-bit value still fits, and text with spaces around it is trimmed before being
    // read as an integer.
    ds.fieldByName(QStringLiteral("big"))->setAsLargeInt(-2147483648LL);
    ds.fieldByName(QStringLiteral("text"))->setAsString(QStringLiteral(" -7 "));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("big"))->asInteger(), std::numeric_limits<int>::min());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("text"))->asInteger(), -7);
}

class FieldRules : public ::testing::Test
{
protected:
    // One row of original data with the change log merged, so each test starts from a saved record
    // in Browse.
    void SetUp() override
    {
        ds.createDataSet({FieldDef::of(QStringLiteral("code"), FieldType::Integer),
                          FieldDef::of(QStringLiteral("plate"), FieldType::String, 7),
                          FieldDef::of(QStringLiteral("price"), FieldType::BCD, 4)});
        ds.appendRecord({1, QStringLiteral("ABC1234"), 10});
        ds.mergeChangeLog();
    }
    ClientDataSet ds;
};

TEST_F(FieldRules, TextIsCutBeforeValidateSeesIt)
{
    Field *plate = ds.fieldByName(QStringLiteral("plate"));
    QString seen;
    plate->onValidate = [&](Field &f) {
        seen = f.asString();
    };
    ds.edit();
    // The plate column holds 7 characters, so the value is cut before validate runs and validate
    // never sees the long input.
    plate->setAsString(QStringLiteral("XYZ98765432"));
    EXPECT_EQ(seen, QStringLiteral("XYZ9876"));
    EXPECT_EQ(plate->asString(), QStringLiteral("XYZ9876"));
}

TEST_F(FieldRules, WritingOutsideEditIsRefused)
{
    // Writing without edit or insert throws, and once the set is closed even navigation throws.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("code"))->setAsInteger(5), DataSetError);
    ds.close();
    EXPECT_THROW(ds.first(), DataSetError);
}

TEST_F(FieldRules, RequiredFieldBlocksThePost)
{
    ds.fieldByName(QStringLiteral("plate"))->setRequired(true);
    ds.append();
    ds.fieldByName(QStringLiteral("code"))->setAsInteger(2);
    try {
        ds.post();
        FAIL() << "post accepted an empty required field";
    } catch (const FieldRequiredError &e) {
        EXPECT_EQ(e.fieldName(), QStringLiteral("plate"));
        // With no display label yet, the message names the field as plate; the set stays in
        // Insert, so setting a value and posting again succeeds with two rows.
        EXPECT_EQ(e.message(), QStringLiteral("Field 'plate' must have a value"));
    }
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    ds.fieldByName(QStringLiteral("plate"))->setDisplayLabel(QStringLiteral("Placa"));
    ds.fieldByName(QStringLiteral("plate"))->setAsString(QStringLiteral("AAA0000"));
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(FieldRules, ReadOnlyFieldCannotBeWritten)
{
    ds.fieldByName(QStringLiteral("code"))->setReadOnly(true);
    ds.edit();
    // Read-only refuses writes even in Edit, and canModify reports false.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("code"))->setAsInteger(9), DataSetError);
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("code"))->canModify());
}

TEST_F(FieldRules, OldValueAndChangedFollowTheOriginal)
{
    Field *price = ds.fieldByName(QStringLiteral("price"));
    ds.edit();
    // This string is read with a dot as the decimal point, unlike setText below; asCurrency gives
    // the value times ten thousand, 123456.
    price->setAsString(QStringLiteral("12.3456"));
    ds.post();
    EXPECT_EQ(price->asCurrency(), 123456);
    EXPECT_DOUBLE_EQ(price->oldValue().toDouble(), 10.0);
    EXPECT_TRUE(price->isChanged());
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("code"))->isChanged());
    ds.edit();
    // Writing the original value back clears isChanged: the comparison is with the merged
    // original, not with the last post.
    price->setValue(10);
    ds.post();
    EXPECT_FALSE(price->isChanged());
}

TEST_F(FieldRules, SetTextParsesTheDisplayedForm)
{
    Field *price = ds.fieldByName(QStringLiteral("price"));
    ds.edit();
    // setText reads the displayed form, with a dot for thousands and a comma for decimals:
    // "1.234,5" is 1234.5, or 12345000 times ten thousand.
    price->setText(QStringLiteral("1.234,5"));
    EXPECT_EQ(price->asCurrency(), 12345000);
    EXPECT_THROW(price->setText(QStringLiteral("1,2,3")), Exception);
    // Once an onSetText handler is set, it receives the raw text and writes the field itself; here
    // "7" is stored as 70.
    price->onSetText = [](Field &f, const QString &t) {
        f.setAsString(t + QStringLiteral("0"));
    };
    price->setText(QStringLiteral("7"));
    EXPECT_EQ(price->asInteger(), 70);
}

TEST(FieldKinds, CalculatedAndLookupFieldsFollowTheRecord)
{
    ClientDataSet states;
    states.createDataSet({FieldDef::of(QStringLiteral("auf"), FieldType::String, 2),
                          FieldDef::of(QStringLiteral("anomeuf"), FieldType::String, 30)});
    states.appendRecord({QStringLiteral("CE"), QStringLiteral("Ceará")});
    states.appendRecord({QStringLiteral("PI"), QStringLiteral("Piauí")});

    ClientDataSet route;
    route.addField(QStringLiteral("uf"), FieldType::String, 2);
    route.addField(QStringLiteral("qty"), FieldType::Integer);
    // The lookup field takes the states row whose auf equals this row's uf and shows its anomeuf;
    // fields are added before the no-argument createDataSet builds the set.
    Field *name = route.addField(QStringLiteral("nome"), FieldType::String, 30, FieldKind::Lookup);
    name->setLookupDataSet(&states);
    name->setKeyFields(QStringLiteral("uf"));
    name->setLookupKeyFields(QStringLiteral("auf"));
    name->setLookupResultField(QStringLiteral("anomeuf"));
    Field *twice
        = route.addField(QStringLiteral("twice"), FieldType::Integer, 0, FieldKind::Calculated);
    // Calculated values come only from this handler, which runs on moving to a record and again
    // while editing, as the value of 42 before any post shows.
    route.onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("twice"))
            ->setAsInteger(ds.fieldByName(QStringLiteral("qty"))->asInteger() * 2);
    };
    route.createDataSet();
    route.appendRecord({QStringLiteral("PI"), 4});
    route.appendRecord({QStringLiteral("CE"), 5});
    route.first();
    EXPECT_EQ(name->asString(), QStringLiteral("Piauí"));
    EXPECT_EQ(twice->asInteger(), 8);
    route.next();
    EXPECT_EQ(name->asString(), QStringLiteral("Ceará"));
    route.edit();
    route.fieldByName(QStringLiteral("qty"))->setAsInteger(21);
    EXPECT_EQ(twice->asInteger(), 42);
    // A calculated field cannot be written directly outside the handler.
    EXPECT_THROW(twice->setAsInteger(1), DataSetError);
    // Finds the route row whose qty is 4 and returns its lookup field, without the cursor's row
    // mattering.
    EXPECT_EQ(route.lookup(QStringLiteral("qty"), 4, QStringLiteral("nome")).toString(),
              QStringLiteral("Piauí"));
}

// A field is found by any name QString::compare holds equal to its own
// without regard to case, and by no other.
TEST(FieldLookup, NamesMatchAsCaseInsensitiveCompareDoes)
{
    // Names that differ only in case, near misses, punctuation next to the letters, and non-ASCII
    // letters; the expected outcome of each pair comes from QString::compare rather than being
    // written out.
    const QString names[] = {QStringLiteral("ROW_ID"), QStringLiteral("row_id"),
                             QStringLiteral("Row_Ie"), QStringLiteral("row_id2"),
                             QStringLiteral("@X"),     QStringLiteral("`x"),
                             QStringLiteral("[a]"),    QStringLiteral("{A}"),
                             QStringLiteral("AÇÃO"),   QStringLiteral("ação"),
                             QStringLiteral("acao"),   QStringLiteral("\u212Aey"),
                             QStringLiteral("key"),    QStringLiteral("KEY")};
    for (const QString &own : names) {
        ClientDataSet ds;
        // The other column comes first, so a match on the wrong column fails the pointer check
        // against fields().at(1).
        ds.createDataSet({FieldDef::of(QStringLiteral("other"), FieldType::Integer),
                          FieldDef::of(own, FieldType::Integer)});
        for (const QString &asked : names) {
            SCOPED_TRACE((own + QStringLiteral(" / ") + asked).toStdString());
            const bool same = own.compare(asked, Qt::CaseInsensitive) == 0;
            EXPECT_EQ(ds.findField(asked), same ? ds.fields().at(1) : nullptr);
        }
    }
}

} // namespace
