/*
 * Builds the shared ground for MDF-e service tests. Once per suite it prepares the
 * authority::Environment, a temporary program folder and the local configuration. It also creates
 * a test database with one company and registers connection, configuration and companies as
 * globals; TearDownTestSuite undoes this in reverse order. Each test reinstalls the environment,
 * clears the server's recorded requests, resets its status code to 107, pins the fiscal clock and
 * points XML output at a fresh temporary folder. Helpers seed authorisations, manifests and
 * drivers, then read rows of mdfe back by key.
 */
#include "tests/support/mdfesvc/ServicosFixture.h"

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/os/Executable.h"
#include "src/data/dmBizObj.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"

#include <stdexcept>

namespace mdfesvc {

void prepararEstacao(authority::Environment &env, const QTemporaryDir &programa)
{
    env.server();
    // The password is typed once per run: here, before a controller binds the
    // prompts to the (scripted) user interface.
    platform::fiscalcom::CertificateStore(env.userStore()).find(env.client().serial);

    platform::os::setExecutablePath(programa.filePath(QStringLiteral("mdfe")));
    ResetArquivoConfiguracoes();
    ResetLocalConfig();
    TLocalConfig &local = GetLocalConfig();
    local.SetMdfePastaSchemas(authority::sourceDir() + QStringLiteral("/schemas"));
    // The certificate serial comes from the environment's client.
    local.SetNumSerieCert(env.client().serial);
    local.WriteBool(QStringLiteral("NFe.CertificadoCurrentUser"), true);
    // The station file names the stores, as at a site; the addresses stay
    // blank, so the component's (the stand-in's) are used.
    local.WriteString(QStringLiteral("Certificados.PastaUsuario"), env.userStore());
    local.WriteString(QStringLiteral("Certificados.PastaMaquina"), env.machineStore());
}

void ServicosTest::SetUpTestSuite()
{
    s_env = new authority::Environment;
    s_programa = new QTemporaryDir;
    prepararEstacao(*s_env, *s_programa);

    s_db = new testsupport::db::TestDatabase;
    // configurar updates tabparam without a where clause, so this single row is the one it
    // changes.
    s_db->execute(QStringLiteral("insert into tabparam (acodempresa) values (?)"), {kEmpresa});
    // The CNPJ as the register shows it: the services send its digits.
    s_db->execute(QStringLiteral("insert into cademp (acodemp, arazaosocial, auf, acgc) values "
                                 "(?, 'Transportes Ávila & Filhos Ltda', 'SP', ?)"),
                  {kEmpresa.toInt(), QString::fromLatin1(mdfedoc::SampleCnpj)});

    s_connection = new TConnection;
    s_connection->SetDatabaseName(QStringLiteral("embedded:") + s_db->path());
    s_connection->Open();
    SetConnection(s_connection);

    s_config = TBizObj::New<TConfig>(nullptr);
    SetConfig(s_config.get());

    s_empresas = TBizObj::New<TEmpresas>(nullptr);
    // A missing company throws, so no test of the suite runs against an empty register.
    if (!s_empresas->Find(kEmpresa.toInt()))
        throw std::runtime_error("the sample company is missing");
    SetEmpresas(s_empresas.get());
}

// Globals are cleared before the objects they point to are destroyed, in reverse order of set-up.
void ServicosTest::TearDownTestSuite()
{
    SetEmpresas(nullptr);
    s_empresas.reset();
    SetConfig(nullptr);
    s_config.reset();
    SetConnection(nullptr);
    s_connection->Close();
    delete s_connection;
    s_connection = nullptr;
    delete s_db;
    s_db = nullptr;
    ResetLocalConfig();
    platform::os::setExecutablePath(QString());
    delete s_programa;
    s_programa = nullptr;
    delete s_env;
    s_env = nullptr;
}

void ServicosTest::SetUp()
{
    s_env->install();
    server().clearRequests();
    server().setStatusCode(107);
    // Created per test and destroyed in TearDown, so every test starts at the clock's default
    // moment.
    m_clock = std::make_unique<mdfedoc::FixedFiscalClock>();
    // Replacing the folder each test lets QTemporaryDir remove the previous one, so written XML
    // never leaks between tests.
    m_pastaXml = std::make_unique<QTemporaryDir>();
    configurar({});
}

void ServicosTest::TearDown()
{
    m_clock.reset();
}

void ServicosTest::configurar(const ConfiguracaoMDFe &config)
{
    // The bool is stored as 'T' or 'F'; with no folder given, the current test's temporary folder
    // is used.
    db().execute(QStringLiteral("update tabparam set ambiente_mdfe = ?, modo_emissao_mdfe = ?, "
                                "gravar_xml_ws = ?, pasta_xml_ws_mdfe = ?"),
                 {config.ambiente,
                  config.modo,
                  config.gravar ? QStringLiteral("T") : QStringLiteral("F"),
                  config.pasta.value_or(pastaXml())});
}

QStringList ServicosTest::municipiosDeMinas()
{
    const char *const mg[][2] = {{"3100203", "ABAETÉ"},
                                 {"3100609", "ÁGUA BOA"},
                                 {"3100807", "AGUANIL"},
                                 {"3101508", "ALÉM PARAÍBA"},
                                 {"3101607", "ALFENAS"},
                                 {"3169901", "UBÁ"},
                                 {"3170008", "UBAÍ"}};
    QStringList nomes;
    // Inserts seven municipalities under state code 31 and returns their names in insertion order.
    for (const auto &[codigo, nome] : mg) {
        db().execute(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                    "uf_cod_ibge) values (?, ?, '31')"),
                     {QLatin1String(codigo), QString::fromUtf8(nome)});
        nomes << QString::fromUtf8(nome);
    }
    return nomes;
}

int ServicosTest::loteAtual() const
{
    return db()
        .scalar(QStringLiteral("select valor from tbl_sequencias where acodempresa = ? and nome = "
                               "'ult_num_lote_mdfe'"),
                {kEmpresa})
        .toInt();
}

QString ServicosTest::autorizar(int numero)
{
    const QString chave = mdfedoc::sampleKey(58, numero);
    authority::ManifestRecord record;
    // The number is zero-padded to six digits after the fixed prefix: autorizar(124) gives
    // protocol "935240000000124".
    record.protocol = QStringLiteral("935240000%1").arg(numero, 6, 10, QLatin1Char('0'));
    record.emitterDocument = kCnpj;
    // Uses the real current time, not the pinned fiscal clock.
    record.authorisedAt = QDateTime::currentDateTimeUtc();
    server().setManifest(chave, record);
    return chave;
}

int ServicosTest::inserirManifesto(const QString &chave,
                                   const QString &status,
                                   bool modalRodoviario)
{
    // The generated id also becomes documento, so row 5 has document "5"; lot, protocol, notes and
    // aut_xml are fixed.
    const int rowId
        = db().scalar(QStringLiteral("select gen_id(mdfe_idgen, 1) from rdb$database")).toInt();
    db().execute(QStringLiteral("insert into mdfe (row_id, acodempresa, serie, documento, status, "
                                "chave_acesso, num_lote, num_protocolo, observacoes, aut_xml) "
                                "values (?, ?, '1', ?, ?, ?, 7, '935240000000001', 'obs', ?)"),
                 {rowId,
                  kEmpresa,
                  QString::number(rowId),
                  status,
                  chave,
                  QByteArray("<protMDFe>autorização</protMDFe>")});
    // inserirCondutor finds its parent through this road row; for a manifest created without it,
    // that insert-select matches nothing and adds no driver.
    if (modalRodoviario)
        db().execute(
            QStringLiteral("insert into mdfe_modal_rodoviario (row_id, mdfe_row_id, rntrc, "
                           "veiculo_placa) values (gen_id(mdfe_modal_rodoviario_idgen, 1), "
                           "?, '12345678', 'ABC1D23')"),
            {rowId});
    return rowId;
}

void ServicosTest::inserirCondutor(int rowId,
                                   const QString &nome,
                                   const QString &cpf,
                                   const QString &protocolo,
                                   const QByteArray &xmlAut)
{
    // An empty protocol or XML is stored as SQL NULL rather than as an empty value.
    db().execute(QStringLiteral("insert into mdfe_modal_rodo_condutor (row_id, "
                                "mdfe_modal_rodo_row_id, nome, cpf, num_protocolo, xml_aut) "
                                "select gen_id(mdfe_modal_rodo_condutor_idgen, 1), row_id, ?, ?, "
                                "?, ? from mdfe_modal_rodoviario where mdfe_row_id = ?"),
                 {nome,
                  cpf,
                  protocolo.isEmpty() ? QVariant() : QVariant(protocolo),
                  xmlAut.isEmpty() ? QVariant() : QVariant(xmlAut),
                  rowId});
}

QVariant ServicosTest::coluna(const QString &chave, const QString &coluna) const
{
    // Lowercased because linha keys its map by lowercase column name.
    return linha(chave).value(coluna.toLower());
}

QVariantMap ServicosTest::linha(const QString &chave) const
{
    // Column names come from the catalogue in position order and are paired by index with the
    // values of select *, stopping at the shorter list. With no matching row the map is empty;
    // with several, only the first is used.
    const QList<QVariantList> nomes
        = db().select(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                     "rdb$relation_name = 'MDFE' order by rdb$field_position"));
    const QList<QVariantList> rows
        = db().select(QStringLiteral("select * from mdfe where chave_acesso = ?"), {chave});
    QVariantMap result;
    if (rows.isEmpty())
        return result;
    for (int i = 0; i < nomes.size() && i < rows.first().size(); ++i)
        result.insert(nomes[i].first().toString().toLower(), rows.first().at(i));
    return result;
}

std::unique_ptr<TMDFe103> manifestoRodoviario(int numero)
{
    // renumber changes only number, code, key and check digit; the QR-code URL keeps the key for
    // number 124.
    std::unique_ptr<TMDFe103> mdfe = mdfedoc::fullRoadManifest();
    mdfedoc::renumber(*mdfe, numero);
    return mdfe;
}

} // namespace mdfesvc
