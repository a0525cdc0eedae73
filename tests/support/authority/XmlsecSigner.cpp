/*
 * Produces a reference enveloped signature with xmlsec directly. makeKey wraps the credential's
 * private key and certificate in an xmlsec key. xmlsecSignElement finds the element, registers its
 * Id and removes any earlier xmldsig Signature under its parent. It then appends a template
 * (inclusive C14N, RSA-SHA1, a SHA-1 Reference to "#Id" with the enveloped and C14N transforms, an
 * X509Certificate in KeyInfo) and signs it with that key.
 */
#include "tests/support/authority/XmlsecSigner.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>

namespace authority {

namespace fx = platform::fiscalcom::xml;

namespace {

struct KeyDeleter
{
    void operator()(xmlSecKey *key) const { xmlSecKeyDestroy(key); }
};

struct DSigDeleter
{
    void operator()(xmlSecDSigCtx *ctx) const { xmlSecDSigCtxDestroy(ctx); }
};

// Every failure returns null; the partly built key is then destroyed by its unique_ptr.
std::unique_ptr<xmlSecKey, KeyDeleter> makeKey(const platform::fiscalcom::Credential &credential)
{
    std::unique_ptr<xmlSecKey, KeyDeleter> key(xmlSecKeyCreate());
    if (!key)
        return nullptr;
    // The adopt call takes ownership of one reference, so an extra one is taken first and the
    // credential keeps its own; on failure that extra reference is released.
    EVP_PKEY_up_ref(credential.privateKey());
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(credential.privateKey());
    if (!value) {
        EVP_PKEY_free(credential.privateKey());
        return nullptr;
    }
    if (xmlSecKeySetValue(key.get(), value) < 0) {
        xmlSecKeyDataDestroy(value);
        return nullptr;
    }
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key.get(), xmlSecOpenSSLKeyDataX509Id);
    if (!x509)
        return nullptr;
    // Both certificates are copies because each adopt call takes ownership: one becomes the key's
    // own certificate, the other goes into the list written into X509Certificate.
    X509 *keyCert = X509_dup(credential.certificate());
    if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, keyCert) < 0) {
        X509_free(keyCert);
        return nullptr;
    }
    X509 *listCert = X509_dup(credential.certificate());
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, listCert) < 0) {
        X509_free(listCert);
        return nullptr;
    }
    return key;
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool xmlsecSignElement(xmlDoc *doc, const QString &tag,
                       const platform::fiscalcom::Credential &credential, QString *reason)
{
    platform::fiscalcom::initialiseLibraries();
    const QByteArray tagName = tag.toUtf8();
    xmlNode *element = fx::findElement(xmlDocGetRootElement(doc), tagName.constData());
    if (!element || !element->parent || element->parent->type != XML_ELEMENT_NODE)
        return fail(reason, QStringLiteral("elemento %1 ausente ou sem pai").arg(tag));
    xmlAttr *idAttr = xmlHasProp(element, reinterpret_cast<const xmlChar *>("Id"));
    const QByteArray id = fx::attribute(element, "Id").toUtf8();
    if (!idAttr || id.isEmpty())
        return fail(reason, QStringLiteral("elemento %1 sem Id").arg(tag));
    // Registered only when not yet known, so signing the same document again does not add the Id
    // twice.
    if (!xmlGetID(doc, reinterpret_cast<const xmlChar *>(id.constData())))
        xmlAddID(nullptr, doc, reinterpret_cast<const xmlChar *>(id.constData()), idAttr);

    xmlNode *parent = element->parent;
    for (xmlNode *child = parent->children; child;) {
        // The next sibling is taken before the node may be freed, since child->next cannot be read
        // after xmlFreeNode.
        xmlNode *next = child->next;
        if (child->type == XML_ELEMENT_NODE
            && xmlStrEqual(child->name, reinterpret_cast<const xmlChar *>("Signature"))
            && child->ns && xmlStrEqual(child->ns->href, xmlSecDSigNs)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }

    xmlNode *signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId,
                                                   xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(parent, signature);
    const QByteArray uri = "#" + id;
    xmlNode *reference = xmlSecTmplSignatureAddReference(
        signature, xmlSecTransformSha1Id, nullptr,
        reinterpret_cast<const xmlChar *>(uri.constData()), nullptr);
    // The enveloped transform leaves the Signature itself out of the digest, then inclusive C14N
    // canonicalises the element.
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlSecTmplX509DataAddCertificate(
        xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr)));

    auto key = makeKey(credential);
    // No keys manager: the key is handed to the context directly below.
    std::unique_ptr<xmlSecDSigCtx, DSigDeleter> context(xmlSecDSigCtxCreate(nullptr));
    if (!key || !context)
        return fail(reason, QStringLiteral("chave ou contexto do xmlsec"));
    // From here the context owns the key and destroys it together with itself.
    context->signKey = key.release();
    // Called once before signing to discard any earlier message, so the one taken after a failure
    // belongs to this signing.
    platform::fiscalcom::takeSignatureError();
    if (xmlSecDSigCtxSign(context.get(), signature) < 0)
        return fail(reason, platform::fiscalcom::takeSignatureError());
    return true;
}

} // namespace authority
