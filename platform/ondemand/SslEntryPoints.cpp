// libssl's entry points the program calls (the client certificate handed to
// the web services' TLS context), opened on the first call. By then the
// transfer library has loaded libssl for the connection, so these reach the
// same library the context belongs to. When it cannot be opened each call
// fails as the library reports failure.

#include "platform/ondemand/OnDemandLibrary.h"

#include <openssl/ssl.h>

namespace {

platform::ondemand::OnDemandLibrary &ssl()
{
    static platform::ondemand::OnDemandLibrary library("libssl.so.3");
    return library;
}

#define SSL_ENTRY(name) ONDEMAND_ENTRY(ssl, name)

} // namespace

extern "C" {

int SSL_CTX_use_certificate(SSL_CTX *context, X509 *certificate)
{
    SSL_ENTRY(SSL_CTX_use_certificate);
    return real ? real(context, certificate) : 0;
}

int SSL_CTX_use_PrivateKey(SSL_CTX *context, EVP_PKEY *key)
{
    SSL_ENTRY(SSL_CTX_use_PrivateKey);
    return real ? real(context, key) : 0;
}

int SSL_CTX_check_private_key(const SSL_CTX *context)
{
    SSL_ENTRY(SSL_CTX_check_private_key);
    return real ? real(context) : 0;
}

long SSL_CTX_ctrl(SSL_CTX *context, int command, long larg, void *parg)
{
    SSL_ENTRY(SSL_CTX_ctrl);
    return real ? real(context, command, larg, parg) : 0;
}

} // extern "C"
