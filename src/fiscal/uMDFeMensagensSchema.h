#pragma once

// A schema refusal in the words of the clerk: the field as the emission
// form names it and what it must hold ("RNTRC: informe 8 dígitos"), instead
// of the validator's English ("Element 'RNTRC': [facet 'pattern'] ..."). The
// same captions and hints serve the document writer's own refusals and the
// checks that refuse such a value when the clerk leaves its field, so all
// say the same thing.

#include <QString>

// The first refusal of the validator's text (errors joined by "; ", each
// "linha N: Element 'x': ..."), for the document it refused (used to tell
// apart elements of the same name, such as the vehicle's and the owner's
// RNTRC). The raw text itself when it names no element.
QString MensagemDoSchema(const QString &erroBruto, const QString &xml = QString());

// What a field of fixed form must hold, by element name ("RNTRC", "CIOT",
// "CEP", "placa", "chNFe", "CPF", "CNPJ"...); empty for other elements.
QString DicaDoFormatoFixo(const QString &elemento);

// The field as the emission form (or the register it comes from) names it,
// by the element's parent and name ("disp", "CNPJForn": "CNPJ Fornecedor");
// by the name alone where that is clear; else the element's name.
QString RotuloDoCampo(const QString &pai, const QString &elemento);

// The refusal of a document of the other kind in a field that takes only a
// CPF (`tipo` "CPF") or only a CNPJ ("CNPJ"), naming the field:
// "CNPJ Fornecedor: este campo não aceita CPF; informe os 14 caracteres do
// CNPJ"; "Este campo não aceita CPF; ..." without a name. The value, when
// given, follows the kind refused in parentheses.
QString RecusaDoOutroTipo(const QString &campo, const QString &tipo, const QString &valor = {});
