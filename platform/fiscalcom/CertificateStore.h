#pragma once

// Certificate stores: a store is a folder of PKCS#12 files (.pfx, .p12); a
// certificate is named by its serial number in upper-case hexadecimal. The
// password of a file is asked through the prompter (Prompts.h) the first time the
// file is opened in a run and kept in memory only; passwords already given in
// the run are tried first, so a user whose files share one password is asked
// once. A file whose password the user does not give is left alone for the
// rest of the run (until it changes on disk).

#include "platform/fiscalcom/ComponentSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace platform::fiscalcom {

struct CertificateInfo
{
    QString serial;      // upper-case hexadecimal, no leading zeros
    QString subjectName; // common name of the subject
    QString issuerName;  // common name of the issuer
    QString document;    // CNPJ (14) or CPF (11) digits of the holder, empty when unknown
    QDateTime notBefore; // UTC
    QDateTime notAfter;  // UTC
    QString filePath;
};

// A certificate with its private key, ready for signing and for TLS client
// authentication. Shared and immutable once loaded.
class Credential
{
public:
    // Takes ownership of the certificate, the key and the chain's certificates.
    Credential(X509 *certificate,
               EVP_PKEY *privateKey,
               CertificateInfo info,
               QList<X509 *> chain = {});
    ~Credential();
    Credential(const Credential &) = delete;
    Credential &operator=(const Credential &) = delete;

    X509 *certificate() const { return m_certificate; }
    EVP_PKEY *privateKey() const { return m_privateKey; }
    // The issuers' certificates the file carries (the client sends them in TLS).
    const QList<X509 *> &chain() const { return m_chain; }
    const CertificateInfo &info() const { return m_info; }
    // DER bytes of the certificate (encoded once, when the credential is made).
    QByteArray certificateDer() const { return m_der; }
    // The same in Base64, as every signature carries it.
    QByteArray certificateBase64() const { return m_base64; }

private:
    X509 *m_certificate;
    EVP_PKEY *m_privateKey;
    CertificateInfo m_info;
    QList<X509 *> m_chain;
    QByteArray m_der;
    QByteArray m_base64;
};

class CertificateStore
{
public:
    explicit CertificateStore(QString folder);
    // The store of a store code (1 the user's, 2 the machine's).
    static CertificateStore fromCode(int storeCode,
                                     const ComponentSettings &settings = componentSettings());

    const QString &folder() const { return m_folder; }

    // Every certificate of the store that could be opened, ordered by subject.
    // Files whose password the user does not give are left out.
    QList<CertificateInfo> certificates() const;

    // The certificate with that serial (blanks, colons, case and leading zeros
    // are ignored); raises ComponentError when the store has none.
    std::shared_ptr<const Credential> find(const QString &serial) const;

private:
    QString m_folder;
};

// Upper-case hexadecimal without blanks, colons or leading zeros.
QString normaliseSerial(const QString &serial);

// Forgets every password, every opened certificate and every refusal of the run.
void forgetCertificatePasswords();

} // namespace platform::fiscalcom
