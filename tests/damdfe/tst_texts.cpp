// How the DAMDFE writes the document's values.

#include "platform/damdfe/Manifest.h"
#include "platform/damdfe/Texts.h"

#include <gtest/gtest.h>

using namespace platform::damdfe;

TEST(DamdfeTexts, NumbersKeepTheirValueInBrazilianForm)
{
    // Each case gives the text read, the decimals asked for and the text expected. Rounding is
    // half up and can carry into the thousands: "0.005" at 2 becomes "0,01" and "999.995" becomes
    // "1.000,00", while "9.99994" at 4 stays "9,9999". With 0 decimals no comma is written, so
    // "1234.5" becomes "1.235". Text that is no number, and the empty text, come back unchanged.
    const struct
    {
        const char *value;
        int decimals; // -1: as written
        const char *expected;
    } cases[] = {
        {"1234567.5", -1, "1.234.567,5"},
        {"123", -1, "123"},
        {"1234", -1, "1.234"},
        {"-1234.10", -1, "-1.234,10"},
        {"12345.67", 2, "12.345,67"},
        {"12.5", 4, "12,5000"},
        {"0.005", 2, "0,01"},
        {"999.995", 2, "1.000,00"},
        {"9.99994", 4, "9,9999"},
        {"1234.5", 0, "1.235"},
        {"abc", 2, "abc"},
        {"", 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromLatin1(c.value);
        // A negative decimals calls the one-argument overload, so the cases also cover whatever
        // that overload does with the digits as written.
        EXPECT_EQ(c.decimals < 0 ? formatDecimal(value) : formatDecimal(value, c.decimals),
                  QString::fromLatin1(c.expected));
    }
}

// The authority's times on the manifest's clock: one zone on the page.
TEST(DamdfeTexts, MomentsOnTheClockOfAnother)
{
    // The value is moved to the UTC offset of the reference. In the first case, 15:07:40 at -03:00
    // is 18:07:40 UTC, which is 14:07:40 at -04:00. In the third case, 23:30 at -03:00 is 02:30
    // UTC, which is 00:30 the next day at -02:00. A "Z" value counts as UTC, and an offset without
    // a colon ("-0300") is read as well.
    const struct
    {
        const char *value;
        const char *reference;
        const char *expected;
    } cases[] = {
        {"2024-03-05T15:07:40-03:00", "2024-03-05T14:07:09-04:00", "05/03/2024 14:07:40"},
        {"2024-03-05T15:07:40-03:00", "2024-03-05T14:07:09-03:00", "05/03/2024 15:07:40"},
        {"2024-03-05T23:30:00-03:00", "2024-03-05T14:07:09-02:00", "06/03/2024 00:30:00"},
        {"2024-03-05T01:00:00Z", "2024-03-04T21:00:00-03:00", "04/03/2024 22:00:00"},
        {"2024-03-05T02:00:00-0300", "2024-03-04T21:00:00-05:00", "05/03/2024 00:00:00"},
        // Without an offset on either side there is nothing to convert.
        {"2013-05-20T10:16:00", "2013-05-20T10:15:00-02:00", "20/05/2013 10:16:00"},
        {"2024-03-05T15:07:40-03:00", "2013-05-20T10:15:00", "05/03/2024 15:07:40"},
        {"2024-03-05T15:07:40-03:00", "", "05/03/2024 15:07:40"},
        {"agora", "2024-03-05T14:07:09-04:00", "agora"},
    };
    // Both texts are traced, so a failure shows which value and reference pair it came from.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(formatDateTimeIn(QString::fromLatin1(c.value), QString::fromLatin1(c.reference)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(DamdfeTexts, DatesDocumentsAndCodes)
{
    // Without a reference the value keeps its own wall clock, whatever its offset or "Z". A date
    // alone gives a date alone, and unreadable text is returned as it is.
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T14:07:09-03:00")),
              QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T23:59:59Z")), QStringLiteral("05/03/2024 23:59:59"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-04-05")), QStringLiteral("05/04/2024"));
    EXPECT_EQ(formatDateTime(QStringLiteral("amanhã")), QStringLiteral("amanhã"));

    // Fourteen characters get the CNPJ mask, letters included, and eleven get the CPF mask.
    EXPECT_EQ(formatCnpjCpf(QStringLiteral("12345678000195")), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(formatCnpjCpf(QStringLiteral("12ABC345000195")), QStringLiteral("12.ABC.345/0001-95"));
    EXPECT_EQ(formatCnpjCpf(QStringLiteral("98765432100")), QStringLiteral("987.654.321-00"));
    // A person with only a foreign id is written with the "Estrangeiro" prefix instead of a masked
    // number.
    Person foreign;
    foreign.foreignId = QStringLiteral("X-99");
    EXPECT_EQ(personDocument(foreign), QStringLiteral("Estrangeiro X-99"));
    EXPECT_EQ(formatCep(QStringLiteral("01310100")), QStringLiteral("01310-100"));
    // The 44-digit key is split into eleven groups of four characters, separated by spaces.
    EXPECT_EQ(formatKey(QStringLiteral("35240312345678000195580010000091011234567890")),
              QStringLiteral("3524 0312 3456 7800 0195 5800 1000 0091 0112 3456 7890"));

    // Code tables answer with "code - name", but the weight unit gives only its abbreviation.
    EXPECT_EQ(modalName(QStringLiteral("1")), QStringLiteral("1 - Rodoviário"));
    EXPECT_EQ(emissionName(QStringLiteral("2")), QStringLiteral("2 - Contingência"));
    EXPECT_EQ(weightUnitName(QStringLiteral("02")), QStringLiteral("TON"));
    EXPECT_EQ(vehicleCategoryName(QStringLiteral("14")),
              QStringLiteral("14 - Veículo comercial acima de 10 eixos"));
    // A code the standard does not have is shown as it is.
    EXPECT_EQ(cargoTypeName(QStringLiteral("77")), QStringLiteral("77"));
}
