/*
 * Stores and looks up the model's collection items, cleans text properties for XML as they are
 * assigned, and hands the layout-3.00 document's XML output to MDFeXml. The base document gives
 * neither a builder tree nor a libxml2 document, and the factory makes documents for layout 3
 * only.
 */
#include "src/fiscal/uMDFe.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uMDFeXml.h"

namespace uMDFe {

TCollectionItem &TCollection::addItem(std::unique_ptr<TCollectionItem> item)
{
    // The back-link is set while item still holds the pointer, because after the move item is
    // empty.
    item->m_collection = this;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

TCollectionItem &TCollection::itemAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

TTextoTratado &TTextoTratado::operator=(const QString &value)
{
    if (m_joinLines) {
        QString joined = value;
        // With joinLines, "a\r\nb" becomes "a;b" before cleaning; a lone "\n" is left as it is.
        joined.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
        m_value = TratarTextoXml(joined);
    } else {
        m_value = TratarTextoXml(value);
    }
    return *this;
}

} // namespace uMDFe

std::unique_ptr<TXmlBuilder> TMDFe::MontarXml() const
{
    return nullptr;
}

_xmlDoc *TMDFe::MontarDocumento() const
{
    return nullptr;
}

QString TMDFe103::GerarXml() const
{
    return MDFeXml::GerarXml(*this);
}

std::unique_ptr<TXmlBuilder> TMDFe103::MontarXml() const
{
    return MDFeXml::Montar(*this);
}

_xmlDoc *TMDFe103::MontarDocumento() const
{
    return MDFeXml::MontarDocumento(*this);
}

QByteArray TMDFe103::ObterXmlModal(const QString &xml, int modal) const
{
    return MDFeXml::ObterXmlModal(xml, modal);
}

std::unique_ptr<TMDFe103> TMDFeFactory::CreateMDFe(int layout)
{
    if (layout != 3)
        throw uAppCore::EArgumentoInvalido(QStringLiteral("Versão de Layout MDF-e não suportado"));
    return std::make_unique<TMDFe103>();
}
