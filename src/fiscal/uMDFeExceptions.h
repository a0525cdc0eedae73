#pragma once

// Failures of the MDF-e side. The family stands apart from the core library's
// exceptions: a handler for uAppCore::EValidationError does not catch them.
//
//   Exception
//   ├─ EMDFeCoreError              settings, component or version missing
//   │  └─ EMDFeXmlError            carries the XML concerned
//   │     ├─ EMDFeValidationError  document or modal refused by the schemas
//   │     └─ EMDFeException        the authority refused (code, environment)
//   │        └─ EMDFeRejeitadoException  a manifest send was rejected
//   └─ EMDFeRespostaInvalida       the authority's reply is not XML
//
// Named constructors (Create, CreateFmt, CreateCodigo, CreateRetorno) are
// redeclared by every class so that EMDFeRejeitadoException::CreateRetorno
// builds an EMDFeRejeitadoException, never a sliced base.

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"

#include <QString>
#include <QVariantList>

#include <array>

// The reply record of a send or an event, filled by the controller.
struct TmdfeRetornoEnvio
{
    int tpAmb = 0;
    QString verAplic;
    QString nProt;
    QString cStat;
    QString xml; // protMDFe after a send; the whole reply after an event
    QString chMDFe;
    QString Signature;
    QString xMotivo;
    TDateTime dhRegEvento = 0;
};

class EMDFeCoreError : public Exception
{
public:
    using Exception::Exception;
};

class EMDFeXmlError : public EMDFeCoreError
{
public:
    explicit EMDFeXmlError(const QString &message = {}, const QString &xml = {})
        : EMDFeCoreError(message)
        , m_xml(xml)
    {}
    // Format(format, args) as the message.
    EMDFeXmlError(const QString &format, const QVariantList &args, const QString &xml);

    const QString &Xml() const { return m_xml; }

private:
    QString m_xml;
};

#define MDFE_XML_ERROR_NAMED_CONSTRUCTORS(Self)                                                    \
    static Self Create(const QString &message, const QString &xml)                                 \
    {                                                                                              \
        return Self(message, xml);                                                                 \
    }                                                                                              \
    static Self CreateFmt(const QString &format, const QVariantList &args, const QString &xml)     \
    {                                                                                              \
        return Self(format, args, xml);                                                            \
    }

class EMDFeValidationError : public EMDFeXmlError
{
public:
    using EMDFeXmlError::EMDFeXmlError;
    MDFE_XML_ERROR_NAMED_CONSTRUCTORS(EMDFeValidationError)
};

class EMDFeException : public EMDFeXmlError
{
public:
    struct CodigoTag
    {
    };
    struct RetornoTag
    {
    };

    using EMDFeXmlError::EMDFeXmlError;
    // "Erro: %.3d-%s\r\nAmbiente: %d"; keeps the code and environment given.
    EMDFeException(CodigoTag, int codigo, const QString &motivo, int ambiente, const QString &xml);
    // "Erro: %s-%s\r\nAmbiente: %d\r\nVersão Aplicativo: %s" from the reply;
    // Codigo is cStat read as a number, 0 when cStat is empty or not a number.
    EMDFeException(RetornoTag, const TmdfeRetornoEnvio &retorno, const QString &xml);

    int Ambiente() const { return m_ambiente; }
    int Codigo() const { return m_codigo; }

    MDFE_XML_ERROR_NAMED_CONSTRUCTORS(EMDFeException)
    static EMDFeException
    CreateCodigo(int codigo, const QString &motivo, int ambiente, const QString &xml)
    {
        return EMDFeException(CodigoTag{}, codigo, motivo, ambiente, xml);
    }
    static EMDFeException CreateRetorno(const TmdfeRetornoEnvio &retorno, const QString &xml)
    {
        return EMDFeException(RetornoTag{}, retorno, xml);
    }

private:
    int m_ambiente = 0;
    int m_codigo = 0;
};

class EMDFeRejeitadoException : public EMDFeException
{
public:
    using EMDFeException::EMDFeException;

    MDFE_XML_ERROR_NAMED_CONSTRUCTORS(EMDFeRejeitadoException)
    static EMDFeRejeitadoException
    CreateCodigo(int codigo, const QString &motivo, int ambiente, const QString &xml)
    {
        return EMDFeRejeitadoException(CodigoTag{}, codigo, motivo, ambiente, xml);
    }
    static EMDFeRejeitadoException CreateRetorno(const TmdfeRetornoEnvio &retorno,
                                                 const QString &xml)
    {
        return EMDFeRejeitadoException(RetornoTag{}, retorno, xml);
    }
};

#undef MDFE_XML_ERROR_NAMED_CONSTRUCTORS

class EMDFeRespostaInvalida : public Exception
{
public:
    // "MDF-E: O servidor retornou uma resposta inválida: %s"
    explicit EMDFeRespostaInvalida(const QString &resposta);
    static EMDFeRespostaInvalida Create(const QString &resposta)
    {
        return EMDFeRespostaInvalida(resposta);
    }
};

// One row of the authority's catalogue of reply codes.
struct TmdfeMensRetorno
{
    int Codigo;
    const char *Mensagem; // UTF-8; empty where the text is not known
};

// The catalogue, ordered by code. Data only: the controller shows the reply's
// own xMotivo.
extern const std::array<TmdfeMensRetorno, 173> MDFeMensagensRetorno;
