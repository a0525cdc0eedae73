/*
 * Implements the MDF-e helpers: a replaceable clock and UTC offset, the 44-character access key
 * with its modulo-11 check digit, the CRC-based numeric code, the QR-code address, clean-up of
 * text for XML, date-time texts and parsing, and converters between the model's enumerations and
 * the standard's codes. The clock and offset sources sit in function-local statics behind one
 * mutex. FusoMinutos feeds FusoHorarioTexto and DataHoraComFuso, and ParaHoraLocal feeds
 * DataHoraLocalDaAutoridade, so calling SetAgora or SetFusoMinutos changes every date-time text
 * produced after it. GerarChaveAcesso and ValidarChaveAcesso share SomaPonderadaModulo11 and
 * DigitoModulo11, so both compute the check digit the same way.
 */
#include "src/fiscal/uMDFeUtils.h"

#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>

using uAppCore::EValidationError;

namespace {

// Function-local statics are built on first use, so the clock can be read or set at any point of
// start-up without depending on the order in which translation units initialise.
std::mutex &clockMutex()
{
    static std::mutex m;
    return m;
}
std::function<QDateTime()> &nowSource()
{
    // Empty until SetAgora is called; while it is empty, Agora falls back to the system clock.
    static std::function<QDateTime()> f;
    return f;
}
std::function<int()> &offsetSource()
{
    // Empty until SetFusoMinutos is called; while it is empty, FusoMinutos and ParaHoraLocal use
    // the system's time zone.
    static std::function<int()> f;
    return f;
}

QString twoDigits(int value)
{
    // Zero-pads to at least two places: 7 gives "07", and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString isoDateTime(const QDate &date, const QTime &time)
{
    // Every manifest and event writes its dates through here: a valid one
    // of four-digit year is put together digit by digit.
    const int year = date.year();
    // The fast path writes a fixed 19-character "yyyy-MM-ddTHH:mm:ss". An invalid date or time, or
    // a year outside 0..9999, goes through Qt's formatting below instead.
    if (date.isValid() && time.isValid() && year >= 0 && year <= 9999) {
        // There is no terminator, so fromLatin1 is given the length 19 explicitly.
        char text[19];
        // Writes the digits right to left into a fixed width: put(0, 2024, 4) fills
        // '2','0','2','4', and a wider value keeps only its low digits.
        auto put = [&text](int at, int value, int digits) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                text[at + i] = char('0' + value % 10);
        };
        put(0, year, 4);
        text[4] = '-';
        put(5, date.month(), 2);
        text[7] = '-';
        put(8, date.day(), 2);
        text[10] = 'T';
        put(11, time.hour(), 2);
        text[13] = ':';
        put(14, time.minute(), 2);
        text[16] = ':';
        put(17, time.second(), 2);
        return QString::fromLatin1(text, 19);
    }
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()),
             twoDigits(date.day()),
             twoDigits(time.hour()),
             twoDigits(time.minute()),
             twoDigits(time.second()));
}

void checkField(const char *name, qint64 value, qint64 max)
{
    // The limits are inclusive. The error names the field and its value, for example "serie =
    // 1000".
    if (value < 0 || value > max)
        throw EValidationError(QStringLiteral("Valor inválido para a chave de acesso: %1 = %2")
                                   .arg(QLatin1String(name))
                                   .arg(value));
}

} // namespace

// ---- clock and time zone -------------------------------------------------------

QDateTime TRelogioFiscal::Agora()
{
    // The source is copied under the lock and called outside it. The mutex is therefore not held
    // while test code runs, and a source that itself calls SetAgora cannot deadlock.
    std::function<QDateTime()> f;
    {
        std::lock_guard lock(clockMutex());
        f = nowSource();
    }
    return f ? f() : QDateTime::currentDateTime();
}

int TRelogioFiscal::FusoMinutos()
{
    std::function<int()> f;
    {
        std::lock_guard lock(clockMutex());
        f = offsetSource();
    }
    if (f)
        return f();
    // The zone is read again at every call (tzset), as the machine's setting
    // may change while the program runs; the C library's broken-down local
    // time carries the offset in effect now, summer time included. The same
    // figure as the current local QDateTime's offset, without its date
    // arithmetic: every manifest sent asks for it.
    tzset();
    // localtime_r fills a caller-owned tm, so threads calling this at the same time do not share
    // the C library's static buffer.
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&agora, &local))
        return QDateTime::currentDateTime().offsetFromUtc() / 60;
    // tm_gmtoff is in seconds east of UTC: -10800 gives -180.
    return int(local.tm_gmtoff / 60);
}

QDateTime TRelogioFiscal::ParaHoraLocal(const QDateTime &instante)
{
    std::function<int()> f;
    {
        std::lock_guard lock(clockMutex());
        f = offsetSource();
    }
    const QDateTime utc = instante.toUTC();
    // Example: 19:20:31-03:00 becomes 22:20:31 UTC. With an injected offset of -240 that gives
    // 18:20:31; without one, the system zone decides.
    const QDateTime local = f ? utc.addSecs(qint64(f()) * 60) : utc.toLocalTime();
    // Rebuilding from the date and time alone drops the offset or zone of the converted value.
    return QDateTime(local.date(), local.time());
}

void TRelogioFiscal::SetAgora(std::function<QDateTime()> source)
{
    std::lock_guard lock(clockMutex());
    // Takes effect for every read that follows, since readers copy the source under the same
    // mutex.
    nowSource() = std::move(source);
}

void TRelogioFiscal::SetFusoMinutos(std::function<int()> source)
{
    std::lock_guard lock(clockMutex());
    offsetSource() = std::move(source);
}

// ---- access key ------------------------------------------------------------------

QString GerarChaveAcesso(int cUF,
                         const QString &CNPJ,
                         int modelo,
                         TDateTime dhEmi,
                         int serie,
                         int nMDF,
                         int tpEmis,
                         int cMDF)
{
    // An empty result (neither 11 nor 14 characters) lands in the error branch. A CPF gets "000"
    // in front so the issuer field is always 14 characters wide.
    QString emitente = CpfCnpjSemPontuacao(CNPJ);
    if (emitente.size() == 11)
        emitente = QStringLiteral("000") + emitente;
    else if (emitente.size() != 14)
        throw EValidationError(
            QStringLiteral("O CNPJ/CPF do emitente informado para a chave de acesso é inválido: %1")
                .arg(CNPJ));
    checkField("cUF", cUF, 99);
    checkField("modelo", modelo, 99);
    checkField("serie", serie, 999);
    checkField("nMDF", nMDF, 999999999);
    // Allowing ordinal 8 keeps tpEmis + 1 at a single digit, at most 9.
    checkField("tpEmis", tpEmis, 8); // the ordinal: its digit is tpEmis + 1
    checkField("cMDF", cMDF, 99999999);

    QDate data;
    QTime hora;
    DecodeDataHora(dhEmi, data, hora);
    // Field widths are 2+2+2+14+2+3+9+1+8 = 43; for example, a year of 2024 contributes "24".
    // Every numeric field was bounded above, so padding never widens it.
    const QString chave
        = twoDigits(cUF) + twoDigits(data.year() % 100) + twoDigits(data.month()) + emitente
          + twoDigits(modelo) + QStringLiteral("%1").arg(serie, 3, 10, QLatin1Char('0'))
          + QStringLiteral("%1").arg(nMDF, 9, 10, QLatin1Char('0')) + QString::number(tpEmis + 1)
          + QStringLiteral("%1").arg(cMDF, 8, 10, QLatin1Char('0'));
    // The check digit is computed over the 43 characters and appended, giving 44.
    const QString resultado = chave + QString::number(DigitoModulo11(SomaPonderadaModulo11(chave)));
    if (resultado.size() != 44)
        throw EValidationError(
            QStringLiteral("A chave de acesso gerada não tem 44 dígitos: %1").arg(resultado));
    return resultado;
}

QString CpfCnpjSemPontuacao(const QString &text)
{
    QString limpo;
    limpo.reserve(text.size());
    // Lower-case ASCII letters are upper-cased, and every other character (dots, slashes, dashes,
    // blanks, accented letters) is dropped.
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            limpo += c;
        else if (c >= u'a' && c <= u'z')
            limpo += c.toUpper();
    }
    // Only digits and capitals are left: a CPF is 11 digits, a CNPJ 12
    // digits or capitals followed by two check digits.
    auto digitos = [&](qsizetype from) {
        // Checks from position `from` to the end, so digitos(12) tests only the two check digits
        // of a CNPJ. Example: "12.abc.345/01de-34" gives "12ABC34501DE34", which is kept.
        return std::all_of(limpo.cbegin() + from, limpo.cend(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const bool cpf = limpo.size() == 11 && digitos(0);
    const bool cnpj = limpo.size() == 14 && digitos(12);
    return cpf || cnpj ? limpo : QString();
}

int SomaPonderadaModulo11(const QString &text)
{
    int soma = 0;
    int peso = 2;
    // Walks from the last character leftwards. For "123": 3*2 + 2*3 + 1*4 = 16.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        // A letter counts its code minus 48, so 'A' (65) weighs as 17. This lets alphanumeric CNPJ
        // characters take part in the sum.
        soma += (text.at(i).unicode() - 48) * peso;
        // After weight 9 the cycle restarts at 2.
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma;
}

int DigitoModulo11(int sum)
{
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 or 10, which are not one digit, so both map to 0. Example:
    // a sum of 16 leaves 5, giving digit 6.
    return r == 0 || r == 1 ? 0 : 11 - r;
}

bool ValidarChaveAcesso(const QString &chave)
{
    // Digits everywhere but in the issuer field, which may hold an
    // alphanumeric CNPJ (upper-case letters and digits).
    static const QRegularExpression forma(QStringLiteral("^[0-9]{6}[A-Z0-9]{12}[0-9]{26}$"));
    // The pattern allows letters only in the 12 positions after cUF and yymm, where the CNPJ root
    // sits. Check digits and all other fields must be digits.
    if (chave.size() != 44 || !forma.match(chave).hasMatch())
        return false;
    // The last character, read as a digit, must equal the digit recomputed from the first 43.
    return chave.at(43).unicode() - '0' == DigitoModulo11(SomaPonderadaModulo11(chave.left(43)));
}

QString TChaveAcesso::GetModelo() const
{
    // Offset 20 skips cUF (2), yymm (4) and the issuer (14). A shorter key returns whatever mid
    // yields.
    return m_chave.mid(20, 2);
}

void TChaveAcesso::ValidarModelo(const QString &modelo) const
{
    // The comparison is exact and untrimmed, so " 58" differs from "58" even though the blank
    // check trims.
    if (modelo.trimmed().isEmpty() || GetModelo() != modelo)
        throw EValidationError(QStringLiteral(
            "Modelo da MDF-e informado está diferente do constante na chave de acesso"));
}

void TChaveAcesso::Validar() const
{
    if (!ValidarChaveAcesso(m_chave))
        throw EValidationError(QStringLiteral("Chave de acesso inválida"));
}

QString FiltrarCaracteres(const QString &text, const TCharSet &charSet, bool exclude)
{
    // The flag is inverted because the library call takes "keep members" where this function takes
    // "exclude".
    return TString::FilterChars(text, charSet, !exclude);
}

const TCharSet &DigitosSet()
{
    // Built once on first use and then shared by reference.
    static const TCharSet set = TString::CharRange(u'0', u'9');
    return set;
}

// ---- codes ----------------------------------------------------------------------------

int GerarCodigoNumerico(const QString &text, int nMDF, int serie)
{
    // The number and series are appended zero-padded: nMDF 123 and serie 1 give "000000123001".
    const QByteArray bytes
        = text.toLatin1() + QString::asprintf("%.9d%.3d", nMDF, serie).toLatin1();
    // crc32 with a null buffer returns zlib's initial value, which then seeds the real
    // computation.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    // Keeping 25 bits bounds the result at 33554431, inside the 8-digit limit that
    // GerarChaveAcesso checks for cMDF.
    return int(crc & 0x1FFFFFF);
}

QString CodigoUF(const QString &uf)
{
    // Some abbreviations share a code, so this map cannot be inverted into code-to-abbreviation.
    static const QHash<QString, QString> codigos = {
        {QStringLiteral("AC"), QStringLiteral("12")}, {QStringLiteral("AL"), QStringLiteral("27")},
        {QStringLiteral("AP"), QStringLiteral("16")}, {QStringLiteral("AM"), QStringLiteral("13")},
        {QStringLiteral("BA"), QStringLiteral("29")}, {QStringLiteral("CE"), QStringLiteral("23")},
        {QStringLiteral("DF"), QStringLiteral("53")}, {QStringLiteral("ES"), QStringLiteral("32")},
        {QStringLiteral("GO"), QStringLiteral("52")}, {QStringLiteral("MA"), QStringLiteral("21")},
        {QStringLiteral("MT"), QStringLiteral("51")}, {QStringLiteral("MS"), QStringLiteral("50")},
        {QStringLiteral("MG"), QStringLiteral("31")}, {QStringLiteral("PA"), QStringLiteral("15")},
        {QStringLiteral("PB"), QStringLiteral("25")}, {QStringLiteral("PR"), QStringLiteral("41")},
        {QStringLiteral("PE"), QStringLiteral("26")}, {QStringLiteral("PI"), QStringLiteral("22")},
        {QStringLiteral("RJ"), QStringLiteral("33")}, {QStringLiteral("RN"), QStringLiteral("24")},
        {QStringLiteral("RS"), QStringLiteral("43")}, {QStringLiteral("RO"), QStringLiteral("11")},
        {QStringLiteral("RR"), QStringLiteral("14")}, {QStringLiteral("SC"), QStringLiteral("42")},
        {QStringLiteral("SP"), QStringLiteral("35")}, {QStringLiteral("SE"), QStringLiteral("28")},
        {QStringLiteral("TO"), QStringLiteral("17")}, {QStringLiteral("VC"), QStringLiteral("91")},
        {QStringLiteral("VN"), QStringLiteral("91")}, {QStringLiteral("CN"), QStringLiteral("91")},
        {QStringLiteral("VR"), QStringLiteral("43")},
    };
    // An unknown key yields a default-constructed, empty QString.
    return codigos.value(uf);
}

// ---- QR code ---------------------------------------------------------------------------

QString
GerarUrlQRCode(const QString &url, const QString &chave, TpcnTipoAmbiente tpAmb, bool contingencia)
{
    if (url.trimmed().isEmpty())
        throw EValidationError(
            QStringLiteral("Erro: Não foi possivel gerar o QR Code. A URL de consulta publica da "
                           "MDFe não foi informada corretamente"));
    // Every value other than taProducao is written as "2".
    const QString amb = tpAmb == taProducao ? QStringLiteral("1") : QStringLiteral("2");
    QString result = QStringLiteral("%1?chMDFe=%2&tpAmb=%3").arg(url, chave, amb);
    if (contingencia) {
        // toHex gives lower-case hexadecimal of the 20-byte digest, so 40 characters.
        const QByteArray sign
            = QCryptographicHash::hash(chave.toLatin1(), QCryptographicHash::Sha1).toHex();
        result += QStringLiteral("&sign=") + QString::fromLatin1(sign);
    }
    // The finished URL is logged at debug level before it is returned.
    GetLogger()->Debug(QStringLiteral("Lista de parametros QR-Code: %s"), QVariantList{result});
    return result;
}

// ---- text for the XML --------------------------------------------------------------------

QString uMDFe::detail::tratarTexto(const QString &text, bool collapse, bool dash150)
{
    QString out;
    out.reserve(text.size() + 8);
    // Each case handled in the switch appends its replacement and moves to the next character.
    // Only a break reaches the control-character filter and the accent ranges below.
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\t':
            // A tab becomes two blanks, which the optional collapse later reduces to one.
            out += QLatin1String("  ");
            continue;
        case u'"':
            out += QLatin1String("&quot;");
            continue;
        case u'#':
            out += QLatin1Char('.');
            continue;
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'\'':
            out += QLatin1String("&#39;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'\u00AA':
            out += QLatin1Char('a');
            continue;
        case u'\u00B0':
        case u'\u00BA':
            out += QLatin1Char('o');
            continue;
        case u'\u00C7':
            out += QLatin1Char('C');
            continue;
        case u'\u00C9':
        case u'\u00CA':
            out += QLatin1Char('E');
            continue;
        case u'\u00CD':
            out += QLatin1Char('I');
            continue;
        case u'\u00E7':
            out += QLatin1Char('c');
            continue;
        case u'\u00E9':
        case u'\u00EA':
            out += QLatin1Char('e');
            continue;
        case u'\u00ED':
            out += QLatin1Char('i');
            continue;
        case u'\u2013': // code 150 of the 8-bit set
        case u'\u0096':
            if (dash150) {
                out += QLatin1Char('-');
                continue;
            }
            // With dash150 off, both dashes are at or above 0x20, so they are kept as they are.
            break;
        default:
            break;
        }
        // Line breaks and every other C0 control character cannot stand in
        // an XML 1.0 document.
        if (c < 0x20)
            continue;
        // Only the listed Latin-1 ranges are mapped; any other character, accented or not, is
        // copied unchanged.
        if (c >= 0xC0 && c <= 0xC3)
            out += QLatin1Char('A');
        else if (c >= 0xD3 && c <= 0xD5)
            out += QLatin1Char('O');
        else if (c >= 0xDA && c <= 0xDC)
            out += QLatin1Char('U');
        else if (c >= 0xE0 && c <= 0xE3)
            out += QLatin1Char('a');
        else if (c >= 0xF3 && c <= 0xF5)
            out += QLatin1Char('o');
        else if (c >= 0xFA && c <= 0xFC)
            out += QLatin1Char('u');
        else
            out += qc;
    }
    // Trimming runs after escaping and mapping, so it sees the final text. Every character up to
    // 0x20 that is left is a blank.
    qsizetype first = 0;
    qsizetype last = out.size();
    while (first < last && out.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && out.at(last - 1).unicode() <= 0x20)
        --last;
    out = out.mid(first, last - first);
    if (collapse) {
        // A single replace pass halves runs of blanks without removing them: 5 blanks become 3,
        // then 2, then 1, hence the loop.
        while (out.contains(QLatin1String("  ")))
            out.replace(QLatin1String("  "), QLatin1String(" "));
    }
    return out;
}

QString TratarTextoXml(const QString &text)
{
    // XML text keeps any dash, but its runs of blanks are merged.
    return uMDFe::detail::tratarTexto(text, true, false);
}

// ---- dates and times ---------------------------------------------------------------------

int FusoHorarioMinutos()
{
    return TRelogioFiscal::FusoMinutos();
}

QString FusoHorarioTexto()
{
    // Example: -180 gives "-03:00", and -90 gives "-01:30".
    const int minutos = FusoHorarioMinutos();
    const int abs = std::abs(minutos);
    return (minutos < 0 ? QStringLiteral("-") : QStringLiteral("+")) + twoDigits(abs / 60)
           + QLatin1Char(':') + twoDigits(abs % 60);
}

QString DataHoraComFuso(TDateTime dt)
{
    QDate data;
    QTime hora;
    DecodeDataHora(dt, data, hora);
    // The offset is the current one, not the one in force at dt.
    return isoDateTime(data, hora) + FusoHorarioTexto();
}

TDateTime StrToDataHora(const QString &text)
{
    // Positions are fixed: "2024-03-05T19:20:31" gives 2024, 3, 5, 19, 20, 31.
    const int ano = StrToInt(text.mid(0, 4));
    const int mes = StrToInt(text.mid(5, 2));
    const int dia = StrToInt(text.mid(8, 2));
    const int hora = StrToInt(text.mid(11, 2));
    const int minuto = StrToInt(text.mid(14, 2));
    const int segundo = StrToInt(text.mid(17, 2));
    const QDate data(ano, mes, dia);
    // Year 0 and below are refused even though QDate accepts them.
    if (!data.isValid() || ano < 1)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const QTime tempo(hora, minuto, segundo);
    if (!tempo.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return EncodeDataHora(data, tempo);
}

QDateTime DataHoraLocalDaAutoridade(const QString &text)
{
    const QString t = text.trimmed();
    // An empty or blank text returns an invalid, null QDateTime.
    if (t.isEmpty())
        return {};
    static const QRegularExpression comFuso(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T "
                       "](\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    const QRegularExpressionMatch m = comFuso.match(t);
    // The reader cuts at 19 characters, so the offset is lost here and rebuilt from the match
    // below.
    const QDateTime lida = DataHoraXmlToVariant(QVariant(t)).toDateTime();
    // A text without an offset, or one the reader gives as invalid, is returned as read and so
    // taken as local.
    if (!m.hasMatch() || !lida.isValid())
        return lida;
    int segundos = 0;
    const QString fuso = m.captured(3);
    if (fuso != QLatin1String("Z")) {
        const QString digitos = QString(fuso).remove(QLatin1Char(':'));
        // "-03:00" loses its colon to become "-0300"; hours "03" and minutes "00" give 10800
        // seconds, negated to -10800. "+0530" works the same way.
        segundos = (digitos.mid(1, 2).toInt() * 60 + digitos.mid(3, 2).toInt()) * 60;
        if (fuso.startsWith(QLatin1Char('-')))
            segundos = -segundos;
    }
    // The read fields are reattached to the authority's offset, then converted to the station's
    // time.
    return TRelogioFiscal::ParaHoraLocal(QDateTime(lida.date(), lida.time(), QTimeZone(segundos)));
}

QVariant DataHoraXmlToVariant(const QVariant &value)
{
    if (value.isNull())
        return QVariant();
    QString text = value.toString();
    // Only the first "T" is replaced, turning "2024-03-05T19:20:31" into "2024-03-05 19:20:31"
    // before the cut to 19 characters.
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t >= 0)
        text[t] = QLatin1Char(' ');
    // Year-month-day with "-" and ":", the time optional: the invariant
    // settings of the common date reader.
    return QVariant(StrToDateTime(text.left(19), FormatSettings::invariant()));
}

TDateTime EncodeDataHora(const QDate &date, const QTime &time)
{
    return EncodeDateTime(date, time);
}

void DecodeDataHora(TDateTime dt, QDate &date, QTime &time)
{
    DecodeDateTime(dt, date, time);
}

// ---- DOM loading ---------------------------------------------------------------------------

TXmlDocument CarregarXml(const QString &text)
{
    // The text is handed over as UTF-8 bytes.
    return TXMLUtils::ParseXml(text.toUtf8());
}

// ---- converters ------------------------------------------------------------------------------

int TipoAmbienteToInt(TpcnTipoAmbiente value)
{
    return value == taProducao ? 1 : 2;
}

int TipoEmitenteToInt(TpcnTipoEmitente value)
{
    // Only the two listed enumerators map; every other value raises.
    switch (value) {
    case tePrestadorServicoTransp:
        return 1;
    case teTransportadorcargaPropria:
        return 2;
    default:
        throw EValidationError(QStringLiteral("O tipo de emitente informado é inválido"));
    }
}

int TipoEmissaoToInt(TpcnTipoEmissaoMDFe value)
{
    switch (value) {
    case teNormal:
        return 1;
    case teContingencia:
        return 2;
    default:
        throw EValidationError(QStringLiteral("O tipo de emissão informado é inválido"));
    }
}

int ModalidadeToInt(TpcnModalidadeTransporte value)
{
    // The byte holds the code of the standard (1 road .. 4 rail); 0 is no
    // modal at all, which the authority would only refuse later.
    if (int(value) < 1 || int(value) > 4)
        throw EValidationError(QStringLiteral("A modalidade do transporte informada é inválida"));
    // The enumerator's value is the code itself, so no offset is added.
    return int(value);
}

int UnidadeTransporteToInt(TpcnUnidadeTransporte value)
{
    if (int(value) > int(utOutros))
        throw EValidationError(QStringLiteral("A unidade do transporte informada é inválida"));
    // Enumerators start at 0 and codes at 1, so the first unit gives 1. IntToUnidadeTransporte
    // undoes this.
    return int(value) + 1;
}

TpcnUnidadeTransporte IntToUnidadeTransporte(int value)
{
    if (value < 1 || value > 7)
        throw EValidationError(QStringLiteral("A unidade do transporte informada é inválida"));
    // Accepts 1..7 and subtracts 1 to get the enumerator.
    return TpcnUnidadeTransporte(value - 1);
}

int UnidadeCargaToInt(TpcnUnidadeCarga value)
{
    if (int(value) > int(ucOutros))
        throw EValidationError(QStringLiteral("A unidade de carga informada é inválida"));
    return int(value) + 1;
}

TpcnUnidadeCarga IntToUnidadeCarga(int value)
{
    if (value < 1 || value > 4)
        throw EValidationError(QStringLiteral("A unidade de carga informada é inválida"));
    // Accepts 1..4, the inverse of UnidadeCargaToInt.
    return TpcnUnidadeCarga(value - 1);
}

QString TipoCargaToStr(TpcnTipoCarga value)
{
    if (int(value) > int(tcPerigosaCargaGeral))
        throw EValidationError(QStringLiteral("O tipo de carga informado é inválido"));
    // The first enumerator gives "01".
    return twoDigits(int(value) + 1);
}

int TipoProprietarioToInt(TpcnTipoProprietario value)
{
    if (int(value) > int(tpOutros))
        throw EValidationError(
            QStringLiteral("O tipo de proprietario do veículo informada é inválido"));
    // Unlike most converters here, the ordinal is returned without adding 1.
    return int(value);
}

QString TipoRodadoToStr(TpcnTipoRodado value)
{
    if (int(value) > int(trOutros))
        throw EValidationError(QStringLiteral("O tipo de rodado informado é inválido"));
    return twoDigits(int(value) + 1);
}

TpcnTipoRodado StrToTipoRodado(const QString &value)
{
    // Compares against "01", "02" and so on, so "1" without the zero matches nothing and raises.
    for (int i = 0; i <= int(trOutros); ++i) {
        if (value == twoDigits(i + 1))
            return TpcnTipoRodado(i);
    }
    throw EValidationError(
        Format(QStringLiteral("O tipo de Rodado informado é inválido: %s"), QVariantList{value}));
}

QString TipoCarroceriaToStr(TpcnTipoCarroceria value)
{
    if (int(value) > int(tcSider))
        throw EValidationError(QStringLiteral("O tipo de Carroceria informado é inválido"));
    // No offset is added here: the first enumerator gives "00", and StrToTipoCarroceria below
    // mirrors this.
    return twoDigits(int(value));
}

TpcnTipoCarroceria StrToTipoCarroceria(const QString &value)
{
    for (int i = 0; i <= int(tcSider); ++i) {
        if (value == twoDigits(i))
            return TpcnTipoCarroceria(i);
    }
    throw EValidationError(Format(QStringLiteral("O tipo de Carroceria informado é inválido: %s"),
                                  QVariantList{value}));
}

int TipoUnidadeCargaVaziaToInt(TpcnTipoUnidadeCargaVazia value)
{
    if (int(value) > int(tucvOutros))
        throw EValidationError(
            QStringLiteral("O tipo de unidade de carga vazia informada é inválida"));
    return int(value) + 1;
}

int UnidTranspVaziaToInt(TpcnUnidTranspVazia value)
{
    if (int(value) > int(utvRodoviarioReboqueCarreta))
        throw EValidationError(
            QStringLiteral("A unidade de transporte vazia informada é inválida"));
    return int(value) + 1;
}

QString UnidadeMedidaTotalToStr(TpcnUnidadeMedidaTotal value)
{
    if (int(value) > int(umtTonelada))
        throw EValidationError(QStringLiteral("A unidade de medida no total informada é inválida"));
    return twoDigits(int(value) + 1);
}

int ResponsavelSeguroToInt(TpcnResponsavelSeguro value)
{
    if (int(value) > int(rsContratante))
        throw EValidationError(QStringLiteral("O responsável pelo seguro informado é inválido"));
    return int(value) + 1;
}

int TipoNavegacaoToInt(TpcnTipoNavegacao value)
{
    if (int(value) > int(tnCabotagem))
        throw EValidationError(QStringLiteral("O tipo de navegação informado é inválido"));
    return int(value);
}

QString CategCombVeicToStr(TpcnCategCombVeic value)
{
    static const char *const codigos[]
        = {"02", "04", "06", "07", "08", "10", "11", "12", "13", "14"};
    // Each enumerator selects the string at its position in the table; a value past the last one
    // gives an empty string instead of raising.
    if (int(value) > int(ccvAcima10eixos))
        return QString();
    return QString::fromLatin1(codigos[int(value)]);
}

QString TipoValePedToStr(TpcntpValePed value)
{
    if (int(value) > int(tvpCartao))
        return QString();
    // The first enumerator gives "01"; past tvpCartao, the result is empty.
    return twoDigits(int(value) + 1);
}

QString CompPgtoFreteToStr(TpcnCompPgtoFrete value)
{
    static const char *const codigos[] = {"01", "02", "03", "99"};
    // The last enumerator maps to "99" rather than continuing the sequence.
    if (int(value) > int(cpfOutros))
        return QString();
    return QString::fromLatin1(codigos[int(value)]);
}

QString VersaoLayoutToStr(int layout)
{
    switch (layout) {
    case 1:
        return QStringLiteral("1.10");
    case 2:
        return QStringLiteral("2.00");
    case 3:
        return QStringLiteral("2.01");
    case 4:
        return QStringLiteral("3.10");
    default:
        return QString();
    }
}
