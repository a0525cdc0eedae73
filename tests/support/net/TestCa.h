#pragma once

// Throw-away certificates for the loopback servers and the stand-in: a CA, a server
// certificate for 127.0.0.1/localhost and client certificates in PKCS#12
// files, all made with the OpenSSL API in a folder of the caller's choice.

#include <QByteArray>
#include <QString>

namespace testsupport::net {

struct ClientCertificateOptions
{
    QString commonName = QStringLiteral("EMPRESA TESTE LTDA");
    QString cnpj = QStringLiteral("12345678000195"); // written as ICP-Brasil otherName
    QString cpf;                                     // used instead of cnpj when set
    QString password = QStringLiteral("1234");
    bool legacyEncryption = false; // RC2-40 / 3DES bags, as older tools write them
    bool viaIntermediate = false;  // issued by an intermediate CA carried in the file
    int validFromDays = -1;        // relative to now
    int validToDays = 365;
    QString fileName; // default: <serial>.pfx
};

struct ClientCertificate
{
    QString serial; // upper-case hexadecimal
    QString pkcs12Path;
    QString password;
    QString certificatePemPath;
};

class TestCa
{
public:
    // Makes the CA and the server certificate in folder (created if needed).
    explicit TestCa(const QString &folder);
    ~TestCa();
    TestCa(const TestCa &) = delete;
    TestCa &operator=(const TestCa &) = delete;

    const QString &folder() const { return m_folder; }
    QString caPemPath() const;
    QString serverCertificatePemPath() const;
    QString serverKeyPemPath() const;

    // Issues a client certificate into storeFolder as a PKCS#12 file.
    ClientCertificate issueClient(const QString &storeFolder,
                                  const ClientCertificateOptions &options = {});

private:
    struct Private;
    Private *d;
    QString m_folder;
};

} // namespace testsupport::net
