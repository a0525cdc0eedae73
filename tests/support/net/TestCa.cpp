/*
 * Builds a throw-away PKI with the OpenSSL API. The constructor makes a self-signed root CA and a
 * localhost server certificate signed by it, and writes both, with the server key, as PEM into the
 * folder. issueClient then signs client certificates with the root, or with a fresh intermediate,
 * and packs each one with its key into a PKCS#12 file. The helpers are used in one order:
 * newCertificate fills the serial, validity, key and names, addExtension adds extensions, and sign
 * comes last because the signature covers everything set before it. Private holds the root key and
 * certificate so every issueClient call can sign with them, and each OpenSSL failure is thrown as
 * std::runtime_error.
 */
#include "tests/support/net/TestCa.h"

#include <QDir>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testsupport::net {

namespace {

// Turns the oldest error in OpenSSL's error queue into text, cut to the 256-byte buffer, and
// throws it together with the name of the failing step.
[[noreturn]] void fail(const char *what)
{
    char buffer[256] = {};
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    throw std::runtime_error(std::string(what) + ": " + buffer);
}

EVP_PKEY *newKey()
{
    // A fresh 2048-bit RSA key for every certificate; the caller owns it and frees it with
    // EVP_PKEY_free.
    EVP_PKEY *key = EVP_RSA_gen(2048);
    if (!key)
        fail("RSA key");
    return key;
}

// Fills the certificate's serial with 12 random bytes and returns the same number as hexadecimal,
// which later names the client's files.
QString randomSerial(X509 *cert)
{
    unsigned char bytes[12];
    RAND_bytes(bytes, sizeof bytes);
    // Clearing the top bit keeps the DER integer positive without a leading zero byte, and setting
    // 0x10 keeps the first byte nonzero, so the hex string always has 24 digits: a first byte of
    // 0xA3 becomes 0x23 and then 0x33.
    bytes[0] &= 0x7f;
    bytes[0] |= 0x10;
    BIGNUM *bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    // The serial is written straight into the certificate's own ASN1_INTEGER, so nothing else has
    // to set it.
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    char *hex = BN_bn2hex(bn);
    QString serial = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    return serial;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Giving the context the issuer lets values such as the subject key identifier "hash" be
    // derived; a self-signed certificate passes itself as its own issuer.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail("certificate extension");
    // -1 appends the extension after any already present; X509_add_ext stores a duplicate, so the
    // local one is freed next.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate that the caller owns; extensions must go on before sign().
// Validity is relative to now in days, so fromDays -2 and toDays 3650 give a window from two days
// ago to ten years ahead.
X509 *newCertificate(EVP_PKEY *key,
                     const QString &commonName,
                     X509 *issuer,
                     int fromDays,
                     int toDays,
                     QString *serial)
{
    X509 *cert = X509_new();
    // Version value 2 marks an X.509 v3 certificate, which is needed for the extensions added
    // later.
    X509_set_version(cert, 2);
    const QString s = randomSerial(cert);
    if (serial)
        *serial = s;
    // Multiplying in long keeps day counts above about 24855 from overflowing int; 365 days, for
    // example, give 31,536,000 seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert), long(fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), long(toDays) * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(
        name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("ICP-Teste"), -1, -1, 0);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name,
                               "CN",
                               MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()),
                               -1,
                               -1,
                               0);
    // With no issuer the certificate names itself as issuer, which is what makes the root
    // self-signed.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

void sign(X509 *cert, EVP_PKEY *key)
{
    // SHA-256 signature over everything set so far; any later change to the certificate would
    // invalidate it.
    if (!X509_sign(cert, key, EVP_sha256()))
        fail("certificate signature");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A file that cannot be opened, or that takes fewer bytes than given, is an error rather than
    // a silent partial write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray certificatePem(X509 *cert)
{
    // The PEM text lives inside the memory BIO, so it is copied into the QByteArray before the BIO
    // is freed.
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

QByteArray keyPem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher and no password, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

} // namespace

struct TestCa::Private
{
    // Root key and certificate, kept for issueClient and freed together when the TestCa is
    // destroyed.
    EVP_PKEY *caKey = nullptr;
    X509 *ca = nullptr;
    ~Private()
    {
        X509_free(ca);
        EVP_PKEY_free(caKey);
    }
};

TestCa::TestCa(const QString &folder)
    : d(new Private)
    , m_folder(folder)
{
    // The older PKCS#12 bags need the legacy provider; loading one provider
    // by hand means loading the default one by hand too.
    static const bool providers = [] {
        // The static initializer runs once per process, however many TestCa objects are made.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return true;
    }();
    (void)providers;
    // The folder must exist before any file is written into it; mkpath also succeeds when it
    // already exists.
    QDir().mkpath(folder);

    d->caKey = newKey();
    // The root signs itself: it is its own issuer in the extension context and is signed with its
    // own key.
    d->ca = newCertificate(d->caKey, QStringLiteral("AC Teste Raiz"), nullptr, -2, 3650, nullptr);
    addExtension(d->ca, d->ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(d->ca, d->ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(d->ca, d->ca, NID_subject_key_identifier, "hash");
    sign(d->ca, d->caKey);
    writeFile(caPemPath(), certificatePem(d->ca));

    EVP_PKEY *serverKey = newKey();
    X509 *server = newCertificate(serverKey, QStringLiteral("localhost"), d->ca, -1, 365, nullptr);
    addExtension(server, d->ca, NID_basic_constraints, "CA:FALSE");
    addExtension(server, d->ca, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExtension(server, d->ca, NID_ext_key_usage, "serverAuth");
    sign(server, d->caKey);
    writeFile(serverCertificatePemPath(), certificatePem(server));
    writeFile(serverKeyPemPath(), keyPem(serverKey));
    // Only the root stays in memory; the server's key and certificate live on in the written
    // files.
    X509_free(server);
    EVP_PKEY_free(serverKey);
}

TestCa::~TestCa()
{
    delete d;
}

QString TestCa::caPemPath() const
{
    return m_folder + QStringLiteral("/ca.pem");
}

QString TestCa::serverCertificatePemPath() const
{
    return m_folder + QStringLiteral("/server.pem");
}

QString TestCa::serverKeyPemPath() const
{
    return m_folder + QStringLiteral("/server-key.pem");
}

// The client CN joins the common name and the document with a colon, for example "EMPRESA TESTE
// LTDA:12345678000195" with the default options, and the CPF replaces the CNPJ whenever it is set.
ClientCertificate TestCa::issueClient(const QString &storeFolder,
                                      const ClientCertificateOptions &options)
{
    QDir().mkpath(storeFolder);
    ClientCertificate result;
    // As the authority's issuers do, the holder's certificate may come from an
    // intermediate CA that only the PKCS#12 file carries.
    X509 *issuer = d->ca;
    EVP_PKEY *issuerKey = d->caKey;
    EVP_PKEY *intermediateKey = nullptr;
    X509 *intermediate = nullptr;
    if (options.viaIntermediate) {
        // The intermediate is signed by the root and then takes the root's place as issuer and
        // signing key for the client certificate.
        intermediateKey = newKey();
        intermediate = newCertificate(
            intermediateKey, QStringLiteral("AC Teste Intermediaria"), d->ca, -2, 3650, nullptr);
        addExtension(intermediate, d->ca, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(intermediate, d->ca, NID_key_usage, "critical,keyCertSign,cRLSign");
        sign(intermediate, d->caKey);
        issuer = intermediate;
        issuerKey = intermediateKey;
    }
    EVP_PKEY *key = newKey();
    const QString document = options.cpf.isEmpty() ? options.cnpj : options.cpf;
    // The serial comes back through result.serial and names the PEM file and, by default, the
    // PKCS#12 file.
    X509 *cert = newCertificate(key,
                                options.commonName + QLatin1Char(':') + document,
                                issuer,
                                options.validFromDays,
                                options.validToDays,
                                &result.serial);
    addExtension(cert, issuer, NID_basic_constraints, "CA:FALSE");
    addExtension(
        cert, issuer, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    addExtension(cert, issuer, NID_ext_key_usage, "clientAuth,emailProtection");
    // The same document is also written as an ICP-Brasil otherName in the subject alternative
    // name; the CPF form adds fixed digits around the number.
    const QByteArray san
        = options.cpf.isEmpty()
              ? "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + options.cnpj.toLatin1()
              : "otherName:2.16.76.1.3.1;PRINTABLESTRING:01011980" + options.cpf.toLatin1()
                    + "00000000000000000000";
    addExtension(cert, issuer, NID_subject_alt_name, san.constData());
    sign(cert, issuerKey);

    const QByteArray password = options.password.toUtf8();
    const QByteArray friendly = options.commonName.toUtf8();
    // A value of 0 lets PKCS12_create choose its default algorithms; legacyEncryption picks a 3DES
    // key bag and an RC2-40 certificate bag, which need the legacy provider loaded in the
    // constructor.
    const int keyNid = options.legacyEncryption ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    const int certNid = options.legacyEncryption ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    STACK_OF(X509) *chain = nullptr;
    if (intermediate) {
        chain = sk_X509_new_null();
        sk_X509_push(chain, intermediate);
    }
    // Uses 2048 key-derivation iterations and one MAC iteration; the chain carries only the
    // intermediate, never the root.
    PKCS12 *p12 = PKCS12_create(
        password.constData(), friendly.constData(), key, cert, chain, keyNid, certNid, 2048, 1, 0);
    // sk_X509_free releases only the stack, so the intermediate and its key are freed separately,
    // before the p12 check, so that a failure throws without leaving them allocated.
    sk_X509_free(chain);
    X509_free(intermediate);
    EVP_PKEY_free(intermediateKey);
    if (!p12)
        fail("PKCS#12");
    unsigned char *der = nullptr;
    // With der set to null, i2d_PKCS12 allocates the DER buffer itself; it is copied and then
    // released with OPENSSL_free.
    const int length = i2d_PKCS12(p12, &der);
    const QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    PKCS12_free(p12);

    // The PKCS#12 file goes to storeFolder, named after the serial unless the options give a name,
    // while the PEM copy of the client certificate always goes to the CA folder as <serial>.pem.
    const QString name
        = options.fileName.isEmpty() ? result.serial + QStringLiteral(".pfx") : options.fileName;
    result.pkcs12Path = QDir(storeFolder).filePath(name);
    writeFile(result.pkcs12Path, bytes);
    result.certificatePemPath = QDir(m_folder).filePath(result.serial + QStringLiteral(".pem"));
    writeFile(result.certificatePemPath, certificatePem(cert));
    result.password = options.password;
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

} // namespace testsupport::net
