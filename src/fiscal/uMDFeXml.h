#pragma once

// Writes a filled TMDFe as the MDF-e 3.00 XML document and takes one modal
// element back out of a document text for the modal schema check.
//
// Where the published schema and the system's own rules for optional
// elements disagree, the schema decides: one modal element, one of each
// CPF/CNPJ choice, valePed once, infBanc always inside infPag, dates where the
// schema wants a date, and the element order of infEntregaParcial.
//
// Every CPF/CNPJ is written as its digits under the element its digit count
// names (11 CPF, 14 CNPJ); any other count is refused with
// uAppCore::EValidationError naming the group.

#include <QByteArray>
#include <QString>

#include <memory>

class TMDFe;
class TXmlBuilder;
struct _xmlDoc;

namespace MDFeXml {

// Namespace of the MDF-e standard.
inline constexpr const char *Namespace = "http://www.portalfiscal.inf.br/mdfe";

// The complete document: declaration, MDFe with infMDFe and infMDFeSupl.
// A code outside its converter's table raises the converter's
// uAppCore::EValidationError and nothing is returned.
QString GerarXml(const TMDFe &mdfe);
// The same document as the builder's tree, before it is written out.
std::unique_ptr<TXmlBuilder> Montar(const TMDFe &mdfe);
// The libxml2 document that parsing GerarXml's text gives (what
// TXmlBuilder::BuildDocument gives for Montar's tree), written directly;
// null when only the parser can settle one of its values. The same checks
// raise the same errors as Montar. The caller frees it (xmlFreeDoc).
_xmlDoc *MontarDocumento(const TMDFe &mdfe);

// The UTF-8 XML of the modal element (0 rodo, 1 aereo, 2 aquav, 3 ferrov) of
// a document text, with the namespace declared on it; empty when the document
// has no such element. Another modal number raises uAppCore::EValidationError;
// a text that does not parse raises EXmlParseError.
QByteArray ObterXmlModal(const QString &xml, int modal);

// value / 10,000 with exactly `decimals` places (0 to 4, otherwise
// uAppCore::EArgumentoInvalido), rounded half away from zero, "." as
// separator, no thousands separator.
QString FormatarFixo(qint64 value, int decimals);

} // namespace MDFeXml
