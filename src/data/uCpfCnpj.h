#pragma once

// A CPF or CNPJ as the clerk reads it: stored without punctuation, shown
// with the mask of its own length. The registers, their searches and the
// manifest's lists show these documents the same way.

#include <QString>

namespace platform::db {
class Field;
} // namespace platform::db

// The edit masks of a CPF and of a CNPJ (literals not stored).
inline const QString kMascaraCpf = QStringLiteral("999.999.999-99;0;_");
inline const QString kMascaraCnpj = QStringLiteral("99.999.999/9999-99;0;_");

// A CPF or CNPJ as it is shown: the CPF mask over 11 characters, the CNPJ
// mask over 14 (letters of an alphanumeric CNPJ included), any other text
// as it is.
QString DocumentoComMascara(const QString &documento);

// The field shows each of its values with the mask of that value's own
// length (DocumentoComMascara), in every row a grid shows, and is edited
// without a mask, so that either document can be typed. Bound controls show
// the field again at once. Nothing for a null field.
void HookDocumentoGetText(platform::db::Field *field);
