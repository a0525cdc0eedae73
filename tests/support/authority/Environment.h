#pragma once

// Everything a test of the fiscal component needs around it: a temporary
// folder, a throw-away CA, a client certificate in the user's store, a
// scripted prompter that types the password, the component settings pointing
// at all of it and, on first use, a running authority stand-in.

#include "platform/fiscalcom/ComponentSettings.h"
#include "platform/fiscalcom/Prompts.h"
#include "tests/support/authority/AuthorityServer.h"
#include "tests/support/authority/TestPki.h"

#include <QTemporaryDir>

#include <memory>

namespace authority {

class ScriptedPrompter : public platform::fiscalcom::IPrompter
{
public:
    std::optional<QString> askSecret(const QString &caption, const QString &prompt) override;
    std::optional<int> chooseRow(const QString &caption, const QStringList &headers,
                                 const QStringList &rows) override;
    void inform(const QString &caption, const QString &text) override;

    QStringList secrets;            // answers, in order; empty: cancel
    QString defaultSecret;          // used when secrets is empty (empty: cancel)
    std::optional<int> rowChoice;   // nullopt: cancel
    int secretsAsked = 0;
    QStringList prompts;
    QStringList lastHeaders;
    QStringList lastRows;
    QStringList informed;
};

class Environment
{
public:
    explicit Environment(const ClientCertificateOptions &client = {});
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    QString path() const { return m_dir.path(); }
    TestPki &pki() { return *m_pki; }
    const ClientCertificate &client() const { return m_client; }
    QString userStore() const;
    QString machineStore() const;
    ScriptedPrompter &prompter() { return *m_prompter; }

    // The stand-in, started on first use.
    AuthorityServer &server();
    // Store folders, CA bundle, short time-outs and, once the stand-in runs,
    // its address for MDF-e and NF-e.
    platform::fiscalcom::ComponentSettings settings();
    // Makes settings() the process-wide component settings.
    void install();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestPki> m_pki;
    ClientCertificate m_client;
    std::shared_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<AuthorityServer> m_server;
};

} // namespace authority
