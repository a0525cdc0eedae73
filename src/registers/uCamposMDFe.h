#pragma once

// Field helpers shared by the MDF-e registers and the manifest module: the
// CPF/CNPJ text as it is stored and as it is shown (src/data/uCpfCnpj.h),
// and hooking the core library's field validators to a field.

#include "lib/core/uValidador.h"
#include "src/data/uCpfCnpj.h"

#include <QString>
#include <QVariant>

namespace platform::db {
class ClientDataSet;
class Field;
} // namespace platform::db

// The characters of a CPF or CNPJ text that count: digits and the letters of
// an alphanumeric CNPJ (upper-cased); points, dashes, slashes and blanks go.
QString DocumentoSemPontuacao(const QString &text);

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

// A text set into the field is reduced to DocumentoSemPontuacao; an empty
// text clears the field.
void HookDocumentoSetText(platform::db::Field *field);

// A row the server refuses while the data set is applied: its message in a
// box captioned "Erro aplicando alterações" (error icon), and the apply
// aborted, so that nothing of it is stored.
void HookReconcileBox(platform::db::ClientDataSet &dataSet);
