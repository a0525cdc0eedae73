#include "platform/fiscalcom/XmlSigner.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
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

namespace platform::fiscalcom {

namespace {

struct KeyDeleter
{
    void operator()(xmlSecKey *key) const { xmlSecKeyDestroy(key); }
};

struct DSigDeleter
{
    void operator()(xmlSecDSigCtx *ctx) const { xmlSecDSigCtxDestroy(ctx); }
};

std::unique_ptr<xmlSecKey, KeyDeleter> makeKey(const Credential &credential)
{
    std::unique_ptr<xmlSecKey, KeyDeleter> key(xmlSecKeyCreate());
    if (!key)
        return nullptr;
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
    // The key certificate identifies the key; the list copy is what KeyInfo writes.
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

void removeOldSignatures(xmlNode *parent)
{
    xmlNode *child = parent->children;
    while (child) {
        xmlNode *next = child->next;
        if (child->type == XML_ELEMENT_NODE
            && xmlStrEqual(child->name, reinterpret_cast<const xmlChar *>("Signature"))
            && child->ns && xmlStrEqual(child->ns->href, xmlSecDSigNs)) {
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
    xmlAttr *idAttr = xmlHasProp(element, reinterpret_cast<const xmlChar *>("Id"));
    const QString id = xml::attribute(element, "Id");
    if (!idAttr || id.isEmpty())
        throw ComponentError(QStringLiteral("O elemento %1 não tem o atributo Id").arg(tag));
    const QByteArray idBytes = id.toUtf8();
    if (!xmlGetID(doc, reinterpret_cast<const xmlChar *>(idBytes.constData())))
        xmlAddID(nullptr, doc, reinterpret_cast<const xmlChar *>(idBytes.constData()), idAttr);

    xmlNode *parent = element->parent;
    if (!parent || parent->type != XML_ELEMENT_NODE) {
        throw ComponentError(
            QStringLiteral("O elemento %1 precisa estar dentro de outro para ser assinado").arg(tag));
    }
    removeOldSignatures(parent);

    xmlNode *signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId,
                                                   xmlSecTransformRsaSha1Id, nullptr);
    if (!signature)
        throw ComponentError(QStringLiteral("Falha ao montar o modelo da assinatura"));
    xmlAddChild(parent, signature);

    const QByteArray uri = "#" + idBytes;
    xmlNode *reference = xmlSecTmplSignatureAddReference(
        signature, xmlSecTransformSha1Id, nullptr,
        reinterpret_cast<const xmlChar *>(uri.constData()), nullptr);
    xmlNode *keyInfo = reference ? xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr) : nullptr;
    xmlNode *x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId) || !x509Data
        || !xmlSecTmplX509DataAddCertificate(x509Data)) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw ComponentError(QStringLiteral("Falha ao montar o modelo da assinatura"));
    }

    auto key = makeKey(credential);
    std::unique_ptr<xmlSecDSigCtx, DSigDeleter> context(xmlSecDSigCtxCreate(nullptr));
    if (!key || !context) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw ComponentError(QStringLiteral("Falha ao preparar a chave do certificado digital"));
    }
    context->signKey = key.release();
    takeSignatureError();
    if (xmlSecDSigCtxSign(context.get(), signature) < 0) {
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        throw ComponentError(
            QStringLiteral("Falha ao assinar o elemento %1 com o certificado %2: %3")
                .arg(tag, credential.info().serial, takeSignatureError()));
    }
}

} // namespace platform::fiscalcom
