#pragma once

// The NF-e side's own small library: the NF-e/NFC-e access key and numeric
// code, state codes, text, date and offset conversions for the NF-e
// requests, the NF-e exception family and the authority's NF-e reply codes.
// The routines share their working with the MDF-e ones (uMDFeUtils) where
// the two agree.

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "src/fiscal/uMDFeUtils.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>

// ---- exceptions ---------------------------------------------------------------

class EnfeCoreError : public Exception
{
public:
    using Exception::Exception;
};

class EnfeXmlError : public EnfeCoreError
{
public:
    explicit EnfeXmlError(const QString &message = {}, const QString &xml = {})
        : EnfeCoreError(message)
        , m_xml(xml)
    {}
    // Format(format, args) as the message.
    EnfeXmlError(const QString &format, const QString &xml, const QVariantList &args);

    const QString &Xml() const { return m_xml; }

private:
    QString m_xml;
};

class EnfeValidationError : public EnfeXmlError
{
public:
    using EnfeXmlError::EnfeXmlError;
};

class ENfeException : public EnfeXmlError
{
public:
    struct CodigoTag
    {
    };
    struct PorCodigoTag
    {
    };

    using EnfeXmlError::EnfeXmlError;
    // "Erro: %.3d-%s\r\nAmbiente: %d"; keeps the code and environment given.
    ENfeException(CodigoTag, int codigo, const QString &motivo, int ambiente, const QString &xml);
    // The same message with the catalogue's text for the code (the last row
    // of that code wins); a code outside the catalogue gives an empty reason.
    ENfeException(PorCodigoTag, int codigo, int ambiente, const QString &xml);

    int ambiente() const { return m_ambiente; }
    int cStat() const { return m_cStat; }

    static ENfeException Create(const QString &message, const QString &xml)
    {
        return ENfeException(message, xml);
    }
    static ENfeException
    CreateFmt(const QString &format, const QString &xml, const QVariantList &args)
    {
        return ENfeException(format, xml, args);
    }
    static ENfeException
    CreateCodigo(int codigo, const QString &motivo, int ambiente, const QString &xml)
    {
        return ENfeException(CodigoTag{}, codigo, motivo, ambiente, xml);
    }
    static ENfeException CreatePorCodigo(int codigo, int ambiente, const QString &xml)
    {
        return ENfeException(PorCodigoTag{}, codigo, ambiente, xml);
    }

private:
    int m_ambiente = 0;
    int m_cStat = 0;
};

class ENfeTimeOutException : public EnfeCoreError
{
public:
    using EnfeCoreError::EnfeCoreError;
};

class ENfeRespostaInvalida : public Exception
{
public:
    // "NF-E: O servidor retornou uma resposta inválida: %s"
    explicit ENfeRespostaInvalida(const QString &resposta);
    static ENfeRespostaInvalida Create(const QString &resposta)
    {
        return ENfeRespostaInvalida(resposta);
    }
};

// One row of the authority's NF-e reply codes.
struct TnfeMensRetorno
{
    int Codigo;
    const char *Mensagem; // UTF-8; empty where the text is not known
};

// In the catalogue's order; 128 and 135 stand twice.
extern const std::array<TnfeMensRetorno, 471> NFeMensagensRetorno;

// ---- routines -------------------------------------------------------------------

// The 44-digit key of an NF-e or NFC-e, built as GerarChaveAcesso builds the
// MDF-e key (tpEmis is the ordinal: 0 writes the digit 1).
void GerarChaveAcessoNFe(int cUF,
                         const QString &CNPJ,
                         int modelo,
                         TDateTime dhEmi,
                         int serie,
                         int numero,
                         int tpEmis,
                         int cNF,
                         QString &chave);
int GerarCodigoNumericoNFe(const QString &text, int numero, int serie);
QString FiltrarCaracteresNFe(const QString &text, const TCharSet &charSet, bool drop);
// As CodigoUF, with "AN" also giving "91".
QString CodigoUFNFe(const QString &uf);
TXmlDocument CarregarXmlNFe(const QString &text);
QVariant VarToDataHoraNFe(const QVariant &value);
// As TratarTextoXml, but the en dash (code 150) becomes "-" and blanks are
// collapsed only when asked.
QString TratarTextoXmlNFe(const QString &text, bool collapse);
int FusoHorarioMinutosNFe();
QString FusoHorarioTextoNFe();
QString DataHoraComFusoNFe(TDateTime dt);
// The clock's local date-time now, "yyyy-mm-ddThh:nn:ss", and the offset.
QString DataHoraAtualComFusoNFe();
