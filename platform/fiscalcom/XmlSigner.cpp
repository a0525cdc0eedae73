#include "platform/fiscalcom/XmlSigner.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "platform/fiscalcom/XmlTreeWriter.h"

#include <libxml/c14n.h>
#include <libxml/xmlIO.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace platform::fiscalcom {

namespace {

const xmlChar *const kDSigNs = reinterpret_cast<const xmlChar *>("http://www.w3.org/2000/09/xmldsig#");
const char *const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const char *const kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
const char *const kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
const char *const kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

const xmlChar *x(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// The node set of a same-document reference ("#Id"): the element, its
// attributes, its namespace nodes and everything below it but comments.
int insideApex(void *apex, xmlNodePtr node, xmlNodePtr parent)
{
    const xmlNode *n = node;
    if (node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE)
        n = parent;
    else if (node->type == XML_COMMENT_NODE)
        return 0;
    for (; n; n = n->parent)
        if (n == apex)
            return 1;
    return 0;
}

int digestWrite(void *context, const char *buffer, int length)
{
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(context), buffer, size_t(length)) == 1
               ? length
               : -1;
}

int keepOpen(void *)
{
    return 0;
}

// Feeds the inclusive C14N 1.0 form of the element's node set, comments
// left out, to ctx. C14N walks the document from its first child asking the
// visibility callback about every node; started at the element itself it
// gives the same bytes (nothing outside the element is visible, and the
// element's inherited namespaces and xml: attributes are found through its
// parents) without visiting the rest of the document.
bool canonicalise(xmlDoc *doc, xmlNode *element, EVP_MD_CTX *ctx)
{
    // The tree writer gives the same bytes in one walk; libxml2 is asked only
    // for the nodes the writer leaves to it. The buffer is kept for the
    // thread, so a large document's canonical form does not take fresh memory
    // on every signature.
    thread_local std::string canonical;
    canonical.clear();
    if (xml::appendCanonical(element, canonical))
        return EVP_DigestUpdate(ctx, canonical.data(), canonical.size()) == 1;

    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(digestWrite, keepOpen, ctx, nullptr);
    if (!out)
        return false;
    xmlNode *const firstChild = doc->children;
    xmlNode *const next = element->next;
    doc->children = element;
    element->next = nullptr;
    const int written = xmlC14NExecute(doc, insideApex, element, XML_C14N_1_0, nullptr, 0, out);
    element->next = next;
    doc->children = firstChild;
    const int closed = xmlOutputBufferClose(out);
    return written >= 0 && closed >= 0;
}

QByteArray sha1Digest(xmlDoc *doc, xmlNode *element)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1
        || !canonicalise(doc, element, ctx.get())
        || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray rsaSha1Signature(xmlDoc *doc, xmlNode *signedInfo, EVP_PKEY *key)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key) != 1
        || !canonicalise(doc, signedInfo, ctx.get()))
        return {};
    size_t length = 0;
    if (EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1)
        return {};
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length)
        != 1)
        return {};
    signature.truncate(qsizetype(length));
    return signature;
}

xmlNode *addChild(xmlNode *parent, xmlNs *ns, const char *name, const char *algorithm = nullptr)
{
    xmlNode *child = xmlNewChild(parent, ns, x(name), nullptr);
    if (algorithm)
        xmlNewProp(child, x("Algorithm"), x(algorithm));
    return child;
}

void setText(xmlNode *node, const QByteArray &text)
{
    xmlNodeAddContentLen(node, x(text.constData()), int(text.size()));
}

void removeOldSignatures(xmlNode *parent)
{
    xmlNode *child = parent->children;
    while (child) {
        xmlNode *next = child->next;
        if (child->type == XML_ELEMENT_NODE
            && xmlStrEqual(child->name, x("Signature"))
            && child->ns && xmlStrEqual(child->ns->href, kDSigNs)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

} // namespace

void signElement(xmlDoc *doc, const QString &tag, const Credential &credential)
{
    initialiseLibraries();
    const QByteArray tagName = tag.toUtf8();
    xmlNode *element = xml::findElement(xmlDocGetRootElement(doc), tagName.constData());
    if (!element)
        throw ComponentError(QStringLiteral("Elemento %1 não encontrado no documento").arg(tag));
    xmlAttr *idAttr = xmlHasProp(element, x("Id"));
    const QString id = xml::attribute(element, "Id");
    if (!idAttr || id.isEmpty())
        throw ComponentError(QStringLiteral("O elemento %1 não tem o atributo Id").arg(tag));
    const QByteArray idBytes = id.toUtf8();
    if (!xmlGetID(doc, x(idBytes.constData())))
        xmlAddID(nullptr, doc, x(idBytes.constData()), idAttr);

    xmlNode *parent = element->parent;
    if (!parent || parent->type != XML_ELEMENT_NODE) {
        throw ComponentError(
            QStringLiteral("O elemento %1 precisa estar dentro de outro para ser assinado").arg(tag));
    }
    auto failure = [&](const QString &reason) {
        return ComponentError(QStringLiteral("Falha ao assinar o elemento %1 com o certificado %2: %3")
                                  .arg(tag, credential.info().serial, reason));
    };
    if (!credential.privateKey() || !EVP_PKEY_is_a(credential.privateKey(), "RSA"))
        throw failure(QStringLiteral("a chave do certificado não é RSA"));
    removeOldSignatures(parent);

    // The digest covers the element alone: the signature goes after it, so
    // the enveloped-signature transform removes nothing from its node set.
    ERR_clear_error();
    const QByteArray digest = sha1Digest(doc, element);
    if (digest.isEmpty())
        throw failure(QStringLiteral("falha ao calcular o resumo do elemento %1").arg(tag));

    xmlNode *signature = xmlNewDocNode(doc, nullptr, x("Signature"), nullptr);
    xmlNs *ns = xmlNewNs(signature, kDSigNs, nullptr);
    xmlSetNs(signature, ns);
    xmlAddChild(parent, signature);
    xmlNode *signedInfo = addChild(signature, ns, "SignedInfo");
    addChild(signedInfo, ns, "CanonicalizationMethod", kC14N);
    addChild(signedInfo, ns, "SignatureMethod", kRsaSha1);
    xmlNode *reference = addChild(signedInfo, ns, "Reference");
    xmlNewProp(reference, x("URI"), x(("#" + idBytes).constData()));
    xmlNode *transforms = addChild(reference, ns, "Transforms");
    addChild(transforms, ns, "Transform", kEnveloped);
    addChild(transforms, ns, "Transform", kC14N);
    addChild(reference, ns, "DigestMethod", kSha1);
    setText(addChild(reference, ns, "DigestValue"), digest.toBase64());
    xmlNode *signatureValue = addChild(signature, ns, "SignatureValue");
    xmlNode *x509Data = addChild(addChild(signature, ns, "KeyInfo"), ns, "X509Data");
    setText(addChild(x509Data, ns, "X509Certificate"), credential.certificateBase64());

    const QByteArray value = rsaSha1Signature(doc, signedInfo, credential.privateKey());
    if (value.isEmpty()) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw failure(takeOpenSslErrors());
    }
    setText(signatureValue, value.toBase64());
}

} // namespace platform::fiscalcom
