#include "platform/fiscalcom/Libraries.h"

#include "platform/fiscalcom/ComponentError.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <openssl/provider.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <mutex>

namespace platform::fiscalcom {

namespace {

QString initError;

void initialiseOnce()
{
    xmlInitParser();
    // Schemas import each other by relative name; nothing is ever fetched.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);

    // Certificate files made by older tools use RC2/3DES bags that only the
    // legacy provider reads; the default provider must then be loaded by name.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");

    if (xmlSecInit() < 0) {
        initError = QStringLiteral("Falha ao iniciar a biblioteca de assinatura (xmlsec)");
        return;
    }
    if (xmlSecCheckVersion() != 1) {
        initError = QStringLiteral("Versão incompatível da biblioteca de assinatura (xmlsec)");
        return;
    }
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
        initError = QStringLiteral("Falha ao iniciar o módulo criptográfico da assinatura");
        return;
    }
    // The authority refuses line breaks between tags: signatures are written
    // without the indentation and base64 line wrapping xmlsec adds by default.
    xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar *>(""));
    xmlSecBase64SetDefaultLineSize(1 << 24);
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        initError = QStringLiteral("Falha ao iniciar a biblioteca de comunicação (libcurl)");
}

} // namespace

void initialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, initialiseOnce);
    if (!initError.isEmpty())
        throw ComponentError(initError);
}

} // namespace platform::fiscalcom
