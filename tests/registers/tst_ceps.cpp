// ctest-labels: db
// The postal-code register against a loopback stand-in of the postal-code
// web service: a known code is answered by the database, an unknown one is
// asked of the service once, stored (committed) and found locally from then
// on, never stored twice; the station setting, the code's length, a
// computer without connection and a service out of reach all leave the
// result empty without an error.

#include "lib/core/CurlHttp.h"
#include "lib/core/uConsultaCEP.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "src/registers/dmCEPs.h"
#include "tests/registers/SuiteFixture.h"
#include "tests/support/net/HttpStub.h"

#include <gtest/gtest.h>

using testsupport::net::HttpStub;
using testsupport::suite::falha;

namespace {

class Ceps : public testsupport::suite::SuiteTest
{
protected:
    // Keeps the current service setting so TearDown can restore it, and forces the connection
    // probe to succeed. The stub is started before the service is pointed at its URL, and TCEPS is
    // created last, after both are in place.
    void SetUp() override
    {
        SuiteTest::SetUp();
        m_servico = CepServico();
        // The stand-in is on loopback: the look-up must not depend on this
        // machine's own network.
        net::SetConnectionProbe([] { return true; });
        m_stub.server().Get(
            R"(/ws/(\d+)/json)", [this](const httplib::Request &req, httplib::Response &res) {
                // The digits captured by the route's regex.
                const std::string cep = req.matches[1];
                auto it = m_respostas.find(cep);
                // A code with no queued response gets the error body.
                res.set_content(it == m_respostas.end() ? std::string(R"({"erro": true})")
                                                        : it->second,
                                "application/json; charset=utf-8");
            });
        m_stub.start();
        TCepServico servico;
        servico.baseUrl = m_stub.baseUrl();
        SetCepServico(servico);
        ceps = TBizObj::New<TCEPS>(nullptr);
    }

    // Undoes SetUp in reverse order: the register, the stub, the probe and then the saved service.
    void TearDown() override
    {
        ceps.reset();
        m_stub.stop();
        net::SetConnectionProbe(nullptr);
        SetCepServico(m_servico);
        SuiteTest::TearDown();
    }

    void responder(const std::string &cep, const std::string &json) { m_respostas[cep] = json; }
    // The number of requests the stub has received so far.
    int pedidos() const { return int(m_stub.requests().size()); }
    QString campo(const char *name)
    {
        return ceps->qryDados->fieldByName(QString::fromLatin1(name))->asString();
    }

    std::shared_ptr<TCEPS> ceps;

private:
    HttpStub m_stub;
    std::map<std::string, std::string> m_respostas;
    TCepServico m_servico;
};

TEST_F(Ceps, CodigoConhecidoVemDoBanco)
{
    execute(QStringLiteral("insert into bairro (bairro_id, bairro_descricao, cidade_cod_ibge) "
                           "values (1, 'ALDEOTA', '2304400')"));
    execute(QStringLiteral(
        "insert into ceps (acep, alogradouro, auf, bairro_id, cidade_id, "
        "tipo_id) values ('60150160', 'AV. SANTOS DUMONT', 'CE', 1, '2304400', 20)"));
    ASSERT_TRUE(ceps->Find(QStringLiteral("60150160")));
    EXPECT_EQ(campo("bairro_descricao"), QStringLiteral("ALDEOTA"));
    // No city is inserted here; the city name comes from seeded data, keyed by the cidade_id code.
    EXPECT_EQ(campo("cidade_descricao"), QStringLiteral("FORTALEZA"));
    EXPECT_EQ(pedidos(), 0) << "no web request for a known code";
    EXPECT_TRUE(ceps->CheckExist(QStringLiteral("60150160")));

    // Rows written through the register.
    ceps->Insert();
    // Insert defaults tipo_id to 20.
    EXPECT_EQ(campo("tipo_id"), QStringLiteral("20"));
    ceps->FieldByName(QStringLiteral("acep"))->setValue(QStringLiteral("60000001"));
    ceps->FieldByName(QStringLiteral("alogradouro"))->setValue(QStringLiteral("R. UM"));
    ceps->Save();
    ASSERT_TRUE(ceps->Find(QStringLiteral("60000001")));
    ceps->Edit();
    ceps->FieldByName(QStringLiteral("alogradouro"))->setValue(QStringLiteral("R. DOIS"));
    ceps->Save();
    // The concatenation checks both the edited street and the default type in the stored row: "R.
    // DOIS" + "20".
    EXPECT_EQ(scalar(QStringLiteral("select alogradouro || tipo_id from ceps where acep = "
                                    "'60000001'")),
              QVariant(QStringLiteral("R. DOIS20")));
    // Delete takes effect without a Save here; CheckExist already misses the row.
    ceps->Delete();
    EXPECT_FALSE(ceps->CheckExist(QStringLiteral("60000001")));
    EXPECT_EQ(pedidos(), 0);
}

TEST_F(Ceps, CodigoDaWebGravadoUmaVezEEncontradoLocalmenteDepois)
{
    responder("60060170",
              R"({"cep":"60060-170","logradouro":"Avenida da Universidade",)"
              R"("complemento":" até 1500 ","bairro":"Benfica ","localidade":"Fortaleza",)"
              R"("uf":"ce","ibge":" 2304400"})");
    // CheckExist does not ask the service: the single request counted next comes from Find.
    EXPECT_FALSE(ceps->CheckExist(QStringLiteral("60060170")));
    ASSERT_TRUE(ceps->Find(QStringLiteral("60060170")));
    EXPECT_EQ(pedidos(), 1);
    // The web street is uppercased and "Avenida" is shortened to "AV.". The city, district and
    // state are trimmed and uppercased.
    EXPECT_EQ(campo("alogradouro"), QStringLiteral("AV. DA UNIVERSIDADE"));
    EXPECT_EQ(campo("bairro_descricao"), QStringLiteral("BENFICA"));
    EXPECT_EQ(campo("cidade_descricao"), QStringLiteral("FORTALEZA"));
    EXPECT_EQ(campo("auf"), QStringLiteral("CE"));
    // Read through database(). This expects the row in ceps_ce to be committed by the register,
    // with the complement and IBGE code trimmed, tipo null and aviso_desativado 'F'.
    const auto gravado = database().select(QStringLiteral(
        "select acep, tipo, acomplement, nome_bairro, cod_municipio, aviso_desativado from ceps_ce "
        "where acep = '60060170'"));
    ASSERT_EQ(gravado.size(), 1) << "committed";
    EXPECT_EQ(gravado[0],
              (QVariantList{QStringLiteral("60060170"),
                            QString(),
                            QStringLiteral("ATÉ 1500"),
                            QStringLiteral("BENFICA"),
                            QStringLiteral("2304400"),
                            QStringLiteral("F")}));

    ASSERT_TRUE(ceps->Find(QStringLiteral("60060170")));
    EXPECT_EQ(pedidos(), 1) << "the second search is answered locally";

    // Learnt again after its ceps row was removed: written over, not twice.
    commitar(QStringLiteral("delete from ceps where acep = '60060170'"));
    ASSERT_TRUE(ceps->Find(QStringLiteral("60060170")));
    EXPECT_EQ(pedidos(), 2);
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select count(*) from ceps_ce where acep = "
                                         "'60060170'"))
                  .toInt(),
              1);
}

TEST_F(Ceps, SemResultadoESemErro)
{
    responder("11111111", R"({"cep":"11111-111","logradouro":"Rua A"})");
    // Each case states how many new requests it should cause. Only an 8-digit code that the
    // service does not know reaches the stub.
    const struct
    {
        const char *nome;
        const char *cep;
        std::function<void()> preparar;
        int pedidos;
    } casos[] = {
        {"desconhecido pelo servico", "22222222", [] {}, 1},
        {"tamanho diferente de 8", "11111-111", [] {}, 0},
        {"curto", "1111111", [] {}, 0},
        {"sem conexao", "11111111", [] { net::SetConnectionProbe([] { return false; }); }, 0},
        {"consulta automatica desligada",
         "11111111",
         [this] {
             writeStationKey(QStringLiteral("miscelaneas"),
                             QStringLiteral("consultar_cep_auto"),
                             QStringLiteral("0"));
             ResetLocalConfig();
         },
         0},
        {"servico fora do ar",
         "11111111",
         [] {
             TCepServico servico;
             servico.baseUrl
                 = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::net::unusedPort());
             SetCepServico(servico);
         },
         0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Counts per case, because the cases share one stub and its request count.
        const int antes = pedidos();
        c.preparar();
        // Starts as true, so a Find that threw would fail the next check as well.
        bool achou = true;
        EXPECT_FALSE(falha([&] { achou = ceps->Find(QString::fromLatin1(c.cep)); }));
        EXPECT_FALSE(achou);
        EXPECT_EQ(pedidos() - antes, c.pedidos);
        // A search with no result still leaves the query open.
        EXPECT_TRUE(ceps->qryDados->active());
        EXPECT_FALSE(ceps->CheckExist(QString::fromLatin1(c.cep)));
    }
    // None of the cases stored 11111111, even though the service knows it.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select count(*) from ceps_ce where acep = '11111111'"))
                  .toInt(),
              0);
}

TEST_F(Ceps, FalhaAoGravarVoltaAtrasEChegaAoChamador)
{
    // A street longer than the column is refused by the database.
    responder("33333333", R"({"cep":"33333333","logradouro":")" + std::string(120, 'X') + R"("})");
    EXPECT_TRUE(falha([&] { ceps->Find(QStringLiteral("33333333")); }));
    // The failure reaches the caller, the query is left closed and no ceps_ce row survives.
    EXPECT_FALSE(ceps->qryDados->active());
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select count(*) from ceps_ce where acep = '33333333'"))
                  .toInt(),
              0);
}

TEST(NormalizarCepWeb, TextosComoSaoGravados)
{
    const struct
    {
        const char *logradouro;
        const char *gravado;
    } ruas[] = {
        {"Avenida Santos Dumont", "AV. SANTOS DUMONT"},
        {"RUA DA RUA NOVA", "R. DA RUA NOVA"},
        {"avenida Rua Nova", "AV. R. NOVA"},
        {"Travessa Rua do Sol", "TRAVESSA R. DO SOL"},
        {"Praça da Sé", "PRAÇA DA SÉ"},
        {"Ruas Unidas", "RUAS UNIDAS"},
    };
    for (const auto &r : ruas) {
        SCOPED_TRACE(r.logradouro);
        TCepInfo info;
        info.SetLogradouro(QString::fromUtf8(r.logradouro));
        EXPECT_EQ(TCEPS::NormalizarCepWeb(info).alogradouro, QString::fromUtf8(r.gravado));
    }
    TCepInfo info;
    info.SetCEP(QStringLiteral("60150-160"));
    info.SetIBGE(QStringLiteral(" 2304400 "));
    info.SetUF(QStringLiteral(" ce"));
    const TCEPS::TCepWeb linha = TCEPS::NormalizarCepWeb(info);
    // The CEP loses its hyphen, the IBGE code is trimmed, and the UF is trimmed and uppercased.
    EXPECT_EQ(linha.acep, QStringLiteral("60150160"));
    EXPECT_EQ(linha.cod_municipio, QStringLiteral("2304400"));
    EXPECT_EQ(linha.auf, QStringLiteral("CE"));
}

} // namespace
