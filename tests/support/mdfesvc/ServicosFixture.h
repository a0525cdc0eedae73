#pragma once

// What the MDF-e services stand on, for tests: the authority stand-in with a
// client certificate in the user's store, a fresh embedded database with the
// application's schema reached through the process-wide connection, the
// settings row over it, a station file in a temporary program folder, the
// current company, a pinned fiscal clock and a scripted user interface.

#include "tests/support/authority/Environment.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class TConfig;
class TConnection;
class TEmpresas;

namespace mdfesvc {

// The sample issuer, digits only.
inline const QString kCnpj = QStringLiteral("12345678000195");
inline const QString kEmpresa = QStringLiteral("1");

// The MDF-e columns of the settings row; chain the changes:
// ConfiguracaoMDFe().Modo(1).Pasta("  ").
struct ConfiguracaoMDFe
{
    int ambiente = 2;
    int modo = 0;
    bool gravar = true;           // into the folder of communication files
    std::optional<QString> pasta; // nullopt: the test's own folder

    ConfiguracaoMDFe &Ambiente(int value) { return ambiente = value, *this; }
    ConfiguracaoMDFe &Modo(int value) { return modo = value, *this; }
    ConfiguracaoMDFe &Gravar(bool value) { return gravar = value, *this; }
    ConfiguracaoMDFe &Pasta(const QString &value) { return pasta = value, *this; }
};

// This process as a workstation of the stand-in: the authority started, the
// certificate's password typed once, and a station file in the program
// folder naming the schemas, the certificate and its stores.
void prepararEstacao(authority::Environment &env, const QTemporaryDir &programa);

class ServicosTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    static authority::Environment &env() { return *s_env; }
    static authority::AuthorityServer &server() { return s_env->server(); }
    static testsupport::db::TestDatabase &db() { return *s_db; }
    static TConnection &connection() { return *s_connection; }

    // Writes the MDF-e columns of the settings row (committed at once).
    void configurar(const ConfiguracaoMDFe &config);
    // Some municipalities of Minas Gerais stored in `cidade` (state code
    // 31): names whose letters have accents, a first letter's too, among
    // plain ones. Their names in a clerk's alphabetical order. Committed;
    // for the test to delete.
    QStringList municipiosDeMinas();
    // The company's MDF-e batch counter; 0 before the first batch.
    int loteAtual() const;
    // A key the authority holds as authorised (the sample issuer's).
    QString autorizar(int numero);
    // Stores a manifest with the key (committed); with a road-modal row
    // unless told otherwise. Returns its row_id.
    int inserirManifesto(const QString &chave,
                         const QString &status = QStringLiteral("E"),
                         bool modalRodoviario = true);
    // A driver in the own list of the manifest's road modal (committed); with
    // a protocol, one an inclusion event added, its kept reply in xml_aut.
    void inserirCondutor(int rowId,
                         const QString &nome,
                         const QString &cpf,
                         const QString &protocolo = {},
                         const QByteArray &xmlAut = {});
    // One column of the manifest row with the key.
    QVariant coluna(const QString &chave, const QString &coluna) const;
    // The whole manifest row with the key by lower-case column name (blobs as
    // bytes); empty when there is none.
    QVariantMap linha(const QString &chave) const;

    QString pastaXml() const { return m_pastaXml->path(); }

    testsupport::ScriptedUserInterfaceScope ui;

private:
    static inline authority::Environment *s_env = nullptr;
    static inline testsupport::db::TestDatabase *s_db = nullptr;
    static inline TConnection *s_connection = nullptr;
    static inline std::shared_ptr<TConfig> s_config;
    static inline std::shared_ptr<TEmpresas> s_empresas;
    static inline QTemporaryDir *s_programa = nullptr;

    std::unique_ptr<mdfedoc::FixedFiscalClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_pastaXml;
};

// A complete road manifest of the sample issuer with its own number, so
// that every test sends a key the authority has not seen.
std::unique_ptr<TMDFe103> manifestoRodoviario(int numero);

} // namespace mdfesvc
