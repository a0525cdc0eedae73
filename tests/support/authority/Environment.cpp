/*
 * Builds and tears down what one fiscal-component test runs in: a certificate authority and client
 * certificate in a temporary folder, a prompter installed process-wide that answers with the
 * client's password, and component settings that point at the folder's stores. The authority
 * server is made only on the first call to server(), so settings() and install() point the
 * component at it only after that call. The destructor stops the server and undoes each
 * process-wide change.
 */
#include "tests/support/authority/Environment.h"

#include "platform/fiscalcom/CertificateStore.h"

#include <QDir>

namespace authority {

// Counts and records each prompt. Queued secrets are handed out first, in order, then
// defaultSecret for every later prompt; an empty default answers as a cancel.
std::optional<QString> ScriptedPrompter::askSecret(const QString &, const QString &prompt)
{
    ++secretsAsked;
    prompts << prompt;
    if (!secrets.isEmpty())
        return secrets.takeFirst();
    if (defaultSecret.isEmpty())
        return std::nullopt;
    return defaultSecret;
}

std::optional<int> ScriptedPrompter::chooseRow(const QString &, const QStringList &headers,
                                               const QStringList &rows)
{
    lastHeaders = headers;
    lastRows = rows;
    return rowChoice;
}

void ScriptedPrompter::inform(const QString &, const QString &text)
{
    informed << text;
}

Environment::Environment(const ClientCertificateOptions &client)
    : m_prompter(std::make_shared<ScriptedPrompter>())
{
    m_pki = std::make_unique<TestPki>(m_dir.filePath(QStringLiteral("pki")));
    QDir().mkpath(machineStore());
    m_client = m_pki->issueClient(userStore(), client);
    // Any password prompt not scripted otherwise gets the client certificate's password.
    m_prompter->defaultSecret = m_client.password;
    platform::fiscalcom::setPrompter(m_prompter);
    // Drops remembered certificate passwords so this environment starts without any; the
    // destructor does the same on the way out.
    platform::fiscalcom::forgetCertificatePasswords();
}

Environment::~Environment()
{
    if (m_server)
        m_server->stop();
    platform::fiscalcom::setPrompter(nullptr);
    platform::fiscalcom::resetComponentSettings();
    platform::fiscalcom::forgetCertificatePasswords();
}

QString Environment::userStore() const
{
    return m_dir.filePath(QStringLiteral("usuario"));
}

QString Environment::machineStore() const
{
    return m_dir.filePath(QStringLiteral("maquina"));
}

AuthorityServer &Environment::server()
{
    if (!m_server) {
        Settings settings;
        settings.trustedCaPem = m_pki->caPemPath();
        settings.serverCertificatePem = m_pki->serverCertificatePemPath();
        settings.serverKeyPem = m_pki->serverKeyPemPath();
        // 4000 ms is twice the 2-second time-out of settings(), so a reply the server holds back
        // outlasts the component's wait.
        settings.timeoutDelayMs = 4000;
        m_server = std::make_unique<AuthorityServer>(settings);
        m_server->start();
    }
    return *m_server;
}

platform::fiscalcom::ComponentSettings Environment::settings()
{
    platform::fiscalcom::ComponentSettings s;
    s.userStoreFolder = userStore();
    s.machineStoreFolder = machineStore();
    s.caBundle = m_pki->caPemPath();
    s.connectTimeoutSeconds = 5;
    s.timeoutSeconds = 2;
    if (m_server) {
        s.mdfeUrlBase = m_server->baseUrl();
        s.nfeUrlBase = m_server->baseUrl();
    } else {
        // Nothing listens there: a call without the stand-in fails fast.
        s.mdfeUrlBase = QStringLiteral("https://127.0.0.1:9");
        s.nfeUrlBase = s.mdfeUrlBase;
    }
    return s;
}

void Environment::install()
{
    platform::fiscalcom::setComponentSettings(settings());
}

} // namespace authority
