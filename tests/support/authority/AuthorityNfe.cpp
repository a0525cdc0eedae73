/*
 * Answers the NF-e side of the test authority. nfeService routes each service name to a handler:
 * authorisation, receipt polling, situation, voiding of number ranges, events, download, status,
 * GTIN or the taxpayer register. Each handler builds its reply as text through wrap and tag.
 * Handlers share State under its mutex. authorisation stores an NfeRecord per accepted key, and
 * for asynchronous batches it also keeps the batch result under a receipt with a poll count.
 * receiptQuery, situation, events and download then read or change those records. voiding keeps
 * its own list of number ranges per issuer, model and series. Each failed check ends in a normal
 * reply carrying its cStat.
 */
#include "tests/support/authority/AuthorityInternal.h"

#include "platform/fiscalcom/XmlSupport.h"
#include "tests/support/authority/SignatureCheck.h"

namespace authority::internal {

namespace fx = platform::fiscalcom::xml;

namespace {

// Given to checkMessage as the one namespace requests may use, and set on every reply root by
// wrap.
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kVerAplic = QStringLiteral("SVRS-STANDIN-4.00");

QString child(xmlNode *parent, const char *name)
{
    return fx::text(fx::firstChildElement(parent, name));
}

// Takes the element name as a Latin-1 C string, which keeps the long reply expressions short.
QString tag(const char *name, const QString &text)
{
    return el(QString::fromLatin1(name), text);
}

// Any code not listed gets the generic rejection text. Replies with codes such as 215, 9490 or 111
// in the register reply write their own text instead.
QString motivo(int cStat)
{
    switch (cStat) {
    case 100: return QStringLiteral("Autorizado o uso da NF-e");
    case 101: return QStringLiteral("Cancelamento de NF-e homologado");
    case 102: return QStringLiteral("Inutilização de número homologado");
    case 103: return QStringLiteral("Lote recebido com sucesso");
    case 104: return QStringLiteral("Lote processado");
    case 105: return QStringLiteral("Lote em processamento");
    case 106: return QStringLiteral("Lote não localizado");
    case 107: return QStringLiteral("Serviço em Operação");
    case 128: return QStringLiteral("Lote de Evento Processado");
    case 135: return QStringLiteral("Evento registrado e vinculado a NF-e");
    case 136: return QStringLiteral("Evento registrado, mas não vinculado a NF-e");
    case 139: return QStringLiteral("Pedido de Download processado");
    case 140: return QStringLiteral("Download disponibilizado");
    case 204: return QStringLiteral("Rejeição: Duplicidade de NF-e");
    case 217: return QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    case 218: return QStringLiteral("Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
    case 222: return QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    case 236: return QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
    case 256: return QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
    case 297: return QStringLiteral("Rejeição: Assinatura difere do calculado");
    case 573: return QStringLiteral("Rejeição: Duplicidade de Evento");
    default: return QStringLiteral("Rejeição: Erro não catalogado");
    }
}

// nProt and digVal are added only when non-empty, so rejected entries carry just the key, the
// status and the reason. dhRecbto is the build time, so a stored protNfe keeps its authorisation
// time.
QString protNfe(const QString &tpAmb, const QString &key, int cStat, const QString &nProt,
                const QString &digVal)
{
    QString inf = tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("chNFe", key)
                  + tag("dhRecbto", nowText());
    if (!nProt.isEmpty())
        inf += tag("nProt", nProt);
    if (!digVal.isEmpty())
        inf += tag("digVal", digVal);
    inf += tag("cStat", QString::number(cStat)) + tag("xMotivo", motivo(cStat));
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt>") + inf
           + QStringLiteral("</infProt></protNFe>");
}

// For example, wrap("retConsSitNFe", "4.00", "<a/>") gives <retConsSitNFe xmlns="…/nfe"
// versao="4.00"><a/></retConsSitNFe>.
QByteArray wrap(const QString &root, const QString &versao, const QString &content)
{
    return QStringLiteral("<%1 xmlns=\"%2\" versao=\"%3\">%4</%1>")
        .arg(root, kNs, versao, content)
        .toUtf8();
}

// Authorises every NFe of an enviNFe; returns their protNFe elements.
QString authoriseAll(const Context &ctx, xmlNode *root, const QByteArray &message,
                     const QString &tpAmb)
{
    QString prots;
    // Only direct children of root named NFe are taken. Each one adds exactly one protNFe, in
    // document order.
    for (xmlNode *nfe = root->children; nfe; nfe = nfe->next) {
        if (nfe->type != XML_ELEMENT_NODE || fx::localName(nfe) != QLatin1String("NFe"))
            continue;
        xmlNode *inf = fx::firstChildElement(nfe, "infNFe");
        // The key is the Id attribute without its first three characters.
        const QString key = fx::attribute(inf, "Id").mid(3);
        // Each NFe is serialised and verified on its own, so one badly signed NFe gets 297 while
        // the rest of the batch goes on. The same bytes are stored for download.
        const QByteArray element = fx::serialiseElement(nfe);
        if (!verifyEnvelopedSignature(element, QStringLiteral("infNFe"), ctx.settings.trustedCaPem)) {
            prots += protNfe(tpAmb, key, 297, {}, {});
            continue;
        }
        if (!checkDigitOk(key)) {
            prots += protNfe(tpAmb, key, 236, {}, {});
            continue;
        }
        // The lock is taken per NFe and covers the duplicate test and the insert together.
        std::lock_guard lock(ctx.state.mutex);
        // Only authorised NFes are stored. A key refused for its signature or check digit can
        // therefore be sent again, while an already authorised key gets 204.
        if (ctx.state.nfes.contains(key)) {
            prots += protNfe(tpAmb, key, 204, {}, {});
            continue;
        }
        NfeRecord record;
        record.protocol = ctx.state.nextProtocol(QStringLiteral("1"));
        record.signedNfe = element;
        record.protNfe = protNfe(tpAmb, key, 100, record.protocol,
                                 fx::text(fx::findElement(nfe, "DigestValue")))
                             .toUtf8();
        ctx.state.nfes.insert(key, record);
        prots += QString::fromUtf8(record.protNfe);
    }
    Q_UNUSED(message);
    return prots;
}

// A failed message check gives retEnviNFe with that status and no protocols. Otherwise every NFe
// is decided at once. With indSinc "1" the protocols come back directly under 104; any other value
// gets a receipt under 103, and the same results are held for receiptQuery.
QByteArray authorisation(const Context &ctx, const QByteArray &message)
{
    const Check check = checkMessage(message, kNs, ctx.settings.nfeSchemaFolder, true);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // tpAmb comes from the first ide found anywhere in the batch, and is "2" when there is none.
    const QString tpAmb = child(fx::findElement(root, "ide"), "tpAmb").isEmpty()
                              ? QStringLiteral("2")
                              : child(fx::findElement(root, "ide"), "tpAmb");
    const QString head = tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic);
    const QString tail = tag("cUF", ctx.cUF) + tag("dhRecbto", nowText());
    if (check.cStat) {
        return wrap(QStringLiteral("retEnviNFe"), QStringLiteral("4.00"),
                    head + tag("cStat", QString::number(check.cStat)) + tag("xMotivo", check.xMotivo)
                        + tail);
    }
    const QString prots = authoriseAll(ctx, root, message, tpAmb);
    if (child(root, "indSinc") == QLatin1String("1")) {
        return wrap(QStringLiteral("retEnviNFe"), QStringLiteral("4.00"),
                    head + tag("cStat", QStringLiteral("104")) + tag("xMotivo", motivo(104)) + tail
                        + prots);
    }
    std::lock_guard lock(ctx.state.mutex);
    const QString receipt = ctx.state.nextProtocol(QStringLiteral("4"));
    ctx.state.receiptProts.insert(receipt, prots.toUtf8());
    // The poll count is copied from pendingPolls at submission, so changing pendingPolls later
    // affects only later batches.
    ctx.state.pollsLeft.insert(receipt, ctx.state.pendingPolls);
    return wrap(QStringLiteral("retEnviNFe"), QStringLiteral("4.00"),
                head + tag("cStat", QStringLiteral("103")) + tag("xMotivo", motivo(103)) + tail
                    + QStringLiteral("<infRec>") + tag("nRec", receipt) + tag("tMed", QStringLiteral("1"))
                    + QStringLiteral("</infRec>"));
}

// An unknown receipt gets 106. With pendingPolls at 2, the first two queries get 105 and the third
// and later queries get 104 with the stored protocols. The result is never removed, so repeated
// queries keep returning it.
QByteArray receiptQuery(const Context &ctx, xmlNode *root)
{
    const QString tpAmb = child(root, "tpAmb");
    const QString receipt = child(root, "nRec");
    const QString head = tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("nRec", receipt);
    const QString tail = tag("cUF", ctx.cUF) + tag("dhRecbto", nowText());
    std::lock_guard lock(ctx.state.mutex);
    if (!ctx.state.receiptProts.contains(receipt)) {
        return wrap(QStringLiteral("retConsReciNFe"), QStringLiteral("4.00"),
                    head + tag("cStat", QStringLiteral("106")) + tag("xMotivo", motivo(106)) + tail);
    }
    // A known receipt always has a pollsLeft entry, inserted alongside it, so this finds the
    // existing count rather than creating one.
    int &left = ctx.state.pollsLeft[receipt];
    if (left > 0) {
        --left;
        return wrap(QStringLiteral("retConsReciNFe"), QStringLiteral("4.00"),
                    head + tag("cStat", QStringLiteral("105")) + tag("xMotivo", motivo(105)) + tail);
    }
    return wrap(QStringLiteral("retConsReciNFe"), QStringLiteral("4.00"),
                head + tag("cStat", QStringLiteral("104")) + tag("xMotivo", motivo(104)) + tail
                    + QString::fromUtf8(ctx.state.receiptProts.value(receipt)));
}

// Has no check-digit test; an unknown key gets 217. A held key gets 101 if cancelled and 100
// otherwise, along with the protNFe stored at authorisation, whose inner cStat stays 100.
QByteArray situation(const Context &ctx, xmlNode *root)
{
    const QString tpAmb = child(root, "tpAmb");
    const QString key = child(root, "chNFe");
    auto reply = [&](int cStat, const QString &extra) {
        return wrap(QStringLiteral("retConsSitNFe"), QStringLiteral("4.00"),
                    tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cStat", QString::number(cStat))
                        + tag("xMotivo", motivo(cStat)) + tag("cUF", ctx.cUF)
                        + tag("dhRecbto", nowText()) + tag("chNFe", key) + extra);
    };
    std::lock_guard lock(ctx.state.mutex);
    auto it = ctx.state.nfes.constFind(key);
    if (it == ctx.state.nfes.constEnd())
        return reply(217, {});
    return reply(it->cancelled ? 101 : 100, QString::fromUtf8(it->protNfe));
}

QByteArray voiding(const Context &ctx, const QByteArray &message)
{
    const Check check = checkMessage(message, kNs, ctx.settings.nfeSchemaFolder, true);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode *inf = fx::findElement(root, "infInut");
    const QString tpAmb = child(inf, "tpAmb").isEmpty() ? QStringLiteral("2") : child(inf, "tpAmb");
    auto reject = [&](int cStat, const QString &xMotivo) {
        return wrap(QStringLiteral("retInutNFe"), QStringLiteral("4.00"),
                    QStringLiteral("<infInut>") + tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic)
                        + tag("cStat", QString::number(cStat)) + tag("xMotivo", xMotivo)
                        + tag("cUF", ctx.cUF) + QStringLiteral("</infInut>"));
    };
    if (check.cStat)
        return reject(check.cStat, check.xMotivo);
    if (!verifyEnvelopedSignature(message, QStringLiteral("infInut"), ctx.settings.trustedCaPem))
        return reject(297, motivo(297));
    // Ranges are kept per "CNPJ-mod-serie" text, so the same numbers under another series or model
    // do not conflict.
    const QString series = child(inf, "CNPJ") + QLatin1Char('-') + child(inf, "mod")
                           + QLatin1Char('-') + child(inf, "serie");
    // A missing or non-numeric bound converts to 0.
    const int first = child(inf, "nNFIni").toInt();
    const int last = child(inf, "nNFFin").toInt();
    std::lock_guard lock(ctx.state.mutex);
    for (const auto &range : std::as_const(ctx.state.voided)) {
        // Two ranges overlap when each starts no later than the other ends. With 10–20 held, a
        // request for 15–30 gets 256, while 21–30 is accepted.
        if (range.first == series && first <= range.second.second && last >= range.second.first)
            return reject(256, motivo(256));
    }
    // Only a range that overlaps no held range is recorded, and it then gets a protocol.
    ctx.state.voided.append({series, {first, last}});
    const QString nProt = ctx.state.nextProtocol(QStringLiteral("1"));
    return wrap(QStringLiteral("retInutNFe"), QStringLiteral("4.00"),
                QStringLiteral("<infInut Id=\"ID%1\">").arg(nProt) + tag("tpAmb", tpAmb)
                    + tag("verAplic", kVerAplic) + tag("cStat", QStringLiteral("102"))
                    + tag("xMotivo", motivo(102)) + tag("cUF", ctx.cUF) + tag("ano", child(inf, "ano"))
                    + tag("CNPJ", child(inf, "CNPJ")) + tag("mod", child(inf, "mod"))
                    + tag("serie", child(inf, "serie")) + tag("nNFIni", child(inf, "nNFIni"))
                    + tag("nNFFin", child(inf, "nNFFin")) + tag("dhRecbto", nowText())
                    + tag("nProt", nProt) + QStringLiteral("</infInut>"));
}

// Passing no schema folder limits checkMessage to its other checks. A national request reports
// cOrgao "91", anything else reports the request's cUF. Every reply past the message check is a
// 128 batch reply holding one retEvento, which carries the event's own status.
QByteArray events(const Context &ctx, const QByteArray &message, bool national)
{
    const Check check = checkMessage(message, kNs, QString(), true);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode *inf = fx::findElement(root, "infEvento");
    const QString tpAmb = child(inf, "tpAmb").isEmpty() ? QStringLiteral("2") : child(inf, "tpAmb");
    const QString cOrgao = national ? QStringLiteral("91") : ctx.cUF;
    const QString head = tag("idLote", child(root, "idLote")) + tag("tpAmb", tpAmb)
                         + tag("verAplic", kVerAplic) + tag("cOrgao", cOrgao);
    if (check.cStat) {
        return wrap(QStringLiteral("retEnvEvento"), QStringLiteral("1.00"),
                    head + tag("cStat", QString::number(check.cStat)) + tag("xMotivo", check.xMotivo));
    }
    const QString key = child(inf, "chNFe");
    const QString tpEvento = child(inf, "tpEvento");
    const QString nSeq = child(inf, "nSeqEvento");
    auto eventReply = [&](int cStat, const QString &xEvento, const QString &nProt) {
        QString body = tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cOrgao", cOrgao)
                       + tag("cStat", QString::number(cStat)) + tag("xMotivo", motivo(cStat))
                       + tag("chNFe", key);
        if (!nProt.isEmpty()) {
            body += tag("tpEvento", tpEvento) + tag("xEvento", xEvento) + tag("nSeqEvento", nSeq)
                    + tag("dhRegEvento", nowText()) + tag("nProt", nProt);
        }
        return wrap(QStringLiteral("retEnvEvento"), QStringLiteral("1.00"),
                    head + tag("cStat", QStringLiteral("128")) + tag("xMotivo", motivo(128))
                        + QStringLiteral("<retEvento versao=\"1.00\"><infEvento>") + body
                        + QStringLiteral("</infEvento></retEvento>"));
    };
    if (!verifyEnvelopedSignature(message, QStringLiteral("infEvento"), ctx.settings.trustedCaPem))
        return eventReply(297, {}, {});
    if (!checkDigitOk(key))
        return eventReply(236, {}, {});
    std::lock_guard lock(ctx.state.mutex);
    // EPEC is answered 136 with a protocol before the key is looked up, so it succeeds for keys
    // the authority does not hold, and it changes no state.
    if (tpEvento == QLatin1String("110140"))
        return eventReply(136, QStringLiteral("EPEC"), ctx.state.nextProtocol(QStringLiteral("8")));
    auto it = ctx.state.nfes.find(key);
    if (it == ctx.state.nfes.end())
        return eventReply(217, {}, {});
    // Cancellation: an NFe already cancelled gets 573 and a protocol mismatch gets 222. Otherwise
    // the NFe is marked cancelled, which later makes situation answer 101.
    if (tpEvento == QLatin1String("110111")) {
        if (it->cancelled)
            return eventReply(573, {}, {});
        if (child(fx::findElement(inf, "detEvento"), "nProt") != it->protocol)
            return eventReply(222, {}, {});
        it->cancelled = true;
        return eventReply(135, QStringLiteral("Cancelamento"), ctx.state.nextProtocol(QStringLiteral("1")));
    }
    // Every other event type on a held key is registered as a correction letter unless the NFe is
    // cancelled (218). Nothing is recorded, so repeats with the same sequence are all accepted.
    if (it->cancelled)
        return eventReply(218, {}, {});
    return eventReply(135, QStringLiteral("Carta de Correcao"), ctx.state.nextProtocol(QStringLiteral("1")));
}

// The outer cStat is always 139. The inner retNFe is 140 with an nfeProc joining the stored signed
// NFe and its protNFe, or 217 for an unknown key.
QByteArray download(const Context &ctx, xmlNode *root)
{
    const QString tpAmb = child(root, "tpAmb");
    const QString key = child(root, "chNFe");
    QString ret;
    {
        std::lock_guard lock(ctx.state.mutex);
        auto it = ctx.state.nfes.constFind(key);
        if (it == ctx.state.nfes.constEnd()) {
            ret = tag("chNFe", key) + tag("cStat", QStringLiteral("217")) + tag("xMotivo", motivo(217));
        } else {
            ret = tag("chNFe", key) + tag("cStat", QStringLiteral("140")) + tag("xMotivo", motivo(140))
                  + QStringLiteral("<procNFe><nfeProc xmlns=\"%1\" versao=\"4.00\">").arg(kNs)
                  + QString::fromUtf8(it->signedNfe) + QString::fromUtf8(it->protNfe)
                  + QStringLiteral("</nfeProc></procNFe>");
        }
    }
    return wrap(QStringLiteral("retDownloadNFe"), QStringLiteral("1.00"),
                tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cStat", QStringLiteral("139"))
                    + tag("xMotivo", motivo(139)) + tag("dhResp", nowText())
                    + QStringLiteral("<retNFe>") + ret + QStringLiteral("</retNFe>"));
}

} // namespace

// Authorisation, voiding and events run checkMessage themselves. The services below skip it, and
// when their message cannot be parsed each of them gets 215 under retConsStatServ.
QByteArray nfeService(const Context &ctx, const QString &service, const QByteArray &message)
{
    if (service == service::NfeAutorizacao)
        return authorisation(ctx, message);
    if (service == service::NfeInutilizacao)
        return voiding(ctx, message);
    if (service == service::NfeEvento || service == service::NfeEpec)
        return events(ctx, message, service == service::NfeEpec);

    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return wrap(QStringLiteral("retConsStatServ"), QStringLiteral("4.00"),
                    tag("tpAmb", QStringLiteral("2")) + tag("verAplic", kVerAplic)
                        + tag("cStat", QStringLiteral("215")) + tag("xMotivo", QStringLiteral("Rejeição: Falha no schema XML"))
                        + tag("cUF", ctx.cUF) + tag("dhRecbto", nowText()));
    const QString tpAmb = child(root, "tpAmb");
    // statusCode is read under the mutex and decides both cStat and xMotivo.
    if (service == service::NfeStatus) {
        int code;
        {
            std::lock_guard lock(ctx.state.mutex);
            code = ctx.state.statusCode;
        }
        return wrap(QStringLiteral("retConsStatServ"), QStringLiteral("4.00"),
                    tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cStat", QString::number(code))
                        + tag("xMotivo", motivo(code)) + tag("cUF", ctx.cUF)
                        + tag("dhRecbto", nowText()) + tag("tMed", QStringLiteral("1")));
    }
    if (service == service::NfeRetAutorizacao)
        return receiptQuery(ctx, root);
    if (service == service::NfeConsulta)
        return situation(ctx, root);
    if (service == service::NfeDownload)
        return download(ctx, root);
    // Always a fixed successful answer that echoes only the requested GTIN.
    if (service == service::NfeGtin) {
        return wrap(QStringLiteral("retConsGTIN"), QStringLiteral("1.00"),
                    tag("verAplic", kVerAplic) + tag("cStat", QStringLiteral("9490"))
                        + tag("xMotivo", QStringLiteral("Consulta realizada com sucesso"))
                        + tag("dhResp", nowText()) + tag("GTIN", child(root, "GTIN"))
                        + tag("tpGTIN", QStringLiteral("13")) + tag("xProd", QStringLiteral("PRODUTO TESTE"))
                        + tag("NCM", QStringLiteral("22021000")));
    }
    // Taxpayer register.
    xmlNode *inf = fx::firstChildElement(root, "infCons");
    // Reached by every service name not matched above. The kind is CNPJ unless the request has
    // none, then CPF; the document is echoed in both places and the other register fields are
    // fixed.
    QString document = child(inf, "CNPJ");
    const QString kind = document.isEmpty() ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (document.isEmpty())
        document = child(inf, "CPF");
    return wrap(QStringLiteral("retConsCad"), QStringLiteral("2.00"),
                QStringLiteral("<infCons>") + tag("verAplic", kVerAplic) + tag("cStat", QStringLiteral("111"))
                    + tag("xMotivo", QStringLiteral("Consulta cadastro com uma ocorrência"))
                    + tag("UF", child(inf, "UF")) + el(kind, document) + tag("dhCons", nowText())
                    + tag("cUF", ctx.cUF) + QStringLiteral("<infCad>") + tag("IE", QStringLiteral("123456789"))
                    + el(kind, document) + tag("UF", child(inf, "UF")) + tag("cSit", QStringLiteral("1"))
                    + tag("xNome", QStringLiteral("CONTRIBUINTE TESTE")) + QStringLiteral("</infCad></infCons>"));
}

} // namespace authority::internal
