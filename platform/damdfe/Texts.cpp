/*
 * Turns the raw values of a manifest into the text the DAMDFE prints: masked CNPJ, CPF and CEP
 * numbers, the key in groups, decimals with dot thousands and a decimal comma, day/month/year
 * dates, and names for the standard's codes. Decimals and dates are parsed with regular
 * expressions, and any value that does not match is returned as written, so an odd field still
 * prints. Numbers stay digit strings throughout, so rounding works on the written digits and never
 * goes through floating point. The code tables share one lookup that falls back to the bare code.
 */
#include "platform/damdfe/Texts.h"

#include "platform/damdfe/Manifest.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace platform::damdfe {

namespace {

// Builds "code - name" when the table holds the code, otherwise the code alone: modalName("1")
// gives "1 - Rodoviário", modalName("9") gives "9".
QString named(const QHash<QString, QString> &names, const QString &code)
{
    const auto it = names.constFind(code);
    return it == names.constEnd() ? code : code + QStringLiteral(" - ") + it.value();
}

// A dot goes before each digit, except the first, that starts a run of a multiple of three digits
// to the end. For "1234567", n = 7: dots fall at i = 1 (6 left) and i = 4 (3 left), giving
// "1.234.567"; "123" gets none.
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

} // namespace

// Only the length of the trimmed text decides the mask, so any 14 or 11 characters are cut up,
// whether they are digits or not.
QString formatCnpjCpf(const QString &number)
{
    const QString n = number.trimmed();
    if (n.size() == 14)
        return n.left(2) + QLatin1Char('.') + n.mid(2, 3) + QLatin1Char('.') + n.mid(5, 3)
               + QLatin1Char('/') + n.mid(8, 4) + QLatin1Char('-') + n.mid(12, 2);
    if (n.size() == 11)
        return n.left(3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3)
               + QLatin1Char('-') + n.mid(9, 2);
    return n;
}

QString personDocument(const Person &person)
{
    if (!person.cnpj.isEmpty())
        return formatCnpjCpf(person.cnpj);
    if (!person.cpf.isEmpty())
        return formatCnpjCpf(person.cpf);
    if (!person.foreignId.isEmpty())
        return QStringLiteral("Estrangeiro %1").arg(person.foreignId);
    return {};
}

// The last group may be shorter than four when the length is not a multiple of four; an empty key
// gives an empty text.
QString formatKey(const QString &key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); i += 4) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += key.mid(i, 4);
    }
    return out;
}

// The sign and the fraction are copied unchanged and only the integer part is grouped: "-1234.50"
// gives "-1.234,50". "12." or "1,5" do not match and come back untouched.
QString formatDecimal(const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
    const auto m = number.match(value.trimmed());
    if (!m.hasMatch())
        return value;
    QString out = m.captured(1) + groupThousands(m.captured(2));
    if (!m.captured(3).isEmpty())
        out += QLatin1Char(',') + m.captured(3);
    return out;
}

QString formatDecimal(const QString &value, int decimals)
{
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
    const auto m = number.match(value.trimmed());
    if (!m.hasMatch())
        return value;
    QString integer = m.captured(2);
    QString fraction = m.captured(3);
    // Only the first dropped digit is looked at: "0.149" to one place gives "0,1". A negative
    // value is rounded on its magnitude, so "-2.5" to none gives "-3".
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= QLatin1Char('5');
    fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (roundUp) {
        // Carry through the decimal digits into the integer part.
        QString all = integer + fraction;
        // Adds one to the last digit, turning trailing nines into zeros. With "9.995" to two
        // places, all is "999", becomes "000", and a leading 1 makes it "1000".
        int i = int(all.size()) - 1;
        while (i >= 0 && all[i] == QLatin1Char('9'))
            all[i--] = QLatin1Char('0');
        if (i < 0)
            all.prepend(QLatin1Char('1'));
        else
            all[i] = QChar(all[i].unicode() + 1);
        // The integer part may have grown by one digit through the carry: "1000" splits into "10"
        // and "00", printed "10,00"; "2.345" gives "235", printed "2,35".
        integer = all.left(all.size() - decimals);
        fraction = all.right(decimals);
    }
    QString out = m.captured(1) + groupThousands(integer);
    if (decimals > 0)
        out += QLatin1Char(',') + fraction;
    return out;
}

// Fractions of a second and the zone are matched but dropped, and missing seconds print as "00":
// "2024-03-05T14:07" gives "05/03/2024 14:07:00".
QString formatDateTime(const QString &value)
{
    static const QRegularExpression dateTime(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?(?:\\.\\d+)?"
        "(?:Z|[+-]\\d{2}:?\\d{2})?)?$"));
    const auto m = dateTime.match(value.trimmed());
    if (!m.hasMatch())
        return value;
    QString out = m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1);
    if (!m.captured(4).isEmpty()) {
        out += QLatin1Char(' ') + m.captured(4) + QLatin1Char(':') + m.captured(5);
        out += QLatin1Char(':') + (m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6));
    }
    return out;
}

namespace {

// The offset a date and time of the standard is written in, in seconds;
// nothing when it names none.
std::optional<int> writtenOffset(const QString &value)
{
    // Anchored at the end and needing the "T" separator, so a value with a space between date and
    // time never yields an offset. "-03:00" and "-0300" both give -10800.
    static const QRegularExpression zone(
        QStringLiteral("T\\d{2}:\\d{2}(?::\\d{2})?(?:\\.\\d+)?(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const auto m = zone.match(value.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    if (m.captured(1) == QLatin1String("Z"))
        return 0;
    const int seconds = m.captured(3).toInt() * 3600 + m.captured(4).toInt() * 60;
    return m.captured(2) == QLatin1String("-") ? -seconds : seconds;
}

} // namespace

// Converts only when both offsets are known and differ: value "2024-03-05T12:00:00Z" with a
// reference at "-03:00" prints "05/03/2024 09:00:00". When Qt cannot parse the value, the plain
// formatting is used instead.
QString formatDateTimeIn(const QString &value, const QString &reference)
{
    const std::optional<int> from = writtenOffset(value);
    const std::optional<int> to = writtenOffset(reference);
    if (!from || !to || *from == *to)
        return formatDateTime(value);
    const QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
    if (!moment.isValid())
        return formatDateTime(value);
    return moment.toOffsetFromUtc(*to).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Eight characters get a hyphen after the fifth: "01310100" gives "01310-100"; other lengths stay
// as written.
QString formatCep(const QString &cep)
{
    const QString c = cep.trimmed();
    return c.size() == 8 ? c.left(5) + QLatin1Char('-') + c.mid(5) : c;
}

QString modalName(const QString &code)
{
    static const QHash<QString, QString> names{{QStringLiteral("1"), QStringLiteral("Rodoviário")},
                                               {QStringLiteral("2"), QStringLiteral("Aéreo")},
                                               {QStringLiteral("3"), QStringLiteral("Aquaviário")},
                                               {QStringLiteral("4"), QStringLiteral("Ferroviário")}};
    return named(names, code);
}

QString issuerTypeName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("1"), QStringLiteral("Prestador de serviço de transporte")},
        {QStringLiteral("2"), QStringLiteral("Transportador de carga própria")},
        {QStringLiteral("3"), QStringLiteral("Prestador de serviço de transporte (CT-e globalizado)")}};
    return named(names, code);
}

QString carrierTypeName(const QString &code)
{
    static const QHash<QString, QString> names{{QStringLiteral("1"), QStringLiteral("ETC")},
                                               {QStringLiteral("2"), QStringLiteral("TAC")},
                                               {QStringLiteral("3"), QStringLiteral("CTC")}};
    return named(names, code);
}

QString emissionName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("1"), QStringLiteral("Normal")},
        {QStringLiteral("2"), QStringLiteral("Contingência")},
        {QStringLiteral("3"), QStringLiteral("Regime especial NFF")}};
    return named(names, code);
}

// Unlike the other tables, a known unit prints alone, without its code in front: "01" gives "KG".
QString weightUnitName(const QString &code)
{
    if (code == QLatin1String("01"))
        return QStringLiteral("KG");
    if (code == QLatin1String("02"))
        return QStringLiteral("TON");
    return code;
}

QString insuranceResponsibleName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("1"), QStringLiteral("Emitente")},
        {QStringLiteral("2"), QStringLiteral("Contratante")}};
    return named(names, code);
}

QString cargoTypeName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("01"), QStringLiteral("Granel sólido")},
        {QStringLiteral("02"), QStringLiteral("Granel líquido")},
        {QStringLiteral("03"), QStringLiteral("Frigorificada")},
        {QStringLiteral("04"), QStringLiteral("Conteinerizada")},
        {QStringLiteral("05"), QStringLiteral("Carga geral")},
        {QStringLiteral("06"), QStringLiteral("Neogranel")},
        {QStringLiteral("07"), QStringLiteral("Perigosa (granel sólido)")},
        {QStringLiteral("08"), QStringLiteral("Perigosa (granel líquido)")},
        {QStringLiteral("09"), QStringLiteral("Perigosa (carga frigorificada)")},
        {QStringLiteral("10"), QStringLiteral("Perigosa (conteinerizada)")},
        {QStringLiteral("11"), QStringLiteral("Perigosa (carga geral)")},
        {QStringLiteral("12"), QStringLiteral("Granel pressurizada")}};
    return named(names, code);
}

QString vehicleCategoryName(const QString &code)
{
    // The codes are not consecutive, so one outside the table, such as "03", prints as the bare
    // code.
    static const QHash<QString, QString> names{
        {QStringLiteral("02"), QStringLiteral("Veículo comercial 2 eixos")},
        {QStringLiteral("04"), QStringLiteral("Veículo comercial 3 eixos")},
        {QStringLiteral("06"), QStringLiteral("Veículo comercial 4 eixos")},
        {QStringLiteral("07"), QStringLiteral("Veículo comercial 5 eixos")},
        {QStringLiteral("08"), QStringLiteral("Veículo comercial 6 eixos")},
        {QStringLiteral("10"), QStringLiteral("Veículo comercial 7 eixos")},
        {QStringLiteral("11"), QStringLiteral("Veículo comercial 8 eixos")},
        {QStringLiteral("12"), QStringLiteral("Veículo comercial 9 eixos")},
        {QStringLiteral("13"), QStringLiteral("Veículo comercial 10 eixos")},
        {QStringLiteral("14"), QStringLiteral("Veículo comercial acima de 10 eixos")}};
    return named(names, code);
}

QString tollVoucherTypeName(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("01"), QStringLiteral("TAG")},
        {QStringLiteral("04"), QStringLiteral("Leitura de placa")}};
    return named(names, code);
}

} // namespace platform::damdfe
