#pragma once

// What the fiscal-printer drivers share: texts to and from the vendors'
// libraries, amounts in the printers' formats, the printers' date digits,
// fixed-width record fields, the drivers' clock and the process-wide binding
// of a vendor library that all printer objects of a driver class share.

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace EcfDriver {

// --- texts ------------------------------------------------------------------
// The vendors' libraries take and give single-byte (ISO-8859-1) texts.
QByteArray Texto8(const QString &texto);
// A file name as the libraries open it (the file system's encoding).
QByteArray Caminho8(const QString &arquivo);
// A reply buffer up to its first zero character.
QString LerTexto(const QByteArray &buffer);
// A reply buffer whole, as the library wrote it.
QString TextoComoEscrito(const QByteArray &buffer);
// Reply buffers of a fixed length: blanks, zero characters, or the digit 0.
QByteArray Brancos(int tamanho);
QByteArray Zeros(int tamanho);
QByteArray DigitosZero(int tamanho);
// Blanks and control characters off both ends, as the printers pad replies.
QString Aparar(const QString &texto);
// Every occurrence of each tag removed, letter case ignored.
QString SemMarcacoes(QString texto, std::initializer_list<const char *> marcacoes);

// The Yes/No question with the error icon and the caption "Erro ECF" that
// lets the operator repeat a failed printer command; true for Yes.
bool PerguntarNovaTentativa(const QString &texto);

// --- amounts ------------------------------------------------------------------
// "0.00" with the program's decimal separator.
QString Valor(double valor);
// The same after cutting the amount to cents with the printers' rounding.
QString ValorArredondado(double valor);
// Digits in cents as an amount; anything else raises EConvertError (strict)
// or gives 0 (lenient).
Currency Centavos(const QString &digitos);
Currency CentavosOuZero(const QString &digitos);

// --- items -------------------------------------------------------------------
// Refuses a unit price below 0 or from 100000 up (EArgumentoInvalido).
void VerificarPrecoUnitario(Currency precoUnitario);
// The tax code of an item: the rate (its position as "%.2d", or its code)
// for taxed goods, "NN", "II", "FF", "S" and the rate for services, empty
// for an unknown kind.
QString CodigoTributo(quint8 tributacao, const QString &aliquota);

// --- dates ----------------------------------------------------------------------
// Places raw characters into an edit mask ("00/00/00 00:00:00;0;_"): each
// 0 or 9 takes the next character (the blank of the mask when none is left),
// everything else is copied.
QString AplicarMascara(const QString &mascara, const QString &texto);
// A date and time as the program writes them ("dd/mm/yyyy hh:nn:ss"); a
// two-digit year follows the century window. Raises EConvertError.
QDateTime LerDataHora(const QString &texto);
QDate LerData(const QString &texto);
QString FormatarData(const QDate &data, const QString &formato);
QString FormatarDataHora(const QDateTime &dataHora, const QString &formato);

// The drivers' clock (the date of a Z reduction, a movement date "today").
QDateTime Agora();
// Replaces the clock; an empty function goes back to the system's.
void DefinirRelogio(std::function<QDateTime()> relogio);

// --- records --------------------------------------------------------------------
// `tamanho` characters from the 1-based position. A reply shorter than its
// record layout raises ERangeError instead of giving a short field.
QString Trecho(const QString &texto, int posicao, int tamanho);
QChar Caractere(const QString &texto, int posicao);
// Field `indice` of a split reply; ERangeError when the reply has fewer.
QString Campo(const QStringList &campos, int indice);
// A reply holding `minimo` fields at least; ERangeError otherwise.
void ExigirCampos(const QStringList &campos, int minimo);

// --- files ------------------------------------------------------------------------
// The executable's folder followed by the name; EFOpenError "Arquivo %s não
// encontrado" when the file is missing.
QString ObterArquivoIni(const QString &nome);
// Where the vendors' libraries are looked for before the system's search.
QStringList PastasBibliotecas();
// The folder where the vendors' libraries write their return files.
QString PastaArquivosRetorno();
// The folder with a path delimiter at its end.
QString ComDelimitador(const QString &pasta);

// An operating-system call failed; ErrorCode is the system's error number.
class EOSError : public Exception
{
public:
    EOSError(const QString &mensagem, int errorCode)
        : Exception(mensagem)
        , m_errorCode(errorCode)
    {}
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// --- binding ------------------------------------------------------------------------
// The binding of a driver class is shared by all its printer objects and
// counted: the first object loads and binds, the last one unbinds and frees.
// A binding that fails leaves nothing bound and takes back its count, so the
// next object tries afresh. Estado has `qint32 instancias` and `Limpar()`;
// `participa` is the object's own note that it holds a share.
template<class Estado, class Carregar>
void AdquirirVinculo(Estado &estado, bool &participa, Carregar carregar)
{
    if (++estado.instancias == 1) {
        try {
            carregar(estado);
        } catch (...) {
            estado.Limpar();
            --estado.instancias;
            throw;
        }
    }
    participa = true;
}

template<class Estado>
void LiberarVinculo(Estado &estado, bool &participa)
{
    if (!participa)
        return;
    participa = false;
    if (--estado.instancias > 0)
        return;
    estado.instancias = 0;
    estado.Limpar();
}

} // namespace EcfDriver
