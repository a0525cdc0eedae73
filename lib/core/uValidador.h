#pragma once

// Checks that registers share: Boolean tests (TValidador) and field-validation
// hooks (TValidadorCampos, TValidadorCamposMDFe, TServicoValidador) that a data
// module attaches to the validate event of a field, so that a wrong value
// raises before the field takes it.

#include <QString>
#include <QVariant>

// What a validate hook sees of the field whose value is about to change: the
// label its messages name, the new value (null when cleared) and that value
// as the field's text.
struct TCampoValidado
{
    QString DisplayLabel;
    QVariant Value;
    QString Text;

    // Text derived from the value: empty for null, a date or date-time in the
    // user's "dd/mm/yyyy" form, the value's own text otherwise.
    static TCampoValidado DoValor(const QString &displayLabel, const QVariant &value);
};

using TValidarCampoEvent = void (*)(const TCampoValidado &Sender);

class TValidador
{
public:
    // Exact membership among the 27 state letters.
    static bool UFValida(const QString &uf);
    static bool EmailValido(const QString &texto);
    static bool URLValida(const QString &texto);
    // "AAA9999" or the Mercosul "AAA9A99"; upper-case letters only.
    static bool PlacaValida(const QString &placa);
};

// Handlers raise uAppCore::EValidationError; "%s" in a message is the field's
// display label. An empty text passes every handler that is not "required".
class TValidadorCampos
{
public:
    static void ValidarNaoNegativo(const TCampoValidado &Sender);
    static void ValidarNaoNegativo2(const TCampoValidado &Sender);
    static void ValidarPercentual(const TCampoValidado &Sender);
    static void ValidarEmail(const TCampoValidado &Sender);
    static void ValidarURL(const TCampoValidado &Sender);
    static void ValidarTelefone(const TCampoValidado &Sender);
    static void ValidarNumerico(const TCampoValidado &Sender);
    static void ValidarData(const TCampoValidado &Sender);
    static void ValidarCodigoMunicipio(const TCampoValidado &Sender);
    static void ValidarAlfanumerico(const TCampoValidado &Sender);
    static void ValidarCEP(const TCampoValidado &Sender);

    // Names the registers and the manifest module use for the same handlers.
    static void ValidarNumeros(const TCampoValidado &Sender) { ValidarNumerico(Sender); }
    static void ValidarCep(const TCampoValidado &Sender) { ValidarCEP(Sender); }
    static void ValidarMunicipio(const TCampoValidado &Sender) { ValidarCodigoMunicipio(Sender); }
};

class TValidadorCamposMDFe
{
public:
    static void Validar0a999(const TCampoValidado &Sender);
    static void Validar0a999999(const TCampoValidado &Sender);
    static void ValidarRENAVAM(const TCampoValidado &Sender);
    // Same length; a digit reads as '9', an upper-case letter A-Z as 'A',
    // anything else as itself.
    static bool ConfereMascaraPlaca(const QString &texto, const QString &mascara);

    static void ValidarFaixa999(const TCampoValidado &Sender) { Validar0a999(Sender); }
    static void ValidarFaixa999999(const TCampoValidado &Sender) { Validar0a999999(Sender); }
    static void ValidarRenavam(const TCampoValidado &Sender) { ValidarRENAVAM(Sender); }
};

// Process-wide validator service; its plate hook raises the application-layer
// uTypes::EValidationError.
class TServicoValidador
{
public:
    // Creates the instance on first call unless peek is true (then nullptr
    // while none exists).
    static TServicoValidador *Instance(bool peek = false);
    // Frees the instance, as the unit's finalisation does.
    static void Liberar();

    bool PlacaValida(const QString &placa) const;
    void ValidarPlaca(const TCampoValidado &Sender) const;
};
