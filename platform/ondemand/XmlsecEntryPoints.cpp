// The signature library's entry points the program calls (xmlsec and its
// OpenSSL back end, which brings libssl and libxslt), opened on the first
// call: the program only sets the library up before its first signature.
// When a library cannot be opened each call fails as the library reports
// failure, and the set-up says the signature library could not start.

#include "platform/ondemand/OnDemandLibrary.h"

#include <xmlsec/base64.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

platform::ondemand::OnDemandLibrary &xmlsec()
{
    static platform::ondemand::OnDemandLibrary library("libxmlsec1.so.1");
    return library;
}

platform::ondemand::OnDemandLibrary &xmlsecOpenssl()
{
    static platform::ondemand::OnDemandLibrary library("libxmlsec1-openssl.so.1");
    return library;
}

#define XMLSEC_ENTRY(library, name) ONDEMAND_ENTRY(library, name)

} // namespace

extern "C" {

int xmlSecInit()
{
    XMLSEC_ENTRY(xmlsec, xmlSecInit);
    return real ? real() : -1;
}

int xmlSecCheckVersionExt(int major, int minor, int subminor, xmlSecCheckVersionMode mode)
{
    XMLSEC_ENTRY(xmlsec, xmlSecCheckVersionExt);
    return real ? real(major, minor, subminor, mode) : -1;
}

void xmlSecSetDefaultLineFeed(const xmlChar *linefeed)
{
    XMLSEC_ENTRY(xmlsec, xmlSecSetDefaultLineFeed);
    if (real)
        real(linefeed);
}

void xmlSecBase64SetDefaultLineSize(int columns)
{
    XMLSEC_ENTRY(xmlsec, xmlSecBase64SetDefaultLineSize);
    if (real)
        real(columns);
}

void xmlSecErrorsSetCallback(xmlSecErrorsCallback callback)
{
    XMLSEC_ENTRY(xmlsec, xmlSecErrorsSetCallback);
    if (real)
        real(callback);
}

int xmlSecOpenSSLAppInit(const char *config)
{
    XMLSEC_ENTRY(xmlsecOpenssl, xmlSecOpenSSLAppInit);
    return real ? real(config) : -1;
}

int xmlSecOpenSSLInit()
{
    XMLSEC_ENTRY(xmlsecOpenssl, xmlSecOpenSSLInit);
    return real ? real() : -1;
}

} // extern "C"
