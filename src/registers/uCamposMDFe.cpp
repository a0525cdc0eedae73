/*
 * Strips CPF/CNPJ texts, decides when a document value is refused, checks fixed-length digit
 * fields and attaches checks to data-set fields. HookDocumento chains the steps: conferir runs on
 * the raw text, and then the stripped text is stored.
 */
#include "src/registers/uCamposMDFe.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uNumDoc.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/data/dmDataSetBizObj.h"
#include "src/fiscal/uMDFeMensagensSchema.h"

#include <utility>

using platform::db::Field;

QString DocumentoSemPontuacao(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Only ASCII counts: "123.456.789-09" gives "12345678909", "ab" becomes "AB", and accented
    // letters are dropped like punctuation.
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            out += c;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            out += c.toUpper();
    }
    return out;
}

QString RecusaDoDocumento(const QString &valor, TDocumentoAceito aceito, const QString &campo)
{
    if (valor.trimmed().isEmpty())
        return {};
    const QString documento = DocumentoSemPontuacao(valor);
    // The switch only refuses lengths of the other kind, and the check-digit test follows. For
    // example, a CNPJ field given "123.456.789-09" (11 after stripping) gets the RecusaDoOutroTipo
    // message.
    switch (aceito) {
    case TDocumentoAceito::Cpf:
        if (documento.size() == 14)
            return RecusaDoOutroTipo(campo, QStringLiteral("CPF"));
        break;
    case TDocumentoAceito::Cnpj:
        if (documento.size() == 11)
            return RecusaDoOutroTipo(campo, QStringLiteral("CNPJ"));
        break;
    case TDocumentoAceito::CpfOuCnpj:
        if (documento.size() != 11 && documento.size() != 14)
            return QStringLiteral("Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 "
                                  "caracteres do CNPJ");
        break;
    }
    // A CPF field tests any length as a CPF, so 13 characters give "CPF inválido". A CNPJ field
    // likewise always reaches TCNPJ.
    if (aceito == TDocumentoAceito::Cpf || documento.size() == 11)
        return TCPF().IsValido(documento, true) ? QString() : QStringLiteral("CPF inválido");
    return TCNPJ().IsValido(documento, true) ? QString() : QStringLiteral("CNPJ inválido");
}

namespace {

void exigirDigitos(const TCampoValidado &campo, int quantos, const char *elemento)
{
    const QString texto = campo.Text.trimmed();
    if (texto.isEmpty())
        return;
    // The value must be exactly quantos ASCII digits: "1234567" fails RNTRC on its length, and
    // "12345678" passes.
    bool digitos = texto.size() == quantos;
    for (QChar c : texto)
        digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitos) {
        const QString nome = QLatin1String(elemento);
        throw uAppCore::EValidationError(
            QStringLiteral("%1: %2").arg(nome, DicaDoFormatoFixo(nome)));
    }
}

} // namespace

void ValidarRNTRC(const TCampoValidado &Sender)
{
    TValidadorCampos::ValidarAlfanumerico(Sender);
    exigirDigitos(Sender, 8, "RNTRC");
}

void ValidarCIOT(const TCampoValidado &Sender)
{
    exigirDigitos(Sender, 12, "CIOT");
}

void HookValidator(Field *field, TValidarCampoEvent check)
{
    if (!field)
        return;
    // Replaces any earlier validate handler. check is captured by value.
    field->onValidate = [check](Field &f) {
        check(TCampoValidado::DoValor(f.displayName(), f.value()));
    };
}

void SetSemValidar(Field *field, const QVariant &value)
{
    if (!field)
        return;
    // The handler is put back on both the normal and the exception path, so a failing setValue
    // keeps the validator.
    Field::Notify validate = std::exchange(field->onValidate, nullptr);
    try {
        field->setValue(value);
    } catch (...) {
        field->onValidate = std::move(validate);
        throw;
    }
    field->onValidate = std::move(validate);
}

void HookDocumento(Field *field, TConferirDocumento conferir)
{
    if (!field)
        return;
    // Replaces earlier setText and validate handlers, including HookValidator's. conferir raises
    // before anything is stored.
    field->onSetText = [conferir](Field &f, const QString &text) {
        conferir(text);
        const QString documento = DocumentoSemPontuacao(text);
        if (documento.isEmpty())
            f.clear();
        else
            f.setAsString(documento);
    };
    field->onValidate = [conferir](Field &f) {
        conferir(f.asString());
    };
}

void HookReconcileBox(platform::db::ClientDataSet &dataSet)
{
    using namespace platform::db;
    // Every reconcile error is logged before the message box and answered with Abort.
    dataSet.onReconcileError
        = [](ClientDataSet &, const UpdateError &error, UpdateKind, ReconcileAction &action) {
              RegistrarErroAoAplicar(error);
              ui::userInterface().showMessage(ui::MessageKind::Error,
                                              QStringLiteral("Erro aplicando alterações"),
                                              error.message());
              action = ReconcileAction::Abort;
          };
}
