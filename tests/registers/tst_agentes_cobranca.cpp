// ctest-labels: db
// The collection agents as a business object: found by their code as text
// or number with the bank's name and the instructions' descriptions, the
// defaults of a new agent and its code from the generator.

#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "src/registers/dmAgentesCobranca.h"
#include "tests/registers/SuiteFixture.h"

#include <gtest/gtest.h>

namespace {

// Seeds bank 001, instruction '06' under two different banks, and agent 12 of bank 001 using
// instruction 06. The business object is created only after this seeding.
class AgentesCobranca : public testsupport::suite::SuiteTest
{
protected:
    void SetUp() override
    {
        SuiteTest::SetUp();
        execute(QStringLiteral("insert into bancos (acodbanco, adescricao) values ('001', 'BANCO "
                               "DO BRASIL')"));
        execute(QStringLiteral("insert into instrucoes_cobranca (acodbanco, codigo, descricao) "
                               "values ('001', '06', 'PROTESTAR')"));
        // The same instruction code exists under bank 237 as well. The description must therefore
        // be joined by the agent's bank as well as by the code, or PROTESTAR could come out as
        // OUTRO BANCO.
        execute(QStringLiteral("insert into instrucoes_cobranca (acodbanco, codigo, descricao) "
                               "values ('237', '06', 'OUTRO BANCO')"));
        execute(QStringLiteral("insert into agentes_cobranca (codigo, acodbanco, nome, "
                               "cod_instr_cob1) values (12, '001', 'CARTEIRA 17', '06')"));
        a = TBizObj::New<TAgentesCobranca>(nullptr);
    }

    void TearDown() override
    {
        // Releases the business object before the base fixture tears the database down.
        a.reset();
        SuiteTest::TearDown();
    }

    QString campo(const char *name)
    {
        return a->qryDados->fieldByName(QString::fromLatin1(name))->asString();
    }

    std::shared_ptr<TAgentesCobranca> a;
};

TEST_F(AgentesCobranca, EncontradoPeloCodigoComBancoEInstrucoes)
{
    // Text, integer and space-padded text all locate agent 12, so Find normalises the key before
    // searching.
    for (const QVariant &chave :
         {QVariant(QStringLiteral("12")), QVariant(12), QVariant(QStringLiteral(" 12 "))}) {
        SCOPED_TRACE(chave.toString().toStdString());
        ASSERT_TRUE(a->Find(chave));
        EXPECT_EQ(a->GetNome(), QStringLiteral("CARTEIRA 17"));
        EXPECT_EQ(campo("nome_banco"), QStringLiteral("BANCO DO BRASIL"));
        EXPECT_EQ(campo("descr_instr_cob1"), QStringLiteral("PROTESTAR"))
            << "the agent's own bank's";
        // cod_instr_cob2 was never set, so its joined description is null.
        EXPECT_TRUE(a->qryDados->fieldByName(QStringLiteral("descr_instr_cob2"))->isNull());
    }
    // A missing code, a non-numeric text and an empty QVariant all return false rather than
    // throwing.
    for (const QVariant &chave : {QVariant(13), QVariant(QStringLiteral("doze")), QVariant()}) {
        SCOPED_TRACE(chave.toString().toStdString());
        EXPECT_FALSE(a->Find(chave));
    }
    EXPECT_TRUE(a->CheckExist(QStringLiteral("12")));
    EXPECT_FALSE(a->CheckExist(QStringLiteral("13")));
    EXPECT_TRUE(a->FindAll(QStringLiteral("a.nome")));
}

TEST_F(AgentesCobranca, NovoAgente)
{
    const struct
    {
        int codCliente;
        QVariant impressao;
    } casos[] = {{0, QVariant()}, {4, QStringLiteral("F")}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codCliente);
        // Updates the setting and reloads the configuration before Insert, so the defaults below
        // see the new customer code.
        codCliente(c.codCliente);
        a->Insert();
        EXPECT_EQ(campo("acodempresa"), QStringLiteral("1"));
        EXPECT_EQ(campo("tipo_dias_protesto"), QStringLiteral("0"));
        EXPECT_EQ(campo("imprimir_msg_protesto_auto"), QStringLiteral("F"));
        EXPECT_EQ(campo("emite_boleto"), QStringLiteral("T"));
        EXPECT_EQ(a->qryDados->fieldByName(QStringLiteral("tipo_impressao_boleto"))->value(),
                  c.impressao);
        a->qryDados->fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("NOVO"));
        a->Save();
        // Save fills the code from the generator. Finding the row by that integer proves it was
        // written under that code.
        const int codigo = a->qryDados->fieldByName(QStringLiteral("codigo"))->asInteger();
        EXPECT_GT(codigo, 0) << "from the generator";
        ASSERT_TRUE(a->Find(codigo));
        EXPECT_EQ(a->GetNome(), QStringLiteral("NOVO"));
    }
}

} // namespace
