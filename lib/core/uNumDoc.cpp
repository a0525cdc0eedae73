/*
 * Checks and formats CPF and CNPJ numbers by their modulo-11 check digits. TNumDocBase keeps one
 * number: SetNumero filters the text through the digit-and-letter set, upper-cases it, lets the
 * subclass's Validar reject it and only then stores it, and Formatado lays the stored characters
 * into the subclass's Mascara. TCPF accepts three punctuation layouts and weighs digits from the
 * right, while TCNPJ maps fourteen characters, letters included, to values and weighs them from
 * the left. Both turn their sums into check digits with mod11Digit.
 */
#include "lib/core/uNumDoc.h"

#include "lib/core/uAppCore.h"

namespace {

// QChar::isDigit would also accept digits of other scripts; only '0' to '9' pass here, which keeps
// digitValue in SomaPonderada between 0 and 9.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

const TCharSet &digitSet()
{
    static const TCharSet set = TString::CharRange(u'0', u'9');
    return set;
}

QString digitsOf(const QString &text)
{
    return TString::FilterChars(text, digitSet(), true);
}

QString digitsAndLettersOf(const QString &text)
{
    static const TCharSet set
        = digitSet() | TString::CharRange(u'A', u'Z') | TString::CharRange(u'a', u'z');
    return TString::FilterChars(text, set, true);
}

// Modulo-11 check digit shared by both numbers: 0 for a remainder of 0 or 1.
int mod11Digit(int sum)
{
    // Example: a sum of 300 leaves 3 and gives 8, while sums of 22 and 23 leave 0 and 1 and both
    // give 0. Results run only from 0 to 9.
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

QString applyMask(const QString &value, const QString &editMask)
{
    // "mask;0;fill": only the mask part and the fill character matter here.
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    const QString fillPart = parts.value(2);
    const QChar fill = fillPart.isEmpty() ? QLatin1Char(' ') : fillPart.at(0);
    QString result;
    int next = 0;
    for (QChar m : mask) {
        if (m == QLatin1Char('9')) {
            // With the CPF mask, "12345678909" becomes "123.456.789-09". A shorter value is padded
            // with the fill character, and characters beyond the last '9' are dropped.
            result.append(next < value.size() ? value.at(next) : fill);
            ++next;
        } else {
            result.append(m);
        }
    }
    return result;
}

} // namespace

bool TNumDocBase::NumeroValido() const
{
    // An empty stored number counts as valid, since requerido is false.
    return IsValido(m_numero, false);
}

QString TNumDocBase::Formatado() const
{
    return applyMask(m_numero, Mascara());
}

QString TNumDocBase::GetNumero() const
{
    return m_numero;
}

void TNumDocBase::SetNumero(const QString &numero)
{
    // Letters are kept in upper case: an alphanumeric CNPJ is written so in
    // documents, and the check reads a lower-case letter as its capital.
    const QString filtered = digitsAndLettersOf(numero).toUpper();
    // Stored without punctuation, a CPF reaches IsValido in the plain eleven-digit layout.
    Validar(filtered, false);
    m_numero = filtered;
}

bool TCPF::ConfereMascara(const QString &texto, const QString &mascara)
{
    if (texto.size() != mascara.size())
        return false;
    for (int i = 0; i < texto.size(); ++i) {
        const QChar m = mascara.at(i);
        if (m == QLatin1Char('9') ? !isAsciiDigit(texto.at(i)) : texto.at(i) != m)
            return false;
    }
    return true;
}

int TCPF::SomaPonderada(const QString &texto)
{
    int soma = 0;
    int peso = 2;
    for (int i = int(texto.size()) - 1; i >= 0; --i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/'))
            continue;
        soma += c.digitValue() * peso;
        peso = peso == 11 ? 2 : peso + 1;
    }
    return soma;
}

QChar TCPF::DigitoVerificador(int soma)
{
    return QChar(QLatin1Char('0').unicode() + mod11Digit(soma));
}

bool TCPF::IsValido(const QString &texto, bool requerido) const
{
    // Only a blank text is an empty CPF: one without digits (letters,
    // punctuation) is a wrong one.
    if (texto.trimmed().isEmpty())
        return !requerido;
    const QString digits = digitsOf(texto).trimmed();
    for (char d = '0'; d <= '9'; ++d) {
        // Rejects text when the result of digitsOf is a run of one repeated digit. Without this,
        // "11111111111" would pass, because both of its check digits come out as 1.
        if (QString(11, QLatin1Char(d)).contains(digits))
            return false;
    }
    if (!ConfereMascara(texto, QStringLiteral("99999999999"))
        && !ConfereMascara(texto, QStringLiteral("999.999.999-99"))
        && !ConfereMascara(texto, QStringLiteral("999999999-99"))) {
        return false;
    }
    // After the layout test n is 11, 14 or 12, so both check-digit positions exist.
    const int n = int(texto.size());
    // For "123.456.789-09" the first sum covers 123456789, with the '-' skipped: 210, remainder 1,
    // digit '0'. The second sum adds the 0 and gives 255, remainder 2, digit '9'.
    if (DigitoVerificador(SomaPonderada(texto.left(n - 2))) != texto.at(n - 2))
        return false;
    return DigitoVerificador(SomaPonderada(texto.left(n - 1))) == texto.at(n - 1);
}

void TCPF::Validar(const QString &texto, bool requerido) const
{
    if (!IsValido(texto, requerido))
        throw uAppCore::EValidationError(QStringLiteral("CPF inválido"));
}

QString TCPF::Mascara() const
{
    return QStringLiteral("999.999.999-99;0; ");
}

int TCNPJ::ValorCaractere(QChar c)
{
    if (isAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
        return c.unicode() - 48;
    return -1;
}

bool TCNPJ::IsValido(const QString &texto, bool requerido) const
{
    if (texto.trimmed().isEmpty())
        return !requerido;
    // Upper-casing first means ValorCaractere never sees a lower-case letter.
    const QString data = digitsAndLettersOf(texto).trimmed().toUpper();
    if (data.size() != 14)
        return false;
    // Fourteen equal digits pass the arithmetic but are no CNPJ.
    if (data.count(data.at(0)) == 14 && isAsciiDigit(data.at(0)))
        return false;

    int valores[14];
    for (int i = 0; i < 14; ++i) {
        valores[i] = ValorCaractere(data.at(i));
        if (valores[i] < 0)
            return false;
    }
    static const int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += valores[i] * pesos1[i];
    // For "AB000000000162" the first sum is 17·5 + 18·4 + 1·2 = 159, remainder 5, so dv1 is 6. The
    // second sum is 195 + 6·2 = 207, remainder 9, so the last digit is 2. A letter in either check
    // position has a value of 17 or more and never matches.
    const int dv1 = mod11Digit(soma);
    if (dv1 != valores[12])
        return false;
    soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += valores[i] * pesos2[i];
    soma += dv1 * pesos2[12];
    return mod11Digit(soma) == valores[13];
}

void TCNPJ::Validar(const QString &texto, bool requerido) const
{
    if (!IsValido(texto, requerido))
        throw uAppCore::EValidationError(QStringLiteral("CNPJ inválido"));
}

QString TCNPJ::Mascara() const
{
    return QStringLiteral("99.999.999/9999-99;0; ");
}
