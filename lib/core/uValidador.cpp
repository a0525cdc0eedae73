/*
 * Implements the validation hooks. DoValor builds the TCampoValidado they receive, with its label,
 * raw value and typed text. The hooks inspect that text or convert the value, and they report
 * failure only by throwing; fail puts the label into the message. Character classes are spelled
 * out for ASCII, so accented letters and digits of other scripts are rejected. Number hooks read
 * text through numberOf with the Brazilian decimal comma. The validator service is created lazily
 * and held by a function-local unique_ptr. After Liberar, the next Instance call builds a new one.
 */
#include "lib/core/uValidador.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uTypes.h"
#include "lib/core/uUFs.h"

#include <QDateTime>
#include <QRegularExpression>

#include <memory>

namespace {

// Both patterns must match the whole text; the web-address pattern on its own
// is anchored only at its start and would pass any text that begins well.
const QRegularExpression &emailPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(R"re(^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)re")));
    return re;
}

const QRegularExpression &urlPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"re(^((ht|f)tp(s?)\:\/\/|~/|/)?([\w]+:\w+@)?([a-zA-Z]{1}([\w\-]+\.)+([\w]{2,5}))(:[\d]{1,5})?((/?\w+/)+|/?)(\w+\.[\w]{3,4})?((\?\w+=\w+)?(&\w+=\w+)*)?)re")));
    return re;
}

bool isDigit(QChar c)
{
    // Only ASCII 0-9, narrower than QChar::isDigit, which accepts digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool allOf(const QString &text, bool (*accept)(QChar))
{
    // An empty text passes vacuously. This is why the character-class hooks let a cleared field
    // through.
    for (QChar c : text) {
        if (!accept(c))
            return false;
    }
    return true;
}

[[noreturn]] void fail(const QString &message, const TCampoValidado &campo)
{
    QString text = message;
    // Every "%s" is replaced, and a message without one simply leaves the label out. The throw is
    // the core uAppCore::EValidationError, not the uTypes one.
    text.replace(QLatin1String("%s"), campo.DisplayLabel);
    throw uAppCore::EValidationError(text);
}

bool isMissing(const TCampoValidado &campo)
{
    // A null or invalid value, or a text of blanks only, counts as missing. A numeric zero does
    // not.
    if (campo.Value.isNull() || !campo.Value.isValid())
        return true;
    return campo.Value.typeId() == QMetaType::QString && campo.Value.toString().trimmed().isEmpty();
}

// The value as a number, as the field's float accessor gives it: a text is
// converted with the user's decimal comma and raises EConvertError when it is
// not a number.
double numberOf(const TCampoValidado &campo)
{
    if (campo.Value.typeId() == QMetaType::QString)
        return StrToFloat(campo.Value.toString().trimmed(), FormatSettings::brazilian());
    // A value QVariant cannot turn into a number, such as a QDate, raises EConvertError naming the
    // field's text.
    bool ok = false;
    const double value = campo.Value.toDouble(&ok);
    if (!ok) {
        throw EConvertError(
            QStringLiteral("Valor numérico inválido: %1").arg(campo.Text));
    }
    return value;
}

void checkRange(const TCampoValidado &campo, double high, const QString &rangeMessage)
{
    if (isMissing(campo))
        fail(QStringLiteral("Campo requerido"), campo);
    // Written so that a NaN (what a masked division by zero leaves) is out of range.
    const double value = numberOf(campo);
    // With high 999, both 0 and 999 pass, while -1 and 999.5 fail.
    if (!(value >= 0 && value <= high))
        fail(rangeMessage, campo);
}

const QString kNumericMessage
    = QStringLiteral("Valor informado inválido. Só serão permitidos números.");

} // namespace

TCampoValidado TCampoValidado::DoValor(const QString &displayLabel, const QVariant &value)
{
    TCampoValidado campo;
    campo.DisplayLabel = displayLabel;
    campo.Value = value;
    // A null or invalid value leaves Text empty, so text-based hooks treat a cleared field as
    // empty.
    if (!value.isValid() || value.isNull())
        return campo;
    // Dates read as the user types them, so that the date check accepts a
    // date field's own value.
    const FormatSettings &settings = FormatSettings::brazilian();
    if (value.typeId() == QMetaType::QDate)
        campo.Text = DateToStr(QDateTime(value.toDate(), QTime(0, 0)), settings);
    else if (value.typeId() == QMetaType::QDateTime)
        campo.Text = DateTimeToStr(value.toDateTime(), settings);
    else
        campo.Text = value.toString();
    return campo;
}

bool TValidador::UFValida(const QString &uf)
{
    return TUFs::IndiceDaUF(uf) >= 0;
}

bool TValidador::EmailValido(const QString &texto)
{
    // Upper-casing changes nothing for the pattern, whose letter classes accept both cases.
    return emailPattern().match(texto.toUpper()).hasMatch();
}

bool TValidador::URLValida(const QString &texto)
{
    return urlPattern().match(texto).hasMatch();
}

bool TValidador::PlacaValida(const QString &placa)
{
    // For example, "ABC1234" matches the first mask and "ABC1D23" the second. "abc1234" matches
    // neither, because lower-case letters read as themselves.
    return TValidadorCamposMDFe::ConfereMascaraPlaca(placa, QStringLiteral("AAA9999"))
           || TValidadorCamposMDFe::ConfereMascaraPlaca(placa, QStringLiteral("AAA9A99"));
}

void TValidadorCampos::ValidarNaoNegativo(const TCampoValidado &Sender)
{
    // A missing value fails before numberOf runs, so a blank text never reaches the conversion.
    if (isMissing(Sender))
        fail(QStringLiteral("Campo requerido: (%s)"), Sender);
    // Rounding noise a hair below zero is not a negative amount.
    if (!(numberOf(Sender) >= -0.0001))
        fail(QStringLiteral("Não são permitidos números negativos neste campo: (%s)"), Sender);
}

void TValidadorCampos::ValidarNaoNegativo2(const TCampoValidado &Sender)
{
    ValidarNaoNegativo(Sender);
}

void TValidadorCampos::ValidarPercentual(const TCampoValidado &Sender)
{
    if (isMissing(Sender))
        fail(QStringLiteral("Campo requerido (%s). Faixa de valores válidos: 0..100"), Sender);
    // Both bounds are inclusive: 0 and 100 pass, 100.01 fails. A NaN fails because every
    // comparison with it is false.
    const double value = numberOf(Sender);
    if (!(value >= 0 && value <= 100)) {
        fail(QStringLiteral(
                 "Valor fora da faixa para o campo (%s). Faixa de valores válidos: 0..100"),
             Sender);
    }
}

void TValidadorCampos::ValidarEmail(const TCampoValidado &Sender)
{
    // Checks the typed Text, not Value. An empty text skips the check.
    if (!Sender.Text.isEmpty() && !TValidador::EmailValido(Sender.Text))
        fail(QStringLiteral("E-mail inválido"), Sender);
}

void TValidadorCampos::ValidarURL(const TCampoValidado &Sender)
{
    if (!Sender.Text.isEmpty() && !TValidador::URLValida(Sender.Text))
        fail(QStringLiteral("URL inválida"), Sender);
}

void TValidadorCampos::ValidarTelefone(const TCampoValidado &Sender)
{
    const auto accept = [](QChar c) {
        // Control characters below 32 (tab, CR, LF) are accepted, but spaces, dots and '+' are
        // not. So "(11)5555-1234" passes and "(11) 5555-1234" fails on the space.
        return isDigit(c) || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('-')
               || c == QLatin1Char('/') || c.unicode() < 32;
    };
    if (!allOf(Sender.Text, accept)) {
        fail(QStringLiteral("Valor informado para o Nº Telefone é inválido. Só serão permitidos "
                            "números, parêntesis, traços e barras."),
             Sender);
    }
}

void TValidadorCampos::ValidarNumerico(const TCampoValidado &Sender)
{
    // Digits only: no sign, decimal comma or blank. An empty text passes.
    if (!allOf(Sender.Text, isDigit))
        fail(kNumericMessage, Sender);
}

void TValidadorCampos::ValidarData(const TCampoValidado &Sender)
{
    if (Sender.Text.isEmpty())
        return;
    const FormatSettings &settings = FormatSettings::brazilian();
    // The character check comes first, so a letter gets the digits-and-slashes message instead of
    // "Data inválida".
    for (QChar c : Sender.Text) {
        if (!isDigit(c) && c != settings.dateSeparator) {
            fail(QStringLiteral("Valor informado inválido. Só serão permitidos números e barras."),
                 Sender);
        }
    }
    // StrToDate catches text that has the right characters but no real date, such as day 31 of a
    // 30-day month.
    try {
        StrToDate(Sender.Text, settings);
    } catch (const EConvertError &) {
        fail(QStringLiteral("Data inválida"), Sender);
    }
}

void TValidadorCampos::ValidarCodigoMunicipio(const TCampoValidado &Sender)
{
    if (Sender.Text.isEmpty())
        return;
    // Length is checked before digits, so "12345" gets the seven-digit message and "12345AB" the
    // numbers-only one.
    if (Sender.Text.size() != 7) {
        fail(QStringLiteral("O código do município deve ter 7(sete) dígitos. Verifique e tente "
                            "novamente."),
             Sender);
    }
    if (!allOf(Sender.Text, isDigit)) {
        fail(QStringLiteral("Valor informado para o código do município é inválido. São "
                            "permitidos apenas números."),
             Sender);
    }
}

void TValidadorCampos::ValidarAlfanumerico(const TCampoValidado &Sender)
{
    const auto accept = [](QChar c) {
        // Only ASCII letters, and no blanks: "ABC-12/3" passes, while "ABC 123" and accented
        // letters fail.
        return isDigit(c) || isLetter(c) || c == QLatin1Char('-') || c == QLatin1Char('.')
               || c == QLatin1Char('/');
    };
    if (!allOf(Sender.Text, accept))
        fail(QStringLiteral("Valor informado inválido. Só são permitidos números ou letras."),
             Sender);
}

void TValidadorCampos::ValidarCEP(const TCampoValidado &Sender)
{
    // Runs the digit check first, so "12345-678" fails as non-numeric before its length is looked
    // at. Then "12345678" passes and "1234567" fails.
    ValidarNumerico(Sender);
    if (!Sender.Text.isEmpty() && Sender.Text.size() != 8)
        fail(QStringLiteral("CEP inválido"), Sender);
}

void TValidadorCamposMDFe::Validar0a999(const TCampoValidado &Sender)
{
    // Unlike the text hooks, checkRange treats an empty value as a failure.
    checkRange(Sender, 999, QStringLiteral("Informe um valor entre 0 e 999"));
}

void TValidadorCamposMDFe::Validar0a999999(const TCampoValidado &Sender)
{
    checkRange(Sender, 999999, QStringLiteral("Informe um valor entre 0 e 999999"));
}

void TValidadorCamposMDFe::ValidarRENAVAM(const TCampoValidado &Sender)
{
    if (Sender.Text.isEmpty())
        return;
    // Length comes first: "12345678" (8 digits) fails on length, and "12345678X" fails on digits.
    if (Sender.Text.size() < 9 || Sender.Text.size() > 11) {
        fail(QStringLiteral("Tamanho do código RENAVAM inválido, deve ter entre 9 e 11 digitos"),
             Sender);
    }
    if (!allOf(Sender.Text, isDigit))
        fail(kNumericMessage, Sender);
}

bool TValidadorCamposMDFe::ConfereMascaraPlaca(const QString &texto, const QString &mascara)
{
    // For example, "ABC1234" against "AAA9999" reads as "AAA9999" position by position and
    // matches.
    if (texto.size() != mascara.size())
        return false;
    for (int i = 0; i < texto.size(); ++i) {
        QChar c = texto.at(i);
        if (isDigit(c))
            c = QLatin1Char('9');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QLatin1Char('A');
        if (c != mascara.at(i))
            return false;
    }
    return true;
}

namespace {

std::unique_ptr<TServicoValidador> &servicoValidador()
{
    // Instance and Liberar both reach the single pointer through this accessor.
    static std::unique_ptr<TServicoValidador> instance;
    return instance;
}

} // namespace

TServicoValidador *TServicoValidador::Instance(bool peek)
{
    std::unique_ptr<TServicoValidador> &instance = servicoValidador();
    // With peek true, nothing is created, so a caller can test for an instance without making one.
    if (!instance && !peek)
        instance = std::make_unique<TServicoValidador>();
    return instance.get();
}

void TServicoValidador::Liberar()
{
    // Destroys the instance. Pointers that Instance returned earlier must not be used after this
    // call.
    servicoValidador().reset();
}

bool TServicoValidador::PlacaValida(const QString &placa) const
{
    return TValidador::PlacaValida(placa);
}

void TServicoValidador::ValidarPlaca(const TCampoValidado &Sender) const
{
    // The message does not name the field, unlike the messages fail builds. An empty text passes.
    if (!Sender.Text.isEmpty() && !PlacaValida(Sender.Text)) {
        throw uTypes::EValidationError(
            QStringLiteral("A placa digitada não está correta, por favor tente novamente!"));
    }
}
