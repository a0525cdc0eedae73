/*
 * Seeds the registers that a manifest of company 1 draws on, composes a manifest in its data sets,
 * and saves or sends it in the process-wide connection's transaction. Each save or send commits
 * that transaction and keeps it open, or rolls back and rethrows. ManifestoTest seeds once per
 * suite after the base services setup, and reloads the configuration before each test. rejeicao462
 * builds a refusing reply for a given key. ImpressoraGravada points the local DAMDFE settings and
 * an environment variable at a temporary folder and reads back the files found there.
 */
#include "tests/support/manifesto/ManifestoFixture.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/dmBizObj.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <QFile>

namespace manifesto {

// Statements go through the caller's function, so the seed does not depend on one connection;
// SetUpTestSuite passes db().execute.
void semearCadastros(const Executar &executar)
{
    executar(
        QStringLiteral("update cademp set anomefantasia = 'Ávila Cargas', acgf = "
                       "'123456789110', aendereco = 'Rua das Flores', nnumero = 100, abairro = "
                       "'Centro', acidade = 'SAO PAULO', auf = 'SP', acep = '01310100', "
                       "cod_municipio = '3550308', afone = '(11) 3333-4444', aemail = "
                       "'fiscal@avila.com.br' where acodemp = 1"),
        {});
    // The cities below refer to a state by this code column: SAO PAULO and CAMPINAS carry "35",
    // the code given to SP here.
    for (const auto &[uf, codigo, nome] : {std::tuple{"SP", "35", "SAO PAULO"},
                                           {"RJ", "33", "RIO DE JANEIRO"},
                                           {"MG", "31", "MINAS GERAIS"}})
        executar(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values (?, ?, ?)"),
                 {QString::fromLatin1(uf), QString::fromLatin1(codigo), QString::fromLatin1(nome)});
    for (const auto &[codigo, nome, uf] : {std::tuple{"3550308", "SAO PAULO", "35"},
                                           {"3509502", "CAMPINAS", "35"},
                                           {"3304557", "RIO DE JANEIRO", "33"}})
        executar(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                "uf_cod_ibge) values (?, ?, ?)"),
                 {QString::fromLatin1(codigo), QString::fromLatin1(nome), QString::fromLatin1(uf)});

    // Owner code 1 of company '1' carries the CPF and RNTRC constants; vehicles 1 and 3 name it
    // through codigo_proprietario.
    executar(
        QStringLiteral("insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, "
                       "nome, cpf_cnpj, ie, uf, rntrc, tipo) values (1, 1, '1', 'JOSE DA SILVA', "
                       "?, '', 'MG', ?, 1)"),
        {kCpfProprietario, kRntrcProprietario});
    // A company of the same code in another company's register: never the
    // owner of company 1's vehicles.
    executar(QStringLiteral("insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, "
                            "nome, cpf_cnpj, ie, uf, rntrc, tipo) values (2, 1, '2', 'OUTRA "
                            "EMPRESA', '11222333000181', '', 'RJ', '11111111', 2)"),
             {});
    // The company is fixed at '1'; the twelve placeholders follow the column list in order.
    const QString veiculo = QStringLiteral(
        "insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
        "tipo_rodado, "
        "tipo_carroceria, tara, capacidade_kg, capacidade_m3, uf, codigo_proprietario) values (?, "
        "?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    executar(veiculo,
             {1,
              1,
              kPlacaTerceiro,
              QStringLiteral("12345678901"),
              0,
              QStringLiteral("03"),
              QStringLiteral("02"),
              9500,
              25000,
              80,
              QStringLiteral("MG"),
              1});
    // The company's own vehicle has a null owner code, unlike the other two.
    executar(veiculo,
             {2,
              2,
              kPlacaPropria,
              QStringLiteral("98765432109"),
              0,
              QStringLiteral("01"),
              QStringLiteral("01"),
              7000,
              14000,
              45,
              QStringLiteral("SP"),
              QVariant()});
    // Tipo 1 sets this vehicle apart from the two tipo 0 vehicles.
    executar(veiculo,
             {3,
              3,
              kPlacaReboque,
              QStringLiteral("55544433322"),
              1,
              QStringLiteral("06"),
              QStringLiteral("04"),
              6000,
              30000,
              90,
              QStringLiteral("MG"),
              1});
    executar(QStringLiteral("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, "
                            "nome, cpf, fone) values (1, 1, '1', ?, ?, '11999998888')"),
             {kNomeCondutor, kCpfCondutor});
    executar(QStringLiteral("insert into mdfe_seguradora (row_id, codigo, nome, cnpj) values (1, "
                            "?, 'SEGURADORA BOA VIAGEM', ?)"),
             {kCodigoSeguradora, kCnpjSeguradora});
    // With no where clause, every settings row gets series 1 and the QR-code address.
    executar(QStringLiteral("update tabparam set serie_mdfe = 1, mdfe_ws_cons_qrcode = ?"),
             {kUrlQrCode});
}

void comporManifesto(TManifestoDocFiscal &dm, int numeroNFe)
{
    // Fields are looked up by name on each call, so a misspelled column name fails at that call.
    auto set = [](platform::db::DataSet *ds, const char *campo, const QVariant &valor) {
        ds->fieldByName(QLatin1String(campo))->setValue(valor);
    };
    // Insert comes first, so the cdsDados fields below are set on the new record.
    dm.Insert();
    set(dm.cdsDados, "uf_fim", QStringLiteral("RJ"));
    set(dm.cdsDados, "observacoes", QStringLiteral("Carga frágil"));
    // Both municipality codes are cities seeded in semearCadastros.
    dm.AddLoadingMunicipality(QStringLiteral("3550308"));
    dm.AddUnloadingMunicipality(QStringLiteral("3304557"));

    // Each detail row is appended, filled and posted before the next data set is touched.
    dm.cdsDocVinculado->append();
    set(dm.cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(55, numeroNFe));
    dm.cdsDocVinculado->post();

    dm.cdsModalRodoviario->append();
    set(dm.cdsModalRodoviario, "rntrc", QStringLiteral("12345678"));
    set(dm.cdsModalRodoviario, "veiculo_placa", kPlacaTerceiro);
    dm.cdsModalRodoviario->post();

    dm.cdsCondutorVeiculo->append();
    set(dm.cdsCondutorVeiculo, "cpf", kCpfCondutor);
    dm.cdsCondutorVeiculo->post();

    dm.cdsSeguro->append();
    set(dm.cdsSeguro, "responsavel", 1);
    set(dm.cdsSeguro, "codigo_seguradora", kCodigoSeguradora);
    set(dm.cdsSeguro, "numero_apolice", QStringLiteral("APOL-2024"));
    dm.cdsSeguro->post();
    // The endorsement row is appended after the insurance row has been posted.
    dm.cdsSeguroAverbacao->append();
    set(dm.cdsSeguroAverbacao, "numero_averbacao", QStringLiteral("20240001"));
    dm.cdsSeguroAverbacao->post();
}

// The base setup runs first because seeding uses its database. The company is then loaded by the
// number in mdfesvc::kEmpresa.
void ManifestoTest::SetUpTestSuite()
{
    ServicosTest::SetUpTestSuite();
    semearCadastros(
        [](const QString &sql, const QVariantList &params) { db().execute(sql, params); });
    EmpresaMDFe().Find(mdfesvc::kEmpresa.toInt());
}

void ManifestoTest::SetUp()
{
    ServicosTest::SetUp();
    // The configuration is reloaded after the base setup, before each test.
    ConfigMDFe().Reload();
}

std::shared_ptr<TManifestoDocFiscal> ManifestoTest::modulo()
{
    // No owner is passed; the caller's shared pointer holds the module.
    return TBizObj::New<TManifestoDocFiscal>(nullptr);
}

int salvar(TManifestoDocFiscal &dm)
{
    // commitRetaining keeps the transaction open for the next test step. The rollback leaves the
    // connection usable before the exception reaches the test.
    platform::db::Transaction &tr = *ConexaoMDFe().GetTransaction();
    try {
        dm.Save();
        tr.commitRetaining();
    } catch (...) {
        tr.rollbackRetaining();
        throw;
    }
    // The row id is read only after a successful commit.
    return dm.GetRowId();
}

void enviar(int rowId)
{
    TConnection &conexao = ConexaoMDFe();
    platform::db::Transaction &tr = *conexao.GetTransaction();
    // The module is created on the connection's own transaction and database, so BuildAndSend's
    // writes are committed or rolled back here.
    auto dm = TBizObj::Create<TManifestoDocFiscal>(nullptr, &tr, conexao.GetDatabase());
    try {
        dm->BuildAndSend(rowId);
        tr.commitRetaining();
    } catch (...) {
        tr.rollbackRetaining();
        throw;
    }
}

int ManifestoTest::novoManifesto(int numeroNFe)
{
    auto dm = modulo();
    comporManifesto(*dm, numeroNFe);
    return salvar(*dm);
}

// The column name is pasted into the SQL text, while rowId is bound as a parameter.
QVariant ManifestoTest::colunaPorId(int rowId, const QString &coluna)
{
    // Column names are the tests' own constants.
    return db().scalar(QStringLiteral("select %1 from mdfe where row_id = ?").arg(coluna), {rowId});
}

int ManifestoTest::pedidos(const QString &servico)
{
    int total = 0;
    // Counts exact matches: for requests to services A, B and A, asking for A gives 2.
    for (const authority::ReceivedRequest &r : server().requests())
        total += r.service == servico ? 1 : 0;
    return total;
}

} // namespace manifesto

namespace manifesto {

namespace {

QByteArray lerArquivoGravado(const QString &caminho)
{
    QFile file(caminho);
    // A file that cannot be opened reads as empty, so nothing recorded yet gives an empty result,
    // not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray rejeicao462(const QString &chave)
{
    // The key goes into chMDFe. The batch status is 100 while the protocol carries cStat 462, so
    // the batch is processed and this manifest is refused.
    return QStringLiteral(
        "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
        "versao=\"3.00\"><tpAmb>2</tpAmb>"
        "<cUF>35</cUF><verAplic>V</verAplic><cStat>100</cStat><xMotivo>Lote "
        "processado</xMotivo>"
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>V2</verAplic><chMDFe>%1"
        "</chMDFe><dhRecbto>2024-03-05T14:07:10-03:00</dhRecbto><digVal>AA==</digVal>"
        "<cStat>462</cStat><xMotivo>Rejeição: há MDF-e não encerrado</xMotivo></infProt>"
        "</protMDFe></retMDFe>")
        .arg(chave)
        .toUtf8();
}

ImpressoraGravada::ImpressoraGravada()
    : m_pasta(std::make_unique<QTemporaryDir>())
{
    // The local configuration names the temporary folder and DAMDFE_RECORDER_PROGRAM; the
    // environment variable names the same folder for programs started afterwards.
    GetLocalConfig().SetPastaUNIDANFE(m_pasta->path());
    GetLocalConfig().SetProgramaDAMDFE(QStringLiteral(DAMDFE_RECORDER_PROGRAM));
    qputenv("DAMDFE_RECORDER_DIR", m_pasta->path().toLocal8Bit());
}

ImpressoraGravada::~ImpressoraGravada()
{
    // The folder itself is removed with m_pasta, since QTemporaryDir removes its folder by
    // default.
    qunsetenv("DAMDFE_RECORDER_DIR");
}

QStringList ImpressoraGravada::argumentos() const
{
    // args.txt is split on newlines with empty parts skipped, so a trailing newline adds no empty
    // argument.
    return QString::fromUtf8(lerArquivoGravado(m_pasta->filePath(QStringLiteral("args.txt"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray ImpressoraGravada::documento() const
{
    return lerArquivoGravado(m_pasta->filePath(QStringLiteral("received.xml")));
}

} // namespace manifesto
