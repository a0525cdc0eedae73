/*
 * Reads an MDF-e XML with libxml2 into a Manifest, raising DocumentError with a user-facing
 * message for anything the DAMDFE cannot be printed without. readManifestFile loads the bytes,
 * readManifest parses them and checks the root, and readDocument walks infMDFe, handing the road
 * modal, other modals, linked documents and the authorisation protocol to their own readers. The
 * lookup helpers accept a null parent and give null or empty results, so optional groups can be
 * chained without checks and simply leave fields empty. Mandatory data is enforced only where
 * required or an explicit test throws.
 */
#include "platform/damdfe/ManifestReader.h"

#include "platform/damdfe/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace platform::damdfe {

namespace {

// The namespace URI that readManifest requires on the root element. It is compared by href, so any
// prefix is accepted.
const char kNamespace[] = "http://www.portalfiscal.inf.br/mdfe";

// Matches on the local name only. Namespaces of descendants are never checked, so once the root
// has passed, any child with the right name is taken.
bool isElement(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE
           && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// Returns the first direct child with that name, or null. It does not descend further. A null
// parent gives null, which is what lets calls such as child(child(x, "a"), "b") run safely when
// "a" is absent.
xmlNode *child(xmlNode *parent, const char *name)
{
    if (!parent)
        return nullptr;
    for (xmlNode *n = parent->children; n; n = n->next)
        if (isElement(n, name))
            return n;
    return nullptr;
}

// Collects every direct child with that name in document order. The list is empty for a null
// parent, so loops over optional groups just do nothing.
QList<xmlNode *> children(xmlNode *parent, const char *name)
{
    QList<xmlNode *> list;
    if (!parent)
        return list;
    for (xmlNode *n = parent->children; n; n = n->next)
        if (isElement(n, name))
            list << n;
    return list;
}

// Gives the concatenated text of the node and all its descendants with surrounding whitespace
// trimmed, so a value that holds only blanks reads as empty. A null node gives an empty string.
QString text(const xmlNode *node)
{
    if (!node)
        return {};
    // libxml allocates the content string; it is freed only after being copied into the QString.
    xmlChar *content = xmlNodeGetContent(node);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(content)).trimmed();
    xmlFree(content);
    return value;
}

QString text(xmlNode *parent, const char *name)
{
    return text(child(parent, name));
}

// "a/b/c" below parent.
xmlNode *at(xmlNode *parent, const char *path)
{
    xmlNode *node = parent;
    for (const QByteArray &part : QByteArray(path).split('/')) {
        node = child(node, part.constData());
        if (!node)
            return nullptr;
    }
    return node;
}

QString textAt(xmlNode *parent, const char *path)
{
    return text(at(parent, path));
}

// Empty after trimming counts as absent, whether the element is missing or blank. shownPath is
// only the name shown in the message, so the caller can add the enclosing group, as in
// "ide/tpAmb".
QString required(xmlNode *parent, const char *path, const char *shownPath)
{
    const QString value = textAt(parent, path);
    if (value.isEmpty())
        throw DocumentError(
            QStringLiteral("O MDF-e não tem o campo obrigatório %1").arg(QLatin1String(shownPath)));
    return value;
}

// Every identifier is read independently and may be empty. Nothing checks that one of CNPJ, CPF or
// idEstrangeiro is present.
Person person(xmlNode *node)
{
    Person p;
    p.name = text(node, "xNome");
    p.cnpj = text(node, "CNPJ");
    p.cpf = text(node, "CPF");
    p.foreignId = text(node, "idEstrangeiro");
    return p;
}

// traction marks the veicTracao vehicle apart from trailers. The owner fields are filled, and
// hasOwner set, only when a prop group exists.
Vehicle vehicle(xmlNode *node, bool traction)
{
    Vehicle v;
    v.traction = traction;
    v.plate = text(node, "placa");
    v.uf = text(node, "UF");
    v.renavam = text(node, "RENAVAM");
    v.tare = text(node, "tara");
    v.capacityKg = text(node, "capKG");
    v.capacityM3 = text(node, "capM3");
    if (xmlNode *prop = child(node, "prop")) {
        v.hasOwner = true;
        v.owner = person(prop);
        v.ownerRntrc = text(prop, "RNTRC");
    }
    return v;
}

// Fills RoadModal from a rodo element, accepting both the infANTT layout and the flat one. Every
// lookup tolerates a missing group, leaving empty strings or empty lists.
void readRoad(xmlNode *rodo, RoadModal &road)
{
    xmlNode *antt = child(rodo, "infANTT");
    road.rntrc = text(antt, "RNTRC");
    for (xmlNode *n : children(antt, "infCIOT"))
        road.ciots << Ciot{text(n, "CIOT"), text(n, "CNPJ"), text(n, "CPF")};
    // valePed is first looked up under infANTT. The fallback below replaces it only when infANTT
    // itself is missing.
    xmlNode *vale = child(antt, "valePed");
    // The road modal of layout 1.00 keeps the RNTRC, the CIOT and the toll
    // vouchers directly under rodo, without infANTT.
    if (!antt) {
        road.rntrc = text(rodo, "RNTRC");
        for (xmlNode *n : children(rodo, "CIOT"))
            road.ciots << Ciot{text(n), {}, {}};
        vale = child(rodo, "valePed");
    }
    for (xmlNode *n : children(vale, "disp"))
        road.tollVouchers << TollVoucher{text(n, "CNPJForn"),
                                         text(n, "CNPJPg"),
                                         text(n, "CPFPg"),
                                         text(n, "nCompra"),
                                         text(n, "vValePed"),
                                         text(n, "tpValePed")};
    // Read from whichever valePed group was found. It stays empty when there is none.
    road.vehicleCategory = text(vale, "categCombVeic");
    // Contractors exist only under infANTT. In the flat layout antt is null, so this loop adds
    // none.
    for (xmlNode *n : children(antt, "infContratante"))
        road.contractors << Contractor{person(n),
                                       textAt(n, "infContrato/NroContrato"),
                                       textAt(n, "infContrato/vContratoGlobal")};
    // Drivers are taken only from inside veicTracao. The traction vehicle always comes first in
    // road.vehicles, ahead of the trailers.
    if (xmlNode *tracao = child(rodo, "veicTracao")) {
        road.vehicles << vehicle(tracao, true);
        for (xmlNode *n : children(tracao, "condutor"))
            road.drivers << person(n);
    }
    for (xmlNode *n : children(rodo, "veicReboque"))
        road.vehicles << vehicle(n, false);
    road.portSchedule = text(rodo, "codAgPorto");
    for (xmlNode *n : children(rodo, "lacRodo"))
        road.seals << text(n, "nLacre");
}

// Captions of the simple fields of the air, water and rail modals.
QString modalLabel(const QByteArray &tag)
{
    // A function-local static, built on first call and reused afterwards.
    static const QHash<QByteArray, QString> labels{
        {"nac", QStringLiteral("Nacionalidade da aeronave")},
        {"matr", QStringLiteral("Matrícula da aeronave")},
        {"nVoo", QStringLiteral("Número do voo")},
        {"cAerEmb", QStringLiteral("Aeródromo de embarque")},
        {"cAerDes", QStringLiteral("Aeródromo de destino")},
        {"dVoo", QStringLiteral("Data do voo")},
        {"irin", QStringLiteral("IRIN da embarcação")},
        {"tpEmb", QStringLiteral("Tipo de embarcação")},
        {"cEmbar", QStringLiteral("Código da embarcação")},
        {"xEmbar", QStringLiteral("Nome da embarcação")},
        {"nViag", QStringLiteral("Número da viagem")},
        {"cPrtEmb", QStringLiteral("Porto de embarque")},
        {"cPrtDest", QStringLiteral("Porto de destino")},
        {"prtTrans", QStringLiteral("Porto de transbordo")},
        {"tpNav", QStringLiteral("Tipo de navegação")},
        {"cTermCarreg", QStringLiteral("Terminal de carregamento")},
        {"xTermCarreg", QStringLiteral("Nome do terminal de carregamento")},
        {"cTermDescarreg", QStringLiteral("Terminal de descarregamento")},
        {"xTermDescarreg", QStringLiteral("Nome do terminal de descarregamento")},
        {"cEmbComb", QStringLiteral("Embarcação do comboio")},
        {"xBalsa", QStringLiteral("Balsa")},
        {"idUnidCargaVazia", QStringLiteral("Unidade de carga vazia")},
        {"tpUnidCargaVazia", QStringLiteral("Tipo da unidade de carga vazia")},
        {"idUnidTranspVazia", QStringLiteral("Unidade de transporte vazia")},
        {"tpUnidTranspVazia", QStringLiteral("Tipo da unidade de transporte vazia")},
        {"MMSI", QStringLiteral("MMSI")},
        {"xPref", QStringLiteral("Prefixo do trem")},
        {"dhTrem", QStringLiteral("Liberação do trem")},
        {"xOri", QStringLiteral("Origem do trem")},
        {"xDest", QStringLiteral("Destino do trem")},
        {"qVag", QStringLiteral("Quantidade de vagões")},
        {"pesoBC", QStringLiteral("Peso base de cálculo (t)")},
        {"pesoR", QStringLiteral("Peso real (t)")},
        {"tpVag", QStringLiteral("Tipo de vagão")},
        {"serie", QStringLiteral("Série do vagão")},
        {"nVag", QStringLiteral("Número do vagão")},
        {"nSeq", QStringLiteral("Sequência do vagão")},
        {"TU", QStringLiteral("Tonelada útil")},
    };
    // An unknown tag is shown by its own name. For example, a tag "xyz" yields the caption "xyz".
    return labels.value(tag, QString::fromLatin1(tag));
}

// Flattens a modal subtree depth-first into caption/value pairs in document order. A leaf is an
// element with no element children, and only leaves produce pairs; container names are dropped. A
// tag that repeats, such as one per wagon, gives repeated pairs. node must not be null, since its
// children are read directly.
void readOtherModal(xmlNode *node, QList<QPair<QString, QString>> &fields)
{
    for (xmlNode *n = node->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // An element that holds any element child is treated as a group and recursed into, even if
        // it also contains text.
        bool leaf = true;
        for (xmlNode *c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                leaf = false;
        if (leaf)
            fields << qMakePair(modalLabel(reinterpret_cast<const char *>(n->name)), text(n));
        else
            readOtherModal(n, fields);
    }
}

// One Unloading per infMunDescarga. A null infDoc adds none.
void readDocuments(xmlNode *infDoc, Manifest &m)
{
    for (xmlNode *mun : children(infDoc, "infMunDescarga")) {
        Unloading u;
        u.municipality = Municipality{text(mun, "cMunDescarga"), text(mun, "xMunDescarga")};
        // In document order, whatever the kind.
        for (xmlNode *n = mun->children; n; n = n->next) {
            // Children of any other name, such as the municipality code and name, are skipped
            // here.
            if (isElement(n, "infCTe"))
                u.documents << LinkedDocument{QStringLiteral("CT-e"), text(n, "chCTe")};
            else if (isElement(n, "infNFe"))
                u.documents << LinkedDocument{QStringLiteral("NF-e"), text(n, "chNFe")};
            else if (isElement(n, "infMDFeTransp"))
                u.documents << LinkedDocument{QStringLiteral("MDF-e"), text(n, "chMDFe")};
        }
        m.unloading << u;
    }
}

Place place(xmlNode *node)
{
    return Place{text(node, "CEP"), text(node, "latitude"), text(node, "longitude")};
}

// All protocol fields are stored before the checks, so the error messages can quote the key,
// status and reason.
void readProtocol(xmlNode *prot, Manifest &m)
{
    xmlNode *inf = child(prot, "infProt");
    if (!inf)
        throw DocumentError(QStringLiteral("O protocolo do MDF-e (protMDFe) não tem infProt"));
    m.hasProtocol = true;
    m.protocol.key = text(inf, "chMDFe");
    m.protocol.received = text(inf, "dhRecbto");
    m.protocol.number = text(inf, "nProt");
    m.protocol.status = text(inf, "cStat");
    m.protocol.reason = text(inf, "xMotivo");
    // The access key in the protocol must equal m.key exactly, so readDocument must have set m.key
    // before this call.
    if (m.protocol.key != m.key)
        throw DocumentError(
            QStringLiteral("O protocolo de autorização é de outra chave de acesso (%1), não da "
                           "chave do MDF-e (%2)")
                .arg(m.protocol.key, m.key));
    // Only status "100" with a non-empty protocol number passes.
    if (m.protocol.status != QLatin1String("100") || m.protocol.number.isEmpty())
        throw DocumentError(QStringLiteral("O protocolo não autoriza o uso do MDF-e: %1 - %2")
                                .arg(m.protocol.status, m.protocol.reason));
}

// Builds the Manifest from an MDFe element and its optional protMDFe. The steps run in order and
// stop at the first DocumentError: the key, then the required ide, emit and tot fields, then the
// protocol or the contingency check.
Manifest readDocument(xmlNode *mdfe, xmlNode *prot)
{
    xmlNode *inf = child(mdfe, "infMDFe");
    if (!inf)
        throw DocumentError(QStringLiteral("O MDF-e não tem o grupo infMDFe"));

    Manifest m;
    // A missing Id attribute reads as an empty string, which then fails the prefix test.
    xmlChar *id = xmlGetProp(inf, reinterpret_cast<const xmlChar *>("Id"));
    const QString idText = QString::fromUtf8(reinterpret_cast<const char *>(id)).trimmed();
    xmlFree(id);
    if (!idText.startsWith(QLatin1String("MDFe")))
        throw DocumentError(
            QStringLiteral("A chave de acesso do MDF-e é inválida: o atributo Id \"%1\" não começa "
                           "com \"MDFe\"")
                .arg(idText));
    // Drops the four-character prefix. A well-formed Id therefore leaves the 44-character key that
    // accessKeyProblem checks.
    m.key = idText.mid(4);
    const QString problem = accessKeyProblem(m.key);
    if (!problem.isEmpty())
        throw DocumentError(
            QStringLiteral("A chave de acesso do MDF-e é inválida (%1): %2").arg(m.key, problem));

    xmlNode *ide = child(inf, "ide");
    // A missing ide group is reported as the first required field, because textAt on a null parent
    // is empty.
    m.environment = required(ide, "tpAmb", "ide/tpAmb");
    m.issuerType = text(ide, "tpEmit");
    m.carrierType = text(ide, "tpTransp");
    m.model = required(ide, "mod", "ide/mod");
    m.series = required(ide, "serie", "ide/serie");
    m.number = required(ide, "nMDF", "ide/nMDF");
    m.modal = required(ide, "modal", "ide/modal");
    m.issued = required(ide, "dhEmi", "ide/dhEmi");
    m.emission = required(ide, "tpEmis", "ide/tpEmis");
    m.ufStart = required(ide, "UFIni", "ide/UFIni");
    m.ufEnd = required(ide, "UFFim", "ide/UFFim");
    for (xmlNode *n : children(ide, "infMunCarrega"))
        m.loading << Municipality{text(n, "cMunCarrega"), text(n, "xMunCarrega")};
    for (xmlNode *n : children(ide, "infPercurso"))
        m.route << text(n, "UFPer");
    m.tripStart = text(ide, "dhIniViagem");
    m.greenChannel = text(ide, "indCanalVerde");
    m.laterLoading = text(ide, "indCarregaPosterior");

    xmlNode *emitente = child(inf, "emit");
    m.issuer.name = required(emitente, "xNome", "emit/xNome");
    m.issuer.cnpj = text(emitente, "CNPJ");
    m.issuer.cpf = text(emitente, "CPF");
    // Either CNPJ or CPF satisfies the issuer identifier.
    if (m.issuer.cnpj.isEmpty() && m.issuer.cpf.isEmpty())
        throw DocumentError(QStringLiteral("O MDF-e não tem o campo obrigatório emit/CNPJ"));
    m.issuerIe = text(emitente, "IE");
    m.issuerTradeName = text(emitente, "xFant");
    xmlNode *end = child(emitente, "enderEmit");
    m.street = text(end, "xLgr");
    m.streetNumber = text(end, "nro");
    m.complement = text(end, "xCpl");
    m.district = text(end, "xBairro");
    m.cityCode = text(end, "cMun");
    m.city = text(end, "xMun");
    m.cep = text(end, "CEP");
    m.uf = text(end, "UF");
    m.phone = text(end, "fone");
    m.email = text(end, "email");

    // A rodo group takes precedence. Any other modal is flattened into generic pairs, and with no
    // infModal neither hasRoad nor otherModal is set.
    if (xmlNode *modal = child(inf, "infModal")) {
        if (xmlNode *rodo = child(modal, "rodo")) {
            m.hasRoad = true;
            readRoad(rodo, m.road);
        } else {
            readOtherModal(modal, m.otherModal);
        }
    }

    // A missing infDoc leaves m.unloading empty.
    readDocuments(child(inf, "infDoc"), m);

    for (xmlNode *n : children(inf, "seg")) {
        Insurance s;
        s.responsible = textAt(n, "infResp/respSeg");
        s.responsibleCnpj = textAt(n, "infResp/CNPJ");
        s.responsibleCpf = textAt(n, "infResp/CPF");
        s.insurer = textAt(n, "infSeg/xSeg");
        s.insurerCnpj = textAt(n, "infSeg/CNPJ");
        s.policy = text(n, "nApol");
        for (xmlNode *a : children(n, "nAver"))
            s.endorsements << text(a);
        m.insurance << s;
    }

    // hasProduct and hasLotacao record whether the groups existed, so the output can tell an
    // absent group from one with empty fields.
    if (xmlNode *prod = child(inf, "prodPred")) {
        m.hasProduct = true;
        m.cargoType = text(prod, "tpCarga");
        m.product = text(prod, "xProd");
        m.gtin = text(prod, "cEAN");
        m.ncm = text(prod, "NCM");
        if (xmlNode *lot = child(prod, "infLotacao")) {
            m.hasLotacao = true;
            m.loadPlace = place(child(lot, "infLocalCarrega"));
            m.unloadPlace = place(child(lot, "infLocalDescarrega"));
        }
    }

    xmlNode *tot = child(inf, "tot");
    m.countCte = text(tot, "qCTe");
    m.countNfe = text(tot, "qNFe");
    m.countMdfe = text(tot, "qMDFe");
    m.cargoValue = required(tot, "vCarga", "tot/vCarga");
    m.weightUnit = text(tot, "cUnid");
    m.weight = required(tot, "qCarga", "tot/qCarga");

    for (xmlNode *n : children(inf, "lacres"))
        m.seals << text(n, "nLacre");
    m.fiscoInfo = textAt(inf, "infAdic/infAdFisco");
    m.complementaryInfo = textAt(inf, "infAdic/infCpl");
    // Read from mdfe, not inf, because infMDFeSupl sits beside infMDFe.
    m.qrCode = textAt(mdfe, "infMDFeSupl/qrCodMDFe");

    // With no protocol, the document is accepted only when m.contingency() returns true.
    if (prot)
        readProtocol(prot, m);
    else if (!m.contingency())
        throw DocumentError(
            QStringLiteral("O MDF-e não tem protocolo de autorização de uso (protMDFe) e não foi "
                           "emitido em contingência: o DAMDFE só é impresso de um MDF-e autorizado"));
    return m;
}

// Deleters that let unique_ptr release the libxml document and parser context on every exit path,
// including throws.
struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct CtxtDeleter
{
    void operator()(xmlParserCtxt *ctxt) const { xmlFreeParserCtxt(ctxt); }
};

} // namespace

// Reports the first problem found, in this order: length, characters, model, check digit. An empty
// return means the key passed all four.
QString accessKeyProblem(const QString &key)
{
    if (key.size() != 44)
        return QStringLiteral("deve ter 44 caracteres, tem %1").arg(key.size());
    for (int i = 0; i < 44; ++i) {
        const QChar c = key[i];
        // The issuer's base (positions 7 to 18) may hold letters: the alphanumeric CNPJ.
        const bool letterAllowed = i >= 6 && i < 18;
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            && !(letterAllowed && c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return QStringLiteral("caractere inválido na posição %1").arg(i + 1);
    }
    // Zero-based indexes 20 and 21, positions 21 and 22, must read "58".
    if (key.mid(20, 2) != QLatin1String("58"))
        return QStringLiteral("o modelo é %1, não 58").arg(key.mid(20, 2));
    int sum = 0;
    int weight = 2;
    // Walks the first 43 characters from the right with weights 2, 3, …, 9, then starts again at
    // 2. A letter counts as its code minus 48, so 'A' counts 17.
    for (int i = 42; i >= 0; --i) {
        sum += (key[i].unicode() - 48) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    // For example, a sum of 100 leaves remainder 1, so the digit is 0. A sum of 101 leaves
    // remainder 2, so the digit is 11 − 2 = 9.
    const int digit = remainder < 2 ? 0 : 11 - remainder;
    if (key[43].unicode() - 48 != digit)
        return QStringLiteral("o dígito verificador não confere");
    return {};
}

Manifest readManifest(const QByteArray &xml)
{
    // The context is kept separately so its last error can still be read after a failed parse.
    std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw DocumentError(QStringLiteral("Memória insuficiente para ler o MDF-e"));
    // Never fetch anything and never expand entities: the file comes from outside.
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(ctxt.get(),
                          xml.constData(),
                          int(xml.size()),
                          nullptr,
                          nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError *error = xmlCtxtGetLastError(ctxt.get());
        const QString detail = error && error->message
                                   ? QString::fromUtf8(error->message).trimmed()
                                   : QStringLiteral("documento vazio ou ilegível");
        throw DocumentError(QStringLiteral("O arquivo não é um XML válido: %1 (linha %2)")
                                .arg(detail)
                                .arg(error ? error->line : 0));
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    const bool inNamespace = root && root->ns && root->ns->href
                             && xmlStrcmp(root->ns->href,
                                          reinterpret_cast<const xmlChar *>(kNamespace))
                                    == 0;
    // The root must be in the MDF-e namespace and be either the mdfeProc wrapper or a bare MDFe.
    if (!root || !inNamespace || !(isElement(root, "mdfeProc") || isElement(root, "MDFe")))
        throw DocumentError(
            QStringLiteral("O arquivo não contém um MDF-e: o elemento raiz é <%1>, e não mdfeProc "
                           "ou MDFe do MDF-e (%2)")
                .arg(root ? QString::fromUtf8(reinterpret_cast<const char *>(root->name))
                          : QString(),
                     QLatin1String(kNamespace)));
    // A bare MDFe has no protocol, so readDocument accepts it only in contingency.
    if (isElement(root, "MDFe"))
        return readDocument(root, nullptr);
    xmlNode *mdfe = child(root, "MDFe");
    if (!mdfe)
        throw DocumentError(QStringLiteral("O mdfeProc não contém o MDFe"));
    // An mdfeProc without protMDFe passes null and falls under the same contingency rule.
    return readDocument(mdfe, child(root, "protMDFe"));
}

// The checks run in order: existence, regular file, readable, non-empty. A file holding only
// whitespace counts as empty.
Manifest readManifestFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DocumentError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (!info.isFile())
        throw DocumentError(QStringLiteral("Não é um arquivo: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocumentError(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (data.trimmed().isEmpty())
        throw DocumentError(QStringLiteral("O arquivo está vazio: %1").arg(path));
    // A DocumentError from parsing is rethrown with the path on a new line after the message.
    // Other exceptions pass through unchanged.
    try {
        return readManifest(data);
    } catch (const DocumentError &e) {
        throw DocumentError(QStringLiteral("%1\nArquivo: %2").arg(e.message(), path));
    }
}

} // namespace platform::damdfe
