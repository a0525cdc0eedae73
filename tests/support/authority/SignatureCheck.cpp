/*
 * Checks a signed document without the component's signer. verifyEnvelopedSignature parses it and
 * finds the first element with the given local name. It requires the element's Id and a sibling
 * Signature in the xmldsig namespace with no prefix, then checks the algorithms, the Reference URI
 * and the certificate in KeyInfo. Last, xmlsec verifies it with the given CA file as the trusted
 * root; each failure returns false with its reason. xmlsec1Verifies runs the same verification
 * through the xmlsec1 tool on a temporary copy of the document.
 */
#include "tests/support/authority/SignatureCheck.h"

#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/XmlSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace authority {

namespace fx = platform::fiscalcom::xml;

namespace {

const char *const kDsig = "http://www.w3.org/2000/09/xmldsig#";

// Fills the reason only when the caller asked for one, and always returns false, so each check can
// return its result directly.
bool failWith(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

QString algorithm(xmlNode *node)
{
    return fx::attribute(node, "Algorithm");
}

} // namespace

bool verifyEnvelopedSignature(const QByteArray &xml,
                              const QString &signedElement,
                              const QString &trustedCaPem,
                              QString *reason)
{
    platform::fiscalcom::initialiseLibraries();
    QString parseError;
    fx::DocPtr doc = fx::parse(xml, &parseError);
    if (!doc)
        return failWith(reason, QStringLiteral("XML mal formado: ") + parseError);
    xmlNode *root = xmlDocGetRootElement(doc.get());
    const QByteArray name = signedElement.toUtf8();
    xmlNode *element = fx::findElement(root, name.constData());
    if (!element)
        return failWith(reason, QStringLiteral("elemento %1 ausente").arg(signedElement));
    const QString id = fx::attribute(element, "Id");
    if (id.isEmpty())
        return failWith(reason, QStringLiteral("elemento %1 sem Id").arg(signedElement));
    // The Signature is looked for among the children of the signed element's parent, that is
    // beside the element, not inside it.
    xmlNode *signature = fx::firstChildElement(element->parent, "Signature", kDsig);
    if (!signature)
        return failWith(reason, QStringLiteral("assinatura ausente"));
    // Only the default-namespace form passes: a Signature declaring xmlns itself is accepted, a
    // prefixed ds:Signature is not.
    if (signature->ns->prefix)
        return failWith(reason, QStringLiteral("assinatura com prefixo de namespace"));

    xmlNode *signedInfo = fx::firstChildElement(signature, "SignedInfo", kDsig);
    xmlNode *c14n = fx::firstChildElement(signedInfo, "CanonicalizationMethod", kDsig);
    xmlNode *method = fx::firstChildElement(signedInfo, "SignatureMethod", kDsig);
    xmlNode *reference = fx::firstChildElement(signedInfo, "Reference", kDsig);
    xmlNode *digest = fx::firstChildElement(reference, "DigestMethod", kDsig);
    if (algorithm(c14n) != QLatin1String("http://www.w3.org/TR/2001/REC-xml-c14n-20010315")
        || algorithm(method) != QLatin1String("http://www.w3.org/2000/09/xmldsig#rsa-sha1")
        || algorithm(digest) != QLatin1String("http://www.w3.org/2000/09/xmldsig#sha1"))
        return failWith(reason, QStringLiteral("algoritmos fora do padrão"));
    // The Reference must name the element by fragment: Id "MDFe123" needs URI "#MDFe123".
    if (fx::attribute(reference, "URI") != QLatin1Char('#') + id)
        return failWith(reason, QStringLiteral("a referência não aponta para %1").arg(id));
    xmlNode *keyInfo = fx::firstChildElement(signature, "KeyInfo", kDsig);
    xmlNode *x509Data = fx::firstChildElement(keyInfo, "X509Data", kDsig);
    if (!fx::firstChildElement(x509Data, "X509Certificate", kDsig))
        return failWith(reason, QStringLiteral("certificado ausente em KeyInfo"));

    const QByteArray idBytes = id.toUtf8();
    xmlAttr *idAttr = xmlHasProp(element, reinterpret_cast<const xmlChar *>("Id"));
    // Without a DTD, libxml2 does not treat Id as an ID attribute; registering it lets xmlsec
    // resolve the "#Id" reference to the element.
    xmlAddID(nullptr, doc.get(), reinterpret_cast<const xmlChar *>(idBytes.constData()), idAttr);

    xmlSecKeysMngrPtr manager = xmlSecKeysMngrCreate();
    if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager) < 0) {
        xmlSecKeysMngrDestroy(manager);
        return failWith(reason, QStringLiteral("falha ao preparar o gerenciador de chaves"));
    }
    const QByteArray caPath = QFile::encodeName(trustedCaPem);
    // The CA file is loaded as trusted, so the certificate carried in KeyInfo must chain to it.
    if (xmlSecCryptoAppKeysMngrCertLoad(
            manager, caPath.constData(), xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted)
        < 0) {
        xmlSecKeysMngrDestroy(manager);
        return failWith(reason, QStringLiteral("falha ao carregar a AC confiável"));
    }
    xmlSecDSigCtxPtr context = xmlSecDSigCtxCreate(manager);
    const int rc = context ? xmlSecDSigCtxVerify(context, signature) : -1;
    // A non-negative result only says the verification ran; the status tells whether digest and
    // signature matched, so both are required.
    const bool ok = rc >= 0 && context->status == xmlSecDSigStatusSucceeded;
    if (context)
        xmlSecDSigCtxDestroy(context);
    xmlSecKeysMngrDestroy(manager);
    if (!ok)
        return failWith(reason, QStringLiteral("assinatura difere do calculado"));
    return true;
}

bool xmlsec1Verifies(const QByteArray &xml,
                     const QString &signedElement,
                     const QString &trustedCaPem)
{
    // The folder and the file in it are removed when the function returns, after the tool has read
    // them.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("verify.xml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(xml);
    f.close();
    QProcess p;
    // --id-attr tells xmlsec1 that the Id attribute of that element in the MDF-e namespace is an
    // ID, as the xmlAddID call does in the check above.
    p.start(QStringLiteral("xmlsec1"),
            {QStringLiteral("--verify"),
             QStringLiteral("--trusted-pem"),
             trustedCaPem,
             QStringLiteral("--id-attr:Id"),
             QStringLiteral("http://www.portalfiscal.inf.br/mdfe:") + signedElement,
             file});
    p.waitForFinished(30000);
    // True only when the tool ends by itself with exit code 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace authority
