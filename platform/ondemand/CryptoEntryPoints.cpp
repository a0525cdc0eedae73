// libcrypto's entry points the program calls (certificate stores, digests
// and signatures, the web services' encodings), opened on the first call.
// Nothing before the logon window needs them, and linking the library cost
// several thousand symbol bindings at every start. By the time a transfer
// or a signature runs, libcurl and xmlsec have loaded the same library, so
// keys and certificates pass between them as before. When the library
// cannot be opened each call fails the way the library reports failure.

#include "platform/ondemand/OnDemandLibrary.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/stack.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// One library object shared by every wrapper, created on the first call with thread-safe static
// initialisation. The name asks for the library's version-3 soname.
platform::ondemand::OnDemandLibrary &crypto()
{
    static platform::ondemand::OnDemandLibrary library("libcrypto.so.3");
    return library;
}

// Each wrapper expands this to get real, the function of the same name, and tests it for null
// before any call.
#define CRYPTO_ENTRY(name) ONDEMAND_ENTRY(crypto, name)

} // namespace

extern "C" {

// --- errors and memory

unsigned long ERR_get_error(void)
{
    // With real null the error queue reads as empty (0), so loops draining errors end at once.
    CRYPTO_ENTRY(ERR_get_error);
    return real ? real() : 0;
}

void ERR_clear_error(void)
{
    CRYPTO_ENTRY(ERR_clear_error);
    if (real)
        real();
}

void ERR_error_string_n(unsigned long error, char *buffer, size_t length)
{
    CRYPTO_ENTRY(ERR_error_string_n);
    // Without the library the buffer still becomes an empty string when it has room, so a caller
    // printing it reads defined text.
    if (real)
        real(error, buffer, length);
    else if (buffer && length > 0)
        buffer[0] = '\0';
}

void CRYPTO_free(void *address, const char *file, int line)
{
    // A no-op when real is null, like the other freeing wrappers below.
    CRYPTO_ENTRY(CRYPTO_free);
    if (real)
        real(address, file, line);
}

OSSL_PROVIDER *OSSL_PROVIDER_load(OSSL_LIB_CTX *context, const char *name)
{
    // Without the library no provider is loaded, and the caller sees the library's null failure
    // result.
    CRYPTO_ENTRY(OSSL_PROVIDER_load);
    return real ? real(context, name) : nullptr;
}

// --- stacks

int OPENSSL_sk_num(const OPENSSL_STACK *stack)
{
    CRYPTO_ENTRY(OPENSSL_sk_num);
    // A null stack makes the library itself return -1, so callers counting from zero up to this
    // value do nothing.
    return real ? real(stack) : -1;
}

void *OPENSSL_sk_value(const OPENSSL_STACK *stack, int index)
{
    CRYPTO_ENTRY(OPENSSL_sk_value);
    // Null, as for an index out of range, so callers testing the element stop there.
    return real ? real(stack, index) : nullptr;
}

void *OPENSSL_sk_pop(OPENSSL_STACK *stack)
{
    CRYPTO_ENTRY(OPENSSL_sk_pop);
    return real ? real(stack) : nullptr;
}

void OPENSSL_sk_free(OPENSSL_STACK *stack)
{
    CRYPTO_ENTRY(OPENSSL_sk_free);
    if (real)
        real(stack);
}

// --- ASN.1 values and numbers

BIGNUM *ASN1_INTEGER_to_BN(const ASN1_INTEGER *integer, BIGNUM *number)
{
    CRYPTO_ENTRY(ASN1_INTEGER_to_BN);
    // Null reports failure; number is not written when the library is unavailable.
    return real ? real(integer, number) : nullptr;
}

const unsigned char *ASN1_STRING_get0_data(const ASN1_STRING *string)
{
    CRYPTO_ENTRY(ASN1_STRING_get0_data);
    return real ? real(string) : nullptr;
}

int ASN1_STRING_length(const ASN1_STRING *string)
{
    CRYPTO_ENTRY(ASN1_STRING_length);
    // A zero length with null data describes an empty value to callers that read both.
    return real ? real(string) : 0;
}

int ASN1_STRING_to_UTF8(unsigned char **out, const ASN1_STRING *in)
{
    CRYPTO_ENTRY(ASN1_STRING_to_UTF8);
    // A negative result is failure for this conversion; *out is not touched and needs no freeing.
    return real ? real(out, in) : -1;
}

int ASN1_TIME_to_tm(const ASN1_TIME *time, struct tm *tm)
{
    CRYPTO_ENTRY(ASN1_TIME_to_tm);
    // Zero reports failure, and tm is left as the caller set it.
    return real ? real(time, tm) : 0;
}

char *BN_bn2hex(const BIGNUM *number)
{
    CRYPTO_ENTRY(BN_bn2hex);
    return real ? real(number) : nullptr;
}

void BN_free(BIGNUM *number)
{
    CRYPTO_ENTRY(BN_free);
    if (real)
        real(number);
}

int OBJ_obj2txt(char *buffer, int length, const ASN1_OBJECT *object, int noName)
{
    CRYPTO_ENTRY(OBJ_obj2txt);
    // A negative result reports failure; buffer is not written.
    return real ? real(buffer, length, object, noName) : -1;
}

// --- digests, signatures and keys

EVP_MD_CTX *EVP_MD_CTX_new(void)
{
    CRYPTO_ENTRY(EVP_MD_CTX_new);
    // Without a context every digest or signature attempt stops at its first step.
    return real ? real() : nullptr;
}

void EVP_MD_CTX_free(EVP_MD_CTX *context)
{
    CRYPTO_ENTRY(EVP_MD_CTX_free);
    if (real)
        real(context);
}

const EVP_MD *EVP_sha1(void)
{
    CRYPTO_ENTRY(EVP_sha1);
    return real ? real() : nullptr;
}

int EVP_DigestInit_ex(EVP_MD_CTX *context, const EVP_MD *type, ENGINE *engine)
{
    CRYPTO_ENTRY(EVP_DigestInit_ex);
    // The digest and signing calls return 0, the library's failure value for them, so a caller
    // checking each step stops at the first one.
    return real ? real(context, type, engine) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX *context, const void *data, size_t count)
{
    CRYPTO_ENTRY(EVP_DigestUpdate);
    return real ? real(context, data, count) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX *context, unsigned char *digest, unsigned int *size)
{
    CRYPTO_ENTRY(EVP_DigestFinal_ex);
    return real ? real(context, digest, size) : 0;
}

int EVP_DigestSignInit(EVP_MD_CTX *context, EVP_PKEY_CTX **keyContext, const EVP_MD *type,
                       ENGINE *engine, EVP_PKEY *key)
{
    CRYPTO_ENTRY(EVP_DigestSignInit);
    return real ? real(context, keyContext, type, engine, key) : 0;
}

int EVP_DigestSignFinal(EVP_MD_CTX *context, unsigned char *signature, size_t *length)
{
    CRYPTO_ENTRY(EVP_DigestSignFinal);
    return real ? real(context, signature, length) : 0;
}

int EVP_EncodeBlock(unsigned char *target, const unsigned char *from, int count)
{
    CRYPTO_ENTRY(EVP_EncodeBlock);
    // A negative count reports failure; target is not written.
    return real ? real(target, from, count) : -1;
}

int EVP_PKEY_is_a(const EVP_PKEY *key, const char *name)
{
    CRYPTO_ENTRY(EVP_PKEY_is_a);
    return real ? real(key, name) : 0;
}

void EVP_PKEY_free(EVP_PKEY *key)
{
    CRYPTO_ENTRY(EVP_PKEY_free);
    if (real)
        real(key);
}

// --- PKCS#12 files

PKCS12 *d2i_PKCS12(PKCS12 **target, const unsigned char **in, long length)
{
    CRYPTO_ENTRY(d2i_PKCS12);
    // Null reports failure, and *in is not advanced.
    return real ? real(target, in, length) : nullptr;
}

void PKCS12_free(PKCS12 *file)
{
    CRYPTO_ENTRY(PKCS12_free);
    if (real)
        real(file);
}

int PKCS12_mac_present(const PKCS12 *file)
{
    CRYPTO_ENTRY(PKCS12_mac_present);
    return real ? real(file) : 0;
}

int PKCS12_verify_mac(PKCS12 *file, const char *password, int length)
{
    CRYPTO_ENTRY(PKCS12_verify_mac);
    // Zero means the MAC does not verify, so a password check fails rather than passing.
    return real ? real(file, password, length) : 0;
}

int PKCS12_parse(PKCS12 *file, const char *password, EVP_PKEY **key, X509 **certificate,
                 STACK_OF(X509) **chain)
{
    CRYPTO_ENTRY(PKCS12_parse);
    // Zero reports failure; key, certificate and chain receive nothing, so the caller has nothing
    // to free.
    return real ? real(file, password, key, certificate, chain) : 0;
}

// --- certificates

int i2d_X509(const X509 *certificate, unsigned char **out)
{
    CRYPTO_ENTRY(i2d_X509);
    // A negative length reports failure; no encoding is written to *out.
    return real ? real(certificate, out) : -1;
}

void X509_free(X509 *certificate)
{
    CRYPTO_ENTRY(X509_free);
    if (real)
        real(certificate);
}

const ASN1_TIME *X509_get0_notBefore(const X509 *certificate)
{
    CRYPTO_ENTRY(X509_get0_notBefore);
    return real ? real(certificate) : nullptr;
}

const ASN1_TIME *X509_get0_notAfter(const X509 *certificate)
{
    CRYPTO_ENTRY(X509_get0_notAfter);
    return real ? real(certificate) : nullptr;
}

const ASN1_INTEGER *X509_get0_serialNumber(const X509 *certificate)
{
    CRYPTO_ENTRY(X509_get0_serialNumber);
    return real ? real(certificate) : nullptr;
}

X509_NAME *X509_get_subject_name(const X509 *certificate)
{
    CRYPTO_ENTRY(X509_get_subject_name);
    return real ? real(certificate) : nullptr;
}

X509_NAME *X509_get_issuer_name(const X509 *certificate)
{
    CRYPTO_ENTRY(X509_get_issuer_name);
    return real ? real(certificate) : nullptr;
}

void *X509_get_ext_d2i(const X509 *certificate, int nid, int *critical, int *index)
{
    CRYPTO_ENTRY(X509_get_ext_d2i);
    return real ? real(certificate, nid, critical, index) : nullptr;
}

int X509_NAME_get_index_by_NID(const X509_NAME *name, int nid, int lastPosition)
{
    CRYPTO_ENTRY(X509_NAME_get_index_by_NID);
    // -1 means no entry matched, so a loop over matching entries ends at once.
    return real ? real(name, nid, lastPosition) : -1;
}

X509_NAME_ENTRY *X509_NAME_get_entry(const X509_NAME *name, int location)
{
    CRYPTO_ENTRY(X509_NAME_get_entry);
    return real ? real(name, location) : nullptr;
}

ASN1_STRING *X509_NAME_ENTRY_get_data(const X509_NAME_ENTRY *entry)
{
    CRYPTO_ENTRY(X509_NAME_ENTRY_get_data);
    return real ? real(entry) : nullptr;
}

void GENERAL_NAMES_free(GENERAL_NAMES *names)
{
    CRYPTO_ENTRY(GENERAL_NAMES_free);
    // A no-op without the library, as for the other freeing calls.
    if (real)
        real(names);
}

} // extern "C"
