/*
 * Helpers for the test authority that build and check fiscal XML: text escaping and element
 * building, a timestamp at a fixed -03:00 offset, the modulus-11 check digit of a 44-character
 * access key, and damage to a reply document in one of three ways. State::nextProtocol draws
 * protocol numbers from a counter held in State. checkMessage runs an incoming message through a
 * fixed order of checks and returns the code and text of the first one that fails. Only the
 * parsing and namespace checks use foreignNamespace.
 */
#include "tests/support/authority/AuthorityInternal.h"

#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace authority::internal {

namespace fx = platform::fiscalcom::xml;

QString escape(const QString &text)
{
    QString out = text;
    // The ampersand goes first; otherwise the ampersands in the entities added after it would be
    // escaped again.
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

QString el(const QString &name, const QString &text)
{
    // Only the text is escaped; name goes in as given.
    return QStringLiteral("<%1>%2</%1>").arg(name, escape(text));
}

QString nowText()
{
    // Subtracts three hours from UTC and appends a fixed "-03:00", so the result does not depend
    // on the machine's time zone. For example, 15:00 UTC gives 12:00:00-03:00.
    return QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(
               QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QStringLiteral("-03:00");
}

namespace {

// Walks characters 42 down to 0 with weights 2 to 9 that start again at 2. A remainder below 2
// gives 0, otherwise 11 minus the remainder: a sum of 100 leaves 1 and gives 0, and a sum of 101
// leaves 2 and gives 9. Each character counts as its code minus '0', so a letter such as 'A'
// counts as 17.
int checkDigit(const QString &key)
{
    int weight = 2;
    int sum = 0;
    for (int i = 42; i >= 0; --i) {
        sum += (key.at(i).unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

} // namespace

QString withCheckDigit(const QString &key)
{
    // Keeps the first 43 characters and appends a freshly computed digit, so the input may be 43
    // or 44 characters long.
    return key.left(43) + QString::number(checkDigit(key));
}

QByteArray spoilReply(Failure failure, const QByteArray &document)
{
    QString text = QString::fromUtf8(document);
    if (failure == Failure::ReplyForAnotherKey) {
        static const QRegularExpression key(QStringLiteral("<chMDFe>([0-9A-Z]{44})</chMDFe>"));
        QString spoilt;
        qsizetype from = 0;
        // Copies the text between matches unchanged through from and writes each key back with the
        // changed digit and a check digit worked out again.
        for (auto it = key.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString other = m.captured(1);
            // The last digit of the manifest number, so the key stays valid.
            other[33] = QChar(u'0' + (other.at(33).unicode() - u'0' + 1) % 10);
            spoilt += text.mid(from, m.capturedStart() - from) + QStringLiteral("<chMDFe>")
                      + withCheckDigit(other) + QStringLiteral("</chMDFe>");
            from = m.capturedEnd();
        }
        // If nothing matched, spoilt is empty and from is 0, so the text stays as it was.
        text = spoilt + text.mid(from);
    } else if (failure == Failure::ReplyForAnotherEventType) {
        static const QRegularExpression type(QStringLiteral("<tpEvento>110111</tpEvento>"));
        // A reply already carrying that event type is switched to the other one; otherwise every
        // event type becomes it. Either way the type in the reply changes.
        if (text.contains(type))
            text.replace(type, QStringLiteral("<tpEvento>110112</tpEvento>"));
        else
            text.replace(QRegularExpression(QStringLiteral("<tpEvento>[0-9]+</tpEvento>")),
                         QStringLiteral("<tpEvento>110111</tpEvento>"));
    } else if (failure == Failure::ReplyWithoutCStat) {
        const QRegularExpressionMatch own
            = QRegularExpression(QStringLiteral("<cStat>[^<]*</cStat>")).match(text);
        // Removes only the first cStat element.
        if (own.hasMatch())
            text.remove(own.capturedStart(), own.capturedLength());
    }
    return text.toUtf8();
}

bool checkDigitOk(const QString &key)
{
    if (key.size() != 44)
        return false;
    // Compares the last character, read as a digit, with the digit worked out from the first 43.
    return key.at(43).unicode() - '0' == checkDigit(key);
}

QString State::nextProtocol(const QString &prefix)
{
    ++protocolCounter;
    const QString year = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yy"));
    // The counter goes up before use, so the first number ends in 1. The result is the prefix, the
    // two-digit year, and then the counter zero-padded to 15 minus the prefix length minus 2. A
    // 3-character prefix with counter 7 gives the prefix, the year and "0000000007", 15 characters
    // in all.
    return prefix + year + QStringLiteral("%1").arg(protocolCounter, 15 - prefix.size() - 2, 10, QLatin1Char('0'));
}

static bool foreignNamespace(xmlNode *node, const QString &ns)
{
    // Walks node and its following siblings and goes down into each element's children.
    // Non-element nodes are ignored, and an XML-DSig Signature is skipped together with its whole
    // subtree.
    for (xmlNode *n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const QString uri = fx::namespaceUri(n);
        if (uri == QLatin1String("http://www.w3.org/2000/09/xmldsig#")
            && fx::localName(n) == QLatin1String("Signature"))
            continue;
        if (uri != ns)
            return true;
        if (foreignNamespace(n->children, ns))
            return true;
    }
    return false;
}

Check checkMessage(const QByteArray &message, const QString &documentNamespace,
                   const QString &schemaFolder, bool nfe)
{
    const QString product = nfe ? QStringLiteral("NF-e") : QStringLiteral("MDF-e");
    // The decoder is stateless, so hasError reports any invalid UTF-8 in the whole message.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(message);
    // Matches an XML declaration that names any encoding not beginning with "utf-8". The match
    // ignores case, so "UTF-8" passes.
    static const QRegularExpression otherEncoding(
        QStringLiteral("^\\s*<\\?xml[^?]*encoding\\s*=\\s*[\"'](?!utf-8)[^\"']*[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    if (decoder.hasError() || otherEncoding.match(decoded).hasMatch())
        return {402, QStringLiteral("Rejeição: XML da área de dados com codificação diferente de UTF-8")};
    // Whitespace at either end of the message, or between two tags, is refused.
    static const QRegularExpression editing(QStringLiteral(">\\s+<"));
    if (decoded != decoded.trimmed() || editing.match(decoded).hasMatch()) {
        return {599, QStringLiteral("Rejeição: Não é permitida a presença de caracteres de edição "
                                    "no início/fim da mensagem ou entre as tags da mensagem")};
    }
    // Refuses both a prefixed element name and any xmlns: declaration, even one that is never
    // used.
    static const QRegularExpression prefix(QStringLiteral("<[A-Za-z_][\\w.-]*:[A-Za-z_]|xmlns:"));
    if (prefix.match(decoded).hasMatch())
        return {404, QStringLiteral("Rejeição: Uso de prefixo de namespace não permitido")};
    QString error;
    fx::DocPtr doc = fx::parse(message, &error);
    // A message that does not parse is reported with the same code as a schema failure.
    if (!doc)
        return {215, QStringLiteral("Rejeição: Falha no schema XML")};
    if (foreignNamespace(xmlDocGetRootElement(doc.get()), documentNamespace))
        return {598, QStringLiteral("Rejeição: Usar somente o namespace padrao do %1").arg(product)};
    // Schema validation runs only when a folder is given, after all the earlier checks have
    // passed.
    if (!schemaFolder.isEmpty()) {
        platform::fiscalcom::XmlDocument xml(nfe ? platform::fiscalcom::DocumentFamily::Nfe
                                                 : platform::fiscalcom::DocumentFamily::Mdfe);
        xml.load(message);
        xml.setVersion(nfe ? 5 : 3);
        xml.setSchemaFolder(schemaFolder);
        QString reason;
        if (!xml.validate(reason))
            return {215, QStringLiteral("Rejeição: Falha no schema XML")};
    }
    // When every step passes, the result is a value-initialised Check.
    return {};
}

} // namespace authority::internal
