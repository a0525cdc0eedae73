#pragma once

// Field helpers shared by the MDF-e registers and the manifest module: the
// CPF/CNPJ text as it is stored and as it is shown (src/data/uCpfCnpj.h),
// and hooking the core library's field validators to a field.

#include "lib/core/uValidador.h"
#include "src/data/uCpfCnpj.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace platform::db {
class ClientDataSet;
class Field;
} // namespace platform::db

// The characters of a CPF or CNPJ text that count: digits and the letters of
// an alphanumeric CNPJ (upper-cased); points, dashes, slashes and blanks go.
QString DocumentoSemPontuacao(const QString &text);

// What a document field holds: a CPF only, a CNPJ only, or either.
enum class TDocumentoAceito { Cpf, Cnpj, CpfOuCnpj };

// Why the value of a document field is refused, or an empty text when it is
// blank or a valid document of the kinds accepted: a CPF of 11 digits, or a
// CNPJ of 14 characters whose first twelve may be letters. Its punctuation
// does not count, but a value that is nothing but punctuation is refused.
// The length without punctuation says what the text was taken for: 11 a
// CPF, 14 a CNPJ. A field of one kind refuses the other kind's length by the
// field's name as the clerk sees it, `campo` (RecusaDoOutroTipo: "CNPJ
// Fornecedor: este campo não aceita CPF; informe os 14 caracteres do CNPJ"),
// and anything else as "CPF inválido" or "CNPJ inválido", by its own kind.
// A field of either refuses 11 as "CPF inválido", 14 as "CNPJ inválido",
// any other length as neither.
QString RecusaDoDocumento(const QString &valor, TDocumentoAceito aceito, const QString &campo = {});

// Hooks a field validator to the field's validate event; the field's display
// label names it in the messages. Nothing for a null field.
void HookValidator(platform::db::Field *field, TValidarCampoEvent check);

// Fields of one fixed form in the documents, refused when the clerk leaves
// them with another, in the words the schema refusal uses at sending
// ("RNTRC: informe 8 dígitos"). An empty value passes. The RNTRC keeps the
// letters-or-digits rule (and its message) first.
void ValidarRNTRC(const TCampoValidado &Sender);
void ValidarCIOT(const TCampoValidado &Sender);

// Sets a field's value with its validate event left out: a look-up that
// clears a column never fails on that column's own rule.
void SetSemValidar(platform::db::Field *field, const QVariant &value);

// Raises, with the error and message of its field, when a CPF or CNPJ value
// is refused (RecusaDoDocumento).
using TConferirDocumento = std::function<void(const QString &valor)>;

// Makes the field a CPF or CPF/CNPJ field checked by conferir: a text set
// into it is checked whole, before the field would cut a longer one to its
// size, and stored without its punctuation (DocumentoSemPontuacao); a blank
// text clears the field. A value set into it is checked too. Nothing for a
// null field.
void HookDocumento(platform::db::Field *field, TConferirDocumento conferir);

// A row the server refuses while the data set is applied: its message in a
// box captioned "Erro aplicando alterações" (error icon), and the apply
// aborted, so that nothing of it is stored.
void HookReconcileBox(platform::db::ClientDataSet &dataSet);
