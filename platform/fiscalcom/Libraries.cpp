/*
 * Starts libxml2, the OpenSSL providers, xmlsec and libcurl once per process. A start-up failure
 * is kept and raised again as ComponentError on every later call. xmlsec's reports go to a
 * per-thread slot that takeSignatureError empties, and takeOpenSslErrors drains OpenSSL's
 * per-thread queue. unsupportedReason checks the linked versions without starting anything.
 */
#include "platform/fiscalcom/Libraries.h"

#include "platform/fiscalcom/ComponentError.h"

#include <QStringList>

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>
#include <libxml/xmlIO.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <mutex>

namespace platform::fiscalcom {

namespace {

// Set only inside initialiseOnce, where empty means start-up succeeded. Because call_once runs
// that body once, a failure lasts for the rest of the process.
QString initError;
// Per thread, so one thread's signature failure never shows up in another's message.
thread_local QString lastSignatureError;

// xmlsec reports through a callback; keep the reason for the caller's
// message instead of printing it on the terminal.
void keepXmlsecError(const char *file, int line, const char *func, const char *errorObject,
                     const char *errorSubject, int reason, const char *msg)
{
    Q_UNUSED(file);
    Q_UNUSED(line);
    Q_UNUSED(errorObject);
    Q_UNUSED(reason);
    // Only the first report is kept until takeSignatureError clears it; later reports of the same
    // failure are dropped.
    if (!lastSignatureError.isEmpty())
        return;
    lastSignatureError = QStringLiteral("%1: %2 %3")
                             .arg(QString::fromUtf8(func ? func : ""),
                                  QString::fromUtf8(errorSubject ? errorSubject : ""),
                                  QString::fromUtf8(msg ? msg : ""))
                             .trimmed();
}

void initialiseOnce()
{
    xmlInitParser();
    // Schemas import each other by relative name; nothing is ever fetched.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);

    // Certificate files made by older tools use RC2/3DES bags that only the
    // legacy provider reads; the default provider must then be loaded by name.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");

    // Each step returns early on failure, so later libraries are not started and initError names
    // the first step that failed.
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
    // 1 << 24 is 16777216 characters per line, so base64 values are in effect never wrapped.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    xmlSecErrorsSetCallback(keepXmlsecError);
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        initError = QStringLiteral("Falha ao iniciar a biblioteca de comunicação (libcurl)");
}

} // namespace

void initialiseLibraries()
{
    static std::once_flag once;
    // Threads that arrive together wait until the first one finishes, so none of them reads
    // initError half set.
    std::call_once(once, initialiseOnce);
    if (!initError.isEmpty())
        throw ComponentError(initError);
}

QString takeSignatureError()
{
    QString error = lastSignatureError;
    lastSignatureError.clear();
    return error;
}

QString takeOpenSslErrors()
{
    QStringList parts;
    // ERR_get_error returns 0 on an empty queue, which ends the loop; each call removes the oldest
    // code.
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        parts << QString::fromLatin1(buffer);
    }
    return parts.join(QStringLiteral("; "));
}

// Goes through the same once-only start-up, so asking for the reason starts the libraries as a
// side effect.
QString unavailableReason()
{
    try {
        initialiseLibraries();
    } catch (const ComponentError &e) {
        return e.message();
    }
    return {};
}

QString requiredVersions()
{
    return QStringLiteral("xmlsec 1.2.30, libcurl 7.71 com OpenSSL");
}

QString unsupportedReason()
{
    const curl_version_info_data *curl = curl_version_info(CURLVERSION_NOW);
    // All of these must hold: a version number at least the one coded here, SSL support, and an
    // SSL backend whose name starts with OpenSSL.
    const bool curlOk = curl && curl->version_num >= 0x074700 && (curl->features & CURL_VERSION_SSL)
                        && curl->ssl_version
                        && QString::fromLatin1(curl->ssl_version).startsWith(QLatin1String("OpenSSL"));
    // ABI-compatible check against 1.2.30, the xmlsec version that requiredVersions names.
    const bool xmlsecOk = xmlSecCheckVersionExt(1, 2, 30, xmlSecCheckVersionABICompatible) == 1;
#ifdef LIBXML_SCHEMAS_ENABLED
    const bool schemasOk = true;
#else
    const bool schemasOk = false;
#endif
    if (curlOk && xmlsecOk && schemasOk)
        return {};
    // For example, a libxml2 without schemas adds ', libxml2 sem schemas', and a curl without TLS
    // shows 'sem TLS' in the brackets.
    return QStringLiteral("xmlsec %1, libcurl %2 (%3)%4")
        .arg(QString::fromLatin1(XMLSEC_VERSION),
             QString::fromLatin1(curl ? curl->version : "?"),
             QString::fromLatin1(curl && curl->ssl_version ? curl->ssl_version : "sem TLS"),
             schemasOk ? QString() : QStringLiteral(", libxml2 sem schemas"));
}

} // namespace platform::fiscalcom
