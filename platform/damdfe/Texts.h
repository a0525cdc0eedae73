#pragma once

// How the DAMDFE writes the values of the document: Brazilian number, date
// and document formats, and the names of the standard's codes.

#include <QString>

namespace platform::damdfe {

struct Person;

// 14 characters as 12.345.678/0001-95, 11 digits as 123.456.789-09; any
// other text as it is.
QString formatCnpjCpf(const QString &number);
// The person's CNPJ, CPF or foreign id, formatted; empty when none.
QString personDocument(const Person &person);
// The key in groups of four characters.
QString formatKey(const QString &key);
// "1234567.5" as "1.234.567,5"; the decimals are kept as written.
QString formatDecimal(const QString &value);
// A decimal with exactly `decimals` places (rounded half up), Brazilian style.
QString formatDecimal(const QString &value, int decimals);
// "2024-03-05T14:07:09-03:00" as "05/03/2024 14:07:09"; "2024-03-05" as
// "05/03/2024". The clock time is the document's own; anything else is
// returned as written.
QString formatDateTime(const QString &value);
// A moment of the standard shown at the offset `reference` is written in, so
// that the authority's times read on the same clock as the manifest's own;
// as formatDateTime when either names no offset.
QString formatDateTimeIn(const QString &value, const QString &reference);
QString formatCep(const QString &cep);

// "<code> - <name>", or the code alone when the standard has no such code.
QString modalName(const QString &code);
QString issuerTypeName(const QString &code);
QString carrierTypeName(const QString &code);
QString emissionName(const QString &code);
QString weightUnitName(const QString &code);
QString insuranceResponsibleName(const QString &code);
QString cargoTypeName(const QString &code);
QString vehicleCategoryName(const QString &code);
QString tollVoucherTypeName(const QString &code);

} // namespace platform::damdfe
