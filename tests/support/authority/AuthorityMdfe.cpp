/*
 * Answers the MDF-e side of the test authority. mdfeService routes each service name to one of
 * five handlers: reception, event registration, status, situation query or the listing of open
 * manifests. Each handler builds its reply document as text. All handlers share the State behind
 * ctx.state and take its mutex before touching it. Reception adds a ManifestRecord under its
 * access key. Event registration moves a record to cancelled or closed and appends EventRecords to
 * it, and the queries read records back, so a manifest must be received before events or queries
 * can find it. Each failed check ends in a normal reply carrying that rejection's cStat, not in an
 * error.
 */
#include "tests/support/authority/AuthorityInternal.h"

#include "platform/fiscalcom/XmlSupport.h"
#include "tests/support/authority/SignatureCheck.h"

namespace authority::internal {

namespace fx = platform::fiscalcom::xml;

namespace {

// Given to checkMessage as the one namespace a request may use, and written on the root of every
// reply built here.
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
const QString kVerAplic = QStringLiteral("RS-STANDIN-3.00");

// Text of the first child element named name under parent; this is how single request fields are
// read.
QString child(xmlNode *parent, const char *name)
{
    return fx::text(fx::firstChildElement(parent, name));
}

// Searches anywhere below root, so for a signed manifest it returns the signature's DigestValue,
// which becomes digVal in the protocol.
QString digestValue(xmlNode *root)
{
    return fx::text(fx::findElement(root, "DigestValue"));
}

// Lets stored requests and replies be nested inside procEventoMDFe. For example, "<?xml
// version=\"1.0\"?> <a/>" becomes "<a/>". Text without a declaration is only trimmed.
QString withoutDeclaration(const QByteArray &document)
{
    QString text = QString::fromUtf8(document).trimmed();
    if (text.startsWith(QLatin1String("<?xml")))
        text = text.mid(text.indexOf(QLatin1String("?>")) + 2).trimmed();
    return text;
}

// Opening fields shared by the status, situation, open-manifest and check-failure replies, always
// in the order tpAmb, verAplic, cStat, xMotivo.
QString head(const QString &tpAmb, const QString &cStat, const QString &xMotivo)
{
    return el(QStringLiteral("tpAmb"), tpAmb) + el(QStringLiteral("verAplic"), kVerAplic)
           + el(QStringLiteral("cStat"), cStat) + el(QStringLiteral("xMotivo"), xMotivo);
}

// Any code not listed, such as a statusCode set to some other value, gets the generic rejection
// text. Codes 204, 491 and 539 are sent with texts built at the point of use.
QString motivo(int cStat)
{
    switch (cStat) {
    case 100: return QStringLiteral("Autorizado o uso do MDF-e");
    case 101: return QStringLiteral("Cancelamento de MDF-e homologado");
    case 107: return QStringLiteral("Serviço em Operação");
    case 108: return QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)");
    case 109: return QStringLiteral("Serviço Paralisado sem Previsão");
    case 111: return QStringLiteral("Consulta Não Encerrados localizou MDF-e nessa situação");
    case 112: return QStringLiteral("Consulta Não Encerrados não localizou MDF-e nessa situação");
    case 132: return QStringLiteral("Encerramento de MDF-e homologado");
    case 135: return QStringLiteral("Evento registrado e vinculado a MDF-e");
    case 217: return QStringLiteral("Rejeição: MDF-e não consta na base de dados da SEFAZ");
    case 218: return QStringLiteral("Rejeição: MDF-e já está cancelado na base de dados da SEFAZ");
    case 220: return QStringLiteral("Rejeição: Prazo de Cancelamento superior ao previsto na Legislação");
    case 222: return QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    case 236: return QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido");
    case 297: return QStringLiteral("Rejeição: Assinatura difere do calculado");
    case 609: return QStringLiteral("Rejeição: MDF-e já está encerrado na base de dados da SEFAZ");
    case 631: return QStringLiteral("Rejeição: Duplicidade de evento");
    default: return QStringLiteral("Rejeição: Erro não catalogado");
    }
}

// The authorisation protocol always carries cStat 100, and its Id is "MDFe" followed by nProt.
// Reception passes the current time; situation passes the stored authorisation time.
QString protXml(const QString &tpAmb, const QString &key, const QString &nProt,
                const QString &digVal, const QString &when)
{
    return QStringLiteral("<protMDFe versao=\"3.00\"><infProt Id=\"MDFe%1\">").arg(nProt)
           + el(QStringLiteral("tpAmb"), tpAmb) + el(QStringLiteral("verAplic"), kVerAplic)
           + el(QStringLiteral("chMDFe"), key) + el(QStringLiteral("dhRecbto"), when)
           + el(QStringLiteral("nProt"), nProt) + el(QStringLiteral("digVal"), digVal)
           + el(QStringLiteral("cStat"), QStringLiteral("100"))
           + el(QStringLiteral("xMotivo"), motivo(100)) + QStringLiteral("</infProt></protMDFe>");
}

// statusCode is read under the mutex and decides both cStat and xMotivo. The reply echoes the
// request's tpAmb.
QByteArray statusService(const Context &ctx, xmlNode *root)
{
    int code;
    {
        std::lock_guard lock(ctx.state.mutex);
        code = ctx.state.statusCode;
    }
    const QString now = nowText();
    return (QStringLiteral("<retConsStatServMDFe xmlns=\"%1\" versao=\"3.00\">").arg(kNs)
            + head(child(root, "tpAmb"), QString::number(code), motivo(code))
            + el(QStringLiteral("cUF"), ctx.cUF) + el(QStringLiteral("dhRecbto"), now)
            + el(QStringLiteral("tMed"), QStringLiteral("1"))
            + QStringLiteral("</retConsStatServMDFe>"))
        .toUtf8();
}

// Wrapper for every reception reply. prot is empty for rejections and holds the protMDFe element
// on success.
QByteArray retMdfe(const Context &ctx, const QString &tpAmb, int cStat, const QString &xMotivo,
                   const QString &prot = {})
{
    return (QStringLiteral("<retMDFe xmlns=\"%1\" versao=\"3.00\">").arg(kNs)
            + el(QStringLiteral("tpAmb"), tpAmb) + el(QStringLiteral("cUF"), ctx.cUF)
            + el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cStat"), QString::number(cStat))
            + el(QStringLiteral("xMotivo"), xMotivo) + prot + QStringLiteral("</retMDFe>"))
        .toUtf8();
}

// The first failing check answers, in this order: message checks, signature over infMDFe, key
// check digit, duplicate key (204), then the same number under a different key (539). Only when
// all of them pass is a record stored and a protocol returned.
QByteArray reception(const Context &ctx, const QByteArray &message)
{
    const Check check = checkMessage(message, kNs, ctx.settings.mdfeSchemaFolder, false);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode *inf = fx::findElement(root, "infMDFe");
    xmlNode *ide = fx::firstChildElement(inf, "ide");
    // tpAmb is read before any check so that even a rejection echoes the request's environment. It
    // defaults to "2" when absent, as it is when the message could not be parsed.
    QString tpAmb = child(ide, "tpAmb");
    if (tpAmb.isEmpty())
        tpAmb = QStringLiteral("2");
    if (check.cStat)
        return retMdfe(ctx, tpAmb, check.cStat, check.xMotivo);
    if (!verifyEnvelopedSignature(message, QStringLiteral("infMDFe"), ctx.settings.trustedCaPem))
        return retMdfe(ctx, tpAmb, 297, motivo(297));
    // The key is the Id attribute without its first four characters.
    const QString key = fx::attribute(inf, "Id").mid(4);
    if (!checkDigitOk(key))
        return retMdfe(ctx, tpAmb, 236, motivo(236));
    xmlNode *emitter = fx::firstChildElement(inf, "emit");
    // The emitter is stored as CNPJ, or as CPF when there is no CNPJ; openManifests matches with
    // the same preference.
    QString document = child(emitter, "CNPJ");
    if (document.isEmpty())
        document = child(emitter, "CPF");

    // Held until return, so the duplicate checks and the insert see one map. Two concurrent
    // receptions of one key cannot both be authorised.
    std::lock_guard lock(ctx.state.mutex);
    auto existing = ctx.state.manifests.constFind(key);
    if (existing != ctx.state.manifests.constEnd()) {
        // The key is already held, so the reply names the protocol the earlier reception received.
        return retMdfe(ctx, tpAmb, 204,
                       QStringLiteral("Rejeição: Duplicidade de MDF-e [nProt:%1]")
                           .arg(existing->protocol));
    }
    // One number of an issuer, model and series has one key: another key of
    // the same number is refused, naming the key the authority holds.
    for (auto it = ctx.state.manifests.constBegin(); it != ctx.state.manifests.constEnd(); ++it) {
        // Compares the 28 characters that start at index 6. Two keys equal there but different
        // anywhere else, such as in the check digit, are answered 539.
        if (it.key().mid(6, 28) != key.mid(6, 28))
            continue;
        // The authorisation time is shown as UTC moved back three hours with "-03:00" appended,
        // the same form nowText produces. situation builds it the same way.
        const QString when = it->authorisedAt.toUTC().addSecs(-3 * 3600).toString(
                                 QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                             + QStringLiteral("-03:00");
        return retMdfe(ctx,
                       tpAmb,
                       539,
                       QStringLiteral("Rejeição: Duplicidade de MDF-e, com diferença na Chave de "
                                      "Acesso [chMDFe:%1][nProt:%2][dhAut:%3]")
                           .arg(it.key(), it->protocol, when));
    }
    ManifestRecord record;
    // Called with the lock held, since nextProtocol advances the shared counter.
    record.protocol = ctx.state.nextProtocol(QStringLiteral("9"));
    record.emitterDocument = document;
    record.authorisedAt = QDateTime::currentDateTimeUtc();
    // Kept so that situation can repeat the same digVal later.
    record.digestValue = digestValue(root);
    ctx.state.manifests.insert(key, record);
    return retMdfe(ctx, tpAmb, 100, motivo(100),
                   protXml(tpAmb, key, record.protocol, digestValue(root), nowText()));
}

// A bad check digit gives 236 and an unknown key gives 217. Otherwise the status maps to 100
// authorised, 101 cancelled or 132 closed, and the reply carries the protocol plus every
// registered event in registration order.
QByteArray situation(const Context &ctx, xmlNode *root)
{
    const QString tpAmb = child(root, "tpAmb");
    const QString key = child(root, "chMDFe");
    auto reply = [&](int cStat, const QString &extra) {
        return (QStringLiteral("<retConsSitMDFe xmlns=\"%1\" versao=\"3.00\">").arg(kNs)
                + head(tpAmb, QString::number(cStat), motivo(cStat)) + el(QStringLiteral("cUF"), ctx.cUF)
                + extra + QStringLiteral("</retConsSitMDFe>"))
            .toUtf8();
    };
    if (!checkDigitOk(key))
        return reply(236, {});
    std::lock_guard lock(ctx.state.mutex);
    auto it = ctx.state.manifests.constFind(key);
    if (it == ctx.state.manifests.constEnd())
        return reply(217, {});
    const QString when = it->authorisedAt.toUTC().addSecs(-3 * 3600).toString(
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                         + QStringLiteral("-03:00");
    // When no digest was recorded, this fixed text is sent as digVal so the element is never
    // empty.
    const QString digest = it->digestValue.isEmpty()
                               ? QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")
                               : it->digestValue;
    QString extra = protXml(tpAmb, key, it->protocol, digest, when);
    // Every event of the manifest, each as the request and its reply.
    for (const EventRecord &event : it->events) {
        extra += QStringLiteral("<procEventoMDFe versao=\"3.00\">")
                 + withoutDeclaration(event.request) + withoutDeclaration(event.reply)
                 + QStringLiteral("</procEventoMDFe>");
    }
    switch (it->status) {
    case ManifestStatus::Authorised:
        return reply(100, extra);
    case ManifestStatus::Cancelled:
        return reply(101, extra);
    case ManifestStatus::Closed:
        return reply(132, extra);
    }
    // Reached only for a status value outside the three cases above.
    return reply(100, extra);
}

// Lists manifests still Authorised (neither cancelled nor closed) whose stored emitter equals the
// request's CNPJ, or its CPF when CNPJ is absent. The reply is 111 when at least one matches and
// 112 when none do.
QByteArray openManifests(const Context &ctx, xmlNode *root)
{
    const QString tpAmb = child(root, "tpAmb");
    QString document = child(root, "CNPJ");
    if (document.isEmpty())
        document = child(root, "CPF");
    QString list;
    {
        std::lock_guard lock(ctx.state.mutex);
        for (auto it = ctx.state.manifests.constBegin(); it != ctx.state.manifests.constEnd(); ++it) {
            if (it->status == ManifestStatus::Authorised && it->emitterDocument == document) {
                list += QStringLiteral("<infMDFe>") + el(QStringLiteral("chMDFe"), it.key())
                        + el(QStringLiteral("nProt"), it->protocol) + QStringLiteral("</infMDFe>");
            }
        }
    }
    const int cStat = list.isEmpty() ? 112 : 111;
    return (QStringLiteral("<retConsMDFeNaoEnc xmlns=\"%1\" versao=\"3.00\">").arg(kNs)
            + head(tpAmb, QString::number(cStat), motivo(cStat)) + el(QStringLiteral("cUF"), ctx.cUF)
            + list + QStringLiteral("</retConsMDFeNaoEnc>"))
        .toUtf8();
}

// A non-empty nProt marks a registered event: it adds the Id attribute and the tpEvento, xEvento,
// nSeqEvento, dhRegEvento and nProt fields. Rejections pass an empty nProt and get only status
// fields, plus chMDFe when a key is given.
QByteArray eventReply(const QString &tpAmb,
                      const QString &cOrgao,
                      int cStat,
                      const QString &xMotivo,
                      const QString &key,
                      const QString &tpEvento,
                      const QString &xEvento,
                      const QString &nSeq,
                      const QString &nProt,
                      const QString &when = {})
{
    QString inf = QStringLiteral("<infEvento%1>")
                      .arg(nProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(nProt))
                  + el(QStringLiteral("tpAmb"), tpAmb) + el(QStringLiteral("verAplic"), kVerAplic)
                  + el(QStringLiteral("cOrgao"), cOrgao) + el(QStringLiteral("cStat"), QString::number(cStat))
                  + el(QStringLiteral("xMotivo"), xMotivo);
    if (!key.isEmpty())
        inf += el(QStringLiteral("chMDFe"), key);
    if (!nProt.isEmpty()) {
        inf += el(QStringLiteral("tpEvento"), tpEvento) + el(QStringLiteral("xEvento"), xEvento)
               + el(QStringLiteral("nSeqEvento"), nSeq)
               + el(QStringLiteral("dhRegEvento"), when.isEmpty() ? nowText() : when)
               + el(QStringLiteral("nProt"), nProt);
    }
    inf += QStringLiteral("</infEvento>");
    return (QStringLiteral("<retEventoMDFe xmlns=\"%1\" versao=\"3.00\">").arg(kNs) + inf
            + QStringLiteral("</retEventoMDFe>"))
        .toUtf8();
}

// After the message, signature (over infEvento) and check-digit checks, the rest runs under the
// lock: unknown key 217, cancelled 218, closed 609, repeated type and sequence 631, then the rules
// of each type. Only an event that passes every check changes the record or is stored.
QByteArray event(const Context &ctx, const QByteArray &message)
{
    const Check check = checkMessage(message, kNs, ctx.settings.mdfeSchemaFolder, false);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode *inf = fx::findElement(root, "infEvento");
    QString tpAmb = child(inf, "tpAmb");
    if (tpAmb.isEmpty())
        tpAmb = QStringLiteral("2");
    QString cOrgao = child(inf, "cOrgao");
    if (cOrgao.isEmpty())
        cOrgao = ctx.cUF;
    const QString key = child(inf, "chMDFe");
    if (check.cStat)
        return eventReply(tpAmb, cOrgao, check.cStat, check.xMotivo, {}, {}, {}, {}, {});
    if (!verifyEnvelopedSignature(message, QStringLiteral("infEvento"), ctx.settings.trustedCaPem))
        return eventReply(tpAmb, cOrgao, 297, motivo(297), {}, {}, {}, {}, {});
    if (!checkDigitOk(key))
        return eventReply(tpAmb, cOrgao, 236, motivo(236), {}, {}, {}, {}, {});
    const QString tpEvento = child(inf, "tpEvento");
    const QString nSeq = child(inf, "nSeqEvento");
    // The first element inside detEvento, whatever its name, is where nProt and condutor are read.
    xmlNode *det = fx::firstChildElement(fx::firstChildElement(inf, "detEvento"));
    const QString nProtArg = child(det, "nProt");

    std::lock_guard lock(ctx.state.mutex);
    // This is a mutable iterator, because the type rules below change the record in place.
    auto it = ctx.state.manifests.find(key);
    auto reject = [&](int cStat) {
        return eventReply(tpAmb, cOrgao, cStat, motivo(cStat), key, {}, {}, {}, {});
    };
    if (it == ctx.state.manifests.end())
        return reject(217);
    if (it->status == ManifestStatus::Cancelled)
        return reject(218);
    if (it->status == ManifestStatus::Closed)
        return reject(609);
    // An event is known by its type, key and sequence: the same three again
    // are a duplicate, whatever the detail says.
    for (const EventRecord &registeredEvent : std::as_const(it->events)) {
        // For example, two driver inclusions both with nSeqEvento 1 give 631 on the second, even
        // if the CPF differs.
        if (registeredEvent.type == tpEvento && registeredEvent.sequence == nSeq.toInt())
            return reject(631);
    }
    QString xEvento;
    // Cancellation needs the authorisation protocol and no more than 24 hours since authorisation.
    // A manifest authorised 25 hours earlier gets 220.
    if (tpEvento == QLatin1String("110111")) {
        if (nProtArg != it->protocol)
            return reject(222);
        if (it->authorisedAt.secsTo(QDateTime::currentDateTimeUtc()) > 24 * 3600)
            return reject(220);
        it->status = ManifestStatus::Cancelled;
        xEvento = QStringLiteral("Cancelamento");
    } else if (tpEvento == QLatin1String("110112")) {
        if (nProtArg != it->protocol)
            return reject(222);
        it->status = ManifestStatus::Closed;
        xEvento = QStringLiteral("Encerramento");
    } else if (tpEvento == QLatin1String("110114")) {
        it->driverCpfs << child(fx::firstChildElement(det, "condutor"), "CPF");
        xEvento = QStringLiteral("Inclusao Condutor");
    } else {
        // An unknown type still passes the duplicate check above before it is refused.
        return eventReply(tpAmb, cOrgao, 491, QStringLiteral("Rejeição: O tpEvento informado é inválido"),
                          key, {}, {}, {}, {});
    }
    // eventProtocol holds only the newest event's protocol; each event's own protocol stays in its
    // record.
    it->eventProtocol = ctx.state.nextProtocol(QStringLiteral("9"));
    EventRecord registered;
    registered.type = tpEvento;
    registered.sequence = nSeq.toInt();
    registered.protocol = it->eventProtocol;
    registered.registeredAt = nowText();
    // The raw request and the reply are kept so that situation can replay both inside
    // procEventoMDFe.
    registered.request = message;
    registered.reply = eventReply(tpAmb,
                                  cOrgao,
                                  135,
                                  motivo(135),
                                  key,
                                  tpEvento,
                                  xEvento,
                                  nSeq,
                                  registered.protocol,
                                  registered.registeredAt);
    it->events << registered;
    return registered.reply;
}

} // namespace

// Reception and events run their own checks. The three query services share this one, and a failed
// check replies under the root element the service expects, with dhRecbto only for status. Any
// service name other than status or consulta is answered as an open-manifest query.
QByteArray mdfeService(const Context &ctx, const QString &service, const QByteArray &message)
{
    if (service == service::RecepcaoSinc)
        return reception(ctx, message);
    if (service == service::RecepcaoEvento)
        return event(ctx, message);

    const Check check = checkMessage(message, kNs, ctx.settings.mdfeSchemaFolder, false);
    fx::DocPtr doc = fx::parse(message, nullptr);
    xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QString tpAmb = child(root, "tpAmb");
    if (tpAmb.isEmpty())
        tpAmb = QStringLiteral("2");
    if (check.cStat) {
        const QString rootName = service == service::StatusServico ? QStringLiteral("retConsStatServMDFe")
                                 : service == service::Consulta   ? QStringLiteral("retConsSitMDFe")
                                                                  : QStringLiteral("retConsMDFeNaoEnc");
        return (QStringLiteral("<%1 xmlns=\"%2\" versao=\"3.00\">").arg(rootName, kNs)
                + head(tpAmb, QString::number(check.cStat), check.xMotivo)
                + el(QStringLiteral("cUF"), ctx.cUF)
                + (service == service::StatusServico ? el(QStringLiteral("dhRecbto"), nowText()) : QString())
                + QStringLiteral("</%1>").arg(rootName))
            .toUtf8();
    }
    if (service == service::StatusServico)
        return statusService(ctx, root);
    if (service == service::Consulta)
        return situation(ctx, root);
    return openManifests(ctx, root);
}

} // namespace authority::internal
