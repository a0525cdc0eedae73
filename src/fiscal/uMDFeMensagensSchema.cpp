/*
 * Turns a schema validator's raw error text into a message in the emission form's own terms.
 * MensagemDoSchema takes the first error and pulls out the element, the offending value and the
 * failed facet. It asks paiNoDocumento for the element's parent in the validated document and
 * hands parent and element to RotuloDoCampo for the caption the form shows. The hint after the
 * caption comes from DicaDoFormatoFixo for elements of fixed format, from the pattern for plain
 * digit runs, or from the facet's numbers. RecusaDoOutroTipo uses the same hints to word the
 * refusal of a CPF where a CNPJ is taken, or the reverse.
 */
#include "src/fiscal/uMDFeMensagensSchema.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Captions of the emission form's controls, by "parent/element" (a
// trailer's owner by "veicReboque/prop/element") and, where the name alone
// is clear, by element.
const QHash<QString, QString> &rotulos()
{
    // One element may have both a parent key and a bare key. RotuloDoCampo tries the parent key
    // first, so a placa under veicReboque shows "Placa do reboque", while a placa under an
    // unlisted parent falls back to the bare "Placa".
    static const QHash<QString, QString> r{
        {QStringLiteral("infANTT/RNTRC"), QStringLiteral("RNTRC")},
        {QStringLiteral("prop/RNTRC"), QStringLiteral("RNTRC do proprietário")},
        {QStringLiteral("infCIOT/CIOT"), QStringLiteral("CIOT")},
        {QStringLiteral("infCIOT/CPF"), QStringLiteral("CPF/CNPJ Responsável (CIOT)")},
        {QStringLiteral("infCIOT/CNPJ"), QStringLiteral("CPF/CNPJ Responsável (CIOT)")},
        {QStringLiteral("veicTracao/placa"), QStringLiteral("Placa")},
        {QStringLiteral("veicTracao/RENAVAM"), QStringLiteral("Renavam")},
        {QStringLiteral("veicTracao/tara"), QStringLiteral("Tara (kg)")},
        {QStringLiteral("veicTracao/capKG"), QStringLiteral("Capac. (kg)")},
        {QStringLiteral("veicTracao/capM3"), QStringLiteral("Capac. (m³)")},
        {QStringLiteral("veicTracao/UF"), QStringLiteral("UF do veículo")},
        {QStringLiteral("veicReboque/placa"), QStringLiteral("Placa do reboque")},
        {QStringLiteral("veicReboque/RENAVAM"), QStringLiteral("Renavam do reboque")},
        {QStringLiteral("prop/CPF"), QStringLiteral("CPF/CNPJ do proprietário")},
        {QStringLiteral("prop/CNPJ"), QStringLiteral("CPF/CNPJ do proprietário")},
        {QStringLiteral("veicReboque/prop/CPF"),
         QStringLiteral("CPF/CNPJ do proprietário do reboque")},
        {QStringLiteral("veicReboque/prop/CNPJ"),
         QStringLiteral("CPF/CNPJ do proprietário do reboque")},
        {QStringLiteral("prop/xNome"), QStringLiteral("Nome do proprietário")},
        {QStringLiteral("prop/IE"), QStringLiteral("IE do proprietário")},
        {QStringLiteral("prop/UF"), QStringLiteral("UF do proprietário")},
        {QStringLiteral("condutor/CPF"), QStringLiteral("CPF do condutor")},
        {QStringLiteral("condutor/xNome"), QStringLiteral("Nome do condutor")},
        {QStringLiteral("disp/CNPJForn"), QStringLiteral("CNPJ Fornecedor")},
        {QStringLiteral("disp/CNPJPg"), QStringLiteral("CNPJ Pagador")},
        {QStringLiteral("disp/CPFPg"), QStringLiteral("CNPJ Pagador")},
        {QStringLiteral("disp/nCompra"), QStringLiteral("Nº Comprovante")},
        {QStringLiteral("disp/vValePed"), QStringLiteral("Valor do vale-pedágio")},
        {QStringLiteral("infContratante/CPF"), QStringLiteral("CPF/CNPJ do contratante")},
        {QStringLiteral("infContratante/CNPJ"), QStringLiteral("CPF/CNPJ do contratante")},
        {QStringLiteral("autXML/CPF"), QStringLiteral("CPF/CNPJ autorizado a baixar o XML")},
        {QStringLiteral("autXML/CNPJ"), QStringLiteral("CPF/CNPJ autorizado a baixar o XML")},
        {QStringLiteral("lacRodo/nLacre"), QStringLiteral("Número Lacre")},
        {QStringLiteral("lacres/nLacre"), QStringLiteral("Número Lacre")},
        {QStringLiteral("lacUnidTransp/nLacre"), QStringLiteral("Nº Lacre")},
        {QStringLiteral("lacUnidCarga/nLacre"), QStringLiteral("Nº Lacre")},
        {QStringLiteral("infUnidTransp/idUnidTransp"), QStringLiteral("Código identificação")},
        {QStringLiteral("infUnidCarga/idUnidCarga"), QStringLiteral("Código identificação")},
        {QStringLiteral("peri/nONU"), QStringLiteral("Nº ONU")},
        {QStringLiteral("peri/xNomeAE"), QStringLiteral("Nome apropriado embarque")},
        {QStringLiteral("peri/xClaRisco"), QStringLiteral("Classe de Risco")},
        {QStringLiteral("peri/qTotProd"), QStringLiteral("Qtde Total Produto")},
        {QStringLiteral("infResp/CPF"), QStringLiteral("CPF/CNPJ do responsável")},
        {QStringLiteral("infResp/CNPJ"), QStringLiteral("CPF/CNPJ do responsável")},
        {QStringLiteral("infSeg/CNPJ"), QStringLiteral("CNPJ da seguradora")},
        {QStringLiteral("infSeg/xSeg"), QStringLiteral("Nome da seguradora")},
        {QStringLiteral("seg/nApol"), QStringLiteral("Nº da apólice")},
        {QStringLiteral("seg/nAver"), QStringLiteral("Número Averbação")},
        {QStringLiteral("tot/vCarga"), QStringLiteral("Valor da carga")},
        {QStringLiteral("tot/qCarga"), QStringLiteral("Peso bruto")},
        {QStringLiteral("tot/qCTe"), QStringLiteral("Qtd. CT-e")},
        {QStringLiteral("tot/qNFe"), QStringLiteral("Qtd. NF-e")},
        {QStringLiteral("tot/qMDFe"), QStringLiteral("Qtd. MDF-e")},
        {QStringLiteral("infAdic/infCpl"), QStringLiteral("Observações")},
        {QStringLiteral("infAdic/infAdFisco"), QStringLiteral("Observações de interesse do fisco")},
        {QStringLiteral("ide/UFIni"), QStringLiteral("UF de início")},
        {QStringLiteral("ide/UFFim"), QStringLiteral("UF de fim")},
        {QStringLiteral("ide/dhIniViagem"), QStringLiteral("Início da viagem")},
        {QStringLiteral("ide/serie"), QStringLiteral("Série")},
        {QStringLiteral("infMunCarrega/cMunCarrega"), QStringLiteral("Município de carregamento")},
        {QStringLiteral("infMunDescarga/cMunDescarga"),
         QStringLiteral("Município de descarregamento")},
        {QStringLiteral("infPercurso/UFPer"), QStringLiteral("UF do percurso")},
        {QStringLiteral("infPag/CPF"), QStringLiteral("CPF/CNPJ do responsável pelo pagamento")},
        {QStringLiteral("infPag/CNPJ"), QStringLiteral("CPF/CNPJ do responsável pelo pagamento")},
        {QStringLiteral("infBanc/CNPJIPEF"), QStringLiteral("CNPJ da instituição de pagamento")},
        {QStringLiteral("infRespTec/CNPJ"), QStringLiteral("CNPJ do responsável técnico")},
        {QStringLiteral("emit/CNPJ"), QStringLiteral("CNPJ do emitente")},
        {QStringLiteral("emit/CPF"), QStringLiteral("CPF do emitente")},
        {QStringLiteral("emit/IE"), QStringLiteral("IE do emitente")},
        {QStringLiteral("enderEmit/CEP"), QStringLiteral("CEP do emitente")},
        {QStringLiteral("enderEmit/fone"), QStringLiteral("Telefone do emitente")},
        {QStringLiteral("chNFe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("chCTe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("chMDFe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("SegCodBarra"), QStringLiteral("Segundo cód. barras")},
        {QStringLiteral("codAgPorto"), QStringLiteral("Cód. de agendamento no porto")},
        {QStringLiteral("cMunCarrega"), QStringLiteral("Município de carregamento")},
        {QStringLiteral("cMunDescarga"), QStringLiteral("Município de descarregamento")},
        {QStringLiteral("CEP"), QStringLiteral("CEP")},
        {QStringLiteral("RNTRC"), QStringLiteral("RNTRC")},
        {QStringLiteral("CIOT"), QStringLiteral("CIOT")},
        {QStringLiteral("placa"), QStringLiteral("Placa")},
    };
    return r;
}

// The parent of the first element of that name holding that text; of the
// first of that name when no value is known.
QString paiNoDocumento(const QString &xml, const QString &elemento, const QString &valor)
{
    if (xml.isEmpty())
        return {};
    QXmlStreamReader reader(xml);
    // Holds the names of the open elements; the last one is the parent of the next start tag.
    QStringList pilha;
    QString primeiro;
    // atEnd also turns true on a parse error, so a malformed document yields whatever parent was
    // found before the error.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString nome = reader.name().toString();
            if (nome == elemento) {
                const QString pai = pilha.isEmpty() ? QString() : pilha.last();
                // Keeps the parent of the first occurrence as the fallback. A root element's null
                // parent leaves this unset for a later occurrence.
                if (primeiro.isNull())
                    primeiro = pai;
                // Reads the text of the whole element, children included. With valor "ABC1234",
                // the element holding exactly that text is picked even when an earlier element of
                // the same name held another value.
                const QString texto
                    = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // A null valor means no value was known and never matches; an empty but not null
                // valor matches an empty element.
                if (!valor.isNull() && texto == valor)
                    return pai;
                continue; // readElementText consumed the end tag
            }
            pilha << nome;
        } else if (reader.isEndElement() && !pilha.isEmpty()) {
            // The end tag of a matched element was consumed by readElementText and never reaches
            // here, so the stack pops only what it pushed.
            pilha.removeLast();
        }
    }
    return primeiro;
}

// "[0-9]{8}" -> "informe 8 dígitos"; "[0-9]{2,5}" -> "informe de 2 a 5 dígitos".
QString dicaDoPadrao(const QString &padrao)
{
    // Only a pattern that is a single digit class with a count gives a hint. Any other pattern,
    // such as one with alternatives, gives empty, and the caller falls back to a generic text.
    static const QRegularExpression digitos(QStringLiteral("^\\[0-9\\]\\{(\\d+)(?:,(\\d+))?\\}$"));
    const QRegularExpressionMatch m = digitos.match(padrao);
    if (!m.hasMatch())
        return {};
    if (m.captured(2).isEmpty())
        return QStringLiteral("informe %1 dígitos").arg(m.captured(1));
    return QStringLiteral("informe de %1 a %2 dígitos").arg(m.captured(1), m.captured(2));
}

} // namespace

// An empty parent skips the compound lookup. Pai "prop" with "xNome" gives "Nome do proprietário";
// pai "emit" with "xNome" finds neither key and gives "xNome" itself, so an unlisted element is
// still named.
QString RotuloDoCampo(const QString &pai, const QString &elemento)
{
    const QHash<QString, QString> &r = rotulos();
    if (!pai.isEmpty()) {
        const auto it = r.constFind(pai + QLatin1Char('/') + elemento);
        if (it != r.constEnd())
            return *it;
    }
    return r.value(elemento, elemento);
}

// tipo is the type the field accepts, and the message names the other one: tipo "CPF" gives
// "CNPJ", and anything else gives "CPF". Campo "CPF do condutor", tipo "CPF" and valor "123" give
// "CPF do condutor: este campo não aceita CNPJ (123); informe os 11 dígitos do CPF".
QString RecusaDoOutroTipo(const QString &campo, const QString &tipo, const QString &valor)
{
    QString outro = tipo == QLatin1String("CPF") ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    if (!valor.isEmpty())
        outro += QStringLiteral(" (%1)").arg(valor);
    if (campo.isEmpty())
        return QStringLiteral("Este campo não aceita %1; %2").arg(outro, DicaDoFormatoFixo(tipo));
    return QStringLiteral("%1: este campo não aceita %2; %3")
        .arg(campo, outro, DicaDoFormatoFixo(tipo));
}

// An element that is not listed gives an empty string, which callers read as having no fixed hint.
QString DicaDoFormatoFixo(const QString &elemento)
{
    static const QHash<QString, QString> dicas{
        {QStringLiteral("RNTRC"), QStringLiteral("informe 8 dígitos")},
        {QStringLiteral("CIOT"), QStringLiteral("informe 12 dígitos")},
        {QStringLiteral("CEP"), QStringLiteral("informe 8 dígitos")},
        {QStringLiteral("placa"),
         QStringLiteral("informe as 7 letras e números da placa, sem hífen (ABC1234 ou ABC1D23)")},
        {QStringLiteral("chNFe"), QStringLiteral("informe os 44 caracteres da chave")},
        {QStringLiteral("chCTe"), QStringLiteral("informe os 44 caracteres da chave")},
        {QStringLiteral("chMDFe"), QStringLiteral("informe os 44 caracteres da chave")},
        {QStringLiteral("CPF"), QStringLiteral("informe os 11 dígitos do CPF")},
        {QStringLiteral("CPFPg"), QStringLiteral("informe os 11 dígitos do CPF")},
        {QStringLiteral("CNPJ"), QStringLiteral("informe os 14 caracteres do CNPJ")},
        {QStringLiteral("CNPJPg"), QStringLiteral("informe os 14 caracteres do CNPJ")},
        {QStringLiteral("CNPJForn"), QStringLiteral("informe os 14 caracteres do CNPJ")},
        {QStringLiteral("CNPJIPEF"), QStringLiteral("informe os 14 caracteres do CNPJ")},
    };
    return dicas.value(elemento);
}

QString MensagemDoSchema(const QString &erroBruto, const QString &xml)
{
    // Matches the validator's "Element 'name': cause" form and drops an optional {namespace}
    // before the name. The match is not anchored, so a leading "linha N: " does not stop it, and
    // group 3 takes the rest of the text as the cause.
    static const QRegularExpression elementoRe(
        QStringLiteral("Element '(?:\\{[^}]*\\})?([^']+)'(?:, attribute '([^']+)')?: (.*)$"));
    // The validator's own texts hold "; " too: errors are told apart by the
    // line each begins with.
    static const QRegularExpression separador(QStringLiteral("; (?=linha \\d+: )"));
    // Only the first error becomes a message: "linha 3: A; linha 9: B" splits into "linha 3: A"
    // and "linha 9: B", and the first is used.
    const QString primeiro = erroBruto.split(separador).value(0);
    const QRegularExpressionMatch m = elementoRe.match(primeiro);
    // Text not in that form is passed through unchanged, with every error it holds.
    if (!m.hasMatch())
        return erroBruto;
    const QString elemento = m.captured(1);
    const QString causa = m.captured(3);

    static const QRegularExpression valorRe(QStringLiteral("The value '([^']*)'"));
    const QRegularExpressionMatch v = valorRe.match(causa);
    // valor stays null when the cause quotes no value. paiNoDocumento then takes the first
    // occurrence, and the final branches treat the error as having no value.
    QString valor = v.hasMatch() ? v.captured(1) : QString();
    if (valor.isNull()) {
        // Errors on simple types word it differently, with the value first.
        static const QRegularExpression atomico(QStringLiteral("^'([^']*)' is not a valid value"));
        const QRegularExpressionMatch a = atomico.match(causa);
        if (a.hasMatch())
            valor = a.captured(1);
    }
    const QString campo = RotuloDoCampo(paiNoDocumento(xml, elemento, valor), elemento);

    // Captures the digits quoted after the given phrase, or empty when the phrase is absent:
    // numero("allowed length of") on "...the allowed length of '8'" gives "8".
    auto numero = [&causa](const char *depois) {
        const QRegularExpression re(QLatin1String(depois) + QStringLiteral(" '(\\d+)'"));
        return re.match(causa).captured(1);
    };
    QString dica;
    // The fixed hint is tried first, then the digit pattern, then a generic text quoting the
    // value. nLacre refused by the pattern '[0-9]{8}' has no fixed hint and gets "informe 8
    // dígitos".
    if (causa.contains(QLatin1String("[facet 'pattern']"))) {
        static const QRegularExpression padraoRe(QStringLiteral("the pattern '(.*)'\\.?$"));
        dica = DicaDoFormatoFixo(elemento);
        if (dica.isEmpty())
            dica = dicaDoPadrao(padraoRe.match(causa).captured(1));
        if (dica.isEmpty())
            dica = QStringLiteral("o valor \"%1\" não está no formato exigido").arg(valor);
    } else if (causa.contains(QLatin1String("[facet 'length']"))) {
        dica = QStringLiteral("informe %1 caracteres").arg(numero("allowed length of"));
    } else if (causa.contains(QLatin1String("[facet 'minLength']"))) {
        dica = QStringLiteral("informe ao menos %1 caracteres")
                   .arg(numero("allowed minimum length of"));
    } else if (causa.contains(QLatin1String("[facet 'maxLength']"))) {
        dica = QStringLiteral("informe no máximo %1 caracteres")
                   .arg(numero("allowed maximum length of"));
    } else if (causa.contains(QLatin1String("[facet 'enumeration']"))) {
        dica = QStringLiteral("o valor \"%1\" não é um dos permitidos").arg(valor);
    } else if (causa.contains(QLatin1String("Missing child element"))
               || causa.contains(QLatin1String("not expected. Expected is"))) {
        // The element named is the one before the gap: name what is missing.
        static const QRegularExpression esperado(
            QStringLiteral("Expected is(?: one of)? \\( (?:\\{[^}]*\\})?([A-Za-z0-9_]+)"));
        const QString falta = esperado.match(causa).captured(1);
        if (!falta.isEmpty()) {
            // With "Missing child", the named element is the parent itself. With "not expected",
            // it is a sibling, so its parent is looked up by its first occurrence. "Element 'ide':
            // Missing child element(s). Expected is ( serie )." gives "Série: preenchimento
            // obrigatório".
            const QString pai = causa.contains(QLatin1String("Missing child"))
                                    ? elemento
                                    : paiNoDocumento(xml, elemento, QString());
            // Returns early because the caption belongs to the missing element, not to the one the
            // validator named.
            return QStringLiteral("%1: preenchimento obrigatório").arg(RotuloDoCampo(pai, falta));
        }
        // No expected element name could be read, so the named element itself is blamed.
        dica = QStringLiteral("campo fora do lugar ou não permitido");
    } else if (!valor.isNull()) {
        // Any other cause that quotes a value gets the element's fixed hint when it has one;
        // otherwise the message quotes the value.
        dica = DicaDoFormatoFixo(elemento);
        if (dica.isEmpty())
            dica = QStringLiteral("o valor \"%1\" é inválido").arg(valor);
    } else {
        // Nothing more specific can be read from the cause.
        dica = QStringLiteral("valor inválido");
    }
    // For example, campo "CEP do emitente" and dica "informe 8 dígitos" give "CEP do emitente:
    // informe 8 dígitos".
    return QStringLiteral("%1: %2").arg(campo, dica);
}
