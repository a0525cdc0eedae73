#pragma once

// A schema refusal in the words of the clerk: the field as the emission
// form names it and what it must hold ("RNTRC: informe 8 dígitos"), instead
// of the validator's English ("Element 'RNTRC': [facet 'pattern'] ..."). The
// same hints serve the checks that refuse such a value when the clerk leaves
// its field, so both say the same thing.

#include <QString>

// The first refusal of the validator's text (errors joined by "; ", each
// "linha N: Element 'x': ..."), for the document it refused (used to tell
// apart elements of the same name, such as the vehicle's and the owner's
// RNTRC). The raw text itself when it names no element.
QString MensagemDoSchema(const QString &erroBruto, const QString &xml = QString());

// What a field of fixed form must hold, by element name ("RNTRC", "CIOT",
// "CEP", "placa", "chNFe"...); empty for other elements.
QString DicaDoFormatoFixo(const QString &elemento);
