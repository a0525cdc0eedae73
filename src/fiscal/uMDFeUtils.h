#pragma once

// What the MDF-e side shares: the 44-digit access key, the numeric code, the
// state codes, the QR-code address, the clean-up of texts for the XML, the
// date-time texts with the offset from UTC, the converters between the
// model's enumerations and the codes of the standard, and loading a text
// into a DOM document.

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "src/fiscal/uMDFe.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct _xmlDoc;

// ---- clock and time zone ----------------------------------------------------

// The machine's clock and offset from UTC, which every date-time text of the
// fiscal side reads. Tests replace them; an empty function restores the
// machine's.
class TRelogioFiscal
{
public:
    TRelogioFiscal() = delete;

    // Local date-time now.
    static QDateTime Agora();
    // Offset from UTC in effect now, in minutes, east positive.
    static int FusoMinutos();

    static void SetAgora(std::function<QDateTime()> source);
    static void SetFusoMinutos(std::function<int()> source);

    // The station's local time of an instant given with its UTC offset:
    // through the injected offset when one is set, else the system's time
    // zone. The result carries no offset, like every local time stored.
    static QDateTime ParaHoraLocal(const QDateTime &instante);
};

// ---- access key ---------------------------------------------------------------

// A CPF or CNPJ as documents and requests carry it, without punctuation: a
// CPF as its 11 digits, a CNPJ as its 14 characters (twelve letters or
// digits, the alphanumeric CNPJ, then two check digits), letters in upper
// case. Empty when the text is neither shape; its size tells the kind.
QString CpfCnpjSemPontuacao(const QString &text);

// The key: cUF (2), "yymm" of dhEmi (4), the issuer's CNPJ (its 14 characters,
// letters of an alphanumeric CNPJ kept), or its CPF digits padded with zeros
// to 14, model (2), series (3), number (9), tpEmis + 1 (1), cMDF (8) and the
// modulo-11 check digit (each character counting its code minus 48). Raises
// uAppCore::EValidationError when the issuer is neither a CPF nor a CNPJ or
// the key does not come out as 44 characters.
QString GerarChaveAcesso(int cUF,
                         const QString &CNPJ,
                         int modelo,
                         TDateTime dhEmi,
                         int serie,
                         int nMDF,
                         int tpEmis,
                         int cMDF);
// Weights 2..9 repeating from the last character leftwards, each character
// counting its code minus 48.
int SomaPonderadaModulo11(const QString &text);
// 0 when sum mod 11 is 0 or 1, else 11 - (sum mod 11).
int DigitoModulo11(int sum);
// True for 44 characters whose last is the check digit of the first 43;
// false otherwise, never raises.
bool ValidarChaveAcesso(const QString &chave);

class TChaveAcesso
{
public:
    explicit TChaveAcesso(const QString &chave)
        : m_chave(chave)
    {}
    static TChaveAcesso Create(const QString &chave) { return TChaveAcesso(chave); }

    const QString &Chave() const { return m_chave; }
    // Characters 21-22 of the key (what is there for a shorter key).
    QString GetModelo() const;
    // Raises uAppCore::EValidationError when modelo is blank or differs from
    // characters 21-22 of the key.
    void ValidarModelo(const QString &modelo) const;
    // Raises uAppCore::EValidationError "Chave de acesso inválida".
    void Validar() const;

private:
    QString m_chave;
};

// The characters of text that are (exclude false) or are not (exclude true)
// members of charSet, in order.
QString FiltrarCaracteres(const QString &text, const TCharSet &charSet, bool exclude);
// The digits '0'..'9'.
const TCharSet &DigitosSet();

// ---- codes -------------------------------------------------------------------------

// The low 25 bits of the CRC-32 of text followed by Format("%.9d%.3d", nMDF, serie).
int GerarCodigoNumerico(const QString &text, int nMDF, int serie);
// The IBGE code of a state abbreviation (exact, upper case); empty otherwise.
QString CodigoUF(const QString &uf);

// ---- QR code -----------------------------------------------------------------------

// url?chMDFe=key&tpAmb=1|2, plus &sign=<SHA-1 of the key, lower-case hex> in
// contingency. A blank url raises uAppCore::EValidationError.
QString
GerarUrlQRCode(const QString &url, const QString &chave, TpcnTipoAmbiente tpAmb, bool contingencia);

// ---- text for the XML ----------------------------------------------------------------

// Entities for " & ' < >, "." for "#", accented letters to plain ones, tab to
// blanks, line breaks and other C0 control characters removed, trimmed and
// blanks collapsed.
QString TratarTextoXml(const QString &text);

// ---- dates and times -----------------------------------------------------------------

int FusoHorarioMinutos();
// "+hh:nn" or "-hh:nn" of the offset in effect now.
QString FusoHorarioTexto();
// "yyyy-mm-ddThh:nn:ss" of dt followed by the offset in effect now.
QString DataHoraComFuso(TDateTime dt);
// Year 1-4, month 6-7, day 9-10, hour 12-13, minute 15-16, second 18-19; the
// characters between are not examined. Raises EConvertError.
TDateTime StrToDataHora(const QString &text);
// A date-time of the authority's replies ("2024-03-05T19:20:31-03:00") as
// the station's local time: the authority answers in its own zone, which
// need not be the station's. A text without an offset is taken as local;
// an empty one gives a null date-time; one that is not a date-time raises
// EConvertError.
QDateTime DataHoraLocalDaAutoridade(const QString &text);
// Null gives null; otherwise the text with its first "T" as a blank, cut to 19
// characters, read year-month-day; a QDateTime variant. Raises EConvertError.
QVariant DataHoraXmlToVariant(const QVariant &value);

// Days-since-1899-12-30 values to and from a date and time, with no time zone
// involved (EncodeDateTime and DecodeDateTime of lib/core/Formatting.h); a
// value that cannot be decoded gives 1899-12-30 00:00.
TDateTime EncodeDataHora(const QDate &date, const QTime &time);
void DecodeDataHora(TDateTime dt, QDate &date, QTime &time);

// ---- DOM loading ----------------------------------------------------------------------

// A parsed libxml2 document; freed when the last reference goes.
using TXmlDocument = std::shared_ptr<_xmlDoc>;

// Parses the text as UTF-8 (never fetching anything from the network). Raises
// EXmlParseError when it does not parse.
TXmlDocument CarregarXml(const QString &text);

namespace uMDFe::detail {
// The clean-up shared with the NF-e side: collapse merges runs of blanks, dash150
// turns the en dash (code 150 of the 8-bit set) into "-".
QString tratarTexto(const QString &text, bool collapse, bool dash150);
} // namespace uMDFe::detail

// ---- converters -----------------------------------------------------------------------
// Each raises uAppCore::EValidationError with its message for a value outside
// its table, except those noted.

int TipoAmbienteToInt(TpcnTipoAmbiente value); // never fails
int TipoEmitenteToInt(TpcnTipoEmitente value);
int TipoEmissaoToInt(TpcnTipoEmissaoMDFe value);
// The stored code of the standard (1 road, 2 air, 3 water, 4 rail), unchanged;
// anything else, 0 included, is refused.
int ModalidadeToInt(TpcnModalidadeTransporte value);
int UnidadeTransporteToInt(TpcnUnidadeTransporte value);
TpcnUnidadeTransporte IntToUnidadeTransporte(int value);
int UnidadeCargaToInt(TpcnUnidadeCarga value);
TpcnUnidadeCarga IntToUnidadeCarga(int value);
QString TipoCargaToStr(TpcnTipoCarga value);
int TipoProprietarioToInt(TpcnTipoProprietario value);
QString TipoRodadoToStr(TpcnTipoRodado value);
TpcnTipoRodado StrToTipoRodado(const QString &value);
QString TipoCarroceriaToStr(TpcnTipoCarroceria value);
TpcnTipoCarroceria StrToTipoCarroceria(const QString &value);
int TipoUnidadeCargaVaziaToInt(TpcnTipoUnidadeCargaVazia value);
int UnidTranspVaziaToInt(TpcnUnidTranspVazia value);
QString UnidadeMedidaTotalToStr(TpcnUnidadeMedidaTotal value);
int ResponsavelSeguroToInt(TpcnResponsavelSeguro value);
int TipoNavegacaoToInt(TpcnTipoNavegacao value);
QString CategCombVeicToStr(TpcnCategCombVeic value); // empty outside its table
QString TipoValePedToStr(TpcntpValePed value);       // empty outside its table
QString CompPgtoFreteToStr(TpcnCompPgtoFrete value); // empty outside its table
// 1 "1.10", 2 "2.00", 3 "2.01", 4 "3.10", anything else empty.
QString VersaoLayoutToStr(int layout);
