/*
 * Small helpers shared by the ECF drivers. They cover text and path conversion for the vendor
 * libraries' 8-bit buffers, trimming and markup removal, money and date formatting and parsing,
 * checked access to fixed-position and field-split replies, and file locations. The parsing
 * helpers raise an exception on short or malformed replies instead of returning partial data.
 * Agora reads a replaceable clock kept in one function-local static, which DefinirRelogio sets.
 */
#include "lib/ecf/uEcfDriverUtils.h"

#include "lib/core/kxFunc.h"
#include "lib/core/ui/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace EcfDriver {

namespace {

// Built on first use. While it is empty, Agora falls back to the system clock, and passing an
// empty function to DefinirRelogio restores that behaviour.
std::function<QDateTime()> &Relogio()
{
    static std::function<QDateTime()> relogio;
    return relogio;
}

// Always throws an ERangeError naming what arrived, what was expected and the unit, for example 3
// campos received where 5 were expected.
[[noreturn]] void RespostaIncompleta(qsizetype recebido, qsizetype esperado, const char *unidade)
{
    throw ERangeError(QStringLiteral("Resposta da ECF incompleta: %1 %2, esperados %3")
                          .arg(recebido)
                          .arg(QLatin1String(unidade))
                          .arg(esperado));
}

// Reads the trimmed digits as whole cents. Returns false for non-numbers and for values beyond
// qint64 max/100, where multiplying by 100 would overflow. Example: "1234" becomes
// Currency::fromScaled(123400).
bool CentavosEmMoeda(const QString &digitos, Currency &valor)
{
    qint64 centavos = 0;
    if (!TryStrToInt64(Aparar(digitos), centavos))
        return false;
    constexpr qint64 limite = std::numeric_limits<qint64>::max() / 100;
    if (centavos > limite || centavos < -limite)
        return false;
    valor = Currency::fromScaled(centavos * 100);
    return true;
}

} // namespace

// Latin-1 bytes for the vendor calls; characters outside Latin-1 do not survive the conversion.
QByteArray Texto8(const QString &texto)
{
    return texto.toLatin1();
}

QByteArray Caminho8(const QString &arquivo)
{
    return QFile::encodeName(arquivo);
}

// Stops at the first NUL the library wrote, or takes the whole buffer when there is none.
// TextoComoEscrito, by contrast, keeps every byte, NULs included.
QString LerTexto(const QByteArray &buffer)
{
    const qsizetype fim = buffer.indexOf('\0');
    return QString::fromLatin1(fim < 0 ? buffer : buffer.left(fim));
}

QString TextoComoEscrito(const QByteArray &buffer)
{
    return QString::fromLatin1(buffer);
}

// A buffer of blanks for a vendor call to write its reply into.
QByteArray Brancos(int tamanho)
{
    return QByteArray(tamanho, ' ');
}

QByteArray Zeros(int tamanho)
{
    return QByteArray(tamanho, '\0');
}

QByteArray DigitosZero(int tamanho)
{
    return QByteArray(tamanho, '0');
}

// Drops every leading and trailing character at or below space, including control characters and
// NULs. A padded buffer of NUL, space, "12", space, NUL therefore becomes "12".
QString Aparar(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio) <= QChar(u' '))
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) <= QChar(u' '))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// Removes each listed marker in turn, ignoring case, wherever it occurs.
QString SemMarcacoes(QString texto, std::initializer_list<const char *> marcacoes)
{
    for (const char *marcacao : marcacoes)
        texto.remove(QLatin1String(marcacao), Qt::CaseInsensitive);
    return texto;
}

// True only for Yes; closing the box any other way counts as No.
bool PerguntarNovaTentativa(const QString &texto)
{
    return ui::messageBox(
               texto, QStringLiteral("Erro ECF"), ui::MessageButtons::YesNo, ui::MessageIcon::Error)
           == ui::mrYes;
}

QString Valor(double valor)
{
    return FormatFloat(QStringLiteral("0.00"), valor, FormatSettings::brazilian());
}

// Rounds with RoundToDigit before formatting, so the two decimals come from that rounding rather
// than from the formatter's.
QString ValorArredondado(double valor)
{
    return Valor(RoundToDigit(valor, -2));
}

// Accepts values from -0.0001 up to just under 99999.9999. For example, 99999.99 passes and
// 100000.00 raises.
void VerificarPrecoUnitario(Currency precoUnitario)
{
    constexpr double tolerancia = 0.0001;
    const double preco = precoUnitario.toDouble();
    if (preco < -tolerancia || preco >= 100000.0 - tolerancia)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Valor unitário fora da faixa 0,01 .. 99.999,99"));
}

// Example: (4, "0500") gives "S0500", (2, anything) gives "II", and any code above 4 gives an
// empty string.
QString CodigoTributo(quint8 tributacao, const QString &aliquota)
{
    switch (tributacao) {
    case 0:
        return aliquota;
    case 1:
        return QStringLiteral("NN");
    case 2:
        return QStringLiteral("II");
    case 3:
        return QStringLiteral("FF");
    case 4:
        return u'S' + aliquota;
    default:
        return QString();
    }
}

Currency Centavos(const QString &digitos)
{
    Currency valor;
    if (!CentavosEmMoeda(digitos, valor))
        throw EConvertError(QStringLiteral("Número inteiro inválido: %1").arg(digitos));
    return valor;
}

// Returns zero instead of raising when the digits do not parse.
Currency CentavosOuZero(const QString &digitos)
{
    Currency valor;
    return CentavosEmMoeda(digitos, valor) ? valor : Currency{};
}

// The mask has the form "model;…;blank". Each 0, 9 or # takes the next character of texto, or the
// blank (a space by default) once texto runs out. A backslash copies the next model character
// literally. Extra characters of texto are dropped, and the second field is ignored. Example:
// ("00/00/0000;0;_", "0102") gives "01/02/____".
QString AplicarMascara(const QString &mascara, const QString &texto)
{
    const QStringList partes = mascara.split(u';');
    const QString modelo = partes.value(0);
    const QChar branco
        = partes.size() >= 3 && !partes.at(2).isEmpty() ? partes.at(2).at(0) : QChar(u' ');
    QString resultado;
    qsizetype proximo = 0;
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        const QChar c = modelo.at(i);
        if (c == u'0' || c == u'9' || c == u'#')
            resultado += proximo < texto.size() ? texto.at(proximo++) : branco;
        else if (c == u'\\' && i + 1 < modelo.size())
            resultado += modelo.at(++i);
        else
            resultado += c;
    }
    return resultado;
}

QDateTime LerDataHora(const QString &texto)
{
    return StrToDateTime(texto, FormatSettings::brazilian());
}

QDate LerData(const QString &texto)
{
    return StrToDate(texto, FormatSettings::brazilian());
}

QString FormatarData(const QDate &data, const QString &formato)
{
    // Formats the date at midnight, using Brazilian settings.
    return FormatDateTime(formato, QDateTime(data, QTime(0, 0)), FormatSettings::brazilian());
}

QString FormatarDataHora(const QDateTime &dataHora, const QString &formato)
{
    return FormatDateTime(formato, dataHora, FormatSettings::brazilian());
}

QDateTime Agora()
{
    const auto &relogio = Relogio();
    return relogio ? relogio() : QDateTime::currentDateTime();
}

void DefinirRelogio(std::function<QDateTime()> relogio)
{
    Relogio() = std::move(relogio);
}

// Takes a 1-based position and raises when the text ends before position-1+tamanho. Example:
// ("ABCDE", 2, 3) gives "BCD", while ("ABC", 2, 3) needs 4 characters and raises.
QString Trecho(const QString &texto, int posicao, int tamanho)
{
    const qsizetype fim = qsizetype(posicao) - 1 + tamanho;
    if (texto.size() < fim)
        RespostaIncompleta(texto.size(), fim, "caracteres");
    return texto.mid(posicao - 1, tamanho);
}

QChar Caractere(const QString &texto, int posicao)
{
    return Trecho(texto, posicao, 1).at(0);
}

// Takes a 0-based index and raises unless at least indice+1 fields exist.
QString Campo(const QStringList &campos, int indice)
{
    ExigirCampos(campos, indice + 1);
    return campos.at(indice);
}

void ExigirCampos(const QStringList &campos, int minimo)
{
    if (campos.size() < minimo)
        RespostaIncompleta(campos.size(), minimo, "campos");
}

// Raises EFOpenError when the file is absent from the executable's folder.
QString ObterArquivoIni(const QString &nome)
{
    const QString arquivo = GetExeFolder() + nome;
    if (!QFileInfo::exists(arquivo))
        throw EFOpenError(Format(QStringLiteral("Arquivo %s não encontrado"), {arquivo}));
    return arquivo;
}

QStringList PastasBibliotecas()
{
    return {GetExeFolder()};
}

QString PastaArquivosRetorno()
{
    // Where the original system's libraries write them: the root of the
    // system's drive.
    return QStringLiteral("/");
}

// Adds "/" only when it is missing, so applying it twice changes nothing.
QString ComDelimitador(const QString &pasta)
{
    return pasta.endsWith(u'/') ? pasta : pasta + u'/';
}

} // namespace EcfDriver
